// Edge Drawing on the shared specimen photos beside ximgproc's EdgeDrawing: the long straight edges of real pages
// (page borders, rules, the zone's lines of print) that the reference finds are found by ours too.
#include "ipservice/EdgeDrawing.h"

#include "MatImage.h"
#include "SharedPhotos.h"
#include "TestData.h"
#include "image/RawImage.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/ximgproc.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// ximgproc's EdgeDrawing leaks a few small blocks of its own; the reference runs with leak reports off.
using ReferenceLeakGuard = __lsan::ScopedDisabler;
#else
struct ReferenceLeakGuard
{
};
#endif

namespace {

double Length(const cv::Vec4f& s)
{
    return std::hypot(s[2] - s[0], s[3] - s[1]);
}

// Whether segment r lies along segment o: both of r's ends within tol of o's line and at least 70 per cent of r
// over o (ours joins pieces of one edge that the reference may keep apart, and the reverse).
bool Along(const cv::Vec4f& r, const cv::Vec4f& o, double tol)
{
    const double len = Length(o);
    if (len < 1.0)
        return false;
    const double ux = (o[2] - o[0]) / len, uy = (o[3] - o[1]) / len;
    const auto dist = [&](double x, double y) { return std::fabs((x - o[0]) * uy - (y - o[1]) * ux); };
    const auto along = [&](double x, double y) { return (x - o[0]) * ux + (y - o[1]) * uy; };
    if (dist(r[0], r[1]) > tol || dist(r[2], r[3]) > tol)
        return false;
    double a = along(r[0], r[1]), b = along(r[2], r[3]);
    if (a > b)
        std::swap(a, b);
    const double overlap = std::min(b, len) - std::max(a, 0.0);
    return overlap >= 0.7 * (b - a);
}

} // namespace

// Both at the reference's gradient threshold (20) and chain length (10); the long edges are those of a sixth of the
// photo's long side or more. Ours joins collinear pieces and drops edges within a few pixels of the photo's border,
// so a reference edge counts as found when it lies along one of ours within 4 pixels; about one in four of the
// small photo id-d's edges (print lines of 45 pixels) is cut into pieces differently.
TEST(SharedPhotoEdgeDrawing, LongEdgesOfTheReferenceAreFound)
{
    const char* const photos[] = {"pass-chn.jpg", "passport-td3.jpg", "id-d.jpg",    "visa-usa.jpg",
                                  "pass-pol.png", "card-cmw.png",     "pass-fin.png"};
    int tested = 0;
    for (const char* name : photos) {
        cv::Mat grey;
        if (!sharedphotos::Grey(name, grey))
            continue;
        CRawImage image = matimage::FromMat(grey);
        CEdgeDrawing ed;
        ASSERT_EQ(ed.EdgeDrawing(image, tagRECT{0, 0, grey.cols, grey.rows}, 1.0f, 20, 10), 0) << name;
        std::vector<LINE_INFO> hor, ver;
        ed.GetLine(hor, ver);
        std::vector<cv::Vec4f> ours;
        for (const auto* list : {&hor, &ver})
            for (const LINE_INFO& l : *list)
                ours.push_back(cv::Vec4f(float(l.ptStart.x), float(l.ptStart.y), float(l.ptEnd.x), float(l.ptEnd.y)));

        std::vector<cv::Vec4f> ref;
        {
            [[maybe_unused]] const ReferenceLeakGuard guard;
            cv::Ptr<cv::ximgproc::EdgeDrawing> det = cv::ximgproc::createEdgeDrawing();
            det->detectEdges(grey);
            det->detectLines(ref);
        }
        const double minLength = std::max(grey.cols, grey.rows) / 6.0;
        int longLines = 0, found = 0;
        for (const cv::Vec4f& r : ref) {
            if (Length(r) < minLength)
                continue;
            ++longLines;
            found +=
                std::any_of(ours.begin(), ours.end(), [&](const cv::Vec4f& o) { return Along(r, o, 4.0); }) ? 1 : 0;
        }
        EXPECT_GE(found * 10, longLines * 7) << name << ": " << found << " of " << longLines;
        ++tested;
    }
    if (tested == 0)
        GTEST_SKIP() << "the shared photos are not here";
}
