// Generated licence photos through the licence paths with the engine's dictionaries: whatever size the photo
// comes in, each card is cut from the full-resolution photo where the search on the scaled work image found it.
#include "BuildDictionaries.h"
#include "LicencePhotos.h"

#include <gtest/gtest.h>

#include <string>

using namespace licencephotos;

namespace {

class LicencePhoto : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!testdata::UseBuildDictionaries())
            GTEST_SKIP() << "no engine directory in the build";
    }
    void TearDown() override { CIPRecog::m_bInit = false; }
};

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
