// The real-time card corner search and the side-line checks on generated 1280 x 720 NV21 frames, beside OpenCV's
// segment detector (a stand-in frame-line source) on the same frames, and with the service's own frame-line detector
// and layout judge behind the seams (the "QZ" runs, the pieces the service binds). CornerAccuracy runs generated frame
// pairs of every card type through the search and reports, as counters, how many frames were accepted, how many of
// those had every corner within 1.5 % of the frame diagonal, wrong sides, wrong directions and false accepts on
// frames without a card; the Service runs search the same pairs through the service's flat functions with the
// bound finders, and time its corner search, side-line confirmation and text-direction judge; Jitter reports how often
// a card whose outline moves by a few pixels is accepted.
#include "CardFixtures.h"
#include "cardcrop/ConfirmIDCardCorners.h"
#include "cardcrop/ConfirmSideByID.h"
#include "cardcrop/DetectRegionValid.h"
#include "cardcrop/ServiceSources.h"
#include "ipservice/DetectDirectNew.h"
#include "service/IPExports.h"
#include "service/ImageProcess.h"

#include <benchmark/benchmark.h>
#include <opencv2/core/utility.hpp>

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

// The frame's card lies wholly inside it, 4 pixels off every border: a card cut by the frame's edge has no fourth
// side to find, so placements that push it out are drawn again.
bool InsideFrame(const cardgen::Frame& f)
{
    for (const cv::Point2d& c : f.truth.corners)
        if (c.x < 4 || c.y < 4 || c.x > f.grey.cols - 5 || c.y > f.grey.rows - 5)
            return false;
    return true;
}

Sample MakeSample(cardgen::CardKind kind, uint32_t seed, int turns, bool card = true, bool level = false)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> angle(-5, 5), shift(-40, 40), share(0.55, 0.7);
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
    Sample s{cardgen::Frame{}, CRawImage(), kind};
    for (int attempt = 0; attempt < 20; ++attempt) {
        cardgen::Placement p;
        p.angleDegrees = level ? 0.0 : angle(rng);
        p.centreShift = {shift(rng), shift(rng)};
        p.cardWidthShare = share(rng);
        p.quarterTurns = turns;
        p.tilt = level ? 0.0 : 0.03;
        if (!card)
            p.cardWidthShare = 1e-6;
        s.frame = cardgen::MakeFrame(c, p, d, rng);
        if (!card || InsideFrame(s.frame))
            break;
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
int SearchPair(IFrameLineSource& lines, CRawImage& grey, int type, CConfirmIDCardCorners& last,
               ILayModeJudge* layMode = nullptr)
{
    COutlineRecord record;
    for (int i = 0; i < 2; ++i) {
        CConfirmIDCardCorners finder;
        finder.SetOutlineRecord(&record);
        finder.SetLineSource(&lines);
        finder.SetLayModeJudge(layMode);
        const int r = finder.RTFindCorners(grey, type, 0, type == 1);
        if (i == 1) {
            last.m_vecCorners = finder.m_vecCorners;
            last.m_nDirection = finder.m_nDirection;
            return r;
        }
    }
    return 0;
}

enum class Source { kScripted, kOpenCv, kQZ };

void RTFindCornersFrame(benchmark::State& state, int type, Source source)
{
    const bool dictionaries = UseDictionaries();
    Sample s = MakeSample(type == 0 ? cardgen::CardKind::kIDFront : cardgen::CardKind::kLatinCard, 3, 0);
    cardtest::FakeLineSource script;
    script.lines = cardtest::LinesOf(cardtest::Rounded(s.frame.truth.corners));
    cardtest::CvLineSource opencv;
    CQZLineSource qz;
    CLayModeSource layMode;
    IFrameLineSource& lines = source == Source::kScripted ? static_cast<IFrameLineSource&>(script)
                              : source == Source::kOpenCv ? static_cast<IFrameLineSource&>(opencv)
                                                          : qz;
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
        finder.SetLayModeJudge(source == Source::kQZ ? &layMode : nullptr);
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
    RTFindCornersFrame(s, 5, Source::kScripted);
}
void BM_RTFindCorners_Type0_ScriptedLines(benchmark::State& s)
{
    RTFindCornersFrame(s, 0, Source::kScripted);
}
void BM_RTFindCorners_Type5_OpenCvLines(benchmark::State& s)
{
    RTFindCornersFrame(s, 5, Source::kOpenCv);
}
void BM_RTFindCorners_Type0_OpenCvLines(benchmark::State& s)
{
    RTFindCornersFrame(s, 0, Source::kOpenCv);
}
void BM_RTFindCorners_Type5_QZLines(benchmark::State& s)
{
    RTFindCornersFrame(s, 5, Source::kQZ);
}
void BM_RTFindCorners_Type0_QZLines(benchmark::State& s)
{
    RTFindCornersFrame(s, 0, Source::kQZ);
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

// Corner accuracy and decisions over generated frame pairs of one card kind through the OpenCV line source, or
// through the service's detector and layout judge.
void CornerAccuracy(benchmark::State& state, cardgen::CardKind kind, Source source = Source::kOpenCv)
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
    cardtest::CvLineSource opencv;
    CQZLineSource qz;
    CLayModeSource judge;
    IFrameLineSource& lines = source == Source::kQZ ? static_cast<IFrameLineSource&>(qz) : opencv;
    ILayModeJudge* layMode = source == Source::kQZ ? &judge : nullptr;
    for (auto _ : state) {
        accepted = within = wrongSide = wrongDir = falseAccepts = 0;
        for (Sample& s : samples) {
            CConfirmIDCardCorners last;
            const int r = SearchPair(lines, s.grey, type, last, layMode);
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
            falseAccepts += SearchPair(lines, s.grey, type, last, layMode) >= 1 ? 1 : 0;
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

void BM_CornerAccuracy_IDFront_QZ(benchmark::State& s)
{
    CornerAccuracy(s, cardgen::CardKind::kIDFront, Source::kQZ);
}
void BM_CornerAccuracy_IDBack_QZ(benchmark::State& s)
{
    CornerAccuracy(s, cardgen::CardKind::kIDBack, Source::kQZ);
}
void BM_CornerAccuracy_Licence_QZ(benchmark::State& s)
{
    CornerAccuracy(s, cardgen::CardKind::kLicence, Source::kQZ);
}
void BM_CornerAccuracy_BusinessCard_QZ(benchmark::State& s)
{
    CornerAccuracy(s, cardgen::CardKind::kBusinessCard, Source::kQZ);
}
void BM_CornerAccuracy_InnerFrame_QZ(benchmark::State& s)
{
    CornerAccuracy(s, cardgen::CardKind::kInnerFrame, Source::kQZ);
}
void BM_CornerAccuracy_LatinCard_QZ(benchmark::State& s)
{
    CornerAccuracy(s, cardgen::CardKind::kLatinCard, Source::kQZ);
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

// The same through the service's detector: the frame itself shifts by `step` px every other frame (Latin card,
// type 1), and the share of frames accepted is counted.
void JitterQZ(benchmark::State& state, int step)
{
    UseDictionaries();
    Sample s = MakeSample(cardgen::CardKind::kLatinCard, 7, 0);
    cv::Mat shifted;
    const cv::Matx23d move(1, 0, step, 0, 1, 0);
    cv::warpAffine(s.frame.grey, shifted, move, s.frame.grey.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    CRawImage frames[2] = {matimage::FromMat(s.frame.grey), matimage::FromMat(shifted)};
    CQZLineSource lines;
    CLayModeSource layMode;
    int accepted = 0, count = 0;
    for (auto _ : state) {
        COutlineRecord record;
        accepted = count = 0;
        for (int i = 0; i < 40; ++i) {
            CRawImage grey = frames[i % 2];
            CConfirmIDCardCorners finder;
            finder.SetOutlineRecord(&record);
            finder.SetLineSource(&lines);
            finder.SetLayModeJudge(&layMode);
            accepted += finder.RTFindCorners(grey, 1, 0, false) >= 1 ? 1 : 0;
            ++count;
        }
    }
    state.counters["acceptedShare"] = count ? 100.0 * accepted / count : 0;
}
void BM_Jitter3px_QZ(benchmark::State& s)
{
    JitterQZ(s, 3);
}
void BM_Jitter25px_QZ(benchmark::State& s)
{
    JitterQZ(s, 25);
}

// ---- through the service with its bound finders ------------------------------------------------------------

// The engine directory for the service when the build made the dictionaries; empty otherwise.
std::wstring EngineDirectory()
{
    const std::string dir = std::string(IDCARD_BINARY_DIR) + "/engine/";
    if (!std::filesystem::exists(dir + "dravo_sid.lib"))
        return std::wstring();
    return std::wstring(dir.begin(), dir.end());
}

struct ServiceAnswer
{
    int code = 0;
    std::array<cv::Point2d, 4> corners;
};

ServiceAnswer ServiceSearch(CImageProcess& service, const cv::Mat& grey)
{
    cv::Mat packed = grey.isContinuous() ? grey : grey.clone();
    service.LoadImageData(packed.data, packed.cols, packed.rows, 8);
    int x[4] = {}, y[4] = {};
    ServiceAnswer a;
    a.code = service.RTFindFourConers(x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3]);
    for (size_t i = 0; i < 4; ++i)
        a.corners[i] = cv::Point2d(x[i], y[i]);
    return a;
}

ServiceAnswer FlatSearch(const cv::Mat& grey)
{
    cv::Mat packed = grey.isContinuous() ? grey : grey.clone();
    IPLoadImageData(packed.data, packed.cols, packed.rows, 8);
    int x[4] = {}, y[4] = {};
    ServiceAnswer a;
    a.code = IPGetFourCornersRT(x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3]);
    for (size_t i = 0; i < 4; ++i)
        a.corners[i] = cv::Point2d(x[i], y[i]);
    return a;
}

// True when every true corner has a distinct reported corner within 1.5 % of the diagonal (the service reports
// corners in the card's own order, so the match is by nearest corner).
bool CornersWithin(const std::array<cv::Point2d, 4>& found, const std::array<cv::Point2d, 4>& truth)
{
    const double limit = 0.015 * std::hypot(1280.0, 720.0);
    std::array<bool, 4> used{};
    for (const cv::Point2d& t : truth) {
        bool matched = false;
        for (size_t i = 0; i < 4 && !matched; ++i)
            if (!used[i] && cv::norm(found[i] - t) <= limit)
                used[i] = matched = true;
        if (!matched)
            return false;
    }
    return true;
}

// Pairs of one kind through IPGetFourCornersRT (the global service, one pair after another as a preview would
// show them): accepted pairs, the share with every corner within 1.5 %, wrong sides, sharp pairs the sharpness
// gate refused; then the same pairs blurred
// (sigma 2) on a freshly started service each: the share refused, and refused by the sharpness gate (-143).
void ServiceCorners(benchmark::State& state, cardgen::CardKind kind)
{
    const std::wstring engine = EngineDirectory();
    const int pairs = 40;
    std::vector<Sample> samples;
    for (int i = 0; i < pairs; ++i)
        samples.push_back(MakeSample(kind, 100 + static_cast<uint32_t>(i), i % 4));
    const int type = TypeOf(kind);
    int accepted = 0, within = 0, wrongSide = 0, refused = 0, gated = 0, sharpGated = 0;
    for (auto _ : state) {
        accepted = within = wrongSide = refused = gated = sharpGated = 0;
        if (!engine.empty())
            IPSetQuelbyDirectory(engine.c_str());
        IPResetInit();
        IPSetVideoStreamDetectSideLineMethod(type);
        IPSetIDCardType(0);
        IPIsDetect180Rotate(true);
        for (Sample& s : samples) {
            FlatSearch(s.frame.grey);
            const ServiceAnswer a = FlatSearch(s.frame.grey);
            if (a.code < 1) {
                sharpGated += a.code == -143 ? 1 : 0;
                continue;
            }
            ++accepted;
            within += CornersWithin(a.corners, s.frame.truth.corners) ? 1 : 0;
            if (type == 0 && a.code != (s.frame.truth.side == 4 ? 2 : 3))
                ++wrongSide;
        }
        for (Sample& s : samples) {
            cv::Mat blurred;
            cv::GaussianBlur(s.frame.grey, blurred, cv::Size(0, 0), 2.0);
            CImageProcess service;
            if (!engine.empty())
                service.SetQuelbyDirectory(engine.c_str());
            service.SetVideoStreamDetectSideLineMethod(type);
            service.IsDetect180Rotate(true);
            ServiceSearch(service, blurred);
            const int code = ServiceSearch(service, blurred).code;
            refused += code < 1 ? 1 : 0;
            gated += code == -143 ? 1 : 0;
        }
    }
    IPResetInit();
    state.counters["pairs"] = pairs;
    state.counters["accepted"] = accepted;
    state.counters["within1.5%"] = accepted ? 100.0 * within / accepted : 0;
    state.counters["allWithin%"] = 100.0 * within / pairs;
    state.counters["wrongSide"] = wrongSide;
    state.counters["sharpGated"] = sharpGated;
    state.counters["blurRefused%"] = 100.0 * refused / pairs;
    state.counters["blurGate%"] = 100.0 * gated / pairs;
    state.counters["dictionaries"] = engine.empty() ? 0 : 1;
}
void BM_Service_Corners_IDFront(benchmark::State& s)
{
    ServiceCorners(s, cardgen::CardKind::kIDFront);
}
void BM_Service_Corners_IDBack(benchmark::State& s)
{
    ServiceCorners(s, cardgen::CardKind::kIDBack);
}
void BM_Service_Corners_Licence(benchmark::State& s)
{
    ServiceCorners(s, cardgen::CardKind::kLicence);
}
void BM_Service_Corners_BusinessCard(benchmark::State& s)
{
    ServiceCorners(s, cardgen::CardKind::kBusinessCard);
}
void BM_Service_Corners_LatinCard(benchmark::State& s)
{
    ServiceCorners(s, cardgen::CardKind::kLatinCard);
}

// The card of a video-stream kind as the timing pairs use it: 0 identity-card front, 6 vehicle licence.
cardgen::CardKind KindOfType(int64_t type)
{
    return type == 6 ? cardgen::CardKind::kLicence : cardgen::CardKind::kIDFront;
}

// One still frame after another through IPGetFourCornersRT: loading and the whole search of a 1280 x 720 frame of
// the card kind given as the argument.
void BM_ServiceCornersRT_Ours(benchmark::State& state)
{
    const std::wstring engine = EngineDirectory();
    if (!engine.empty())
        IPSetQuelbyDirectory(engine.c_str());
    IPResetInit();
    IPSetVideoStreamDetectSideLineMethod(static_cast<int>(state.range(0)));
    IPSetIDCardType(0);
    Sample s = MakeSample(KindOfType(state.range(0)), 3, 0);
    int accepted = 0;
    for (auto _ : state)
        accepted += FlatSearch(s.frame.grey).code >= 1 ? 1 : 0;
    IPResetInit();
    state.counters["accepted%"] = 100.0 * accepted / std::max<int64_t>(1, state.iterations());
}
// The reference: OpenCV's largest four-sided contour of the Canny edges of the same frame.
void BM_ServiceCornersRT_OpenCV(benchmark::State& state)
{
    Sample s = MakeSample(KindOfType(state.range(0)), 3, 0);
    int quads = 0;
    for (auto _ : state) {
        cv::Mat edges;
        cv::Canny(s.frame.grey, edges, 50, 150);
        std::vector<std::vector<cv::Point>> contours;
        cv::findContours(edges, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
        double best = 0;
        for (const auto& c : contours) {
            std::vector<cv::Point> poly;
            cv::approxPolyDP(c, poly, 0.02 * cv::arcLength(c, true), true);
            if (poly.size() == 4)
                best = std::max(best, std::fabs(cv::contourArea(poly)));
        }
        quads += best > 0 ? 1 : 0;
        benchmark::DoNotOptimize(best);
    }
    state.counters["found%"] = 100.0 * quads / std::max<int64_t>(1, state.iterations());
}

// IPConfirmSideLine on a 1280 x 720 colour frame of an identity-card front inside the guide region (method 0).
void BM_Service_IPConfirmSideLine(benchmark::State& state)
{
    const std::wstring engine = EngineDirectory();
    if (!engine.empty())
        IPSetQuelbyDirectory(engine.c_str());
    IPResetInit();
    Sample s = MakeSample(cardgen::CardKind::kIDFront, 5, 0, true, true);
    const cv::Rect r = s.frame.truth.roi;
    // The guide region hugs the card (12 px on every side), with the card's proportions as the region ratio.
    IPSetROI(std::max(0, r.x - 12), std::max(0, r.y - 12), std::min(1279, r.x + r.width + 12),
             std::min(719, r.y + r.height + 12));
    IPSetMinRegionInfo(0, 0, 856.0 / 540.0);
    IPSetDetectSideLineMethod(0);
    cv::Mat bgr = s.frame.bgr.clone();
    int confirmed = 0;
    for (auto _ : state) {
        float a1 = 0, a2 = 0, a3 = 0, a4 = 0;
        confirmed += IPConfirmSideLine(bgr.data, bgr.cols, bgr.rows, 24, a1, a2, a3, a4) == 1 ? 1 : 0;
    }
    IPResetInit();
    state.counters["confirmed%"] = 100.0 * confirmed / std::max<int64_t>(1, state.iterations());
}

// CheckDirect2017 with the bound orientation judge on a drawn card (second argument: the card kind), upright and
// after a half turn; the counters give the last answer for each. The judge reads digits and Chinese characters
// only: a Latin card (kind 5) gives it no real evidence, its letters read as Chinese characters by chance.
void BM_Service_CheckDirect2017(benchmark::State& state)
{
    UseDictionaries();
    const auto kind = static_cast<cardgen::CardKind>(state.range(1));
    const cardgen::Card card = cardgen::RenderCard({kind, false, 1});
    CRawImage grey[2];
    grey[0] = matimage::FromMat(card.canvas);
    cv::Mat turned;
    cv::rotate(card.canvas, turned, cv::ROTATE_180);
    grey[1] = matimage::FromMat(turned);
    CRawImage binary[2];
    for (int i = 0; i < 2; ++i)
        grey[i].GrayToBinary(&binary[i], 6);
    const CIPFinders finders = CImageProcess::BoundFinders();
    int right = 0, runs = 0;
    int answers[2] = {-1, -1};
    for (auto _ : state) {
        for (int i = 0; i < 2; ++i) {
            CDetectDirectNew judge(finders.rotateJudges);
            answers[i] = judge.CheckDirect2017(grey[i], binary[i], false, static_cast<int>(state.range(0)));
            right += answers[i] == (i == 0 ? 0 : 2) ? 1 : 0;
            ++runs;
        }
    }
    state.counters["right%"] = runs ? 100.0 * right / runs : 0;
    state.counters["upright"] = answers[0];
    state.counters["halfTurned"] = answers[1];
    state.SetItemsProcessed(runs);
}

// OpenCV on one thread, as ours runs.
const bool kOneThread = [] {
    cv::setNumThreads(1);
    return true;
}();

} // namespace

BENCHMARK(BM_RTFindCorners_Type5_ScriptedLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RTFindCorners_Type0_ScriptedLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RTFindCorners_Type5_OpenCvLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RTFindCorners_Type0_OpenCvLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RTFindCorners_Type5_QZLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RTFindCorners_Type0_QZLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCvLsdOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectValid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConfirmSide)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CornerAccuracy_IDFront)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CornerAccuracy_IDBack)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CornerAccuracy_Licence)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CornerAccuracy_BusinessCard)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CornerAccuracy_InnerFrame)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CornerAccuracy_LatinCard)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CornerAccuracy_IDFront_QZ)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CornerAccuracy_IDBack_QZ)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CornerAccuracy_Licence_QZ)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CornerAccuracy_BusinessCard_QZ)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CornerAccuracy_InnerFrame_QZ)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CornerAccuracy_LatinCard_QZ)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jitter3px)->Iterations(1);
BENCHMARK(BM_Jitter25px)->Iterations(1);
BENCHMARK(BM_Jitter3px_QZ)->Iterations(1);
BENCHMARK(BM_Jitter25px_QZ)->Iterations(1);
BENCHMARK(BM_Service_Corners_IDFront)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Service_Corners_IDBack)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Service_Corners_Licence)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Service_Corners_BusinessCard)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Service_Corners_LatinCard)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServiceCornersRT_Ours)->Arg(0)->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServiceCornersRT_OpenCV)->Arg(0)->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Service_IPConfirmSideLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Service_CheckDirect2017)
    ->ArgsProduct({{12, 7}, {0, 1, 2, 5}})
    ->ArgNames({"subType", "kind"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
