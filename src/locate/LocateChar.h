// CLocateChar: the character locator of a text line or recognition unit. It owns the recogniser it reads with.
//
// Engine choice and confidence (LocateCharQuelby.cpp): every character box is read by each candidate engine of the
// setting, each result is matched against the engines' character ratios and scored, and the best engine, ratio and
// result are kept. A confidence lies in 0 .. 100; kConfidenceNotRead, which marks a box not read yet, lies outside.
#pragma once

#include "engine/QuelbyTypes.h"
#include "image/RawImage.h"
#include "locate/Base.h"
#include "locate/Recog.h"
#include "align/Compare.h"
#include "templates/QuelbyIndex.h"
#include "templates/RecogUnit.h"

#include <memory>
#include <vector>

// Ruled-line removal as segmentation uses it: both calls leave their inputs and fill the outputs; 1 when lines
// were removed, 0 when nothing changed.
class CLineRemover
{
public:
    virtual ~CLineRemover() = default;
    virtual int InpaintGrey(CRawImage& grey, CRawImage& binary, CRawImage& outGrey, CRawImage& outBinary,
                            bool dots) = 0;
    virtual int EraseLines(CRawImage& grey, CRawImage& binary, CRawImage& outGrey, CRawImage& outBinary, int mode,
                           bool dots) = 0;
};

class CLocateChar : public CBase
{
public:
    // The marker of a box that has no confidence yet; no reading can earn it.
    static constexpr int kConfidenceNotRead = 101;
    static constexpr int kMaxConfidence = 100;

    CLocateChar();
    // A copy takes the base only and starts with a fresh recogniser.
    CLocateChar(const CLocateChar& other) : CBase(other), m_pLineRemover(other.m_pLineRemover) {}
    CLocateChar& operator=(const CLocateChar& other)
    {
        CBase::operator=(other);
        m_recog = CRecog();
        m_pLineRemover = other.m_pLineRemover;
        return *this;
    }

    // --- Engine choice and confidence (LocateCharQuelby.cpp) ---

    // Reads box `box` with the engine choice names (engine index -1: every engine) and leaves the best engine,
    // ratio index and confidence in choice and the corrected result in result. 0 done, 1 no engines, 2 box out of
    // range. When no engine's result is accepted, choice keeps its engine index, its confidence is 0 and result is
    // not written.
    int GetCharQuelby(CRecogInfo& setting, int box, libIDCardQuelby::QUELBYINDEX& choice, OCR_RESULT& result);
    // Reads the union of boxes first .. last as one character with every engine; the best confidence, with the
    // engine index and result set, or -1 when the boxes are out of range or no engine could be asked.
    int GetCharConfidence(CRecogInfo& setting, int first, int last, int& engineIndex, OCR_RESULT& result);
    // Picks the ratio that fits the result, preferring the window start .. end - 1 of the list; may rewrite the
    // first candidate. 0; the choice in index (-1 none).
    int ConfirmCharRatio(OCR_RESULT& result, const std::vector<CCharRatio>& ratios, const int& start, const int& end,
                         int& index);
    // The score of a result against one ratio (the word-frequency type does not change it).
    int GetRecogedCharConfidence(OCR_RESULT& result, const CCharRatio& ratio, int wordFreqType);
    // The score 0 .. 100 of a result against one ratio; may swap the first two candidates or force the first one.
    int CalcConfidence(OCR_RESULT& result, const CCharRatio& ratio);

    // --- Segmentation (LocateCharSegment.cpp) ---

    // Cuts the setting's line (its search rectangle in the page images) into character boxes, trying every
    // locate method on every page image of its light types. 0 when the count fits, 3 otherwise (boxes, results
    // and engine indices then empty). The first flag has no effect; the second deletes boxes first.
    int LocateChar(CRecogInfo& setting, bool flag1, bool deleteFirst);
    // Template 1/10000 values to pixels. 1.
    int Convert(CRecogInfo& setting, int width, int height);
    // Underline detection: 1 when the line holds an underline; out is the line raised above it by `lift`.
    int DetectLinePos(CRawImage& page, tagRECT line, tagRECT& out, int lift);
    // Ruled-line removal through the line remover: grey inpainting (both images replaced) or line erasure (the
    // binary image replaced). False, with nothing changed, unless grey is 8-bit and binary 1-bit of equal size.
    bool EraseLine(CRawImage& grey, CRawImage& binary, bool dots);
    bool EraseLineInBinImage(CRawImage& grey, CRawImage& binary, int mode, bool dots);
    // Boxes from column and row projections of the area. 0 when the boxes were replaced, 1 otherwise.
    int LocateCharByProject(CLocateInfo& info, CRawImage& binary, tagRECT area);
    // Row bands of one column band. 0, 1 for a non 1-bit image or an empty box.
    int ConfirmCharPosByProject(const tagRECT& box, CRawImage& binary, std::vector<tagRECT>& out);
    // Straightens the boxes of a slanted line and re-cuts the line image. 1 when applied.
    int processSmallAngle(const CRawImage& page, CRecogInfo& setting, int method);

    // --- Cleaning and padding (LocateCharClean.cpp) ---

    // 0 when too few boxes remain, else 1.
    int ProcessCharInfo(CRawImage& image, CRecogInfo& setting, bool deleteFirst);
    // Removes boxes outside the size limits or without grey contrast (a blank result stays).
    void DeleteChar(CRecogInfo& setting);
    // Keeps the cluster of boxes that is the line.
    void ProcessClusteredChar(CRawImage& image, CRecogInfo& setting, const std::vector<std::vector<int>>& clusters);
    // Pads every box towards its neighbours.
    void ProcessCharPos(CRawImage& image, CLocateInfo& info);
    // Mean width, height, top and bottom of the boxes within the limits (all 0 when none).
    static void CalculateCc(const CLocateInfo& info, int& width, int& height, int& top, int& bottom);
    static void CalculateCc(const std::vector<tagRECT>& boxes, int& width, int& height, int& top, int& bottom);

    // --- Merging and splitting (LocateCharMerge.cpp, LocateCharSplit.cpp) ---
    //
    // Boxes are the setting's CLocateInfo::vecCharRect in line-image coordinates, right and bottom exclusive.
    // Results and engine indices are "aligned" when their lists are as long as the box list; then they follow
    // every removal and reordering of the boxes.

    // The whole sequence on the 1-bit line image. 1 done, 0 not done (too few or too many boxes).
    int MergeAndSpliteChar(CRawImage& image, CRecogInfo& setting);
    // Erases and removes ruled-line fragments (flat groups) from the boxes and the setting's second image. 1.
    int RemoveLineNoise(CRecogInfo& setting);
    // Merges side-by-side pieces of one character.
    void MergeConfirmChar(CLocateInfo& info);
    // Merges stacked and nested pieces; drops stray pieces above or below a character.
    void MergeCharVertical(CLocateInfo& info);
    // Re-estimates the size and spacing limits from the boxes. 1, 0 with fewer than 2 boxes.
    int ConfirmParams(CLocateInfo& info);
    // Splits or removes boxes too wide or too high for one character.
    void SplitAllWideChar(CRawImage& image, CLocateInfo& info);
    // Merges a box into its successor when they overlap almost entirely across.
    void MergeCharUpDown(CLocateInfo& info);
    // Recognition confidence decides the remaining merges. 0.
    int ConfirmMergeResult(CRawImage& image, CRecogInfo& setting);
    // Smooths tops and bottoms along the line by nSmooth (1 median, 2 fitted line).
    void SmoonthBlock(CLocateInfo& info);
    // Box a becomes the union of a and b, b is removed. 1, 0 (nothing changed) unless 0 <= a < b < count.
    int MergeChar(CLocateInfo& info, int a, int b);
    // Cuts box `index` across at its thinnest row. 1 cut, 0 not.
    int SplitCcH(CRawImage& image, std::vector<tagRECT>& boxes, int index);
    // Cuts box `index` in two at its thinnest column and trims both parts to their ink. 1 cut, 0 not.
    int SplitCcW(CRawImage& image, std::vector<tagRECT>& boxes, int index);
    // Cuts box `index` at every column of least ink. 1 cut, 0 not.
    int SplitCcWPossbile(CRawImage& image, std::vector<tagRECT>& boxes, int index);
    // The best reading of the boxes from..from+count-1 as characters of one to five boxes: best[k] is the score
    // of the first k boxes, and best[k].index the first box of the last span chosen.
    void CalcCharMaxMatch(int from, int count, int** confidence, std::vector<CMatch>& best);
    // Fills the span confidences (and engines and results) of the merge decision.
    void AnalyMergeInfo(CRecogInfo& setting, int** confidence, int** engine, OCR_RESULT** results);
    void FilterMedian(CLocateInfo& info);
    void FilterLinearFitting(CLocateInfo& info);
    static int mid(int a, int b, int c);

    // --- Cleaning shared with segmentation (LocateCharClean.cpp) ---

    // Groups the boxes by similarity (type 1 size and spacing, 2 height and centre, 3 as 2 for boxes within the
    // limits); clusters list box positions in box order.
    void ClusterChar(CLocateInfo& info, int type, std::vector<std::vector<int>>& clusters);
    // The last box j in first .. last (searched from last down) of the same kind as box i; -1 when none.
    int ConfirmSameType(const CLocateInfo& info, int i, int first, int last, int type);
    // Least-squares line through the boxes' horizontal centres and their bottoms (useBottom) or tops; 0 with
    // fewer than 3 boxes or all boxes at one point.
    int makeLine(const std::vector<tagRECT>& boxes, int useBottom, float& isFunctionOfX, float& intercept,
                 float& slope);

    CRecog m_recog;
    // The ruled-line remover (the inpainting one unless a caller sets another; none removes nothing). Copies share it.
    std::shared_ptr<CLineRemover> m_pLineRemover;
};
