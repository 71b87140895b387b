// The passport-page and organisation-certificate crops: the page placed from its machine-readable line, sides
// restored to the text, the choice between text region and frame rectangle, the certificate's line snapping, and
// whole drawn pages.
#include "AutoCropFixtures.h"
#include "MatImage.h"
#include "cardcrop/AutoCrop.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <vector>

namespace {

using namespace croptest;

struct Page : CAutoCrop
{
    Page(int w = 1400, int h = 1000)
    {
        m_nImgWidth = w;
        m_nImgHeight = h;
    }
};

void ExpectRect(const tagRECT& got, const tagRECT& want, const char* what)
{
    EXPECT_EQ(got.left, want.left) << what;
    EXPECT_EQ(got.top, want.top) << what;
    EXPECT_EQ(got.right, want.right) << what;
    EXPECT_EQ(got.bottom, want.bottom) << what;
}

TEST(AutoCropPassportSteps, IntersectionAndSideRestoring)
{
    Page page;
    EXPECT_TRUE(page.BeIntersection({0, 0, 10, 10}, {10, 10, 20, 20})); // touching corners meet
    EXPECT_FALSE(page.BeIntersection({0, 0, 10, 10}, {11, 0, 20, 10}));
    EXPECT_TRUE(page.BeIntersection({0, 0, 100, 100}, {10, 10, 20, 20}));

    const tagRECT outer{100, 100, 1100, 900};
    const tagRECT box{200, 200, 1000, 800};
    // n rectangles in the strip above the box (and as many below, left and right).
    auto strips = [](int n) {
        std::vector<tagRECT> r;
        for (int i = 0; i < n; ++i) {
            r.push_back({300 + 100 * i, 150, 380 + 100 * i, 180}); // top strip
            r.push_back({300 + 100 * i, 820, 380 + 100 * i, 850}); // bottom strip
        }
        return r;
    };
    struct Case
    {
        int n, which;
        tagRECT outer;
        tagRECT expect;
    } cases[] = {
        {4, 0, outer, box},                               // four are not enough
        {5, 0, outer, {200, 95, 1000, 905}},              // top and bottom; no text in the side strips
        {5, 1, outer, {200, 95, 1000, 800}},              // only the top
        {5, 3, outer, {200, 200, 1000, 905}},             // only the bottom
        {5, 1, {100, 3, 1100, 998}, {200, 0, 1000, 800}}, // beyond the image's top: 0
        {5, 3, {100, 3, 1100, 998}, {200, 200, 1000, 1000}},
    };
    for (const Case& c : cases) {
        std::vector<tagRECT> rects = strips(c.n);
        tagRECT b = box;
        page.ResizeSide(rects, c.outer, b, true, c.which);
        ExpectRect(b, c.expect, "side");
    }
}

// Text region or frame rectangle, and the text's sides moving out to the frame's where little text lies between.
TEST(AutoCropPassportSteps, TextOrFrame)
{
    Page page;
    const tagRECT L{100, 100, 1100, 900}; // 800 000
    std::vector<tagRECT> none;
    tagRECT region{};
    page.CalBSRegion(none, {100, 100, 900, 900}, L, region); // exactly 80 %: the frame
    ExpectRect(region, L, "80 %");
    page.CalBSRegion(none, {100, 100, 901, 900}, L, region); // more, no text between: every side the frame's
    ExpectRect(region, L, "no text between");

    const tagRECT T{150, 150, 1050, 850};
    struct Case
    {
        bool hor;
        int inTop, inLeft;
        tagRECT expect;
    } cases[] = {
        {true, 2, 4, {100, 100, 1100, 900}}, // 2 < 3 and 4 < 5: the frame's top and left
        {true, 3, 5, {150, 150, 1100, 900}}, // enough text: the text's
        {false, 4, 2, {100, 100, 1100, 900}},
        {false, 5, 3, {150, 150, 1100, 900}},
    };
    for (const Case& c : cases) {
        std::vector<tagRECT> rects;
        for (int i = 0; i < c.inTop; ++i)
            rects.push_back({400 + 60 * i, 110, 440 + 60 * i, 130});
        for (int i = 0; i < c.inLeft; ++i)
            rects.push_back({110, 400 + 60 * i, 130, 440 + 60 * i});
        page.m_bHorText = c.hor;
        page.ResizeByTextLine(rects, T, L, region);
        ExpectRect(region, c.expect, c.hor ? "level" : "upright");
    }
}

// The certificate's refinement: the top placed by mid(upper end, +10, t - 5); a long enough line in the upper
// half that is not over half the width is neither top nor bottom; side lines extend the top and bottom.
TEST(AutoCropOrganizationSteps, Refinement)
{
    CRawImage binary = Blank(1400, 1000);
    std::vector<tagRECT> rects;
    {
        Page page;
        page.m_fAngle = 0.01f;
        tagRECT R{200, 120, 1200, 820};
        std::vector<LIINE_INFO> h = {HLine(250, 1150, 100), HLine(250, 1150, 830)};
        std::vector<LIINE_INFO> v = {VLine(190, 130, 810), VLine(1210, 130, 810)};
        page.AccurateCropOrganization(binary, rects, R, h, v, true, 0, 1);
        ASSERT_EQ(page.m_vecRegion.size(), 1u);
        // top mid(100, 110, 115); bottom mid(830, 825, 825); left mid(190, 200, 195); right mid(1210, 1200, 1205)
        ExpectRect(page.m_vecRegion[0], {195, 110, 1205, 825}, "four lines");
        EXPECT_EQ(page.m_vecDirect[0], 0);
        EXPECT_FLOAT_EQ(page.m_vecAngle[0], 0.01f);
    }
    {
        Page page;
        tagRECT R{200, 120, 1200, 820};
        std::vector<LIINE_INFO> h = {HLine(400, 800, 300)}; // 400 long: over w/3, not over w/2
        std::vector<LIINE_INFO> v;
        page.AccurateCropOrganization(binary, rects, R, h, v, true, 1, 1);
        ExpectRect(page.m_vecRegion[0], R, "short line");
    }
    {
        // Only a left line: mid(210, 220, 195) for the left, its ends within t - 5 and b + 5 for top and bottom.
        Page page;
        tagRECT R{200, 120, 1200, 820};
        std::vector<LIINE_INFO> h;
        std::vector<LIINE_INFO> v = {VLine(210, 60, 900)};
        page.AccurateCropOrganization(binary, rects, R, h, v, true, 0, 0);
        ExpectRect(page.m_vecRegion[0], {210, 115, 1200, 825}, "left line only");
    }
    {
        // Top and bottom lines start 100 apart and the left line lies inward of both: the left edge goes to
        // the text region, which lies between their starts.
        Page page;
        tagRECT R{200, 120, 1200, 820};
        std::vector<LIINE_INFO> h = {HLine(150, 1150, 110), HLine(250, 1150, 830)};
        std::vector<LIINE_INFO> v = {VLine(290, 130, 810)};
        page.AccurateCropOrganization(binary, rects, R, h, v, true, 0, 0);
        EXPECT_EQ(page.m_vecRegion[0].left, 195);
    }
}

// A machine-readable key line of 44 boxes 14 x 20 whose rectangle is M.
void SetKey(CAutoCrop& crop, const tagRECT& M)
{
    crop.m_vecIDRects.assign(1, M);
    for (int i = 0; i < 44; ++i)
        crop.m_vecIDRects.push_back({M.left + 20 * i, M.top, M.left + 20 * i + 14, M.bottom});
}

// s = 40, P = 909: the page 909 along the line and 640 across, the line at its bottom when upright.
TEST(AutoCropPassportSteps, PlacementFromTheLine)
{
    struct Case
    {
        tagRECT M, R;
        int direct;
        tagRECT expect;
    } cases[] = {
        {{100, 800, 1000, 820}, {100, 200, 1000, 820}, 1, {57, 231, 1065, 871}},
        {{400, 180, 1300, 200}, {400, 180, 1300, 800}, 3, {335, 122, 1300, 762}},
    };
    for (const Case& c : cases) {
        Page page;
        SetKey(page, c.M);
        tagRECT box = c.R;
        int direct = 0;
        float angle = 1.0f;
        page.ResizeRegionByJiduma(true, box, direct, angle);
        EXPECT_EQ(direct, c.direct);
        ExpectRect(box, c.expect, "placement");
        EXPECT_NEAR(angle, 0.0f, 1e-6);
    }
    // Vertical text: the line at the right gives 4, at the left 2.
    Page upright;
    upright.m_vecIDRects.assign(1, tagRECT{900, 100, 920, 1000});
    for (int i = 0; i < 44; ++i)
        upright.m_vecIDRects.push_back({900, 100 + 20 * i, 920, 114 + 20 * i});
    tagRECT box{300, 100, 920, 1000};
    int direct = 0;
    float angle = 0.0f;
    upright.ResizeRegionByJiduma(false, box, direct, angle);
    EXPECT_EQ(direct, 4);
    EXPECT_EQ(box.right, 920 + 58);
    box = {900, 100, 1300, 1000};
    upright.ResizeRegionByJiduma(false, box, direct, angle);
    EXPECT_EQ(direct, 2);
}

// Snapping after the placement, and only the side away from the line tested against the text.
TEST(AutoCropPassportSteps, RefinementWithTheLine)
{
    CRawImage binary = Blank(1400, 1000);
    Page page;
    const tagRECT M{100, 800, 1000, 820};
    SetKey(page, M);
    std::vector<tagRECT> rects;
    for (int i = 0; i < 5; ++i) {
        rects.push_back({200 + 100 * i, 240, 260 + 100 * i, 255}); // between the placed top 231 and the line at 260
        rects.push_back({200 + 100 * i, 852, 260 + 100 * i, 860}); // between the line at 850 and the placed 871
    }
    std::vector<LIINE_INFO> h = {HLine(100, 1000, 260), HLine(80, 1050, 850)};
    std::vector<LIINE_INFO> v;
    tagRECT R{100, 200, 1000, 820};
    page.AccurateCropPassport(binary, rects, R, h, v, true, 0, 1);
    ASSERT_EQ(page.m_vecRegion.size(), 1u);
    EXPECT_EQ(page.m_vecDirect[0], 1);
    EXPECT_EQ(page.m_vecRegion[0].top, 226);    // snapped to 260, restored over the text to 231 - 5
    EXPECT_EQ(page.m_vecRegion[0].bottom, 850); // snapped; the bottom is not tested
    EXPECT_EQ(page.m_vecRegion[0].left, 57);
    EXPECT_EQ(page.m_vecRegion[0].right, 1065);
}

// Without the line: a level-text region taller than wide becomes 88 / 125 of its width tall, from its bottom,
// before the driving-licence refinement.
TEST(AutoCropPassportSteps, NoLineFallsToTheLicenceRefinement)
{
    CRawImage binary = Blank(1400, 1000);
    Page page;
    std::vector<tagRECT> rects;
    tagRECT R{400, 50, 900, 950}; // 500 x 900: the top goes to 950 - 352 = 598
    std::vector<LIINE_INFO> h = {HLine(400, 900, 598), HLine(400, 900, 950)};
    std::vector<LIINE_INFO> v = {VLine(400, 598, 950), VLine(900, 598, 950)};
    page.AccurateCropPassport(binary, rects, R, h, v, true, 0, 1);
    ASSERT_EQ(page.m_vecRegion.size(), 1u);
    ExpectRect(page.m_vecRegion[0], {400, 598, 900, 950}, "fallback");
    EXPECT_EQ(page.m_vecDirect[0], 0);
}

// A drawn TD3 page: text above two 44-character machine-readable lines; upright direction 1, turned 3.
TEST(AutoCropPassport, DrawnPages)
{
    for (bool turned : {false, true}) {
        cv::Mat grey(1100, 1400, CV_8UC1, cv::Scalar(255));
        // Characters 14 x 22, s = 44: the page 1000 x 704 around the lower line (bottom at 900).
        const cv::Rect page(202, 252, 994, 704);
        cv::rectangle(grey, page, cv::Scalar(150), 2);
        for (int r = 0; r < 5; ++r)
            DrawBlocks(grey, 560, 330 + 70 * r, 12, 24, 28, 10);
        DrawBlocks(grey, 250, 838, 44, 14, 22, 6);
        DrawBlocks(grey, 250, 878, 44, 14, 22, 6);
        cv::Rect truth = page;
        if (turned) {
            cv::rotate(grey, grey, cv::ROTATE_180);
            truth = cv::Rect(1400 - page.br().x, 1100 - page.br().y, page.width, page.height);
        }
        CRawImage image = matimage::FromMat(grey);
        CAutoCrop crop;
        EXPECT_EQ(crop.AutoCrop(image, 5), 1);
        ASSERT_EQ(crop.m_vecRegion.size(), 1u);
        tagRECT key;
        EXPECT_TRUE(crop.GetIDRegion(key));
        EXPECT_EQ(crop.m_vecDirect[0], turned ? 3 : 1);
        EXPECT_GT(IoU(crop.m_vecRegion[0], truth), 0.9) << turned;
    }
}

// A frame-line source whose frame rectangle is fixed.
class FrameRect : public FixedLines
{
public:
    tagRECT frame{};
    void qzGetBusinessCardRegion(std::vector<LIINE_INFO>& hl, std::vector<LIINE_INFO>& vl, int, tagRECT& rect) override
    {
        if (!hl.empty() && !vl.empty())
            rect = frame;
    }
};

// A certificate in a ruled frame: the frame rectangle is the region, the frame lines its sides.
TEST(AutoCropOrganization, FramedCertificate)
{
    cv::Mat grey(1000, 1400, CV_8UC1, cv::Scalar(255));
    const cv::Rect frame(150, 120, 1100, 760);
    cv::rectangle(grey, frame, cv::Scalar(60), 3);
    for (int r = 0; r < 6; ++r)
        DrawBlocks(grey, 400, 250 + 80 * r, 14, 26, 30, 12);
    CRawImage image = matimage::FromMat(grey);
    FrameRect lines;
    lines.frame = {150, 120, 1250, 880};
    lines.h = {HLine(150, 1250, 120), HLine(150, 1250, 880)};
    lines.v = {VLine(150, 120, 880), VLine(1250, 120, 880)};
    CAutoCrop crop;
    crop.SetLineSource(&lines);
    EXPECT_EQ(crop.AutoCrop(image, 6), 1);
    ASSERT_EQ(crop.m_vecRegion.size(), 1u);
    EXPECT_EQ(crop.m_vecDirect[0], 0);
    EXPECT_GT(IoU(crop.m_vecRegion[0], frame), 0.95);

    // No frame lines: the whole photo is the frame and stays the region.
    CAutoCrop bare;
    EXPECT_EQ(bare.AutoCrop(image, 6), 1);
    ASSERT_EQ(bare.m_vecRegion.size(), 1u);
    ExpectRect(bare.m_vecRegion[0], {0, 0, 1400, 1000}, "bare");
}

} // namespace
