// The passport-page corner search by the machine-readable zone: zone candidates, direction, page region and
// windows, edge-line scoring and filtering, corner crossing with the photo enlarged, the fallback's scale, and a
// whole drawn page rectified against OpenCV's warp.
#include "AutoCropFixtures.h"
#include "MatImage.h"
#include "cardcrop/AutoCrop.h"
#include "cardcrop/ConfirmIDCardCorners.h"
#include "ipservice/AutoLayout.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace croptest;
using Zone = std::vector<std::vector<tagRECT>>;
using libIPLayout::TextLineInfo;

struct Finder : CConfirmIDCardCorners
{
    Finder(int w = 1400, int h = 1000)
    {
        m_nImgWidth = w;
        m_nImgHeight = h;
    }
};

// A zone entry: rect and n boxes of bw x bh along it.
std::vector<tagRECT> Entry(tagRECT rect, int n, int bw, int bh)
{
    std::vector<tagRECT> e(1, rect);
    for (int i = 0; i < n; ++i)
        e.push_back({rect.left + 20 * i, rect.top, rect.left + 20 * i + bw, rect.top + bh});
    return e;
}

TEST(PassportZone, Candidates)
{
    CRawImage binary = Blank(1400, 1000);
    Finder f;
    // Proportions by height 20: widths 400 (20), 101 (5.05), 360 (18) and so on.
    struct Case
    {
        std::vector<int> widths;
        int boxes;
        std::vector<int> kept; // widths of the candidates left
    } cases[] = {
        {{400, 101, 360}, 44, {400, 360}},
        {{400, 360, 101}, 44, {400, 360}},
        {{400, 200, 240}, 44, {400, 200, 240}},
        {{400}, 35, {}}, // 35 boxes over a blank crop: no components
        {{400}, 30, {}},
        {{100}, 44, {}}, // proportion 5: not elongated
    };
    for (const Case& c : cases) {
        libIPLayout::CAutoLayout layout;
        for (size_t i = 0; i < c.widths.size(); ++i) {
            TextLineInfo line;
            line.rect = {100, 100 + 60 * static_cast<int>(i), 100 + c.widths[i], 120 + 60 * static_cast<int>(i)};
            line.chars.assign(static_cast<size_t>(c.boxes), tagRECT{100, line.rect.top, 110, line.rect.bottom});
            layout.m_vecLines.push_back(line);
        }
        Zone zone;
        EXPECT_EQ(f.GetPassportMRZ(zone, layout, binary), !c.kept.empty());
        ASSERT_EQ(zone.size(), c.kept.size()) << c.widths.size() << " " << c.boxes;
        for (size_t i = 0; i < zone.size(); ++i) {
            EXPECT_EQ(zone[i][0].right - zone[i][0].left, c.kept[i]);
            EXPECT_EQ(zone[i].size(), static_cast<size_t>(c.boxes) + 1);
        }
    }
    Zone zone;
    libIPLayout::CAutoLayout empty;
    EXPECT_FALSE(f.GetPassportMRZ(zone, empty, binary));
}

TEST(PassportZone, OrientationAndDirection)
{
    Finder f;
    const Zone level = {Entry({100, 800, 980, 822}, 44, 14, 22)};
    const Zone upright = {{{1200, 100, 1222, 980}}};
    EXPECT_EQ(f.GetPassportHorOrVer(level), 4);
    EXPECT_EQ(f.GetPassportHorOrVer(upright), 5);
    EXPECT_EQ(f.GetPassportHorOrVer({}), -127);
    EXPECT_EQ(f.GetPassportDirect(level, {100, 200, 900, 700}), 0);   // text above the zone
    EXPECT_EQ(f.GetPassportDirect(level, {100, 830, 900, 990}), 2);   // text below
    EXPECT_EQ(f.GetPassportDirect(upright, {100, 100, 900, 900}), 1); // text to the left
    EXPECT_EQ(f.GetPassportDirect(upright, {1300, 100, 1390, 900}), 3);
    EXPECT_EQ(f.GetPassportDirect({}, {0, 0, 1, 1}), -127);
}

TEST(PassportZone, TextRegion)
{
    Finder f;
    auto line = [](tagRECT r) {
        TextLineInfo l;
        l.rect = r;
        return l;
    };
    // Mean line 300 x 30: a wide line is kept at once, a narrow one beside another line, a lone narrow one not.
    const std::vector<TextLineInfo> lines = {line({100, 100, 600, 130}), line({100, 200, 300, 230}),
                                             line({800, 400, 950, 430}), line({100, 500, 104, 505})};
    tagRECT T{};
    EXPECT_TRUE(f.confirmTextLineRegion(T, lines, 4, true, 30, 300));
    ExpectRect(T, {100, 100, 600, 230}, "neighbours");
    EXPECT_TRUE(f.confirmTextLineRegion(T, lines, 4, false, 30, 300));
    ExpectRect(T, {100, 100, 950, 430}, "all considered");
    EXPECT_FALSE(f.confirmTextLineRegion(T, lines, 6, true, 30, 300));
    EXPECT_FALSE(f.confirmTextLineRegion(T, lines, 4, true, 0, 300));
    EXPECT_FALSE(f.confirmTextLineRegion(T, {}, 4, true, 30, 300));
    // Boxes thinner than a third of the limit are ignored; none left gives 0 and a zero rectangle.
    tagRECT out{1, 1, 1, 1};
    EXPECT_EQ(CConfirmIDCardCorners::confirmTextRegion({{0, 0, 50, 9}}, true, out, 30, 300), 0);
    ExpectRect(out, {0, 0, 0, 0}, "none");
    EXPECT_EQ(CConfirmIDCardCorners::confirmTextRegion({{0, 0, 50, 9}, {10, 10, 60, 20}}, true, out, 30, 300), 1);
    ExpectRect(out, {10, 10, 60, 20}, "thick only");
}

// Characters 14 x 22: PH 704, PW 1000; the page 48 before the zone, 72 after, its bottom 56 below the zone.
TEST(PassportZone, PageRegionAndWindows)
{
    Finder f;
    Zone zone = {Entry({100, 800, 980, 822}, 44, 14, 22)};
    int hMax, wMax, wMean, hMean;
    EXPECT_TRUE(f.CalMRZElem(zone, hMax, wMax, wMean, hMean));
    EXPECT_EQ(hMax, 22);
    EXPECT_EQ(wMean, 14);
    tagRECT R{};
    EXPECT_TRUE(f.CalPassportRegionBaseMRZ(R, zone, 0));
    ExpectRect(R, {52, 174, 1052, 878}, "page d 0");
    tagRECT A{}, B{};
    EXPECT_TRUE(f.CalMinMaxROIBaseTextRegionMRZ(A, B, tagRECT{}, R, zone, 0));
    ExpectRect(A, {128, 328, 952, 800}, "inner");
    ExpectRect(B, {1, 20, 1094, 944}, "outer, clamped");
    EXPECT_FALSE(f.CalPassportRegionBaseMRZ(R, zone, 4));
    Zone none;
    EXPECT_FALSE(f.CalPassportRegionBaseMRZ(R, none, 0));
    EXPECT_FALSE(f.CalMinMaxROIBaseTextRegionMRZ(A, B, tagRECT{}, R, none, 0));

    // Upside down: the page below the zone's upper line; clamped to the photo.
    Zone turned = {Entry({300, 200, 1180, 222}, 44, 14, 22), Entry({300, 240, 1180, 262}, 44, 14, 22)};
    EXPECT_TRUE(f.CalPassportRegionBaseMRZ(R, turned, 2));
    // L the upper line: left 300 - 72, top 200 - 64, right max(228 + 1000, 1180 + 28), bottom 136 + 704.
    ExpectRect(R, {228, 136, 1228, 840}, "page d 2");
}

TEST(PassportEdges, AngleScoreAndFilter)
{
    struct AngleCase
    {
        int angle, edge, expect;
    } angles[] = {{90, 1, 0}, {80, 1, 10}, {100, 2, 10}, {265, 1, 5}, {280, 2, 10},
                  {0, 3, 0},  {175, 3, 5}, {185, 4, 5},  {355, 4, 5}, {90, 3, 90}};
    for (const AngleCase& c : angles) {
        LIINE_INFO l;
        l.nAngle = c.angle;
        EXPECT_EQ(CConfirmIDCardCorners::calLineInterAngle(l, c.edge), c.expect) << c.angle << " " << c.edge;
    }

    // Left edge: R.left 100, A.left 300; a line at 120 scores 48 x 600 + 52 x 180, one at 320 (inside A) half of
    // 48 x 800 - 52 x 20.
    const tagRECT R{100, 100, 1100, 900};
    const tagRECT A{300, 300, 900, 700};
    std::vector<LIINE_INFO> out;
    EXPECT_FALSE(CConfirmIDCardCorners::SelectEdgeLinePassport(out, R, A, {}, 1));
    ASSERT_TRUE(
        CConfirmIDCardCorners::SelectEdgeLinePassport(out, R, A, {VLine(320, 100, 900), VLine(120, 200, 800)}, 1));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].ptStart.x, 120);
    EXPECT_EQ(out[0].nAux1, 48 * 600 + 52 * 180);
    EXPECT_EQ(out[1].nAux1, (48 * 800 - 52 * 20) >> 1);

    // Bottom edge of an upright page: a line on the zone is kept only when it runs with the text, directions
    // compared modulo 180 (the text at 0.5 degrees, the edge reported at 180).
    Finder f;
    const Zone zone = {Entry({100, 800, 980, 822}, 44, 14, 22)};
    struct BottomCase
    {
        int angle;
        double text;
        bool kept;
    } bottoms[] = {{180, 0.5, true}, {0, 179.5, true}, {2, 0.5, true}, {176, 0.5, false}, {185, 0.5, false}};
    for (const BottomCase& c : bottoms) {
        f.m_dTextAngle = c.text;
        LIINE_INFO l = HLine(60, 1040, 815);
        l.nAngle = c.angle;
        l.nAux1 = 100;
        std::vector<LIINE_INFO> lines = {l};
        tagRECT page{52, 174, 1052, 878};
        EXPECT_EQ(f.FilterPassportEdgeLine(lines, zone, {}, 0, 4, &page), c.kept) << c.angle << " " << c.text;
    }
    // Too short for the zone, or for the page: dropped; past the zone: kept whatever its angle.
    std::vector<LIINE_INFO> shortLine = {HLine(100, 180, 870)};
    tagRECT page{52, 174, 1052, 878};
    EXPECT_FALSE(f.FilterPassportEdgeLine(shortLine, zone, {}, 0, 4, &page));
    std::vector<LIINE_INFO> below = {HLine(60, 1040, 875)};
    below[0].nAngle = 30;
    EXPECT_TRUE(f.FilterPassportEdgeLine(below, zone, {}, 0, 4, &page));
    // Zone at the right (d 1): a right edge must lie past the zone.
    const Zone side = {{{1200, 100, 1222, 980}}};
    std::vector<LIINE_INFO> right = {VLine(1210, 100, 990)};
    EXPECT_FALSE(f.FilterPassportEdgeLine(right, side, {}, 1, 2, &page));
}

TEST(PassportEdges, TextBesideALine)
{
    auto line = [](tagRECT r) {
        TextLineInfo l;
        l.rect = r;
        return l;
    };
    // wMean 20, hMean 30: more than 100 wide in all with a line thicker than 21.
    const std::vector<TextLineInfo> text = {line({0, 100, 60, 130}), line({100, 110, 160, 140}),
                                            line({0, 300, 300, 310})};
    EXPECT_TRUE(CConfirmIDCardCorners::IsHaveTextLine(text, 90, 120, 0, 20, 30));
    EXPECT_FALSE(CConfirmIDCardCorners::IsHaveTextLine(text, 90, 105, 0, 20, 30));  // the first alone: 60
    EXPECT_FALSE(CConfirmIDCardCorners::IsHaveTextLine(text, 295, 305, 0, 20, 30)); // wide but thin
    EXPECT_FALSE(CConfirmIDCardCorners::IsHaveTextLine({}, 0, 1000, 0, 20, 30));
    EXPECT_TRUE(CConfirmIDCardCorners::IsHaveTextLine({line({100, 0, 130, 250})}, 90, 120, 1, 30, 30));
}

// Corners outside the photo: margins that hold them, the left one in threes; a white canvas with the photo at
// (left, top); corners listed in the page's order.
TEST(PassportCorners, ExpandAndOrder)
{
    Finder f(600, 400);
    tagRECT m{};
    EXPECT_TRUE(f.isExpandImg(m, {-2, 10}, {590, 10}, {5, 390}, {590, 390}));
    ExpectRect(m, {6, 0, 0, 0}, "left 4 to 6");
    EXPECT_TRUE(f.isExpandImg(m, {10, 10}, {590, 10}, {10, 390}, {590, 409}));
    ExpectRect(m, {0, 0, 0, 12}, "bottom 9 beyond");
    EXPECT_FALSE(f.isExpandImg(m, {0, 0}, {599, 0}, {0, 399}, {599, 399}));

    cv::Mat grey(400, 600, CV_8UC1, cv::Scalar(90));
    CRawImage image = matimage::FromMat(grey);
    EXPECT_TRUE(CConfirmIDCardCorners::ExpandImg(image, {6, 0, 0, 12}));
    ASSERT_EQ(image.m_nWidth, 606);
    ASSERT_EQ(image.m_nHeight, 412);
    cv::Mat got = matimage::ToMat(image);
    EXPECT_EQ(got.at<uchar>(0, 0), 255);
    EXPECT_EQ(got.at<uchar>(411, 300), 255);
    EXPECT_EQ(got.at<uchar>(0, 6), 90);
    EXPECT_EQ(got.at<uchar>(399, 605), 90);
    // A 1-bit photo gets a white margin too (clear bits), its black pixels kept.
    cv::Mat ink(40, 64, CV_8UC1, cv::Scalar(0));
    ink(cv::Rect(10, 10, 20, 20)).setTo(255);
    CRawImage bits = matimage::BinaryFromMat(ink);
    ASSERT_TRUE(CConfirmIDCardCorners::ExpandImg(bits, {6, 2, 0, 0}));
    EXPECT_FALSE(matimage::IsBlack(bits, 0, 0));
    EXPECT_FALSE(matimage::IsBlack(bits, 3, 20));
    EXPECT_TRUE(matimage::IsBlack(bits, 16, 12));
    EXPECT_FALSE(matimage::IsBlack(bits, 15, 12));
    // A margin wider than the photo is no page off its edge: refused before any allocation.
    CRawImage small = matimage::FromMat(grey);
    EXPECT_FALSE(CConfirmIDCardCorners::ExpandImg(small, {0, 0, 601, 0}));
    EXPECT_EQ(small.m_nWidth, 600);

    // Near-parallel left and right edges cross far below: -128, the photo left as it was.
    Finder far(600, 400);
    CRawImage photo = matimage::FromMat(grey);
    std::vector<tagPOINT> corners;
    bool expanded = false;
    LIINE_INFO left = VLine(100, 0, 400), right = VLine(500, 0, 400);
    left.ptEnd.x = 101;
    right.ptEnd.x = 499;
    EXPECT_EQ(far.ConfirmPassportCorners(corners, photo, expanded, left, HLine(0, 600, 1000000), right,
                                         HLine(0, 600, 1000001), 0),
              -128);
    EXPECT_TRUE(expanded);
    EXPECT_EQ(photo.m_nWidth, 600);

    struct OrderCase
    {
        int d;
        std::vector<tagPOINT> expect;
    } orders[] = {{0, {{100, 50}, {500, 50}, {100, 350}, {500, 350}}},
                  {1, {{100, 350}, {100, 50}, {500, 350}, {500, 50}}},
                  {2, {{500, 350}, {100, 350}, {500, 50}, {100, 50}}},
                  {3, {{500, 50}, {500, 350}, {100, 50}, {100, 350}}}};
    for (const OrderCase& c : orders) {
        Finder g(600, 400);
        CRawImage p = matimage::FromMat(grey);
        ASSERT_EQ(g.ConfirmPassportCorners(corners, p, expanded, VLine(100, 0, 400), HLine(0, 600, 50),
                                           VLine(500, 0, 400), HLine(0, 600, 350), c.d),
                  0);
        EXPECT_FALSE(expanded);
        ASSERT_EQ(corners.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(corners[i].x, c.expect[i].x) << c.d << " " << i;
            EXPECT_EQ(corners[i].y, c.expect[i].y) << c.d << " " << i;
        }
    }
}

TEST(PassportFallback, ScaleAndSmallOperations)
{
    struct Case
    {
        int w, h;
        double s;
    } cases[] = {{800, 1000, 1.0},  {799, 1000, 1.5},  {1500, 1339, 1.0}, {1500, 1340, 0.9},  {2000, 1505, 0.6},
                 {2000, 2505, 0.5}, {2000, 3505, 0.4}, {2000, 5005, 0.3}, {4000, 3753, 0.25}, {4000, 3752, 0.3}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(CConfirmIDCardCorners::PassportScale(static_cast<int64_t>(c.w) * c.h), c.s)
            << c.w << "x" << c.h;

    const tagRECT r{0, 100, 10, 200};
    EXPECT_TRUE(CConfirmIDCardCorners::IsErasePassportLine(HLine(0, 10, 0), &r, 0, 0, 3));
    EXPECT_TRUE(CConfirmIDCardCorners::IsErasePassportLine(HLine(0, 10, 0), nullptr, 5, 0, 3));
    EXPECT_FALSE(CConfirmIDCardCorners::IsErasePassportLine(HLine(0, 10, 300), &r, 10, 1, 3));
    EXPECT_TRUE(CConfirmIDCardCorners::IsErasePassportLine(HLine(0, 10, 126), &r, 10, 0, 3));
    EXPECT_FALSE(CConfirmIDCardCorners::IsErasePassportLine(HLine(0, 10, 125), &r, 10, 0, 3));
    Finder f;
    CRawImage empty;
    EXPECT_EQ(f.IsPassportAfterPTTilt(empty), -101);
    // A page of text lines turned 3 degrees is turned back; a level one is left as it is.
    cv::Mat text(700, 1000, CV_8UC1, cv::Scalar(255));
    for (int r = 0; r < 8; ++r)
        DrawBlocks(text, 100, 100 + 60 * r, 20, 24, 28, 14);
    CRawImage level = matimage::FromMat(text);
    const cv::Mat before = matimage::ToMat(level).clone();
    EXPECT_EQ(f.IsPassportAfterPTTilt(level), 0);
    EXPECT_EQ(cv::countNonZero(matimage::ToMat(level) != before), 0);
    cv::Mat turned;
    cv::warpAffine(text, turned, cv::getRotationMatrix2D({500, 350}, 3.0, 1.0), text.size(), cv::INTER_LINEAR,
                   cv::BORDER_CONSTANT, cv::Scalar(255));
    CRawImage tilted = matimage::FromMat(turned);
    const double skew = CRawImage(tilted).DetectSkew();
    ASSERT_GT(std::fabs(skew), 0.017);
    EXPECT_EQ(f.IsPassportAfterPTTilt(tilted), 0);
    EXPECT_LT(std::fabs(CRawImage(tilted).DetectSkew()), std::fabs(skew) / 3);
    EXPECT_EQ(f.FindCornersCloudOrMBPassport(empty, 880, 620), -101);
}

// A drawn TD3 page (text rows and two 44-character zone lines) on a 1400 x 1100 photo.
cv::Mat DrawnPassportPhoto()
{
    cv::Mat grey(1100, 1400, CV_8UC1, cv::Scalar(255));
    cv::rectangle(grey, cv::Rect(202, 252, 994, 704), cv::Scalar(150), 2);
    for (int r = 0; r < 5; ++r)
        DrawBlocks(grey, 560, 330 + 70 * r, 12, 24, 28, 10);
    DrawBlocks(grey, 250, 838, 44, 14, 22, 6);
    DrawBlocks(grey, 250, 878, 44, 14, 22, 6);
    return grey;
}

double MeanAbsDiff(const cv::Mat& a, const cv::Mat& b)
{
    if (a.size() != b.size())
        return 255.0;
    cv::Mat diff;
    cv::absdiff(a, b, diff);
    return cv::mean(diff)[0];
}

// The fallback's steps on a page the text-based crop finds: the photo is cut to the crop's region (a page whose
// top faces left gains 20 rows at the bottom first), turned upright by the crop's direction code, deskewed by its
// skew value when that lies in 0.017..0.3, and brought to exactly the caller's size (left alone when it has it).
TEST(PassportFallback, CropTurnDeskewAndResize)
{
    const cv::Mat upright = DrawnPassportPhoto();
    struct Case
    {
        const char* what;
        int rotateCode; // cv::rotate code, -1 none
        int direction;  // the crop's code for that turn
        int undo;       // cv::rotate code that turns the cut upright, -1 none
    } cases[] = {
        {"upright", -1, 1, -1},
        {"top to the right", cv::ROTATE_90_CLOCKWISE, 2, cv::ROTATE_90_COUNTERCLOCKWISE},
        {"upside down", cv::ROTATE_180, 3, cv::ROTATE_180},
        {"top to the left", cv::ROTATE_90_COUNTERCLOCKWISE, 4, cv::ROTATE_90_CLOCKWISE},
    };
    for (const Case& c : cases) {
        cv::Mat photo = upright.clone();
        if (c.rotateCode >= 0)
            cv::rotate(upright, photo, c.rotateCode);
        CRawImage probe = matimage::FromMat(photo);
        CAutoCrop crop;
        ASSERT_EQ(crop.AutoCrop(probe, 5), 1) << c.what;
        ASSERT_EQ(crop.m_vecRegion.size(), 1u) << c.what;
        EXPECT_EQ(crop.m_vecDirect[0], c.direction) << c.what;
        ASSERT_LT(std::fabs(crop.m_vecAngle[0]), 0.017f) << c.what;
        tagRECT r = crop.m_vecRegion[0];
        if (c.direction == 4)
            r.bottom = std::min(r.bottom + (photo.rows - 1 - r.bottom < 21 ? (photo.rows - 1 - r.bottom) / 2 : 20),
                                photo.rows - 1);
        cv::Mat want = photo(cv::Rect(r.left, r.top, r.right - r.left, r.bottom - r.top)).clone();
        if (c.undo >= 0)
            cv::rotate(want, want, c.undo);

        Finder f(photo.cols, photo.rows);
        CRawImage image = matimage::FromMat(photo);
        ASSERT_EQ(f.PassportNoFindMRZProcess(image, want.cols, want.rows), 0) << c.what;
        EXPECT_LT(MeanAbsDiff(matimage::ToMat(image), want), 0.5) << c.what;
        EXPECT_GT(want.cols, want.rows) << c.what;

        CRawImage doubled = matimage::FromMat(photo);
        ASSERT_EQ(f.PassportNoFindMRZProcess(doubled, 2 * want.cols, 2 * want.rows), 0) << c.what;
        EXPECT_EQ(doubled.m_nWidth, 2 * want.cols) << c.what;
        EXPECT_EQ(doubled.m_nHeight, 2 * want.rows) << c.what;
        // A size that is no whole multiple of the cut comes out as asked too.
        CRawImage other = matimage::FromMat(photo);
        ASSERT_EQ(f.PassportNoFindMRZProcess(other, want.cols * 13 / 10 + 1, want.rows * 7 / 10), 0) << c.what;
        EXPECT_EQ(other.m_nWidth, want.cols * 13 / 10 + 1) << c.what;
        EXPECT_EQ(other.m_nHeight, want.rows * 7 / 10) << c.what;
    }

    // Turned 2.5 degrees: the crop's skew is in the band, and the cut page comes out level.
    cv::Mat tilted;
    cv::warpAffine(upright, tilted, cv::getRotationMatrix2D({700, 550}, 2.5, 1.0), upright.size(), cv::INTER_LINEAR,
                   cv::BORDER_CONSTANT, cv::Scalar(255));
    CRawImage probe = matimage::FromMat(tilted);
    CAutoCrop crop;
    ASSERT_EQ(crop.AutoCrop(probe, 5), 1);
    ASSERT_FALSE(crop.m_vecRegion.empty());
    const float v = crop.m_vecAngle[0];
    ASSERT_GE(std::fabs(v), 0.017f);
    ASSERT_LE(std::fabs(v), 0.3f);
    const tagRECT r = crop.m_vecRegion[0];
    CRawImage cut;
    ASSERT_EQ(CRawImage(probe).Crop(&cut, r), 1);
    const double before = std::fabs(cut.DetectSkew());
    ASSERT_GT(before, 0.017);
    Finder f;
    CRawImage image = matimage::FromMat(tilted);
    ASSERT_EQ(f.PassportNoFindMRZProcess(image, r.right - r.left, r.bottom - r.top), 0);
    EXPECT_LT(std::fabs(CRawImage(image).DetectSkew()), before / 3);

    CRawImage empty;
    EXPECT_EQ(f.PassportNoFindMRZProcess(empty, 880, 620), -134);
}

// A drawn TD3 page on a 1400 x 1100 photo with the four edges from a fake detector: the corners found by the
// zone, and the rectified page equal to OpenCV's warp of the photo.
TEST(PassportCorners, DrawnPage)
{
    cv::Mat grey(1100, 1400, CV_8UC1, cv::Scalar(255));
    const cv::Rect page(202, 252, 994, 704);
    cv::rectangle(grey, page, cv::Scalar(150), 2);
    for (int r = 0; r < 5; ++r)
        DrawBlocks(grey, 560, 330 + 70 * r, 12, 24, 28, 10);
    DrawBlocks(grey, 250, 838, 44, 14, 22, 6);
    DrawBlocks(grey, 250, 878, 44, 14, 22, 6);
    FixedLines lines;
    lines.edges[0] = {VLine(203, 253, 955)};
    lines.edges[1] = {HLine(203, 1195, 253)};
    lines.edges[2] = {VLine(1195, 253, 955)};
    lines.edges[3] = {HLine(203, 1195, 955)};
    for (LIINE_INFO* l : {&lines.edges[1][0], &lines.edges[3][0]})
        l->nAngle = 180;
    for (LIINE_INFO* l : {&lines.edges[0][0], &lines.edges[2][0]})
        l->nAngle = 90;
    CConfirmIDCardCorners finder;
    finder.SetLineSource(&lines);
    CRawImage image = matimage::FromMat(grey);
    ASSERT_EQ(finder.FindCornersCloudOrMBPassport(image, 880, 620), 0);
    EXPECT_EQ(lines.edgeCalls, 1);
    ASSERT_EQ(finder.m_vecCorners.size(), 4u);
    const double diagonal = std::hypot(page.width, page.height);
    const cv::Point truth[4] = {{203, 253}, {1195, 253}, {203, 955}, {1195, 955}};
    for (int i = 0; i < 4; ++i)
        EXPECT_LT(std::hypot(finder.m_vecCorners[i].x - truth[i].x, finder.m_vecCorners[i].y - truth[i].y),
                  0.015 * diagonal)
            << i;
    ASSERT_EQ(image.m_nWidth, 880);
    ASSERT_EQ(image.m_nHeight, 620);
    const cv::Point2f src[4] = {{203, 253}, {1195, 253}, {203, 955}, {1195, 955}};
    const cv::Point2f dst[4] = {{0, 0}, {879, 0}, {0, 619}, {879, 619}};
    cv::Mat warped;
    cv::warpPerspective(grey, warped, cv::getPerspectiveTransform(src, dst), cv::Size(880, 620));
    cv::Mat diff;
    cv::absdiff(matimage::ToMat(image), warped, diff);
    EXPECT_LT(cv::mean(diff)[0], 8.0);

    // No zone line: the four-edge search is never asked, the text-based crop decides.
    cv::Mat plain(1100, 1400, CV_8UC1, cv::Scalar(255));
    for (int r = 0; r < 5; ++r)
        DrawBlocks(plain, 300, 330 + 70 * r, 12, 24, 28, 10);
    CRawImage noZone = matimage::FromMat(plain);
    CConfirmIDCardCorners other;
    lines.edgeCalls = 0;
    other.SetLineSource(&lines);
    const int code = other.FindCornersCloudOrMBPassport(noZone, 880, 620);
    EXPECT_TRUE(code == 0 || code == -134) << code;
    EXPECT_EQ(lines.edgeCalls, 0);
    EXPECT_TRUE(other.m_vecCorners.empty());
}

} // namespace
