/*
 * Makes invented Hong Kong, Macau, Taiwan and Thai identity cards as grey images. The constructor
 * loads the faces and the code table, and ok() tells whether both are usable. Draw then invents
 * one holder whose dates, names and number agree with each other. Page takes those texts, lays the
 * ground, the photograph panel and the Thai card's fixed marks, and prints on top the list that
 * Items places for the card. Draw and Page share no state but the loaded tables and the caller's
 * rng, so the order and number of draws decide what a given seed yields.
 */
#include "RegionalGen.h"

#include "PageText.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace idcardgen {

namespace {

constexpr int kPaper = docpages::kPaper;

// A surname or given-name character with its Cantonese spelling, as Hong Kong and Macau cards print it.
struct Spelt
{
    // Must hold a single character, since Draw looks up the code of han[0] alone while it appends
    // the whole string to the name.
    const wchar_t* han;
    const char* latin;
};

// The first entry is also the fallback when Draw finds no character with a code. Entries can be
// added freely, as the size is taken with std::size.
const Spelt kSurnames[] = {
    {L"陳", "CHAN"}, {L"李", "LEE"},  {L"張", "CHEUNG"}, {L"黃", "WONG"},  {L"何", "HO"},    {L"林", "LAM"},
    {L"吳", "NG"},   {L"劉", "LAU"},  {L"梁", "LEUNG"},  {L"鄭", "CHENG"}, {L"楊", "YEUNG"}, {L"郭", "KWOK"},
    {L"周", "CHOW"}, {L"麥", "MAK"},  {L"曾", "TSANG"},  {L"葉", "YIP"},   {L"馮", "FUNG"},  {L"蔡", "CHOI"},
    {L"羅", "LAW"},  {L"鄧", "TANG"}, {L"許", "HUI"},    {L"蕭", "SIU"},   {L"盧", "LO"},    {L"朱", "CHU"},
    {L"馬", "MA"},   {L"胡", "WU"},   {L"謝", "TSE"},    {L"袁", "YUEN"},  {L"潘", "POON"},  {L"區", "AU"},
};

// Spellings may repeat, as WAI does for 偉 and 慧, so a Latin name doesn't lead back to one Chinese
// name.
const Spelt kGiven[] = {
    {L"偉", "WAI"},  {L"明", "MING"},  {L"文", "MAN"},  {L"志", "CHI"},  {L"家", "KA"},   {L"俊", "CHUN"},
    {L"健", "KIN"},  {L"國", "KWOK"},  {L"華", "WAH"},  {L"美", "MEI"},  {L"玲", "LING"}, {L"麗", "LAI"},
    {L"芳", "FONG"}, {L"慧", "WAI"},   {L"欣", "YAN"},  {L"詩", "SZE"},  {L"婷", "TING"}, {L"永", "WING"},
    {L"德", "TAK"},  {L"強", "KEUNG"}, {L"輝", "FAI"},  {L"傑", "KIT"},  {L"安", "ON"},   {L"浩", "HO"},
    {L"天", "TIN"},  {L"敏", "MAN"},   {L"雅", "NGA"},  {L"寶", "PO"},   {L"玉", "YUK"},  {L"秀", "SAU"},
    {L"英", "YING"}, {L"達", "TAT"},   {L"康", "HONG"}, {L"宏", "WANG"}, {L"耀", "YIU"},  {L"鳳", "FUNG"},
    {L"嘉", "KA"},   {L"穎", "WING"},  {L"賢", "YIN"},  {L"鴻", "HUNG"}, {L"銘", "MING"}, {L"龍", "LUNG"},
};

// Common Thai given names and surnames with the spellings the card prints beside them.
struct ThaiName
{
    // Printed after the Thai title on one line, while the Latin given name and surname go to lines
    // of their own.
    const wchar_t* thai;
    const char* latin;
};

// Men's and women's given names are kept apart because Draw takes the title and the given name
// from the same drawn sex.
const ThaiName kThaiMen[] = {{L"สมชาย", "Somchai"}, {L"สมศักดิ์", "Somsak"},  {L"ประเสริฐ", "Prasert"},
                             {L"วิชัย", "Wichai"},    {L"สุรชัย", "Surachai"}, {L"อนันต์", "Anan"},
                             {L"ธนา", "Thana"},     {L"กิตติ", "Kitti"},     {L"ชัยวัฒน์", "Chaiwat"}};
const ThaiName kThaiWomen[] = {{L"สุดา", "Suda"},   {L"มาลี", "Malee"}, {L"วันดี", "Wandee"},   {L"ปราณี", "Pranee"},
                               {L"อรุณี", "Arunee"}, {L"นภา", "Napha"}, {L"กัลยา", "Kanlaya"}, {L"รัตนา", "Rattana"}};
const ThaiName kThaiSurnames[] = {{L"ใจดี", "Jaidee"},    {L"สุขใจ", "Sukjai"},      {L"ศรีสุข", "Srisuk"},
                                  {L"ทองดี", "Thongdee"}, {L"บุญมา", "Boonma"},      {L"ศรีวงศ์", "Sriwong"},
                                  {L"มั่นคง", "Mankhong"}, {L"รุ่งเรือง", "Rungruang"}, {L"แก้วมณี", "Kaewmanee"},
                                  {L"วงศ์ใหญ่", "Wongyai"}};

// Indexed by month - 1, in step with kThaiMonths, so that both printed forms of a date name the
// same month.
const char* const kMonths[] = {"Jan.", "Feb.", "Mar.", "Apr.", "May",  "Jun.",
                               "Jul.", "Aug.", "Sep.", "Oct.", "Nov.", "Dec."};
const wchar_t* const kThaiMonths[] = {L"ม.ค.", L"ก.พ.", L"มี.ค.", L"เม.ย.", L"พ.ค.", L"มิ.ย.",
                                      L"ก.ค.", L"ส.ค.", L"ก.ย.", L"ต.ค.",  L"พ.ย.", L"ธ.ค."};

// Symbols of a Hong Kong card: asterisks by age at issue, then the right-of-abode and issue-route letters.
const wchar_t* const kSymbols[] = {L"***AZ", L"***AO", L"***AB", L"**AZ", L"***CZ", L"***AR"};

// Widens char by char without decoding, so the source must be plain ASCII, as the spellings and
// month names here are.
std::wstring Wide(const char* s)
{
    return std::wstring(s, s + std::char_traits<char>::length(s));
}

// Value of a Hong Kong number's character: digits 0-9, letters 10-35.
int HkValue(wchar_t c)
{
    // A gives 10 and K gives 20. Any character that isn't a digit is taken for a capital letter,
    // without a check.
    return c >= L'0' && c <= L'9' ? c - L'0' : c - L'A' + 10;
}

// The Taiwan letter's two-digit code.
int TaiwanLetterCode(wchar_t c)
{
    static const wchar_t order[] = L"ABCDEFGHJKLMNPQRSTUVXYWZIO";
    const wchar_t* p = std::wcschr(order, c);
    // A character outside the list gets 10, the same as A.
    return p != nullptr ? 10 + static_cast<int>(p - order) : 10;
}

} // namespace

// Takes the letters and six digits without the brackets. The weights fall by one per character and
// end at 2 on the last digit, so an eight-character body starts at 9 and a seven-character one at
// 8.
wchar_t HongKongCheckCharacter(const std::wstring& body)
{
    // With one letter the empty place before it still counts, as a space of value 36 with weight
    // 9. For A123456 that is 324, plus 80 for the A and 77 for the digits, 481 in all; 481 % 11 is
    // 8, so the check character is 3.
    int sum = body.size() == 7 ? 36 * 9 : 0;
    int weight = static_cast<int>(body.size()) + 1;
    for (wchar_t c : body)
        sum += HkValue(c) * weight--;
    // Runs from 1 to 11, and the two values that don't fit one digit print as 0 (for 11) and A
    // (for 10).
    const int check = 11 - sum % 11;
    return check == 11 ? L'0' : check == 10 ? L'A' : static_cast<wchar_t>(L'0' + check);
}

// Needs the letter and eight digits, at least nine characters, as it indexes them without a length
// check.
wchar_t TaiwanCheckDigit(const std::wstring& firstNine)
{
    const int code = TaiwanLetterCode(firstNine[0]);
    // The letter's code counts as two digits, with weights 1 and 9; the digits after it weigh 8
    // down to 1. A12345678 gives 1 + 0 + 120 = 121, so the check digit is 9.
    int sum = code / 10 + 9 * (code % 10);
    for (int i = 1; i < 9; ++i)
        sum += (firstNine[static_cast<size_t>(i)] - L'0') * (9 - i);
    // The outer % 10 turns the 10 of a sum ending in 0 into the digit 0.
    return static_cast<wchar_t>(L'0' + (10 - sum % 10) % 10);
}

// Needs at least twelve digits, weighted 13 down to 2.
wchar_t ThaiCheckDigit(const std::wstring& firstTwelve)
{
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (firstTwelve[static_cast<size_t>(i)] - L'0') * (13 - i);
    // The last % 10 folds 10 to 0 and 11 to 1. For 123456789012 the sum is 352, which leaves 0
    // modulo 11, so the digit is 1.
    return static_cast<wchar_t>(L'0' + (11 - sum % 11) % 10);
}

// Groups the digits 1-4-5-2-1: 1234567890121 becomes "1 2345 67890 12 1". Text of another length
// comes back as it is.
std::wstring ThaiPrintedNumber(const std::wstring& digits)
{
    if (digits.size() != 13)
        return digits;
    return digits.substr(0, 1) + L" " + digits.substr(1, 4) + L" " + digits.substr(5, 5) + L" " + digits.substr(10, 2) +
           L" " + digits.substr(12, 1);
}

// One text of a card: its ink top-left by the design (pixels), cap height, face.
struct RegionalRenderer::Item
{
    // Han and Thai name a script rather than one font: Page picks the font for each once per page.
    // Sans and SansBold are fixed.
    enum Face { Han, Sans, SansBold, Thai };
    std::u32string text;
    double x, y, cap;
    Face face;
};

RegionalRenderer::RegionalRenderer(const std::string& engineDir)
    : m_ming(std::make_unique<dictgen::GlyphRenderer>(dictgen::FindFont("uming.ttc#2"))),
      m_zenhei(std::make_unique<dictgen::GlyphRenderer>(dictgen::FindFont("wqy-zenhei.ttc"))),
      m_sans(std::make_unique<dictgen::GlyphRenderer>(dictgen::FindFont("DejaVuSans.ttf"))),
      m_sansBold(std::make_unique<dictgen::GlyphRenderer>(dictgen::FindFont("DejaVuSans-Bold.ttf"))),
      m_thai(std::make_unique<dictgen::GlyphRenderer>(dictgen::FindFont("Garuda.ttf"))),
      m_thaiAlt(std::make_unique<dictgen::GlyphRenderer>(dictgen::FindFont("Loma.ttf")))
{
    // "code,mainland,taiwan" per line, UTF-16LE after a byte-order mark: the Taiwan form's code, first line wins.
    std::ifstream in(engineDir + "chinese_commercial_code.txt", std::ios::binary);
    // A file that can't be opened gives no bytes, so m_codes stays empty and ok() reports it.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::wstring line;
    // Starts at 2 to step over the byte-order mark and takes two bytes at a time, low byte first;
    // an odd byte at the end is left out.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const wchar_t c =
            static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
        if (c != L'\n') {
            if (c != L'\r')
                line += c;
            continue;
        }
        // A usable line has exactly eight characters: four of code, a comma, the mainland form, a
        // comma and the Taiwan form at index 7. Others are dropped. emplace doesn't overwrite,
        // which is what lets the first line win.
        if (line.size() == 8 && line[4] == L',' && line[6] == L',')
            m_codes.emplace(line[7], line.substr(0, 4));
        line.clear();
    }
}

RegionalRenderer::~RegionalRenderer() = default;

bool RegionalRenderer::ok() const
{
    // m_thaiAlt is left out because Page falls back to m_thai without it. The codes are required
    // because Draw picks its Chinese names by them.
    return m_ming->ok() && m_zenhei->ok() && m_sans->ok() && m_sansBold->ok() && m_thai->ok() && !m_codes.empty();
}

// Sex and dates are drawn first for every card, then the name, then what the card adds. Fields the
// card doesn't print stay empty, or are cleared, and Page skips them. A draw added or moved here
// changes all that follows from the same seed.
RegionalText RegionalRenderer::Draw(Card card, std::mt19937& rng) const
{
    RegionalText t;
    const bool male = rng() % 2 == 0;
    // Births fall in 1950 to 2004. Days stop at 28 so that each month has them, February too.
    const int year = 1950 + static_cast<int>(rng() % 55), month = 1 + static_cast<int>(rng() % 12),
              day = 1 + static_cast<int>(rng() % 28);
    // Issue years run from 2008 to 2022, so an issue always comes after the birth.
    const int issueYear = 2008 + static_cast<int>(rng() % 15), issueMonth = 1 + static_cast<int>(rng() % 12),
              issueDay = 1 + static_cast<int>(rng() % 28);
    // Builds the number as text, so leading zeros stay and the length is always n.
    const auto digits = [&](int n) {
        std::wstring s;
        for (int i = 0; i < n; ++i)
            s += static_cast<wchar_t>(L'0' + rng() % 10);
        return s;
    };
    if (card == HongKong || card == Macau || card == Taiwan) {
        // Characters without a commercial code are not drawn, so that every name has its codes.
        const auto coded = [&](const Spelt* table, size_t n) {
            // The limit ends the search even if no character of the table has a code; the first
            // entry is then used, and the loop that collects the codes below passes over it if it
            // has none.
            for (int tries = 0; tries < 100; ++tries) {
                const Spelt& s = table[rng() % n];
                if (m_codes.count(s.han[0]) != 0)
                    return s;
            }
            return table[0];
        };
        const Spelt surname = coded(kSurnames, std::size(kSurnames));
        t.chineseName = surname.han;
        std::wstring latin = Wide(surname.latin) + L",";
        // One or two given characters, drawn separately, so the same one can come twice. The Latin
        // form reads like "CHAN, WAI MING".
        const int given = 1 + static_cast<int>(rng() % 2);
        for (int k = 0; k < given; ++k) {
            const Spelt g = coded(kGiven, std::size(kGiven));
            t.chineseName += g.han;
            latin += L" " + Wide(g.latin);
        }
        t.latinName = latin;
        // Codes follow the order of the name's characters, with a space between them but none at
        // the ends.
        for (wchar_t c : t.chineseName)
            if (m_codes.count(c) != 0)
                t.codes += (t.codes.empty() ? L"" : L" ") + m_codes.at(c);
    }
    switch (card) {
    case HongKong: {
        t.birth = Two(day) + L"-" + Two(month) + L"-" + std::to_wstring(year);
        t.sex = male ? L"男 M" : L"女 F";
        t.symbols = kSymbols[rng() % std::size(kSymbols)];
        // The month is drawn; the year is the birth year's last two digits plus 18, held at 99 to
        // keep two digits. 1970 gives 88 and 2003 gives 21.
        t.firstIssue = L"(" + Two(1 + static_cast<int>(rng() % 12)) + L"-" +
                       Two(year % 100 + 18 > 99 ? 99 : year % 100 + 18) + L")";
        t.issue = Two(issueDay) + L"-" + Two(issueMonth) + L"-" + Two(issueYear % 100);
        std::wstring body(1, static_cast<wchar_t>(L'A' + rng() % 26));
        // I, O and Q are replaced rather than drawn again, so the letter always costs one draw; K
        // comes up more often for it.
        if (body[0] == L'I' || body[0] == L'O' || body[0] == L'Q')
            body[0] = L'K';
        body += digits(6);
        // The check character is computed from the bare body, before the brackets are added.
        t.number = body + L"(" + HongKongCheckCharacter(body) + L")";
        break;
    }
    case Macau: {
        // The comma becomes a space first, which leaves two in a row, and unique then folds them
        // into one: "CHAN, WAI" ends as "CHAN WAI".
        for (wchar_t& c : t.latinName)
            if (c == L',')
                c = L' ';
        t.latinName.erase(std::unique(t.latinName.begin(), t.latinName.end(),
                                      [](wchar_t a, wchar_t b) { return a == L' ' && b == L' '; }),
                          t.latinName.end());
        // Items has no place for codes on this card, so they are emptied although the name was
        // drawn by them.
        t.codes.clear();
        t.birth = Two(day) + L"-" + Two(month) + L"-" + std::to_wstring(year);
        t.sex = male ? L"男 M" : L"女 F";
        t.issue = Two(issueDay) + L"-" + Two(issueMonth) + L"-" + std::to_wstring(issueYear);
        const wchar_t first[] = {L'1', L'5', L'7'};
        std::wstring body(1, first[rng() % 3]);
        body += digits(6);
        // The digit in brackets is drawn like the others, not computed from the body.
        t.number = body + L"(" + digits(1) + L")";
        break;
    }
    case Taiwan: {
        t.latinName.clear();
        t.codes.clear();
        // Years count from 1911: 1990 prints as 79 and 2010 as 99.
        t.birth = L"民國" + std::to_wstring(year - 1911) + L"年" + std::to_wstring(month) + L"月" +
                  std::to_wstring(day) + L"日";
        t.sex = male ? L"男" : L"女";
        t.issue = L"民國" + std::to_wstring(issueYear - 1911) + L"年" + std::to_wstring(issueMonth) + L"月" +
                  std::to_wstring(issueDay) + L"日";
        const wchar_t* const letters = L"ABCDEFGHJKLMNPQRSTUVXYWZIO";
        std::wstring body(1, letters[rng() % 22]);
        // The digit after the letter tells the sex and must agree with t.sex. With seven more the
        // body has the nine characters TaiwanCheckDigit reads.
        body += male ? L'1' : L'2';
        body += digits(7);
        t.number = body + TaiwanCheckDigit(body);
        break;
    }
    case Thailand: {
        const ThaiName& given =
            male ? kThaiMen[rng() % std::size(kThaiMen)] : kThaiWomen[rng() % std::size(kThaiWomen)];
        const ThaiName& last = kThaiSurnames[rng() % std::size(kThaiSurnames)];
        // A man takes no draw here because && stops early, so later draws differ between the
        // sexes. The Latin and the Thai title are both chosen from this one result and so always
        // match.
        const bool married = !male && rng() % 2 == 0;
        t.title = male ? L"Mr." : married ? L"Mrs." : L"Miss";
        const std::wstring thaiTitle = male ? L"นาย" : married ? L"นาง" : L"นางสาว";
        t.givenName = Wide(given.latin);
        t.lastName = Wide(last.latin);
        t.thaiName = thaiTitle + L" " + given.thai + L" " + last.thai;
        t.birth = std::to_wstring(day) + L" " + Wide(kMonths[month - 1]) + L" " + std::to_wstring(year);
        // The Thai form counts years 543 ahead: 1990 prints as 2533.
        t.birthThai = std::to_wstring(day) + L" " + kThaiMonths[month - 1] + L" " + std::to_wstring(year + 543);
        t.issue = std::to_wstring(issueDay) + L" " + Wide(kMonths[issueMonth - 1]) + L" " + std::to_wstring(issueYear);
        t.issueThai =
            std::to_wstring(issueDay) + L" " + kThaiMonths[issueMonth - 1] + L" " + std::to_wstring(issueYear + 543);
        // Expires on the holder's birthday in the eighth year after the issue year.
        t.expiry = std::to_wstring(day) + L" " + Wide(kMonths[month - 1]) + L" " + std::to_wstring(issueYear + 8);
        // 551 is the 8 years of validity plus the 543 of the Thai count: an issue in 2015 gives
        // 2023 above and 2566 here.
        t.expiryThai = std::to_wstring(day) + L" " + kThaiMonths[month - 1] + L" " + std::to_wstring(issueYear + 551);
        // The first digit is 1 to 8, never 0; with eleven more the body has the twelve digits
        // ThaiCheckDigit needs.
        std::wstring body(1, static_cast<wchar_t>(L'1' + rng() % 8));
        body += digits(11);
        t.number = body + ThaiCheckDigit(body);
        break;
    }
    }
    return t;
}

// Ink places by the design on the 1280 x 808 card. Labels print small beside or above their values, in the
// card's languages.
std::vector<RegionalRenderer::Item> RegionalRenderer::Items(Card card, const RegionalText& t) const
{
    using F = Item::Face;
    switch (card) {
    // Lines that mix Chinese with Latin, such as the labels and the sex, use the Han face
    // throughout; purely Latin lines and numbers use the sans faces.
    case HongKong:
        return {
            {U"香港永久性居民身份證", 60, 40, 40, F::Han},
            {U"HONG KONG PERMANENT IDENTITY CARD", 60, 98, 20, F::SansBold},
            {U32(t.chineseName), 60, 160, 48, F::Han},
            {U32(t.latinName), 60, 245, 28, F::Sans},
            {U32(t.codes), 60, 305, 26, F::Sans},
            {U"出生日期 Date of Birth", 60, 370, 18, F::Han},
            {U32(t.birth), 60, 405, 28, F::Sans},
            {U32(t.sex), 400, 405, 28, F::Han},
            {U32(t.symbols), 60, 475, 28, F::Sans},
            {U"簽發日期 Date of Issue", 60, 545, 18, F::Han},
            {U32(t.firstIssue), 60, 580, 28, F::Sans},
            {U32(t.issue), 250, 580, 28, F::Sans},
            {U32(t.number), 800, 700, 40, F::Sans},
        };
    case Macau:
        return {
            {U"澳門特別行政區永久性居民身份證", 60, 40, 34, F::Han},
            {U"BILHETE DE IDENTIDADE DE RESIDENTE PERMANENTE", 60, 92, 18, F::SansBold},
            {U"姓名 Nome", 60, 150, 18, F::Han},
            {U32(t.chineseName), 60, 192, 42, F::Han},
            {U32(t.latinName), 60, 262, 28, F::Sans},
            {U"出生日期 Data de nascimento", 60, 330, 18, F::Han},
            {U32(t.birth), 60, 365, 28, F::Sans},
            {U"性別 Sexo", 520, 330, 18, F::Han},
            {U32(t.sex), 520, 365, 28, F::Han},
            {U"簽發日期 Data de emissão", 60, 440, 18, F::Han},
            {U32(t.issue), 60, 475, 28, F::Sans},
            {U"身份證編號 N.º do BIR", 60, 620, 18, F::Han},
            {U32(t.number), 60, 660, 40, F::Sans},
        };
    // Labels and values of different size are centred on one line: the birth date's label spans
    // 290 to 318 and its value 288 to 320, both about 304. A changed cap height needs y moved by
    // half the change.
    case Taiwan:
        return {
            {U"中華民國國民身分證", 300, 40, 50, F::Han}, {U"姓名", 60, 170, 28, F::Han},
            {U32(t.chineseName), 290, 160, 48, F::Han},   {U"出生年月日", 60, 290, 28, F::Han},
            {U32(t.birth), 290, 288, 32, F::Han},         {U"性別", 60, 390, 28, F::Han},
            {U32(t.sex), 290, 386, 34, F::Han},           {U"發證日期", 60, 490, 28, F::Han},
            {U32(t.issue), 290, 488, 32, F::Han},         {U"統一編號", 560, 690, 28, F::Han},
            {U32(t.number), 775, 686, 36, F::Sans},
        };
    // The number is stored as bare digits and grouped only here. The given name carries the title
    // in Latin, while the Thai line holds title, given name and surname together.
    case Thailand:
        return {
            {U"บัตรประจำตัวประชาชน", 260, 36, 30, F::Thai},
            {U"Thai National ID Card", 780, 48, 24, F::SansBold},
            {U"เลขประจำตัวประชาชน", 260, 120, 20, F::Thai},
            {U"Identification Number", 260, 160, 18, F::Sans},
            {U32(ThaiPrintedNumber(t.number)), 620, 126, 36, F::SansBold},
            {U"ชื่อตัวและชื่อสกุล", 380, 226, 20, F::Thai},
            {U32(t.thaiName), 620, 218, 30, F::Thai},
            {U"Name", 380, 296, 22, F::Sans},
            {U32(t.title + L" " + t.givenName), 560, 292, 28, F::Sans},
            {U"Last name", 380, 356, 22, F::Sans},
            {U32(t.lastName), 560, 352, 28, F::Sans},
            {U"เกิดวันที่", 380, 418, 20, F::Thai},
            {U32(t.birthThai), 560, 414, 26, F::Thai},
            {U"Date of Birth", 380, 474, 22, F::Sans},
            {U32(t.birth), 600, 470, 28, F::Sans},
            {U32(t.issueThai), 380, 640, 22, F::Thai},
            {U"วันออกบัตร", 380, 680, 16, F::Thai},
            {U32(t.issue), 380, 710, 22, F::Sans},
            {U"Date of Issue", 380, 745, 16, F::Sans},
            {U32(t.expiryThai), 700, 640, 22, F::Thai},
            {U"วันบัตรหมดอายุ", 700, 680, 16, F::Thai},
            {U32(t.expiry), 700, 710, 22, F::Sans},
            {U"Date of Expiry", 700, 745, 16, F::Sans},
        };
    }
    // Reached only by a value outside the four cards; the page then carries no text.
    return {};
}

// Paints from back to front, since each step overwrites the pixels below it: ground, photograph
// panel, the Thai card's marks, then the text.
dictgen::GreyImage RegionalRenderer::Page(Card card, const RegionalText& t, const Variation& v, std::mt19937& rng)
{
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    // A zero or negative amount gives no shift and takes no draw, so turning a jitter on or off
    // changes the draws after it.
    const auto jitter = [&](double mm) { return mm > 0 ? mm * unit(rng) : 0.0; };
    dictgen::GreyImage page;
    page.width = kCardWidth;
    page.height = kCardHeight;
    // With the pattern on, the ground differs from kPaper by up to 8 levels either way, so kPaper
    // needs that much room within 0 to 255.
    const int tint = v.pattern ? kPaper + static_cast<int>(std::lround(8 * unit(rng))) : kPaper;
    page.pixels.assign(static_cast<size_t>(kCardWidth) * kCardHeight, static_cast<uint8_t>(tint));
    // One shift in millimetres for the whole page, added to everything printed so that panel,
    // marks and text move together.
    const double printX = v.printX + jitter(v.printJitter), printY = v.printY + jitter(v.printJitter);
    // Takes design pixels, adds the page's shift and clips to the page, so a shifted rectangle
    // can't write outside the pixels.
    const auto fill = [&](double l, double tp, double r, double b, uint8_t level) {
        const int x0 = std::max(0, static_cast<int>(l + printX * kPixelsPerMm)),
                  x1 = std::min(kCardWidth, static_cast<int>(r + printX * kPixelsPerMm));
        const int y0 = std::max(0, static_cast<int>(tp + printY * kPixelsPerMm)),
                  y1 = std::min(kCardHeight, static_cast<int>(b + printY * kPixelsPerMm));
        for (int y = y0; y < y1; ++y)
            std::fill_n(page.pixels.begin() + static_cast<std::ptrdiff_t>(y) * kCardWidth + x0, std::max(0, x1 - x0),
                        level);
    };
    // The holder's photograph: a lighter panel where the card prints it.
    if (card == Thailand)
        fill(1000, 300, 1230, 600, 205);
    else if (card == Taiwan)
        fill(900, 150, 1200, 560, 205);
    else
        fill(900, 200, 1200, 600, 205);
    if (card == Thailand) {
        // The round emblem at the top left, the bar code as horizontal bars stacked down the left edge, the chip
        // right of it.
        const double cx = 105 + printX * kPixelsPerMm, cy = 100 + printY * kPixelsPerMm, radius = 68;
        // These pixels are written without fill's clipping, so the loop stays in a 220-pixel
        // corner of the page. The unshifted ring ends near 176, which leaves about 44 pixels for
        // the shift before it is cut off.
        for (int y = 0; y < 220; ++y)
            for (int x = 0; x < 220; ++x) {
                const double d = std::hypot(x - cx, y - cy);
                // Two rings: one around radius 68, the other around 0.7 of it, 47.6.
                if (std::abs(d - radius) < 3 || std::abs(d - radius * 0.7) < 2)
                    page.pixels[static_cast<size_t>(y) * kCardWidth + x] = 60;
            }
        double y = 250;
        while (y < 700) {
            // Bars are 2 to 6 pixels high and gaps 2 to 5. The loop tests only where a bar starts,
            // so the last one may reach a little past 700.
            const double bar = 2 + rng() % 5, gap = 2 + rng() % 4;
            fill(45, y, 110, y + bar, 30);
            y += bar + gap;
        }
        // The order matters: the dark plate, the lighter field inside it, then the two crossing
        // lines, each covering part of the one before.
        fill(150, 290, 330, 470, 150);
        fill(165, 305, 315, 455, 185);
        fill(238, 305, 242, 455, 120);
        fill(165, 378, 315, 382, 120);
    }
    // Chosen once, so all Chinese text of a page shares a face. The draw is taken for the Thai
    // card as well, which prints no Chinese.
    dictgen::GlyphRenderer& han = rng() % 2 == 0 ? *m_ming : *m_zenhei;
    // The draw comes before the test of m_thaiAlt, so the number of draws is the same whether that
    // font loaded or not.
    dictgen::GlyphRenderer& thai = rng() % 2 == 0 || !m_thaiAlt->ok() ? *m_thai : *m_thaiAlt;
    for (const Item& it : Items(card, t)) {
        // Skipped before the jitter below, so an empty field takes no draws.
        if (it.text.empty())
            continue;
        // Each text gets its own small offset on top of the page's shift; x is drawn before y.
        const double x = it.x + (printX + jitter(v.elementJitter)) * kPixelsPerMm;
        const double y = it.y + (printY + jitter(v.elementJitter)) * kPixelsPerMm;
        dictgen::GlyphRenderer& font = it.face == Item::Han        ? han
                                       : it.face == Item::Sans     ? *m_sans
                                       : it.face == Item::SansBold ? *m_sansBold
                                                                   : thai;
        docpages::PageRenderer::DrawText(page, font, it.text, x, y, it.cap, false);
    }
    return page;
}

} // namespace idcardgen
