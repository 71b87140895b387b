// The cloud identity-card cropper: edge choice and the number-line check, corners with the photo enlarged, the
// cut-and-turn fallback, whole drawn photos (one front, front and back) rectified against OpenCV's warp at a
// non-square output size, and the whole call with its side check on generated photos.
#include "cardcrop/CloudPTIDCard.h"
#include "AutoCropFixtures.h"
#include "CardFixtures.h"
#include "GlyphFixtures.h"
#include "MatImage.h"
#include "StillPhoto.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <vector>

namespace {

using namespace croptest;

IDCardInfo Info(tagRECT r, int direct = 0, int side = kIDCardFront)
{
    IDCardInfo i;
    i.rect = r;
    i.direct = direct;
    i.side = side;
    return i;
}

TEST(CloudPTIDCardSteps, EdgeLineChoice)
{
    const IDCardInfo info = Info({100, 100, 956, 640}); // 856 x 540
    struct Case
    {
        std::vector<LIINE_INFO> lines;
        int edge;
        std::vector<int> order; // x (edges 1, 2) or y (3, 4) of the lines kept, best first
    } cases[] = {
        {{VLine(110, 100, 640), VLine(95, 300, 390)}, 1, {110}},       // 90 long: six times is not over 540
        {{VLine(390, 100, 640), VLine(110, 150, 600)}, 1, {110}},      // 290 from the edge: beyond a third of 856
        {{VLine(300, 100, 640), VLine(105, 150, 600)}, 1, {300, 105}}, // longer first
        {{VLine(950, 120, 620), VLine(940, 120, 620)}, 2, {950, 940}},
        {{HLine(100, 956, 110), HLine(100, 240, 105)}, 3, {110}}, // 140 long: six times is not over 856
        {{HLine(100, 956, 830)}, 4, {}},                          // 190 below: beyond a third of 540
    };
    for (const Case& c : cases) {
        std::vector<LIINE_INFO> lines = c.lines;
        EXPECT_EQ(CloudPTIDCard::SelectSingleLine(lines, info, c.edge), !c.order.empty()) << c.edge;
        ASSERT_EQ(lines.size(), c.order.size()) << c.edge;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(c.edge <= 2 ? lines[i].ptStart.x : lines[i].ptStart.y, c.order[i]);
            EXPECT_EQ(lines[i].nAux2, 0);
        }
    }
    // Score: 40 x length + 60 x (w - d) / w.
    std::vector<LIINE_INFO> one = {VLine(110, 100, 640)};
    CloudPTIDCard::SelectSingleLine(one, info, 1);
    EXPECT_EQ(one[0].nAux1, static_cast<int>(40.0 * 540 + 60.0 * (856 - 10) / 856));
    std::vector<LIINE_INFO> none;
    EXPECT_FALSE(CloudPTIDCard::SelectSingleLine(none, info, 1));
    std::vector<LIINE_INFO> lines = {VLine(110, 100, 640)};
    EXPECT_FALSE(CloudPTIDCard::SelectSingleLine(lines, Info({0, 0, 0, 0}), 1));
}

// The edges must leave the number line inside on the two sides the direction puts it near.
TEST(CloudPTIDCardSteps, NumberLineInside)
{
    const tagRECT N{400, 500, 800, 530};
    const LIINE_INFO left = VLine(100, 100, 600), right = VLine(900, 100, 600);
    const LIINE_INFO top = HLine(100, 900, 100), bottom = HLine(100, 900, 600);
    const LIINE_INFO inLeft = VLine(450, 100, 600), inRight = VLine(700, 100, 600);
    const LIINE_INFO inTop = HLine(100, 900, 510), inBottom = HLine(100, 900, 520);
    struct Case
    {
        int direct;
        LIINE_INFO l, t, r, b;
        int expect;
    } cases[] = {
        {0, left, top, right, bottom, 0},
        {0, left, top, right, inBottom, 1},
        {0, left, top, inRight, bottom, 1},
        {0, inLeft, inTop, right, bottom, 0}, // only the right and bottom count upright
        {1, inLeft, top, right, bottom, 1},
        {1, left, inTop, inRight, bottom, 0},
        {2, left, inTop, right, bottom, 1},
        {2, left, top, inRight, inBottom, 0},
        {3, left, top, inRight, bottom, 1},
        {3, inLeft, top, right, inBottom, 0},
    };
    for (const Case& c : cases) {
        CloudPTIDCard card;
        card.m_cardInfo = Info({0, 0, 1000, 700}, c.direct);
        card.m_rcIDRegion = N;
        EXPECT_EQ(card.FilterSingleLine(c.l, c.t, c.r, c.b), c.expect) << c.direct;
        card.m_cardInfo.side = kIDCardBack; // the back has no number line
        EXPECT_EQ(card.FilterSingleLine(c.l, c.t, c.r, c.b), 0);
        card.m_cardInfo.side = kIDCardFront;
        card.m_rcIDRegion = tagRECT{0, 0, 0, 0};
        EXPECT_EQ(card.FilterSingleLine(c.l, c.t, c.r, c.b), 0);
    }
}

TEST(CloudPTIDCardSteps, BandsCornersAndPadding)
{
    CloudPTIDCard card;
    card.m_nSrcWidth = 1000;
    card.m_nSrcHeight = 700;
    EXPECT_TRUE(card.SetMinMaxROIRegion({50, 40, 950, 640}, 0, 0));
    EXPECT_EQ(card.m_rcInnerROI.left, 140);
    EXPECT_EQ(card.m_rcInnerROI.bottom, 580);
    EXPECT_EQ(card.m_rcOuterROI.left, 0);
    EXPECT_EQ(card.m_rcOuterROI.top, 0);
    EXPECT_EQ(card.m_rcOuterROI.right, 999);
    EXPECT_EQ(card.m_rcOuterROI.bottom, 699);
    EXPECT_FALSE(card.SetMinMaxROIRegion({50, 40, 0, 640}, 0, 0));
    EXPECT_FALSE(card.SetMinMaxROIRegion({50, 40, 950, 640}, 2, 0));
    EXPECT_FALSE(card.SetMinMaxROIRegion({50, 40, 950, 640}, 0, 4));

    // A top-left corner 5 left of the photo: a white margin of 7, every corner 7 to the right.
    cv::Mat grey(700, 1000, CV_8UC1, cv::Scalar(80));
    CRawImage image = matimage::FromMat(grey);
    std::vector<tagPOINT> corners;
    bool expanded = false;
    // Crossings round by adding a half and truncating: the left edge from (-6, 100) to (-5, 600) gives the
    // top-left corner at x -5 and the bottom-left one at -4.
    LIINE_INFO left = VLine(-6, 100, 600);
    left.ptEnd.x = -5;
    card.m_cardInfo = Info({0, 100, 900, 600});
    ASSERT_EQ(card.ConfirmCorners(&image, corners, expanded, left, HLine(0, 900, 100), VLine(900, 100, 600),
                                  HLine(0, 900, 600)),
              0);
    EXPECT_TRUE(expanded);
    EXPECT_EQ(image.m_nWidth, 1007);
    EXPECT_EQ(image.m_nHeight, 700);
    EXPECT_EQ(matimage::ToMat(image).at<uchar>(300, 3), 255);
    EXPECT_EQ(matimage::ToMat(image).at<uchar>(300, 7), 80);
    ASSERT_EQ(corners.size(), 4u);
    EXPECT_EQ(corners[0].x, 2); // -5 + 7
    EXPECT_EQ(corners[2].x, 3); // -4 + 7
    EXPECT_EQ(corners[0].y, 100);
    EXPECT_EQ(corners[1].x, 907);

    // Corners in the card's order by direction.
    struct Order
    {
        int direct;
        std::vector<tagPOINT> expect;
    } orders[] = {{0, {{100, 50}, {500, 50}, {100, 350}, {500, 350}}},
                  {1, {{500, 50}, {500, 350}, {100, 50}, {100, 350}}},
                  {2, {{500, 350}, {100, 350}, {500, 50}, {100, 50}}},
                  {3, {{100, 350}, {100, 50}, {500, 350}, {500, 50}}}};
    for (const Order& o : orders) {
        CRawImage p = matimage::FromMat(grey);
        card.m_cardInfo.direct = o.direct;
        ASSERT_EQ(card.ConfirmCorners(&p, corners, expanded, VLine(100, 0, 400), HLine(0, 600, 50), VLine(500, 0, 400),
                                      HLine(0, 600, 350)),
                  0);
        EXPECT_FALSE(expanded);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(corners[i].x, o.expect[i].x) << o.direct << " " << i;
            EXPECT_EQ(corners[i].y, o.expect[i].y) << o.direct << " " << i;
        }
    }

    // Near-parallel top and bottom edges cross far away: the padding is refused (nothing large allocated).
    CRawImage p = matimage::FromMat(grey);
    LIINE_INFO t = HLine(0, 1000, 100), b = HLine(0, 1000, 600);
    t.ptEnd.y = 101;
    b.ptEnd.y = 599;
    EXPECT_EQ(card.ConfirmCorners(&p, corners, expanded, VLine(2000000, 0, 700), t, VLine(3000000, 0, 700), b), -128);
    EXPECT_EQ(p.m_nWidth, 1000);
    CRawImage empty;
    EXPECT_EQ(card.ConfirmCorners(&empty, corners, expanded, t, t, t, t), -1);
}

TEST(CloudPTIDCardSteps, CardSideAndDirections)
{
    CloudPTIDCard card;
    struct Case
    {
        int regions;
        bool back;
        int code, side;
    } cases[] = {{1, false, 0, 0}, {1, true, 0, 1},    {2, true, 0, 2},
                 {2, false, 0, 0}, {0, false, -5, -1}, {3, true, -5, -1}};
    for (const Case& c : cases) {
        card.m_nSide = -1;
        card.m_nRegionCount = c.regions;
        card.m_bBackFound = c.back;
        EXPECT_EQ(card.GetCardSide(), c.code) << c.regions << c.back;
        EXPECT_EQ(card.m_nSide, c.side);
    }
    for (int code = 1; code <= 4; ++code)
        EXPECT_EQ(card.CardDirectTran(code, false), code - 1);
    EXPECT_FALSE(card.Process(1, nullptr, 400, 640));
    CRawImage empty;
    EXPECT_FALSE(card.Process(0, &empty, 400, 640));
    EXPECT_EQ(card.m_nOutWidth, 640); // Process takes (height, width)
    EXPECT_EQ(card.m_nOutHeight, 400);
    std::vector<CRawImage> out(3);
    EXPECT_EQ(card.GetPTResult(out), 0);
    EXPECT_TRUE(out.empty());
}

cv::Mat Warp(const cv::Mat& grey, const cv::Rect& r, int w, int h)
{
    const cv::Point2f src[4] = {{float(r.x), float(r.y)},
                                {float(r.br().x), float(r.y)},
                                {float(r.x), float(r.br().y)},
                                {float(r.br().x), float(r.br().y)}};
    const cv::Point2f dst[4] = {{0, 0}, {float(w - 1), 0}, {0, float(h - 1)}, {float(w - 1), float(h - 1)}};
    cv::Mat out;
    cv::warpPerspective(grey, out, cv::getPerspectiveTransform(src, dst), cv::Size(w, h));
    return out;
}

double MeanDiff(const CRawImage& a, const cv::Mat& b)
{
    cv::Mat diff;
    cv::absdiff(matimage::ToMat(a), b, diff);
    return cv::mean(diff)[0];
}

void AddEdges(FixedLines& lines, const cv::Rect& r)
{
    lines.edges[0].push_back(VLine(r.x, r.y, r.br().y));
    lines.edges[1].push_back(HLine(r.x, r.br().x, r.y));
    lines.edges[2].push_back(VLine(r.br().x, r.y, r.br().y));
    lines.edges[3].push_back(HLine(r.x, r.br().x, r.br().y));
}

// The corner search of Process (the whole call with its side check is tested further down) with the
// output size as Process stores it from (height, width).
int Crop(CloudPTIDCard& cropper, CRawImage& image, int outHeight, int outWidth)
{
    cropper.m_nOutWidth = outWidth;
    cropper.m_nOutHeight = outHeight;
    cropper.Init(&image);
    return cropper.FindCorners();
}

// One drawn front: rectified to 640 x 400. With a bottom edge above the number line the edge search refuses and
// the region is cut, turned and scaled to the same size.
TEST(CloudPTIDCard, DrawnFront)
{
    cv::Mat grey(900, 1200, CV_8UC1, cv::Scalar(255));
    DrawFront(grey, 170, 180);
    const cv::Rect card(170, 180, 856, 540);
    FixedLines lines;
    AddEdges(lines, card);
    CRawImage image = matimage::FromMat(grey);
    CloudPTIDCard cropper;
    cropper.SetLineSource(&lines);
    EXPECT_EQ(Crop(cropper, image, 400, 640), 0);
    ASSERT_EQ(cropper.m_vecResult.size(), 1u);
    EXPECT_EQ(cropper.m_nSide, 0);
    EXPECT_EQ(cropper.m_cardInfo.direct, 0);
    EXPECT_FALSE(cropper.m_rcIDRegion.right == 0);
    const CRawImage& out = cropper.m_vecResult[0];
    ASSERT_EQ(out.m_nWidth, 640);
    ASSERT_EQ(out.m_nHeight, 400);
    EXPECT_LT(MeanDiff(out, Warp(grey, card, 640, 400)), 8.0);

    lines.edges[3] = {HLine(170, 1026, 600)};
    CRawImage again = matimage::FromMat(grey);
    CloudPTIDCard fallback;
    fallback.SetLineSource(&lines);
    EXPECT_EQ(Crop(fallback, again, 400, 640), 0);
    ASSERT_EQ(fallback.m_vecResult.size(), 1u);
    EXPECT_EQ(fallback.m_vecResult[0].m_nWidth, 640);
    EXPECT_EQ(fallback.m_vecResult[0].m_nHeight, 400);
    CRawImage third = matimage::FromMat(grey);
    EXPECT_EQ(fallback.ObverseSideFindCornersProcess(&third), -7);
}

// Front and back side by side: two results, the front first, each rectified from its own edges.
TEST(CloudPTIDCard, DrawnFrontAndBack)
{
    cv::Mat grey(800, 1900, CV_8UC1, cv::Scalar(255));
    DrawPairFront(grey, 40, 130);
    DrawBack(grey, 1000, 130);
    const cv::Rect front(40, 130, 856, 540), back(1000, 130, 856, 540);
    FixedLines lines;
    AddEdges(lines, front);
    AddEdges(lines, back);
    CRawImage image = matimage::FromMat(grey);
    CloudPTIDCard cropper;
    cropper.SetLineSource(&lines);
    EXPECT_EQ(Crop(cropper, image, 400, 640), 0);
    EXPECT_EQ(cropper.m_nSide, 2);
    ASSERT_EQ(cropper.m_vecResult.size(), 2u);
    EXPECT_LT(MeanDiff(cropper.m_vecResult[0], Warp(grey, front, 640, 400)), 8.0);
    EXPECT_LT(MeanDiff(cropper.m_vecResult[1], Warp(grey, back, 640, 400)), 8.0);
}

// The whole call with each card's four edges from a fake detector: generated photos of a front and of a back, and
// the drawn front and back side by side (which the crop finds as two). The side check reads the first result
// through the service's recogniser: the template recogniser reads the generated sides, a scripted engine that reads
// every character as a digit confirms the drawn front (side 4 wants 14 digits); an engine that reads nothing makes
// both checks fail with a negative code and one that reads only a non-key letter makes both refuse (0): neither is
// a pass, whichever sides were cropped.
class CloudPTIDCardProcess : public cardtest::GlyphTest
{
protected:
    void SetUp() override
    {
        cardtest::GlyphTest::SetUp();
        m_glyphs = CIPRecog::m_pEngine;
    }

    enum class Engine { kGlyphs, kDigits, kReadsNothing, kReadsNoKey };
    template <uint16_t Code>
    static int ReadAs(OCR_REGION*, OCR_RESULT* r)
    {
        for (int i = 0; i < kQuelbyCandidates; ++i) {
            r->wCode[i] = Code;
            r->wDistance[i] = static_cast<uint16_t>(100 + 1000 * i);
        }
        return 0;
    }
    void Use(Engine e)
    {
        auto init = [](int, int, char*) { return 0; };
        auto param = [](int, int, int, int) { return 0; };
        static const CIPRecog::EngineEntries digits = {init, param, &ReadAs<u'1'>};
        static const CIPRecog::EngineEntries noKey = {init, param, &ReadAs<u'A'>};
        static const CIPRecog::EngineEntries nothing = {init, param, [](OCR_REGION*, OCR_RESULT*) { return 3; }};
        const CIPRecog::EngineEntries* const table[] = {m_glyphs, &digits, &nothing, &noKey};
        CIPRecog::m_pEngine = table[static_cast<int>(e)];
        CIPRecog::m_bInit = false;
    }

    const CIPRecog::EngineEntries* m_glyphs = nullptr;
};

TEST_F(CloudPTIDCardProcess, SideCheckPassesOnlyOnAConfirmation)
{
    using cardgen::StillKind;
    cv::Mat pair(800, 1900, CV_8UC1, cv::Scalar(255));
    DrawPairFront(pair, 40, 130);
    DrawBack(pair, 1000, 130);
    struct Case
    {
        const char* what;
        StillKind kind; // kIDPair: the drawn pair
        Engine engine;
        int side; // m_nSide after the corner search
        bool pass;
    } cases[] = {
        {"front, read", StillKind::kIDFront, Engine::kGlyphs, 0, true},
        {"back, read", StillKind::kIDBack, Engine::kGlyphs, 1, true},
        {"front, nothing read", StillKind::kIDFront, Engine::kReadsNothing, 0, false},
        {"back, no key read", StillKind::kIDBack, Engine::kReadsNoKey, 1, false},
        {"pair, digits read", StillKind::kIDPair, Engine::kDigits, 2, true},
        {"pair, nothing read", StillKind::kIDPair, Engine::kReadsNothing, 2, false},
        {"pair, no key read", StillKind::kIDPair, Engine::kReadsNoKey, 2, false},
    };
    for (const Case& c : cases) {
        FixedLines lines;
        CRawImage image;
        if (c.kind == StillKind::kIDPair) {
            AddEdges(lines, cv::Rect(40, 130, 856, 540));
            AddEdges(lines, cv::Rect(1000, 130, 856, 540));
            image = matimage::FromMat(pair);
        } else {
            cardgen::StillOptions o;
            o.kind = c.kind;
            o.photo = {1600, 1200};
            const cardgen::StillPhoto photo = cardgen::MakeStillPhoto(o);
            for (const cardgen::StillTruth& t : photo.docs)
                AddEdges(lines, t.box);
            image = matimage::FromMat(photo.image);
        }
        Use(c.engine);
        CloudPTIDCard cropper;
        cropper.SetLineSource(&lines);
        EXPECT_EQ(cropper.Process(0, &image, 540, 856), c.pass) << c.what;
        EXPECT_EQ(cropper.m_nSide, c.side) << c.what;
        std::vector<CRawImage> out;
        EXPECT_EQ(cropper.GetPTResult(out), c.side == 2 ? 2 : 1) << c.what;
        for (const CRawImage& r : out) {
            EXPECT_EQ(r.m_nWidth, 856) << c.what;
            EXPECT_EQ(r.m_nHeight, 540) << c.what;
        }
    }
}

// The cut-and-turn fallback through the whole call: a bottom edge above the number line refuses the edges, the
// region is cut and scaled to the caller's size, and the side check confirms it.
TEST_F(CloudPTIDCardProcess, FallbackCropAtTheCallersSize)
{
    cardgen::StillOptions o;
    o.photo = {1600, 1200};
    const cardgen::StillPhoto photo = cardgen::MakeStillPhoto(o);
    const cv::Rect card = photo.docs.at(0).box;
    FixedLines lines;
    AddEdges(lines, card);
    lines.edges[3] = {HLine(card.x, card.br().x, card.y + card.height / 2)};
    for (const cv::Size size : {cv::Size(856, 540), cv::Size(1008, 638)}) {
        CRawImage image = matimage::FromMat(photo.image);
        CloudPTIDCard cropper;
        cropper.SetLineSource(&lines);
        EXPECT_TRUE(cropper.Process(0, &image, size.height, size.width)) << size.width;
        ASSERT_EQ(cropper.m_vecResult.size(), 1u);
        EXPECT_EQ(cropper.m_vecResult[0].m_nWidth, size.width);
        EXPECT_EQ(cropper.m_vecResult[0].m_nHeight, size.height);
        CRawImage again = matimage::FromMat(photo.image);
        cropper.Init(&again);
        EXPECT_EQ(cropper.ObverseSideFindCornersProcess(&again), -7) << size.width;
    }
}

} // namespace
