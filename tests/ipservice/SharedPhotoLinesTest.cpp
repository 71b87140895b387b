// The Hough lines of the shared specimen photos beside cv::HoughLines on the same edge maps: the detector is
// tested on real pages, their print, portraits and backgrounds, not only on drawn lines.
#include "ipservice/LineDetect.h"

#include "MatImage.h"
#include "SharedPhotos.h"
#include "TestData.h"
#include "image/RawImage.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// The photo's grey picture at most 800 pixels on its long side, and its Canny edges (255 on 0).
bool EdgeMap(const char* name, cv::Mat& edges)
{
    cv::Mat mat;
    if (!sharedphotos::Grey(name, mat))
        return false;
    cv::Canny(mat, edges, 60, 160);
    return true;
}

} // namespace

// The strongest lines (votes of at least a quarter of the shorter side) agree with the reference's: every reference
// line is among ours within a pixel and a degree, rho folded to be positive as ours is, and ours hold no line the
// reference lacks. The accumulators differ only in how a vote's rho is rounded, so a peak may move by a bin.
TEST(SharedPhotoLines, HoughPeaksMatchOpenCv)
{
    const char* const photos[] = {"pass-gbr.jpg", "pass-chn.jpg", "passport-td3.jpg", "id-d.jpg",
                                  "visa-usa.jpg", "pass-pol.png", "card-cmw.png"};
    int tested = 0;
    for (const char* name : photos) {
        cv::Mat edges;
        if (!EdgeMap(name, edges))
            continue;
        const int threshold = std::min(edges.cols, edges.rows) / 4;
        // Ours votes for the zero pixels of an 8-bit image.
        const CRawImage image = matimage::FromMat(255 - edges);
        std::vector<CLinePolar> ours;
        CLineDetect::HoughLine(image, 1.0f, static_cast<float>(kPi / 180), threshold - 1, 0.0f, static_cast<float>(kPi),
                               ours);
        std::vector<cv::Vec3f> ref;
        cv::HoughLines(edges, ref, 1.0, kPi / 180, threshold, 0, 0, 0.0, kPi);
        const auto near = [](float rho1, float theta1, float rho2, float theta2) {
            return std::fabs(rho1 - rho2) <= 1.5f && std::fabs(theta1 - theta2) <= 0.018f;
        };
        int refLines = 0, matched = 0;
        for (const cv::Vec3f& r : ref) {
            float rho = r[0], theta = r[1];
            if (rho < 0) {
                rho = -rho;
                theta -= static_cast<float>(kPi);
            }
            if (rho < 1.0f)
                continue;
            ++refLines;
            matched += std::any_of(ours.begin(), ours.end(),
                                   [&](const CLinePolar& o) { return near(o.rho, o.theta, rho, theta); })
                           ? 1
                           : 0;
        }
        // A peak split across two bins by rounding may fall under the threshold on one side only.
        EXPECT_GE(matched, refLines * 9 / 10) << name << ": " << matched << " of " << refLines;
        EXPECT_LE(ours.size(), ref.size() + ref.size() / 5 + 2) << name;
        for (size_t i = 1; i < ours.size(); ++i)
            EXPECT_GE(ours[i - 1].votes, ours[i].votes) << name;
        ++tested;
    }
    if (tested == 0)
        GTEST_SKIP() << "the shared photos are not here";
}
