/*
 * Makes up the values of residence and travel permits for Hong Kong, Macau and Taiwan residents
 * and draws their pages in grey. Draw starts from an identity card's random values, derives the
 * permit number from the birth date and sex, and adds a separate romanised name and the travel
 * permit's own fields. Each of the four page methods is just a list of placed texts handed to
 * Page, which does the painting: paper, portrait, then items. Page can also fill separate layers
 * with the same strokes, so that the labels and the values are available apart from the finished
 * page.
 */
#include "PermitGen.h"

#include "PageText.h"

#include <algorithm>
#include <cmath>

namespace idcardgen {

namespace {

constexpr int kPaper = docpages::kPaper;

// Surnames and given-name characters with the romanisations the permits print: Hong Kong and Macau residents'
// names as their identity cards spell them (Cantonese), Taiwan residents' in Wade-Giles as their passports do.
struct Romanised
{
    const wchar_t* hanzi;
    const wchar_t* cantonese;
    const wchar_t* wadeGiles;
};

const Romanised kSurnames[] = {
    {L"陈", L"CHAN", L"CHEN"},   {L"李", L"LEE", L"LI"},    {L"张", L"CHEUNG", L"CHANG"}, {L"黄", L"WONG", L"HUANG"},
    {L"王", L"WONG", L"WANG"},   {L"林", L"LAM", L"LIN"},   {L"刘", L"LAU", L"LIU"},      {L"吴", L"NG", L"WU"},
    {L"梁", L"LEUNG", L"LIANG"}, {L"何", L"HO", L"HO"},     {L"郭", L"KWOK", L"KUO"},     {L"周", L"CHOW", L"CHOU"},
    {L"杨", L"YEUNG", L"YANG"},  {L"蔡", L"CHOI", L"TSAI"}, {L"曾", L"TSANG", L"TSENG"},  {L"谢", L"TSE", L"HSIEH"},
};

const Romanised kGiven[] = {
    {L"家", L"KA", L"CHIA"},   {L"伟", L"WAI", L"WEI"},      {L"明", L"MING", L"MING"}, {L"文", L"MAN", L"WEN"},
    {L"志", L"CHI", L"CHIH"},  {L"国", L"KWOK", L"KUO"},     {L"美", L"MEI", L"MEI"},   {L"玲", L"LING", L"LING"},
    {L"华", L"WAH", L"HUA"},   {L"强", L"KEUNG", L"CHIANG"}, {L"俊", L"CHUN", L"CHUN"}, {L"嘉", L"KA", L"CHIA"},
    {L"欣", L"YAN", L"HSIN"},  {L"宏", L"WANG", L"HUNG"},    {L"丽", L"LAI", L"LI"},    {L"建", L"KIN", L"CHIEN"},
    {L"婷", L"TING", L"TING"}, {L"思", L"SZE", L"SSU"},      {L"德", L"TAK", L"TE"},    {L"慧", L"WAI", L"HUI"},
};

// Places of issue of the Taiwan residents' permit: the mainland provinces and cities whose entry offices issue it.
const wchar_t* const kIssuePlaces[] = {L"福建", L"上海", L"北京", L"广东", L"江苏", L"浙江"};

const wchar_t* const kTravelAuthority = L"公安部出入境管理局";

// Digits are kept as text, so a leading zero survives and the length is exactly count.
std::wstring Digits(int count, std::mt19937& rng)
{
    std::wstring s;
    for (int i = 0; i < count; ++i)
        s += static_cast<wchar_t>(L'0' + rng() % 10);
    return s;
}

// The birth date's parts from the card's printed form "1990年1月5日".
bool BirthParts(const std::wstring& birth, int& year, int& month, int& day)
{
    // For "1990年1月5日" the marks stand at 4, 6 and 8, so the month is the one character from 5 and
    // the day the one from 7. A missing mark returns false before the outputs are touched, which
    // lets the caller preset them.
    const size_t y = birth.find(L'年'), m = birth.find(L'月'), d = birth.find(L'日');
    if (y == std::wstring::npos || m == std::wstring::npos || d == std::wstring::npos)
        return false;
    year = std::stoi(birth.substr(0, y));
    month = std::stoi(birth.substr(y + 1, m - y - 1));
    day = std::stoi(birth.substr(m + 1, d - m - 1));
    return true;
}

// Paper of a permit: a tint a few levels from the design's with a soft gradient, and a fine guilloche of two
// families of sine curves, each a few levels darker.
void Paper(dictgen::GreyImage& page, std::mt19937& rng)
{
    std::uniform_real_distribution<double> unit(-1.0, 1.0), chance(0.0, 1.0);
    // These values are drawn once for the page, ahead of the loops, so the pattern is continuous.
    // The gradient runs from minus half its value at the top to plus half at the bottom, at most 5
    // levels either way.
    const double base = kPaper + 8 * unit(rng), gradient = 10 * unit(rng);
    // Lines lie 16 to 26 pixels apart, their waves are 140 to 300 pixels long, and they darken the
    // paper by 5 to 13 levels.
    const double period = 16 + 10 * chance(rng), wave = 140 + 160 * chance(rng), depth = 5 + 8 * chance(rng);
    const double phase = 6.3 * chance(rng), amplitude = 8 + 8 * chance(rng);
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            double v = base + gradient * (static_cast<double>(y) / page.height - 0.5);
            for (int k = 0; k < 2; ++k) {
                // The same formula serves both families by swapping the axes: the first has lines
                // running across the page, the second down it. Adding k to the phase keeps the two
                // from waving in step.
                const double along = k == 0 ? y : x, across = k == 0 ? x : y;
                const double t = (along + amplitude * std::sin(across * 2 * M_PI / wave + phase + k)) / period;
                const double d = std::abs(t - std::round(t)) * period;
                // Full depth on the line, nothing from 1.2 pixels away. Where the families cross,
                // both amounts are taken off.
                if (d < 1.2)
                    v -= depth * (1.2 - d) / 1.2;
            }
            // Clamped before the cast, which would wrap a value past 255 round to a dark pixel.
            page.pixels[static_cast<size_t>(y) * page.width + x] =
                static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
        }
}

// The holder's photograph: a mid-grey field with a lighter head and shoulders, inside the frame the permits print.
void Portrait(dictgen::GreyImage& page, int left, int top, int right, int bottom)
{
    // For the box 60, 170 to 350, 560 the head's centre is at 205, 318 and its half width is about
    // 70.
    const double cx = (left + right) / 2.0, headY = top + (bottom - top) * 0.38;
    const double headR = (right - left) * 0.24;
    // Clipped to the page, since the print shift moves the frame.
    for (int y = std::max(0, top); y < std::min(page.height, bottom); ++y)
        for (int x = std::max(0, left); x < std::min(page.width, right); ++x) {
            const double dx = x - cx, dy = y - headY;
            int v = 168;
            // The factor 0.7 stretches the head to about 1.2 times its width. It is tested before
            // the shoulders, so it stays on top where the two overlap.
            if (dx * dx + dy * dy * 0.7 < headR * headR)
                v = 205;
            else if (y > headY + headR * 1.1 && std::abs(dx) < (right - left) * 0.42)
                v = 96;
            page.pixels[static_cast<size_t>(y) * page.width + x] = static_cast<uint8_t>(v);
        }
}

} // namespace

// Builds 18 characters: six of region code, eight of birth date, two random digits, one digit for
// the sex and the check character. A man born on 1990-01-05 with the Hong Kong code gets
// 81000019900105, then two digits, an odd digit and the check. The year must have four digits for
// the length to hold.
std::wstring PermitNumber(PermitRegion region, int year, int month, int day, bool male, std::mt19937& rng)
{
    const wchar_t* code = region == PermitRegion::HongKong ? L"810000"
                          : region == PermitRegion::Macau  ? L"820000"
                                                           : L"830000";
    std::wstring number = code + std::to_wstring(year) + Two(month) + Two(day) + Digits(2, rng);
    // Odd for a man (1, 3, 5, 7 or 9), even for a woman (0, 2, 4, 6 or 8). It must be in place
    // before the check character, which is computed over all 17 characters.
    number += static_cast<wchar_t>(L'0' + (male ? 1 + 2 * (rng() % 5) : 2 * (rng() % 5)));
    return number + CheckCharacter(number);
}

PermitRenderer::PermitRenderer(const std::string& engineDir)
    : m_card(engineDir), m_font(dictgen::FindFont("wqy-microhei.ttc")), m_ming(dictgen::FindFont("uming.ttc")),
      m_zenhei(dictgen::FindFont("wqy-zenhei.ttc"))
{
}

// Only the design's face is required; PickFace uses it in place of either of the others that did
// not load.
bool PermitRenderer::ok() const
{
    return m_card.ok() && m_font.ok();
}

// The two kinds of permit share the birth date, the sex and the travel number, but not the name:
// the residence pages print the card's name, the travel pages the one drawn here with its
// romanisation.
PermitText PermitRenderer::Draw(PermitRegion region, std::mt19937& rng)
{
    // The identity card's drawing gives a name, a mainland address, a local authority, a sex and a birth date;
    // the permits' own parts follow from them.
    const CardText card = m_card.Draw(rng);
    PermitText t;
    t.region = region;
    t.name = card.name;
    t.sex = card.sex;
    t.birth = card.birth;
    t.address = card.address;
    t.authority = card.authority;
    // These presets stand if the card's birth text cannot be split, so the number still gets a
    // full date.
    int year = 1980, month = 1, day = 1;
    BirthParts(card.birth, year, month, day);
    t.number = PermitNumber(region, year, month, day, card.sex == L"男", rng);
    // Issue years run from 2018 to 2023. Days stop at 28, so the same day also exists five and ten
    // years later.
    const int from = 2018 + static_cast<int>(rng() % 6), fm = 1 + static_cast<int>(rng() % 12),
              fd = 1 + static_cast<int>(rng() % 28);
    // The month and day serve both ends of a period: "2020.03.09-2025.03.09" for the residence
    // permit, and ten years, to 2030.03.09, for the travel permit.
    const std::wstring md = L"." + Two(fm) + L"." + Two(fd);
    t.validity = std::to_wstring(from) + md + L"-" + std::to_wstring(from + 5) + md;

    // The travel permits print a name of two or three characters with its romanisation.
    const bool taiwan = region == PermitRegion::Taiwan;
    const Romanised& surname = kSurnames[rng() % (sizeof(kSurnames) / sizeof(kSurnames[0]))];
    std::wstring given, givenLatin;
    const int count = 1 + static_cast<int>(rng() % 2);
    for (int k = 0; k < count; ++k) {
        const Romanised& g = kGiven[rng() % (sizeof(kGiven) / sizeof(kGiven[0]))];
        given += g.hanzi;
        // No separator stands before the first syllable; after it Taiwan names take a hyphen and
        // the others a space. 家明 gives "CHIA-MING" or "KA MING".
        givenLatin += (k == 0 ? L"" : taiwan ? L"-" : L" ") + std::wstring(taiwan ? g.wadeGiles : g.cantonese);
    }
    t.travelBirth = std::to_wstring(year) + L"." + Two(month) + L"." + Two(day);
    t.travelValidity = std::to_wstring(from) + md + L"-" + std::to_wstring(from + 10) + md;
    t.travelAuthority = kTravelAuthority;
    // 00 to 11, so a permit that was never exchanged occurs too.
    t.travelCount = Two(static_cast<int>(rng() % 12));
    if (taiwan) {
        t.travelNumber = Digits(8, rng);
        // The residence permit's back prints passNumber, so keeping it equal to travelNumber makes
        // the holder's two documents agree.
        t.passNumber = t.travelNumber;
        t.issuePlace = kIssuePlaces[rng() % (sizeof(kIssuePlaces) / sizeof(kIssuePlaces[0]))];
    } else {
        // Letter and eight digits, where the Taiwan number has eight digits alone.
        t.travelNumber = (region == PermitRegion::HongKong ? L"H" : L"M") + Digits(8, rng);
        t.passNumber = t.travelNumber;
    }
    // The surname comes from the same table entry as its character, in the same spelling system as
    // the given name: 陈家明 gives "CHAN, KA MING" or "CHEN, CHIA-MING".
    t.latinName = std::wstring(taiwan ? surname.wadeGiles : surname.cantonese) + L", " + givenLatin;
    t.travelName = surname.hanzi + given;
    t.issueCount = Two(1 + static_cast<int>(rng() % 3));
    return t;
}

// Item positions and sizes are pixels, while the shifts in v are millimetres and are converted
// with kPixelsPerMm. The order of painting matters, as later strokes cover earlier ones. layers
// may be null; otherwise its three images are replaced by ones of the page's size.
dictgen::GreyImage PermitRenderer::Page(const std::vector<Item>& items, const Variation& v, std::mt19937& rng,
                                        bool portrait, PermitLayers* layers)
{
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const auto jitter = [&](double mm) { return mm > 0 ? mm * unit(rng) : 0.0; };
    dictgen::GreyImage page;
    page.width = kCardWidth;
    page.height = kCardHeight;
    page.pixels.assign(static_cast<size_t>(kCardWidth) * kCardHeight, kPaper);
    if (v.pattern)
        Paper(page, rng);
    // Picked once for the page, so that all labels share a face and all values do. These draws
    // follow the paper's, so turning the pattern off changes them for the same seed.
    dictgen::GlyphRenderer& labelFont = PickFace(v.labelFace, &rng, m_font, m_ming, m_zenhei);
    dictgen::GlyphRenderer& valueFont = PickFace(v.valueFace, &rng, m_font, m_ming, m_zenhei);
    const double printX = v.printX + jitter(v.printJitter), printY = v.printY + jitter(v.printJitter);
    // The frame moves with the print as a whole, without an element jitter of its own.
    if (portrait)
        Portrait(page, static_cast<int>(60 + printX * kPixelsPerMm), static_cast<int>(170 + printY * kPixelsPerMm),
                 static_cast<int>(350 + printX * kPixelsPerMm), static_cast<int>(560 + printY * kPixelsPerMm));
    // The paper layer is copied at this point so that it holds the pattern and the portrait but no
    // text. The other two start out white, so that they carry nothing but their strokes.
    if (layers != nullptr) {
        layers->paper = page;
        layers->labels = page;
        std::fill(layers->labels.pixels.begin(), layers->labels.pixels.end(), uint8_t{255});
        layers->values = layers->labels;
    }
    for (const Item& it : items) {
        double dx = printX + jitter(v.elementJitter), dy = printY + jitter(v.elementJitter);
        // The extra shift moves the values against their labels, as one block on top of each
        // item's own jitter.
        if (!it.label) {
            dx += v.valueX;
            dy += v.valueY;
        }
        dictgen::GlyphRenderer& font = it.label ? labelFont : valueFont;
        bool toWidth = false;
        // The fit is judged on the design position, before the shift. A fitted text keeps its
        // width, so its right end moves along with its left.
        const double size = FitSize(font, it, toWidth);
        const double x = it.x + dx * kPixelsPerMm, y = it.y + dy * kPixelsPerMm;
        docpages::PageRenderer::DrawText(page, font, it.text, x, y, size, toWidth);
        // Repeats the call with the same face, position and size, so a layer's strokes lie exactly
        // where the page has them.
        if (layers != nullptr)
            docpages::PageRenderer::DrawText(it.label ? layers->labels : layers->values, font, it.text, x, y, size,
                                             toWidth);
    }
    return page;
}

// The address is the one item with a right end: from x 230 to 1170 it has 940 pixels, and a
// shorter one keeps its cap height of 28.
dictgen::GreyImage PermitRenderer::ResidenceFront(const PermitText& t, const Variation& v, std::mt19937& rng,
                                                  PermitLayers* layers)
{
    // The resident identity card's front without the ethnic group; a long address is printed smaller to end at
    // the right of its line, as the card's one-line address field does.
    return Page(
        {
            {U"姓名", 70, 90, 24, true},
            {U"性别", 70, 200, 24, true},
            {U"出生", 70, 310, 24, true},
            {U"住址", 70, 420, 24, true},
            {U"公民身份号码", 70, 682, 24, true},
            {U32(t.name), 230, 84, 40, false},
            {U32(t.sex), 230, 198, 30, false},
            {U32(t.birth), 230, 308, 30, false},
            {U32(t.address), 230, 418, 28, false, 1170},
            {U32(t.number), 430, 680, 36, false},
        },
        v, rng, false, layers);
}

// Values start 4 pixels above their labels because they are taller, 30 against 24, which keeps the
// middles of a row level: 432 for the first label and 431 for its value.
dictgen::GreyImage PermitRenderer::ResidenceBack(const PermitText& t, const Variation& v, std::mt19937& rng,
                                                 PermitLayers* layers)
{
    // Hong Kong and Macau share one title, so the region shows there only as Taiwan or not.
    const std::u32string title = t.region == PermitRegion::Taiwan ? U"台湾居民居住证" : U"港澳居民居住证";
    return Page(
        {
            {U"中华人民共和国", 380, 100, 46, true},
            {title, 300, 200, 70, true},
            {U"签发机关", 200, 420, 24, true},
            {U"有效期限", 200, 515, 24, true},
            {U"通行证号码", 200, 610, 24, true},
            {U"签发次数", 200, 705, 24, true},
            {U32(t.authority), 430, 416, 30, false},
            {U32(t.validity), 430, 511, 30, false},
            {U32(t.passNumber), 430, 606, 30, false},
            {U32(t.issueCount), 430, 701, 30, false},
        },
        v, rng, false, layers);
}

// Takes the travel fields of the text, not the residence permit's name, validity or authority. The
// region is not checked here: the caller must pass a text drawn for Hong Kong or Macau, whose
// number carries the leading letter.
dictgen::GreyImage PermitRenderer::HongKongMacauPermit(const PermitText& t, const Variation& v, std::mt19937& rng,
                                                       PermitLayers* layers)
{
    // Title across the top, the photograph at the left, the fields right of it with each label small at the left
    // of its value, the Latin name under the Chinese one and the number alone at the lower right.
    return Page(
        {
            {U"港澳居民来往内地通行证", 253, 50, 46, true},
            {U"姓名", 430, 150, 22, true},
            {U"出生日期", 430, 310, 22, true},
            {U"性别", 880, 310, 22, true},
            {U"有效期限", 430, 410, 22, true},
            {U"签发机关", 430, 510, 22, true},
            {U"换证次数", 430, 610, 22, true},
            {U32(t.travelName), 625, 140, 38, false},
            {U32(t.latinName), 625, 222, 26, false},
            {U32(t.travelBirth), 625, 306, 28, false},
            {U32(t.sex), 980, 304, 30, false},
            {U32(t.travelValidity), 625, 406, 28, false},
            {U32(t.travelAuthority), 625, 506, 28, false},
            {U32(t.travelCount), 625, 606, 28, false},
            {U32(t.travelNumber), 800, 690, 40, false},
        },
        v, rng, true, layers);
}

// Needs a text drawn for Taiwan, since Draw sets issuePlace for that region alone. The exchange
// count moves to the right half of the row, its label at 880 and its value at 1040.
dictgen::GreyImage PermitRenderer::TaiwanPermit(const PermitText& t, const Variation& v, std::mt19937& rng,
                                                PermitLayers* layers)
{
    // The Hong Kong and Macau permit's layout with the place of issue in the row of the issue count.
    return Page(
        {
            {U"台湾居民来往大陆通行证", 270, 50, 46, true},
            {U"姓名", 430, 150, 22, true},
            {U"出生日期", 430, 310, 22, true},
            {U"性别", 880, 310, 22, true},
            {U"有效期限", 430, 410, 22, true},
            {U"签发机关", 430, 510, 22, true},
            {U"签发地点", 430, 610, 22, true},
            {U"换证次数", 880, 610, 22, true},
            {U32(t.travelName), 625, 140, 38, false},
            {U32(t.latinName), 625, 222, 26, false},
            {U32(t.travelBirth), 625, 306, 28, false},
            {U32(t.sex), 980, 304, 30, false},
            {U32(t.travelValidity), 625, 406, 28, false},
            {U32(t.travelAuthority), 625, 506, 28, false},
            {U32(t.issuePlace), 625, 606, 28, false},
            {U32(t.travelCount), 1040, 606, 28, false},
            {U32(t.travelNumber), 800, 690, 40, false},
        },
        v, rng, true, layers);
}

} // namespace idcardgen
