// Line and edge detectors on a 1280 x 720 card frame, one thread, each beside its OpenCV reference: LSD, Hough,
// Edge Drawing, RNFA (against Edge Drawing with parameter-free mode and NFA validation) and the ratio Canny
// (against a 7 x 7 box mean and cv::Canny). BM_SideRecall and BM_SkewError run once over generated frames and
// report, as counters, the share of card sides each detector finds (a segment of 50 pixels or more within 2 pixels
// and 1 degree of the side) and the skew error of the chain estimate.
#include "MatImage.h"
#include "ipservice/DetectEdge.h"
#include "ipservice/EdgeDrawing.h"
#include "ipservice/LineDectorOnLSD.h"
#include "ipservice/LineDetect.h"
#include "ipservice/RNFALines.h"
#include "ipservice/SkewCalculate.h"

#include <benchmark/benchmark.h>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/ximgproc.hpp>

#include <cmath>
#include <random>
#include <vector>

namespace {

// A generated picture with its ground truth. The corners are in pixels of the grey image and go
// around the outline from the top left, an order Recall relies on when it joins each corner to the
// next.
struct Frame
{
    cv::Mat grey;
    std::vector<cv::Point2f> corners;
};

// A textured card pasted by a homography onto a textured background, anti-aliased, blurred and noisy.
Frame MakeFrame(std::mt19937& rng)
{
    // Each corner coordinate moves by at most 40 pixels, so the corners stay within 240 to 1040
    // across and 80 to 640 down, well inside the frame.
    std::uniform_real_distribution<float> jitter(-40.0f, 40.0f);
    const float w = 1280, h = 720;
    Frame f;
    // Braced initialisers are evaluated from left to right, so a given seed assigns the same
    // offsets to the same corners.
    f.corners = {{280 + jitter(rng), 120 + jitter(rng)},
                 {1000 + jitter(rng), 120 + jitter(rng)},
                 {1000 + jitter(rng), 600 + jitter(rng)},
                 {280 + jitter(rng), 600 + jitter(rng)}};
    // The scene is drawn at twice the final size, 2560 x 1440, and reduced at the end. Averaging
    // each 2 x 2 block gives the card's sides soft, sub-pixel edges.
    const int k = 2;
    cv::Mat big(static_cast<int>(h) * k, static_cast<int>(w) * k, CV_8UC1);
    // This texture and the noise below come from OpenCV's own generator. The rng argument decides
    // only the corners and the card's brightness, so its seed alone doesn't fix every pixel.
    cv::randu(big, 40, 70);
    cv::GaussianBlur(big, big, cv::Size(9, 9), 3);
    // The paper is between 190 and 229 and the background at most 69, so before blur and noise a
    // side has a step of at least 121 grey levels.
    cv::Mat card(540 * k, 856 * k, CV_8UC1, cv::Scalar(190 + static_cast<int>(rng() % 40)));
    for (int r = 0; r < 5; ++r)
        cv::putText(card, "NAME 0123456789", cv::Point(60 * k, (120 + 80 * r) * k), cv::FONT_HERSHEY_SIMPLEX, 1.4 * k,
                    cv::Scalar(60), 2 * k);
    // The source corners must go around in the same order as f.corners, because the homography
    // pairs them by index.
    std::vector<cv::Point2f> src{{0, 0}, {856.0f * k, 0}, {856.0f * k, 540.0f * k}, {0, 540.0f * k}}, dst;
    for (const cv::Point2f& c : f.corners)
        dst.push_back(c * static_cast<float>(k));
    // The transparent border leaves the background untouched wherever a pixel falls outside the
    // card, so the card is pasted into the existing image.
    cv::warpPerspective(card, big, cv::getPerspectiveTransform(src, dst), big.size(), cv::INTER_LINEAR,
                        cv::BORDER_TRANSPARENT);
    cv::resize(big, f.grey, cv::Size(static_cast<int>(w), static_cast<int>(h)), 0, 0, cv::INTER_AREA);
    cv::GaussianBlur(f.grey, f.grey, cv::Size(3, 3), 0.8);
    // Half the noise is negative, so it is added in signed 16 bits. The conversion back saturates,
    // which clips values below 0 or above 255 instead of wrapping them.
    cv::Mat noise(f.grey.size(), CV_16SC1), g16;
    cv::randn(noise, 0, 3);
    f.grey.convertTo(g16, CV_16SC1);
    g16 += noise;
    g16.convertTo(f.grey, CV_8UC1);
    return f;
}

// Seeded and built once, so each timing benchmark that asks for it works on the same picture.
const Frame& BenchFrame()
{
    static const Frame frame = [] {
        std::mt19937 rng(11);
        return MakeFrame(rng);
    }();
    return frame;
}

// Copies the pixels into one tightly packed array, row after row, for lsdEx. The index is y * cols
// + x, with no padding between rows.
std::vector<double> Doubles(const cv::Mat& grey)
{
    std::vector<double> v(grey.total());
    for (int y = 0; y < grey.rows; ++y)
        for (int x = 0; x < grey.cols; ++x)
            v[static_cast<size_t>(y) * grey.cols + x] = grey.at<unsigned char>(y, x);
    return v;
}

void BM_LSD_Ours(benchmark::State& state)
{
    const cv::Mat& g = BenchFrame().grey;
    // The conversion to double is done before the loop, so only the detector is timed.
    const std::vector<double> img = Doubles(g);
    for (auto _ : state) {
        // A new detector per iteration means that each run starts without state from the one
        // before.
        CLineDectorOnLSD lsd;
        int count = 0;
        lsd.lsdEx(&count, img.data(), g.cols, g.rows);
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_LSD_Ours)->Unit(benchmark::kMillisecond);

void BM_LSD_OpenCV(benchmark::State& state)
{
    const cv::Mat& g = BenchFrame().grey;
    // The settings are spelled out instead of left to the defaults, and BM_SideRecall uses the
    // same ones, so speed and recall describe the same detector. It is created outside the loop.
    cv::Ptr<cv::LineSegmentDetector> det =
        cv::createLineSegmentDetector(cv::LSD_REFINE_ADV, 0.8, 0.6, 2.0, 22.5, 0, 0.7, 1024);
    for (auto _ : state) {
        std::vector<cv::Vec4f> lines;
        det->detect(g, lines);
        benchmark::DoNotOptimize(lines.data());
    }
}
BENCHMARK(BM_LSD_OpenCV)->Unit(benchmark::kMillisecond);

// One Canny result serves both Hough benchmarks, so edge finding isn't part of their comparison
// and both vote with the same pixels.
const cv::Mat& EdgeMap()
{
    static const cv::Mat edges = [] {
        cv::Mat e;
        cv::Canny(BenchFrame().grey, e, 40, 100);
        return e;
    }();
    return edges;
}

void BM_Hough_Ours(benchmark::State& state)
{
    // The map is inverted: edges become 0 on a ground of 255, whereas cv::HoughLines takes nonzero
    // pixels as edges.
    const CRawImage image = matimage::FromMat(255 - EdgeMap());
    for (auto _ : state) {
        std::vector<CLinePolar> lines;
        // The steps of 1 pixel and 1 degree and the vote threshold of 150 match the OpenCV call,
        // and the angle range from 0 to pi is that call's default.
        CLineDetect::HoughLine(image, 1.0f, static_cast<float>(CV_PI / 180), 150, 0.0f, static_cast<float>(CV_PI),
                               lines);
        benchmark::DoNotOptimize(lines.data());
    }
}
BENCHMARK(BM_Hough_Ours)->Unit(benchmark::kMillisecond);

void BM_Hough_OpenCV(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<cv::Vec3f> lines;
        cv::HoughLines(EdgeMap(), lines, 1.0, CV_PI / 180, 150);
        benchmark::DoNotOptimize(lines.data());
    }
}
BENCHMARK(BM_Hough_OpenCV)->Unit(benchmark::kMillisecond);

void BM_EdgeDrawing_Ours(benchmark::State& state)
{
    CRawImage image = matimage::FromMat(BenchFrame().grey);
    for (auto _ : state) {
        CEdgeDrawing ed;
        ed.EdgeDrawing(image, tagRECT{0, 0, image.m_nWidth, image.m_nHeight}, 1.0f, 36, 10);
        benchmark::DoNotOptimize(ed.m_vecHorLines.data());
    }
}
BENCHMARK(BM_EdgeDrawing_Ours)->Unit(benchmark::kMillisecond);

// The one flag switches parameter-free mode and NFA validation together. False gives the reference
// for Edge Drawing, true the one for RNFA.
void RunContribEd(benchmark::State& state, bool parameterFree)
{
    const cv::Mat& g = BenchFrame().grey;
    for (auto _ : state) {
        cv::Ptr<cv::ximgproc::EdgeDrawing> ed = cv::ximgproc::createEdgeDrawing();
        ed->params.PFmode = parameterFree;
        ed->params.NFAValidation = parameterFree;
        // detectEdges has to run first, because detectLines fits its lines to the edge segments
        // that call leaves in the detector.
        ed->detectEdges(g);
        std::vector<cv::Vec4f> lines;
        ed->detectLines(lines);
        benchmark::DoNotOptimize(lines.data());
    }
}

void BM_EdgeDrawing_OpenCV(benchmark::State& state)
{
    RunContribEd(state, false);
}
BENCHMARK(BM_EdgeDrawing_OpenCV)->Unit(benchmark::kMillisecond);

void BM_RNFA_Ours(benchmark::State& state)
{
    CRawImage image = matimage::FromMat(BenchFrame().grey);
    for (auto _ : state) {
        // The object is built anew in every iteration, so its construction is included in the
        // time.
        RNFALines rnfa(120);
        benchmark::DoNotOptimize(rnfa.Process(&image));
    }
}
BENCHMARK(BM_RNFA_Ours)->Unit(benchmark::kMillisecond);

void BM_RNFA_OpenCV(benchmark::State& state)
{
    RunContribEd(state, true);
}
BENCHMARK(BM_RNFA_OpenCV)->Unit(benchmark::kMillisecond);

void BM_CCanny_Ours(benchmark::State& state)
{
    const CRawImage image = matimage::FromMat(BenchFrame().grey);
    for (auto _ : state) {
        // The output map starts empty in each iteration, so no earlier result can be reused.
        CRawImage map;
        CCanny().Canny(image, 1.0, 0.4, 0.79, map);
        benchmark::DoNotOptimize(map.Bits());
    }
}
BENCHMARK(BM_CCanny_Ours)->Unit(benchmark::kMillisecond);

void BM_CCanny_OpenCV(benchmark::State& state)
{
    const cv::Mat& g = BenchFrame().grey;
    for (auto _ : state) {
        cv::Mat smooth, edges;
        cv::blur(g, smooth, cv::Size(7, 7));
        // The last two arguments select a 3 x 3 Sobel aperture and the Euclidean gradient length,
        // which the thresholds 8 and 20 are compared with.
        cv::Canny(smooth, edges, 8, 20, 3, true);
        benchmark::DoNotOptimize(edges.data);
    }
}
BENCHMARK(BM_CCanny_OpenCV)->Unit(benchmark::kMillisecond);

// A common form for the segments of all detectors, whose own types differ in number format and
// field names, so that one test can judge them all.
struct Seg
{
    double x1, y1, x2, y2;
};

// Decides whether a segment lies along the side from a to b. Length, distance of both ends and
// direction must all fit. The two corners must differ, since their distance is a divisor.
bool Hits(const Seg& s, cv::Point2f a, cv::Point2f b)
{
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    if (std::hypot(s.x2 - s.x1, s.y2 - s.y1) < 50)
        return false;
    // Distance from a point to the endless line through a and b. For a = (0, 0) and b = (100, 0)
    // it comes to |-100 * y| / 100 = |y|. Since the line has no ends, a segment that runs past a
    // corner can still pass.
    auto dist = [&](double x, double y) {
        return std::fabs((b.y - a.y) * x - (b.x - a.x) * y + b.x * a.y - b.y * a.x) / len;
    };
    if (dist(s.x1, s.y1) > 2 || dist(s.x2, s.y2) > 2)
        return false;
    // The angle test isn't implied by the distance test: a 50-pixel segment with its ends 2 pixels
    // off on opposite sides is tilted by about 4.6 degrees.
    double d = std::fabs(std::atan2(s.y2 - s.y1, s.x2 - s.x1) - std::atan2(b.y - a.y, b.x - a.x)) * 180 / CV_PI;
    // Direction along the line doesn't count. A segment drawn backwards differs by 180 degrees,
    // which becomes 0 here, and a difference of 179.5 becomes 0.5 through the minimum below.
    d = std::fmod(d, 180.0);
    return std::min(d, 180 - d) <= 1.0;
}

// Returns the share of the four sides with at least one fitting segment, so the result is a
// multiple of 0.25. The index (s + 1) % 4 closes the outline by joining the last corner to the
// first.
double Recall(const std::vector<Seg>& segs, const std::vector<cv::Point2f>& corners)
{
    int found = 0;
    for (int s = 0; s < 4; ++s)
        for (const Seg& seg : segs)
            if (Hits(seg, corners[static_cast<size_t>(s)], corners[static_cast<size_t>((s + 1) % 4)])) {
                ++found;
                // One match is enough; stopping here keeps a side covered by several pieces from
                // being counted more than once.
                break;
            }
    return found / 4.0;
}

void BM_SideRecall(benchmark::State& state)
{
    const int frames = static_cast<int>(state.range(0));
    double lsd = 0, cvLsd = 0, ed = 0, cvEd = 0, fld = 0, rnfa = 0, cvPf = 0;
    for (auto _ : state) {
        // The seed is fixed, so the corner positions are the same from run to run.
        std::mt19937 rng(3);
        for (int i = 0; i < frames; ++i) {
            const Frame f = MakeFrame(rng);
            // This list is shared by our three detectors and must be emptied before each one's
            // segments go in, or a detector would be credited with another's finds.
            std::vector<Seg> segs;
            const std::vector<double> img = Doubles(f.grey);
            CLineDectorOnLSD det;
            int count = 0;
            det.lsdEx(&count, img.data(), f.grey.cols, f.grey.rows);
            for (const line_raw_data& l : det.m_vecLines)
                segs.push_back({double(l.nX1), double(l.nY1), double(l.nX2), double(l.nY2)});
            lsd += Recall(segs, f.corners);
            // Brings OpenCV's four-float segments into the common form, for all of the OpenCV
            // detectors below.
            auto fromCv = [](const std::vector<cv::Vec4f>& v) {
                std::vector<Seg> out;
                for (const cv::Vec4f& l : v)
                    out.push_back({l[0], l[1], l[2], l[3]});
                return out;
            };
            std::vector<cv::Vec4f> lines;
            cv::createLineSegmentDetector(cv::LSD_REFINE_ADV, 0.8, 0.6, 2.0, 22.5, 0, 0.7, 1024)->detect(f.grey, lines);
            cvLsd += Recall(fromCv(lines), f.corners);
            CRawImage image = matimage::FromMat(f.grey);
            CEdgeDrawing drawing;
            drawing.EdgeDrawing(image, tagRECT{0, 0, image.m_nWidth, image.m_nHeight}, 1.0f, 36, 10);
            segs.clear();
            // Our Edge Drawing keeps its lines in two lists. Both are needed, because the card has
            // two roughly horizontal and two roughly vertical sides.
            for (const auto* list : {&drawing.m_vecHorLines, &drawing.m_vecVerLines})
                for (const LINE_INFO& l : *list)
                    segs.push_back({double(l.ptStart.x), double(l.ptStart.y), double(l.ptEnd.x), double(l.ptEnd.y)});
            ed += Recall(segs, f.corners);
            // Runs the contrib detector in both modes on the same frame. The conditional further
            // down picks the sum that the recall is added to.
            for (bool pf : {false, true}) {
                cv::Ptr<cv::ximgproc::EdgeDrawing> ref = cv::ximgproc::createEdgeDrawing();
                ref->params.PFmode = pf;
                ref->params.NFAValidation = pf;
                ref->detectEdges(f.grey);
                lines.clear();
                ref->detectLines(lines);
                (pf ? cvPf : cvEd) += Recall(fromCv(lines), f.corners);
            }
            lines.clear();
            cv::ximgproc::createFastLineDetector()->detect(f.grey, lines);
            fld += Recall(fromCv(lines), f.corners);
            RNFALines r(120);
            // Process has to come before Segments(), which is where its result is read.
            r.Process(&image);
            segs.clear();
            for (const MyLine& l : r.Segments())
                segs.push_back({l.dStartX, l.dStartY, l.dEndX, l.dEndY});
            rnfa += Recall(segs, f.corners);
        }
    }
    // The sums hold one recall per frame, so dividing by the frame count gives the mean. They
    // aren't reset between iterations, which is why the registration fixes the count at one.
    state.counters["lsd"] = lsd / frames;
    state.counters["cv_lsd"] = cvLsd / frames;
    state.counters["ed"] = ed / frames;
    state.counters["cv_ed"] = cvEd / frames;
    state.counters["cv_fld"] = fld / frames;
    state.counters["rnfa"] = rnfa / frames;
    state.counters["cv_ed_pf"] = cvPf / frames;
}
BENCHMARK(BM_SideRecall)->Arg(200)->Iterations(1)->Unit(benchmark::kSecond);

// Pages of upright capitals (Hershey font) placed along baselines of a random slope; the error of the chain
// estimate against atan(slope).
void BM_SkewError(benchmark::State& state)
{
    const int pages = static_cast<int>(state.range(0));
    double worst = 0, sum = 0;
    int found = 0;
    for (auto _ : state) {
        std::mt19937 rng(5);
        // A slope of 0.1 is about 5.7 degrees, so the pages tilt by at most that much either way.
        std::uniform_real_distribution<double> slopeDist(-0.1, 0.1);
        for (int i = 0; i < pages; ++i) {
            const double slope = slopeDist(rng);
            cv::Mat ink(600, 800, CV_8UC1, cv::Scalar(0));
            // Ten capitals made of straight strokes only.
            const char* letters = "HEKNMZXTLF";
            for (int line = 0; line < 5; ++line)
                for (int c = 0; c < 26; ++c) {
                    const int x = 20 + 29 * c;
                    // The baseline pivots about x = 400, and a positive slope rises to the right
                    // because y grows downwards. With slope 0.1 the first line sits at 188 for x =
                    // 20 and at 130 for x = 600. The letters themselves stay upright.
                    const int y = static_cast<int>(std::lround(150 + 90 * line - slope * (x - 400)));
                    // Adding the line number shifts the sequence by one letter per line, so the
                    // same letter doesn't stand directly below itself.
                    const char s[2] = {letters[(c + line) % 10], 0};
                    cv::putText(ink, s, cv::Point(x, y), cv::FONT_HERSHEY_SIMPLEX, 0.9, cv::Scalar(255), 2, cv::LINE_8);
                }
            CRawImage page = matimage::BinaryFromMat(ink);
            CSkewCalculate skew;
            double angle = 0;
            // Pages without an estimate are left out of the error figures and show only as a lower
            // found counter, so the errors should be read together with it.
            if (skew.CalculateSkew(page, angle) != 1)
                continue;
            ++found;
            // Both angles are in radians, the slope being turned into one by its arctangent.
            const double e = std::fabs(angle - std::atan(slope));
            worst = std::max(worst, e);
            sum += e;
        }
    }
    state.counters["found"] = found;
    // Guards the division when no page gave an estimate; the mean is then reported as 0.
    state.counters["mean_err_rad"] = found ? sum / found : 0;
    state.counters["max_err_rad"] = worst;
}
BENCHMARK(BM_SkewError)->Arg(200)->Iterations(1)->Unit(benchmark::kSecond);

// OpenCV on one thread, as ours runs.
const bool kOneThread = [] {
    // Runs while the namespace's constants are initialised, before main, so the setting holds for
    // every benchmark whichever ones are chosen to run.
    cv::setNumThreads(1);
    return true;
}();

} // namespace

BENCHMARK_MAIN();
