/*
 * Invents the text of Chinese driving and vehicle licences and draws their pages as grey images.
 * The draw functions fill a text struct from the caller's rng so that related fields agree: the
 * sex with the ID number, the address with the plate, the registration year with the VIN. The page
 * functions lay that text out as a list of positioned items and hand it, with the marks for photo
 * and seal, to one shared drawing routine. The renderer's constructor loads the brands, vehicle
 * types and places first, and the draw functions pick from these lists, so they need them filled.
 */
#include "LicenceGen.h"

#include "PageText.h"
#include "base/CommanfuncIDCard.h"
#include "postprocess/Address.h"
#include "postprocess/CharFrequency.h"
#include "postprocess/FieldDictionary.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

namespace idcardgen {

namespace {

constexpr int kPaper = docpages::kPaper;
// Item positions are already in pixels; the shifts of a Variation are in millimetres and are
// multiplied by this before they are added.
constexpr double kMm = kLicenceWidth / 88.0; // pixels per millimetre of the drawn page

// Province-level divisions and the abbreviation their plates begin with.
const wchar_t* const kProvinceAbbreviations[][2] = {
    {L"北京", L"京"}, {L"天津", L"津"},   {L"河北", L"冀"}, {L"山西", L"晋"}, {L"内蒙古", L"蒙"}, {L"辽宁", L"辽"},
    {L"吉林", L"吉"}, {L"黑龙江", L"黑"}, {L"上海", L"沪"}, {L"江苏", L"苏"}, {L"浙江", L"浙"},   {L"安徽", L"皖"},
    {L"福建", L"闽"}, {L"江西", L"赣"},   {L"山东", L"鲁"}, {L"河南", L"豫"}, {L"湖北", L"鄂"},   {L"湖南", L"湘"},
    {L"广东", L"粤"}, {L"广西", L"桂"},   {L"海南", L"琼"}, {L"重庆", L"渝"}, {L"四川", L"川"},   {L"贵州", L"贵"},
    {L"云南", L"云"}, {L"西藏", L"藏"},   {L"陕西", L"陕"}, {L"甘肃", L"甘"}, {L"青海", L"青"},   {L"宁夏", L"宁"},
    {L"新疆", L"新"},
};

// Letters of plates and VINs: no I and no O (a VIN has no Q either).
const wchar_t kPlateLetters[] = L"ABCDEFGHJKLMNPQRSTUVWXYZ";
// 33 characters, the bound that the Pick calls for VINs and engine numbers write out as a literal.
// Changing the string means changing those calls too.
const wchar_t kVinCharacters[] = L"0123456789ABCDEFGHJKLMNPRSTUVWXYZ";
// World manufacturer codes of vehicles built in China.
const wchar_t* const kWmis[] = {L"LSV", L"LFV", L"LGB", L"LVS", L"LHG", L"LDC", L"LZW", L"LGX", L"LSG",
                                L"LBV", L"LFP", L"LJD", L"LNB", L"LVG", L"LGW", L"LS5", L"LB3", L"LZY"};

// Classes of the driving licence, the common ones first.
const wchar_t* const kClasses[] = {L"C1", L"C1",  L"C1",  L"C1",   L"C2",  L"C2", L"A1", L"A2", L"B1",
                                   L"B2", L"C1D", L"C1E", L"A1A2", L"B2E", L"D",  L"E",  L"C3", L"A3"};
// Repeated entries act as weights: 非营运 fills three of the eight places, so it comes up in three
// draws of eight.
const wchar_t* const kUses[] = {L"非营运", L"非营运", L"非营运", L"营运", L"出租客运", L"公路客运", L"货运", L"租赁"};
// Address picks with a literal 7, so a street added here is not drawn until that bound grows as
// well.
const wchar_t* const kStreets[] = {L"人民路", L"解放路", L"中山路", L"建设街", L"和平路", L"新华街", L"胜利路"};

// Copies the dictionary entry element by element into a wide string.
std::wstring Text(const DicEntry& e)
{
    return std::wstring(e.begin(), e.end());
}

// Returns 0 to n - 1. n must be positive: callers that pass a list's size need the list to hold
// something, since zero would divide by zero.
int Pick(std::mt19937& rng, int n)
{
    return static_cast<int>(rng() % static_cast<unsigned>(n));
}

std::wstring Date(int year, int month, int day)
{
    return std::to_wstring(year) + L"-" + Two(month) + L"-" + Two(day);
}

// The first digit may be 0. Callers that need a number without a leading zero put a digit of their
// own in front, as the file numbers do.
std::wstring Digits(std::mt19937& rng, int n)
{
    std::wstring s;
    for (int i = 0; i < n; ++i)
        s += static_cast<wchar_t>(L'0' + Pick(rng, 10));
    return s;
}

// Paper a few grey levels lighter or darker than the card's, with a soft gradient and the fine wavy lines of a
// security print.
void Paper(dictgen::GreyImage& page, std::mt19937& rng)
{
    // `unit` serves the values that may go either way, `chance` those that run up from a minimum.
    std::uniform_real_distribution<double> unit(-1.0, 1.0), chance(0.0, 1.0);
    // The gradient is the whole difference between left and right edge, so a value of 8 makes the
    // left edge 4 levels darker and the right edge 4 lighter than the base.
    const double base = kPaper + 6 * unit(rng), gradient = 8 * unit(rng);
    const double period = 16 + 12 * chance(rng), amplitude = 6 + 8 * chance(rng), wave = 140 + 160 * chance(rng);
    const double phase = 6.3 * chance(rng), depth = 5 + 8 * chance(rng);
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            double v = base + gradient * (static_cast<double>(x) / page.width - 0.5);
            // The height in units of the line spacing, after a sine shift that depends on x. Whole
            // numbers of t are the lines, which therefore all bend in parallel.
            const double t = (y + amplitude * std::sin(x * 2 * M_PI / wave + phase)) / period;
            const double d = std::abs(t - std::round(t)) * period;
            // The line fades out over 1.5 pixels to each side: full depth at d = 0, half of it at
            // d = 0.75, nothing from 1.5 on. This keeps the curves smooth without a separate
            // antialiasing step.
            if (d < 1.5)
                v -= depth * (1.5 - d) / 1.5;
            page.pixels[static_cast<size_t>(y) * page.width + x] =
                static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
        }
}

// Darkens a pixel towards `grey` by `share` (0 to 1).
void Shade(dictgen::GreyImage& page, int x, int y, int grey, double share)
{
    // Pixels off the page are skipped, so Seal and Photo can loop over their whole bounding box
    // without clipping it themselves.
    if (x < 0 || y < 0 || x >= page.width || y >= page.height)
        return;
    uint8_t& p = page.pixels[static_cast<size_t>(y) * page.width + x];
    const double v = p + (grey - p) * share;
    // Taking the smaller value means a pixel is never lightened. With grey 165 and share 0.9,
    // paper at 230 drops to 172, while black print at 40 would come out at 152.5 and so stays 40.
    p = static_cast<uint8_t>(std::clamp(std::lround(std::min<double>(p, v)), 0L, 255L));
}

// The issuing office's seal as a grey camera sees red ink: a ring with a star inside, light enough that the text
// under it stays readable.
void Seal(dictgen::GreyImage& page, double cx, double cy, double radius)
{
    // Lighter than the print, so with Shade's darken-only rule the text under the seal keeps its
    // own grey.
    const int grey = 165;
    for (int y = static_cast<int>(cy - radius - 2); y <= cy + radius + 2; ++y)
        for (int x = static_cast<int>(cx - radius - 2); x <= cx + radius + 2; ++x) {
            const double r = std::hypot(x - cx, y - cy);
            // The ring is about 5 pixels wide whatever the radius, since the tolerance is in
            // pixels.
            if (std::abs(r - radius) < 2.5)
                Shade(page, x, y, grey, 0.9);
            // Star of five points, radius a quarter of the ring's.
            const double a = std::atan2(y - cy, x - cx) + M_PI / 2;
            const double k = std::cos(2.0 * std::asin(std::cos(2.5 * a)) / 5.0);
            if (r < radius * 0.25 * (0.45 / std::max(k, 0.2)) && r < radius * 0.25)
                Shade(page, x, y, grey, 0.8);
        }
}

// The holder's photo: a lighter backdrop with a head and shoulders in a darker grey.
void Photo(dictgen::GreyImage& page, int left, int top, int right, int bottom)
{
    // The shapes are fractions of the box, so they scale with it. A box 250 by 330 gives a head
    // 110 pixels wide and about 145 high, centred 36% of the way down.
    const double cx = (left + right) / 2.0, w = right - left, h = bottom - top;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const double hx = (x - cx) / (w * 0.22), hy = (y - (top + h * 0.36)) / (h * 0.22);
            // The shoulders are an ellipse centred on the bottom edge, so just its upper half
            // falls inside the box.
            const double sx = (x - cx) / (w * 0.46), sy = (y - bottom) / (h * 0.32);
            int grey = 200;
            if (hx * hx + hy * hy < 1)
                grey = 120;
            else if (sx * sx + sy * sy < 1)
                grey = 70;
            // A share of 1 sets the grey outright where the paper is lighter; a pixel that is
            // already darker keeps its value.
            Shade(page, x, y, grey, 1.0);
        }
}

} // namespace

// Weighted sum of the 17 characters modulo 11, with 10 written as X. Seventeen ones add up to the
// weights' total of 89, and 89 % 11 = 1, so the digit is 1. A shorter string is summed as far as
// it goes.
wchar_t VinCheckDigit(const std::wstring& vin)
{
    // The ninth weight is 0, so whatever stands in the check digit's own place does not affect the
    // result. DrawVehicle relies on this for its placeholder.
    static const int weights[] = {8, 7, 6, 5, 4, 3, 2, 10, 0, 9, 8, 7, 6, 5, 4, 3, 2};
    int sum = 0;
    for (size_t i = 0; i < 17 && i < vin.size(); ++i) {
        const wchar_t c = vin[i];
        // Characters outside the ranges below, among them I, O and Q, keep the value 0. The letter
        // values restart at J and again at S, and P and R stand alone: H is 8, J is 1, N is 5, S
        // is 2, Z is 9.
        int value = 0;
        if (c >= L'0' && c <= L'9')
            value = c - L'0';
        else if (c >= L'A' && c <= L'H')
            value = c - L'A' + 1;
        else if (c >= L'J' && c <= L'N')
            value = c - L'J' + 1;
        else if (c == L'P')
            value = 7;
        else if (c == L'R')
            value = 9;
        else if (c >= L'S' && c <= L'Z')
            value = c - L'S' + 2;
        sum += weights[i] * value;
    }
    const int check = sum % 11;
    return check == 10 ? L'X' : static_cast<wchar_t>(L'0' + check);
}

wchar_t VinYearLetter(int year)
{
    // 2001-2009 are the digits 1-9, 2010 on the letters without I, O, Q, U and Z.
    static const wchar_t letters[] = L"ABCDEFGHJKLMNPRSTVWXY";
    if (year >= 2001 && year <= 2009)
        return static_cast<wchar_t>(L'0' + year - 2000);
    const int k = std::clamp(year - 2010, 0, 20);
    return letters[k];
}

LicenceRenderer::LicenceRenderer(const std::string& engineDir)
    : m_font(dictgen::FindFont("wqy-microhei.ttc")), m_ming(dictgen::FindFont("uming.ttc")),
      m_zenhei(dictgen::FindFont("wqy-zenhei.ttc"))
{
    // File names are appended directly, so engineDir must end with a path separator.
    m_brands = Utf16Lines(engineDir + "BrandModel.txt", true);
    m_types = Utf16Lines(engineDir + "VehicleType.txt", true);
    if (!m_types.empty())
        m_types.pop_back(); // the fallback repeats a type
    CFieldDictionaries dics;
    CAddress address;
    const CStdStr<wchar_t> path((CCommanfuncIDCard::s2ws(engineDir) + L"ProvName.txt").c_str());
    // If the place tree cannot be loaded, m_places stays empty while the brands and types remain.
    // Address picks by the size of m_places and so cannot be used in that state.
    if (!address.EnsureTree(dics, path))
        return;
    // The tree is flattened to one entry per county. A uniform pick from the list therefore
    // favours provinces with many counties, and a city without counties does not appear.
    for (const CGroupAddress& p : address.Tree().provinces)
        for (const CSecondAddress& c : p.vecSecond)
            for (const CThirdAddress& k : c.vecThird)
                m_places.push_back({Text(p.name), Text(c.name), Text(k.name)});
}

// One surname character from the first 60 of its list, then one or two given-name characters from
// the first 300 of theirs. The given characters are drawn independently, so the same one can come
// twice.
std::wstring LicenceRenderer::Name(std::mt19937& rng) const
{
    std::wstring name(1, static_cast<wchar_t>(charfreq::kSurnameList[Pick(rng, 60)]));
    const int given = 1 + Pick(rng, 2);
    for (int k = 0; k < given; ++k)
        name += static_cast<wchar_t>(charfreq::kGivenNameList[Pick(rng, 300)]);
    return name;
}

// Province, city and county come from one entry and so belong together; the street and a house
// number from 1 to 200 are free. `province` may be null; DrawVehicle passes it to match the plate
// to the address.
std::wstring LicenceRenderer::Address(std::mt19937& rng, std::wstring* province) const
{
    const Place& place = m_places[Pick(rng, static_cast<int>(m_places.size()))];
    if (province != nullptr)
        *province = place.province;
    return place.province + place.city + place.county + kStreets[Pick(rng, 7)] + std::to_wstring(1 + Pick(rng, 200)) +
           L"号";
}

// Sex and birth date are drawn first because the ID number repeats both. The remaining years build
// on the birth year, and 2024 is the latest year in which a licence is issued or a period starts.
DrivingLicenceText LicenceRenderer::DrawDriving(std::mt19937& rng) const
{
    DrivingLicenceText t;
    t.name = Name(rng);
    const bool male = Pick(rng, 2) == 0;
    t.sex = male ? L"男" : L"女";
    t.nationality = L"中国";
    t.address = Address(rng, nullptr);
    // Birth years run from 1955 to 2002. Days stop at 28 here and in the other dates, so every
    // month and year makes a valid date.
    const int year = 1955 + Pick(rng, 48), month = 1 + Pick(rng, 12), day = 1 + Pick(rng, 28);
    t.birth = Date(year, month, day);
    // Sixteen digits: six for the region, which are not tied to the address, eight for the birth
    // date, and two of the sequence.
    std::wstring number = std::to_wstring(1 + Pick(rng, 6)) + Digits(rng, 5) + std::to_wstring(year) + Two(month) +
                          Two(day) + Digits(rng, 2);
    // The 17th digit carries the sex, odd for a man and even for a woman. The check character
    // needs all 17 digits, so it is added last.
    number += static_cast<wchar_t>(L'0' + (male ? 1 + 2 * Pick(rng, 5) : 2 * Pick(rng, 5)));
    t.number = number + CheckCharacter(number);
    // At least 18 years after the birth year and not before 1995, plus up to 11 years. Born in
    // 1960 gives 1995 to 2006; born in 2002 gives 2020 to 2024, where the cap cuts in. The cap
    // cannot undercut the 18 years, as the latest birth year plus 18 is 2020.
    const int first = std::min(2024, std::max(year + 18, 1995) + Pick(rng, 12));
    t.firstIssue = Date(first, 1 + Pick(rng, 12), 1 + Pick(rng, 28));
    t.vehicleClass = kClasses[Pick(rng, sizeof(kClasses) / sizeof(kClasses[0]))];
    // A licence runs 6 years, then 10; its period starts on the first issue's day or on a renewal.
    const int from = std::min(2024, first + (Pick(rng, 2) == 0 ? 0 : 6));
    // Compares the years rather than the draw, so a renewal capped back to the first year counts
    // as a first period. A first issue in 2010 gives 2010 to 2016 or 2016 to 2026; one in 2024
    // gives 2024 to 2030 either way.
    const int span = from == first ? 6 : 10;
    // Drawn once and used for both ends, so the period covers whole years.
    const int fm = 1 + Pick(rng, 12), fd = 1 + Pick(rng, 28);
    t.validFrom = Date(from, fm, fd);
    t.validTo = Date(from + span, fm, fd);
    t.fileNumber = std::to_wstring(1 + Pick(rng, 6)) + Digits(rng, 11);
    return t;
}

// The address is drawn first because its province decides the plate. The registration year then
// feeds the issue date, the VIN's year letter and the inspection date.
VehicleLicenceText LicenceRenderer::DrawVehicle(std::mt19937& rng) const
{
    VehicleLicenceText t;
    std::wstring province;
    t.address = Address(rng, &province);
    std::wstring abbreviation = L"京";
    // Matches by prefix, so a full name such as 内蒙古自治区 finds 内蒙古. No listed name is a prefix of
    // another, so at most one row matches; without a match the plate keeps 京.
    for (const auto& pa : kProvinceAbbreviations)
        if (province.compare(0, std::wcslen(pa[0]), pa[0]) == 0)
            abbreviation = pa[1];
    // Plate: the province, the office letter, five characters of which at most two are letters; one in eight a
    // new-energy plate of six after the letter, "D" or "F" first and digits after.
    t.plate = abbreviation + std::wstring(1, kPlateLetters[Pick(rng, 12)]);
    if (Pick(rng, 8) == 0) {
        t.plate += Pick(rng, 2) == 0 ? L'D' : L'F';
        t.plate += Digits(rng, 5);
    } else {
        int letters = 0;
        for (int i = 0; i < 5; ++i) {
            // Once two letters are placed the test fails before Pick is called and the rest are
            // digits. The number of rng draws therefore varies from plate to plate.
            if (letters < 2 && Pick(rng, 4) == 0) {
                t.plate += kPlateLetters[Pick(rng, 24)];
                ++letters;
            } else {
                t.plate += static_cast<wchar_t>(L'0' + Pick(rng, 10));
            }
        }
    }
    // Most licences are of small cars.
    t.vehicleType = Pick(rng, 3) != 0 ? (Pick(rng, 2) == 0 ? L"小型轿车" : L"小型普通客车")
                                      : m_types[Pick(rng, static_cast<int>(m_types.size()))];
    // The owner is a person's name, whatever the use and vehicle type drawn.
    t.owner = Name(rng);
    t.use = kUses[Pick(rng, sizeof(kUses) / sizeof(kUses[0]))];
    // Brand and model: a brand of the list with its manufacturer's code (or capitals of its own), the category
    // digit, the size and the variant letters of the model number.
    std::wstring brand = m_brands[Pick(rng, static_cast<int>(m_brands.size()))];
    // A brand whose series the list holds prints one of their manufacturers' codes, as real model numbers do.
    std::vector<const std::wstring*> series;
    // Gathers the longer lines that begin with the drawn brand, provided that brand ends in 牌. If
    // 某牌 is drawn and the list also holds 某牌AB and 某牌CD, one of those two replaces it.
    for (const std::wstring& line : m_brands)
        if (line.size() > brand.size() && line.compare(0, brand.size(), brand) == 0 && brand.back() == L'牌')
            series.push_back(&line);
    // The pointers refer to elements of m_brands, not to `brand`, so assigning to `brand` leaves
    // them valid.
    if (!series.empty())
        brand = *series[static_cast<size_t>(Pick(rng, static_cast<int>(series.size())))];
    const size_t pai = brand.find(L'牌');
    // What follows 牌 is the manufacturer's code: AB for 某牌AB. It is empty when nothing follows,
    // and also when the name has no 牌.
    std::wstring code = pai == std::wstring::npos ? std::wstring() : brand.substr(pai + 1);
    // The bound is drawn again at each test. i = 0 and 1 pass whatever is drawn, i = 2 passes half
    // the time and i = 3 cannot, so the code gets two or three capitals.
    if (code.empty())
        for (int i = 0; i < 2 + Pick(rng, 2); ++i)
            code += kPlateLetters[Pick(rng, 24)];
    std::wstring model = code + std::wstring(1, L"1467"[Pick(rng, 4)]) + Digits(rng, 3);
    for (int i = Pick(rng, 4); i > 0; --i)
        model += kPlateLetters[Pick(rng, 24)];
    // The brand is cut after 牌 because `model` already begins with the code, which would otherwise
    // be printed twice. 某牌AB with 7150 and the letter C becomes 某牌AB7150C. A name without 牌 is
    // kept whole.
    t.brandModel = brand.substr(0, pai == std::wstring::npos ? brand.size() : pai + 1) + model;
    const int year = 2005 + Pick(rng, 19), month = 1 + Pick(rng, 12), day = 1 + Pick(rng, 28);
    t.registered = Date(year, month, day);
    // In one case of three the licence is issued up to five years after registration, capped at
    // 2024. Registration years end at 2023, so the cap cannot put the issue before it.
    const int issued = std::min(2024, year + (Pick(rng, 3) == 0 ? Pick(rng, 6) : 0));
    // Within the same year the registration date is reused; a fresh month and day could fall
    // before it.
    t.issued = issued == year ? t.registered : Date(issued, 1 + Pick(rng, 12), 1 + Pick(rng, 28));
    // Three characters of manufacturer code and the five that follow fill indices 0 to 7, which
    // puts the check digit at index 8 and the year at index 9.
    std::wstring vin = kWmis[Pick(rng, sizeof(kWmis) / sizeof(kWmis[0]))];
    for (int i = 0; i < 5; ++i)
        vin += kVinCharacters[Pick(rng, 33)];
    // Holds the place of the check digit so that the later characters land on their proper indices
    // and weights.
    vin += L'0';
    vin += VinYearLetter(year);
    vin += kVinCharacters[Pick(rng, 33)];
    vin += Digits(rng, 6);
    // Done after all 17 characters are in place, because each of the others enters the sum.
    vin[8] = VinCheckDigit(vin);
    t.vin = vin;
    t.engine.clear();
    // One to three letters or digits, then six to eight digits, so an engine number has 7 to 11
    // characters.
    for (int i = 1 + Pick(rng, 3); i > 0; --i)
        t.engine += kVinCharacters[Pick(rng, 33)];
    t.engine += Digits(rng, 6 + Pick(rng, 3));
    t.fileNumber = std::to_wstring(1 + Pick(rng, 6)) + Digits(rng, 11);
    t.passengers = std::to_wstring(Pick(rng, 4) == 0 ? 7 : 5) + L"人";
    const int curb = 1000 + 10 * Pick(rng, 100);
    t.curbMass = std::to_wstring(curb) + L"kg";
    // Built on the curb mass so that the total is the larger: 1200 kg gives 1575 to 1765 kg.
    t.totalMass = std::to_wstring(curb + 375 + 10 * Pick(rng, 20)) + L"kg";
    t.dimensions = std::to_wstring(4200 + 10 * Pick(rng, 80)) + L"×" + std::to_wstring(1700 + 10 * Pick(rng, 25)) +
                   L"×" + std::to_wstring(1400 + 10 * Pick(rng, 30)) + L"mm";
    // Six years after registration and in the same month, so a car registered in March 2015 shows
    // 2021年03月 when Two pads to two digits.
    t.inspection = L"检验有效期至" + std::to_wstring(std::min(2030, year + 6)) + L"年" + Two(month) + L"月";
    return t;
}

// Paints in layers: paper, photo, print, seal. The order matters because Paper overwrites every
// pixel and Seal has to darken print that is already there.
dictgen::GreyImage LicenceRenderer::Draw(const std::vector<Item>& items, const Marks& marks, const Variation& v,
                                         std::mt19937& rng)
{
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    // A shift between -mm and +mm. A range of zero or less returns 0 without drawing from the rng,
    // so switching a jitter off also changes the values that later draws receive.
    const auto jitter = [&](double mm) { return mm > 0 ? mm * unit(rng) : 0.0; };
    dictgen::GreyImage page;
    page.width = kLicenceWidth;
    page.height = kLicenceHeight;
    page.pixels.assign(static_cast<size_t>(kLicenceWidth) * kLicenceHeight, kPaper);
    if (v.pattern)
        Paper(page, rng);
    dictgen::GlyphRenderer& labelFont = PickFace(v.labelFace, &rng, m_font, m_ming, m_zenhei);
    dictgen::GlyphRenderer& valueFont = PickFace(v.valueFace, &rng, m_font, m_ming, m_zenhei);
    // One shift for the whole print, shared by the text and the seal. The photo is placed without
    // it, so the print moves relative to the photo.
    const double printX = v.printX + jitter(v.printJitter), printY = v.printY + jitter(v.printJitter);
    // An empty or reversed box means that the page has no photo.
    if (marks.photoRight > marks.photoLeft)
        Photo(page, marks.photoLeft, marks.photoTop, marks.photoRight, marks.photoBottom);
    double dx = printX, dy = printY;
    for (const Item& it : items) {
        // An item marked `follows` keeps the shift of the item before it, so the two move as one.
        // The order of the list matters for this: a new item put between such a pair would pass on
        // its own shift instead.
        if (!it.follows) {
            dx = printX + jitter(v.elementJitter);
            dy = printY + jitter(v.elementJitter);
        }
        // Values get a further common offset from the labels, as when a form is filled in by a
        // second print run.
        const double vx = it.label ? 0 : v.valueX, vy = it.label ? 0 : v.valueY;
        dictgen::GlyphRenderer& font = it.label ? labelFont : valueFont;
        bool toWidth = false;
        // FitSize also receives toWidth, so it is called in its own statement before DrawText
        // reads both results.
        const double size = FitSize(font, it, toWidth);
        docpages::PageRenderer::DrawText(page, font, it.text, it.x + (dx + vx) * kMm, it.y + (dy + vy) * kMm, size,
                                         toWidth);
    }
    // Moves with the print shift but takes no element jitter. A radius of zero leaves the seal
    // out.
    if (marks.sealRadius > 0)
        Seal(page, marks.sealX + printX * kMm, marks.sealY + printY * kMm, marks.sealRadius);
    return page;
}

// The laminated page: the title and its English line, 证号 across the top, then 姓名 with 性别 and 国籍 in its
// row, 住址, and the column of dates and class, the photo at the right and the seal over its corner. Each
// label has its English name in small print below it.
dictgen::GreyImage LicenceRenderer::DrivingPage(const DrivingLicenceText& t, const Variation& v, std::mt19937& rng)
{
    // Text sizes for the Chinese labels and for the small English lines under them.
    const double label = 26, english = 9;
    std::vector<Item> items = {
        {U"中华人民共和国机动车驾驶证", 250, 36, 46, true},
        {U"Driving License of the People's Republic of China", 330, 100, 15, true, 0, true},
        {U"证号", 60, 160, label, true},
        {U"License No.", 60, 206, english, true, 0, true},
        {U32(t.number), 180, 156, 30, false},
        {U"姓名", 60, 240, label, true},
        {U"Name", 60, 286, english, true, 0, true},
        {U32(t.name), 180, 234, 34, false},
        {U"性别", 520, 240, label, true},
        {U"Sex", 520, 286, english, true, 0, true},
        {U32(t.sex), 630, 238, 30, false},
        {U"国籍", 760, 240, label, true},
        {U"Nationality", 760, 286, english, true, 0, true},
        {U32(t.nationality), 870, 238, 30, false},
        {U"住址", 60, 320, label, true},
        {U"Address", 60, 366, english, true, 0, true},
        {U32(t.address), 180, 316, 28, false, 900},
        {U"出生日期", 60, 440, label, true},
        {U"Date of Birth", 60, 486, english, true, 0, true},
        {U32(t.birth), 330, 436, 28, false},
        {U"初次领证日期", 60, 520, label, true},
        {U"Issue Date", 60, 566, english, true, 0, true},
        {U32(t.firstIssue), 330, 516, 28, false},
        {U"准驾车型", 60, 600, label, true},
        {U"Class", 60, 646, english, true, 0, true},
        {U32(t.vehicleClass), 330, 596, 30, false},
        {U"有效期限", 60, 680, label, true},
        {U"Valid Period", 60, 726, english, true, 0, true},
        {U32(t.validFrom + L"至" + t.validTo), 330, 676, 28, false, 940},
    };
    // The photo box and the seal, in page pixels.
    Marks marks;
    marks.photoLeft = 960;
    marks.photoTop = 330;
    marks.photoRight = 1210;
    marks.photoBottom = 660;
    // With radius 80 the ring reaches up to y = 620, which is 40 pixels above the photo's lower
    // edge at 660, so the two overlap before any print shift.
    marks.sealX = 1090;
    marks.sealY = 700;
    marks.sealRadius = 80;
    return Draw(items, marks, v, rng);
}

// The second page: its title, 证号, 姓名 and 档案编号, and the ruled box of records.
dictgen::GreyImage LicenceRenderer::DrivingSecondPage(const DrivingLicenceText& t, const Variation& v,
                                                      std::mt19937& rng)
{
    const double label = 26;
    std::vector<Item> items = {
        {U"中华人民共和国机动车驾驶证副页", 210, 36, 46, true},
        {U"证号", 60, 160, label, true},
        {U32(t.number), 180, 156, 30, false},
        {U"姓名", 60, 250, label, true},
        {U32(t.name), 180, 244, 34, false},
        {U"档案编号", 640, 250, label, true},
        {U32(t.fileNumber), 830, 246, 30, false},
        {U"记录", 60, 350, label, true},
    };
    // No photo and no seal on this page. The box is ruled on the finished image, so it stays in
    // place while the print shifts.
    dictgen::GreyImage page = Draw(items, Marks{}, v, rng);
    // Double rules at the top and bottom, each one pixel thick with a one-pixel gap.
    for (int x = 60; x < kLicenceWidth - 60; ++x)
        for (int y : {400, 402, 820, 822})
            Shade(page, x, y, 90, 1.0);
    // Runs through row 822, the lowest rule, and the outer right column sits at the x where the
    // horizontal rules stop, so the corners close.
    for (int y = 400; y < 823; ++y)
        for (int x : {60, 62, kLicenceWidth - 62, kLicenceWidth - 60})
            Shade(page, x, y, 90, 1.0);
    return page;
}

// The main page: the title and its English line, then 号牌号码 with 车辆类型 in its row, 所有人, 住址, 使用性质
// with 品牌型号, 车辆识别代号, 发动机号码, and 注册日期 with 发证日期; the seal at the lower left.
dictgen::GreyImage LicenceRenderer::VehiclePage(const VehicleLicenceText& t, const Variation& v, std::mt19937& rng)
{
    const double label = 24;
    std::vector<Item> items = {
        {U"中华人民共和国机动车行驶证", 250, 36, 46, true},
        {U"Vehicle License of the People's Republic of China", 330, 100, 15, true, 0, true},
        {U"号牌号码", 50, 170, label, true},
        {U32(t.plate), 290, 166, 30, false},
        {U"车辆类型", 620, 170, label, true},
        {U32(t.vehicleType), 820, 166, 28, false, 1240},
        {U"所有人", 50, 250, label, true},
        {U32(t.owner), 290, 244, 32, false},
        {U"住址", 50, 330, label, true},
        {U32(t.address), 290, 326, 28, false, 1240},
        {U"使用性质", 50, 410, label, true},
        {U32(t.use), 290, 406, 28, false},
        {U"品牌型号", 620, 410, label, true},
        {U32(t.brandModel), 820, 406, 28, false, 1240},
        {U"车辆识别代号", 50, 490, label, true},
        {U32(t.vin), 290, 486, 30, false},
        {U"发动机号码", 50, 570, label, true},
        {U32(t.engine), 290, 566, 30, false},
        {U"注册日期", 50, 650, label, true},
        {U32(t.registered), 290, 646, 28, false},
        {U"发证日期", 620, 650, label, true},
        {U32(t.issued), 820, 646, 28, false},
    };
    // Only the seal is set, as this page carries no photo.
    Marks marks;
    marks.sealX = 190;
    marks.sealY = 780;
    marks.sealRadius = 72;
    return Draw(items, marks, v, rng);
}

// The second page: 号牌号码 with 档案编号, the seats, the masses and the dimensions, and the inspection stamp.
dictgen::GreyImage LicenceRenderer::VehicleSecondPage(const VehicleLicenceText& t, const Variation& v,
                                                      std::mt19937& rng)
{
    // The two "--" entries below are fixed text for every vehicle; the other values come from the
    // drawn licence.
    const double label = 24;
    std::vector<Item> items = {
        {U"号牌号码", 50, 60, label, true},       {U32(t.plate), 250, 56, 30, false},
        {U"档案编号", 640, 60, label, true},      {U32(t.fileNumber), 830, 56, 30, false},
        {U"核定载人数", 50, 150, label, true},    {U32(t.passengers), 250, 146, 28, false},
        {U"总质量", 640, 150, label, true},       {U32(t.totalMass), 830, 146, 28, false},
        {U"整备质量", 50, 240, label, true},      {U32(t.curbMass), 250, 236, 28, false},
        {U"核定载质量", 640, 240, label, true},   {U"--", 830, 236, 28, false},
        {U"外廓尺寸", 50, 330, label, true},      {U32(t.dimensions), 290, 326, 28, false},
        {U"准牵引总质量", 50, 420, label, true},  {U"--", 250, 416, 28, false},
        {U"备注", 50, 510, label, true},          {U"检验记录", 50, 600, label, true},
        {U32(t.inspection), 300, 700, 30, false},
    };
    return Draw(items, Marks{}, v, rng);
}

} // namespace idcardgen
