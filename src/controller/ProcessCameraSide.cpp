// The camera calls that ask the image-analysis service where the card's sides and corners are and whether the
// picture is sharp: the engine configures the service, hands it the frame, keeps its answers (confirmed region,
// frame and drawing corners) and translates its codes.
#include "controller/FrameService.h"
#include "controller/Process.h"

#include "service/IPExports.h"
#include "templates/units/AutoProcessUnits.h"

#include <algorithm>
#include <iterator>

using namespace idcard;

// ---- the library's service

int CIPFrameService::SetROI(int left, int top, int right, int bottom)
{
    // The methods of this class pass their arguments unchanged to the library function and hand
    // back its code untouched where it has one; turning codes into the engine's own is left to
    // CProcess.
    return IPSetROI(left, top, right, bottom);
}

int CIPFrameService::SetMinRegionInfo(int minWidth, int minHeight, double ratio)
{
    return IPSetMinRegionInfo(minWidth, minHeight, ratio);
}

int CIPFrameService::SetIDCardType(int type)
{
    return IPSetIDCardType(type);
}

int CIPFrameService::SetDetectSideLineMethod(int method)
{
    return IPSetDetectSideLineMethod(method);
}

int CIPFrameService::SetVideoStreamDetectSideLineMethod(int method)
{
    return IPSetVideoStreamDetectSideLineMethod(method);
}

int CIPFrameService::IsDetectRegionValid(bool on)
{
    return IPIsDetectRegionValid(on);
}

int CIPFrameService::IsDetect180Rotate(bool on)
{
    return IPIsDetect180Rotate(on);
}

void CIPFrameService::SetPixClear(int threshold)
{
    IPSetPixClear(threshold);
}

void CIPFrameService::SetCardScale(int width, int height)
{
    IPSetCardScale(width, height);
}

int CIPFrameService::SetGradientRegion(int left, int top, int right, int bottom)
{
    return IPSetGradientRegion(left, top, right, bottom);
}

void CIPFrameService::SetExpandCardType(int productType, int width, int height)
{
    IPSetExpandCardType(productType, width, height);
}

int CIPFrameService::LoadImageData(unsigned char* data, int width, int height, int bitCount)
{
    return IPLoadImageData(data, width, height, bitCount);
}

int CIPFrameService::ConfirmSideLine(unsigned char* data, int width, int height, int bitCount, float& a1, float& a2,
                                     float& a3, float& a4)
{
    return IPConfirmSideLine(data, width, height, bitCount, a1, a2, a3, a4);
}

int CIPFrameService::ConfirmSideLineEx(int option, float& angle)
{
    return IPConfirmSideLineEx(option, angle);
}

int CIPFrameService::GetConfirmRegion(int& left, int& top, int& right, int& bottom)
{
    return IPGetConfirmRegion(left, top, right, bottom);
}

int CIPFrameService::IsRotateConfirmRegion(bool& rotated)
{
    return IPIsRotateConfirmRegion(rotated);
}

// The array is spread over sixteen reference parameters in index order, so the service writes
// straight into the caller's array and element k is its k-th output.
int CIPFrameService::GetSideLine(int (&l)[16])
{
    return IPGetSideLine(l[0], l[1], l[2], l[3], l[4], l[5], l[6], l[7], l[8], l[9], l[10], l[11], l[12], l[13], l[14],
                         l[15]);
}

int CIPFrameService::GetFourCorners(int (&c)[8])
{
    return IPGetFourCorners(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
}

int CIPFrameService::GetFourCornersRT(int (&c)[8])
{
    return IPGetFourCornersRT(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
}

int CIPFrameService::GetDrawCorners(int (&c)[8])
{
    return IPGetDrawCorners(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
}

int CIPFrameService::GetRegionGradient(unsigned char* data, int width, int height, int bitCount, int mode)
{
    return IPGetRegionGradient(data, width, height, bitCount, mode);
}

int CIPFrameService::GetRegionGradientEx(int mode)
{
    return IPGetRegionGradientEx(mode);
}

int CIPFrameService::DetectCardBorderEx(unsigned char** rows, int width, int height, int bitCount, bool& quadrilateral,
                                        bool& flag2, int (&c)[8], bool option1, float value, bool option2)
{
    return IPDetectCardBorderEx(rows, width, height, bitCount, quadrilateral, flag2, c[0], c[1], c[2], c[3], c[4], c[5],
                                c[6], c[7], option1, value, option2);
}

int CIPFrameService::GetProdDirectAngle(int& direction, float& angle)
{
    return IPGetProdDirectAngle(direction, angle);
}

// ---- settings

void CProcess::UseFrameService(IFrameService* service)
{
    // A null argument falls back to the built-in member, so the pointer is usable after this call.
    // The service passed in is not owned here and must outlive its use.
    m_pFrameService = service != nullptr ? service : &m_LibraryFrameService;
}

// Takes effect at once but lasts only until the next side-line confirmation through
// ConfirmSideLineEx, which sends the method named by the template.
int CProcess::SetConfirmSideMethod(int method)
{
    return m_pFrameService->SetDetectSideLineMethod(method);
}

int CProcess::IsDetectRegionValid(bool on)
{
    return m_pFrameService->IsDetectRegionValid(on);
}

int CProcess::IsDetect180Rotate(bool on)
{
    return m_pFrameService->IsDetect180Rotate(on);
}

int CProcess::SetDetectIDCardType(int type)
{
    return m_pFrameService->SetIDCardType(type);
}

// Only stored here; the service receives the value when ConfirmSideLineEx next runs a corner
// search.
void CProcess::SetPixClear(int threshold)
{
    m_nClarityThreshold = threshold;
}

void CProcess::SetVideoStreamCropType(int type)
{
    // Zero makes the corner search send the region of interest and call GetFourCorners; any other
    // value makes it call GetFourCornersRT and fetch the drawing corners as well.
    m_nVideoStreamCropType = type;
}

void CProcess::SetExpandCardType(int productType, int width, int height)
{
    // These three are held back until DetectCardBorderEx, which sends them ahead of its detection.
    m_nExpandProductType = productType;
    m_nExpandWidth = width;
    m_nExpandHeight = height;
}

// ---- confirmation

// The card must cover at least 70 % of the region of interest each way.
void CProcess::SendMinimumRegion()
{
    const tagRECT& roi = m_rcROI;
    // Multiplying before dividing keeps the integer result close: a 1000 x 605 region gives 700 x
    // 423, the fraction being dropped.
    m_pFrameService->SetMinRegionInfo((roi.right - roi.left) * 7 / 10, (roi.bottom - roi.top) * 7 / 10, 1.5);
}

// The region is emptied first and the service's code is not looked at, so an answer that writes
// nothing leaves an empty rectangle instead of the one from an earlier frame.
void CProcess::ReadConfirmedRegion()
{
    m_rcConfirm = tagRECT{0, 0, 0, 0};
    m_pFrameService->GetConfirmRegion(m_rcConfirm.left, m_rcConfirm.top, m_rcConfirm.right, m_rcConfirm.bottom);
}

// The region of interest goes to the service first, so that the confirmation looks where SetROI last said.
int CProcess::ConfirmSideLine(unsigned char* frame, int width, int height, int bitCount, float& a1, float& a2,
                              float& a3, float& angle)
{
    m_rcConfirm = tagRECT{0, 0, 0, 0};
    m_fConfirmAngle = 0.0f;
    m_pFrameService->SetROI(m_rcROI.left, m_rcROI.top, m_rcROI.right, m_rcROI.bottom);
    SendMinimumRegion();
    const int r = m_pFrameService->ConfirmSideLine(frame, width, height, bitCount, a1, a2, a3, angle);
    ReadConfirmedRegion();
    // The angle is kept whatever r says, so a caller has to judge it by the returned code.
    m_fConfirmAngle = angle;
    return r;
}

// The selected template's auto-processing mode decides the search: a perspective step makes it a corner search,
// otherwise the side lines are confirmed. The engine's own refusals are -1 to -3; a corner search answering one of
// those codes is reported as -4, the code of nothing found.
int CProcess::ConfirmSideLineEx(int option)
{
    if (!m_bInitialised)
        return kCameraNotInitialised;
    // Results of the previous call are dropped before the template is looked up, so a return for a
    // missing template or image does not leave the old classification or perspective unit in
    // force.
    m_bClassified = false;
    m_bCornersValid = false;
    m_pPerspectiveUnit.reset();
    // These defaults stand when no step of the selected mode supplies values: method 4, no half
    // turn and no region check.
    int method = 4, scaleWidth = 0, scaleHeight = 0;
    bool halfTurn = false, regionValid = false;
    const CIDCardTemplate* source = AutoProcessSource();
    if (source == nullptr)
        return kCameraNoTemplate;
    // The loop does not stop at the first match, so if several steps supply settings the last one
    // read wins.
    for (const CAutoProcess::AutoProcessMode& mode : source->vecAutoProcess) {
        if (mode.nMode != m_nAutoProcessMode)
            continue;
        for (const CAutoProcess& step : mode.vecAutoProcess) {
            if (!step.m_pProcess)
                continue;
            if (step.processType == AUTO_IDCARD_AUTO_PROCESS_EX2) {
                step.m_pProcess->GetAutoProcessInfo(method, halfTurn, regionValid);
            } else if (step.processType == AUTO_PERSPECTIVE_TRANSFORM) {
                step.m_pProcess->GetAutoProcessInfo(method, halfTurn, regionValid);
                step.m_pProcess->GetAutoProcessScaleInfo(scaleWidth, scaleHeight);
                // This flag picks the corner branch below and outlives the call: CheckPicIsClearEx
                // skips its measurement on it, and RecogNV21ImageEx uses it to decide whether to
                // convert the frame corners.
                m_bCornersValid = true;
                // A copy is kept, so the unit held by the engine does not depend on the template's
                // lifetime. A step whose unit has another type still selects the corner search,
                // but leaves no unit here.
                if (auto* unit = dynamic_cast<const PerspectiveTransformIDCard*>(step.m_pProcess.get()))
                    m_pPerspectiveUnit = std::make_unique<PerspectiveTransformIDCard>(*unit);
            }
        }
    }
    // With a frame already in the service, the current images are not needed and may be empty;
    // otherwise the first one is loaded, and any answer but 1 counts as no image.
    if (!m_bServiceHoldsFrame) {
        if (m_vecImages.empty())
            return kCameraNoImage;
        CRawImage& first = m_vecImages.front().srcImage;
        if (m_pFrameService->LoadImageData(first.Bits(), first.m_nWidth, first.m_nHeight, first.m_nBitCount) != 1)
            return kCameraNoImage;
    }
    // The held frame serves one confirmation only. Clearing the flag here makes the next call load
    // the current image unless the flag has been set again in between.
    m_bServiceHoldsFrame = false;
    const tagRECT& roi = m_rcROI;
    if (m_bCornersValid) {
        m_pFrameService->IsDetect180Rotate(halfTurn);
        m_pFrameService->SetVideoStreamDetectSideLineMethod(method);
        m_pFrameService->SetCardScale(scaleWidth, scaleHeight);
        m_pFrameService->SetPixClear(m_nClarityThreshold);
        int r = 0;
        if (m_nVideoStreamCropType == 0) {
            m_pFrameService->SetROI(roi.left, roi.top, roi.right, roi.bottom);
            r = m_pFrameService->GetFourCorners(m_nFrameCorners);
        } else {
            r = m_pFrameService->GetFourCornersRT(m_nFrameCorners);
            // These corners are stored apart from m_nFrameCorners and are what
            // GetRealTimeFourConersEx later gives the host.
            m_pFrameService->GetDrawCorners(m_nDrawCorners);
        }
        // The two codes double as the main id of the recognised type, so an answer of 3 is stored
        // as main id 3, sub id 1.
        if (r == 2 || r == 3) {
            m_nClassifiedMainId = r;
            m_nClassifiedSubId = 1;
            m_bClassified = true;
        }
        // The test relies on the refusal codes being consecutive with kCameraNoImage the lowest.
        // An answer of -2 becomes kCameraNotConfirmed, while 0 or 2 goes through unchanged.
        return r >= kCameraNoImage && r <= kCameraNotInitialised ? kCameraNotConfirmed : r;
    }
    m_pFrameService->SetDetectSideLineMethod(method);
    m_pFrameService->IsDetect180Rotate(halfTurn);
    m_pFrameService->IsDetectRegionValid(regionValid);
    m_fSideLineAngle = 0.0f;
    m_pFrameService->SetROI(roi.left, roi.top, roi.right, roi.bottom);
    SendMinimumRegion();
    const int h = m_pFrameService->ConfirmSideLineEx(option, m_fSideLineAngle);
    // Read even after a failed search, so the crop and the clarity check work from this attempt's
    // region and not from an older one.
    ReadConfirmedRegion();
    m_bServiceHoldsFrame = false;
    if (h == 1)
        return kOk;
    // These three codes reach the caller as they are; any other answer except 1 is folded into
    // kCameraNotConfirmed.
    if (h == 1033 || h == 1034 || h == 1036)
        return h;
    return kCameraNotConfirmed;
}

int CProcess::CropBySideLine()
{
    if (!m_bInitialised || !m_bImageLoaded || m_vecImages.empty())
        return kCameraNotInitialised;
    CRawImagePlus& first = m_vecImages.front();
    // The rectangle is in the coordinates of the uncropped picture, so this call belongs after a
    // confirmation made on that same picture.
    first.srcImage.Crop(nullptr, m_rcConfirm);
    first.dstImage = CRawImage(); // made afresh from the cropped picture
    return kOk;
}

// ---- clarity

// The half of the confirmed region that is measured: the right half of a card found turned, else the left half.
void CProcess::SendGradientRegion(bool turned)
{
    const tagRECT& r = m_rcConfirm;
    // For a region from 100 to 501 the middle is 300: the left half is 100 to 300, the right half
    // 300 to 501, each over the full height.
    const int mid = (r.left + r.right) >> 1;
    if (turned)
        m_pFrameService->SetGradientRegion(mid, r.top, r.right, r.bottom);
    else
        m_pFrameService->SetGradientRegion(r.left, r.top, mid, r.bottom);
}

// Needs the region of an earlier confirmation, and the half must be sent before the gradient is
// asked for. The limit is exclusive: 81 is clear, 80 is not.
int CProcess::CheckPicIsClear(unsigned char* frame, int width, int height, int bitCount)
{
    bool turned = false;
    m_pFrameService->IsRotateConfirmRegion(turned);
    SendGradientRegion(turned);
    return m_pFrameService->GetRegionGradient(frame, width, height, bitCount, 0) > 80 ? kPicClear : kPicNotClear;
}

int CProcess::CheckPicIsClearEx()
{
    // A corner search yields no confirmed region to measure, and it has already given the service
    // the clarity threshold. This test precedes the initialisation check, so it decides first.
    if (m_bCornersValid)
        return kOk;
    if (!m_bInitialised)
        return kCameraNotInitialised;
    m_bConfirmHalfTurn = false;
    m_pFrameService->IsRotateConfirmRegion(m_bConfirmHalfTurn);
    SendGradientRegion(m_bConfirmHalfTurn);
    // Same limit as CheckPicIsClear, written the other way round, but measured on the frame the
    // service already holds.
    return m_pFrameService->GetRegionGradientEx(0) < 81 ? kCameraNotSharp : kOk;
}

// ---- corners, side lines and borders

int CProcess::GetRealTimeFourConersEx(int (&corners)[8])
{
    std::fill(std::begin(corners), std::end(corners), 0);
    // Eight zeros stand for no corners, so a single non-zero coordinate is enough to report them;
    // on kCornersNone the caller's array is left zeroed.
    if (std::all_of(std::begin(m_nDrawCorners), std::end(m_nDrawCorners), [](int v) { return v == 0; }))
        return kCornersNone;
    std::copy(std::begin(m_nDrawCorners), std::end(m_nDrawCorners), std::begin(corners));
    return kCornersFound;
}

int CProcess::GetFourSideLines(int (&lines)[16])
{
    if (!m_bInitialised)
        return kCameraNotInitialised;
    return m_pFrameService->GetSideLine(lines) == 1 ? kOk : kCameraLinesNotFound;
}

int CProcess::DetectCardBorderEx(unsigned char** rows, int width, int height, int bitCount, bool& quadrilateral,
                                 bool& flag2, int (&corners)[8], bool option1, float value, int& direction,
                                 float& angle, bool option2)
{
    m_pFrameService->SetExpandCardType(m_nExpandProductType, m_nExpandWidth, m_nExpandHeight);
    const int r = m_pFrameService->DetectCardBorderEx(rows, width, height, bitCount, quadrilateral, flag2, corners,
                                                      option1, value, option2);
    // Direction and angle belong to the detection just made, so they are asked for after it. They
    // are requested whatever r is, and only r is returned.
    m_pFrameService->GetProdDirectAngle(direction, angle);
    return r;
}
