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
#include "ipservice/RotateJudgeSeam.h"

// The real-time search's outline record as the service holds it.
struct CIPOutlineSlot : IIPFinderRecord
{
    COutlineRecord record;
};

// The real-time and video-stream corner searches over CConfirmIDCardCorners, with the frame-line detector and the
// layout judge behind them; the video-stream search counts its detector failures in the service's counter. The
// passport search belongs to another finder and answers as a finder that found nothing.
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

// The text-based auto-crop and photo-side crop over CAutoCrop, its frame lines from the service's detector. The
// flag is the crop's text direction (true for level text). The straight-border calls answer as a detector that
// found nothing.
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
    void SetProdCardType(int, int, int) override {}
    int ProdDetectCardBorder(CRawImage&, bool&, bool&, int&, int&, int&, int&, int&, int&, int&, int&, bool, float,
                             bool) override
    {
        return 0;
    }
    int ProdGetDirectAngle(int&, float&) override { return 0; }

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
