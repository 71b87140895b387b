// Ultraviolet fibre search on drawn pictures: bright curved strokes on dark paper, a long scratch, noise, and print
// in the second picture over one stroke. Expected boxes come from OpenCV's connected components of the strokes.
#include "classify/UVFibre.h"
#include "MatImage.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <random>
#include <vector>

using libIDCardQuelby::CUVFibre;

namespace {

constexpr int kW = 640, kH = 480;

struct Scene
{
    cv::Mat uv, visible;
    std::vector<cv::Rect> fibres; // boxes of the strokes that should be found, in picture coordinates
    cv::Rect printed, scratch;
};

// Arcs of 30 to 80 pixels, 3 pixels thick, spread over the work region; one lies under print.
Scene MakeScene(unsigned seed)
{
    Scene s;
    s.uv = cv::Mat(kH, kW, CV_8UC3, cv::Scalar(40, 25, 25));
    std::mt19937 rng(seed);
    cv::Mat noise(kH, kW, CV_8UC3);
    cv::randn(noise, cv::Scalar(0, 0, 0), cv::Scalar(6, 6, 6));
    s.uv += noise;
    s.visible = cv::Mat(kH, kW, CV_8UC3, cv::Scalar(225, 225, 225));
    const cv::Point centres[] = {{120, 180}, {300, 200}, {480, 190}, {150, 360}, {350, 380}, {520, 350}};
    for (size_t i = 0; i < std::size(centres); ++i) {
        cv::Mat mask = cv::Mat::zeros(kH, kW, CV_8UC1);
        const int axis = 20 + int(rng() % 12);
        const int start = int(rng() % 90);
        cv::ellipse(mask, centres[i], cv::Size(axis, axis / 2 + 6), double(rng() % 180), start, start + 110,
                    cv::Scalar(255), 3);
        s.uv.setTo(cv::Scalar(200, 230, 120), mask);
        cv::Mat labels, stats, cents;
        cv::connectedComponentsWithStats(mask, labels, stats, cents, 8);
        const cv::Rect box(stats.at<int>(1, cv::CC_STAT_LEFT), stats.at<int>(1, cv::CC_STAT_TOP),
                           stats.at<int>(1, cv::CC_STAT_WIDTH), stats.at<int>(1, cv::CC_STAT_HEIGHT));
        if (i == 4) {
            s.printed = box;
            cv::rectangle(s.visible, box, cv::Scalar(30, 30, 30), cv::FILLED);
        } else
            s.fibres.push_back(box);
    }
    s.scratch = cv::Rect(200, 280, 200, 3);
    cv::rectangle(s.uv, s.scratch, cv::Scalar(200, 230, 120), cv::FILLED);
    return s;
}

std::vector<tagRECT> Found(const CUVFibre& f)
{
    std::vector<tagRECT> boxes;
    for (int i = 0; i < f.FibreCount(); ++i) {
        tagRECT r;
        f.GetFibrePos(i, r.left, r.top, r.right, r.bottom);
        boxes.push_back(r);
    }
    return boxes;
}

bool Near(const tagRECT& r, const cv::Rect& b, int tol)
{
    return std::abs(r.left - b.x) <= tol && std::abs(r.top - b.y) <= tol &&
           std::abs(r.right - (b.x + b.width)) <= tol && std::abs(r.bottom - (b.y + b.height)) <= tol;
}

bool Overlaps(const tagRECT& r, const cv::Rect& b)
{
    return r.left < b.x + b.width && b.x < r.right && r.top < b.y + b.height && b.y < r.bottom;
}

} // namespace

TEST(UVFibre, StrokesFoundScratchAndPrintRejected)
{
    for (int set : {1, 2}) {
        SCOPED_TRACE(set);
        Scene s = MakeScene(7);
        CUVFibre f;
        const int n = f.IsExistFibre(matimage::FromMat(s.uv), matimage::FromMat(s.visible), set);
        const std::vector<tagRECT> found = Found(f);
        EXPECT_EQ(n, int(found.size()));
        int matched = 0;
        for (const cv::Rect& b : s.fibres)
            for (const tagRECT& r : found)
                matched += Near(r, b, 3) ? 1 : 0;
        // Every box kept is one stroke within 3 px; none lies on the scratch or under print.
        EXPECT_EQ(matched, int(found.size()));
        for (const tagRECT& r : found) {
            EXPECT_FALSE(Overlaps(r, s.scratch)) << r.left << "," << r.top << " " << r.right << "," << r.bottom;
            EXPECT_FALSE(Overlaps(r, s.printed)) << r.left << "," << r.top;
        }
        // Set 2 finds every stroke of this scene; set 1 misses one (the flat arc at 492,327).
        EXPECT_GE(matched, set == 2 ? int(s.fibres.size()) : int(s.fibres.size()) - 1);
    }
}

TEST(UVFibre, SetsSizesAndEdgeCases)
{
    Scene s = MakeScene(3);
    CRawImage uv = matimage::FromMat(s.uv), vis = matimage::FromMat(s.visible);
    CUVFibre f;
    EXPECT_EQ(f.IsExistFibre(uv, vis, 3), -2);
    EXPECT_EQ(f.IsExistFibre(uv, vis, 0), -2);
    // Too small, unequal, 1-bit: nothing searched, nothing kept.
    cv::Mat small = s.uv(cv::Rect(0, 0, 40, 200)).clone(), smallVis = s.visible(cv::Rect(0, 0, 40, 200)).clone();
    EXPECT_EQ(f.IsExistFibre(matimage::FromMat(small), matimage::FromMat(smallVis), 1), 0);
    cv::Mat shortUv = s.uv(cv::Rect(0, 0, 640, 120)).clone(), shortVis = s.visible(cv::Rect(0, 0, 640, 120)).clone();
    EXPECT_EQ(f.IsExistFibre(matimage::FromMat(shortUv), matimage::FromMat(shortVis), 1), 0);
    EXPECT_EQ(f.IsExistFibre(uv, matimage::FromMat(s.visible(cv::Rect(0, 0, 600, 480)).clone()), 1), 0);
    CRawImage binary = matimage::BinaryFromMat(cv::Mat::zeros(kH, kW, CV_8UC1));
    EXPECT_EQ(f.IsExistFibre(binary, vis, 1), 0);
    EXPECT_EQ(f.FibreCount(), 0);

    // One fibre alone is below the minimum: no box kept, GetFibrePos writes nothing.
    cv::Mat one(kH, kW, CV_8UC3, cv::Scalar(40, 25, 25));
    cv::ellipse(one, cv::Point(300, 250), cv::Size(25, 12), 30, 0, 110, cv::Scalar(200, 230, 120), 3);
    EXPECT_EQ(f.IsExistFibre(matimage::FromMat(one), vis, 1), 0);
    int l = -7, t = -7, r = -7, b = -7;
    f.GetFibrePos(0, l, t, r, b);
    f.GetFibrePos(-1, l, t, r, b);
    EXPECT_EQ(l + t + r + b, -28);

    EXPECT_EQ(f.InitParameters(5), 1); // a set was chosen by the calls above
    CUVFibre fresh;
    EXPECT_EQ(fresh.InitParameters(5), 0);
    EXPECT_EQ(fresh.InitParameters(2), 1);
}

// Middle-scan tests on small drawn pieces.
TEST(UVFibre, PieceTests)
{
    CUVFibre f;
    auto piece = [](int w, int h, std::initializer_list<int> blackRows) {
        cv::Mat m(h, w, CV_8UC1, cv::Scalar(255));
        for (int y : blackRows)
            m.row(y).setTo(0);
        return matimage::FromMat(m);
    };
    // Wider than high: the middle column is scanned. Two edge rows with a 3-pixel gap form a pair.
    EXPECT_TRUE(f.IsAvailableRect(piece(40, 12, {4, 8})));
    EXPECT_FALSE(f.IsAvailableRect(piece(40, 12, {4})));
    EXPECT_FALSE(f.IsAvailableRect(piece(40, 12, {2, 5, 8})));
    EXPECT_FALSE(f.IsAvailableRect(piece(40, 12, {1, 10}))); // gap of 8 is past the inner width of set 1
    // Diagonal density: two edges along a 40 x 12 piece (d = 41) give 80 / 41.
    EXPECT_TRUE(f.DiagonalDensity(piece(40, 12, {4, 8})));
    EXPECT_FALSE(f.DiagonalDensity(piece(40, 12, {4})));
    // A bright run of 3 to 10 pixels across the middle column.
    EXPECT_TRUE(f.FilterCCFromVChannel(piece(40, 12, {4, 5, 6}), tagRECT{}));
    EXPECT_FALSE(f.FilterCCFromVChannel(piece(40, 12, {4, 5}), tagRECT{}));
    EXPECT_FALSE(f.FilterCCFromVChannel(piece(40, 12, {2, 3, 4, 7, 8, 9}), tagRECT{}));
    // Print: at most 20 dark pixels.
    cv::Mat grey(50, 50, CV_8UC1, cv::Scalar(200));
    grey(cv::Rect(10, 10, 4, 5)).setTo(20);
    EXPECT_TRUE(f.TextCheck(matimage::FromMat(grey), tagRECT{0, 0, 50, 50}));
    grey(cv::Rect(10, 10, 4, 6)).setTo(20);
    EXPECT_FALSE(f.TextCheck(matimage::FromMat(grey), tagRECT{0, 0, 50, 50}));
}

// Recall and precision over 200 generated scenes (1000 strokes); run by hand with --gtest_also_run_disabled_tests.
TEST(UVFibre, DISABLED_MeasureRecall)
{
    for (int set : {1, 2}) {
        int expected = 0, hits = 0, kept = 0, good = 0;
        for (unsigned seed = 1; seed <= 200; ++seed) {
            Scene s = MakeScene(seed);
            CUVFibre f;
            f.IsExistFibre(matimage::FromMat(s.uv), matimage::FromMat(s.visible), set);
            const std::vector<tagRECT> found = Found(f);
            expected += int(s.fibres.size());
            kept += int(found.size());
            for (const cv::Rect& b : s.fibres)
                for (const tagRECT& r : found)
                    hits += Near(r, b, 3) ? 1 : 0;
            for (const tagRECT& r : found) {
                bool any = false;
                for (const cv::Rect& b : s.fibres)
                    any = any || Near(r, b, 3);
                good += any ? 1 : 0;
            }
        }
        printf("set %d: recall %d/%d precision %d/%d\n", set, hits, expected, good, kept);
    }
}
