/*
 * Runs the image loaders and savers on photos, generated fixtures and damaged bytes, and checks
 * pixels, line layout, resolution and result codes. Expected values come from OpenCV, from libjpeg
 * called directly, or from rows written out here. Load on an image answers 0 for success, while
 * Load and Save on its ReaderWriter answer 1, so the two kinds of check read in opposite senses.
 * Save takes 0 for JPEG and 2 for PNG; the memory Load takes 0 for JPEG and 1 for BMP. Fixtures
 * reuse fixed names in one scratch folder, so a test writes its file before reading it.
 */
#include "image/DibReaderWriter.h"
#include "image/RawImage.h"

#include "ImageFileSupport.h"
#include "TestData.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>

#include <jpeglib.h>
#include <png.h>

namespace {

using namespace imagefile;
namespace fs = std::filesystem;

const char* const kJpegDocuments[] = {"id-che.jpg",       "id-d.jpg",     "pass-chn.jpg", "pass-cze.jpg",
                                      "pass-egy.jpg",     "pass-gbr.jpg", "pass-ltu.jpg", "passport-td2.jpg",
                                      "passport-td3.jpg", "visa-usa.jpg"};
const char* const kPngDocuments[] = {"card-cmw.png", "id-esp.png", "pass-fin.png", "pass-pol.png"};

// The largest difference of a single sample. A mismatch in size or channel count gives 1e9 instead
// of OpenCV's exception, so both the exact checks and those with a tolerance fail on it.
double MaxDiff(const cv::Mat& a, const cv::Mat& b)
{
    if (a.size() != b.size() || a.type() != b.type())
        return 1e9;
    return cv::norm(a, b, cv::NORM_INF);
}

// OpenCV's reading of a PNG reduced to the image formats: alpha dropped, 16-bit samples cut to their high byte.
cv::Mat OpenCvPng(const std::string& path)
{
    cv::Mat m = cv::imread(path, cv::IMREAD_UNCHANGED);
    if (m.depth() == CV_16U) {
        cv::Mat high;
        // convertTo rounds to the nearest integer, so the offset shifts the values to make that a
        // floor: 511 becomes 1.996 - 0.498 = 1.498 and gives 1, while 512 becomes 1.502 and gives
        // 2.
        m.convertTo(high, CV_8U, 1.0 / 256.0, -0.5 + 1.0 / 512.0); // floor(v / 256)
        m = high;
    }
    if (m.channels() == 4)
        cv::cvtColor(m, m, cv::COLOR_BGRA2BGR);
    // A two-channel picture has no counterpart among the image formats; the empty Mat makes
    // MaxDiff answer 1e9 against a loaded image.
    if (m.channels() == 2)
        m = cv::Mat();
    return m;
}

// Checks the file reader and the memory reader separately, each against the matching OpenCV call,
// with no tolerance: a change of the decoder's transform or upsampling settings in one of them
// would show here.
TEST(ImageFile, DecodedJpegsEqualOpenCv)
{
    for (const char* name : kJpegDocuments) {
        SCOPED_TRACE(name);
        REQUIRE_DOCUMENT(path, name);
        // IMREAD_UNCHANGED keeps a grey JPEG at one channel and does not apply an Exif rotation,
        // so size and type can match the loader's own result.
        cv::Mat reference = cv::imread(path, cv::IMREAD_UNCHANGED);
        CRawImage fromFile;
        ASSERT_EQ(fromFile.Load(path.c_str()), 0);
        EXPECT_EQ(MaxDiff(ToMat(fromFile), reference), 0.0);

        std::vector<unsigned char> bytes = ReadBytes(path);
        cv::Mat decoded = cv::imdecode(bytes, cv::IMREAD_UNCHANGED);
        CRawImage fromMemory;
        ASSERT_EQ(fromMemory.Load(bytes.data(), static_cast<int>(bytes.size()), 0), 0);
        EXPECT_EQ(MaxDiff(ToMat(fromMemory), decoded), 0.0);
        // The memory reader's block carries one byte after the last row.
        EXPECT_EQ(fromMemory.BlockSize(),
                  static_cast<size_t>(fromMemory.m_nHeight) * static_cast<size_t>(fromMemory.m_nLineLength) + 1);
    }
}

// PNG is lossless, so the difference must be zero; OpenCvPng first brings OpenCV's result to the
// channel count and depth that the loader produces.
TEST(ImageFile, DecodedPngsEqualOpenCv)
{
    for (const char* name : kPngDocuments) {
        SCOPED_TRACE(name);
        REQUIRE_DOCUMENT(path, name);
        CRawImage image;
        ASSERT_EQ(image.Load(path.c_str()), 0);
        EXPECT_EQ(MaxDiff(ToMat(image), OpenCvPng(path)), 0.0);
    }
}

// BMP variants of the shared photos made by ImageMagick: a classic 40-byte header, its default header of 124 bytes
// (rows at offset 138), and 32-bit pixels with alpha; odd widths give padded rows.
TEST(ImageFile, BmpVariantsEqualOpenCv)
{
    // The shell's exit status tells whether the program is installed. Without it the variants
    // cannot be made, and the test is skipped instead of failing.
    if (std::system("command -v convert >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ImageMagick convert missing";
    struct Variant
    {
        const char* source;
        const char* options;
        const char* output;
    };
    const Variant variants[] = {
        {"id-che.jpg", "-resize 201x", "BMP3:"},
        {"pass-egy.jpg", "-resize 150x", "BMP:"},
        {"id-esp.png", "-resize 99x -alpha set", "BMP:"},
        {"pass-gbr.jpg", "-resize 77x -alpha set", "BMP3:"},
    };
    int index = 0;
    for (const Variant& v : variants) {
        SCOPED_TRACE(std::string(v.source) + " " + v.options + " " + v.output);
        REQUIRE_DOCUMENT(source, v.source);
        // The running index gives each variant its own file, so a conversion that wrote nothing
        // could not be hidden by the output of the variant before it.
        const std::string bmp = Scratch("variant" + std::to_string(index++) + ".bmp");
        const std::string command =
            std::string("convert '") + source + "' " + v.options + " " + v.output + "'" + bmp + "' 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        // IMREAD_COLOR yields three channels also for the variants with alpha, which is the 24-bit
        // form the loader is expected to give.
        cv::Mat reference = cv::imread(bmp, cv::IMREAD_COLOR);
        ASSERT_FALSE(reference.empty());
        CRawImage fromFile;
        ASSERT_EQ(fromFile.Load(bmp.c_str()), 0);
        EXPECT_EQ(fromFile.m_nBitCount, 24);
        EXPECT_EQ(MaxDiff(ToMat(fromFile), reference), 0.0);

        std::vector<unsigned char> bytes = ReadBytes(bmp);
        CRawImage fromMemory;
        ASSERT_EQ(fromMemory.Load(bytes.data(), static_cast<int>(bytes.size()), 1), 0);
        EXPECT_EQ(MaxDiff(ToMat(fromMemory), reference), 0.0);
    }
}

// Palette BMPs made by ImageMagick: a colour palette becomes 24-bit colour, a grey palette 8-bit grey, and a
// black-and-white palette whose first entry is white keeps black where the file says black.
TEST(ImageFile, PaletteBmpsEqualOpenCv)
{
    if (std::system("command -v convert >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ImageMagick convert missing";
    REQUIRE_DOCUMENT(source, "pass-egy.jpg");
    struct Variant
    {
        const char* options;
        int bitCount;
    };
    const Variant variants[] = {
        {"-resize 101x -colors 200", 24},
        {"-resize 99x -colorspace Gray -colors 60", 8},
        {"-resize 83x -monochrome", 1},
    };
    int index = 0;
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.options);
        const std::string bmp = Scratch("palette" + std::to_string(index++) + ".bmp");
        // "-compress none" asks for plain rows, as palette BMPs may otherwise be run-length coded.
        const std::string command =
            std::string("convert '") + source + "' " + v.options + " -compress none BMP3:'" + bmp + "' 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        CRawImage image;
        ASSERT_EQ(image.Load(bmp.c_str()), 0);
        // An ASSERT, because the depth decides how the pixels are compared below; ToMat, for one,
        // copies nothing from a 1-bit image.
        ASSERT_EQ(image.m_nBitCount, v.bitCount);
        if (v.bitCount == 24) {
            EXPECT_EQ(MaxDiff(ToMat(image), cv::imread(bmp, cv::IMREAD_COLOR)), 0.0);
        } else if (v.bitCount == 8) {
            EXPECT_EQ(MaxDiff(ToMat(image), cv::imread(bmp, cv::IMREAD_GRAYSCALE)), 0.0);
        } else {
            // OpenCV applies the file's palette, so black is 0 here whichever palette entry holds
            // it. GetBincolor gives the image's answer for the same pixel, and the two must agree
            // at each position.
            cv::Mat grey = cv::imread(bmp, cv::IMREAD_GRAYSCALE);
            ASSERT_EQ(grey.cols, image.m_nWidth);
            int wrong = 0, blacks = 0;
            for (int y = 0; y < grey.rows; ++y)
                for (int x = 0; x < grey.cols; ++x) {
                    bool black = false;
                    image.GetBincolor(x, y, &black);
                    wrong += black != (grey.at<unsigned char>(y, x) == 0);
                    blacks += black;
                }
            EXPECT_EQ(wrong, 0);
            // Guards the comparison above against passing on a picture that came out entirely
            // white in both readings.
            EXPECT_GT(blacks, 0);
        }
    }
}

// A row of 37 pixels takes 37 or 111 bytes, neither a multiple of four, so a mix-up of line length
// and pixel bytes in the writer or the reader would shift the rows.
TEST(ImageFile, PngRoundTripIsExact)
{
    for (int bits : {8, 24}) {
        SCOPED_TRACE(bits);
        CRawImage image;
        FillPattern(image, 37, 23, bits, 200);
        const std::string path = Scratch("roundtrip" + std::to_string(bits) + ".png");
        ASSERT_EQ(image.ReaderWriter()->Save(&image, Wide(path).c_str(), 2), 1);
        CRawImage back;
        ASSERT_EQ(back.Load(path.c_str()), 0);
        EXPECT_EQ(back.m_nBitCount, bits);
        EXPECT_EQ(MaxDiff(ToMat(back), ToMat(image)), 0.0);
        // PNG stores pixels per metre: 200 dpi is 7874 per metre, which is 199.9996 dpi on the way
        // back, so the value survives only if the reader rounds instead of truncating.
        EXPECT_EQ(back.m_nResolutionX, 200);
        EXPECT_EQ(back.m_nResolutionY, 200);
        // The file holds red, green, blue: OpenCV's reading in blue, green, red equals the image's rows.
        cv::Mat reference = cv::imread(path, cv::IMREAD_UNCHANGED);
        EXPECT_EQ(MaxDiff(reference, ToMat(image)), 0.0);
    }
}

// JPEG is lossy, so the reloaded pixels are compared with the original within limits, and then
// exactly with OpenCV's reading of the same file. The first check covers the writer, the second
// the reader.
TEST(ImageFile, JpegRoundTripWithinTolerance)
{
    REQUIRE_DOCUMENT(photo, "pass-chn.jpg");
    CRawImage colour;
    ASSERT_EQ(colour.Load(photo.c_str()), 0);
    CRawImage grey;
    ASSERT_EQ(grey.Init(colour.m_nWidth, colour.m_nHeight, 8, 300), 1);
    cv::Mat g;
    cv::cvtColor(ToMat(colour), g, cv::COLOR_BGR2GRAY);
    // Copied row by row because the image's lines may be padded while the Mat's are not.
    for (int y = 0; y < g.rows; ++y)
        std::memcpy(grey.Row(y), g.ptr(y), static_cast<size_t>(g.cols));

    for (CRawImage* image : {&colour, &grey}) {
        SCOPED_TRACE(image->m_nBitCount);
        const std::string path = Scratch("roundtrip" + std::to_string(image->m_nBitCount) + ".jpg");
        ASSERT_EQ(image->ReaderWriter()->Save(image, Wide(path).c_str(), 0), 1);
        CRawImage back;
        ASSERT_EQ(back.Load(path.c_str()), 0);
        ASSERT_EQ(back.m_nBitCount, image->m_nBitCount);
        ASSERT_EQ(back.m_nWidth, image->m_nWidth);
        EXPECT_GT(cv::PSNR(ToMat(back), ToMat(*image)), 32.0);
        // The sum runs over all channels but is divided by the pixel count, so the limit grows
        // with the depth: 4 for grey and 12 for colour, an average of 4 per sample in both.
        EXPECT_LT(cv::norm(ToMat(back), ToMat(*image), cv::NORM_L1) / static_cast<double>(ToMat(back).total()),
                  4.0 * image->m_nBitCount / 8);
        // Quality 80: the file is far smaller than the pixels, and OpenCV reads the same pixels from it.
        EXPECT_LT(fs::file_size(path), image->BlockSize() / 4);
        EXPECT_EQ(MaxDiff(cv::imread(path, cv::IMREAD_UNCHANGED), ToMat(back)), 0.0);
    }
}

// The cases fix these rules: a horizontal value within the accepted range is kept together with
// the vertical one, and a value outside it makes both 300. For JPEG and BMP the flag is 0 when the
// file gives no density and 1 when it gives one, even if that one is then rejected.
TEST(ImageFile, ResolutionRules)
{
    CRawImage source;
    FillPattern(source, 16, 8, 24);
    const std::string jpegPath = Scratch("density.jpg");
    ASSERT_EQ(source.ReaderWriter()->Save(&source, Wide(jpegPath).c_str(), 0), 1);
    const std::vector<unsigned char> jpeg = ReadBytes(jpegPath);

    struct Case
    {
        const char* name;
        std::vector<unsigned char> bytes;
        int type;
        int resX, resY, flag;
    };
    // Patches a copy, so the cases do not affect one another. EXPECT is used because ASSERT cannot
    // appear in a function that returns a value.
    auto jfif = [&](int unit, uint16_t x, uint16_t y) {
        std::vector<unsigned char> b = jpeg;
        EXPECT_TRUE(PatchJfifDensity(b, unit, x, y));
        return b;
    };
    // The header fields are per metre but are read as they stand: 3780, which is really 96 dpi,
    // counts as 3780 and falls outside the range, while 200 is taken as 200 dpi.
    auto bmp = [](int32_t x, int32_t y) {
        BmpSpec spec;
        spec.ppmX = x;
        spec.ppmY = y;
        return MakeBmp(spec);
    };
    std::vector<Case> cases = {
        {"JPEG written here: aspect ratio 1 x 1", jpeg, 0, 300, 300, 1},
        {"JPEG 200 dpi", jfif(1, 200, 200), 0, 200, 200, 1},
        {"JPEG density unit ignored", jfif(2, 400, 300), 0, 400, 300, 1},
        {"JPEG 72 dpi is outside", jfif(1, 72, 72), 0, 300, 300, 1},
        {"JPEG no density", jfif(0, 0, 0), 0, 300, 300, 0},
        {"JPEG only the horizontal one is tested", jfif(1, 600, 2000), 0, 600, 2000, 1},
        {"BMP 3780 per metre read unconverted", bmp(3780, 3780), 1, 300, 300, 1},
        {"BMP 200 kept", bmp(200, 200), 1, 200, 200, 1},
        {"BMP none", bmp(0, 0), 1, 300, 300, 0},
        {"BMP 1201 is outside", bmp(1201, 150), 1, 300, 300, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file and memory readers are separate entries to the loader, so each case has to give
        // the same resolution and flag through both.
        for (bool fromFile : {false, true}) {
            SCOPED_TRACE(fromFile ? "file" : "memory");
            CRawImage image;
            if (fromFile) {
                const std::string path = Scratch(c.type == 0 ? "res.jpg" : "res.bmp");
                WriteBytes(path, c.bytes);
                ASSERT_EQ(image.Load(path.c_str()), 0);
            } else {
                ASSERT_EQ(image.Load(c.bytes.data(), static_cast<int>(c.bytes.size()), c.type), 0);
            }
            EXPECT_EQ(image.m_nResolutionX, c.resX);
            EXPECT_EQ(image.m_nResolutionY, c.resY);
            EXPECT_EQ(image.m_bResolutionFromFile, c.flag);
        }
    }

    struct PngCase
    {
        const char* name;
        bool phys;
        uint32_t x, y;
        int unit;
        int resX, resY;
    };
    // With the metre unit the values are converted and rounded: 3937 * 0.0254 = 99.9998 gives 100.
    // With an unspecified unit 150 stays 150. A value of 1 per metre is 0.03 dpi and falls back to
    // 300.
    const PngCase pngCases[] = {
        {"11811 per metre", true, 11811, 11811, 1, 300, 300},
        {"7874 per metre", true, 7874, 3937, 1, 200, 100},
        {"unit not specified read as dpi", true, 150, 150, 0, 150, 150},
        {"no physical size", false, 0, 0, 0, 300, 300},
        {"1 per metre is outside", true, 1, 1, 1, 300, 300},
    };
    for (const PngCase& c : pngCases) {
        SCOPED_TRACE(c.name);
        PngSpec spec;
        spec.colorType = PNG_COLOR_TYPE_GRAY;
        // Two rows of three grey bytes match the default 3 x 2 size of PngSpec; WritePng takes the
        // rows as given.
        spec.rows.assign(2, std::vector<unsigned char>(3, 128));
        spec.phys = c.phys;
        spec.physX = c.x;
        spec.physY = c.y;
        spec.physUnit = c.unit;
        const std::string path = Scratch("res.png");
        ASSERT_TRUE(WritePng(path, spec));
        CRawImage image;
        // A value that no reader sets, so finding it after the load shows the flag was not
        // touched.
        image.m_bResolutionFromFile = 7;
        ASSERT_EQ(image.Load(path.c_str()), 0);
        EXPECT_EQ(image.m_nResolutionX, c.resX);
        EXPECT_EQ(image.m_nResolutionY, c.resY);
        EXPECT_EQ(image.m_bResolutionFromFile, 7); // the PNG reader leaves the flag alone
    }

    // A PNG written from a 300 dpi image carries 11811 pixels per metre.
    const std::string written = Scratch("res300.png");
    ASSERT_EQ(source.ReaderWriter()->Save(&source, Wide(written).c_str(), 2), 1);
    std::vector<unsigned char> png = ReadBytes(written);
    std::string text(png.begin(), png.end());
    size_t at = text.find("pHYs");
    ASSERT_NE(at, std::string::npos);
    // The chunk's nine data bytes: 0x2E23 = 11811 for x and again for y, most significant byte
    // first, and unit 1 for the metre. They start four bytes after the chunk's name, hence the
    // range from 4 to 13.
    const unsigned char expected[] = {0, 0, 0x2E, 0x23, 0, 0, 0x2E, 0x23, 1};
    EXPECT_EQ(
        std::vector<unsigned char>(png.begin() + static_cast<long>(at) + 4, png.begin() + static_cast<long>(at) + 13),
        std::vector<unsigned char>(std::begin(expected), std::end(expected)));
}

// Every damaged, lying or foreign input is refused with the loader's failure code and leaves the image empty.
TEST(ImageFile, BadInputsAreRefused)
{
    CRawImage source;
    FillPattern(source, 48, 40, 24);
    const std::string jpegPath = Scratch("bad-source.jpg");
    const std::string pngPath = Scratch("bad-source.png");
    ASSERT_EQ(source.ReaderWriter()->Save(&source, Wide(jpegPath).c_str(), 0), 1);
    ASSERT_EQ(source.ReaderWriter()->Save(&source, Wide(pngPath).c_str(), 2), 1);
    const std::vector<unsigned char> jpeg = ReadBytes(jpegPath);
    const std::vector<unsigned char> png = ReadBytes(pngPath);
    BmpSpec bmpSpec;
    bmpSpec.width = 9;
    bmpSpec.height = 7;
    const std::vector<unsigned char> bmp = MakeBmp(bmpSpec);

    // Limits n to the size, so a fixed cut such as 700 cannot run past the end if the encoder
    // produces a shorter file.
    auto cut = [](const std::vector<unsigned char>& b, size_t n) {
        return std::vector<unsigned char>(b.begin(), b.begin() + static_cast<long>(std::min(n, b.size())));
    };
    // The bytes with one byte changed: a signature that names no format, so the name decides and the decoder refuses.
    auto withByte = [](std::vector<unsigned char> b, size_t at, unsigned char value) {
        b[at] = value;
        return b;
    };
    auto withJpegSize = [&](uint16_t w, uint16_t h) {
        std::vector<unsigned char> b = jpeg;
        EXPECT_TRUE(PatchJpegSize(b, w, h));
        return b;
    };
    auto withPngSize = [&](uint32_t w, uint32_t h) {
        std::vector<unsigned char> b = png;
        PatchPngSize(b, w, h);
        return b;
    };
    // width is the size of the field in bytes, not of the picture: 4 writes a 32-bit field and
    // another value a 16-bit one. The offsets used below are 10 for the start of the rows, 18 and
    // 22 for width and height, and 28 for the bit count.
    auto withBmp = [&](size_t at, uint32_t value, int width = 4) {
        std::vector<unsigned char> b = bmp;
        if (width == 4)
            PutLE32(b, at, value);
        else
            PutLE16(b, at, static_cast<uint16_t>(value));
        return b;
    };
    std::vector<unsigned char> corrupt = jpeg;
    corrupt[corrupt.size() / 2] = 0xFF; // an end-of-image marker in the middle of the entropy data
    corrupt[corrupt.size() / 2 + 1] = 0xD9;

    struct Case
    {
        const char* name;
        std::vector<unsigned char> bytes;
        const char* extension; // file reader: the extension picks the format
        int memoryType;        // memory reader: -1 when the case is for files only
    };
    // The BMP source has 7 rows of 9 * 3 = 27 bytes padded to 28, so it is 54 + 196 = 250 bytes
    // long. Declaring 8 rows asks for 278 bytes and declaring 32 bits for 54 + 7 * 36 = 306, both
    // past the end. PNG cases are marked -1, and so is the wrong BMP signature, which the memory
    // reader does not test.
    const std::vector<Case> cases = {
        {"JPEG empty", {}, "jpg", 0},
        {"JPEG signature only", cut(jpeg, 2), "jpg", 0},
        {"JPEG cut in the header", cut(jpeg, 100), "jpg", 0},
        {"JPEG cut after the header", cut(jpeg, 700), "jpg", 0},
        {"JPEG cut in the middle", cut(jpeg, jpeg.size() / 2), "jpg", 0},
        {"JPEG cut before its last rows", cut(jpeg, jpeg.size() - 60), "jpg", 0},
        {"JPEG corrupt entropy data", corrupt, "jpg", 0},
        {"JPEG wrong magic", withByte(jpeg, 1, 0xD9), "jpg", 0},
        {"JPEG huge dimensions", withJpegSize(65000, 65000), "jpg", 0},
        {"JPEG zero height", withJpegSize(48, 0), "jpg", 0},
        {"PNG empty", {}, "png", -1},
        {"PNG signature only", cut(png, 8), "png", -1},
        {"PNG cut in the header", cut(png, 30), "png", -1},
        {"PNG cut in the image data", cut(png, png.size() / 2), "png", -1},
        {"PNG cut before its last rows", cut(png, png.size() - 40), "png", -1},
        {"PNG wrong magic", withByte(png, 1, 'Q'), "png", -1},
        {"PNG huge dimensions", withPngSize(100000, 100000), "png", -1},
        {"PNG zero width", withPngSize(0, 40), "png", -1},
        {"PNG declared larger than its data", withPngSize(48, 4000), "png", -1},
        {"BMP empty", {}, "bmp", 1},
        {"BMP signature only", cut(bmp, 2), "bmp", 1},
        {"BMP cut in the header", cut(bmp, 40), "bmp", 1},
        {"BMP cut in the rows", cut(bmp, bmp.size() - 1), "bmp", 1},
        {"BMP wrong magic", withByte(bmp, 1, 'N'), "bmp", -1},
        {"BMP zero width", withBmp(18, 0), "bmp", 1},
        {"BMP zero height", withBmp(22, 0), "bmp", 1},
        {"BMP top-down height", withBmp(22, static_cast<uint32_t>(-7)), "bmp", 1},
        {"BMP huge width", withBmp(18, 0x7FFFFFFF), "bmp", 1},
        {"BMP huge height", withBmp(22, 0x40000000), "bmp", 1},
        {"BMP height past the end", withBmp(22, 8), "bmp", 1},
        {"BMP data offset near the end", withBmp(10, static_cast<uint32_t>(bmp.size() - 10)), "bmp", 1},
        {"BMP 4 bits", withBmp(28, 4, 2), "bmp", 1},
        {"BMP 16 bits", withBmp(28, 16, 2), "bmp", 1},
        {"BMP 32 bits without the rows", withBmp(28, 32, 2), "bmp", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Scratch(std::string("bad.") + c.extension);
        WriteBytes(path, c.bytes);
        CRawImage image;
        // Filled beforehand, so that IsEmpty afterwards shows the failed load cleared the image
        // and not merely that it started out empty.
        FillPattern(image, 3, 3, 8);
        EXPECT_EQ(image.Load(path.c_str()), 1);
        EXPECT_EQ(image.IsEmpty(), 1);
        if (c.memoryType >= 0) {
            CRawImage fromMemory;
            // data() of an empty vector may be null. The address of a real byte with length 0
            // keeps this case about empty input and not about a null pointer.
            const unsigned char empty = 0;
            EXPECT_EQ(fromMemory.Load(c.bytes.empty() ? &empty : c.bytes.data(), static_cast<int>(c.bytes.size()),
                                      c.memoryType),
                      1);
            EXPECT_EQ(fromMemory.IsEmpty(), 1);
        }
    }
}

// Data that ends only after the last row loses nothing of the picture and loads.
TEST(ImageFile, InputEndingAfterTheLastRowLoads)
{
    CRawImage source;
    FillPattern(source, 48, 40, 24);
    const std::string jpegPath = Scratch("tail.jpg");
    const std::string pngPath = Scratch("tail.png");
    ASSERT_EQ(source.ReaderWriter()->Save(&source, Wide(jpegPath).c_str(), 0), 1);
    ASSERT_EQ(source.ReaderWriter()->Save(&source, Wide(pngPath).c_str(), 2), 1);
    std::vector<unsigned char> jpeg = ReadBytes(jpegPath);
    std::vector<unsigned char> png = ReadBytes(pngPath);
    CRawImage whole;
    // The reference for JPEG is the decoded full file and not the source, because encoding has
    // already changed the pixels; the PNG below can be compared with the source itself.
    ASSERT_EQ(whole.Load(jpeg.data(), static_cast<int>(jpeg.size()), 0), 0);

    // The last two bytes of a JPEG are the marker FF D9, so the entropy data of the last rows
    // stays complete.
    jpeg.resize(jpeg.size() - 2); // no end-of-image marker
    CRawImage noEnd;
    ASSERT_EQ(noEnd.Load(jpeg.data(), static_cast<int>(jpeg.size()), 0), 0);
    EXPECT_EQ(MaxDiff(ToMat(noEnd), ToMat(whole)), 0.0);
    WriteBytes(jpegPath, jpeg);
    ASSERT_EQ(noEnd.Load(jpegPath.c_str()), 0);
    EXPECT_EQ(MaxDiff(ToMat(noEnd), ToMat(whole)), 0.0);

    // The closing IEND chunk has no data: four bytes of length, four of type and four of checksum
    // make the 12 removed.
    png.resize(png.size() - 12); // no end chunk
    WriteBytes(pngPath, png);
    CRawImage pngNoEnd;
    ASSERT_EQ(pngNoEnd.Load(pngPath.c_str()), 0);
    EXPECT_EQ(MaxDiff(ToMat(pngNoEnd), ToMat(source)), 0.0);
}

// Loading over an image of the same size reuses its block: the result, padding and trailing byte included, is the
// block a fresh image gets, and a failed load after it leaves the image empty.
TEST(ImageFile, ReloadOfTheSameSizeLeavesNothingStale)
{
    CRawImage first, second;
    FillPattern(first, 13, 7, 24); // 39 pixel bytes in a 40-byte line
    FillPattern(second, 13, 7, 8);
    CRawImage secondColour;
    // The grey pattern is turned into 24-bit colour so that both files decode to the same width,
    // height and depth, the condition under which the block is reused.
    ASSERT_EQ(second.GrayToTrueColor(&secondColour), 1);
    const std::string pathA = Scratch("reuse-a.jpg"), pathB = Scratch("reuse-b.jpg");
    ASSERT_EQ(first.ReaderWriter()->Save(&first, Wide(pathA).c_str(), 0), 1);
    ASSERT_EQ(secondColour.ReaderWriter()->Save(&secondColour, Wide(pathB).c_str(), 0), 1);
    const std::vector<unsigned char> a = ReadBytes(pathA), b = ReadBytes(pathB);

    for (bool memory : {true, false}) {
        SCOPED_TRACE(memory ? "memory" : "file");
        auto load = [&](CRawImage& image, const std::string& path, const std::vector<unsigned char>& bytes) {
            return memory ? image.Load(bytes.data(), static_cast<int>(bytes.size()), 0) : image.Load(path.c_str());
        };
        CRawImage fresh;
        ASSERT_EQ(load(fresh, pathB, b), 0);
        CRawImage reused;
        ASSERT_EQ(load(reused, pathA, a), 0);
        // Overwrites the whole block, including the one padding byte of each 40-byte line. A byte
        // the second load fails to write stays 0xAA and differs from the fresh image.
        std::fill(reused.m_lpBits.begin(), reused.m_lpBits.end(), 0xAA); // bytes a decoder must not leave behind
        ASSERT_EQ(load(reused, pathB, b), 0);
        EXPECT_EQ(reused.m_lpBits, fresh.m_lpBits);

        std::vector<unsigned char> cut(b.begin(), b.begin() + static_cast<long>(b.size() / 2));
        const std::string pathCut = Scratch("reuse-cut.jpg");
        WriteBytes(pathCut, cut);
        // The failure comes after the load has begun on an image that held a good picture, so the
        // check below covers a half-filled block being dropped.
        EXPECT_NE(load(reused, pathCut, cut), 0);
        EXPECT_TRUE(reused.IsEmpty());
    }
}

TEST(ImageFile, BmpLayouts)
{
    struct Case
    {
        int width, height, bits;
        int bitCount, lineLength;
    };
    // The last two numbers are the image's depth and line length: 32-bit input becomes 24-bit, so
    // 9 pixels take 27 bytes padded to 28, and 13 pixels of 1 bit take 2 bytes padded to 4.
    const Case cases[] = {
        {5, 3, 24, 24, 16}, {9, 4, 32, 24, 28}, {6, 2, 8, 8, 8}, {13, 3, 1, 1, 4}, {40, 2, 1, 1, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "@" + std::to_string(c.bits));
        BmpSpec spec;
        spec.width = c.width;
        spec.height = c.height;
        spec.bits = c.bits;
        const std::vector<unsigned char> bytes = MakeBmp(spec);
        for (bool fromFile : {false, true}) {
            CRawImage image;
            if (fromFile) {
                const std::string path = Scratch("layout.bmp");
                WriteBytes(path, bytes);
                ASSERT_EQ(image.Load(path.c_str()), 0);
            } else {
                ASSERT_EQ(image.Load(bytes.data(), static_cast<int>(bytes.size()), 1), 0);
            }
            ASSERT_EQ(image.m_nBitCount, c.bitCount);
            ASSERT_EQ(image.m_nLineLength, c.lineLength);
            // A BMP's block holds exactly its lines, without the extra byte that the JPEG memory
            // reader adds.
            ASSERT_EQ(image.BlockSize(), static_cast<size_t>(c.lineLength * c.height));
            for (int r = 0; r < c.height; ++r) {
                const unsigned char* row = image.Row(c.height - 1 - r); // file row r is image row h - 1 - r
                if (c.bits == 1) {
                    for (int x = 0; x < c.width; ++x) {
                        // The leftmost pixel is the highest bit of its byte: x = 10 is bit 7 - 2 =
                        // 5 of byte 1. The fixture's palette has black at index 0, so a clear file
                        // bit means a black pixel, which explains the negation below.
                        bool fileBit = (BmpSample(x / 8, r, 0) >> (7 - x % 8)) & 1;
                        bool black = false;
                        ASSERT_EQ(image.GetBincolor(x, c.height - 1 - r, &black), 1);
                        EXPECT_EQ(black, !fileBit) << "x " << x << " row " << r;
                    }
                    // BmpSample fills the last byte completely, so for 13 pixels the file has
                    // stray values in bits 13 to 15. The loader has to clear them along with the
                    // padding bytes, here bits 13 to 31.
                    for (int x = c.width; x < c.lineLength * 8; ++x)
                        EXPECT_EQ((row[x / 8] >> (7 - x % 8)) & 1, 0) << "padding bit " << x;
                } else {
                    int in = c.bits / 8, out = c.bitCount / 8;
                    // Just the bytes the image keeps are compared, so the fourth sample of a
                    // 32-bit pixel is dropped; blue, green and red have the same order in file and
                    // image.
                    for (int x = 0; x < c.width; ++x)
                        for (int b = 0; b < out; ++b)
                            EXPECT_EQ(row[x * out + b], BmpSample(x, r, b)) << "x " << x << " row " << r;
                    (void)in;
                }
            }
        }
    }
    // The memory reader does not test the signature; the file reader does, accepting either case.
    std::vector<unsigned char> bytes = MakeBmp(BmpSpec{});
    bytes[0] = 'x';
    CRawImage image;
    // The signature is spoiled but the caller names the format with type 1, and that is enough for
    // the memory entry.
    EXPECT_EQ(image.Load(bytes.data(), static_cast<int>(bytes.size()), 1), 0);
    bytes[0] = 'b';
    bytes[1] = 'm';
    const std::string path = Scratch("lower.bmp");
    WriteBytes(path, bytes);
    EXPECT_EQ(image.Load(path.c_str()), 0);
}

TEST(ImageFile, PngPixelFormats)
{
    struct Case
    {
        const char* name;
        int colorType, depth;
        bool interlace;
        std::vector<std::vector<unsigned char>> rows; // 3 x 2 pixels in PNG layout
        int bitCount;
        std::vector<std::vector<unsigned char>> expected; // image row bytes
    };
    // Rows are given in PNG order, red first, and expected in the image's order, blue first. For
    // 1-bit grey 0xA0 is 101, white black white; with black as the set bit this is 010, or 0x40,
    // and the unused bits stay 0. In the same way 0x20 is 001 and becomes 110, or 0xC0. A 1-bit
    // palette picture goes to 24-bit colour instead, so it is not inverted.
    const std::vector<Case> cases = {
        {"RGB",
         PNG_COLOR_TYPE_RGB,
         8,
         false,
         {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 11, 12, 13, 14, 15, 16, 17, 18}},
         24,
         {{3, 2, 1, 6, 5, 4, 9, 8, 7}, {12, 11, 10, 15, 14, 13, 18, 17, 16}}},
        {"RGBA drops alpha",
         PNG_COLOR_TYPE_RGB_ALPHA,
         8,
         false,
         {{1, 2, 3, 99, 4, 5, 6, 99, 7, 8, 9, 99}, {10, 11, 12, 0, 13, 14, 15, 0, 16, 17, 18, 0}},
         24,
         {{3, 2, 1, 6, 5, 4, 9, 8, 7}, {12, 11, 10, 15, 14, 13, 18, 17, 16}}},
        {"16-bit grey keeps high bytes",
         PNG_COLOR_TYPE_GRAY,
         16,
         false,
         {{1, 255, 2, 0, 3, 128}, {250, 1, 0, 0, 9, 9}},
         8,
         {{1, 2, 3}, {250, 0, 9}}},
        {"16-bit RGB",
         PNG_COLOR_TYPE_RGB,
         16,
         false,
         {{1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0, 9, 0},
          {0, 9, 0, 9, 0, 9, 1, 9, 2, 9, 3, 9, 4, 9, 5, 9, 6, 9}},
         24,
         {{3, 2, 1, 6, 5, 4, 9, 8, 7}, {0, 0, 0, 3, 2, 1, 6, 5, 4}}},
        {"grey and alpha",
         PNG_COLOR_TYPE_GRAY_ALPHA,
         8,
         false,
         {{10, 1, 20, 2, 30, 3}, {40, 4, 50, 5, 60, 6}},
         8,
         {{10, 20, 30}, {40, 50, 60}}},
        // The fixture palette maps index i to red 255 - i, green i, blue 3i.
        {"palette gives its colours",
         PNG_COLOR_TYPE_PALETTE,
         8,
         false,
         {{0, 1, 2}, {3, 2, 1}},
         24,
         {{0, 0, 255, 3, 1, 254, 6, 2, 253}, {9, 3, 252, 6, 2, 253, 3, 1, 254}}},
        {"1-bit grey: black is a set bit", PNG_COLOR_TYPE_GRAY, 1, false, {{0xA0}, {0x20}}, 1, {{0x40}, {0xC0}}},
        {"1-bit palette gives its colours",
         PNG_COLOR_TYPE_PALETTE,
         1,
         false,
         {{0xA0}, {0x20}},
         24,
         {{3, 1, 254, 0, 0, 255, 3, 1, 254}, {0, 0, 255, 0, 0, 255, 3, 1, 254}}},
    };
    for (const Case& c : cases) {
        // Interlacing changes the order in which pixels are stored and not their values, so one
        // expected result serves both forms, also for samples smaller than a byte.
        for (bool interlace : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (interlace ? " interlaced" : ""));
            PngSpec spec;
            spec.colorType = c.colorType;
            spec.depth = c.depth;
            spec.interlace = interlace;
            spec.rows = c.rows;
            // A 1-bit picture can address two palette entries; the 8-bit case uses the indices 0
            // to 3 and needs four.
            spec.paletteSize = c.colorType == PNG_COLOR_TYPE_PALETTE ? (c.depth == 1 ? 2 : 4) : 0;
            const std::string path = Scratch("format.png");
            ASSERT_TRUE(WritePng(path, spec));
            CRawImage image;
            ASSERT_EQ(image.Load(path.c_str()), 0);
            ASSERT_EQ(image.m_nBitCount, c.bitCount);
            for (int y = 0; y < 2; ++y)
                EXPECT_EQ(std::vector<unsigned char>(image.Row(y), image.Row(y) + c.expected[y].size()),
                          c.expected[static_cast<size_t>(y)])
                    << "row " << y;
        }
    }
    // An interlaced photo decodes to the same pixels as its plain form.
    REQUIRE_DOCUMENT(photo, "id-che.jpg");
    CRawImage plain;
    ASSERT_EQ(plain.Load(photo.c_str()), 0);
    cv::Mat bgr = ToMat(plain), rgb;
    // WritePng passes the rows on unchanged and PNG wants red first, while the loaded image has
    // blue first. The final comparison is with the unconverted bgr.
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    PngSpec spec;
    spec.width = bgr.cols;
    spec.height = bgr.rows;
    spec.interlace = true;
    // The range ends after the pixel bytes, so the row has exactly the length that libpng reads
    // for this width.
    for (int y = 0; y < rgb.rows; ++y)
        spec.rows.emplace_back(rgb.ptr(y), rgb.ptr(y) + rgb.cols * 3);
    const std::string path = Scratch("interlaced.png");
    ASSERT_TRUE(WritePng(path, spec));
    CRawImage interlaced;
    ASSERT_EQ(interlaced.Load(path.c_str()), 0);
    EXPECT_EQ(MaxDiff(ToMat(interlaced), bgr), 0.0);

    // Two- and four-bit samples have no image format.
    PngSpec twoBit;
    twoBit.colorType = PNG_COLOR_TYPE_GRAY;
    twoBit.depth = 2;
    // Three 2-bit samples take six bits, so one byte per row is enough for the default 3 x 2 size.
    twoBit.rows = {{0x1B}, {0xE4}};
    ASSERT_TRUE(WritePng(path, twoBit));
    CRawImage refused;
    EXPECT_EQ(refused.Load(path.c_str()), 1);
    EXPECT_EQ(refused.IsEmpty(), 1);
}

TEST(ImageFile, FormatFollowsTheBytesThenTheExtension)
{
    CRawImage source;
    FillPattern(source, 8, 6, 24);
    const std::string jpegPath = Scratch("ext-source.jpg");
    ASSERT_EQ(source.ReaderWriter()->Save(&source, Wide(jpegPath).c_str(), 0), 1);
    const std::string pngPath = Scratch("ext-source.png");
    ASSERT_EQ(source.ReaderWriter()->Save(&source, Wide(pngPath).c_str(), 2), 1);
    const std::vector<unsigned char> jpeg = ReadBytes(jpegPath);
    const std::vector<unsigned char> png = ReadBytes(pngPath);
    const std::vector<unsigned char> bmp = MakeBmp(BmpSpec{});
    // A signature that matches none of the three formats, which leaves the file's name to decide.
    const std::vector<unsigned char> other = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0};

    struct Case
    {
        const char* name;
        const std::vector<unsigned char>* bytes;
        unsigned long format; // passed to the reader/writer directly
        int readerResult;
        int dibResult; // CDib::Load, which passes format 0
    };
    // Known bytes load whatever the name and the format argument say; other bytes go by the extension and fail.
    const Case cases[] = {
        {"x.JPG", &jpeg, 1, 1, 0},    {"x.jpg", &jpeg, 2, 1, 0},    {"x.jpeg", &jpeg, 0, 1, 0},
        {"x.jpeg", &jpeg, 1, 1, 0},   {"x.Bmp", &bmp, 1, 1, 0},     {"x.Bmp", &bmp, 0, 1, 0},
        {"x.BMP", &bmp, 0, 1, 0},     {"x.bin", &bmp, 7, 1, 0},     {"jp", &jpeg, 0, 1, 0},
        {"jp", &jpeg, 3, 1, 0},       {"photo.jpg", &png, 0, 1, 0}, {"photo.bmp", &png, 1, 1, 0},
        {"scan.png", &jpeg, 2, 1, 0}, {"x.jpg", &other, 0, 0, 1},   {"x.gif", &other, 7, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " format " + std::to_string(c.format));
        const std::string path = Scratch(c.name);
        WriteBytes(path, *c.bytes);
        CRawImage image;
        // The reader/writer's 1 and the image's 0 in the next line both mean success, which is why
        // a case carries two expected results.
        EXPECT_EQ(image.ReaderWriter()->Load(&image, Wide(path).c_str(), c.format), c.readerResult);
        EXPECT_EQ(image.Load(path.c_str()), c.dibResult);
        // The BMP fixture has BmpSpec's default size of 4 x 3, so the 8 x 6 check is for the JPEG
        // and PNG cases.
        if (c.dibResult == 0 && c.bytes != &bmp) {
            EXPECT_EQ(image.m_nWidth, 8);
            EXPECT_EQ(image.m_nHeight, 6);
        }
    }
}

TEST(ImageFile, PathsAndOpenFiles)
{
    CRawImage source;
    FillPattern(source, 8, 6, 24);
    // A UTF-8 path with characters outside ASCII, through the narrow and the wide entry.
    const std::string utf8 = Scratch("\xE8\xBA\xAB\xE4\xBB\xBD\xF0\x9F\x98\x80.png");
    ASSERT_EQ(source.Save(utf8.c_str(), 2), 1);
    ASSERT_TRUE(fs::exists(fs::u8path(utf8)));
    CRawImage image;
    ASSERT_EQ(image.Load(utf8.c_str()), 0);
    EXPECT_EQ(image.m_nWidth, 8);

    // The path is kept, cut to 255 characters, also when loading fails.
    const std::wstring missing = Wide(Scratch("missing-")) + std::wstring(300, L'z');
    EXPECT_EQ(image.Load(missing.c_str()), 1);
    // The image held the earlier PNG's path, so this also shows that the path is replaced before
    // it is known whether the file opens.
    EXPECT_EQ(std::wstring(image.m_szPath), missing.substr(0, 255));

    // A path whose UTF-8 form does not fit the readers' 260-byte buffer is not opened under a shortened name.
    std::string deep = Scratch("deep");
    // The length is built from folders with 40-letter names, because a single name of that length
    // would come close to the file system's limit for one component.
    while (deep.size() < 200)
        deep += "/" + std::string(40, 'd');
    fs::create_directories(deep);
    // 259 characters and the terminating zero fill the 260 bytes exactly, so this is the longest
    // path that must still work.
    const std::string exact = deep + "/" + std::string(259 - deep.size() - 1, 'e');
    ASSERT_EQ(exact.size(), 259u);
    ASSERT_EQ(source.ReaderWriter()->Save(&source, Wide(exact).c_str(), 2), 1);
    ASSERT_EQ(image.ReaderWriter()->Load(&image, Wide(exact).c_str(), 2), 1);
    // The first 259 characters of this path name the file just saved. A reader that cut the path
    // would open that file and succeed, so the answer 0 shows that the path is refused.
    EXPECT_EQ(image.ReaderWriter()->Load(&image, Wide(exact + "e.png").c_str(), 2), 0);
    EXPECT_EQ(source.ReaderWriter()->Save(&source, Wide(exact + "x").c_str(), 2), 0);
    EXPECT_FALSE(fs::exists(exact + "x"));

    // Loading, also failing to load, leaves no file open.
    const std::string png = Scratch("twice.png");
    ASSERT_EQ(source.ReaderWriter()->Save(&source, Wide(png).c_str(), 2), 1);
    const std::string broken = Scratch("broken.png");
    std::vector<unsigned char> bytes = ReadBytes(png);
    bytes.resize(bytes.size() / 2);
    WriteBytes(broken, bytes);
    // Counted after the fixtures are written, so nothing but the four loads lies between the two
    // counts. Two of the loads succeed and two fail midway, which covers both ways out of the
    // reader.
    const int before = OpenFileCount();
    EXPECT_EQ(image.Load(png.c_str()), 0);
    EXPECT_EQ(image.Load(png.c_str()), 0);
    EXPECT_EQ(image.Load(broken.c_str()), 1);
    EXPECT_EQ(image.Load(broken.c_str()), 1);
    EXPECT_EQ(OpenFileCount(), before);
}

TEST(ImageFile, WritersRefuseWhatTheyCannotWrite)
{
    // Three pictures that the writers refuse: 1-bit, without pixels, and packed YUY2. They are
    // tried with the JPEG and PNG numbers and with two others.
    CRawImage binary;
    ASSERT_EQ(binary.Init(16, 4, 1, 300), 1);
    CRawImage empty;
    CRawImage yuy2;
    ASSERT_EQ(yuy2.InitYUY2(4, 2, 16), 1);
    const std::string kept = Scratch("kept.bin");
    for (CRawImage* image : {&binary, &empty, &yuy2}) {
        for (int format : {0, 2, 1, 5}) {
            SCOPED_TRACE(std::to_string(image->m_nBitCount) + " bits, format " + std::to_string(format));
            // Written anew in each round, so a file emptied in one round cannot affect the check
            // of the next.
            WriteBytes(kept, {1, 2, 3});
            EXPECT_EQ(image->ReaderWriter()->Save(image, Wide(kept).c_str(), static_cast<unsigned long>(format)), 0);
            EXPECT_EQ(image->Save(Wide(kept).c_str(), format), 1); // the image's Save answers 1 regardless
            // The existing file is not emptied by a save that cannot succeed.
            EXPECT_EQ(ReadBytes(kept), (std::vector<unsigned char>{1, 2, 3}));
        }
    }
    // Here the picture itself can be written and the path is at fault: a missing folder, then a
    // null pointer. With a null path the image's own Save answers 0, unlike its 1 for the refusals
    // above.
    CRawImage colour;
    FillPattern(colour, 4, 4, 24);
    EXPECT_EQ(colour.ReaderWriter()->Save(&colour, Wide(Scratch("no-such-dir/x.png")).c_str(), 2), 0);
    EXPECT_EQ(colour.ReaderWriter()->Save(&colour, nullptr, 2), 0);
    EXPECT_EQ(colour.Save(static_cast<const char*>(nullptr), 2), 0);
}

TEST(ImageFile, FourComponentJpegFromMemory)
{
    const int w = 5, h = 3;
    std::vector<unsigned char> cmyk(static_cast<size_t>(w * h * 4));
    // Keeps the samples between 40 and 209, away from both ends of the range.
    for (size_t i = 0; i < cmyk.size(); ++i)
        cmyk[i] = static_cast<unsigned char>(40 + (i * 37) % 170);
    const std::vector<unsigned char> jpeg = EncodeYcckJpeg(w, h, cmyk);

    // libjpeg's own decoding to the raw Y, Cb, Cr, K samples, converted by BT.601.
    CRawImage image;
    ASSERT_EQ(image.Load(jpeg.data(), static_cast<int>(jpeg.size()), 0), 0);
    ASSERT_EQ(image.m_nBitCount, 24);
    // Five pixels take 15 bytes and the line is padded to 16.
    EXPECT_EQ(image.m_nLineLength, 16);
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, jpeg.data(), jpeg.size());
    jpeg_read_header(&cinfo, TRUE);
    ASSERT_EQ(cinfo.jpeg_color_space, JCS_YCCK);
    // Asking for the space the file is stored in keeps libjpeg from converting, so raw holds the
    // plain samples. It has to be set after the header is read, which chooses a default, and
    // before decompression starts.
    cinfo.out_color_space = JCS_YCCK;
    jpeg_start_decompress(&cinfo);
    std::vector<unsigned char> raw(static_cast<size_t>(w * 4));
    // The cast drops the fraction before the limits are applied, so 254.9 gives 254 and not 255.
    auto clamp = [](double v) { return std::clamp(static_cast<int>(v), 0, 255); };
    for (int y = 0; y < h; ++y) {
        JSAMPROW row = raw.data();
        jpeg_read_scanlines(&cinfo, &row, 1);
        for (int x = 0; x < w; ++x) {
            // With both chroma samples at 128 the result is grey: a sample of 126 gives 1.164 *
            // 110 = 128.04, so 128 in all three channels. The fourth sample, K, takes no part in
            // the expected colour, unlike in the file reader's test below.
            double Y = 1.164 * (raw[x * 4] - 16), cb = raw[x * 4 + 1] - 128.0, cr = raw[x * 4 + 2] - 128.0;
            EXPECT_EQ(image.Row(y)[x * 3], clamp(Y + 2.017 * cb));
            EXPECT_EQ(image.Row(y)[x * 3 + 1], clamp(Y - 0.813 * cr - 0.392 * cb));
            EXPECT_EQ(image.Row(y)[x * 3 + 2], clamp(Y + 1.596 * cr));
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
}

// A CMYK or YCCK photo file comes out in colour through its inks: libjpeg's own decoding to C, M, Y, K, stored
// inverted as Adobe's marker says, red = C x K / 255 and so on.
TEST(ImageFile, FourComponentJpegFiles)
{
    const int w = 7, h = 4;
    std::vector<unsigned char> cmyk(static_cast<size_t>(w * h * 4));
    for (size_t i = 0; i < cmyk.size(); ++i)
        cmyk[i] = static_cast<unsigned char>(30 + (i * 53) % 220);
    // Both stored forms must give the same kind of result, because libjpeg turns YCCK into CMYK by
    // itself when that is requested as the output.
    for (const bool ycck : {true, false}) {
        SCOPED_TRACE(ycck ? "YCCK" : "CMYK");
        const std::vector<unsigned char> jpeg = EncodeYcckJpeg(w, h, cmyk, ycck);
        const std::string path = Scratch(ycck ? "ycck.jpg" : "cmyk.jpg");
        WriteBytes(path, jpeg);
        CRawImage image;
        ASSERT_EQ(image.Load(path.c_str()), 0);
        ASSERT_EQ(image.m_nBitCount, 24);
        ASSERT_EQ(image.m_nWidth, w);
        ASSERT_EQ(image.m_nHeight, h);

        jpeg_decompress_struct cinfo;
        jpeg_error_mgr err;
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, jpeg.data(), jpeg.size());
        jpeg_read_header(&cinfo, TRUE);
        // Without the marker the inks could not be taken as inverted and the formula below would
        // not apply.
        ASSERT_TRUE(cinfo.saw_Adobe_marker);
        cinfo.out_color_space = JCS_CMYK;
        jpeg_start_decompress(&cinfo);
        std::vector<unsigned char> inks(static_cast<size_t>(w * 4));
        for (int y = 0; y < h; ++y) {
            JSAMPROW row = inks.data();
            jpeg_read_scanlines(&cinfo, &row, 1);
            for (int x = 0; x < w; ++x) {
                const int k = inks[x * 4 + 3];
                for (int c = 0; c < 3; ++c)
                    EXPECT_EQ(image.Row(y)[x * 3 + 2 - c], (inks[x * 4 + c] * k + 127) / 255) << x << "," << y;
            }
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
    }
}

// These entry points answer a fixed code without doing the work, and callers may rely on their
// arguments and the image staying as they were.
TEST(ImageFile, ReaderWriterStubs)
{
    CRawImage image;
    FillPattern(image, 4, 4, 8);
    int a = 11, b = 12, c = 13, d = 14, e = 15, f = 16;
    EXPECT_EQ(CDib::ReadImageInfo(L"x.jpg", a, b, c, d, e, f), 1);
    EXPECT_EQ(image.ReaderWriter()->ReadImageInfo(L"x.jpg", a, b, c, d, e, f), 1);
    // 11 + 12 + 13 + 14 + 15 + 16 = 81, the sum of the values passed in, so the calls have not
    // filled in their output arguments.
    EXPECT_EQ(a + b + c + d + e + f, 81);
    EXPECT_EQ(CDib::GetPageCount(L"x.jpg"), 0);
    EXPECT_EQ(image.ReaderWriter()->GetPageCount(L"x.jpg"), 0);
    EXPECT_EQ(image.LoadThumbnail(L"x.jpg", 2, 2), 1);
    EXPECT_EQ(image.ReaderWriter()->LoadPage(&image, L"x.jpg", 0), 1);
    // LoadThumbnail and LoadPage answered 1 above, yet the 4-pixel-wide pattern is still in place.
    EXPECT_EQ(image.m_nWidth, 4);
    // Result 3 stands for a file that cannot be opened; this function has its own codes, apart
    // from the 0 and 1 used by Load.
    EXPECT_EQ(read_png_file2(&image, const_cast<char*>("/nonexistent/x.png")), 3);
}

} // namespace

namespace {

// Peak resident memory of the process so far, in megabytes.
long PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in kilobytes.
    return usage.ru_maxrss / 1024;
}

} // namespace

// A short file declaring a huge picture costs about what its data holds: a Huffman-coded JPEG needs a bit of data
// for every 8 x 8 block and deflate inflates at most about a thousand times, so such files are refused before their
// 2 GB block is taken (formerly filled, 1.5 s per load); rows of a short picture are added only as they arrive.
TEST(ImageFile, ShortFilesDeclaringHugePicturesCostLittle)
{
    CRawImage grey;
    FillPattern(grey, 16, 16, 8);
    const std::string jpegPath = Scratch("huge-grey.jpg");
    const std::string pngPath = Scratch("huge-grey.png");
    ASSERT_EQ(grey.ReaderWriter()->Save(&grey, Wide(jpegPath).c_str(), 0), 1);
    ASSERT_EQ(grey.ReaderWriter()->Save(&grey, Wide(pngPath).c_str(), 2), 1);
    std::vector<unsigned char> jpeg = ReadBytes(jpegPath);
    std::vector<unsigned char> png = ReadBytes(pngPath);
    ASSERT_TRUE(PatchJpegSize(jpeg, 65500, 32767)); // 2.1 GB of grey, just under the block limit
    // 46340 * 46340 = 2147395600 is just below 2^31, and so is the JPEG's 65500 * 32767 =
    // 2146238500. The sizes therefore pass a limit on the block size, and the refusal has to come
    // from comparing them with the amount of data.
    PatchPngSize(png, 46340, 46340);
    WriteBytes(jpegPath, jpeg);
    WriteBytes(pngPath, png);

    // The peak does not fall again when memory is released, so the difference shows even a block
    // that was taken and freed within a load.
    const long before = PeakMegabytes();
    for (int i = 0; i < 3; ++i) {
        CRawImage image;
        EXPECT_EQ(image.Load(jpegPath.c_str()), 1);
        EXPECT_EQ(image.Load(jpeg.data(), static_cast<int>(jpeg.size()), 0), 1);
        EXPECT_EQ(image.Load(pngPath.c_str()), 1);
        EXPECT_EQ(image.IsEmpty(), 1);
    }
    // The limit leaves room for the decoders' working memory but is far below a single 2 GB block.
    EXPECT_LT(PeakMegabytes() - before, 256);
}

// Photos of 50 megapixels still load, from a file and from memory, as OpenCV reads them.
TEST(ImageFile, FiftyMegapixelPhotosLoad)
{
    // 8660 * 5800 is about 50.2 million pixels, or 150 MB of samples at three bytes each.
    cv::Mat photo(5800, 8660, CV_8UC3);
    for (int y = 0; y < photo.rows; ++y) {
        auto* row = photo.ptr<unsigned char>(y);
        // A slow diagonal ramp that rises by one every 40 pixels, with the channels 60 apart so
        // that a swapped order would show. The cast wraps values above 255.
        for (int x = 0; x < photo.cols * 3; ++x)
            row[x] = static_cast<unsigned char>((x / 3 + y) / 40 + (x % 3) * 60);
    }
    const std::string jpegPath = Scratch("fifty.jpg");
    const std::string pngPath = Scratch("fifty.png");
    ASSERT_TRUE(cv::imwrite(jpegPath, photo, {cv::IMWRITE_JPEG_QUALITY, 90}));
    // The lowest deflate level above none keeps the encoding of a picture this large short.
    ASSERT_TRUE(cv::imwrite(pngPath, photo, {cv::IMWRITE_PNG_COMPRESSION, 1}));
    const cv::Mat jpegReference = cv::imread(jpegPath, cv::IMREAD_COLOR);

    CRawImage image;
    ASSERT_EQ(image.Load(jpegPath.c_str()), 0);
    // One step of difference per sample is allowed for JPEG. The PNG at the end is compared with
    // the original photo and has to match exactly.
    EXPECT_LE(MaxDiff(ToMat(image), jpegReference), 1.0);
    const std::vector<unsigned char> bytes = ReadBytes(jpegPath);
    CRawImage fromMemory;
    ASSERT_EQ(fromMemory.Load(bytes.data(), static_cast<int>(bytes.size()), 0), 0);
    EXPECT_LE(MaxDiff(ToMat(fromMemory), jpegReference), 1.0);
    ASSERT_EQ(image.Load(pngPath.c_str()), 0);
    EXPECT_EQ(MaxDiff(ToMat(image), photo), 0.0);
}

namespace {

// A grey picture encoded with arithmetic coding, which declares no least size for its data.
std::vector<unsigned char> EncodeArithmeticJpeg(const CRawImage& grey)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(grey.m_nWidth);
    cinfo.image_height = static_cast<JDIMENSION>(grey.m_nHeight);
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    // Has to come after jpeg_set_defaults, which would otherwise reset the choice of entropy
    // coder.
    cinfo.arith_code = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    for (int y = 0; y < grey.m_nHeight; ++y) {
        // The image's line is handed over directly; libjpeg reads image_width samples from it, so
        // the padding is not encoded.
        JSAMPROW row = grey.Row(y);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::vector<unsigned char> out(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

} // namespace

// An arithmetic-coded picture loads whole; cut short it fails, as its decoder would otherwise fill the missing rows
// silently.
TEST(ImageFile, ArithmeticCodedJpegs)
{
    CRawImage grey;
    FillPattern(grey, 64, 48, 8);
    const std::vector<unsigned char> jpeg = EncodeArithmeticJpeg(grey);
    CRawImage whole;
    ASSERT_EQ(whole.Load(jpeg.data(), static_cast<int>(jpeg.size()), 0), 0);
    // The comparison is with the original and not with a second decoder. The pattern jumps from
    // 255 to 0 where it wraps, and such edges lose the most in JPEG, hence the wide limit.
    EXPECT_LE(MaxDiff(ToMat(whole), ToMat(grey)), 40.0);
    // Half the data leaves the header intact, so the refusal has to come from noticing that the
    // coded data ran out, not from a failed header.
    const std::vector<unsigned char> cut(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() / 2));
    CRawImage shortened;
    EXPECT_EQ(shortened.Load(cut.data(), static_cast<int>(cut.size()), 0), 1);
    EXPECT_EQ(shortened.IsEmpty(), 1);
}
