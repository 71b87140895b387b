// CCloudGeneral: the still-photo multi-document cropper. It scales the photo into a work image, straightens it by
// the slant of its text, picks four boundary lines per document and rectifies each document from the
// full-resolution source. Conventions: multidoc/MultiDocConventions.h.
//
// Boundary lines: a horizontal line runs left to right (start is its left end), a vertical line top to bottom,
// and after ResetLinePoint its angle is the deviation from its axis in degrees (0..90). The first further int of
// a line (nAux1) carries the single score of the per-side search.
#pragma once

#include "cardcrop/CardConventions.h"
#include "cardcrop/CardGeometry.h"
#include "engine/QuelbyTypes.h"
#include "image/ConnectAnalyzer.h"
#include "image/RawImage.h"
#include "ipservice/AutoLayout.h"
#include "ipservice/RotateJudgeSeam.h"
#include "ipservice/SIDDLCrop.h"
#include "ipservice/TextLineInfo.h"
#include "multidoc/MultiDocSeams.h"

#include <string>
#include <utility>
#include <vector>

class CSIDDetector;
namespace libIPLayout {
class CAutoLayout;
}

class CCloudGeneral
{
public:
    CCloudGeneral() = default;
    ~CCloudGeneral() = default;
    CCloudGeneral(const CCloudGeneral&) = delete;
    CCloudGeneral& operator=(const CCloudGeneral&) = delete;

    // ---- CloudGeneral.cpp: the frame ----------------------------------------------------------------------------
    int ProcessAll(std::vector<CRawImage>& out, CRawImage& image, int type, int height, int width);
    int ProcessAllDL(CSIDDLCrop& cropper, std::vector<CRawImage>& out, CRawImage& image, int type, int height,
                     int width);
    int ProcessIDCardDL(CSIDDLCrop& cropper, std::vector<CRawImage>& out, CRawImage& image, int type, int height,
                        int width);
    int ProcessIDCardDLModel(CSIDDetector& detector, std::vector<CRawImage>& out, CRawImage& image, int type,
                             int height, int width);
    void ResetTemporary();
    int PreProcess(bool& scaled, float& scale);
    int PreProcessFrom(CRawImage& source, bool& scaled, float& scale, bool spend);
    void GetCGRatio();
    void GetGrayBinImg(CRawImage& grey, CRawImage& binary);
    int ToBigAngle(CRawImage& photo, CRawImage& result, int height, int width);
    static void ResizeUseImg(CRawImage& image);
    void GetDLPoints(tagPOINT& tl, tagPOINT& tr, tagPOINT& bl, tagPOINT& br) const;
    // The scale band of a work image of p pixels.
    static float ScaleForPixels(long long p);

    // ---- CloudGeneralIDCard.cpp: identity cards, card rectangles ----------------------------------------------
    int ProcessIDCard(std::vector<CRawImage>& out, CRawImage& image, int type, int height, int width);
    int ProcessIDCardFast(std::vector<CRawImage>& out, CRawImage& image, int type, int height, int width);
    int GetIDCardRectFast(CRawImage grey, CRawImage binary, bool& single, std::vector<tagRECT>& rects);
    void GetIDRect(std::vector<libIPLayout::TextLineInfo>& lines, CRawImage& binary);
    bool CompleteCard(const std::vector<libIPLayout::TextLineInfo>& lines, const tagRECT& found, bool stacked,
                      tagRECT& completed) const;
    bool CheckIsSingle(tagRECT block, std::vector<libIPLayout::TextLineInfo> lines, bool& stacked);
    int GetIDCardDstRcFast(std::vector<CRawImage>& out, CRawImage& grey, std::vector<tagRECT> rects, int type);
    int GetDstImgIDCard(std::vector<CRawImage>& out, CRawImage& grey, std::vector<tagRECT>& rects, int type);
    int IDCardExcluDst(std::vector<CRawImage>& images, int type);
    // Resizes every image whose width is off the output width by a factor outside 0.8..1.2 to that width.
    void RescaleToOutputWidth(std::vector<CRawImage>& images) const;

    // ---- CloudGeneralIDCardLines.cpp: boundary lines of a card rectangle --------------------------------------
    int DetectLineIDCard(tagRECT rect, CRawImage& image, float zoom, std::vector<LIINE_INFO>& top,
                         std::vector<LIINE_INFO>& bottom, std::vector<LIINE_INFO>& left,
                         std::vector<LIINE_INFO>& right);
    bool DetectSideLineSimple(CRawImage& image, tagRECT band, std::vector<LIINE_INFO>& list, float zoom, int direction,
                              int method);
    void FiltRoteLine(CRawImage& image, std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& right,
                      std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& bottom);
    void FiltRoteLineTY(CRawImage& image, std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical);
    static bool ProdCheckLine(const CRawImage& image, LIINE_INFO line, int side);
    static void FiltBigAngleLine(std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& right,
                                 std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& bottom);
    static int reCheck4LAngle(std::vector<LIINE_INFO>& list, bool horizontal);
    bool GetIDRectAndLine(tagRECT& rect, LIINE_INFO& line);
    bool CheckBotLineValid(LIINE_INFO reference, LIINE_INFO candidate) const;
    bool SelectLineIDCard(tagRECT rect, std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& right,
                          std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& bottom, std::vector<CRawImage>& out,
                          bool idSide);

    // ---- CloudGeneralValidity.cpp: four-line candidate validity ---------------------------------------------
    bool Check4LinesValidNew(FOUR_LIINES& outline, const std::vector<tagPOINT>& textPoints, bool positionTest,
                             int minCovered, int minText);
    bool SlantCheck4LinesValid(FOUR_LIINES& outline);
    bool Check4LinesValid(FOUR_LIINES& outline);
    bool CheckAngle(FOUR_POINTS corners);
    bool IsImgRectSmall(FOUR_POINTS& corners);
    static bool CheckLinePosition(const FOUR_LIINES& outline);

    // ---- CloudGeneralSkew.cpp: text skew --------------------------------------------------------------------
    int GetTextLines(CRawImage& binary, std::vector<libIPLayout::TextLineInfo>& lines);
    int CalTextAngle(std::vector<tagRECT>& boxes, bool horizontal, float& angle);
    static bool IsValidNNC(const tagRECT& a, const tagRECT& b, bool horizontal);
    static bool VsIsValidNNC(const tagRECT& a, const tagRECT& b, bool horizontal);
    static float CalAngle(const std::vector<int>& lengths, const std::vector<float>& angles);
    bool GetAngleProcess(std::vector<libIPLayout::TextLineInfo> lines);
    bool GetAngle(CRawImage& grey, CRawImage& binary);
    bool GetAngleIDCardProcess(std::vector<libIPLayout::TextLineInfo>& lines);
    bool GetAngleIDCard(CRawImage& grey, CRawImage& binary);

    // ---- CloudGeneralBack.cpp: the card back from its title and labels -------------------------------------
    using KeyList = std::vector<std::pair<OCR_RESULT, int>>;
    static void SetMap(KeyList& keys);
    int GetBackRect8Recog(std::vector<libIPLayout::TextLineInfo>& lines, CRawImage& grey, tagRECT& back);
    int GetBackRectFast(std::vector<libIPLayout::TextLineInfo>& lines, CRawImage& grey, tagRECT& back)
    {
        return GetBackRect8Recog(lines, grey, back);
    }
    int GetBackRect(std::vector<libIPLayout::TextLineInfo>& lines, tagRECT& back);

    // ---- CloudGeneralSelect.cpp: boundary-line selection ----------------------------------------------------
    int DetectSideLine(CRawImage& image, std::vector<LIINE_INFO>& vertical, std::vector<LIINE_INFO>& horizontal,
                       float scale);
    static void ResetLinePoint(std::vector<LIINE_INFO>& vertical, std::vector<LIINE_INFO>& horizontal);
    void GetProximateRect(tagRECT& textRect, std::vector<tagRECT>& kept, std::vector<tagRECT>& upBoxes,
                          std::vector<tagRECT>& downBoxes);
    int SelectLineProcess(tagRECT textRect, std::vector<tagRECT>& boxes, std::vector<LIINE_INFO>& vertical,
                          std::vector<LIINE_INFO>& horizontal, std::vector<FOUR_POINTS>& out);
    int SelectLinesNew(std::vector<LIINE_INFO>& vertical, std::vector<LIINE_INFO>& horizontal,
                       std::vector<FOUR_POINTS>& out, std::vector<tagRECT>& boxes, bool positionTest, int minCovered,
                       int minText);
    void SelectByParallelLinesEx(std::vector<LIINE_INFO>& vertical, std::vector<LIINE_INFO>& horizontal,
                                 std::vector<FOUR_LIINES>& candidates);
    int SelectBestLinesNew(std::vector<FOUR_LIINES>& candidates, std::vector<FOUR_POINTS>& out,
                           std::vector<tagRECT>& boxes, bool positionTest, int minCovered, int minText);
    void FilterLines(tagRECT textRect, std::vector<LIINE_INFO>& vertical, std::vector<LIINE_INFO>& horizontal);
    int SelectLines(tagRECT textRect, std::vector<LIINE_INFO>& vertical, std::vector<LIINE_INFO>& horizontal,
                    std::vector<FOUR_POINTS>& out, std::vector<tagRECT>& boxes);
    void SelectByParallelLines(tagRECT textRect, std::vector<LIINE_INFO>& vertical, std::vector<LIINE_INFO>& horizontal,
                               std::vector<FOUR_LIINES>& candidates);
    int SelectBestLines(std::vector<FOUR_LIINES>& candidates, std::vector<FOUR_POINTS>& out,
                        std::vector<tagRECT>& boxes);
    int SelectLinesEx(tagRECT textRect, std::vector<LIINE_INFO>& vertical, std::vector<LIINE_INFO>& horizontal,
                      std::vector<FOUR_POINTS>& out);
    static int checkCropSize(const tagRECT& rect);
    int SlantSelectLines(std::vector<LIINE_INFO>& vertical, std::vector<LIINE_INFO>& horizontal,
                         std::vector<FOUR_POINTS>& out);
    int SlantSelectBestLines(std::vector<FOUR_LIINES>& candidates, std::vector<FOUR_POINTS>& out);
    void SelectByOnePar(tagRECT textRect, std::vector<LIINE_INFO>& vertical, std::vector<LIINE_INFO>& horizontal,
                        std::vector<FOUR_LIINES>& candidates);

    static bool sort_x(const LIINE_INFO& a, const LIINE_INFO& b);
    static bool sort_y(const LIINE_INFO& a, const LIINE_INFO& b);
    static bool sort_singlescore(const LIINE_INFO& a, const LIINE_INFO& b) { return a.nAux1 > b.nAux1; }
    static bool sort_score(const FOUR_LIINES& a, const FOUR_LIINES& b) { return a.fScore > b.fScore; }
    static bool sort_rcx(const tagRECT& a, const tagRECT& b) { return a.left < b.left; }
    static bool sort_rcy(const tagRECT& a, const tagRECT& b) { return a.top < b.top; }
    static bool sort_tx(const libIPLayout::TextLineInfo& a, const libIPLayout::TextLineInfo& b)
    {
        return a.rect.left < b.rect.left;
    }
    static bool sort_block_y(const CBlockConnect& a, const CBlockConnect& b) { return a.top < b.top; }
    static bool sort_block_bottom_y(const CBlockConnect& a, const CBlockConnect& b) { return a.bottom > b.bottom; }
    static bool sort_block_size(const CBlockConnect& a, const CBlockConnect& b) { return a.count > b.count; }
    static bool sort_text_long(const std::vector<tagRECT>& a, const std::vector<tagRECT>& b)
    {
        return a.size() > b.size();
    }
    static bool sort_f_valid(float a, float b) { return a < b; }

    // ---- general documents, corner points, passports ---------------------------------------------------------
    // General documents (CloudGeneralGeneral.cpp, CloudGeneralGeneralPredict.cpp). The orientation judge's box
    // lists serve in the turned work image's frame: the upright reading's boxes lie in the judged image, the
    // upside-down reading's in its half turn, and a vertical layout is judged after a clockwise quarter turn, so
    // once the work images are turned by m_nRotate the chosen list lies on the text without mapping.
    int ProcessGeneral(std::vector<CRawImage>& out, CRawImage& image, int type, int height, int width);
    int ProcessTY(std::vector<CRawImage>& out, CRawImage& image, int type, int height, int width);
    void ReCheckImgTY(std::vector<CRawImage>& out, int type);
    int PtProcess(std::vector<CRawImage>& out, CRawImage image, std::vector<FOUR_POINTS>& corners, float scale);
    int CheckRaito();
    int CheckIsCropedRect(tagRECT textRect, std::vector<tagRECT>& boxes, int type);
    int predCropPos(CRawImage& first, CRawImage& second, int type, tagRECT& result);
    int recogOneTextLine(CRawImage& grey, libIPLayout::TextLineInfo& line, std::wstring& text);
    int ProcessEx(std::vector<CRawImage>& out, CRawImage& image, int type, int height, int width);
    int JudgeKeyWordIsValid(CRawImage& image, tagRECT& region, int type, bool flag);

    // Business-card and general corner points (CloudGeneralCorners.cpp).
    int BCProcess(CRawImage& image, int type, bool& upright, float& skew, int& x1, int& y1, int& x2, int& y2, int& x3,
                  int& y3, int& x4, int& y4);
    int HCPProcess(CRawImage& image, int type, int& x1, int& y1, int& x2, int& y2, int& x3, int& y3, int& x4, int& y4);
    int PointProcessBusinessCard(FOUR_POINTS& corners, CRawImage& image, int type, bool& upright, float& skew,
                                 int height, int width);
    int PointProcessGeneral(FOUR_POINTS& corners, CRawImage& image, int type, int height, int width);
    int PointGetDirectPoints(FOUR_POINTS& result, float scale, FOUR_POINTS& corners);
    // Moves each side of a corner set of the grey work image onto the steadiest straight edge in a band around it,
    // out over the paper to the page's border where that edge is a rule printed on the page, and takes the corners
    // where the moved sides cross (CloudGeneralRefine.cpp). False, the set as given, when fewer than minSides sides
    // meet an edge or the moved sides make no convex shape near it: no document's.
    static bool RefineCorners(const CRawImage& grey, FOUR_POINTS& corners, int minSides = 3);
    // The general corner search's last try where the boundary lines give no outline: the document taken as the
    // largest region of one side of the grey threshold inside the image, settled on its edges
    // (CloudGeneralRefine.cpp); 0 with the corner set of the grey work image, or -5.
    static int PointProcessOutline(FOUR_POINTS& corners, const CRawImage& grey);
    // Renames an outline's corners by the turn its rectified cut-out reads at, quarter or half
    // (CloudGeneralRefine.cpp).
    void UprightOutline(const CRawImage& grey, FOUR_POINTS& corners) const;
    void PointGetBCAngleVV(CRawImage& grey, CRawImage& binary, FOUR_POINTS& corners, bool& upright, float& skew);
    void GetGrayBinImgBC(CRawImage& grey, CRawImage& binary);
    int IsBlackImage(CRawImage& grey);
    static int fullImage(CRawImage& binary, libIPLayout::CAutoLayout& layout, tagRECT region, bool useRegion);

    // Passports (CloudGeneralPassport.cpp, CloudGeneralPassportMRZ.cpp). An MRZ line is its rectangle followed
    // by its character boxes, left to right.
    using MRZLines = std::vector<std::vector<tagRECT>>;
    int ProcessPassport(std::vector<CRawImage>& out, CRawImage& image, int type, int height, int width);
    int ProcessPassportEx(std::vector<CRawImage>& out, CRawImage& image, int type, int height, int width);
    int GetPassPortRectByMRZ(CRawImage& binary, tagRECT& page, MRZLines& mrz);
    static int AutoLayoutEx(CRawImage binary, libIPLayout::CAutoLayout& layout);
    static int GetPassportMRZ(MRZLines& mrz, libIPLayout::CAutoLayout& layout, CRawImage& binary);
    static void GetMRZNEW(MRZLines& mrz, libIPLayout::CAutoLayout& layout, CRawImage& binary);
    static void FiltCCNByValid(std::vector<tagRECT>& boxes);
    int CalPassportRegionByMRZ(tagRECT& page, MRZLines& mrz, libIPLayout::CAutoLayout& layout);
    static int CalMRZElem(const MRZLines& mrz, int& maxHeight, int& maxWidth, int& meanWidth, int& meanHeight);
    int CheckIsTopMRZ(bool& result, tagRECT mrzLine, libIPLayout::CAutoLayout& layout);
    int GetMRZRectAndLine(tagRECT& rect, LIINE_INFO& line, const MRZLines& mrz);
    int DetectLinePassport(tagRECT& page, int mrzCount, CRawImage& grey, float zoom, std::vector<LIINE_INFO>& left,
                           std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& top,
                           std::vector<LIINE_INFO>& bottom);
    int SelectLinePassPort(tagRECT page, const MRZLines& mrz, std::vector<LIINE_INFO>& left,
                           std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& top,
                           std::vector<LIINE_INFO>& bottom, std::vector<FOUR_POINTS>& corners, bool& fourLines);
    int PtPassPort(std::vector<CRawImage>& out, CRawImage image, std::vector<FOUR_POINTS>& corners);
    void ReCheckImg(std::vector<CRawImage>& out);

    // The upright judge of the orientation steps; none is the card cropper's character judge.
    IPRotateJudgeMaker m_makeJudge;

    // ---- licences, Japanese licences, utilities ----------------------------------------------------------------
    // A text line of the licence skew search: character boxes left to right.
    using CharLine = std::vector<tagRECT>;

    // CloudGeneralUtil.cpp: layout and line-list utilities.
    bool AutoLayout(CRawImage image, std::vector<tagRECT>& boxes);
    bool AutoLayout(CRawImage image, libIPLayout::CAutoLayout& layout, std::vector<tagRECT>& boxes, tagRECT& textRect,
                    tagRECT& longestLine, tagRECT& extent);
    static int GetOutOfRect(tagRECT& out, std::vector<tagRECT> rects);
    bool CalcAllLineRect(std::vector<LIINE_INFO>& first, std::vector<LIINE_INFO>& second, tagRECT& extent);
    void FilterLinesByLength(std::vector<LIINE_INFO>& first, std::vector<LIINE_INFO>& second);
    void AddLines(std::vector<LIINE_INFO>& vertical, std::vector<LIINE_INFO>& horizontal);
    bool CheckIsSingleEx();

    // CloudGeneralLicence.cpp, CloudGeneralLicenceCut.cpp: the driving- and vehicle-licence paths.
    int ProcessDrivingLicense(std::vector<CRawImage>& out, CRawImage& image, int type, int height, int width);
    int ProcessVehicleLicense(std::vector<CRawImage>& out, CRawImage& image, int type, int height, int width);
    int ProcessDLCardFast(std::vector<CRawImage>& out, CRawImage& image, int type, int height, int width);
    int ProcessVLCardFast(std::vector<CRawImage>& out, CRawImage& image, int type, int height, int width);
    void GetGrayBinImgDV(CRawImage& grey, CRawImage& binary);
    int GetAngleDVCard(const CRawImage& grey, const CRawImage& binary);
    void GetValidHorTextLine(const CRawImage& grey, std::vector<tagRECT> candidates, std::vector<CharLine>& lines,
                             bool& horizontal);
    static void GetHorText(std::vector<tagRECT> candidates, std::vector<CharLine>& lines);
    static bool JudgeIsValidNNC(const tagRECT& a, const tagRECT& b, bool horizontal);
    static bool CalDVCardAngle(std::vector<CharLine> lines, bool horizontal, float& angle);
    int GetDLCardRectFast(CRawImage grey, CRawImage binary, bool& single, std::vector<tagRECT>& rects);
    int GetVLCardRectFast(CRawImage grey, CRawImage binary, bool& single, std::vector<tagRECT>& rects);
    int GetDVCardDstRcFast(std::vector<CRawImage>& out, CRawImage& grey, std::vector<tagRECT> rects, int type);
    int GetDstImgDVCard(std::vector<CRawImage>& out, CRawImage& grey, std::vector<tagRECT>& rects, int type);
    bool SelectLineDVCard(tagRECT rect, std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& right,
                          std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& bottom, std::vector<CRawImage>& out,
                          bool title);

    // CloudGeneralLicenceTitle.cpp, CloudGeneralLicenceCut.cpp: licence titles and back pages.
    bool GetDLCardNameRect(CRawImage& grey, CRawImage& binary, tagRECT U, tagRECT& first, tagRECT& second, bool single);
    void FilterKeyWordsForDL(KeyList& keys, int n, bool& two);
    bool GetCardNameRect(std::vector<libIPLayout::TextLineInfo>& lines, CRawImage& grey, CRawImage& binary, tagRECT U,
                         tagRECT& front);
    void FilterKeyWords(KeyList& keys, int n);
    bool GetVLCardBackRectFast(CRawImage& grey, CRawImage& binary, tagRECT U, tagRECT front, tagRECT& back,
                               std::vector<libIPLayout::TextLineInfo>& lines, bool frontFound);
    bool GetVLCardBackRectFast(std::vector<libIPLayout::TextLineInfo>& lines, CRawImage& grey, CRawImage& binary,
                               tagRECT& back);
    bool GetDVCardBackRect(CRawImage& grey, tagRECT front, tagRECT& back);
    bool Check4LinesValidNewForDV(FOUR_LIINES& q, bool checkOrder, int minPercent, float target);

    // CloudGeneralLicenceAux.cpp: licence crop by the auto-crop and text-region operations.
    int CropVLCardByAutoCrop(unsigned char** rows, int width, int height, int bits, int type,
                             std::vector<CRawImage>& out);
    int JudgeTextDirect(unsigned char* data, int width, int height, int bits, int mode, int& direction);
    static bool IsBlackImageEx(CRawImage& image);
    void GetProximateRectForDV(tagRECT& region, std::vector<tagRECT>& kept, std::vector<tagRECT>& first,
                               std::vector<tagRECT>& second);
    bool CalVLTextLineRegion(CRawImage& image, std::vector<tagRECT>& boxes, tagRECT& region, bool horizontal);
    int SelectLineProcessForDV(tagRECT cardRect, std::vector<tagRECT> boxes, std::vector<LIINE_INFO>& vertical,
                               std::vector<LIINE_INFO>& horizontal, std::vector<FOUR_POINTS>& out);
    // The pre-scale of the auto-crop licence crop for a document type and pixel count.
    static float PreScale(int type, long long pixels);

    // The auto-crop's estimate of a vehicle licence's back page; none estimates nothing.
    ICGBackEstimator* m_pBackEstimator = nullptr;

    // CloudGeneralJapan.cpp, CloudGeneralJapanBorders.cpp, CloudGeneralJapanPath.cpp: the Japanese licence card.
    int GetJapDriveAngle(CRawImage& grey, CRawImage& binary, float& angle);
    static int GetValidCc(CRawImage& binary, std::vector<tagRECT>& blobs);
    static int GetNearRectCount(const LIINE_INFO& line, const std::vector<tagRECT>& blobs, int side,
                                std::vector<tagRECT>& found);
    static int CalcLineAngle(LIINE_INFO& line);
    static int CalcParallelLinesDist(LIINE_INFO a, LIINE_INFO b, int maxAngle);
    int FindJapDriveFourCross(std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical, CRawImage& binary,
                              std::vector<FOUR_POINTS>& corners);
    int SelectLineProcessForJPDL(tagRECT textRect, std::vector<tagRECT>& boxes, std::vector<LIINE_INFO>& vertical,
                                 std::vector<LIINE_INFO>& horizontal, std::vector<FOUR_POINTS>& out);
    int SelectLinesJPDL(std::vector<LIINE_INFO>& vertical, std::vector<LIINE_INFO>& horizontal,
                        std::vector<FOUR_POINTS>& out, tagRECT cardRect, std::vector<tagRECT>& boxes, bool positionTest,
                        int minCovered, int minText);
    int ProcessJaPanVehicleLicense(std::vector<CRawImage>& out, CRawImage& image, int type, int height, int width);
    int ProcessJPDLTY(std::vector<CRawImage>& out, CRawImage& image, int type, int height, int width);
    int ProcessJPDLCardFast(std::vector<CRawImage>& out, CRawImage& image, int type, int height, int width);
    int GetJPDLCardRectFast(CRawImage grey, CRawImage binary, bool& single, std::vector<tagRECT>& rects);
    bool GetJPDLCardNameRect(CRawImage& grey, CRawImage& binary, tagRECT U, tagRECT& first, tagRECT& second,
                             bool single);
    int GetJPDLCardDstRcFast(std::vector<CRawImage>& out, CRawImage& grey, std::vector<tagRECT> rects, int type);
    int GetDstImgJPDLCard(std::vector<CRawImage>& out, CRawImage& grey, std::vector<tagRECT>& rects, int type);
    bool SelectLineJPDLCard(tagRECT rect, std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& right,
                            std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& bottom, std::vector<CRawImage>& out,
                            bool title);
    int SelectBestLinesJPDL(std::vector<FOUR_LIINES>& candidates, std::vector<FOUR_POINTS>& out, tagRECT cardRect,
                            std::vector<tagRECT>& boxes, bool positionTest, int minCovered, int minText);

    // The corner geometry over the work image.
    cardcrop::CCardGeometry Geometry() const;

    std::vector<tagRECT> m_vecKeyRects;
    CRawImage m_imgWork;
    CRawImage m_imgSource;
    int m_nWorkWidth = 0;
    int m_nWorkHeight = 0;
    int m_nDstWidth = 0;
    int m_nDstHeight = 0;
    float m_fDstRatio = 0.0f;
    bool m_bDstRatio = false;
    int m_nRotate = 0;
    float m_fAngle = 0.0f;
    bool m_bMRZFound = false;
    bool m_bPointDone = false;
    float m_fScale = 1.0f;
    int m_nBackLimitY = 0;
    bool m_bBigAngle = false;
    bool m_bMRZTop = false;
    bool m_bDeskewed = false;
    float m_fCharHeight = 10.0f;
    tagPOINT m_ptModel[4] = {};

    // The service's frame-line detectors, and its orientation judge, real-time search and side check
    // (MultiDocSeams.h); none finds, turns and confirms nothing.
    ICGLineSource* m_pLineSource = nullptr;
    ICGServices* m_pServices = nullptr;

private:
    // The general and corner paths up to their corner set (CloudGeneralCorners.cpp).
    int PointProcess(FOUR_POINTS& corners, CRawImage& image, bool businessCard, bool& upright, float& skew, int height,
                     int width);
    // The general corner search again on the turned work images levelled by their text skew, for a document whose
    // sides the level search cannot take (they lean by more than its ten degrees): 0 with the corner set found on
    // the levelled images mapped back into the work images, or -5.
    int PointProcessLevelled(FOUR_POINTS& corners, const CRawImage& grey, const CRawImage& binary);
    IPRotateJudgeMaker Judges() const;
    // Steps shared by the general, slanted and passport paths: the size test, the input copied into the source
    // and work images, the output size, no turn yet and the pre-scale; 0, -1 or -2.
    int StartPath(std::vector<CRawImage>& out, CRawImage& image, int height, int width, float& scale);
    // A corner set clamped to an image of the given last column and row.
    static void ClampCorners(FOUR_POINTS& c, int maxX, int maxY);

    bool CheckSkeleton(FOUR_LIINES& outline, float sideLimit, float ratioTolerance, bool positionTest,
                       bool landscapeOnly, FOUR_POINTS& corners);
};
