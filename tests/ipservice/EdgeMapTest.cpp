// The filter kit and Canny_PLV against OpenCV, and the ratio Canny of the edge maps: its single-path hysteresis on
// a T junction, its thresholds, and a loose comparison with cv::Canny on the same smoothed image.
#include "ipservice/CannyPLV.h"
#include "ipservice/DetectEdge.h"

#include "image/Cpu.h"

#include "MatImage.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <random>

namespace {

// Builds a repeatable picture of mid grey with a brighter box, a disc and a slanted bright line.
// Setting the state of OpenCV's generator before randu gives the same noise for the same seed on
// each run. The noise is 0 to 5 because randu excludes its upper bound, so the brightest pixel is
// at most 230 + 5 = 235 and the sum never saturates.
cv::Mat TestScene(int w, int h, unsigned seed)
{
    cv::Mat m(h, w, CV_8UC1, cv::Scalar(60));
    cv::rectangle(m, cv::Rect(w / 5, h / 5, w / 2, h / 2), cv::Scalar(190), cv::FILLED);
    cv::circle(m, cv::Point(w * 3 / 4, h * 2 / 3), h / 6, cv::Scalar(120), cv::FILLED);
    cv::line(m, cv::Point(5, h - 10), cv::Point(w - 5, h / 3), cv::Scalar(230), 2);
    cv::Mat noise(m.size(), CV_8UC1);
    cv::theRNG().state = seed;
    cv::randu(noise, 0, 6);
    return m + noise;
}

cv::Mat Plane(const CRawImage& image)
{
    return matimage::ToMat(image);
}

} // namespace

TEST(CannyKit, ConstructorThresholds)
{
    struct Case
    {
        double low, high;
        int aperture;
        bool l2;
        int wantLow, wantHigh, wantAperture;
    };
    // Thresholds given in the wrong order are swapped and fractions dropped. An aperture other
    // than 3, 5 or 7 becomes 3, as 4, 9 and 1 do here. With the L2 norm the limits are squared for
    // comparison with squared magnitudes: 40000 is first held to 32767, whose square is
    // 1073676289, and 10 becomes 100. A negative low limit stays as it is, since squaring -5 would
    // turn it into a real threshold of 25.
    const Case cases[] = {
        {50, 20, 4, false, 20, 50, 3},     {40000, 10, 3, true, 100, 1073676289, 3},
        {10.7, 30.2, 5, false, 10, 30, 5}, {-5, 30, 9, true, -5, 900, 3},
        {20, 40, 7, false, 20, 40, 7},     {20, 40, 1, false, 20, 40, 3},
    };
    for (const Case& c : cases) {
        const Canny_PLV canny(c.low, c.high, c.aperture, c.l2);
        EXPECT_EQ(canny.m_nLow, c.wantLow);
        EXPECT_EQ(canny.m_nHigh, c.wantHigh);
        EXPECT_EQ(canny.m_nAperture, c.wantAperture);
    }
}

TEST(CannyKit, CannyMatchesOpenCv)
{
    const cv::Mat scene = TestScene(160, 120, 5);
    CRawImage source = matimage::FromMat(scene);
    for (bool l2 : {false, true}) {
        Canny_PLV canny(30, 90, 3, l2);
        CRawImage target;
        ASSERT_EQ(canny.Process(&source, target), 1);
        cv::Mat want;
        cv::Canny(scene, want, 30, 90, 3, l2);
        const cv::Mat ours = Plane(target);
        // OpenCV's derivative replicates the border as ours does (BORDER_REPLICATE differs from its default
        // reflection only on the outermost rows and columns), so compare inside.
        const cv::Rect inner(2, 2, scene.cols - 4, scene.rows - 4);
        // The overload taking ready derivatives lets the test choose the border rule. With
        // replicated borders on both sides every pixel has to agree, the frame included.
        cv::Mat wantRep;
        cv::Mat dx, dy;
        cv::Sobel(scene, dx, CV_16S, 1, 0, 3, 1, 0, cv::BORDER_REPLICATE);
        cv::Sobel(scene, dy, CV_16S, 0, 1, 3, 1, 0, cv::BORDER_REPLICATE);
        cv::Canny(dx, dy, wantRep, 30, 90, l2);
        EXPECT_EQ(cv::countNonZero(ours != wantRep), 0) << "l2 " << l2;
        // Hysteresis follows connected pixels, so a different decision near the border can travel
        // inwards. That is why this comparison allows a few pixels while the one above allows
        // none.
        EXPECT_LE(cv::countNonZero(ours(inner) != want(inner)), 20);
    }
    CRawImage colour;
    colour.Init(20, 20, 24, 300);
    // The small target with a marker value shows that a refused source, whether 24-bit or null,
    // leaves the caller's picture as it was, both in size and in content.
    CRawImage untouched;
    untouched.Init(3, 3, 8, 300);
    untouched.Row(0)[0] = 77;
    Canny_PLV canny(10, 20, 3, false);
    EXPECT_EQ(canny.Process(&colour, untouched), 0);
    EXPECT_EQ(canny.Process(nullptr, untouched), 0);
    EXPECT_EQ(untouched.m_nWidth, 3);
    EXPECT_EQ(untouched.Row(0)[0], 77);
}

TEST(CannyKit, DerivativesBlursAndKernels)
{
    const cv::Mat scene = TestScene(40, 30, 2);
    CRawImage source = matimage::FromMat(scene);
    // MatData takes rows before columns, while CRawImage::Init takes width before height. The 40 x
    // 30 scene therefore needs 30 rows of 40.
    MatData<int> gx(30, 40), gy(30, 40);
    ASSERT_EQ(Sobel(gx, gy, &source), 1);
    cv::Mat dx, dy;
    cv::Sobel(scene, dx, CV_16S, 1, 0, 3, 1, 0, cv::BORDER_REPLICATE);
    cv::Sobel(scene, dy, CV_16S, 0, 1, 3, 1, 0, cv::BORDER_REPLICATE);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            // The 16-bit reference cannot overflow: a 3 x 3 Sobel response is at most 4 x 255 =
            // 1020 in size, and the Scharr response below at most 16 x 255 = 4080.
            ASSERT_EQ(gx[y][x], dx.at<short>(y, x));
            ASSERT_EQ(gy[y][x], dy.at<short>(y, x));
        }
    ASSERT_EQ(Scharr(gx, gy, &source), 1);
    cv::Scharr(scene, dx, CV_16S, 1, 0, 1, 0, cv::BORDER_REPLICATE);
    EXPECT_EQ(gx[10][10], dx.at<short>(10, 10));
    // A derivative plane whose size differs from the source is refused, not resized, so callers
    // must size both planes beforehand.
    MatData<int> small(3, 3);
    EXPECT_EQ(Sobel(small, small, &source), 0);

    // The mean: inner pixels are the 3 x 3 box sum times 1/9 truncated; the frame copies its inner neighbour.
    CRawImage mean;
    ASSERT_EQ(MeanBlurEX(mean, source, 3, 0), 1);
    cv::Mat box;
    cv::boxFilter(scene, box, CV_32S, cv::Size(3, 3), cv::Point(-1, -1), false);
    for (int y = 1; y < 29; ++y)
        for (int x = 1; x < 39; ++x)
            ASSERT_EQ(mean.Row(y)[x], static_cast<int>(static_cast<float>(box.at<int>(y, x)) * (1.0f / 9.0f)));
    EXPECT_EQ(mean.Row(0)[0], mean.Row(1)[1]);
    EXPECT_EQ(mean.Row(29)[39], mean.Row(28)[38]);
    // Source and target are the same object here. The mean must not read pixels it has already
    // overwritten, or this result would drift from the one made into a separate picture.
    CRawImage same = source;
    ASSERT_EQ(MeanBlurEX(same, same, 3, 0), 1);
    EXPECT_EQ(cv::countNonZero(Plane(same) != Plane(mean)), 0);
    // An unsupported size returns 0, yet the target has already been given the source's size and
    // cleared. Unlike Canny_PLV::Process, a failure here does replace the caller's picture.
    CRawImage five;
    EXPECT_EQ(MeanBlurEX(five, source, 5, 0), 0);
    EXPECT_EQ(five.m_nWidth, 40);
    EXPECT_EQ(cv::countNonZero(Plane(five)), 0);
    // The same mean by way of a general kernel sums weighted pixels in another order, so
    // truncation may leave the two results one level apart.
    CRawImage viaKernel;
    ASSERT_EQ(MeanBlur(viaKernel, source, 3, 0), 1);
    EXPECT_LE(cv::norm(Plane(viaKernel), Plane(mean), cv::NORM_INF), 1.0);

    MatData<double> k;
    ASSERT_EQ(Fspecial(k, 1, 3, 0), 1);
    // This is the single-precision quotient 1.0f / 9.0f widened to double. The double quotient
    // 0.1111111111111111 differs from the ninth decimal place and would fail the comparison.
    for (double v : k.pData)
        EXPECT_DOUBLE_EQ(v, 0.1111111119389534);
    ASSERT_EQ(Fspecial(k, 3, 4, 1.2), 1); // even size becomes 3
    EXPECT_EQ(k.nRows, 3);
    const cv::Mat g = cv::getGaussianKernel(3, 1.2, CV_64F);
    // A two-dimensional Gaussian is the product of two one-dimensional ones, so the top middle
    // weight is the outer tap times the centre tap.
    EXPECT_NEAR(k[0][1], g.at<double>(0) * g.at<double>(1), 1e-12);
    EXPECT_EQ(Fspecial(k, 2, 3, 1.0), 0);

    CRawImage gauss1, gauss12;
    ASSERT_EQ(GaussianBlur(gauss1, source, 3, 1.0), 1);
    // s gathers the four neighbours sharing a side with the pixel, c the four diagonal ones; each
    // group has one weight.
    const int s = scene.at<unsigned char>(10, 10 - 1) + scene.at<unsigned char>(10, 10 + 1) +
                  scene.at<unsigned char>(9, 10) + scene.at<unsigned char>(11, 10);
    const int c = scene.at<unsigned char>(9, 9) + scene.at<unsigned char>(9, 11) + scene.at<unsigned char>(11, 9) +
                  scene.at<unsigned char>(11, 11);
    // Sigma 1.0 uses fixed rounded weights. They add up to 0.2042 + 4 x 0.1238 + 4 x 0.0751 =
    // 0.9998, and the result is truncated, so a flat area of 60 gives 59.988 and is stored as 59.
    EXPECT_EQ(gauss1.Row(10)[10], static_cast<int>(0.2042 * scene.at<unsigned char>(10, 10) + 0.1238 * s + 0.0751 * c));
    ASSERT_EQ(GaussianBlur(gauss12, source, 3, 1.2), 1);
    cv::Mat ref;
    cv::GaussianBlur(scene, ref, cv::Size(3, 3), 1.2);
    EXPECT_LE(std::abs(gauss12.Row(10)[10] - ref.at<unsigned char>(10, 10)), 1);
    EXPECT_LT(gauss1.Row(0)[0], scene.at<unsigned char>(0, 0)); // the frame darkens
    EXPECT_EQ(GaussianBlur(gauss1, source, 5, 1.0), 0);

    MatData<unsigned char> pad;
    // Two pixels are added on each side, so the 30 x 40 source becomes 34 x 44 and [33][43] is the
    // last corner. Mode 0 repeats the nearest source pixel; mode 1 fills the frame with the last
    // argument, leaving the source at offset 2.
    ASSERT_EQ(BorderHandle(pad, &source, 2, 0, 0), 1);
    EXPECT_EQ(pad[0][0], scene.at<unsigned char>(0, 0));
    EXPECT_EQ(pad[33][43], scene.at<unsigned char>(29, 39));
    ASSERT_EQ(BorderHandle(pad, &source, 2, 1, 9), 1);
    EXPECT_EQ(pad[0][0], 9);
    EXPECT_EQ(pad[2][2], scene.at<unsigned char>(0, 0));
    EXPECT_EQ(BorderHandle(pad, &source, 2, 2, 0), 0);
    EXPECT_EQ(BorderHandle(pad, nullptr, 2, 0, 0), 0);

    MatData<unsigned char> m;
    EXPECT_EQ(m.init(0, 4), 0);
    EXPECT_EQ(m.init(2, 4), 1);
    m[1][3] = 5;
    // A second init with unchanged dimensions must still clear the old contents; the 5 written
    // above would otherwise survive.
    EXPECT_EQ(m.init(2, 4), 1);
    EXPECT_EQ(m[1][3], 0);
    m.clear();
    EXPECT_EQ(m.nRows, 0);
    EXPECT_TRUE(m.ppRow.empty());
}

TEST(EdgeMap, SingleWalkHysteresisOnTJunction)
{
    // A strong horizontal bar with a weak branch hanging from its middle: one walk follows the bar only.
    const int w = 20, h = 16;
    std::vector<int> mag(static_cast<size_t>(w) * h, 0);
    // In the label plane 128 marks a candidate left by the suppression. Hysteresis turns each of
    // them into 255 for an edge or 0 for a rejected pixel.
    std::vector<unsigned char> label(mag.size(), 0);
    for (int x = 2; x <= 15; ++x) {
        mag[static_cast<size_t>(5) * w + x] = 100;
        label[static_cast<size_t>(5) * w + x] = 128;
    }
    // The branch is held at the low threshold itself: the high one is 99, and 0.4 x 99 = 39.6
    // rounds to 40. Its pixels are thus not lost for being too weak, but because the walk along
    // the bar takes one way on at the junction and does not come back for the other.
    for (int y = 6; y <= 12; ++y) {
        mag[static_cast<size_t>(y) * w + 8] = 40;
        label[static_cast<size_t>(y) * w + 8] = 128;
    }
    // 14 strong and 7 weak candidates: ratio 0.5 puts the high threshold at 100 (top bin - 1 = 99), low at 40.
    CCanny::Hysteresis(mag, w, h, 0.4, 0.5, label);
    for (int x = 2; x <= 15; ++x)
        EXPECT_EQ(label[static_cast<size_t>(5) * w + x], 255) << x;
    for (int y = 6; y <= 12; ++y)
        EXPECT_EQ(label[static_cast<size_t>(y) * w + 8], 0) << y; // full hysteresis would keep it
}

TEST(EdgeMap, ThresholdsFromRatios)
{
    std::vector<int> mag{0, 5, 5, 10, 20, 40, 40, 40};
    // Only entries labelled 128 are counted, so the leading 0 and the last 40 drop out and six
    // candidates remain: 5, 5, 10, 20, 40, 40.
    std::vector<unsigned char> label{0, 128, 128, 128, 128, 128, 128, 0};
    int high = 0, low = 0;
    CCanny::EstimateThreshold(mag, label, 1.0, 0.5, high, low);
    EXPECT_EQ(high, 39); // top - 1
    // The low threshold is a share of the high one, rounded to nearest: 0.5 x 39 = 19.5 gives 20.
    // Below, 0.4 x 10 gives 4.
    EXPECT_EQ(low, 20);
    CCanny::EstimateThreshold(mag, label, 0.5, 0.4, high, low);
    EXPECT_EQ(high, 10); // 3 of 6 reached at bin 10
    EXPECT_EQ(low, 4);
    CCanny::EstimateThreshold(mag, label, 0.0, 0.4, high, low);
    // With a ratio of 0 the count is met at once, but the high threshold does not fall below 1, so
    // pixels without gradient cannot start an edge.
    EXPECT_EQ(high, 1);
}

TEST(EdgeMap, CannyBesideOpenCv)
{
    // At this size the box's left side lies at x = 40 and spans rows 30 to 104, which is the strip
    // sampled by the last check.
    const cv::Mat scene = TestScene(200, 150, 9);
    CRawImage source = matimage::FromMat(scene);
    CRawImage map;
    CCanny canny;
    ASSERT_EQ(canny.Canny(source, 1.0, 0.4, 0.79, map), 1);
    // The map is drawn black on white. Inverting it makes edge pixels non-zero, as countNonZero
    // and the mask operations below expect.
    const cv::Mat ours = 255 - Plane(map);
    // OpenCV on the same 7 x 7 box mean, with comparable thresholds.
    std::vector<unsigned char> smooth;
    CCanny::GaussianSmooth(scene.data, scene.cols, scene.rows, 3, smooth);
    // This Mat only wraps the vector's memory, so smooth must stay alive and keep its size while
    // smoothed is in use.
    cv::Mat smoothed(scene.rows, scene.cols, CV_8UC1, smooth.data());
    cv::Mat ref;
    cv::Canny(smoothed, ref, 8, 20, 3, true);
    cv::Mat near;
    // Widening the reference by two pixels each way forgives small shifts in where the two
    // detectors place the same edge.
    cv::dilate(ref, near, cv::Mat::ones(5, 5, CV_8UC1));
    const int ourEdges = cv::countNonZero(ours);
    // Without a minimum count an empty map would meet the 80 percent rule below with nothing
    // found.
    ASSERT_GT(ourEdges, 200);
    EXPECT_GE(cv::countNonZero(ours & near), ourEdges * 8 / 10);
    // Edges of the rectangle are found.
    EXPECT_GT(cv::countNonZero(ours(cv::Rect(38, 40, 5, 60))), 20);
}

TEST(EdgeMap, EdgeResultCases)
{
    CDetectEdge edge;
    const cv::Mat scene = TestScene(60, 40, 1);
    CRawImage source = matimage::FromMat(scene);
    struct Case
    {
        tagRECT rect;
        int result;
        int width, height;
    };
    // Both sides of the clipped rectangle must be at least 10 pixels: 10 x 10 passes, 9 fails in
    // either direction. A rectangle beyond the picture is refused with the target left empty, and
    // one reaching past it on all sides is cut to 60 x 40.
    const Case cases[] = {
        {{0, 0, 60, 40}, 0, 60, 40}, {{5, 5, 15, 15}, 0, 10, 10}, {{0, 0, 9, 40}, 1, 0, 0},
        {{0, 0, 60, 9}, 1, 0, 0},    {{70, 0, 80, 10}, 1, 0, 0},  {{-20, -20, 100, 100}, 0, 60, 40},
    };
    for (const Case& c : cases) {
        CRawImage target;
        EXPECT_EQ(edge.GetEdgeResult(source, c.rect, 0.4, 0.79, target), c.result);
        EXPECT_EQ(target.m_nWidth, c.width);
        EXPECT_EQ(target.m_nHeight, c.height);
    }
    CRawImage colour;
    colour.Init(30, 30, 24, 300);
    CRawImage untouched;
    EXPECT_EQ(edge.GetEdgeResult(colour, tagRECT{0, 0, 30, 30}, 0.4, 0.79, untouched), 1);
    EXPECT_TRUE(untouched.IsEmpty());
    EXPECT_EQ(edge.GetCannyResult(colour, 0.4, 0.79, untouched), 1);

    // A flat source gives an all-white map.
    CRawImage flat;
    flat.Init(30, 20, 8, 300);
    CRawImage white;
    // CDetectEdge reports success as 0 here, whereas CCanny::Canny reports it as 1. Mixing up the
    // two conventions would turn a success into a failure.
    ASSERT_EQ(edge.GetCannyResult(flat, 0.4, 0.79, white), 0);
    EXPECT_EQ(cv::countNonZero(Plane(white) != 255), 0);
}

TEST(EdgeMap, OtherOperators)
{
    CDetectEdge edge;
    // A vertical step from 50 to 150 at column 12, constant down the rows, so that the expected
    // responses can be worked out by hand.
    cv::Mat scene(20, 24, CV_8UC1, cv::Scalar(50));
    scene(cv::Rect(12, 0, 12, 20)).setTo(150);
    CRawImage source = matimage::FromMat(scene);
    CRawImage colour;
    colour.Init(24, 20, 24, 300);
    std::vector<int> gx, gy, mag;

    ASSERT_EQ(edge.GetSobelEdge(source, gx, gy, mag), 0);
    // The response is a plain difference, 150 - 50 = 100; a weighted 3 x 3 Sobel would give 400.
    // As nothing changes vertically, the magnitude equals the horizontal part.
    EXPECT_EQ(gx[static_cast<size_t>(5) * 24 + 12], 100);
    EXPECT_EQ(mag[static_cast<size_t>(5) * 24 + 12], 100);
    EXPECT_EQ(edge.GetSobelEdge(colour, gx, gy, mag), 1);

    CRawImage target;
    ASSERT_EQ(edge.GetEdgeBase(source, source, 0.4, 0.79, target), 0);
    // The step lies between columns 11 and 12, so the edge may be placed on either of them; 0 is
    // the edge value.
    EXPECT_EQ(target.Row(10)[11] == 0 || target.Row(10)[12] == 0, true);
    ASSERT_EQ(edge.GaussianSmooth(source, 1.0, target), 0);
    EXPECT_NEAR(target.Row(5)[0], 50, 1); // the truncations may lose one level

    CRawImage bgr = matimage::FromMat([&] {
        cv::Mat c;
        cv::cvtColor(scene, c, cv::COLOR_GRAY2BGR);
        return c;
    }());
    ASSERT_EQ(edge.GetColorEdgeBase(bgr, gx, gy, mag), 0);
    // The three equal channels each differ by 100, and their differences are combined as a root of
    // squares: the root of 30000 is 173.2, truncated to 173.
    EXPECT_EQ(gx[static_cast<size_t>(5) * 24 + 12], static_cast<int>(std::sqrt(3.0 * 100 * 100)));
    EXPECT_EQ(edge.GetColorEdgeBase(source, gx, gy, mag), 1);
    ASSERT_EQ(edge.GetColorEdge(bgr, target), 0);
    EXPECT_EQ(target.Row(3)[3], 255);
    EXPECT_EQ(target.Row(3)[12], 2); // the first pixel of the brighter half borders the left region
    EXPECT_EQ(edge.GetColorEdge(source, target), 1);

    EXPECT_EQ(edge.GetSusanResult(source, target), 1);
    EXPECT_EQ(target.Row(5)[5], 255);
    // This map is inverted as well: no response gives 255, and a response at or above the limit
    // gives 0.
    ASSERT_EQ(edge.GetKirschEdge(source, target), 0);
    EXPECT_EQ(target.Row(5)[5], 255); // flat: no response
    EXPECT_EQ(target.Row(5)[12], 0);  // the step saturates

    std::vector<std::vector<int>> lap;
    ASSERT_EQ(edge.GetLaplaceEdge(source, lap), 0);
    // Eight times the centre minus its eight neighbours. At column 11 five neighbours are 50 and
    // three are 150, which gives 400 - 700 = -300; the sign is kept. The outermost row has no full
    // neighbourhood and holds 0.
    EXPECT_EQ(lap[5][11], 8 * 50 - (5 * 50 + 3 * 150));
    EXPECT_EQ(lap[0][11], 0);

    ASSERT_EQ(edge.ContrastStretch(source, target), 0);
    // The stretch maps the darkest level present, 50, to 0 and the brightest, 150, to 255.
    EXPECT_EQ(target.Row(0)[0], 0);
    EXPECT_EQ(target.Row(0)[20], 255);
    // With a single level there is no range to divide by; such a picture comes out white.
    CRawImage flat;
    flat.Init(12, 12, 8, 300);
    ASSERT_EQ(edge.ContrastStretch(flat, target), 0);
    EXPECT_EQ(target.Row(0)[0], 255);
    ASSERT_EQ(edge.GrayHistogram(source, target), 0);
    EXPECT_EQ(target.Row(0)[20], 255);
    EXPECT_EQ(edge.GrayHistogram(colour, target), 1);
}

TEST(EdgeMap, BoxMeanAgainstPerPixelSums)
{
    // Each output: taps inside the image added in order with weight 1/7, the horizontal pass divided by its weight
    // sum, the vertical sum truncated, divided in single precision and truncated again. The flat scene has a sum
    // that is a multiple of 49 in every window.
    const cv::Mat scenes[] = {TestScene(37, 23, 4), cv::Mat(9, 12, CV_8UC1, cv::Scalar(200)), TestScene(7, 7, 2)};
    for (const cv::Mat& scene : scenes) {
        for (int half : {2, 3}) {
            std::vector<unsigned char> out;
            CCanny::GaussianSmooth(scene.data, scene.cols, scene.rows, half, out);
            const int w = scene.cols, h = scene.rows;
            // The weight stays 1/7 even for half = 2, where only five taps are summed. Dividing by
            // the weight sum, 5/7 in that case, cancels it. The odd weight still matters, because
            // the rounding of these sums decides which way a later truncation falls.
            const double weight = 1.0 / 7.0;
            std::vector<double> horizontal(static_cast<size_t>(w) * h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    double sum = 0, weights = 0;
                    // Near a border only the taps inside the picture count. At x = 0 with half = 3
                    // there are four, and the weight sum is 4/7.
                    for (int k = -half; k <= half; ++k)
                        if (x + k >= 0 && x + k < w) {
                            sum += weight * scene.at<unsigned char>(y, x + k);
                            weights += weight;
                        }
                    horizontal[static_cast<size_t>(y) * w + x] = sum / weights;
                }
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    double sum = 0, weights = 0;
                    for (int k = -half; k <= half; ++k)
                        if (y + k >= 0 && y + k < h) {
                            sum += weight * horizontal[static_cast<size_t>(y + k) * w + x];
                            weights += weight;
                        }
                    // Truncating before the division can cost a level at the top and bottom. For a
                    // flat 200 in row 0 with half = 3, four taps sum to about 114.29, cut to 114;
                    // divided by 4/7 that is 199.5, stored as 199.
                    const int want =
                        static_cast<int>(static_cast<float>(static_cast<int>(sum)) / static_cast<float>(weights));
                    ASSERT_EQ(out[static_cast<size_t>(y) * w + x], want) << half << " " << x << " " << y;
                }
        }
    }
}

// The edge map of CCanny::Canny equals the one its step functions make (the box mean, central differences,
// rounded magnitudes, suppression and the single-walk hysteresis over int planes), on the vector and the plain
// path, for widths around the 8-pixel blocks and for flat, noisy and saturated pictures.
TEST(EdgeMap, CannyEqualsItsSteps)
{
    struct Case
    {
        int w, h;
        unsigned seed;
        double low, high;
    };
    // The widths include multiples of 8 (64, 200) and values just past one (17, 65), so leftover
    // columns are exercised. The last case has a low ratio above 1, which places the low threshold
    // above the high one.
    const Case cases[] = {{10, 10, 1, 0.4, 0.79}, {17, 12, 2, 0.4, 0.79},  {64, 33, 3, 0.5, 0.9},
                          {65, 40, 4, 0.4, 0.79}, {203, 151, 5, 0.3, 0.6}, {200, 150, 6, 1.2, 0.95}};
    for (const Case& c : cases) {
        cv::Mat scene = TestScene(c.w, c.h, c.seed);
        cv::Mat noise(scene.size(), CV_8UC1);
        cv::theRNG().state = c.seed + 100;
        cv::randu(noise, 0, 40);
        // OpenCV's addition on bytes saturates, so strong noise over the bright line stops at 255
        // and does not wrap to dark values.
        scene(cv::Rect(0, 0, c.w / 2, c.h)) += noise(cv::Rect(0, 0, c.w / 2, c.h));
        scene(cv::Rect(c.w * 3 / 4, 0, c.w - c.w * 3 / 4, c.h / 2)).setTo(255);
        std::vector<unsigned char> smooth, label;
        CCanny::GaussianSmooth(scene.data, c.w, c.h, 3, smooth);
        std::vector<int> gx, gy, mag;
        CCanny::DirGrad(smooth, c.w, c.h, gx, gy);
        CCanny::GradMagnitude(gx, gy, mag);
        CCanny::NonmaxSuppress(mag, gx, gy, c.w, c.h, label);
        CCanny::Hysteresis(mag, c.w, c.h, c.low, c.high, label);
        const CRawImage source = matimage::FromMat(scene);
        // Both rounds are held to the same label plane, so the vector and plain paths must agree
        // with each other as well as with the steps.
        for (bool plain : {false, true}) {
            imagecpu::ForcePlainPath(plain);
            CRawImage map;
            ASSERT_EQ(CCanny().Canny(source, 1.0, c.low, c.high, map), 1);
            int edges = 0;
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x) {
                    const unsigned char want = label[static_cast<size_t>(y) * c.w + x] == 255 ? 0 : 255;
                    ASSERT_EQ(map.Row(y)[x], want)
                        << c.w << "x" << c.h << " at " << x << "," << y << " plain " << plain;
                    edges += want == 0 ? 1 : 0;
                }
            // Equality alone would also hold for two empty results, so the larger pictures must
            // show some edges. The smallest ones are exempt.
            if (c.w > 60) {
                EXPECT_GT(edges, 20) << c.w << "x" << c.h;
            }
        }
        imagecpu::ForcePlainPath(false);
    }
}

// The magnitudes are rounded square roots taken in float: they equal the double ones for every sum of two squared
// byte differences.
TEST(EdgeMap, FloatRootsRoundAsDoubleRoots)
{
    // The sum is symmetric in a and b, so b up to a covers every pair.
    for (int a = 0; a <= 255; ++a)
        for (int b = 0; b <= a; ++b) {
            // The largest sum is 2 x 255 x 255 = 130050, which float holds exactly. Rounding would
            // change only at a root of n + 0.5, whose square n x n + n + 0.25 is never whole. The
            // nearest sum is 0.25 away, shifting a root near 360 by about 0.00035, over ten times
            // float's spacing there.
            const int s = a * a + b * b;
            ASSERT_EQ(static_cast<int>(std::sqrt(static_cast<float>(s)) + 0.5f),
                      static_cast<int>(std::sqrt(static_cast<double>(s)) + 0.5))
                << a << "," << b;
        }
}
