// Otsu, Niblack and Sauvola against OpenCV on real document photos.
#include "BinarizeSupport.h"
#include "TestData.h"

#include "image/binarize/Niblack.h"
#include "image/binarize/Otsu.h"
#include "image/binarize/Sauvola.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/ximgproc.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace binarize_test;

namespace {

const char* const kPhotos[] = {"card-cmw.png", "pass-fin.png", "id-d.jpg", "pass-ltu.jpg", "visa-usa.jpg"};

cv::Mat LoadGrey(const std::string& path)
{
    return cv::imread(path, cv::IMREAD_GRAYSCALE);
}

// Share of the pixels at least `margin` inside the border on which ours (black bits) and the reference (0 for
// black) agree.
double Agreement(const CRawImage& ours, const cv::Mat& reference, int margin)
{
    long same = 0, total = 0;
    for (int y = margin; y < reference.rows - margin; ++y)
        for (int x = margin; x < reference.cols - margin; ++x) {
            const bool refBlack = reference.at<unsigned char>(y, x) == 0;
            same += Black(ours, x, y) == refBlack ? 1 : 0;
            ++total;
        }
    return total > 0 ? static_cast<double>(same) / static_cast<double>(total) : 0.0;
}

} // namespace

TEST(BinarizeReference, OtsuLevelEqualsOpenCV)
{
    for (const char* name : kPhotos) {
        REQUIRE_DOCUMENT(path, name);
        const cv::Mat grey = LoadGrey(path);
        ASSERT_FALSE(grey.empty()) << name;
        uint64_t hist[256] = {};
        for (int y = 0; y < grey.rows; ++y)
            for (int x = 0; x < grey.cols; ++x)
                ++hist[grey.at<unsigned char>(y, x)];
        cv::Mat dst;
        const double level = cv::threshold(grey, dst, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
        EXPECT_EQ(COtsu::Otsu(hist), static_cast<int>(level)) << name;
    }
}

TEST(BinarizeReference, OtsuHistogramTies)
{
    // Two equal classes far apart: every split between them scores the same, and the lowest level wins unless
    // level 128 attains the maximum.
    uint64_t hist[256] = {};
    hist[10] = 100;
    hist[100] = 100;
    EXPECT_EQ(COtsu::Otsu(hist), 10);
    hist[100] = 0;
    hist[200] = 100;
    EXPECT_EQ(COtsu::Otsu(hist), 128);
    // A single level scores 0 everywhere: level 128.
    uint64_t flat[256] = {};
    flat[40] = 1000;
    EXPECT_EQ(COtsu::Otsu(flat), 128);
}

// The method estimates the variance from squares divided by 256 and an integer mean, which moves its threshold
// by less than 6 grey levels (0.2 * sqrt(511) below, 0.2 * sqrt(256) above, and 1 for the integer mean). Away from that
// band the decision is the published Niblack threshold m - 0.2 s on 15 x 15 windows, and there it must agree with
// OpenCV.
TEST(BinarizeReference, NiblackAgreesWithOpenCV)
{
    for (const char* name : kPhotos) {
        REQUIRE_DOCUMENT(path, name);
        const cv::Mat grey = LoadGrey(path);
        ASSERT_FALSE(grey.empty()) << name;
        CRawImage src = FromMat(grey);
        CRawImage out;
        ASSERT_EQ(out.Init(grey.cols, grey.rows, 1, 300), 1);
        // Without the background clamp (SetThreshold not called) the cap stays at 255.
        CNiblackBinary niblack;
        niblack.SetGrayImgBuf(grey.cols, grey.rows, src.Rows());
        niblack.SetBzImgBuf(grey.cols, grey.rows, out.Rows());
        ASSERT_EQ(niblack.Binarize(), 1);
        cv::Mat ref;
        cv::ximgproc::niBlackThreshold(grey, ref, 255, cv::THRESH_BINARY, 15, -0.2, cv::ximgproc::BINARIZATION_NIBLACK);

        cv::Mat mean, squares;
        cv::boxFilter(grey, mean, CV_64F, cv::Size(15, 15), cv::Point(-1, -1), true, cv::BORDER_REPLICATE);
        cv::sqrBoxFilter(grey, squares, CV_64F, cv::Size(15, 15), cv::Point(-1, -1), true, cv::BORDER_REPLICATE);
        long same = 0, total = 0;
        for (int y = 8; y < grey.rows - 8; ++y)
            for (int x = 8; x < grey.cols - 8; ++x) {
                const double m = mean.at<double>(y, x);
                const double t = m - 0.2 * std::sqrt(std::max(squares.at<double>(y, x) - m * m, 0.0));
                if (std::fabs(grey.at<unsigned char>(y, x) - t) < 6.0)
                    continue;
                ++total;
                same += Black(out, x, y) == (ref.at<unsigned char>(y, x) == 0) ? 1 : 0;
            }
        ASSERT_GT(total, grey.rows * grey.cols / 4) << name;
        EXPECT_GE(static_cast<double>(same) / static_cast<double>(total), 0.99) << name;
        RecordProperty(std::string("niblack_all_pixels_") + name, std::to_string(Agreement(out, ref, 8)));
    }
}

TEST(BinarizeReference, SauvolaFirstPassAgreesWithOpenCV)
{
    for (const char* name : kPhotos) {
        REQUIRE_DOCUMENT(path, name);
        const cv::Mat grey = LoadGrey(path);
        ASSERT_FALSE(grey.empty()) << name;
        CRawImage src = FromMat(grey);
        CSauvolaBinary sauvola;
        sauvola.SetGrayImgBuf(grey.cols, grey.rows, src.Rows());
        std::vector<unsigned char> background;
        sauvola.SauvolaPass(background);
        CRawImage ours;
        ASSERT_EQ(ours.Init(grey.cols, grey.rows, 1, 300), 1);
        for (int y = 0; y < grey.rows; ++y)
            for (int x = 0; x < grey.cols; ++x)
                if (background[static_cast<size_t>(y) * grey.cols + x] == 0)
                    ours.Setpointcolor(y, x, true);
        cv::Mat ref;
        cv::ximgproc::niBlackThreshold(grey, ref, 255, cv::THRESH_BINARY, 41, 0.2, cv::ximgproc::BINARIZATION_SAUVOLA,
                                       128);
        const double agreement = Agreement(ours, ref, 20);
        EXPECT_GE(agreement, 0.99) << name;
        RecordProperty(std::string("sauvola_interior_") + name, std::to_string(agreement));
    }
}
