// CTextLine: one text line of the classifier's layout analysis: its blocks (connected components), running means
// of their sizes and gaps, and the character boxes cut from the blocks.
#pragma once

#include "classify/ConnComponentAnalysis.h"

#include <cstdint>
#include <vector>

// A peak of a projection profile.
struct PEAK
{
    int32_t pos = 0;
    int32_t width = 0;
    int32_t gap = 0;
};

class CTextLine
{
public:
    virtual ~CTextLine() = default;

    // Adds a block: the first sets the rectangle and the means; later ones update the running means of height and
    // width, the mean gap from the line's right edge before adding, and grow the rectangle.
    void AddBlock(const CConnBlock& block);
    // Cuts the blocks into character boxes (chars): MergHoriOverlap, MergeHoriBlocks, Spilit2Char; 0 for a line
    // without blocks, else 1.
    int Line2Char();
    int MergHoriOverlap();
    int MergeHoriBlocks();
    int Spilit2Char();
    // Blocks by left edge, character boxes by left edge (both stable).
    void SortBlock();
    void SortCharRect();
    static bool LineCompare(const CTextLine& a, const CTextLine& b) { return a.rect.top < b.rect.top; }

    tagRECT rect;
    int32_t line = -1;
    float meanHeight = 0.0f;
    float meanWidth = 0.0f;
    float meanGap = 0.0f;
    std::vector<CConnBlock> blocks;
    std::vector<float> projection;
    std::vector<PEAK> peaks;
    std::vector<tagRECT> chars;
    // 1 live, 5 merged into another line.
    int32_t state = 1;
};
