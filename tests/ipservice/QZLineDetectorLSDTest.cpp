// LSD frame lines: the joining passes on hand-made pieces, the orientation splits, side strips and the band lines
// beside OpenCV's LSD and probabilistic Hough transform.
#include "ipservice/QZLineDetector.h"

#include "MatImage.h"
#include "QZCardFrames.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The angle defaults to 0 even for upright pieces, so a case whose pass compares angles has to
// give them. Nothing here sets a length, and the length check at the end of the join test relies
// on that.
LIINE_INFO L(int x1, int y1, int x2, int y2, int angle = 0)
{
    return qzframes::Line(x1, y1, x2, y2, angle);
}

// Selects the joining method a case runs. The two XY passes are expected to compare angles, the
// plain Hor and Ver passes to ignore them, and the two Link passes to fill in a squared length.
enum Pass { HorXY, VerXY, Hor, Ver, LinkHor, LinkVer };

TEST(QZLsdJoin, PassesOnHandMadePieces)
{
    // An empty want list means nothing was long enough to survive. At scale 1.0 two 60 px pieces
    // that fail to join are both dropped, so "cross offset 3 does not" ends with no lines, while
    // the same pieces 2 px apart become one 130 px line and stay. The length limit differs by
    // pass: VerXY keeps 70 px pieces that Ver drops.
    const struct
    {
        std::string name;
        Pass pass;
        // Copied to m_dScale before the pass runs, and it moves both limits. The 40 px gap from 60
        // to 100 closes at 1.0 but not at 0.4, where the unjoined 60 px pieces are also long
        // enough to be kept.
        double scale;
        std::vector<LIINE_INFO> in;
        // Compared by index, so the order of the result counts as well as its content.
        std::vector<LIINE_INFO> want;
    } cases[] = {
        {"gap 40 joins at 1.0", HorXY, 1.0, {L(0, 10, 60, 10), L(100, 10, 160, 10)}, {L(0, 10, 160, 10)}},
        {"gap 40 stays apart at 0.4",
         HorXY,
         0.4,
         {L(0, 10, 60, 10), L(100, 10, 160, 10)},
         {L(0, 10, 60, 10), L(100, 10, 160, 10)}},
        {"joined 80 px is dropped", HorXY, 1.0, {L(0, 0, 40, 0), L(45, 0, 80, 0)}, {}},
        {"overlap of 5 joins", HorXY, 1.0, {L(0, 0, 60, 0), L(55, 0, 120, 0)}, {L(0, 0, 120, 0)}},
        {"overlap of 6 does not", HorXY, 1.0, {L(0, 0, 100, 0), L(94, 0, 200, 0)}, {L(0, 0, 100, 0), L(94, 0, 200, 0)}},
        {"a short piece before the end does not pull it back",
         HorXY,
         1.0,
         {L(0, 0, 100, 0), L(97, 0, 99, 0)},
         {L(0, 0, 100, 0)}},
        {"backward from the seed", HorXY, 1.0, {L(100, 0, 160, 0), L(0, 0, 60, 0)}, {L(0, 0, 160, 0)}},
        {"cross offset 2 joins", HorXY, 1.0, {L(0, 0, 60, 0), L(70, 2, 130, 2)}, {L(0, 0, 130, 2)}},
        {"cross offset 3 does not", HorXY, 1.0, {L(0, 0, 60, 0), L(70, 3, 130, 3)}, {}},
        {"angles 10 apart join", HorXY, 1.0, {L(0, 0, 60, 0, 0), L(70, 0, 130, 0, 10)}, {L(0, 0, 130, 0, 0)}},
        {"angles 11 apart do not", HorXY, 1.0, {L(0, 0, 60, 0, 0), L(70, 0, 130, 0, 11)}, {}},
        {"355 folds beside 2", HorXY, 1.0, {L(0, 0, 60, 0, 355), L(70, 0, 130, 0, 2)}, {L(0, 0, 130, 0, 355)}},
        {"185 folds beside 2", HorXY, 1.0, {L(0, 0, 60, 0, 185), L(70, 0, 130, 0, 2)}, {L(0, 0, 130, 0, 185)}},
        {"vertical gap 25 joins", VerXY, 1.0, {L(10, 0, 10, 40, 90), L(11, 65, 11, 110, 270)}, {L(10, 0, 11, 110, 90)}},
        {"vertical gap 30 does not",
         VerXY,
         1.0,
         {L(10, 0, 10, 70, 90), L(10, 100, 10, 170, 90)},
         {L(10, 0, 10, 70, 90), L(10, 100, 10, 170, 90)}},
        {"plain pass ignores angles", Hor, 1.0, {L(0, 0, 60, 0, 0), L(80, 1, 160, 1, 45)}, {L(0, 0, 160, 1, 0)}},
        {"plain vertical gap 40 does not join", Ver, 1.0, {L(5, 0, 5, 70), L(5, 110, 5, 180)}, {}},
        {"link keeps the squared length", LinkHor, 1.0, {L(0, 0, 100, 0), L(120, 4, 200, 4)}, {L(0, 0, 200, 4)}},
        {"link drops 150 px", LinkVer, 1.0, {L(0, 0, 0, 70, 90), L(0, 90, 0, 150, 90)}, {}},
    };
    for (const auto& c : cases) {
        // A fresh detector for each case keeps the scale of one row from reaching the next.
        CQZLineDetector d;
        d.m_dScale = c.scale;
        // The passes rewrite the list they are given, and the table is const, so they work on a
        // copy.
        std::vector<LIINE_INFO> lines = c.in;
        switch (c.pass) {
        case HorXY:
            d.qzmergeHorLineXY(lines);
            break;
        case VerXY:
            d.qzmergeVerLineXY(lines);
            break;
        case Hor:
            d.qzmergeHorLine(lines);
            break;
        case Ver:
            d.qzmergeVerLine(lines);
            break;
        case LinkHor:
            d.LinkHorLine(lines);
            break;
        case LinkVer:
            d.LinkVerLine(lines);
            break;
        }
        // The loop below indexes want by the size of lines, so a mismatch has to stop here. ASSERT
        // leaves the whole test, and the remaining cases do not run.
        ASSERT_EQ(lines.size(), c.want.size()) << c.name;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].ptStart.x, c.want[i].ptStart.x) << c.name;
            EXPECT_EQ(lines[i].ptStart.y, c.want[i].ptStart.y) << c.name;
            EXPECT_EQ(lines[i].ptEnd.x, c.want[i].ptEnd.x) << c.name;
            EXPECT_EQ(lines[i].ptEnd.y, c.want[i].ptEnd.y) << c.name;
            EXPECT_EQ(lines[i].nAngle, c.want[i].nAngle) << c.name;
            const int dx = lines[i].ptEnd.x - lines[i].ptStart.x, dy = lines[i].ptEnd.y - lines[i].ptStart.y;
            // The link passes store the square of the length, without a root: (0,0) to (200,4)
            // gives 40000 + 16 = 40016. The other passes are expected to leave nLength at 0.
            EXPECT_EQ(lines[i].nLength, c.pass == LinkHor || c.pass == LinkVer ? dx * dx + dy * dy : 0) << c.name;
        }
    }
}

// Builds the row pointer table the detector takes in place of a Mat. The pointers lead into m's
// own pixels, so m must outlive the table and must not be reallocated while it is in use. Going
// through ptr(y) keeps this right when rows are padded.
std::vector<unsigned char*> RowsOf(cv::Mat& m)
{
    std::vector<unsigned char*> rows(static_cast<size_t>(m.rows));
    for (int y = 0; y < m.rows; ++y)
        rows[static_cast<size_t>(y)] = m.ptr(y);
    return rows;
}

// A long dark bar through the centre of a white image at the given angle (degrees, anticlockwise on the screen).
cv::Mat Bar(double degrees)
{
    cv::Mat m(400, 400, CV_8UC1, cv::Scalar(230));
    const double a = degrees * CV_PI / 180;
    // Half the bar is 150 px, so it spans 300 px about the centre and stays inside the image at
    // any angle. The sine is negated because rows grow downwards: at 90 degrees the bar runs from
    // (200,350) up to (200,50).
    const cv::Point2d c(200, 200), u(std::cos(a) * 150, -std::sin(a) * 150);
    cv::line(m, c - u, c + u, cv::Scalar(30), 5, cv::LINE_AA);
    return m;
}

TEST(QZLsdSplit, NarrowAndWideTolerances)
{
    const struct
    {
        // The narrow split leaves slanted bars out of both lists, as at 20, 40 and 52 degrees. The
        // wide split puts each of these bars in exactly one list, changing from horizontal to
        // vertical somewhere between 40 and 52.
        double degrees;
        bool narrowHor, narrowVer, wideHor, wideVer;
    } cases[] = {
        {3, true, false, true, false},   {10, true, false, true, false},  {20, false, false, true, false},
        {40, false, false, true, false}, {52, false, false, false, true}, {85, false, true, false, true},
    };
    for (const auto& c : cases) {
        cv::Mat m = Bar(c.degrees);
        std::vector<unsigned char*> rows = RowsOf(m);
        CQZLineDetector d;
        std::vector<LIINE_INFO> hor, ver;
        ASSERT_EQ(d.qzdetectLineBasedLsd(rows.data(), m.cols, m.rows, hor, ver), 1);
        // Only presence is compared, since one thick bar has two long edges and may give several
        // lines.
        EXPECT_EQ(!hor.empty(), c.narrowHor) << c.degrees;
        EXPECT_EQ(!ver.empty(), c.narrowVer) << c.degrees;
        for (const LIINE_INFO& l : hor)
            EXPECT_LE(l.ptStart.x, l.ptEnd.x);
        for (const LIINE_INFO& l : ver)
            EXPECT_LE(l.ptStart.y, l.ptEnd.y);
        // Without clearing, lines left from the narrow split could satisfy the expectations for
        // the wide one.
        hor.clear();
        ver.clear();
        ASSERT_EQ(d.qzdetectLineBasedLsd4CG(rows.data(), m.cols, m.rows, hor, ver), 1);
        EXPECT_EQ(!hor.empty(), c.wideHor) << c.degrees;
        EXPECT_EQ(!ver.empty(), c.wideVer) << c.degrees;
        // The wide split reports the joined lines' own directed angles.
        for (const LIINE_INFO& l : hor) {
            // CheckLineAngle works on a list and writes the angle back into it, so a one-line copy
            // is used and l keeps the angle being tested.
            std::vector<LIINE_INFO> one{l};
            d.CheckLineAngle(one);
            EXPECT_EQ(l.nAngle, one[0].nAngle);
        }
    }
    CQZLineDetector d;
    std::vector<LIINE_INFO> hor, ver;
    // Null rows and a zero width are both refused with 0, while the calls above return 1.
    EXPECT_EQ(d.qzdetectLineBasedLsd(nullptr, 10, 10, hor, ver), 0);
    cv::Mat m = Bar(0);
    std::vector<unsigned char*> rows = RowsOf(m);
    EXPECT_EQ(d.qzdetectLineBasedLsd(rows.data(), 0, 10, hor, ver), 0);
}

// A bright card (50..250 x 40..160) on a dark 300 x 200 desk, or the same card reaching above the image.
cv::Mat SmallCard(bool topHidden)
{
    cv::Mat m(200, 300, CV_8UC1, cv::Scalar(60));
    // Both variants end at row 160 (40 + 120 or 0 + 160), so hiding the top moves no other side.
    // With the card starting at row 0 there is no change from dark to bright left for a top line.
    cv::rectangle(m, cv::Rect(50, topHidden ? 0 : 40, 200, topHidden ? 160 : 120), cv::Scalar(200), cv::FILLED);
    cv::GaussianBlur(m, m, cv::Size(0, 0), 1.0);
    return m;
}

TEST(QZLsdStrips, ClippedToTheImageAndShiftedByTheClippedOrigin)
{
    cv::Mat m = SmallCard(false);
    CRawImage image = matimage::FromMat(m);
    CQZLineDetector d;
    tagRECT inner, outer;
    inner.left = 70, inner.top = 60, inner.right = 230, inner.bottom = 140;
    // The outer rectangle passes the 300 x 200 image by 30 px left and right and by 20 px above
    // and below. The left strip therefore starts at column 0 after clipping. A line found at 50 in
    // the strip must come back as 50; adding the unclipped -30 would give 20 and miss the 2 px
    // tolerance.
    outer.left = -30, outer.top = -20, outer.right = 330, outer.bottom = 220;
    const struct
    {
        RegionEdgeFlag side;
        bool vertical;
        // An x position for the vertical sides and a y position for the horizontal ones.
        int at;
    } sides[] = {{REGION_EDGE_LEFT, true, 50},
                 {REGION_EDGE_RIGHT, true, 250},
                 {REGION_EDGE_TOP, false, 40},
                 {REGION_EDGE_BOTTOM, false, 160}};
    for (const auto& s : sides) {
        std::vector<LIINE_INFO> out;
        ASSERT_TRUE(d.qzDetectCardLineBaseLSDSingleEdge(image, inner, outer, 1.0, out, s.side)) << s.side;
        bool near = false;
        for (const LIINE_INFO& l : out) {
            const int pos = s.vertical ? (l.ptStart.x + l.ptEnd.x) / 2 : (l.ptStart.y + l.ptEnd.y) / 2;
            // One line close to the true side is enough, because a strip may hold other lines too.
            near = near || std::abs(pos - s.at) <= 2;
            EXPECT_EQ(l.nLength, d.qzgetDistance(l.ptStart, l.ptEnd));
        }
        EXPECT_TRUE(near) << s.side;
    }
    std::vector<LIINE_INFO> out;
    // A side value other than the four tried above must be refused.
    EXPECT_FALSE(d.qzDetectCardLineBaseLSDSingleEdge(image, inner, outer, 1.0, out, static_cast<RegionEdgeFlag>(7)));
    // A 24-bit image is refused; the strip search expects 8-bit grey.
    CRawImage colour;
    colour.Init(300, 200, 24, 300);
    EXPECT_FALSE(d.qzDetectCardLineBaseLSDSingleEdge(colour, inner, outer, 1.0, out, REGION_EDGE_LEFT));

    // Whole image as one side.
    ASSERT_TRUE(d.VsqzDetectCardLineBaseLSDSingleEdge(image, out, REGION_EDGE_RIGHT));
    for (const LIINE_INFO& l : out)
        EXPECT_GT(std::abs(l.ptEnd.y - l.ptStart.y), std::abs(l.ptEnd.x - l.ptStart.x));
    ASSERT_TRUE(d.VsqzDetectCardLineBaseLSDSingleEdge(image, out, REGION_EDGE_TOP));
    for (const LIINE_INFO& l : out)
        EXPECT_LT(std::abs(l.ptEnd.y - l.ptStart.y), std::abs(l.ptEnd.x - l.ptStart.x));
}

TEST(QZLsdStrips, FourSidesWithAndWithoutAllRequired)
{
    cv::Mat m = SmallCard(true);
    CRawImage image = matimage::FromMat(m);
    CQZLineDetector d;
    tagRECT inner, outer, region;
    inner.left = 70, inner.top = 60, inner.right = 230, inner.bottom = 140;
    outer.left = 20, outer.top = 0, outer.right = 280, outer.bottom = 190;
    // The right and bottom lists start with a stale line, so finding them empty later shows that
    // the call cleared them and not merely that it skipped them.
    std::vector<LIINE_INFO> left, top, right{L(1, 1, 2, 2)}, bottom{L(1, 1, 2, 2)};
    // Seeded with 7, a value no result uses, so an entry the call fails to write shows up.
    int found[4] = {7, 7, 7, 7};
    EXPECT_EQ(
        d.qzDetectCardLineBaseLSDFourEdge(image, region, inner, outer, 1.0, left, top, right, bottom, found, true), 0);
    EXPECT_FALSE(left.empty());
    EXPECT_TRUE(top.empty());
    EXPECT_TRUE(right.empty()); // not searched after the top side failed
    EXPECT_TRUE(bottom.empty());
    // The left side was found before the top failed, yet its flag must be 0 too: when all sides
    // are required, a failure resets the whole set.
    for (int f : found)
        EXPECT_EQ(f, 0);
    EXPECT_EQ(
        d.qzDetectCardLineBaseLSDFourEdge(image, region, inner, outer, 1.0, left, top, right, bottom, found, false), 1);
    // The flags run left, top, right, bottom. Without the requirement the search goes on past the
    // missing top, and that flag alone stays 0.
    EXPECT_EQ(found[0], 1);
    EXPECT_EQ(found[1], 0);
    EXPECT_EQ(found[2], 1);
    EXPECT_EQ(found[3], 1);
}

TEST(QZLsdFrameLine, MapsBackFromTheWorkingScale)
{
    cv::Mat m = SmallCard(false);
    std::vector<unsigned char*> rows = RowsOf(m);
    for (double scale : {1.0, 0.5}) {
        CQZLineDetector d;
        d.m_dScale = scale;
        // The stale line at y = 1 would sort to the front and break the check for the top side at
        // 40 if the call did not clear the list.
        std::vector<LIINE_INFO> hor{L(1, 1, 2, 2)}, ver;
        // Here 0 comes with filled lists, unlike qzdetectLineBasedLsd, where 0 means refused
        // input.
        EXPECT_EQ(d.qzlsdFrameLine(rows.data(), m.cols, m.rows, scale, hor, ver), 0);
        ASSERT_FALSE(hor.empty());
        ASSERT_FALSE(ver.empty());
        // The position checks below take front and back as the outermost lines, which holds only
        // while the lists are sorted by start position.
        for (size_t i = 1; i < hor.size(); ++i)
            EXPECT_LE(hor[i - 1].ptStart.y, hor[i].ptStart.y);
        for (size_t i = 1; i < ver.size(); ++i)
            EXPECT_LE(ver[i - 1].ptStart.x, ver[i].ptStart.x);
        // Results are in pixels of the input image at both scales. At 0.5 the left side lies near
        // 25 in the reduced image, far outside the 3 px tolerance unless it is mapped back.
        EXPECT_NEAR(ver.front().ptStart.x, 50, 3) << scale;
        EXPECT_NEAR(ver.back().ptStart.x, 250, 3) << scale;
        EXPECT_NEAR(hor.front().ptStart.y, 40, 3) << scale;
        EXPECT_NEAR(hor.back().ptStart.y, 160, 3) << scale;
        for (const std::vector<LIINE_INFO>* list : {&hor, &ver})
            for (const LIINE_INFO& l : *list) {
                EXPECT_LE(l.ptEnd.x, m.cols - 1);
                EXPECT_LE(l.ptEnd.y, m.rows - 1);
            }

        std::vector<LIINE_INFO> cgHor, cgVer;
        d.qzlsdFrameLineForCG(rows.data(), m.cols, m.rows, scale, cgHor, cgVer);
        ASSERT_FALSE(cgHor.empty());
        ASSERT_FALSE(cgVer.empty());
        EXPECT_NEAR(cgVer.front().ptStart.x, 50, 3) << scale;
        EXPECT_NEAR(cgHor.back().ptStart.y, 160, 3) << scale;
    }
}

// Signed distance of p from the infinite line a-b.
double LineDistance(cv::Point2f a, cv::Point2f b, cv::Point2f p)
{
    const cv::Point2f d = b - a;
    // The cross product divided by the length of a-b; fabs makes the result non-negative on both
    // sides. For a = (0,0), b = (10,0) and p = (5,3) it is 30 / 10 = 3. The points a and b must
    // differ, or the division is 0 / 0.
    return std::fabs(d.x * (p.y - a.y) - d.y * (p.x - a.x)) / std::hypot(d.x, d.y);
}

TEST(QZLsdFrameLine, BandLinesBesideOpenCV)
{
    qzframes::CardScene scene;
    scene.tiltDeg = 2.5;
    scene.blurSigma = 0.8;
    scene.noise = 3;
    qzframes::Frame f = qzframes::MakeFrame(scene);
    cv::Ptr<cv::LineSegmentDetector> cvLsd = cv::createLineSegmentDetector(cv::LSD_REFINE_STD);
    for (int side = 0; side < 4; ++side) {
        const bool vertical = side == 0 || side == 2;
        const tagRECT band = ipservice::FrameBand(f.roi, f.grey.cols, f.grey.rows, 8, side);
        // All searches below run on this crop, so their coordinates share one origin and can be
        // compared without a shift. The clone gives the row pointers a buffer of their own.
        cv::Mat crop = f.grey(cv::Rect(band.left, band.top, band.right - band.left, band.bottom - band.top)).clone();
        std::vector<unsigned char*> rows = RowsOf(crop);
        CQZLineDetector d;
        std::vector<LIINE_INFO> hor, ver;
        d.qzlsdFrameLine(rows.data(), crop.cols, crop.rows, 1.0, hor, ver);
        const std::vector<LIINE_INFO>& list = vertical ? ver : hor;
        ASSERT_FALSE(list.empty()) << side;
        const LIINE_INFO* ours = &list[0];
        // Takes the longest line, and the first one when lengths are equal.
        for (const LIINE_INFO& l : list)
            if (d.qzgetDistance(l.ptStart, l.ptEnd) > d.qzgetDistance(ours->ptStart, ours->ptEnd))
                ours = &l;
        const cv::Point2f oursMid((ours->ptStart.x + ours->ptEnd.x) / 2.0f, (ours->ptStart.y + ours->ptEnd.y) / 2.0f);
        const double oursAngle = d.qzgetAngle(ours->ptStart, ours->ptEnd);

        // The reference segments nearest the axis and longest, from OpenCV's LSD and from Hough on Canny edges.
        std::vector<cv::Vec4f> cvSegs;
        // detect replaces the contents of cvSegs, so the Hough segments have to be appended after
        // it.
        cvLsd->detect(crop, cvSegs);
        cv::Mat edges;
        cv::Canny(crop, edges, 40, 120);
        std::vector<cv::Vec4i> hough;
        // Asks for segments of at least a quarter of the band's long side and bridges gaps of up
        // to 20 px, in half-degree steps.
        cv::HoughLinesP(edges, hough, 1, CV_PI / 360, 50, vertical ? crop.rows / 4 : crop.cols / 4, 20);
        for (cv::Vec4i h : hough)
            cvSegs.emplace_back(h[0], h[1], h[2], h[3]);
        auto longest = [&](size_t from, size_t to) {
            int best = -1;
            double bestLen = 0;
            for (size_t i = from; i < to; ++i) {
                const cv::Vec4f s = cvSegs[i];
                const double dx = s[2] - s[0], dy = s[3] - s[1];
                // The ratio 0.2 admits segments up to about 11 degrees from the side's axis, which
                // takes in the 2.5 degree tilt of the scene.
                const bool axis = vertical ? std::fabs(dx) < std::fabs(dy) * 0.2 : std::fabs(dy) < std::fabs(dx) * 0.2;
                if (axis && std::hypot(dx, dy) > bestLen) {
                    bestLen = std::hypot(dx, dy);
                    best = static_cast<int>(i);
                }
            }
            return best;
        };
        // Marks where the Hough segments begin: with 12 from LSD and 5 from Hough the two ranges
        // are 0..12 and 12..17, so each method supplies its own reference.
        const size_t nLsd = cvSegs.size() - hough.size();
        for (int ref : {longest(0, nLsd), longest(nLsd, cvSegs.size())}) {
            // longest gives -1 when no segment in the range qualifies, which must not be used as
            // an index.
            ASSERT_GE(ref, 0) << side;
            const cv::Vec4f s = cvSegs[static_cast<size_t>(ref)];
            // The midpoint is measured against the endless reference line, so segments that end at
            // different places along the side still agree.
            EXPECT_LE(LineDistance({s[0], s[1]}, {s[2], s[3]}, oursMid), 2.0) << side;
            tagPOINT a, b;
            a.x = cvRound(s[0]), a.y = cvRound(s[1]), b.x = cvRound(s[2]), b.y = cvRound(s[3]);
            // Orders the ends top to bottom or left to right before the angle is taken.
            if (vertical ? a.y > b.y : a.x > b.x)
                std::swap(a, b);
            // Inclinations near +-90 wrap: compare the tilt from the axis with its sign.
            auto tilt = [vertical](double a) { return vertical ? (a < 0 ? 90 + a : a - 90) : a; };
            // For a vertical side, 89.9 becomes -0.1 and -89.8 becomes 0.2, a difference of 0.3
            // where the raw angles differ by 179.7.
            EXPECT_NEAR(tilt(d.qzgetAngle(a, b)), tilt(oursAngle), 1.0) << side;
        }
    }
}

} // namespace
