// Decoding a 12-megapixel JPEG from memory: CRawImage's memory loader against TurboJPEG's tjDecompress2 into
// blue-green-red rows and OpenCV's imdecode (one thread), on the same bytes in one run.
//
// The JPEG is made here: a shared photo upscaled to 4000 x 3000 with OpenCV and encoded at quality 90.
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
    static const std::vector<unsigned char> bytes = [] {
        const std::string path = std::string(IDCARD_TESTDATA_DIR) + "/documents/passport-td2.jpg";
        cv::Mat photo = std::filesystem::exists(path) ? cv::imread(path, cv::IMREAD_COLOR) : cv::Mat();
        if (photo.empty()) {
            // Without the shared photo, a synthetic picture with edges and gradients.
            photo.create(956, 1340, CV_8UC3);
            cv::randu(photo, 0, 255);
            cv::GaussianBlur(photo, photo, cv::Size(0, 0), 3);
        }
        cv::Mat big;
        cv::resize(photo, big, cv::Size(4000, 3000), 0, 0, cv::INTER_CUBIC);
        std::vector<unsigned char> out;
        cv::imencode(".jpg", big, out, {cv::IMWRITE_JPEG_QUALITY, 90});
        return out;
    }();
    return bytes;
}

void SetCounters(benchmark::State& state)
{
    state.counters["MP/s"] =
        benchmark::Counter(12.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_RawImageLoad(benchmark::State& state)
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

void BM_TurboJpegDecompress2(benchmark::State& state)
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

void BM_OpenCvImdecode(benchmark::State& state)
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

BENCHMARK(BM_RawImageLoad)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TurboJpegDecompress2)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OpenCvImdecode)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
