/*
 * Makes up a consistent set of passport values and draws them as a grey data page. Draw picks
 * names, places and dates from one generator and builds the machine-readable zone from the same
 * values, so the printed fields and the zone agree. Items lays the values out in millimetres, and
 * DrawPage paints paper, portrait, texts and zone in that order, each over the last. Both Page
 * overloads end in DrawPage; the one without a generator passes null, which turns the random
 * shifts off. Check ok() before Draw, which needs a place list that is not empty.
 */
#include "PassportGen.h"

#include "PageText.h"
#include "Zone.h"
#include "base/CommanfuncIDCard.h"

#include <algorithm>
#include <cmath>

namespace idcardgen {

namespace {

constexpr int kPaper = docpages::kPaper;
constexpr double kLabelCap = 1.5;   // millimetres
constexpr double kValueCap = 2.3;   // Latin values and ideographs
constexpr double kZoneLeft = 6.0;   // the zone's first character
constexpr double kZonePitch = 2.54; // OCR-B's character pitch

struct Reading
{
    const wchar_t* chinese;
    const wchar_t* roman;
};

// Common surnames and given-name characters with their pinyin, as printed upper-case without tones.
constexpr Reading kSurnames[] = {
    {L"王", L"WANG"},  {L"李", L"LI"},   {L"张", L"ZHANG"}, {L"刘", L"LIU"},   {L"陈", L"CHEN"}, {L"杨", L"YANG"},
    {L"黄", L"HUANG"}, {L"赵", L"ZHAO"}, {L"吴", L"WU"},    {L"周", L"ZHOU"},  {L"徐", L"XU"},   {L"孙", L"SUN"},
    {L"马", L"MA"},    {L"朱", L"ZHU"},  {L"胡", L"HU"},    {L"郭", L"GUO"},   {L"何", L"HE"},   {L"高", L"GAO"},
    {L"林", L"LIN"},   {L"罗", L"LUO"},  {L"郑", L"ZHENG"}, {L"梁", L"LIANG"}, {L"谢", L"XIE"},  {L"宋", L"SONG"},
    {L"唐", L"TANG"},  {L"许", L"XU"},   {L"韩", L"HAN"},   {L"冯", L"FENG"},  {L"邓", L"DENG"}, {L"曹", L"CAO"},
};
constexpr Reading kGiven[] = {
    {L"伟", L"WEI"},   {L"芳", L"FANG"}, {L"娜", L"NA"},   {L"敏", L"MIN"},  {L"静", L"JING"}, {L"丽", L"LI"},
    {L"强", L"QIANG"}, {L"磊", L"LEI"},  {L"军", L"JUN"},  {L"洋", L"YANG"}, {L"勇", L"YONG"}, {L"艳", L"YAN"},
    {L"杰", L"JIE"},   {L"涛", L"TAO"},  {L"明", L"MING"}, {L"超", L"CHAO"}, {L"秀", L"XIU"},  {L"霞", L"XIA"},
    {L"平", L"PING"},  {L"刚", L"GANG"}, {L"桂", L"GUI"},  {L"华", L"HUA"},  {L"玉", L"YU"},   {L"萍", L"PING"},
    {L"红", L"HONG"},  {L"文", L"WEN"},  {L"建", L"JIAN"}, {L"国", L"GUO"},  {L"海", L"HAI"},  {L"飞", L"FEI"},
    {L"婷", L"TING"},  {L"宇", L"YU"},   {L"浩", L"HAO"},  {L"晨", L"CHEN"}, {L"欣", L"XIN"},  {L"佳", L"JIA"},
    {L"思", L"SI"},    {L"雨", L"YU"},   {L"志", L"ZHI"},  {L"鹏", L"PENG"},
};

const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// Listed by rising first year, which Draw relies on: an issue year of 2019 or later takes the
// second entry, an earlier one the first.
struct Authority
{
    const wchar_t* chinese;
    int firstYear; // the first year of issue it signs for
};
const Authority kAuthorities[] = {
    {L"中华人民共和国出入境管理局", 2012},
    {L"国家移民管理局", 2019},
};

std::string Two8(int n)
{
    return (n < 10 ? "0" : "") + std::to_string(n);
}

// The char twin of PageText's U32, used for the zone's lines. Each byte becomes one code point,
// which holds for ASCII.
std::u32string U32(const std::string& s)
{
    return std::u32string(s.begin(), s.end());
}

// Gregorian rule: 2000 and 2024 are leap years, 1900 is not.
bool Leap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table directly; Draw turns a step back from January
// into 12 before it calls this.
int DaysIn(int y, int m)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && Leap(y) ? 29 : kDays[m - 1];
}

struct Date
{
    int y, m, d;
};

std::wstring Iso(const Date& t)
{
    return std::to_wstring(t.y) + L"-" + Two(t.m) + L"-" + Two(t.d);
}

std::string Narrow(const std::wstring& s)
{
    return std::string(s.begin(), s.end()); // upper-case ASCII only
}

// Right and bottom are exclusive, and a rectangle that hangs over the page's edge fills just the
// part inside it.
void FillRect(dictgen::GreyImage& page, int left, int top, int right, int bottom, int grey)
{
    for (int y = std::max(top, 0); y < std::min(bottom, page.height); ++y)
        for (int x = std::max(left, 0); x < std::min(right, page.width); ++x)
            page.pixels[static_cast<size_t>(y) * page.width + x] = static_cast<uint8_t>(grey);
}

// The portrait: a light grey field with a darker head and shoulders.
void Portrait(dictgen::GreyImage& page, double px, double dx, double dy)
{
    // dx and dy are shifts in millimetres. Unshifted, at 10.24 pixels per millimetre, the field
    // runs from 51, 174 to 368, 614.
    const int left = static_cast<int>((5 + dx) * px), top = static_cast<int>((17 + dy) * px);
    const int right = static_cast<int>((36 + dx) * px), bottom = static_cast<int>((60 + dy) * px);
    FillRect(page, left, top, right, bottom, 200);
    const double cx = (left + right) / 2.0, headY = top + 0.38 * (bottom - top), r = 0.22 * (right - left);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            // Offsets are scaled by each ellipse's half axes, so a sum of squares below 1 lies
            // inside. The head is 1.25 times as tall as wide; the shoulders are centred on the
            // bottom edge, so just their upper half shows, 0.35 of the field's height.
            const double hx = (x - cx) / r, hy = (y - headY) / (1.25 * r);
            const double sx = (x - cx) / (2.2 * r), sy = (y - bottom) / (0.35 * (bottom - top));
            if (hx * hx + hy * hy < 1 || (sx * sx + sy * sy < 1 && y > headY))
                page.pixels[static_cast<size_t>(y) * page.width + x] = 110;
        }
}

} // namespace

// Cuts the parts out by fixed positions, so a text that is not ten characters long comes back
// unchanged. "2015-03-12" gives "12 MAR 2015"; a month outside 1 to 12 prints as JAN so that the
// month table is not read past its ends.
std::wstring PrintedDate(const std::wstring& date)
{
    if (date.size() != 10)
        return date;
    const int month = std::stoi(date.substr(5, 2));
    const std::string m = month >= 1 && month <= 12 ? kMonths[month - 1] : "JAN";
    return date.substr(8, 2) + L" " + std::wstring(m.begin(), m.end()) + L" " + date.substr(0, 4);
}

PassportRenderer::PassportRenderer(const std::string& engineDir)
    : m_hei(dictgen::FindFont("wqy-microhei.ttc")), m_ming(dictgen::FindFont("uming.ttc")),
      m_zenhei(dictgen::FindFont("wqy-zenhei.ttc")), m_latin(dictgen::FindFont("DejaVuSans.ttf")),
      m_ocrb(dictgen::OcrBFont())
{
    // A passport prints provincial units only: the list's first 34 lines, before its cities.
    constexpr size_t kProvincialUnits = 34;
    for (const std::wstring& line : Utf16Lines(engineDir + "IssueAndBirth.txt")) {
        // Counts the places kept, not the lines read: a line without both halves does not use up
        // one of the 34.
        if (m_places.size() == kProvincialUnits)
            break;
        const size_t slash = line.find(L'/');
        // Splits at the first slash, "北京/BEIJING" into 北京 and BEIJING, and skips a line with
        // nothing on either side of it.
        if (slash != std::wstring::npos && slash > 0 && slash + 1 < line.size())
            m_places.push_back({line.substr(0, slash), line.substr(slash + 1)});
    }
}

// The two other Chinese faces are not required, because PickFace falls back to m_hei when one of
// them did not load.
bool PassportRenderer::ok() const
{
    return m_hei.ok() && m_latin.ok() && m_ocrb.ok() && !m_places.empty();
}

// A seed repeats its holder only while the calls to rng keep their number and order; a draw added
// in the middle changes the values after it. An empty m_places would make the modulo below divide
// by zero.
PassportText PassportRenderer::Draw(std::mt19937& rng) const
{
    PassportText t;
    const Reading& sur = kSurnames[rng() % std::size(kSurnames)];
    t.nameChinese = sur.chinese;
    t.surname = sur.roman;
    // One or two given characters. Their pinyin is joined without a gap: 建 and 华 give JIANHUA.
    const int given = 1 + static_cast<int>(rng() % 2);
    for (int k = 0; k < given; ++k) {
        const Reading& g = kGiven[rng() % std::size(kGiven)];
        t.nameChinese += g.chinese;
        t.given += g.roman;
    }
    const bool male = rng() % 2 == 0;
    t.sex = male ? L"男" : L"女";
    t.number = L"E";
    for (int i = 0; i < 8; ++i)
        t.number += static_cast<wchar_t>(L'0' + rng() % 10);
    const Place& born = m_places[rng() % m_places.size()];
    // About one holder in three gets the birth place outright; for the others the separate draw
    // may still hit the same place.
    const Place& issued = rng() % 3 == 0 ? born : m_places[rng() % m_places.size()];
    t.birthPlace = born.chinese;
    t.birthPlaceRoman = born.roman;
    t.issuePlace = issued.chinese;
    t.issuePlaceRoman = issued.roman;

    // Years 2014 to 2024, so both authorities occur.
    const int issueYear = 2014 + static_cast<int>(rng() % 11);
    // The birth year ends two years before the issue: for 2014 the modulus is 63, which gives 1950
    // to 2012. Days stop at 28 so that they exist in every month, and the braces fix the order of
    // the draws as year, month, day.
    const Date birth{1950 + static_cast<int>(rng() % (issueYear - 1951)), 1 + static_cast<int>(rng() % 12),
                     1 + static_cast<int>(rng() % 28)};
    Date issue{issueYear, 1 + static_cast<int>(rng() % 12), 1};
    issue.d = 1 + static_cast<int>(rng() % 28);
    // Under sixteen at issue: five years; otherwise ten. The last day is the day before the anniversary.
    const int years = issue.y - birth.y < 16 ? 5 : 10;
    Date expiry{issue.y + years, issue.m, issue.d - 1};
    // Issue on the first of a month leaves day 0, which becomes the last day of the month before:
    // 2016-03-01 with ten years ends on 2026-02-28.
    if (expiry.d == 0) {
        expiry.m = expiry.m == 1 ? 12 : expiry.m - 1;
        // Tests issue.m because expiry.m has already been changed to 12. An issue on 2016-01-01
        // ends on 2025-12-31. The year has to be settled before DaysIn, which needs it for
        // February.
        expiry.y -= issue.m == 1 ? 1 : 0;
        expiry.d = DaysIn(expiry.y, expiry.m);
    } else if (expiry.d > DaysIn(expiry.y, expiry.m)) {
        expiry.d = DaysIn(expiry.y, expiry.m);
    }
    t.birthDate = Iso(birth);
    t.issueDate = Iso(issue);
    t.expiryDate = Iso(expiry);
    const Authority& a = issue.y >= kAuthorities[1].firstYear ? kAuthorities[1] : kAuthorities[0];
    t.authority = a.chinese;

    mrzgen::Holder h;
    h.code = "PO";
    h.issuer = h.nationality = "CHN";
    h.surname = Narrow(t.surname);
    h.given = Narrow(t.given);
    h.number = Narrow(t.number);
    // The zone takes dates as six digits, year first: 1985-03-12 becomes "850312". The century is
    // lost here, while the printed date keeps it.
    h.birth = Two8(birth.y % 100) + Two8(birth.m) + Two8(birth.d);
    h.expiry = Two8(expiry.y % 100) + Two8(expiry.m) + Two8(expiry.d);
    h.sex = male ? 'M' : 'F';
    t.zone = mrzgen::ZoneLines(mrzgen::ZoneKind::TD3, h);
    return t;
}

// Positions are the design's, before any shift. The first flag picks the face and is also set for
// values that mix ideographs with Latin, such as "中国/CHINESE"; the second marks labels, which
// DrawPage leaves out of the value shift.
std::vector<PassportRenderer::Item> PassportRenderer::Items(const PassportText& t) const
{
    const std::wstring sexLetter = t.sex == L"男" ? L"M" : L"F";
    // Three columns right of the portrait: labels 1.5 mm high, their values 3.5 mm below them.
    return {
        {U"中华人民共和国", 42, 3.5, 3.0, true, true},
        {U"PEOPLE'S REPUBLIC OF CHINA", 72, 3.8, 2.4, false, true},
        {U"护照", 42, 8.5, 2.4, true, true},
        {U"PASSPORT", 51, 8.7, 2.0, false, true},
        {U"类型/Type", 42, 13.5, kLabelCap, true, true},
        {U"国家码/Code of Issuing State", 58, 13.5, kLabelCap, true, true},
        {U"护照号/Passport No.", 93, 13.5, kLabelCap, true, true},
        {U"P", 42, 17, kValueCap, false, false},
        {U"CHN", 58, 17, kValueCap, false, false},
        {U32(t.number), 93, 17, kValueCap, false, false},
        {U"姓名/Name", 42, 23, kLabelCap, true, true},
        {U32(t.nameChinese), 42, 26.5, 2.8, true, false},
        {U32(t.surname + L", " + t.given), 42, 31, kValueCap, false, false},
        {U"性别/Sex", 42, 36.5, kLabelCap, true, true},
        {U"国籍/Nationality", 70, 36.5, kLabelCap, true, true},
        {U32(t.sex + L"/" + sexLetter), 42, 40, kValueCap, true, false},
        {U"中国/CHINESE", 70, 40, kValueCap, true, false},
        {U"出生日期/Date of birth", 42, 45.5, kLabelCap, true, true},
        {U"出生地点/Place of birth", 80, 45.5, kLabelCap, true, true},
        {U32(PrintedDate(t.birthDate)), 42, 49, kValueCap, false, false},
        {U32(t.birthPlace + L"/" + t.birthPlaceRoman), 80, 49, kValueCap, true, false},
        {U"签发日期/Date of issue", 42, 54.5, kLabelCap, true, true},
        {U"签发地点/Place of issue", 80, 54.5, kLabelCap, true, true},
        {U32(PrintedDate(t.issueDate)), 42, 58, kValueCap, false, false},
        {U32(t.issuePlace + L"/" + t.issuePlaceRoman), 80, 58, kValueCap, true, false},
        {U"有效期至/Date of expiry", 42, 63.5, kLabelCap, true, true},
        {U"签发机关/Authority", 80, 63.5, kLabelCap, true, true},
        {U32(PrintedDate(t.expiryDate)), 42, 67, kValueCap, false, false},
        {U32(t.authority), 80, 67, kValueCap, true, false},
    };
}

// A null rng means the plain design: no pattern, no jitter, and the design's face where the
// variation leaves the face open. Fixed shifts in v still apply.
dictgen::GreyImage PassportRenderer::DrawPage(const PassportText& t, const Variation& v, std::mt19937* rng)
{
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    // A range of zero takes no draw from rng, so switching one jitter off also changes the later
    // draws of the same seed.
    const auto jitter = [&](double mm) { return rng != nullptr && mm > 0 ? mm * unit(*rng) : 0.0; };
    const double px = kPassportPixelsPerMm;
    dictgen::GreyImage page;
    page.width = kPassportWidth;
    page.height = kPassportHeight;
    page.pixels.assign(static_cast<size_t>(page.width) * page.height, kPaper);
    if (v.pattern && rng != nullptr) {
        // A tint and the fine horizontal wave of the page's security print.
        const double base = kPaper + 6 * unit(*rng), period = 10 + 6 * (unit(*rng) + 1), depth = 5 + 4 * unit(*rng);
        for (int y = 0; y < page.height; ++y)
            for (int x = 0; x < page.width; ++x) {
                // t2 counts line periods from the page's top, bent by a sine 4 pixels high and 180
                // long; d is the distance in pixels to the nearest line.
                const double t2 = (y + 4 * std::sin(x * 2 * M_PI / 180.0)) / period;
                const double d = std::abs(t2 - std::round(t2)) * period;
                // A line is darkest at its middle and fades out at 1.2 pixels: with a depth of 5,
                // a pixel 0.6 away is 2.5 levels darker.
                const double g = base - (d < 1.2 ? depth * (1.2 - d) / 1.2 : 0);
                page.pixels[static_cast<size_t>(y) * page.width + x] =
                    static_cast<uint8_t>(std::clamp(std::lround(g), 0L, 255L));
            }
    }
    // Faces are picked once for the page, before the loop, so that its labels share one face and
    // its values another or the same.
    dictgen::GlyphRenderer& labelFace = PickFace(v.labelFace, rng, m_hei, m_ming, m_zenhei);
    dictgen::GlyphRenderer& valueFace = PickFace(v.valueFace, rng, m_hei, m_ming, m_zenhei);
    // One shift for the whole print: portrait, texts and zone move together, and the element
    // jitter comes on top.
    const double printX = v.printX + jitter(v.printJitter), printY = v.printY + jitter(v.printJitter);
    Portrait(page, px, printX, printY);
    for (const Item& it : Items(t)) {
        double dx = printX + jitter(v.elementJitter), dy = printY + jitter(v.elementJitter);
        if (!it.label) {
            dx += v.valueX;
            dy += v.valueY;
        }
        // Latin items keep m_latin whatever the variation says; the face choice reaches the
        // Chinese items alone.
        dictgen::GlyphRenderer& font = !it.chinese ? m_latin : it.label ? labelFace : valueFace;
        docpages::PageRenderer::DrawText(page, font, it.text, (it.x + dx) * px, (it.y + dy) * px, it.cap * px, false);
    }
    // The zone: 44 characters at OCR-B's pitch from 6 mm, its lines' tops 16 and 8.7 mm above the page's foot.
    const double zx = printX + jitter(v.elementJitter / 2), zy = printY + jitter(v.elementJitter / 2);
    // Both lines share one shift, so their spacing holds. It is half the element jitter and leaves
    // out the value shift.
    for (size_t k = 0; k < t.zone.size() && k < 2; ++k) {
        const double top = 88 - (k == 0 ? 16.0 : 8.7);
        // The last argument makes the size a width: 43 steps between 44 characters plus part of a
        // glyph, 43.3 * 2.54 = 110 millimetres or about 1126 pixels.
        docpages::PageRenderer::DrawText(page, m_ocrb, U32(t.zone[k]), (kZoneLeft + zx) * px, (top + zy) * px,
                                         43.3 * kZonePitch * px, true);
    }
    return page;
}

dictgen::GreyImage PassportRenderer::Page(const PassportText& t)
{
    return DrawPage(t, Variation{}, nullptr);
}

dictgen::GreyImage PassportRenderer::Page(const PassportText& t, const Variation& v, std::mt19937& rng)
{
    return DrawPage(t, v, &rng);
}

} // namespace idcardgen
