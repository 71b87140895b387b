// CQZLineDetector: the straight border lines of a card (identity card, driving licence, business card, passport
// page, general document) in a grey image, turned into side lines and corners. It runs the LSD, Edge Drawing and
// RNFA segment detectors and the connection-list line finder, and adds what they lack for cards: a working scale,
// search bands around the four sides of a region, joining of broken segments, orientation filters, one line per
// side, completion of a missing side and validity tests on the quadrilateral found.
//
// Conventions of every operation (callers that assume others convert at their call):
// - Sides: four lists, four found flags and four-line arrays run left, top, right, bottom. RegionEdgeFlag numbers
//   the sides 1 left, 2 right, 3 top, 4 bottom.
// - Two-list arguments are horizontal first, vertical second, except RTqzDetectCardLineBaseRNFALines (vertical
//   first).
// - Corner arrays (four pairs x, y) run top-left, top-right, bottom-right, bottom-left.
// - nAngle: directed 0..359 degrees counter-clockwise with the y axis up from the LSD and Edge Drawing paths (the
//   direction from ptStart to ptEnd, see CheckLineAngle); undirected 0..180 with 90 vertical from the RNFA path.
//   qzgetAngle gives the inclination in (-90, 90], positive when the segment rises to the right on the screen.
// - nLength: qzgetDistance(ptStart, ptEnd), truncated, where an operation sets it; 0 where it does not (the LSD
//   lists of qzlsdFrameLine and the frame-line choices); LinkHorLine and LinkVerLine store the squared length.
// - Horizontal LSD lines have x1 <= x2, vertical ones y1 <= y2.
// - Bands: the right and bottom of every band are clamped to w - 1 and h - 1; bands are cut as exclusive
//   rectangles (right and bottom not included) and an empty band gives no line.
// - Row-pointer entries answer 0 (or an empty result) for null rows or sizes below 1.
// - The RNFA operations turn a 24-bit caller image grey in place.
// - Each detector keeps its own settings and results; nothing is shared between detector objects.
#pragma once

#include "image/RawImage.h"
#include "ipservice/LiineInfo.h"

#include <vector>

enum RegionEdgeFlag {
    REGION_EDGE_LEFT = 1,
    REGION_EDGE_RIGHT = 2,
    REGION_EDGE_TOP = 3,
    REGION_EDGE_BOTTOM = 4,
};

// One side's search by the business-card region finder: indexes into the list searched, -1 for none.
struct SIDE_INFO
{
    int nOuter = -1;    // last candidate before the first perpendicular line reaches past one
    int nSupport1 = -1; // perpendicular line supporting nBest near its start
    int nSupport2 = -1; // perpendicular line supporting nBest near its end
    int nBest = -1;     // best candidate with exactly one support, by score
    int nChosen = -1;   // candidate with two supports chosen by the end-gap rule
};

class CQZLineDetector
{
public:
    CQZLineDetector() = default;
    ~CQZLineDetector() = default;

    // Set-up and results (QZLineDetector.cpp).
    void qzsetMinRegionInfo(int minWidth, int minHeight, double ratio);
    // 0 (nothing changed) for a divisor below 1, else 1.
    int setXY_offScale(int divisor);
    // Working scale from the width alone: below 800 px 1.0, then 0.4, 0.3, 0.25, 0.2 per 400 px, 2400 and up 0.1.
    float CalScale(int height, int width);
    // Side inclinations of the last corner search; returns m_nAngleState.
    int qzgetLineAngle(float& left, float& top, float& right, float& bottom);
    void qzGetFrameLine(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver);

    // Geometry (QZLineDetector.cpp).
    int qzgetDistance(const tagPOINT& a, const tagPOINT& b);
    // Crossing of the lines p1-p2 and p3-p4; (-1, -1) when parallel or beyond the int range.
    tagPOINT qzgetCrossPoint(tagPOINT p1, tagPOINT p2, tagPOINT p3, tagPOINT p4);
    int qzgetDistancePoint2Line(tagPOINT& p1, tagPOINT& p2, tagPOINT& p);
    double qzgetAngle(tagPOINT p1, tagPOINT p2);
    void CheckLineAngle(std::vector<LIINE_INFO>& lines);
    static bool sort_hor_line(const LIINE_INFO& a, const LIINE_INFO& b) { return a.ptStart.y < b.ptStart.y; }
    static bool sort_ver_line(const LIINE_INFO& a, const LIINE_INFO& b) { return a.ptStart.x < b.ptStart.x; }

    // Grey levels (QZLineDetector.cpp).
    // Resize into caller rows of int(w * sx) x int(h * sy), 11-bit fixed-point weights; 1, or 0 for null rows,
    // sizes below 1 or factors not above 0.
    int qzzoomGrayImg(unsigned char** src, int w, int h, unsigned char** dst, double sx, double sy, bool bilinear);
    // Pixel plus signed Sobel response in place: mode 0 horizontal edges, 1 vertical edges, else nothing.
    void qzGrayEnhance(unsigned char** rows, int w, int h, int mode);
    void enhance_gray(CRawImage src, CRawImage& dst);
    void enhance_grayEx(unsigned char** rows, int w, int h);
    void AddProcess(const CRawImage& src, CRawImage& dst);

    // Bands (QZLineDetector.cpp).
    // Strip between inner and outer for one side; 1, or 0 with out cleared for another side.
    int GetEdgeSelectRegion(tagRECT& out, tagRECT inner, tagRECT outer, RegionEdgeFlag side);
    // Band around one side of region: 1/divisor outward and along, 1/(divisor - 2) inward. 0 with out untouched
    // for an empty or oversized region, an empty image or a divisor below 3; 0 with out cleared for another side.
    int qzSetHandleRegion(tagRECT& out, const tagRECT& region, int width, int height, int divisor, int side);

    // LSD lines (QZLineDetectorLSD.cpp).
    int qzdetectLineBasedLsd(unsigned char** rows, int w, int h, std::vector<LIINE_INFO>& hor,
                             std::vector<LIINE_INFO>& ver);
    int qzdetectLineBasedLsd4CG(unsigned char** rows, int w, int h, std::vector<LIINE_INFO>& hor,
                                std::vector<LIINE_INFO>& ver);
    int qzlsdFrameLine(unsigned char** rows, int w, int h, double scale, std::vector<LIINE_INFO>& hor,
                       std::vector<LIINE_INFO>& ver);
    void qzlsdFrameLineForCG(unsigned char** rows, int w, int h, double scale, std::vector<LIINE_INFO>& hor,
                             std::vector<LIINE_INFO>& ver);
    bool qzDetectCardLineBaseLSDSingleEdge(CRawImage& image, tagRECT inner, tagRECT outer, double scale,
                                           std::vector<LIINE_INFO>& out, RegionEdgeFlag side);
    int qzDetectCardLineBaseLSDFourEdge(CRawImage& image, tagRECT region, tagRECT inner, tagRECT outer, double scale,
                                        std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top,
                                        std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& bottom, int* found,
                                        bool allRequired);
    bool VsqzDetectCardLineBaseLSDSingleEdge(CRawImage& image, std::vector<LIINE_INFO>& out, RegionEdgeFlag side);
    int qzmergeHorLineXY(std::vector<LIINE_INFO>& lines);
    int qzmergeVerLineXY(std::vector<LIINE_INFO>& lines);
    int qzmergeHorLine(std::vector<LIINE_INFO>& lines);
    int qzmergeVerLine(std::vector<LIINE_INFO>& lines);
    int LinkHorLine(std::vector<LIINE_INFO>& lines);
    int LinkVerLine(std::vector<LIINE_INFO>& lines);

    // Edge Drawing lines (QZLineDetectorED.cpp).
    int qzDetectLinesBaseED4ID(CRawImage& image, double scale, int gradThreshold, int minChain,
                               std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver);
    int qzDetectLinesBaseEDNew(CRawImage& image, double scale, int gradThreshold, int minChain,
                               std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver);
    bool qzDetectSingleEdgeBaseED(CRawImage& image, tagRECT rect, double scale, int gradThreshold, int minChain,
                                  std::vector<LIINE_INFO>& out, bool horizontal);
    void qzMergeLineWithAngle(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver, bool horizontal);
    bool qzIsMerge(LIINE_INFO& a, LIINE_INFO& b, bool horizontal);
    void qzMergeTwoLine(LIINE_INFO& a, LIINE_INFO& b, bool horizontal);
    int qzDetectCardLineBaseED(CRawImage& image, tagRECT region, tagRECT inner, tagRECT outer, double scale,
                               std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top,
                               std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& bottom, int* found);
    int qzDetectCardLineBaseED(unsigned char** rows, int w, int h, tagRECT region, double scale,
                               std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top,
                               std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& bottom, int* found);

    // RNFA lines (QZLineDetectorRNFA.cpp).
    int RTqzDetectCardLineBaseRNFALines(CRawImage& image, std::vector<LIINE_INFO>& ver, std::vector<LIINE_INFO>& hor);
    int qzDetectCardLineBaseRNFALines(CRawImage& image, tagRECT region, std::vector<LIINE_INFO>& left,
                                      std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& right,
                                      std::vector<LIINE_INFO>& bottom, int* found);
    bool FilterCardLineAngle(std::vector<LIINE_INFO>& lines);
    bool RTFilterCardLineAngle(std::vector<LIINE_INFO>& lines, int tolerance, std::vector<LIINE_INFO>& ver,
                               std::vector<LIINE_INFO>& hor);
    bool qzSelectCardLine(std::vector<LIINE_INFO> lines, std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top,
                          std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& bottom, tagRECT leftBand,
                          tagRECT topBand, tagRECT rightBand, tagRECT bottomBand);
    bool isRegion2(LIINE_INFO line, tagRECT band, int side);

    // Identity-card and driving-licence frames (QZLineDetectorFrame.cpp). The frame-line operations answer 1 when
    // four corners were found and accepted; found flags are -1 on entry, 1 for a side found.
    int qzdetectFrameLine3(unsigned char** rows, int w, int h, tagRECT region, double scale, int nDivisor, int* found,
                           LIINE_INFO* lines, int (*corners)[2]);
    int qzdetectFrameLineDrivingLicense(unsigned char** rows, int w, int h, tagRECT region, double scale, int nDivisor,
                                        int* found, LIINE_INFO* lines, int (*corners)[2]);
    // Side indexes into ver (left, right) and hor (top, bottom), -1 for a missing side.
    int qzfindFramelineCorners(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver, int w, int h, int left,
                               int right, int top, int bottom, int nDivisor, int (*corners)[2]);
    int qzdrivingLicenseFindLineCorners(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver, int w, int h,
                                        int left, int right, int top, int bottom, int nDivisor, int (*corners)[2]);
    void qzMergeLine(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver, bool horizontal);
    int qzdetectIDCardLine(unsigned char** rows, int w, int h, tagRECT region, double scale,
                           std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& right,
                           std::vector<LIINE_INFO>& bottom, int* found);
    // index receives top, bottom, left, right; returns 0.
    int qzfindFourLine(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver, int, int, int* index);

    // Business cards (QZLineDetectorBusiness.cpp).
    int qzdetectFrameLineBusinessCard(unsigned char** rows, int w, int h, tagRECT region, double scale, int nDivisor,
                                      int* found, LIINE_INFO* lines, int (*corners)[2]);
    int qzbusinessCardFindLineCorners(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver, int w, int h,
                                      int left, int right, int top, int bottom, int nDivisor, int (*corners)[2]);
    void qzBusinessCardMergeLine(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver, bool horizontal, int gap);
    void qzBusinessCardMergeLineEx(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver, bool horizontal,
                                   int gap);
    int qzdetectFrameLineBusinessCardEx(CRawImage& image, tagRECT region, double scale, tagRECT& result);
    void qzGetBusinessCardRegion(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver, int margin, tagRECT& rect);
    // With one or no chosen side, each side takes its nChosen or else its nBest line and gives that line's middle
    // coordinate; a side with neither takes the extreme end of the lines of its two neighbouring sides (smallest x1
    // for the left, largest x2 for the right, smallest y1 for the top, largest y2 for the bottom), and keeps the
    // caller's edge when no neighbour has a line. A support of -1 is never read: when one of two compared supports
    // is -1 the other is used, when both are, the side's nBest, else the caller's edge.
    void qzGetRegionBySideInfo(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver, SIDE_INFO& left,
                               SIDE_INFO& top, SIDE_INFO& right, SIDE_INFO& bottom, int margin, tagRECT& rect);
    void qzBusinessCardPostProcess(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver, int left, int top,
                                   int right, int bottom, int margin, tagRECT& rect);

    std::vector<LIINE_INFO> m_vecHorLines;
    std::vector<LIINE_INFO> m_vecVerLines;
    int m_nMinHeight = 0;
    int m_nMinWidth = 0;
    double m_dRatio = 1.0;
    double m_dScale = 1.0;
    tagRECT m_rcROI;
    double m_dMaxTilt = 5.0;
    double m_dLeftAngle = 0.0;
    double m_dTopAngle = 0.0;
    double m_dRightAngle = 0.0;
    double m_dBottomAngle = 0.0;
    int m_nAngleState = 0;
    int m_nXYOffScale = 8;

private:
    // Shared steps of the frame-line searches (QZLineDetectorFrame.cpp).
    bool AcceptCorners(const tagPOINT& tl, const tagPOINT& tr, const tagPOINT& bl, const tagPOINT& br, int nDivisor,
                       bool sizeTests);
    bool StoreAndTestTilt(const tagPOINT& tl, const tagPOINT& tr, const tagPOINT& bl, const tagPOINT& br);
    bool PositionInRegion(const tagPOINT& tl, const tagPOINT& tr, const tagPOINT& bl, const tagPOINT& br,
                          int nDivisor) const;
    bool SideTiltOk(const LIINE_INFO& line, bool vertical);
    int FrameSearch(unsigned char** rows, int w, int h, tagRECT region, double scale, int nDivisor, int* found,
                    LIINE_INFO* lines, bool licence);
    // One business-card side: the joined band lines nearest to the expected side (QZLineDetectorBusiness.cpp).
    int BusinessSide(CRawImage& grey, const tagRECT& region, int nDivisor, int side, int refY1, int refY2,
                     LIINE_INFO& line);
};

namespace ipservice {

// A w x h 8-bit image at 300 dpi from rows of w bytes; false (image empty) for null rows or sizes below 1.
bool GreyFromRows(unsigned char* const* rows, int w, int h, CRawImage& image);
// The side band of the frame-line searches: region side +- size / divisor, clamped to 0 and w - 1, h - 1.
tagRECT FrameBand(const tagRECT& region, int w, int h, int divisor, int side);

} // namespace ipservice
