// The grey and binary pictures of one image: for every depth the binary picture is the grey one binarised by
// block binarisation (or the 1-bit image itself), the colour filter is the caller's, and a depth the helper does
// not know leaves both pictures as they were.
#include "image/GreyAndBinary.h"
#include "image/RawImage.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Copies lines at their full m_nLineLength, so padding bytes after the last pixel count in Same as
// much as the pixels do.
std::vector<unsigned char> Pixels(const CRawImage& image)
{
    std::vector<unsigned char> bytes;
    for (int y = 0; y < image.m_nHeight; ++y)
        bytes.insert(bytes.end(), image.Row(y), image.Row(y) + image.m_nLineLength);
    return bytes;
}

bool Same(const CRawImage& a, const CRawImage& b)
{
    return a.m_nBitCount == b.m_nBitCount && a.m_nWidth == b.m_nWidth && a.m_nHeight == b.m_nHeight &&
           Pixels(a) == Pixels(b);
}

// The generator's sequence is fixed by its seed, so a failing case repeats exactly. Padding is
// filled with noise too, since the inner loop runs over the line length and not the width.
CRawImage Noise(int bits, unsigned seed)
{
    CRawImage image;
    EXPECT_EQ(image.Init(37, 29, bits, 300), 1);
    std::mt19937 rng(seed);
    for (int y = 0; y < image.m_nHeight; ++y)
        for (int i = 0; i < image.m_nLineLength; ++i)
            image.Row(y)[i] = static_cast<unsigned char>(rng() & 0xFF);
    return image;
}

} // namespace

TEST(GreyAndBinary, EachDepthGivesTheGreyPictureAndItsBlockBinarisation)
{
    struct Case
    {
        int bits;
        int filter;
    } const cases[] = {{24, 0}, {24, -1}, {24, 15}, {8, 0}, {1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, filter " << c.filter);
        // The sum gives the five cases the different seeds 24, 23, 39, 8 and 1.
        CRawImage image = Noise(c.bits, static_cast<unsigned>(c.bits + c.filter));
        // Taken before the reference conversions below, so the last check also notices a change
        // made by them.
        const CRawImage before(image);
        CRawImage expectGrey, expectBinary;
        // The order of derivation depends on the depth: colour goes to grey and then to binary,
        // while a 1-bit source is itself the binary picture and the grey one is made from it.
        if (c.bits == 24) {
            image.TrueColorToGray(&expectGrey, c.filter);
            expectGrey.GrayToBinary(&expectBinary, 6);
        } else if (c.bits == 8) {
            expectGrey = image;
            image.GrayToBinary(&expectBinary, 6);
        } else {
            expectBinary = image;
            image.BinToGray(&expectGrey);
        }
        CRawImage grey, binary;
        ASSERT_TRUE(GreyAndBinary(image, grey, binary, c.filter));
        EXPECT_EQ(grey.m_nBitCount, 8);
        EXPECT_EQ(binary.m_nBitCount, 1);
        EXPECT_TRUE(Same(grey, expectGrey));
        EXPECT_TRUE(Same(binary, expectBinary));
        EXPECT_TRUE(Same(image, before)) << "the source is not changed";
    }
}

TEST(GreyAndBinary, AnotherDepthWritesNothing)
{
    CRawImage packed;
    ASSERT_EQ(packed.InitYUY2(8, 4, 16), 1);
    // The outputs start with known noise, because empty pictures could not show whether a refused
    // call had cleared or replaced them.
    const CRawImage greyBefore = Noise(8, 1), binaryBefore = Noise(1, 2);
    CRawImage grey(greyBefore), binary(binaryBefore);
    EXPECT_FALSE(GreyAndBinary(packed, grey, binary, 0));
    EXPECT_TRUE(Same(grey, greyBefore));
    EXPECT_TRUE(Same(binary, binaryBefore));
}
