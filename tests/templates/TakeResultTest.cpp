// Handing a unit's result over to the image it processes.
#include "templates/units/TakeResult.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// An image of the given width whose block carries extra bytes after its rows; pixels, tails and extra bytes set.
CRawImage Image(int width, int bitCount, int extra, unsigned char seed)
{
    CRawImage image;
    EXPECT_EQ(image.Init(width, 5, bitCount, 150 + seed), 1);
    if (extra > 0) {
        EXPECT_TRUE(image.AllocateBlock(5, image.m_nLineLength, extra, true));
    }
    for (size_t i = 0; i < image.BlockSize(); ++i)
        image.m_lpBits[i] = static_cast<unsigned char>(seed + 7 * i);
    image.m_nLightType = seed;
    std::wcscpy(image.m_szPath, seed == 1 ? L"image.jpg" : L"result.jpg");
    return image;
}

CRawImage Duplicate(const CRawImage& image)
{
    CRawImage out(image);
    if (image.IsEmpty())
        return out;
    out.m_lpBits = image.m_lpBits;
    const int64_t rows = static_cast<int64_t>(image.m_nHeight) * image.m_nLineLength;
    EXPECT_TRUE(out.AllocateBlock(image.m_nHeight, image.m_nLineLength,
                                  static_cast<int64_t>(image.BlockSize()) - rows, false));
    return out;
}

} // namespace

// The image ends as the copy assignment leaves it, whatever either block holds after its rows; the result's block
// is taken over wherever that gives the same bytes.
TEST(TakeResult, LeavesWhatTheCopyAssignmentLeaves)
{
    struct Case
    {
        int imageWidth, imageBits, imageExtra;
        int resultWidth, resultBits, resultExtra;
        bool taken;
    } cases[] = {
        {9, 8, 0, 9, 8, 0, true},    // same geometry, blocks of just their rows
        {9, 8, 1, 9, 8, 0, false},   // the image's kept block is longer: its extra byte is cleared
        {9, 8, 0, 9, 8, 2, false},   // the result's extra bytes are not copied
        {9, 24, 3, 4, 8, 0, true},   // another geometry: the image gets a new block anyway
        {9, 24, 0, 4, 8, 1, false},  // ... of just the result's rows
        {13, 1, 1, 13, 1, 0, false}, // 1-bit, kept block longer
        {13, 1, 0, 13, 1, 0, true},
        {0, 8, 0, 9, 24, 0, true}, // an empty image
        {9, 8, 1, 0, 8, 0, true},  // an empty result empties the image
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.imageWidth << "x" << c.imageBits << "+" << c.imageExtra << " <- "
                                        << c.resultWidth << "x" << c.resultBits << "+" << c.resultExtra);
        const CRawImage image = c.imageWidth > 0 ? Image(c.imageWidth, c.imageBits, c.imageExtra, 1) : CRawImage();
        const CRawImage result = c.resultWidth > 0 ? Image(c.resultWidth, c.resultBits, c.resultExtra, 2) : CRawImage();
        CRawImage expected = Duplicate(image);
        expected = result;
        CRawImage actual = Duplicate(image);
        CRawImage handed = Duplicate(result);
        const unsigned char* block = handed.Bits();
        units::TakeResult(actual, handed);
        EXPECT_EQ(actual.m_lpBits, expected.m_lpBits);
        for (auto field : {&CDib::m_nWidth, &CDib::m_nHeight, &CDib::m_nBitCount, &CDib::m_nLineLength,
                           &CDib::m_nResolutionX, &CDib::m_nResolutionY, &CDib::m_nLightType})
            EXPECT_EQ(actual.*field, expected.*field);
        EXPECT_STREQ(actual.m_szPath, expected.m_szPath);
        if (block != nullptr) {
            EXPECT_EQ(actual.Bits() == block, c.taken);
        }
    }
}
