// CAdjacentTable: the graph of a nondeterministic automaton, vertices with their outgoing labelled edges, and the
// two set operations the matcher needs (one move on a label, the closure over empty moves).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CEdge
{
public:
    int32_t nTarget = -1; // target vertex, -1 until set
    int32_t nLabel = 0;   // 0 the empty move
};

class CVertex
{
public:
    std::vector<CEdge> vecEdge;
};

class CAdjacentTable
{
public:
    static constexpr wchar_t cNullChar = 0;

    // Empties the graph.
    void Clear() { m_vecVertex.clear(); }
    // Appends a vertex without edges; 1.
    int AddVertex();
    // Appends the edge from -> to with the label unless an edge between the two already exists (whatever its
    // label); 0 when either vertex does not exist, else 1.
    int AddEdge(int from, int to, wchar_t label);
    // For the states in order and their edges in order, appends every target of an edge with the label that out
    // does not hold yet; out is not emptied first.
    void Move(const std::vector<int>& stateSet, wchar_t label, std::vector<int>& out) const;
    // The states reachable from the set by empty moves, the set included, in discovery order.
    void Closure(const std::vector<int>& stateSet, std::vector<int>& out) const;
    // Label of the edge from -> to; 125 ("}") when there is none or a vertex is out of range.
    wchar_t GetEdgeChar(int from, int to) const;

    int VertexCount() const { return static_cast<int>(m_vecVertex.size()); }
    const CVertex& Vertex(int i) const { return m_vecVertex[static_cast<size_t>(i)]; }

private:
    std::vector<CVertex> m_vecVertex;
};
