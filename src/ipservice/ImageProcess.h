// CImageProcess: the image-analysis service behind the flat "IP" functions (ipservice/IPExports.h). One
// process-wide object, m_gImageProcess, keeps the settings, the frame handed in by the camera path and the results
// of the last confirmation, corner search and crop between calls. Every object carries its own frame-to-frame
// state (the miss counter of the confirmations, the blur history of the corner searches, the crop counter): the
// global object keeps it across calls, an object another subsystem builds on its stack starts clean.
//
// The members are grouped by the file that defines them: ImageProcess.cpp (settings, loading, mappings, region
// ratios), ImageProcessDrivers.cpp (confirmations, corner searches, crops) and ImageProcessMeasure.cpp (sharpness,
// binarisation score, skew, glare spot, text direction).
#pragma once

#include "controller/StdStr.h"
#include "image/RawImage.h"
#include "ipservice/LiineInfo.h"
#include "ipservice/SIDDLCrop.h"

#include <vector>

namespace libIPLayout {
class CAutoLayout;
}

// The text-direction judge the service hands its prepared images to: direction 0 upright, 1 a quarter turn,
// 2 upside down, 3 both; false when it cannot judge. The orientation judges implement it.
class IIPDirectionJudge
{
public:
    virtual ~IIPDirectionJudge() = default;
    virtual bool CheckDirect(CRawImage& grey, CRawImage& binary, int subType, int& direction) = 0;
};

// The layout step of the inverse-text test: the number of characters on text lines with more than two character
// boxes of a 1-bit image, or -1 when the image could not be laid out. Without one the service lays the image out
// with libIPLayout::CAutoLayout itself.
class IIPLayoutCounter
{
public:
    virtual ~IIPLayoutCounter() = default;
    virtual int CountLineCharacters(CRawImage& binary) = 0;
};

// The skew measure of binary text images: the skew in radians, positive when text rises to the right; false
// when none can be measured. Without one the service runs CSkewCalculate itself.
class IIPSkewMeasure
{
public:
    virtual ~IIPSkewMeasure() = default;
    virtual bool CalculateSkew(CRawImage& binary, double& skew) = 0;
};

class CImageProcess
{
public:
    CImageProcess();

    // ---- ImageProcess.cpp: set-up, settings and loading ---------------------------------------------------------
    // 0, or -1 (nothing stored) for a directory whose UTF-8 form does not fit the recogniser's 1,024 bytes.
    int SetQuelbyDirectory(const wchar_t* directory);
    void ResetInit();
    int SetCardOrBCPlatform(int platform);
    int SetROI(int left, int top, int right, int bottom);
    int SetMinRegionInfo(int minWidth, int minHeight, double ratio);
    int SetIDCardType(int type);
    int SetDetectSideLineMethod(int method);
    // Stores m; 0 for 0, 1, 2, 3 and 6, else -1.
    int SetVideoStreamDetectSideLineMethod(int method);
    int IsDetectRegionValid(bool on);
    int IsDetect180Rotate(bool on);
    void SetPixClear(int threshold);
    void SetCardScale(int w, int h);
    void SetBCRatio(float ratio);
    int SetGradientRegion(int left, int top, int right, int bottom);
    int SetTiltCorrectionInfo(float minAngle, float maxAngle, int p1, int p2);
    void SetExpandCardType(int a, int b, int c);
    // Releases the loaded frame, then loads a copy of a packed buffer (rows of the line length); 1, or 0 with no
    // frame left for a null buffer, a width or height below 1 or a bit count the image model cannot hold.
    int LoadImageData(const unsigned char* data, int w, int h, int bits);

    // Mappings shared by the drivers.
    static int RTGetRet(int outcome);
    // 1 (rejected) when w < 100, h < 100 or w x h < 40,000 (64-bit), negative sizes included; else 0.
    static int JudgeInputImg(int w, int h);
    void SetSubQuelbyTypeTY(int type);
    void SetSubQuelbyTypeVS(int kind);
    void SetSubQuelbyTypeCloud(int type);
    int SetQuelbyType(int, int) { return 1; }
    // Hands the engine directory (with its separator) to the recogniser, the working directory when none was
    // given; 1, or 0 when the working directory cannot be read or the directory does not fit.
    int SetQuelbyPath();

    // Region-of-interest ratios (stored only).
    int SetROI_Ratio(double l, double t, double r, double b);
    int SetMinROI_Ratio(double l, double t, double r, double b);
    int SetMaxROI_Ratio(double l, double t, double r, double b);
    int SetCardNormalMinMaxROI_Ratio();
    int SetBussinessCardNormalMinMaxROI_Ratio();
    void GetFourLine(LIINE_INFO* lines) const;
    void GetFrameLine(std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical) const;
    void SetEvaluateInfo(int a, int b, int c, int d, int e, int f);

    // Getters of the last results.
    int GetConfirmRegion(int& left, int& top, int& right, int& bottom) const;
    int IsRotateConfirmRegion(bool& rotated) const;
    int GetConfirmPhotoInfo(int& left, int& top, int& right, int& bottom, int& code, float& angle) const;
    int GetDrawCorners(int& x1, int& y1, int& x2, int& y2, int& x3, int& y3, int& x4, int& y4) const;
    int GetPerspectiveImgData(CRawImage& out, int& w, int& h, int& bits) const;
    int GetBCDirect() const { return m_nBCDirect; }
    // Region i of the last auto-crop; 0, or -1 (nothing written) for i outside the regions.
    int GetCropRegion(int i, int& left, int& top, int& right, int& bottom, int& code, float& angle) const;
    int GetPTFourCorners(int& x1, int& y1, int& x2, int& y2, int& x3, int& y3, int& x4, int& y4) const;
    void DLGet4Points(int& x1, int& y1, int& x2, int& y2, int& x3, int& y3, int& x4, int& y4) const;

    // ---- ImageProcessDrivers.cpp --------------------------------------------------------------------------------
    int ConfirmSideLine(unsigned char* data, int w, int h, int bits, float& a1, float& a2, float& a3, float& a4);
    int ConfirmSideLine(int edgeMode, float& angle);
    int ConfirmPhotoSide(unsigned char* data, int w, int h, int bits);
    int ConfirmSideByID(unsigned char* data, int w, int h, int bits, float& angle);
    int GetSideLine(int& x1, int& y1, int& x2, int& y2, int& x3, int& y3, int& x4, int& y4, int& x5, int& y5, int& x6,
                    int& y6, int& x7, int& y7, int& x8, int& y8);
    int FindIDCardCorners(int& x1, int& y1, int& x2, int& y2, int& x3, int& y3, int& x4, int& y4);
    int RTFindFourConers(int& x1, int& y1, int& x2, int& y2, int& x3, int& y3, int& x4, int& y4);
    int DetectCardBorder(unsigned char** rows, int w, int h, int bits, bool& f1, bool& f2, int& x1, int& y1, int& x2,
                         int& y2, int& x3, int& y3, int& x4, int& y4, bool opt1, float opt2, bool opt3);
    int GetProdDirectAngle(int& direction, float& angle);
    int AutoCropImage(unsigned char** rows, int w, int h, int bits, int type, int& count, bool& flag);
    int PTFindFourCorners(std::vector<CRawImage>& out, CRawImage* image, int type, int X, int Y);
    int PTFindFourCornersDLModel(std::vector<CRawImage>& out, CRawImage* image, int type, int X, int Y);
    int PTFindFourCornersDL(const wchar_t* model, std::vector<CRawImage>& out, CRawImage* image, int type, int X,
                            int Y);
    int Cloud(unsigned char* data, int w, int h, int bits, int type, int& x1, int& y1, int& x2, int& y2, int& x3,
              int& y3, int& x4, int& y4);

    // ---- ImageProcessMeasure.cpp --------------------------------------------------------------------------------
    int GetRegionGradient(unsigned char* data, int w, int h, int bits, int mode);
    int GetRegionGradient(int mode);
    int GetRegionGradientEx(unsigned char** rows, int w, int h, int bits, int mode);
    // Modes 1, 2, 3 and others (not 4) directly on 8-bit rows stride bytes apart, inside the gradient region.
    int GetRegionGradient(unsigned char* data, int stride, int ignored, int mode);
    int EvaluateBinary(unsigned char** rows, int w, int h, int bits, int method);
    // 0 with the skew in angle (radians); -1 with angle 0 for null rows, sizes below 1, a bit count other than 1,
    // 8 and 24, or no measurable skew.
    int SkewImage(unsigned char** rows, int w, int h, int bits, float& angle, int method);
    int DetectLightspot(int& left, int& top, int& right, int& bottom);
    int JudgeTextDirect(unsigned char* data, int w, int h, int bits, int mode, int& direction);
    int IsBlackImageEx(CRawImage& image);
    // Lays a 1-bit image out inside rect (without useRect the image less its outermost pixels); 1 when analysed.
    int fullImage(CRawImage& image, libIPLayout::CAutoLayout& layout, tagRECT rect, bool useRect);
    int ColorSegment(unsigned char** rows, int w, int h, int bits);
    // For looking at the lines only: the Edge Drawing lines of the whole image (scale 0.5) drawn over a copy of it,
    // the horizontal ones in colour 255 (red), the vertical ones in colour 65280 (green). 0.
    int EdgeDrawing(CRawImage& image, int threshold, int minLength, CRawImage& drawn);
    // y, u and v as camera bytes: u and v are centred on 128.
    static int ConvertYUVtoRGB(int y, int u, int v, unsigned char& r, unsigned char& g, unsigned char& b);

    // The judges the measures hand their images to (not owned). The direction judge is the orientation judges'
    // (none until they are part of the build); the other two replace the service's own layout and skew steps.
    IIPDirectionJudge* m_pDirectionJudge = nullptr;
    IIPLayoutCounter* m_pLayoutCounter = nullptr;
    IIPSkewMeasure* m_pSkewMeasure = nullptr;

    const CStdStringW& QuelbyDirectory() const { return m_pQuelbyDir; }
    const CRawImage& SourceImage() const { return m_imgSource; }

    // ---- Members, in the order of the service's description ----------------------------------------------------
    tagRECT m_rcROI{};
    LIINE_INFO m_sideLines[4]{};
    std::vector<LIINE_INFO> m_vecHorLines, m_vecVerLines;
    int m_nMinRegionWidth = 0;
    int m_nMinRegionHeight = 0;
    double m_dRegionRatio = 1.0;
    tagRECT m_rcGradient{};
    tagRECT m_rcConfirm{};
    int m_nSideLineMethod = 0;
    bool m_bDetectRegionValid = false;
    bool m_bDetect180Rotate = false;
    bool m_bRotateConfirmRegion = false;
    int m_nIDCardType = 0;
    int m_nVideoStreamMethod = 0;
    int m_nDirectCode = -1;
    bool m_bROISet = false;
    std::vector<tagPOINT> m_vecPTCorners;
    std::vector<tagPOINT> m_vecDrawCorners;
    int m_nBCDirect = 0;
    std::vector<tagRECT> m_vecCropRects;
    std::vector<int> m_vecCropCodes;
    std::vector<float> m_vecCropAngles;
    std::vector<CRawImage> m_vecCropImages;
    float m_fMinTiltAngle = 0.01f;
    float m_fMaxTiltAngle = 0.5f;
    int m_nTiltParam1 = 1;
    int m_nTiltParam2 = 1;
    CRawImage m_imgConfirm;
    CRawImage m_imgWork;
    CStdStringW m_pQuelbyDir;
    int m_nPlatform = 0;
    int m_nEvaluateInfo[6] = {0, 0, 0, 0, -1, -1};
    CRawImage m_imgSource;
    double m_dROIRatio[4] = {};
    double m_dMinROIRatio[4] = {};
    double m_dMaxROIRatio[4] = {};
    CSIDDLCrop m_dlCrop;
    int m_nPixClear = 80;
    CRawImage m_imgPerspective;
    int m_nCardScaleW = 0;
    int m_nCardScaleH = 0;
    float m_fBCRatio = 0.15f;
    int m_nExpandCardType[3] = {0, 0, 0};
    int m_nDLCorners[8] = {};

    // Frame-to-frame state of this object.
    int m_nCount = 0; // consecutive method-0 confirmations without a card
    int m_nPix1 = 0;  // sharpness of the last three blurred frames, m_nPix1 the newest
    int m_nPix2 = 0;
    int m_nPix3 = 0;
    int m_nPixFalseNum = 0; // consecutive frames rejected as blurred
    int m_nIDCount = 0;     // identity-card regions handled by the crop post-processor
};

// The process-wide service object.
extern CImageProcess m_gImageProcess;
