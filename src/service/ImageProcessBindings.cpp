/*
 * Adapts concrete card finders to the interfaces the image service calls. The corner binding keeps
 * one finder for its lifetime and lends it the caller's frame-to-frame state for a single search
 * at a time, while the cloud services build a new judge, service or checker on each call, so no
 * state passes between calls through those objects.
 */
#include "service/ImageProcessBindings.h"

#include "cardcrop/ExclusiveCard.h"
#include "ipservice/DetectDirectNew.h"
#include "service/ImageProcess.h"

CIPCardCornerBinding::CIPCardCornerBinding()
{
    // The finder is given the addresses of sibling members, so both must stay in place for as long
    // as it searches.
    m_finder.SetLineSource(&m_lines);
    m_finder.SetLayModeJudge(&m_layMode);
}

int CIPCardCornerBinding::RTFindCorners(CRawImage& frame, int cardKind, int idSide, bool try180,
                                        std::unique_ptr<IIPFinderRecord>& outline)
{
    auto* slot = dynamic_cast<CIPOutlineSlot*>(outline.get());
    // An empty pointer or a record of another type fails the cast and is replaced, which discards
    // whatever it held; a matching slot is reused, so the outline carries over to the next frame.
    if (slot == nullptr) {
        auto fresh = std::make_unique<CIPOutlineSlot>();
        slot = fresh.get();
        outline = std::move(fresh);
    }
    m_finder.SetOutlineRecord(&slot->record);
    const int outcome = m_finder.RTFindCorners(frame, cardKind, idSide, try180);
    // The record is the service's; the finder must not keep a pointer past the search.
    m_finder.SetOutlineRecord(nullptr);
    return outcome;
}

int CIPCardCornerBinding::VsFindCorners(CRawImage& grey, tagRECT roi, bool try180, int cardKind, int idSide,
                                        int& detectLineCount)
{
    m_finder.SetDetectLineCounter(&detectLineCount);
    const int outcome = m_finder.VsFindCorners(grey, roi, try180, cardKind, idSide);
    // The counter is the service's; the finder must not keep a pointer past the search.
    m_finder.SetDetectLineCounter(nullptr);
    return outcome;
}

int CIPCardCornerBinding::FindCornersCloudOrMBPassport(CRawImage& image, int x, int y)
{
    return m_finder.FindCornersCloudOrMBPassport(image, x, y);
}

int CIPCloudGeneralServices::CheckDirect2017(CRawImage grey, CRawImage binary, bool flag, int subType)
{
    CDetectDirectNew judge(
        []() -> std::unique_ptr<IIPRotateJudge> { return std::make_unique<CIPRotateImageBinding>(); });
    return judge.CheckDirect2017(grey, binary, flag, subType);
}

int CIPCloudGeneralServices::RTFindFourConers(const CRawImage& photo, int width, int height, int corners[8])
{
    // The general-document kind of the real-time search; its card ratio comes from the card scale.
    constexpr int kGeneralDocument = 7;
    constexpr int kPixClear = 20;
    // A local service starts with an empty blur history and no stored outline, leaving the global
    // object's state untouched.
    CImageProcess service;
    service.SetVideoStreamDetectSideLineMethod(kGeneralDocument);
    service.SetPixClear(kPixClear);
    service.SetCardScale(width, height);
    // On a failed load the result is 0 and corners is not written.
    if (service.LoadImageData(photo.Bits(), photo.m_nWidth, photo.m_nHeight, photo.m_nBitCount) != 1)
        return 0;
    int* c = corners;
    return service.RTFindFourConers(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
}

// The leading :: in the body is required, because inside this method the plain name finds the
// method, not the class.
int CIPCloudGeneralServices::ExclusiveCard(CRawImage image, int side)
{
    ::ExclusiveCard check(nullptr);
    return check.process(image, side);
}
