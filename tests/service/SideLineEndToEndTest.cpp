// Side-line confirmation through the service with the detector it binds, on drawn camera frames: a card inside
// the region of interest is confirmed and its four sides are given where they are drawn; a desk without a card is
// not confirmed.
#include "service/ImageProcess.h"

#include "QZCardFrames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The confirmation method of cards without a side check of their own (the business card's).
constexpr int kBusinessCard = 3;
constexpr double kTolerance = 6.0; // frame pixels

// The frame's rows one after the other, exactly its width each.
std::vector<unsigned char> PackedRows(const cv::Mat& grey)
{
    std::vector<unsigned char> out(static_cast<size_t>(grey.cols) * grey.rows);
    for (int y = 0; y < grey.rows; ++y)
        std::copy_n(grey.ptr<unsigned char>(y), grey.cols, out.data() + static_cast<size_t>(y) * grey.cols);
    return out;
}

// Distance of a point from the straight line through a and b.
double FromLine(cv::Point2f p, cv::Point2f a, cv::Point2f b)
{
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    return std::fabs((b.y - a.y) * p.x - (b.x - a.x) * p.y + b.x * a.y - b.y * a.x) / len;
}

} // namespace

TEST(SideLineEndToEnd, CardInTheRegionIsConfirmedWithItsSides)
{
    struct Case
    {
        double tiltDeg, blur, noise;
        int deskGrey;
    };
    const Case cases[] = {{0, 0, 0, 90}, {2.5, 0, 0, 90}, {-2, 1.2, 0, 70}, {1, 0.8, 4, 110}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        qzframes::CardScene scene;
        scene.tiltDeg = cases[i].tiltDeg;
        scene.blurSigma = cases[i].blur;
        scene.noise = cases[i].noise;
        scene.deskGrey = cases[i].deskGrey;
        scene.seed = static_cast<unsigned>(11 + i);
        qzframes::Frame frame = qzframes::MakeFrame(scene, 30);
        std::vector<unsigned char> rows = PackedRows(frame.grey);

        CImageProcess service;
        service.SetDetectSideLineMethod(kBusinessCard);
        service.SetROI(frame.roi.left, frame.roi.top, frame.roi.right, frame.roi.bottom);
        float a[4] = {};
        ASSERT_EQ(service.ConfirmSideLine(rows.data(), frame.grey.cols, frame.grey.rows, 8, a[0], a[1], a[2], a[3]), 1)
            << "case " << i;
        // The top side's angle, positive when the side rises to the right as the tilt anticlockwise makes it.
        EXPECT_NEAR(a[1] * 180.0 / 3.14159265358979, scene.tiltDeg, 1.0) << "case " << i;

        ASSERT_EQ(service.LoadImageData(rows.data(), frame.grey.cols, frame.grey.rows, 8), 1) << "case " << i;
        int v[16];
        ASSERT_EQ(service.GetSideLine(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12],
                                      v[13], v[14], v[15]),
                  1)
            << "case " << i;
        // Left, top, right, bottom against the drawn outline (corners top-left, top-right, bottom-right,
        // bottom-left). The search works at 0.4 of the frame's size, where a pixel is 2.5 of the frame's: an end
        // within two and a half working pixels of the side is on it.
        const cv::Point2f* c = frame.corners.data();
        const cv::Point2f sides[4][2] = {{c[3], c[0]}, {c[0], c[1]}, {c[1], c[2]}, {c[2], c[3]}};
        for (int s = 0; s < 4; ++s) {
            const cv::Point2f p(static_cast<float>(v[4 * s]), static_cast<float>(v[4 * s + 1]));
            const cv::Point2f q(static_cast<float>(v[4 * s + 2]), static_cast<float>(v[4 * s + 3]));
            EXPECT_LE(FromLine(p, sides[s][0], sides[s][1]), kTolerance) << "case " << i << " side " << s;
            EXPECT_LE(FromLine(q, sides[s][0], sides[s][1]), kTolerance) << "case " << i << " side " << s;
            EXPECT_GE(std::hypot(q.x - p.x, q.y - p.y),
                      0.5 * std::hypot(sides[s][1].x - sides[s][0].x, sides[s][1].y - sides[s][0].y))
                << "case " << i << " side " << s;
        }
    }
}

TEST(SideLineEndToEnd, EmptyDeskIsNotConfirmed)
{
    qzframes::CardScene scene;
    scene.cardGrey = scene.deskGrey; // the card takes the desk's grey: nothing to see
    scene.text = false;
    qzframes::Frame frame = qzframes::MakeFrame(scene, 30);
    std::vector<unsigned char> rows = PackedRows(frame.grey);
    CImageProcess service;
    service.SetDetectSideLineMethod(kBusinessCard);
    service.SetROI(frame.roi.left, frame.roi.top, frame.roi.right, frame.roi.bottom);
    float a[4] = {};
    EXPECT_EQ(service.ConfirmSideLine(rows.data(), frame.grey.cols, frame.grey.rows, 8, a[0], a[1], a[2], a[3]), 0);
}
