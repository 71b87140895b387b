// The text-line steps the non-ID crops share (key lines, direction, merging of frame-line pieces) and the licence
// crops: text region, shape completion, ruled lines inside the text, refinement, the seal's direction, and whole
// drawn licence photos.
#include "AutoCropFixtures.h"
#include "MatImage.h"
#include "cardcrop/AutoCrop.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <vector>

namespace {

using namespace croptest;

struct Lines
{
    CAutoCrop crop;
    std::vector<tagRECT> rects;
    CRawImage image = Blank(1000, 700);

    void Run(int type, const std::vector<TextLineInfo>& layout, bool relaxed = false)
    {
        crop.m_nCardType = type;
        crop.m_nImgWidth = image.m_nWidth;
        crop.m_nImgHeight = image.m_nHeight;
        crop.JudgeTextLines(image, layout, rects, crop.m_bHorText, relaxed);
    }
};

// Small blocks count for nothing under the ID-card key-line search: a long level line of 7-pixel blocks no longer
// outweighs a tall line, for the maxima and the orientation evidence as well.
TEST(AutoCropLines, SmallBlocksSkippedOnlyByTheNumberLineSearch)
{
    const std::vector<TextLineInfo> layout = {Line(100, 100, 12, 7, 20, 27), Line(700, 100, 3, 20, 90, 15, false)};
    struct Case
    {
        int type;
        bool hor;
    } cases[] = {{0, false}, {3, true}, {4, true}};
    for (const Case& c : cases) {
        Lines a;
        a.Run(c.type, layout);
        EXPECT_EQ(a.crop.m_bHorText, c.hor) << c.type;
        EXPECT_TRUE(a.crop.m_vecIDRects.empty());
    }
}

// Key lines per card type, the direction they decide and the mean size of the lines taken.
TEST(AutoCropLines, KeyLinesPerCardType)
{
    // A vertical 18-block number line makes the text vertical.
    Lines id;
    id.Run(0, {Line(100, 50, 18, 20, 16, 14, false), Line(300, 100, 6, 30, 30, 10, false)});
    ASSERT_EQ(id.crop.m_vecIDRects.size(), 19u);
    EXPECT_FALSE(id.crop.m_bHorText);

    // Title widths 1, 2, 2, 2, 4 units score 10; 1, 2, 2, 2, 2 score 9; 1.9 units score 1 first, 2 later; a thin
    // box ends the test.
    struct Title
    {
        std::vector<int> widths;
        int thinIndex;
        bool key;
    } titles[] = {{{20, 40, 40, 40, 80}, -1, true},
                  {{20, 40, 40, 40, 40}, -1, false},
                  {{20, 40, 40, 40, 80}, 2, false},
                  {{20, 38, 40, 40, 80}, -1, true},
                  {{38, 20, 40, 40, 80}, -1, false}};
    for (const Title& t : titles) {
        TextLineInfo line;
        int x = 100;
        for (size_t i = 0; i < t.widths.size(); ++i) {
            const int h = static_cast<int>(i) == t.thinIndex ? 10 : 40;
            line.chars.push_back({x, 200, x + t.widths[i], 200 + h});
            x += t.widths[i] + 10;
        }
        line.rect = {100, 200, x - 10, 240};
        for (int type : {1, 2, 3}) {
            Lines a;
            a.Run(type, {line});
            EXPECT_EQ(!a.crop.m_vecIDRects.empty(), t.key && type != 3) << type << " " << t.widths[0];
        }
    }

    // The machine-readable line: 44 blocks, long and flat.
    Lines mrz;
    mrz.Run(5, {Line(20, 500, 44, 14, 24, 6), Line(20, 100, 6, 30, 30, 10)});
    ASSERT_EQ(mrz.crop.m_vecIDRects.size(), 45u);
    EXPECT_TRUE(mrz.crop.m_bHorText);
    // Lines taken: both, heights 24 and 30, widths 874 and 230.
    EXPECT_EQ(mrz.rects.size(), 2u);
    EXPECT_EQ(mrz.crop.m_nAvgLineHeight, 27);
    EXPECT_EQ(mrz.crop.m_nAvgLineWidth, (874 + 230) / 2);
    // A 35-block line does not hold 41 components on a blank image.
    Lines shortMrz;
    shortMrz.Run(5, {Line(20, 500, 35, 14, 24, 6)});
    EXPECT_TRUE(shortMrz.crop.m_vecIDRects.empty());

    // Thin lines only under the relaxed rule: far from the border, or long; none taken gives zero averages.
    const TextLineInfo thinLong = Line(20, 20, 12, 20, 8, 6);    // r 38, at the border
    const TextLineInfo thinCentral = Line(400, 300, 2, 8, 8, 4); // r 2.5, in the middle
    const TextLineInfo thinShort = Line(10, 10, 2, 8, 8, 4);     // at the border
    Lines strict;
    strict.Run(3, {thinLong, thinCentral, thinShort});
    EXPECT_TRUE(strict.rects.empty());
    EXPECT_EQ(strict.crop.m_nAvgLineHeight, 0);
    Lines relaxed;
    relaxed.Run(3, {thinLong, thinCentral, thinShort}, true);
    EXPECT_EQ(relaxed.rects.size(), 2u);
}

// The direction evidence at its bounds: a line of exactly 0.8 width per height counts as upright text (lh / lw to
// the vertical sum), one of exactly 1.2 as level text (r to the horizontal sum), lines in between or thinner than
// 11 pixels count for nothing, and the sums decide only when the tallest line outgrows the widest.
TEST(AutoCropLines, DirectionEvidenceAtItsBounds)
{
    const TextLineInfo upright08 = Line(100, 100, 2, 40, 20, 10, false); // 40 x 50, r 0.8
    const TextLineInfo between = Line(100, 100, 2, 41, 20, 10, false);   // 41 x 50, r 0.82
    const TextLineInfo thin = Line(100, 100, 2, 10, 20, 10, false);      // 10 x 50
    const TextLineInfo level12 = Line(400, 400, 2, 10, 20, 4);           // 24 x 20, r 1.2
    const TextLineInfo level12b = Line(400, 500, 2, 13, 25, 4);          // 30 x 25, r 1.2
    struct Case
    {
        const char* what;
        std::vector<TextLineInfo> layout;
        bool horText;
    } cases[] = {
        {"r 0.8 alone", {upright08}, false},
        {"r 0.82 alone", {between}, true},
        {"10 pixels wide", {thin}, true},
        {"1.2 against 1.25", {level12, upright08}, false},
        {"2.4 against 1.25", {level12, level12b, upright08}, true},
    };
    for (const Case& c : cases) {
        Lines l;
        l.Run(3, c.layout);
        EXPECT_EQ(l.crop.m_bHorText, c.horText) << c.what;
    }
}

// Pieces less than 20 apart that overlap are joined at the mean of their heights; exactly 20 apart neither joins
// nor ends the search, further apart ends it.
TEST(AutoCropLines, MergeLinePieces)
{
    struct Case
    {
        std::vector<LIINE_INFO> in;
        std::vector<LIINE_INFO> out;
    } cases[] = {
        {{HLine(0, 300, 100), HLine(200, 500, 115)}, {HLine(0, 500, 107)}},
        {{HLine(0, 300, 100), HLine(200, 500, 120)}, {HLine(0, 300, 100), HLine(200, 500, 120)}},
        {{HLine(0, 300, 100), HLine(400, 500, 105)}, {HLine(0, 300, 100), HLine(400, 500, 105)}},
        // 20 apart is passed over and kept; the piece after it joins.
        {{HLine(0, 300, 100), HLine(0, 300, 120), HLine(100, 400, 110)}, {HLine(0, 400, 105), HLine(0, 300, 120)}},
        // 40 apart ends the comparison before a piece that would join.
        {{HLine(0, 300, 100), HLine(0, 300, 140), HLine(100, 400, 110)},
         {HLine(0, 300, 100), HLine(0, 300, 140), HLine(100, 400, 110)}},
    };
    for (const Case& c : cases) {
        CAutoCrop crop;
        std::vector<LIINE_INFO> h = c.in;
        std::vector<LIINE_INFO> v;
        for (const LIINE_INFO& l : c.in)
            v.push_back(VLine(l.ptStart.y, l.ptStart.x, l.ptEnd.x)); // the same pieces across
        crop.MergeLine(h, v);
        ASSERT_EQ(h.size(), c.out.size()) << c.in.size();
        ASSERT_EQ(v.size(), c.out.size());
        for (size_t i = 0; i < h.size(); ++i) {
            EXPECT_EQ(h[i].ptStart.x, c.out[i].ptStart.x) << i;
            EXPECT_EQ(h[i].ptEnd.x, c.out[i].ptEnd.x) << i;
            EXPECT_EQ(h[i].ptStart.y, c.out[i].ptStart.y) << i;
            EXPECT_EQ(h[i].ptEnd.y, c.out[i].ptEnd.y) << i;
            EXPECT_EQ(v[i].ptStart.x, c.out[i].ptStart.y) << i;
            EXPECT_EQ(v[i].ptStart.y, c.out[i].ptStart.x) << i;
            EXPECT_EQ(v[i].ptEnd.y, c.out[i].ptEnd.x) << i;
        }
    }
}

struct Licence : CAutoCrop
{
    Licence(int w = 1400, int h = 1000)
    {
        m_nImgWidth = w;
        m_nImgHeight = h;
    }
};

// A strip of text is completed to 1.8 times its height from the side the text lies on, then the cut side moves
// onto the nearest text rectangle.
TEST(AutoCropLicenceRegion, SingleRegionCompletion)
{
    const std::vector<tagRECT> left = {{10, 20, 480, 80}, {20, 120, 510, 180}, {15, 220, 500, 280}};
    const std::vector<tagRECT> right = {{520, 20, 990, 80}, {530, 120, 985, 180}, {525, 220, 990, 280}};
    const std::vector<tagRECT> middle = {{250, 20, 760, 80}, {240, 120, 750, 180}, {260, 220, 770, 280}};
    const std::vector<tagRECT> columns = {{20, 10, 80, 500}, {120, 20, 180, 520}, {220, 15, 280, 510}};
    struct Case
    {
        tagRECT region;
        int pos;
        bool hor;
        const std::vector<tagRECT>* rects;
        tagRECT expect;
    } cases[] = {
        {{0, 0, 1000, 300}, 0, true, &left, {0, 0, 510, 300}},     // right to 540, back to 510
        {{0, 0, 1000, 300}, 2, true, &right, {520, 0, 1000, 300}}, // left to 460, on to 520
        {{0, 0, 1000, 300}, 1, true, &middle, {240, 0, 770, 300}}, // 230..885, snapped both ways
        {{0, 0, 1000, 700}, 0, true, &left, {0, 0, 1000, 700}},    // not a strip: unchanged
        {{0, 0, 300, 1000}, 0, true, &left, {0, 0, 300, 280}},     // level text in a tall strip: squared
        {{0, 0, 300, 1000}, 0, false, &columns, {0, 0, 300, 520}}, // vertical text: bottom to 540, back to 520
        {{0, 0, 1000, 300}, 0, true, &right, {0, 0, 540, 300}},    // nothing inside: the cut stays
        {{0, 0, 0, 300}, 0, true, &left, {0, 0, 0, 300}},          // no width
    };
    for (const Case& c : cases) {
        Licence crop;
        crop.m_nTextPos = c.pos;
        tagRECT region = c.region;
        std::vector<tagRECT> rects = *c.rects;
        CRawImage none;
        crop.CalSingleRegion(none, rects, region, c.hor);
        EXPECT_EQ(region.left, c.expect.left) << c.pos << c.hor;
        EXPECT_EQ(region.top, c.expect.top) << c.pos << c.hor;
        EXPECT_EQ(region.right, c.expect.right) << c.pos << c.hor;
        EXPECT_EQ(region.bottom, c.expect.bottom) << c.pos << c.hor;
    }
}

// Ruled lines along the text inside the region go; the region's own edges, lines away from the text and long lines
// in the lower third stay.
TEST(AutoCropLicenceRegion, LinesInsideTheText)
{
    const tagRECT region{100, 100, 1100, 700}; // (t + b) * 2 / 3 = 533
    const std::vector<tagRECT> rects = {{400, 300, 800, 340}, {400, 560, 800, 600}};
    struct Case
    {
        LIINE_INFO line;
        bool kept;
    } cases[] = {
        {HLine(150, 1050, 295), false}, // along a line's top
        {HLine(150, 1050, 345), false}, // along its bottom
        {HLine(150, 1050, 110), true},  // the region's edge band
        {HLine(150, 1050, 450), true},  // away from the text
        {HLine(150, 1050, 555), true},  // long, below two thirds of the sum
        {HLine(300, 700, 555), false},  // short, at a lower line's top
        {HLine(300, 700, 605), true},   // below two thirds only the top counts
    };
    for (const Case& c : cases) {
        Licence crop;
        std::vector<tagRECT> r = rects;
        std::vector<LIINE_INFO> h = {c.line};
        std::vector<LIINE_INFO> v = {VLine(500, 100, 700)};
        crop.RemoveInRegionLine(r, h, v, true, region);
        EXPECT_EQ(h.size(), c.kept ? 1u : 0u) << c.line.ptStart.y;
        EXPECT_EQ(v.size(), 1u); // level text leaves the upright lines
    }
    // Vertical text: the upright line along a column goes.
    Licence crop;
    std::vector<tagRECT> cols = {{500, 200, 540, 600}};
    std::vector<LIINE_INFO> h = {HLine(100, 1100, 400)};
    std::vector<LIINE_INFO> v = {VLine(505, 150, 650), VLine(300, 150, 650)};
    crop.RemoveInRegionLine(cols, h, v, false, region);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].ptStart.x, 300);
    EXPECT_EQ(h.size(), 1u);
}

// The text region follows the frame lines next to it when a long level line shows a frame; with two text edges at
// the photo's border and no such line it stays the text's.
TEST(AutoCropLicenceRegion, FrameLinesAroundTheText)
{
    std::vector<tagRECT> text;
    for (int r = 0; r < 8; ++r)
        text.push_back({300, 250 + r * 60, 1000, 280 + r * 60});
    Licence crop;
    crop.m_nAvgLineWidth = 700;
    crop.m_nAvgLineHeight = 30;
    std::vector<LIINE_INFO> h = {HLine(100, 1300, 200), HLine(250, 1100, 760)};
    std::vector<LIINE_INFO> v = {VLine(260, 200, 760), VLine(1080, 210, 760)};
    tagRECT region{0, 0, 1400, 1000};
    std::vector<tagRECT> rects = text;
    crop.CalVLTextLineRegion(h, v, rects, region, true, true);
    EXPECT_EQ(region.left, 260);
    EXPECT_EQ(region.right, 1080);
    EXPECT_EQ(region.top, 200);
    EXPECT_EQ(region.bottom, 760);

    // The level line 1200 long is gone: fewer than 30 rectangles leave the text region.
    h = {HLine(250, 1100, 200), HLine(250, 1100, 760)};
    region = {0, 0, 1400, 1000};
    rects = text;
    crop.CalVLTextLineRegion(h, v, rects, region, true, true);
    EXPECT_EQ(region.left, 300);
    EXPECT_EQ(region.top, 250);
    EXPECT_EQ(region.bottom, 700);

    // A bottom line within 20 pixels of a text line's bottom is not taken.
    h = {HLine(100, 1300, 200), HLine(250, 1100, 710)};
    region = {0, 0, 1400, 1000};
    rects = text;
    crop.CalVLTextLineRegion(h, v, rects, region, true, true);
    EXPECT_EQ(region.top, 200);
    EXPECT_EQ(region.bottom, 700);
}

// Refinement: four frame lines give the box; a box too small for a card gives the whole image; the driving-licence
// form falls back to the text region for a box under half of it.
TEST(AutoCropLicenceRefine, LinesFallbacksAndLeftEdge)
{
    CRawImage binary = Blank(1400, 1000);
    std::vector<tagRECT> rects;
    for (int r = 0; r < 6; ++r)
        rects.push_back({300, 250 + r * 70, 1000, 280 + r * 70});
    const std::vector<LIINE_INFO> frameH = {HLine(200, 1070, 150), HLine(200, 1070, 750)};
    const std::vector<LIINE_INFO> frameV = {VLine(200, 150, 750), VLine(1070, 150, 750)};
    for (bool driving : {false, true}) {
        Licence crop;
        crop.m_fAngle = 0.02f;
        tagRECT R{300, 250, 1000, 630};
        std::vector<LIINE_INFO> h = frameH, v = frameV;
        if (driving)
            crop.AccurateCropDrivingLicense(binary, rects, R, h, v, true, 0, 1);
        else
            crop.AccurateCropVehicleLicense(binary, rects, R, h, v, true, 0, 0);
        ASSERT_EQ(crop.m_vecRegion.size(), 1u);
        EXPECT_EQ(crop.m_vecRegion[0].left, 200) << driving;
        EXPECT_EQ(crop.m_vecRegion[0].top, 150) << driving;
        EXPECT_EQ(crop.m_vecRegion[0].right, 1070) << driving;
        EXPECT_EQ(crop.m_vecRegion[0].bottom, 750) << driving;
        EXPECT_EQ(crop.m_vecDirect[0], 0);
        EXPECT_FLOAT_EQ(crop.m_vecAngle[0], 0.02f);
    }

    // A 120 x 300 box (below 133) is no card: the whole image.
    Licence small;
    tagRECT narrow{600, 300, 720, 600};
    std::vector<tagRECT> none;
    std::vector<LIINE_INFO> h = {HLine(600, 720, 300), HLine(600, 720, 600)};
    std::vector<LIINE_INFO> v = {VLine(600, 300, 600), VLine(720, 300, 600)};
    small.AccurateCropVehicleLicense(binary, none, narrow, h, v, true, 0, 0);
    ASSERT_EQ(small.m_vecRegion.size(), 1u);
    EXPECT_EQ(small.m_vecRegion[0].right, 1400);
    EXPECT_EQ(small.m_vecRegion[0].bottom, 1000);
}

TEST(AutoCropLicenceRefine, LeftEdgeBackToTheText)
{
    struct Case
    {
        int boxLeft;
        int textStarts; // rectangles starting at R.left
        int expect;
    } cases[] = {
        {320, 3, 300}, // 20 in, three lines start left of the box: back to the text
        {320, 2, 320}, // two are too few
        {303, 3, 303}, // within 5
        {600, 3, 600}, // beyond a fifth of the text
    };
    for (const Case& c : cases) {
        Licence crop;
        std::vector<tagRECT> rects;
        for (int i = 0; i < c.textStarts; ++i)
            rects.push_back({300, 300 + 50 * i, 900, 330 + 50 * i});
        rects.push_back({700, 600, 900, 630});
        tagRECT R{300, 300, 1300, 800};
        // box 1000 wide from the text's left over 690: 1.449
        tagRECT box{c.boxLeft, 100, 1300, 790};
        crop.ResizeLeft(rects, 1.45f, R, box);
        EXPECT_EQ(box.left, c.expect) << c.boxLeft << " " << c.textStarts;
    }
}

// A 24-bit region with red squares of a given pixel count in the two seal windows.
cv::Mat SealImage(int inA, int inB, bool horText)
{
    cv::Mat bgr(600, 900, CV_8UC3, cv::Scalar(255, 255, 255));
    const cv::Point a = horText ? cv::Point(100, 350) : cv::Point(100, 60);
    const cv::Point b = horText ? cv::Point(650, 60) : cv::Point(500, 450);
    auto paint = [&](cv::Point at, int n) {
        for (int i = 0; i < n; ++i)
            bgr.at<cv::Vec3b>(at.y + i / 100, at.x + i % 100) = cv::Vec3b(40, 30, 200);
    };
    paint(a, inA);
    paint(b, inB);
    return bgr;
}

TEST(AutoCropSeal, DirectionFromTheRedSeal)
{
    struct Case
    {
        int a, b;
        bool hor;
        int expect;
    } cases[] = {
        {1200, 3, true, 1}, {3, 1200, true, 3},  {600, 3, true, 0},   {600, 0, true, 1},  {0, 600, true, 3},
        {0, 0, true, 0},    {1200, 3, false, 2}, {3, 1200, false, 4}, {600, 3, false, 0},
    };
    for (const Case& c : cases) {
        CRawImage image = matimage::FromMat(SealImage(c.a, c.b, c.hor));
        CAutoCrop crop;
        crop.m_bHorText = c.hor;
        EXPECT_EQ(crop.CalDVLDirect(image, {0, 0, 900, 600}, c.hor), c.expect) << c.a << " " << c.b << c.hor;
    }

    // A window red throughout is no seal; a grey image counts no red.
    cv::Mat red = SealImage(0, 0, true);
    red(cv::Rect(0, 300, 450, 300)).setTo(cv::Scalar(20, 20, 220));
    CRawImage redImage = matimage::FromMat(red);
    CAutoCrop crop;
    EXPECT_EQ(crop.CalDVLDirect(redImage, {0, 0, 900, 600}, true), 0);
    cv::Mat grey;
    cv::cvtColor(SealImage(5000, 0, true), grey, cv::COLOR_BGR2GRAY);
    CRawImage greyImage = matimage::FromMat(grey);
    int count = -1;
    crop.ExtractRedColor(greyImage, {0, 0, 900, 600}, count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(crop.CalDVLDirect(greyImage, {0, 0, 900, 600}, true), 0);
}

// The red count of a noisy window against the same rule built from OpenCV's channel arithmetic.
TEST(AutoCropSeal, RedCountMatchesOpenCV)
{
    cv::Mat bgr(240, 320, CV_8UC3);
    cv::RNG rng(7);
    rng.fill(bgr, cv::RNG::UNIFORM, 0, 256);
    const cv::Rect window(17, 23, 250, 190);
    std::vector<cv::Mat> ch;
    cv::split(bgr(window), ch);
    cv::Mat r, g, b, rg, rb, bright;
    ch[2].convertTo(r, CV_16S);
    ch[1].convertTo(g, CV_16S);
    ch[0].convertTo(b, CV_16S);
    cv::inRange(r - g, cv::Scalar(21), cv::Scalar(255), rg);
    cv::inRange(r - b, cv::Scalar(21), cv::Scalar(255), rb);
    cv::inRange(ch[2], cv::Scalar(129), cv::Scalar(255), bright);
    const int expect = cv::countNonZero(rg & rb & bright);
    CRawImage image = matimage::FromMat(bgr);
    CAutoCrop crop;
    int count = 0;
    crop.ExtractRedColor(image, {17, 23, 267, 213}, count);
    EXPECT_EQ(count, expect);
    EXPECT_GT(count, 1000);
    // A window past the image is clipped to it.
    crop.ExtractRedColor(image, {300, 200, 900, 900}, count);
    EXPECT_GE(count, 0);
}

// A drawn licence: ruled frame, text rows, a red seal in the lower left third. Upright it reads 1, turned half way
// 3; grey it is found but undecided.
cv::Mat DrawLicence()
{
    cv::Mat bgr(1000, 1400, CV_8UC3, cv::Scalar(255, 255, 255));
    cv::rectangle(bgr, cv::Rect(200, 150, 870, 600), cv::Scalar(90, 90, 90), 3);
    for (int r = 0; r < 8; ++r)
        DrawBlocks(bgr, 470, 200 + r * 62, 14 - (r % 3), 28, 30, 10);
    DrawBlocks(bgr, 250, 190, 4, 40, 40, 14);
    cv::circle(bgr, cv::Point(340, 600), 70, cv::Scalar(40, 40, 210), 6);
    cv::circle(bgr, cv::Point(340, 600), 30, cv::Scalar(40, 40, 210), cv::FILLED);
    return bgr;
}

TEST(AutoCropLicence, DrawnPhotos)
{
    FixedLines lines;
    for (int type : {3, 4}) {
        for (bool turned : {false, true}) {
            for (bool colour : {true, false}) {
                cv::Mat img = DrawLicence();
                if (turned)
                    cv::rotate(img, img, cv::ROTATE_180);
                const cv::Rect truth =
                    turned ? cv::Rect(1400 - 1070, 1000 - 750, 870, 600) : cv::Rect(200, 150, 870, 600);
                lines.h = {HLine(truth.x, truth.br().x, truth.y), HLine(truth.x, truth.br().x, truth.br().y)};
                lines.v = {VLine(truth.x, truth.y, truth.br().y), VLine(truth.br().x, truth.y, truth.br().y)};
                if (!colour)
                    cv::cvtColor(img, img, cv::COLOR_BGR2GRAY);
                CRawImage image = matimage::FromMat(img);
                CAutoCrop crop;
                crop.SetLineSource(&lines);
                EXPECT_EQ(crop.AutoCrop(image, type), 1);
                ASSERT_EQ(crop.m_vecRegion.size(), 1u);
                ASSERT_EQ(crop.m_vecDirect.size(), 1u);
                ASSERT_EQ(crop.m_vecAngle.size(), 1u);
                EXPECT_GT(IoU(crop.m_vecRegion[0], truth), 0.9) << type << turned << colour;
                EXPECT_EQ(crop.m_vecDirect[0], colour ? (turned ? 3 : 1) : 0) << type << turned << colour;
                EXPECT_TRUE(crop.m_bHorText);
            }
        }
    }
    // No frame lines and no text: the whole photo.
    cv::Mat blank(700, 1000, CV_8UC3, cv::Scalar(255, 255, 255));
    CRawImage image = matimage::FromMat(blank);
    CAutoCrop crop;
    EXPECT_EQ(crop.AutoCrop(image, 4), 1);
    ASSERT_EQ(crop.m_vecRegion.size(), 1u);
    EXPECT_EQ(crop.m_vecDirect[0], 0);
}

} // namespace
