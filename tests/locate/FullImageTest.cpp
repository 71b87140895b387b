// The field-location driver over rendered machine-readable zones: TD3 zones set in OCR-B at several sizes, read
// with our fixed template 1034 through CFullImage::Process, line texts against the truth.
#include "CardFixture.h"
#include "LocateSupport.h"
#include "RecogSupport.h"

#include "base/CommanfuncIDCard.h"
#include "image/BitRow.h"
#include "locate/FullImage.h"
#include "postprocess/MRZ.h"
#include "templates/IDCardTemplate.h"
#include "templates/units/FilterUnits.h"
#include "templates/units/GrayToBinaryEx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

using namespace recogtest;

using locatetest::FixedTemplate;

namespace {

[[maybe_unused]] const CTrueColorToGrayEx kLinkGrey;
[[maybe_unused]] const CGrayToBinaryEx kLinkBinary;

// The check digit of a text by the landed MRZ rule.
std::u32string Check(const std::u32string& text)
{
    std::vector<OCR_RESULT> codes;
    for (char32_t c : text) {
        OCR_RESULT r{};
        r.wCode[0] = static_cast<uint16_t>(c);
        codes.push_back(r);
    }
    return std::u32string(1,
                          static_cast<char32_t>(U'0' + CMRZ::CheckDigit(codes, 0, static_cast<int>(codes.size()) - 1)));
}

std::u32string Pad(std::u32string s, size_t n)
{
    s.resize(n, U'<');
    return s;
}

std::u32string Pick(std::mt19937& rng, const char* set, int n)
{
    std::u32string s;
    const size_t len = std::strlen(set);
    for (int i = 0; i < n; ++i)
        s.push_back(static_cast<char32_t>(set[rng() % len]));
    return s;
}

const char* const kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const char* const kDigits = "0123456789";

// Names: surname << given names, padded to n.
std::u32string Names(std::mt19937& rng, size_t n)
{
    return Pad(Pick(rng, kLetters, 3 + static_cast<int>(rng() % 6)) + U"<<" +
                   Pick(rng, kLetters, 3 + static_cast<int>(rng() % 5)) + U"<" +
                   Pick(rng, kLetters, 2 + static_cast<int>(rng() % 4)),
               n);
}

// A TD3 zone (2 x 44) of random content with its check digits, laid out as ICAO Doc 9303 says.
std::vector<std::u32string> Td3(std::mt19937& rng)
{
    auto pick = [&](const char* set, int n) { return Pick(rng, set, n); };
    const char* letters = kLetters;
    const char* digits = kDigits;
    const std::u32string l1 = U"P<" + pick(letters, 3) + Names(rng, 39);
    const std::u32string number = pick(letters, 2) + pick(digits, 7);
    const std::u32string birth = pick(digits, 6), expiry = pick(digits, 6);
    const std::u32string personal = Pad(pick(digits, 8), 14);
    std::u32string l2 = number + Check(number) + pick(letters, 3) + birth + Check(birth) + (rng() % 2 ? U"F" : U"M") +
                        expiry + Check(expiry) + personal + Check(personal);
    l2 += Check(l2.substr(0, 10) + l2.substr(13, 7) + l2.substr(21, 22));
    return {l1, l2};
}

// A TD2 zone (2 x 36).
std::vector<std::u32string> Td2(std::mt19937& rng)
{
    const std::u32string l1 = U"I<" + Pick(rng, kLetters, 3) + Names(rng, 31);
    const std::u32string number = Pick(rng, kLetters, 1) + Pick(rng, kDigits, 8);
    const std::u32string birth = Pick(rng, kDigits, 6), expiry = Pick(rng, kDigits, 6);
    std::u32string l2 = number + Check(number) + Pick(rng, kLetters, 3) + birth + Check(birth) +
                        (rng() % 2 ? U"F" : U"M") + expiry + Check(expiry) + U"<<<<<<<";
    l2 += Check(l2.substr(0, 10) + l2.substr(13, 7) + l2.substr(21, 14));
    return {l1, l2};
}

// A TD1 zone (3 x 30).
std::vector<std::u32string> Td1(std::mt19937& rng)
{
    const std::u32string number = Pick(rng, kLetters, 3) + Pick(rng, kDigits, 6);
    const std::u32string l1 = U"I<" + Pick(rng, kLetters, 3) + number + Check(number) + Pad(Pick(rng, kDigits, 4), 15);
    const std::u32string birth = Pick(rng, kDigits, 6), expiry = Pick(rng, kDigits, 6);
    std::u32string l2 = birth + Check(birth) + (rng() % 2 ? U"F" : U"M") + expiry + Check(expiry) +
                        Pick(rng, kLetters, 3) + U"<<<<<<<<<<<";
    l2 += Check(l1.substr(5, 25) + l2.substr(0, 7) + l2.substr(8, 7) + l2.substr(18, 11));
    return {l1, l2, Names(rng, 30)};
}

// The zone as a grey image as the MRZ finder crops it: each line's ink rows with a quarter of the size above and
// below, lines stacked, a quarter-size margin around.
CRawImage Zone(const std::vector<std::u32string>& lines, int size)
{
    std::vector<CRawImage> rendered(lines.size());
    std::vector<std::pair<int, int>> rows(lines.size());
    const int pad = size / 4;
    int w = 0, h = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::vector<tagRECT> boxes;
        EXPECT_TRUE(RenderLine(lines[i], size, rendered[i], boxes));
        int top = rendered[i].m_nHeight, bottom = 0;
        for (const tagRECT& b : boxes) {
            top = std::min(top, static_cast<int>(b.top));
            bottom = std::max(bottom, static_cast<int>(b.bottom));
        }
        top = std::max(top - pad, 0);
        bottom = std::min(bottom + pad, rendered[i].m_nHeight);
        rows[i] = {top, bottom};
        w = std::max(w, rendered[i].m_nWidth);
        h += bottom - top;
    }
    CRawImage zone;
    zone.Init(w + 2 * pad, h + 2 * pad, 8, 300);
    for (int y = 0; y < zone.m_nHeight; ++y)
        std::memset(zone.Row(y), 255, static_cast<size_t>(zone.m_nWidth));
    int y0 = pad;
    for (size_t i = 0; i < lines.size(); ++i) {
        for (int y = rows[i].first; y < rows[i].second; ++y)
            std::memcpy(zone.Row(y0 + y - rows[i].first) + pad, rendered[i].Row(y),
                        static_cast<size_t>(rendered[i].m_nWidth));
        y0 += rows[i].second - rows[i].first;
    }
    return zone;
}

// The zone degraded like a camera or scanner picture: tilt, blur, noise, a textured paper for some, a JPEG round
// trip for some. A tilted zone is cropped as the zone finder crops it, around all of its tilted ink: the zone is
// given the rows its lines' ends move by before it is turned.
CRawImage Degraded(const CRawImage& zone, std::mt19937& rng, bool textured, double maxTilt)
{
    std::uniform_real_distribution<double> u(0.0, 1.0);
    dictgen::Degradation d;
    d.angleDegrees = (u(rng) * 2.0 - 1.0) * maxTilt;
    const int drift =
        static_cast<int>(std::ceil(zone.m_nWidth / 2.0 * std::tan(std::fabs(d.angleDegrees) * M_PI / 180.0)));
    dictgen::GreyImage g;
    g.width = zone.m_nWidth;
    g.height = zone.m_nHeight + 2 * drift;
    g.pixels.assign(static_cast<size_t>(g.width) * g.height, 255);
    for (int y = 0; y < zone.m_nHeight; ++y)
        std::memcpy(g.pixels.data() + static_cast<size_t>(y + drift) * g.width, zone.Row(y),
                    static_cast<size_t>(g.width));
    d.blurSigma = u(rng) * 0.9;
    d.noiseSigma = u(rng) * 10.0;
    d.ink = static_cast<int>(u(rng) * 60);
    d.paper = 200 + static_cast<int>(u(rng) * 55);
    d.jpegQuality = u(rng) < 0.5 ? 45 + static_cast<int>(u(rng) * 45) : 0;
    dictgen::GreyImage out = dictgen::Degrade(g, d, rng);
    if (textured) {
        // A guilloche-like paper: two soft waves of up to 24 grey levels.
        const double fx = 0.15 + u(rng) * 0.2, fy = 0.1 + u(rng) * 0.2;
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x) {
                uint8_t& p = out.pixels[static_cast<size_t>(y) * out.width + x];
                const double wave = 12.0 * (std::sin(fx * x + 0.7 * y * fy) + std::cos(fy * y - 0.3 * x * fx));
                p = static_cast<uint8_t>(std::clamp(static_cast<int>(p - std::abs(wave)), 0, 255));
            }
    }
    return FromGrey(out);
}

const CRecogUnit* UnitOf(const CIDCardTemplate& t, int index)
{
    for (const CRegion& region : t.vecRegion)
        for (const CLine& line : region.vecLine)
            for (const CRecogUnit& unit : line.vecRecogUnit)
                if (unit.nIndex == index)
                    return &unit;
    return nullptr;
}

std::u16string UnitText(const CIDCardTemplate& t, int index)
{
    const CRecogUnit* unit = UnitOf(t, index);
    return unit != nullptr ? FirstCodes(unit->recogInfo.vecResult) : u"";
}

} // namespace

TEST(FullImage, RefusesAnEmptyRequestAndKnowsCardRatios)
{
    CFullImage driver;
    CIDCardTemplate t;
    std::vector<CRawImagePlus> none;
    EXPECT_EQ(1, driver.Process(t, none));
    EXPECT_EQ(1, driver.ClassifyMRZCard(t, none));
    EXPECT_EQ(1, CFullImage::ConfirmImageRatio(1, 1000, 685));
    EXPECT_EQ(0, CFullImage::ConfirmImageRatio(1, 1000, 720));
    EXPECT_EQ(1, CFullImage::ConfirmImageRatio(1, 1000, 719));
    EXPECT_EQ(0, CFullImage::ConfirmImageRatio(5, 1000, 685));
    EXPECT_EQ(0, CFullImage::ConfirmImageRatio(1, 0, 685));
    CRegion region;
    region.nRegionType = 1;
    EXPECT_EQ(0, driver.IsNeedProcess(region));
    driver.SetCurrentRegionType({2, 1});
    EXPECT_EQ(1, driver.IsNeedProcess(region));
}

// Lines read exactly (and characters right) of 300 generated zones, 100 each of TD3, TD2 and TD1, read through the
// fixed templates, tilted up to maxTilt degrees.
struct ZoneScore
{
    int lines = 0, exact = 0, chars = 0, right = 0;
};

ZoneScore ReadZones(double maxTilt)
{
    UseEngineDir();
    // The letter O / digit 0 model is read from the engine directory, not from the working directory.
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(testdata::ScratchDir());
    struct Kind
    {
        const char* file;
        int mainId;
        std::vector<std::u32string> (*make)(std::mt19937&);
    } const kinds[] = {{"IDCMRZ2.xml", 1034, Td3}, {"IDCMRZ2.xml", 1036, Td2}, {"IDCMRZ3.xml", 1033, Td1}};
    std::mt19937 rng(1403);
    // One O/0 decision for all zones, as the recognition driver keeps it: its model is read by the first.
    CMRZ_O_0_Processor oAnd0;
    ZoneScore score;
    for (const Kind& kind : kinds) {
        const CIDCardTemplate fixed = FixedTemplate(kind.file, kind.mainId);
        for (int size : {22, 25, 28, 31, 34}) {
            for (int k = 0; k < 20; ++k) {
                const std::vector<std::u32string> truth = kind.make(rng);
                CRawImagePlus plus;
                plus.lightType = static_cast<LIGHTTYPE>(1);
                const CRawImage zone = Zone(truth, size);
                // A quarter plain and clean, the rest degraded, half of those on textured paper.
                plus.dstImage = k < 5 ? zone : Degraded(zone, rng, k % 2 == 0, maxTilt);
                plus.srcImage = plus.dstImage;
                std::vector<CRawImagePlus> images{plus};
                CIDCardTemplate t = fixed;
                CFullImage driver;
                driver.SetCurrentRegionType({1});
                driver.SetOAnd0Processor(&oAnd0);
                EXPECT_EQ(0, driver.Process(t, images));
                for (size_t u = 0; u < truth.size(); ++u) {
                    const std::u16string want(truth[u].begin(), truth[u].end());
                    const std::u16string got = UnitText(t, static_cast<int>(u));
                    ++score.lines;
                    score.exact += got == want;
                    for (size_t i = 0; i < want.size(); ++i) {
                        ++score.chars;
                        score.right += i < got.size() && got[i] == want[i];
                    }
                }
            }
        }
    }
    printf("MRZ zones tilted up to %.1f degrees: %d of %d lines exact (%.2f %%), %d of %d characters right (%.3f %%)\n",
           maxTilt, score.exact, score.lines, 100.0 * score.exact / score.lines, score.right, score.chars,
           100.0 * score.right / score.chars);
    std::filesystem::current_path(cwd);
    EXPECT_TRUE(oAnd0.IsModelLoaded());
    return score;
}

TEST(FullImage, ReadsGeneratedMrzZones)
{
    const ZoneScore score = ReadZones(1.0);
    EXPECT_GE(score.exact * 1000, score.lines * 990);
}

// The same zones tilted up to 2 degrees, for the figures only: a TD3 line tilted that far drifts by more than the
// line pitch, so the row profile of the component line finder holds the two lines in one band.
TEST(FullImage, DISABLED_MeasureZonesTiltedToTwoDegrees)
{
    ReadZones(2.0);
}

TEST(FullImage, RegionSidesReachTheLastColumnAndRow)
{
    CRawImage page;
    page.Init(120, 80, 8, 300);
    CLocateRegionProcess process;
    process.SetFullImage({&page});
    CLocateRegion lr;
    lr.vecImageLightType.push_back(static_cast<LIGHTTYPE>(1));
    using locatetest::Side;
    lr.vecAnchorLocateInfo = {Side(0, 1, 0), Side(0, 2, 500), Side(1, 3, 0), Side(1, 4, 500)};
    std::vector<CAnchor> anchors(2);
    anchors[0].nIndex = 0;
    anchors[1].nIndex = 1;
    tagRECT rect{};
    ASSERT_EQ(0, process.LocateRegion(lr, rect, anchors));
    EXPECT_EQ(120, rect.right); // exclusive: the last column stays inside
    EXPECT_EQ(80, rect.bottom);
    // With an enabled top anchor the top comes from it; a disabled right anchor of another type gives nothing.
    anchors[1].bEnable = true;
    anchors[1].anchorPos = 7;
    anchors[0].anchorType = 3;
    EXPECT_EQ(1, process.LocateRegion(lr, rect, anchors));
    EXPECT_EQ(0, rect.right);
}

TEST(FullImage, ReconversionRecutsWithWhitePaddingAndKeepsTheResolution)
{
    // A line whose known content "ABCDEF" was read with characters 10 wide, 10 apart, from x = 20, y = 30.
    CIDCardTemplate t;
    t.vecRegion.resize(1);
    CLine line;
    line.reconvertInfo.strContent = L"XXABCDEF";
    line.reconvertInfo.nThreshold = 50;
    line.reconvertInfo.nCharWidth = 1000; // a character is a tenth of the card's width
    line.reconvertInfo.nCharHeight = 1000;
    line.reconvertInfo.nWHRatio = 100;
    line.reconvertInfo.nPosX = 0;
    line.reconvertInfo.nPosY = 0;
    for (int i = 0; i < 6; ++i) {
        OCR_RESULT r{};
        r.left = 20 + 20 * i;
        r.right = r.left + 10;
        r.top = 30;
        r.bottom = 40;
        r.wCode[0] = static_cast<uint16_t>('A' + i);
        line.recogInfo.vecResult.push_back(r);
    }
    t.vecRegion[0].vecLine.push_back(line);
    std::vector<CRawImagePlus> images(2);
    images[0].dstImage.Init(200, 100, 8, 200);
    images[1].dstImage.Init(200, 100, 1, 200);
    for (int y = 0; y < 100; ++y)
        std::memset(images[0].dstImage.Row(y), 255, 200);
    CFullImage driver;
    driver.reconvert(t, 0, images, 200, 100);
    ASSERT_TRUE(t.bReconverted);
    // "XX" comes before the first read character: the card starts two pitches left of it. The pitch is taken as
    // charW + (span - charW x 5) / 5 = 10 + 12 (the span from A's left to F's right holds six widths), so at -24.
    const CRawImage& grey = images[0].dstImage;
    const CRawImage& bits = images[1].dstImage;
    EXPECT_EQ(224, grey.m_nWidth);
    EXPECT_EQ(200, grey.m_nResolutionX);
    EXPECT_EQ(200, bits.m_nResolutionX);
    EXPECT_EQ(255, grey.Row(5)[3]);                // padding turned white
    EXPECT_FALSE(bitrow::IsBlack(bits.Row(5), 3)); // a 1-bit image's padding stays white
    EXPECT_EQ(44, t.vecRegion[0].vecLine[0].recogInfo.vecResult[0].left);
    // Only once per template copy.
    driver.reconvert(t, 0, images, 224, grey.m_nHeight);
    EXPECT_EQ(224, images[0].dstImage.m_nWidth);
}

// The rendered card, read once through our card template (converted and filled in) for the card tests.
class RenderedCard : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        UseEngineDir();
        card = cardfixture::Render();
        read = cardfixture::Template(std::string(IDCARD_SOURCE_DIR) + "/data/engine/");
        CRawImagePlus plus;
        plus.lightType = static_cast<LIGHTTYPE>(1);
        plus.srcImage = card.image;
        plus.dstImage = card.image;
        std::vector<CRawImagePlus> images{plus};
        CFullImage driver;
        driver.SetCurrentRegionType({2});
        status = driver.Process(read, images);
    }
    void SetUp() override
    {
        ASSERT_TRUE(card.ok);
        ASSERT_EQ(0, status);
        ASSERT_EQ(1u, read.vecRegion.size());
    }
    static cardfixture::Card card;
    static CIDCardTemplate read;
    static int status;
};
cardfixture::Card RenderedCard::card;
CIDCardTemplate RenderedCard::read;
int RenderedCard::status = -1;

// The rendered card through our card template: the region hangs on the card's anchor, the lines are found in it,
// each label is found as a key word and places the anchor its field starts from, and every field reads its value
// where the renderer put it.
TEST_F(RenderedCard, FieldsAreReadWhereTheirLabelsPlaceThem)
{
    const CIDCardTemplate& t = read;
    const CRegion& region = t.vecRegion[0];
    EXPECT_GE(region.rect.left, 315);
    EXPECT_LE(region.rect.left, 325);
    EXPECT_TRUE(region.bProcessed);
    ASSERT_EQ(3u, region.vecLine.size());
    for (size_t i = 0; i < card.fields.size(); ++i) {
        const cardfixture::Field& f = card.fields[i];
        SCOPED_TRACE(std::string(f.label.begin(), f.label.end()));
        // The label's anchor: right of the label's ink by the template's gap.
        const CAnchor& a = t.vecAnchor[i + 1];
        EXPECT_TRUE(a.bEnable);
        EXPECT_NEAR(f.labelInk.right + cardfixture::kLabelGap, a.anchorPos, 4);
        // The line holds the label and the value.
        const tagRECT& line = region.vecLine[i].rect;
        EXPECT_LE(line.top, f.valueInk.top);
        EXPECT_GE(line.bottom, f.valueInk.bottom);
        const CRecogUnit* unit = UnitOf(t, static_cast<int>(i));
        ASSERT_NE(nullptr, unit);
        EXPECT_EQ(cardfixture::Without(f.value, U' '), FirstCodes(unit->recogInfo.vecResult));
        ASSERT_FALSE(unit->recogInfo.vecResult.empty());
        // The field's characters lie on the value's ink, none on the label.
        const OCR_RESULT& first = unit->recogInfo.vecResult.front();
        const OCR_RESULT& last = unit->recogInfo.vecResult.back();
        EXPECT_NEAR(f.valueInk.left, first.left, 4);
        EXPECT_NEAR(f.valueInk.right, last.right, 4);
        for (const OCR_RESULT& r : unit->recogInfo.vecResult) {
            EXPECT_GE(r.bottom, f.valueInk.bottom - 3);
            EXPECT_LE(r.top, f.valueInk.top + 3);
        }
    }
}

// The check of a line of known content on the card: the name line's label is read in the name line's rectangle
// whichever other rectangle comes first, and in no other line's.
TEST_F(RenderedCard, KnownContentIsFoundOnlyInItsOwnLine)
{
    ASSERT_EQ(3u, read.vecRegion[0].vecLine.size());
    const tagRECT name = read.vecRegion[0].vecLine[0].rect, born = read.vecRegion[0].vecLine[1].rect,
                  number = read.vecRegion[0].vecLine[2].rect;
    struct Case
    {
        const char* what;
        const wchar_t* content;
        std::vector<tagRECT> rects;
        int failed;
    } const cases[] = {
        {"the name line alone", L"NAME", {name}, 0},
        {"after the other lines", L"NAME", {born, number, name}, 0},
        {"only the other lines", L"NAME", {born, number}, 1},
        {"no rectangle", L"NAME", {}, 1},
        // Four of seven characters (57) stay below the line's threshold of 75.
        {"more than the label holds", L"NAMEXYZ", {name}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The region as the line finder has it: lines in pixels, the known line not yet segmented.
        CRegion region = read.vecRegion[0];
        CLine& known = region.vecLine[0];
        known.recogInfo.locateInfo.vecCharRect.clear();
        known.recogInfo.vecResult.clear();
        known.reconvertInfo.strContent = c.content;
        std::vector<CAnchor> anchors = read.vecAnchor;
        CLocateLineProcess process;
        process.SetFullImage({&card.image});
        std::vector<tagRECT> rects = c.rects;
        EXPECT_EQ(c.failed, process.CheckKeywords(region, anchors, rects));
    }
}
