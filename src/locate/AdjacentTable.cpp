/*
 * Stores the automaton as a vector of vertices addressed by index, each with its own edge list,
 * and walks sets of states over it. Vertices have to be added before the edges that name them.
 * Closure follows label 0, Move whichever label it is given, and both return sets without
 * duplicates in a fixed order.
 */
#include "locate/AdjacentTable.h"

#include <algorithm>

namespace {

bool Holds(const std::vector<int>& set, int state)
{
    return std::find(set.begin(), set.end(), state) != set.end();
}

} // namespace

int CAdjacentTable::AddVertex()
{
    m_vecVertex.emplace_back();
    return 1;
}

int CAdjacentTable::AddEdge(int from, int to, wchar_t label)
{
    if (from < 0 || to < 0 || from >= VertexCount() || to >= VertexCount())
        return 0;
    std::vector<CEdge>& edges = m_vecVertex[static_cast<size_t>(from)].vecEdge;
    // The first label wins: adding 0 -> 1 with 'a' and then with 'b' returns 1 both times and
    // keeps 'a'.
    for (const CEdge& e : edges)
        if (e.nTarget == to)
            return 1;
    CEdge e;
    e.nTarget = to;
    e.nLabel = static_cast<int32_t>(label);
    edges.push_back(e);
    return 1;
}

void CAdjacentTable::Move(const std::vector<int>& stateSet, wchar_t label, std::vector<int>& out) const
{
    for (int s : stateSet) {
        if (s < 0 || s >= VertexCount())
            continue;
        for (const CEdge& e : m_vecVertex[static_cast<size_t>(s)].vecEdge)
            if (e.nLabel == static_cast<int32_t>(label) && !Holds(out, e.nTarget))
                out.push_back(e.nTarget);
    }
}

void CAdjacentTable::Closure(const std::vector<int>& stateSet, std::vector<int>& out) const
{
    // out must not be the same vector as stateSet, because it is emptied before stateSet is
    // copied.
    out.clear();
    std::vector<int> work(stateSet);
    // work grows inside the loop, hence the index instead of an iterator. Cycles of empty moves
    // end because a target is queued only while out lacks it.
    for (size_t i = 0; i < work.size(); ++i) {
        const int s = work[i];
        if (!Holds(out, s))
            out.push_back(s);
        if (s < 0 || s >= VertexCount())
            continue;
        for (const CEdge& e : m_vecVertex[static_cast<size_t>(s)].vecEdge)
            if (e.nLabel == static_cast<int32_t>(cNullChar) && !Holds(out, e.nTarget)) {
                out.push_back(e.nTarget);
                work.push_back(e.nTarget);
            }
    }
}

wchar_t CAdjacentTable::GetEdgeChar(int from, int to) const
{
    if (from < 0 || to < 0 || from >= VertexCount() || to >= VertexCount())
        return L'}';
    for (const CEdge& e : m_vecVertex[static_cast<size_t>(from)].vecEdge)
        if (e.nTarget == to)
            return static_cast<wchar_t>(e.nLabel);
    return L'}';
}
