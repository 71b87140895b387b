/*
 * Collects the black runs of a strip column by column, links the runs that touch in neighbouring
 * columns, and answers connectivity questions on the resulting graph. Initialize comes first, then
 * AddNewCol stores a column's runs in a shared node pool and refreshes the links around it. The
 * directed searches advance a frontier one column at a time, while GetConnComp follows links both
 * ways to gather whole components. Nodes are named by pool index, not by pointer, because the pool
 * may move when it grows.
 */
#include "locate/ConnTree.h"

#include <algorithm>
#include <new>

void CConnTree::FreeMem()
{
    m_pool.clear();
    m_pool.shrink_to_fit();
    m_nCapacity = 0;
    // A head of -1 makes AddNewCol refuse runs until Initialize has allocated nodes again.
    m_nFreeHead = -1;
    m_heads.clear();
    m_components.clear();
    m_nColumns = 0;
    m_nLeftMostX = kRunCoordMask;
}

// Stores the strip and derives the column count and the first coordinate from the direction.
bool CConnTree::Initialize(tagRECT strip)
{
    // Runs before the checks, so a refused strip also leaves the tree empty.
    FreeMem();
    if (strip.right < strip.left || strip.bottom < strip.top)
        return false;
    if (m_nDirection != 0 && m_nDirection != 1)
        return false;
    m_strip = strip;
    // The strip is inclusive at both ends: left 10 and right 19 make 10 columns. With direction 0
    // the rows of the strip play the part of columns.
    if (m_nDirection == 1) {
        m_nColumns = strip.right - strip.left + 1;
        m_nFirstCoord = strip.left;
    } else {
        m_nColumns = strip.bottom - strip.top + 1;
        m_nFirstCoord = strip.top;
    }
    try {
        // -2 marks a column that has not been supplied, -1 one supplied without runs; a value from
        // 0 up is the column's first node.
        m_heads.assign(static_cast<size_t>(m_nColumns), -2);
    } catch (const std::bad_alloc&) {
        m_nColumns = 0;
        return false;
    }
    return AllocNewNodes() == 1;
}

// Nodes are taken in index order and never returned, so the free-list head is the number of nodes taken.
int CConnTree::AllocNewNodes()
{
    try {
        m_pool.resize(m_pool.size() + kPoolStep);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    m_nCapacity = static_cast<int>(m_pool.size());
    // Only the first allocation moves the head from -1 to 0; later growth must keep the number of
    // nodes already taken.
    if (m_nFreeHead < 0)
        m_nFreeHead = 0;
    return 1;
}

// Stores the runs in consecutive free nodes; returns the first node, or -1 when the pool cannot grow.
int CConnTree::CopyValley(const LineValleyStruct* runs, int count)
{
    // A loop, because one column may need more nodes than a single step adds.
    while (m_nFreeHead + count > m_nCapacity)
        if (AllocNewNodes() == 0)
            return -1;
    const int first = m_nFreeHead;
    for (int i = 0; i < count; ++i) {
        ConnNode& node = m_pool[static_cast<size_t>(first + i)];
        node = ConnNode();
        node.run = runs[i];
        // With 7 nodes taken and 3 runs, the runs go to nodes 7, 8 and 9, whose nNext are 8, 9 and
        // -1. Links rely on this consecutive numbering, as they store just a first node and a
        // count.
        node.nPrev = i == 0 ? -1 : first + i - 1;
        node.nNext = i + 1 < count ? first + i + 1 : -1;
    }
    m_nFreeHead += count;
    return first;
}

int CConnTree::AddNewCol(const LineValleyStruct* runs, int count, int column)
{
    const int c = column - m_nFirstCoord;
    if (c < 0 || c >= m_nColumns || m_nFreeHead < 0)
        return -1;
    if (count <= 0 || runs == nullptr) {
        m_heads[static_cast<size_t>(c)] = -1;
        return 0;
    }
    const int head = CopyValley(runs, count);
    if (head < 0)
        return -1;
    m_nLeftMostX = std::min(m_nLeftMostX, column);
    m_heads[static_cast<size_t>(c)] = head;
    // Both sides of each border are relinked, so columns may arrive in any order: a neighbour
    // added earlier had no runs to link to here. Calls for a column outside the strip or without
    // runs return a negative code, which is ignored on purpose of that.
    MakeLeftConn(c);
    MakeRightConn(c - 1);
    MakeRightConn(c);
    MakeLeftConn(c + 1);
    return 0;
}

namespace {

// Links every run of a column to the touching runs (inner extents overlap) of a neighbouring column. The sweep of
// the neighbour column moves on to the next run as soon as a neighbour ends at or after the run's end.
void SweepLinks(std::vector<ConnNode>& pool, int head, int neighbourHead, bool left)
{
    // Turns both markers for a column without runs into -1, the end of a run list.
    int j = neighbourHead < 0 ? -1 : neighbourHead;
    for (int r = head; r >= 0; r = pool[static_cast<size_t>(r)].nNext) {
        ConnNode& node = pool[static_cast<size_t>(r)];
        int first = -1;
        int count = 0;
        int k = j;
        while (k >= 0) {
            const LineValleyStruct& nb = pool[static_cast<size_t>(k)].run;
            if (nb.nInnerStart <= node.run.nInnerEnd && node.run.nInnerStart <= nb.nInnerEnd) {
                if (first < 0)
                    first = k;
                ++count;
            }
            // Relies on runs being disjoint and in ascending order: later neighbours start beyond
            // this run. The current one is kept for the next run, which it may touch too: for runs
            // 0-4 and 6-9, the neighbour 3-7 is linked to both.
            if (nb.nInnerEnd >= node.run.nInnerEnd)
                break;
            k = pool[static_cast<size_t>(k)].nNext;
        }
        j = k;
        if (left) {
            node.nLeftFirst = first;
            node.nLeftCount = count;
        } else {
            node.nRightFirst = first;
            node.nRightCount = count;
        }
    }
}

} // namespace

int CConnTree::MakeConn(int columnIndex, bool left)
{
    if (columnIndex < 0 || columnIndex >= m_nColumns)
        return -1;
    const int head = m_heads[static_cast<size_t>(columnIndex)];
    if (head < 0)
        return -2;
    const int other = left ? columnIndex - 1 : columnIndex + 1;
    // A neighbour column outside the strip counts as empty, so the links on that side are reset to
    // none.
    const int neighbour = other < 0 || other >= m_nColumns ? -1 : m_heads[static_cast<size_t>(other)];
    SweepLinks(m_pool, head, neighbour, left);
    return 0;
}

int CConnTree::MakeLeftConn(int columnIndex)
{
    return MakeConn(columnIndex, true);
}

int CConnTree::MakeRightConn(int columnIndex)
{
    return MakeConn(columnIndex, false);
}

// Collects the runs of the next column that touch the frontier. A false answer means the frontier
// would exceed kFrontierCapacity; next then holds only part of the runs.
bool CConnTree::Step(const std::vector<int>& frontier, std::vector<int>& next, bool leftwards) const
{
    next.clear();
    for (int n : frontier) {
        const ConnNode& node = m_pool[static_cast<size_t>(n)];
        const int count = leftwards ? node.nLeftCount : node.nRightCount;
        const int first = leftwards ? node.nLeftFirst : node.nRightFirst;
        for (int i = 0; i < count; ++i) {
            const int nb = first + i;
            // Comparing with the last entry is enough while the frontier is in node order: links
            // 10-11 and 11-12 share only 11, which was pushed last, and give 10, 11, 12.
            if (!next.empty() && next.back() == nb)
                continue;
            if (static_cast<int>(next.size()) >= kFrontierCapacity)
                return false;
            next.push_back(nb);
        }
    }
    return true;
}

// Largest outer end - smallest outer start + 1 over the frontier's runs.
int CConnTree::Extent(const std::vector<int>& frontier) const
{
    // The limits start crossed so that the first run replaces both. Runs 10-14 and 30-33 give 24,
    // the space between them included.
    int low = kRunCoordMask;
    int high = -kRunCoordMask;
    for (int n : frontier) {
        low = std::min(low, static_cast<int>(m_pool[static_cast<size_t>(n)].run.nOuterStart));
        high = std::max(high, static_cast<int>(m_pool[static_cast<size_t>(n)].run.nOuterEnd));
    }
    return high - low + 1;
}

// Follows the links towards `to` column by column; true when `to` is in the frontier of its column.
bool CConnTree::Reach(int from, int to, bool leftwards)
{
    if (!ValidNode(from) || !ValidNode(to))
        return false;
    const int colTo = ColumnOf(to);
    const int sign = leftwards ? -1 : 1;
    int x = ColumnOf(from);
    // Rejects a target in the same column or on the wrong side. Going left from column 12 to 9
    // gives (9 - 12) * -1 = 3, which passes.
    if ((colTo - x) * sign <= 0)
        return false;
    // The two member buffers swap roles at each column, which saves allocations but means that two
    // searches on one tree must not overlap in time.
    std::vector<int>* cur = &m_frontA;
    std::vector<int>* next = &m_frontB;
    cur->assign(1, from);
    for (; x != colTo; x += sign) {
        if (!Step(*cur, *next, leftwards) || next->empty())
            return false;
        if (x + sign == colTo)
            return std::find(next->begin(), next->end(), to) != next->end();
        std::swap(cur, next);
    }
    return false;
}

bool CConnTree::IsLeftConnected(int from, int to)
{
    return Reach(from, to, true);
}

bool CConnTree::IsRightConnected(int from, int to)
{
    return Reach(from, to, false);
}

// Finds only paths that advance one column per step. False therefore does not prove separate
// components: two runs of one column, or runs joined by a path that doubles back, also give false.
// The reverse attempt can succeed where the forward one stopped at the frontier limit.
bool CConnTree::IsConnected(int a, int b)
{
    if (!ValidNode(a) || !ValidNode(b))
        return false;
    const int ca = ColumnOf(a);
    const int cb = ColumnOf(b);
    if (ca == cb)
        return false;
    if (cb < ca)
        return IsLeftConnected(a, b) || IsRightConnected(b, a);
    return IsRightConnected(a, b) || IsLeftConnected(b, a);
}

// The measured search: forward from `from` towards `to`, then, when that fails, backward from `to` over the
// columns the forward search did not reach. A false answer leaves gap = the columns between the farthest reach of
// the two searches and spread = the widest cross-section either search met.
bool CConnTree::Connected2(int from, int to, int& spread, int& gap, bool leftwards)
{
    spread = 1;
    const int colFrom = ColumnOf(from);
    const int colTo = ColumnOf(to);
    // The sign is the opposite of the one in Reach: here x decreases by sign, so leftwards uses 1.
    const int sign = leftwards ? 1 : -1;
    gap = (colFrom - colTo) * sign;
    if (gap <= 0) {
        gap = 0;
        return false;
    }
    std::vector<int>* cur = &m_frontA;
    std::vector<int>* next = &m_frontB;
    cur->assign(1, from);
    for (int x = colFrom;; x -= sign) {
        // Updated before the step, so the column where the search gets stuck counts as reached.
        // When the target is found gap is left at 1, so it measures a break only with a false
        // answer.
        gap = std::min(gap, (x - colTo) * sign);
        const bool ok = Step(*cur, *next, leftwards);
        if (!ok || next->empty())
            break;
        spread = std::max(spread, Extent(*cur));
        if (x - sign == colTo) {
            if (std::find(next->begin(), next->end(), to) != next->end())
                return true;
            break;
        }
        std::swap(cur, next);
    }
    const int gap0 = gap;
    cur = &m_frontA;
    next = &m_frontB;
    cur->assign(1, to);
    // From column 20 to 10, a forward search stuck at 14 leaves gap0 = 4. If the backward search
    // then gets stuck at 11 (k = 1), gap becomes 4 - 1 - 1 = 2, the columns 12 and 13. The bound
    // stops k before the column the forward search reached.
    for (int k = 0; k <= gap0 - 1; ++k) {
        gap = std::min(gap, gap0 - k - 1);
        const bool ok = Step(*cur, *next, !leftwards);
        if (!ok || next->empty())
            break;
        spread = std::max(spread, Extent(*cur));
        std::swap(cur, next);
    }
    return false;
}

// An invalid node returns false with spread and gap unchanged, so the caller has to initialise
// them.
bool CConnTree::IsLeftConnected2(int from, int to, int& spread, int& gap)
{
    if (!ValidNode(from) || !ValidNode(to))
        return false;
    return Connected2(from, to, spread, gap, true);
}

bool CConnTree::IsRightConnected2(int from, int to, int& spread, int& gap)
{
    if (!ValidNode(from) || !ValidNode(to))
        return false;
    return Connected2(from, to, spread, gap, false);
}

bool CConnTree::IsConnected2(int a, int b, int& spread, int& gap)
{
    if (!ValidNode(a) || !ValidNode(b))
        return false;
    const int ca = ColumnOf(a);
    const int cb = ColumnOf(b);
    if (ca == cb)
        return false;
    // One call is enough here, unlike in IsConnected, because Connected2 itself searches from both
    // ends. Nodes of the same column return earlier and leave spread and gap unchanged.
    return cb < ca ? IsLeftConnected2(a, b, spread, gap) : IsRightConnected2(a, b, spread, gap);
}

// Depth-first search: the top node's first unvisited left neighbour, else its first unvisited right neighbour, is
// taken; a node without unvisited neighbours is popped.
int CConnTree::GetConnComp(ConnComponentStruct& component, int seed, unsigned char* visited)
{
    if (!ValidNode(seed) || visited == nullptr)
        return -1;
    // The box uses the inner extents of the runs, but the pixel count uses the outer ones, both
    // ends included: an outer run 5-9 adds 5.
    auto add = [&](int n) {
        const LineValleyStruct& run = m_pool[static_cast<size_t>(n)].run;
        const int x = RunCoord(run);
        if (x < component.nMinCol)
            component.nMinCol = x;
        else if (x > component.nMaxCol)
            component.nMaxCol = x;
        component.nMinStart = std::min(component.nMinStart, run.nInnerStart);
        component.nMaxEnd = std::max(component.nMaxEnd, run.nInnerEnd);
        component.nPixels += run.nOuterEnd - run.nOuterStart + 1;
    };
    const LineValleyStruct& s = m_pool[static_cast<size_t>(seed)].run;
    component.nSeed = seed;
    component.nPixels = s.nOuterEnd - s.nOuterStart + 1;
    component.nMinCol = component.nMaxCol = RunCoord(s);
    component.nMinStart = s.nInnerStart;
    component.nMaxEnd = s.nInnerEnd;
    std::vector<int> stack;
    stack.push_back(seed);
    // Nodes are marked when pushed, so none is pushed or counted twice. visited is not cleared
    // here and needs one byte per node; nodes already marked by the caller are not entered.
    visited[seed] = 1;
    while (!stack.empty()) {
        // The node stays on the stack until its neighbours are used up, so its links are scanned
        // again each time it returns to the top. The explicit stack keeps long components from
        // causing deep recursion.
        const ConnNode& top = m_pool[static_cast<size_t>(stack.back())];
        int found = -1;
        for (int i = 0; i < top.nLeftCount && found < 0; ++i)
            if (!visited[top.nLeftFirst + i])
                found = top.nLeftFirst + i;
        for (int i = 0; i < top.nRightCount && found < 0; ++i)
            if (!visited[top.nRightFirst + i])
                found = top.nRightFirst + i;
        if (found < 0) {
            stack.pop_back();
            continue;
        }
        visited[found] = 1;
        stack.push_back(found);
        add(found);
    }
    return 0;
}

int CConnTree::GetConnComp(ConnComponentStruct& component, int seed)
{
    if (!ValidNode(seed))
        return -1;
    std::vector<unsigned char> visited(static_cast<size_t>(NodeCount()), 0);
    return GetConnComp(component, seed, visited.data());
}

// seedAndCount[0] is the seed on entry and the number of members on return. Members come out in
// ascending node order, not in the order of the search.
int CConnTree::GetConnComp(ConnComponentStruct& component, int* seedAndCount, std::vector<int>& members)
{
    if (seedAndCount == nullptr || !ValidNode(seedAndCount[0]))
        return -1;
    std::vector<unsigned char> visited(static_cast<size_t>(NodeCount()), 0);
    const int result = GetConnComp(component, seedAndCount[0], visited.data());
    members.clear();
    for (int n = 0; n < NodeCount(); ++n)
        if (visited[static_cast<size_t>(n)])
            members.push_back(n);
    seedAndCount[0] = static_cast<int>(members.size());
    return result;
}

int CConnTree::GetAllConnComps()
{
    m_components.clear();
    const int nodes = NodeCount();
    if (nodes <= 0)
        return -1;
    try {
        // One visited array serves the whole pass, so each run ends up in a single component and
        // components are ordered by their seed nodes.
        std::vector<unsigned char> visited(static_cast<size_t>(nodes), 0);
        m_components.reserve(kComponentStep);
        for (int n = 0; n < nodes; ++n) {
            if (visited[static_cast<size_t>(n)])
                continue;
            ConnComponentStruct component;
            if (GetConnComp(component, n, visited.data()) != 0)
                return -2;
            m_components.push_back(component);
        }
    } catch (const std::bad_alloc&) {
        // Components found before memory ran out remain in m_components, so the return code has to
        // be checked before the list is used.
        return -1;
    }
    m_components.shrink_to_fit();
    return 0;
}
