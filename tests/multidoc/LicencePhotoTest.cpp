// Generated licence photos through the licence paths with the engine's dictionaries: whatever size the photo
// comes in, each card is cut from the full-resolution photo where the search on the scaled work image found it.
#include "LicencePhotos.h"
#include "MatImage.h"
#include "ipservice/IPRecog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace licencephotos;

namespace {

class LicencePhoto : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string dir = std::string(IDCARD_BINARY_DIR) + "/engine/";
        if (!std::filesystem::exists(dir + "dravo_sid.lib"))
            GTEST_SKIP() << "no engine directory at " << dir;
        CIPRecog::m_pEngine = &CIPRecog::kQuelbyEntries;
        CIPRecog::m_bInit = false;
        const std::wstring wide(dir.begin(), dir.end());
        ASSERT_EQ(CIPRecog::SetEngineDirectory(wide.c_str()), 0);
    }
    void TearDown() override { CIPRecog::m_bInit = false; }
};

// Mean absolute grey difference between an output image and the true card warped to its size.
double DifferenceToCard(const CRawImage& image, const Photo& photo, size_t card)
{
    cv::Mat got = matimage::ToMat(image);
    if (got.channels() == 3)
        cv::cvtColor(got, got, cv::COLOR_BGR2GRAY);
    const auto& c = photo.corners[card];
    const std::vector<cv::Point2f> src{cv::Point2f(c[0]), cv::Point2f(c[1]), cv::Point2f(c[3]), cv::Point2f(c[2])};
    const std::vector<cv::Point2f> dst{
        {0, 0}, {float(got.cols), 0}, {float(got.cols), float(got.rows)}, {0, float(got.rows)}};
    cv::Mat truth;
    cv::warpPerspective(photo.grey, truth, cv::getPerspectiveTransform(src, dst), got.size());
    return cv::norm(got, truth, cv::NORM_L1) / static_cast<double>(got.total());
}

} // namespace

// A driving licence with its back page, in photos the cropper keeps at their size (1400 x 900), shrinks to 0.6
// (2400 x 1600) and to 0.25 (4000 x 3000): both cards come out, each matching its true card.
TEST_F(LicencePhoto, CardsAreCutWhereTheScaledSearchFoundThem)
{
    const struct
    {
        cv::Size frame;
        float scale;
    } cases[] = {{{1400, 900}, 1.0f}, {{2400, 1600}, 0.6f}, {{4000, 3000}, 0.25f}};
    LsdLines lines;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.frame.width) + " x " + std::to_string(c.frame.height));
        PhotoOptions o;
        o.frame = c.frame;
        const Photo photo = MakePhoto({RenderCard(Kind::kDrivingFront, 3), RenderCard(Kind::kDrivingBack, 4)}, o, 3);
        CRawImage image = ToRaw(photo.grey);
        CCloudGeneral cg;
        cg.m_pLineSource = &lines;
        std::vector<CRawImage> out;
        ASSERT_EQ(cg.ProcessDrivingLicense(out, image, 5, 600, 880), 5);
        EXPECT_FLOAT_EQ(cg.m_fScale, c.scale);
        ASSERT_EQ(out.size(), 2u);
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_LT(DifferenceToCard(out[i], photo, i), 40.0) << "image " << i;
    }
}
