/*
 * Exercises the frame held by the image service, first on a local object, then through the flat IP
 * calls, which act on the single object m_gImageProcess. An accepted load returns 1 and replaces
 * the frame, while a refused one returns 0 and leaves it empty. The directory and reset calls
 * return 0 here as well, so a 0 has to be read per call.
 */
#include "ipservice/ImageProcess.h"

#include <gtest/gtest.h>

#include <vector>

TEST(ImageProcessService, LoadImageDataCopiesPaddedRows)
{
    CImageProcess service;
    // 5 x 3 grey: rows padded to 8 bytes.
    std::vector<unsigned char> pixels(8 * 3);
    // The bytes run from 10 to 33 without repeats, so a wrong row stride shows up: row 2, column 4
    // is byte 20, value 30.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>(10 + i);

    struct Case
    {
        const unsigned char* data;
        int width, height, bitCount;
    } refused[] = {{nullptr, 5, 3, 8}, {pixels.data(), 0, 3, 8}, {pixels.data(), 5, -1, 8}, {pixels.data(), 5, 3, 7}};
    // Each refusal follows a good load, otherwise the empty image afterwards would prove nothing.
    for (const auto& c : refused) {
        ASSERT_EQ(service.LoadImageData(pixels.data(), 5, 3, 8), 1);
        const CRawImage& image = service.SourceImage();
        EXPECT_EQ(image.m_nWidth, 5);
        EXPECT_EQ(image.m_nHeight, 3);
        EXPECT_EQ(image.Row(2)[4], pixels[2 * 8 + 4]);
        // A refused frame releases the one before it.
        EXPECT_EQ(service.LoadImageData(c.data, c.width, c.height, c.bitCount), 0);
        EXPECT_TRUE(service.SourceImage().IsEmpty());
    }
    // A second image replaces the first.
    ASSERT_EQ(service.LoadImageData(pixels.data(), 5, 3, 8), 1);
    std::vector<unsigned char> colour(12 * 2, 200);
    ASSERT_EQ(service.LoadImageData(colour.data(), 4, 2, 24), 1);
    EXPECT_EQ(service.SourceImage().m_nWidth, 4);
    EXPECT_EQ(service.SourceImage().m_nBitCount, 24);
    // The reset concerns the recogniser and the corner model, not the frame.
    EXPECT_EQ(service.ResetInit(), 0);
    EXPECT_EQ(service.SourceImage().m_nWidth, 4);
}

TEST(ImageProcessService, FlatCallsReachTheProcessWideObject)
{
    EXPECT_EQ(IPSetQuelbyDirectory(L"/engine/"), 0);
    EXPECT_EQ(std::wstring(m_gImageProcess.QuelbyDirectory()), L"/engine/");
    EXPECT_EQ(IPSetQuelbyDirectory(nullptr), 0);
    EXPECT_TRUE(m_gImageProcess.QuelbyDirectory().empty());
    unsigned char pixels[8 * 2] = {};
    EXPECT_EQ(IPLoadImageData(pixels, 8, 2, 8), 1);
    EXPECT_EQ(m_gImageProcess.SourceImage().m_nWidth, 8);
    EXPECT_EQ(IPLoadImageData(nullptr, 8, 2, 8), 0);
    EXPECT_TRUE(m_gImageProcess.SourceImage().IsEmpty());
    EXPECT_EQ(IPResetInit(), 0);
    // Starts as true so that the check below proves the call wrote false.
    bool turned = true;
    EXPECT_EQ(IPIsRotateConfirmRegion(turned), 0);
    EXPECT_FALSE(turned);
}
