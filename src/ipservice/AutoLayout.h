// libIPLayout::CAutoLayout: the text-line layout analyser of 1-bit images. It labels the black components inside a
// rectangle, derives the typical character size from them, classifies and merges them into character blocks,
// links every block to its nearest neighbour on each side, chains the linked blocks into horizontal and vertical
// lines and hands out one TextLineInfo per line and per left-over block in m_vecLines; GetTextLine also groups the
// lines into text rows (m_vecRows).
//
// Decided here:
// - Rectangles are exclusive at right and bottom. Analyze clips its rectangle to the image and searches columns
//   left .. right - 1 and rows top .. bottom - 1: the callers' (0, 0, width - 1, height - 1) leaves out the last
//   column and row.
// - m_nOptions starts at 0: reverse-text handling is off and the caller's image is only read. With bit 0 set the
//   image bits of reversed blocks are inverted in place.
// - Indices, gaps, offsets and edge-event coordinates are 32-bit; ties of the edge sort go by block index, so the
//   links are the same on every platform.
// - Every call starts from a clean object: the output, the work buffers, the skew and the content flag are reset.
//
// The members are grouped by the file that defines them: AutoLayout.cpp (entry points, labelling, statistics,
// classification), AutoLayoutBlocks.cpp (reverse text, merges, neighbour links, content check),
// AutoLayoutLines.cpp (link pruning, candidate lines, output) and AutoLayoutRows.cpp (the row builder).
#pragma once

#include "image/RawImage.h"
#include "ipservice/CommonTool.h"
#include "ipservice/SimpleArrayTH.h"
#include "ipservice/TextLineInfo.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace libIPLayout {

class CAutoLayout
{
public:
    CAutoLayout();
    ~CAutoLayout();
    CAutoLayout(const CAutoLayout&) = delete;
    CAutoLayout& operator=(const CAutoLayout&) = delete;

    // ---- AutoLayout.cpp: entry points -----------------------------------------------------------------------
    // bHorizontal enables horizontal merging and lines, bVertical the vertical ones.
    void SetLayoutAtttib(bool bHorizontal, bool bVertical);
    // With on, blocks narrower than width and lower than height are dropped right after labelling.
    void EnableErasingSmallBlock(int width, int height, bool on);
    // Lines of a 1-bit image inside rect; resolution in dpi (outside 100..1000 read as 300). 0 with the lines in
    // m_vecLines; 1 when the tag image cannot be allocated; 4 when a later step fails or the image is not 1-bit.
    int Analyze(CRawImage& image, tagRECT rect, int resolution);
    int AnalyzeTextLine(uint8_t** rows, int width, int height, tagRECT rect, int resolution);
    // Character segmentation: every character block comes out as its own record. Codes as Analyze.
    int SegmentChars(CRawImage& image, tagRECT rect, int resolution);
    // Analyze, then the row builder: 0 with the rows in m_vecRows; -1 when no line was found, -3 when clustering
    // found none, -4 when a later step left no row.
    int GetTextLine(CRawImage& image, tagRECT rect, int resolution);
    // Frees the peak list, the tag image, the block array, the flat line list and the chunk array.
    void FreeArraryMemory();

    // ---- AutoLayout.cpp: block stage ------------------------------------------------------------------------
    int PrepareCall(uint8_t** rows, int width, int height, tagRECT& rect, int resolution);
    int RunBlockStage(); // steps 7-14 of Analyze
    int RunSegmentStage();
    int RunCall(uint8_t** rows, int width, int height, tagRECT rect, int resolution, bool segment);
    void GroupChunks();
    int MakeTagImage();
    int TagLabel(int x, int y) const;
    // Labels the black components of rect into blocks (plain filter) or with the character filter.
    int CalcConnectComponent(const tagRECT& rect, CSimpleArrayTH<CBlock>& blocks);
    int CalcConnectComponent1(const tagRECT& rect, CSimpleArrayTH<CBlock>& blocks);
    int LabelRect(uint8_t* const* rows, const tagRECT& rect, bool charFilter, CSimpleArrayTH<CBlock>& blocks);
    void EraseSmallBlock();
    // Size statistics over the blocks' sizes; LineHeightAnalysis over their heights.
    int PeakValue();
    int LineHeightAnalysis();
    int PeakValueOf(const std::vector<int>& values, int domEndCap);
    float CalcRectConf(const tagRECT& rect) const;
    void CalcBlockConf();
    void SetAttribute(CBlock& block) const;
    void SetAttribute2(CBlock& block) const;
    bool TestOnBound(const tagRECT& rect) const;
    bool TestOnCentre(const tagRECT& a, const tagRECT& b) const;
    void RemoveClass(CSimpleArrayTH<CBlock>& blocks, uint8_t cls);
    // Members without a caller.
    bool Cluster2Line(const std::vector<TextLineInfo>& lines) const { return !lines.empty(); }
    int MergeContainment(CSimpleArrayTH<CBlock>& /*blocks*/) { return 1; }
    void CalcHoriProj(const std::vector<TextLineInfo>& lines);

    // ---- AutoLayoutBlocks.cpp: reverse text, merges, links, content -------------------------------------------
    int CheckReverse();
    int CalcConnectComponentForReverse(tagRECT& box);
    int IsReverse();
    int ChangeBlockArray(int block, int count);
    int ReverseArea(int block);
    int MergeBlock();
    int MergeBlock1(CSimpleArrayTH<CBlock>& blocks);
    int MergeBlock2(CSimpleArrayTH<CBlock>& blocks);
    int MergeHoriOverlap(CSimpleArrayTH<CBlock>& blocks);
    template <typename Stop, typename Accept>
    void MergePasses(CSimpleArrayTH<CBlock>& blocks, Stop stop, Accept accept);
    bool UnionFits(const tagRECT& u) const;
    int CalcAllNeighbor(int mode);
    int BuildEdgeEvents(std::vector<EdgeEvent>& xs, std::vector<EdgeEvent>& ys);
    int RemoveSepLine();
    int MergeSepLine(int block, int first, int second, uint8_t follower);
    int CheckBlockNeighbor(const std::vector<EdgeEvent>& events, bool alongX);
    int GatherCandidates(const std::vector<EdgeEvent>& events, int from, int anchor, bool alongX, int side,
                         int* candidates);
    int TryMergeHorz(int count, int side, int* candidates, CBlock& block);
    int TryMergeVert(int count, int side, int* candidates, CBlock& block);
    int TryMergeAxis(int count, int side, int* candidates, CBlock& block, bool alongX);
    int CheckContent();
    int CheckContent(int direction);
    int AddBlackDotNeighbors(int start, int direction, std::vector<uint8_t>& visited, LINE_CELLS& cells);
    bool CheckBlackDot(const CBlock& block) const;
    bool CheckBlackDot(const CBlock& current, const CBlock& next, int direction) const;
    int ProjectByCCN(const std::vector<LINE_CELLS>& chains, int direction) const;
    int Process3LineTable();

    // ---- AutoLayoutLines.cpp: link pruning, candidate lines, output -------------------------------------------
    int CalculateNNCS();
    int MergeLine2(std::vector<TextLineInfo>& out);
    int MergeLineReal();
    int CreateCandLine();
    int AddAllNeighbors(int start, CSimpleArrayTH<int32_t>& list, bool alongX);
    int AddCandLine(const CSimpleArrayTH<int32_t>& list, bool horizontal);
    void CalcBoundRect(const CSimpleArrayTH<int32_t>& list, tagRECT& rect) const;
    int DelOnEdge();
    void RemoveCandLine(CSimpleArrayTH<CCandLine>& lines);
    void RemoveAllCandLine();
    int MergeOverlapped();
    int MergeAloneChar();
    int DealConfusedLine();
    int DealOneConfusedLine(int seed, bool horizontal);
    void CalcConfidence(CCandLine& line, bool alongX);
    void ResetBlockIndex();
    int EstimateSkewByCandLine();
    int CalculateSkewByWordLines(std::vector<CCN_LINE>& lines, bool alongX);
    uint8_t GetCandLineAttr(int a, int b, int code) const;
    int CandLineToLine();

    // ---- AutoLayoutRows.cpp: the row builder ------------------------------------------------------------------
    int SplitOverHeightBolck();
    int Cluster2LineBase();
    int MergeRowsInclude();
    int MergeRowInSameHeight();
    template <typename Accept> int MergeRowScan(Accept accept);
    int MergeSmallBlocks();
    int MergeInRows();
    int CalcAllNeighbor(std::vector<CTextRowInfo>& rows);
    int MergeAndSplitNeighbor();
    int MergeOverHeightLine();
    int FormatOutput();
    void UpdateEdge(std::vector<CTextRowInfo>& rows);
    static bool IsDot(const TextLineInfo& line);

    // ---- State -------------------------------------------------------------------------------------------------
    std::vector<TextLineInfo> m_vecLines;
    CSimpleArrayTH<CBlock> m_arrBlocks{10240, 1024};
    CSimpleArrayTH<CLine> m_arrLines{1024, 1024};
    CSimpleArrayTH<CBlock> m_arrRevBlocks{1024, 1024};
    CSimpleArrayTH<CBlock> m_arrChunks{1024, 1024};
    uint8_t** m_ppRows = nullptr;
    int m_nMinSize = 0;
    int m_nMaxSize = 0;
    int m_nDominantSize = 0;
    std::vector<int32_t> m_pPeaks;
    int m_nPeakCount = 0;
    int m_nOptions = 0;
    std::vector<uint8_t> m_pTagImage; // two byte planes per row: high bytes in tag row 2y, low bytes in 2y + 1
    int m_nTagWidth = 0;
    int m_nTagHeight = 0;
    int m_nPeakFloor = 10;
    int m_nSizeLimit = 250;
    int m_nThresh20 = 20;
    int m_nThresh40 = 40;
    int32_t m_nChunkGroup[3000] = {};
    int m_nMaxChunkGroup = -100;
    int m_nDotContent = 0;
    std::vector<uint8_t> m_pInHorzLine;
    std::vector<uint8_t> m_pVertLine;
    bool m_bVertical = true;
    bool m_bHorizontal = true;
    CSimpleArrayTH<CCandLine> m_arrHorzLines{1024, 1024};
    CSimpleArrayTH<CCandLine> m_arrVertLines{1024, 1024};
    float m_fSkew = 0.0f;
    int m_nWidth = 0;
    int m_nHeight = 0;
    std::vector<TextLineInfo> m_vecRowLines;
    std::vector<CTextRowInfo> m_vecRows;
    std::vector<int32_t> m_vecRowProfile;
    bool m_bEraseSmall = false;
    int m_nEraseWidth = 0;
    int m_nEraseHeight = 0;

    tagRECT m_rcSearch{}; // the clipped search rectangle of the current call
    // Per-block stamps of the chain collection and the line confidences.
    std::vector<int32_t> m_listMark;
    int32_t m_listStamp = 0;
    // Owner lists of the conflicting-line pass: for each block the lines of each orientation that hold it.
    std::vector<std::vector<int>> m_ownersH, m_ownersV;
    std::vector<int32_t> m_markH, m_markV;
    int32_t m_markStamp = 0;
    // Member storage of the candidate lines (one slot per line), alive during the line stage.
    std::vector<std::unique_ptr<int32_t[]>> m_memberStore;
};

} // namespace libIPLayout
