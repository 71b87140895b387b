// The identity-card path of the multi-document cropper on generated photos: the whole ProcessAll on a
// 12-megapixel photo of a front and a back side by side, beside the service's image-list entry on the same photo,
// and each of its stages alone; the scaling and
// rectification stages beside OpenCV's resize and warpPerspective; and, as counters over a few hundred photos
// (fronts, backs, pairs side by side and stacked, strong tilts, and other cards that must be refused), the share of
// cards whose corners lie within 1.5 % of the card's diagonal and the share of non-card photos left without a crop.
// The glyph recogniser of the card tests stands in for the engine's character dictionaries.
// MULTIDOC_BENCH_VERBOSE=1 names every card outside the limit and every photo with a card missing.
#include "multidoc/CloudGeneral.h"

#include "CardFixtures.h"
#include "MatImage.h"
#include "PhotoOracle.h"
#include "service/IPExports.h"
#include "service/ImageProcess.h"
#include "service/ImageProcessBindings.h"

#include <benchmark/benchmark.h>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

constexpr int kOutW = 856;
constexpr int kOutH = 540;

cardgen::Placement At(cv::Size frame, double share, double angle, double dx, double dy, int turns = 0)
{
    cardgen::Placement p;
    p.frame = frame;
    p.cardWidthShare = share;
    p.angleDegrees = angle;
    p.quarterTurns = turns;
    p.centreShift = {dx, dy};
    return p;
}

// A front and a back side by side on a 4000 x 3000 photo.
const cardgen::Photo& TwelveMegapixels()
{
    static const cardgen::Photo photo = [] {
        std::mt19937 rng(21);
        const cv::Size frame{4000, 3000};
        cardgen::Degrade d;
        d.noiseSigma = 3;
        d.jpegQuality = 90;
        return cardgen::MakePhoto({cardgen::RenderCard({cardgen::CardKind::kIDFront, false, 1}),
                                   cardgen::RenderCard({cardgen::CardKind::kIDBack, false, 2})},
                                  {At(frame, 0.4, 3, -960, 0), At(frame, 0.4, -2, 960, 0)}, d, rng);
    }();
    return photo;
}

struct Recogniser
{
    Recogniser() { cardtest::GlyphRecogniser::Install(); }
    ~Recogniser() { cardtest::GlyphRecogniser::Restore(); }
};

void BM_ProcessAllIDCard(benchmark::State& state)
{
    Recogniser recogniser;
    CRawImage image = matimage::FromMat(TwelveMegapixels().bgr);
    int crops = 0;
    for (auto _ : state) {
        CIPCloudGeneralBinding binding;
        std::vector<CRawImage> out;
        benchmark::DoNotOptimize(binding.ProcessAll(out, image, 0, kOutH, kOutW));
        crops = static_cast<int>(out.size());
    }
    state.counters["crops"] = crops;
}
BENCHMARK(BM_ProcessAllIDCard)->Unit(benchmark::kMillisecond);

// The same photo through the flat image-list entry on the global service and its bound croppers: the cropper's
// time plus the entry's checks and recogniser set-up (and the identity-card cropper when the first finds nothing).
void BM_PTFindFourCornersIDCard_Flat(benchmark::State& state)
{
    Recogniser recogniser;
    m_gImageProcess.m_finders = CImageProcess::BoundFinders();
    CRawImage image = matimage::FromMat(TwelveMegapixels().bgr);
    int result = 0;
    for (auto _ : state) {
        std::vector<CRawImage> out;
        result = IPPTFindFourCorners(out, &image, 0, kOutW, kOutH);
        benchmark::DoNotOptimize(result);
    }
    state.counters["crops"] = result;
}
BENCHMARK(BM_PTFindFourCornersIDCard_Flat)->Unit(benchmark::kMillisecond);

// The path's stages one by one over the same photo: each run repeats the stages before it untimed.
enum Stage { kPrepare, kWorkImages, kOrientation, kSkew, kRectangles, kCards, kSideCheck, kStages };

void BM_IDCardStage(benchmark::State& state)
{
    Recogniser recogniser;
    const int stage = static_cast<int>(state.range(0));
    CRawImage image = matimage::FromMat(TwelveMegapixels().bgr);
    for (auto _ : state) {
        state.PauseTiming();
        CIPCloudGeneralBinding binding;
        CCloudGeneral& cg = binding.Cropper();
        CRawImage grey, binary;
        std::vector<tagRECT> rects;
        std::vector<CRawImage> out;
        bool single = true;
        // The path borrows the caller's photo as its source; the copy here stands in for that and is not timed.
        cg.ResetTemporary();
        cg.m_imgSource = image;
        for (int s = 0; s <= stage; ++s) {
            if (s == stage)
                state.ResumeTiming();
            switch (s) {
            case kPrepare: {
                cg.m_nDstWidth = kOutW;
                cg.m_nDstHeight = kOutH;
                bool scaled = false;
                cg.PreProcessFrom(cg.m_imgSource, scaled, cg.m_fScale, false);
                break;
            }
            case kWorkImages:
                cg.GetGrayBinImg(grey, binary);
                break;
            case kOrientation:
                cg.m_nRotate = cg.m_pServices->CheckDirect2017(grey, binary, true, 18);
                break;
            case kSkew:
                if (cg.GetAngleIDCard(grey, binary)) {
                    cg.m_bDeskewed = true;
                    grey.RotateEx(nullptr, 0, cg.m_fAngle, 1, 0, 1);
                    binary.RotateEx(nullptr, 0, cg.m_fAngle, 1, 0, 1);
                    cg.m_imgSource.RotateEx(nullptr, 0, cg.m_fAngle, 1, 0, 1);
                }
                cg.m_imgWork = grey;
                cg.m_nWorkWidth = grey.m_nWidth;
                cg.m_nWorkHeight = grey.m_nHeight;
                break;
            case kRectangles:
                cg.GetIDCardRectFast(grey, binary, single, rects);
                break;
            case kCards:
                cg.GetIDCardDstRcFast(out, grey, rects, 0);
                break;
            case kSideCheck:
                cg.RescaleToOutputWidth(out);
                cg.IDCardExcluDst(out, 0);
                break;
            }
        }
        state.PauseTiming();
        benchmark::DoNotOptimize(out.size());
        state.ResumeTiming();
    }
    static const char* const kNames[kStages] = {"prepare",    "work images", "orientation", "skew",
                                                "rectangles", "cards",       "side check"};
    state.SetLabel(kNames[stage]);
}
BENCHMARK(BM_IDCardStage)->DenseRange(0, kStages - 1)->Unit(benchmark::kMillisecond);

// Scaling a colour 12-megapixel photo into the grey work image: the cropper's band (0.25) against OpenCV.
void BM_WorkImage_Ours(benchmark::State& state)
{
    const CRawImage image = matimage::FromMat(TwelveMegapixels().bgr);
    for (auto _ : state) {
        CCloudGeneral cg;
        cg.m_imgWork = image;
        bool scaled = false;
        float scale = 1.0f;
        cg.PreProcess(scaled, scale);
        benchmark::DoNotOptimize(cg.m_imgWork.Bits());
    }
}
BENCHMARK(BM_WorkImage_Ours)->Unit(benchmark::kMillisecond);

void BM_WorkImage_OpenCV(benchmark::State& state)
{
    const cv::Mat& bgr = TwelveMegapixels().bgr;
    for (auto _ : state) {
        cv::Mat copy = bgr.clone(), grey, small;
        cv::cvtColor(copy, grey, cv::COLOR_BGR2GRAY);
        cv::resize(grey, small, cv::Size(), 0.25, 0.25, cv::INTER_LINEAR);
        benchmark::DoNotOptimize(small.data);
    }
}
BENCHMARK(BM_WorkImage_OpenCV)->Unit(benchmark::kMillisecond);

// Rectifying both cards from the full-resolution colour photo by their true corners.
void BM_RectifyTwoCards_Ours(benchmark::State& state)
{
    CRawImage image = matimage::FromMat(TwelveMegapixels().bgr);
    for (auto _ : state) {
        for (const cardgen::FrameTruth& t : TwelveMegapixels().cards) {
            const auto c = mdtest::OwnCorners(t);
            CRawImage card;
            image.PerspectiveTransform(&card, int(c[0].x), int(c[0].y), int(c[1].x), int(c[1].y), int(c[2].x),
                                       int(c[2].y), int(c[3].x), int(c[3].y), kOutW, kOutH);
            benchmark::DoNotOptimize(card.Bits());
        }
    }
}
BENCHMARK(BM_RectifyTwoCards_Ours)->Unit(benchmark::kMillisecond);

void BM_RectifyTwoCards_OpenCV(benchmark::State& state)
{
    const cv::Mat& bgr = TwelveMegapixels().bgr;
    for (auto _ : state) {
        for (const cardgen::FrameTruth& t : TwelveMegapixels().cards) {
            cv::Mat card;
            cv::warpPerspective(bgr, card, mdtest::FaceToPhoto(t, {kOutW, kOutH}), cv::Size(kOutW, kOutH),
                                cv::INTER_LINEAR | cv::WARP_INVERSE_MAP);
            benchmark::DoNotOptimize(card.data);
        }
    }
}
BENCHMARK(BM_RectifyTwoCards_OpenCV)->Unit(benchmark::kMillisecond);

// The photo kinds of the measure.
enum class Kind { kFront, kBack, kBeside, kStacked, kStrongTilt, kOtherCard };

cardgen::Photo MakeSample(Kind kind, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> tilt(-8.0, 8.0), strong(12.0, 19.5), share(0.42, 0.6), shift(-60, 60);
    std::uniform_int_distribution<int> quality(75, 95), sign(0, 1);
    const cv::Size frame{2000, 1500};
    cardgen::Degrade d;
    d.noiseSigma = 2 + seed % 4;
    d.jpegQuality = quality(rng);
    d.strayEdges = static_cast<int>(seed % 3);
    using cardgen::CardKind;
    auto render = [seed](CardKind k, uint32_t extra) { return cardgen::RenderCard({k, false, seed * 7 + extra}); };
    switch (kind) {
    case Kind::kFront:
        return cardgen::MakePhoto({render(CardKind::kIDFront, 0)},
                                  {At(frame, share(rng), tilt(rng), shift(rng), shift(rng))}, d, rng);
    case Kind::kBack:
        return cardgen::MakePhoto({render(CardKind::kIDBack, 0)},
                                  {At(frame, share(rng), tilt(rng), shift(rng), shift(rng))}, d, rng);
    case Kind::kBeside: {
        const bool frontLeft = sign(rng) == 1;
        return cardgen::MakePhoto(
            {render(frontLeft ? CardKind::kIDFront : CardKind::kIDBack, 0),
             render(frontLeft ? CardKind::kIDBack : CardKind::kIDFront, 1)},
            {At(frame, 0.4, tilt(rng) / 2, -480, shift(rng)), At(frame, 0.4, tilt(rng) / 2, 480, shift(rng))}, d, rng);
    }
    case Kind::kStacked:
        return cardgen::MakePhoto(
            {render(CardKind::kIDFront, 0), render(CardKind::kIDBack, 1)},
            {At(frame, 0.35, tilt(rng) / 2, shift(rng), -360), At(frame, 0.35, tilt(rng) / 2, shift(rng), 360)}, d,
            rng);
    case Kind::kStrongTilt:
        return cardgen::MakePhoto({render(CardKind::kIDFront, 0)},
                                  {At(frame, 0.45, (sign(rng) ? 1 : -1) * strong(rng), shift(rng), shift(rng))}, d,
                                  rng);
    case Kind::kOtherCard:
        return cardgen::MakePhoto({render(seed % 2 ? CardKind::kLicence : CardKind::kBusinessCard, 0)},
                                  {At(frame, share(rng), tilt(rng), shift(rng), shift(rng))}, d, rng);
    }
    return {};
}

// Cards with every corner within 1.5 % of their diagonal (front first, back second, as the path orders them),
// crops beyond the cards of the photo, and for other cards the photos left without any crop.
void CornerShare(benchmark::State& state, Kind kind)
{
    Recogniser recogniser;
    const int photos = 60;
    int cards = 0, within = 0, extra = 0, refused = 0;
    for (auto _ : state) {
        cards = within = extra = refused = 0;
        for (int i = 0; i < photos; ++i) {
            const cardgen::Photo photo = MakeSample(kind, 5000 + static_cast<uint32_t>(i));
            CRawImage image = matimage::FromMat(photo.bgr);
            CIPCloudGeneralBinding binding;
            std::vector<CRawImage> out;
            const int r = binding.ProcessAll(out, image, 0, kOutH, kOutW);
            if (kind == Kind::kOtherCard) {
                refused += out.empty() ? 1 : 0;
                continue;
            }
            std::vector<const cardgen::FrameTruth*> truth;
            for (int side : {4, 5})
                for (const cardgen::FrameTruth& t : photo.cards)
                    if (t.side == side)
                        truth.push_back(&t);
            cards += static_cast<int>(truth.size());
            if (r != 0)
                continue;
            extra += out.size() > truth.size() ? static_cast<int>(out.size() - truth.size()) : 0;
            for (size_t k = 0; k < truth.size() && k < out.size(); ++k) {
                const double e = mdtest::CornerError(mdtest::CropGrey(out[k]), photo.grey, *truth[k]);
                within += e <= 0.015 ? 1 : 0;
                if (e > 0.015 && std::getenv("MULTIDOC_BENCH_VERBOSE"))
                    std::fprintf(stderr, "kind %d photo %d card %zu: corner error %.4f\n", static_cast<int>(kind), i, k,
                                 e);
            }
            if (out.size() < truth.size() && std::getenv("MULTIDOC_BENCH_VERBOSE"))
                std::fprintf(stderr, "kind %d photo %d: %zu of %zu cards, result %d\n", static_cast<int>(kind), i,
                             out.size(), truth.size(), r);
        }
    }
    if (kind == Kind::kOtherCard) {
        state.counters["photos"] = photos;
        state.counters["refused%"] = 100.0 * refused / photos;
        return;
    }
    state.counters["cards"] = cards;
    state.counters["within1.5%"] = cards ? 100.0 * within / cards : 0;
    state.counters["extraCrops"] = extra;
}

BENCHMARK_CAPTURE(CornerShare, Front, Kind::kFront)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(CornerShare, Back, Kind::kBack)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(CornerShare, Beside, Kind::kBeside)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(CornerShare, Stacked, Kind::kStacked)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(CornerShare, StrongTilt, Kind::kStrongTilt)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(CornerShare, OtherCard, Kind::kOtherCard)->Iterations(1)->Unit(benchmark::kSecond);

// OpenCV on one thread, as ours runs.
const bool kOneThread = [] {
    cv::setNumThreads(1);
    return true;
}();

} // namespace

BENCHMARK_MAIN();
