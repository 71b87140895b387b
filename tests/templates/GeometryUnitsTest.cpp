// The geometry units, the orientation decision and the automatic card crop: read from template XML, run on images
// drawn in the test (text rendered by OpenCV, turned, tilted and pasted) and, where OpenCV has the same operation,
// compared with it.
#include "templates/units/GeometryUnits.h"
#include "MatImage.h"
#include "TemplateTestSupport.h"
#include "TestData.h"
#include "templates/ProcessImage.h"
#include "templates/units/AutoCropImage.h"
#include "templates/units/CanyEdge.h"
#include "templates/units/RotateImage.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

using matimage::FromMat;
using matimage::ToMat;
using templatetest::ReadSteps;
using templatetest::UnitOf;

namespace {

CRawImage Grey(int width, int height, unsigned char value)
{
    return FromMat(cv::Mat(height, width, CV_8UC1, cv::Scalar(value)));
}

// A page of printed lines, black on white.
cv::Mat TextPage(int width, int height, int lines, double scale = 1.0)
{
    cv::Mat page(height, width, CV_8UC1, cv::Scalar(255));
    const char* words[] = {"PASSPORT REPUBLIC 4528", "SURNAME GIVEN NAMES",  "NATIONALITY BIRTH 1974",
                           "AUTHORITY EXPIRY 2031",  "PERSONAL NUMBER KQ73", "HEIGHT 172 EYES BRAWN"};
    const int step = height / (lines + 1);
    for (int i = 0; i < lines; ++i)
        cv::putText(page, words[i % 6], cv::Point(width / 12, step * (i + 1)), cv::FONT_HERSHEY_SIMPLEX, scale,
                    cv::Scalar(0), 2, cv::LINE_AA);
    return page;
}

cv::Mat Tilt(const cv::Mat& page, double degrees)
{
    cv::Mat out;
    const cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(page.cols / 2.0f, page.rows / 2.0f), degrees, 1.0);
    cv::warpAffine(page, out, m, page.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(255));
    return out;
}

CRawImagePlus Plus(const CRawImage& image)
{
    CRawImagePlus plus;
    plus.srcImage = image;
    return plus;
}

} // namespace

TEST(GeometryUnits, SettingsReadAndMissingAttributesReadAsZero)
{
    auto steps = ReadSteps(R"(<CProcessImage processType="8"><CTiltCorrection bSameSize="2" nFilledType="255"
        nMinAngle="0.005" nMaxAngle="0.35"/></CProcessImage>
        <CProcessImage processType="9"><CCropImage nMinSrcWidth="3000"><RECT Left="100" Top="200" Right="9000"
        Bottom="9500"/></CCropImage></CProcessImage>
        <CProcessImage processType="19"><CReSizeImage nWidth="800"/></CProcessImage>
        <CProcessImage processType="22"><CReSizeImageEx/></CProcessImage>
        <CProcessImage processType="23"><CResizeImage nScaleX="50" nScaleY="25"/></CProcessImage>
        <CProcessImage processType="12"><CRotateEx nRotateType="2"/></CProcessImage>
        <CProcessImage processType="16"><CRotateImage bRotate="1"/></CProcessImage>
        <CProcessImage processType="14"><CAutoCropImage nCropType="1"/></CProcessImage>)");
    ASSERT_EQ(8u, steps.size());
    auto* tilt = UnitOf<CTiltCorrection>(steps[0]);
    ASSERT_NE(nullptr, tilt);
    EXPECT_TRUE(tilt->bSameSize);
    EXPECT_EQ(255, tilt->nFilledType);
    EXPECT_DOUBLE_EQ(0.005, tilt->nMinAngle);
    EXPECT_DOUBLE_EQ(0.35, tilt->nMaxAngle);
    auto* crop = UnitOf<CCropImage>(steps[1]);
    ASSERT_NE(nullptr, crop);
    EXPECT_EQ(3000, crop->nMinSrcWidth);
    EXPECT_EQ(0, crop->nMinSrcHeight);
    EXPECT_EQ(200, crop->m_rcProcess.top);
    auto* resize = UnitOf<CReSizeImage>(steps[2]);
    ASSERT_NE(nullptr, resize);
    EXPECT_EQ(800, resize->nWidth);
    EXPECT_EQ(0, resize->nHeight);
    ASSERT_NE(nullptr, UnitOf<CReSizeImageEx>(steps[3]));
    EXPECT_EQ(0, UnitOf<CReSizeImageEx>(steps[3])->nWidth);
    auto* resizer = UnitOf<CImageResizer>(steps[4]);
    ASSERT_NE(nullptr, resizer);
    EXPECT_FLOAT_EQ(0.5f, resizer->nScaleX);
    EXPECT_FLOAT_EQ(0.25f, resizer->nScaleY);
    EXPECT_EQ(2, UnitOf<CRotateEx>(steps[5])->nRotateType);
    EXPECT_TRUE(UnitOf<CRotateImage>(steps[6])->bRotate);
    EXPECT_EQ(1, UnitOf<CAutoCropImage>(steps[7])->nCropType);
}

TEST(GeometryUnits, CropNeedsTheMinimumSizeInThousandthsOfAnInch)
{
    CCropImage crop;
    crop.m_rcProcess = tagRECT{1000, 1000, 9000, 9000};
    crop.SetResolution(300, 300);
    crop.Convert(2000, 1000);
    EXPECT_EQ(1800, crop.nMinSrcWidth);
    EXPECT_EQ(1200, crop.nMinSrcHeight);
    EXPECT_EQ(200, crop.m_rcProcess.left);
    EXPECT_EQ(900, crop.m_rcProcess.bottom);
    crop.Convert(2000, 1000); // a second conversion keeps the first one's values
    EXPECT_EQ(1800, crop.nMinSrcWidth);
    EXPECT_EQ(200, crop.m_rcProcess.left);

    CRawImage small = Grey(1700, 1300, 128);
    crop.Process(small);
    EXPECT_EQ(1700, small.m_nWidth);
    CRawImage large = Grey(1900, 1300, 128);
    crop.Process(large);
    EXPECT_EQ(1600, large.m_nWidth);
    EXPECT_EQ(800, large.m_nHeight);

    CCropImage unresolved; // without resolution: Process leaves the image, nothing is converted
    CRawImage image = Grey(7000, 5000, 1);
    unresolved.Convert(7000, 5000);
    EXPECT_EQ(6000, unresolved.nMinSrcWidth);
    unresolved.Process(image);
    EXPECT_EQ(7000, image.m_nWidth);
}

TEST(GeometryUnits, ResizeTowardsTheNominalSize)
{
    CReSizeImage resize;
    CRawImage vga = Grey(640, 480, 90);
    resize.Process(vga);
    EXPECT_EQ(1280, vga.m_nWidth);
    EXPECT_EQ(960, vga.m_nHeight);
    EXPECT_EQ(90, vga.Row(959)[1279]);
    CRawImage big = Grey(4000, 3000, 90);
    resize.Process(big);
    EXPECT_EQ(1333, big.m_nWidth);
    EXPECT_EQ(1000, big.m_nHeight);
    CRawImage near = Grey(1100, 900, 90);
    resize.Process(near);
    EXPECT_EQ(1100, near.m_nWidth);

    CRawImage image = Grey(30, 20, 90);
    EXPECT_EQ(-1, CReSizeImage::ResizeImage(image, 0.25f)); // a factor of 0 is refused
    EXPECT_EQ(30, image.m_nWidth);
    EXPECT_EQ(1, CReSizeImage::ResizeImage(image, 1.3f));
    CRawImage bits;
    bits.Init(30, 20, 1, 300);
    EXPECT_EQ(0, CReSizeImage::ResizeImage(bits, 3.0f));
    EXPECT_EQ(30, bits.m_nWidth);
}

// Doubling blends each output pixel from the source pixels at x / 2 and y / 2 and their right and lower
// neighbours; the last column and row repeat. Colour channels blend on their own.
TEST(GeometryUnits, ResizeBlendsNeighboursBilinearly)
{
    const unsigned char source[2][2] = {{0, 100}, {200, 40}};
    const int expected[4][4] = {{0, 50, 100, 100}, {100, 85, 70, 70}, {200, 120, 40, 40}, {200, 120, 40, 40}};
    CRawImage grey, colour;
    grey.Init(2, 2, 8, 300);
    colour.Init(2, 2, 24, 300);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            grey.Row(y)[x] = source[y][x];
            colour.Row(y)[3 * x] = source[y][x];
            colour.Row(y)[3 * x + 1] = static_cast<unsigned char>(255 - source[y][x]);
            colour.Row(y)[3 * x + 2] = 7;
        }
    ASSERT_EQ(0, CReSizeImage::ResizeImage(grey, 2.0f));
    ASSERT_EQ(0, CReSizeImage::ResizeImage(colour, 2.2f));
    ASSERT_EQ(4, grey.m_nWidth);
    ASSERT_EQ(4, colour.m_nHeight);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(expected[y][x], grey.Row(y)[x]) << x << "," << y;
            EXPECT_EQ(expected[y][x], colour.Row(y)[3 * x]) << x << "," << y;
            EXPECT_EQ(255 - expected[y][x], colour.Row(y)[3 * x + 1]) << x << "," << y;
            EXPECT_EQ(7, colour.Row(y)[3 * x + 2]) << x << "," << y;
        }
}

// Every whole factor gives the bilinear value in 2048ths of the source pixels at x / k and y / k and their right
// and lower neighbours (the last column and row repeating), rounded down: the factors that are powers of two,
// blended without index tables, as the others.
TEST(GeometryUnits, ResizeByEveryFactorIsTheBilinearValue)
{
    for (const int k : {2, 3, 4})
        for (const int bits : {8, 24})
            for (const auto& [w, h] : {std::pair{1, 1}, std::pair{7, 5}, std::pair{33, 4}}) {
                SCOPED_TRACE(testing::Message() << "factor " << k << ", " << bits << " bits, " << w << " x " << h);
                CRawImage image;
                image.Init(w, h, bits, 300);
                const int bpp = bits / 8;
                uint32_t seed = 11;
                for (int y = 0; y < h; ++y)
                    for (int i = 0; i < w * bpp; ++i) {
                        seed = seed * 1664525u + 1013904223u;
                        image.Row(y)[i] = static_cast<unsigned char>(seed >> 24);
                    }
                const CRawImage source = image;
                ASSERT_EQ(0, CReSizeImage::ResizeImage(image, static_cast<float>(k)));
                ASSERT_EQ(w * k, image.m_nWidth);
                ASSERT_EQ(h * k, image.m_nHeight);
                for (int y = 0; y < h * k; ++y) {
                    const int y0 = std::min(y / k, h - 1), y1 = std::min(y0 + 1, h - 1);
                    const auto fy = static_cast<uint32_t>((static_cast<double>(y) / k - y0) * 2048);
                    for (int x = 0; x < w * k; ++x) {
                        const int x0 = std::min(x / k, w - 1), x1 = std::min(x0 + 1, w - 1);
                        const auto fx = static_cast<uint32_t>((static_cast<double>(x) / k - x0) * 2048);
                        for (int c = 0; c < bpp; ++c) {
                            const auto at = [&](int yy, int xx) { return source.Row(yy)[xx * bpp + c]; };
                            const uint32_t upper = (2048 - fx) * at(y0, x0) + fx * at(y0, x1);
                            const uint32_t lower = (2048 - fx) * at(y1, x0) + fx * at(y1, x1);
                            const uint32_t value = std::min<uint32_t>(((2048 - fy) * upper + fy * lower) >> 22, 255);
                            ASSERT_EQ(value, image.Row(y)[x * bpp + c]) << x << "," << y << " channel " << c;
                        }
                    }
                }
            }
}

TEST(GeometryUnits, ResizeExScalesToTheNominalWidthBothWays)
{
    CReSizeImageEx resize;
    CRawImage near = Grey(2000, 100, 50);
    resize.Process(near);
    EXPECT_EQ(2000, near.m_nWidth);
    CRawImage narrow = Grey(1000, 100, 50);
    resize.Process(narrow);
    EXPECT_EQ(2048, narrow.m_nWidth);
    EXPECT_EQ(204, narrow.m_nHeight);
    EXPECT_EQ(50, narrow.Row(100)[1000]);
}

TEST(GeometryUnits, ResizerMatchesOpenCvBilinearAndClampsItsFirstRowWhenEnlarging)
{
    cv::Mat ramp(60, 80, CV_8UC1);
    for (int y = 0; y < ramp.rows; ++y)
        for (int x = 0; x < ramp.cols; ++x)
            ramp.at<uchar>(y, x) = static_cast<uchar>(x * 2 + y + (x % 7) * 4);
    for (int percent : {50, 200, 125, 75}) {
        SCOPED_TRACE(percent);
        CImageResizer resizer;
        resizer.nScaleX = resizer.nScaleY = percent / 100.0f;
        CRawImage image = FromMat(ramp);
        ASSERT_EQ(0, resizer.Process(image));
        cv::Mat expected;
        cv::resize(ramp, expected, cv::Size(image.m_nWidth, image.m_nHeight), 0, 0, cv::INTER_LINEAR);
        cv::Mat diff;
        cv::absdiff(ToMat(image), expected, diff);
        double worst = 0;
        cv::minMaxLoc(diff, nullptr, &worst);
        EXPECT_LE(worst, 2.0);
    }
    CImageResizer twice;
    twice.nScaleX = twice.nScaleY = 2.0f;
    CRawImage white = Grey(10, 10, 255);
    twice.Process(white);
    EXPECT_EQ(255, white.Row(0)[0]); // no wrap in a byte at the clamped first row and column
    CRawImage colour = FromMat(cv::Mat(10, 10, CV_8UC3, cv::Scalar(1, 2, 3)));
    EXPECT_EQ(-1, twice.Process(colour));
    EXPECT_EQ(10, colour.m_nWidth);
}

TEST(GeometryUnits, ScaleIdCardByDepth)
{
    CImageScaleIDCard scaler;
    CRawImage out;
    CRawImage grey = Grey(40, 20, 77);
    ASSERT_EQ(1, scaler.ImageScaleIDCard(grey, out, 1.5, 2.0, 1));
    EXPECT_EQ(60, out.m_nWidth);
    EXPECT_EQ(40, out.m_nHeight);
    EXPECT_EQ(77, out.Row(39)[59]);
    CRawImage colour = FromMat(cv::Mat(20, 40, CV_8UC3, cv::Scalar(10, 20, 30)));
    ASSERT_EQ(1, scaler.ImageScaleIDCard(colour, out, 0.5, 0.5, 1));
    EXPECT_EQ(20, out.m_nWidth);
    EXPECT_EQ(30, out.Row(5)[5 * 3 + 2]);
    CRawImage bits = matimage::BinaryFromText({"##..", "##..", "....", "...."});
    ASSERT_EQ(1, scaler.ImageScaleIDCard(bits, out, 2.0, 2.0, 1));
    EXPECT_TRUE(matimage::IsBlack(out, 0, 0));
    EXPECT_FALSE(matimage::IsBlack(out, 7, 7));
    CRawImage empty;
    EXPECT_EQ(0, scaler.ImageScaleIDCard(empty, out, 2.0, 2.0, 1));
}

TEST(GeometryUnits, QuarterTurnsAndTheFixedShape)
{
    cv::Mat m(30, 50, CV_8UC1, cv::Scalar(255));
    m.at<uchar>(0, 0) = 0;
    for (int type : {0, 4}) {
        CRotateEx rotate;
        rotate.nRotateType = type;
        CRawImage image = FromMat(m);
        rotate.Process(image);
        EXPECT_EQ(50, image.m_nWidth);
    }
    CRotateEx clockwise;
    clockwise.nRotateType = 1;
    CRawImage image = FromMat(m);
    clockwise.Process(image);
    ASSERT_EQ(30, image.m_nWidth);
    EXPECT_EQ(0, image.Row(0)[29]); // the top-left corner goes to the top right

    CCorrectImgShape shape; // the corners reach the shape operation in its order, so the image stays loaded
    CRawImage card = FromMat(TextPage(580, 380, 4));
    shape.Process(card);
    EXPECT_FALSE(card.IsEmpty());
    EXPECT_GT(card.m_nWidth, 500);
}

TEST(GeometryUnits, TiltCorrectionTurnsEveryLightByTheReferenceAngle)
{
    const cv::Mat page = TextPage(900, 600, 6);
    const cv::Mat tilted = Tilt(page, 3.0);
    std::vector<CRawImagePlus> images{Plus(FromMat(tilted)), Plus(FromMat(tilted)), Plus(FromMat(page))};
    CTiltCorrection tilt;
    tilt.nMinAngle = 0.01;
    tilt.nMaxAngle = 0.35;
    tilt.bSameSize = true;
    tilt.nFilledType = 255;
    ASSERT_EQ(0, tilt.ProcessImageALL(images, 0));
    EXPECT_NEAR(3.0 * M_PI / 180, std::fabs(tilt.m_dAngle), 0.6 * M_PI / 180);
    EXPECT_EQ(3u, tilt.m_vecProcessed.size());
    // The second light was turned by the same angle as the reference: the two stay equal.
    cv::Mat diff;
    cv::absdiff(ToMat(images[0].dstImage), ToMat(images[1].dstImage), diff);
    EXPECT_EQ(0, cv::countNonZero(diff));
    // A corrected page measures (nearly) no skew.
    double again = 0;
    CTiltCorrection measure;
    CRawImage corrected = images[0].dstImage;
    measure.Process(corrected, again);
    EXPECT_LT(std::fabs(again), 0.6 * M_PI / 180);

    // Mapping back: the centre stays, a point goes back to where it was before the rotation.
    tagPOINT centre{images[0].dstImage.m_nWidth / 2, images[0].dstImage.m_nHeight / 2};
    tagPOINT mapped = centre;
    EXPECT_EQ(1, tilt.InverseMappingPoint(images, mapped));
    EXPECT_NEAR(centre.x, mapped.x, 1);
    EXPECT_NEAR(centre.y, mapped.y, 1);

    CTiltCorrection narrow; // an angle below the range leaves every image
    narrow.nMinAngle = 0.2;
    narrow.nMaxAngle = 0.4;
    std::vector<CRawImagePlus> two{Plus(FromMat(tilted)), Plus(FromMat(tilted))};
    narrow.ProcessImageALL(two, 0);
    cv::absdiff(ToMat(two[1].dstImage), tilted, diff);
    EXPECT_EQ(0, cv::countNonZero(diff));
    narrow.RemoveTemporaryData();
    EXPECT_EQ(0.0, narrow.m_dAngle);
    tagPOINT p{5, 5};
    EXPECT_EQ(0, narrow.InverseMappingPoint(two, p));

    CTiltCorrection disabled; // nEnable 0 never runs
    disabled.nEnable = 0;
    disabled.nMinAngle = 0.0;
    disabled.nMaxAngle = 1.0;
    std::vector<CRawImagePlus> one{Plus(FromMat(tilted))};
    disabled.ProcessImageALL(one, 0);
    cv::absdiff(ToMat(one[0].dstImage), tilted, diff);
    EXPECT_EQ(0, cv::countNonZero(diff));
    EXPECT_EQ(1, disabled.ProcessImageALL(one, 3));
}

namespace {

// A reader that knows the page it was drawn from: boxes of the upright page read as clear letters, boxes of the
// turned copy read poorly. Counts its calls.
class FakeReader : public IOrientationCharReader
{
public:
    int ReadChar(CRawImage& grey, const tagRECT& box, COrientationChar& result) override
    {
        ++calls;
        // Ink in the upper half of the box against the lower half tells the upright letters of the rendered
        // words (capitals sit on the line, so their lower halves are as inked as the upper) poorly; use the
        // known orientation of the page instead: the upright image is the one whose identity was given.
        const bool upright = grey.Bits() == m_upright;
        result.code = static_cast<uint16_t>('K');
        result.d0 = upright ? 100 : 900;
        result.d1 = 1000;
        (void)box;
        return 0;
    }
    const unsigned char* m_upright = nullptr;
    int calls = 0;
};

} // namespace

TEST(OrientationDecision, QuarterTurnsAreFoundByTheLayout)
{
    const cv::Mat page = TextPage(800, 500, 6);
    cv::Mat turned;
    cv::rotate(page, turned, cv::ROTATE_90_COUNTERCLOCKWISE);
    CRawImage image = FromMat(turned);
    EXPECT_EQ(1, CJudgeLayMode().JudgeLayMode(image));
    EXPECT_EQ(0, CJudgeLayMode().JudgeLayMode(FromMat(page)));

    CRotateImage unit;
    auto reader = std::make_shared<FakeReader>();
    unit.SetReader(reader);
    EXPECT_EQ(1, unit.AutoRotate(image, 1)); // the layout judge alone
    EXPECT_EQ(0, reader->calls);
    EXPECT_EQ(800, image.m_nWidth);
    CRawImage upright = FromMat(page);
    EXPECT_EQ(0, unit.AutoRotate(upright, 1));
    EXPECT_EQ(0, reader->calls);
    CRawImage empty;
    EXPECT_EQ(-1, unit.AutoRotate(empty, 3));
}

TEST(OrientationDecision, VotesDecideTheHalfTurn)
{
    auto pair = [](uint16_t cu, double du, uint16_t ct, double dt) {
        COrientationPair p;
        p.upright = COrientationChar{cu, du, 1000};
        p.turned = COrientationChar{ct, dt, 1000};
        return p;
    };
    bool half = false;
    std::vector<COrientationPair> four(4, pair('A', 900, 'K', 100));
    EXPECT_EQ(0, CRotateImage::EvaluateOrientationBySingleLine(four, half)); // fewer than 5 pairs
    std::vector<COrientationPair> turned(5, pair('A', 900, 'K', 100));
    EXPECT_EQ(1, CRotateImage::EvaluateOrientationBySingleLine(turned, half));
    EXPECT_TRUE(half);
    std::vector<COrientationPair> upright(5, pair(0x4E2D, 100, 'K', 900));
    EXPECT_EQ(1, CRotateImage::EvaluateOrientationBySingleLine(upright, half));
    EXPECT_FALSE(half);
    std::vector<COrientationPair> mixed{pair('A', 100, 'K', 900), pair('A', 100, 'K', 900), pair('A', 100, 'K', 900),
                                        pair('A', 100, 'K', 900), pair('A', 900, 'K', 100)};
    half = true;
    EXPECT_EQ(0, CRotateImage::EvaluateOrientationBySingleLine(mixed, half)); // 4 against 1: not five times
    std::vector<COrientationPair> blind(6, pair('A', 0, 'K', 0));
    for (auto& p : blind)
        p.upright.d1 = p.turned.d1 = 0; // confidences are not finite: no vote
    EXPECT_EQ(0, CRotateImage::EvaluateOrientationBySingleLine(blind, half));

    int u = 0, t = 0;
    CRotateImage::CaculateOrientationWeight(
        {pair('A', 100, 'K', 900), pair(0x4E2D, 100, 'K', 900), pair('A', 900, 'K', 100), pair('A', 30000, 'K', 25000)},
        u, t);
    EXPECT_EQ(3, u);
    EXPECT_EQ(1, t);
    for (wchar_t c : std::wstring(L"016789<>OoSsUuNnIiZzHXxLTPpDd{}()EWMwm\\/"))
        EXPECT_TRUE(CRotateImage::IsAmbiguous(static_cast<uint16_t>(c))) << static_cast<char>(c);
    EXPECT_FALSE(CRotateImage::IsAmbiguous('K'));
}

TEST(OrientationDecision, RenderedPageTurnedByEveryQuarter)
{
    const cv::Mat page = TextPage(900, 560, 6);
    const std::map<int, int> expected{
        {-1, 0}, {cv::ROTATE_90_COUNTERCLOCKWISE, 1}, {cv::ROTATE_180, 2}, {cv::ROTATE_90_CLOCKWISE, 3}};
    for (const auto& [turn, answer] : expected) {
        SCOPED_TRACE(turn);
        cv::Mat input = page.clone();
        if (turn >= 0)
            cv::rotate(page, input, turn);
        CRawImage image = FromMat(input);
        // The fake reader reads well in the orientation whose grey copy holds the upright page: it compares the
        // grey copy it is handed with the upright rendering at twice the size.
        class Reader : public IOrientationCharReader
        {
        public:
            explicit Reader(cv::Mat upright) : m_upright(std::move(upright)) {}
            int ReadChar(CRawImage& grey, const tagRECT&, COrientationChar& result) override
            {
                cv::Mat g = ToMat(grey), small;
                cv::resize(g, small, m_upright.size(), 0, 0, cv::INTER_AREA);
                cv::Mat diff;
                cv::absdiff(small, m_upright, diff);
                const bool upright = cv::mean(diff)[0] < 20;
                result = COrientationChar{'K', upright ? 100.0 : 900.0, 1000.0};
                return 0;
            }
            cv::Mat m_upright;
        };
        CRotateImage unit;
        unit.SetReader(std::make_shared<Reader>(page));
        EXPECT_EQ(answer, unit.AutoRotate(image, 3));
        ASSERT_EQ(page.cols, image.m_nWidth);
        cv::Mat diff;
        cv::absdiff(ToMat(image), page, diff);
        EXPECT_EQ(0, cv::countNonZero(diff));
    }
}

TEST(OrientationDecision, ComponentsAndLines)
{
    std::vector<tagRECT> boxes{{10, 10, 20, 30}, {15, 25, 22, 40}, {50, 10, 50, 30}, {60, 10, 70, 30}};
    CRotateImage::MergeCharVertical(boxes);
    ASSERT_EQ(2u, boxes.size()); // the overlapping pair merged, the empty box dropped
    EXPECT_EQ(10, boxes[0].left);
    EXPECT_EQ(40, boxes[0].bottom);
    EXPECT_EQ(2, CRotateImage::mid(3, 1, 2));
    EXPECT_TRUE(CRotateImage::IsValidNNC({0, 0, 10, 20}, {12, 1, 22, 21}));
    EXPECT_FALSE(CRotateImage::IsValidNNC({0, 0, 10, 20}, {40, 1, 50, 21}));
    EXPECT_FALSE(CRotateImage::IsValidNNC({0, 0, 10, 20}, {12, 10, 22, 30}));
    std::vector<tagRECT> line, bands;
    for (int i = 0; i < 6; ++i)
        line.push_back(tagRECT{20 + 15 * i, 40, 32 + 15 * i, 60});
    for (int i = 0; i < 3; ++i)
        line.push_back(tagRECT{20 + 15 * i, 100, 32 + 15 * i, 120});
    CRotateImage::CalWordLinePos(line, 200, 300, bands);
    ASSERT_EQ(2u, bands.size());
    std::vector<std::vector<tagRECT>> lines;
    CRawImage bw;
    bw.Init(300, 200, 1, 300);
    CRotateImage::GenerateTextLines(bw, line, lines);
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(6u, lines[0].size()); // longer lines first
    EXPECT_EQ(3u, lines[1].size());
}

TEST(CardCrop, CannyFindsTheBordersOfARectangleAndNothingOnAFlatImage)
{
    CCanyEdge canny;
    CRawImage flat = Grey(60, 40, 128), edges;
    ASSERT_EQ(1, canny.CannyFilter(flat, edges, 1.0, 0.75, 0.9));
    cv::Mat e = ToMat(edges);
    EXPECT_EQ(60 * 40, cv::countNonZero(e)); // all white

    cv::Mat m(80, 120, CV_8UC1, cv::Scalar(230));
    cv::rectangle(m, cv::Rect(30, 20, 60, 40), cv::Scalar(40), cv::FILLED);
    CRawImage image = FromMat(m);
    ASSERT_EQ(1, canny.CannyFilter(image, edges, 0.4, 0.75, 0.9));
    e = ToMat(edges);
    int onBorder = 0, elsewhere = 0;
    for (int y = 1; y < e.rows - 1; ++y)
        for (int x = 1; x < e.cols - 1; ++x) {
            if (e.at<uchar>(y, x) != 0)
                continue;
            const bool near = (std::abs(x - 30) <= 2 || std::abs(x - 89) <= 2)   ? (y >= 18 && y <= 61)
                              : (std::abs(y - 20) <= 2 || std::abs(y - 59) <= 2) ? (x >= 28 && x <= 91)
                                                                                 : false;
            ++(near ? onBorder : elsewhere);
        }
    EXPECT_GT(onBorder, 150);
    EXPECT_EQ(0, elsewhere);
    CRawImage bits;
    bits.Init(20, 20, 1, 300);
    EXPECT_EQ(1, canny.CannyFilter(bits, edges, 1.0, 0.75, 0.9)); // 1-bit sources are taken as grey
}

TEST(CardCrop, SyntheticCardOnAPlainBackgroundIsCutOut)
{
    // A dark card with light print in the middle of a white 1000 x 700 photo.
    cv::Mat photo(700, 1000, CV_8UC3, cv::Scalar(250, 250, 250));
    const cv::Rect card(180, 140, 640, 420);
    photo(card).setTo(cv::Scalar(60, 70, 90));
    cv::Mat text = TextPage(560, 360, 6, 1.0);
    photo(cv::Rect(220, 170, 560, 360)).setTo(cv::Scalar(230, 230, 230), text < 128);
    CAutoCropImage unit;
    CRawImage image = FromMat(photo);
    EXPECT_EQ(0, unit.Process(image));
    EXPECT_EQ(24, image.m_nBitCount); // the crop comes from the unconverted image
    EXPECT_NEAR(card.width, image.m_nWidth, 12);
    EXPECT_NEAR(card.height, image.m_nHeight, 12);

    CAutoCropImage other;
    other.nCropType = 1;
    CRawImage untouched = FromMat(photo);
    EXPECT_EQ(0, other.Process(untouched));
    EXPECT_EQ(1000, untouched.m_nWidth);
}

TEST(CardCrop, SidesWithoutAnEdgeStayAtTheBorder)
{
    // A card filling the photo: no edge anywhere, and no third of the image is cut away on the right or below.
    CRawImage small = Grey(400, 300, 120);
    tagRECT edges{};
    ASSERT_EQ(1, CAutoCropImage::grayGetEdges(small, edges));
    EXPECT_EQ(0, edges.left);
    EXPECT_EQ(0, edges.top);
    EXPECT_EQ(400, edges.right);
    EXPECT_EQ(300, edges.bottom);
    // One whose left and top sides lie inside: those are found, the others stay at the border.
    cv::Mat photo(300, 400, CV_8UC1, cv::Scalar(245));
    photo(cv::Rect(60, 50, 340, 250)).setTo(cv::Scalar(90));
    CRawImage corner = FromMat(photo);
    ASSERT_EQ(1, CAutoCropImage::grayGetEdges(corner, edges));
    EXPECT_NEAR(60, edges.left, 4);
    EXPECT_NEAR(50, edges.top, 4);
    EXPECT_NEAR(400, edges.right, 4);
    EXPECT_NEAR(300, edges.bottom, 4);

    CRawImage tiny = Grey(8, 8, 200); // strips too small for the projections: the Canny path decides
    tagRECT all{};
    EXPECT_EQ(0, CAutoCropImage::binGetEdges(tiny, all));
    int max = 0, index = 0, counts[8];
    EXPECT_EQ(0, CAutoCropImage::HprojectCount(tiny.Rows(), 0, 0, 8, 4, max, index, counts));
}

TEST(CardCrop, SmearingAndSmallRuns)
{
    CRawImage bits = matimage::BinaryFromText({"#...#......#", "#..........#", "............", "#.#.#.#.#.#."});
    CAutoCropImage::binSmearingHorz(bits, tagRECT{0, 0, 12, 4}, 4);
    EXPECT_TRUE(matimage::IsBlack(bits, 2, 0));  // gap of 3 between black pixels closed
    EXPECT_FALSE(matimage::IsBlack(bits, 6, 0)); // gap of 6 stays
    EXPECT_FALSE(matimage::IsBlack(bits, 11, 3));
    CRawImage runs = matimage::BinaryFromText({"##.......###"});
    CAutoCropImage::binRemoveSmallRun(runs, tagRECT{0, 0, 12, 1}, 4);
    EXPECT_FALSE(matimage::IsBlack(runs, 0, 0)); // a short run ending at white is cleared
    EXPECT_TRUE(matimage::IsBlack(runs, 11, 0)); // the run reaching the end stays
}
