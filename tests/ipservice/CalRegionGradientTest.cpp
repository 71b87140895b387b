#include "ipservice/CalRegionGradient.h"

#include "image/Cpu.h"

#include "MatImage.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace {

// Blocks of random grey with hard edges.
cv::Mat Texture(int w, int h, unsigned seed)
{
    cv::Mat noise(h / 6 + 1, w / 6 + 1, CV_8UC1), m;
    cv::RNG rng(seed);
    rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
    cv::resize(noise, m, cv::Size(w, h), 0, 0, cv::INTER_NEAREST);
    return m;
}

cv::Rect Inner(const tagRECT& r, int dx0, int dy0, int dx1, int dy1)
{
    return cv::Rect(r.left + dx0, r.top + dy0, r.right - r.left - dx0 - dx1, r.bottom - r.top - dy0 - dy1);
}

// The references of the four direct measures, on the same region.
long long Reference(const cv::Mat& m, const tagRECT& r, int mode)
{
    cv::Mat f;
    m.convertTo(f, CV_32S);
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (mode == 1) {
        cv::Mat a, b;
        cv::absdiff(f(cv::Rect(r.left, r.top + 1, w - 1, h - 1)), f(cv::Rect(r.left + 1, r.top, w - 1, h - 1)), a);
        cv::absdiff(f(cv::Rect(r.left, r.top, w - 1, h - 1)), f(cv::Rect(r.left + 1, r.top + 1, w - 1, h - 1)), b);
        return static_cast<long long>(cv::sum(a)[0] + cv::sum(b)[0]) / (static_cast<long long>(w - 1) * (h - 1));
    }
    if (mode == 2) {
        cv::Mat kernel = (cv::Mat_<float>(3, 3) << 0, -1, 0, -1, 4, -1, 0, -1, 0), lap, fl;
        m.convertTo(fl, CV_64F);
        cv::filter2D(fl, lap, CV_64F, kernel);
        cv::Mat inner = lap(Inner(r, 1, 1, 1, 1));
        return static_cast<long long>(cv::sum(inner.mul(inner))[0]) / (static_cast<long long>(w - 2) * (h - 2));
    }
    if (mode == 3) {
        cv::Mat gx, gy, mag;
        cv::Sobel(m, gx, CV_32F, 1, 0, 3);
        cv::Sobel(m, gy, CV_32F, 0, 1, 3);
        cv::magnitude(gx, gy, mag);
        cv::Mat inner = mag(Inner(r, 1, 1, 1, 1));
        long long sum = 0; // each magnitude truncated on its own
        for (int y = 0; y < inner.rows; ++y)
            for (int x = 0; x < inner.cols; ++x)
                sum += static_cast<long long>(inner.at<float>(y, x));
        return sum / (static_cast<long long>(w - 2) * (h - 2));
    }
    cv::Mat dx, dy;
    cv::subtract(f(cv::Rect(r.left + 1, r.top, w - 1, h - 1)), f(cv::Rect(r.left, r.top, w - 1, h - 1)), dx);
    cv::subtract(f(cv::Rect(r.left, r.top + 1, w - 1, h - 1)), f(cv::Rect(r.left, r.top, w - 1, h - 1)), dy);
    cv::Mat dxd, dyd;
    dx.convertTo(dxd, CV_64F);
    dy.convertTo(dyd, CV_64F);
    return static_cast<long long>(cv::sum(dxd.mul(dxd))[0] + cv::sum(dyd.mul(dyd))[0]) /
           (static_cast<long long>(w - 1) * (h - 1));
}

} // namespace

TEST(CalRegionGradient, DirectMeasuresMatchOpenCV)
{
    cv::Mat m = Texture(320, 240, 1);
    CRawImage image = matimage::FromMat(m);
    CCalRegionGradient g;
    // Widths that leave every tail of the 8-pixel vector blocks, on the vector and the plain path.
    const tagRECT regions[] = {{0, 0, 320, 240}, {17, 9, 300, 233}, {40, 40, 43, 43}, {5, 5, 16, 30}, {1, 2, 12, 9}};
    for (bool plain : {false, true}) {
        imagecpu::ForcePlainPath(plain);
        for (const tagRECT& r : regions)
            for (int mode : {0, 1, 2, 3, 5}) {
                EXPECT_EQ(g.GetRegionGradient(image, r, mode), Reference(m, r, mode == 5 ? 0 : mode))
                    << "mode " << mode << " region " << r.left << "," << r.top << " plain " << plain;
            }
    }
    imagecpu::ForcePlainPath(false);
}

TEST(CalRegionGradient, BlurDifferenceFollowsABoxMean)
{
    cv::Mat m = Texture(200, 150, 2);
    CRawImage image = matimage::FromMat(m);
    CCalRegionGradient g;
    std::vector<unsigned char> blurred(200 * 150);
    g.GaussianSmooth(image, 200, 150, 1.0, blurred.data());
    cv::Mat ref;
    cv::boxFilter(m, ref, CV_32F, cv::Size(7, 7), cv::Point(-1, -1), true, cv::BORDER_CONSTANT);
    // Inside the image the window is whole: within 1 of the box mean (truncation against rounding).
    for (int y = 3; y < 147; ++y)
        for (int x = 3; x < 197; ++x)
            ASSERT_LE(std::abs(blurred[static_cast<size_t>(y) * 200 + x] - ref.at<float>(y, x)), 1.0f) << x << "," << y;
    // At the edge the window is cut: the mean of the pixels inside only.
    double corner = cv::mean(m(cv::Rect(0, 0, 4, 4)))[0];
    EXPECT_EQ(blurred[0], static_cast<unsigned char>(corner));

    // 10 x the mean difference from the blurred image over the region. The flat blocks give many windows whose sum
    // is a multiple of 49, the noise such windows that are not flat, the regions at the edges windows cut by the
    // image.
    cv::Mat noise(150, 200, CV_8UC1);
    cv::RNG(5).fill(noise, cv::RNG::UNIFORM, 0, 256);
    const tagRECT regions[] = {{10, 10, 190, 140},   {0, 0, 200, 150}, {0, 5, 7, 150},
                               {194, 143, 200, 150}, {3, 2, 197, 148}, {2, 0, 9, 4}};
    for (const cv::Mat& picture : {m, noise}) {
        CRawImage source = matimage::FromMat(picture);
        g.GaussianSmooth(source, 200, 150, 1.0, blurred.data());
        for (const tagRECT& r : regions) {
            long long sum = 0;
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x)
                    sum += std::abs(picture.at<unsigned char>(y, x) - blurred[static_cast<size_t>(y) * 200 + x]);
            const long long n = static_cast<long long>(r.right - r.left) * (r.bottom - r.top);
            EXPECT_EQ(g.GetRegionGradient(source, r, 4), static_cast<int>(10 * sum / n)) << r.left << "," << r.top;
        }
    }
    // Rows of eight pixels, where one mean off by one changes the measure: each window inside and at the edges,
    // on the vector and the plain path.
    CRawImage source = matimage::FromMat(noise);
    g.GaussianSmooth(source, 200, 150, 1.0, blurred.data());
    for (bool plain : {false, true}) {
        imagecpu::ForcePlainPath(plain);
        for (int y = 0; y < 150; y += 2)
            for (int x = 0; x + 8 <= 200; ++x) {
                int sum = 0;
                for (int k = x; k < x + 8; ++k)
                    sum += std::abs(noise.at<unsigned char>(y, k) - blurred[static_cast<size_t>(y) * 200 + k]);
                ASSERT_EQ(g.GetRegionGradient(source, tagRECT{x, y, x + 8, y + 1}, 4), 10 * sum / 8)
                    << x << "," << y << " plain " << plain;
            }
    }
    imagecpu::ForcePlainPath(false);
}

TEST(CalRegionGradient, SharpnessFallsUnderGaussianBlur)
{
    cv::Mat m = Texture(256, 192, 3);
    const tagRECT r{8, 8, 248, 184};
    CCalRegionGradient g;
    for (int mode : {0, 1, 2, 3, 4}) {
        int previous = INT32_MAX;
        for (double sigma : {0.0, 1.0, 2.0, 3.0}) {
            cv::Mat blurred = m.clone();
            if (sigma > 0)
                cv::GaussianBlur(m, blurred, cv::Size(0, 0), sigma);
            CRawImage image = matimage::FromMat(blurred);
            int value = g.GetRegionGradient(image, r, mode);
            EXPECT_LT(value, previous) << "mode " << mode << " sigma " << sigma;
            previous = value;
        }
    }
}

TEST(CalRegionGradient, EdgeCases)
{
    CCalRegionGradient g;
    cv::Mat flat(50, 50, CV_8UC1, cv::Scalar(90));
    CRawImage uniform = matimage::FromMat(flat);
    for (int mode : {0, 1, 2, 3, 4})
        EXPECT_EQ(g.GetRegionGradient(uniform, tagRECT{0, 0, 50, 50}, mode), 0);

    // 3 x 3 in mode 2 visits the centre alone and divides by 1.
    cv::Mat dot(3, 3, CV_8UC1, cv::Scalar(0));
    dot.at<unsigned char>(1, 1) = 10;
    CRawImage small = matimage::FromMat(dot);
    EXPECT_EQ(g.GetRegionGradient(small, tagRECT{0, 0, 3, 3}, 2), 1600);

    // A vertical edge raises every mode.
    cv::Mat edge(40, 40, CV_8UC1, cv::Scalar(0));
    edge(cv::Rect(20, 0, 20, 40)).setTo(255);
    CRawImage sharp = matimage::FromMat(edge);
    for (int mode : {0, 1, 2, 3, 4})
        EXPECT_GT(g.GetRegionGradient(sharp, tagRECT{0, 0, 40, 40}, mode), 0) << mode;

    // Host rectangles are clipped to the image; an empty one measures nothing.
    EXPECT_EQ(g.GetRegionGradient(sharp, tagRECT{-50, -50, 400, 400}, 0),
              g.GetRegionGradient(sharp, tagRECT{0, 0, 40, 40}, 0));
    EXPECT_EQ(g.GetRegionGradient(sharp, tagRECT{60, 60, 90, 90}, 1), 0);

    // CheckPixClear measures only regions over 10 pixels and not 1-bit images.
    EXPECT_EQ(g.CheckPixClear(sharp, tagRECT{15, 0, 25, 40}, 0), 0);
    EXPECT_GT(g.CheckPixClear(sharp, tagRECT{15, 0, 26, 40}, 0), 0);
    CRawImage bin;
    bin.Init(40, 40, 1, 300);
    EXPECT_EQ(g.CheckPixClear(bin, tagRECT{0, 0, 40, 40}, 0), 0);
    cv::Mat colourEdge;
    cv::cvtColor(edge, colourEdge, cv::COLOR_GRAY2BGR);
    CRawImage colour = matimage::FromMat(colourEdge);
    EXPECT_GT(g.CheckPixClear(colour, tagRECT{0, 0, 40, 40}, 1), 0);
}

TEST(CalRegionGradient, LargeRegionsDoNotOverflow)
{
    // A 4000 x 3000 checkerboard of single pixels: the squared gradient per pixel is 2 x 255^2, so an int sum
    // would wrap after about 16,500 pixels.
    cv::Mat board(3000, 4000, CV_8UC1);
    for (int y = 0; y < board.rows; ++y)
        for (int x = 0; x < board.cols; ++x)
            board.at<unsigned char>(y, x) = ((x + y) & 1) ? 255 : 0;
    CRawImage image = matimage::FromMat(board);
    CCalRegionGradient g;
    const tagRECT all{0, 0, 4000, 3000};
    EXPECT_EQ(g.GetRegionGradient(image, all, 0), 2 * 255 * 255);
    EXPECT_EQ(g.GetRegionGradient(image, all, 2), 1020 * 1020);
    EXPECT_EQ(g.GetRegionGradient(image, all, 1), 0); // the diagonals are equal
    EXPECT_EQ(g.GetRegionGradient(image, all, 3), 0); // Sobel cancels on a checkerboard
}

TEST(CalRegionGradient, ContrastMeasures)
{
    cv::Mat edge(60, 60, CV_8UC1, cv::Scalar(20));
    edge(cv::Rect(30, 0, 30, 60)).setTo(220);
    CRawImage image = matimage::FromMat(edge);
    CCalRegionGradient g;
    // The edge pixels are the column 30 (value 220): mean 220, no spread.
    EXPECT_EQ(g.CalRegionHPACM(image, tagRECT{0, 0, 60, 60}), 0);
    cv::Mat mixed = edge.clone();
    mixed(cv::Rect(45, 0, 15, 60)).setTo(20); // a falling edge at column 45 (value 20)
    CRawImage two = matimage::FromMat(mixed);
    EXPECT_EQ(g.CalRegionHPACM(two, tagRECT{0, 0, 60, 60}), 100); // mean 120, every edge pixel 100 away
    EXPECT_EQ(g.CalRegionHPACM(image, tagRECT{0, 0, 20, 60}), 0); // no edge pixel
    EXPECT_GE(g.GetRegionHPACM(two, tagRECT{0, 0, 60, 60}), 0);
    EXPECT_GT(g.CalPointAcutance(image, tagRECT{0, 0, 60, 60}), 0);
    EXPECT_EQ(g.CalPointAcutance(image, tagRECT{0, 0, 20, 60}), 0);
}
