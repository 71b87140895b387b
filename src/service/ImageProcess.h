// CImageProcess: the image-analysis service behind the flat "IP" functions (service/IPExports.h). One
// process-wide object, m_gImageProcess, keeps the settings, the frame handed in by the camera path and the results
// of the last confirmation, corner search and crop between calls.
//
// Frame-to-frame state belongs to the object that searches: the miss counter of the side-line confirmations
// (m_nCount), the blur history of the corner searches (m_nPix1..3, m_nPixFalseNum), the crop counter (m_nIDCount),
// the real-time search's stored outline (m_pRTOutline) and the video-stream detector counter
// (m_nVsDetectLineCount). The global object keeps them from frame to frame; an object another subsystem builds on
// its stack starts clean and touches nothing of the global one. Start-up (SetQuelbyDirectory) and reset
// (ResetInit) drop the stored outline and the detector counter; the miss counter and the blur history live on.
//
// Angles the service takes or reports are radians, positive when the text or side rises to the right (the
// frame-line detector's degrees and the validity test's degrees are converted where they are read). Corners at the
// interface run top-left, top-right, bottom-left, bottom-right; the clockwise corner arrays of the frame-line
// detector and the side check are read in one place (ClockwiseCorners).
//
// The finders the drivers run (card frame lines, card corners and side checks, the card cropper's orientation
// judge, the auto-cropper, the cloud and multi-document croppers) are reached through the seams of
// FrameLineSeam.h, CardCornerSeam.h, RotateJudgeSeam.h and CropperSeam.h; m_finders holds one maker per family.
// A family without a maker answers as a finder that found nothing: no frame lines, corner searches -101, side
// checks and validity 0, auto-crop no regions, straight border 0, croppers -100, no 180-degree turn.
//
// The members are grouped by the file that defines them: ImageProcess.cpp (settings, loading, mappings, region
// ratios, getters), ImageProcessFinders.cpp (the bound finders), ImageProcessSideLine.cpp (side-line
// confirmation), ImageProcessDrivers.cpp (corner searches, border, auto-crop, photo side), ImageProcessCloud.cpp
// (image lists, single documents, crop post-processors) and ImageProcessMeasure.cpp (sharpness, binarisation
// score, skew, glare spot, text direction).
#pragma once

#include "base/StdStr.h"
#include "image/RawImage.h"
#include "ipservice/CardCornerSeam.h"
#include "ipservice/CropperSeam.h"
#include "ipservice/FrameLineSeam.h"
#include "ipservice/LiineInfo.h"
#include "ipservice/RotateJudgeSeam.h"
#include "ipservice/SIDDLCrop.h"
#include "multidoc/SIDDetector.h"

#include <memory>
#include <vector>

namespace libIPLayout {
class CAutoLayout;
}

// The layout step of the inverse-text test: the number of characters on text lines with more than two character
// boxes of a 1-bit image, or -1 when the image could not be laid out. Without one the service lays the image out
// with libIPLayout::CAutoLayout itself.
class IIPLayoutCounter
{
public:
    virtual ~IIPLayoutCounter() = default;
    virtual int CountLineCharacters(CRawImage& binary) = 0;
};

// The sharpness measure of the blur gate: the squared-gradient sharpness of region r of a copy of image. Without
// one the service runs CCalRegionGradient::CheckPixClear itself.
class IIPSharpnessMeasure
{
public:
    virtual ~IIPSharpnessMeasure() = default;
    virtual int CheckPixClear(const CRawImage& image, tagRECT r) = 0;
};

// The skew measure of binary text images: the skew in radians, positive when text rises to the right; false
// when none can be measured. Without one the service runs CSkewCalculate itself.
class IIPSkewMeasure
{
public:
    virtual ~IIPSkewMeasure() = default;
    virtual bool CalculateSkew(CRawImage& binary, double& skew) = 0;
};

// One maker per finder family (see the seam headers).
struct CIPFinders
{
    IPFrameLineMaker frameLines;
    IPCardCornerMaker cardCorners;
    IPRegionValidMaker regionValid;
    IPSideByIDMaker sideByID;
    IPRotateJudgeMaker rotateJudges;
    IPAutoCropMaker autoCrop;
    IPCloudIDCardMaker cloudIDCard;
    IPCloudGeneralMaker cloudGeneral;
    IPCloudVATMaker cloudVAT;
};

// A corner array of the frame-line detector or the side check: top-left, top-right, bottom-right, bottom-left.
struct ClockwiseCorners
{
    int pt[4][2];

    // The detectors' starting values: the first coordinate -1, the others 0.
    static ClockwiseCorners Unset();
    tagPOINT TopLeft() const { return tagPOINT{pt[0][0], pt[0][1]}; }
    tagPOINT TopRight() const { return tagPOINT{pt[1][0], pt[1][1]}; }
    tagPOINT BottomRight() const { return tagPOINT{pt[2][0], pt[2][1]}; }
    tagPOINT BottomLeft() const { return tagPOINT{pt[3][0], pt[3][1]}; }
    // The region inside the four sides: left the larger x of the left corners, right the smaller x of the right
    // ones, top the larger y of the top corners, bottom the smaller y of the bottom ones.
    tagRECT Clipped() const;
    // The region through the middles of the sides, right and bottom kept 5 pixels inside a w x h image.
    tagRECT Averaged(int w, int h) const;
};

class CImageProcess
{
public:
    CImageProcess();
    ~CImageProcess();
    CImageProcess(const CImageProcess&) = delete;
    CImageProcess& operator=(const CImageProcess&) = delete;

    // ---- ImageProcessFinders.cpp --------------------------------------------------------------------------------
    // The finders this build provides; every new object starts with them.
    static CIPFinders BoundFinders();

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

    // ---- ImageProcessSideLine.cpp --------------------------------------------------------------------------------
    // Confirmations answer 1 (confirmed) or 0; null data, sizes below 1 and depths other than 8 and 24 get 0 before
    // any work. The side angles come back in radians.
    int ConfirmSideLine(unsigned char* data, int w, int h, int bits, float& a1, float& a2, float& a3, float& a4);
    // On the loaded frame; method 5 answers the machine-readable-zone code (0, 1033, 1034, 1036).
    int ConfirmSideLine(int edgeMode, float& angle);
    int ConfirmSideByID(unsigned char* data, int w, int h, int bits, float& angle);
    // The side test of the confirmations: the checker's outcome 0, 1 or 2.
    int ConfirmSideByID(CRawImage& image, bool& rotated, float& angle, int edgeMode, bool retry);
    int GetSideLine(int& x1, int& y1, int& x2, int& y2, int& x3, int& y3, int& x4, int& y4, int& x5, int& y5, int& x6,
                    int& y6, int& x7, int& y7, int& x8, int& y8);
    // Variants no entry reaches. The first takes 8-bit rows of exactly w bytes.
    int ConfirmSideLine(unsigned char* data, int w, int h, float& a1, float& a2, float& a3, float& a4);
    int ConfirmSideLineEx(unsigned char** rows, int w, int h, int bits, float& a1, float& a2, float& a3, float& a4);
    int ConfirmPhotoSide(unsigned char* data, int w, int h, int bits, float& a1, float& a2, float& a3, float& a4);
    // 0 without a confirmed image; else its size and depth, and, when rows is not null, its rows copied into the
    // caller's rows, each of which must hold (w x bits + 7) / 8 bytes (GetConfirmImage's bits give it). 1.
    int GetConfirmImage(unsigned char** rows, int& w, int& h, int& bits) const;
    // The steps of both confirmations after the grey frame is made; angles[3] also takes the side and validity
    // tests' angle.
    int ConfirmOnGrey(CRawImage& grey, int edgeMode, float* const angles[4]);

    // ---- ImageProcessDrivers.cpp --------------------------------------------------------------------------------
    int FindIDCardCorners(int& x1, int& y1, int& x2, int& y2, int& x3, int& y3, int& x4, int& y4);
    int VsPreProcess(bool& reduced, double& scale);
    void VSGetFourPoints(bool reduced, double& scale, std::vector<tagPOINT>& points, int& x1, int& y1, int& x2, int& y2,
                         int& x3, int& y3, int& x4, int& y4);
    int RTFindFourConers(int& x1, int& y1, int& x2, int& y2, int& x3, int& y3, int& x4, int& y4);
    int RTPreProcess(bool& reduced, double& scale);
    void RTGetFourPoints(bool reduced, double scale, std::vector<tagPOINT>& points);
    // The corners in the card's own order for the finder's direction code; nothing unless there are four points.
    static void RTGetRectCorners(int code, std::vector<tagPOINT> points, int& x1, int& y1, int& x2, int& y2, int& x3,
                                 int& y3, int& x4, int& y4);
    // The blur gate of both corner searches on the region r of a copy of image: true when sharp (the history is
    // cleared), false when blurred (the history takes the value).
    bool PassBlurGate(const CRawImage& image, tagRECT r);
    // Caller rows hold the pixels of their row: (w x bits + 7) / 8 bytes are read from each.
    int DetectCardBorder(unsigned char** rows, int w, int h, int bits, bool& f1, bool& f2, int& x1, int& y1, int& x2,
                         int& y2, int& x3, int& y3, int& x4, int& y4, bool opt1, float opt2, bool opt3);
    int GetProdDirectAngle(int& direction, float& angle);
    // 0 for null rows or sizes below 1 (count and flag untouched); else the auto-cropper's result.
    int AutoCropImage(unsigned char** rows, int w, int h, int bits, int type, int& count, bool& flag);
    int ConfirmPhotoSide(unsigned char* data, int w, int h, int bits);

    // ---- ImageProcessCloud.cpp ----------------------------------------------------------------------------------
    // The number of images on success; -101 for a null or empty image or X, Y below 1; -140 for a small image;
    // -100 for a type not routed; else the failing cropper's code, 0 when the identity-card cropper found nothing.
    int CloudPTFindCorners(std::vector<CRawImage>& out, CRawImage* image, int type, int X, int Y);
    int CloudPTFindCorners(CImageProcess& other, std::vector<CRawImage>& out, CRawImage* image, int type, int X, int Y);
    int CloudPTFindCornersDL(const wchar_t* model, std::vector<CRawImage>& out, CRawImage* image, int type, int X,
                             int Y);
    // The type on success, a negative code otherwise: -140 for a small image, -1 for null data or a negative type.
    int VATCloud(unsigned char* data, int w, int h, int bits, int type, int& x1, int& y1, int& x2, int& y2, int& x3,
                 int& y3, int& x4, int& y4);
    int CloudHCPFindCorners(unsigned char* data, int w, int h, int bits, int type, int& x1, int& y1, int& x2, int& y2,
                            int& x3, int& y3, int& x4, int& y4);
    int CloudBCFindCorners(unsigned char* data, int w, int h, int bits, int type, bool& flag, float& value, int& x1,
                           int& y1, int& x2, int& y2, int& x3, int& y3, int& x4, int& y4);
    // Crop post-processors over the last auto-crop (no entry reaches them).
    void PhotoCropPostProcess(CRawImage& image, bool upright, int type);
    void CropPostProcess(CRawImage& image, bool upright);
    void CropPostProcessForDVL(CRawImage& image, bool upright);
    // Image i of the last post-processing: -1 (nothing written) for i outside the images; else 0 with its size,
    // depth and code flag, and, when rows is not null, its rows copied into the caller's rows, each of which must
    // hold (w x bits + 7) / 8 bytes.
    int GetCropImage(int i, unsigned char** rows, int& w, int& h, int& bits, int& nonZeroCode) const;
    // The post-processors' turns: by the crop's skew inside the tilt range, and upright by the orientation judge.
    void Tilt(CRawImage& crop, float angle) const;
    void AutoRotate(CRawImage& crop) const;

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

    // Replace the service's own layout and skew steps (not owned).
    IIPLayoutCounter* m_pLayoutCounter = nullptr;
    IIPSkewMeasure* m_pSkewMeasure = nullptr;
    IIPSharpnessMeasure* m_pSharpness = nullptr;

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
    // The grey frame of the side-line confirmation of a grey frame, kept from frame to frame for its block only.
    CRawImage m_imgSideLineGrey;
    double m_dROIRatio[4] = {};
    double m_dMinROIRatio[4] = {};
    double m_dMaxROIRatio[4] = {};
    CSIDDLCrop m_dlCrop;
    // The learned identity-card detector slot of the multi-document cropper's model path.
    CSIDDetector m_sidDetector;
    int m_nPixClear = 80;
    CRawImage m_imgPerspective;
    int m_nCardScaleW = 0;
    int m_nCardScaleH = 0;
    float m_fBCRatio = 0.15f;
    int m_nExpandCardType[3] = {0, 0, 0};
    int m_nDLCorners[8] = {};

    // The straight-border detector of DetectCardBorder and GetProdDirectAngle, made on first use.
    IIPAutoCrop* StraightBorder();
    std::unique_ptr<IIPAutoCrop> m_autoCrop;

    CIPFinders m_finders;

    // Frame-to-frame state of this object.
    int m_nCount = 0; // consecutive method-0 confirmations without a card
    int m_nPix1 = 0;  // sharpness of the last three blurred frames, m_nPix1 the newest
    int m_nPix2 = 0;
    int m_nPix3 = 0;
    int m_nPixFalseNum = 0;                        // consecutive frames rejected as blurred
    int m_nIDCount = 0;                            // identity-card regions handled by the crop post-processor
    std::unique_ptr<IIPFinderRecord> m_pRTOutline; // the real-time search's stored outline
    int m_nVsDetectLineCount = 0;                  // the video-stream search's detector failure counter
};

// The process-wide service object.
extern CImageProcess m_gImageProcess;
