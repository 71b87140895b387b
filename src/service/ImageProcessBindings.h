// The card cropper's finders behind the service's finder seams. The service's drivers build one per search; what a
// search keeps from one frame to the next (the real-time outline) lives in the service object and is handed in.
#pragma once

#include "cardcrop/AutoCrop.h"
#include "cardcrop/CloudPTIDCard.h"
#include "cardcrop/ConfirmIDCardCorners.h"
#include "cardcrop/ConfirmSideByID.h"
#include "cardcrop/DetectRegionValid.h"
#include "cardcrop/IPRotateImage.h"
#include "cardcrop/OutlineRecord.h"
#include "cardcrop/ServiceSources.h"
#include "ipservice/CardCornerSeam.h"
#include "ipservice/CropperSeam.h"
#include "ipservice/QZLineDetector.h"
#include "ipservice/RotateJudgeSeam.h"
#include "multidoc/CloudGeneral.h"
#include "multidoc/CloudVAT.h"

// The real-time search's outline record as the service holds it.
struct CIPOutlineSlot : IIPFinderRecord
{
    COutlineRecord record;
};

// The real-time, video-stream and still-photo passport corner searches over CConfirmIDCardCorners, with the
// frame-line detector and the layout judge behind them; the video-stream search counts its detector failures in the
// service's counter.
class CIPCardCornerBinding : public IIPCardCornerFinder
{
public:
    CIPCardCornerBinding();
    void SetCardRatio(int w, int h) override { m_finder.SetCardRatio(w, h); }
    void SetBusCardRatio(float tolerance) override { m_finder.SetBusCardRatio(tolerance); }
    // Creates the service's record on first use; a record of another finder's kind is replaced by a clean one.
    int RTFindCorners(CRawImage& frame, int cardKind, int idSide, bool try180,
                      std::unique_ptr<IIPFinderRecord>& outline) override;
    void RTGetPTImg(CRawImage& out) override { m_finder.RTGetPTImg(out); }
    int VsFindCorners(CRawImage& grey, tagRECT roi, bool try180, int cardKind, int idSide,
                      int& detectLineCount) override;
    bool GetFourCorners(std::vector<tagPOINT>& out) override { return m_finder.GetFourCorners(out); }
    int Direction() const override { return m_finder.m_nDirection; }
    int BCDirect() const override { return m_finder.m_nBCDirect; }
    int FindCornersCloudOrMBPassport(CRawImage& image, int x, int y) override;

private:
    CQZLineSource m_lines;
    CLayModeSource m_layMode;
    CConfirmIDCardCorners m_finder;
};

// The region-validity test; angles stay in the test's degrees (the driver converts).
class CIPRegionValidBinding : public IIPRegionValid
{
public:
    void SetRetry(bool on) override { m_test.m_bRetryTop = on; }
    int DetectValid(CRawImage& image, tagRECT region, int type, float& angleDegrees, bool& flipped) override
    {
        return m_test.DetectValid(image, region, type, angleDegrees, flipped) ? 1 : 0;
    }

private:
    CDetectRegionValid m_test;
};

// The identity-number side check; skews are radians, the corner form clockwise, as the driver reads them.
class CIPSideByIDBinding : public IIPSideByID
{
public:
    void SetTurn(bool on) override { m_check.m_bTryFlip = on; }
    int ConfirmSide(CRawImage& image, tagRECT roi, int edge, tagRECT& region, float& angle, bool& flipped,
                    bool retry) override
    {
        return m_check.ConfirmSide(image, roi, edge, region, angle, flipped, retry);
    }
    int ConfirmSide(CRawImage& image, tagRECT roi, int (*corners)[2], int edge, float& angle) override
    {
        return m_check.ConfirmSide(image, roi, corners, edge, angle);
    }

private:
    CConfirmSideByID m_check;
};

// The orientation judge with the layout judge in place, so its quarter-turn decisions work.
class CIPRotateImageBinding : public CIPRotateJudgeAdapter<CIPRotateImage>
{
public:
    CIPRotateImageBinding() { m_judge.SetLayModeJudge(&m_layMode); }
    CIPRotateImageBinding(const CIPRotateImageBinding&) = delete;
    CIPRotateImageBinding& operator=(const CIPRotateImageBinding&) = delete;

private:
    CLayModeSource m_layMode;
};

// What the multi-document cropper reaches of the service: the LSD and Edge Drawing frame lines, the orientation
// judge with the card cropper's half-turn judge, the real-time corner search on a clean service object of its own
// (so a still photo neither reads nor moves the live preview's stored outline or blur history), the card-side
// check and the auto-crop's estimate of a vehicle licence's back page.
class CIPCloudGeneralServices : public ICGLineSource, public ICGServices, public ICGBackEstimator
{
public:
    // The auto-crop's estimate of a vehicle licence's back page.
    int AutoCalVLCardBackRect(CRawImage& grey, std::vector<tagRECT>& rects, tagRECT& rect) override
    {
        CQZLineSource lines;
        CAutoCrop crop;
        crop.SetLineSource(&lines);
        return crop.AutoCalVLCardBackRect(grey, rects, rect);
    }
    int qzlsdFrameLineForCG(unsigned char** rows, int width, int height, double scale,
                            std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical) override
    {
        m_lines.qzlsdFrameLineForCG(rows, width, height, scale, horizontal, vertical);
        return 0;
    }
    int qzDetectLinesBaseED4ID(CRawImage& image, double scale, int a, int b, std::vector<LIINE_INFO>& horizontal,
                               std::vector<LIINE_INFO>& vertical) override
    {
        return m_lines.qzDetectLinesBaseED4ID(image, scale, a, b, horizontal, vertical);
    }
    int CheckDirect2017(CRawImage grey, CRawImage binary, bool flag, int subType) override;
    int RTFindFourConers(const CRawImage& photo, int width, int height, int corners[8]) override;
    int ExclusiveCard(CRawImage image, int side) override;

private:
    CQZLineDetector m_lines;
};

// The multi-document cropper over the service's detectors, one per request.
class CIPCloudGeneralBinding : public IIPCloudGeneral
{
public:
    CIPCloudGeneralBinding()
    {
        m_cropper.m_pLineSource = &m_services;
        m_cropper.m_pServices = &m_services;
        m_cropper.m_pBackEstimator = &m_services;
    }
    CIPCloudGeneralBinding(const CIPCloudGeneralBinding&) = delete;
    CIPCloudGeneralBinding& operator=(const CIPCloudGeneralBinding&) = delete;

    int ProcessAll(std::vector<CRawImage>& out, CRawImage& image, int type, int height, int width) override
    {
        return m_cropper.ProcessAll(out, image, type, height, width);
    }
    int ProcessAllDL(CSIDDLCrop& slot, std::vector<CRawImage>& out, CRawImage& image, int type, int height,
                     int width) override
    {
        return m_cropper.ProcessAllDL(slot, out, image, type, height, width);
    }
    int HCPProcess(CRawImage& image, int type, int& x1, int& y1, int& x2, int& y2, int& x3, int& y3, int& x4,
                   int& y4) override
    {
        return m_cropper.HCPProcess(image, type, x1, y1, x2, y2, x3, y3, x4, y4);
    }
    int BCProcess(CRawImage& image, int type, bool& flag, float& value, int& x1, int& y1, int& x2, int& y2, int& x3,
                  int& y3, int& x4, int& y4) override
    {
        return m_cropper.BCProcess(image, type, flag, value, x1, y1, x2, y2, x3, y3, x4, y4);
    }
    CCloudGeneral& Cropper() { return m_cropper; }

private:
    CIPCloudGeneralServices m_services;
    CCloudGeneral m_cropper;
};

// The auto-cropper as the service keeps it, with the frame-line detector behind it: the text-based auto-crop and
// photo-side crop, and the straight-border detection. The flag is the crop's text direction (true for level text).
class CIPAutoCropBinding : public IIPAutoCrop
{
public:
    CIPAutoCropBinding() { m_crop.SetLineSource(&m_lines); }
    CIPAutoCropBinding(const CIPAutoCropBinding&) = delete;
    CIPAutoCropBinding& operator=(const CIPAutoCropBinding&) = delete;
    int AutoCrop(CRawImage& image, int type) override { return m_crop.AutoCrop(image, type); }
    int AutoPhotoCrop(CRawImage& image, int type) override { return m_crop.AutoPhotoCrop(image, type); }
    const std::vector<tagRECT>& Regions() const override { return m_crop.m_vecRegion; }
    const std::vector<int>& Codes() const override { return m_crop.m_vecDirect; }
    const std::vector<float>& Angles() const override { return m_crop.m_vecAngle; }
    bool Flag() const override { return m_crop.m_bHorText; }
    void SetProdCardType(int type, int width, int height) override { m_crop.SetProdCardType(type, width, height); }
    int ProdDetectCardBorder(CRawImage& image, bool& quadCorners, bool& specialCard, int& x1, int& y1, int& x2, int& y2,
                             int& x3, int& y3, int& x4, int& y4, bool scaleInput, float scale,
                             bool turnedInput) override
    {
        return m_crop.ProdDetectCardBorder(image, quadCorners, specialCard, x1, y1, x2, y2, x3, y3, x4, y4, scaleInput,
                                           scale, turnedInput);
    }
    int ProdGetDirectAngle(int& direction, float& angle) override
    {
        return m_crop.ProdGetDirectAngle(direction, angle);
    }

private:
    CQZLineSource m_lines;
    CAutoCrop m_crop;
};

// The cloud identity-card cropper with the service's edge detector and layout judge.
class CIPCloudIDCardBinding : public IIPCloudIDCard
{
public:
    CIPCloudIDCardBinding()
    {
        m_cropper.SetLineSource(&m_lines);
        m_cropper.SetLayModeJudge(&m_layMode);
    }
    CIPCloudIDCardBinding(const CIPCloudIDCardBinding&) = delete;
    CIPCloudIDCardBinding& operator=(const CIPCloudIDCardBinding&) = delete;
    int Process(int type, CRawImage* image, int height, int width) override
    {
        return m_cropper.Process(type, image, height, width) ? 1 : 0;
    }
    int GetPTResult(std::vector<CRawImage>& out) override { return m_cropper.GetPTResult(out); }

private:
    CQZLineSource m_lines;
    CLayModeSource m_layMode;
    CloudPTIDCard m_cropper;
};

// The invoice frame finder, one per request.
class CIPCloudVATBinding : public IIPCloudVAT
{
public:
    int Process(CRawImage& image, int type, int& x1, int& y1, int& x2, int& y2, int& x3, int& y3, int& x4,
                int& y4) override
    {
        return m_finder.Process(image, type, x1, y1, x2, y2, x3, y3, x4, y4);
    }

private:
    CloudVAT m_finder;
};
