// Ruled lines: fast-marching inpainting of a field beside OpenCV's Telea inpainting, and frame-line detection on a
// form page beside OpenCV's fast line detector and probabilistic Hough transform. One thread each.
#include "locate/FrameLine.h"
#include "locate/Inpaint.h"

#include "MatImage.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>
#include <opencv2/ximgproc.hpp>

namespace {

// A 1000 x 120 field: text with an underline and a ruled line, and the mask of the two lines.
struct Field
{
    cv::Mat grey;
    cv::Mat mask;
};

const Field& TheField()
{
    static const Field field = [] {
        Field f;
        f.grey = cv::Mat(120, 1000, CV_8UC1, cv::Scalar(230));
        cv::putText(f.grey, "SURNAME Given Names 1970 4711", {30, 80}, cv::FONT_HERSHEY_SIMPLEX, 1.6, cv::Scalar(30),
                    3);
        f.mask = cv::Mat::zeros(f.grey.size(), CV_8UC1);
        cv::line(f.mask, {10, 90}, {990, 92}, cv::Scalar(255), 3);
        cv::line(f.mask, {10, 20}, {990, 18}, cv::Scalar(255), 2);
        f.grey.setTo(40, f.mask);
        return f;
    }();
    return field;
}

// A 2000 x 1300 form page: a grid of ruled cells with text in them.
const cv::Mat& ThePage()
{
    static const cv::Mat page = [] {
        cv::Mat p(1300, 2000, CV_8UC1, cv::Scalar(255));
        for (int y = 100; y <= 1200; y += 110)
            cv::line(p, {100, y}, {1900, y + 8}, cv::Scalar(0), 3);
        for (int x = 100; x <= 1900; x += 450)
            cv::line(p, {x, 100}, {x - 6, 1200}, cv::Scalar(0), 3);
        for (int y = 170; y < 1200; y += 110)
            for (int x = 130; x < 1850; x += 450)
                cv::putText(p, "Field 0815", {x, y}, cv::FONT_HERSHEY_SIMPLEX, 1.2, cv::Scalar(0), 2);
        return p;
    }();
    return page;
}

CImgDataIDCard<unsigned char> ToData(const cv::Mat& m)
{
    CImgDataIDCard<unsigned char> d;
    d.Create(m.cols, m.rows);
    for (int y = 0; y < m.rows; ++y)
        std::copy_n(m.ptr(y), m.cols, d.Row(y));
    return d;
}

void BM_Inpaint_Ours(benchmark::State& state)
{
    const Field& f = TheField();
    auto image = ToData(f.grey);
    auto mask = ToData(f.mask);
    libIDCardQuelby::CInpaint_ inpaint;
    for (auto _ : state) {
        auto out = image;
        benchmark::DoNotOptimize(inpaint.process(image, mask, out, 3));
    }
}
BENCHMARK(BM_Inpaint_Ours)->Unit(benchmark::kMillisecond);

void BM_Inpaint_OpenCV(benchmark::State& state)
{
    const Field& f = TheField();
    cv::setNumThreads(1);
    cv::Mat out;
    for (auto _ : state) {
        cv::inpaint(f.grey, f.mask, out, 3, cv::INPAINT_TELEA);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_Inpaint_OpenCV)->Unit(benchmark::kMillisecond);

void BM_FrameLines_Ours(benchmark::State& state)
{
    const CRawImage page = matimage::BinaryFromMat(ThePage() < 128);
    const cv::Mat& m = ThePage();
    for (auto _ : state) {
        CRawImage image = page;
        CFrameLine detector;
        benchmark::DoNotOptimize(detector.DetectFrame(&image, tagRECT{1, 1, m.cols - 2, m.rows - 2}));
        state.counters["lines"] = static_cast<double>(detector.HorLines().size() + detector.VerLines().size());
    }
}
BENCHMARK(BM_FrameLines_Ours)->Unit(benchmark::kMillisecond);

void BM_FrameLines_OpenCV(benchmark::State& state)
{
    cv::setNumThreads(1);
    const cv::Ptr<cv::ximgproc::FastLineDetector> fld = cv::ximgproc::createFastLineDetector(40);
    std::vector<cv::Vec4f> lines;
    for (auto _ : state) {
        fld->detect(ThePage(), lines);
        benchmark::DoNotOptimize(lines.data());
    }
    state.counters["lines"] = static_cast<double>(lines.size());
}
BENCHMARK(BM_FrameLines_OpenCV)->Unit(benchmark::kMillisecond);

// A figure beside the pair: OpenCV's probabilistic Hough transform on the same ink, another way to the ruled lines.
void BM_FrameLinesCvHoughLinesP(benchmark::State& state)
{
    cv::setNumThreads(1);
    const cv::Mat ink = ThePage() < 128;
    std::vector<cv::Vec4i> lines;
    for (auto _ : state) {
        cv::HoughLinesP(ink, lines, 1, CV_PI / 720, 200, 300, 10);
        benchmark::DoNotOptimize(lines.data());
    }
    state.counters["lines"] = static_cast<double>(lines.size());
}
BENCHMARK(BM_FrameLinesCvHoughLinesP)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
