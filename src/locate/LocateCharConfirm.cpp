// Character boxes of a line: the remaining merges are decided by reading spans of one to five boxes as one
// character and keeping the segmentation with the best total confidence.
#include "locate/LocateChar.h"
#include "locate/LocateCharBoxes.h"

#include <algorithm>

using namespace locatechar;
using libIDCardQuelby::QUELBYINDEX;

namespace {

// Table entries use these marks next to real confidences. A refused entry (0) ends the scan of its
// row, an unreadable one (-2) lets longer spans be tried, and kNotComputed (-1) is still to be
// evaluated. The marks also enter the score sums as plain numbers, so none may be positive.
constexpr int kNotComputed = -1;
constexpr int kRefused = 0;
constexpr int kUnreadable = -2;
constexpr int kLongestSpan = 5;

// A square table of n x n entries with row pointers, every entry `fill`.
template <typename T> struct Table
{
    // The row pointers point into this object's own block. Moving a table hands over the heap
    // buffer and keeps them valid; a copied table would still point into the source's block.
    Table(size_t n, const T& fill) : block(n * n, fill), rows(n)
    {
        for (size_t i = 0; i < n; ++i)
            rows[i] = block.data() + i * n;
    }
    std::vector<T> block;
    std::vector<T*> rows;
};

// The largest gap between consecutive boxes a .. b.
int LargestGap(const std::vector<tagRECT>& boxes, int a, int b)
{
    // Starting at 0 means overlapping boxes, or a == b, never give a negative result.
    int g = 0;
    for (int k = a; k < b; ++k)
        g = std::max(g, Gap(boxes[static_cast<size_t>(k)], boxes[static_cast<size_t>(k + 1)]));
    return g;
}

bool NarrowOrLow(const CLocateInfo& info, const tagRECT& b)
{
    return Width(b) < info.nMinWidth || Height(b) < info.nMinHeight;
}

// The flat-union rule on a union's ratio.
int UnionRatio(const CLocateInfo& info, const tagRECT& u)
{
    const int r = Ratio(u);
    // The bar is at least 200 even for a smaller nMaxWHRatio, so with a limit of 150 a union of
    // ratio 180 keeps its ratio and fails the later range check.
    if (r > std::max(info.nMaxWHRatio, 200) && Height(u) <= info.nMinHeight + 4)
        return info.nMinWHRatio;
    return r;
}

// The inner-gap test of a span whose largest gap g is large: spaced pieces of one character only pass when they
// are narrow and the gap is small against the union.
bool GapTestPasses(const std::vector<tagRECT>& boxes, int a, int j, const tagRECT& u, int g)
{
    const int D = Width(u), E = Height(u);
    const int rFirst = Ratio(boxes[static_cast<size_t>(a)]);
    const int rLast = Ratio(boxes[static_cast<size_t>(j)]);
    // Strict branch: the union is wide, or both end boxes are wide enough to be characters
    // themselves.
    if (Ratio(u) > 120 || (rFirst > 30 && rLast > 30)) {
        const int r = std::max(rFirst, rLast);
        if (r > 100)
            return false;
        // Three tenths of the union height, capped at 25: a height of 60 allows a gap of 18.
        if (g <= (3 * E >= 260 ? 25 : 3 * E / 10))
            return true;
        // Three or more pieces get a second chance measured on the width, capped at 15: a width of
        // 30 allows 12.
        return j - a + 1 >= 3 && g <= (D > 41 ? 15 : D / 3 + 2);
    }
    // At least one end piece is slim here, so the limit is a third of the height but not under 15:
    // height 30 allows 15, height 60 allows 20.
    return g <= (E >= 45 ? E / 3 : 15);
}

} // namespace

// Fills the tables for spans a .. j, with single boxes on the diagonal. Entries already computed
// are kept, so ConfirmMergeResult can call this again after merging without repeating recognition.
// The tables must be at least as large as the current box list.
void CLocateChar::AnalyMergeInfo(CRecogInfo& setting, int** confidence, int** engine, OCR_RESULT** results)
{
    CLocateInfo& info = setting.locateInfo;
    const std::vector<tagRECT>& boxes = info.vecCharRect;
    const int n = static_cast<int>(boxes.size());
    if (n < 2)
        return;
    // Reads boxes a .. j as one character and stores the outcome in both triangles, so callers may
    // index a span from either end. The engine table is optional.
    auto read = [&](int a, int j) {
        int eng = -1;
        OCR_RESULT res{};
        const int c = GetCharConfidence(setting, a, j, eng, res);
        confidence[a][j] = confidence[j][a] = c;
        if (engine != nullptr)
            engine[a][j] = engine[j][a] = eng;
        results[a][j] = results[j][a] = res;
    };
    // The first diagonal entry tells a fresh table from one carried over from an earlier round,
    // whose diagonal already holds readings.
    if (confidence[0][0] == kNotComputed)
        for (int i = 0; i < n; ++i) {
            const tagRECT& b = boxes[static_cast<size_t>(i)];
            int ratio = Ratio(b);
            if (Height(b) < info.nMinHeight + 5 && ratio > info.nMaxWHRatio)
                ratio = info.nMaxWHRatio;
            // A box too small or too slim gets 0 and is never read alone, because the reading
            // below looks for kConfidenceNotRead.
            confidence[i][i] = (NarrowOrLow(info, b) || ratio < info.nMinWHRatio) ? 0 : kConfidenceNotRead;
        }
    for (int a = 0; a < n; ++a)
        for (int j = a + 1; j < n && j - a < kLongestSpan; ++j) {
            // A longer span from the same start has at least this width, height and largest gap,
            // so it would be refused too.
            if (confidence[a][j] == kRefused)
                break;
            if (confidence[a][j] != kNotComputed)
                continue;
            tagRECT u = boxes[static_cast<size_t>(a)];
            for (int k = a + 1; k <= j; ++k)
                u = Union(u, boxes[static_cast<size_t>(k)]);
            const int g = LargestGap(boxes, a, j);
            if (Width(u) > info.nMaxWidth || Height(u) > info.nMaxHeight || g > info.nMaxSpace) {
                confidence[a][j] = confidence[j][a] = kRefused;
                break;
            }
            const int r = UnionRatio(info, u);
            bool readable = r >= info.nMinWHRatio && r <= info.nMaxWHRatio && Width(u) >= info.nMinWidth &&
                            Height(u) >= info.nMinHeight;
            // Gaps up to the larger of nMinSpace and 10 need no further test.
            if (readable && g > std::max(info.nMinSpace, 10))
                readable = GapTestPasses(boxes, a, j, u, g);
            if (!readable) {
                // No break here: another box can bring the shape back into range, for instance
                // when the union was too slim.
                confidence[a][j] = confidence[j][a] = kUnreadable;
                continue;
            }
            read(a, j);
            // Single boxes are read lazily, once a readable span competes with them; a box no such
            // span covers costs no recognition.
            for (int k = a; k <= j; ++k)
                if (confidence[k][k] == kConfidenceNotRead)
                    read(k, k);
            // With a real gap, a small box at the edge must not spoil a better reading without it.
            // If the pair reads 80 and the rest alone 85, the merge is withdrawn; at 84 it stands.
            if (g >= info.nMinSpace) {
                const int c = confidence[a][j];
                if (NarrowOrLow(info, boxes[static_cast<size_t>(j)]) && confidence[a][j - 1] > c + 4)
                    confidence[a][j] = confidence[j][a] = kUnreadable;
                else if (j == a + 1 && NarrowOrLow(info, boxes[static_cast<size_t>(a)]) && confidence[j][j] > c + 4)
                    confidence[a][j] = confidence[j][a] = kUnreadable;
            }
        }
    // A box read confidently on its own stays single.
    for (int i = 0; i < n; ++i) {
        const int c = confidence[i][i];
        if (c == kConfidenceNotRead)
            continue;
        int b = -1;
        for (int s = std::max(0, i - kLongestSpan + 1); s <= i; ++s)
            for (int e = i; e < n && e - s < kLongestSpan; ++e)
                if (e > s)
                    b = std::max(b, confidence[s][e]);
        // With c = 92 the best covering span may reach 83, a lead of 9; with c = 95 a span at 89
        // is enough to lose. Row and column i, the spans starting or ending at this box, then drop
        // to 0, which also lowers b for boxes handled later.
        if ((c - b > 8 && c > 89) || (b < 90 && c > 94))
            for (int k = 0; k < n; ++k)
                if (k != i)
                    confidence[i][k] = confidence[k][i] = kRefused;
    }
}

// Dynamic programming over prefixes: best[m] holds the best total for the first m boxes and the
// start of its last span, relative to `from`. Following the starts back from best[count] gives the
// whole segmentation.
void CLocateChar::CalcCharMaxMatch(int from, int count, int** confidence, std::vector<CMatch>& best)
{
    best.assign(static_cast<size_t>(count + 1), CMatch());
    if (count < 1)
        return;
    best[0].score = 0;
    best[1].score = confidence[from][from];
    best[1].index = 0;
    for (int a = 1; a < count; ++a) {
        CMatch choice;
        for (int k = 1; k <= kLongestSpan; ++k) {
            const int s = a + 1 - k;
            // A span reaching before the first box counts as 0 and merges nothing.
            const int score = s < 0 ? 0 : best[static_cast<size_t>(s)].score + k * confidence[from + s][from + a];
            // Weighting by k lets one span compete fairly with k single boxes: a pair read at 90
            // scores 180 and beats singles of 80 and 85, which total 165.
            const int start = s < 0 ? a : s;
            // A negative index marks a choice not yet made. The strict comparison lets the shorter
            // span win a tie.
            if (choice.index < 0 || score > choice.score) {
                choice.score = score;
                choice.index = start;
            }
        }
        best[static_cast<size_t>(a + 1)] = choice;
    }
}

// Alternates reading and merging until a round merges nothing or the count reaches nMinElementNum.
// That count is checked between rounds, so one round may go below it. The return value is 0 on
// every path.
int CLocateChar::ConfirmMergeResult(CRawImage& /*image*/, CRecogInfo& setting)
{
    CLocateInfo& info = setting.locateInfo;
    std::vector<tagRECT>& boxes = info.vecCharRect;
    const bool withEngines = setting.vecQuelby.size() >= 2;
    size_t n = boxes.size();
    if (n < 2 || static_cast<int>(n) <= info.nMinElementNum)
        return 0;
    Table<int> confidence(n, kNotComputed);
    Table<int> engine(n, -1);
    Table<OCR_RESULT> results(n, OCR_RESULT{});
    while (static_cast<int>(n) > info.nMinElementNum && n >= 2) {
        AnalyMergeInfo(setting, confidence.rows.data(), withEngines ? engine.rows.data() : nullptr,
                       results.rows.data());
        std::vector<CMatch> best;
        CalcCharMaxMatch(0, static_cast<int>(n), confidence.rows.data(), best);
        // Spans chosen from the end back; firstOld[k] .. lastOld[k] are the old boxes of new box k.
        std::vector<int> firstOld, lastOld;
        bool merged = false;
        for (int a = static_cast<int>(n) - 1; a >= 0;) {
            // The start is clamped to a, so each step moves left by at least one box.
            const int s = std::min(best[static_cast<size_t>(a + 1)].index, a);
            firstOld.push_back(s);
            lastOld.push_back(a);
            if (s < a) {
                // Each merge closes the gap in the list, so the same pair is merged a - s times:
                // for s = 2, a = 4 twice (2, 3). Working from the end keeps the lower indices
                // valid.
                for (int k = a; k > s; --k)
                    MergeChar(info, s, s + 1);
                merged = true;
            }
            a = s - 1;
        }
        // Unchanged boxes would give the same tables and the same choice again.
        if (!merged)
            break;
        std::reverse(firstOld.begin(), firstOld.end());
        std::reverse(lastOld.begin(), lastOld.end());
        const size_t m = firstOld.size();
        Table<int> c2(m, kNotComputed), e2(m, -1);
        Table<OCR_RESULT> r2(m, OCR_RESULT{});
        for (size_t p = 0; p < m; ++p)
            for (size_t q = p; q < m; ++q) {
                const int a = firstOld[p], b = lastOld[q];
                // Old entries exist for spans of at most kLongestSpan old boxes only.
                if (b - a >= kLongestSpan && p != q)
                    continue;
                // If old boxes 1 and 2 became new box 1, new [1][1] takes old [1][2] and new
                // [1][2] takes old [1][3]. Entries skipped above stay kNotComputed and are
                // evaluated next round.
                c2.rows[p][q] = c2.rows[q][p] = confidence.rows[static_cast<size_t>(a)][b];
                e2.rows[p][q] = e2.rows[q][p] = engine.rows[static_cast<size_t>(a)][b];
                r2.rows[p][q] = r2.rows[q][p] = results.rows[static_cast<size_t>(a)][b];
            }
        confidence = std::move(c2);
        engine = std::move(e2);
        results = std::move(r2);
        n = m;
    }
    if (withEngines) {
        setting.vecQuelbyIndex.clear();
        // One entry per final box, in box order. A box that was never read keeps engine -1.
        for (size_t i = 0; i < n; ++i) {
            QUELBYINDEX q;
            q.nQuelbyIndex = engine.rows[i][i];
            q.nConfidence = confidence.rows[i][i];
            setting.vecQuelbyIndex.push_back(q);
        }
    }
    return 0;
}
