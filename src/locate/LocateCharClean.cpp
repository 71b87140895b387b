// Character boxes of a line: grouping by similarity and the line fitted through the boxes.
#include "locate/LocateChar.h"
#include "locate/LocateCharBoxes.h"

#include <algorithm>
#include <cstdlib>

using namespace locatechar;

// Searching downwards returns the match nearest to last, so with last = i - 1 a box links to its
// closest predecessor of the same kind. Type 3 tests the size limits on box i only; a type other
// than 1, 2 or 3 gives -1.
int CLocateChar::ConfirmSameType(const CLocateInfo& info, int i, int first, int last, int type)
{
    const std::vector<tagRECT>& boxes = info.vecCharRect;
    if (i < 0 || i >= static_cast<int>(boxes.size()))
        return -1;
    const tagRECT& a = boxes[static_cast<size_t>(i)];
    if (type == 3 && (Width(a) < info.nMinWidth || Width(a) > info.nMaxWidth || Height(a) < info.nMinHeight ||
                      Height(a) > info.nMaxHeight))
        return -1;
    first = std::max(first, 0);
    last = std::min(last, static_cast<int>(boxes.size()) - 1);
    for (int j = last; j >= first; --j) {
        const tagRECT& b = boxes[static_cast<size_t>(j)];
        const int d = Height(a) + Height(b);
        const int c = std::abs((a.top + a.bottom) / 2 - (b.top + b.bottom) / 2);
        const int dh = std::abs(Height(a) - Height(b));
        if (type == 1) {
            if (std::abs(Width(a) - Width(b)) > info.nMaxWidth - info.nMinWidth)
                continue;
            // Centres may differ by a sixth of the summed heights, but by at least 10: two heights
            // of 45 allow 15.
            if (dh > info.nMaxHeight - info.nMinHeight || c > (d < 66 ? 10 : d / 6))
                continue;
            // Spacing is tested only when its limits are close together or nMaxSpace is at most
            // twice nMaxWidth. g is the size of the gap or of the overlap, so boxes overlapping by
            // 5 are treated like boxes 5 apart.
            if (info.nMaxSpace - info.nMinSpace <= 40 || 2 * info.nMaxWidth >= info.nMaxSpace) {
                const int g = std::abs(std::min(a.right, b.right) - std::max(a.left, b.left));
                if (g < info.nMinSpace || g > 1.1 * info.nMaxSpace)
                    continue;
            }
            return j;
        }
        if (type == 2 || type == 3) {
            const int e = d < 9 ? 3 : d / 3;
            if (c <= e && dh <= e)
                return j;
        }
    }
    return -1;
}

// A box joins the cluster of the match ConfirmSameType finds before it, or starts its own.
// Likeness therefore passes along a chain: the first and last box of a cluster need not match each
// other, and clusters are not merged later.
void CLocateChar::ClusterChar(CLocateInfo& info, int type, std::vector<std::vector<int>>& clusters)
{
    clusters.clear();
    const int n = static_cast<int>(info.vecCharRect.size());
    std::vector<int> of(static_cast<size_t>(n), -1);
    for (int i = 0; i < n; ++i) {
        const int j = i == 0 ? -1 : ConfirmSameType(info, i, 0, i - 1, type);
        if (j < 0) {
            of[static_cast<size_t>(i)] = static_cast<int>(clusters.size());
            clusters.push_back({i});
        } else {
            of[static_cast<size_t>(i)] = of[static_cast<size_t>(j)];
            clusters[static_cast<size_t>(of[static_cast<size_t>(j)])].push_back(i);
        }
    }
}

int CLocateChar::makeLine(const std::vector<tagRECT>& boxes, int useBottom, float& isFunctionOfX, float& intercept,
                          float& slope)
{
    const auto n = static_cast<int64_t>(boxes.size());
    if (n < 3)
        return 0;
    int64_t sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (const tagRECT& b : boxes) {
        const int64_t x = (b.left + b.right) / 2;
        const int64_t y = useBottom ? b.bottom : b.top;
        sx += x;
        sy += y;
        sxx += x * x;
        syy += y * y;
        sxy += x * y;
    }
    // dx is 0 only when all centres share one x. Centres 10, 20, 30 with bottoms 50, 52, 54 give
    // dx 600, slope 120 / 600 = 0.2 and intercept (156 - 12) / 3 = 48.
    const int64_t dx = n * sxx - sx * sx;
    if (dx != 0) {
        slope = static_cast<float>(static_cast<double>(n * sxy - sx * sy) / static_cast<double>(dx));
        intercept = static_cast<float>((static_cast<double>(sy) - slope * static_cast<double>(sx)) / n);
        isFunctionOfX = 1;
        return 1;
    }
    const int64_t dy = n * syy - sy * sy;
    if (dy == 0)
        return 0;
    // With all x equal the numerator is 0, so the slope is 0 and the intercept is minus that x, to
    // be read as x = slope y - intercept.
    slope = static_cast<float>(static_cast<double>(n * sxy - sx * sy) / static_cast<double>(dy));
    intercept = static_cast<float>(-(static_cast<double>(sx) - slope * static_cast<double>(sy)) / n);
    isFunctionOfX = 0;
    return 1;
}

void CLocateChar::CalculateCc(const std::vector<tagRECT>& boxes, int& width, int& height, int& top, int& bottom)
{
    width = height = top = bottom = 0;
    if (boxes.empty())
        return;
    int64_t w = 0, h = 0, t = 0, b = 0;
    for (const tagRECT& r : boxes) {
        w += Width(r);
        h += Height(r);
        t += r.top;
        b += r.bottom;
    }
    const auto n = static_cast<int64_t>(boxes.size());
    width = static_cast<int>(w / n);
    height = static_cast<int>(h / n);
    top = static_cast<int>(t / n);
    bottom = static_cast<int>(b / n);
}

void CLocateChar::CalculateCc(const CLocateInfo& info, int& width, int& height, int& top, int& bottom)
{
    std::vector<tagRECT> within;
    for (const tagRECT& r : info.vecCharRect)
        if (Height(r) >= info.nMinHeight && Height(r) <= info.nMaxHeight && Width(r) >= info.nMinWidth &&
            Width(r) <= info.nMaxWidth)
            within.push_back(r);
    CalculateCc(within, width, height, top, bottom);
}

void CLocateChar::DeleteChar(CRecogInfo& setting)
{
    CLocateInfo& info = setting.locateInfo;
    std::vector<tagRECT>& boxes = info.vecCharRect;
    CRawImage& grey = setting.firstImage;
    const bool haveGrey = grey.m_nBitCount == 8 && !grey.m_lpBits.empty();
    for (size_t i = 0; i < boxes.size();) {
        const tagRECT& b = boxes[i];
        float mean = 0, spread = 0;
        // Without an 8-bit grey image spread stays 0, and a box that is neither dash, stroke nor
        // blank then fails the contrast test below.
        if (haveGrey) {
            tagRECT c = b;
            ClipToImage(c, grey.m_nWidth, grey.m_nHeight);
            m_imageTool.HistogramAnalysis(grey.Rows(), c.left, c.top, Width(c), Height(c), mean, spread);
        }
        int ratio = Ratio(b);
        // Such a box would fail the ratio test, so it gets a ratio and a spread that pass; the
        // size limits still apply. With nMaxWHRatio 150 and nMinHeight 8, a 40 x 10 box (ratio
        // 400) counts as a dash; a 5 x 30 box (ratio 16) counts as a stroke.
        if ((ratio > std::max(info.nMaxWHRatio, 160) &&
             Height(b) < (info.nMinHeight > 4 ? 15 : info.nMinHeight + 10)) ||
            ratio <= 19) {
            spread = 7; // a dash or a stroke
            ratio = info.nMaxWHRatio;
        }
        const bool blank = setting.vecResult.size() == boxes.size() && setting.vecResult[i].wCode[0] == 32;
        const bool remove = Width(b) < std::max(info.nMinWidth, 0) || Height(b) < std::max(info.nMinHeight, 0) ||
                            Width(b) > info.nMaxWidth || Height(b) > info.nMaxHeight || ratio < info.nMinWHRatio ||
                            ratio > info.nMaxWHRatio || spread < 6.5f;
        if (remove && !blank) {
            // Results and engine indices go before the box: EraseAligned compares their length
            // with the box count, and after the box is gone they would no longer match and would
            // keep the entry.
            EraseAligned(setting.vecResult, boxes.size(), i);
            EraseAligned(setting.vecQuelbyIndex, boxes.size(), i);
            boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    if (static_cast<int>(boxes.size()) < info.nMinElementNum) {
        boxes.clear();
        setting.vecResult.clear();
        setting.vecQuelbyIndex.clear();
    }
}

// Picks one cluster and reduces the boxes, and the lists aligned with them, to it. The largest is
// tried first; a rejected one is dropped, and the last one left is taken untested. When all of
// several clusters are too flat, the boxes stay as they were.
void CLocateChar::ProcessClusteredChar(CRawImage& image, CRecogInfo& setting,
                                       const std::vector<std::vector<int>>& clusters)
{
    CLocateInfo& info = setting.locateInfo;
    const std::vector<tagRECT> boxes = info.vecCharRect;
    std::vector<std::vector<int>> left = clusters;
    if (left.size() > 1) {
        std::vector<std::vector<int>> tall;
        for (const std::vector<int>& c : left) {
            std::vector<tagRECT> members;
            for (int i : c)
                members.push_back(boxes[static_cast<size_t>(i)]);
            int w = 0, h = 0, t = 0, b = 0;
            CalculateCc(members, w, h, t, b);
            if (h >= std::max(info.nMinHeight, 6))
                tall.push_back(c);
        }
        left = std::move(tall);
    }
    std::vector<int> chosen;
    while (left.size() >= 2) {
        size_t big = 0;
        for (size_t c = 1; c < left.size(); ++c)
            if (left[c].size() > left[big].size())
                big = c;
        const tagRECT& firstOfCluster = boxes[static_cast<size_t>(left[big][0])];
        // In an image 600 wide the cluster may start up to 200 columns right of the first box; one
        // further right needs a mean confidence of at least 80, with a failed reading (-1) counted
        // as 0. The box list in setting must still be complete here, since GetCharConfidence takes
        // positions in it.
        bool accept = firstOfCluster.left - boxes[0].left <= image.m_nWidth / 3;
        if (!accept) {
            int64_t sum = 0;
            for (int i : left[big]) {
                int eng = -1;
                OCR_RESULT res{};
                sum += std::max(GetCharConfidence(setting, i, i, eng, res), 0);
            }
            accept = sum / static_cast<int64_t>(left[big].size()) > 79;
        }
        if (accept) {
            chosen = left[big];
            break;
        }
        left.erase(left.begin() + static_cast<std::ptrdiff_t>(big));
    }
    if (chosen.empty()) {
        if (left.empty())
            return;
        chosen = left[0];
    }
    const bool aligned = setting.vecResult.size() == boxes.size();
    const bool alignedEngines = setting.vecQuelbyIndex.size() == boxes.size();
    std::vector<tagRECT> keptBoxes;
    std::vector<OCR_RESULT> keptResults;
    std::vector<libIDCardQuelby::QUELBYINDEX> keptEngines;
    for (int i : chosen) {
        keptBoxes.push_back(boxes[static_cast<size_t>(i)]);
        if (aligned)
            keptResults.push_back(setting.vecResult[static_cast<size_t>(i)]);
        if (alignedEngines)
            keptEngines.push_back(setting.vecQuelbyIndex[static_cast<size_t>(i)]);
    }
    info.vecCharRect = std::move(keptBoxes);
    if (aligned)
        setting.vecResult = std::move(keptResults);
    if (alignedEngines)
        setting.vecQuelbyIndex = std::move(keptEngines);
}

void CLocateChar::ProcessCharPos(CRawImage& image, CLocateInfo& info)
{
    std::vector<tagRECT>& boxes = info.vecCharRect;
    // Neighbour limits come from this copy, so padding one box does not change what the next one
    // may take.
    const std::vector<tagRECT> earlier = boxes;
    const int n = static_cast<int>(boxes.size());
    const bool all = n == info.nMinElementNum;
    int mw = 0, mh = 0, mt = 0, mb = 0;
    CalculateCc(info, mw, mh, mt, mb);
    const int W = image.m_nWidth, Hgt = image.m_nHeight;
    for (int i = 0; i < n; ++i) {
        tagRECT& b = boxes[static_cast<size_t>(i)];
        const tagRECT& e = earlier[static_cast<size_t>(i)];
        const int w = Width(e), h = Height(e);
        if (all || h >= info.nMinHeight) {
            if (info.bRemoveLineNoise) {
                b.top = std::max(b.top - 2, 0);
            } else {
                // w / h is a whole number, so only a box at least three times as wide as high gets
                // no extra rows. With bHeight, height 20, mean 30 and nMaxHeight 36 give min(10,
                // 8) = 8 rows on each side.
                int f = (h > 0 && w / h > 2) ? 0 : 2;
                if (info.bHeight && f != 0)
                    f = std::max(std::min(std::max(mh - h, 2), (info.nMaxHeight - h) / 2), 2);
                b.top = std::max(b.top - f, 0);
                b.bottom = std::min(b.bottom + f, Hgt);
            }
            // A box that ends up to a tenth over nMaxHeight loses its padding, or takes the mean
            // top and bottom when its own top lies more than 10 rows above the mean or its bottom
            // more than 10 rows off it.
            if (Height(b) > info.nMaxHeight && Height(b) <= 1.1 * info.nMaxHeight) {
                if (mt - e.top > 10 || std::abs(mb - e.bottom) > 10) {
                    b.top = mt;
                    b.bottom = mb;
                } else {
                    b.top = e.top;
                    b.bottom = e.bottom;
                }
            }
        }
        if (!(all || w >= info.nMinWidth))
            continue;
        int m = (h > 0 && 100 * w / h < 56) ? 1 : 2;
        if (info.bWidth)
            m = std::max(std::min((info.nMaxWidth - w) / 2, std::max(mw - w, 2)), 2);
        const int leftLimit = i > 0 ? earlier[static_cast<size_t>(i - 1)].right + info.nMinSpace : 0;
        const int rightLimit = i + 1 < n ? earlier[static_cast<size_t>(i + 1)].left - info.nMinSpace : W;
        if (info.bSpace && info.bWidth && n >= 3) {
            int gl, gr;
            // An end box has a neighbour on one side only, so the two gaps nearest that end are
            // compared; this reaches two boxes away, which is why n >= 3 is required.
            if (i == 0) {
                gl = earlier[1].left - earlier[0].right;
                gr = earlier[2].left - earlier[1].right;
            } else if (i == n - 1) {
                gl = earlier[static_cast<size_t>(i - 1)].left - earlier[static_cast<size_t>(i - 2)].right;
                gr = e.left - earlier[static_cast<size_t>(i - 1)].right;
            } else {
                gl = e.left - earlier[static_cast<size_t>(i - 1)].right;
                gr = earlier[static_cast<size_t>(i + 1)].left - e.right;
            }
            const bool leftLarger = gl >= gr - 5; // a near tie counts the left gap as the larger
            if (!leftLarger) {
                b.left = std::max(b.left - 2, std::min(b.left, leftLimit));
                int grow = std::max(m, 2);
                // Here gr exceeds gl by at least 6, and growth to the right stops at that
                // difference: gaps 4 and 12 with m 10 give 8.
                if (i > 0 && i < n - 1)
                    grow = std::min(grow, std::abs(gl - gr));
                b.right = std::max(b.right, std::min(b.right + grow, rightLimit));
            } else {
                b.left = std::max(b.left - std::max(m, 2), std::min(b.left, leftLimit));
                b.right = std::max(b.right, std::min(b.right + 2, rightLimit));
            }
        } else {
            // The inner min keeps the box from shrinking when the limit lies inside it: left 50
            // and m 5 give 48 for leftLimit 48, and stay at 50 for leftLimit 53.
            b.left = std::max(b.left - m, std::min(b.left, leftLimit));
            b.right = std::max(b.right, std::min(b.right + m, rightLimit));
        }
        b.left = std::max(b.left, 0);
        b.right = std::min(b.right, W);
    }
}

// The order matters: boxes are deleted first, then reduced to one cluster and padded last, so that
// means and neighbour limits come from the boxes that stay.
int CLocateChar::ProcessCharInfo(CRawImage& image, CRecogInfo& setting, bool deleteFirst)
{
    CLocateInfo& info = setting.locateInfo;
    auto n = [&] { return static_cast<int>(info.vecCharRect.size()); };
    if (n() < info.nMinElementNum)
        return 0;
    if (n() > info.nMinElementNum || deleteFirst) {
        DeleteChar(setting);
        // DeleteChar leaves at least nMinElementNum boxes or none, so this ends the call only for
        // an emptied list with nMinElementNum above 4.
        if (deleteFirst && n() < info.nMinElementNum - 4)
            return 0;
    }
    if (!info.bPostProcess)
        return 1;
    // With nMinElementNum 8, 8 boxes are taken as the line and 9 are clustered; exactly two boxes
    // are clustered whatever the minimum.
    if (n() == 2 || n() > std::max(info.nMinElementNum, 2)) {
        std::vector<std::vector<int>> clusters;
        ClusterChar(info, 1, clusters);
        ProcessClusteredChar(image, setting, clusters);
    }
    ProcessCharPos(image, info);
    return 1;
}
