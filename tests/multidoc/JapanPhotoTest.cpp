#include "LicenceFixtures.h"
#include "LicencePhotos.h"

#include <gtest/gtest.h>

using namespace mdtest;
using namespace licencephotos;

namespace {

// The generated Japanese-style card through the main path, with OpenCV's segments as frame lines, level and
// rising by 2 and 5 degrees. Upside-down cards, and rows that fall to the right (turned by about 178 degrees), need
// the orientation judge to read characters; the benchmark's set measures them with the engine.
TEST(JapanPhoto, CardOfRuledBlobRowsAtSmallAngles)
{
    const cardgen::Card card = RenderCard(Kind::kJapanese, 7);
    for (double angle : {0.0, 2.0, 5.0}) {
        SCOPED_TRACE(angle);
        // The card (840 pixels wide) lies in a wide photo whose own edges stay beyond two card heights from the
        // left border, where the right-border search stops: the skew measured in whole degrees may leave one
        // degree, and the photo's edge would then pass as the longest right border.
        PhotoOptions o;
        o.frame = cv::Size(1800, 900);
        o.cardShare = 840.0 / 3600;
        o.angleDegrees = angle;
        const Photo photo = MakePhoto({card}, o, 11);
        CRawImage img = ToRaw(photo.grey);
        LsdLines lines;
        CCloudGeneral cg;
        cg.m_pLineSource = &lines;
        std::vector<CRawImage> out;
        ASSERT_EQ(cg.ProcessJaPanVehicleLicense(out, img, 2051, 540, 856), 2051);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_TRUE(cg.m_bPointDone);
        ASSERT_EQ(out[0].m_nWidth, 856);
        ASSERT_EQ(out[0].m_nHeight, 540);
        // The output has the canvas's size: its blobs and its paper corners lie where the canvas has them.
        auto grey = [&](int x, int y) { return out[0].Row(y)[x]; };
        for (const cv::Point& blob : {cv::Point(72, 60), cv::Point(514, 60), cv::Point(72, 480)}) {
            EXPECT_LT(grey(blob.x, blob.y), 100) << blob;
        }
        for (const cv::Point& paper :
             {cv::Point(820, 30), cv::Point(820, 515), cv::Point(25, 520), cv::Point(650, 20)}) {
            EXPECT_GT(grey(paper.x, paper.y), 190) << paper;
        }
    }
}

TEST(JapanPhoto, BordersOfTheLevelCardWithinOnePointFivePercent)
{
    const cardgen::Card card = RenderCard(Kind::kJapanese, 3);
    PhotoOptions o;
    o.frame = cv::Size(1400, 900);
    const Photo photo = MakePhoto({card}, o, 5);
    CCloudGeneral cg;
    LsdLines lines;
    cg.m_pLineSource = &lines;
    cg.m_imgWork = ToRaw(photo.grey);
    bool scaled = false;
    float scale = 1.0f;
    ASSERT_EQ(cg.PreProcess(scaled, scale), 0);
    CRawImage grey, binary;
    cg.GetGrayBinImg(grey, binary);
    std::vector<LIINE_INFO> vertical, horizontal;
    ASSERT_EQ(cg.DetectSideLine(grey, vertical, horizontal, 0.5f), 1);
    std::vector<FOUR_POINTS> corners;
    ASSERT_EQ(cg.FindJapDriveFourCross(horizontal, vertical, binary, corners), 0);
    const FOUR_POINTS& c = corners[0];
    auto p = [scale](tagPOINT q) { return cv::Point2d(q.x / scale, q.y / scale); };
    EXPECT_TRUE(CornersNear({p(c.ptLT), p(c.ptRT), p(c.ptLB), p(c.ptRB)}, photo.corners[0], 0.015))
        << c.ptLT.x << "," << c.ptLT.y << " " << c.ptRB.x << "," << c.ptRB.y << " truth " << photo.corners[0][0] << " "
        << photo.corners[0][3];
}

} // namespace
