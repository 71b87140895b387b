// Straight-border detection end to end and its own steps: input checks, the big-angle pre-check and its median,
// the neighbour test, the black-fill filter, the corner mapping at a scale, the direction reset after a failed
// detection, and generated frames of every route against their true corners, directions and skews.
#include "CardFixtures.h"
#include "GlyphFixtures.h"
#include "MatImage.h"
#include "StraightFrames.h"
#include "cardcrop/AutoCrop.h"
#include "cardcrop/ServiceSources.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Scripted LSD frame lines.
class ScriptedLsd : public cardtest::FakeLineSource
{
public:
    int qzlsdFrameLine(unsigned char**, int, int, double, std::vector<LIINE_INFO>& horizontal,
                       std::vector<LIINE_INFO>& vertical) override
    {
        ++lsdCalls;
        horizontal = lsdH;
        vertical = lsdV;
        return 0;
    }
    std::vector<LIINE_INFO> lsdH, lsdV;
    int lsdCalls = 0;
};

struct Outputs
{
    bool quad = true, special = true;
    int v[8] = {-7, -7, -7, -7, -7, -7, -7, -7};
};

int Detect(CAutoCrop& crop, CRawImage& image, Outputs& out, bool scaleInput = false, float scale = 1.0f,
           bool turned = false)
{
    return crop.ProdDetectCardBorder(image, out.quad, out.special, out.v[0], out.v[1], out.v[2], out.v[3], out.v[4],
                                     out.v[5], out.v[6], out.v[7], scaleInput, scale, turned);
}

// Rows of 20 x 20 squares (28 px apart) turned by degrees about the image centre, positive rising to the right.
cv::Mat SlopedText(int w, int h, double degrees, int rows)
{
    cv::Mat grey(h, w, CV_8UC1, cv::Scalar(230));
    const double a = degrees * kPi / 180.0, c = std::cos(a), s = std::sin(a);
    const cv::Point2d centre(w / 2.0, h / 2.0);
    for (int r = 0; r < rows; ++r)
        for (int k = 0; k < 20; ++k) {
            const cv::Point2d local(-280 + 28 * k, -150 + 60 * r);
            std::vector<cv::Point> square;
            for (const cv::Point2d d :
                 {cv::Point2d(-10, -10), cv::Point2d(10, -10), cv::Point2d(10, 10), cv::Point2d(-10, 10)}) {
                const double x = local.x + d.x, y = local.y + d.y;
                square.emplace_back(static_cast<int>(std::lround(centre.x + c * x + s * y)),
                                    static_cast<int>(std::lround(centre.y - s * x + c * y)));
            }
            cv::fillConvexPoly(grey, square, cv::Scalar(20));
        }
    return grey;
}

// The skew of the true corners from OpenCV's minimum-area rectangle: radians, positive rising to the right.
double TrueSkew(const std::array<cv::Point2d, 4>& corners)
{
    std::vector<cv::Point2f> pts;
    for (const cv::Point2d& p : corners)
        pts.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y));
    cv::Point2f box[4];
    cv::minAreaRect(pts).points(box);
    double best = 0, len = -1;
    for (int k = 0; k < 4; ++k) {
        const cv::Point2f d = box[(k + 1) % 4] - box[k];
        const double l = std::hypot(d.x, d.y);
        if (l > len) {
            len = l;
            best = std::atan2(-d.y, d.x);
        }
    }
    // The deviation from the nearest axis: a portrait card's long side stands upright.
    while (best > kPi / 4)
        best -= kPi / 2;
    while (best <= -kPi / 4)
        best += kPi / 2;
    return best;
}

} // namespace

TEST(StraightDetect, SmallInputsWriteNothing)
{
    struct Case
    {
        int w, h;
    };
    // Inputs that would need more than a fourfold enlargement to reach 800 x 600, and an empty one.
    const Case cases[] = {{199, 1000}, {1000, 149}, {0, 0}};
    for (const Case& c : cases) {
        CRawImage image;
        if (c.w > 0)
            image.Init(c.w, c.h, 8, CDib::kDefaultResolution);
        ScriptedLsd lines;
        CAutoCrop crop;
        crop.SetLineSource(&lines);
        crop.m_fAngle = 0.25f;
        Outputs out;
        EXPECT_EQ(Detect(crop, image, out), 0) << c.w << " x " << c.h;
        EXPECT_TRUE(out.quad);
        EXPECT_TRUE(out.special);
        for (int v : out.v)
            EXPECT_EQ(v, -7);
        EXPECT_EQ(crop.m_fAngle, 0.25f);
        EXPECT_EQ(lines.lsdCalls, 0);
    }
}

TEST(StraightDetect, BigAnglePreCheck)
{
    struct Case
    {
        double degrees;
        bool turned;
        int code;
        double angle;
    };
    const Case cases[] = {
        {4.0, false, 2, 4.0 * kPi / 180}, // skewed text: code 2 with the median angle
        {-4.0, false, 2, -4.0 * kPi / 180},
        {4.0, true, -302, 0.0},  // a turned input skips the pre-check
        {1.0, false, -302, 0.0}, // within three degrees the detection goes on
    };
    for (const Case& c : cases) {
        CRawImage image = matimage::FromMat(SlopedText(1000, 800, c.degrees, 5));
        ScriptedLsd lines;
        CAutoCrop crop;
        crop.SetLineSource(&lines);
        Outputs out;
        EXPECT_EQ(Detect(crop, image, out, false, 1.0f, c.turned), c.code) << c.degrees;
        EXPECT_FALSE(out.quad);
        EXPECT_EQ(out.v[0], -7);
        int direct = -1;
        float angle = 1;
        EXPECT_EQ(crop.ProdGetDirectAngle(direct, angle), 0);
        EXPECT_NEAR(angle, c.angle, 0.006) << c.degrees;
        EXPECT_EQ(direct, 0);
    }
}

TEST(StraightDetect, MedianOfLineAngles)
{
    // Lines of two boxes whose far box is lifted by dy over 100 px: angles atan(dy / 100).
    const auto line = [](int dy) { return std::vector<tagRECT>{{0, 100, 20, 120}, {100, 100 - dy, 120, 120 - dy}}; };
    struct Case
    {
        std::vector<int> lifts;
        int median;
    };
    const Case cases[] = {
        {{2, 8}, 8},              // two lines: the second of the sorted pair
        {{8, -4, 2}, 2},          // three: the middle
        {{1, 2, 3, 4, 5, 50}, 3}, // only the first five lines count
    };
    CAutoCrop crop;
    for (const Case& c : cases) {
        std::vector<std::vector<tagRECT>> lines;
        for (int dy : c.lifts)
            lines.push_back(line(dy));
        EXPECT_NEAR(crop.ProdPreGetAngle(lines, true), std::atan(c.median / 100.0), 1e-6);
    }
    // Vertical chains measure the sideways drift over the height.
    std::vector<std::vector<tagRECT>> vertical{{{100, 0, 120, 20}, {105, 100, 125, 120}}};
    EXPECT_NEAR(crop.ProdPreGetAngle(vertical, false), std::atan(0.05), 1e-6);
}

TEST(StraightDetect, NeighbourTest)
{
    struct Case
    {
        tagRECT a, b;
        bool horizontal, expected;
    };
    const Case cases[] = {
        {{0, 0, 20, 20}, {25, 1, 45, 21}, true, true},
        {{0, 0, 20, 20}, {32, 0, 52, 20}, true, false}, // gap 12 is not below trunc(0.6 x 20)
        {{0, 0, 20, 20}, {31, 0, 51, 20}, true, true},
        {{0, 0, 20, 20}, {25, 0, 45, 37}, true, false},  // heights 20 and 37: ratio above 1.8
        {{0, 0, 20, 20}, {25, 17, 45, 37}, true, false}, // centres 17 apart: above 0.8 x 20
        {{0, 0, 20, 20}, {1, 25, 21, 45}, false, true},
        {{0, 0, 0, 0}, {1, 25, 21, 45}, false, false}, // an empty box
    };
    CAutoCrop crop;
    for (const Case& c : cases)
        EXPECT_EQ(crop.PreIsValidNNC(c.a, c.b, c.horizontal), c.expected)
            << c.b.left << "," << c.b.top << " " << c.horizontal;
}

TEST(StraightDetect, BlackFillFilter)
{
    // 1000 x 800 grey 200 with black fill in the top 15 rows and the left 15 columns.
    cv::Mat grey(800, 1000, CV_8UC1, cv::Scalar(200));
    grey(cv::Rect(0, 0, 1000, 15)).setTo(0);
    grey(cv::Rect(0, 0, 15, 800)).setTo(0);
    CRawImage image = matimage::FromMat(grey);
    struct Case
    {
        const char* name;
        LIINE_INFO line;
        bool horizontal, kept;
    };
    const Case cases[] = {
        {"5 px from the top, nothing above inside the image", straighttest::Seg(100, 5, 900, 5), true, false},
        {"below the black fill", straighttest::Seg(100, 20, 900, 22), true, false},
        {"near the top with grey above", straighttest::Seg(100, 60, 900, 60), true, true},
        {"near the bottom with grey below", straighttest::Seg(100, 780, 900, 780), true, true},
        {"upright line x1 = x2 at the left", straighttest::Seg(5, 100, 5, 700), false, true},
        {"slanted line beside the left fill", straighttest::Seg(20, 100, 21, 700), false, false},
        {"slanted line with grey beside", straighttest::Seg(60, 100, 61, 700), false, true},
    };
    for (const Case& c : cases) {
        CAutoCrop crop;
        crop.m_nImgWidth = 1000;
        crop.m_nImgHeight = 800;
        std::vector<LIINE_INFO> h{straighttest::Seg(100, 400, 900, 400)}, v{straighttest::Seg(500, 100, 500, 700)};
        (c.horizontal ? h : v).push_back(c.line);
        crop.ProdFiltRoteLine(image, h, v);
        EXPECT_EQ((c.horizontal ? h : v).size(), c.kept ? 2u : 1u) << c.name;
        EXPECT_EQ((c.horizontal ? h : v).front().ptStart.x, c.horizontal ? 100 : 500) << c.name; // order kept
    }
}

TEST(StraightDetect, CornersMapBackThroughTheScale)
{
    // A household register fills the page: the work rectangle is (1, 1, W - 1, H - 1).
    struct Case
    {
        int w, h;
        bool scaleInput;
        float scale;
        int x1, y1, x4, y4;
    };
    const Case cases[] = {
        {1000, 600, false, 0.5f, 1, 1, 999, 599}, // scale ignored without scaleInput
        {2000, 1200, true, 0.5f, 2, 2, 1998, 1198},
    };
    for (const Case& c : cases) {
        cv::Mat white(c.h, c.w, CV_8UC1, cv::Scalar(240));
        CRawImage image = matimage::FromMat(white);
        ScriptedLsd lines;
        const int ww = c.scaleInput ? static_cast<int>(c.w * c.scale) : c.w;
        const int wh = c.scaleInput ? static_cast<int>(c.h * c.scale) : c.h;
        lines.lsdH = {straighttest::Seg(10, 3, ww - 10, 3), straighttest::Seg(10, wh - 3, ww - 10, wh - 3)};
        lines.lsdV = {straighttest::Seg(3, 10, 3, wh - 10, 90)};
        CAutoCrop crop;
        crop.SetLineSource(&lines);
        crop.SetProdCardType(3, 900, 600);
        Outputs out;
        ASSERT_EQ(Detect(crop, image, out, c.scaleInput, c.scale), 1) << c.w;
        EXPECT_FALSE(out.quad);
        EXPECT_TRUE(out.special);
        const int expected[8] = {c.x1, c.y1, c.x4, c.y1, c.x1, c.y4, c.x4, c.y4};
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(out.v[k], expected[k]) << c.w << " corner value " << k;
        EXPECT_EQ(crop.m_nProdCardWidth, c.scaleInput ? 450 : 900);
    }
}

TEST(StraightDetect, NoLineAndNoRectangleCodes)
{
    cv::Mat white(800, 1000, CV_8UC1, cv::Scalar(240));
    CRawImage image = matimage::FromMat(white);
    ScriptedLsd lines;
    CAutoCrop crop;
    crop.SetLineSource(&lines);
    Outputs out;
    EXPECT_EQ(Detect(crop, image, out), -302);
    lines.lsdH = {straighttest::Seg(10, 300, 300, 300)};
    EXPECT_EQ(Detect(crop, image, out), -303);
    crop.SetProdCardType(5, 900, 600); // no route for type 5
    EXPECT_EQ(Detect(crop, image, out), -303);
    EXPECT_EQ(out.v[0], -7);
    EXPECT_FALSE(out.quad);
    EXPECT_TRUE(out.special); // not written on failure
}

class StraightFramesTest : public cardtest::GlyphTest
{
protected:
    static int Run(CAutoCrop& crop, const straighttest::TruthFrame& f, Outputs& out, bool scaleInput = false,
                   float scale = 1.0f, bool turned = false)
    {
        CRawImage image = matimage::FromMat(f.grey);
        return Detect(crop, image, out, scaleInput, scale, turned);
    }
};

// One generated frame of the general route per row; rows run as tests of their own.
struct GeneralRow
{
    straighttest::FrameCase frame;
    bool scaleInput = false; // the detection scales the input by 0.5 first
    double shrink = 1;       // the frame is handed over shrunk by this factor
};

std::vector<GeneralRow> GeneralRows()
{
    using cardgen::CardKind;
    std::vector<GeneralRow> rows;
    const auto add = [&rows](straighttest::FrameCase c, bool scaled = false, double shrink = 1) {
        rows.push_back({c, scaled, shrink});
    };
    straighttest::FrameCase c;
    c.name = "UprightFront";
    add(c);
    c.name = "BackTurnedWithPerspective";
    c.kind = CardKind::kIDBack, c.angleDegrees = 0.8, c.tilt = 0.02, c.seed = 2;
    add(c);
    c.name = "DarkerBackgroundUnevenLight";
    c.kind = CardKind::kIDFront, c.angleDegrees = -0.8, c.tilt = 0, c.background = -40, c.lighting = 0.3, c.seed = 3;
    add(c);
    c.name = "UpsideDown";
    c.angleDegrees = 0, c.background = 0, c.lighting = 0, c.quarterTurns = 2, c.seed = 4;
    add(c);
    c.name = "Licence";
    c.kind = CardKind::kLicence, c.cardWidth = 1120, c.quarterTurns = 0, c.seed = 5;
    add(c);
    c.name = "HalfScale";
    c.kind = CardKind::kIDFront, c.cardWidth = 1200, c.angleDegrees = 0.5, c.tilt = 0.02, c.seed = 6;
    add(c, true);
    c = straighttest::FrameCase{};
    c.name = "PortraitLicenceQuarterTurn";
    c.kind = CardKind::kLicence, c.frame = {1440, 1920}, c.cardWidth = 1100, c.quarterTurns = 1, c.seed = 7;
    add(c);
    c.name = "PortraitLicenceOtherQuarterTurn";
    c.quarterTurns = 3, c.seed = 8;
    add(c);
    // Text skewed past three degrees: the border closes into an outline that carries the skew.
    c = straighttest::FrameCase{};
    c.name = "TiltedSixDegrees";
    c.angleDegrees = 6, c.seed = 9;
    add(c);
    c.name = "TiltedTenDegreesInPerspective";
    c.angleDegrees = -10, c.tilt = 0.03, c.background = -40, c.seed = 10;
    add(c);
    // A photo under 800 x 600.
    c = straighttest::FrameCase{};
    c.name = "SmallPhoto";
    c.seed = 13;
    add(c, false, 0.4);
    return rows;
}

class StraightGeneralRoute : public StraightFramesTest, public ::testing::WithParamInterface<GeneralRow>
{
};

TEST_P(StraightGeneralRoute, FindsTheCard)
{
    const GeneralRow& r = GetParam();
    straighttest::TruthFrame f = straighttest::MakeCardFrame(r.frame);
    if (r.shrink != 1) {
        cv::resize(f.grey, f.grey, cv::Size(), r.shrink, r.shrink, cv::INTER_AREA);
        for (cv::Point2d& p : f.corners)
            p *= r.shrink;
    }
    CQZLineSource lines;
    CAutoCrop crop;
    crop.SetLineSource(&lines);
    Outputs out;
    ASSERT_EQ(Run(crop, f, out, r.scaleInput, 0.5f), 1);
    EXPECT_FALSE(out.special);
    EXPECT_LT(straighttest::CornerError(out.v, f.corners, f.grey.size()), 0.015);
    int direct = -1;
    float angle = 1;
    crop.ProdGetDirectAngle(direct, angle);
    EXPECT_EQ(direct, f.direction);
    // A quadrilateral's corners carry the skew; a rectangle comes with the measured one.
    if (out.quad)
        EXPECT_EQ(angle, 0.0f);
    else
        EXPECT_NEAR(angle, TrueSkew(f.corners), 0.5 * kPi / 180);
}

INSTANTIATE_TEST_SUITE_P(Frames, StraightGeneralRoute, ::testing::ValuesIn(GeneralRows()),
                         [](const ::testing::TestParamInfo<GeneralRow>& info) { return info.param.frame.name; });

TEST_F(StraightFramesTest, PassportPageByItsZone)
{
    for (bool upsideDown : {false, true}) {
        const straighttest::TruthFrame f = straighttest::MakePassportFrame(upsideDown, upsideDown ? 7 : 3);
        CQZLineSource lines;
        CAutoCrop crop;
        crop.SetLineSource(&lines);
        Outputs out;
        ASSERT_EQ(Run(crop, f, out), 1) << upsideDown;
        EXPECT_FALSE(out.quad);
        EXPECT_TRUE(out.special);
        EXPECT_LT(straighttest::CornerError(out.v, f.corners, f.grey.size()), 0.015) << upsideDown;
        int direct = -1;
        float angle = 1;
        crop.ProdGetDirectAngle(direct, angle);
        EXPECT_EQ(direct, f.direction);
        EXPECT_LT(std::fabs(angle), 0.5 * kPi / 180);
    }
}

TEST_F(StraightFramesTest, TurnedInputWithBlackFill)
{
    straighttest::FrameCase c;
    c.name = "front";
    c.seed = 11;
    const straighttest::TruthFrame f = straighttest::TurnWithBlackFill(straighttest::MakeCardFrame(c), 2.0);
    CQZLineSource lines;
    CAutoCrop crop;
    crop.SetLineSource(&lines);
    Outputs out;
    ASSERT_EQ(Run(crop, f, out, false, 1.0f, true), 1);
    EXPECT_LT(straighttest::CornerError(out.v, f.corners, f.grey.size()), 0.015);
    int direct = -1;
    float angle = 1;
    crop.ProdGetDirectAngle(direct, angle);
    EXPECT_EQ(angle, 0.0f);
}

TEST_F(StraightFramesTest, SkewOfAFrameFillingPage)
{
    // A card filling the frame as a household register page: the skew comes from its text lines.
    for (double degrees : {1.5, -1.0}) {
        straighttest::FrameCase c;
        c.name = "filling";
        c.cardWidth = 2000;
        c.angleDegrees = degrees;
        c.seed = 12;
        const straighttest::TruthFrame f = straighttest::MakeCardFrame(c);
        CQZLineSource lines;
        CAutoCrop crop;
        crop.SetLineSource(&lines);
        crop.SetProdCardType(3, 1900, 1000);
        Outputs out;
        ASSERT_EQ(Run(crop, f, out), 1) << degrees;
        int direct = -1;
        float angle = 0;
        crop.ProdGetDirectAngle(direct, angle);
        EXPECT_NEAR(angle, TrueSkew(f.corners), 0.5 * kPi / 180) << degrees;
    }
}

TEST_F(StraightFramesTest, FailedDetectionForgetsTheDirection)
{
    straighttest::FrameCase c;
    c.name = "upside down";
    c.quarterTurns = 2;
    c.seed = 4;
    CQZLineSource lines;
    CAutoCrop crop;
    crop.SetLineSource(&lines);
    Outputs out;
    ASSERT_EQ(Run(crop, straighttest::MakeCardFrame(c), out), 1);
    int direct = -1;
    float angle = 1;
    crop.ProdGetDirectAngle(direct, angle);
    ASSERT_EQ(direct, 2);
    straighttest::TruthFrame blank;
    blank.grey = cv::Mat(800, 1000, CV_8UC1, cv::Scalar(240));
    EXPECT_EQ(Run(crop, blank, out), -302);
    crop.ProdGetDirectAngle(direct, angle);
    EXPECT_EQ(direct, 0);
    EXPECT_EQ(angle, 0.0f);
}

TEST_F(StraightFramesTest, LineSizeSumsStartAgainEachDetection)
{
    straighttest::FrameCase c;
    c.name = "front";
    c.seed = 13;
    const straighttest::TruthFrame f = straighttest::MakeCardFrame(c);
    CQZLineSource lines;
    CAutoCrop crop;
    crop.SetLineSource(&lines);
    Outputs out;
    ASSERT_EQ(Run(crop, f, out), 1);
    const int height = crop.m_nAvgLineHeight, width = crop.m_nAvgLineWidth;
    EXPECT_GT(height, 0);
    ASSERT_EQ(Run(crop, f, out), 1);
    EXPECT_EQ(crop.m_nAvgLineHeight, height);
    EXPECT_EQ(crop.m_nAvgLineWidth, width);
}

// Generated service cards through their own routes: the military card lies on its side, standing from near the top
// of the frame to its foot between its two long border lines (the rectangle's foot is the frame's last row); the
// portrait police card lies landscape, so its crop is turned a quarter before the half-turn judgement, and the
// direction counts that turn.
struct SpecialRow
{
    straighttest::FrameCase frame;
    int type, width, height; // product card type and expected size in input pixels
};

std::vector<SpecialRow> SpecialRows()
{
    using cardgen::CardKind;
    std::vector<SpecialRow> rows;
    straighttest::FrameCase c;
    // 856 x 540 canvas turned a quarter at 0.9 of the frame height: 613 x 972, moved down to the frame's foot.
    // The route unions every text line of the frame, so the card lies on a plain background.
    c.kind = CardKind::kMilitaryCard, c.cardWidth = 2000, c.shift = {0, 54}, c.plain = true;
    c.name = "MilitaryTopToTheLeft", c.quarterTurns = 1, c.seed = 21;
    rows.push_back({c, 1, 613, 972});
    c.name = "MilitaryTopToTheRight", c.quarterTurns = 3, c.seed = 22;
    rows.push_back({c, 1, 613, 972});
    c.name = "MilitaryShiftedAndTurned", c.quarterTurns = 1, c.shift = {-250, 54}, c.angleDegrees = 0.5, c.seed = 23;
    rows.push_back({c, 1, 613, 972});
    // 540 x 856 canvas at 757 wide: a 1200 x 757 landscape outline.
    c = straighttest::FrameCase{};
    c.kind = CardKind::kPoliceCard, c.cardWidth = 757;
    c.name = "PoliceTopToTheLeft", c.quarterTurns = 1, c.seed = 24;
    rows.push_back({c, 2, 1200, 757});
    c.name = "PoliceTopToTheRight", c.quarterTurns = 3, c.angleDegrees = -0.6, c.seed = 25;
    rows.push_back({c, 2, 1200, 757});
    return rows;
}

class StraightSpecialRoute : public StraightFramesTest, public ::testing::WithParamInterface<SpecialRow>
{
};

TEST_P(StraightSpecialRoute, FindsTheCard)
{
    const SpecialRow& r = GetParam();
    straighttest::TruthFrame f = straighttest::MakeCardFrame(r.frame);
    // A card running off the frame's foot ends at the last row.
    for (cv::Point2d& p : f.corners)
        p.y = std::min(p.y, f.grey.rows - 1.0);
    CQZLineSource lines;
    CAutoCrop crop;
    crop.SetLineSource(&lines);
    crop.SetProdCardType(r.type, r.width, r.height);
    Outputs out;
    ASSERT_EQ(Run(crop, f, out), 1);
    EXPECT_TRUE(out.special);
    EXPECT_FALSE(out.quad);
    EXPECT_LT(straighttest::CornerError(out.v, f.corners, f.grey.size()), 0.015)
        << out.v[0] << "," << out.v[1] << " " << out.v[6] << "," << out.v[7];
    int direct = -1;
    float angle = 1;
    crop.ProdGetDirectAngle(direct, angle);
    EXPECT_EQ(direct, f.direction);
    EXPECT_NEAR(angle, TrueSkew(f.corners), 0.5 * kPi / 180);
}

INSTANTIATE_TEST_SUITE_P(Frames, StraightSpecialRoute, ::testing::ValuesIn(SpecialRows()),
                         [](const ::testing::TestParamInfo<SpecialRow>& info) { return info.param.frame.name; });

// A card seen in perspective, found by its outline in a half-scale work image: the corners are the outline's own
// crossings mapped back by the scale (trunc(c / 0.5)), not squared into a rectangle and not clamped.
TEST_F(StraightFramesTest, OutlineCornersMapBackAsTheyCross)
{
    straighttest::FrameCase c;
    c.name = "perspective";
    c.tilt = 0.05, c.angleDegrees = 1.0, c.seed = 31;
    const straighttest::TruthFrame f = straighttest::MakeCardFrame(c);
    CQZLineSource lines;
    CAutoCrop crop;
    crop.SetLineSource(&lines);
    Outputs out;
    ASSERT_EQ(Run(crop, f, out, true, 0.5f), 1);
    ASSERT_TRUE(out.quad);
    EXPECT_FALSE(out.special);
    const FOUR_POINTS& q = crop.m_nProdCorner;
    const tagPOINT work[4] = {q.ptLT, q.ptRT, q.ptLB, q.ptRB};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(out.v[2 * k], static_cast<int>(work[k].x / 0.5)) << k;
        EXPECT_EQ(out.v[2 * k + 1], static_cast<int>(work[k].y / 0.5)) << k;
    }
    EXPECT_NE(out.v[0], out.v[4]); // the left side leans
    EXPECT_LT(straighttest::CornerError(out.v, f.corners, f.grey.size()), 0.015);
}
