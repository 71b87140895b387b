/*
 * Decides whether a candidate card region of a frame holds the text layout of the expected card,
 * from box geometry alone and without recognising characters. DetectValid crops a third of the
 * region through Boxes, which turns it into character-sized component boxes sorted by top edge,
 * and hands them to the test for the method. Both tests group the boxes with CollectRows, which
 * relies on that sort, and then look for closely spaced runs along a row. The identity card test
 * also derives the text angle through CalAngle. With m_bRetryTop set, a failure on the bottom
 * third leads to a second pass on the top third.
 */
#include "cardcrop/DetectRegionValid.h"

#include "image/ConnectAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Rows of boxes in the analyser's top-to-bottom order: a box whose top lies more than 2 px below the lowest bottom
// so far opens a new row; rows of fewer than minBoxes boxes are dropped.
std::vector<std::vector<tagRECT>> CollectRows(const std::vector<tagRECT>& boxes, size_t minBoxes)
{
    std::vector<std::vector<tagRECT>> rows;
    if (boxes.empty())
        return rows;
    std::vector<tagRECT> row{boxes.front()};
    int bottom = boxes.front().bottom;
    for (size_t i = 1; i < boxes.size(); ++i) {
        const tagRECT& b = boxes[i];
        // bottom is the lowest edge met so far, so one tall box holds its neighbours together:
        // with bottom at 40, a box starting at 42 still joins the row and one at 43 opens a new
        // one.
        if (b.top > bottom + 2) {
            if (row.size() >= minBoxes)
                rows.push_back(std::move(row));
            row.clear();
        }
        bottom = std::max(bottom, b.bottom);
        row.push_back(b);
    }
    if (row.size() >= minBoxes)
        rows.push_back(std::move(row));
    return rows;
}

// A run of minRun..maxRun boxes without a word gap in one of the rows (the machine-readable and number lines).
bool HasRun(const std::vector<tagRECT>& boxes, size_t minRun, size_t maxRun, bool twoThirdsGap)
{
    for (std::vector<tagRECT> row : CollectRows(boxes, minRun)) {
        std::stable_sort(row.begin(), row.end(), CDetectRegionValid::CompareL);
        const size_t n = row.size();
        // The box two thirds along the row sets the gap limit: a height of 18 px accepts gaps
        // below 18, or below 12 with twoThirdsGap.
        const tagRECT& ref = row[(2 * n) / 3];
        int r = ref.bottom - ref.top;
        if (twoThirdsGap)
            r = (2 * r) / 3;
        std::vector<tagRECT> run{row[0]};
        for (size_t j = 1; j < n; ++j) {
            const tagRECT& p = row[j - 1];
            if (row[j].left - p.right >= r || p.bottom <= row[j].top) {
                // The first run to reach minRun ends the search in this row, so one longer than
                // maxRun fails the row even if a fitting run follows.
                if (run.size() >= minRun)
                    break;
                run.clear();
            }
            run.push_back(row[j]);
        }
        if (run.size() >= minRun && run.size() <= maxRun)
            return true;
    }
    return false;
}

} // namespace

std::vector<tagRECT> CDetectRegionValid::Boxes(CRawImage& grey, const tagRECT& window, int method)
{
    std::vector<tagRECT> boxes;
    CRawImage work;
    if (!grey.Crop(&work, window) || work.IsEmpty())
        return boxes;
    work.ReduceImage(nullptr, 2);
    if (work.m_nBitCount == 8)
        work.GrayToBinary(nullptr, 6);
    if (work.m_nBitCount != 1)
        return boxes;
    CConnectAnalyzer analyzer(&work);
    if (!analyzer.Analyse(nullptr))
        return boxes;
    const int W = work.m_nWidth;
    for (int i = 0; i < analyzer.GetBlockCount(); ++i) {
        const CBlockConnect& b = analyzer.GetBlock(i);
        const int h = b.bottom - b.top, w = b.right - b.left;
        const int64_t area = int64_t{h} * w;
        // The limits apply to pixels of the reduced crop. w < 1 is tested before the division, and
        // h / w drops the fraction: 15 by 4 gives 3 and stays, 16 by 4 gives 4 and goes.
        if (h < 5 || area < 15 || area > 1000 || w < 1 || h / w > 3)
            continue;
        if (method == 0 && !(b.left > 9 && W - b.right > 9))
            continue;
        boxes.push_back({b.left, b.top, b.right, b.bottom});
    }
    std::stable_sort(boxes.begin(), boxes.end(), CompareT);
    return boxes;
}

bool CDetectRegionValid::DetectValid(CRawImage& grey, tagRECT region, int method, float& angle, bool& turned)
{
    angle = 0.0f;
    // On this path turned keeps the caller's value.
    if (method != 0 && method != 2)
        return true;
    turned = false;
    const int h = region.bottom - region.top;
    // A region from y 100 to 400 is tested on 300..400 and, on the retry, on 100..200.
    std::vector<tagRECT> boxes =
        Boxes(grey, {region.left, region.bottom - static_cast<int>(h / 3.0), region.right, region.bottom}, method);
    bool result = method == 0 ? IsIDCardBack(boxes, angle, 0) : IsHaveJiduma(boxes, 0);
    if (!result && m_bRetryTop) {
        boxes = Boxes(grey, {region.left, region.top, region.right, region.top + static_cast<int>(h / 3.0)}, method);
        result = method == 0 ? IsIDCardBack(boxes, angle, 1) : IsHaveJiduma(boxes, 1);
        if (result)
            turned = true;
    }
    return result;
}

bool CDetectRegionValid::IsHaveJiduma(std::vector<tagRECT>& boxes, int /*mode*/)
{
    return !boxes.empty() && HasRun(boxes, 40, 50, false);
}

bool CDetectRegionValid::IsHaveID(std::vector<tagRECT>& boxes)
{
    return !boxes.empty() && HasRun(boxes, 16, 20, true);
}

bool CDetectRegionValid::IsIDCardBack(std::vector<tagRECT>& boxes, float& angle, int mode)
{
    angle = 0.0f;
    if (boxes.empty())
        return false;
    std::vector<std::vector<tagRECT>> rows = CollectRows(boxes, 7);
    if (rows.size() != 2)
        return false;
    std::vector<tagRECT> runs[2];
    for (int k = 0; k < 2; ++k) {
        std::vector<tagRECT>& row = rows[static_cast<size_t>(k)];
        std::stable_sort(row.begin(), row.end(), mode == 0 ? CompareL : CompareR);
        const size_t n = row.size();
        // Half the height of the middle box is the gap limit inside a label; CollectRows
        // guarantees at least 7 boxes, so the index is valid.
        const int m = (row[n / 2].bottom - row[n / 2].top) / 2;
        std::vector<tagRECT>& run = runs[k];
        for (size_t i = 0; i + 1 < n; ++i) {
            if (run.empty()) {
                const int gap = mode == 0 ? row[i + 1].left - row[i].right : row[i].left - row[i + 1].right;
                if (gap < m)
                    run.push_back(row[i]);
            } else {
                const tagRECT& q = row[run.size() - 1];
                const int gap = mode == 0 ? row[i].left - q.right : q.left - row[i].right;
                if (gap < m) {
                    run.push_back(row[i]);
                    // A sixth close box is too many for a label, so accepted runs hold two to five
                    // boxes.
                    if (run.size() >= 6)
                        return false;
                }
            }
        }
    }
    if (runs[0].size() < 2 || runs[1].size() < 2)
        return false;
    const tagRECT &f0 = runs[0].front(), &f1 = runs[1].front(), &l0 = runs[0].back(), &l1 = runs[1].back();
    if (mode == 0) {
        if (std::abs(f0.left - f1.left) >= 10 || std::abs(l0.right - l1.right) >= 10)
            return false;
    } else {
        if (std::abs(f0.right - f1.right) >= 10 || std::abs(l0.left - l1.left) >= 10)
            return false;
        std::stable_sort(runs[0].begin(), runs[0].end(), CompareL);
        std::stable_sort(runs[1].begin(), runs[1].end(), CompareL);
    }
    angle = (CalAngle(runs[0]) + CalAngle(runs[1])) * 0.5f;
    return true;
}

// Median slope of neighbouring box centres as an angle in degrees, positive when the text rises to the right.
float CDetectRegionValid::CalAngle(std::vector<tagRECT>& boxes)
{
    if (boxes.size() < 2)
        return 0.0f;
    std::vector<double> slopes;
    for (size_t i = 0; i + 1 < boxes.size(); ++i) {
        const tagRECT& a = boxes[i];
        const tagRECT& b = boxes[i + 1];
        // Image y grows downwards, hence cya - cyb below: centres (10, 50) and (30, 49) give 1 /
        // 20 = 0.05, about 2.9 degrees.
        const int cxa = (a.left + a.right) / 2, cya = (a.top + a.bottom) / 2;
        const int cxb = (b.left + b.right) / 2, cyb = (b.top + b.bottom) / 2;
        slopes.push_back(cxa == cxb ? 1.5707965 : static_cast<double>(cya - cyb) / (cxb - cxa));
    }
    // The median keeps a single box of odd height from tilting the result; an even count takes the
    // upper of the two middle slopes.
    std::sort(slopes.begin(), slopes.end());
    return static_cast<float>(std::atan(slopes[slopes.size() / 2]) * 180.0 / 3.141593);
}
