// The special crops of fixed capture devices on synthetic scans: a bright card on a dark plain background at a
// known place, found within 3 pixels, the proportions rule of the reference-block finder, and the drivers' choice.
#include "MatImage.h"
#include "ProcessFixture.h"
#include "TestData.h"
#include "controller/Process.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using matimage::FromMat;

namespace {

// A scan of width x height: background 40, the card 200 over rect (right and bottom exclusive).
CRawImage Scan(int width, int height, const cv::Rect& card, unsigned char background = 40)
{
    cv::Mat m(height, width, CV_8UC1, cv::Scalar(background));
    cv::rectangle(m, card, cv::Scalar(200), cv::FILLED);
    return FromMat(m);
}

void ExpectWithin(const CRawImage& crop, int width, int height, int tolerance)
{
    EXPECT_NEAR(crop.m_nWidth, width, tolerance);
    EXPECT_NEAR(crop.m_nHeight, height, tolerance);
}

class Scanner : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fs::path dir = fs::path(testdata::ScratchDir()) / "scanner";
        fs::remove_all(dir);
        processfixture::WriteEngineDirectory(dir);
        ASSERT_EQ(engine.InitIDCard(nullptr, 1, (dir.wstring() + L"/").c_str()), 0);
    }
    void Load(const CRawImage& image, int lightType = 1)
    {
        CRawImage copy(image);
        ASSERT_EQ(
            engine.LoadImageData(copy.Bits(), copy.m_nWidth, copy.m_nHeight, copy.m_nBitCount, lightType, 300, 300, 0),
            0);
    }
    CProcess engine;
};

} // namespace

// The band finder cuts the card out within 3 pixels; a uniform picture keeps the scans' starting edges, counts as a
// card on its side and is turned.
TEST_F(Scanner, BandFinder)
{
    CRawImage crop;
    engine.SpecialCropImageEx(Scan(1000, 800, cv::Rect(380, 150, 470, 500)), crop);
    ExpectWithin(crop, 470, 500, 3);
    EXPECT_EQ(crop.Row(crop.m_nHeight / 2)[crop.m_nWidth / 2], 200);

    engine.SpecialCropImageEx(Scan(1000, 800, cv::Rect(0, 0, 0, 0), 128), crop);
    // Crop (350, 0, 900, 784), turned a quarter clockwise.
    EXPECT_EQ(crop.m_nWidth, 784);
    EXPECT_EQ(crop.m_nHeight, 550);
}

TEST_F(Scanner, ColumnFinder)
{
    CRawImage crop;
    engine.SpecialCropImageEx3(Scan(1000, 800, cv::Rect(300, 120, 560, 420)), crop);
    ExpectWithin(crop, 560, 420, 3);
    EXPECT_EQ(crop.Row(crop.m_nHeight / 2)[crop.m_nWidth / 2], 200);
}

// The left edge follows from the card's height: 1.5401 times as wide when it fills nearer 72 % of the picture,
// 1.4512 nearer 82 % and at equal distance. The bottom edge lies 9 rows below the card (the run counts twice).
TEST_F(Scanner, ReferenceBlockFinderProportions)
{
    struct Case
    {
        int cardHeight;
        double ratio;
    };
    const Case cases[] = {{711, 1.5401}, {811, 1.4512}, {761, 1.4512}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cardHeight);
        CRawImage crop;
        engine.SpecialCropImage(Scan(1600, 1000, cv::Rect(300, 100, 1220, c.cardHeight)), crop);
        EXPECT_NEAR(crop.m_nHeight, c.cardHeight + 9, 2);
        EXPECT_NEAR(static_cast<double>(crop.m_nWidth) / crop.m_nHeight, c.ratio, 0.003);
    }
}

// The drivers: without a loaded image 0; an unknown kind 0 and nothing changes; a picture too small for the probe
// takes the column finder; a white probe the reference-block finder.
TEST_F(Scanner, DriversChooseTheFinder)
{
    EXPECT_EQ(engine.SpecialAutoCropImage(), 0);
    EXPECT_EQ(engine.SpecialAutoCropImageEx(), 0);
    const CRawImage small = Scan(1000, 800, cv::Rect(300, 120, 560, 420));
    Load(small);
    Load(small, 2);
    EXPECT_EQ(engine.SpecialAutoCropImageEx(1), 0);
    EXPECT_EQ(engine.Images()[0].srcImage.m_nWidth, 1000);
    CRawImage expected;
    engine.SpecialCropImageEx3(small, expected);
    EXPECT_EQ(engine.SpecialAutoCropImage(), 1);
    for (const CRawImagePlus& plus : engine.Images()) {
        EXPECT_EQ(plus.srcImage.m_nWidth, expected.m_nWidth);
        EXPECT_EQ(plus.srcImage.m_nHeight, expected.m_nHeight);
    }
    EXPECT_EQ(engine.Images()[1].lightType, LIGHT_INFRARED);

    // A large scan whose bottom-right corner is white card.
    const CRawImage large = Scan(1600, 1000, cv::Rect(300, 100, 1300, 900), 40);
    engine.ResetImageData();
    Load(large);
    engine.SpecialCropImage(large, expected);
    EXPECT_EQ(engine.SpecialAutoCropImageEx(0), 1);
    EXPECT_EQ(engine.Images()[0].srcImage.m_nWidth, expected.m_nWidth);
    EXPECT_EQ(engine.Images()[0].srcImage.m_nHeight, expected.m_nHeight);

    engine.ResetImageData();
    Load(small);
    engine.SpecialCropImageEx(small, expected);
    EXPECT_EQ(engine.SpecialAutoCropImageEx(), 1);
    EXPECT_EQ(engine.Images()[0].srcImage.m_nWidth, expected.m_nWidth);
}
