#include "locate/RegionProcess.h"

#include <algorithm>

namespace {

int Scale(int value, int size)
{
    return static_cast<int>(int64_t{value} * size / 10000);
}

bool FitsFirstImage(const std::vector<const CRawImage*>& images, const tagRECT& r)
{
    return !images.empty() && images[0] != nullptr && r.left < r.right && r.right <= images[0]->m_nWidth &&
           r.top < r.bottom && r.bottom <= images[0]->m_nHeight;
}

} // namespace

// ---- CLocateRegionProcess

int CLocateRegionProcess::Convert(CLocateRegion& locateRegion, int width, int height)
{
    return locateRegion.Convert(width, height);
}

int CLocateRegionProcess::LocateRegion(CLocateRegion& locateRegion, tagRECT& rect, std::vector<CAnchor>& anchors)
{
    std::vector<LIGHTTYPE> lights(locateRegion.vecImageLightType.begin(), locateRegion.vecImageLightType.end());
    std::vector<int> pages;
    GetProcessImageIndex(lights, pages);
    const tagRECT& N = locateRegion.rect;
    for (int p : pages) {
        const CRawImage* page = m_vecImage[static_cast<size_t>(p)];
        if (page == nullptr || page->IsEmpty())
            continue;
        locateRegion.image = *page;
        for (CProcessImage& unit : locateRegion.vecProcessImage) {
            CRawImage source(locateRegion.image);
            unit.ProcessImage(source, locateRegion.image);
        }
        const int W = locateRegion.image.m_nWidth, H = locateRegion.image.m_nHeight;
        // Sides: left, right, top, bottom.
        int side[4] = {0, 0, 0, 0}, fallback[4] = {0, 0, 0, 0};
        bool found[4] = {false, false, false, false}, haveFallback[4] = {false, false, false, false};
        for (const CAnchorLocateInfo& e : locateRegion.vecAnchorLocateInfo) {
            const int s = e.anchorType - 1;
            if (s < 0 || s > 3 || e.nAnchorIndex < 0 || static_cast<size_t>(e.nAnchorIndex) >= anchors.size())
                continue;
            const CAnchor& a = anchors[static_cast<size_t>(e.nAnchorIndex)];
            int v = a.anchorPos + e.nDisToAnchor;
            // Right and bottom are exclusive: they may reach the image's width and height.
            v = s == 0 || s == 2 ? std::max(v, 0) : std::min(v, s == 1 ? W : H);
            if (a.bEnable) {
                if (found[s])
                    continue;
                side[s] = v;
                const bool outside = s == 0 ? v <= N.left : s == 1 ? v >= N.right : s == 2 ? v <= N.top : v >= N.bottom;
                found[s] = !m_bCardImage || outside;
            } else if (a.anchorType == 0) {
                fallback[s] = v;
                haveFallback[s] = true;
            }
        }
        for (int s = 0; s < 4; ++s)
            if (!found[s] && haveFallback[s]) {
                side[s] = fallback[s];
                found[s] = true;
            }
        if (!(found[0] && found[1] && found[2] && found[3]))
            continue;
        rect = tagRECT{side[0], side[2], side[1], side[3]};
        if (m_bCardImage) {
            rect.left = std::min(rect.left, N.left);
            rect.top = std::min(rect.top, N.top);
            rect.right = std::max(rect.right, N.right);
            rect.bottom = std::max(rect.bottom, N.bottom);
        }
        m_anchorProcess.LocateAnchors(locateRegion.vecCLocateAnchor, rect, anchors);
        if (rect.left < rect.right && rect.top < rect.bottom)
            return 0;
        rect = tagRECT{};
    }
    rect = tagRECT{};
    return 1;
}

// ---- CRegionProcess

int CRegionProcess::Convert(CRegion& region, int width, int height)
{
    region.rect.left = Scale(region.rect.left, width);
    region.rect.right = Scale(region.rect.right, width);
    region.rect.top = Scale(region.rect.top, height);
    region.rect.bottom = Scale(region.rect.bottom, height);
    m_locateRegionProcess.Convert(region.locateRegion, width, height);
    m_locateLineProcess.Convert(region.locateLine, width, height);
    for (CLine& line : region.vecLine)
        m_lineProcess.Convert(line, width, height);
    return 1;
}

int CRegionProcess::Process(CRegion& region, std::vector<CAnchor>& anchors)
{
    m_locateRegionProcess.SetFullImage(m_vecImage);
    m_locateRegionProcess.SetRegionType(region.nRegionType);
    m_locateRegionProcess.m_bCardImage = m_bCardImage;
    if (m_locateRegionProcess.LocateRegion(region.locateRegion, region.rect, anchors) != 0)
        return 1;
    region.locateLine.locateInfo.searchRect = region.rect;
    if (region.nRegionType == 0 || region.nRegionType == 3)
        return 0;
    region.locateRegion.image.Unload();
    m_locateLineProcess.SetFullImage(m_vecImage);
    m_locateLineProcess.m_bCardImage = m_bCardImage;
    if (m_locateLineProcess.LocateLine(region, anchors) != 0)
        return 2;
    region.locateLine.locateInfo.image.Unload();
    m_lineProcess.SetFullImage(m_vecImage);
    m_lineProcess.m_bCardImage = m_bCardImage;
    m_lineProcess.ProcessAllLine(region, anchors);
    return 0;
}

int CRegionProcess::RecogUnitProcess(CRegion& region, std::vector<CAnchor>& anchors, int oIndex,
                                     CStdStringW& strAllIndex)
{
    m_recogUnitProcess.SetFullImage(m_vecImage);
    m_recogUnitProcess.m_bCardImage = m_bCardImage;
    for (CLine& line : region.vecLine)
        for (CRecogUnit& unit : line.vecRecogUnit)
            m_recogUnitProcess.Process(line, unit, anchors, oIndex, strAllIndex);
    return 0;
}

int CRegionProcess::GetRegionImage(CRegion& region, CRawImage& image)
{
    if (!FitsFirstImage(m_vecImage, region.rect))
        return 1;
    CRawImage copy(*m_vecImage[0]);
    return copy.Crop(&image, region.rect) != 0 ? 0 : 1;
}

int CRegionProcess::GetRegionImagePos(CRegion& region, tagRECT& rect)
{
    if (!FitsFirstImage(m_vecImage, region.rect))
        return 1;
    rect = region.rect;
    return 0;
}
