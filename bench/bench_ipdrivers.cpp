// The image-analysis service's drivers on one thread, with finders that answer at once, so that what is timed is
// the drivers' own work: the real-time corner search preparing a 1920 x 1080 colour frame (copy, grey, reduction to
// 1280 x 720) beside the same steps in OpenCV, the side-line confirmation building its grey frame from a
// 1280 x 720 packed buffer beside cv::cvtColor, and the orientation judge's layout and turns on an 856 x 540 card
// beside OpenCV's components and quarter turn of the same card.
#include "MatImage.h"
#include "ipservice/DetectDirectNew.h"
#include "service/ImageProcess.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <memory>
#include <vector>

namespace {

// Blurring uniform noise ties neighbouring pixels together, so the frame has smooth local texture
// instead of independent values. Building it is costly and belongs before the timed loop, where
// its callers put it.
cv::Mat ColourFrame(int w, int h)
{
    // The thread count is a process-wide OpenCV setting, so it still holds after this function
    // returns, when the caller's loop runs.
    cv::setNumThreads(1);
    cv::Mat frame(h, w, CV_8UC3);
    cv::randu(frame, 0, 256);
    cv::GaussianBlur(frame, frame, cv::Size(7, 7), 2.0);
    return frame;
}

// A finder that reports a frame not yet stable.
class WaitingFinder : public IIPCardCornerFinder
{
public:
    void SetCardRatio(int, int) override {}
    void SetBusCardRatio(float) override {}
    int RTFindCorners(CRawImage& frame, int, int, bool, std::unique_ptr<IIPFinderRecord>&) override
    {
        // Handing the row pointer to the optimiser barrier makes the prepared frame count as used,
        // so the work that produced it can't be dropped.
        benchmark::DoNotOptimize(frame.Row(0));
        return -202;
    }
    void RTGetPTImg(CRawImage&) override {}
    int VsFindCorners(CRawImage&, tagRECT, bool, int, int, int&) override { return -104; }
    // Succeeds with the same corners whatever the frame holds. They run row by row, top left, top
    // right, bottom left, bottom right, and not around the outline.
    bool GetFourCorners(std::vector<tagPOINT>& out) override
    {
        out = {tagPOINT{100, 60}, tagPOINT{1100, 60}, tagPOINT{100, 650}, tagPOINT{1100, 650}};
        return true;
    }
    int Direction() const override { return 0; }
    int BCDirect() const override { return 0; }
    int FindCornersCloudOrMBPassport(CRawImage&, int, int) override { return -101; }
};

void BM_RealTimeFrame_Ours(benchmark::State& state)
{
    const cv::Mat frame = ColourFrame(1920, 1080);
    CImageProcess service;
    // The lambda's return value is converted to a pointer to the interface explicitly, because its
    // deduced return type would otherwise be a pointer to WaitingFinder.
    service.m_finders.cardCorners = [] {
        return std::unique_ptr<IIPCardCornerFinder>(std::make_unique<WaitingFinder>());
    };
    CRawImage image = matimage::FromMat(frame);
    // Loading comes before the loop, so its cost isn't in the figure. A row of 1920 pixels at 24
    // bits takes 5760 bytes, a multiple of four, so rounding rows up to four bytes would add no
    // padding.
    service.LoadImageData(image.Bits(), 1920, 1080, 24);
    // These eight values are only arguments for the call. Nothing here reads them; the return
    // value alone goes to the barrier.
    int v[8];
    for (auto _ : state)
        benchmark::DoNotOptimize(service.RTFindFourConers(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]));
}
BENCHMARK(BM_RealTimeFrame_Ours)->Unit(benchmark::kMillisecond);

void BM_RealTimeFrame_OpenCV(benchmark::State& state)
{
    const cv::Mat frame = ColourFrame(1920, 1080);
    // The outputs live outside the loop, so OpenCV allocates them in the first iteration and
    // reuses the buffers afterwards, as size and type stay the same.
    cv::Mat copy, grey, small;
    for (auto _ : state) {
        // The conversion could read the frame directly; the copy is there because the service's
        // path includes one too.
        frame.copyTo(copy);
        cv::cvtColor(copy, grey, cv::COLOR_BGR2GRAY);
        // Both directions shrink by 1.5 (1920 / 1280 and 1080 / 720). The two zero factors tell
        // OpenCV to derive the scale from the given size.
        cv::resize(grey, small, cv::Size(1280, 720), 0, 0, cv::INTER_LINEAR);
        benchmark::DoNotOptimize(small.data);
    }
}
BENCHMARK(BM_RealTimeFrame_OpenCV)->Unit(benchmark::kMillisecond);

// A detector that finds nothing.
class EmptyFrameLines : public IIPFrameLineDetector
{
public:
    void qzsetMinRegionInfo(int, int, double) override {}
    // Touches the row table only to keep the prepared grey frame alive for the optimiser. The
    // count and line arrays stay as the caller passed them.
    int qzdetectFrameLine3(unsigned char** rows, int, int, tagRECT, double, int, int*, LIINE_INFO*, int (*)[2]) override
    {
        benchmark::DoNotOptimize(rows[0]);
        return 0;
    }
    int qzdetectFrameLineDrivingLicense(unsigned char**, int, int, tagRECT, double, int, int*, LIINE_INFO*,
                                        int (*)[2]) override
    {
        return 0;
    }
    int qzdetectFrameLineBusinessCard(unsigned char**, int, int, tagRECT, double, int, int*, LIINE_INFO*,
                                      int (*)[2]) override
    {
        return 0;
    }
    int qzdetectFrameLineBusinessCardEx(CRawImage&, tagRECT, double, tagRECT&) override { return 1; }
    int qzdetectIDCardLine(unsigned char**, int, int, tagRECT, double, std::vector<LIINE_INFO>&,
                           std::vector<LIINE_INFO>&, std::vector<LIINE_INFO>&, std::vector<LIINE_INFO>&, int*) override
    {
        return 0;
    }
    // Clears both lists so that a vector that already held lines comes back empty.
    void qzGetFrameLine(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver) override
    {
        hor.clear();
        ver.clear();
    }
    int qzgetLineAngle(float& l, float& t, float& r, float& b) override
    {
        l = t = r = b = 0;
        return 0;
    }
};

void BM_ConfirmSideLineFrame_Ours(benchmark::State& state)
{
    const cv::Mat frame = ColourFrame(1280, 720);
    CRawImage image = matimage::FromMat(frame);
    CImageProcess service;
    // The method and the detector factory are set once before the loop, so every timed call runs
    // under the same settings.
    service.SetDetectSideLineMethod(1);
    service.m_finders.frameLines = [] {
        return std::unique_ptr<IIPFrameLineDetector>(std::make_unique<EmptyFrameLines>());
    };
    float a[4];
    // The packed buffer goes in again on each call, so building the grey frame is part of every
    // iteration.
    for (auto _ : state)
        benchmark::DoNotOptimize(service.ConfirmSideLine(image.Bits(), 1280, 720, 24, a[0], a[1], a[2], a[3]));
}
BENCHMARK(BM_ConfirmSideLineFrame_Ours)->Unit(benchmark::kMillisecond);

// There is no reduction step here, since the frame already has the 1280 x 720 size.
void BM_ConfirmSideLineFrame_OpenCV(benchmark::State& state)
{
    const cv::Mat frame = ColourFrame(1280, 720);
    cv::Mat copy, grey;
    for (auto _ : state) {
        frame.copyTo(copy);
        cv::cvtColor(copy, grey, cv::COLOR_BGR2GRAY);
        benchmark::DoNotOptimize(grey.data);
    }
}
BENCHMARK(BM_ConfirmSideLineFrame_OpenCV)->Unit(benchmark::kMillisecond);

// An 856 x 540 card with six lines of text.
cv::Mat Card()
{
    // Paper at 235 and ink at 20 lie well apart on either side of 128, the threshold both layout
    // benchmarks use to separate ink.
    cv::Mat card(540, 856, CV_8UC1, cv::Scalar(235));
    const char* lines[] = {"NAME  ZHANG SAN WEI",    "SEX  M   NATION  HAN", "BORN 1988 03 14",
                           "ADDRESS  12 RIVER ROAD", "DISTRICT NORTH 7",     "110105198803140021"};
    // The origin given to putText is the left end of the baseline. The baselines fall at 70, 145
    // and so on to 445, all inside the 540 rows.
    for (int i = 0; i < 6; ++i)
        cv::putText(card, lines[i], cv::Point(40, 70 + 75 * i), cv::FONT_HERSHEY_SIMPLEX, 1.1, cv::Scalar(20), 2);
    return card;
}

void BM_CheckDirect2017Layout_Ours(benchmark::State& state)
{
    const cv::Mat card = Card();
    const CRawImage grey = matimage::FromMat(card);
    // The comparison yields 255 where the card is darker than 128, so the ink is the set part of
    // the mask. This happens once, outside the timing.
    const CRawImage binary = matimage::BinaryFromMat(card < 128);
    CDetectDirectNew judge{IPRotateJudgeMaker{}};
    for (auto _ : state)
        benchmark::DoNotOptimize(judge.CheckDirect2017(grey, binary, false, 12));
}
BENCHMARK(BM_CheckDirect2017Layout_Ours)->Unit(benchmark::kMillisecond);

void BM_CheckDirect2017Layout_OpenCV(benchmark::State& state)
{
    const cv::Mat card = Card();
    // Assigning to a Mat evaluates the comparison here; the loop then labels a finished 8-bit
    // mask, in which nonzero pixels are foreground.
    const cv::Mat ink = card < 128;
    cv::Mat labels, stats, centroids, turned;
    for (auto _ : state) {
        // With 8-connectivity, pixels that touch only at a corner belong to one component, so thin
        // diagonal strokes aren't broken up.
        benchmark::DoNotOptimize(cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8));
        // A half turn keeps the 856 x 540 size, so the output buffer is allocated only once.
        cv::rotate(card, turned, cv::ROTATE_180);
        benchmark::DoNotOptimize(turned.data);
    }
}
BENCHMARK(BM_CheckDirect2017Layout_OpenCV)->Unit(benchmark::kMillisecond);

} // namespace

// Expands to main(), which runs the benchmarks that the BENCHMARK lines registered during static
// initialisation.
BENCHMARK_MAIN();
