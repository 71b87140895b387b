/*
 * Checks the glare spot detector on synthetic cards: a dark noisy page gets a white rectangle
 * painted at a known place, and the box found is compared with that place or with OpenCV's
 * connected components. The first tests call the detector directly, for shape and position rules,
 * colour, refusals and the brightness threshold. The last goes through the service, which answers
 * -1 until both a frame is loaded and a region of interest is set, and otherwise tells where the
 * spot lies relative to that region.
 */
#include "ipservice/DetectLightspot.h"
#include "service/ImageProcess.h"

#include "MatImage.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace {

// A dark card with soft noise, 640 x 480.
cv::Mat Card(int type = CV_8UC1)
{
    cv::Mat m(480, 640, type, cv::Scalar::all(70));
    cv::Mat noise(m.size(), type);
    // A fixed seed gives the same card on every call, so a failing case can be repeated.
    cv::RNG rng(4);
    // Negative samples saturate to 0 in an unsigned image, so the noise only brightens: no pixel
    // falls below 70, and with a deviation of 12 the card stays far below the lowest threshold
    // expected here, 170.
    rng.fill(noise, cv::RNG::NORMAL, 0, 12);
    m += noise;
    return m;
}

// The oracle: the bounding box of the largest bright component above the threshold.
cv::Rect LargestBright(const cv::Mat& grey, int threshold)
{
    cv::Mat mask, labels, stats, centroids;
    cv::threshold(grey, mask, threshold, 255, cv::THRESH_BINARY);
    int n = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8);
    int best = 0, area = 0;
    // Label 0 is the background, so the search starts at 1, and best == 0 afterwards means that
    // nothing was above the threshold.
    for (int i = 1; i < n; ++i)
        if (stats.at<int>(i, cv::CC_STAT_AREA) > area) {
            area = stats.at<int>(i, cv::CC_STAT_AREA);
            best = i;
        }
    if (best == 0)
        return cv::Rect();
    return cv::Rect(stats.at<int>(best, cv::CC_STAT_LEFT), stats.at<int>(best, cv::CC_STAT_TOP),
                    stats.at<int>(best, cv::CC_STAT_WIDTH), stats.at<int>(best, cv::CC_STAT_HEIGHT));
}

} // namespace

TEST(DetectLightspot, FindsCompactSaturatedPatches)
{
    const struct
    {
        cv::Rect patch;
        bool found;
    } cases[] = {
        {{300, 200, 30, 30}, true},   // small glare
        {{200, 150, 80, 80}, true},   // saturated over more than 6,000 pixels: the threshold reaches 255
        {{100, 300, 100, 10}, false}, // a bar: sides 10 : 1
        {{10, 10, 25, 25}, false},    // inside the margin (480 / 16 = 30)
        {{0, 100, 400, 100}, false},  // wider than half the image
    };
    CDetectLightspot detector;
    for (const auto& c : cases) {
        cv::Mat m = Card();
        // Painted after the noise, so the patch is exactly 255 with hard edges.
        m(c.patch).setTo(255);
        CRawImage image = matimage::FromMat(m);
        tagRECT spot{};
        const bool found = detector.DetectLightspot(image, tagRECT{0, 0, 640, 480}, spot);
        EXPECT_EQ(found, c.found) << c.patch;
        // The box is compared only when a spot was both expected and found; a mismatch has already
        // been reported above.
        if (!found || !c.found)
            continue;
        cv::Rect oracle = LargestBright(m, 250);
        EXPECT_EQ(spot.left, oracle.x) << c.patch;
        EXPECT_EQ(spot.top, oracle.y);
        // Right and bottom are exclusive: the patch at x = 300 with width 30 gives 330.
        EXPECT_EQ(spot.right, oracle.x + oracle.width);
        EXPECT_EQ(spot.bottom, oracle.y + oracle.height);
    }
}

TEST(DetectLightspot, ColourNeedsEveryChannelBright)
{
    CDetectLightspot detector;
    cv::Mat white = Card(CV_8UC3), red = Card(CV_8UC3);
    white(cv::Rect(300, 200, 40, 40)).setTo(cv::Scalar(255, 255, 255));
    // OpenCV orders channels blue, green, red, so only red is at 255 here.
    red(cv::Rect(300, 200, 40, 40)).setTo(cv::Scalar(40, 40, 255)); // one channel saturated
    CRawImage a = matimage::FromMat(white), b = matimage::FromMat(red);
    tagRECT spot{};
    EXPECT_TRUE(detector.DetectLightspot(a, tagRECT{0, 0, 640, 480}, spot));
    EXPECT_EQ(spot.left, 300);
    EXPECT_EQ(spot.right, 340);
    EXPECT_FALSE(detector.DetectLightspot(b, tagRECT{0, 0, 640, 480}, spot));
}

TEST(DetectLightspot, RefusalsAndThresholds)
{
    CDetectLightspot detector;
    tagRECT spot{1, 2, 3, 4};
    cv::Mat white(480, 640, CV_8UC1, cv::Scalar(255));
    CRawImage bright = matimage::FromMat(white);
    EXPECT_FALSE(detector.DetectLightspot(bright, tagRECT{0, 0, 640, 480}, spot)); // too many bright points
    // A refused search leaves the caller's rectangle as it was, hence the recognisable values 1 to
    // 4.
    EXPECT_EQ(spot.left, 1);
    CRawImage bin;
    bin.Init(64, 64, 1, 300);
    EXPECT_FALSE(detector.DetectLightspot(bin, tagRECT{0, 0, 64, 64}, spot));

    // A search rectangle past the frame is clipped.
    cv::Mat m = Card();
    m(cv::Rect(500, 380, 40, 40)).setTo(255);
    CRawImage image = matimage::FromMat(m);
    EXPECT_TRUE(detector.DetectLightspot(image, tagRECT{-100, -100, 5000, 5000}, spot));
    EXPECT_EQ(spot.left, 500);

    const struct
    {
        int bright;
        int threshold;
    } levels[] = {{0, 170}, {100, 170}, {7000, 255}};
    for (const auto& c : levels) {
        cv::Mat t(200, 200, CV_8UC1, cv::Scalar(90));
        for (int i = 0; i < c.bright; ++i)
            t.at<unsigned char>(i / 200, i % 200) = 255;
        CRawImage ti = matimage::FromMat(t);
        EXPECT_EQ(detector.CalculateBrightTH(ti, tagRECT{0, 0, 200, 200}), c.threshold) << c.bright;
    }
    std::vector<tagPOINT> none;
    EXPECT_EQ(detector.SearchLightSpotRegion(image, none, spot), 0);
}

TEST(DetectLightspot, ServiceEntryReportsWhereTheSpotLies)
{
    CImageProcess service;
    cv::Mat m = Card();
    m(cv::Rect(500, 200, 40, 40)).setTo(255);
    int l = 0, t = 0, r = 640, b = 480;
    EXPECT_EQ(service.DetectLightspot(l, t, r, b), -1); // no frame loaded
    CRawImage frame = matimage::FromMat(m);
    ASSERT_EQ(service.LoadImageData(frame.Bits(), 640, 480, 8), 1);
    EXPECT_EQ(service.DetectLightspot(l, t, r, b), -1); // no region of interest
    service.SetROI(100, 100, 400, 400);

    const struct
    {
        tagRECT search;
        int result;
    } cases[] = {{{150, 0, 640, 480}, -1}, // does not enclose the region of interest
                 {{0, 0, 0, 480}, -1},     // empty
                 {{-1, 0, 640, 480}, -1},  // negative
                 {{0, 0, 640, 480}, 2}};   // the spot lies right of the region of interest
    for (const auto& c : cases) {
        // The four arguments carry the search rectangle in and the spot out, so they are set anew
        // before each call.
        l = c.search.left, t = c.search.top, r = c.search.right, b = c.search.bottom;
        EXPECT_EQ(service.DetectLightspot(l, t, r, b), c.result) << c.search.left << "," << c.search.right;
    }
    // Reads what the last case left behind, so the successful search must stay last in the table.
    EXPECT_EQ(l, 500);
    EXPECT_EQ(r, 540);
    // The region now ends at 520, inside the spot's 500 to 540, so they overlap and the answer
    // changes from 2 to 1.
    service.SetROI(100, 100, 520, 400);
    l = 0, t = 0, r = 640, b = 480;
    EXPECT_EQ(service.DetectLightspot(l, t, r, b), 1);

    cv::Mat plain = Card();
    CRawImage none = matimage::FromMat(plain);
    // The region of interest is not set again: expecting 0 rather than -1 below relies on it
    // outlasting the load of a new frame.
    ASSERT_EQ(service.LoadImageData(none.Bits(), 640, 480, 8), 1);
    l = 0, t = 0, r = 640, b = 480;
    EXPECT_EQ(service.DetectLightspot(l, t, r, b), 0);
    EXPECT_EQ(r, 640); // the search rectangle stays
}
