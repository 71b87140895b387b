// The licence paths of the multi-document cropper on generated photos, beside OpenCV's contour quadrilateral
// finder on the same photo: two driving licences (front and back page), two vehicle licences and one Japanese
// card on 12-megapixel photos, one thread. A further run over generated sets reports the shares the licence
// searches reach as counters: photos giving one image per card, card rectangles with every corner within 1.5 %
// of the card's diagonal (level photos) and their mean worst corner distance, cards whose image matches the true
// card (mean grey difference under 40), and Japanese borders within 1.5 % (level photos) or found at all (2 and
// 5 degrees, upright and upside down). Frame lines come from OpenCV's segment detector standing in for the
// service's detector; characters are read by the build's engine directory.
#include "LicencePhotos.h"

#include "ipservice/IPRecog.h"
#include "multidoc/CloudGeneralLicence.h"

#include <benchmark/benchmark.h>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <string>

using namespace licencephotos;

namespace {

void UseEngine()
{
    const std::string dir = std::string(IDCARD_BINARY_DIR) + "/engine/";
    const std::wstring wide(dir.begin(), dir.end());
    CIPRecog::SetEngineDirectory(wide.c_str());
}

Photo TwoCards(Kind first, Kind second, cv::Size frame, double angle, uint32_t seed)
{
    PhotoOptions o;
    o.frame = frame;
    o.angleDegrees = angle;
    return MakePhoto({RenderCard(first, seed), RenderCard(second, seed + 1)}, o, seed);
}

const cv::Size k12MP(4000, 3000);

void BM_DrivingLicenceTwoCards(benchmark::State& state)
{
    UseEngine();
    CRawImage photo = ToRaw(TwoCards(Kind::kDrivingFront, Kind::kDrivingBack, k12MP, 1.0, 3).grey);
    LsdLines lines;
    for (auto _ : state) {
        CCloudGeneral cg;
        cg.m_pLineSource = &lines;
        std::vector<CRawImage> out;
        benchmark::DoNotOptimize(cg.ProcessDrivingLicense(out, photo, 5, 600, 880));
        state.counters["images"] = static_cast<double>(out.size());
    }
}
BENCHMARK(BM_DrivingLicenceTwoCards)->Unit(benchmark::kMillisecond);

void BM_VehicleLicenceTwoCards(benchmark::State& state)
{
    UseEngine();
    CRawImage photo = ToRaw(TwoCards(Kind::kVehicleFront, Kind::kVehicleBack, k12MP, 1.0, 5).grey);
    LsdLines lines;
    for (auto _ : state) {
        CCloudGeneral cg;
        cg.m_pLineSource = &lines;
        std::vector<CRawImage> out;
        benchmark::DoNotOptimize(cg.ProcessVehicleLicense(out, photo, 6, 600, 880));
        state.counters["images"] = static_cast<double>(out.size());
    }
}
BENCHMARK(BM_VehicleLicenceTwoCards)->Unit(benchmark::kMillisecond);

void BM_JapaneseCard(benchmark::State& state)
{
    UseEngine();
    PhotoOptions o;
    o.frame = k12MP;
    o.cardShare = 0.22;
    o.angleDegrees = 2.0;
    CRawImage photo = ToRaw(MakePhoto({RenderCard(Kind::kJapanese, 9)}, o, 9).grey);
    LsdLines lines;
    for (auto _ : state) {
        CCloudGeneral cg;
        cg.m_pLineSource = &lines;
        std::vector<CRawImage> out;
        benchmark::DoNotOptimize(cg.ProcessJaPanVehicleLicense(out, photo, 2051, 540, 856));
    }
}
BENCHMARK(BM_JapaneseCard)->Unit(benchmark::kMillisecond);

// The reference: edges, outer contours and their four-cornered approximations on the same photo.
void BM_ReferenceContourQuads(benchmark::State& state)
{
    const cv::Mat grey = TwoCards(Kind::kDrivingFront, Kind::kDrivingBack, k12MP, 1.0, 3).grey;
    for (auto _ : state) {
        cv::Mat small, edges;
        cv::resize(grey, small, cv::Size(), 0.2, 0.2, cv::INTER_AREA);
        cv::Canny(small, edges, 40, 120);
        std::vector<std::vector<cv::Point>> contours;
        cv::findContours(edges, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
        int quads = 0;
        for (const auto& c : contours) {
            std::vector<cv::Point> q;
            cv::approxPolyDP(c, q, 0.02 * cv::arcLength(c, true), true);
            quads += q.size() == 4 && cv::contourArea(q) > 1000 ? 1 : 0;
        }
        benchmark::DoNotOptimize(quads);
    }
}
BENCHMARK(BM_ReferenceContourQuads)->Unit(benchmark::kMillisecond);

// The card rectangles of a licence photo as the fast path finds them, in photo coordinates (level photos only:
// the deskew then turns by about nothing).
std::vector<std::array<cv::Point2d, 4>> CardRects(CCloudGeneral& cg, CRawImage& photo, bool driving)
{
    std::vector<CRawImage> out;
    CRawImage grey, binary;
    std::vector<std::array<cv::Point2d, 4>> rects;
    cg.ResetTemporary();
    if (multidoc::PrepareLicence(cg, out, photo, 600, 880, grey, binary, {}) != 0) {
        return rects;
    }
    bool single = true;
    std::vector<tagRECT> found;
    if (driving) {
        cg.GetDLCardRectFast(grey, binary, single, found);
    } else {
        cg.GetVLCardRectFast(grey, binary, single, found);
    }
    const double s = cg.m_fScale;
    for (const tagRECT& r : found) {
        rects.push_back({cv::Point2d(r.left / s, r.top / s), cv::Point2d(r.right / s, r.top / s),
                         cv::Point2d(r.left / s, r.bottom / s), cv::Point2d(r.right / s, r.bottom / s)});
    }
    return rects;
}

// The largest corner distance of a rectangle to the true card, over the card's diagonal.
double CornerError(const std::array<cv::Point2d, 4>& found, const std::array<cv::Point2d, 4>& truth)
{
    const double diagonal = std::hypot(truth[3].x - truth[0].x, truth[3].y - truth[0].y);
    double worst = 0.0;
    for (int i = 0; i < 4; ++i) {
        worst = std::max(worst, std::hypot(found[i].x - truth[i].x, found[i].y - truth[i].y) / diagonal);
    }
    return worst;
}

void BM_LicenceShares(benchmark::State& state)
{
    UseEngine();
    const int n = static_cast<int>(state.range(0));
    LsdLines lines;
    for (auto _ : state) {
        int photos = 0, rightCount = 0, rectNear = 0, rectLoose = 0, cards = 0, jpNear = 0, jpFound = 0, jpLevel = 0;
        int dlRight = 0, vlRight = 0, cutTrue = 0;
        double rectError = 0.0;
        for (int i = 0; i < n; ++i) {
            const bool driving = i % 2 == 0;
            const bool two = i % 3 != 0;
            const Kind front = driving ? Kind::kDrivingFront : Kind::kVehicleFront;
            const Kind back = driving ? Kind::kDrivingBack : Kind::kVehicleBack;
            PhotoOptions o;
            o.frame = cv::Size(2400, 1600);
            o.stacked = i % 4 == 1;
            if (o.stacked) {
                o.frame = cv::Size(1800, 2400);
            }
            std::vector<cardgen::Card> set{RenderCard(front, 100 + i)};
            if (two) {
                set.push_back(RenderCard(back, 200 + i));
            }
            const Photo photo = MakePhoto(set, o, 300 + i);
            CRawImage img = ToRaw(photo.grey);
            CCloudGeneral cg;
            cg.m_pLineSource = &lines;
            std::vector<CRawImage> out;
            const int r = driving ? cg.ProcessDrivingLicense(out, img, 5, 600, 880)
                                  : cg.ProcessVehicleLicense(out, img, 6, 600, 880);
            ++photos;
            const bool right = r >= 0 && out.size() == set.size();
            rightCount += right ? 1 : 0;
            (driving ? dlRight : vlRight) += right ? 1 : 0;
            const auto rects = CardRects(cg, img, driving);
            for (size_t k = 0; k < set.size(); ++k) {
                ++cards;
                bool near = false;
                bool loose = false;
                double best = 1.0;
                for (const auto& q : rects) {
                    near = near || CornersNear(q, photo.corners[k], 0.015);
                    loose = loose || CornersNear(q, photo.corners[k], 0.05);
                    best = std::min(best, CornerError(q, photo.corners[k]));
                }
                rectError += best;
                cutTrue += right && DifferenceToCard(out[k], photo, k) < 40.0 ? 1 : 0;
                rectNear += near ? 1 : 0;
                rectLoose += loose ? 1 : 0;
            }
            // Japanese card: level (corners measured), and 2 or 5 degrees either way up (borders found at all).
            PhotoOptions j;
            j.frame = cv::Size(2000, 1100);
            j.cardShare = 0.22;
            j.angleDegrees = (i % 3) == 0 ? 0.0 : (i % 3 == 1 ? 2.0 : 5.0);
            j.upsideDown = i % 2 == 1;
            const Photo jp = MakePhoto({RenderCard(Kind::kJapanese, 400 + i)}, j, 500 + i);
            CCloudGeneral jc;
            jc.m_pLineSource = &lines;
            if (j.angleDegrees == 0.0 && !j.upsideDown) {
                // The border search on the level card, in photo coordinates.
                jc.m_imgWork = ToRaw(jp.grey);
                bool scaled = false;
                float scale = 1.0f;
                jc.PreProcess(scaled, scale);
                CRawImage g, b;
                jc.GetGrayBinImg(g, b);
                std::vector<LIINE_INFO> v, h;
                jc.DetectSideLine(g, v, h, 0.5f);
                std::vector<FOUR_POINTS> c;
                if (jc.FindJapDriveFourCross(h, v, b, c) == 0) {
                    auto p = [scale](tagPOINT q) { return cv::Point2d(q.x / scale, q.y / scale); };
                    jpNear +=
                        CornersNear({p(c[0].ptLT), p(c[0].ptRT), p(c[0].ptLB), p(c[0].ptRB)}, jp.corners[0], 0.015) ? 1
                                                                                                                    : 0;
                }
                ++jpLevel;
            }
            CRawImage jimg = ToRaw(jp.grey);
            std::vector<CRawImage> jout;
            jpFound += jc.ProcessJaPanVehicleLicense(jout, jimg, 2051, 540, 856) == 2051 && jc.m_bPointDone ? 1 : 0;
        }
        state.counters["photos"] = photos;
        state.counters["one_image_per_card"] = static_cast<double>(rightCount) / photos;
        state.counters["card_rect_1.5pct"] = static_cast<double>(rectNear) / cards;
        state.counters["card_rect_5pct"] = static_cast<double>(rectLoose) / cards;
        state.counters["card_rect_mean_worst_corner"] = rectError / cards;
        state.counters["card_cut_matches_true_card"] = static_cast<double>(cutTrue) / cards;
        state.counters["dl_one_image_per_card"] = static_cast<double>(dlRight) / ((photos + 1) / 2);
        state.counters["vl_one_image_per_card"] = static_cast<double>(vlRight) / (photos / 2);
        state.counters["jp_level_1.5pct"] = jpLevel ? static_cast<double>(jpNear) / jpLevel : 0.0;
        state.counters["jp_rectified"] = static_cast<double>(jpFound) / photos;
    }
}
BENCHMARK(BM_LicenceShares)->Arg(300)->Iterations(1)->Unit(benchmark::kSecond);

// OpenCV on one thread, as ours runs.
const bool kOneThread = [] {
    cv::setNumThreads(1);
    return true;
}();

} // namespace

BENCHMARK_MAIN();
