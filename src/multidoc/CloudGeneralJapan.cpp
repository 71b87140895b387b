// The Japanese licence card's geometry without character recognition: character blobs, the lines that run along
// rows of them, the skew those lines give, the card borders just outside the outermost text rows and columns, and
// the boundary-line selection of the fallback.
#include "multidoc/CloudGeneral.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

using namespace cardcrop;

namespace {

// Turns connected components into character-sized boxes and uses them as evidence for lines: a
// line counts when enough boxes lie close beside it. The lines kept this way vote on the skew, so
// the size filter has to run before a line is judged. Angles stay within a half turn because a
// line has no direction. The last methods choose the card's quadrilateral and report 0 when
// nothing fits, the reverse of the skew method, where 0 means success.
constexpr int kMaxComponents = 10000;

tagPOINT Centre(const tagRECT& r)
{
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Both ends count as inside and may come in either order, since a line's start can lie beyond its
// end.
bool Between(int v, int a, int b)
{
    return v >= std::min(a, b) && v <= std::max(a, b);
}

} // namespace

// Blobs whose longer side lies near the commonest sizes of the components of a 1-bit image; 1 for another depth.
// With more components than the query holds no box is delivered and no blob results.
int CCloudGeneral::GetValidCc(CRawImage& binary, std::vector<tagRECT>& blobs)
{
    blobs.clear();
    if (binary.IsEmpty() || binary.m_nBitCount != 1) {
        return 1;
    }
    std::vector<tagRECT> boxes(kMaxComponents);
    int count = kMaxComponents;
    // count goes in as the capacity and comes out as the number of boxes; a failed query sets it
    // to 0, so blank buffer entries are not taken for components.
    if (!binary.GetConnectedComponent(10, boxes.data(), count)) {
        count = 0;
    }
    boxes.resize(static_cast<size_t>(std::max(count, 0)));
    const int maxSide = std::max(binary.m_nWidth, binary.m_nHeight);
    std::vector<int> histogram(static_cast<size_t>(maxSide) + 1, 0);
    for (const tagRECT& r : boxes) {
        const int s = std::max(r.right - r.left, r.bottom - r.top);
        if (s >= 8 && s <= maxSide) {
            ++histogram[static_cast<size_t>(s)];
        }
    }
    // The share is taken of all boxes, also those too small to vote: with 200 boxes the peaks must
    // cover 181 before the search stops early.
    const int enough = static_cast<int>(static_cast<int>(boxes.size()) * 0.9);
    int total = 0;
    int smax = INT_MIN;
    int smin = INT_MAX;
    for (int peak = 0; peak < 5; ++peak) {
        int bin = 0;
        // Starting at 1 means a size must occur at least twice to be a peak. When none does, bin
        // stays 0, which pulls smin to 0 and the lower bound to 5.
        int best = 1;
        for (size_t i = 0; i < histogram.size(); ++i) {
            if (histogram[i] > best) {
                best = histogram[i];
                bin = static_cast<int>(i);
            }
        }
        smax = std::max(smax, bin);
        smin = std::min(smin, bin);
        total += histogram[static_cast<size_t>(bin)];
        histogram[static_cast<size_t>(bin)] = 0;
        if (total > enough) {
            break;
        }
    }
    // Peaks from 30 to 34 accept sides 10 to 54, while a smallest peak of 25 gives a lower bound
    // of 5. The upper bound stays below the longer image side, so a component spanning it is
    // dropped.
    const int lower = smin < 26 ? 5 : smin - 20;
    const int upper = std::min(smax + 20, maxSide - 1);
    for (const tagRECT& r : boxes) {
        const int s = std::max(r.right - r.left, r.bottom - r.top);
        if (s >= lower && s <= upper) {
            blobs.push_back(r);
        }
    }
    return 0;
}

// Blobs beside a line within its extent: side 0 right of (or below) it, side 1 left of (or above) it.
int CCloudGeneral::GetNearRectCount(const LIINE_INFO& line, const std::vector<tagRECT>& blobs, int side,
                                    std::vector<tagRECT>& found)
{
    found.clear();
    const int x1 = line.ptStart.x;
    const int y1 = line.ptStart.y;
    const int dx = line.ptEnd.x - x1;
    const int dy = line.ptEnd.y - y1;
    // The dominant direction picks the axis that is walked, so the divisions below have a non-zero
    // divisor. A line of zero length counts as upright.
    const bool steep = std::abs(dx) < std::abs(dy);
    for (const tagRECT& r : blobs) {
        const tagPOINT c = Centre(r);
        const int w = r.right - r.left;
        const int h = r.bottom - r.top;
        bool near = false;
        if (dx == 0 || (steep && std::fabs(static_cast<float>(dx) / dy) < 0.00001f)) {
            if (!Between(c.y, y1, line.ptEnd.y)) {
                continue;
            }
            if (dx == 0) {
                // The centre must lie within two box widths: for a line at x = 100 and a box 20
                // wide, side 0 takes centres 101 to 140. Level lines reach 1.5 box heights
                // instead, slanted ones width plus height.
                near = side == 0 ? (x1 < c.x && c.x <= x1 + 2 * w) : (x1 - 2 * w <= c.x && c.x < x1);
            } else {
                near = side == 0 ? (x1 < c.x && c.x < x1 + 2 * w) : (x1 - 2 * w < c.x && c.x < x1);
            }
        } else if (dy == 0 || (!steep && std::fabs(static_cast<float>(dy) / dx) < 0.00001f)) {
            if (!Between(c.x, x1, line.ptEnd.x)) {
                continue;
            }
            near = side == 0 ? (y1 < c.y && c.y < y1 + 1.5 * h) : (y1 - 1.5 * h < c.y && c.y < y1);
        } else if (steep) {
            if (!Between(c.y, y1, line.ptEnd.y)) {
                continue;
            }
            // The line's x at the height of the blob's centre. From (100,0) to (150,200) with a
            // centre at y = 100 it is 125, so a 20 by 30 box is near on side 0 with its centre at
            // 126 to 174.
            const int xl = x1 + static_cast<int>(static_cast<float>(dx) / dy * (c.y - y1));
            near = side == 0 ? (xl < c.x && c.x < xl + w + h) : (xl - w - h < c.x && c.x < xl);
        } else {
            if (!Between(c.x, x1, line.ptEnd.x)) {
                continue;
            }
            const int yl = y1 + static_cast<int>(static_cast<float>(dy) / dx * (c.x - x1));
            near = side == 0 ? (yl < c.y && c.y < yl + w + h) : (yl - w - h < c.y && c.y < yl);
        }
        if (near) {
            found.push_back(r);
        }
    }
    return static_cast<int>(found.size());
}

// Inclination in whole degrees 0..179, counter-clockwise positive with y down: 0 level, 90 upright.
int CCloudGeneral::CalcLineAngle(LIINE_INFO& line)
{
    const int dx = line.ptEnd.x - line.ptStart.x;
    const int dy = line.ptEnd.y - line.ptStart.y;
    int a = 0;
    if (dx == 0) {
        a = 90;
    } else if (dy != 0) {
        // dy is negated because y grows downwards, and the cast cuts towards zero before the fold
        // into 0..179: dx 100 with dy 10 gives -5.7, then -5, then 175, while dy -10 gives 5.
        a = static_cast<int>(std::atan(-static_cast<float>(dy) / dx) / 3.1415926f * 180.0f);
        if (a < 0) {
            a += 180;
        }
    }
    line.nAngle = a;
    return a;
}

// Distance of two lines within maxAngle degrees of each other; INT_MAX when they are not parallel enough.
int CCloudGeneral::CalcParallelLinesDist(LIINE_INFO a, LIINE_INFO b, int maxAngle)
{
    // The lines are copies, so storing nAngle does not touch the caller's. Taking the smaller of d
    // and 180 - d makes 2 and 178 degrees 4 apart, not 176.
    const int d = std::abs(CalcLineAngle(a) - CalcLineAngle(b));
    if (std::min(d, 180 - d) > maxAngle) {
        return INT_MAX;
    }
    const int dx = a.ptEnd.x - a.ptStart.x;
    const int dy = a.ptEnd.y - a.ptStart.y;
    // Upright and level lines are compared by start points alone; handling them first also keeps
    // the slope and its inverse below from dividing by zero.
    if (dx == 0) {
        return std::abs(a.ptStart.x - b.ptStart.x);
    }
    if (dy == 0) {
        return std::abs(a.ptStart.y - b.ptStart.y);
    }
    // The perpendicular to a through its start, crossed with b.
    const float k = static_cast<float>(dy) / dx;
    const float kp = -1.0f / k;
    const int c = static_cast<int>(a.ptStart.y - kp * a.ptStart.x);
    const int far = a.ptStart.x + 1000;
    // A second point on the perpendicular fixes its direction. For a from (0,0) to (100,50) it is
    // (1000,-2000), and a parallel b through (0,50) is met at (-20,40), about 44 away.
    const tagPOINT p2{far, static_cast<int>(kp * far) + c};
    CCardGeometry geometry(SettingsFor(CardGeometryKind::kCloudGeneral, INT_MAX, INT_MAX));
    const tagPOINT x = geometry.GetCrossPoint(a.ptStart, p2, b.ptStart, b.ptEnd);
    return qzgetDistance(a.ptStart, x);
}

// Skew from the lines along rows of blobs: the mean of the one-degree histogram around its peak, in radians, not
// folded towards 0. 0 measured, 1 no lines, 2 no line along enough blobs.
int CCloudGeneral::GetJapDriveAngle(CRawImage& grey, CRawImage& binary, float& angle)
{
    std::vector<tagRECT> blobs;
    GetValidCc(binary, blobs);
    std::vector<LIINE_INFO> vertical;
    std::vector<LIINE_INFO> horizontal;
    DetectSideLine(grey, vertical, horizontal, 0.5f);
    if (vertical.empty() && horizontal.empty()) {
        return 1;
    }
    std::vector<tagRECT> found;
    auto retain = [&](std::vector<LIINE_INFO>& lines, std::vector<LIINE_INFO>& kept) {
        long long sum = 0;
        for (const LIINE_INFO& l : lines) {
            const int n = GetNearRectCount(l, blobs, 0, found);
            if (n > 3) {
                kept.push_back(l);
                sum += n;
            }
        }
        return sum;
    };
    std::vector<LIINE_INFO> keptH;
    std::vector<LIINE_INFO> keptV;
    const long long sh = retain(horizontal, keptH);
    const long long sv = retain(vertical, keptV);
    // A direction's sum is positive exactly when it kept a line, so an empty choice here means
    // both are empty. Equal sums favour the horizontal lines.
    std::vector<LIINE_INFO>& used = sh >= sv ? keptH : keptV;
    if (used.empty()) {
        return 2;
    }
    int histogram[180] = {};
    for (LIINE_INFO& l : used) {
        ++histogram[CalcLineAngle(l)];
    }
    int peak = 0;
    for (int i = 1; i < 180; ++i) {
        if (histogram[i] > histogram[peak]) {
            peak = i;
        }
    }
    long long weighted = 0;
    long long count = 0;
    // The window is clipped at 0 and 179 and does not wrap. Three lines at 2 degrees and one at 4
    // weigh 10 over 4, a mean of 2 after integer division; count cannot be 0, as used holds a
    // line.
    for (int i = std::max(peak - 5, 0); i <= std::min(peak + 5, 179); ++i) {
        weighted += static_cast<long long>(i) * histogram[i];
        count += histogram[i];
    }
    const long long mean = weighted / count;
    angle = static_cast<float>(mean * 3.141592653589793 / 180.0);
    return 0;
}

// Runs three choosers until one reports a result, and returns 0 when all fail. The first sees the
// lines before FilterLines is called with the text rectangle.
int CCloudGeneral::SelectLineProcessForJPDL(tagRECT textRect, std::vector<tagRECT>& boxes,
                                            std::vector<LIINE_INFO>& vertical, std::vector<LIINE_INFO>& horizontal,
                                            std::vector<FOUR_POINTS>& out)
{
    if (SelectLinesJPDL(vertical, horizontal, out, textRect, boxes, true, 70, 90) != 0) {
        return 1;
    }
    FilterLines(textRect, vertical, horizontal);
    if (SelectLines(textRect, vertical, horizontal, out, boxes) != 0) {
        return 1;
    }
    return SelectLinesEx(textRect, vertical, horizontal, out);
}

int CCloudGeneral::SelectLinesJPDL(std::vector<LIINE_INFO>& vertical, std::vector<LIINE_INFO>& horizontal,
                                   std::vector<FOUR_POINTS>& out, tagRECT cardRect, std::vector<tagRECT>& boxes,
                                   bool positionTest, int minCovered, int minText)
{
    if (vertical.size() < 2 || horizontal.size() < 2) {
        return 0;
    }
    out.clear();
    std::vector<FOUR_LIINES> candidates;
    SelectByParallelLinesEx(vertical, horizontal, candidates);
    return SelectBestLinesJPDL(candidates, out, cardRect, boxes, positionTest, minCovered, minText);
}

// As the general chooser, with more weight on the text inside when the output aspect is known.
int CCloudGeneral::SelectBestLinesJPDL(std::vector<FOUR_LIINES>& candidates, std::vector<FOUR_POINTS>& out,
                                       tagRECT /*cardRect*/, std::vector<tagRECT>& boxes, bool positionTest,
                                       int minCovered, int minText)
{
    if (candidates.empty()) {
        return 0;
    }
    std::vector<tagPOINT> points;
    RECT2XYPoint(boxes, points);
    const FOUR_LIINES* best = nullptr;
    for (FOUR_LIINES& c : candidates) {
        c.bValid = Check4LinesValidNew(c, points, positionTest, minCovered, minText) ? 1 : 0;
        if (!c.bValid || c.nPerimeter <= 0) {
            continue;
        }
        const double k = static_cast<double>(c.nLineLenSum) / c.nPerimeter;
        if (m_bDstRatio) {
            // With k = 0.9, a ratio difference of 0.06 and 80 percent of the text inside, this
            // gives 36 + 4 + 44 = 84; without a known aspect the same candidate gets 45 + 40 = 85.
            c.fScore = static_cast<float>(40 * k + 5 * (1 - c.fRatioDiff / 0.3) + (55 * c.nTextInPercent) / 100);
        } else {
            c.fScore = static_cast<float>(50 * k + c.nTextInPercent / 2);
        }
        if (best == nullptr || sort_score(c, *best)) {
            best = &c;
        }
    }
    if (best == nullptr) {
        return 0;
    }
    out.clear();
    out.push_back(best->corners);
    return 1;
}
