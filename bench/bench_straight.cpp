// Straight-border detection on generated 1920 x 1080 frames: the whole detection (ProdDetectCardBorder, with the
// service's frame-line detector), its integral image beside OpenCV's, and StraightAccuracy, which runs generated
// frames of every route through the detection and reports as counters per route the frames found, those with every
// corner within 1.5 % of the diagonal, right directions, skews within 0.5 degrees and detections on frames without a
// document.
#include "CardFixtures.h"
#include "MatImage.h"
#include "StraightFrames.h"
#include "cardcrop/AutoCrop.h"
#include "cardcrop/ServiceSources.h"

#include <benchmark/benchmark.h>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>

namespace {

// Times card border detection and its integral image on one generated frame, and scores the
// detection on generated frames with known corners. Detect wires a line source into a fresh
// CAutoCrop, runs it and collects the outcome in a Detection. The accuracy run repeats that
// sequence itself, because some routes need a card type or another flag set. There the route
// number selects how frames are made, how the detector is set up and how a success is counted.
// Runs that detect borders install the glyph recogniser first and restore it at the end.
constexpr double kPi = 3.14159265358979323846;

// The outcome of one detection. v holds four corners as x, y pairs, the first two being the ends
// of the edge from which skew is measured when quad is set; otherwise angle, in radians, is used.
// Only code 1 counts as a success.
struct Detection
{
    int code = 0;
    bool quad = false, special = false;
    int v[8] = {};
    int direct = 0;
    float angle = 0;
};

// The line source is declared before the detector that is given its address, so it is destroyed
// after it. ProdGetDirectAngle comes last since it reads direction and angle from the same object
// after the detection. Timing a call therefore includes the set-up and the image conversion.
Detection Detect(const cv::Mat& grey)
{
    CQZLineSource lines;
    CAutoCrop crop;
    crop.SetLineSource(&lines);
    CRawImage image = matimage::FromMat(grey);
    Detection d;
    d.code = crop.ProdDetectCardBorder(image, d.quad, d.special, d.v[0], d.v[1], d.v[2], d.v[3], d.v[4], d.v[5], d.v[6],
                                       d.v[7], false, 1.0f, false);
    crop.ProdGetDirectAngle(d.direct, d.angle);
    return d;
}

// Generated once, on the first call, so all benchmarks that use it share the same pixels.
const straighttest::TruthFrame& BenchFrame()
{
    static const straighttest::TruthFrame frame = [] {
        straighttest::FrameCase c;
        c.name = "front";
        c.angleDegrees = 0.6;
        c.tilt = 0.02;
        return straighttest::MakeCardFrame(c);
    }();
    return frame;
}

void BM_ProdDetectCardBorder(benchmark::State& state)
{
    cardtest::GlyphRecogniser::Install();
    // Fetching the frame here keeps its generation out of the timed loop.
    const cv::Mat& grey = BenchFrame().grey;
    for (auto _ : state)
        benchmark::DoNotOptimize(Detect(grey).code);
    cardtest::GlyphRecogniser::Restore();
}
BENCHMARK(BM_ProdDetectCardBorder)->Unit(benchmark::kMillisecond);

void BM_IntegralImage_Ours(benchmark::State& state)
{
    const CRawImage image = matimage::FromMat(BenchFrame().grey);
    CAutoCrop crop;
    // The table lives outside the loop and is reused by each pass, as sums is in the OpenCV
    // counterpart.
    CAutoCrop::ProdIntegral table;
    for (auto _ : state) {
        crop.ProdGetIntegralImage(image, table);
        benchmark::DoNotOptimize(table.sums.data());
    }
}
BENCHMARK(BM_IntegralImage_Ours)->Unit(benchmark::kMillisecond);

void BM_IntegralImage_OpenCV(benchmark::State& state)
{
    const cv::Mat& grey = BenchFrame().grey;
    cv::Mat sums;
    for (auto _ : state) {
        cv::integral(grey, sums, CV_64F);
        benchmark::DoNotOptimize(sums.data);
    }
}
BENCHMARK(BM_IntegralImage_OpenCV)->Unit(benchmark::kMillisecond);

// Skew of the true corners relative to the nearest axis, radians, positive rising to the right.
double TrueSkew(const std::array<cv::Point2d, 4>& c)
{
    // The corners run top left, top right, bottom left, bottom right, so both edges are taken from
    // left to right. The sign of y is turned because image rows grow downwards.
    const double top = std::atan2(-(c[1].y - c[0].y), c[1].x - c[0].x);
    const double bottom = std::atan2(-(c[3].y - c[2].y), c[3].x - c[2].x);
    // The folding below brings the mean into (-45, 45] degrees, so a card edge at 91 degrees gives
    // 1. It also absorbs a wrap between the edges: 179.5 and -179.9 average -0.2, the same as
    // 179.8 folded by two quarter turns less one full step of 180.
    double a = (top + bottom) / 2;
    while (a > kPi / 4)
        a -= kPi / 2;
    while (a <= -kPi / 4)
        a += kPi / 2;
    return a;
}

void BM_StraightAccuracy(benchmark::State& state)
{
    cardtest::GlyphRecogniser::Install();
    using cardgen::CardKind;
    const int route = static_cast<int>(state.range(0));
    const int frames = 40;
    int found = 0, corners = 0, directions = 0, skews = 0, falseFinds = 0;
    for (auto _ : state) {
        // The counts restart with each pass, so the counters describe one set of frames however
        // many passes run.
        found = corners = directions = skews = falseFinds = 0;
        for (int i = 0; i < frames; ++i) {
            // Each frame has its own seed, and routes cannot overlap with 40 frames: route 3,
            // frame 4 gets 3005. The values drawn from jitter depend on the order of the calls, so
            // adding or moving one changes the later values of that frame.
            const uint32_t seed = static_cast<uint32_t>(1000 * route + i + 1);
            std::mt19937 rng(seed);
            std::uniform_real_distribution<double> jitter(-1.0, 1.0);
            straighttest::TruthFrame f;
            if (route == 0 || route == 1) {
                // General route, landscape cards: fronts, backs and licences, upright or upside down.
                straighttest::FrameCase c;
                c.name = "card";
                // The kinds rotate with i, so 40 frames hold 14 fronts, 13 backs and 13 licences.
                const CardKind kinds[] = {CardKind::kIDFront, CardKind::kIDBack, CardKind::kLicence};
                c.kind = kinds[i % 3];
                c.cardWidth = c.kind == CardKind::kLicence ? 1140 + 20 * jitter(rng) : 1200 + 40 * jitter(rng);
                c.angleDegrees = 1.2 * jitter(rng);
                // The absolute value keeps the tilt from 0 to 0.025, whereas the angle above may
                // go either way.
                c.tilt = 0.025 * std::fabs(jitter(rng));
                c.quarterTurns = route == 1 ? 2 : 0;
                c.lighting = 0.3 * std::fabs(jitter(rng));
                c.background = i % 4 == 0 ? -40 : 0;
                c.seed = seed;
                f = straighttest::MakeCardFrame(c);
            } else if (route == 2) {
                // Licences on portrait frames lying a quarter turn either way.
                straighttest::FrameCase c;
                c.name = "portrait";
                c.kind = CardKind::kLicence;
                c.frame = {1440, 1920};
                c.cardWidth = 1100 + 15 * jitter(rng);
                c.angleDegrees = jitter(rng);
                c.quarterTurns = i % 2 ? 1 : 3;
                c.seed = seed;
                f = straighttest::MakeCardFrame(c);
            } else if (route == 3) {
                f = straighttest::MakePassportFrame(i % 2 == 1, seed);
            } else if (route == 4) {
                // Turned inputs with black fill.
                straighttest::FrameCase c;
                c.name = "turned";
                c.angleDegrees = 0.5 * jitter(rng);
                c.seed = seed;
                f = straighttest::TurnWithBlackFill(straighttest::MakeCardFrame(c), 2.0 * jitter(rng));
            } else if (route == 6) {
                // Military cards lying on their side from near the top to the frame's foot, on a plain background.
                straighttest::FrameCase c;
                c.name = "military";
                c.kind = CardKind::kMilitaryCard;
                c.cardWidth = 2000;
                c.shift = {200 * jitter(rng), 54};
                c.angleDegrees = 0.6 * jitter(rng);
                c.quarterTurns = i % 2 ? 1 : 3;
                c.plain = true;
                c.seed = seed;
                f = straighttest::MakeCardFrame(c);
                // The card may reach past the lower edge, so the true corners are pulled back to
                // the last visible row: with 1080 rows, a corner at y 1100 becomes 1079.
                for (cv::Point2d& q : f.corners)
                    q.y = std::min(q.y, f.grey.rows - 1.0);
            } else if (route == 7) {
                // Portrait police cards lying landscape, a quarter turn either way.
                straighttest::FrameCase c;
                c.name = "police";
                c.kind = CardKind::kPoliceCard;
                c.cardWidth = 757 + 20 * jitter(rng);
                c.angleDegrees = 1.2 * jitter(rng);
                c.tilt = 0.02 * std::fabs(jitter(rng));
                c.quarterTurns = i % 2 ? 1 : 3;
                c.lighting = 0.3 * std::fabs(jitter(rng));
                c.background = i % 4 == 0 ? -40 : 0;
                c.seed = seed;
                f = straighttest::MakeCardFrame(c);
            } else {
                // Backgrounds without a document.
                cardgen::Degrade d;
                d.strayEdges = 6;
                d.noiseSigma = 2;
                cardgen::Card empty;
                // The frame maker needs a card, so it gets a single black pixel at a width share
                // of 0.0005, under one pixel on a frame 1920 wide. The stray edges and noise are
                // what might mislead the detector.
                empty.canvas = cv::Mat(1, 1, CV_8UC1, cv::Scalar(0));
                cardgen::Placement p;
                p.frame = {1920, 1080};
                p.cardWidthShare = 0.0005;
                f.grey = cardgen::MakeFrame(empty, p, d, rng).grey;
            }
            CQZLineSource lines;
            CAutoCrop crop;
            crop.SetLineSource(&lines);
            // The card type has to be set before the detection; the other routes keep the
            // detector's default.
            if (route == 6)
                crop.SetProdCardType(1, 613, 972);
            else if (route == 7)
                crop.SetProdCardType(2, 1200, 757);
            CRawImage image = matimage::FromMat(f.grey);
            Detection d;
            // Unlike in Detect, the last argument is true for the black-filled frames of route 4.
            d.code = crop.ProdDetectCardBorder(image, d.quad, d.special, d.v[0], d.v[1], d.v[2], d.v[3], d.v[4], d.v[5],
                                               d.v[6], d.v[7], false, 1.0f, route == 4);
            crop.ProdGetDirectAngle(d.direct, d.angle);
            // A miss adds to no counter and shows only as the gap between found and frames.
            if (d.code != 1)
                continue;
            // Without a document any success is an error, and there are no true corners to
            // compare, so scoring stops here.
            if (route == 5) {
                ++falseFinds;
                continue;
            }
            ++found;
            // The limit is a share of the frame diagonal: 0.015 is about 33 pixels at 1920 x 1080
            // and 36 at 1440 x 1920.
            corners += straighttest::CornerError(d.v, f.corners, f.grey.size()) <= 0.015 ? 1 : 0;
            directions += d.direct == f.direction ? 1 : 0;
            // With a quadrilateral the skew comes from its first edge, with y negated as in
            // TrueSkew; otherwise the reported angle is taken. Both are radians, hence the
            // conversion of the 0.5 degree limit below.
            const double measured = d.quad ? std::atan2(-(d.v[3] - d.v[1]), d.v[2] - d.v[0]) : d.angle;
            skews += std::fabs(measured - TrueSkew(f.corners)) <= 0.5 * kPi / 180 ? 1 : 0;
        }
    }
    state.counters["frames"] = frames;
    state.counters["found"] = found;
    state.counters["corners"] = corners;
    state.counters["directions"] = directions;
    state.counters["skews"] = skews;
    state.counters["false"] = falseFinds;
    cardtest::GlyphRecogniser::Restore();
}
// Routes: 0 upright cards, 1 upside-down cards, 2 portrait licences, 3 passport pages, 4 turned inputs, 5 no document,
// 6 military cards, 7 police cards.
BENCHMARK(BM_StraightAccuracy)->DenseRange(0, 7)->Iterations(1)->Unit(benchmark::kMillisecond);

// OpenCV on one thread, as ours runs.
const bool kOneThread = [] {
    // This runs while the globals are initialised, before main starts the benchmarks; the bool
    // exists only to carry the call.
    cv::setNumThreads(1);
    return true;
}();

} // namespace

BENCHMARK_MAIN();
