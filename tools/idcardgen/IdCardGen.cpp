/*
 * Composes the made-up text of a resident identity card, lays it out on two grey pages and turns a
 * page into a simulated photograph. The constructor fills the lists that CardRenderer::Draw(rng)
 * picks from, so ok() has to hold before that call. FrontItems and BackItems turn the text into
 * placed items, and the private Draw renders either list, by the design when it has no rng and
 * with shifts, faces and paper pattern when it has one. Shoot and ShootVaried then work on the
 * finished page. Randomness comes from the caller's generator, so adding or reordering a draw
 * changes what a given seed produces.
 */
#include "IdCardGen.h"

#include "PageText.h"
#include "base/CommanfuncIDCard.h"
#include "postprocess/Address.h"
#include "postprocess/CharFrequency.h"
#include "postprocess/FieldDictionary.h"

#include <algorithm>
#include <cmath>

namespace idcardgen {

namespace {

constexpr int kPaper = docpages::kPaper;
// Cap height of the address, the right end of its lines (left of the portrait's place), the characters a line
// holds and the distance from one line to the next (pixels).
constexpr double kAddressHeight = 28;
constexpr double kAddressEnd = 790;
constexpr size_t kAddressLine = 11;
constexpr double kAddressPitch = 70;

// The repeated first entry is a weight: it fills 4 of the 12 slots, so a third of the cards show
// it.
const wchar_t* const kNations[] = {L"汉", L"汉", L"汉", L"汉", L"回",   L"满",
                                   L"壮", L"苗", L"藏", L"彝", L"土家", L"蒙古"};

std::wstring Text(const DicEntry& e)
{
    return std::wstring(e.begin(), e.end());
}

dictgen::GreyImage Blank()
{
    dictgen::GreyImage page;
    page.width = kCardWidth;
    page.height = kCardHeight;
    page.pixels.assign(static_cast<size_t>(kCardWidth) * kCardHeight, kPaper);
    return page;
}

// Tints the paper from rng (a few grey levels lighter or darker, with a soft left-right gradient) and draws the
// fine wavy lines of a security print over it: two families of sine curves, each a few levels darker.
void Pattern(dictgen::GreyImage& page, std::mt19937& rng)
{
    std::uniform_real_distribution<double> unit(-1.0, 1.0), chance(0.0, 1.0);
    // The gradient is the difference between the left and right edges: a draw of 10 darkens the
    // left edge by 5 levels and lightens the right by 5.
    const double base = kPaper + 8 * unit(rng), gradient = 10 * unit(rng);
    struct Family
    {
        double period, amplitude, wave, phase, depth;
    } families[2];
    // The values are, in order, a period of 14 to 26 pixels, an amplitude of 6 to 16, a wavelength
    // of 120 to 320, a phase over about one full turn and a depth of 6 to 16 grey levels. A braced
    // list is evaluated left to right, which keeps the order of the draws fixed.
    for (Family& f : families)
        f = {14 + 12 * chance(rng), 6 + 10 * chance(rng), 120 + 200 * chance(rng), 6.3 * chance(rng),
             6 + 10 * chance(rng)};
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            double v = base + gradient * (static_cast<double>(x) / page.width - 0.5);
            for (int k = 0; k < 2; ++k) {
                const Family& f = families[k];
                // The first family runs across the page and the second down it: swapping the two
                // coordinates lets one formula serve both.
                const double along = k == 0 ? y : x, across = k == 0 ? x : y;
                const double t = (along + f.amplitude * std::sin(across * 2 * M_PI / f.wave + f.phase)) / f.period;
                // t counts periods, so its distance from the nearest whole number, times the
                // period, is a distance in pixels. It is measured along the axis and not square to
                // the curve.
                const double d = std::abs(t - std::round(t)) * f.period; // pixels to the nearest curve
                // A line fades linearly from its centre to nothing at 1.5 pixels: with a depth of
                // 10, a pixel 0.75 away is darkened by 5.
                if (d < 1.5)
                    v -= f.depth * (1.5 - d) / 1.5;
            }
            page.pixels[static_cast<size_t>(y) * page.width + x] =
                static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
        }
}

// Ink width and height of a text drawn the way docpages draws it: at a cap height, or to a width.
void InkSize(dictgen::GlyphRenderer& font, const std::u32string& text, double size, bool width, int& w, int& h)
{
    // Zeroed first, so that each early return reports an empty box.
    w = h = 0;
    dictgen::GreyImage probe;
    std::vector<dictgen::Box> boxes;
    if (!font.RenderLine(width ? text : U"H", 100, probe, boxes) || boxes.empty())
        return;
    // The trial rendering at 100 pixels measures either the text's width or the height of "H",
    // whichever `size` refers to.
    const double measured = width ? boxes.back().right - boxes.front().left : boxes.front().bottom - boxes.front().top;
    if (measured <= 0)
        return;
    // Scales the trial size to the wanted one: an "H" 70 pixels high at size 100 and a wanted cap
    // height of 28 give 100 * 28 / 70 = 40. Sizes below 6 are raised to 6.
    const int pixelSize = std::max(6, static_cast<int>(100 * size / measured + 0.5));
    if (!font.RenderLine(text, pixelSize, probe, boxes))
        return;
    int left = probe.width, top = probe.height, right = 0, bottom = 0;
    // Boxes without width, such as those of blanks, are left out of the union. If no box has any
    // width, left and top keep their large start values and the clamps below return 0.
    for (const dictgen::Box& b : boxes)
        if (b.right > b.left) {
            left = std::min(left, b.left);
            top = std::min(top, b.top);
            right = std::max(right, b.right);
            bottom = std::max(bottom, b.bottom);
        }
    w = std::max(0, right - left);
    h = std::max(0, bottom - top);
}

} // namespace

// The fixed offsets stay at zero, so the whole departure from the design comes from the rng given
// to the drawing.
Variation VariedDrawing()
{
    Variation v;
    v.printJitter = 1.5;
    v.elementJitter = 1.0;
    v.labelFace = v.valueFace = Variation::Drawn;
    v.pattern = true;
    return v;
}

// Walks from the last digit to the first, doubling the weight modulo 11 (2, 4, 8, 5, 10, ...), and
// picks the check value that makes the weighted sum plus itself leave 1 modulo 11. For "12" the
// sum is 2 * 2 + 1 * 4 = 8 and the check is (12 - 8) % 11 = 4. A result of 10 has no single digit
// and becomes 'X'. The input has to be digits only, as nothing here tests it.
wchar_t CheckCharacter(const std::wstring& first17)
{
    int sum = 0, weight = 1;
    for (size_t i = first17.size(); i-- > 0;) {
        weight = weight * 2 % 11;
        sum += (first17[i] - L'0') * weight;
    }
    const int check = (12 - sum % 11) % 11;
    return check == 10 ? L'X' : static_cast<wchar_t>(L'0' + check);
}

CardRenderer::CardRenderer(const std::string& engineDir)
    : m_font(dictgen::FindFont("wqy-microhei.ttc")), m_ming(dictgen::FindFont("uming.ttc")),
      m_zenhei(dictgen::FindFont("wqy-zenhei.ttc"))
{
    m_authorities = Utf16Lines(engineDir + "SidIssueAuthority.txt");
    CFieldDictionaries dics;
    CAddress address;
    const CStdStr<wchar_t> path((CCommanfuncIDCard::s2ws(engineDir) + L"ProvName.txt").c_str());
    // Without the address tree m_places stays empty, and ok() then reports false.
    if (!address.EnsureTree(dics, path))
        return;
    // Flattens the tree to one entry per county, so a later draw is uniform over counties: a
    // province with many of them turns up more often.
    for (const CGroupAddress& p : address.Tree().provinces)
        for (const CSecondAddress& c : p.vecSecond)
            for (const CThirdAddress& k : c.vecThird)
                m_places.push_back({Text(p.name), Text(c.name), Text(k.name)});
}

// Needs ok(): with an empty place or authority list the modulo would divide by zero. Sex, birth
// date and number are drawn together so that they agree with one another on the card.
CardText CardRenderer::Draw(std::mt19937& rng) const
{
    CardText t;
    // Only the first 60 surnames and the first 300 given-name characters of the lists are used,
    // each with equal chance.
    t.name = static_cast<wchar_t>(charfreq::kSurnameList[rng() % 60]);
    const int given = 1 + static_cast<int>(rng() % 2);
    for (int k = 0; k < given; ++k)
        t.name += static_cast<wchar_t>(charfreq::kGivenNameList[rng() % 300]);
    const bool male = rng() % 2 == 0;
    t.sex = male ? L"男" : L"女";
    t.nation = kNations[rng() % (sizeof(kNations) / sizeof(kNations[0]))];
    // Days stop at 28, so each date exists in its month, and so does the same day twenty years on
    // in the validity period.
    const int year = 1950 + static_cast<int>(rng() % 55), month = 1 + static_cast<int>(rng() % 12),
              day = 1 + static_cast<int>(rng() % 28);
    t.birth = std::to_wstring(year) + L"年" + std::to_wstring(month) + L"月" + std::to_wstring(day) + L"日";
    const Place& place = m_places[rng() % m_places.size()];
    const wchar_t* const streets[] = {L"人民路", L"解放路", L"中山路", L"建设街", L"和平路"};
    t.address =
        place.province + place.city + place.county + streets[rng() % 5] + std::to_wstring(1 + rng() % 200) + L"号";
    std::wstring number;
    // These six digits are drawn without regard to the address above. The first is 1 to 6, so the
    // number does not start with 0.
    for (int i = 0; i < 6; ++i)
        number += static_cast<wchar_t>(L'0' + (i == 0 ? 1 + rng() % 6 : rng() % 10));
    number += std::to_wstring(year) + Two(month) + Two(day);
    for (int i = 0; i < 2; ++i)
        number += static_cast<wchar_t>(L'0' + rng() % 10);
    // The seventeenth digit carries the sex: odd (1, 3, 5, 7, 9) for a man, even (0, 2, 4, 6, 8)
    // for a woman. With it the count is 6 + 8 + 2 + 1 = 17, which the check character then
    // completes to 18.
    number += static_cast<wchar_t>(L'0' + (male ? 1 + 2 * (rng() % 5) : 2 * (rng() % 5)));
    t.number = number + CheckCharacter(number);
    t.authority = m_authorities[rng() % m_authorities.size()];
    // Issue years run from 2005 to 2019, later than any birth year drawn above, which ends at
    // 2004. Month and day are those of the birth date.
    const int from = 2005 + static_cast<int>(rng() % 15);
    const std::wstring md = L"." + Two(month) + L"." + Two(day);
    t.validity = std::to_wstring(from) + md + L"-" + std::to_wstring(from + 20) + md;
    return t;
}

std::vector<CardRenderer::Item> CardRenderer::FrontItems(const CardText& t) const
{
    // The address wraps, as on a real card, onto up to three lines of kAddressLine characters left of the
    // portrait's place; the third line takes the rest, printed smaller where it would run past kAddressEnd.
    std::vector<Item> items = {
        {U"姓名", 70, 90, 24, true},         {U"性别", 70, 200, 24, true},         {U"民族", 450, 200, 24, true},
        {U"出生", 70, 310, 24, true},        {U"住址", 70, 420, 24, true},         {U"公民身份号码", 70, 682, 24, true},
        {U32(t.name), 230, 84, 40, false},   {U32(t.sex), 230, 198, 30, false},    {U32(t.nation), 600, 198, 30, false},
        {U32(t.birth), 230, 308, 30, false}, {U32(t.number), 430, 680, 36, false},
    };
    const std::u32string address = U32(t.address);
    // An address of 30 characters gives lines of 11, 11 and 8, at heights 418, 488 and 558. One of
    // 40 gives 11, 11 and 18, since the third line takes whatever is left. An empty address adds
    // no item.
    for (size_t i = 0, line = 0; i < address.size() && line < 3; i += kAddressLine, ++line)
        items.push_back({address.substr(i, line == 2 ? std::u32string::npos : kAddressLine), 230,
                         418 + kAddressPitch * static_cast<double>(line), kAddressHeight, false, kAddressEnd});
    return items;
}

std::vector<CardRenderer::Item> CardRenderer::BackItems(const CardText& t) const
{
    return {
        {U"中华人民共和国", 380, 150, 50, true}, {U"居民身份证", 330, 300, 80, true},
        {U"签发机关", 250, 562, 24, true},       {U"有效期限", 250, 682, 24, true},
        {U32(t.authority), 480, 558, 30, false}, {U32(t.validity), 480, 680, 30, false},
    };
}

// Shared by all four public page methods. `rng` may be null, which switches off jitter and
// pattern, and `placed` may be null when no boxes are wanted.
dictgen::GreyImage CardRenderer::Draw(const std::vector<Item>& items, const Variation& v, std::mt19937* rng,
                                      std::vector<Placed>* placed)
{
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    // A zero spread takes nothing from the rng, so switching one kind of jitter off also shifts
    // the later draws.
    const auto jitter = [&](double mm) { return rng != nullptr && mm > 0 ? mm * unit(*rng) : 0.0; };
    dictgen::GreyImage page = Blank();
    if (v.pattern && rng != nullptr)
        Pattern(page, *rng);
    // Both faces are chosen once, before the loop, so all labels of a page share one face and all
    // values another or the same.
    dictgen::GlyphRenderer& labelFont = PickFace(v.labelFace, rng, m_font, m_ming, m_zenhei);
    dictgen::GlyphRenderer& valueFont = PickFace(v.valueFace, rng, m_font, m_ming, m_zenhei);
    // Drawn once for the page: this is what moves all the items together, while the draws in the
    // loop move them apart.
    const double printX = v.printX + jitter(v.printJitter), printY = v.printY + jitter(v.printJitter);
    if (placed != nullptr)
        placed->clear();
    for (const Item& it : items) {
        double dx = printX + jitter(v.elementJitter), dy = printY + jitter(v.elementJitter);
        if (!it.label) {
            dx += v.valueX;
            dy += v.valueY;
        }
        // Offsets are in millimetres and places in pixels: one millimetre is 1280 / 85.6, about 15
        // pixels.
        const double x = it.x + dx * kPixelsPerMm, y = it.y + dy * kPixelsPerMm;
        dictgen::GlyphRenderer& font = it.label ? labelFont : valueFont;
        bool toWidth = false;
        // toWidth tells the two calls below how to read `size`: as a width when set, as a cap
        // height otherwise. Both must get the same pair, or the recorded box would not match the
        // ink.
        const double size = FitSize(font, it, toWidth);
        docpages::PageRenderer::DrawText(page, font, it.text, x, y, size, toWidth);
        if (placed != nullptr) {
            int w = 0, h = 0;
            InkSize(font, it.text, size, toWidth, w, h);
            const int left = static_cast<int>(x), top = static_cast<int>(y);
            placed->push_back({std::wstring(it.text.begin(), it.text.end()), left, top, left + w, top + h});
        }
    }
    return page;
}

dictgen::GreyImage CardRenderer::Front(const CardText& t)
{
    // With a default Variation and no rng nothing is random, so equal text gives equal pages.
    return Draw(FrontItems(t), Variation{}, nullptr, nullptr);
}

dictgen::GreyImage CardRenderer::Back(const CardText& t)
{
    return Draw(BackItems(t), Variation{}, nullptr, nullptr);
}

dictgen::GreyImage CardRenderer::Front(const CardText& t, const Variation& v, std::mt19937& rng,
                                       std::vector<Placed>* placed)
{
    return Draw(FrontItems(t), v, &rng, placed);
}

dictgen::GreyImage CardRenderer::Back(const CardText& t, const Variation& v, std::mt19937& rng,
                                      std::vector<Placed>* placed)
{
    return Draw(BackItems(t), v, &rng, placed);
}

dictgen::GreyImage Shoot(const dictgen::GreyImage& page, bool mild, std::mt19937& rng)
{
    docpages::Shot shot = docpages::RandomShot(rng);
    // Quarters the geometric part of the shot only; its other settings stay as drawn. Scale is
    // pulled towards 1 and not towards 0: 1.04 becomes 1.01.
    if (mild) {
        shot.dx /= 4;
        shot.dy /= 4;
        shot.scale = 1.0 + (shot.scale - 1.0) / 4;
        shot.tiltDegrees /= 4;
    }
    return docpages::Photograph(page, shot, rng);
}

// Works in the order of a real camera: geometry first, then light over the whole frame including
// the background, then blur, noise and compression.
dictgen::GreyImage ShootVaried(const dictgen::GreyImage& page, std::mt19937& rng)
{
    std::uniform_real_distribution<double> unit(-1.0, 1.0), chance(0.0, 1.0);
    docpages::Shot shot;
    shot.dx = 0.03 * unit(rng);
    shot.dy = 0.03 * unit(rng);
    shot.scale = 1.0 + 0.05 * unit(rng);
    shot.tiltDegrees = 3.0 * unit(rng);
    shot.background = 30 + static_cast<int>(110 * chance(rng));
    dictgen::GreyImage lit = docpages::Photograph(page, shot, rng);
    // Light: a gamma curve, a gain and an offset, a ramp across the frame in a drawn direction, darker corners.
    const double gamma = 0.7 + 0.7 * chance(rng), gain = 1.0 + 0.2 * unit(rng), offset = 25.0 * unit(rng);
    const double ramp = 40.0 * unit(rng), angle = 2 * M_PI * chance(rng), vignette = 0.35 * chance(rng);
    const double ca = std::cos(angle), sa = std::sin(angle), cx = lit.width / 2.0, cy = lit.height / 2.0;
    for (int y = 0; y < lit.height; ++y)
        for (int x = 0; x < lit.width; ++x) {
            uint8_t& p = lit.pixels[static_cast<size_t>(y) * lit.width + x];
            // Both coordinates run from -1 at the left or top edge to about 1 at the other,
            // whatever the frame's size.
            const double u = (x - cx) / cx, w = (y - cy) / cy;
            // The ramp is the full difference from edge to edge: with angle 0 and a ramp of 40,
            // the left edge loses 20 levels and the right gains 20.
            double v = 255.0 * std::pow(p / 255.0, gamma) * gain + offset + ramp * (ca * u + sa * w) / 2;
            // In a corner u * u + w * w is 2, so the factor is 1 - vignette, at the darkest 0.65;
            // the centre keeps its light.
            v *= 1.0 - vignette * (u * u + w * w) / 2;
            p = static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
        }
    dictgen::Degradation d;
    // Each of the three effects is left at zero in about one photograph in five, independently of
    // the others. Quality otherwise lies between 40 and 89.
    d.blurSigma = chance(rng) < 0.8 ? 1.6 * chance(rng) : 0.0;
    d.noiseSigma = chance(rng) < 0.8 ? 10.0 * chance(rng) : 0.0;
    d.jpegQuality = chance(rng) < 0.8 ? 40 + static_cast<int>(50 * chance(rng)) : 0;
    return dictgen::Degrade(lit, d, rng);
}

} // namespace idcardgen
