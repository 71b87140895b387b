// CloudPTIDCard: cuts the identity card (or its front and back) out of a still photo and rectifies it to the
// caller's size. The text-based auto-crop locates the card regions; around each region the four straight edges
// are sought, crossed into corners and the card warped upright; a region without usable edges is cut out and
// turned instead. The first result must show a card side by its key characters.
//
// Directions here: 0 upright, 1 the card's top faces the image's right side, 2 upside down, 3 the top faces the
// left side. Edges: 1 left, 2 right, 3 top, 4 bottom. Edge lines come through an IFrameLineSource
// (SetLineSource); without one no edge is found and every region takes the cut-and-turn route.
#pragma once

#include "cardcrop/FrameLineSource.h"
#include "cardcrop/LayModeJudge.h"
#include "image/RawImage.h"
#include "ipservice/LiineInfo.h"

#include <memory>
#include <vector>

class CAutoCrop;

enum IDCardSide : int { kIDCardFront = 0, kIDCardBack = 1 };

struct IDCardInfo
{
    tagRECT rect{};
    float angle = 0.0f;
    int direct = 0;
    bool horText = true;
    int side = kIDCardFront;
};

class CloudPTIDCard
{
public:
    CloudPTIDCard();
    explicit CloudPTIDCard(CRawImage* image);
    ~CloudPTIDCard();
    CloudPTIDCard(const CloudPTIDCard&) = delete;
    CloudPTIDCard& operator=(const CloudPTIDCard&) = delete;

    void SetLineSource(IFrameLineSource* source);
    void SetLayModeJudge(ILayModeJudge* judge) { m_pLayMode = judge; }

    // Types 0, 2 and 3; true when at least one card was rectified or cut and the first shows a card side. The
    // image given is worked on in place.
    bool Process(int type, CRawImage* image, int outHeight, int outWidth);
    // out := the result images, front first; their number.
    int GetPTResult(std::vector<CRawImage>& out);
    // 0 for a null or empty image, else 1.
    int Init(CRawImage* image);

    // Steps. FindCorners: 0, or -1 (scaling or auto-crop failed), -5 (no region or more than two), -13 (no card).
    int FindCorners();
    bool ImageScale(CRawImage& out);
    int GetAutoCropResult(CRawImage& image);
    int GetCardSide();
    // Auto-crop direction code to this class's direction; an undecided region is judged on m_imgWork.
    int CardDirectTran(int code, bool flag);
    // 1 when a result was appended.
    int ObverseSideFindCorners(CRawImage* image);
    int BackSidePTFindCorners(CRawImage* image) { return ObverseSideFindCorners(image); }
    // 0, or -2 no edge lines, -3 bad band, -4 corners failed, -6 no grey image, -7 no usable edge, -12 warp failed.
    int ObverseSideFindCornersProcess(CRawImage* image);
    static bool ImageGray(CRawImage& source, CRawImage& grey, int mode);
    bool SetMinMaxROIRegion(tagRECT rect, int side, int direct);
    // 0, -7 when a list is empty, -1 when a line cannot be chosen.
    int SelectFourEdgeLine(std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& right,
                           std::vector<LIINE_INFO>& bottom);
    static bool SelectSingleLine(std::vector<LIINE_INFO>& lines, const IDCardInfo& info, int edge);
    // 0 accepted, 1 rejected: the edges must enclose the number line where the direction puts it.
    int FilterSingleLine(const LIINE_INFO& left, const LIINE_INFO& top, const LIINE_INFO& right,
                         const LIINE_INFO& bottom);
    // 0, -1 for a null or empty image, -128 when the padding failed.
    int ConfirmCorners(CRawImage* image, std::vector<tagPOINT>& corners, bool& expanded, const LIINE_INFO& left,
                       const LIINE_INFO& top, const LIINE_INFO& right, const LIINE_INFO& bottom);
    bool isExpandImg(tagRECT& margins, tagPOINT TL, tagPOINT TR, tagPOINT BL, tagPOINT BR) const;
    static bool ExpandImg(CRawImage& image, const tagRECT& margins);
    static void ReCalCrossPointPos(tagPOINT& TL, tagPOINT& TR, tagPOINT& BL, tagPOINT& BR, const tagRECT& margins);
    // The region cut out, turned upright, deskewed and scaled to the output size; 0 when that failed.
    int ImgCropAndRotate(CRawImage* image);
    int ImgResize(CRawImage* image);
    static bool RcIsEmpty(const tagRECT& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }
    static bool reSort_line_score(const LIINE_INFO& a, const LIINE_INFO& b) { return a.nAux1 > b.nAux1; }

    CRawImage* m_pSrcImg = nullptr;
    CRawImage m_imgWork;
    int m_nSrcWidth = 0;
    int m_nSrcHeight = 0;
    bool m_bBackFound = false;
    int m_nSide = 0;
    int m_nOutWidth = 0;
    int m_nOutHeight = 0;
    std::vector<CRawImage> m_vecResult;
    tagRECT m_rcInnerROI{};
    tagRECT m_rcOuterROI{};
    IDCardInfo m_cardInfo;
    std::unique_ptr<CAutoCrop> m_pAutoCrop;
    IFrameLineSource* m_lineDetector = nullptr;
    std::vector<tagRECT> m_vecRegion;
    std::vector<int> m_vecDirect;
    std::vector<float> m_vecAngle;
    tagRECT m_rcIDRegion{};
    int m_nRegionCount = 0;
    bool m_bHorText = false;
    float m_fScale = 1.0f;

private:
    ILayModeJudge* m_pLayMode = nullptr;
};
