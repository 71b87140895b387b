#include "ipservice/ImageProcessBindings.h"

namespace {
// The finder-found-nothing code of the corner searches.
constexpr int kNothingFound = -101;
} // namespace

CIPCardCornerBinding::CIPCardCornerBinding()
{
    m_finder.SetLineSource(&m_lines);
    m_finder.SetLayModeJudge(&m_layMode);
}

int CIPCardCornerBinding::RTFindCorners(CRawImage& frame, int cardKind, int idSide, bool try180,
                                        std::unique_ptr<IIPFinderRecord>& outline)
{
    auto* slot = dynamic_cast<CIPOutlineSlot*>(outline.get());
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
