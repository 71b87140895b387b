// CConfirmIDCardCorners: finds the four corners of one card in a camera frame. The real-time search detects side
// lines, pairs them into candidate outlines, scores them against the expected proportions and the text inside,
// rejects outlines that are too small and accepts a frame only when the best outline stayed put since the
// previous frame; a per-type confirmation then decides the card's side or direction and keeps the rectified card.
//
// The previous frame's outline lives in a COutlineRecord the caller owns and hands in (SetOutlineRecord); without
// one the finder uses a record of its own, so every frame is a first frame. Side lines come through an
// IFrameLineSource (SetLineSource); without one the line steps find nothing.
//
// The members are grouped by the file that defines them: ConfirmIDCardCorners.cpp (the search, outline checks and
// stability), ConfirmIDCardCornersProcess.cpp (the per-type confirmations and the inner-frame line steps),
// ConfirmIDCardCornersLayout.cpp (layout checks, reading direction and light-on-dark text),
// ConfirmIDCardCornersVideo.cpp and ConfirmIDCardCornersVideoSide.cpp (the video-stream search in a region of
// interest and its identity-card side check), ConfirmIDCardCornersStill.cpp (still-image corners from the number line).
#pragma once

#include "cardcrop/CardGeometry.h"
#include "cardcrop/FrameLineSource.h"
#include "cardcrop/LayModeJudge.h"
#include "cardcrop/OutlineRecord.h"
#include "image/RawImage.h"
#include "ipservice/TextLineInfo.h"

#include <cstdint>
#include <vector>

namespace libIPLayout {
class CAutoLayout;
}

// Rectified card sizes.
constexpr int kIDCardWidth = 856;
constexpr int kIDCardHeight = 540;
constexpr int kLicenceWidth = 880;
constexpr int kLicenceHeight = 600;

class CConfirmIDCardCorners
{
public:
    CConfirmIDCardCorners();
    ~CConfirmIDCardCorners();
    CConfirmIDCardCorners(const CConfirmIDCardCorners&) = delete;
    CConfirmIDCardCorners& operator=(const CConfirmIDCardCorners&) = delete;

    // ---- wiring --------------------------------------------------------------------------------------------
    void SetOutlineRecord(COutlineRecord* record) { m_pRecord = record != nullptr ? record : &m_ownRecord; }
    void SetLineSource(IFrameLineSource* source) { m_lineDetector = source; }
    void SetLayModeJudge(ILayModeJudge* judge) { m_pLayMode = judge; }

    // ---- ConfirmIDCardCorners.cpp: setters, getters, search ------------------------------------------------
    void SetCardRatio(int w, int h);
    void SetBusCardRatio(float ratio) { m_fBusCardRatio = ratio; }
    float GetBusCardRatio() const { return m_fBusCardRatio; }
    // The search of one frame; sideRequest 0, 4 or 5 goes to the ID-card process, detect180 to types 1 and 3.
    int RTFindCorners(CRawImage& frame, int type, int sideRequest, bool detect180);
    bool GetFourCorners(std::vector<tagPOINT>& out) const;
    void RTGetPTImg(CRawImage& out) const { out = m_imgPT; }
    void RTGet4Corners(int dir, FOUR_POINTS pts);
    bool setXY_offScale(int n);
    bool DetectLinesEDNew(CRawImage img, std::vector<LIINE_INFO>& a, std::vector<LIINE_INFO>& b);
    static bool judgeSelectLine(const std::vector<LIINE_INFO>& lines);
    static void GetLineRegion(const std::vector<LIINE_INFO>& left, const std::vector<LIINE_INFO>& top,
                              const std::vector<LIINE_INFO>& right, const std::vector<LIINE_INFO>& bottom,
                              tagRECT& rect);
    static bool SetEdgeLineInfo(LIINE_INFO& line, int side, const tagRECT& r);
    // The corner slot table: slots 0..3 the corners, 4 and 5 the centres of the first and last rectangle, 6..10
    // the flagged points of a five-point array; flags 1 mark filled slots.
    static void SortCorners(const std::vector<tagRECT>& rects, const tagPOINT points[5], const int flags[5],
                            tagPOINT outPoints[11], int outFlags[11]);
    // The four corner slots into m_vecCorners when they and at least four slots in all are filled.
    bool SelectFourCorners(const tagPOINT points[11], const int flags[11]);

    // Search steps.
    void VsGetGrayImg(CRawImage& frame, CRawImage& grey, int type);
    int RTDetectSideLine(CRawImage& grey, std::vector<LIINE_INFO>& vertical, std::vector<LIINE_INFO>& horizontal);
    static bool RTAutoLayout(CRawImage& grey, std::vector<tagRECT>& rects, tagRECT& rect);
    static bool RTAutoLayoutBC(CRawImage& grey, std::vector<tagRECT>& rects, tagRECT& rect);
    bool RTSelectLines(std::vector<LIINE_INFO>& vertical, std::vector<LIINE_INFO>& horizontal,
                       std::vector<FOUR_POINTS>& candidates, int type, const std::vector<tagRECT>& components);
    void RTGetWHRatio(int type);
    static void ResetLinePoint(std::vector<LIINE_INFO>& vertical, std::vector<LIINE_INFO>& horizontal);
    bool FilterLinesByLength(std::vector<LIINE_INFO>& vertical, std::vector<LIINE_INFO>& horizontal) const;
    void RTSelectFilterLines(std::vector<LIINE_INFO>& vertical, std::vector<LIINE_INFO>& horizontal) const;
    void RTSelectFilterLinesEx(std::vector<LIINE_INFO>& vertical, std::vector<LIINE_INFO>& horizontal) const;
    void Get4RECT(tagRECT rects[4]) const;
    // Pairs the lines into outlines and keeps the ones that pass RTCheck4LinesValid as they are formed; opposite
    // sides may differ in lean (degrees off their axis) by at most maxLeanDifference.
    void RTSelectByParallelLines(std::vector<LIINE_INFO>& vertical, std::vector<LIINE_INFO>& horizontal,
                                 std::vector<FOUR_LIINES>& outlines, int maxLeanDifference = 10) const;
    bool RTCheck4LinesValid(FOUR_LIINES& outline) const;
    bool RTCheckAngle(const FOUR_POINTS& c) const;
    bool RTSelectBestLines(std::vector<FOUR_LIINES>& outlines, std::vector<FOUR_POINTS>& candidates, int type,
                           const std::vector<tagRECT>& components) const;
    bool RTIsImgRectSmall(const std::vector<FOUR_POINTS>& candidates, int type) const;
    int RTCompare(const std::vector<FOUR_POINTS>& candidates);
    static bool RTCompare2RectSimilar(const COutlineRecord& stored, const FOUR_POINTS& current);
    void RTGetVecPoints(const std::vector<FOUR_POINTS>& candidates);

    // Comparators.
    static bool CompareLeft(const tagRECT& a, const tagRECT& b) { return a.left < b.left; }
    static bool CompareRight(const tagRECT& a, const tagRECT& b) { return a.right > b.right; }
    static bool CompareTop(const tagRECT& a, const tagRECT& b) { return a.top < b.top; }
    static bool CompareBottom(const tagRECT& a, const tagRECT& b) { return a.bottom > b.bottom; }
    static bool sort_xx(const tagRECT& a, const tagRECT& b) { return a.left < b.left; }
    static bool sort_yy(const tagRECT& a, const tagRECT& b) { return a.top < b.top; }
    static bool sort_ccn(const std::vector<tagRECT>& a, const std::vector<tagRECT>& b) { return a.size() > b.size(); }
    static bool sort_x(const LIINE_INFO& a, const LIINE_INFO& b)
    {
        return a.ptStart.x + a.ptEnd.x < b.ptStart.x + b.ptEnd.x;
    }
    static bool sort_y(const LIINE_INFO& a, const LIINE_INFO& b)
    {
        return a.ptStart.y + a.ptEnd.y < b.ptStart.y + b.ptEnd.y;
    }
    static bool reSort_line_score(const LIINE_INFO& a, const LIINE_INFO& b) { return a.nAux1 > b.nAux1; }
    static bool sort_score(const FOUR_LIINES& a, const FOUR_LIINES& b) { return a.fScore > b.fScore; }
    static bool reSort_line_blocks(const libIPLayout::TextLineInfo& a, const libIPLayout::TextLineInfo& b)
    {
        return a.chars.size() > b.chars.size();
    }
    static bool Sort_line_top(const libIPLayout::TextLineInfo& a, const libIPLayout::TextLineInfo& b)
    {
        return a.rect.top < b.rect.top;
    }
    static bool Sort_line_left(const libIPLayout::TextLineInfo& a, const libIPLayout::TextLineInfo& b)
    {
        return a.rect.left < b.rect.left;
    }

    // ---- ConfirmIDCardCornersProcess.cpp: confirmations ----------------------------------------------------
    int RTIDCardProcessEx(CRawImage grey, std::vector<FOUR_POINTS>& candidates, int sideRequest);
    int RTExclusive(CRawImage& card, int sideRequest, int& dir, int& side);
    int RTFront(CRawImage& card, CRawImage& turned, int& dir);
    int RTBack(CRawImage& card, CRawImage& turned, int& dir);
    int RTOthersProcess(CRawImage grey, std::vector<FOUR_POINTS>& candidates, int type, bool detect180);
    int RTCloudGeneralProcess(CRawImage grey, std::vector<FOUR_POINTS>& candidates, int type);
    int RTDrivingProcess(CRawImage grey, std::vector<FOUR_POINTS>& candidates);
    bool RTDrivingExclusive(CRawImage card, int& dir);
    int RTBCProcess(CRawImage grey, std::vector<FOUR_POINTS>& candidates, int type);
    int RTBLProcess(CRawImage grey, std::vector<FOUR_POINTS>& candidates, int type);
    // Inner-frame lines from the half-size segment detector; false only when a buffer cannot be had.
    bool DetectLines4BL(unsigned char** rows, int w, int h, std::vector<LIINE_INFO>& horizontal,
                        std::vector<LIINE_INFO>& vertical);
    static bool LinkHorLine(std::vector<LIINE_INFO>& lines);
    static bool LinkVerLine(std::vector<LIINE_INFO>& lines);
    static bool MergeHorLine(std::vector<LIINE_INFO>& lines);
    static bool MergeVerLine(std::vector<LIINE_INFO>& lines);
    void ReSize4Points4BL(std::vector<FOUR_POINTS>& candidates, const std::vector<LIINE_INFO>& horizontal,
                          const std::vector<LIINE_INFO>& vertical);
    // The frame rectified into width x height with the long side across (the card's corner order).
    static bool Rectify(CRawImage& grey, const FOUR_POINTS& pts, int width, int height, CRawImage& card);

    // ---- ConfirmIDCardCornersLayout.cpp: layout checks -----------------------------------------------------
    static bool fullImage(CRawImage& bin, libIPLayout::CAutoLayout& layout, tagRECT region, bool useRegion);
    int judgetCardHorOrVer(const libIPLayout::CAutoLayout& layout, std::vector<libIPLayout::TextLineInfo>& lines);
    static bool judgeBlockOverlap(libIPLayout::TextLineInfo line, int orientation);
    static void deleteLine(std::vector<libIPLayout::TextLineInfo>& lines, int orientation);
    int confirmCardDirectBc(CRawImage& card, libIPLayout::CAutoLayout& layout,
                            std::vector<libIPLayout::TextLineInfo>& lines);
    int judgetCardDirectBc(CRawImage& card, int orientation);
    int VsBCNewDirectY(CRawImage card);
    static bool IsBlackImageEx(CRawImage& image);

    // ---- ConfirmIDCardCornersPassport.cpp: passport page by its machine-readable zone ----------------------
    // Zone candidates: per zone line its rectangle followed by its character boxes. Directions: 0 upright (zone at
    // the bottom), 1 zone at the right, 2 upside down, 3 zone at the left. Edges: 1 left, 2 right, 3 top, 4 bottom.
    // 0 with image replaced by the page rectified to outWidth x outHeight, else a negative code.
    int FindCornersCloudOrMBPassport(CRawImage& image, int outWidth, int outHeight);
    bool ImgGrayAndBinary(CRawImage& source, CRawImage& grey, CRawImage& binary);
    bool GetPassportMRZ(std::vector<std::vector<tagRECT>>& out, const libIPLayout::CAutoLayout& layout,
                        CRawImage& binary);
    // 4 horizontal, 5 vertical, -127 without candidates.
    int GetPassportHorOrVer(const std::vector<std::vector<tagRECT>>& zone);
    int GetPassportDirect(const std::vector<std::vector<tagRECT>>& zone, const tagRECT& T);
    bool confirmTextLineRegion(tagRECT& T, const std::vector<libIPLayout::TextLineInfo>& lines, int o,
                               bool requireNeighbours, int hMean, int wMean);
    // Bounding box of the boxes at least a third of the limit thick; 1, or 0 when there is none.
    static int confirmTextRegion(const std::vector<tagRECT>& boxes, bool useHeight, tagRECT& out, int heightLimit,
                                 int widthLimit);
    static bool CalMRZElem(const std::vector<std::vector<tagRECT>>& zone, int& hMax, int& wMax, int& wMean, int& hMean);
    static bool GetMRZRect(tagRECT& rect, const std::vector<std::vector<tagRECT>>& zone);
    bool CalPassportRegionBaseMRZ(tagRECT& R, std::vector<std::vector<tagRECT>>& zone, int d);
    bool CalMinMaxROIBaseTextRegionMRZ(tagRECT& A, tagRECT& B, const tagRECT& T, const tagRECT& R,
                                       const std::vector<std::vector<tagRECT>>& zone, int d);
    static bool SelectEdgeLinePassport(std::vector<LIINE_INFO>& out, const tagRECT& R, const tagRECT& A,
                                       const std::vector<LIINE_INFO>& list, int e);
    // Degrees off the edge's axis.
    static int calLineInterAngle(const LIINE_INFO& line, int e);
    bool FilterPassportEdgeLine(std::vector<LIINE_INFO>& lines, const std::vector<std::vector<tagRECT>>& zone,
                                std::vector<libIPLayout::TextLineInfo> textLines, int d, int e, tagRECT* R);
    static bool IsHaveTextLine(std::vector<libIPLayout::TextLineInfo> textLines, int a, int b, int mode, int wMean,
                               int hMean);
    // 0, or -128 when the photo could not be enlarged to hold the corners.
    int ConfirmPassportCorners(std::vector<tagPOINT>& corners, CRawImage& image, bool& expanded, LIINE_INFO left,
                               LIINE_INFO top, LIINE_INFO right, LIINE_INFO bottom, int d);
    // Margins (left, top, right, bottom widths) that hold all four corners; true when any is needed.
    bool isExpandImg(tagRECT& margins, tagPOINT TL, tagPOINT TR, tagPOINT BL, tagPOINT BR);
    static bool ExpandImg(CRawImage& image, const tagRECT& margins);
    static bool ReCalCrossPointPos(tagPOINT& TL, tagPOINT& TR, tagPOINT& BL, tagPOINT& BR, const tagRECT& margins);
    // 0, or -134 when the text-based crop found no page or cutting or turning failed.
    int PassportNoFindMRZProcess(CRawImage& image, int outWidth, int outHeight);
    // The fallback's scale for a photo of n pixels.
    static double PassportScale(int64_t n);
    int IsPassportAfterPTTilt(CRawImage& image);
    static bool IsErasePassportLine(const LIINE_INFO& line, const tagRECT* rect, int size, int d, int e);
    // ---- ConfirmIDCardCornersVideo.cpp: video-stream corner search inside a region of interest ---------------
    // Side lines near the four ROI edges are scored per side, paired into outlines, checked against the ROI size
    // and the kind's proportions; the best outline goes to the kind's process. Kinds: 0 identity card (side
    // check, 4 front, 5 back), 2 business card (2), any other the kind itself after a text-layout step.
    //
    // The detector failure counter (which detector the next frame of a failing run uses) belongs to the object
    // that searches: SetDetectLineCounter hands in the service's; without one the finder counts on its own.
    void SetDetectLineCounter(int* counter)
    {
        m_pDetectLineCount = counter != nullptr ? counter : &m_nOwnDetectLineCount;
    }
    int DetectLine_count() const { return *m_pDetectLineCount; }
    int VsFindCorners(CRawImage& frame, tagRECT roi, bool detect180, int kind, int sideRequest);
    void VsGetMaxMinRegions(const CRawImage& frame, tagRECT roi);
    int VsDetectSideLine(CRawImage& grey, tagRECT roi, int kind, std::vector<LIINE_INFO>& left,
                         std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& bottom);
    void VsFilterByLength(std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& right,
                          std::vector<LIINE_INFO>& bottom) const;
    // Text components of the ROI crop; grows the min region to enclose them. 1 text found, 0 none.
    int VsAutoLayout(CRawImage crop, std::vector<tagRECT>& boxes, std::vector<std::vector<tagRECT>>& lines);
    bool VsSelectEdge(tagRECT roi, std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top,
                      std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& bottom,
                      std::vector<FOUR_POINTS>& candidates, int kind);
    void VsGetWHRatio(int kind);
    bool VsSelectLines(tagRECT roi, std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top,
                       std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& bottom) const;
    // Side 1 left, 2 right, 3 top, 4 bottom: the angle field becomes the deviation from the side's axis and the
    // score field the side score.
    bool VsSelectScoreLine(tagRECT roi, std::vector<LIINE_INFO>& lines, int side) const;
    static void VsFilterLinesByScore(std::vector<LIINE_INFO>& lines);
    static void VsSelectByParallelLines(tagRECT roi, const std::vector<LIINE_INFO>& left,
                                        const std::vector<LIINE_INFO>& top, const std::vector<LIINE_INFO>& right,
                                        const std::vector<LIINE_INFO>& bottom, std::vector<FOUR_LIINES>& outlines);
    bool VsSelectBestLines(int kind, tagRECT roi, std::vector<FOUR_LIINES>& outlines) const;
    bool VsCheck4LinesValid(FOUR_LIINES& outline, tagRECT roi) const;
    bool VsLines2Points(FOUR_LIINES outline, FOUR_POINTS& corners) const;
    static bool VsLines2Points(std::vector<FOUR_LIINES> outlines, std::vector<FOUR_POINTS>& candidates);
    int VsBCProcess(CRawImage grey, tagRECT roi, std::vector<FOUR_POINTS>& candidates, bool detect180);
    int VsOthersProcess(CRawImage crop, std::vector<tagRECT>& boxes, std::vector<std::vector<tagRECT>>& lines,
                        std::vector<FOUR_POINTS>& candidates, int kind, bool detect180);
    // Keeps the lines inside the box the four lists span (clipped to the max region) and long enough.
    void VsFilterLines(std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& right,
                       std::vector<LIINE_INFO>& bottom) const;
    // Orientation 0 the top and bottom lists, 1 the left and right lists.
    void VsFilter(std::vector<LIINE_INFO>& lines, tagRECT box, int orientation) const;

    // ---- ConfirmIDCardCornersVideoSide.cpp: identity-card side check of the video-stream search ---------------
    // A test window of the 856 x 540 card canvas is mapped into the frame through the outline's homography
    // (canvas to frame, m[row][column]); its components must be many, level (front) and read as the side's key
    // characters. Direction 0 upright, 2 half turn.
    int VsIDCardProcess(CRawImage frame, std::vector<FOUR_POINTS>& candidates, int sideRequest);
    // As VsIDCardProcess for outlines that may stand portrait (bLandscape clear): those are tested on the frame
    // turned a quarter turn clockwise and add 1 to the direction. Leaves m_vecCorners alone.
    int RTIDCardProcess(CRawImage frame, std::vector<FOUR_POINTS>& candidates, int sideRequest);
    int VsExclusive(CRawImage frame, const double m[3][3], int sideRequest, int& dir, int& side);
    int VsFront(CRawImage frame, const double m[3][3], int& dir);
    int VsBack(CRawImage frame, const double m[3][3], int& dir);
    // Side 4 the front windows, 5 the back windows.
    int VsSideWindows(CRawImage& frame, const double m[3][3], int side, int& dir);
    static int GetFront0Rect(tagRECT& rc, const double m[3][3]);
    static int GetFront180Rect(tagRECT& rc, const double m[3][3]);
    static int GetBack0Rect(tagRECT& rc, const double m[3][3]);
    static int GetBack180Rect(tagRECT& rc, const double m[3][3]);
    int CheckRcValid(CRawImage frame, tagRECT rc, const double m[3][3], int side, bool upright);
    static void VsMergeCCN(std::vector<tagRECT>& boxes);
    static int VsCalTextAngle(const std::vector<tagRECT>& boxes, tagRECT rc, const double m[3][3], bool horizontal,
                              bool& reject);
    static bool VsIsValidNNC(const tagRECT& a, const tagRECT& b, bool horizontal);

    // ---- ConfirmIDCardCornersStill.cpp: still-image identity-card corners from the number line ----------------
    // Side mode 4 front, 5 back, 0 front when a number line is found, else back. 4 or 5, or a negative code; the
    // corners (in the card's own order) stay in m_vecCorners even when the key-character check fails.
    int FindCorners(CRawImage& image, tagRECT roi, int sideMode, bool allowHalfTurn);
    int FindIDRegion(CRawImage& binary, tagRECT roi, std::vector<tagRECT>& idBoxes,
                     std::vector<std::vector<tagRECT>>& lines, std::vector<tagRECT>& charBoxes);
    static void CalIDPos(CRawImage& image, const std::vector<tagRECT>& charBoxes, std::vector<tagRECT>& idBoxes,
                         int middle, std::vector<std::vector<tagRECT>>& lines);
    static int CalWordLinePos(CRawImage& image, const std::vector<tagRECT>& boxes,
                              std::vector<std::vector<tagRECT>>& lines);
    static int CalWordLinePos(double* profile, int rows, int width, std::vector<tagRECT>& bands);
    static int mid(int a, int b, int c);
    int FindFrontCorners(CRawImage& grey, CRawImage& binary, tagRECT roi, bool allowHalfTurn,
                         std::vector<tagRECT> idBoxes, const std::vector<std::vector<tagRECT>>& lines);
    int FindBackCorners(CRawImage& grey, CRawImage& binary, tagRECT roi, bool allowHalfTurn,
                        std::vector<tagRECT> charBoxes);
    void CalCardDirect(const std::vector<tagRECT>& idBoxes, tagRECT roi);
    static int CalIDRegionElem(const std::vector<tagRECT>& boxes, int& hs, int& ws, int& meanW, int& meanH);
    tagRECT CalCardRegionByID(const std::vector<tagRECT>& idBoxes, int width, int height, tagRECT& card) const;
    static tagRECT GetIDCardNumbRegion(const std::vector<tagRECT>& boxes, tagRECT& out);
    int DetectSideLine(CRawImage& grey, tagRECT rect, std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top,
                       std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& bottom, int* edgeFlags);
    int GetLineCornersEX(const std::vector<tagRECT>& idBoxes, const std::vector<std::vector<tagRECT>>& lines,
                         tagRECT card, std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top,
                         std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& bottom, const int* edgeFlags,
                         tagPOINT* corners, int* cornerFlags, CRawImage& image) const;
    void FindTextLineSide(const std::vector<std::vector<tagRECT>>& lines, const std::vector<tagRECT>& idBoxes,
                          tagRECT card, tagRECT& text) const;
    static bool SelectLineForIDCard(std::vector<LIINE_INFO>& lines, tagRECT text, int side);
    int JudgeCardBackDirect(CRawImage grey, tagRECT roi, std::vector<tagRECT> boxes);
    int GetBackLineCornersEx(std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top,
                             std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& bottom, tagRECT image,
                             tagRECT roi, const int* edgeFlags, tagPOINT* corners, int* cornerFlags) const;
    static bool SelectLineForIDCard_Back(std::vector<LIINE_INFO>& lines, tagRECT image, tagRECT roi, int side);

    // ---- ConfirmIDCardCornersText.cpp: corner finders steered by the text block, and card-back tests ---------
    // Windows as fractions of the image (ROI, the region the card must cover, the region it must stay inside);
    // the side lines come from the Edge Drawing search between them. The card kind, or a negative code. Side codes
    // 1 left, 2 right, 3 top, 4 bottom; corner positions 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right.
    int FindCornersEX(CRawImage& image, int kind, bool flag, const ROI_Select_Region_ratio* roi,
                      const ROI_Select_Region_ratio* minRegion, const ROI_Select_Region_ratio* maxRegion,
                      bool allowHalfTurn);
    int FindCornersBC(CRawImage& image, int kind, bool flag, const ROI_Select_Region_ratio* roi,
                      const ROI_Select_Region_ratio* minRegion, const ROI_Select_Region_ratio* maxRegion, bool unused);
    // A plain ROI grown by a tenth of the image; the corners are checked against that grown window. 3, or a
    // negative code.
    int FindCornersEX(CRawImage& image, tagRECT roi, int unused, bool unusedFlag);
    static int GetSelectRect(tagRECT& rect, int width, int height, const ROI_Select_Region_ratio* ratios);
    int confirmCardDirect(CRawImage& image, libIPLayout::CAutoLayout& layout,
                          std::vector<libIPLayout::TextLineInfo>& lines);
    int judgetCardDirect(CRawImage& image, int layout);
    // Radians; -1.0 without a line that gives an angle.
    static double calCardAngle(const libIPLayout::CAutoLayout& layout, int direction);
    static void adjustRegionEdge(tagRECT& region, tagRECT text, std::vector<libIPLayout::TextLineInfo> lines, int kind);
    int selectFourEdgeLine(std::vector<LIINE_INFO>& out, const std::vector<LIINE_INFO>& in, const tagRECT& rect,
                           int direction, int maxInter, int side) const;
    // Scores into nAux1 and inter angles into nAux2; with the filter a line beyond maxInter scores 0.
    int calLineScore(std::vector<LIINE_INFO>& lines, tagRECT rect, int direction, int maxInter, int side,
                     bool filter) const;
    void filterSingleEdgeLine(std::vector<LIINE_INFO>& out, const std::vector<LIINE_INFO>& in, tagRECT minRegion,
                              float angle, int side) const;
    int filterFourEdgeLine(std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& top,
                           std::vector<LIINE_INFO>& bottom) const;
    int confirmCardCorner(std::vector<tagPOINT>& corners, LIINE_INFO left, LIINE_INFO right, LIINE_INFO top,
                          LIINE_INFO bottom, int direction, bool translate);
    int CheckPointValidEX(tagPOINT& point, const tagRECT* rect, bool useRect, int position) const;
    // Moves a point given in rect's frame into the image's.
    static int tranCoordinate(tagPOINT& point, const tagRECT& rect);
    static tagRECT expandROIRegion(tagRECT rect, int left, int right, int top, int bottom);
    // Widens a small text rectangle inside the ROI, scaling positions measured from the ROI's origin.
    static void adjustTextRegion(tagRECT& text, tagRECT roi);
    int selectLine(std::vector<LIINE_INFO>& out, tagRECT text, std::vector<LIINE_INFO>& left,
                   std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& bottom,
                   int maxDev, int direction) const;
    static int selectLeftOrRightLine(int& index, const std::vector<LIINE_INFO>& lines, tagRECT text, int direction,
                                     int maxDev);
    int selectTopOrBottomLine(int& index, const std::vector<LIINE_INFO>& lines, const LIINE_INFO& left,
                              const LIINE_INFO& right, tagRECT text, int direction, int maxDev, int side) const;

    // Older line-corner routines of the front and back, the label column of the front, the back tests and
    // measures. Corner slots top-left, top-right, bottom-left, bottom-right of the card (reversed for a card not
    // upright); label slots 0..3 line by line, 4 the label in the outer third.
    void GetLineCorners(const std::vector<tagRECT>& idBoxes, const std::vector<std::vector<tagRECT>>& lines,
                        tagRECT card, std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top,
                        std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& bottom, const int* edgeFlags,
                        tagPOINT* corners, int* cornerFlags) const;
    void GetBackLineCorners(std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& right,
                            std::vector<LIINE_INFO>& bottom, const std::vector<std::vector<tagRECT>>& lines,
                            tagRECT card, const int* edgeFlags, tagPOINT* corners, int* cornerFlags) const;
    static void FindBackTextSide(const std::vector<std::vector<tagRECT>>& lines, tagRECT& rect);
    // Mode 0 upright, 1 upside down: the first two lines start with label runs that line up.
    static int IsCardBack(const std::vector<std::vector<tagRECT>>& lines, int mode);
    int IsCardBack(const std::vector<std::vector<tagRECT>>& lines, tagRECT card, bool allowHalfTurn);
    int IsCardBackEx(const std::vector<std::vector<tagRECT>>& lines, tagRECT card, bool allowHalfTurn);
    void GetTextCorners(const std::vector<std::vector<tagRECT>>& lines, tagRECT card, tagPOINT* points,
                        int* flags) const;
    int FindSidePos(std::vector<std::vector<tagRECT>>& lines, tagRECT card, std::vector<tagRECT>& column) const;
    void JudgeTextRegionValid(const std::vector<std::vector<tagRECT>>& lines, tagRECT card,
                              std::vector<tagRECT>& blocks) const;
    // Never reads past the five label entries.
    void CalTextCornersNum(const std::vector<std::vector<tagRECT>>& lines, tagRECT card,
                           const std::vector<tagPOINT>& centres, tagPOINT* points, int* flags) const;
    static void AnalyseConnect(CRawImage& image, tagRECT window, std::vector<std::vector<tagRECT>>& lines);
    static void CalTextLineHeight(std::vector<tagRECT> boxes, int& maxHeight, int& minHeight, int& meanHeight,
                                  std::vector<int>& kept, bool refine, float factor);
    // The mean slope of the zone lines' bottoms, positive when the text rises to the right; 1 measured.
    int CalPassportAngleBaseMRZ(float& angle, const std::vector<std::vector<tagRECT>>& lines, int charWidth,
                                int charHeight);
    static int VsCheckHorValid(CRawImage& image, const std::vector<tagRECT>& boxes,
                               std::vector<std::vector<tagRECT>>& lines);

private:
    int FindCornersByRatios(CRawImage& image, int kind, const ROI_Select_Region_ratio* roi,
                            const ROI_Select_Region_ratio* minRegion, const ROI_Select_Region_ratio* maxRegion,
                            bool allowHalfTurn, bool businessCard);

public:
    // ---- members -------------------------------------------------------------------------------------------
    int m_nDirection = -1;
    int m_nBCDirect = 0;
    std::vector<tagPOINT> m_vecCorners;
    int m_nImgWidth = 0;
    int m_nImgHeight = 0;
    int m_nTextLineHeight = 0;
    int m_nTextLineWidth = 0;
    int m_nXYOffScale = 8;
    IFrameLineSource* m_lineDetector = nullptr;
    tagRECT m_rcMaxRegion{}, m_rcMinRegion{}, m_rcROI{}, m_rcImage{};
    double m_dTextAngle = 0.0;
    bool m_bExpandImg = false;
    float m_fWHRatio = 0.0f;
    bool m_bCheckRatio = true;
    int m_nCardRatioW = 0;
    int m_nCardRatioH = 0;
    CRawImage m_imgPT;
    float m_fBusCardRatio = 0.15f;

private:
    void ClearRecord() { m_pRecord->Clear(); }
    cardcrop::CCardGeometry Geometry() const;
    int ReadingDirectionProcess(CRawImage& grey, std::vector<FOUR_POINTS>& candidates, int type, bool businessCard);

    COutlineRecord m_ownRecord;
    int m_nOwnDetectLineCount = 0;
    int* m_pDetectLineCount = &m_nOwnDetectLineCount;
    COutlineRecord* m_pRecord = &m_ownRecord;
    ILayModeJudge* m_pLayMode = nullptr;
};
