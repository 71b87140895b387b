#include "OpsMat.h"
#include "image/RawImage.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>

namespace {

using opsmat::FromMat;
using opsmat::SamePixels;
using opsmat::ToMat;

cv::Mat Photo(int channels)
{
    cv::Mat photo = opsmat::ReadDocument("id-d.jpg", cv::IMREAD_COLOR, 500);
    if (photo.empty())
        photo = opsmat::Pattern(401, 263, 3);
    if (channels == 1)
        cv::cvtColor(photo, photo, cv::COLOR_BGR2GRAY);
    return photo;
}

// A 1-bit image as a grey mask (255 black, 0 white).
cv::Mat BitsToMask(const CRawImage& image)
{
    cv::Mat m(image.m_nHeight, image.m_nWidth, CV_8UC1);
    for (int y = 0; y < image.m_nHeight; ++y)
        for (int x = 0; x < image.m_nWidth; ++x)
            m.at<uchar>(y, x) = opsmat::Bit(image, x, y) ? 255 : 0;
    return m;
}

// A grey half turn reverses its rows 16 pixels at a time: every width of one to two blocks and a tail, and a wide
// odd one, agree with OpenCV.
TEST(Rotate, GreyHalfTurnOfEveryTailMatchesOpenCV)
{
    for (int width = 1; width <= 40; ++width)
        for (const int height : {1, 3}) {
            SCOPED_TRACE(testing::Message() << width << " x " << height);
            cv::Mat grey(height, width, CV_8UC1);
            cv::randu(grey, 0, 256);
            CRawImage source = FromMat(grey), target;
            ASSERT_EQ(1, source.Rotate(&target, 2, 0.0));
            cv::Mat expected;
            cv::rotate(grey, expected, cv::ROTATE_180);
            EXPECT_EQ(cv::norm(ToMat(target), expected, cv::NORM_INF), 0.0);
        }
    cv::Mat wide(5, 1031, CV_8UC1);
    cv::randu(wide, 0, 256);
    CRawImage source = FromMat(wide), target;
    ASSERT_EQ(1, source.Rotate(&target, 2, 0.0));
    cv::Mat expected;
    cv::rotate(wide, expected, cv::ROTATE_180);
    EXPECT_EQ(cv::norm(ToMat(target), expected, cv::NORM_INF), 0.0);
}

// Quarter and half turns of both rotation operations and the horizontal flip agree exactly with OpenCV on a
// photo in 24, 8 and 1 bits, into a target and in place; the target takes the source's resolution.
TEST(Rotate, QuarterTurnsAndFlipMatchOpenCV)
{
    const cv::Mat colour = Photo(3);
    cv::Mat grey;
    cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
    struct Case
    {
        const char* name;
        int option; // 1, 2, 3 for the turns, 0 for the flip
        int cvCode; // cv::rotate code, or the cv::flip code
    } cases[] = {
        {"clockwise", 1, cv::ROTATE_90_CLOCKWISE},
        {"half", 2, cv::ROTATE_180},
        {"anticlockwise", 3, cv::ROTATE_90_COUNTERCLOCKWISE},
        {"flip", 0, 1},
    };
    for (const Case& c : cases) {
        for (int format = 0; format < 3; ++format) {
            SCOPED_TRACE(testing::Message() << c.name << " format " << format);
            const cv::Mat& base = format == 0 ? colour : grey;
            CRawImage source = format == 2 ? opsmat::BinaryFromMat(grey) : FromMat(base);
            source.m_nResolutionX = 200;
            cv::Mat input = format == 2 ? BitsToMask(source) : base;
            cv::Mat expected;
            if (c.option == 0)
                cv::flip(input, expected, c.cvCode);
            else
                cv::rotate(input, expected, c.cvCode);

            for (int way = 0; way < 3; ++way) {
                CRawImage target;
                CRawImage work(source);
                int result = 0;
                CRawImage* out = &target;
                if (c.option == 0) {
                    result = way == 2 ? work.FlipHori(nullptr) : work.FlipHori(&target);
                } else if (way == 0) {
                    result = work.Rotate(&target, c.option, 0.0);
                } else if (way == 1) {
                    result = work.RotateEx(&target, c.option, 0.0, 1, 1, 1);
                } else {
                    result = work.Rotate(nullptr, c.option, 0.0);
                }
                if (way == 2)
                    out = &work;
                else
                    EXPECT_TRUE(SamePixels(work, source)) << "source changed";
                ASSERT_EQ(result, 1) << "way " << way;
                EXPECT_EQ(out->m_nResolutionX, 200);
                cv::Mat got = format == 2 ? BitsToMask(*out) : ToMat(*out);
                ASSERT_EQ(got.size(), expected.size()) << "way " << way;
                EXPECT_EQ(cv::norm(got, expected, cv::NORM_INF), 0.0) << "way " << way;
            }
        }
    }
}

// Grey and colour quarter turns at sizes whose rows carry no padding (the last pixel ends the block), a tile and one
// more, whole blocks of 8 x 8 and 16 x 16 pixels with and without rows and columns after them, and single rows and
// columns.
TEST(Rotate, QuarterTurnsAtTileAndBlockEdges)
{
    for (const cv::Size size :
         {cv::Size(64, 64), cv::Size(128, 65), cv::Size(65, 128), cv::Size(1, 7), cv::Size(7, 1), cv::Size(4, 3),
          cv::Size(8, 8), cv::Size(9, 15), cv::Size(16, 9), cv::Size(23, 17), cv::Size(72, 71), cv::Size(8, 1),
          cv::Size(16, 16), cv::Size(17, 33), cv::Size(48, 31), cv::Size(16, 1)}) {
        for (int channels : {1, 3}) {
            const cv::Mat image = opsmat::Pattern(size.width, size.height, channels);
            for (const auto& [option, code] :
                 {std::pair{1, cv::ROTATE_90_CLOCKWISE}, std::pair{3, cv::ROTATE_90_COUNTERCLOCKWISE}}) {
                CRawImage source = FromMat(image), target;
                ASSERT_EQ(source.Rotate(&target, option, 0.0), 1);
                cv::Mat expected;
                cv::rotate(image, expected, code);
                const cv::Mat got = ToMat(target);
                ASSERT_EQ(got.size(), expected.size()) << size << " option " << option << " channels " << channels;
                EXPECT_EQ(cv::norm(got, expected, cv::NORM_INF), 0.0)
                    << size << " option " << option << " channels " << channels;
            }
        }
    }
}

// A 3 x 2 image turned clockwise: its first row is the source's first column read bottom to top.
TEST(Rotate, SmallQuarterTurnAndZeroAngle)
{
    cv::Mat m = (cv::Mat_<uchar>(2, 3) << 1, 2, 3, 4, 5, 6);
    CRawImage source = FromMat(m);
    CRawImage target;
    ASSERT_EQ(source.Rotate(&target, 1, 0.0), 1);
    ASSERT_EQ(target.m_nWidth, 2);
    ASSERT_EQ(target.m_nHeight, 3);
    EXPECT_EQ(target.Row(0)[0], 4);
    EXPECT_EQ(target.Row(0)[1], 1);
    EXPECT_EQ(target.Row(2)[0], 6);

    // No turn and an angle of 0: nothing is written, the answer is 1, for both rotations.
    CRawImage untouched = FromMat(opsmat::Pattern(5, 4, 1));
    const CRawImage before(untouched);
    EXPECT_EQ(source.Rotate(&untouched, 0, 0.0), 1);
    EXPECT_EQ(source.RotateEx(&untouched, 0, 0.0, 1, 1, 1), 1);
    EXPECT_TRUE(SamePixels(untouched, before));

    CRawImage empty;
    EXPECT_EQ(empty.Rotate(&target, 1, 0.0), 0);
    EXPECT_EQ(empty.RotateEx(&target, 0, 0.3, 1, 1, 1), 0);
}

// Rotation by a slope: a 1-bit horizontal bar turns to slope -a about the centre at the same size; a grey image
// grows to (w + h a) x (h + w a) with the background level taken from the option's second byte complemented;
// a colour image keeps its size and the source its pixels.
TEST(Rotate, SlopeRotationsOfEachFormat)
{
    cv::Mat bar(120, 200, CV_8UC1, cv::Scalar(255));
    cv::rectangle(bar, cv::Rect(30, 58, 140, 4), cv::Scalar(0), cv::FILLED);
    CRawImage bits = opsmat::BinaryFromMat(bar);
    CRawImage out;
    ASSERT_EQ(bits.Rotate(&out, 0, 0.2), 1);
    ASSERT_EQ(out.m_nBitCount, 1);
    ASSERT_EQ(out.m_nWidth, 200);
    ASSERT_EQ(out.m_nHeight, 120);
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 200; ++x)
            if (opsmat::Bit(out, x, y)) {
                n += 1, sx += x, sy += y, sxx += double(x) * x, sxy += double(x) * y;
            }
    ASSERT_GT(n, 400);
    EXPECT_NEAR((n * sxy - sx * sy) / (n * sxx - sx * sx), -0.2, 0.02);
    EXPECT_NEAR(sx / n, 100, 2);
    EXPECT_NEAR(sy / n, 60, 2);

    CRawImage grey = FromMat(bar);
    ASSERT_EQ(grey.Rotate(&out, 0x4000, 0.1), 1);
    EXPECT_EQ(out.m_nWidth, 200 + 12);
    EXPECT_EQ(out.m_nHeight, 120 + 20);
    EXPECT_EQ(out.Row(0)[out.m_nWidth - 1], 0xBF);
    EXPECT_EQ(out.Row(out.m_nHeight - 1)[0], 0xBF);
    ASSERT_EQ(grey.Rotate(&out, 0, -0.1), 1);
    EXPECT_EQ(out.m_nWidth, 212);
    EXPECT_EQ(out.Row(0)[0], 255);

    cv::Mat colourBar;
    cv::cvtColor(bar, colourBar, cv::COLOR_GRAY2BGR);
    CRawImage colour = FromMat(colourBar);
    const CRawImage before(colour);
    for (double slope : {0.15, -0.15}) {
        ASSERT_EQ(colour.Rotate(&out, 0, slope), 1);
        EXPECT_EQ(out.m_nWidth, 200);
        EXPECT_EQ(out.m_nHeight, 120);
        EXPECT_TRUE(SamePixels(colour, before));
        EXPECT_FALSE(SamePixels(out, before));
    }
}

// The inverse affine map of RotateEx as an OpenCV matrix (target to source). Bilinear sampling carries the half
// pixel that the nearest form uses for rounding.
cv::Mat InverseMap(int w, int h, int tw, int th, double angle, bool bilinear)
{
    const double c = std::cos(angle), s = std::sin(angle);
    const double cxT = (tw - 1) / 2.0, cyT = (th - 1) / 2.0;
    const int cx = (w - 1) / 2, cy = (h - 1) / 2;
    const double half = bilinear ? 0.5 : 0.0;
    return (cv::Mat_<double>(2, 3) << c, s, -cxT * c - cyT * s + cx + half, -s, c, cxT * s - cyT * c + cy + half);
}

// Arbitrary angles against cv::warpAffine with the same map and interpolation on a photo, grey and colour, with
// and without keeping the size. Inside the source the values agree (OpenCV quantises the bilinear weights to
// 1/32, so a few levels on sharp edges); outside, the background of the chosen colour.
TEST(RotateEx, ArbitraryAnglesMatchWarpAffine)
{
    const double angles[] = {0.1, -0.37, 1.2, 3.0, -2.2};
    for (int channels : {1, 3}) {
        const cv::Mat photo = Photo(channels);
        const int w = photo.cols, h = photo.rows;
        for (double angle : angles) {
            for (int interp = 0; interp < 2; ++interp) {
                for (int keep = 0; keep < 2; ++keep) {
                    SCOPED_TRACE(testing::Message() << "channels " << channels << " angle " << angle << " interp "
                                                    << interp << " keep " << keep);
                    CRawImage source = FromMat(photo);
                    source.m_nResolutionX = 150;
                    CRawImage target;
                    const int background = keep; // white with keep, black without
                    ASSERT_EQ(source.RotateEx(&target, 0, angle, interp, keep, background), 1);
                    EXPECT_EQ(target.m_nResolutionX, 300);
                    const int tw = target.m_nWidth, th = target.m_nHeight;
                    if (keep) {
                        EXPECT_EQ(tw, w);
                        EXPECT_EQ(th, h);
                    } else {
                        const double c = std::fabs(std::cos(angle)), s = std::fabs(std::sin(angle));
                        EXPECT_EQ(tw, static_cast<int>(std::floor((w - 1) * c + (h - 1) * s + 0.5)));
                        EXPECT_EQ(th, static_cast<int>(std::floor((w - 1) * s + (h - 1) * c + 0.5)));
                    }
                    const cv::Mat M = InverseMap(w, h, tw, th, angle, interp != 0);
                    cv::Mat expected;
                    cv::warpAffine(photo, expected, M, cv::Size(tw, th),
                                   (interp ? cv::INTER_LINEAR : cv::INTER_NEAREST) | cv::WARP_INVERSE_MAP,
                                   cv::BORDER_REPLICATE);
                    const cv::Mat got = ToMat(target);
                    const int bg = background ? 255 : 0;
                    long long compared = 0, far = 0;
                    double sum = 0.0;
                    for (int y = 0; y < th; ++y) {
                        for (int x = 0; x < tw; ++x) {
                            const double X = M.at<double>(0, 0) * x + M.at<double>(0, 1) * y + M.at<double>(0, 2) +
                                             (interp ? 0.0 : 0.5);
                            const double Y = M.at<double>(1, 0) * x + M.at<double>(1, 1) * y + M.at<double>(1, 2) +
                                             (interp ? 0.0 : 0.5);
                            const uchar* g = got.ptr(y) + x * channels;
                            const uchar* e = expected.ptr(y) + x * channels;
                            const double margin = 1e-3;
                            if (X > margin && Y > margin && X < w - margin && Y < h - margin) {
                                for (int k = 0; k < channels; ++k) {
                                    const int d = std::abs(g[k] - e[k]);
                                    sum += d;
                                    ++compared;
                                    if (d > (interp ? 8 : 0))
                                        ++far;
                                }
                            } else if (X < -margin || Y < -margin || X > w + margin || Y > h + margin) {
                                for (int k = 0; k < channels; ++k)
                                    ASSERT_EQ(g[k], bg) << "background at " << x << "," << y;
                            }
                        }
                    }
                    ASSERT_GT(compared, 0);
                    // Truncation against rounding costs about half a level on average.
                    EXPECT_LT(sum / compared, interp ? 0.8 : 0.05);
                    EXPECT_LE(far, compared / 500);
                }
            }
        }
    }
}

// The sampling rule written out per pixel in double precision: the position (x' - cx') cos + (y' - cy') sin + cx
// + 0.5, -(x' - cx') sin + (y' - cy') cos + cy + 0.5, truncated; the nearest pixel, or the four neighbours weighted by
// the fractions (the pixel itself standing in beyond the last column or row), truncated. Our rotation keeps
// positions to 1/65536 and weights to 1/1024 of a pixel, so a nearest pixel may differ only where the position lies
// within that of a pixel edge, and a blended value by at most one level.
TEST(RotateEx, AgreesWithThePerPixelRule)
{
    for (int channels : {1, 3}) {
        const cv::Mat photo = Photo(channels);
        const int w = photo.cols, h = photo.rows;
        for (double angle : {0.23, -1.9}) {
            for (int interp = 0; interp < 2; ++interp) {
                SCOPED_TRACE(testing::Message()
                             << "channels " << channels << " angle " << angle << " interp " << interp);
                CRawImage source = FromMat(photo);
                CRawImage target;
                ASSERT_EQ(source.RotateEx(&target, 0, angle, interp, 0, 0), 1);
                const int tw = target.m_nWidth, th = target.m_nHeight;
                const double c = std::cos(angle), s = std::sin(angle);
                const double cxT = (tw - 1) / 2.0, cyT = (th - 1) / 2.0;
                const int cx = (w - 1) / 2, cy = (h - 1) / 2;
                long long off = 0, nearEdge = 0, samples = 0;
                for (int y = 0; y < th; ++y) {
                    for (int x = 0; x < tw; ++x) {
                        const double X = (x - cxT) * c + (y - cyT) * s + cx + 0.5;
                        const double Y = -(x - cxT) * s + (y - cyT) * c + cy + 0.5;
                        const uchar* got = target.Row(y) + x * channels;
                        if (X < 0 || Y < 0 || static_cast<int>(X) >= w || static_cast<int>(Y) >= h) {
                            if (X < -1e-3 || Y < -1e-3 || X >= w + 1e-3 || Y >= h + 1e-3) {
                                for (int k = 0; k < channels; ++k)
                                    ASSERT_EQ(got[k], 0) << x << "," << y;
                            }
                            continue;
                        }
                        const int px = static_cast<int>(X), py = static_cast<int>(Y);
                        const double fx = X - px, fy = Y - py;
                        const bool edge = fx < 1e-4 || fx > 1 - 1e-4 || fy < 1e-4 || fy > 1 - 1e-4;
                        const int px1 = px + 1 < w ? px + 1 : px, py1 = py + 1 < h ? py + 1 : py;
                        for (int k = 0; k < channels; ++k) {
                            const auto P = [&](int xx, int yy) { return double(photo.ptr(yy)[xx * channels + k]); };
                            int want = 0;
                            if (interp)
                                want = static_cast<int>(
                                    std::min(255.0, fy * (fx * P(px1, py1) + (1 - fx) * P(px, py1)) +
                                                        (1 - fy) * (fx * P(px1, py) + (1 - fx) * P(px, py))));
                            else
                                want = static_cast<int>(P(px, py));
                            ++samples;
                            const int d = std::abs(got[k] - want);
                            if (d == 0)
                                continue;
                            if (interp) {
                                ASSERT_LE(d, 1) << x << "," << y;
                                ++off;
                            } else {
                                ASSERT_TRUE(edge) << x << "," << y;
                                ++nearEdge;
                            }
                        }
                    }
                }
                ASSERT_GT(samples, 0);
                // Weights kept to 1/1024 move a value across an integer only now and then (about 1 % of them).
                EXPECT_LT(off, samples / 50);
                EXPECT_LT(nearEdge, samples / 1000);
            }
        }
    }
}

// The grey and the colour rotations run separate sampling loops on the same fixed-point rule, so a grey page and
// the colour page of three equal channels must turn into the same values exactly, whatever the width (around the
// vector lengths), the angle, the background and the interpolation.
TEST(RotateEx, GreyAndColourOfEqualChannelsAgreeExactly)
{
    const cv::Mat photo = Photo(1);
    for (int width : {1, 2, 7, 8, 9, 17, 33, 64, 131}) {
        for (double angle : {0.23, -1.9, 3.1}) {
            SCOPED_TRACE(testing::Message() << "width " << width << " angle " << angle);
            const cv::Mat grey = photo(cv::Rect(3, 5, std::min(width, photo.cols - 3), 41)).clone();
            cv::Mat colour;
            cv::cvtColor(grey, colour, cv::COLOR_GRAY2BGR);
            for (int mode = 0; mode < 4; ++mode) {
                const int keep = mode & 1, interp = mode >> 1;
                CRawImage g = FromMat(grey), c = FromMat(colour), gOut, cOut;
                ASSERT_EQ(g.RotateEx(&gOut, 0, angle, interp, keep, keep), 1);
                ASSERT_EQ(c.RotateEx(&cOut, 0, angle, interp, keep, keep), 1);
                ASSERT_EQ(gOut.m_nWidth, cOut.m_nWidth);
                ASSERT_EQ(gOut.m_nHeight, cOut.m_nHeight);
                for (int y = 0; y < gOut.m_nHeight; ++y)
                    for (int x = 0; x < gOut.m_nWidth; ++x)
                        for (int k = 0; k < 3; ++k)
                            ASSERT_EQ(cOut.Row(y)[3 * x + k], gOut.Row(y)[x]) << x << "," << y << " mode " << mode;
            }
        }
    }
}

// Keeping the size by 0.1 radian fills the uncovered corners with white; a 101 x 51 image turned by a quarter
// without keeping the size gives 50 x 100. 1-bit rotation keeps a thick bar black where the grey rotation of
// the same bar is dark.
TEST(RotateEx, SizesCornersAndBits)
{
    CRawImage source = FromMat(opsmat::Pattern(120, 80, 1));
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x)
            source.Row(y)[x] = 0;
    source.m_nResolutionX = 96;
    CRawImage target;
    ASSERT_EQ(source.RotateEx(&target, 0, 0.1, 1, 1, 1), 1);
    EXPECT_EQ(target.m_nWidth, 120);
    EXPECT_EQ(target.m_nHeight, 80);
    EXPECT_EQ(target.m_nResolutionX, 300);
    EXPECT_EQ(target.Row(0)[119], 255);
    EXPECT_EQ(target.Row(79)[0], 255);
    EXPECT_EQ(target.Row(40)[60], 0);

    CRawImage odd = FromMat(opsmat::Pattern(101, 51, 1));
    ASSERT_EQ(odd.RotateEx(&target, 0, 3.14159265358979 / 2, 1, 0, 1), 1);
    EXPECT_EQ(target.m_nWidth, 50);
    EXPECT_EQ(target.m_nHeight, 100);

    cv::Mat bar(60, 90, CV_8UC1, cv::Scalar(255));
    cv::rectangle(bar, cv::Rect(20, 25, 50, 10), cv::Scalar(0), cv::FILLED);
    CRawImage bits = opsmat::BinaryFromMat(bar);
    CRawImage grey = FromMat(bar);
    CRawImage rotatedBits, rotatedGrey;
    for (int interp = 0; interp < 2; ++interp) {
        ASSERT_EQ(bits.RotateEx(&rotatedBits, 0, 0.5, interp, 1, 1), 1);
        ASSERT_EQ(grey.RotateEx(&rotatedGrey, 0, 0.5, interp, 1, 1), 1);
        ASSERT_EQ(rotatedBits.m_nBitCount, 1);
        int disagree = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 90; ++x)
                if (opsmat::Bit(rotatedBits, x, y) != (rotatedGrey.Row(y)[x] < 128))
                    ++disagree;
        EXPECT_LT(disagree, 40) << "interp " << interp;
    }
}

// Least-squares slope of the black pixels of an image: dy/dx, or dx/dy when byColumn.
double FittedSlope(const CRawImage& image, bool byColumn)
{
    double n = 0, sa = 0, sb = 0, saa = 0, sab = 0;
    for (int y = 0; y < image.m_nHeight; ++y)
        for (int x = 0; x < image.m_nWidth; ++x)
            if (image.Row(y)[x] < 128) {
                const double a = byColumn ? y : x, b = byColumn ? x : y;
                n += 1;
                sa += a;
                sb += b;
                saa += a * a;
                sab += a * b;
            }
    return (n * sab - sa * sb) / (n * saa - sa * sa);
}

// The strip rotation turns a horizontal line up to the right and a vertical line's foot to the right by the
// slope, with and without keeping the size; below 1e-6 it leaves the target untouched and still answers 1.
TEST(RotateSmallAngle, StripsTurnLinesBySlope)
{
    for (double slope : {0.05, -0.08}) {
        for (bool keep : {true, false}) {
            SCOPED_TRACE(testing::Message() << "slope " << slope << " keep " << keep);
            cv::Mat canvas(200, 300, CV_8UC1, cv::Scalar(255));
            cv::line(canvas, cv::Point(20, 100), cv::Point(280, 100), cv::Scalar(0));
            CRawImage horizontal = FromMat(canvas);
            CRawImage out;
            ASSERT_EQ(horizontal.RotateSmallAngle(&out, slope, keep), 1);
            if (keep) {
                EXPECT_EQ(out.m_nWidth, 300);
                EXPECT_EQ(out.m_nHeight, 200);
            } else {
                EXPECT_GT(out.m_nHeight, 200);
                EXPECT_GT(out.m_nWidth, 300);
            }
            // Zero-filled uncovered areas are black: look only at the middle band.
            CRawImage band;
            ASSERT_EQ(out.Crop(&band, tagRECT{30, 60, 270, out.m_nHeight - 60}), 1);
            EXPECT_NEAR(FittedSlope(band, false), -slope, 0.1 * std::fabs(slope) + 0.004);

            cv::Mat upright(300, 200, CV_8UC1, cv::Scalar(255));
            cv::line(upright, cv::Point(100, 20), cv::Point(100, 280), cv::Scalar(0));
            CRawImage vertical = FromMat(upright);
            ASSERT_EQ(vertical.RotateSmallAngle(&out, slope, keep), 1);
            ASSERT_EQ(out.Crop(&band, tagRECT{50, 30, out.m_nWidth - 50, 270}), 1);
            EXPECT_NEAR(FittedSlope(band, true), slope, 0.1 * std::fabs(slope) + 0.004);
        }
    }
    CRawImage source = FromMat(opsmat::Pattern(40, 30, 1));
    CRawImage target = FromMat(opsmat::Pattern(5, 5, 3));
    const CRawImage before(target);
    EXPECT_EQ(source.RotateSmallAngle(&target, 5e-7, true), 1);
    EXPECT_TRUE(SamePixels(target, before));
}

// Inversion of the whole image or of a rectangle, into a target (which then holds the same inverted picture as
// the source) or in place; an empty rectangle changes nothing, a rectangle reaching outside is refused.
TEST(Invert, RectanglesAndTargets)
{
    const cv::Mat colour = opsmat::Pattern(37, 23, 3);
    cv::Mat grey;
    cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
    for (int format = 0; format < 3; ++format) {
        SCOPED_TRACE(testing::Message() << "format " << format);
        const cv::Mat& base = format == 0 ? colour : grey;
        CRawImage original = format == 2 ? opsmat::BinaryFromMat(grey) : FromMat(base);
        cv::Mat plain = format == 2 ? BitsToMask(original) : base;

        CRawImage source(original);
        CRawImage target;
        ASSERT_EQ(source.Invert(&target, tagRECT{0, 0, 0, 0}), 1);
        cv::Mat whole = cv::Scalar::all(255) - plain;
        for (const CRawImage* img : {&source, &target}) {
            cv::Mat got = format == 2 ? BitsToMask(*img) : ToMat(*img);
            EXPECT_EQ(cv::norm(got, whole, cv::NORM_INF), 0.0);
        }

        source = original;
        ASSERT_EQ(source.Invert(nullptr, tagRECT{5, 3, 17, 11}), 1);
        cv::Mat part = plain.clone();
        cv::Mat roi = part(cv::Rect(5, 3, 12, 8));
        roi = cv::Scalar::all(255) - roi;
        cv::Mat got = format == 2 ? BitsToMask(source) : ToMat(source);
        EXPECT_EQ(cv::norm(got, part, cv::NORM_INF), 0.0);

        source = original;
        CRawImage untouched = FromMat(opsmat::Pattern(4, 3, 1));
        const CRawImage untouchedBefore(untouched);
        EXPECT_EQ(source.Invert(&untouched, tagRECT{5, 5, 9, 5}), 1);
        EXPECT_TRUE(SamePixels(untouched, untouchedBefore));
        EXPECT_EQ(source.Invert(nullptr, tagRECT{5, 5, 5, 9}), 1);
        EXPECT_EQ(source.Invert(nullptr, tagRECT{30, 5, 40, 9}), 0);
        EXPECT_TRUE(SamePixels(source, original));
    }
    CRawImage empty;
    EXPECT_EQ(empty.Invert(nullptr, tagRECT{}), 0);
}

} // namespace
