// The ID-card auto-crop on drawn 1200 x 900 card photos (the service's working scale), beside OpenCV's contour
// bounding box of the dilated text as the reference. Accuracy runs drawn photos with the card shifted, tilted up
// to 3 degrees and upright or upside down, and reports as counters the share of photos whose region has an IoU of
// at least 0.9 with the card's true bounding box and the share with the right direction.
#include "MatImage.h"
#include "cardcrop/AutoCrop.h"

#include <benchmark/benchmark.h>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <random>
#include <vector>

namespace {

void DrawBlocks(cv::Mat& grey, int x, int y, int n, int bw, int bh, int gap)
{
    for (int i = 0; i < n; ++i)
        cv::rectangle(grey, cv::Rect(x + i * (bw + gap), y, bw, bh), cv::Scalar(0), cv::FILLED);
}

// An 856 x 540 card front at (x, y): text lines at the left and the 18-digit line near the bottom.
void DrawFront(cv::Mat& grey, int x, int y)
{
    cv::rectangle(grey, cv::Rect(x, y, 856, 540), cv::Scalar(120), 2);
    const int lines[][3] = {{60, 60, 4}, {60, 130, 6}, {60, 200, 8}, {60, 270, 10}, {60, 330, 9}};
    for (const auto& l : lines)
        DrawBlocks(grey, x + l[0], y + l[1], l[2], 26, 28, 8);
    DrawBlocks(grey, x + 302, y + 442, 18, 16, 28, 8);
}

struct Photo
{
    cv::Mat grey;
    std::vector<cv::Point2f> corners; // the card's true corners
    bool upsideDown = false;
};

Photo MakePhoto(uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> dx(20, 300), dy(20, 330);
    std::uniform_real_distribution<double> tilt(-3.0, 3.0);
    Photo p;
    p.grey = cv::Mat(900, 1200, CV_8UC1, cv::Scalar(255));
    const int x = dx(rng);
    const int y = dy(rng);
    DrawFront(p.grey, x, y);
    const cv::Point2f centre(x + 428.0f, y + 270.0f);
    const double angle = tilt(rng);
    const cv::Mat rot = cv::getRotationMatrix2D(centre, angle, 1.0);
    cv::warpAffine(p.grey, p.grey, rot, p.grey.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(255));
    std::vector<cv::Point2f> pts{
        {float(x), float(y)}, {x + 856.0f, float(y)}, {float(x), y + 540.0f}, {x + 856.0f, y + 540.0f}};
    cv::transform(pts, p.corners, rot);
    p.upsideDown = (seed & 1) != 0;
    if (p.upsideDown) {
        cv::rotate(p.grey, p.grey, cv::ROTATE_180);
        for (cv::Point2f& c : p.corners)
            c = {1199.0f - c.x, 899.0f - c.y};
    }
    return p;
}

double IoU(const tagRECT& a, const cv::Rect& b)
{
    const cv::Rect ra(a.left, a.top, a.right - a.left, a.bottom - a.top);
    const double inter = (ra & b).area();
    return inter / (ra.area() + b.area() - inter);
}

void BM_AutoCropID(benchmark::State& state)
{
    const Photo p = MakePhoto(2);
    CRawImage image = matimage::FromMat(p.grey);
    for (auto _ : state) {
        CAutoCrop crop;
        crop.AutoCrop(image, 0);
        benchmark::DoNotOptimize(crop.m_vecRegion.size());
    }
}
BENCHMARK(BM_AutoCropID)->Unit(benchmark::kMillisecond);

void BM_ReferenceTextBox(benchmark::State& state)
{
    const Photo p = MakePhoto(2);
    for (auto _ : state) {
        cv::Mat bin;
        cv::adaptiveThreshold(p.grey, bin, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV, 31, 15);
        cv::dilate(bin, bin, cv::getStructuringElement(cv::MORPH_RECT, {25, 25}));
        std::vector<std::vector<cv::Point>> contours;
        cv::findContours(bin, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
        cv::Rect best;
        for (const auto& c : contours) {
            const cv::Rect r = cv::boundingRect(c);
            if (r.area() > best.area())
                best = r;
        }
        benchmark::DoNotOptimize(best.area());
    }
}
BENCHMARK(BM_ReferenceTextBox)->Unit(benchmark::kMillisecond);

void BM_AutoCropIDAccuracy(benchmark::State& state)
{
    const int count = 40;
    std::vector<Photo> photos;
    for (int i = 0; i < count; ++i)
        photos.push_back(MakePhoto(100 + i));
    int iouOk = 0, directOk = 0, found = 0;
    for (auto _ : state) {
        iouOk = directOk = found = 0;
        for (const Photo& p : photos) {
            CRawImage image = matimage::FromMat(p.grey);
            CAutoCrop crop;
            crop.AutoCrop(image, 0);
            if (crop.m_vecRegion.empty())
                continue;
            ++found;
            iouOk += IoU(crop.m_vecRegion[0], cv::boundingRect(p.corners)) >= 0.9;
            directOk += crop.m_vecDirect[0] == (p.upsideDown ? 3 : 1);
        }
    }
    state.counters["found"] = double(found) / count;
    state.counters["iou90"] = double(iouOk) / count;
    state.counters["direction"] = double(directOk) / count;
}
BENCHMARK(BM_AutoCropIDAccuracy)->Unit(benchmark::kMillisecond)->Iterations(1);

// OpenCV on one thread, as ours runs.
const bool kOneThread = [] {
    cv::setNumThreads(1);
    return true;
}();

} // namespace

BENCHMARK_MAIN();
