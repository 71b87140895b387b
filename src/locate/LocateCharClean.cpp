// Character boxes of a line: grouping by similarity and the line fitted through the boxes.
#include "locate/LocateChar.h"
#include "locate/LocateCharBoxes.h"

#include <algorithm>
#include <cstdlib>

using namespace locatechar;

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
            if (dh > info.nMaxHeight - info.nMinHeight || c > (d < 66 ? 10 : d / 6))
                continue;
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
    slope = static_cast<float>(static_cast<double>(n * sxy - sx * sy) / static_cast<double>(dy));
    intercept = static_cast<float>(-(static_cast<double>(sx) - slope * static_cast<double>(sy)) / n);
    isFunctionOfX = 0;
    return 1;
}
