/*
 * Tests the image scalers against cv::remap, hand-worked pixel values and a direct evaluation of
 * the bilinear formula. Random textures go from cv::Mat into CRawImage, through a scaler, and back
 * through ToMat for comparison. Output pixel j samples source position j / s, with no half-pixel
 * shift, and the expected values of the bilinear tests depend on that. The entry points differ in
 * how they turn a fractional size into whole pixels, so expected sizes can't be carried from one
 * to another.
 */
#include "ipservice/ImageScale.h"

#include "MatImage.h"
#include "image/BitRow.h"
#include "image/Cpu.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <random>

namespace {

// Fills a grid of about one eighth the size with noise and enlarges it, so neighbouring pixels are
// related and interpolation errors stay small. The + 1 keeps the grid non-empty for sides below 8,
// such as the width of 1 used further down. The same seed and size give the same image.
cv::Mat RandomMat(int w, int h, int type, unsigned seed)
{
    cv::Mat m(h, w, type);
    cv::RNG rng(seed);
    cv::Mat noise(h / 8 + 1, w / 8 + 1, type);
    rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
    cv::resize(noise, m, m.size(), 0, 0, cv::INTER_CUBIC); // smooth texture with some edges
    return m;
}

// Copies row by row, so padding in the source rows doesn't matter. Any depth other than 24 is read
// as one byte per pixel, so a 1-bit image must not be passed in.
cv::Mat ToMat(CRawImage& image)
{
    const int type = image.m_nBitCount == 24 ? CV_8UC3 : CV_8UC1;
    cv::Mat m(image.m_nHeight, image.m_nWidth, type);
    for (int y = 0; y < image.m_nHeight; ++y)
        std::memcpy(m.ptr(y), image.Row(y), static_cast<size_t>(m.cols) * m.elemSize());
    return m;
}

// The reference: corner-aligned maps x = j / s, y = i / s, bilinear, the last row and column repeated.
cv::Mat RemapReference(const cv::Mat& src, double sx, double sy)
{
    // Truncates as ImageScale does: 101 x 51 at 0.5 gives 50 x 25. Rounding here would break the
    // size checks that come before the pixel comparison.
    const int w = static_cast<int>(src.cols * sx), h = static_cast<int>(src.rows * sy);
    cv::Mat mapX(h, w, CV_32FC1), mapY(h, w, CV_32FC1);
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j) {
            mapX.at<float>(i, j) = static_cast<float>(j / sx);
            mapY.at<float>(i, j) = static_cast<float>(i / sy);
        }
    cv::Mat out;
    cv::remap(src, out, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    return out;
}

} // namespace

TEST(ImageScale, BilinearMatchesRemapOnCornerAlignedMaps)
{
    const struct
    {
        int w, h, type;
        double sx, sy;
    } cases[] = {{101, 51, CV_8UC1, 0.5, 0.5},
                 {101, 51, CV_8UC1, 1.5, 1.5},
                 {64, 48, CV_8UC1, 0.37, 2.2},
                 {90, 70, CV_8UC3, 0.5, 0.75},
                 {33, 20, CV_8UC3, 3.0, 3.0}};
    for (const auto& c : cases) {
        cv::Mat src = RandomMat(c.w, c.h, c.type, 7);
        CRawImage in = matimage::FromMat(src), out;
        ASSERT_EQ(CImageScale::ImageScale(in, out, c.sx, c.sy, 1), 1);
        cv::Mat ref = RemapReference(src, c.sx, c.sy);
        ASSERT_EQ(out.m_nWidth, ref.cols);
        ASSERT_EQ(out.m_nHeight, ref.rows);
        // NORM_INF is the largest difference in any one channel. It isn't required to be 0 because
        // cv::remap quantises its interpolation weights and rounds, whereas ImageScale truncates
        // its result.
        double worst = cv::norm(ToMat(out), ref, cv::NORM_INF);
        EXPECT_LE(worst, 2.0) << c.w << "x" << c.h << " by " << c.sx << ", " << c.sy;
    }
}

TEST(ImageScale, SizesAndNearestSampling)
{
    CRawImage grey;
    grey.Init(101, 51, 8, 300);
    const struct
    {
        double s;
        int w, h;
    } sizes[] = {{0.5, 50, 25}, {1.5, 151, 76}};
    for (const auto& c : sizes) {
        CRawImage out;
        ASSERT_EQ(CImageScale::ImageScale(grey, out, c.s, c.s, 1), 1);
        EXPECT_EQ(out.m_nWidth, c.w);
        EXPECT_EQ(out.m_nHeight, c.h);
    }
    // Refused: another bit count, factors of 0 or below, an empty result; dst untouched.
    CRawImage dst;
    // The 3 x 3 size is a marker that must survive all four refusals. The factor 0.001 is
    // positive, but 101 * 0.001 truncates to a width of 0.
    dst.Init(3, 3, 8, 300);
    CRawImage sixteen;
    sixteen.Init(10, 10, 16, 300);
    EXPECT_EQ(CImageScale::ImageScale(sixteen, dst, 2, 2, 1), 0);
    EXPECT_EQ(CImageScale::ImageScale(grey, dst, 0, 1, 1), 0);
    EXPECT_EQ(CImageScale::ImageScale(grey, dst, -1, 1, 1), 0);
    EXPECT_EQ(CImageScale::ImageScale(grey, dst, 0.001, 1, 1), 0);
    EXPECT_EQ(dst.m_nWidth, 3);

    cv::Mat colour = RandomMat(20, 10, CV_8UC3, 3);
    CRawImage in = matimage::FromMat(colour), out;
    // A last argument of 0 selects nearest sampling. Output rows 2k and 2k + 1 both come from
    // source row k, hence the memcmp over 40 pixels * 3 = 120 bytes; columns pair up in the same
    // way through x / 2.
    ASSERT_EQ(CImageScale::ImageScale(in, out, 2, 2, 0), 1);
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(std::memcmp(out.Row(2 * k), out.Row(2 * k + 1), 120), 0);
        for (int x = 0; x < 40; ++x)
            EXPECT_EQ(out.Row(2 * k)[3 * x + 1], in.Row(k)[3 * (x / 2) + 1]);
    }
}

TEST(ImageScale, BinaryMixIsBlackAboveOneFifth)
{
    // One black pixel in a 4 x 4 white image, enlarged by 4: the mix of the four neighbours exceeds 0.2 only near
    // the black pixel.
    CRawImage bin;
    bin.Init(4, 4, 1, 300);
    bitrow::SetBlack(bin.Row(1), 1);
    CRawImage out;
    ASSERT_EQ(CImageScale::ImageScale(bin, out, 4, 4, 1), 1);
    // Column j samples source position j / 4. Column 4 lands on 1.0, the black pixel itself;
    // column 7 on 1.75, which leaves it a weight of 0.25, above 0.2; column 8 on 2.0, which leaves
    // it none.
    EXPECT_TRUE(bitrow::IsBlack(out.Row(4), 4));  // at the pixel itself
    EXPECT_TRUE(bitrow::IsBlack(out.Row(4), 7));  // 0.25 of the black pixel on the left
    EXPECT_FALSE(bitrow::IsBlack(out.Row(4), 8)); // the next pixel, white
    EXPECT_FALSE(bitrow::IsBlack(out.Row(7), 7)); // 0.25 x 0.25 = 0.0625
    EXPECT_FALSE(bitrow::IsBlack(out.Row(0), 0));
    // Nearest sampling at factor 2 takes source index 3 / 2 = 1 for the black result and 4 / 2 = 2
    // for the white one.
    ASSERT_EQ(CImageScale::ImageScale(bin, out, 2, 2, 0), 1);
    EXPECT_TRUE(bitrow::IsBlack(out.Row(3), 3));
    EXPECT_FALSE(bitrow::IsBlack(out.Row(4), 3));
}

TEST(ImageScale, FixedPointResizeInPlaceAndIntoRows)
{
    cv::Mat src = RandomMat(101, 51, CV_8UC1, 11);
    CRawImage image = matimage::FromMat(src);
    // Unlike ImageScale, this call rounds the size: 50.5 x 25.5 becomes 51 x 26. ResizeImageEx
    // below fills only 50 x 25 for the same factor.
    ASSERT_EQ(CImageScale::ResizeImage(image, 0.5f), 1);
    EXPECT_EQ(image.m_nWidth, 51); // rounded
    EXPECT_EQ(image.m_nHeight, 26);

    CRawImage source = matimage::FromMat(src);
    // ResizeImageEx writes into rows owned by the caller, so the table needs a pointer for each of
    // the 25 output rows. The 8 extra bytes of 0xAB in a row reveal a write past column 49.
    std::vector<std::vector<unsigned char>> rows(25, std::vector<unsigned char>(50 + 8, 0xAB));
    std::vector<unsigned char*> table;
    for (auto& r : rows)
        table.push_back(r.data());
    CImageScale scaler;
    ASSERT_EQ(scaler.ResizeImageEx(source.Rows(), 101, 51, 8, table.data(), 0.5f), 1);
    EXPECT_EQ(rows[0][50], 0xAB);           // 50 x 25: nothing written past the width
    EXPECT_EQ(rows[3][7], image.Row(3)[7]); // both sample (2i, 2j) exactly at factor 0.5

    // Against cv::resize with corner-aligned sampling: the factor-2 enlargement samples (i / 2, j / 2).
    cv::Mat small = RandomMat(60, 40, CV_8UC3, 5);
    CRawImage colour = matimage::FromMat(small);
    ASSERT_EQ(CImageScale::ResizeImage(colour, 2.0f), 1);
    cv::Mat ref = RemapReference(small, 2.0, 2.0);
    // At factor 2 the weights along an axis are 0, 1/2 or 1, which the reference represents
    // exactly, so the limit can be tighter than in the ImageScale comparison.
    EXPECT_LE(cv::norm(ToMat(colour), ref, cv::NORM_INF), 1.0);

    // A factor of 1 counts as success with nothing to do, while 0.001 is refused because 20 *
    // 0.001 leaves no pixels. The width stays 20 in every case.
    const struct
    {
        int bits;
        float f;
        int result;
    } refused[] = {{1, 0.5f, 0}, {8, 0.0f, 0}, {8, -2.0f, 0}, {8, 0.001f, 0}, {8, 1.0f, 1}};
    for (const auto& c : refused) {
        CRawImage img;
        img.Init(20, 10, c.bits, 300);
        EXPECT_EQ(CImageScale::ResizeImage(img, c.f), c.result) << c.bits << " " << c.f;
        EXPECT_EQ(img.m_nWidth, 20);
    }
    EXPECT_EQ(scaler.ResizeImageEx(source.Rows(), 101, 51, 1, table.data(), 0.5f), 0);
    EXPECT_EQ(scaler.ResizeImageEx(nullptr, 101, 51, 8, table.data(), 0.5f), 0);
}

TEST(ImageScale, ReSizeImageBringsImagesTowardsTheTarget)
{
    // A positive ratio multiplies the size and a negative one divides it: -3 takes 4000 x 3000 to
    // 1333 x 1000. A ratio of 0 means the image was left as it was.
    const struct
    {
        int w, h;
        int outW, outH, ratio;
    } cases[] = {
        {640, 480, 1280, 960, 2}, {4000, 3000, 1333, 1000, -3}, {1000, 800, 1000, 800, 0}, {900, 700, 900, 700, 0}};
    for (const auto& c : cases) {
        ReSizeImage resizer;
        CRawImage image;
        image.Init(c.w, c.h, 8, 300);
        ASSERT_EQ(resizer.Process(&image), 1);
        EXPECT_EQ(image.m_nWidth, c.outW) << c.w;
        EXPECT_EQ(image.m_nHeight, c.outH);
        EXPECT_EQ(resizer.GetResizeRatio(), static_cast<float>(c.ratio));
        // The remembered width is that of the incoming image, not of the result.
        EXPECT_EQ(resizer.m_nLastWidth, c.w);
    }
    ReSizeImage resizer;
    EXPECT_EQ(resizer.Process(nullptr), 0);
    EXPECT_EQ(resizer.CalReSizeRatio(), 0); // nothing worked on yet
    CRawImage image;
    image.Init(300, 200, 8, 300);
    EXPECT_EQ(resizer.ResizeImage(&image, 0.0f), 0);
    EXPECT_EQ(resizer.ResizeImage(&image, -3.0f), 0);
    // Succeeds without resizing and leaves the ratio at 0, so a return of 1 doesn't prove that the
    // image changed.
    EXPECT_EQ(resizer.ResizeImage(&image, 1.2f), 1);
    EXPECT_EQ(image.m_nWidth, 300);
    EXPECT_EQ(resizer.GetResizeRatio(), 0.0f);
    CRawImage bin;
    bin.Init(300, 200, 1, 300);
    EXPECT_EQ(resizer.Process(&bin), 0); // an enlargement of a 1-bit image is refused
    EXPECT_EQ(resizer.GetResizeRatio(), 0.0f);
    // Process left the ratio at 0 when it refused the image, yet the width of 300 is still known,
    // so the ratio can be calculated afterwards.
    EXPECT_EQ(resizer.CalReSizeRatio(), 1);
    EXPECT_EQ(resizer.GetResizeRatio(), 4.0f); // 1280 / 300 = 4.27
    EXPECT_EQ(resizer.SetReSizeParams(600, 400), 1);
    // Replaces whatever ratio was there and drops the fraction, so 2.7 becomes 2.
    EXPECT_EQ(resizer.SetReSizeRatio(2.7f), 1);
    EXPECT_EQ(resizer.GetResizeRatio(), 2.0f);

    // Integer enlargement: index i / ratio, weight of the next pixel from the remainder.
    CRawImage ramp;
    ramp.Init(3, 1, 8, 300);
    ramp.Row(0)[0] = 0;
    ramp.Row(0)[1] = 100;
    ramp.Row(0)[2] = 200;
    ReSizeImage twice;
    ASSERT_EQ(twice.ResizeImage(&ramp, 2.0f), 1);
    // Output 1 has index 0 and remainder 1, so it mixes 0 and 100 equally into 50. Output 5 has
    // index 2 and no next pixel, so the last value, 200, is repeated.
    const int expected[6] = {0, 50, 100, 150, 200, 200};
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(ramp.Row(0)[x], expected[x]) << x;
}

TEST(ImageScale, AreaAveragingResamplers)
{
    // 4 pixels into 2: each output averages two; the top byte comes from the last source pixel used.
    int src[4] = {0x01000010, 0x02000030, 0x03101010, 0x04303030};
    int dst[2] = {};
    // The lower three bytes are averaged separately: 0x10 and 0x30 give 0x20 in the lowest byte of
    // the first output. The top byte is not averaged, so it shows 02 and 04.
    hscale(src, dst, 4, 1, 0.5f);
    EXPECT_EQ(dst[0], 0x02000020);
    EXPECT_EQ(dst[1], 0x04202020);
    // 2 into 3: the middle output covers half of each source pixel.
    int two[2] = {0x000000FF, 0x00000001};
    int three[3] = {};
    hscale(two, three, 2, 1, 1.5f);
    EXPECT_EQ(three[0], 0xFF);
    // At 1.5 an output pixel spans 2/3 of a source pixel. The middle one runs from 0.667 to 1.333,
    // one third on either side of the boundary, so the result is (255 + 1) / 2 = 128.
    EXPECT_EQ(three[1], (0xFF + 1) / 2);
    EXPECT_EQ(three[2], 0x01);
    int column[4] = {10, 20, 30, 40}, halved[2] = {};
    // The size arguments are width, then height: one column of four pixels, averaged in pairs to
    // 15 and 35.
    vscale(column, halved, 1, 4, 0.5f);
    EXPECT_EQ(halved[0], 15);
    EXPECT_EQ(halved[1], 35);
}

// The scaler's vector kernels give the bytes of its plain loops, and both the bytes of the bilinear formula itself,
// in 8 and 24 bits, for widths whose last pixels the 24-bit kernel leaves to the loop, down- and upscaling.
TEST(ImageScale, KernelsMatchTheFormula)
{
    const int widths[] = {1, 2, 3, 5, 17, 64, 101};
    const double scales[] = {0.6, 0.33, 1.0, 1.3, 2.5};
    for (int bpp : {1, 3}) {
        for (int width : widths)
            for (double s : scales) {
                // ImageScale refuses an empty result, so such pairs are skipped: 3 * 0.33 = 0.99
                // truncates to 0. The height of 9 never gets there, since 9 * 0.33 still leaves 2
                // rows.
                if (static_cast<int>(width * s) < 1)
                    continue;
                CRawImage source =
                    matimage::FromMat(RandomMat(width, 9, bpp == 3 ? CV_8UC3 : CV_8UC1, static_cast<unsigned>(width)));
                CRawImage vector, plain;
                ASSERT_EQ(CImageScale::ImageScale(source, vector, s, s, 1), 1);
                imagecpu::ForcePlainPath(true);
                ASSERT_EQ(CImageScale::ImageScale(source, plain, s, s, 1), 1);
                // Must be switched off before the next round, or both runs would take the plain
                // loops and the comparison would say nothing about the kernels.
                imagecpu::ForcePlainPath(false);
                ASSERT_EQ(vector.m_nWidth, plain.m_nWidth);
                ASSERT_EQ(vector.m_nHeight, plain.m_nHeight);
                for (int i = 0; i < plain.m_nHeight; ++i)
                    for (int j = 0; j < plain.m_nWidth; ++j) {
                        const double cy = i / s, cx = j / s;
                        const int y0 = std::min(static_cast<int>(cy), source.m_nHeight - 1);
                        const int x0 = std::min(static_cast<int>(cx), source.m_nWidth - 1);
                        // Past the last row or column both neighbours are the same pixel, so the
                        // fraction has no effect. With width 5 and factor 2.5, column 11 samples
                        // 4.4, and x0 and x1 are both 4.
                        const int y1 = std::min(y0 + 1, source.m_nHeight - 1),
                                  x1 = std::min(x0 + 1, source.m_nWidth - 1);
                        const double fy = cy - y0, fx = cx - x0;
                        for (int k = 0; k < bpp; ++k) {
                            auto at = [&](int y, int x) { return source.Row(y)[bpp * x + k]; };
                            const double v = (1 - fy) * ((1 - fx) * at(y0, x0) + fx * at(y0, x1)) +
                                             fy * ((1 - fx) * at(y1, x0) + fx * at(y1, x1));
                            // The cast truncates, so 99.9 becomes 99. The checks below allow no
                            // tolerance, so a kernel that rounds to nearest would fail.
                            const int want = std::clamp(static_cast<int>(v), 0, 255);
                            ASSERT_EQ(plain.Row(i)[bpp * j + k], want) << width << " " << s << " " << j << "," << i;
                            ASSERT_EQ(vector.Row(i)[bpp * j + k], want) << width << " " << s << " " << j << "," << i;
                        }
                    }
            }
    }
}
