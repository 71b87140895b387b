// ExclusiveCard: confirms that a rectified card shows the side its caller expects by recognising a few characters
// in a fixed part of it and comparing them with a key set. Side 4 is the identity card's front (the citizen
// number and its label), side 5 its back (the issuing-authority and validity labels); a separate entry confirms a
// vehicle licence by its title and date label.
//
// Result codes: 1 confirmed, 0 not confirmed, -1 no or empty image (also a still image taller than wide, or a
// corner list with fewer than four corners), -2 a corner direction other than 0 or 2, -3 the crop failed, -4 too
// few character components, -5 nothing recognised, -6 nothing to judge or a side other than 4 and 5, -9 the
// number line is not level.
//
// Recognition goes through the service's shared recogniser, which stays set to sub type 18 (or 17 after the
// licence check).
#pragma once

#include "image/RawImage.h"
#include "ipservice/IPRecog.h"

#include <map>
#include <memory>
#include <vector>

class ExclusiveCard
{
public:
    explicit ExclusiveCard(tagRECT* cropRect);
    ~ExclusiveCard();
    ExclusiveCard(const ExclusiveCard&) = delete;
    ExclusiveCard& operator=(const ExclusiveCard&) = delete;

    // Entries.
    int process(CRawImage image, int const& side);
    int RTprocess(CRawImage image, int const& side);
    int VsProcess(CRawImage& image, int side, std::vector<tagRECT> boxes);
    int process(CRawImage* image, int direction, std::vector<tagPOINT> const& corners, int const& side);
    int RTDrivingProcess(CRawImage image);
    int ProcessEx(CRawImage image, tagRECT rect, const wchar_t* keys, int keyCount, int minMatch, int subType);

    // Decisions.
    int Exclusive(int mode);
    int MatchChar(std::map<wchar_t, int>& keys);
    int ExclusiveObverseSide(std::map<wchar_t, int> const& keys, int mode);
    int ExclusiveReverseSide(std::map<wchar_t, int> const& keys, int mode);
    static int ExclusiveEx(std::vector<OCR_RESULT>& results, const wchar_t* keys, int keyCount, int minMatch);

    // Steps.
    int init(CRawImage* image, int direction, std::vector<tagPOINT> const& corners, int side);
    int RotateImg();
    int CropImg();
    void CalCropRegion();
    void ExpandNumberRegion();
    void CropImgEx();
    void RTCropImg();
    int ConnectAnalyse();
    bool RecogChar();
    void RecognizeEx(CRawImage& grey, const std::vector<tagRECT>& boxes, std::vector<OCR_RESULT>& results);
    int RTCheckSlant();
    int RTCheckNumSlant();
    static int RTCheckCharSlant(CRawImage image);
    static void MergeCCN(std::vector<tagRECT>& boxes);
    static bool IsCropRegionEmpty(const tagRECT* rect);

    static bool compareRecgLeft(const tagRECT& a, const tagRECT& b) { return a.left < b.left; }
    static bool sort_right(const tagRECT& a, const tagRECT& b) { return a.right > b.right; }
    static bool sort_x(const tagRECT& a, const tagRECT& b) { return a.left > b.left; }

    CRawImage* m_pImage = nullptr;
    int m_nDirect = -1;
    std::vector<tagPOINT> m_vecCorner;
    int m_nSide = -1;
    std::unique_ptr<tagRECT> m_pWorkRect;
    std::unique_ptr<tagRECT> m_pCropRect;
    std::vector<tagRECT> m_vecCharRect;
    std::vector<OCR_RESULT> m_vecOcrResult;
    CIPRecog m_recog;
};
