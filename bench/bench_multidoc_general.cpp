// The general-document, passport, corner-point and invoice paths on 12-megapixel photos, each beside an OpenCV
// pipeline of the same shape (scale to the work size, LSD lines, perspective rectification to the output size).
// The Share benchmarks run a generated set per document type once and report, as counters, the share of photos
// whose corners all lie within 1.5 % of the diagonal ("within") and, for the cropping path, the share returned
// uncut although the document's four borders showed ("uncut").
//
// The frame lines come from OpenCV's LSD behind the cropper's line seam and the upright judge reports the
// document's drawn orientation (tests/multidoc/GeneralFakes.h): our timings include that LSD run.
#include "GeneralFakes.h"
#include "multidoc/CloudVAT.h"

#include <benchmark/benchmark.h>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <random>

using namespace gentest;

namespace {

constexpr int kPhotoW = 4000, kPhotoH = 3000;

// A random document quad inside a w x h photo: the document fills 45..75 % of the width at its aspect, moved,
// tilted up to 6 degrees and seen slightly in perspective. TL, TR, BR, BL.
std::vector<cv::Point2f> RandomQuad(int w, int h, double aspect, std::mt19937& rng)
{
    std::uniform_real_distribution<double> fill(0.45, 0.75), shift(-0.08, 0.08), tilt(-6, 6), persp(-0.02, 0.02);
    double dw = fill(rng) * w, dh = dw / aspect;
    if (dh > 0.8 * h) {
        dh = 0.8 * h;
        dw = dh * aspect;
    }
    const double cx = w / 2.0 + shift(rng) * w, cy = h / 2.0 + shift(rng) * h, a = tilt(rng) * M_PI / 180;
    std::vector<cv::Point2f> quad;
    const double px[4] = {-0.5, 0.5, 0.5, -0.5}, py[4] = {-0.5, -0.5, 0.5, 0.5};
    for (int i = 0; i < 4; ++i) {
        const double x = px[i] * dw * (1 + persp(rng)), y = py[i] * dh * (1 + persp(rng));
        quad.emplace_back(float(cx + x * std::cos(a) - y * std::sin(a)), float(cy + x * std::sin(a) + y * std::cos(a)));
    }
    return quad;
}

bool Within(const int x[4], const int y[4], const cv::Point2f truth[4], const cv::Mat& photo)
{
    const double limit = 0.015 * std::hypot(photo.cols, photo.rows);
    for (int i = 0; i < 4; ++i)
        if (std::hypot(x[i] - truth[i].x, y[i] - truth[i].y) > limit)
            return false;
    return true;
}

// The reference pipeline: the photo scaled to about two megapixels, LSD, and the photo rectified to the output.
void Reference(const cv::Mat& photo, const std::vector<cv::Point2f>& quad, int outW, int outH)
{
    cv::Mat grey, small, out;
    cv::cvtColor(photo, grey, cv::COLOR_BGR2GRAY);
    const double s = std::sqrt(2.0e6 / photo.total());
    cv::resize(grey, small, {}, s, s, cv::INTER_AREA);
    std::vector<cv::Vec4f> segs;
    cv::createLineSegmentDetector()->detect(small, segs);
    const std::vector<cv::Point2f> dst{{0, 0}, {float(outW), 0}, {float(outW), float(outH)}, {0, float(outH)}};
    cv::warpPerspective(photo, out, cv::getPerspectiveTransform(quad, dst), {outW, outH});
    benchmark::DoNotOptimize(out.data);
    benchmark::DoNotOptimize(segs.data());
}

struct Scene
{
    cv::Mat photo;
    std::vector<cv::Point2f> quad;
    DocPhoto doc;
};

Scene PassportScene(int w, int h, std::mt19937& rng)
{
    Scene s;
    s.quad = RandomQuad(w, h, 125.0 / 88.0, rng);
    const double k = std::hypot(s.quad[1].x - s.quad[0].x, s.quad[1].y - s.quad[0].y) / 125.0;
    s.doc = PlacePage(DrawPassportPage(k, false), w, h, s.quad, rng);
    s.photo = s.doc.photo;
    return s;
}

Scene PageScene(int w, int h, double aspect, int pageW, std::mt19937& rng, bool whiteOnDark = false)
{
    Scene s;
    s.quad = RandomQuad(w, h, aspect, rng);
    s.doc = PlacePage(DrawPage(pageW, static_cast<int>(pageW / aspect), whiteOnDark, rng), w, h, s.quad, rng, 24,
                      whiteOnDark);
    s.photo = s.doc.photo;
    return s;
}

// One cropping path of a fresh cropper over the LSD line seam and the drawn-orientation judge.
template <class Run> void TimePath(benchmark::State& state, const cv::Mat& scene, Run run)
{
    CRawImage photo = matimage::FromMat(scene);
    LsdLines lines;
    for (auto _ : state) {
        BoxJudge::Reset(false);
        CCloudGeneral cg;
        cg.m_makeJudge = BoxJudges();
        cg.m_pLineSource = &lines;
        std::vector<CRawImage> out;
        benchmark::DoNotOptimize(run(cg, out, photo));
    }
}

void BM_Passport(benchmark::State& state)
{
    std::mt19937 rng(1);
    TimePath(state, PassportScene(kPhotoW, kPhotoH, rng).photo,
             [](CCloudGeneral& cg, std::vector<CRawImage>& out, CRawImage& photo) {
                 return cg.ProcessPassport(out, photo, 13, 620, 880);
             });
}

void BM_PassportReference(benchmark::State& state)
{
    std::mt19937 rng(1);
    Scene s = PassportScene(kPhotoW, kPhotoH, rng);
    for (auto _ : state)
        Reference(s.photo, s.quad, 880, 620);
}

void BM_GeneralPage(benchmark::State& state)
{
    std::mt19937 rng(2);
    TimePath(state, PageScene(kPhotoW, kPhotoH, 0.707, 1400, rng).photo,
             [](CCloudGeneral& cg, std::vector<CRawImage>& out, CRawImage& photo) {
                 return cg.ProcessGeneral(out, photo, 99, 1000, 707);
             });
}

void BM_GeneralPageReference(benchmark::State& state)
{
    std::mt19937 rng(2);
    Scene s = PageScene(kPhotoW, kPhotoH, 0.707, 1400, rng);
    for (auto _ : state)
        Reference(s.photo, s.quad, 707, 1000);
}

Invoice BigInvoice(int type, int direction, std::mt19937& rng)
{
    // About 12 megapixels once set on its margin.
    return DrawInvoice(type, direction, type == 1 ? 1.55 : 1.36, rng);
}

void BM_Invoice(benchmark::State& state)
{
    std::mt19937 rng(3);
    const Invoice inv = BigInvoice(1, 0, rng);
    CRawImage photo = matimage::FromMat(inv.photo);
    state.counters["megapixels"] = inv.photo.total() / 1e6;
    for (auto _ : state) {
        CloudVAT vat(BoxJudges());
        int x[4], y[4];
        benchmark::DoNotOptimize(vat.Process(photo, 1, x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3]));
    }
}

void BM_InvoiceReference(benchmark::State& state)
{
    std::mt19937 rng(3);
    const Invoice inv = BigInvoice(1, 0, rng);
    const std::vector<cv::Point2f> quad{inv.page[0], inv.page[1], inv.page[3], inv.page[2]};
    for (auto _ : state)
        Reference(inv.photo, quad, 1280, 720);
}

// ---- shares over generated sets ---------------------------------------------------------------------------------

constexpr int kSetSize = 200;
constexpr int kSetW = 1600, kSetH = 1200;

// Photo corners of the corner-point entries (business card or general document) against the truth.
void BM_ShareCorners(benchmark::State& state)
{
    const bool businessCard = state.range(0) == 1;
    LsdLines lines;
    int within = 0;
    for (auto _ : state) {
        std::mt19937 rng(businessCard ? 10 : 11);
        within = 0;
        for (int i = 0; i < kSetSize; ++i) {
            const int turn = i % 4;
            const bool dark = businessCard && i % 3 == 0;
            Scene s = businessCard ? PageScene(kSetW, kSetH, 1.65, 900, rng, dark)
                                   : PageScene(kSetW, kSetH, i % 2 ? 1.414 : 0.707, 900, rng);
            const DocPhoto d = TurnPhoto(s.doc, turn);
            BoxJudge::Reset(turn >= 2);
            CCloudGeneral cg;
            cg.m_makeJudge = BoxJudges();
            cg.m_pLineSource = &lines;
            CRawImage photo = matimage::FromMat(d.photo);
            int x[4], y[4];
            bool upright = false;
            float skew = 0;
            const int r = businessCard
                              ? cg.BCProcess(photo, 7, upright, skew, x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3])
                              : cg.HCPProcess(photo, 99, x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3]);
            within += r >= 0 && Within(x, y, d.corners, d.photo) ? 1 : 0;
        }
    }
    state.counters["within"] = double(within) / kSetSize;
}

// The cropping paths: a result counts when it matches the document rectified from the truth (mean grey difference
// below 30); "uncut" counts photos returned whole although the four borders showed.
void BM_ShareCrops(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0)); // 0 passport, 1 A4 page, 2 travel permit
    LsdLines lines;
    int good = 0, uncut = 0;
    for (auto _ : state) {
        std::mt19937 rng(20 + kind);
        good = uncut = 0;
        for (int i = 0; i < kSetSize; ++i) {
            const int turn = kind == 0 ? (i % 2) * 2 : (kind == 1 ? i % 4 : (i % 2) * 2);
            cv::Mat page;
            Scene s;
            int outW, outH;
            if (kind == 0) {
                s = PassportScene(kSetW, kSetH, rng);
                outW = 880, outH = 620;
            } else {
                const double aspect = kind == 1 ? 0.707 : 1.585;
                s = PageScene(kSetW, kSetH, aspect, 900, rng);
                outW = kind == 1 ? 707 : 856, outH = kind == 1 ? 1000 : 540;
            }
            const DocPhoto d = TurnPhoto(s.doc, turn);
            BoxJudge::Reset(turn >= 2);
            CCloudGeneral cg;
            cg.m_makeJudge = BoxJudges();
            cg.m_pLineSource = &lines;
            CRawImage photo = matimage::FromMat(d.photo);
            std::vector<CRawImage> out;
            const int type = kind == 0 ? 13 : (kind == 1 ? 99 : 14);
            const int r = kind == 0 ? cg.ProcessPassport(out, photo, type, outH, outW)
                                    : cg.ProcessGeneral(out, photo, type, outH, outW);
            if (r != type || out.size() != 1)
                continue;
            // The truth crop from the source photo.
            const std::vector<cv::Point2f> src{d.corners[0], d.corners[1], d.corners[3], d.corners[2]};
            const std::vector<cv::Point2f> dst{{0, 0}, {float(outW), 0}, {float(outW), float(outH)}, {0, float(outH)}};
            cv::Mat truth, got = matimage::ToMat(out[0]);
            if (got.cols != outW || got.rows != outH) {
                uncut += !cg.m_bPointDone ? 1 : 0;
                cv::resize(got, got, {outW, outH});
            }
            cv::warpPerspective(d.photo, truth, cv::getPerspectiveTransform(src, dst), {outW, outH});
            if (got.channels() == 1)
                cv::cvtColor(truth, truth, cv::COLOR_BGR2GRAY);
            good += cv::norm(got, truth, cv::NORM_L1) / (double(got.total()) * got.channels()) < 30 ? 1 : 0;
        }
    }
    state.counters["within"] = double(good) / kSetSize;
    state.counters["uncut"] = double(uncut) / kSetSize;
}

void BM_ShareInvoices(benchmark::State& state)
{
    int within = 0;
    for (auto _ : state) {
        std::mt19937 rng(30);
        within = 0;
        for (int i = 0; i < kSetSize; ++i) {
            const int type = i % 2 ? 4 : 1, direction = (i / 2) % 4;
            std::uniform_real_distribution<double> k(0.45, 0.6);
            const Invoice inv = DrawInvoice(type, direction, k(rng), rng);
            BoxJudge::Reset(direction >= 2, false);
            CloudVAT vat(BoxJudges());
            CRawImage photo = matimage::FromMat(inv.photo);
            int x[4], y[4];
            const int r = vat.Process(photo, type, x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3]);
            within += r == type && Within(x, y, inv.page, inv.photo) ? 1 : 0;
        }
    }
    state.counters["within"] = double(within) / kSetSize;
}

// OpenCV on one thread, as ours runs.
const bool kOneThread = [] {
    cv::setNumThreads(1);
    return true;
}();

} // namespace

BENCHMARK(BM_Passport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassportReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeneralPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeneralPageReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Invoice)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InvoiceReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShareCorners)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ShareCrops)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ShareInvoices)->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
