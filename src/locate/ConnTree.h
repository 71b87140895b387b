// CConnTree: the black runs (or dark valleys) of one strip of an image, scan line by scan line, each linked to the
// runs of the neighbouring scan lines that it touches. The direction-line detector builds one tree per strip and
// follows the links into chains, asks whether two pieces of ink are joined, and takes connected components.
//
// A "column" is one scan line of the tree: in direction 1 an image column (runs lie along y), in direction 0 an
// image row (runs lie along x). Nodes live in one pool and refer to each other by index.
#pragma once

#include "image/ImageTypes.h"

#include <cstdint>
#include <vector>

// One run of a scan line. Only the low 29 bits of nCoord hold the column coordinate; bits 30 and 31 flag a run as a
// chain end or too thick to belong to its line. Extents are inclusive.
struct LineValleyStruct
{
    int32_t nCoord = 0;
    int32_t nOuterStart = 0;
    int32_t nOuterEnd = 0;
    int32_t nInnerStart = 0;
    int32_t nInnerEnd = 0;
    uint8_t nBackground = 255; // grey level around the run
    uint8_t nDarkest = 0;      // darkest grey level in it
};

// Mask of the coordinate bits of LineValleyStruct::nCoord, and the two flag bits.
constexpr int32_t kRunCoordMask = 536870911;
constexpr uint32_t kRunFlagBits = 0xC0000000u;

inline int RunCoord(const LineValleyStruct& run)
{
    return run.nCoord & kRunCoordMask;
}

inline bool RunFlagged(const LineValleyStruct& run)
{
    return (static_cast<uint32_t>(run.nCoord) & kRunFlagBits) != 0;
}

// One node of the pool: neighbour links (first neighbour and count; the neighbours of a run are consecutive in
// their column) and the run itself.
struct ConnNode
{
    int32_t nLeftCount = 0;
    int32_t nLeftFirst = -1;
    int32_t nRightCount = 0;
    int32_t nRightFirst = -1;
    int32_t nNext = -1;
    int32_t nPrev = -1;
    LineValleyStruct run;
};

// One connected component. In direction 1 the bounds are left, top, right, bottom (inclusive); in direction 0 the
// two axes are exchanged.
struct ConnComponentStruct
{
    int32_t nSeed = 0;
    int32_t nPixels = 0;
    int32_t nMinCol = 0;
    int32_t nMinStart = 0;
    int32_t nMaxCol = 0;
    int32_t nMaxEnd = 0;
};

class CConnTree
{
public:
    enum {
        kPoolStep = 5000,
        kFrontierCapacity = 4000,
        kComponentStep = 1000,
    };

    CConnTree() = default;
    CConnTree(const CConnTree&) = delete;
    CConnTree& operator=(const CConnTree&) = delete;
    virtual ~CConnTree() = default;

    void FreeMem();
    // Stores the strip (inclusive) and prepares the column heads and the first pool block; false for a reversed
    // strip, a direction other than 0 or 1, or a failed allocation.
    bool Initialize(tagRECT strip);
    // Grows the pool by one block of free nodes. 1, or 0 when memory runs out.
    int AllocNewNodes();
    // Adds the runs of one column (coordinate `column`), in order along it, and links them to both neighbouring
    // columns. -1 for a coordinate outside the tree or a failed allocation, else 0.
    int AddNewCol(const LineValleyStruct* runs, int count, int column);
    // Links the runs of column index c to the previous (next) column. -1 outside the columns, -2 for a column
    // without runs, else 0.
    int MakeLeftConn(int columnIndex);
    int MakeRightConn(int columnIndex);

    int GetLeftMostX() const { return m_nLeftMostX; }

    // Reachability by following left (right) links column by column.
    bool IsLeftConnected(int from, int to);
    bool IsRightConnected(int from, int to);
    bool IsConnected(int a, int b);
    // The same, measuring also the widest cross-section met (spread) and the length of the break (gap).
    bool IsLeftConnected2(int from, int to, int& spread, int& gap);
    bool IsRightConnected2(int from, int to, int& spread, int& gap);
    bool IsConnected2(int a, int b, int& spread, int& gap);

    // Every connected component into the component records. 0; -1 without nodes or memory; -2 when a search fails.
    int GetAllConnComps();
    // One component from the seed, flagging its nodes in visited (one byte per node). 0, or -1 for a bad seed.
    int GetConnComp(ConnComponentStruct& component, int seed, unsigned char* visited);
    int GetConnComp(ConnComponentStruct& component, int seed);
    // Lists the member nodes of the seed's component; seedAndCount[0] is the seed on entry, the count on return.
    int GetConnComp(ConnComponentStruct& component, int* seedAndCount, std::vector<int>& members);

    // Queries.
    int Direction() const { return m_nDirection; }
    void SetDirection(int direction) { m_nDirection = direction; }
    const tagRECT& Strip() const { return m_strip; }
    int ColumnCount() const { return m_nColumns; }
    int FirstCoord() const { return m_nFirstCoord; }
    int NodeCount() const { return m_nFreeHead < 0 ? 0 : m_nFreeHead; }
    // Head node of column index c: -2 not added, -1 added without runs.
    int ColumnHead(int c) const { return c < 0 || c >= m_nColumns ? -2 : m_heads[static_cast<size_t>(c)]; }
    // Column index of a node (from its run's coordinate).
    int ColumnOf(int node) const { return RunCoord(m_pool[static_cast<size_t>(node)].run) - m_nFirstCoord; }
    bool ValidNode(int node) const { return node >= 0 && node < NodeCount(); }
    ConnNode& Node(int node) { return m_pool[static_cast<size_t>(node)]; }
    const ConnNode& Node(int node) const { return m_pool[static_cast<size_t>(node)]; }
    const std::vector<ConnComponentStruct>& Components() const { return m_components; }

private:
    int CopyValley(const LineValleyStruct* runs, int count);
    // The left (right) neighbours of the frontier into next, skipping a neighbour equal to the last entry. False
    // when the frontier would outgrow its capacity.
    bool Step(const std::vector<int>& frontier, std::vector<int>& next, bool leftwards) const;
    bool Reach(int from, int to, bool leftwards);
    int MakeConn(int columnIndex, bool left);
    int Extent(const std::vector<int>& frontier) const;
    bool Connected2(int from, int to, int& spread, int& gap, bool leftwards);

    int m_nDirection = -1;
    tagRECT m_strip;
    int m_nColumns = 0;
    std::vector<int32_t> m_heads;
    int m_nFreeHead = -1;
    int m_nCapacity = 0;
    int m_nLeftMostX = kRunCoordMask;
    int m_nFirstCoord = 0;
    std::vector<ConnNode> m_pool;
    std::vector<ConnComponentStruct> m_components;
    // Frontiers of the connectivity searches: per tree, so that trees on two threads share nothing.
    std::vector<int> m_frontA;
    std::vector<int> m_frontB;
};
