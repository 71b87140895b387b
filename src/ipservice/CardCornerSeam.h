// The card cropper's corner finder and side checks as the service's drivers run them: the real-time and
// video-stream corner searches, the passport search by the machine-readable zone, the region-validity test and the
// identity-number side check. One finder per search, as the drivers build them; what a search carries from one
// frame to the next is handed in from the service object that searches, so a private service starts clean.
//
// Corners of GetFourCorners run top-left, top-right, bottom-left, bottom-right; the four-corner side check takes
// and fills them clockwise (top-left, top-right, bottom-right, bottom-left). The side check writes its skew in
// radians, the region-validity test in degrees.
#pragma once

#include "image/RawImage.h"

#include <functional>
#include <memory>
#include <vector>

// A record a finder keeps from frame to frame in the service object that searches. The finder defines it; the
// service only holds it, starts without one and drops it at start-up and shutdown.
class IIPFinderRecord
{
public:
    virtual ~IIPFinderRecord() = default;
};

class IIPCardCornerFinder
{
public:
    virtual ~IIPCardCornerFinder() = default;
    virtual void SetCardRatio(int w, int h) = 0;
    virtual void SetBusCardRatio(float tolerance) = 0;
    // Outcome 1..5 or a negative code; outline is the searching service's stored outline (null until the finder
    // stores its first one).
    virtual int RTFindCorners(CRawImage& frame, int cardKind, int idSide, bool try180,
                              std::unique_ptr<IIPFinderRecord>& outline) = 0;
    virtual void RTGetPTImg(CRawImage& out) = 0;
    // Outcome 1..5 or a negative code; detectLineCount is the searching service's detector failure counter.
    virtual int VsFindCorners(CRawImage& grey, tagRECT roi, bool try180, int cardKind, int idSide,
                              int& detectLineCount) = 0;
    virtual bool GetFourCorners(std::vector<tagPOINT>& out) = 0;
    // The direction code of the last search (the Rotate option that rights the card; -1 before any).
    virtual int Direction() const = 0;
    // The business-card direction value of the last real-time search.
    virtual int BCDirect() const = 0;
    // 0 with image replaced by the rectified page, or a negative code.
    virtual int FindCornersCloudOrMBPassport(CRawImage& image, int x, int y) = 0;
};

class IIPRegionValid
{
public:
    virtual ~IIPRegionValid() = default;
    virtual void SetRetry(bool on) = 0;
    // 1 when the region passes its type's component test, else 0; angleDegrees and flipped may be written.
    virtual int DetectValid(CRawImage& image, tagRECT region, int type, float& angleDegrees, bool& flipped) = 0;
};

class IIPSideByID
{
public:
    virtual ~IIPSideByID() = default;
    virtual void SetTurn(bool on) = 0;
    // 0 no number line, 1 found but skewed (or, retrying, not fitting region), 2 found and straight (retrying:
    // region replaced); the skew in radians.
    virtual int ConfirmSide(CRawImage& image, tagRECT roi, int edge, tagRECT& region, float& angle, bool& flipped,
                            bool retry) = 0;
    // Non-zero when the number line was found, the four corners written clockwise.
    virtual int ConfirmSide(CRawImage& image, tagRECT roi, int (*corners)[2], int edge, float& angle) = 0;
};

using IPCardCornerMaker = std::function<std::unique_ptr<IIPCardCornerFinder>()>;
using IPRegionValidMaker = std::function<std::unique_ptr<IIPRegionValid>()>;
using IPSideByIDMaker = std::function<std::unique_ptr<IIPSideByID>()>;
