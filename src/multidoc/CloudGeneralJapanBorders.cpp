// The Japanese licence card's four borders from its text: the lines just outside the outermost text column and
// rows, and the right border chosen by the card's proportions.
#include "multidoc/CloudGeneral.h"

#include <algorithm>
#include <climits>

using namespace cardcrop;

namespace {

// Mean width or height of boxes (integer division); 0 for none.
int MeanSide(const std::vector<tagRECT>& boxes, bool width)
{
    if (boxes.empty()) {
        return 0;
    }
    long long sum = 0;
    for (const tagRECT& r : boxes) {
        sum += width ? r.right - r.left : r.bottom - r.top;
    }
    return static_cast<int>(sum / static_cast<long long>(boxes.size()));
}

// A distance strictly between half and k times the text measure.
bool InBand(int d, int measure, int k)
{
    return d != INT_MAX && 2LL * d > measure && d < static_cast<long long>(k) * measure;
}

LIINE_INFO Shifted(LIINE_INFO l, int dx, int dy, int width, int height)
{
    auto clampX = [&](int x) { return std::min(std::max(x, 0), std::max(width - 1, 0)); };
    auto clampY = [&](int y) { return std::min(std::max(y, 0), std::max(height - 1, 0)); };
    l.ptStart = {clampX(l.ptStart.x + dx), clampY(l.ptStart.y + dy)};
    l.ptEnd = {clampX(l.ptEnd.x + dx), clampY(l.ptEnd.y + dy)};
    return l;
}

} // namespace

// 0 with one corner set appended (TL, TR, BL, BR); 1 not a 1-bit image; 2 no left text column or no right border;
// 3 no top text row; 4 no bottom text row.
int CCloudGeneral::FindJapDriveFourCross(std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical,
                                         CRawImage& binary, std::vector<FOUR_POINTS>& corners)
{
    corners.clear();
    std::vector<tagRECT> blobs;
    if (GetValidCc(binary, blobs) != 0) {
        return 1;
    }
    const int W = binary.m_nWidth;
    const int H = binary.m_nHeight;
    std::vector<tagRECT> found;

    // Left: the first vertical line with text to its right, then the nearest parallel line before it.
    int column = -1;
    int mw = 0;
    for (size_t i = 0; i < vertical.size(); ++i) {
        if (GetNearRectCount(vertical[i], blobs, 0, found) > 5) {
            column = static_cast<int>(i);
            mw = MeanSide(found, true);
            break;
        }
    }
    if (column < 0) {
        return 2;
    }
    LIINE_INFO left = Shifted(vertical[static_cast<size_t>(column)], -2 * mw, 0, W, H);
    for (int i = column - 1; i >= 0; --i) {
        if (InBand(CalcParallelLinesDist(vertical[static_cast<size_t>(column)], vertical[static_cast<size_t>(i)], 8),
                   mw, 3)) {
            left = vertical[static_cast<size_t>(i)];
            break;
        }
    }

    // Top: the first horizontal line with text below it, then the nearest parallel line before it.
    int row = -1;
    int mh = 0;
    int rightmost = 0;
    for (size_t i = 0; i < horizontal.size(); ++i) {
        if (GetNearRectCount(horizontal[i], blobs, 0, found) > 10) {
            row = static_cast<int>(i);
            mh = MeanSide(found, false);
            for (const tagRECT& r : found) {
                rightmost = std::max(rightmost, r.right);
            }
            break;
        }
    }
    if (row < 0) {
        return 3;
    }
    LIINE_INFO top = Shifted(horizontal[static_cast<size_t>(row)], 0, -mh, W, H);
    for (int i = row - 1; i >= 0; --i) {
        if (InBand(CalcParallelLinesDist(horizontal[static_cast<size_t>(row)], horizontal[static_cast<size_t>(i)], 3),
                   mh, 2)) {
            top = horizontal[static_cast<size_t>(i)];
            break;
        }
    }

    // Bottom: the last horizontal line with text above it, then the nearest parallel line after it.
    int bottomRow = -1;
    int mb = 0;
    for (int i = static_cast<int>(horizontal.size()) - 1; i >= 0; --i) {
        if (GetNearRectCount(horizontal[static_cast<size_t>(i)], blobs, 1, found) > 9) {
            bottomRow = i;
            mb = MeanSide(found, false);
            break;
        }
    }
    if (bottomRow < 0) {
        return 4;
    }
    LIINE_INFO bottom = Shifted(horizontal[static_cast<size_t>(bottomRow)], 0, mb, W, H);
    for (size_t i = static_cast<size_t>(bottomRow) + 1; i < horizontal.size(); ++i) {
        if (InBand(CalcParallelLinesDist(horizontal[static_cast<size_t>(bottomRow)], horizontal[i], 3), mb, 2)) {
            bottom = horizontal[i];
            break;
        }
    }

    // Right: the line at 1.25 to 2 card heights from the left border with no text on its left, reaching the ends
    // of the top and bottom borders; the one best covered between its crossings wins.
    const CCardGeometry geometry = Geometry();
    const int hgt = CalcParallelLinesDist(top, bottom, 30);
    const int topEnd = std::max(top.ptStart.x, top.ptEnd.x);
    const int bottomEnd = std::max(bottom.ptStart.x, bottom.ptEnd.x);
    const LIINE_INFO* right = nullptr;
    double bestCover = 0.000001;
    for (int i = static_cast<int>(vertical.size()) - 1; i >= 0 && hgt != INT_MAX && hgt > 0; --i) {
        const LIINE_INFO& v = vertical[static_cast<size_t>(i)];
        const int d = CalcParallelLinesDist(v, left, 30);
        if (d == INT_MAX) {
            continue;
        }
        const float ratio = static_cast<float>(d) / hgt;
        if (ratio < 1.25f || ratio > 2.0f) {
            continue;
        }
        if (GetNearRectCount(v, blobs, 1, found) >= 4) {
            continue;
        }
        const tagPOINT ct = geometry.GetCrossPoint(v.ptStart, v.ptEnd, top.ptStart, top.ptEnd);
        const tagPOINT cb = geometry.GetCrossPoint(v.ptStart, v.ptEnd, bottom.ptStart, bottom.ptEnd);
        if (ct.x < topEnd - mh || ct.x < rightmost - mh || cb.x < bottomEnd - mh) {
            continue;
        }
        const int span = qzgetDistance(ct, cb);
        if (span <= 0) {
            continue;
        }
        const double cover = static_cast<double>(qzgetDistance(v.ptStart, v.ptEnd)) / span;
        if (cover > bestCover) {
            bestCover = cover;
            right = &v;
        }
    }
    if (right == nullptr) {
        return 2;
    }
    FOUR_POINTS c;
    c.ptLT = geometry.GetCrossPoint(left.ptStart, left.ptEnd, top.ptStart, top.ptEnd);
    c.ptRT = geometry.GetCrossPoint(right->ptStart, right->ptEnd, top.ptStart, top.ptEnd);
    c.ptLB = geometry.GetCrossPoint(left.ptStart, left.ptEnd, bottom.ptStart, bottom.ptEnd);
    c.ptRB = geometry.GetCrossPoint(right->ptStart, right->ptEnd, bottom.ptStart, bottom.ptEnd);
    c.bLandscape = 1;
    corners.push_back(c);
    return 0;
}
