#include "image/RawImage.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace {

TEST(RawImage, FreshImageDefaults)
{
    CRawImage plain;
    CRawImage fromPath(L"/some/file.jpg");
    for (const CRawImage* image : {&plain, &fromPath}) {
        EXPECT_EQ(image->IsEmpty(), 1);
        EXPECT_EQ(image->m_nResolutionX, 300);
        EXPECT_EQ(image->m_nResolutionY, 300);
        EXPECT_EQ(image->m_nLightType, 1);
        EXPECT_EQ(image->m_bResolutionFromFile, 0);
        EXPECT_EQ(image->m_szPath[0], L'\0');
    }
}

TEST(RawImage, InitLineLengthsAndRefusals)
{
    struct Case
    {
        int width, height, bitCount;
        int result;
        int lineLength;
    } cases[] = {
        {5, 2, 1, 1, 4},
        {5, 2, 8, 1, 8},
        {5, 2, 24, 1, 16},
        {32, 1, 1, 1, 4},
        {33, 1, 1, 1, 8},
        {5, 2, 16, 0, 0},
        {0, 2, 8, 0, 0},
        {5, 0, 8, 0, 0},
        {-3, 2, 8, 0, 0},
        {5, -1, 24, 0, 0},
        // A block that overflows 32-bit arithmetic is refused before any allocation.
        {70000, 70000, 24, 0, 0},
        {INT32_MAX, 1, 24, 0, 0},
    };
    for (const Case& c : cases) {
        CRawImage image;
        EXPECT_EQ(image.Init(c.width, c.height, c.bitCount, 200), c.result)
            << c.width << "x" << c.height << "x" << c.bitCount;
        if (c.result) {
            EXPECT_EQ(image.m_nLineLength, c.lineLength);
            EXPECT_EQ(image.BlockSize(), static_cast<size_t>(c.height * c.lineLength));
            EXPECT_EQ(image.m_nResolutionX, 200);
            for (size_t i = 0; i < image.BlockSize(); ++i)
                ASSERT_EQ(image.Bits()[i], 0);
            for (int y = 0; y < c.height; ++y)
                EXPECT_EQ(image.Row(y), image.Bits() + y * c.lineLength);
        } else {
            EXPECT_EQ(image.IsEmpty(), 1);
        }
    }
    CRawImage failed;
    failed.Init(5, 2, 16, 200);
    EXPECT_EQ(failed.m_nWidth, 5);
    EXPECT_EQ(failed.m_nBitCount, 16);
}

TEST(RawImage, ReInitSameGeometryClearsAndKeepsResolution)
{
    CRawImage image;
    ASSERT_EQ(image.Init(7, 3, 8, 200), 1);
    image.Row(1)[2] = 99;
    ASSERT_EQ(image.Init(7, 3, 8, 600), 1);
    EXPECT_EQ(image.Row(1)[2], 0);
    EXPECT_EQ(image.m_nResolutionX, 200);
}

TEST(RawImage, AssignmentAndCopy)
{
    CRawImage loaded;
    ASSERT_EQ(loaded.Init(4, 4, 24, 150), 1);
    loaded.m_nResolutionY = 160;
    loaded.m_nLightType = 4;
    loaded.m_bResolutionFromFile = 1;
    loaded.Row(3)[11] = 7;
    std::wcscpy(loaded.m_szPath, L"a.jpg");

    CRawImage copy;
    copy = loaded;
    EXPECT_EQ(copy.m_nResolutionX, 150);
    EXPECT_EQ(copy.m_nResolutionY, 160);
    EXPECT_EQ(copy.m_nLightType, 4);
    EXPECT_EQ(copy.m_bResolutionFromFile, 0);
    EXPECT_EQ(copy.Row(3)[11], 7);
    EXPECT_STREQ(copy.m_szPath, L"a.jpg");
    EXPECT_NE(copy.Bits(), loaded.Bits());

    CRawImage viaCopy;
    EXPECT_EQ(viaCopy.Copy(&loaded), 1);
    EXPECT_EQ(viaCopy.m_szPath[0], L'\0');
    EXPECT_EQ(viaCopy.Row(3)[11], 7);
    EXPECT_EQ(viaCopy.Copy(&viaCopy), 1);
    EXPECT_EQ(viaCopy.Row(3)[11], 7);

    // Assigning an empty image unloads but keeps resolutions and light type.
    CRawImage empty;
    copy = empty;
    EXPECT_EQ(copy.IsEmpty(), 1);
    EXPECT_EQ(copy.m_nResolutionX, 150);
    EXPECT_EQ(copy.m_nLightType, 4);
    EXPECT_EQ(viaCopy.Copy(&empty), 0);
    EXPECT_EQ(viaCopy.IsEmpty(), 1);

    CRawImage constructed(loaded);
    EXPECT_EQ(constructed.Row(3)[11], 7);
    EXPECT_NE(constructed.ReaderWriter(), loaded.ReaderWriter());
}

// A move hands over the pixel block itself and gives what the copy would: the same fields and path, the source
// left empty; the moved-from image still loads and saves (it makes itself a reader/writer again).
TEST(RawImage, MovesTakeTheBlockAndMatchTheCopy)
{
    CRawImage loaded;
    ASSERT_EQ(loaded.Init(5, 3, 24, 150), 1);
    loaded.m_nResolutionY = 160;
    loaded.m_nLightType = 4;
    loaded.Row(2)[14] = 9;
    std::wcscpy(loaded.m_szPath, L"b.jpg");
    const CRawImage copy(loaded);
    const unsigned char* block = loaded.Bits();

    CRawImage constructed(std::move(loaded));
    CRawImage assigned;
    assigned.m_bResolutionFromFile = 1;
    assigned = std::move(constructed);
    EXPECT_EQ(assigned.Bits(), block);
    EXPECT_EQ(assigned.Row(2), block + 2 * 16);
    EXPECT_EQ(assigned.m_lpBits, copy.m_lpBits);
    for (auto field : {&CDib::m_nWidth, &CDib::m_nHeight, &CDib::m_nBitCount, &CDib::m_nLineLength,
                       &CDib::m_nStoreType, &CDib::m_nResolutionX, &CDib::m_nResolutionY, &CDib::m_nLightType})
        EXPECT_EQ(assigned.*field, copy.*field);
    EXPECT_EQ(assigned.m_bResolutionFromFile, 1); // as the copy assignment leaves it
    EXPECT_STREQ(assigned.m_szPath, L"b.jpg");
    for (const CRawImage* from : {&loaded, &constructed}) {
        EXPECT_EQ(from->IsEmpty(), 1);
        EXPECT_EQ(from->m_nWidth, 0);
        EXPECT_EQ(from->m_nHeight, 0);
        EXPECT_EQ(from->m_nLineLength, 0);
    }
    ASSERT_NE(loaded.ReaderWriter(), nullptr);
    EXPECT_NE(loaded.ReaderWriter(), assigned.ReaderWriter());
    const unsigned char notAnImage[] = {1, 2, 3};
    EXPECT_EQ(loaded.Load(notAnImage, 3, 0), 1);

    // An empty source is assigned as a copy is: the pixels go, resolutions and light type stay.
    CRawImage empty;
    assigned = std::move(empty);
    EXPECT_EQ(assigned.IsEmpty(), 1);
    EXPECT_EQ(assigned.m_nResolutionX, 150);
    EXPECT_EQ(assigned.m_nLightType, 4);
    EXPECT_EQ(assigned.m_szPath[0], L'\0');
}

// InitForWriting leaves the pixels of a new block unset but clears what the writers do not write: the bytes after
// the last pixel of each row, and for 1-bit rows the byte holding the last pixels. The blocks are taken where
// blocks of the same size filled with 0xFF were just freed, so that a tail left uncleared shows. A target already
// of that geometry keeps its block (and its tails, but for 1-bit rows).
TEST(RawImage, InitForWritingClearsRowTails)
{
    struct Case
    {
        int width, bitCount;
        int firstTailByte; // of each row
    } cases[] = {{5, 8, 5}, {8, 8, 8}, {7, 24, 21}, {4, 24, 12}, {1, 1, 0}, {9, 1, 1}, {32, 1, 3}, {33, 1, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.bitCount);
        const int height = 6;
        {
            CRawImage dirty;
            ASSERT_EQ(dirty.Init(c.width, height, c.bitCount, 300), 1);
            std::memset(dirty.Bits(), 0xFF, dirty.BlockSize());
        }
        CRawImage image;
        ASSERT_EQ(image.InitForWriting(c.width, height, c.bitCount, 200), 1);
        EXPECT_EQ(image.m_nResolutionX, 200);
        ASSERT_EQ(image.m_nLineLength, CDib::LineLengthFor(c.width, c.bitCount));
        for (int y = 0; y < height; ++y)
            for (int i = c.firstTailByte; i < image.m_nLineLength; ++i)
                ASSERT_EQ(image.Row(y)[i], 0) << "row " << y << " byte " << i;
        std::memset(image.Bits(), 0xAB, image.BlockSize());
        const unsigned char* block = image.Bits();
        ASSERT_EQ(image.InitForWriting(c.width, height, c.bitCount, 600), 1);
        EXPECT_EQ(image.Bits(), block);
        EXPECT_EQ(image.m_nResolutionX, 200);
        EXPECT_EQ(image.Row(height - 1)[0], c.bitCount == 1 && c.firstTailByte == 0 ? 0 : 0xAB);
        EXPECT_EQ(image.Row(height - 1)[image.m_nLineLength - 1], c.bitCount == 1 ? 0 : 0xAB);
    }
    CRawImage refused;
    EXPECT_EQ(refused.InitForWriting(5, 2, 16, 300), 0);
    EXPECT_EQ(refused.InitForWriting(0, 2, 8, 300), 0);
    EXPECT_EQ(refused.IsEmpty(), 1);
}

// An in-place operation gives what the operator writes from a copy of the image into the image itself, its own
// block included: an image whose block has bytes after its rows, or non-zero row tails, keeps them where the result
// has its geometry, as a fresh block would not. Refused and empty operations leave the image as it was.
TEST(RawImage, InPlaceOperationsMatchTheOperatorRunFromACopy)
{
    // A copy that keeps the whole block, bytes after the rows included.
    const auto Duplicate = [](const CRawImage& image) {
        CRawImage out(image);
        out.m_lpBits = image.m_lpBits;
        const int64_t rows = static_cast<int64_t>(image.m_nHeight) * image.m_nLineLength;
        EXPECT_TRUE(out.AllocateBlock(image.m_nHeight, image.m_nLineLength,
                                      static_cast<int64_t>(image.BlockSize()) - rows, false));
        return out;
    };
    using Op = std::function<int(CRawImage&, CRawImage*)>;
    const std::vector<std::pair<const char*, Op>> ops = {
        {"grey", [](CRawImage& s, CRawImage* t) { return s.TrueColorToGray(t, 0); }},
        {"block binary", [](CRawImage& s, CRawImage* t) { return s.GrayToBinaryBlock(t, 2, 8); }},
        {"crop inside", [](CRawImage& s, CRawImage* t) { return s.Crop(t, tagRECT{2, 1, 7, 5}); }},
        {"crop whole", [](CRawImage& s, CRawImage* t) { return s.Crop(t, tagRECT{-1, -1, 40, 40}); }},
        {"crop outside", [](CRawImage& s, CRawImage* t) { return s.Crop(t, tagRECT{50, 0, 60, 3}); }},
        {"half turn", [](CRawImage& s, CRawImage* t) { return s.Rotate(t, 2, 0); }},
        {"quarter turn", [](CRawImage& s, CRawImage* t) { return s.Rotate(t, 1, 0); }},
        {"no turn", [](CRawImage& s, CRawImage* t) { return s.Rotate(t, 0, 0); }},
        {"flip", [](CRawImage& s, CRawImage* t) { return s.FlipHori(t); }},
        {"median", [](CRawImage& s, CRawImage* t) { return s.MedianFilter(t); }},
    };
    for (int bits : {1, 8, 24})
        for (int variant = 0; variant < 3; ++variant) {
            // 0: as Init leaves it; 1: a zero byte after the rows; 2: tails and three bytes after the rows set.
            CRawImage image;
            ASSERT_EQ(image.Init(9, 7, bits, 200), 1);
            if (variant > 0) {
                ASSERT_TRUE(image.AllocateBlock(7, image.m_nLineLength, variant == 1 ? 1 : 3));
            }
            image.m_nLightType = 3;
            const size_t used = bits == 1 ? 2 : 9 * static_cast<size_t>(bits / 8);
            for (int y = 0; y < 7; ++y) {
                for (size_t i = 0; i < used; ++i)
                    image.Row(y)[i] = static_cast<unsigned char>(37 * y + 11 * i + 5);
                if (bits == 1)
                    image.Row(y)[1] &= 0x80; // the ninth pixel; the tail bits stay clear
            }
            if (variant == 2) {
                for (int y = 0; y < 7; ++y)
                    std::memset(image.Row(y) + used, 0x5A, static_cast<size_t>(image.m_nLineLength) - used);
                std::memset(image.Bits() + 7 * static_cast<size_t>(image.m_nLineLength), 0xA5, 3);
            }
            for (const auto& op : ops) {
                SCOPED_TRACE(testing::Message() << op.first << ", " << bits << "-bit, variant " << variant);
                CRawImage expected = Duplicate(image);
                CRawImage source(image);
                op.second(source, &expected);
                CRawImage actual = Duplicate(image);
                op.second(actual, nullptr);
                EXPECT_EQ(actual.m_lpBits, expected.m_lpBits);
                for (auto field : {&CDib::m_nWidth, &CDib::m_nHeight, &CDib::m_nBitCount, &CDib::m_nLineLength,
                                   &CDib::m_nResolutionX, &CDib::m_nResolutionY, &CDib::m_nLightType})
                    EXPECT_EQ(actual.*field, expected.*field);
            }
        }
}

TEST(RawImage, BinaryPixelAccessClampsCoordinates)
{
    CRawImage image;
    ASSERT_EQ(image.Init(10, 4, 1, 300), 1);
    EXPECT_EQ(image.Setpointcolor(3, 0, true), 1);
    EXPECT_EQ(image.Setpointcolor(0, 9, true), 1);
    bool black = false;
    EXPECT_EQ(image.GetBincolor(-5, 1000000, &black), 1);
    EXPECT_TRUE(black);
    EXPECT_EQ(image.GetBincolor(100, -1, &black), 1);
    EXPECT_TRUE(black);
    EXPECT_EQ(image.GetBincolor(1, 1, &black), 1);
    EXPECT_FALSE(black);
    EXPECT_EQ(image.Row(0)[1], 0x40);
    EXPECT_EQ(image.Setpointcolor(0, 9, false), 1);
    EXPECT_EQ(image.Row(0)[1], 0);

    CRawImage grey;
    ASSERT_EQ(grey.Init(3, 3, 8, 300), 1);
    EXPECT_EQ(grey.GetBincolor(0, 0, &black), 0);
    EXPECT_EQ(grey.Setpointcolor(0, 0, true), 0);
    EXPECT_EQ(grey.Setpointcolor(1, 2, 0x123456ul), 1);
    EXPECT_EQ(grey.Row(1)[2], 0x56);

    CRawImage colour;
    ASSERT_EQ(colour.Init(3, 3, 24, 300), 1);
    colour.Setpointcolor(2, 1, 0x00BBCCDDul); // blue BB, green CC, red DD
    EXPECT_EQ(colour.Row(2)[3], 0xBB);
    EXPECT_EQ(colour.Row(2)[4], 0xCC);
    EXPECT_EQ(colour.Row(2)[5], 0xDD);
}

TEST(RawImage, CopyRegionFromClipsToDestination)
{
    struct Case
    {
        int bitCount;
        tagRECT rect;
        int x, y;
    } cases[] = {
        {8, {0, 0, 4, 4}, -2, -1}, {24, {0, 0, 4, 4}, 3, 3},  {1, {0, 0, 4, 4}, -3, 2},
        {8, {1, 1, 3, 3}, 9, 9},   {8, {-2, -2, 2, 2}, 0, 0},
    };
    for (const Case& c : cases) {
        CRawImage source, target;
        ASSERT_EQ(source.Init(4, 4, c.bitCount, 300), 1);
        ASSERT_EQ(target.Init(5, 5, c.bitCount, 300), 1);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                if (c.bitCount == 1)
                    source.Setpointcolor(y, x, ((x + y) & 1) != 0);
                else
                    source.Setpointcolor(y, x, static_cast<unsigned long>(10 * y + x + 1) * 0x010101ul);
            }
        target.CopyRegionFrom(source, c.rect, c.x, c.y);
        for (int ty = 0; ty < 5; ++ty)
            for (int tx = 0; tx < 5; ++tx) {
                int sx = tx - c.x + c.rect.left, sy = ty - c.y + c.rect.top;
                bool inside = sx >= std::max(c.rect.left, 0) && sx < std::min(c.rect.right, 4) &&
                              sy >= std::max(c.rect.top, 0) && sy < std::min(c.rect.bottom, 4);
                int expected, got;
                if (c.bitCount == 1) {
                    bool b = false;
                    target.GetBincolor(tx, ty, &b);
                    got = b;
                    expected = inside ? ((sx + sy) & 1) : 0;
                } else {
                    got = target.Row(ty)[tx * (c.bitCount / 8)];
                    expected = inside ? 10 * sy + sx + 1 : 0;
                }
                EXPECT_EQ(got, expected) << "bits " << c.bitCount << " at " << tx << "," << ty;
            }
    }
}

TEST(RawImage, Yuy2ToGrayTakesLuma)
{
    CRawImage yuy2;
    ASSERT_EQ(yuy2.InitYUY2(3, 2, 16), 1);
    EXPECT_EQ(yuy2.m_nLineLength, 6);
    for (size_t i = 0; i < yuy2.BlockSize(); ++i)
        yuy2.Bits()[i] = static_cast<unsigned char>(i * 3);
    CRawImage grey;
    ASSERT_EQ(yuy2.ConVertYUY2ToGray(&grey), 1);
    EXPECT_EQ(grey.m_nBitCount, 8);
    EXPECT_EQ(grey.m_nLineLength, 4);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(grey.Row(y)[x], yuy2.Row(y)[2 * x]);
    EXPECT_EQ(yuy2.m_nBitCount, 16);

    CRawImage plain;
    plain.Init(3, 2, 8, 300);
    EXPECT_EQ(plain.ConVertYUY2ToGray(&grey), 0);
    EXPECT_EQ(plain.ConVertYUY2ToRGB888(&grey), 0);
}

// The colour conversion is full-range BT.601: each pixel equals OpenCV's YCrCb conversion of its luma with the
// pair's chroma (Cb = U, Cr = V). The coefficients differ from OpenCV's in the third decimal and we truncate where
// OpenCV rounds, so two grey levels are allowed.
TEST(RawImage, Yuy2ToColourMatchesOpenCV)
{
    const int width = 64, height = 16;
    CRawImage yuy2;
    ASSERT_EQ(yuy2.InitYUY2(width, height, 16), 1);
    cv::Mat ycrcb(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y) {
        unsigned char* row = yuy2.Row(y);
        for (int x = 0; x < width * 2; ++x)
            row[x] = static_cast<unsigned char>((x * 37 + y * 91 + (x % 4) * 50) & 0xFF);
        for (int x = 0; x < width; ++x) {
            const unsigned char* quad = row + (x / 2) * 4;
            ycrcb.at<cv::Vec3b>(y, x) = cv::Vec3b(quad[(x & 1) ? 2 : 0], quad[3], quad[1]);
        }
    }
    CRawImage colour;
    ASSERT_EQ(yuy2.ConVertYUY2ToRGB888(&colour), 1);
    cv::Mat bgr;
    cv::cvtColor(ycrcb, bgr, cv::COLOR_YCrCb2BGR);
    int worst = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 3; ++x)
            worst = std::max(worst, std::abs(colour.Row(y)[x] - bgr.ptr<unsigned char>(y)[x]));
    EXPECT_LE(worst, 2);
}

// Against OpenCV's own YUY2 decoder (Y0 U Y1 V, video-range BT.601): the same frame handed to OpenCV with its luma
// and chroma moved into video range decodes to our colours within the rounding of that move, so every byte is
// taken from the place where OpenCV takes it. A frame with an odd number of pixels decodes its last pixel without
// reading past the block.
TEST(RawImage, Yuy2ToColourMatchesOpenCVYuy2Decoder)
{
    const int width = 64, height = 24;
    CRawImage yuy2;
    ASSERT_EQ(yuy2.InitYUY2(width, height, 16), 1);
    cv::Mat video(height, width, CV_8UC2);
    for (int y = 0; y < height; ++y) {
        unsigned char* row = yuy2.Row(y);
        unsigned char* out = video.ptr<unsigned char>(y);
        for (int x = 0; x < width * 2; ++x) {
            // Luma spans 0..255; the chroma stays moderate so that few colours clip.
            const bool luma = (x % 2) == 0;
            const int v = luma ? (x * 5 + y * 9) % 256 : 128 + ((x * 13 + y * 29 + (x % 4) * 40) % 120) - 60;
            row[x] = static_cast<unsigned char>(v);
            const double mapped = luma ? 16.0 + v * 219.0 / 255.0 : 128.0 + (v - 128) * 224.0 / 255.0;
            out[x] = static_cast<unsigned char>(std::lround(mapped));
        }
    }
    CRawImage colour;
    ASSERT_EQ(yuy2.ConVertYUY2ToRGB888(&colour), 1);
    cv::Mat bgr;
    cv::cvtColor(video, bgr, cv::COLOR_YUV2BGR_YUY2);
    int worst = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 3; ++x)
            worst = std::max(worst, std::abs(colour.Row(y)[x] - bgr.ptr<unsigned char>(y)[x]));
    EXPECT_LE(worst, 4);

    CRawImage odd;
    ASSERT_EQ(odd.InitYUY2(3, 3, 16), 1);
    for (size_t i = 0; i < odd.BlockSize(); ++i)
        odd.Bits()[i] = 128;
    odd.Bits()[16] = 200;
    ASSERT_EQ(odd.ConVertYUY2ToRGB888(&colour), 1);
    const unsigned char* last = colour.Row(2) + 6;
    EXPECT_EQ(last[0], 200);
    EXPECT_EQ(last[1], 200);
    EXPECT_EQ(last[2], 200);
}

} // namespace
