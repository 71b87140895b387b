// Joining the chains of a strip into merged lines, scoring them and selecting the lines.
#include "locate/DirLine.h"

#include "image/BitRow.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Distance of something that cannot be joined. It is larger than the 1e100 that marks an empty
// candidate slot, so InsertCandidate never lets it into the list, and JoinBestCandidate can tell
// an empty slot by a value above 1e99.
constexpr double kHuge = 1.7e308;
constexpr double kDeg1_5 = 0.02617993877916667;
constexpr double kDeg7 = 0.12217304763611113;
constexpr double kDeg30 = 0.5235987755833333;
constexpr double kDeg45 = 0.785398163375;

// Darkness of one pixel: black in a 1-bit image, below mid-grey in the first byte of an 8- or 24-bit image.
bool DarkAt(const CRawImage& image, int x, int y)
{
    const unsigned char* row = image.Row(y);
    switch (image.m_nBitCount) {
    case 1:
        return bitrow::IsBlack(row, x);
    case 8:
        return row[x] < 128;
    case 24:
        return row[3 * x] < 128;
    default:
        return false;
    }
}

} // namespace

std::vector<int> CDirLine::ChainsOf(const ChainsStruct& line) const
{
    std::vector<int> out;
    const int count = static_cast<int>(m_chains.size());
    int c = line.nLeftChain;
    for (int steps = 0; c >= 0 && c < count && steps <= count; ++steps) {
        out.push_back(c);
        if (c == line.nRightChain)
            break;
        c = m_chains[static_cast<size_t>(c)].nRight;
    }
    return out;
}

// Bucket lists of this strip's chains by the column of their first (last) run, most recent first.
int CDirLine::SortChainEnds(IntChainStruct* lists, int* buckets, bool heads)
{
    const CConnTree* tree = Tree(m_nCurStrip);
    if (tree == nullptr)
        return -1;
    const int columns = tree->ColumnCount();
    const int leftMost = tree->GetLeftMostX();
    for (int c = m_nChainsBefore; c < static_cast<int>(m_chains.size()); ++c) {
        const ChainStruct& ch = m_chains[static_cast<size_t>(c)];
        // Buckets and lists are relative: a bucket is the column less the leftmost column, an
        // entry the chain index less m_nChainsBefore. With 40 chains from earlier strips, chain 43
        // uses entry 3. The caller must fill the buckets with -1, which ends each list.
        const int b = (heads ? ch.nFirstCol : ch.nLastCol) - leftMost;
        IntChainStruct& e = lists[c - m_nChainsBefore];
        e.nChain = c;
        e.nNext = -1;
        if (b < 0 || b >= columns)
            continue;
        e.nNext = buckets[b];
        buckets[b] = c - m_nChainsBefore;
    }
    return 0;
}

int CDirLine::SortChainHead(IntChainStruct* lists, int* buckets)
{
    return SortChainEnds(lists, buckets, true);
}

int CDirLine::SortChainTail(IntChainStruct* lists, int* buckets)
{
    return SortChainEnds(lists, buckets, false);
}

int CDirLine::SortChainLen(int columns, IntChainStruct* lists, int* buckets)
{
    for (int c = m_nChainsBefore; c < static_cast<int>(m_chains.size()); ++c) {
        const ChainStruct& ch = m_chains[static_cast<size_t>(c)];
        const int b = std::min(std::max(ch.nLastCol - ch.nFirstCol + 1, 0), columns);
        IntChainStruct& e = lists[c - m_nChainsBefore];
        e.nChain = c;
        e.nNext = buckets[b];
        buckets[b] = c - m_nChainsBefore;
    }
    return 0;
}

int CDirLine::InitChains(ChainsStruct& line, const ChainStruct& chain, int index)
{
    line = ChainsStruct();
    line.nLeftChain = line.nRightChain = index;
    line.nFirstCol = chain.nFirstCol;
    line.nLastCol = chain.nLastCol;
    line.nFirstY = chain.nFirstY;
    line.nLastY = chain.nLastY;
    line.nFitRuns = chain.nFitRuns;
    line.dStraight = chain.dStraight;
    line.dThick = chain.dThick;
    line.dSx = chain.dSx;
    line.dSy = chain.dSy;
    line.dSxx = chain.dSxx;
    line.dSxy = chain.dSxy;
    line.dQuality = 1.0;
    return 0;
}

// Joins the chains of the current strip: seeds from the longest span down grow to the right and to the left; lines
// lying in the overlap with a neighbouring strip are dropped, that strip finds them whole.
int CDirLine::MergeChains()
{
    const CConnTree* tree = Tree(m_nCurStrip);
    if (tree == nullptr)
        return -1;
    const int n = static_cast<int>(m_chains.size()) - m_nChainsBefore;
    if (n <= 0)
        return 0;
    const int columns = tree->ColumnCount();
    std::vector<IntChainStruct> heads, tails, spans;
    std::vector<int> headBuckets, tailBuckets, spanBuckets;
    try {
        heads.resize(static_cast<size_t>(n));
        tails.resize(static_cast<size_t>(n));
        spans.resize(static_cast<size_t>(n));
        headBuckets.assign(static_cast<size_t>(columns), -1);
        tailBuckets.assign(static_cast<size_t>(columns), -1);
        spanBuckets.assign(static_cast<size_t>(columns) + 1, -1);
        if (m_merged.capacity() == 0)
            m_merged.reserve(1000);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    SortChainHead(heads.data(), headBuckets.data());
    SortChainTail(tails.data(), tailBuckets.data());
    SortChainLen(columns, spans.data(), spanBuckets.data());
    const int linesBefore = static_cast<int>(m_merged.size());
    // Long chains seed first, because they give a steadier fit to extend and short pieces can then
    // join them instead of starting lines of their own. Equal spans are taken most recent first,
    // as the bucket lists are built by prepending.
    for (int span = columns; span >= 0; --span) {
        for (int e = spanBuckets[static_cast<size_t>(span)]; e >= 0; e = spans[static_cast<size_t>(e)].nNext) {
            const int c = spans[static_cast<size_t>(e)].nChain;
            {
                const ChainStruct& seed = m_chains[static_cast<size_t>(c)];
                // A seed must be unjoined and have about half its runs in the fit. The division
                // truncates: with 21 runs, 10 fit runs are enough and 9 are not. A link of -2 also
                // fails the test, so a chain set apart as standing alone is not used.
                if (seed.nLeft != -1 || seed.nRight != -1 || seed.nRuns / 2 > seed.nFitRuns)
                    continue;
                ChainsStruct line;
                InitChains(line, seed, c);
                try {
                    m_merged.push_back(line);
                } catch (const std::bad_alloc&) {
                    return -1;
                }
            }
            int line = static_cast<int>(m_merged.size()) - 1;
            // A success links one more free chain into the line, so the loop must come to an end.
            // The right side grows fully first, and the left side then starts from a fit that
            // already includes what was joined there.
            while (RightMerge(heads.data(), headBuckets.data(), line) == 0) {
            }
            while (LeftMerge(tails.data(), tailBuckets.data(), line) == 0) {
            }
            ChainStruct& seed = m_chains[static_cast<size_t>(c)];
            if (seed.nLeft == -1 && seed.nRight == -1) {
                // Nothing was joined. A chain spanning fewer than 31 columns loses its line but
                // keeps its links at -1, so a later seed can still take it in. A longer one stays
                // a line by itself and gets -2 on both sides, which keeps later lines from
                // claiming it.
                if (seed.nLastCol - seed.nFirstCol < 30)
                    DeleteChains(line);
                else
                    seed.nLeft = seed.nRight = -2;
            }
        }
    }
    const int rectEnd = m_nDirection == 1 ? m_rect.bottom : m_rect.right;
    // Counts down, since DeleteChains closes the gap and shifts the lines behind it; those have
    // been checked by then. Lines of earlier strips, below linesBefore, are not touched.
    for (int i = static_cast<int>(m_merged.size()) - 1; i >= linesBefore; --i) {
        const ChainsStruct& L = m_merged[static_cast<size_t>(i)];
        // Both ends must lie in the overlap, so a slanted line that leaves it is kept. With a
        // strip starting at 380, a line with ends at 385 and 389 is dropped here and one with ends
        // at 385 and 390 passes this test.
        const bool inStartOverlap =
            m_nCurStrip > 0 && L.nFirstY <= m_nStripStartAcross + 9 && L.nLastY <= m_nStripStartAcross + 9;
        const bool inEndOverlap = !m_bLastStrip && m_nStripEndAcross < rectEnd - 20 &&
                                  L.nFirstY >= m_nStripEndAcross - 9 && L.nLastY >= m_nStripEndAcross - 9;
        if (inStartOverlap || inEndOverlap)
            DeleteChains(i);
    }
    return 0;
}

namespace {

// Inserts d into the three best distances before the first larger one (equal distances go after).
void InsertCandidate(double* best, int* chains, double d, int chain)
{
    int p = 0;
    while (p < 3 && best[p] <= d)
        ++p;
    if (p >= 3)
        return;
    for (int k = 2; k > p; --k) {
        best[k] = best[k - 1];
        chains[k] = chains[k - 1];
    }
    best[p] = d;
    chains[p] = chain;
}

} // namespace

// The chains of one bucket list that start (end) in column b and are not joined: each near enough to the line's
// fit is ranked by its distance from the line.
void CDirLine::RankCandidates(int line, const IntChainStruct* lists, const int* buckets, int b, bool rightwards,
                              double* best, int* cand)
{
    const ChainsStruct& L = m_merged[static_cast<size_t>(line)];
    for (int idx = buckets[b]; idx >= 0; idx = lists[idx].nNext) {
        const int c = lists[idx].nChain;
        const ChainStruct& ch = m_chains[static_cast<size_t>(c)];
        if (ch.nLeft != -1 || ch.nRight != -1)
            continue;
        const int col = rightwards ? ch.nFirstCol : ch.nLastCol;
        const int y = rightwards ? ch.nFirstY : ch.nLastY;
        // This cheap test on the near end comes before ChainDistance, which visits the chain's
        // runs. The third best distance goes in as the bound, so a hopeless candidate is given up
        // early and comes back as huge.
        if (std::fabs(y - fYofChains(L, col)) >= 15)
            continue;
        InsertCandidate(best, cand, ChainDistance(line, c, best[2]), c);
    }
}

// Tries the ranked candidates in order and joins the first whose course follows the line and whose gap is bridged
// by ink or short enough. 0 when one was joined.
int CDirLine::JoinBestCandidate(int& line, const double* best, const int* cand, bool rightwards)
{
    const ChainsStruct L = m_merged[static_cast<size_t>(line)];
    const double tL = L.dThick;
    for (int k = 0; k < 3; ++k) {
        if (best[k] > 1e99)
            return 1;
        const ChainStruct& ch = m_chains[static_cast<size_t>(cand[k])];
        if (ch.dThick > 8.0 && ch.dThick > 2 * tL)
            continue;
        const int g = rightwards ? ch.nFirstCol - L.nLastCol - 1 : L.nFirstCol - ch.nLastCol - 1;
        // The ranked distance is the mean squared deviation plus the gap, so taking the gap off
        // leaves the deviation. With best 13 and g 5 the rest is 8, and r is the root of 4, that
        // is 2. A line of thickness 1 accepts this from a chain of under 20 runs, with tolerance
        // 3, but not from a longer one, with tolerance 1.5.
        const double r = std::sqrt(std::max(0.0, (best[k] - g) / 2));
        const double tolerance = ch.nRuns < 20 ? std::max(tL, 3.0) : 1.5 * tL;
        if (r >= tolerance)
            continue;
        int widest = -1;
        const int ink = PixelsBetween(L, ch, widest);
        // Four ways across the gap: ink for all but one column; almost no ink but a short gap;
        // thin runs with fewer than nMaxGap columns left open; or up to 3 columns holding a wide
        // run, such as a crossing stroke. At thickness 3 a gap of 20 with 9 thin runs leaves 11
        // and is joined while nMaxGap is 15; a gap of 20 without ink is not.
        if (g - ink <= 1 || (ink <= 1 && g < m_params.nMaxGap) ||
            (widest >= 0 && widest < 2 * tL && g - ink < m_params.nMaxGap) || (g <= 3 && widest >= 2 * tL))
            return AddChain(line, cand[k]);
    }
    return 1;
}

int CDirLine::RightMerge(IntChainStruct* headLists, int* headBuckets, int& line)
{
    const CConnTree* tree = Tree(m_nCurStrip);
    if (tree == nullptr || line < 0 || line >= static_cast<int>(m_merged.size()))
        return 1;
    const ChainsStruct& L = m_merged[static_cast<size_t>(line)];
    const int e = L.nLastCol;
    const int w = std::min(std::max(2 * (L.nLastCol - L.nFirstCol + 1), 40), 80);
    const int lastCoord = tree->FirstCoord() + tree->ColumnCount() - 1;
    const int leftMost = tree->GetLeftMostX();
    double best[3] = {1e100, 1e100, 1e100};
    int cand[3] = {-1, -1, -1};
    for (int col = e + 1; col <= e + w - 1 && col <= lastCoord; ++col) {
        // The distance contains the gap, which grows with the column, so the scan stops once the
        // step from the line's end passes the third best. While a slot is empty it holds 1e100 and
        // the full width is searched.
        if (col - e > best[2])
            break;
        const int b = col - leftMost;
        if (b >= 0 && b < tree->ColumnCount())
            RankCandidates(line, headLists, headBuckets, b, true, best, cand);
    }
    return JoinBestCandidate(line, best, cand, true);
}

int CDirLine::LeftMerge(IntChainStruct* tailLists, int* tailBuckets, int& line)
{
    const CConnTree* tree = Tree(m_nCurStrip);
    if (tree == nullptr || line < 0 || line >= static_cast<int>(m_merged.size()))
        return 1;
    const ChainsStruct& L = m_merged[static_cast<size_t>(line)];
    const int s = L.nFirstCol;
    // Unlike in RightMerge, a known character size A sets the reach directly; twice the span, kept
    // between 40 and 80, is the fallback while the size is 0. The scan runs outwards from the
    // line's start, so the nearest chains are ranked first.
    const int w = m_nCharSizeA > 0 ? m_nCharSizeA : std::min(std::max(2 * (L.nLastCol - L.nFirstCol + 1), 40), 80);
    const int leftMost = tree->GetLeftMostX();
    double best[3] = {1e100, 1e100, 1e100};
    int cand[3] = {-1, -1, -1};
    for (int col = s - 1; col >= std::max(s - w, leftMost); --col) {
        if (s - col > best[2])
            break;
        const int b = col - leftMost;
        if (b >= 0 && b < tree->ColumnCount())
            RankCandidates(line, tailLists, tailBuckets, b, false, best, cand);
    }
    return JoinBestCandidate(line, best, cand, false);
}

// Joins b onto a. A join that would close a loop, or join lines that already share a chain, is refused, so every
// walk along the chain links ends.
int CDirLine::MergeChains(ChainsStruct& a, ChainsStruct& b)
{
    const int count = static_cast<int>(m_chains.size());
    auto valid = [&](int c) { return c >= 0 && c < count; };
    if (!valid(a.nLeftChain) || !valid(a.nRightChain) || !valid(b.nLeftChain) || !valid(b.nRightChain))
        return -1;
    const std::vector<int> ofA = ChainsOf(a);
    for (int c : ChainsOf(b))
        if (std::find(ofA.begin(), ofA.end(), c) != ofA.end())
            return -1;
    ChainStruct& aLeft = m_chains[static_cast<size_t>(a.nLeftChain)];
    ChainStruct& aRight = m_chains[static_cast<size_t>(a.nRightChain)];
    ChainStruct& bLeft = m_chains[static_cast<size_t>(b.nLeftChain)];
    ChainStruct& bRight = m_chains[static_cast<size_t>(b.nRightChain)];
    // b extends a on the side where it reaches further; a line lying within a's columns is
    // refused. The tests come before the first write, so a refusal leaves the links and both lines
    // as they were. b itself is not changed, only the link of its end chain.
    if (b.nLastCol > a.nLastCol) {
        if (aRight.nLeft == b.nLeftChain || bLeft.nRight == a.nRightChain)
            return -1;
        aRight.nRight = b.nLeftChain;
        bLeft.nLeft = a.nRightChain;
        a.nRightChain = b.nRightChain;
        a.nLastCol = b.nLastCol;
    } else if (b.nFirstCol < a.nFirstCol) {
        if (aLeft.nRight == b.nRightChain || bRight.nLeft == a.nLeftChain)
            return -1;
        bRight.nRight = a.nLeftChain;
        aLeft.nLeft = b.nRightChain;
        a.nLeftChain = b.nLeftChain;
        a.nFirstCol = b.nFirstCol;
    } else {
        return -1;
    }
    a.dSx += b.dSx;
    a.dSy += b.dSy;
    a.dSxx += b.dSxx;
    a.dSxy += b.dSxy;
    const int fit = a.nFitRuns + b.nFitRuns;
    // The thickness is weighted by fit runs: 3 over 30 runs and 5 over 10 give 140 / 40 = 3.5. It
    // must be worked out before a.nFitRuns is overwritten, and the sums and the count must both be
    // in place before fYofChains is asked for the new end positions.
    a.dThick = fit > 0 ? (a.dThick * a.nFitRuns + b.dThick * b.nFitRuns) / fit : (a.dThick + b.dThick) / 2;
    a.nFitRuns = fit;
    a.nFirstY = static_cast<int>(fYofChains(a, a.nFirstCol));
    a.nLastY = static_cast<int>(fYofChains(a, a.nLastCol));
    return 0;
}

// A failed join answers its failure, so that the joining loops of MergeChains always end.
int CDirLine::AddChain(int& line, int chain)
{
    if (line < 0 || line >= static_cast<int>(m_merged.size()) || chain < 0 ||
        chain >= static_cast<int>(m_chains.size()))
        return -1;
    const ChainStruct& ch = m_chains[static_cast<size_t>(chain)];
    // The test is for real links, so a chain marked -2 counts as free here and can still be
    // joined. A chain with a link on one side is the end of a line, and that whole line is joined;
    // one linked on both sides is refused, since it has no free end.
    const bool leftJoined = ch.nLeft >= 0;
    const bool rightJoined = ch.nRight >= 0;
    if (leftJoined && rightJoined)
        return -1;
    ChainsStruct other;
    if (!leftJoined && !rightJoined) {
        InitChains(other, ch, chain);
    } else {
        const int found = InWhichChains(chain);
        if (found < 0)
            return -2;
        if (found == line)
            return -1;
        other = m_merged[static_cast<size_t>(found)];
    }
    return MergeChains(m_merged[static_cast<size_t>(line)], other) == 0 ? 0 : -1;
}

int CDirLine::InWhichChains(int chain) const
{
    const int count = static_cast<int>(m_chains.size());
    if (chain < 0 || chain >= count)
        return -1;
    const ChainStruct& ch = m_chains[static_cast<size_t>(chain)];
    // With both links at -1 the chain has been joined to no other, so the search is spared. A
    // chain marked -2 goes on: both walks stop at once and the chain is looked up as both ends of
    // its own line.
    if (ch.nLeft == -1 && ch.nRight == -1)
        return -1;
    int left = chain;
    for (int steps = 0; steps < count && m_chains[static_cast<size_t>(left)].nLeft >= 0; ++steps)
        left = m_chains[static_cast<size_t>(left)].nLeft;
    int right = chain;
    for (int steps = 0; steps < count && m_chains[static_cast<size_t>(right)].nRight >= 0; ++steps)
        right = m_chains[static_cast<size_t>(right)].nRight;
    for (size_t i = 0; i < m_merged.size(); ++i)
        if (m_merged[i].nLeftChain == left && m_merged[i].nRightChain == right)
            return static_cast<int>(i);
    return -1;
}

int CDirLine::DeleteChains(int line)
{
    if (line < 0 || line >= static_cast<int>(m_merged.size()))
        return -1;
    m_merged.erase(m_merged.begin() + line);
    return 0;
}

// Mean squared distance of b's unflagged runs from a's fit, plus the gap between them; huge when they overlap or
// the sum passes bound times b's span.
double CDirLine::ChainDistance(const ChainsStruct& a, const ChainsStruct& b, double bound)
{
    int gap = 0;
    bool rightwards = true;
    if (b.nFirstCol > a.nLastCol) {
        gap = b.nFirstCol - a.nLastCol - 1;
    } else if (b.nLastCol < a.nFirstCol) {
        gap = a.nFirstCol - b.nLastCol - 1;
        rightwards = false;
    } else {
        return kHuge;
    }
    std::vector<int> chains = ChainsOf(b);
    if (!rightwards)
        std::reverse(chains.begin(), chains.end());
    const double span = b.nLastCol - b.nFirstCol + 1;
    double sum = 0.0;
    int count = 0;
    for (int c : chains) {
        const ChainStruct& ch = m_chains[static_cast<size_t>(c)];
        const CConnTree* tree = TreeOfChain(c);
        if (tree == nullptr)
            continue;
        int node = rightwards ? ch.nHead : ch.nTail;
        for (int i = 0; i < ch.nRuns && tree->ValidNode(node); ++i) {
            const ConnNode& nd = tree->Node(node);
            if (!RunFlagged(nd.run)) {
                const int q = (nd.run.nInnerStart + nd.run.nInnerEnd) / 2;
                const double diff = q - fYofChains(a, RunCoord(nd.run));
                sum += diff * diff;
                ++count;
                // Gives up once the sum cannot lead to a mean within the bound, given that the
                // chain has no more runs than columns. The gap is not part of this test but is
                // added at the end: a sum of 40 over 10 runs with a gap of 6 gives 10.
                if (sum > bound * span)
                    return kHuge;
            }
            node = rightwards ? nd.nRightFirst : nd.nLeftFirst;
        }
    }
    if (count == 0)
        return kHuge;
    return sum / count + gap;
}

double CDirLine::ChainDistance(int line, int chain, double bound)
{
    if (line < 0 || line >= static_cast<int>(m_merged.size()) || chain < 0 ||
        chain >= static_cast<int>(m_chains.size()))
        return kHuge;
    ChainsStruct b;
    // A chain that is part of a line is measured with that whole line, because AddChain would join
    // the whole line too.
    const int found = InWhichChains(chain);
    if (found >= 0)
        b = m_merged[static_cast<size_t>(found)];
    else
        InitChains(b, m_chains[static_cast<size_t>(chain)], chain);
    const ChainsStruct a = m_merged[static_cast<size_t>(line)];
    return ChainDistance(a, b, bound);
}

// Runs met in the gap columns inside the band of the line's fit; widest is the longest of them (-1 when none).
int CDirLine::PixelsBetween(const ChainsStruct& line, const ChainStruct& chain, int& widest)
{
    widest = -1;
    int from = 0;
    int to = -1;
    if (chain.nFirstCol > line.nLastCol) {
        from = line.nLastCol + 1;
        to = chain.nFirstCol - 1;
    } else if (chain.nLastCol < line.nFirstCol) {
        from = chain.nLastCol + 1;
        to = line.nFirstCol - 1;
    } else {
        return 0;
    }
    const CConnTree* tree = Tree(m_nCurStrip);
    if (tree == nullptr)
        return 0;
    int h = static_cast<int>(line.dThick);
    if (h > 3)
        h = 4;
    int count = 0;
    for (int x = from; x <= to; ++x) {
        const double y = fYofChains(line, x);
        for (int r = tree->ColumnHead(x - tree->FirstCoord()); r >= 0; r = tree->Node(r).nNext) {
            const LineValleyStruct& run = tree->Node(r).run;
            // Runs in a column are taken to be in rising order, so those before the band are
            // skipped and the first one past it ends the column. Runs are counted, not columns, so
            // a column with two runs in the band adds 2.
            if (run.nInnerEnd < y - h)
                continue;
            if (run.nInnerStart > y + h)
                break;
            ++count;
            widest = std::max(widest, run.nInnerEnd - run.nInnerStart + 1);
        }
    }
    return count;
}

bool CDirLine::IsConnected(int chainA, int chainB)
{
    const int count = static_cast<int>(m_chains.size());
    if (chainA < 0 || chainB < 0 || chainA >= count || chainB >= count)
        return false;
    // Node indexes have a meaning inside one tree, so chains of different strips are answered as
    // not connected. The question is put to the ends that face each other: the tail of the left
    // chain and the head of the right one.
    CConnTree* tree = TreeOfChain(chainA);
    if (tree == nullptr || tree != TreeOfChain(chainB))
        return false;
    const ChainStruct& a = m_chains[static_cast<size_t>(chainA)];
    const ChainStruct& b = m_chains[static_cast<size_t>(chainB)];
    return a.nLastCol < b.nFirstCol ? tree->IsConnected(a.nTail, b.nHead) : tree->IsConnected(a.nHead, b.nTail);
}

bool CDirLine::IsConnected2(int chainA, int chainB, int& spread, int& gap)
{
    const int count = static_cast<int>(m_chains.size());
    if (chainA < 0 || chainB < 0 || chainA >= count || chainB >= count)
        return false;
    CConnTree* tree = TreeOfChain(chainA);
    if (tree == nullptr || tree != TreeOfChain(chainB))
        return false;
    const ChainStruct& a = m_chains[static_cast<size_t>(chainA)];
    const ChainStruct& b = m_chains[static_cast<size_t>(chainB)];
    return a.nLastCol < b.nFirstCol ? tree->IsConnected2(a.nTail, b.nHead, spread, gap)
                                    : tree->IsConnected2(a.nHead, b.nTail, spread, gap);
}

// Quality of a merged line from the straightness of its chains and of all its runs, and from how much of its span
// is ink; breaks between its chains lower it. Every quotient is guarded, so the score is a finite number >= 0.
double CDirLine::ChainsQuality(ChainsStruct& line)
{
    const double tL = line.dThick;
    const int nL = line.nLastCol - line.nFirstCol + 1;
    const std::vector<int> chains = ChainsOf(line);
    double P = 0, W = 0, N = 0, Mi = 0;
    int breaks = 0;
    for (size_t i = 0; i < chains.size(); ++i) {
        const ChainStruct& ch = m_chains[static_cast<size_t>(chains[i])];
        P += ch.nFitRuns + 2;
        W += ch.nRuns * ch.dStraight;
        N += ch.nRuns;
        if (ch.nRight < 0 || i + 1 >= chains.size())
            continue;
        const ChainStruct& next = m_chains[static_cast<size_t>(ch.nRight)];
        const int between = next.nFirstCol - ch.nLastCol - 1;
        int spread = 1;
        int brk = std::max(between, 0);
        // Both values are passed by reference, so brk starts as the whole gap and may come back
        // changed. Connected gap columns count as ink if the spread stays below twice the
        // thickness. At a break under the same condition brk columns are missing and the rest of
        // the gap is ink; otherwise the whole gap is missing.
        if (!IsConnected2(chains[i], ch.nRight, spread, brk)) {
            ++breaks;
            if (spread < 2 * tL) {
                P += between - brk;
                Mi += brk;
            } else {
                Mi += between;
            }
        } else if (spread < 2 * tL) {
            P += between;
        }
    }
    double G = 1.0;
    // G falls with the average width of a break relative to the span: 2 breaks with 20 missing
    // columns in a span of 100 give the root of 0.9, about 0.949.
    if (breaks > 0 && nL > 0)
        G = std::sqrt(std::max(0.0, 1.0 - Mi / breaks / nL));
    const double n = line.nFitRuns;
    // The correlation is taken on axes turned by 45 degrees, u = x + y and v = y - x. On a level
    // line y hardly varies, and a plain correlation of x and y would say nothing; on the turned
    // axes a straight level line gives u and v that move exactly opposite, so S is 1. The two
    // means follow from the fit sums.
    const double mx = n > 0 ? (line.dSx + line.dSy) / n : 0.0;
    const double my = n > 0 ? (line.dSy - line.dSx) / n : 0.0;
    double Suu = 0, Suv = 0, Svv = 0;
    for (int c : chains) {
        const ChainStruct& ch = m_chains[static_cast<size_t>(c)];
        const CConnTree* tree = TreeOfChain(c);
        if (tree == nullptr)
            continue;
        int node = ch.nHead;
        for (int i = 0; i < ch.nRuns && tree->ValidNode(node); ++i) {
            const ConnNode& nd = tree->Node(node);
            if (!RunFlagged(nd.run)) {
                const int x = RunCoord(nd.run);
                const int q = (nd.run.nInnerStart + nd.run.nInnerEnd) / 2;
                const double u = x + q - mx;
                const double v = q - x - my;
                Suu += u * u;
                Suv += u * v;
                Svv += v * v;
            }
            node = nd.nRightFirst;
        }
    }
    const double root = std::sqrt(Suu * Svv);
    const double S = root < 1e-8 ? 1.0 : std::fabs(Suv) / root;
    const double angle = GetAngle(tagPOINT{line.nFirstCol, line.nFirstY}, tagPOINT{line.nLastCol, line.nLastY});
    // From 30 degrees on straightness is left out, since near 45 degrees one of the turned axes
    // hardly changes along the line and the correlation loses its meaning in turn.
    double quality = std::fabs(angle) < kDeg30 ? (N > 0 ? W / N : 0.0) * S * S * G : G;
    const double rest = nL - Mi;
    const double ratio = rest > 0 ? std::max(0.0, P / rest) : 0.0;
    // The share of ink is softened by a root that weakens as breaks add up: a ratio of 0.81 gives
    // about 0.949 without a break and 0.9 with three or more.
    const double power = breaks == 0 ? 0.25 : (breaks <= 2 ? 0.333 : 0.5);
    quality *= std::pow(ratio, power);
    line.dStraight = S;
    line.dAngle = angle;
    line.dQuality = quality;
    return quality;
}

bool CDirLine::IsStroke(CRawImage& image, const ChainsStruct& line)
{
    const int z = m_nDirection == 1 ? m_nCharSizeA : m_nCharSizeB;
    if (line.nFitRuns > 2 * ((5 * z) / 2) || line.nFitRuns >= 0.9 * (line.nLastCol - line.nFirstCol))
        return false;
    return IsFormedByStroke(image, line);
}

// A line of strokes: most of its columns are either empty around the line or crossed by ink on and off it.
bool CDirLine::IsFormedByStroke(CRawImage& image, const ChainsStruct& line)
{
    if (image.IsEmpty())
        return false;
    const bool vertical = m_nDirection == 1;
    const int last = vertical ? image.m_nHeight - 1 : image.m_nWidth - 1;
    const int across = vertical ? image.m_nWidth : image.m_nHeight;
    const double t = line.dThick;
    auto dark = [&](int col, int pos) { return vertical ? DarkAt(image, col, pos) : DarkAt(image, pos, col); };
    int crossed = 0;
    int empty = 0;
    for (int x = line.nFirstCol; x <= line.nLastCol; ++x) {
        if (x < 0 || x >= across)
            continue;
        const int y = std::max(0, std::min(static_cast<int>(fYofChains(line, x)), last));
        int outside = 0;
        // Samples five rows on either side, clear of the line, and a band on it. With thickness 3
        // and the fit at 100 these are rows 88 to 92, 108 to 112 and, for the line, 96 to 104.
        const int upHigh = std::max(0, static_cast<int>(y - t - 5));
        const int upLow = std::max(0, static_cast<int>(y - t - 10));
        for (int p = upHigh; p > upLow; --p)
            outside += dark(x, std::min(p, last)) ? 1 : 0;
        const int downLow = std::min(static_cast<int>(y + t + 5), last);
        const int downHigh = std::min(static_cast<int>(y + t + 10), last);
        for (int p = std::max(downLow, 0); p < downHigh; ++p)
            outside += dark(x, p) ? 1 : 0;
        int on = 0;
        const int from = std::max(0, static_cast<int>(y - (t + 5) / 2));
        const int to = std::min(last, static_cast<int>(y + (t + 5) / 2));
        for (int p = from; p <= to; ++p)
            on += dark(x, p) ? 1 : 0;
        if (outside == 0 && on == 0)
            ++empty;
        else if (outside > 0 && on > 0)
            ++crossed;
    }
    // A column with ink on the line and none beside it speaks for a ruled line and adds nothing;
    // an empty column weighs one and a half times a crossed one. Over a span of 100, 70 crossed
    // and 20 empty columns give 140 + 60 = 200 and just reach the limit.
    return 2 * crossed + 3 * empty >= 2 * (line.nLastCol - line.nFirstCol);
}

void CDirLine::ChainsToFORMLINE(FormLineStruct& form, const ChainsStruct& line) const
{
    // Columns are y in direction 0, so the coordinates swap there. nChains is left alone for the
    // caller to set, while type, slant and erase tag are reset.
    if (m_nDirection == 1) {
        form.ptStart = tagPOINT{line.nFirstCol, line.nFirstY};
        form.ptEnd = tagPOINT{line.nLastCol, line.nLastY};
    } else {
        form.ptStart = tagPOINT{line.nFirstY, line.nFirstCol};
        form.ptEnd = tagPOINT{line.nLastY, line.nLastCol};
    }
    form.dAngle = GetAngle(form.ptStart, form.ptEnd);
    form.dThick = line.dThick;
    form.dQuality = line.dQuality;
    form.nType = 0;
    form.nSlant = 0;
    form.nEraseTag = 0;
}

double CDirLine::GetAngle(tagPOINT start, tagPOINT end)
{
    if (start.x == end.x) {
        if (end.y < start.y)
            return kDirLineHalfPi;
        if (end.y > start.y)
            return -kDirLineHalfPi;
        return 0.0;
    }
    // The difference in y is start minus end because y grows downward: (0, 0) to (10, 10) gives
    // -pi/4. atan covers only half the circle, so a line drawn right to left is corrected by pi:
    // (10, 10) to (0, 0) gives -pi/4 + pi = 3pi/4.
    double a = std::atan(static_cast<double>(start.y - end.y) / static_cast<double>(end.x - start.x));
    if (end.x < start.x)
        a += end.y < start.y ? kDirLinePi : -kDirLinePi;
    return a;
}

double CDirLine::fYofLine(const FormLineStruct& line, double t) const
{
    if (line.nChains >= 0 && line.nChains < static_cast<int>(m_merged.size()))
        return fYofChains(m_merged[static_cast<size_t>(line.nChains)], t);
    const tagPOINT a = line.ptStart;
    const tagPOINT b = line.ptEnd;
    if (m_nDirection == 1)
        return a.x == b.x ? a.y : a.y + static_cast<double>(b.y - a.y) * (t - a.x) / (b.x - a.x);
    return a.y == b.y ? a.x : a.x + static_cast<double>(b.x - a.x) * (t - a.y) / (b.y - a.y);
}

int CDirLine::SelectLines(CRawImage& image, int minimumLength, double minimumQuality, int maximumThickness)
{
    m_lines.clear();
    if (m_merged.empty())
        return -1;
    try {
        m_lines.reserve(50);
        for (size_t i = 0; i < m_merged.size(); ++i) {
            ChainsStruct& L = m_merged[i];
            if (L.dThick >= maximumThickness)
                continue;
            // The tests run from cheap to costly, with the pixels read last by IsStroke. The
            // length test is strict: with a minimum of 50 and a thickness of 6 the difference of
            // the end columns must exceed 60.
            if (L.nLastCol - L.nFirstCol <= std::max(static_cast<double>(minimumLength), 10 * L.dThick))
                continue;
            if (ChainsQuality(L) <= minimumQuality)
                continue;
            if (IsStroke(image, L))
                continue;
            FormLineStruct form;
            ChainsToFORMLINE(form, L);
            // The index ties the line to m_merged, so entries there must not be removed or
            // reordered while the selected lines are in use.
            form.nChains = static_cast<int>(i);
            m_lines.push_back(form);
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // Lines more than 45 degrees off the direction.
    m_lines.erase(std::remove_if(m_lines.begin(), m_lines.end(),
                                 [&](const FormLineStruct& f) {
                                     if (m_nDirection == 1)
                                         return std::min(std::fabs(f.dAngle), std::fabs(f.dAngle + kDirLinePi)) >
                                                kDeg45;
                                     return std::min(std::fabs(f.dAngle + kDirLineHalfPi),
                                                     std::fabs(f.dAngle - kDirLineHalfPi)) > kDeg45;
                                 }),
                  m_lines.end());
    // Pairwise joining of contained and continuing lines.
    const bool vertical = m_nDirection == 0;
    auto along = [&](const tagPOINT& p) { return vertical ? p.y : p.x; };
    auto cross = [&](const tagPOINT& p) { return vertical ? p.x : p.y; };
    for (size_t i = 0; i < m_lines.size(); ++i) {
        for (size_t j = i + 1; j < m_lines.size(); ++j) {
            const FormLineStruct A = m_lines[i];
            const FormLineStruct B = m_lines[j];
            if (std::fabs(A.dAngle - B.dAngle) > kDeg1_5)
                continue;
            const int aS = along(A.ptStart), aE = along(A.ptEnd), bS = along(B.ptStart), bE = along(B.ptEnd);
            // Joining needs an overlap of more than 4: with A running from 0 to 100, a longer B
            // may start at 95 but not at 96. Lines that merely follow each other are left apart.
            if (!(std::max(aS, bS) < std::min(aE, bE) - 4))
                continue;
            const double thick = std::max(A.dThick, B.dThick);
            const double tol = vertical ? thick + 3 : thick / 2 + 3;
            auto within = [&](double d) { return vertical ? std::fabs(d) <= tol : std::fabs(d) < tol; };
            if (bS >= aS - 2 && bE <= aE + 2 && within(fYofLine(A, bS) - cross(B.ptStart)) &&
                within(fYofLine(A, bE) - cross(B.ptEnd))) {
                m_lines.erase(m_lines.begin() + static_cast<long>(j));
                j = i;
                continue;
            }
            if (aS >= bS - 2 && aE <= bE + 2 && within(fYofLine(B, aS) - cross(A.ptStart)) &&
                within(fYofLine(B, aE) - cross(A.ptEnd))) {
                m_lines[i] = B;
                m_lines.erase(m_lines.begin() + static_cast<long>(j));
                // Starts the inner loop again at i + 1, since the line now at i may match one that
                // was passed over before. A restart comes after a removal, so the list gets
                // shorter and the loop ends.
                j = i;
                continue;
            }
            // Neither line contains the other. They are joined if the fit of each, carried into
            // the overlap, meets the other's end within tol. If MergeLine refuses, the pair stays
            // as it is and the scan goes on.
            const FormLineStruct& L1 = aS < bS ? A : B;
            const FormLineStruct& L2 = aS < bS ? B : A;
            if (std::fabs(fYofLine(L1, along(L2.ptStart)) - cross(L2.ptStart)) < tol &&
                std::fabs(fYofLine(L2, std::min(aE, bE)) - cross(L1.ptEnd)) < tol &&
                MergeLine(static_cast<int>(i), static_cast<int>(j), 1) == 0)
                j = i;
        }
    }
    // Ordered by start across the lines, by selection.
    for (size_t p = 0; p < m_lines.size(); ++p) {
        size_t best = p;
        for (size_t q = p + 1; q < m_lines.size(); ++q)
            if (cross(m_lines[q].ptStart) < cross(m_lines[best].ptStart))
                best = q;
        std::swap(m_lines[p], m_lines[best]);
    }
    return 0;
}

int CDirLine::MergeLine(int i, int j, int remove)
{
    const int count = static_cast<int>(m_lines.size());
    if (i < 0 || j < 0 || i >= count || j >= count || i == j)
        return -1;
    FormLineStruct& A = m_lines[static_cast<size_t>(i)];
    const FormLineStruct B = m_lines[static_cast<size_t>(j)];
    const int merged = static_cast<int>(m_merged.size());
    const bool hasA = A.nChains >= 0 && A.nChains < merged;
    const bool hasB = B.nChains >= 0 && B.nChains < merged;
    if ((!hasA && A.nType != 3) || (!hasB && B.nType != 3))
        return -1;
    const bool vertical = m_nDirection == 0;
    auto along = [&](const tagPOINT& p) { return vertical ? p.y : p.x; };
    // Where a merged line is missing there are no two fits to add, so the ends are stretched to
    // cover both lines, and the larger thickness and the lower quality are kept. If A has no
    // chains it takes over B's index and type.
    if (!hasA || !hasB) {
        if (along(B.ptStart) < along(A.ptStart))
            A.ptStart = B.ptStart;
        if (along(B.ptEnd) > along(A.ptEnd))
            A.ptEnd = B.ptEnd;
        A.dAngle = GetAngle(A.ptStart, A.ptEnd);
        A.dThick = std::max(A.dThick, B.dThick);
        A.dQuality = std::min(A.dQuality, B.dQuality);
        if (!hasA) {
            A.nChains = B.nChains;
            A.nType = B.nType;
        }
    } else {
        const int aS = along(A.ptStart), aE = along(A.ptEnd), bS = along(B.ptStart), bE = along(B.ptEnd);
        if (aS >= bS && aE <= bE) {
            A = B;
        } else {
            bool joined = false;
            if (!(bS >= aS && bE <= aE)) {
                int line = A.nChains;
                // Passing one end chain of B is enough, since AddChain finds its whole line and
                // joins that. B's entry in m_merged stays in place, so the nChains of other lines
                // remain valid.
                const int leftChain = m_merged[static_cast<size_t>(B.nChains)].nLeftChain;
                joined = AddChain(line, leftChain) == 0;
            }
            if (!vertical || joined) {
                const int index = A.nChains;
                ChainsToFORMLINE(A, m_merged[static_cast<size_t>(index)]);
                A.nChains = index;
            }
        }
    }
    if (remove)
        m_lines.erase(m_lines.begin() + j);
    return 0;
}

int CDirLine::DeleteSlantLine(double angle)
{
    // Brings upright lines, at -pi/2, to 0, so the angle given is a deviation from the direction
    // in both cases. With 0.05 in direction 0, lines within 7 degrees of -pi/2 + 0.05 stay.
    const double shift = m_nDirection == 0 ? kDirLineHalfPi : 0.0;
    m_lines.erase(std::remove_if(m_lines.begin(), m_lines.end(),
                                 [&](const FormLineStruct& f) { return std::fabs(f.dAngle + shift - angle) > kDeg7; }),
                  m_lines.end());
    return 0;
}
