// The multi-document cropper's selection steps beside OpenCV: boundary-line selection with 50 lines per list on a
// cluttered scene next to OpenCV's LSD on the same photo (the detection that feeds it), and the text-skew chain
// next to cv::minAreaRect over the same box centres.
#include "multidoc/CloudGeneral.h"

#include <benchmark/benchmark.h>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <random>

namespace {

// The angle is taken from the caller, not worked out from the end points. The length is cut to a
// whole number: (400,300) to (1700,320) measures about 1300.15 and is stored as 1300.
LIINE_INFO Line(int x1, int y1, int x2, int y2, int angle)
{
    LIINE_INFO l;
    l.ptStart = {x1, y1};
    l.ptEnd = {x2, y2};
    l.nAngle = angle;
    l.nLength = static_cast<int>(std::hypot(x2 - x1, y2 - y1));
    return l;
}

// A document outline among 46 stray lines per orientation, with a grid of character boxes.
struct Clutter
{
    std::vector<LIINE_INFO> ver, hor;
    std::vector<tagRECT> boxes;
    tagRECT text{700, 600, 1400, 1000};
    cv::Mat photo;
};

// The fixed seed gives both benchmarks that call this the same scene within one build, so the line
// lists and the photo match.
Clutter MakeClutter()
{
    Clutter c;
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> x(0, 1999), y(0, 1499), len(60, 400), dev(0, 8);
    // These four edges join the same corners as the polygon filled into the photo below.
    c.ver = {Line(400, 300, 410, 1300, 1), Line(1700, 320, 1690, 1290, 1)};
    c.hor = {Line(400, 300, 1700, 320, 1), Line(410, 1300, 1690, 1290, 1)};
    while (c.ver.size() < 50) {
        const int x0 = x(rng), y0 = y(rng);
        // The end shifts sideways by -4 to 4 pixels, and the angle is a separate draw from 0 to 8.
        // Clamping to the last row can shorten a line below 60: a start at 1480 with a draw of 100
        // ends at 1499.
        c.ver.push_back(Line(x0, y0, x0 + dev(rng) - 4, std::min(1499, y0 + len(rng)), dev(rng)));
    }
    while (c.hor.size() < 50) {
        const int x0 = x(rng), y0 = y(rng);
        c.hor.push_back(Line(x0, y0, std::min(1999, x0 + len(rng)), y0 + dev(rng) - 4, dev(rng)));
    }
    // Gives 9 rows of 22 boxes. The last row ends at 1010 and the last column at 1414, slightly
    // outside the text rectangle.
    for (int yy = 620; yy < 1000; yy += 45) {
        for (int xx = 720; xx < 1400; xx += 32) {
            c.boxes.push_back({xx, yy, xx + 22, yy + 30});
        }
    }
    c.photo = cv::Mat(1500, 2000, CV_8U, cv::Scalar(60));
    cv::fillConvexPoly(c.photo, std::vector<cv::Point>{{400, 300}, {1700, 320}, {1690, 1290}, {410, 1300}},
                       cv::Scalar(220));
    // Drawing order matters: lines go over the filled page and the character boxes over the lines.
    // Grey 140 differs from both the background of 60 and the page of 220, so lines show on
    // either.
    for (const LIINE_INFO& l : c.ver) {
        cv::line(c.photo, {l.ptStart.x, l.ptStart.y}, {l.ptEnd.x, l.ptEnd.y}, cv::Scalar(140), 2);
    }
    for (const LIINE_INFO& l : c.hor) {
        cv::line(c.photo, {l.ptStart.x, l.ptStart.y}, {l.ptEnd.x, l.ptEnd.y}, cv::Scalar(140), 2);
    }
    for (const tagRECT& b : c.boxes) {
        cv::rectangle(c.photo, cv::Rect(b.left, b.top, b.right - b.left, b.bottom - b.top), cv::Scalar(20), cv::FILLED);
    }
    return c;
}

void BM_SelectLineProcess(benchmark::State& state)
{
    const Clutter c = MakeClutter();
    CCloudGeneral cg;
    // The working size equals the size of the drawn photo, so the line coordinates need no
    // scaling.
    cg.m_nWorkWidth = 2000;
    cg.m_nWorkHeight = 1500;
    cg.m_fDstRatio = 1.585f;
    cg.m_bDstRatio = true;
    for (auto _ : state) {
        // Fresh copies give each pass the same input whatever the previous call did to its
        // arguments. Copying is therefore part of the measured time, while cg is reused.
        std::vector<LIINE_INFO> ver = c.ver, hor = c.hor;
        std::vector<tagRECT> boxes = c.boxes;
        std::vector<FOUR_POINTS> out;
        benchmark::DoNotOptimize(cg.SelectLineProcess(c.text, boxes, ver, hor, out));
    }
}
BENCHMARK(BM_SelectLineProcess)->Unit(benchmark::kMillisecond);

void BM_OpenCVLsdSamePhoto(benchmark::State& state)
{
    const Clutter c = MakeClutter();
    cv::Ptr<cv::LineSegmentDetector> lsd = cv::createLineSegmentDetector();
    for (auto _ : state) {
        std::vector<cv::Vec4f> lines;
        lsd->detect(c.photo, lines);
        benchmark::DoNotOptimize(lines.data());
    }
}
BENCHMARK(BM_OpenCVLsdSamePhoto)->Unit(benchmark::kMillisecond);

// Box centres step 25 pixels right and climb 0.05 pixels per pixel, about 2.9 degrees, with y
// decreasing upwards. For i = 4 the centre is (200, 1995) and the box runs from (190, 1975) to
// (210, 2015). Rounding to whole pixels leaves small steps in the line.
std::vector<tagRECT> SkewedLine(int n)
{
    std::vector<tagRECT> boxes;
    for (int i = 0; i < n; ++i) {
        const int cx = 100 + 25 * i;
        const int cy = 2000 - static_cast<int>(std::lround(25 * i * 0.05));
        boxes.push_back({cx - 10, cy - 20, cx + 10, cy + 20});
    }
    return boxes;
}

void BM_CalTextAngle_Ours(benchmark::State& state)
{
    const std::vector<tagRECT> line = SkewedLine(static_cast<int>(state.range(0)));
    CCloudGeneral cg;
    for (auto _ : state) {
        // Copied anew for each pass, so every call starts from the untouched line; the copy is
        // timed with it.
        std::vector<tagRECT> boxes = line;
        float angle = 0;
        benchmark::DoNotOptimize(cg.CalTextAngle(boxes, true, angle));
    }
}
BENCHMARK(BM_CalTextAngle_Ours)->Arg(40)->Arg(400);

// OpenCV's closest call: the angle of the smallest rectangle around the same box centres.
void BM_CalTextAngle_OpenCV(benchmark::State& state)
{
    const std::vector<tagRECT> line = SkewedLine(static_cast<int>(state.range(0)));
    std::vector<cv::Point2f> centres;
    for (const tagRECT& b : line) {
        // Boxes are symmetric about their centres, so this gives back the points SkewedLine
        // placed. It is done before the loop, so only minAreaRect is timed.
        centres.emplace_back((b.left + b.right) / 2.0f, (b.top + b.bottom) / 2.0f);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(cv::minAreaRect(centres).angle);
    }
}
BENCHMARK(BM_CalTextAngle_OpenCV)->Arg(40)->Arg(400);

// OpenCV on one thread, as ours runs.
const bool kOneThread = [] {
    // Runs as the constant is initialised, before main, so the setting is in place when the OpenCV
    // benchmarks start.
    cv::setNumThreads(1);
    return true;
}();

} // namespace

BENCHMARK_MAIN();
