// The filter and conversion units: built by type code from template XML with their settings, run on real photos
// against OpenCV where it has the same operation, and on small images built in code for their own rules.
#include "MatImage.h"
#include "TemplateTestSupport.h"
#include "TestData.h"
#include "templates/ProcessImage.h"
#include "templates/units/Clahe.h"
#include "templates/units/EraseBlackBorderEx.h"
#include "templates/units/FilterUnits.h"
#include "templates/units/GaussianFilter.h"
#include "templates/units/GrayToBinaryEx.h"
#include "templates/units/HistogramEqualization.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <string>
#include <vector>

using matimage::FromMat;
using matimage::ToMat;
using templatetest::Load;
using templatetest::ReadSteps;
using templatetest::UnitOf;

namespace {

CRawImage Constant(int width, int height, int bits, unsigned char value)
{
    CRawImage image;
    image.Init(width, height, bits, 300);
    for (int y = 0; y < height; ++y)
        std::fill(image.Row(y), image.Row(y) + image.m_nLineLength, value);
    return image;
}

// A grey photo of a document, scaled to about 640 columns and cut to even sizes, so the tests stay fast and the
// 2 x 2 CLAHE regions divide it.
cv::Mat GreyPhoto(const std::string& path)
{
    cv::Mat colour = cv::imread(path, cv::IMREAD_COLOR);
    cv::Mat small, grey;
    const double scale = 640.0 / colour.cols;
    cv::resize(colour, small, cv::Size(), scale, scale, cv::INTER_AREA);
    cv::cvtColor(small, grey, cv::COLOR_BGR2GRAY);
    return grey(cv::Rect(0, 0, grey.cols & ~1, grey.rows & ~1)).clone();
}

int MaxDifference(const cv::Mat& a, const cv::Mat& b)
{
    cv::Mat difference;
    cv::absdiff(a, b, difference);
    double maxValue = 0;
    cv::minMaxLoc(difference, nullptr, &maxValue);
    return static_cast<int>(maxValue);
}

} // namespace

// Every unit of the family comes out of its type code, reads its own element and keeps its defaults for what the
// element does not say (a missing attribute read as 0 where the unit reads it).
TEST(UnitsRead, TypeCodesBuildTheUnitsWithTheirSettings)
{
    auto steps = ReadSteps(R"(
        <CProcessImage processType="1"><CTrueColorToGrayEx nFilter="2"><RECT Left="1" Top="2" Right="3" Bottom="4"/></CTrueColorToGrayEx></CProcessImage>
        <CProcessImage processType="1"><CTrueColorToGrayEx/></CProcessImage>
        <CProcessImage processType="1"/>
        <CProcessImage processType="6"><CBlurAverage nType="1"/></CProcessImage>
        <CProcessImage processType="7" nEnable="2"><CMedianFilterEx/></CProcessImage>
        <CProcessImage processType="13"><CInvertImage><RECT Left="10" Top="20" Right="30" Bottom="40"/></CInvertImage></CProcessImage>
        <CProcessImage processType="15"><CGaussianFilter fSigma="1.5"/></CProcessImage>
        <CProcessImage processType="18"><CHistogramEqualization nType="2"/></CProcessImage>
        <CProcessImage processType="18"/>
        <CProcessImage processType="20"><COptimizeImageOnClahe fContrastType="2.5"/></CProcessImage>
        <CProcessImage processType="20"><COptimizeImageOnClahe/></CProcessImage>
        <CProcessImage processType="20"/>
        <CProcessImage processType="3"><CEraseBlackBorderEx><RECT Left="100" Top="200" Right="9900" Bottom="9800"/><RECT Left="1000" Top="1500" Right="9000" Bottom="8500"/></CEraseBlackBorderEx></CProcessImage>
    )");
    ASSERT_EQ(13u, steps.size());

    ASSERT_NE(nullptr, UnitOf<CTrueColorToGrayEx>(steps[0]));
    EXPECT_EQ(2, UnitOf<CTrueColorToGrayEx>(steps[0])->nFilter);
    EXPECT_EQ(4, UnitOf<CTrueColorToGrayEx>(steps[0])->m_rcProcess.bottom);
    EXPECT_EQ(0, UnitOf<CTrueColorToGrayEx>(steps[1])->nFilter);
    EXPECT_EQ(-1, UnitOf<CTrueColorToGrayEx>(steps[2])->nFilter);
    EXPECT_EQ(1, UnitOf<CBlurAverage>(steps[3])->nType);
    ASSERT_NE(nullptr, UnitOf<CMedianFilterEx>(steps[4]));
    EXPECT_EQ(2, steps[4].m_pProcess->nEnable);
    EXPECT_EQ(30, UnitOf<CInvertImage>(steps[5])->m_rcProcess.right);
    EXPECT_EQ(1.0, UnitOf<CGaussianFilter>(steps[6])->fSigma);
    EXPECT_EQ(2, UnitOf<CHistogramEqualization>(steps[7])->nType);
    EXPECT_EQ(-1, UnitOf<CHistogramEqualization>(steps[8])->nType);
    EXPECT_FLOAT_EQ(2.5f, UnitOf<COptimizeImageOnClahe>(steps[9])->fContrastType);
    EXPECT_FLOAT_EQ(0.0f, UnitOf<COptimizeImageOnClahe>(steps[10])->fContrastType);
    EXPECT_FLOAT_EQ(1.0f, UnitOf<COptimizeImageOnClahe>(steps[11])->fContrastType);

    auto* border = UnitOf<CEraseBlackBorderEx>(steps[12]);
    ASSERT_NE(nullptr, border);
    EXPECT_EQ(9800, border->m_rcProcess.bottom);
    EXPECT_EQ(1000, border->nLimitLeft);
    EXPECT_EQ(8500, border->nLimitBottom);
    border->Convert(1000, 500);
    EXPECT_EQ(10, border->m_rcProcess.left);
    EXPECT_EQ(490, border->m_rcProcess.bottom);
    EXPECT_EQ(100, border->nLimitLeft);
    EXPECT_EQ(75, border->nLimitTop);
    EXPECT_EQ(900, border->nLimitRight);
    EXPECT_EQ(425, border->nLimitBottom);

    // The auto-processing code 1 builds the grey conversion as well.
    EXPECT_NE(nullptr, dynamic_cast<CTrueColorToGrayEx*>(CAutoProcess::CreateObject(AUTO_TRUE_COLOR_TO_GRAY).get()));
}

// The binarisation list: attributes stored only when present (an item without one keeps the previous item's),
// a missing list reads nothing, and copies of a step keep the list.
TEST(UnitsRead, BinarisationListCarriesValues)
{
    auto steps = ReadSteps(R"(
        <CProcessImage processType="2"><CGrayToBinaryEx>
            <vecBinaryParam nFusionMethod="3"><BINARYPARAM nMethod="5" nBlockNum="2"/><BINARYPARAM nMethod="1"/></vecBinaryParam>
            <RECT Left="7" Top="0" Right="0" Bottom="0"/></CGrayToBinaryEx></CProcessImage>
        <CProcessImage processType="2"><CGrayToBinaryEx><RECT Left="9" Top="0" Right="0" Bottom="0"/></CGrayToBinaryEx></CProcessImage>
    )");
    ASSERT_EQ(2u, steps.size());
    auto* unit = UnitOf<CGrayToBinaryEx>(steps[0]);
    ASSERT_NE(nullptr, unit);
    EXPECT_EQ(3, unit->nFusionMethod);
    ASSERT_EQ(2u, unit->vecBinaryParam.size());
    EXPECT_EQ(5, unit->vecBinaryParam[0].nMethod);
    EXPECT_EQ(2, unit->vecBinaryParam[0].nBlockNum);
    EXPECT_EQ(1, unit->vecBinaryParam[1].nMethod);
    EXPECT_EQ(2, unit->vecBinaryParam[1].nBlockNum);
    EXPECT_EQ(7, unit->m_rcProcess.left);

    CProcessImage copy(steps[0]);
    ASSERT_NE(nullptr, UnitOf<CGrayToBinaryEx>(copy));
    EXPECT_EQ(2u, UnitOf<CGrayToBinaryEx>(copy)->vecBinaryParam.size());

    auto* empty = UnitOf<CGrayToBinaryEx>(steps[1]);
    ASSERT_NE(nullptr, empty);
    EXPECT_TRUE(empty->vecBinaryParam.empty());
    EXPECT_EQ(9, empty->m_rcProcess.left);
    CRawImage grey = Constant(16, 8, 8, 40);
    EXPECT_EQ(1, empty->Process(grey));
    EXPECT_EQ(8, grey.m_nBitCount);
}

class UnitsOnPhoto : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_DOCUMENT(path, "pass-gbr.jpg");
        grey = GreyPhoto(path);
        ASSERT_FALSE(grey.empty());
    }
    cv::Mat grey;
};

TEST_F(UnitsOnPhoto, MedianMatchesOpenCv)
{
    CRawImage image = FromMat(grey);
    CMedianFilterEx unit;
    EXPECT_EQ(0, unit.Process(image));
    cv::Mat expected;
    cv::medianBlur(grey, expected, 3);
    EXPECT_EQ(0, MaxDifference(ToMat(image), expected));
}

// The global equalisation maps through the cumulative share of all pixels; OpenCV leaves out the share of the
// darkest level, which on a photo moves a level by at most one.
TEST_F(UnitsOnPhoto, EqualisationMatchesOpenCv)
{
    CRawImage image = FromMat(grey);
    CHistogramEqualization unit;
    EXPECT_EQ(0, unit.Process(image));
    cv::Mat expected;
    cv::equalizeHist(grey, expected);
    EXPECT_LE(MaxDifference(ToMat(image), expected), 1);
}

// Equal taps make the smoothing a box mean: inside the image it is OpenCV's box filter of the same size, up to
// the truncations. Sigma 1 sums its 7 taps one by one, sigma 6 (37 taps) through prefix sums.
TEST_F(UnitsOnPhoto, SmoothingIsTheBoxMeanInside)
{
    for (int sigma : {1, 6}) {
        SCOPED_TRACE(sigma);
        CRawImage image = FromMat(grey);
        CGaussianFilter unit;
        unit.fSigma = sigma;
        EXPECT_EQ(0, unit.Process(image));
        const int taps = 6 * sigma + 1;
        cv::Mat box;
        cv::blur(grey, box, cv::Size(taps, taps));
        const cv::Rect inside(3 * sigma, 3 * sigma, grey.cols - 6 * sigma, grey.rows - 6 * sigma);
        EXPECT_LE(MaxDifference(ToMat(image)(inside), box(inside)), 1);
    }

    // A Gaussian of the same reach smooths as much: both leave far less detail than the photo had.
    CRawImage image = FromMat(grey);
    CGaussianFilter unit;
    unit.fSigma = 1;
    unit.Process(image);
    const cv::Rect inside(3, 3, grey.cols - 6, grey.rows - 6);
    cv::Mat gauss;
    cv::GaussianBlur(grey, gauss, cv::Size(7, 7), 1.0);
    cv::Mat ours = ToMat(image);
    EXPECT_LT(cv::norm(ours(inside), gauss(inside), cv::NORM_L1) / inside.area(), 6.0);

    // An absurd sigma takes every tap of the image, in time linear in its size: the photo's mean everywhere.
    CRawImage flat = FromMat(grey);
    unit.fSigma = 1e9;
    EXPECT_EQ(0, unit.Process(flat));
    const double mean = cv::mean(grey)[0];
    double lo = 0, hi = 0;
    cv::minMaxLoc(ToMat(flat), &lo, &hi);
    EXPECT_GE(lo, std::floor(mean) - 1);
    EXPECT_LE(hi, std::ceil(mean));
}

// CLAHE over 2 x 2 regions against OpenCV's with the same grid: the same local contrast, up to the 128 bins, the
// clip rounding and the stretch to the plane's own range.
TEST_F(UnitsOnPhoto, ClaheFollowsOpenCv)
{
    CRawImage image = FromMat(grey);
    COptimizeImageOnClahe unit;
    unit.fContrastType = 3.0f;
    EXPECT_EQ(1, unit.Process(image));
    cv::Mat expected;
    cv::createCLAHE(3.0, cv::Size(2, 2))->apply(grey, expected);
    cv::Mat ours = ToMat(image);
    const double meanDifference = cv::norm(ours, expected, cv::NORM_L1) / grey.total();
    EXPECT_LT(meanDifference, 4.0);
    EXPECT_GT(cv::norm(ours, grey, cv::NORM_L1) / grey.total(), 2.0 * meanDifference);
}

// One method gives exactly that method's strips; two keep black only where both found black.
TEST_F(UnitsOnPhoto, BinarisationFusesByAnd)
{
    CRawImage source = FromMat(grey);
    CRawImage otsu, sauvola;
    CRawImage(source).GrayToBinaryBlock(&otsu, 3, 7);
    CRawImage(source).GrayToBinaryBlock(&sauvola, 1, 8);

    CGrayToBinaryEx unit;
    unit.vecBinaryParam = {{7, 3}};
    CRawImage single(source);
    EXPECT_EQ(1, unit.Process(single));
    ASSERT_EQ(1, single.m_nBitCount);
    EXPECT_EQ(0, cv::countNonZero(ToMat(single) != ToMat(otsu)));

    unit.vecBinaryParam = {{7, 3}, {8, 1}};
    CRawImage fused(source);
    EXPECT_EQ(1, unit.Process(fused));
    cv::Mat both = ToMat(otsu) & ToMat(sauvola);
    EXPECT_EQ(0, cv::countNonZero(ToMat(fused) != both));
    EXPECT_GT(cv::countNonZero(ToMat(otsu)), cv::countNonZero(both));
}

// No strip is refused; more strips than columns are one strip over the whole width.
TEST(Units, BinarisationStripCounts)
{
    CGrayToBinaryEx unit;
    unit.vecBinaryParam = {{1, 0}};
    CRawImage grey = Constant(20, 10, 8, 100);
    for (int x = 0; x < 20; ++x)
        grey.Row(x % 10)[x] = static_cast<unsigned char>(x * 12);
    CRawImage refused(grey);
    EXPECT_EQ(0, unit.Process(refused));
    EXPECT_EQ(8, refused.m_nBitCount);

    CRawImage oneStrip;
    CRawImage(grey).GrayToBinaryBlock(&oneStrip, 1, 1);
    unit.vecBinaryParam = {{1, INT32_MAX}};
    CRawImage many(grey);
    EXPECT_EQ(1, unit.Process(many));
    EXPECT_EQ(0, cv::countNonZero(ToMat(many) != ToMat(oneStrip)));
}

// The colour-only variant: a grey image is left and stays unmarked, a colour one becomes grey and is marked.
TEST(Units, GreyConversionMarksColourImagesOnly)
{
    std::vector<CRawImagePlus> images(2);
    images[0].srcImage = Constant(12, 6, 8, 90);
    images[1].srcImage = Constant(12, 6, 24, 90);
    CTrueColorToGrayEx unit;
    EXPECT_EQ(0, unit.ProcessImageALL(images, 0));
    EXPECT_EQ(0, unit.IsHaveProcessed(0));
    EXPECT_EQ(1, unit.IsHaveProcessed(1));
    EXPECT_EQ(8, images[0].dstImage.m_nBitCount);
    EXPECT_EQ(8, images[1].dstImage.m_nBitCount);
    EXPECT_EQ(1, CTrueColorToGrayEx().ProcessImageALL(images, 2));
}

TEST(Units, SmoothingOfWhite)
{
    struct Case
    {
        const char* sigma;
        int reach;
    } cases[] = {{"1.5", 3}, {"2", 6}};
    for (const Case& c : cases) {
        auto steps = ReadSteps(std::string("<CProcessImage processType=\"15\"><CGaussianFilter fSigma=\"") + c.sigma +
                               "\"/></CProcessImage>");
        ASSERT_EQ(1u, steps.size());
        CRawImage image = Constant(40, 30, 8, 255);
        CRawImage out;
        EXPECT_EQ(0, steps[0].ProcessImage(image, out));
        for (int y = c.reach; y < 30 - c.reach; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(254, out.Row(y)[x]) << c.sigma << " at " << x << "," << y;
    }
}

TEST(Units, EqualisationOfAConstantImageAndContrastType)
{
    CRawImage image = Constant(9, 7, 8, 77);
    CHistogramEqualization unit;
    EXPECT_EQ(0, unit.Process(image));
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x)
            ASSERT_EQ(255, image.Row(y)[x]);

    // Colour images are left to the other units.
    CRawImage colour = Constant(9, 7, 24, 77);
    EXPECT_EQ(0, unit.Process(colour));
    EXPECT_EQ(77, colour.Row(3)[5]);

    // Type 2 is the contrast adjustment of the colour adjuster.
    CRawImage ramp;
    ramp.Init(64, 4, 8, 300);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 64; ++x)
            ramp.Row(y)[x] = static_cast<unsigned char>(96 + x);
    CRawImage expected;
    CRawImage(ramp).AdjustColor(&expected, 2, 100, nullptr, 0);
    unit.nType = 2;
    EXPECT_EQ(0, unit.Process(ramp));
    EXPECT_EQ(0, cv::countNonZero(ToMat(ramp) != ToMat(expected)));
}

TEST(Units, ClaheLeavesImagesItCannotDivide)
{
    cv::Mat noise(30, 41, CV_8UC1);
    cv::randu(noise, 0, 256);
    struct Case
    {
        int width;
        float clip;
        int result;
    } cases[] = {{41, 3.0f, 1}, {40, 1.0f, 0}, {40, 0.5f, 0}};
    for (const Case& c : cases) {
        cv::Mat input = noise(cv::Rect(0, 0, c.width, 30)).clone();
        CRawImage image = FromMat(input);
        COptimizeImageOnClahe unit;
        unit.fContrastType = c.clip;
        EXPECT_EQ(c.result, unit.Process(image)) << c.width << " " << c.clip;
        EXPECT_EQ(0, cv::countNonZero(ToMat(image) != input)) << c.width << " " << c.clip;
    }
    CRawImage binary = Constant(40, 30, 1, 0);
    COptimizeImageOnClahe unit;
    unit.fContrastType = 3.0f;
    EXPECT_EQ(0, unit.Process(binary));
}

TEST(Units, ClaheSettingsChecks)
{
    std::vector<unsigned char> plane(64 * 48, 0);
    for (size_t i = 0; i < plane.size(); ++i)
        plane[i] = static_cast<unsigned char>(i * 7);
    struct Case
    {
        unsigned width, height;
        unsigned char min, max;
        unsigned rx, ry;
        float clip;
        int result;
    } cases[] = {
        {0, 48, 0, 255, 2, 2, 3.0f, -1000}, {64, 48, 0, 255, 17, 2, 3.0f, -1}, {64, 48, 0, 255, 2, 17, 3.0f, -2},
        {64, 48, 0, 255, 3, 2, 3.0f, -3},   {64, 48, 0, 255, 2, 5, 3.0f, -4},  {64, 48, 9, 9, 2, 2, 3.0f, -6},
        {64, 48, 0, 255, 1, 2, 3.0f, -7},   {64, 48, 0, 255, 2, 2, 1.0f, 0},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> work = plane;
        CClahe clahe;
        EXPECT_EQ(c.result, clahe.OptimizeImg(work.data(), c.width, c.height, c.min, c.max, c.rx, c.ry, 128, c.clip))
            << c.width << "x" << c.height << " " << c.rx << "x" << c.ry;
        EXPECT_EQ(plane, work);
    }
    // A clip limit just above 1 leaves counts that no bin below the clip can take: the spreading ends.
    std::vector<unsigned char> work(100 * 100);
    for (size_t i = 0; i < work.size(); ++i)
        work[i] = static_cast<unsigned char>(i % 256);
    CClahe clahe;
    EXPECT_EQ(0, clahe.OptimizeImg(work.data(), 100, 100, 0, 255, 2, 2, 128, 1.001f));
}

TEST(Units, InversionInsideTheRectangle)
{
    CRawImage grey = Constant(10, 6, 8, 200);
    CInvertImage unit;
    unit.m_rcProcess = tagRECT{2, 1, 5, 3};
    EXPECT_EQ(1, unit.Process(grey));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ((x >= 2 && x < 5 && y >= 1 && y < 3) ? 55 : 200, grey.Row(y)[x]) << x << "," << y;

    CRawImage binary = Constant(12, 3, 1, 0);
    CInvertImage whole;
    EXPECT_EQ(1, whole.Process(binary));
    for (int x = 0; x < 12; ++x)
        EXPECT_TRUE(matimage::IsBlack(binary, x, 2));

    CRawImage outside = Constant(10, 6, 24, 10);
    unit.m_rcProcess = tagRECT{5, 0, 11, 6};
    EXPECT_EQ(0, unit.Process(outside));
    EXPECT_EQ(10, outside.Row(0)[3 * 9]);
    CRawImage empty;
    EXPECT_EQ(0, unit.Process(empty));
}

// A card of grey level 180 in a frame that is dark (30) over the first 30 columns and the last 20 rows.
CRawImage FramedCard(int bits)
{
    cv::Mat card(200, 300, CV_8UC1, cv::Scalar(180));
    card(cv::Rect(0, 0, 30, 200)).setTo(30);
    card(cv::Rect(0, 180, 300, 20)).setTo(30);
    if (bits == 24) {
        cv::Mat colour;
        cv::cvtColor(card, colour, cv::COLOR_GRAY2BGR);
        return FromMat(colour);
    }
    return FromMat(card);
}

TEST(Units, BorderErasureCropsTheDarkFrame)
{
    struct Case
    {
        int bits;
        tagRECT process;
        tagRECT crop;
    } cases[] = {
        // Searches from every side, limits well inside the card.
        {8, {0, 0, 300, 200}, {30, 0, 297, 179}},
        {24, {0, 0, 300, 200}, {30, 0, 297, 179}},
        // An all-zero process rectangle scans only the left and top edges.
        {8, {0, 0, 0, 0}, {30, 0, 299, 199}},
    };
    for (const Case& c : cases) {
        CEraseBlackBorderEx unit;
        unit.m_rcProcess = c.process;
        unit.nLimitLeft = 100;
        unit.nLimitTop = 50;
        unit.nLimitRight = 200;
        unit.nLimitBottom = 150;
        CRawImage image = FramedCard(c.bits);
        tagRECT crop;
        EXPECT_EQ(0, unit.Process(image, crop));
        EXPECT_EQ(c.crop.left, crop.left) << c.bits;
        EXPECT_EQ(c.crop.top, crop.top) << c.bits;
        EXPECT_EQ(c.crop.right, crop.right) << c.bits;
        EXPECT_EQ(c.crop.bottom, crop.bottom) << c.bits;
        EXPECT_EQ(c.crop.right - c.crop.left, image.m_nWidth);
        EXPECT_EQ(c.crop.bottom - c.crop.top, image.m_nHeight);
        EXPECT_EQ(c.bits, image.m_nBitCount);
    }
}

TEST(Units, BorderErasureLeavesWhatItCannotMeasure)
{
    CEraseBlackBorderEx unit;
    unit.m_rcProcess = tagRECT{0, 0, 300, 200};
    unit.nLimitLeft = 100;
    unit.nLimitRight = 200;
    struct Case
    {
        CRawImage image;
        int result;
    } cases[] = {
        {Constant(300, 200, 8, 40), 0},  // centre too dark
        {Constant(300, 200, 8, 252), 0}, // centre too bright
        {Constant(300, 200, 1, 0), 1},   // 1-bit
        {CRawImage(), 1},                // no pixels
    };
    for (Case& c : cases) {
        const int width = c.image.m_nWidth;
        tagRECT crop;
        EXPECT_EQ(c.result, unit.Process(c.image, crop));
        EXPECT_EQ(width, c.image.m_nWidth);
    }
}

// The reference image is measured; the other light images follow its crop; the point mapping adds the crop's
// corner once something was processed.
TEST(Units, BorderErasureReferenceDecides)
{
    CEraseBlackBorderEx unit;
    unit.m_rcProcess = tagRECT{0, 0, 0, 0};
    unit.nLimitLeft = 100;
    unit.nLimitTop = 50;
    std::vector<CRawImagePlus> images(2);
    tagPOINT point{5, 6};
    EXPECT_EQ(0, unit.InverseMappingPoint(images, point));
    EXPECT_EQ(5, point.x);

    images[0].srcImage = FramedCard(8);
    images[1].srcImage = Constant(300, 200, 8, 10); // too dark to measure by itself
    EXPECT_EQ(0, unit.ProcessImageALL(images, 0));
    EXPECT_EQ(269, images[0].dstImage.m_nWidth);
    EXPECT_EQ(269, images[1].dstImage.m_nWidth);
    EXPECT_EQ(1, unit.InverseMappingPoint(images, point));
    EXPECT_EQ(35, point.x);
    EXPECT_EQ(6, point.y);

    // Copies of the step carry the crop; forgetting it brings the point mapping back to 0.
    CEraseBlackBorderEx copy(unit);
    EXPECT_EQ(30, copy.m_rcCrop.left);
    copy.RemoveTemporaryData();
    EXPECT_EQ(0, copy.m_rcCrop.left);
    EXPECT_EQ(0, copy.InverseMappingPoint(images, point));

    // A reference that cannot be measured leaves every image uncropped but marked.
    std::vector<CRawImagePlus> dark(2);
    dark[0].srcImage = Constant(300, 200, 8, 10);
    dark[1].srcImage = FramedCard(8);
    CEraseBlackBorderEx fresh;
    EXPECT_EQ(0, fresh.ProcessImageALL(dark, 0));
    EXPECT_EQ(300, dark[1].dstImage.m_nWidth);
    EXPECT_EQ(1, fresh.IsHaveProcessed(1));

    // nEnable 2 runs only for images loaded by path.
    std::vector<CRawImagePlus> skipped(1);
    skipped[0].srcImage = FramedCard(8);
    CEraseBlackBorderEx disabled;
    disabled.nEnable = 2;
    EXPECT_EQ(0, disabled.ProcessImageALL(skipped, 0));
    EXPECT_EQ(300, skipped[0].dstImage.m_nWidth);
    EXPECT_EQ(1, disabled.ProcessImageALL(skipped, 1));
}

// Every unit survives images without pixels and of depths it does not handle, through its step.
TEST(Units, BadImagesThroughEveryUnit)
{
    auto steps = ReadSteps(R"(
        <CProcessImage processType="1"><CTrueColorToGrayEx/></CProcessImage>
        <CProcessImage processType="2"><CGrayToBinaryEx><vecBinaryParam><BINARYPARAM nMethod="1" nBlockNum="1"/></vecBinaryParam></CGrayToBinaryEx></CProcessImage>
        <CProcessImage processType="3"><CEraseBlackBorderEx/></CProcessImage>
        <CProcessImage processType="6"><CBlurAverage/></CProcessImage>
        <CProcessImage processType="7"><CMedianFilterEx/></CProcessImage>
        <CProcessImage processType="13"><CInvertImage/></CProcessImage>
        <CProcessImage processType="15"><CGaussianFilter fSigma="1"/></CProcessImage>
        <CProcessImage processType="18"><CHistogramEqualization/></CProcessImage>
        <CProcessImage processType="20"><COptimizeImageOnClahe fContrastType="2"/></CProcessImage>
    )");
    ASSERT_EQ(9u, steps.size());
    // The same units with absurd settings: negative and huge values, rectangles far outside the image.
    auto absurd = ReadSteps(R"(
        <CProcessImage processType="1"><CTrueColorToGrayEx nFilter="-99999"/></CProcessImage>
        <CProcessImage processType="1"><CTrueColorToGrayEx nFilter="2147483647"/></CProcessImage>
        <CProcessImage processType="2"><CGrayToBinaryEx><vecBinaryParam><BINARYPARAM nMethod="-5" nBlockNum="3"/><BINARYPARAM nMethod="99999" nBlockNum="-1"/></vecBinaryParam></CGrayToBinaryEx></CProcessImage>
        <CProcessImage processType="3"><CEraseBlackBorderEx><RECT Left="-99999" Top="-99999" Right="99999" Bottom="99999"/><RECT Left="99999" Top="99999" Right="-99999" Bottom="-99999"/></CEraseBlackBorderEx></CProcessImage>
        <CProcessImage processType="6"><CBlurAverage nType="-7"/></CProcessImage>
        <CProcessImage processType="6"><CBlurAverage nType="99999"/></CProcessImage>
        <CProcessImage processType="13"><CInvertImage><RECT Left="-5" Top="0" Right="99999" Bottom="99999"/></CInvertImage></CProcessImage>
        <CProcessImage processType="15"><CGaussianFilter fSigma="-3"/></CProcessImage>
        <CProcessImage processType="18"><CHistogramEqualization nType="2"/></CProcessImage>
        <CProcessImage processType="20"><COptimizeImageOnClahe fContrastType="1e30"/></CProcessImage>
        <CProcessImage processType="20"><COptimizeImageOnClahe fContrastType="nan"/></CProcessImage>
        <CProcessImage processType="20"><COptimizeImageOnClahe fContrastType="inf"/></CProcessImage>
    )");
    ASSERT_EQ(12u, absurd.size());
    steps.insert(steps.end(), absurd.begin(), absurd.end());
    for (const CProcessImage& step : steps)
        ASSERT_NE(nullptr, step.m_pProcess) << step.processType;
    for (int bits : {0, 1, 8, 24}) {
        for (CProcessImage& step : steps) {
            CProcessImage copy(step);
            std::vector<CRawImagePlus> images(3);
            if (bits != 0) {
                images[0].srcImage = Constant(1, 1, bits, 128);
                images[1].srcImage = Constant(3, 2, bits, 0);
                images[2].srcImage = Constant(64, 48, bits, 200);
            }
            copy.SetResolution(300, 300);
            copy.Convert(images[0].srcImage.m_nWidth, images[0].srcImage.m_nHeight);
            EXPECT_EQ(0, copy.ProcessImageALL(images, 0)) << step.processType;
            CRawImage out;
            EXPECT_EQ(0, copy.ProcessImage(images[1].srcImage, out)) << step.processType;
        }
    }
}
