// The video-stream corner search on generated 1280 x 720 frames with the region of interest off the card's box by
// up to 5 %: kind 0 with its side check over the service's frame-line detector (the "QZ" run), the same search
// over scripted side lines (the search's own share), and OpenCV's segment detector on the same ROI as the
// reference's share of the line search. Accuracy runs generated frames of every kind once and reports, as
// counters, the share of frames found with every corner within 1.5 % of the frame diagonal, the share with the
// right side (kind 0) and direction, and false detections on frames without a card. Recognition reads the build's
// dictionaries when it made them, else the card tests' glyph recogniser.
#include "VideoStreamFixtures.h"
#include "cardcrop/ConfirmIDCardCorners.h"
#include "cardcrop/ServiceSources.h"

#include <benchmark/benchmark.h>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <filesystem>
#include <string>

namespace {

bool UseDictionaries()
{
    const std::string dir = std::string(IDCARD_BINARY_DIR) + "/engine/";
    if (!std::filesystem::exists(dir + "dravo_sid.lib")) {
        cardtest::GlyphRecogniser::Install();
        return false;
    }
    cardtest::GlyphRecogniser::Restore();
    const std::wstring wide(dir.begin(), dir.end());
    CIPRecog::SetEngineDirectory(wide.c_str());
    return true;
}

void Search(benchmark::State& state, bool scripted)
{
    const bool dictionaries = UseDictionaries();
    const cardtest::RoiFrame f = cardtest::MakeRoiFrame(cardgen::CardKind::kIDFront, 0, 3);
    CQZLineSource qz;
    cardtest::FakeEdgeSource script;
    script.edges = cardtest::EdgesOf(cardtest::Rounded(f.truth.corners));
    CLayModeSource layMode;
    int found = 0, frames = 0, count = 0;
    for (auto _ : state) {
        CRawImage frame = f.frame;
        CConfirmIDCardCorners finder;
        finder.SetLineSource(scripted ? static_cast<IFrameLineSource*>(&script) : &qz);
        finder.SetLayModeJudge(&layMode);
        finder.SetDetectLineCounter(&count);
        const int r = finder.VsFindCorners(frame, f.roi, false, 0, 4);
        found += r == 4 ? 1 : 0;
        ++frames;
        benchmark::DoNotOptimize(r);
    }
    state.counters["found"] = benchmark::Counter(frames ? 100.0 * found / frames : 0);
    state.counters["dictionaries"] = dictionaries ? 1 : 0;
    state.SetItemsProcessed(state.iterations());
}

void BM_VsFindCorners_Kind0_QZLines(benchmark::State& s)
{
    Search(s, false);
}
void BM_VsFindCorners_Kind0_ScriptedLines(benchmark::State& s)
{
    Search(s, true);
}

// The reference's share: OpenCV's segment detector on the ROI grown by an eighth.
void BM_OpenCvLsdOnRoi(benchmark::State& state)
{
    const cardtest::RoiFrame f = cardtest::MakeRoiFrame(cardgen::CardKind::kIDFront, 0, 3);
    const cv::Mat grey = matimage::ToMat(f.frame);
    const int ew = (f.roi.right - f.roi.left) / 8, eh = (f.roi.bottom - f.roi.top) / 8;
    const cv::Rect band = cv::Rect(f.roi.left - ew, f.roi.top - eh, f.roi.right - f.roi.left + 2 * ew,
                                   f.roi.bottom - f.roi.top + 2 * eh) &
                          cv::Rect(0, 0, grey.cols, grey.rows);
    auto lsd = cv::createLineSegmentDetector(cv::LSD_REFINE_STD);
    for (auto _ : state) {
        std::vector<cv::Vec4f> segments;
        lsd->detect(grey(band), segments);
        benchmark::DoNotOptimize(segments.data());
    }
    state.SetItemsProcessed(state.iterations());
}

struct KindCase
{
    cardgen::CardKind card;
    int kind;
    int side; // the side request of kind 0
    int code; // the success code
};

// Frames of one kind, half of them half-turned (kinds 0, 1, 3), with the detect-180 flag on for kinds other than
// 0 and 2; frames without a card (the card pasted at no size) count false detections.
void Accuracy(benchmark::State& state, const KindCase& c)
{
    const bool dictionaries = UseDictionaries();
    // The recogniser's sub type as the service sets it for the kind.
    CIPRecog().SetType(c.kind == 0 ? 18 : c.kind == 2 ? 12 : c.kind == 6 ? 17 : 7);
    constexpr uint32_t kFrames = 40;
    int found = 0, corners = 0, direction = 0, falses = 0, count = 0;
    CQZLineSource qz;
    CLayModeSource layMode;
    for (auto _ : state) {
        found = corners = direction = falses = 0;
        for (uint32_t seed = 1; seed <= kFrames; ++seed) {
            const bool turnable = c.kind == 0 || c.kind == 1 || c.kind == 3;
            const int turns = turnable && (seed % 2 == 0) ? 2 : 0;
            const cardtest::RoiFrame f = cardtest::MakeRoiFrame(c.card, turns, seed);
            CRawImage frame = f.frame;
            CConfirmIDCardCorners finder;
            finder.SetLineSource(&qz);
            finder.SetLayModeJudge(&layMode);
            finder.SetDetectLineCounter(&count);
            const int r = finder.VsFindCorners(frame, f.roi, c.kind != 0 && c.kind != 2, c.kind, c.side);
            if (r == c.code) {
                ++found;
                std::vector<tagPOINT> pts;
                finder.GetFourCorners(pts);
                corners += cardtest::CornerError(pts, f.truth.corners, f.size) < 0.015 ? 1 : 0;
                direction += finder.m_nDirection == (c.kind == 2 ? 0 : turns) ? 1 : 0;
            }
            // The same frame with the card replaced by background.
            cv::Mat empty = matimage::ToMat(f.frame).clone();
            cv::Mat noise(empty.size(), CV_8UC1);
            cv::randu(noise, 90, 140);
            cv::GaussianBlur(noise, empty, cv::Size(0, 0), 3.0);
            CRawImage blank = matimage::FromMat(empty);
            CConfirmIDCardCorners other;
            other.SetLineSource(&qz);
            other.SetLayModeJudge(&layMode);
            other.SetDetectLineCounter(&count);
            falses += other.VsFindCorners(blank, f.roi, c.kind != 0 && c.kind != 2, c.kind, c.side) >= 0 ? 1 : 0;
        }
    }
    state.counters["found%"] = 100.0 * found / kFrames;
    state.counters["corners%"] = 100.0 * corners / kFrames;
    state.counters["direction%"] = 100.0 * direction / kFrames;
    state.counters["false"] = falses;
    state.counters["dictionaries"] = dictionaries ? 1 : 0;
}

void BM_Accuracy_Kind0_Front(benchmark::State& s)
{
    Accuracy(s, {cardgen::CardKind::kIDFront, 0, 4, 4});
}
void BM_Accuracy_Kind0_Back(benchmark::State& s)
{
    Accuracy(s, {cardgen::CardKind::kIDBack, 0, 0, 5});
}
void BM_Accuracy_Kind1(benchmark::State& s)
{
    Accuracy(s, {cardgen::CardKind::kLatinCard, 1, 0, 1});
}
void BM_Accuracy_Kind2(benchmark::State& s)
{
    Accuracy(s, {cardgen::CardKind::kBusinessCard, 2, 0, 2});
}
void BM_Accuracy_Kind3(benchmark::State& s)
{
    Accuracy(s, {cardgen::CardKind::kLatinCard, 3, 0, 3});
}
void BM_Accuracy_Kind6(benchmark::State& s)
{
    Accuracy(s, {cardgen::CardKind::kLicence, 6, 0, 6});
}

// OpenCV on one thread, as ours runs.
const bool kOneThread = [] {
    cv::setNumThreads(1);
    return true;
}();

} // namespace

BENCHMARK(BM_VsFindCorners_Kind0_QZLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VsFindCorners_Kind0_ScriptedLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCvLsdOnRoi)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Accuracy_Kind0_Front)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Accuracy_Kind0_Back)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Accuracy_Kind1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Accuracy_Kind2)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Accuracy_Kind3)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Accuracy_Kind6)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
