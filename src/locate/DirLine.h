// CDirLine: the straight ruled lines of one direction of a document image, horizontal (direction 1) or vertical
// (direction 0). Detection cuts the image into strips, finds black runs (1-bit) or dark valleys (8- and 24-bit)
// along each scan line, links them in a run tree per strip, follows the links into chains, joins chains into
// merged lines and selects the lines that are not rows of character strokes. The selected lines can then be
// erased run by run, so that the strokes crossing a line stay.
//
// Coordinates follow CConnTree: in direction 1 the tree's columns are image columns and runs are vertical; in
// direction 0 the columns are image rows. The cross coordinate of a run is the middle of its inner extent. Angles
// are radians with y downward (a horizontal line drawn left to right about 0, a vertical line drawn top to bottom
// about -pi/2). Rectangles given to Detect are inclusive.
//
// Defined in DirLine.cpp (runs, chains, character size), DirLineMerge.cpp (joining and selection) and
// DirLineErase.cpp (erasure).
#pragma once

#include "image/ImageTypes.h"
#include "image/RawImage.h"
#include "locate/ConnTree.h"

#include <cstdint>
#include <memory>
#include <vector>

// The detection parameters.
struct ParameterStruct
{
    int32_t nContrast = 30;     // depth a grey valley reaches below its surroundings
    int32_t nCharSizeB = 30;    // fixed size B when not 0
    int32_t nCharSizeA = 50;    // fixed size A when not 0
    int32_t nMaxThickness = 15; // thicker runs are no thin runs; thicker lines are not selected
    int32_t nChainFilter = 1;   // drop very short chains
    int32_t nRunSmooth = 0;     // merge runs across small gaps (1-bit)
    int32_t nKeepSlant = 1;     // read by the frame-line detector
    int32_t nMaxGap = 15;       // widest gap joined without other evidence
};

// One chain of runs inside one strip tree.
struct ChainStruct
{
    int32_t nHead = -1;
    int32_t nTail = -1;
    int32_t nLeft = -1;  // chain joined on the left; -1 none, -2 stands alone or is too wavy
    int32_t nRight = -1; // chain joined on the right
    int32_t nRuns = 0;
    int32_t nFirstCol = 0;
    int32_t nLastCol = 0;
    int32_t nFirstY = 0; // fitted cross coordinate at the first column (truncated)
    int32_t nLastY = 0;
    int32_t nFitRuns = 0;
    double dStraight = 0.0;
    double dThick = 0.0;
    double dSx = 0.0;
    double dSy = 0.0;
    double dSxx = 0.0;
    double dSxy = 0.0;
};

// One merged line: chains from nLeftChain to nRightChain through the chains' links.
struct ChainsStruct
{
    int32_t nLeftChain = -1;
    int32_t nRightChain = -1;
    int32_t nFirstCol = 0;
    int32_t nLastCol = 0;
    int32_t nFirstY = 0;
    int32_t nLastY = 0;
    int32_t nFitRuns = 0;
    double dStraight = 0.0;
    double dQuality = 1.0;
    double dAngle = 0.0;
    double dThick = 0.0;
    double dSx = 0.0;
    double dSy = 0.0;
    double dSxx = 0.0;
    double dSxy = 0.0;
};

// One selected line. In direction 1 the start has the smaller x; in direction 0 the start is the upper end.
struct FormLineStruct
{
    int32_t nChains = -1; // merged line, -1 when none
    int32_t nType = 0;
    tagPOINT ptStart;
    tagPOINT ptEnd;
    double dAngle = 0.0;
    double dThick = 0.0;
    double dQuality = 0.0;
    int32_t nSlant = 0;
    int32_t nEraseTag = 0; // 0 untagged, 5 keep
};

// One segment of a selected line between two crossings.
struct LineSegStruct
{
    int32_t nLine = 0;
    tagPOINT ptStart;
    tagPOINT ptEnd;
    double dAngle = 0.0;
};

// One entry of a bucket list.
struct IntChainStruct
{
    int32_t nChain = -1;
    int32_t nNext = -1;
};

// One line of a template.
struct templLineStruc
{
    int32_t nUnused = 0;
    tagPOINT ptStart;
    tagPOINT ptEnd;
    int64_t nReserved = 0;
};

constexpr double kDirLinePi = 3.1415926535;
constexpr double kDirLineHalfPi = 1.57079632675;

class CDirLine
{
public:
    enum {
        kStripStep = 400,
        kStripOverlap = 20,
        kMaxStrips = 100,
        kStatRuns = 5000,
        kHistBins = 128,
    };

    CDirLine();
    CDirLine(const CDirLine&) = delete;
    CDirLine& operator=(const CDirLine&) = delete;
    virtual ~CDirLine();

    // --- DirLine.cpp: configuration, runs, chains, character size ---
    void FreeMem();
    int SetDetectParams(int direction, const ParameterStruct& parameters);
    int SetDefaultDetectParams();
    // Detection over an inclusive rectangle. 0, or -1 when the rectangle yields no strip or a strip fails.
    int Detect(CRawImage& image, tagRECT rect);
    int Detect(CRawImage& image, tagRECT rect, int strips);
    // Fills the current strip's tree. 0; -2 bad bit count; -3 strip outside the image; -1 no memory. With run
    // smoothing in direction 1 the gap pixels are set black in the image given.
    int BuildConnTree(CRawImage& image, tagRECT strip);
    int CalTree();
    int ChainStatics(ChainStruct& chain);
    int GetAverCharWidth(int lastStrip);
    // A single direction-1 tree over the rectangle with its components listed; null on failure.
    std::unique_ptr<CConnTree> GetAllConnComps(CRawImage& image, tagRECT rect);

    // Run finders over the inclusive range first..last of one scan line; they return the number of runs written.
    static int GetRowRunLength(const unsigned char* data, int lineLength, int height, int row, int first, int last,
                               LineValleyStruct* runs, int flip);
    static int GetColumnRunLength(const unsigned char* data, int lineLength, int height, int column, int first,
                                  int last, LineValleyStruct* runs, int flip);
    static int RowRunLenSmooth(LineValleyStruct* runs, int count);
    // Also sets the gap pixels of the column black in the pixel block.
    static int ColRunLenSmooth(unsigned char* data, int lineLength, int height, int column, LineValleyStruct* runs,
                               int count, int flip);
    // Grey profiles of a column (for horizontal lines) or a row (for vertical lines); -1 for another bit count.
    static int AquireHorLineData(const unsigned char* data, int lineLength, int height, int column, int first, int last,
                                 unsigned char* profile, int bitCount, int channel, int flip);
    static int AquireVerLineData(const unsigned char* data, int lineLength, int height, int row, int first, int last,
                                 unsigned char* profile, int bitCount, int channel, int flip);
    // Dark valleys of profile[first..last]; work holds at least last - first + 2 values.
    static int ValleyDetect(const unsigned char* profile, int first, int last, LineValleyStruct* runs,
                            unsigned char* work, int contrast, int maxWidth);

    // Least-squares fit of a chain or a merged line at column x.
    static double fYofChain(const ChainStruct& chain, double x);
    static double fYofChains(const ChainsStruct& line, double x);
    // Strip of a chain index; -1 when none.
    int InWhichTree(int chain) const;

    // --- DirLineMerge.cpp: joining chains and selecting lines ---
    int MergeChains();
    int RightMerge(IntChainStruct* headLists, int* headBuckets, int& line);
    int LeftMerge(IntChainStruct* tailLists, int* tailBuckets, int& line);
    int SortChainHead(IntChainStruct* lists, int* buckets);
    int SortChainTail(IntChainStruct* lists, int* buckets);
    int SortChainLen(int columns, IntChainStruct* lists, int* buckets);
    int InitChains(ChainsStruct& line, const ChainStruct& chain, int index);
    int MergeChains(ChainsStruct& a, ChainsStruct& b);
    int AddChain(int& line, int chain);
    int InWhichChains(int chain) const;
    int DeleteChains(int line);
    double ChainDistance(const ChainsStruct& a, const ChainsStruct& b, double bound);
    double ChainDistance(int line, int chain, double bound);
    int PixelsBetween(const ChainsStruct& line, const ChainStruct& chain, int& widest);
    bool IsConnected(int chainA, int chainB);
    bool IsConnected2(int chainA, int chainB, int& spread, int& gap);
    double ChainsQuality(ChainsStruct& line);
    bool IsStroke(CRawImage& image, const ChainsStruct& line);
    bool IsFormedByStroke(CRawImage& image, const ChainsStruct& line);
    int SelectLines(CRawImage& image, int minimumLength, double minimumQuality, int maximumThickness);
    void ChainsToFORMLINE(FormLineStruct& form, const ChainsStruct& line) const;
    static double GetAngle(tagPOINT start, tagPOINT end);
    double fYofLine(const FormLineStruct& line, double t) const;
    int MergeLine(int i, int j, int remove);
    int DeleteSlantLine(double angle);

    // --- DirLineErase.cpp: erasure ---
    int EraseLine(CRawImage& image, tagRECT rect);
    int EraseLine(CRawImage& image, int line);
    int EraseLine(CRawImage& image, const templLineStruc* lines, int count, tagRECT rect);
    int EraseCompleteLine(CRawImage& image, tagRECT rect);
    int EraseChain(CRawImage& image, int chain, int line, int mode, int type);
    int EraseLineSeg(CRawImage& image, LineSegStruct segment, int line, int maskFlag);
    int ErasePixelsInLineSeg(CRawImage& image, LineSegStruct segment, int thickness);
    static int SetEraseThreshold(double thickness);
    static int GetHorLineOverLapType(CRawImage& image, tagPOINT start, tagPOINT end, int thickness, int& above,
                                     int& below);
    static int GetVerLineOverLapType(CRawImage& image, tagPOINT start, tagPOINT end, int thickness, int& left,
                                     int& right);
    static int SetLine(unsigned char* pixels, int lineLength, int height, int position, int start, int count,
                       int direction, int bitCount, unsigned char grey, int flip);
    // True when selected line k is erased by the whole-line routines.
    bool IsErasable(const FormLineStruct& line) const;

    // Results and settings.
    int Direction() const { return m_nDirection; }
    int CharSizeA() const { return m_nCharSizeA; }
    int CharSizeB() const { return m_nCharSizeB; }
    const ParameterStruct& Params() const { return m_params; }
    std::vector<FormLineStruct>& Lines() { return m_lines; }
    const std::vector<FormLineStruct>& Lines() const { return m_lines; }
    std::vector<ChainsStruct>& MergedLines() { return m_merged; }
    std::vector<ChainStruct>& Chains() { return m_chains; }
    int StripCount() const { return m_nStrips; }
    CConnTree* Tree(int strip) const
    {
        return strip < 0 || strip >= static_cast<int>(m_trees.size()) ? nullptr : m_trees[strip].get();
    }
    const tagRECT& Rect() const { return m_rect; }

private:
    int RunStrip(CRawImage& image, tagRECT strip, bool lastStrip);
    int FinishDetect(CRawImage& image, bool sizeOfDirection);
    int SortChainEnds(IntChainStruct* lists, int* buckets, bool heads);
    void RankCandidates(int line, const IntChainStruct* lists, const int* buckets, int b, bool rightwards, double* best,
                        int* cand);
    int JoinBestCandidate(int& line, const double* best, const int* cand, bool rightwards);
    bool MatchesRect(const FormLineStruct& line, const tagRECT& rect) const;
    bool ChainMeetsRect(const ChainStruct& chain, const tagRECT& rect) const;
    void EraseWholeLine(CRawImage& image, int line, const tagRECT* rect);
    // Chains of a merged line from left to right; the walk is bounded by the chain count, so a damaged link can
    // never make it loop.
    std::vector<int> ChainsOf(const ChainsStruct& line) const;
    CConnTree* TreeOfChain(int chain) const { return Tree(InWhichTree(chain)); }

    int m_nCharSizeA = 0;
    int m_nCharSizeB = 0;
    int m_nDirection = 1;
    tagRECT m_rect; // inclusive
    std::vector<FormLineStruct> m_lines;
    std::vector<unsigned char> m_columnMask;
    int m_bParamsSet = 0;
    ParameterStruct m_params;
    std::vector<ChainsStruct> m_merged;
    std::vector<ChainStruct> m_chains;
    int m_widthHist[kHistBins];
    int m_heightHist[kHistBins];
    int m_nStrips = 1;
    int m_nCurStrip = 0;
    std::vector<std::unique_ptr<CConnTree>> m_trees;
    int m_nChainsBefore = 0;
    int m_stripEnds[kMaxStrips];
    // Strip geometry of the current Detect, for the overlap test of MergeChains.
    int m_nStripStartAcross = 0;
    int m_nStripEndAcross = 0;
    bool m_bLastStrip = true;
    // Scratch of the chain statistics: five values per run, owned by the object.
    std::vector<int32_t> m_statScratch;
};
