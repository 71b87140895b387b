/*
 * Checks the measuring and judging methods of CImageProcess: region gradient, binary evaluation,
 * skew, text direction, inversion of light-on-dark images, colour conversion, page layout and edge
 * drawing. Inputs are synthetic: block noise, drawn labels or rendered text lines, wrapped as
 * CRawImage and passed as a flat buffer, as row pointers or as the image itself. The decision
 * tests plug scripted fakes into the service through raw pointers, so each fake has to live as
 * long as the service may call it. Later tests on rendered text install no fake and check the
 * complete path.
 */
#include "ipservice/CalRegionGradient.h"
#include "service/IPExports.h"
#include "service/ImageProcess.h"

#include "FakeFinders.h"
#include "GlyphRender.h"
#include "MatImage.h"
#include "ipservice/AutoLayout.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstring>

namespace {

// Random cells enlarged without smoothing, so the image is full of sharp steps for a gradient to
// find. A 101 x 60 request starts from 21 x 13 cells. The fixed seed gives the same picture on
// each run.
cv::Mat Blocks(int w, int h, int type = CV_8UC1)
{
    cv::Mat noise(h / 5 + 1, w / 5 + 1, type), m;
    cv::RNG rng(9);
    rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
    cv::resize(noise, m, cv::Size(w, h), 0, 0, cv::INTER_NEAREST);
    return m;
}

// Row tables over the rows of an image.
std::vector<unsigned char*> RowsOf(CRawImage& image)
{
    // The table points into the image's own pixels, so the image must outlive it and must not be
    // initialised again while it is in use.
    std::vector<unsigned char*> rows;
    for (int y = 0; y < image.m_nHeight; ++y)
        rows.push_back(image.Row(y));
    return rows;
}

// Records what the service hands to the skew measure. The skew is written even when the answer is
// false, which lets a test see whether the service drops the value of a failed measure.
struct FakeSkew : IIPSkewMeasure
{
    int width = 0, height = 0, bits = 0;
    bool answer = true;
    bool CalculateSkew(CRawImage& binary, double& skew) override
    {
        width = binary.m_nWidth;
        height = binary.m_nHeight;
        bits = binary.m_nBitCount;
        skew = 0.03;
        return answer;
    }
};

// Answers the character counts of the image and of its inverse from a script, two per test.
struct FakeLayout : IIPLayoutCounter
{
    std::vector<int> answers;
    size_t next = 0;
    int CountLineCharacters(CRawImage& binary) override
    {
        EXPECT_EQ(binary.m_nBitCount, 1);
        // The script wraps round at its end, so {3, 12} can serve several judgements in a row. An
        // empty script counts 0 characters.
        return answers.empty() ? 0 : answers[next++ % answers.size()];
    }
};

} // namespace

TEST(ImageProcessMeasure, RegionGradientReadsEachBufferForm)
{
    CImageProcess service;
    cv::Mat grey = Blocks(101, 60), colour = Blocks(101, 60, CV_8UC3);
    CRawImage colourImage = matimage::FromMat(colour);
    // 101 pixels of 3 bytes make 303, rounded up to a multiple of 4.
    ASSERT_EQ(colourImage.m_nLineLength, 304);

    service.SetGradientRegion(5, 5, 7, 50); // two pixels wide: nothing is read
    // A single byte stands in for a 101 x 60 frame, so the region has to be rejected before pixels
    // are fetched.
    unsigned char tiny[1] = {};
    EXPECT_EQ(service.GetRegionGradient(tiny, 101, 60, 8, 0), 0);
    service.SetGradientRegion(5, 5, 95, 55);
    EXPECT_EQ(service.GetRegionGradient(nullptr, 101, 60, 8, 0), 0);
    EXPECT_EQ(service.GetRegionGradient(grey.data, 0, 60, 8, 0), 0);

    CCalRegionGradient g;
    CRawImage greyImage = matimage::FromMat(grey);
    cv::Mat converted;
    cv::cvtColor(colour, converted, cv::COLOR_BGR2GRAY);
    for (int mode : {0, 1, 2, 3, 4}) {
        // 8-bit rows are exactly 101 bytes.
        EXPECT_EQ(service.GetRegionGradient(grey.data, 101, 60, 8, mode),
                  g.GetRegionGradient(greyImage, service.m_rcGradient, mode));
        // 24-bit rows are exactly 303 bytes too, not the image's padded 304.
        ASSERT_TRUE(colour.isContinuous());
        int viaEntry = service.GetRegionGradient(colour.data, 101, 60, 24, mode);
        // The expected value goes through TrueColorToGray, so the 24-bit entry has to reach the
        // same grey levels as that conversion.
        CRawImage grey24;
        colourImage.TrueColorToGray(&grey24, 0);
        EXPECT_EQ(viaEntry, g.GetRegionGradient(grey24, service.m_rcGradient, mode)) << mode;
        // Equality alone would also hold if both sides returned 0.
        EXPECT_GT(viaEntry, 0);
    }
    EXPECT_EQ(service.GetRegionGradient(grey.data, 101, 60, 16, 0), 0);

    // The loaded frame, the row-pointer form and the stride form agree on the same pixels.
    EXPECT_EQ(service.GetRegionGradient(0), 0); // nothing loaded
    ASSERT_EQ(service.LoadImageData(greyImage.Bits(), 101, 60, 8), 1);
    std::vector<unsigned char*> rows = RowsOf(greyImage);
    for (int mode : {0, 1, 2, 3}) {
        const int expected = g.GetRegionGradient(greyImage, service.m_rcGradient, mode);
        EXPECT_EQ(service.GetRegionGradient(mode), expected);
        EXPECT_EQ(service.GetRegionGradientEx(rows.data(), 101, 60, 8, mode), expected);
        EXPECT_EQ(service.GetRegionGradient(greyImage.Bits(), greyImage.m_nLineLength, 0, mode), expected);
    }
    EXPECT_EQ(IPGetRegionGradientEx(0), 0); // the global object has its own, empty, region
}

TEST(ImageProcessMeasure, EvaluateBinaryRefusesBadBuffers)
{
    CImageProcess service;
    CRawImage image;
    image.Init(50, 40, 8, 300);
    // The fill includes the row padding: 50 pixels take 52 bytes, times 40 rows.
    std::memset(image.Bits(), 255, static_cast<size_t>(image.m_nLineLength) * 40);
    std::vector<unsigned char*> rows = RowsOf(image);
    // Refused arguments give -1, which keeps them apart from the 0 of a valid page without text.
    EXPECT_EQ(service.EvaluateBinary(nullptr, 50, 40, 8, 6), -1);
    EXPECT_EQ(service.EvaluateBinary(rows.data(), 0, 40, 8, 6), -1);
    EXPECT_EQ(service.EvaluateBinary(rows.data(), 50, 0, 8, 6), -1);
    EXPECT_EQ(service.EvaluateBinary(rows.data(), 50, 40, 8, 6), 0); // a blank page has no rows
}

TEST(ImageProcessMeasure, SkewImageBinarisesAndScales)
{
    CImageProcess service;
    FakeSkew skew;
    service.m_pSkewMeasure = &skew;
    // The expected widths correspond to reductions by 4, 2, 1 and 2. The odd size shows the
    // rounding: 1005 / 2 is 502.5 and becomes 502.
    const struct
    {
        int w, h, bits, scaledW;
    } cases[] = {{2000, 2000, 8, 500}, {1500, 1000, 24, 750}, {1000, 1000, 1, 1000}, {1005, 1005, 8, 502}};
    for (const auto& c : cases) {
        CRawImage image;
        image.Init(c.w, c.h, c.bits, 300);
        std::vector<unsigned char*> rows = RowsOf(image);
        float angle = 0;
        EXPECT_EQ(service.SkewImage(rows.data(), c.w, c.h, c.bits, angle, 6), 0);
        EXPECT_FLOAT_EQ(angle, 0.03f);
        EXPECT_EQ(skew.bits, 1) << c.bits;
        EXPECT_EQ(skew.width, c.scaledW) << c.w << "x" << c.h;
    }
    CRawImage image;
    image.Init(100, 100, 8, 300);
    std::vector<unsigned char*> rows = RowsOf(image);
    const struct
    {
        unsigned char** rows;
        int w, h, bits;
    } refused[] = {
        {nullptr, 100, 100, 8}, {rows.data(), 0, 100, 8}, {rows.data(), 100, -1, 8}, {rows.data(), 100, 100, 16}};
    for (const auto& c : refused) {
        // Starting from 9 shows that a refused call clears the angle instead of leaving the
        // caller's value.
        float angle = 9;
        EXPECT_EQ(service.SkewImage(c.rows, c.w, c.h, c.bits, angle, 6), -1);
        EXPECT_EQ(angle, 0.0f);
    }
    // The fake still writes 0.03 here, so an angle of 0 means the service discarded it.
    skew.answer = false;
    float angle = 9;
    EXPECT_EQ(service.SkewImage(rows.data(), 100, 100, 8, angle, 6), -1);
    EXPECT_EQ(angle, 0.0f);
    service.m_pSkewMeasure = nullptr;
    EXPECT_EQ(service.SkewImage(rows.data(), 100, 100, 8, angle, 6), -1);
}

TEST(ImageProcessMeasure, JudgeTextDirect)
{
    CImageProcess service;
    cv::Mat label(60, 200, CV_8UC1, cv::Scalar(20)); // light text on a dark label
    cv::putText(label, "ABC 123", cv::Point(10, 45), cv::FONT_HERSHEY_SIMPLEX, 1.2, cv::Scalar(235), 3);
    CRawImage image = matimage::FromMat(label);
    int direction = 5;
    // A return of 1 does not by itself mean that a direction was found: here it comes with
    // direction 0.
    EXPECT_EQ(service.JudgeTextDirect(image.Bits(), 200, 60, 8, 4, direction), 1); // mode out of range
    EXPECT_EQ(direction, 0);
    direction = 5;
    EXPECT_EQ(service.JudgeTextDirect(image.Bits(), 200, -60, 8, 1, direction), 0);
    EXPECT_EQ(direction, 0);
    EXPECT_EQ(service.JudgeTextDirect(nullptr, 200, 60, 8, 1, direction), 0);
    EXPECT_EQ(service.JudgeTextDirect(image.Bits(), 200, 60, 16, 1, direction), 0); // another depth
    // Without a judge the image cannot be judged: no direction is made up.
    service.m_finders.rotateJudges = nullptr;
    direction = 5;
    EXPECT_EQ(service.JudgeTextDirect(image.Bits(), 200, 60, 8, 1, direction), 0);
    EXPECT_EQ(direction, 0);

    fakes::RotateScript judge;
    judge.upsideDown = true;
    FakeLayout layout;
    layout.answers = {3, 12}; // the inverse reads more characters
    service.m_finders.rotateJudges = fakes::RotateJudges(judge);
    service.m_pLayoutCounter = &layout;
    const struct
    {
        int mode, subType;
        bool inverted;
    } modes[] = {{1, 12, true}, {2, 12, true}, {3, 7, false}};
    for (const auto& c : modes) {
        // Each pass gets the same buffer. Mode 2 must again hand over a light image, which would
        // fail if mode 1 had inverted the caller's pixels in place.
        EXPECT_EQ(service.JudgeTextDirect(image.Bits(), 200, 60, 8, c.mode, direction), 1);
        EXPECT_EQ(direction, 2); // a horizontal label read upside down
        EXPECT_EQ(judge.subType, c.subType);
        EXPECT_EQ(judge.binaryBits, 1);
        EXPECT_TRUE(judge.countAngleBracket == false && judge.turnedIsHalfTurn);
        // The label's background is 20 and covers most of the area, so the mean is dark as drawn
        // and light once inverted (255 - 20 = 235).
        EXPECT_EQ(judge.meanGrey > 128, c.inverted) << c.mode;
    }
}

TEST(ImageProcessMeasure, InverseTextTestInvertsTheWholeImage)
{
    CImageProcess service;
    FakeLayout layout;
    // Read in pairs, image first: 3 against 12 inverts, 12 against 3 does not, and -1 against 20
    // must not either, although 20 is the larger number.
    layout.answers = {3, 12, 12, 3, -1, 20};
    service.m_pLayoutCounter = &layout;
    cv::Mat dark(30, 41, CV_8UC1, cv::Scalar(10));
    cv::rectangle(dark, cv::Rect(5, 5, 10, 20), cv::Scalar(240), cv::FILLED);
    CRawImage image = matimage::FromMat(dark);
    EXPECT_EQ(service.IsBlackImageEx(image), 1);
    // Every pixel, the last row and column too.
    EXPECT_EQ(image.Row(29)[40], 245);
    EXPECT_EQ(image.Row(0)[0], 245);
    // This pixel lies inside the light rectangle: 255 - 240 = 15.
    EXPECT_EQ(image.Row(10)[10], 15);
    EXPECT_EQ(service.IsBlackImageEx(image), 0); // the inverse reads fewer characters
    EXPECT_EQ(service.IsBlackImageEx(image), 0); // a layout that failed decides nothing
    // Two refusals later the corner is unchanged, so testing the inverse leaves no trace in the
    // image.
    EXPECT_EQ(image.Row(0)[0], 245);
    CRawImage colour;
    colour.Init(10, 10, 24, 300);
    EXPECT_EQ(service.IsBlackImageEx(colour), 0);
}

TEST(ImageProcessMeasure, ColourConversionAndSegmentStub)
{
    // Luma 0 and 255 must give pure black and white whatever the chroma. Otherwise U and V count
    // from 128, and results are cut to whole numbers and clamped to 0..255. For 100, 128, 200 red
    // is 100 + 1.402 * 72 = 200.9, giving 200, and green is 100 - 0.714 * 72 = 48.6, giving 48.
    const struct
    {
        int y, u, v;
        int r, g, b;
    } cases[] = {{0, 50, 50, 0, 0, 0},          {255, 10, 10, 255, 255, 255},   {100, 128, 128, 100, 100, 100},
                 {100, 128, 200, 200, 48, 100}, {200, 255, 128, 200, 156, 255}, {30, 0, 0, 0, 165, 0}};
    for (const auto& c : cases) {
        unsigned char r, g, b;
        EXPECT_EQ(CImageProcess::ConvertYUVtoRGB(c.y, c.u, c.v, r, g, b), 0);
        EXPECT_EQ(r, c.r) << c.y << " " << c.u << " " << c.v;
        EXPECT_EQ(g, c.g);
        EXPECT_EQ(b, c.b);
    }
    CImageProcess service;
    CRawImage image;
    image.Init(8, 4, 24, 300);
    std::vector<unsigned char*> rows = RowsOf(image);
    EXPECT_EQ(service.ColorSegment(rows.data(), 8, 4, 24), 1);
    EXPECT_EQ(service.ColorSegment(rows.data(), 8, 4, 8), -1);
    EXPECT_EQ(service.ColorSegment(nullptr, 8, 4, 24), -1);
}

namespace {

// Lines of OCR-B text, dark on light, turned by angle degrees (counter-clockwise: rising to the right).
cv::Mat TextLines(double angle)
{
    // Static, so the font is set up once and shared by all calls.
    static dictgen::GlyphRenderer renderer(dictgen::OcrBFont());
    cv::Mat page(400, 800, CV_8UC1, cv::Scalar(235));
    for (int i = 0; i < 5; ++i) {
        dictgen::GreyImage line;
        std::vector<dictgen::Box> boxes;
        const std::string text = "NAME SURNAME 1974 08 12 UTOPIA";
        renderer.RenderLine(std::u32string(text.begin(), text.end()), 24, line, boxes);
        // Wraps the rendered pixels without copying; line has to stay alive until the merge below
        // is done.
        cv::Mat l(line.height, line.width, CV_8UC1, line.pixels.data());
        // A view into the page, so writing to it draws on the page. The rectangle must fit: from x
        // = 60 a line may be at most 740 pixels wide.
        cv::Mat target = page(cv::Rect(60, 40 + i * 60, l.cols, l.rows));
        // Keeping the darker pixel lays the glyphs on the page without their lighter background
        // replacing the 235 of the paper.
        cv::min(target, l, target);
    }
    if (angle != 0) {
        cv::Mat turn = cv::getRotationMatrix2D(cv::Point2f(400, 200), angle, 1.0), out;
        // Replicating the border fills the corners exposed by the turn with paper grey; the
        // default black wedges would add false edges. The result needs its own matrix because
        // warpAffine cannot work in place.
        cv::warpAffine(page, out, turn, page.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        page = out;
    }
    return page;
}

} // namespace

TEST(ImageProcessMeasure, SkewOfTiltedText)
{
    const double angles[] = {0.0, 2.0, -3.0};
    for (double degrees : angles) {
        cv::Mat page = TextLines(degrees);
        CRawImage image = matimage::FromMat(page);
        std::vector<unsigned char*> rows = RowsOf(image);
        float angle = 9;
        ASSERT_EQ(IPSkewImage(rows.data(), image.m_nWidth, image.m_nHeight, 8, angle, 6), 0) << degrees;
        // The angle is in radians and keeps its sign: 2 degrees is about 0.035 and -3 about
        // -0.052. The tolerance of 0.01 is roughly 0.6 degrees, so a flipped sign fails.
        EXPECT_NEAR(angle, degrees * M_PI / 180.0, 0.01) << degrees;
    }
}

TEST(ImageProcessMeasure, WhiteOnBlackTextIsInverted)
{
    CImageProcess service;
    cv::Mat light = TextLines(0), dark;
    cv::bitwise_not(light, dark);
    CRawImage reversed = matimage::FromMat(dark), upright = matimage::FromMat(light);
    EXPECT_EQ(service.IsBlackImageEx(reversed), 1);
    // Inverting twice restores the paper: 235 becomes 20 in the dark copy and 235 again here.
    EXPECT_EQ(reversed.Row(0)[0], light.at<unsigned char>(0, 0));
    EXPECT_EQ(service.IsBlackImageEx(upright), 0);

    libIPLayout::CAutoLayout layout;
    CRawImage bin;
    EXPECT_EQ(service.fullImage(upright, layout, tagRECT{}, false), 0); // not 1-bit
    upright.GrayToBinary(&bin, 6);
    // With the last argument true, a rectangle of zero width (5 to 5) is refused; with false, even
    // an all-zero rectangle succeeds.
    EXPECT_EQ(service.fullImage(bin, layout, tagRECT{5, 5, 5, 50}, true), 0);
    EXPECT_EQ(service.fullImage(bin, layout, tagRECT{}, false), 1);
    // TextLines draws five lines; more are accepted, fewer are not.
    EXPECT_GE(layout.m_vecLines.size(), 5u);
}

// The viewing aid draws a card's borders over a copy: horizontal sides red, vertical sides green, the source as it
// was.
TEST(ImageProcessMeasure, EdgeDrawingDrawsTheSidesOverACopy)
{
    cv::Mat frame(360, 480, CV_8UC3, cv::Scalar(40, 40, 40));
    // The card covers x 80 to 399 and y 60 to 279, so the probes below sit at the middle of each
    // side.
    cv::rectangle(frame, cv::Rect(80, 60, 320, 220), cv::Scalar(220, 220, 220), cv::FILLED);
    CRawImage image = matimage::FromMat(frame);
    const CRawImage before = image;
    CImageProcess service;
    CRawImage drawn;
    ASSERT_EQ(0, service.EdgeDrawing(image, 36, 20, drawn));
    // A row is 480 * 3 = 1440 bytes, already a multiple of 4, so no padding interrupts this single
    // comparison.
    EXPECT_EQ(0, std::memcmp(matimage::ToMat(before).data, matimage::ToMat(image).data, frame.total() * 3));
    const cv::Mat out = matimage::ToMat(drawn);
    // Searches a 7 x 7 window for the exact colour, so a side may be drawn up to 3 pixels off.
    // Probe points must stay at least 3 pixels inside the image.
    auto isColour = [&](int x, int y, const cv::Vec3b& want) {
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                if (out.at<cv::Vec3b>(y + dy, x + dx) == want)
                    return true;
        return false;
    };
    // Channels are in blue, green, red order.
    const cv::Vec3b red(0, 0, 255), green(0, 255, 0);
    EXPECT_TRUE(isColour(240, 60, red));
    EXPECT_TRUE(isColour(240, 280, red));
    EXPECT_TRUE(isColour(80, 170, green));
    EXPECT_TRUE(isColour(400, 170, green));
    // The card's centre must stay free of red, which also shows that the probe does not succeed
    // everywhere.
    EXPECT_FALSE(isColour(240, 170, red));
}
