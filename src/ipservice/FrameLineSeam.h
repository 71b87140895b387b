// The card frame-line detector as the side-line confirmations run it: one detector per confirmation, configured
// with the minimum region, one frame-line search, then its lines and side inclinations. Sides run left, top,
// right, bottom; corner arrays top-left, top-right, bottom-right, bottom-left; side inclinations are degrees,
// positive when the side rises to the right. CIPFrameLineAdapter binds any class with the detector's member names.
#pragma once

#include "image/RawImage.h"
#include "ipservice/LiineInfo.h"

#include <functional>
#include <memory>
#include <vector>

class IIPFrameLineDetector
{
public:
    virtual ~IIPFrameLineDetector() = default;
    virtual void qzsetMinRegionInfo(int minWidth, int minHeight, double ratio) = 0;
    // The frame lines of one card kind: 1 when the four corners were found and accepted.
    virtual int qzdetectFrameLine3(unsigned char** rows, int w, int h, tagRECT region, double scale, int nDivisor,
                                   int* found, LIINE_INFO* lines, int (*corners)[2]) = 0;
    virtual int qzdetectFrameLineDrivingLicense(unsigned char** rows, int w, int h, tagRECT region, double scale,
                                                int nDivisor, int* found, LIINE_INFO* lines, int (*corners)[2]) = 0;
    virtual int qzdetectFrameLineBusinessCard(unsigned char** rows, int w, int h, tagRECT region, double scale,
                                              int nDivisor, int* found, LIINE_INFO* lines, int (*corners)[2]) = 0;
    // The business-card rectangle of a whole grey image into result; 1.
    virtual int qzdetectFrameLineBusinessCardEx(CRawImage& image, tagRECT region, double scale, tagRECT& result) = 0;
    // Every line of each side of an identity card; 1 on success.
    virtual int qzdetectIDCardLine(unsigned char** rows, int w, int h, tagRECT region, double scale,
                                   std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top,
                                   std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& bottom, int* found) = 0;
    virtual void qzGetFrameLine(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver) = 0;
    virtual int qzgetLineAngle(float& left, float& top, float& right, float& bottom) = 0;
};

// Builds the detector of one confirmation; an empty maker, or one that returns null, gives no detector.
using IPFrameLineMaker = std::function<std::unique_ptr<IIPFrameLineDetector>()>;

// A detector of class D (default-constructed per confirmation) behind the seam.
template <class D> class CIPFrameLineAdapter : public IIPFrameLineDetector
{
public:
    void qzsetMinRegionInfo(int minWidth, int minHeight, double ratio) override
    {
        m_detector.qzsetMinRegionInfo(minWidth, minHeight, ratio);
    }
    int qzdetectFrameLine3(unsigned char** rows, int w, int h, tagRECT region, double scale, int nDivisor, int* found,
                           LIINE_INFO* lines, int (*corners)[2]) override
    {
        return m_detector.qzdetectFrameLine3(rows, w, h, region, scale, nDivisor, found, lines, corners);
    }
    int qzdetectFrameLineDrivingLicense(unsigned char** rows, int w, int h, tagRECT region, double scale, int nDivisor,
                                        int* found, LIINE_INFO* lines, int (*corners)[2]) override
    {
        return m_detector.qzdetectFrameLineDrivingLicense(rows, w, h, region, scale, nDivisor, found, lines, corners);
    }
    int qzdetectFrameLineBusinessCard(unsigned char** rows, int w, int h, tagRECT region, double scale, int nDivisor,
                                      int* found, LIINE_INFO* lines, int (*corners)[2]) override
    {
        return m_detector.qzdetectFrameLineBusinessCard(rows, w, h, region, scale, nDivisor, found, lines, corners);
    }
    int qzdetectFrameLineBusinessCardEx(CRawImage& image, tagRECT region, double scale, tagRECT& result) override
    {
        return m_detector.qzdetectFrameLineBusinessCardEx(image, region, scale, result);
    }
    int qzdetectIDCardLine(unsigned char** rows, int w, int h, tagRECT region, double scale,
                           std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& right,
                           std::vector<LIINE_INFO>& bottom, int* found) override
    {
        return m_detector.qzdetectIDCardLine(rows, w, h, region, scale, left, top, right, bottom, found);
    }
    void qzGetFrameLine(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver) override
    {
        m_detector.qzGetFrameLine(hor, ver);
    }
    int qzgetLineAngle(float& left, float& top, float& right, float& bottom) override
    {
        return m_detector.qzgetLineAngle(left, top, right, bottom);
    }

    D m_detector;
};

// The maker of adapters over D.
template <class D> IPFrameLineMaker MakeFrameLineDetectors()
{
    return []() -> std::unique_ptr<IIPFrameLineDetector> { return std::make_unique<CIPFrameLineAdapter<D>>(); };
}
