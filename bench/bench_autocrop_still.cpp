// The text-based crops on the generator's still photos, each beside an OpenCV reference doing the plain form of
// the same job (the bounding box of the dilated text; that box found on a reduced copy and the document warped out
// of the full photo): the ID-card auto-crop on 1200 x 900 (the service's working scale), the cloud ID-card cropper
// and the passport corners by the machine-readable zone on 12-megapixel photos.
#include "MatImage.h"
#include "StillPhoto.h"
#include "cardcrop/AutoCrop.h"
#include "cardcrop/CloudPTIDCard.h"
#include "cardcrop/ConfirmIDCardCorners.h"
#include "cardcrop/ServiceSources.h"

#include <benchmark/benchmark.h>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <vector>

namespace {

cv::Mat Photo(cardgen::StillKind kind, cv::Size size)
{
    cardgen::StillOptions o;
    o.kind = kind;
    o.photo = size;
    o.angleDegrees = 1.5;
    o.seed = 7;
    return cardgen::MakeStillPhoto(o).image;
}

cv::Rect TextBox(const cv::Mat& grey)
{
    cv::Mat bin;
    cv::adaptiveThreshold(grey, bin, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV, 31, 15);
    cv::dilate(bin, bin, cv::getStructuringElement(cv::MORPH_RECT, {25, 25}));
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(bin, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    cv::Rect best;
    for (const auto& c : contours) {
        const cv::Rect r = cv::boundingRect(c);
        if (r.area() > best.area())
            best = r;
    }
    return best;
}

// The reference of the 12-megapixel crops: the text box on a quarter-size copy, the box warped out of the photo.
cv::Mat LocateAndWarp(const cv::Mat& grey, cv::Size out)
{
    cv::Mat small;
    cv::resize(grey, small, {}, 0.25, 0.25, cv::INTER_AREA);
    const cv::Rect r = TextBox(small);
    const cv::Point2f src[4] = {{r.x * 4.0f, r.y * 4.0f},
                                {r.br().x * 4.0f, r.y * 4.0f},
                                {r.x * 4.0f, r.br().y * 4.0f},
                                {r.br().x * 4.0f, r.br().y * 4.0f}};
    const cv::Point2f dst[4] = {
        {0, 0}, {float(out.width - 1), 0}, {0, float(out.height - 1)}, {float(out.width - 1), float(out.height - 1)}};
    cv::Mat warped;
    cv::warpPerspective(grey, warped, cv::getPerspectiveTransform(src, dst), out);
    return warped;
}

void BM_AutoCropStill_Ours(benchmark::State& state)
{
    const cv::Mat grey = Photo(cardgen::StillKind::kIDFront, {1200, 900});
    CRawImage image = matimage::FromMat(grey);
    for (auto _ : state) {
        CAutoCrop crop;
        crop.AutoCrop(image, 0);
        benchmark::DoNotOptimize(crop.m_vecRegion.size());
    }
}
BENCHMARK(BM_AutoCropStill_Ours)->Unit(benchmark::kMillisecond);

void BM_AutoCropStill_OpenCV(benchmark::State& state)
{
    const cv::Mat grey = Photo(cardgen::StillKind::kIDFront, {1200, 900});
    for (auto _ : state)
        benchmark::DoNotOptimize(TextBox(grey).area());
}
BENCHMARK(BM_AutoCropStill_OpenCV)->Unit(benchmark::kMillisecond);

// The two 12-megapixel crops and their references are figures side by side, not pairs: the cropper and the passport
// finder run a whole line-based card search, where the reference only thresholds a reduced copy once and warps the
// text box out.
void BM_CloudPTIDCardSearch(benchmark::State& state)
{
    const cv::Mat grey = Photo(cardgen::StillKind::kIDFront, {4000, 3000});
    CQZLineSource lines;
    for (auto _ : state) {
        state.PauseTiming();
        CRawImage image = matimage::FromMat(grey);
        state.ResumeTiming();
        CloudPTIDCard cropper;
        cropper.SetLineSource(&lines);
        cropper.Process(0, &image, 540, 856);
        benchmark::DoNotOptimize(cropper.m_vecResult.size());
    }
}
BENCHMARK(BM_CloudPTIDCardSearch)->Unit(benchmark::kMillisecond);

void BM_CloudPTIDCardCvTextBoxWarp(benchmark::State& state)
{
    const cv::Mat grey = Photo(cardgen::StillKind::kIDFront, {4000, 3000});
    for (auto _ : state)
        benchmark::DoNotOptimize(LocateAndWarp(grey, {856, 540}).data);
}
BENCHMARK(BM_CloudPTIDCardCvTextBoxWarp)->Unit(benchmark::kMillisecond);

void BM_PassportCornersSearch(benchmark::State& state)
{
    const cv::Mat grey = Photo(cardgen::StillKind::kPassport, {4000, 3000});
    CQZLineSource lines;
    for (auto _ : state) {
        state.PauseTiming();
        CRawImage image = matimage::FromMat(grey);
        state.ResumeTiming();
        CConfirmIDCardCorners finder;
        finder.SetLineSource(&lines);
        benchmark::DoNotOptimize(finder.FindCornersCloudOrMBPassport(image, 1000, 704));
    }
}
BENCHMARK(BM_PassportCornersSearch)->Unit(benchmark::kMillisecond);

void BM_PassportCornersCvTextBoxWarp(benchmark::State& state)
{
    const cv::Mat grey = Photo(cardgen::StillKind::kPassport, {4000, 3000});
    for (auto _ : state)
        benchmark::DoNotOptimize(LocateAndWarp(grey, {1000, 704}).data);
}
BENCHMARK(BM_PassportCornersCvTextBoxWarp)->Unit(benchmark::kMillisecond);

// OpenCV on one thread, as ours runs.
const bool kOneThread = [] {
    cv::setNumThreads(1);
    return true;
}();

} // namespace

BENCHMARK_MAIN();
