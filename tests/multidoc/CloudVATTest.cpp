#include "multidoc/CloudVAT.h"
#include "GeneralFakes.h"
#include "MatImage.h"
#include "MultiDocFixtures.h"
#include "ipservice/AutoLayout.h"
#include "service/ImageProcess.h"
#include "ipservice/TextLineInfo.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <memory>
#include <random>

using gentest::DrawInvoice;
using gentest::Invoice;
using mdtest::Line;

namespace {

// An upright judge that answers what the test says.
class FixedJudge : public IIPRotateJudge
{
public:
    static inline bool upsideDown = false;
    void SetOnlyCCN(bool) override {}
    void SetCountAngleBracket(bool) override {}
    bool Auto180Judge(CRawImage&, CRawImage&, CRawImage&, CRawImage&) override { return upsideDown; }
    bool Auto180Judge2017(CRawImage&, CRawImage&, CRawImage&, CRawImage&, int) override { return upsideDown; }
    void GetRecogUpDownRect(std::vector<tagRECT>&, std::vector<tagRECT>&) override {}
    void CalculateCCNEx(CRawImage&, std::vector<tagRECT>&, tagRECT&) override {}
    void MergeCharVertical(std::vector<tagRECT>&) override {}
    void GenerateTextLines(CRawImage&, std::vector<tagRECT>&, std::vector<std::vector<tagRECT>>&) override {}
    int AutoRotate(CRawImage&, int) override { return -1; }
};

IPRotateJudgeMaker FixedJudges()
{
    return []() -> std::unique_ptr<IIPRotateJudge> { return std::make_unique<FixedJudge>(); };
}

CloudVAT Finder(int w, int h, int type, int direct = 0, bool horLayout = true)
{
    CloudVAT vat(FixedJudges());
    vat.m_nWidth = w;
    vat.m_nHeight = h;
    vat.m_nType = type;
    vat.m_nDirect = direct;
    vat.m_bHorLayout = horLayout;
    return vat;
}

// The ruled frame of a drawn invoice: outer box plus inner rules.
struct Frame
{
    int l, t, r, b;
};

// Lines of the frame as a detector reports them: the four sides, three inner rows and two inner columns, every
// inner line running from side to side.
void FrameLines(const Frame& f, std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver)
{
    hor.clear();
    ver.clear();
    for (int k = 0; k <= 4; ++k) {
        const int y = f.t + (f.b - f.t) * k / 4;
        hor.push_back(Line(f.r, y, f.l, y)); // drawn right to left: the reset turns it round
    }
    for (int k = 0; k <= 3; ++k) {
        const int x = f.l + (f.r - f.l) * k / 3;
        ver.push_back(Line(x, f.b, x, f.t));
    }
}

TEST(CloudVAT, PreScaleBringsTheLongerSideTo2000UnlessCloseAlready)
{
    struct Case
    {
        int w, h;
        bool ok, scaled;
        float scale;
        int outW;
    };
    const Case cases[] = {
        {3000, 2000, true, true, 2000.0f / 3000.0f, 2000},  // factor 0.667
        {2100, 1500, true, false, 2000.0f / 2100.0f, 2100}, // factor 0.952: kept
        {1820, 1000, true, false, 2000.0f / 1820.0f, 1820}, // factor 1.099: kept
        {1800, 1000, true, true, 2000.0f / 1800.0f, 2000},  // factor 1.111
        {1000, 700, true, true, 2.0f, 2000},
        {400, 300, false, false, 1.0f, 0},
    };
    for (const Case& c : cases) {
        CloudVAT vat(FixedJudges());
        ASSERT_NE(vat.m_image.Init(c.w, c.h, 24, 300), 0);
        bool scaled = false;
        float scale = 0.0f;
        EXPECT_EQ(vat.PreScale(scaled, scale), c.ok) << c.w;
        if (!c.ok)
            continue;
        EXPECT_FLOAT_EQ(scale, c.scale) << c.w;
        EXPECT_EQ(scaled, c.scaled) << c.w;
        EXPECT_EQ(vat.m_nWidth, c.outW) << c.w;
        EXPECT_EQ(vat.m_image.m_nBitCount, c.scaled ? 8 : 24) << c.w;
    }
}

TEST(CloudVAT, SideFindersTakeTheCandidateMostLinesStartAt)
{
    // 2000 x 1000 work image: vertical candidates 250..750 long, horizontal counted lines 500..1980 long.
    CloudVAT vat = Finder(2000, 1000, 1);
    std::vector<LIINE_INFO> hor{Line(300, 100, 1700, 100), Line(300, 500, 1700, 500), Line(300, 800, 1700, 800),
                                Line(320, 900, 700, 900)}; // the last too short to count
    struct Case
    {
        std::vector<LIINE_INFO> ver;
        bool found;
        int x;
    };
    const Case cases[] = {
        // The left line meets three starts; a line meeting two is beaten, the right side meets none.
        {{Line(300, 100, 300, 800), Line(1000, 100, 1000, 800), Line(1700, 100, 1700, 800)}, true, 300},
        // 34 px away still counts, 35 does not.
        {{Line(334, 100, 334, 800)}, true, 334},
        {{Line(335, 100, 335, 800)}, false, 0},
        // Too long (above 0.75 H) or too short (below 0.25 H) never qualifies.
        {{Line(300, 100, 300, 851)}, false, 0},
        {{Line(300, 100, 300, 349)}, false, 0},
        // Equal counts: the longer one wins, whichever comes first.
        {{Line(310, 90, 310, 700), Line(305, 80, 305, 820)}, true, 305},
    };
    for (const Case& c : cases) {
        std::vector<LIINE_INFO> ver = c.ver, h = hor;
        CloudVAT::ReSetLines(h, ver);
        LIINE_INFO out{};
        EXPECT_EQ(vat.FindLeftLineHor(h, ver, out), c.found) << c.x;
        if (c.found) {
            EXPECT_EQ(out.ptStart.x, c.x);
        }
    }
    // The right finder tests the lines' right ends, the vertical-layout finders the vertical lines' ends.
    std::vector<LIINE_INFO> ver{Line(300, 100, 300, 800), Line(1700, 100, 1700, 800)};
    LIINE_INFO out{};
    ASSERT_TRUE(vat.FindRightLineHor(hor, ver, out));
    EXPECT_EQ(out.ptStart.x, 1700);
    CloudVAT tall = Finder(1000, 2000, 1, 1, false);
    std::vector<LIINE_INFO> tallHor{Line(100, 300, 700, 300), Line(100, 1700, 700, 1700)};
    std::vector<LIINE_INFO> tallVer{Line(100, 300, 100, 1700), Line(400, 300, 400, 1700), Line(700, 300, 700, 1700)};
    ASSERT_TRUE(tall.FindTopLineVer(tallHor, tallVer, out));
    EXPECT_EQ(out.ptStart.y, 300);
    ASSERT_TRUE(tall.FindBotLineVer(tallHor, tallVer, out));
    EXPECT_EQ(out.ptStart.y, 1700);
}

TEST(CloudVAT, PairSearchExpectsTheFrameProportionOfTheType)
{
    // A 1400 x 655 frame (0.468 of its width for type 1; 900 for type 4 at 0.643).
    struct Case
    {
        int type, height;
        bool found;
    };
    const Case cases[] = {
        {1, 655, true},  {1, 500, false}, {4, 900, true},
        {4, 655, false}, {3, 655, false}, // no expected height: only a separation of 0 would pair
    };
    for (const Case& c : cases) {
        CloudVAT vat = Finder(2000, 1400, c.type);
        const Frame f{300, 200, 1700, 200 + c.height};
        std::vector<LIINE_INFO> hor, ver;
        FrameLines(f, hor, ver);
        CloudVAT::ReSetLines(hor, ver);
        std::stable_sort(hor.begin(), hor.end(), CloudVAT::sort_y);
        std::stable_sort(ver.begin(), ver.end(), CloudVAT::sort_x);
        LIINE_INFO top{}, bottom{};
        EXPECT_EQ(vat.FindTopBotLineHor(hor, ver, ver.front(), ver.back(), top, bottom), c.found)
            << c.type << " " << c.height;
        if (c.found) {
            EXPECT_EQ(top.ptStart.y, f.t);
            EXPECT_EQ(bottom.ptStart.y, f.b);
        }
    }
    // A guiding side line confines the pair to its ends: with the left line guiding, a top rule 21 px below the
    // left line's start is refused although the separation fits.
    CloudVAT vat = Finder(2000, 1400, 1);
    std::vector<LIINE_INFO> hor{Line(300, 221, 1700, 221), Line(300, 876, 1700, 876)};
    std::vector<LIINE_INFO> ver{Line(300, 200, 300, 855), Line(1700, 221, 1700, 876)};
    LIINE_INFO top{}, bottom{};
    EXPECT_FALSE(vat.FindTopBotLineHor(hor, ver, ver[0], ver[1], top, bottom));
    ver[0] = Line(300, 201, 300, 856);
    EXPECT_TRUE(vat.FindTopBotLineHor(hor, ver, ver[0], ver[1], top, bottom));
    // The vertical layout pairs vertical lines between a top and a bottom line the same way.
    CloudVAT tall = Finder(1400, 2000, 1, 1, false);
    std::vector<LIINE_INFO> tallHor{Line(200, 300, 855, 300), Line(200, 1700, 855, 1700)};
    std::vector<LIINE_INFO> tallVer{Line(200, 300, 200, 1700), Line(855, 300, 855, 1700)};
    LIINE_INFO left{}, right{};
    ASSERT_TRUE(tall.FindLeftRightLineVer(tallHor, tallVer, left, right, tallHor[0], tallHor[1]));
    EXPECT_EQ(left.ptStart.x, 200);
    EXPECT_EQ(right.ptStart.x, 855);
}

libIPLayout::TextLineInfo TextLine(int l, int t, int r, int b, int boxes)
{
    libIPLayout::TextLineInfo line;
    line.rect = tagRECT{l, t, r, b};
    for (int i = 0; i < boxes; ++i)
        line.chars.push_back(tagRECT{l, t + i * (b - t) / boxes, r, t + (i + 1) * (b - t) / boxes});
    return line;
}

TEST(CloudVAT, AMissingSideIsReFoundFromTheTextColumnAtTheTextEdge)
{
    // Horizontal layout, text rectangle 400..1600: the right frame line is found, the left one is not; a vertical
    // column of text stands at the left text edge, beside a vertical line that covers it.
    CloudVAT vat = Finder(2000, 1400, 1);
    const tagRECT text{400, 250, 1600, 850};
    const LIINE_INFO right = Line(1650, 200, 1650, 880);
    std::vector<libIPLayout::TextLineInfo> layout{TextLine(410, 300, 440, 600, 8), // the column
                                                  TextLine(500, 300, 1500, 330, 30), TextLine(700, 300, 720, 330, 2)};
    std::vector<libIPLayout::TextLineInfo> across;
    vat.GetVerTextLine(layout, across);
    ASSERT_EQ(across.size(), 1u);
    struct Case
    {
        std::vector<LIINE_INFO> ver;
        bool found;
        int x;
    };
    const Case cases[] = {
        {{Line(380, 200, 380, 880), Line(425, 200, 425, 880), right}, true, 425}, // overlaps the column
        {{Line(380, 200, 380, 880), right}, true, 380},                           // 30 px gap
        {{Line(309, 200, 309, 880)}, false, 0},                                   // gap 101
    };
    for (const Case& c : cases) {
        std::vector<LIINE_INFO> hor, ver = c.ver;
        LIINE_INFO out{};
        EXPECT_EQ(vat.ReFindLeftLineHor(across, hor, ver, right, out, text), c.found) << c.x;
        if (c.found) {
            EXPECT_EQ(out.ptStart.x, c.x);
        }
    }
    std::vector<LIINE_INFO> hor, ver{Line(425, 200, 425, 880)};
    LIINE_INFO out{};
    EXPECT_FALSE(vat.ReFindLeftLineHor({}, hor, ver, right, out, text)); // no text across the layout
}

TEST(CloudVAT, PageCornersFollowTheReferenceHomography)
{
    // The frame of a type 1 invoice seen in perspective; the page corners must be the reference page mapped by
    // the homography OpenCV solves from the same four points.
    const std::vector<cv::Point2f> ref{{200, 300}, {2200, 300}, {2200, 1250}, {200, 1250}};
    const std::vector<cv::Point2f> found{{100, 260}, {1620, 240}, {1650, 930}, {90, 960}}; // TL, TR, BR, BL
    const cv::Mat h = cv::getPerspectiveTransform(ref, found);
    double m[3][3];
    const double src[4][2] = {{200, 300}, {2200, 300}, {2200, 1250}, {200, 1250}};
    const double dst[4][2] = {{100, 260}, {1620, 240}, {1650, 930}, {90, 960}};
    ASSERT_EQ(cardcrop::qzgetPerspectiveTransformEx(src, dst, m), 0);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(m[r][c], h.at<double>(r, c), 1e-6);

    std::vector<cv::Point2f> page{{0, 0}, {2390, 0}, {2390, 1400}, {0, 1400}}, mapped;
    cv::perspectiveTransform(page, mapped, h);
    CloudVAT vat = Finder(2000, 1200, 1);
    int corners[4][2] = {{100, 260}, {1620, 240}, {90, 960}, {1650, 930}}; // TL, TR, BL, BR
    ASSERT_EQ(vat.Get4CornersVat(corners), 0);
    const int order[4] = {0, 1, 3, 2};
    for (int i = 0; i < 4; ++i) {
        const cv::Point2f p = mapped[order[i]];
        const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
        // Clamped only on the outer sides.
        const int ex = (i == 0 || i == 2) ? std::max(x, 0) : std::min(x, 1999);
        const int ey = i < 2 ? std::max(y, 0) : std::min(y, 1199);
        EXPECT_NEAR(corners[i][0], ex, 1) << i;
        EXPECT_NEAR(corners[i][1], ey, 1) << i;
    }
    // The top-left page corner lands left of the image and is clamped to 0; the bottom-right lies inside.
    EXPECT_LT(mapped[0].x, 0.0f);
    EXPECT_EQ(corners[0][0], 0);
    EXPECT_GT(corners[3][0], 0);
    EXPECT_LT(corners[3][0], 1999);
}

TEST(CloudVAT, TransformPointRefusesAPointAtInfinity)
{
    const double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {-1.0 / 2390, 0, 1}}; // w = 0 at x = 2390
    double u = 7, v = 8;
    EXPECT_FALSE(CloudVAT::transformPoint(2390, 1400, u, v, m));
    EXPECT_EQ(u, 7);
    EXPECT_EQ(v, 8);
    EXPECT_TRUE(CloudVAT::transformPoint(1195, 700, u, v, m));
    EXPECT_DOUBLE_EQ(u, 2390);
    EXPECT_DOUBLE_EQ(v, 1400);
}

TEST(CloudVAT, ADegenerateFrameKeepsTheFrameCorners)
{
    CloudVAT vat = Finder(2000, 1200, 4);
    int corners[4][2] = {{100, 100}, {100, 100}, {100, 100}, {100, 100}};
    EXPECT_NE(vat.Get4CornersJDC(corners), 0);
    EXPECT_EQ(corners[3][0], 100);
}

// ---- whole invoices --------------------------------------------------------------------------------------------

TEST(CloudVAT, FindsThePageOfBothInvoiceKindsInEveryDirection)
{
    std::mt19937 rng(33);
    struct Case
    {
        int type, direction;
        double k;
    };
    const Case cases[] = {
        {1, 0, 0.7},  {1, 1, 0.7},  {1, 2, 0.7}, {1, 3, 0.7},
        {4, 0, 0.65}, {4, 2, 0.65}, {1, 0, 1.1}, // a photo larger than the work image: corners come back scaled
        {4, 1, 1.0},  {4, 3, 1.0}};
    for (const Case& c : cases) {
        const Invoice inv = DrawInvoice(c.type, c.direction, c.k, rng);
        CRawImage photo = matimage::FromMat(inv.photo);
        FixedJudge::upsideDown = c.direction >= 2;
        CloudVAT vat(FixedJudges());
        int x[4], y[4];
        ASSERT_EQ(vat.Process(photo, c.type, x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3]), c.type)
            << c.type << " " << c.direction << " " << c.k;
        EXPECT_EQ(vat.m_nDirect, c.direction);
        const double diag = std::hypot(inv.photo.cols, inv.photo.rows);
        for (int i = 0; i < 4; ++i) {
            EXPECT_LT(std::hypot(x[i] - inv.page[i].x, y[i] - inv.page[i].y), 0.01 * diag)
                << c.type << " dir " << c.direction << " corner " << i << " at " << x[i] << "," << y[i] << " want "
                << inv.page[i].x << "," << inv.page[i].y;
        }
    }
    FixedJudge::upsideDown = false;
}

// The service's invoice call reaches the finder: an upright invoice's page corners from grey rows (a width of
// whole words, so the rows carry no padding).
TEST(CloudVAT, ServiceFindsTheUprightPage)
{
    std::mt19937 rng(34);
    const Invoice inv = DrawInvoice(1, 0, 0.7, rng);
    cv::Mat grey;
    cv::cvtColor(inv.photo(cv::Rect(0, 0, inv.photo.cols & ~3, inv.photo.rows)), grey, cv::COLOR_BGR2GRAY);
    CImageProcess service;
    int x[4], y[4];
    ASSERT_EQ(service.VATCloud(grey.data, grey.cols, grey.rows, 8, 1, x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3]),
              1);
    const double diag = std::hypot(grey.cols, grey.rows);
    for (int i = 0; i < 4; ++i)
        EXPECT_LT(std::hypot(x[i] - inv.page[i].x, y[i] - inv.page[i].y), 0.01 * diag) << "corner " << i;
}

TEST(CloudVAT, FailsByStage)
{
    CloudVAT vat(FixedJudges());
    int x1 = 9, y1 = 9, x2 = 9, y2 = 9, x3 = 9, y3 = 9, x4 = 9, y4 = 9;
    CRawImage empty;
    EXPECT_EQ(vat.Process(empty, 1, x1, y1, x2, y2, x3, y3, x4, y4), -1);
    CRawImage small;
    small.Init(400, 300, 8, 300);
    EXPECT_EQ(vat.Process(small, 1, x1, y1, x2, y2, x3, y3, x4, y4), -1);
    EXPECT_EQ(x1, 0);
    CRawImage blank;
    blank.Init(1200, 900, 8, 300);
    std::memset(blank.Row(0), 200, static_cast<size_t>(blank.m_nLineLength) * blank.m_nHeight);
    EXPECT_EQ(vat.Process(blank, 1, x1, y1, x2, y2, x3, y3, x4, y4), -3); // no text
    // Text but no ruled lines.
    cv::Mat text(900, 1200, CV_8UC1, cv::Scalar(230));
    for (int r = 0; r < 8; ++r)
        for (int i = 0; i < 12; ++i)
            cv::rectangle(text, cv::Rect(100 + i * 40, 100 + r * 80, 26, 36), cv::Scalar(20), cv::FILLED);
    CRawImage textImage = matimage::FromMat(text);
    EXPECT_EQ(vat.Process(textImage, 1, x1, y1, x2, y2, x3, y3, x4, y4), -4);
    EXPECT_EQ(x4 | y4, 0);
}

// ---- further frame searches --------------------------------------------------------------------------------

TEST(CloudVATFrames, CornersFromWhateverLinesWereFound)
{
    CloudVAT vat = Finder(2000, 1200, 1);
    const LIINE_INFO l = Line(300, 200, 300, 900), r = Line(1700, 210, 1700, 890);
    const LIINE_INFO t = Line(300, 200, 1700, 200), b = Line(310, 900, 1690, 900);
    const LIINE_INFO none{};
    struct Case
    {
        const char* what;
        LIINE_INFO l, r, t, b;
        int found;
        int tl[2], br[2]; // corners 0 and 2 (top-left, bottom-right)
    };
    const Case cases[] = {
        {"all four: crossings", l, r, t, b, 1, {300, 200}, {1700, 900}},
        {"verticals only: their ends", l, r, none, b, 1, {300, 200}, {1700, 890}},
        {"verticals 100 apart in length", l, Line(1700, 210, 1700, 790), none, none, 0, {0, 0}, {0, 0}},
        {"horizontals only: their ends", none, r, t, b, 1, {300, 200}, {1690, 900}},
        {"horizontals 200 apart", none, none, t, Line(310, 900, 1510, 900), 0, {0, 0}, {0, 0}},
        {"one of each", l, none, t, none, 0, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<LIINE_INFO> hor, ver;
        int corners[4][2] = {};
        EXPECT_EQ(vat.qzfindFramelineCornersEx(hor, ver, c.l, c.r, c.t, c.b, corners), c.found) << c.what;
        if (c.found) {
            EXPECT_EQ(corners[0][0], c.tl[0]) << c.what;
            EXPECT_EQ(corners[0][1], c.tl[1]) << c.what;
            EXPECT_EQ(corners[2][0], c.br[0]) << c.what;
            EXPECT_EQ(corners[2][1], c.br[1]) << c.what;
        }
    }
}

TEST(CloudVATFrames, OuterLinesAreTheOnesTheRulesStartAndEndAt)
{
    // A frame 300..1700 x 200..900 with inner rules, plus a long stray line below it that no vertical line meets.
    CloudVAT vat = Finder(2000, 1200, 1);
    std::vector<LIINE_INFO> hor, ver;
    FrameLines(Frame{300, 200, 1700, 900}, hor, ver);
    hor.push_back(Line(100, 1100, 1900, 1100));
    CloudVAT::ReSetLines(hor, ver);
    std::stable_sort(ver.begin(), ver.end(), CloudVAT::sort_x);
    std::stable_sort(hor.begin(), hor.end(), CloudVAT::sort_y);
    LIINE_INFO left{}, right{}, top{}, bottom{};
    ASSERT_TRUE(vat.qzfindLeftVerline(hor, ver, left));
    ASSERT_TRUE(vat.qzfindRightVerline(hor, ver, right));
    EXPECT_EQ(left.ptStart.x, 300);
    EXPECT_EQ(right.ptStart.x, 1700);
    ASSERT_TRUE(vat.qzfindTopHorline(hor, ver, 1400, top));
    ASSERT_TRUE(vat.qzfindBottomHorline(hor, ver, 1400, bottom));
    EXPECT_EQ(top.ptStart.y, 200);
    EXPECT_EQ(bottom.ptStart.y, 900);
    // Longer than the frame width + 100: no horizontal candidate.
    EXPECT_FALSE(vat.qzfindTopHorline(hor, ver, 1299, top));

    // The whole search rectifies the frame to 1280 x 720 for an upright page only.
    for (int direct : {0, 1}) {
        CloudVAT v = Finder(2000, 1200, 1, direct);
        v.m_image.Init(2000, 1200, 8, 300);
        std::vector<LIINE_INFO> h2, v2;
        FrameLines(Frame{300, 200, 1700, 900}, h2, v2);
        CRawImage out;
        libIPLayout::CAutoLayout layout;
        EXPECT_EQ(v.SelectLinesEx(out, layout, h2, v2, tagRECT{}), direct == 0 ? 1 : 0);
        if (direct == 0) {
            EXPECT_EQ(out.m_nWidth, 1280);
            EXPECT_EQ(out.m_nHeight, 720);
        }
    }
}

TEST(CloudVATFrames, TextColumnsBesideTheFrameGiveTheFirstPair)
{
    // Horizontal layout: text 420..1580; a column of vertical text at each side, each beside a vertical frame
    // line; the pair found moves the text edges to the lines' middles.
    CloudVAT vat = Finder(2000, 1200, 1);
    std::vector<LIINE_INFO> hor, ver{Line(400, 200, 400, 900), Line(1600, 200, 1600, 900), Line(1000, 600, 1000, 700)};
    std::vector<libIPLayout::TextLineInfo> across{TextLine(420, 300, 450, 700, 10), TextLine(1550, 300, 1580, 700, 10)};
    tagRECT text{420, 250, 1580, 850};
    PARALLEL_2LINES pair{};
    bool first = false, second = false;
    ASSERT_EQ(vat.GetFirstParaLine(pair, first, second, across, hor, ver, text), 0);
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
    EXPECT_EQ(text.left, 400);
    EXPECT_EQ(text.right, 1600);
    std::vector<LIINE_INFO> one{Line(400, 200, 400, 900)};
    EXPECT_EQ(vat.GetFirstParaLine(pair, first, second, across, hor, one, text), -4);

    // The frame extent expected from the pair (15 / 32 of 1200 = 562) matches a 560-long side line: it sets the
    // rectangle's top and bottom.
    pair.line1 = Line(400, 300, 400, 860);
    pair.line2 = Line(1600, 100, 1600, 1000);
    vat.GetSecondParaLine(pair, pair, first, second, across, hor, ver, text);
    EXPECT_EQ(text.top, 300);
    EXPECT_EQ(text.bottom, 860);
}

TEST(CloudVATFrames, TheExpandedTextRectangleSnapsToLinesOrIsCutOut)
{
    // Horizontal layout, pair 400 / 1600 (D = 1200, margin 96), text 410..1590 x 300..800.
    struct Case
    {
        const char* what;
        bool withPair; // a pair of horizontal lines 2D / 3 = 800 apart
        int direct;
        int answer;
        int outW, outH;
    };
    const Case cases[] = {
        {"four lines: rectified", true, 0, 1, 1280, 720},
        {"no pair, upright: the top is rebuilt", false, 0, 0, 1240, 800},
        {"no pair, upside down: the bottom is rebuilt", false, 2, 0, 1240, 800},
    };
    for (const Case& c : cases) {
        CloudVAT vat = Finder(2000, 1200, 1, c.direct);
        vat.m_image.Init(2000, 1200, 8, 300);
        std::vector<LIINE_INFO> ver{Line(380, 150, 380, 1000), Line(1620, 150, 1620, 1000)};
        std::vector<LIINE_INFO> hor;
        if (c.withPair)
            hor = {Line(380, 150, 1620, 150), Line(380, 950, 1620, 950)};
        PARALLEL_2LINES pair{Line(400, 200, 400, 900), Line(1600, 200, 1600, 900), 0};
        tagRECT text{410, 300, 1590, 800};
        CRawImage out;
        EXPECT_EQ(vat.ExpFirstParaLine(out, pair, true, true, {}, hor, ver, text), c.answer) << c.what;
        EXPECT_EQ(out.m_nWidth, c.outW) << c.what;
        EXPECT_EQ(out.m_nHeight, c.outH) << c.what;
        // The side edges snapped to the frame lines within the margin: the smaller x on the left, larger on the
        // right.
        EXPECT_EQ(text.left, 380) << c.what;
        EXPECT_EQ(text.right, 1620) << c.what;
        if (!c.withPair && c.direct == 0) {
            EXPECT_EQ(text.top, 0);
        }
        if (!c.withPair && c.direct == 2) {
            EXPECT_EQ(text.bottom, 300 + 800);
        }
    }
}

} // namespace
