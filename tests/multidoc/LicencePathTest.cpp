#include "LicenceFixtures.h"
#include "multidoc/CloudGeneralLicence.h"

#include <gtest/gtest.h>

#include <string>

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

// The cropper sends each type to its own path, told apart by what each gives for the same two photos: the
// driving licence resizes the whole page towards the output width, the vehicle licence does not, the passport
// path rectifies to the output size and finds no zone on a blank page; on the blank photo (no frame line) the
// Japanese path asks for the frame lines twice, for its skew and for the borders, the general path once.
TEST(LicencePaths, ProcessAllRoutesEachTypeToItsPath)
{
    struct Case
    {
        int type;
        int code, width, height; // on the licence page
        int blankCode;           // on a blank 900 x 600 photo
        int blankLineQueries;
    } cases[] = {
        {5, 5, 856, 568, -5, 0},          {6, 6, 936, 485, -5, 0}, {13, 13, 856, 540, -1, 0},
        {2051, 2051, 1206, 800, 2051, 2}, {1, 1, 1206, 800, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ScriptedReaderScope reader;
        ScriptedReader::byWidth[34] = 0x4E2D;
        CRawImage page = FullPageLicence(30);
        CCloudGeneral cg;
        std::vector<CRawImage> out;
        ASSERT_EQ(cg.ProcessAll(out, page, c.type, 540, 856), c.code);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].m_nWidth, c.width);
        EXPECT_EQ(out[0].m_nHeight, c.height);
        FixedLines none;
        cg.m_pLineSource = &none;
        CRawImage blank = WhiteGrey(900, 600);
        EXPECT_EQ(cg.ProcessAll(out, blank, c.type, 540, 856), c.blankCode);
        EXPECT_EQ(none.calls, c.blankLineQueries);
    }
}

// A photo of thin bars in columns is laid out as vertical text: the orientation check turns it a quarter, and with
// no character-shaped component no skew is measured. The work image and its size follow the turn all the same,
// as they do when the skew is levelled (square characters).
TEST(LicencePaths, WorkImageFollowsTheQuarterTurnWithOrWithoutADeskew)
{
    for (int w : {10, 30}) {
        SCOPED_TRACE(w);
        std::vector<tagRECT> boxes;
        for (int c = 0; c < 6; ++c) {
            for (int i = 0; i < 10; ++i) {
                boxes.push_back({100 + c * 70, 100 + i * 40, 100 + c * 70 + w, 130 + i * 40});
            }
        }
        CRawImage photo = GreyWithBoxes(700, 1300, boxes);
        CCloudGeneral cg;
        std::vector<CRawImage> out;
        CRawImage grey, binary;
        ASSERT_EQ(multidoc::PrepareLicence(cg, out, photo, 540, 856, grey, binary, {}), 0);
        EXPECT_EQ(cg.m_nRotate, 1);
        EXPECT_EQ(cg.m_bDeskewed, w == 30);
        EXPECT_EQ(cg.m_nWorkWidth, 1300);
        EXPECT_EQ(cg.m_nWorkHeight, 700);
        EXPECT_EQ(cg.m_imgWork.m_nWidth, 1300);
        EXPECT_EQ(cg.m_imgSource.m_nWidth, 1300);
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

// Side by side, the pair counts as two cards only when the text block, raised by 150 pixels for the title, is more
// than twice as wide as high: the same pair (back page 550 right of the front) gives two images at the top of the
// photo, where the raise stops at the edge, and only the front 300 pixels lower, where the full raise makes the
// block 1096 x 576; a back page 750 right of the front is wide enough there.
TEST(LicencePaths, SideBySideVehicleLicencesNeedATextBlockOverTwiceAsWideAsHigh)
{
    struct Case
    {
        int down, backLeft;
        size_t images;
    } cases[] = {{0, 750, 2}, {300, 750, 1}, {300, 950, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.down) + " down, back at " + std::to_string(c.backLeft));
        ScriptedReaderScope reader;
        ScriptedReader::byWidth[31] = 0x4E2D;
        ScriptedReader::byWidth[32] = 0x534E;
        ScriptedReader::byWidth[33] = 0x6C11;
        std::vector<tagRECT> boxes = BoxRow(200, 60 + c.down, 13, 30, 30, 40);
        boxes[0].right = boxes[0].left + 31;
        boxes[1].right = boxes[1].left + 32;
        boxes[3].right = boxes[3].left + 33;
        for (int y = 150; y <= 450; y += 60) {
            const auto row = BoxRow(200, y + c.down, 12, 26, 26, 40);
            boxes.insert(boxes.end(), row.begin(), row.end());
        }
        for (int y = 100; y <= 460; y += 60) {
            const auto row = BoxRow(c.backLeft, y + c.down, 14, 26, 26, 40);
            boxes.insert(boxes.end(), row.begin(), row.end());
        }
        CRawImage photo = GreyWithBoxes(1600, 900, boxes);
        CCloudGeneral cg;
        std::vector<CRawImage> out;
        ASSERT_EQ(cg.ProcessVehicleLicense(out, photo, 6, 600, 880), 6);
        EXPECT_EQ(out.size(), c.images);
    }
}

} // namespace
