/*
 * Decides the text direction in two stages on a reduced binary copy, so the caller's image is not
 * changed. The first stage compares the mean black counts of rows and columns inside the extent of
 * the components. If the difference is too small, the second stage counts text lines before and
 * after a quarter turn. Each call makes its own judge, and the boxes it finds in the first stage
 * are reused in the second.
 */
#include "ipservice/IPJudgeLayMode.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

CIPJudgeLayMode::CIPJudgeLayMode(IPRotateJudgeMaker judges) : m_makeJudge(std::move(judges)) {}

bool CIPJudgeLayMode::CompareProjInfo(KV_PROJINFO a, KV_PROJINFO b)
{
    return b.nCount < a.nCount;
}

int CIPJudgeLayMode::GetSortResult(const KV_PROJINFO* proj, int first, int last, int from, int to)
{
    if (proj == nullptr || first > last)
        return 0;
    // Sorting works on a copy, so proj keeps its order. Counts 5, 0, 9, 1 sort to 9, 5, 1, 0:
    // positions 0 to 3 give 15 / 3 = 5, positions 0 to 1 give 7.
    std::vector<KV_PROJINFO> sorted(proj + first, proj + last + 1);
    std::stable_sort(sorted.begin(), sorted.end(), CompareProjInfo);
    long long sum = 0;
    long long count = 0;
    const int n = static_cast<int>(sorted.size());
    for (int i = std::max(from, 0); i <= to && i < n; ++i)
        if (sorted[static_cast<size_t>(i)].nCount > 0) {
            sum += sorted[static_cast<size_t>(i)].nCount;
            ++count;
        }
    return count > 0 ? static_cast<int>(sum / count) : 0;
}

namespace {

// The number of text lines of the components of binary, collected from extent outward and merged vertically.
int CountLines(IIPRotateJudge& judge, CRawImage& binary, tagRECT& extent)
{
    std::vector<tagRECT> boxes;
    judge.CalculateCCNEx(binary, boxes, extent);
    judge.MergeCharVertical(boxes);
    std::vector<std::vector<tagRECT>> lines;
    judge.GenerateTextLines(binary, boxes, lines);
    return static_cast<int>(lines.size());
}

} // namespace

int CIPJudgeLayMode::JudgeLayMode(const CRawImage& image)
{
    std::unique_ptr<IIPRotateJudge> judge = m_makeJudge ? m_makeJudge() : nullptr;
    if (!judge || image.IsEmpty())
        return -1;
    try {
        // A reduced binary copy: colour becomes grey first, so that it ends binary like grey does.
        CRawImage binary(image);
        // Images under 300 rows give 0 and are not reduced; 1200 rows give 4.
        const int k = image.m_nHeight / 300;
        if (k != 0)
            binary.ReduceImage(nullptr, k);
        if (binary.m_nBitCount == 24)
            binary.TrueColorToGray(nullptr, 0);
        if (binary.m_nBitCount == 8)
            binary.GrayToBinary(nullptr, 6);
        if (binary.m_nBitCount != 1 || binary.IsEmpty())
            return -1;

        // The components and their extent, from the inverted whole-image rectangle; the copy is cut to it.
        CRawImage cut(binary);
        std::vector<tagRECT> boxes;
        tagRECT extent{binary.m_nWidth - 1, binary.m_nHeight - 1, 0, 0};
        judge->CalculateCCNEx(cut, boxes, extent);
        const tagRECT bounds = extent;
        int hAvg = 0, vAvg = 0;
        // If no component widens the extent, it stays inverted and fails this test, leaving both
        // averages 0.
        if (bounds.left < bounds.right && bounds.top < bounds.bottom && cut.Crop(nullptr, bounds) != 0 &&
            !cut.IsEmpty()) {
            const int rows = cut.m_nHeight, columns = cut.m_nWidth;
            std::vector<KV_PROJINFO> H(static_cast<size_t>(rows)), V(static_cast<size_t>(columns));
            tagRECT whole{0, 0, columns, rows};
            CIPImageTool::HGetProjInfo(cut, H.data(), &whole);
            CIPImageTool::VGetProjInfo(cut.Rows(), columns, rows, V.data(), &whole);
            hAvg = GetSortResult(H.data(), 0, rows - 1, 0, rows - 1);
            vAvg = GetSortResult(V.data(), 0, columns - 1, 0, columns - 1);
        }
        // The margin shrinks with the reduction: k = 4 with averages 30 and 12 gives min(10, 6) =
        // 6, and the difference of 18 decides for horizontal.
        const int t = k == 0 ? 40 : std::min(40 / k, std::min(hAvg, vAvg) / 2);
        if (hAvg - vAvg >= t)
            return 0;
        if (vAvg - hAvg >= t)
            return 1;

        // Not conclusive: text lines upright and after a quarter turn.
        judge->MergeCharVertical(boxes);
        std::vector<std::vector<tagRECT>> lines;
        judge->GenerateTextLines(binary, boxes, lines);
        const int upright = static_cast<int>(lines.size());
        if (upright >= 5)
            return 0;
        binary.Rotate(nullptr, 1, 0.0);
        tagRECT turnedExtent = bounds;
        const int turned = CountLines(*judge, binary, turnedExtent);
        // A tie stays horizontal; only strictly more lines after the turn give 1.
        return turned > upright ? 1 : 0;
    } catch (const std::bad_alloc&) {
        return -1;
    }
}
