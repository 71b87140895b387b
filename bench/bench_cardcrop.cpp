// The real-time card corner search and the side-line checks on generated 1280 x 720 NV21 frames, beside OpenCV's
// segment detector (the stand-in frame-line source) on the same frames. CornerAccuracy runs generated frame pairs
// of every card type through the search and reports, as counters, how many frames were accepted, how many of
// those had every corner within 1.5 % of the frame diagonal, wrong sides, wrong directions and false accepts on
// frames without a card; Jitter reports how often a card whose outline moves by a few pixels is accepted.
#include "CardFixtures.h"
#include "cardcrop/ConfirmIDCardCorners.h"
#include "cardcrop/ConfirmSideByID.h"
#include "cardcrop/DetectRegionValid.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct Sample
{
    cardgen::Frame frame;
    CRawImage grey; // the Y plane of the NV21 frame
    cardgen::CardKind kind;
};

Sample MakeSample(cardgen::CardKind kind, uint32_t seed, int turns, bool card = true, bool level = false)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> angle(-5, 5), shift(-40, 40), share(0.55, 0.7);
    cardgen::Placement p;
    p.angleDegrees = level ? 0.0 : angle(rng);
    p.centreShift = {shift(rng), shift(rng)};
    p.cardWidthShare = share(rng);
    p.quarterTurns = turns;
    p.tilt = level ? 0.0 : 0.03;
    cardgen::Degrade d;
    d.blurSigma = 0.7;
    d.noiseSigma = 3;
    d.lighting = 0.2;
    d.jpegQuality = 85;
    d.nv21 = true;
    d.strayEdges = 3;
    cardgen::Card c = cardgen::RenderCard({kind, kind == cardgen::CardKind::kBusinessCard && (seed & 1), seed});
    if (!card)
        c.canvas.setTo(cv::Scalar(0)); // pasted with zero coverage below
    Sample s{card ? cardgen::MakeFrame(c, p, d, rng) : cardgen::Frame{}, CRawImage(), kind};
    if (!card) {
        cardgen::Placement none = p;
        none.cardWidthShare = 1e-6;
        s.frame = cardgen::MakeFrame(c, none, d, rng);
    }
    s.grey = matimage::FromMat(s.frame.grey);
    return s;
}

bool UseDictionaries()
{
    const std::string dir = std::string(IDCARD_BINARY_DIR) + "/engine/";
    if (!std::filesystem::exists(dir + "dravo_sid.lib"))
        return false;
    const std::wstring wide(dir.begin(), dir.end());
    CIPRecog::SetEngineDirectory(wide.c_str());
    // The orientation judges read with the platform's sub type: 12 on the business-card platform.
    CIPRecog::SetPlatform(1);
    return true;
}

int TypeOf(cardgen::CardKind kind)
{
    switch (kind) {
    case cardgen::CardKind::kIDFront:
    case cardgen::CardKind::kIDBack:
        return 0;
    case cardgen::CardKind::kLicence:
        return 6;
    case cardgen::CardKind::kBusinessCard:
        return 2;
    case cardgen::CardKind::kInnerFrame:
        return 8;
    default:
        return 1;
    }
}

// One frame pair through the search with a fresh record: the second frame's answer.
int SearchPair(IFrameLineSource& lines, CRawImage& grey, int type, CConfirmIDCardCorners& last)
{
    COutlineRecord record;
    for (int i = 0; i < 2; ++i) {
        CConfirmIDCardCorners finder;
        finder.SetOutlineRecord(&record);
        finder.SetLineSource(&lines);
        const int r = finder.RTFindCorners(grey, type, 0, type == 1);
        if (i == 1) {
            last.m_vecCorners = finder.m_vecCorners;
            last.m_nDirection = finder.m_nDirection;
            return r;
        }
    }
    return 0;
}

void RTFindCornersFrame(benchmark::State& state, int type, bool scripted)
{
    const bool dictionaries = UseDictionaries();
    Sample s = MakeSample(type == 0 ? cardgen::CardKind::kIDFront : cardgen::CardKind::kLatinCard, 3, 0);
    cardtest::FakeLineSource script;
    script.lines = cardtest::LinesOf(cardtest::Rounded(s.frame.truth.corners));
    cardtest::CvLineSource opencv;
    IFrameLineSource& lines = scripted ? static_cast<IFrameLineSource&>(script) : opencv;
    COutlineRecord record;
    int accepted = 0, frames = 0;
    for (auto _ : state) {
        // The Y plane of the NV21 frame is the grey frame.
        CRawImage grey;
        grey.Init(1280, 720, 8, 300);
        for (int y = 0; y < 720; ++y)
            std::memcpy(grey.Row(y), s.frame.nv21.data() + static_cast<size_t>(y) * 1280, 1280);
        CConfirmIDCardCorners finder;
        finder.SetOutlineRecord(&record);
        finder.SetLineSource(&lines);
        const int r = finder.RTFindCorners(grey, type, 0, false);
        accepted += (type == 5 ? r == 0 : r >= 1) ? 1 : 0;
        ++frames;
        benchmark::DoNotOptimize(r);
    }
    state.counters["accepted"] = benchmark::Counter(frames ? 100.0 * accepted / frames : 0);
    state.counters["dictionaries"] = dictionaries ? 1 : 0;
    state.SetItemsProcessed(state.iterations());
}

void BM_RTFindCorners_Type5_ScriptedLines(benchmark::State& s)
{
    RTFindCornersFrame(s, 5, true);
}
void BM_RTFindCorners_Type0_ScriptedLines(benchmark::State& s)
{
    RTFindCornersFrame(s, 0, true);
}
void BM_RTFindCorners_Type5_OpenCvLines(benchmark::State& s)
{
    RTFindCornersFrame(s, 5, false);
}
void BM_RTFindCorners_Type0_OpenCvLines(benchmark::State& s)
{
    RTFindCornersFrame(s, 0, false);
}
// The reference's share: OpenCV's segment detector alone on the half-size frame, as the stand-in source runs it.
void BM_OpenCvLsdOnly(benchmark::State& state)
{
    Sample s = MakeSample(cardgen::CardKind::kLatinCard, 3, 0);
    cv::Mat half;
    cv::resize(s.frame.grey, half, cv::Size(), 0.5, 0.5, cv::INTER_AREA);
    auto lsd = cv::createLineSegmentDetector(cv::LSD_REFINE_STD);
    for (auto _ : state) {
        std::vector<cv::Vec4f> segments;
        lsd->detect(half, segments);
        benchmark::DoNotOptimize(segments.data());
    }
}

void BM_DetectValid(benchmark::State& state)
{
    Sample s = MakeSample(cardgen::CardKind::kIDBack, 5, 0);
    const cv::Rect& r = s.frame.truth.roi;
    const tagRECT region{r.x, r.y, r.x + r.width, r.y + r.height};
    int valid = 0;
    for (auto _ : state) {
        CDetectRegionValid test;
        test.m_bRetryTop = true;
        float angle = 0;
        bool turned = false;
        valid += test.DetectValid(s.grey, region, 0, angle, turned) ? 1 : 0;
    }
    state.counters["valid"] = benchmark::Counter(100.0 * valid / std::max<int64_t>(1, state.iterations()));
}

void BM_ConfirmSide(benchmark::State& state)
{
    Sample s = MakeSample(cardgen::CardKind::kIDFront, 5, 0, true, true);
    const cv::Rect& r = s.frame.truth.roi;
    const tagRECT region{r.x, r.y, r.x + r.width, r.y + r.height};
    int confirmed = 0;
    for (auto _ : state) {
        CConfirmSideByID check;
        tagRECT card = region;
        float skew = 0;
        bool flipped = false;
        confirmed += check.ConfirmSide(s.grey, region, 8, card, skew, flipped, true) == 2 ? 1 : 0;
    }
    state.counters["confirmed"] = benchmark::Counter(100.0 * confirmed / std::max<int64_t>(1, state.iterations()));
}

// Corner accuracy and decisions over generated frame pairs of one card kind through the OpenCV line source.
void CornerAccuracy(benchmark::State& state, cardgen::CardKind kind)
{
    UseDictionaries();
    const int pairs = 40;
    std::vector<Sample> samples;
    for (int i = 0; i < pairs; ++i)
        samples.push_back(MakeSample(kind, 100 + static_cast<uint32_t>(i), i % 4));
    std::vector<Sample> empty;
    for (int i = 0; i < 10; ++i)
        empty.push_back(MakeSample(kind, 900 + static_cast<uint32_t>(i), 0, false));
    const int type = TypeOf(kind);
    int accepted = 0, within = 0, wrongSide = 0, wrongDir = 0, falseAccepts = 0;
    cardtest::CvLineSource lines;
    for (auto _ : state) {
        accepted = within = wrongSide = wrongDir = falseAccepts = 0;
        for (Sample& s : samples) {
            CConfirmIDCardCorners last;
            const int r = SearchPair(lines, s.grey, type, last);
            if (r < 1)
                continue;
            ++accepted;
            const double diagonal = std::hypot(1280.0, 720.0);
            bool ok = last.m_vecCorners.size() == 4;
            for (size_t k = 0; ok && k < 4; ++k) {
                // The inner-frame mode snaps the outline onto the inner frame line.
                const cv::Point2d& t = type == 8 ? s.frame.truth.innerCorners[k] : s.frame.truth.corners[k];
                ok = std::hypot(last.m_vecCorners[k].x - t.x, last.m_vecCorners[k].y - t.y) <= 0.015 * diagonal;
            }
            within += ok ? 1 : 0;
            if (type == 0 && r != s.frame.truth.side)
                ++wrongSide;
            if (type != 8 && last.m_nDirection != s.frame.truth.direction) {
                ++wrongDir;
                if (std::getenv("CARDCROP_BENCH_VERBOSE"))
                    std::fprintf(stderr, "kind %d seed %d: direction %d, truth %d\n", static_cast<int>(kind),
                                 static_cast<int>(&s - samples.data()), last.m_nDirection, s.frame.truth.direction);
            }
        }
        for (Sample& s : empty) {
            CConfirmIDCardCorners last;
            falseAccepts += SearchPair(lines, s.grey, type, last) >= 1 ? 1 : 0;
        }
    }
    state.counters["pairs"] = pairs;
    state.counters["accepted"] = accepted;
    state.counters["within1.5%"] = accepted ? 100.0 * within / accepted : 0;
    state.counters["wrongSide"] = wrongSide;
    state.counters["wrongDir"] = wrongDir;
    state.counters["falseAccepts"] = falseAccepts;
}

void BM_CornerAccuracy_IDFront(benchmark::State& s)
{
    CornerAccuracy(s, cardgen::CardKind::kIDFront);
}
void BM_CornerAccuracy_IDBack(benchmark::State& s)
{
    CornerAccuracy(s, cardgen::CardKind::kIDBack);
}
void BM_CornerAccuracy_Licence(benchmark::State& s)
{
    CornerAccuracy(s, cardgen::CardKind::kLicence);
}
void BM_CornerAccuracy_BusinessCard(benchmark::State& s)
{
    CornerAccuracy(s, cardgen::CardKind::kBusinessCard);
}
void BM_CornerAccuracy_InnerFrame(benchmark::State& s)
{
    CornerAccuracy(s, cardgen::CardKind::kInnerFrame);
}
void BM_CornerAccuracy_LatinCard(benchmark::State& s)
{
    CornerAccuracy(s, cardgen::CardKind::kLatinCard);
}

// A card whose outline moves by `step` px from frame to frame (scripted lines): the share of frames accepted.
void Jitter(benchmark::State& state, int step)
{
    Sample s = MakeSample(cardgen::CardKind::kLatinCard, 7, 0);
    const auto base = cardtest::Rounded(s.frame.truth.corners);
    int accepted = 0, frames = 0;
    for (auto _ : state) {
        COutlineRecord record;
        accepted = frames = 0;
        cardtest::FakeLineSource lines;
        for (int i = 0; i < 40; ++i) {
            auto c = base;
            const int dx = (i % 2) ? step : 0;
            for (tagPOINT& p : c)
                p.x += dx;
            lines.lines = cardtest::LinesOf(c);
            CConfirmIDCardCorners finder;
            finder.SetOutlineRecord(&record);
            finder.SetLineSource(&lines);
            accepted += finder.RTFindCorners(s.grey, 4, 0, false) == 0 ? 1 : 0;
            ++frames;
        }
    }
    state.counters["acceptedShare"] = frames ? 100.0 * accepted / frames : 0;
}
void BM_Jitter3px(benchmark::State& s)
{
    Jitter(s, 3);
}
void BM_Jitter25px(benchmark::State& s)
{
    Jitter(s, 25);
}

} // namespace

BENCHMARK(BM_RTFindCorners_Type5_ScriptedLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RTFindCorners_Type0_ScriptedLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RTFindCorners_Type5_OpenCvLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RTFindCorners_Type0_OpenCvLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCvLsdOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectValid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConfirmSide)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CornerAccuracy_IDFront)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CornerAccuracy_IDBack)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CornerAccuracy_Licence)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CornerAccuracy_BusinessCard)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CornerAccuracy_InnerFrame)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CornerAccuracy_LatinCard)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jitter3px)->Iterations(1);
BENCHMARK(BM_Jitter25px)->Iterations(1);
BENCHMARK_MAIN();
