// Edge Drawing and RNFA side searches: the pair joining and angle filters on hand-made lines, band membership, and
// the side searches on synthetic camera frames.
#include "ipservice/QZLineDetector.h"

#include "MatImage.h"
#include "QZCardFrames.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <string>
#include <vector>

namespace {

// A line with its length set.
LIINE_INFO L(int x1, int y1, int x2, int y2, int angle = 0, int type = 0)
{
    // The angle and type are taken as given and are not derived from the points, so a test can
    // pair an angle with any geometry. The length comes from the detector's own distance method,
    // which keeps it consistent with the lengths the joins are checked against.
    LIINE_INFO l = qzframes::Line(x1, y1, x2, y2, angle);
    l.nLength = CQZLineDetector().qzgetDistance(l.ptStart, l.ptEnd);
    l.nType = type;
    return l;
}

TEST(QZEdgeDrawingJoin, PairTest)
{
    const struct
    {
        std::string name;
        LIINE_INFO a, b;
        bool horizontal, merge;
    } cases[] = {
        {"1 and 179 are parallel", L(120, 12, 200, 12, 1), L(0, 10, 100, 10, 179), true, true},
        {"2 and 358 fold together", L(120, 12, 200, 12, 2), L(0, 10, 100, 10, 358), true, true},
        {"3 degrees apart", L(120, 12, 200, 12, 3), L(0, 10, 100, 10, 0), true, false},
        {"20 px across", L(120, 30, 200, 30, 0), L(0, 10, 100, 10, 0), true, true},
        {"21 px across", L(120, 31, 200, 31, 0), L(0, 10, 100, 10, 0), true, false},
        {"gap up to the shorter length", L(180, 10, 260, 10, 0), L(0, 10, 100, 10, 0), true, true},
        {"gap beyond the shorter length", L(181, 10, 261, 10, 0), L(0, 10, 100, 10, 0), true, false},
        {"overlap along x", L(50, 10, 150, 10, 0), L(0, 10, 100, 10, 0), true, true},
        {"earlier line as a", L(0, 10, 100, 10, 0), L(150, 10, 200, 10, 0), true, true},
        {"vertical gap 100 equals the longer", L(10, 200, 10, 300, 90), L(10, 0, 10, 100, 90), false, true},
        {"vertical gap 101", L(10, 201, 10, 301, 90), L(10, 0, 10, 100, 90), false, false},
        {"vertical 90 and 270", L(10, 120, 10, 220, 270), L(10, 0, 10, 100, 90), false, true},
    };
    CQZLineDetector d;
    for (auto c : cases)
        EXPECT_EQ(d.qzIsMerge(c.a, c.b, c.horizontal), c.merge) << c.name;
}

TEST(QZEdgeDrawingJoin, PairMergeAndListJoin)
{
    // The shorter piece is moved across until its middle meets the longer one's expected level, or
    // the longer one is moved to a. In the second row b's middle is at 122 and moves by 22 to 100,
    // so its end goes from 124 to 102. In the vertical row b's middle is at x = 61 and moves by 11
    // to 50, which turns 60 and 62 into 49 and 51. The angle is that of the longer piece, here b's
    // 91.
    const struct
    {
        std::string name;
        LIINE_INFO a, b;
        bool horizontal;
        LIINE_INFO want;
    } cases[] = {
        // The longer piece 20 px lower is moved onto a's level at both ends.
        {"shorter a, level kept", L(0, 100, 100, 100, 0), L(150, 120, 400, 120, 0), true, L(0, 100, 400, 100, 0)},
        {"longer a takes b's shifted end", L(0, 100, 300, 100, 0), L(320, 120, 400, 124, 358), true,
         L(0, 100, 400, 102, 0)},
        {"b inside a ends where a ends", L(0, 100, 300, 100, 0), L(50, 101, 250, 101, 0), true, L(0, 100, 300, 100, 0)},
        {"vertical, shorter a", L(50, 0, 50, 100, 90), L(60, 130, 62, 400, 91), false, L(49, 0, 51, 400, 91)},
    };
    CQZLineDetector d;
    // Taken by value because the merge writes its result into a, and the table is const.
    for (auto c : cases) {
        d.qzMergeTwoLine(c.a, c.b, c.horizontal);
        EXPECT_EQ(c.a.ptStart.x, c.want.ptStart.x) << c.name;
        EXPECT_EQ(c.a.ptStart.y, c.want.ptStart.y) << c.name;
        EXPECT_EQ(c.a.ptEnd.x, c.want.ptEnd.x) << c.name;
        EXPECT_EQ(c.a.ptEnd.y, c.want.ptEnd.y) << c.name;
        EXPECT_EQ(c.a.nAngle, c.want.nAngle) << c.name;
        // The length must be measured again from the joined ends; either piece's old length would
        // be too short once the line has grown.
        EXPECT_EQ(c.a.nLength, d.qzgetDistance(c.a.ptStart, c.a.ptEnd)) << c.name;
    }

    // Three pieces of one side in any order become one line; a parallel line 60 px away stays apart.
    std::vector<LIINE_INFO> hor{L(300, 52, 420, 52, 0), L(0, 50, 120, 50, 0), L(150, 51, 280, 51, 0),
                                L(0, 110, 400, 110, 0)};
    // With the last argument true the horizontal list is joined. The vertical one is passed along
    // and must come back with its one line.
    std::vector<LIINE_INFO> ver{L(5, 5, 5, 90, 90)};
    d.qzMergeLineWithAngle(hor, ver, true);
    // The gaps between the pieces are 30 px (120 to 150) and 20 px (280 to 300). The list starts
    // with the rightmost piece, so the join has to work towards smaller x as well.
    ASSERT_EQ(hor.size(), 2u);
    EXPECT_EQ(hor[0].ptStart.x, 0);
    EXPECT_EQ(hor[0].ptEnd.x, 420);
    EXPECT_EQ(hor[0].nLength, d.qzgetDistance(hor[0].ptStart, hor[0].ptEnd));
    EXPECT_EQ(hor[1].ptStart.y, 110);
    EXPECT_EQ(ver.size(), 1u);
}

TEST(QZEdgeDrawingSides, WholeImageAndFourBands)
{
    CQZLineDetector d;
    CRawImage blank;
    blank.Init(200, 100, 8, 300);
    // The stale line shows that the call clears its outputs even when it finds nothing.
    std::vector<LIINE_INFO> hor{L(1, 1, 5, 5)}, ver;
    // The two searches differ in what finding no lines means: this one still returns 1 with empty
    // lists, while qzDetectLinesBaseEDNew returns 0 for the same image. An image without pixels
    // gives 0 here.
    EXPECT_EQ(d.qzDetectLinesBaseED4ID(blank, 1.0, 15, 20, hor, ver), 1);
    EXPECT_TRUE(hor.empty());
    EXPECT_EQ(d.qzDetectLinesBaseEDNew(blank, 1.0, 15, 20, hor, ver), 0);
    CRawImage empty;
    EXPECT_EQ(d.qzDetectLinesBaseED4ID(empty, 1.0, 15, 20, hor, ver), 0);

    qzframes::CardScene scene;
    scene.tiltDeg = 2;
    qzframes::Frame f = qzframes::MakeFrame(scene);
    CRawImage image = matimage::FromMat(f.grey);
    ASSERT_EQ(d.qzDetectLinesBaseEDNew(image, 0.5, 15, 20, hor, ver), 1);
    ASSERT_FALSE(hor.empty());
    ASSERT_FALSE(ver.empty());

    // Band overload: each side's lines lie within 4 px of the true side and within 15 degrees of its axis.
    std::vector<LIINE_INFO> sides[4];
    // Seeded with a value that is neither 0 nor 1, so a flag that was not written is noticed.
    int found[4] = {7, 7, 7, 7};
    ASSERT_EQ(d.qzDetectCardLineBaseED(f.Rows(), f.grey.cols, f.grey.rows, f.roi, 1.0, sides[0], sides[1], sides[2],
                                       sides[3], found),
              1);
    // Side 0 runs from corner 3 to corner 0, side 1 from 0 to 1, side 2 from 1 to 2 and side 3
    // from 2 to 3, in the same order as the output lists and flags.
    const int from[4] = {3, 0, 1, 2}, to[4] = {0, 1, 2, 3}; // each side runs between two corners
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(found[s], 1);
        ASSERT_FALSE(sides[s].empty()) << s;
        const cv::Point2f a = f.corners[from[s]], b = f.corners[to[s]];
        bool near = false;
        for (const LIINE_INFO& l : sides[s]) {
            const cv::Point2f m((l.ptStart.x + l.ptEnd.x) / 2.0f, (l.ptStart.y + l.ptEnd.y) / 2.0f);
            const double dist = std::fabs((b.x - a.x) * (m.y - a.y) - (b.y - a.y) * (m.x - a.x)) / cv::norm(b - a);
            // One long line near the true side is enough. Asking for more than 100 px keeps a
            // short fragment that happens to lie on the side from passing the check.
            near = near || (dist <= 4 && l.nLength > 100);
        }
        EXPECT_TRUE(near) << s;
    }
    // Strips between two rectangles, the image overload.
    tagRECT inner = f.roi, outer = f.roi;
    // Shrinking by 60 and growing by 40 makes each strip 100 px wide, with the region's edge 40 px
    // in from the outer border.
    inner.left += 60, inner.top += 60, inner.right -= 60, inner.bottom -= 60;
    outer.left -= 40, outer.top -= 40, outer.right += 40, outer.bottom += 40;
    ASSERT_EQ(d.qzDetectCardLineBaseED(image, f.roi, inner, outer, 1.0, sides[0], sides[1], sides[2], sides[3], found),
              1);
    // A region wider than the image: no band, every flag 0.
    tagRECT wide = f.roi;
    wide.left = -10;
    wide.right = f.grey.cols + 10;
    EXPECT_EQ(d.qzDetectCardLineBaseED(f.Rows(), f.grey.cols, f.grey.rows, wide, 1.0, sides[0], sides[1], sides[2],
                                       sides[3], found),
              0);
    // The array still holds flags from the successful calls, so zeros here show that the refused
    // region resets them.
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(found[s], 0);
}

TEST(QZRnfaFilters, AngleSplitsAndBands)
{
    CQZLineDetector d;
    const struct
    {
        // The first filter keeps angles within 15 degrees of an axis, limits included: 15 and 165
        // are type 1, 75 and 105 type 2, while 16 and 74 are dropped. The second drops nothing and
        // splits at 45 and 135, both of which count as type 2.
        int angle, filterType, rtType; // 0 dropped
    } angles[] = {{0, 1, 1},   {15, 1, 1},  {16, 0, 1},  {45, 0, 2},  {74, 0, 2},  {75, 2, 2},  {90, 2, 2},
                  {105, 2, 2}, {106, 0, 2}, {135, 0, 2}, {136, 0, 1}, {164, 0, 1}, {165, 1, 1}, {180, 1, 1}};
    // All these lines share the same diagonal points, so their types can come only from the stored
    // angle.
    std::vector<LIINE_INFO> lines;
    for (const auto& a : angles)
        lines.push_back(L(0, 0, 10, 10, a.angle));
    std::vector<LIINE_INFO> filtered = lines;
    EXPECT_TRUE(d.FilterCardLineAngle(filtered));
    // Steps through the survivors alone, which checks that the filter keeps their order. Comparing
    // k with the size afterwards catches extra lines.
    size_t k = 0;
    for (const auto& a : angles)
        if (a.filterType != 0) {
            ASSERT_LT(k, filtered.size());
            EXPECT_EQ(filtered[k].nAngle, a.angle);
            EXPECT_EQ(filtered[k].nType, a.filterType);
            ++k;
        }
    EXPECT_EQ(k, filtered.size());

    std::vector<LIINE_INFO> input = lines, ver, hor;
    // This split moves the lines out: the input is empty afterwards and the types are set in the
    // output lists.
    EXPECT_TRUE(d.RTFilterCardLineAngle(input, 45, ver, hor));
    EXPECT_TRUE(input.empty());
    size_t nv = 0, nh = 0;
    for (const auto& a : angles) {
        if (a.rtType == 2) {
            ASSERT_LT(nv, ver.size());
            EXPECT_EQ(ver[nv].nAngle, a.angle);
            EXPECT_EQ(ver[nv++].nType, 2);
        } else {
            ASSERT_LT(nh, hor.size());
            EXPECT_EQ(hor[nh].nAngle, a.angle);
            EXPECT_EQ(hor[nh++].nType, 1);
        }
    }
    std::vector<LIINE_INFO> none;
    EXPECT_FALSE(d.FilterCardLineAngle(none));
    ver = {L(1, 1, 1, 9, 90)};
    EXPECT_FALSE(d.RTFilterCardLineAngle(none, 45, ver, hor));
    EXPECT_EQ(ver.size(), 1u); // outputs left alone

    tagRECT left;
    left.left = 100, left.top = 100, left.right = 200, left.bottom = 500;
    const struct
    {
        std::string name;
        LIINE_INFO line;
        // These side numbers are not the 0 to 3 list positions used by the searches. Side 1 takes
        // type 2 lines and tests x, side 3 takes type 1 lines and tests y, and 5 matches no band.
        // The band may be missed by 20 px: with its left edge at 100, x = 80 is in and 79 is out.
        int side;
        bool in;
    } bands[] = {
        {"inside", L(150, 120, 152, 480, 90, 2), 1, true},
        {"20 px left of the band", L(80, 120, 80, 480, 90, 2), 1, true},
        {"21 px left", L(79, 120, 79, 480, 90, 2), 1, false},
        {"length along the side does not matter", L(150, 0, 150, 1000, 90, 2), 1, true},
        {"horizontal type in a side band", L(150, 120, 152, 480, 90, 1), 1, false},
        {"top band wants both y", L(0, 110, 1000, 130, 0, 1), 3, true},
        {"top band, one y outside", L(0, 110, 1000, 600, 0, 1), 3, false},
        {"unknown side", L(150, 120, 152, 480, 90, 2), 5, false},
    };
    for (const auto& b : bands)
        EXPECT_EQ(d.isRegion2(b.line, left, b.side), b.in) << b.name;

    // Each line goes to the first band it belongs to: a vertical line inside both side bands to the left only.
    tagRECT top = left, bottom = left;
    // The top and bottom bands are 100 px high and reach from x = 100 to 600. The left band is
    // passed again as the right one below, so the vertical line at x = 150 fits both.
    top.top = 50, top.right = 600, top.bottom = 150;
    bottom.top = 450, bottom.right = 600, bottom.bottom = 550;
    std::vector<LIINE_INFO> l4, t4, r4, b4;
    // Returns false because the right list stays empty, yet the other three lists are still
    // filled. The line at x = 900 is in no band and is dropped.
    EXPECT_FALSE(d.qzSelectCardLine({L(150, 120, 152, 480, 90, 2), L(0, 110, 300, 110, 0, 1),
                                     L(100, 500, 600, 500, 0, 1), L(900, 0, 900, 50, 90, 2)},
                                    l4, t4, r4, b4, left, top, left, bottom));
    EXPECT_EQ(l4.size(), 1u);
    EXPECT_EQ(r4.size(), 0u);
    EXPECT_EQ(t4.size(), 1u);
    EXPECT_EQ(b4.size(), 1u);
}

TEST(QZRnfaSides, FramesGreyedInPlaceAndSideBands)
{
    qzframes::CardScene scene;
    scene.tiltDeg = 1.5;
    scene.blurSigma = 0.7;
    qzframes::Frame f = qzframes::MakeFrame(scene);
    cv::Mat colour;
    cv::cvtColor(f.grey, colour, cv::COLOR_GRAY2BGR);
    CQZLineDetector d;

    // The search converts this image to grey in place, so the region search further down gets a
    // new one made from the colour frame.
    CRawImage rt = matimage::FromMat(colour);
    std::vector<LIINE_INFO> ver, hor;
    ASSERT_EQ(d.RTqzDetectCardLineBaseRNFALines(rt, ver, hor), 1);
    EXPECT_EQ(rt.m_nBitCount, 8); // the caller's image is grey afterwards
    for (const LIINE_INFO& l : ver) {
        EXPECT_EQ(l.nType, 2);
        // The limits match the 45 degree split: vertical lines lie from 45 to 135, both ends
        // included.
        EXPECT_GE(l.nAngle, 45);
        EXPECT_LE(l.nAngle, 135);
    }
    for (const LIINE_INFO& l : hor)
        EXPECT_EQ(l.nType, 1);
    // Lines come back in the caller's coordinates: the card's left side is among them.
    bool leftSide = false;
    // The card's left side lies near x = 260 in the full frame, so a result left in a reduced
    // scale would miss the 6 px tolerance. The 200 px minimum rules out short marks close to it.
    for (const LIINE_INFO& l : ver)
        leftSide = leftSide || (std::abs((l.ptStart.x + l.ptEnd.x) / 2 - 260) <= 6 && l.nLength > 200);
    EXPECT_TRUE(leftSide);

    CRawImage region = matimage::FromMat(colour);
    std::vector<LIINE_INFO> sides[4];
    int found[4] = {7, 7, 7, 7};
    ASSERT_EQ(d.qzDetectCardLineBaseRNFALines(region, f.roi, sides[0], sides[1], sides[2], sides[3], found), 1);
    EXPECT_EQ(region.m_nBitCount, 8);
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(found[s], 1);
        EXPECT_FALSE(sides[s].empty());
        // Lists 0 and 2 are the left and right sides and hold type 2 lines; lists 1 and 3 hold
        // type 1.
        for (const LIINE_INFO& l : sides[s])
            EXPECT_EQ(l.nType, s == 0 || s == 2 ? 2 : 1);
    }

    // Three visible sides: 0 and every flag 0.
    scene.hiddenSide = 2;
    scene.text = false;
    qzframes::Frame hidden = qzframes::MakeFrame(scene);
    CRawImage three = matimage::FromMat(hidden.grey);
    EXPECT_EQ(d.qzDetectCardLineBaseRNFALines(three, hidden.roi, sides[0], sides[1], sides[2], sides[3], found), 0);
    // The flags were all 1 after the previous call. A single missing side must clear them all,
    // including those of the three sides that are visible.
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(found[s], 0);
    CRawImage empty;
    EXPECT_EQ(d.RTqzDetectCardLineBaseRNFALines(empty, ver, hor), 0);
}

} // namespace
