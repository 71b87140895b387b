// CLayoutAnalysis: text lines and character boxes of a 1-bit image for the classifier's filters. The components
// are classified (noise, rules and oversized blocks dropped), merged where they overlap (and, with a reference
// character size from the template, where they are pieces of one character), gathered into lines from left to
// right and each line cut into character boxes.
#pragma once

#include "classify/ConnComponentAnalysis.h"
#include "classify/TextLine.h"

#include <cstdint>
#include <vector>

class CLayoutAnalysis
{
public:
    virtual ~CLayoutAnalysis() = default;

    // Stores the reference character width, height and blank (pixels); the switch is off when any of the three
    // is not above 0.
    void SetRefAttribute(int width, int height, int blank, bool on);
    void ResRefAttribute() { SetRefAttribute(0, 0, 0, false); }
    // The analysis: 1 with the lines filled; 0 for null rows, a size below 1, no component or no line.
    int LayoutAnalysis(unsigned char** rows, int width, int height);
    int LayoutAnalysisEx(CRawImage& image);
    // Appends copies of the lines.
    void GetLineInfo(std::vector<CTextLine>& out) const;

    static void SetBlockAttribute(CConnBlock& block, int cls) { block.cls = static_cast<uint8_t>(cls); }
    // Removes every block of that class, order kept.
    static void RemoveBlock(std::vector<CConnBlock>& blocks, int cls);
    static void RemoveTextLine(std::vector<CTextLine>& lines, int state);
    static bool BlockCompare(const CConnBlock& a, const CConnBlock& b) { return a.rect.left < b.rect.left; }

    // Steps of the analysis.
    void SetAttribute();
    void MergeVertOverlapBlocks();
    void MergeHoriOverlapBlocks();
    void MergeVertOverlapBlocksByRef();
    void MergeHoriOverlapBlocksByRef();
    void Blocks2Lines();
    void MergeTextLine();

    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    std::vector<CConnBlock> m_vecBlocks;
    std::vector<CTextLine> m_vecLines;
    unsigned char** m_ppRows = nullptr;
    int32_t m_nRefWidth = 0;
    int32_t m_nRefHeight = 0;
    int32_t m_nRefBlank = 0;
    bool m_bRef = false;

private:
    // Classification, removal of classes 5, 4 and 3, and a stable sort by left edge.
    void ClassifyAndSort();
    void MergeOverlapping(float minVert, float minHori);
    // Reference merge over the blocks: side by side (stacked false) or stacked.
    void MergeByRef(bool stacked);
};
