#include "LicenceFixtures.h"

#include <gtest/gtest.h>

using namespace mdtest;

namespace {

// Fifteen rows of n characters 30 x 30 (pitch 40) filling a photo 40 n + 6 wide and 800 high to 8 pixels from its
// sides and 6 from its top and bottom; one character is 34 wide and reads as the first title character.
CRawImage FullPageLicence(int n)
{
    const int width = 40 * n + 6;
    std::vector<tagRECT> boxes;
    for (int k = 0; k < 15; ++k) {
        const auto row = BoxRow(8, 6 + 54 * k, n, 30, 30, 40);
        boxes.insert(boxes.end(), row.begin(), row.end());
    }
    boxes[5].right = boxes[5].left + 34;
    return GreyWithBoxes(width, 800, boxes);
}

TEST(LicencePaths, DrivingLicenceResizeTowardsTheOutputWidth)
{
    // The card is the whole text area (one title character read) and covers 95 % of the photo: the photo comes
    // back whole, resized when its width is far from the output width.
    struct Case
    {
        int n;
        int outWidth, outHeight;
    } cases[] = {
        {30, 856, 568},  // 1206 wide: factor 0.7098, resized by it
        {25, 1006, 800}, // 1006 wide: factor 0.8509, left alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        ScriptedReaderScope reader;
        ScriptedReader::byWidth[34] = 0x4E2D;
        CCloudGeneral cg;
        CRawImage photo = FullPageLicence(c.n);
        std::vector<CRawImage> out;
        ASSERT_EQ(cg.ProcessDrivingLicense(out, photo, 5, 540, 856), 5);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].m_nWidth, c.outWidth);
        EXPECT_EQ(out[0].m_nHeight, c.outHeight);
    }
}

TEST(LicencePaths, VehicleLicenceBackPredictedFromTheFront)
{
    // Front: a title of which 中, 华 and 民 read (widths 31, 32, 33) and six text rows; back page to its right with
    // seven rows and no stamp words read. Two cards, two images.
    ScriptedReaderScope reader;
    ScriptedReader::byWidth[31] = 0x4E2D;
    ScriptedReader::byWidth[32] = 0x534E;
    ScriptedReader::byWidth[33] = 0x6C11;
    std::vector<tagRECT> boxes = BoxRow(200, 60, 13, 30, 30, 40);
    boxes[0].right = boxes[0].left + 31;
    boxes[1].right = boxes[1].left + 32;
    boxes[3].right = boxes[3].left + 33;
    for (int y = 150; y <= 450; y += 60) {
        const auto row = BoxRow(200, y, 12, 26, 26, 40);
        boxes.insert(boxes.end(), row.begin(), row.end());
    }
    for (int y = 100; y <= 460; y += 60) {
        const auto row = BoxRow(950, y, 14, 26, 26, 40);
        boxes.insert(boxes.end(), row.begin(), row.end());
    }
    CRawImage photo = GreyWithBoxes(1600, 600, boxes);
    CCloudGeneral cg;
    std::vector<CRawImage> out;
    ASSERT_EQ(cg.ProcessVehicleLicense(out, photo, 6, 600, 880), 6);
    ASSERT_EQ(out.size(), 2u);
    // The back is the front moved onto the back page's text: about the front's size (within the 0.9..1.1 share).
    EXPECT_GT(out[0].m_nWidth, 500);
    EXPECT_NEAR(out[1].m_nWidth, out[0].m_nWidth, out[0].m_nWidth / 10);
    EXPECT_EQ(out[1].m_nHeight, out[0].m_nHeight);
    EXPECT_FALSE(cg.m_vecKeyRects.empty());
}

} // namespace
