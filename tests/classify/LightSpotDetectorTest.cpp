// Glare-spot detector: its log table, its colour conversion against OpenCV, and the spot decision on synthetic
// NV21 and 24-bit frames.
#include "classify/LightSpotDetector.h"
#include "image/NV21.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <list>
#include <vector>

using libIDCardQuelby::CLightSpotDetector;
using libIDCardQuelby::log_table;

namespace {

// A grey NV21 frame of exactly nv21::FrameBytes bytes, so that any read past the frame shows under the sanitizers.
struct Nv21Frame
{
    int width, height;
    std::vector<unsigned char> bytes;

    Nv21Frame(int w, int h, int luma = 100) : width(w), height(h), bytes(size_t(nv21::FrameBytes(w, h)), 128)
    {
        std::fill(bytes.begin(), bytes.begin() + size_t(w) * h, static_cast<unsigned char>(luma));
    }
    // Luma y over the rectangle and chroma v, u over the blocks it touches.
    void Fill(tagRECT r, int y, int v = 128, int u = 128)
    {
        ClipToImage(r, width, height);
        for (int row = r.top; row < r.bottom; ++row)
            for (int x = r.left; x < r.right; ++x) {
                bytes[size_t(row) * width + x] = static_cast<unsigned char>(y);
                const size_t c = size_t(width) * height + size_t(row / 2) * width + (x & ~1);
                bytes[c] = static_cast<unsigned char>(v);
                bytes[c + 1] = static_cast<unsigned char>(u);
            }
    }
    void Dot(int x, int y, int luma) { bytes[size_t(y) * width + x] = static_cast<unsigned char>(luma); }
};

// The same scene as 24-bit rows: every pixel converted by OpenCV's NV21 decoder.
struct BgrRows
{
    cv::Mat bgr;
    std::vector<unsigned char*> rows;

    explicit BgrRows(const Nv21Frame& f)
    {
        cv::Mat yuv(f.height * 3 / 2, f.width, CV_8UC1, const_cast<unsigned char*>(f.bytes.data()));
        cv::cvtColor(yuv, bgr, cv::COLOR_YUV2BGR_NV21);
        for (int y = 0; y < bgr.rows; ++y)
            rows.push_back(bgr.ptr(y));
    }
};

tagRECT Rect(int l, int t, int r, int b)
{
    tagRECT x;
    x.left = l;
    x.top = t;
    x.right = r;
    x.bottom = b;
    return x;
}

} // namespace

TEST(LightSpotDetector, LogTableFollowsTheLogCurve)
{
    for (int v = 0; v < 255; ++v)
        EXPECT_EQ(log_table[v], std::lround(255.0 * std::log(v + 1.0) / std::log(256.0))) << v;
    EXPECT_EQ(log_table[255], 0);
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ(log_table[v] > 253, v >= 247 && v <= 254) << v;
}

// Over the luma band the detector judges by colour, its conversion agrees with OpenCV's within one level.
TEST(LightSpotDetector, ColoursOfTheBandMatchOpenCv)
{
    for (int y = 160; y < 253; y += 3)
        for (int v = 0; v < 256; v += 15)
            for (int u = 0; u < 256; u += 15) {
                unsigned char yuv[6] = {static_cast<unsigned char>(y), static_cast<unsigned char>(y),
                                        static_cast<unsigned char>(y), static_cast<unsigned char>(y),
                                        static_cast<unsigned char>(v), static_cast<unsigned char>(u)};
                cv::Mat src(3, 2, CV_8UC1, yuv), bgr;
                cv::cvtColor(src, bgr, cv::COLOR_YUV2BGR_NV21);
                int r, g, b;
                libIDCardQuelby::GlareYuvToRgb(y, v - 128, u - 128, r, g, b);
                const cv::Vec3b ref = bgr.at<cv::Vec3b>(0, 0);
                ASSERT_LE(std::abs(b - ref[0]), 1) << y << " " << v << " " << u;
                ASSERT_LE(std::abs(g - ref[1]), 1) << y << " " << v << " " << u;
                ASSERT_LE(std::abs(r - ref[2]), 1) << y << " " << v << " " << u;
            }
}

// The scenes on a 640 x 480 grey frame, each judged as NV21 and again as 24-bit rows.
TEST(LightSpotDetector, SpotDecisionOnScenes)
{
    struct Scene
    {
        const char* name;
        tagRECT roi;
        void (*draw)(Nv21Frame&);
        int found;
        tagRECT spot; // checked when found
    };
    const Scene scenes[] = {
        {"plain grey", Rect(0, 0, 640, 480), [](Nv21Frame&) {}, 0, {}},
        {"99 white dots",
         Rect(0, 0, 640, 480),
         [](Nv21Frame& f) {
             for (int i = 0; i < 99; ++i)
                 f.Dot(200 + i % 11, 200 + i / 11, 255);
         },
         0,
         {}},
        {"200 x 5 streak", Rect(0, 0, 640, 480), [](Nv21Frame& f) { f.Fill(Rect(200, 200, 400, 205), 255); }, 0, {}},
        {"white region of interest",
         Rect(0, 0, 640, 480),
         [](Nv21Frame& f) { f.Fill(Rect(0, 0, 640, 480), 255); },
         0,
         {}},
        {"25 x 20 white patch", Rect(100, 50, 500, 450), [](Nv21Frame& f) { f.Fill(Rect(250, 200, 275, 220), 255); }, 1,
         Rect(250, 200, 275, 220)},
        {"patch outside the scanned area",
         Rect(100, 50, 500, 450),
         [](Nv21Frame& f) { f.Fill(Rect(105, 200, 130, 220), 255); },
         0,
         {}},
        {"patch too large for the region",
         Rect(100, 50, 500, 450),
         [](Nv21Frame& f) { f.Fill(Rect(160, 110, 440, 390), 255); },
         0,
         {}},
        // Luma 210 with a blue-shifted chroma: blue near 250, the only channel near saturation.
        {"bluish glare 30 x 30", Rect(0, 0, 640, 480),
         [](Nv21Frame& f) { f.Fill(Rect(300, 200, 330, 230), 210, 128, 140); }, 1, Rect(300, 200, 330, 230)},
        // Luma 180 with a strong red chroma: red saturates alone, which is a red object, not glare.
        {"red patch",
         Rect(0, 0, 640, 480),
         [](Nv21Frame& f) { f.Fill(Rect(300, 200, 340, 240), 150, 200, 100); },
         0,
         {}},
    };
    CLightSpotDetector det;
    for (const Scene& s : scenes) {
        Nv21Frame f(640, 480);
        s.draw(f);
        tagRECT spot;
        EXPECT_EQ(det.detectStreamNV21(f.bytes.data(), f.width, f.height, s.roi, spot, 0), s.found) << s.name;
        if (s.found) {
            EXPECT_EQ(spot.left, s.spot.left) << s.name;
            EXPECT_EQ(spot.top, s.spot.top) << s.name;
            EXPECT_EQ(spot.right, s.spot.right) << s.name;
            EXPECT_EQ(spot.bottom, s.spot.bottom) << s.name;
        }
        BgrRows rows(f);
        tagRECT spot24;
        EXPECT_EQ(det.DetectLightSpotIOS(rows.rows.data(), f.width, f.height, 24, s.roi, spot24, 2), s.found)
            << s.name << " as rows";
        if (s.found) {
            EXPECT_NEAR(spot24.left, s.spot.left, 1) << s.name;
            EXPECT_NEAR(spot24.bottom, s.spot.bottom, 1) << s.name;
        }
    }
}

// Patches at the lowest luma whose largest channel reaches 247 (194 with u = 148: blue 247, green 199, red 207) and
// one step below it, where the scanned area (41 .. 281 for this region) cuts a chroma pair at either edge. The
// decision and its spot agree with the spot of the point scan's glare list.
TEST(LightSpotDetector, BandFloorAndCutPairs)
{
    struct Case
    {
        const char* name;
        tagRECT patch;
        int luma, v, u, found;
        tagRECT spot; // checked when found
    } const cases[] = {
        {"floor at the left edge", Rect(41, 60, 101, 100), 194, 128, 148, 1, Rect(41, 60, 101, 100)},
        {"below the floor", Rect(41, 60, 101, 100), 193, 128, 148, 0, {}},
        {"floor past the right edge", Rect(221, 60, 290, 100), 194, 128, 148, 1, Rect(221, 60, 281, 100)},
        {"below the floor past the right edge", Rect(221, 60, 290, 100), 193, 128, 148, 0, {}},
        {"white under dark chroma", Rect(41, 60, 101, 100), 253, 60, 60, 1, Rect(41, 60, 101, 100)},
    };
    const tagRECT roi = Rect(1, 0, 321, 240);
    CLightSpotDetector det;
    for (const Case& c : cases) {
        Nv21Frame f(320, 240);
        f.Fill(c.patch, c.luma, c.v, c.u);
        tagRECT spot{};
        EXPECT_EQ(det.detectStreamNV21(f.bytes.data(), f.width, f.height, roi, spot, 0), c.found) << c.name;
        std::list<tagPOINT> bright, glare;
        det.DetectLightPointNV21(f.bytes.data(), f.width, f.height, roi, bright, glare);
        tagRECT listed{};
        EXPECT_EQ(det.GetSpotRegion(f.width, f.height, glare, listed), c.found) << c.name;
        if (c.found) {
            for (const tagRECT& r : {spot, listed}) {
                EXPECT_EQ(r.left, c.spot.left) << c.name;
                EXPECT_EQ(r.top, c.spot.top) << c.name;
                EXPECT_EQ(r.right, c.spot.right) << c.name;
                EXPECT_EQ(r.bottom, c.spot.bottom) << c.name;
            }
        }
    }
}

TEST(LightSpotDetector, RowsNeedMode2Or3And24Bits)
{
    Nv21Frame f(640, 480);
    f.Fill(Rect(250, 200, 275, 220), 255);
    BgrRows rows(f);
    const tagRECT roi = Rect(100, 50, 500, 450);
    CLightSpotDetector det;
    tagRECT spot;
    struct Case
    {
        int bits, mode, found;
    } const cases[] = {{24, 1, 0}, {24, 2, 1}, {24, 3, 1}, {24, 0, 0}, {8, 2, 0}, {32, 3, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(det.DetectLightSpotIOS(rows.rows.data(), f.width, f.height, c.bits, roi, spot, c.mode), c.found)
            << c.bits << " bits, mode " << c.mode;
    EXPECT_EQ(det.DetectLightSpotIOS(nullptr, f.width, f.height, 24, roi, spot, 2), 0);
    EXPECT_EQ(det.detectStreamNV21(nullptr, f.width, f.height, roi, spot, 0), 0);
}

// Regions that reach past every side, inverted and empty regions, and odd frame sizes read nothing outside the
// frame; the patch at the frame's corner is still found.
TEST(LightSpotDetector, RegionsAreClippedToTheFrame)
{
    struct Case
    {
        int width, height;
        tagRECT roi, patch;
        int found;
    } const cases[] = {
        {641, 481, Rect(-400, -400, 1041, 881), Rect(0, 0, 30, 30), 1},
        {641, 481, Rect(-400, -400, 1041, 881), Rect(611, 451, 641, 481), 1},
        {641, 481, Rect(600, 450, 2000, 2000), Rect(611, 451, 641, 481), 0}, // inner area starts past the frame
        {641, 481, Rect(500, 400, 100, 50), Rect(200, 200, 230, 230), 0},    // inverted
        {641, 481, Rect(300, 300, 300, 300), Rect(200, 200, 230, 230), 0},   // empty
        {333, 257, Rect(-50, -50, 383, 307), Rect(300, 230, 333, 257), 1},
        {1, 1, Rect(-10, -10, 10, 10), Rect(0, 0, 1, 1), 0},
    };
    CLightSpotDetector det;
    for (const Case& c : cases) {
        Nv21Frame f(c.width, c.height);
        f.Fill(c.patch, 255);
        tagRECT spot;
        EXPECT_EQ(det.detectStreamNV21(f.bytes.data(), f.width, f.height, c.roi, spot, 0), c.found)
            << c.width << "x" << c.height << " roi " << c.roi.left << "," << c.roi.top;
        cv::Mat bgr(c.height, c.width, CV_8UC3, cv::Scalar(100, 100, 100));
        cv::rectangle(bgr,
                      cv::Rect(c.patch.left, c.patch.top, c.patch.right - c.patch.left, c.patch.bottom - c.patch.top),
                      cv::Scalar(255, 255, 255), cv::FILLED);
        std::vector<unsigned char*> rows;
        for (int y = 0; y < bgr.rows; ++y)
            rows.push_back(bgr.ptr(y));
        EXPECT_EQ(det.DetectLightSpotIOS(rows.data(), c.width, c.height, 24, c.roi, spot, 3), c.found)
            << c.width << "x" << c.height << " rows";
    }
}

TEST(LightSpotDetector, SpotRegionRuns)
{
    CLightSpotDetector det;
    tagRECT spot;
    std::list<tagPOINT> none;
    EXPECT_EQ(det.GetSpotRegion(100, 100, none, spot), 0);
    // Two blocks: the wider column run wins, ties go to the first.
    std::list<tagPOINT> pts;
    for (int y = 10; y < 40; ++y) {
        for (int x = 10; x < 30; ++x)
            pts.push_back({x, y});
        for (int x = 60; x < 90; ++x)
            pts.push_back({x, y});
    }
    EXPECT_EQ(det.GetSpotRegion(200, 200, pts, spot), 1);
    EXPECT_EQ(spot.left, 60);
    EXPECT_EQ(spot.right, 90);
    EXPECT_EQ(spot.top, 10);
    EXPECT_EQ(spot.bottom, 40);
}
