// The card frame-line detector on a 1280 x 720 preview frame, one thread: the identity-card frame search at the
// service's working scale 0.4 beside OpenCV's LSD on the same four side bands (at full size and at the matching
// scale 0.32), and the real-time RNFA side search beside OpenCV's LSD on the whole frame at the same working scale.
#include "ipservice/QZLineDetector.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <random>
#include <vector>

namespace {

struct Scene
{
    cv::Mat grey;
    std::vector<unsigned char*> rows;
    tagRECT roi;
};

// A card with print, 760 x 480, tilted 2 degrees by a homography onto a textured desk, blurred and noisy.
const Scene& GetScene()
{
    static const Scene scene = [] {
        Scene s;
        cv::Mat coarse(32, 55, CV_32F), desk;
        cv::RNG rng(11);
        rng.fill(coarse, cv::RNG::UNIFORM, 76, 104);
        cv::resize(coarse, desk, cv::Size(1280, 720), 0, 0, cv::INTER_CUBIC);
        cv::Mat card(480, 760, CV_32F, cv::Scalar(205));
        for (int k = 0; k < 12; ++k)
            cv::rectangle(card, cv::Rect(80 + 37 * k % 400, 90 + 29 * k, 120, 16), cv::Scalar(95), cv::FILLED);
        cv::rectangle(card, cv::Rect(530, 100, 150, 280), cv::Scalar(145), cv::FILLED);
        const double a = 2.0 * CV_PI / 180, c = std::cos(a), sn = std::sin(a);
        std::vector<cv::Point2f> src{{-0.5f, -0.5f}, {759.5f, -0.5f}, {759.5f, 479.5f}, {-0.5f, 479.5f}}, dst;
        for (const cv::Point2f& p : std::vector<cv::Point2f>{{-380, -240}, {380, -240}, {380, 240}, {-380, 240}})
            dst.emplace_back(static_cast<float>(640 + p.x * c + p.y * sn),
                             static_cast<float>(360 - p.x * sn + p.y * c));
        const cv::Mat H = cv::getPerspectiveTransform(src, dst);
        cv::Mat warped, cover, ones(480, 760, CV_32F, cv::Scalar(1));
        cv::warpPerspective(card, warped, H, desk.size());
        cv::warpPerspective(ones, cover, H, desk.size());
        cv::Mat frame = desk.mul(1 - cover) + warped;
        cv::GaussianBlur(frame, frame, cv::Size(0, 0), 0.8);
        cv::Mat noise(frame.size(), CV_32F);
        rng.fill(noise, cv::RNG::NORMAL, 0, 3);
        frame += noise;
        frame.convertTo(s.grey, CV_8U);
        for (int y = 0; y < s.grey.rows; ++y)
            s.rows.push_back(s.grey.ptr(y));
        s.roi.left = 248, s.roi.top = 108, s.roi.right = 1032, s.roi.bottom = 612;
        return s;
    }();
    return scene;
}

void BM_FrameLine3_Ours(benchmark::State& state)
{
    cv::setNumThreads(1);
    const Scene& s = GetScene();
    std::vector<unsigned char*> rows = s.rows;
    int ok = 0;
    for (auto _ : state) {
        CQZLineDetector d;
        d.qzsetMinRegionInfo(0, 0, 760.0 / 480.0);
        int found[4];
        LIINE_INFO lines[4];
        int corners[4][2];
        ok = d.qzdetectFrameLine3(rows.data(), 1280, 720, s.roi, 0.4, 8, found, lines, corners);
        benchmark::DoNotOptimize(corners);
    }
    state.counters["confirmed"] = ok;
}
BENCHMARK(BM_FrameLine3_Ours)->Unit(benchmark::kMillisecond);

// OpenCV's LSD on the same four bands at the given scale: 0.8 is its default (full size), 0.32 matches 0.4 times our
// 0.8.
void CvLsdFourBands(benchmark::State& state, double scale)
{
    cv::setNumThreads(1);
    const Scene& s = GetScene();
    cv::Ptr<cv::LineSegmentDetector> lsd = cv::createLineSegmentDetector(cv::LSD_REFINE_STD, scale);
    std::vector<cv::Mat> bands;
    for (int side = 0; side < 4; ++side) {
        const tagRECT b = ipservice::FrameBand(s.roi, 1280, 720, 8, side);
        bands.push_back(s.grey(cv::Rect(b.left, b.top, b.right - b.left, b.bottom - b.top)));
    }
    size_t n = 0;
    for (auto _ : state) {
        n = 0;
        for (const cv::Mat& band : bands) {
            std::vector<cv::Vec4f> segs;
            lsd->detect(band, segs);
            n += segs.size();
        }
        benchmark::DoNotOptimize(n);
    }
    state.counters["segments"] = static_cast<double>(n);
}
void BM_FrameLine3_OpenCV(benchmark::State& state)
{
    CvLsdFourBands(state, 0.8);
}
BENCHMARK(BM_FrameLine3_OpenCV)->Unit(benchmark::kMillisecond);

void BM_CvLsdFourBandsAtMatchedScale(benchmark::State& state)
{
    CvLsdFourBands(state, 0.32);
}
BENCHMARK(BM_CvLsdFourBandsAtMatchedScale)->Unit(benchmark::kMillisecond);

void BM_RNFASideLines_Ours(benchmark::State& state)
{
    cv::setNumThreads(1);
    const Scene& s = GetScene();
    CRawImage image;
    image.Init(1280, 720, 8, 300);
    for (int y = 0; y < 720; ++y)
        std::memcpy(image.Row(y), s.grey.ptr(y), 1280);
    size_t n = 0;
    for (auto _ : state) {
        CQZLineDetector d;
        std::vector<LIINE_INFO> ver, hor;
        d.RTqzDetectCardLineBaseRNFALines(image, ver, hor);
        n = ver.size() + hor.size();
        benchmark::DoNotOptimize(n);
    }
    state.counters["lines"] = static_cast<double>(n);
}
BENCHMARK(BM_RNFASideLines_Ours)->Unit(benchmark::kMillisecond);

// OpenCV's LSD on the whole frame at the real-time search's working scale for 1280 px (0.3).
void BM_RNFASideLines_OpenCV(benchmark::State& state)
{
    cv::setNumThreads(1);
    const Scene& s = GetScene();
    cv::Ptr<cv::LineSegmentDetector> lsd = cv::createLineSegmentDetector(cv::LSD_REFINE_STD, 0.3);
    size_t n = 0;
    for (auto _ : state) {
        std::vector<cv::Vec4f> segs;
        lsd->detect(s.grey, segs);
        n = segs.size();
        benchmark::DoNotOptimize(n);
    }
    state.counters["segments"] = static_cast<double>(n);
}
BENCHMARK(BM_RNFASideLines_OpenCV)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
