/*
 * Finds the ID-number line of a card in a grey image and derives the card's rectangle and skew
 * from it. Both ConfirmSide forms take character boxes from a strip through StripBoxes, let
 * CalIDPos pick the number run and have ResizeRegionByID predict the card around it. The first
 * form can try the upper strip as well and measures skew on the picture; the second reads the
 * lower strip alone and gets skew from the run through CalAngle. A run's order matters, because
 * its first box anchors the predicted card.
 */
#include "cardcrop/ConfirmSideByID.h"

#include "image/ConnectAnalyzer.h"
#include "ipservice/ImageScale.h"
#include "ipservice/SkewCalculate.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPiApprox = 3.141593;

bool Within(int value, int target, int tolerance)
{
    return value >= target - tolerance && value <= target + tolerance;
}

// Each edge of k may miss its counterpart in r by that dimension divided by divisor. For a region
// 640 wide and 400 high with divisor 8, left and right may be off by 80 and top and bottom by 50.
bool MatchesRegion(const tagRECT& k, const tagRECT& r, int divisor)
{
    if (divisor == 0)
        return false;
    const int tx = (r.right - r.left) / divisor, ty = (r.bottom - r.top) / divisor;
    return Within(k.left, r.left, tx) && Within(k.right, r.right, tx) && Within(k.top, r.top, ty) &&
           Within(k.bottom, r.bottom, ty);
}

} // namespace

std::vector<tagRECT> CConfirmSideByID::StripBoxes(CRawImage& grey, const tagRECT& strip, bool scaleHalf)
{
    std::vector<tagRECT> boxes;
    CRawImage cut;
    if (!grey.Crop(&cut, strip) || cut.IsEmpty())
        return boxes;
    // The crop clips the strip to the image: boxes map back from the clipped origin.
    const int ox = std::max(strip.left, 0), oy = std::max(strip.top, 0);
    CRawImage half;
    if (scaleHalf)
        CImageScale::ImageScale(cut, half, 0.5, 0.5, 1);
    else
        cut.ReduceImage(&half, 2);
    if (half.IsEmpty())
        return boxes;
    if (half.m_nBitCount == 8)
        half.GrayToBinary(nullptr, 6);
    if (half.m_nBitCount != 1)
        return boxes;
    CConnectAnalyzer analyzer(&half);
    if (!analyzer.Analyse(nullptr))
        return boxes;
    for (int i = 0; i < analyzer.GetBlockCount(); ++i) {
        const CBlockConnect& b = analyzer.GetBlock(i);
        const int h = b.bottom - b.top, w = b.right - b.left;
        const int area = h * w;
        // These limits apply at half scale, so an accepted box is at least 10 high in the image.
        // The ratio is an integer division: 19 by 5 gives 3 and stays, 20 by 5 gives 4 and is
        // dropped.
        if (h < 5 || area < 50 || area > 500 || w < 1 || h / w >= 4)
            continue;
        // Doubling undoes the halving before the origin is added: with ox 100, a left edge of 12
        // becomes 124.
        boxes.push_back({2 * b.left + ox, 2 * b.top + oy, 2 * b.right + ox, 2 * b.bottom + oy});
    }
    return boxes;
}

// The ID-number run: rows of at least 16 boxes, walked left to right (mode 0) or right to left (mode 1); a gap of
// 3/5 of a character height restarts the run, and a run of 16 to 19 boxes is the number.
void CConfirmSideByID::CalIDPos(const std::vector<tagRECT>& boxes, std::vector<tagRECT>& run, int mode)
{
    run.clear();
    if (boxes.empty())
        return;
    std::vector<std::vector<tagRECT>> rows;
    std::vector<tagRECT> row;
    int bottom = boxes.front().bottom;
    for (const tagRECT& b : boxes) {
        // Rows are cut in the order the boxes arrive, so the input has to run roughly from top to
        // bottom. With a lowest bottom of 130 so far, a top of 135 still joins the row and 136
        // opens a new one.
        if (!row.empty() && b.top > bottom + 5) {
            if (row.size() >= 16)
                rows.push_back(row);
            row.clear();
        }
        bottom = std::max(bottom, b.bottom);
        row.push_back(b);
    }
    if (row.size() >= 16)
        rows.push_back(row);
    for (std::vector<tagRECT>& r : rows) {
        std::stable_sort(r.begin(), r.end(), mode == 0 ? CompareLeft : CompareRight);
        // One box two thirds along the sorted row sets the gap limit for the whole row. With 18
        // boxes that is index 12; if it is 20 high, a gap of 12 splits the run.
        const tagRECT& ref = r[(2 * r.size()) / 3];
        const int g = (ref.bottom - ref.top) * 3 / 5;
        // Each row starts its own run: two rows never form one number line.
        run.clear();
        run.push_back(r[0]);
        for (size_t i = 1; i < r.size(); ++i) {
            const tagRECT& p = r[i - 1];
            const int gap = mode == 0 ? r[i].left - p.right : p.left - r[i].right;
            if (gap >= g) {
                // A run that is already long enough ends at the gap, so stray boxes after the
                // number are left out instead of wiping it.
                if (run.size() >= 16)
                    break;
                run.clear();
            }
            run.push_back(r[i]);
        }
        if (run.size() >= 16 && run.size() <= 19)
            return;
    }
    run.clear();
}

int CConfirmSideByID::CalIDRegionElem(const std::vector<tagRECT>& boxes, int& maxHeight, int& maxWidth, int& meanWidth,
                                      int& meanHeight)
{
    // The outputs stay unwritten here, so the caller needs its own fallback on 0.
    if (boxes.size() < 2)
        return 0;
    int64_t sumW = 0, sumH = 0;
    maxHeight = maxWidth = 0;
    for (const tagRECT& b : boxes) {
        const int w = b.right - b.left, h = b.bottom - b.top;
        maxHeight = std::max(maxHeight, h);
        maxWidth = std::max(maxWidth, w);
        sumW += w;
        sumH += h;
    }
    meanWidth = static_cast<int>(sumW / static_cast<int64_t>(boxes.size()));
    meanHeight = static_cast<int>(sumH / static_cast<int64_t>(boxes.size()));
    return 1;
}

// The card around the number line: the number's character height sets the card size (an 85 x 55 card whose
// number is 58/540 of its height), the line's position sets where it lies.
void CConfirmSideByID::ResizeRegionByID(const std::vector<tagRECT>& run, int W, int H, tagRECT& card, bool flipped)
{
    if (run.empty())
        return;
    int hmax = 0, wmax = 0, wmean = 0, hmean = 0;
    if (!CalIDRegionElem(run, hmax, wmax, wmean, hmean)) {
        hmax = hmean = run[0].bottom - run[0].top;
    }
    // The largest and mean heights are added, and the sum counts as 58 parts of 540. With both at
    // 20, a is 40 * 540 / 58 = 372 and b is 372 * 85 / 55 = 574.
    const int a = (hmax + hmean) * 540 / 58;
    const int b = a * 85 / 55;
    const tagRECT& m = run[run.size() / 2];
    if (!flipped) {
        card.top = std::max(1, m.top - a * 45 / 55);
        card.left = std::max(1, run[0].left - b * 30 / 85);
        // Measured from the clamped left edge, so a card pushed in from the image border keeps its
        // width unless the right border cuts it.
        card.right = std::min(W - 1, card.left + b);
        card.bottom = std::min(H - 1, card.top + a);
    } else {
        card.bottom = std::min(H - 1, m.bottom + a * 45 / 55);
        // A flipped run comes from mode 1, sorted right to left, so run[0] is the rightmost box.
        card.right = std::min(W - 1, run[0].right + b * 30 / 85);
        card.left = std::max(1, card.right - b);
        card.top = std::max(1, card.bottom - a);
    }
}

void CConfirmSideByID::CalAngle(const std::vector<tagRECT>& run, float& skew)
{
    if (run.size() < 16) {
        skew = 0.0f;
        return;
    }
    std::vector<double> slopes;
    for (size_t i = 0; i + 1 < run.size(); ++i) {
        const int cxa = (run[i].left + run[i].right) / 2, cya = (run[i].top + run[i].bottom) / 2;
        const int cxb = (run[i + 1].left + run[i + 1].right) / 2, cyb = (run[i + 1].top + run[i + 1].bottom) / 2;
        // Image y grows downwards, so cya - cyb is positive when the text rises to the right. The
        // fixed value avoids dividing by zero when two centres share a column.
        slopes.push_back(cxa == cxb ? 1.5707965 : static_cast<double>(cya - cyb) / (cxb - cxa));
    }
    std::sort(slopes.begin(), slopes.end());
    // The median keeps a few badly placed boxes from tilting the result; 18 boxes give 17 slopes,
    // and index 8 is taken.
    skew = static_cast<float>(std::atan(slopes[(slopes.size() - 1) / 2]));
}

int CConfirmSideByID::ConfirmSide(CRawImage& grey, tagRECT region, int divisor, tagRECT& card, float& skew,
                                  bool& flipped, bool useRegion)
{
    flipped = false;
    const tagRECT& R = region;
    const tagRECT& G = card;
    const int h = R.bottom - R.top;
    // For a region 240 high the strip runs from 70 above its bottom edge to 30 below, which allows
    // for a region placed slightly too high. Without useRegion it stops at the card's bottom edge.
    const tagRECT bottomStrip = useRegion ? tagRECT{R.left, R.bottom - 7 * h / 24, R.right, R.bottom + h / 8}
                                          : tagRECT{G.left, G.bottom - 7 * h / 24, G.right, G.bottom};
    std::vector<tagRECT> run;
    CalIDPos(StripBoxes(grey, bottomStrip, false), run, 0);
    if (run.empty()) {
        if (!m_bTryFlip)
            return 0;
        const tagRECT topStrip = useRegion ? tagRECT{R.left, R.top - h / 8, R.right, R.top + 7 * h / 24}
                                           : tagRECT{G.left, G.top, G.right, G.top + 7 * h / 24};
        CalIDPos(StripBoxes(grey, topStrip, false), run, 1);
        if (run.empty())
            return 0;
        flipped = true;
    }
    tagRECT K{};
    ResizeRegionByID(run, grey.m_nWidth, grey.m_nHeight, K, flipped);

    CRawImage cut;
    double radians = 0.0;
    if (grey.Crop(&cut, useRegion ? R : G) && !cut.IsEmpty()) {
        cut.ReduceImage(nullptr, 2);
        if (cut.m_nBitCount == 8)
            cut.GrayToBinary(nullptr, 6);
        CSkewCalculate skewer;
        skewer.CalculateSkew(cut, radians);
    }
    skew = static_cast<float>(radians);
    const double d = skew * 180.0 / kPiApprox;
    // The limit is in degrees while skew is returned in radians, hence the conversion above.
    if (std::fabs(d) > m_fMaxSkew)
        return 1;
    // Without a region to compare with, the number line and a small skew are enough, and card
    // keeps the caller's values.
    if (!useRegion)
        return 2;
    if (MatchesRegion(K, R, divisor)) {
        card = K;
        return 2;
    }
    return 1;
}

int CConfirmSideByID::ConfirmSide(CRawImage& grey, tagRECT region, int corners[4][2], int divisor, float& skew)
{
    const tagRECT& R = region;
    const int h = R.bottom - R.top;
    std::vector<tagRECT> run;
    CalIDPos(StripBoxes(grey, {R.left, R.bottom - 7 * h / 24, R.right, R.bottom + h / 8}, true), run, 0);
    tagRECT K{};
    // An empty run leaves K all zero, and CalAngle then sets skew to 0, so rejection falls to
    // MatchesRegion. A region from 100 to 740 with divisor 8 needs K.right to be at least 660.
    ResizeRegionByID(run, grey.m_nWidth, grey.m_nHeight, K, false);
    CalAngle(run, skew);
    const double d = skew * 180.0 / kPiApprox;
    if (std::fabs(d) > m_fMaxSkew)
        return 0;
    if (!MatchesRegion(K, R, divisor))
        return 0;
    // Corners are written after both checks pass, so on 0 the caller's array is unchanged,
    // although skew has been set.
    const int c[4][2] = {{K.left, K.top}, {K.right, K.top}, {K.right, K.bottom}, {K.left, K.bottom}};
    for (int i = 0; i < 4; ++i) {
        corners[i][0] = c[i][0];
        corners[i][1] = c[i][1];
    }
    return 1;
}
