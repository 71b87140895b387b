// The card cropper's finders behind the service's finder seams. The service's drivers build one per search; what a
// search keeps from one frame to the next (the real-time outline) lives in the service object and is handed in.
#pragma once

#include "cardcrop/ConfirmIDCardCorners.h"
#include "cardcrop/ConfirmSideByID.h"
#include "cardcrop/DetectRegionValid.h"
#include "cardcrop/IPRotateImage.h"
#include "cardcrop/OutlineRecord.h"
#include "cardcrop/ServiceSources.h"
#include "ipservice/CardCornerSeam.h"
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
