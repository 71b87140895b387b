// The image-analysis service's pieces behind the card finders' seams: the card frame-line detector as the side-line
// source, and the service's text-layout judge (over this folder's own orientation judge) as the quarter-turn judge.
#pragma once

#include "cardcrop/FrameLineSource.h"
#include "cardcrop/IPRotateImage.h"
#include "cardcrop/LayModeJudge.h"
#include "ipservice/IPJudgeLayMode.h"
#include "ipservice/QZLineDetector.h"
#include "ipservice/RotateJudgeSeam.h"

// CQZLineSource: the frame-line detector keeps the settings and results of its last search, so every call runs on
// a detector of its own and no call sees another's state.
class CQZLineSource : public IFrameLineSource
{
public:
    int RTqzDetectCardLineBaseRNFALines(CRawImage& image, std::vector<LIINE_INFO>& vertical,
                                        std::vector<LIINE_INFO>& horizontal) override
    {
        CQZLineDetector detector;
        return detector.RTqzDetectCardLineBaseRNFALines(image, vertical, horizontal);
    }
    int qzDetectLinesBaseEDNew(CRawImage& grey, double scale, int a, int b, std::vector<LIINE_INFO>& horizontal,
                               std::vector<LIINE_INFO>& vertical) override
    {
        CQZLineDetector detector;
        return detector.qzDetectLinesBaseEDNew(grey, scale, a, b, horizontal, vertical);
    }
    tagPOINT qzgetCrossPoint(tagPOINT p1, tagPOINT p2, tagPOINT p3, tagPOINT p4) override
    {
        CQZLineDetector detector;
        return detector.qzgetCrossPoint(p1, p2, p3, p4);
    }
    int qzlsdFrameLine(unsigned char** rows, int width, int height, double scale, std::vector<LIINE_INFO>& horizontal,
                       std::vector<LIINE_INFO>& vertical) override
    {
        CQZLineDetector detector;
        return detector.qzlsdFrameLine(rows, width, height, scale, horizontal, vertical);
    }
    // The offset scale is the one setting kept here; each search's detector takes it.
    int setXY_offScale(int scale) override
    {
        if (scale < 1)
            return 0;
        m_nXYOffScale = scale;
        return 1;
    }
    int qzDetectCardLineBaseRNFALines(CRawImage& image, tagRECT roi, std::vector<LIINE_INFO>& left,
                                      std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& right,
                                      std::vector<LIINE_INFO>& bottom, int* edgeFlags) override
    {
        CQZLineDetector detector;
        detector.setXY_offScale(m_nXYOffScale);
        return detector.qzDetectCardLineBaseRNFALines(image, roi, left, top, right, bottom, edgeFlags);
    }
    int qzDetectCardLineBaseED(unsigned char** rows, int width, int height, tagRECT roi, double param,
                               std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top,
                               std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& bottom, int* edgeFlags) override
    {
        CQZLineDetector detector;
        detector.setXY_offScale(m_nXYOffScale);
        return detector.qzDetectCardLineBaseED(rows, width, height, roi, param, left, top, right, bottom, edgeFlags);
    }

    void qzGetBusinessCardRegion(std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical, int tolerance,
                                 tagRECT& rect) override
    {
        CQZLineDetector detector;
        detector.qzGetBusinessCardRegion(horizontal, vertical, tolerance, rect);
    }
    int qzDetectCardLineBaseLSDFourEdge(CRawImage& image, tagRECT region, tagRECT inner, tagRECT outer, double scale,
                                        std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top,
                                        std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& bottom, int* found,
                                        bool allRequired) override
    {
        CQZLineDetector detector;
        return detector.qzDetectCardLineBaseLSDFourEdge(image, region, inner, outer, scale, left, top, right, bottom,
                                                        found, allRequired);
    }
    int qzDetectCardLineBaseEDRegions(CRawImage& image, tagRECT region, tagRECT inner, tagRECT outer, double scale,
                                      std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top,
                                      std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& bottom,
                                      int* edgeFlags) override
    {
        CQZLineDetector detector;
        detector.setXY_offScale(m_nXYOffScale);
        return detector.qzDetectCardLineBaseED(image, region, inner, outer, scale, left, top, right, bottom, edgeFlags);
    }

private:
    int m_nXYOffScale = 8;
};

// CLayModeSource: the layout judge runs its component and text-line steps on orientation judges of this folder.
// Those inner judges take no layout judge of their own: the steps they serve never ask one.
class CLayModeSource : public ILayModeJudge
{
public:
    CLayModeSource() : m_judge(MakeRotateJudges<CIPRotateImage>()) {}
    int JudgeLayMode(const CRawImage& image) override { return m_judge.JudgeLayMode(image); }

private:
    CIPJudgeLayMode m_judge;
};
