// Decoding a 12-megapixel JPEG from memory: CRawImage's memory loader against TurboJPEG's tjDecompress2 into
// blue-green-red rows and OpenCV's imdecode (one thread), on the same bytes in one run.
//
// The JPEG is the 12-megapixel photo mosaic (the shared photos at their own size, with sensor-like noise) encoded
// by OpenCV at quality 90, so that its detail is at full resolution as in a camera's picture.
#include "Mosaic.h"
#include "image/RawImage.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <turbojpeg.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::vector<unsigned char>& Jpeg12MP()
{
    return mosaic::Jpeg();
}

void SetCounters(benchmark::State& state)
{
    state.counters["MP/s"] =
        benchmark::Counter(12.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_JpegDecode_Ours(benchmark::State& state)
{
    const auto& jpeg = Jpeg12MP();
    CRawImage image;
    for (auto _ : state) {
        if (image.Load(jpeg.data(), static_cast<int>(jpeg.size()), 0) != 0) {
            state.SkipWithError("CRawImage::Load failed");
            break;
        }
        benchmark::DoNotOptimize(image.Row(image.m_nHeight - 1));
    }
    SetCounters(state);
}

void BM_JpegDecode_TurboJPEG(benchmark::State& state)
{
    const auto& jpeg = Jpeg12MP();
    tjhandle handle = tjInitDecompress();
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    tjDecompressHeader3(handle, jpeg.data(), static_cast<unsigned long>(jpeg.size()), &width, &height, &subsampling,
                        &colorspace);
    const int pitch = (width * 3 + 3) / 4 * 4;
    std::vector<unsigned char> bgr(static_cast<size_t>(pitch) * static_cast<size_t>(height));
    for (auto _ : state) {
        if (tjDecompress2(handle, jpeg.data(), static_cast<unsigned long>(jpeg.size()), bgr.data(), width, pitch,
                          height, TJPF_BGR, 0) != 0) {
            state.SkipWithError("tjDecompress2 failed");
            break;
        }
        benchmark::DoNotOptimize(bgr.data());
    }
    tjDestroy(handle);
    SetCounters(state);
}

void BM_JpegDecode_OpenCV(benchmark::State& state)
{
    cv::setNumThreads(1);
    const auto& jpeg = Jpeg12MP();
    cv::Mat bytes(1, static_cast<int>(jpeg.size()), CV_8U, const_cast<unsigned char*>(jpeg.data()));
    for (auto _ : state) {
        cv::Mat decoded = cv::imdecode(bytes, cv::IMREAD_COLOR);
        if (decoded.empty()) {
            state.SkipWithError("cv::imdecode failed");
            break;
        }
        benchmark::DoNotOptimize(decoded.data);
    }
    SetCounters(state);
}

BENCHMARK(BM_JpegDecode_Ours)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_JpegDecode_TurboJPEG)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_JpegDecode_OpenCV)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
