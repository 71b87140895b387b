/*
 * Finds where a region lies on the page images and drives the work inside it.
 * CRegionProcess::Convert turns the region's rectangle from ten-thousandths of the page size into
 * pixels; LocateRegion then derives four sides from anchors, page by page, and can refine them
 * with ConfirmBoundary. Process hands the located rectangle to line location and line processing,
 * and the calls for recognition units and region images use what it left in the region. Convert
 * therefore runs once and before Process, which replaces region.rect.
 */
#include "locate/RegionProcess.h"

#include <algorithm>
#include <cmath>

namespace {

int Scale(int value, int size)
{
    // The 64-bit product cannot overflow, and the division drops the fraction: 2500 of a size of
    // 1654 gives 413.
    return static_cast<int>(int64_t{value} * size / 10000);
}

bool FitsFirstImage(const std::vector<const CRawImage*>& images, const tagRECT& r)
{
    // Right and bottom are exclusive, so they may equal the image's width and height. The zero
    // rectangle LocateRegion leaves after a failure does not fit.
    return !images.empty() && images[0] != nullptr && r.left < r.right && r.right <= images[0]->m_nWidth &&
           r.top < r.bottom && r.bottom <= images[0]->m_nHeight;
}

} // namespace

// ---- CLocateRegionProcess

int CLocateRegionProcess::ConfirmBoundary(CLocateRegion& locateRegion, tagRECT& rect, bool leftFixed, bool rightFixed,
                                          bool topFixed, bool bottomFixed)
{
    CRawImage& image = locateRegion.image;
    const int W = image.m_nWidth, H = image.m_nHeight;
    // Each refusal in this method leaves rect as it came, so LocateRegion can ignore the return
    // value and keep the rectangle from the anchors.
    if (rect.right > W || rect.bottom > H || rect.left < 0 || rect.top < 0 || image.IsEmpty())
        return 1;
    if (leftFixed && rightFixed && topFixed && bottomFixed)
        return 0;
    if (m_nRegionType == 3) {
        // The region starts at the first blank gap of three columns and spans half of it up to the next ink.
        if (image.m_nBitCount != 1 || rect.right <= rect.left)
            return 2;
        const int w = rect.right - rect.left;
        std::vector<KV_PROJINFO> cols(static_cast<size_t>(w));
        if (m_imageTool.VGetProjInfo(image.Rows(), W, H, cols.data(), rect) == 0)
            return 2;
        const auto all = [&](int i, bool ink) {
            // Three columns in a row must agree, so one or two stray ink columns do not end a gap.
            for (int k = i; k < i + 3; ++k)
                if ((cols[static_cast<size_t>(k)].nCount > 0) != ink)
                    return false;
            return true;
        };
        int start = -1;
        for (int i = 0; i < w - 3; ++i) {
            if (start < 0) {
                if (all(i, false))
                    start = i;
            } else if (all(i, true)) {
                rect.left += start;
                // With left at 100, a gap found at 10 and ink at 30, the region becomes 110 to
                // 120. Three blank columns put i at least 3 past start, so the width is never 0.
                rect.right = rect.left + (i - start) / 2;
                return 0;
            }
        }
        return 2;
    }
    if (image.m_nBitCount != 8 || rect.right <= rect.left || rect.bottom <= rect.top)
        return 0;
    float m0 = 0, s0 = 0;
    m_imageTool.HistogramAnalysis(image.Rows(), rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, m0,
                                  s0);
    tagRECT N = locateRegion.rect;
    if (!ClipToImage(N, W, H))
        return 0;
    // Searches the pixel lines from `from` towards `to` (step +1 or -1) for the first one that differs from the
    // region by more than `limit` grey levels with little spread; without one, the line of least spread.
    const auto search = [&](int from, int to, int step, bool columns, int limit, bool& stopped) {
        // The starting line is the answer when nothing better turns up: when the loop does not run
        // because the located side lies inside the nominal one, or when the region is uniform and
        // no spread can be below 0.
        int best = from, bestSpread = static_cast<int>(s0);
        stopped = false;
        for (int v = from; step > 0 ? v <= to : v >= to; v += step) {
            float m = 0, s = 0;
            if (columns)
                m_imageTool.HistogramAnalysis(image.Rows(), v, N.top, 1, N.bottom - N.top, m, s);
            else
                m_imageTool.HistogramAnalysis(image.Rows(), N.left, v, N.right - N.left, 1, m, s);
            // With s0 = 30, a line stops the search when its spread is below 10 and its mean is
            // more than limit away from m0.
            if (std::abs(m - m0) > limit && s < s0 / 3) {
                stopped = true;
                return v;
            }
            if (static_cast<float>(bestSpread) > s) {
                best = v;
                bestSpread = static_cast<int>(s);
            }
        }
        return best;
    };
    bool stopped = false;
    // Lines are measured across N, not rect, so a side already moved does not influence the next
    // searches.
    if (!leftFixed)
        rect.left = std::max(search(N.left, rect.left, -1, true, 15, stopped), 0);
    // An exclusive right edge may equal W, which is no column, hence the cap at W - 1 before
    // pixels are read; the bottom does the same with H - 1.
    if (!rightFixed)
        rect.right = std::min(search(std::min(N.right, W - 1), std::min(rect.right, W - 1), 1, true, 20, stopped), W);
    if (!topFixed) {
        const int top = search(N.top, rect.top, -1, false, 20, stopped);
        // Unlike the other sides, a top search that finds nothing goes one line above the located
        // top instead of back to the nominal edge.
        rect.top = std::max(stopped || top < N.top ? top : rect.top - 1, 0);
    }
    if (!bottomFixed)
        rect.bottom =
            std::min(search(std::min(N.bottom, H - 1), std::min(rect.bottom, H - 1), 1, false, 20, stopped), H);
    return 0;
}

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
        // The region's own image is made only when its units process it or the boundary search reads it.
        int W = page->m_nWidth, H = page->m_nHeight;
        if (!locateRegion.vecProcessImage.empty() || locateRegion.bAccurateLocate) {
            locateRegion.image = *page;
            for (CProcessImage& unit : locateRegion.vecProcessImage)
                RunUnitInPlace(unit, locateRegion.image);
            W = locateRegion.image.m_nWidth;
            H = locateRegion.image.m_nHeight;
        } else {
            locateRegion.image.Unload();
        }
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
                // The first acceptable enabled anchor settles a side, while among the fallbacks
                // below the last one wins.
                if (found[s])
                    continue;
                side[s] = v;
                const bool outside = s == 0 ? v <= N.left : s == 1 ? v >= N.right : s == 2 ? v <= N.top : v >= N.bottom;
                // On a card image an anchor counts only at or outside the nominal side: with
                // N.left = 100, 95 is taken, while 120 is passed over for a later anchor or the
                // fallback.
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
        // tagRECT is ordered left, top, right, bottom, unlike side, hence the crossed indices.
        rect = tagRECT{side[0], side[2], side[1], side[3]};
        if (m_bCardImage) {
            // Before any boundary search, a card's rectangle covers at least the nominal one; this
            // also widens a fallback that fell inside it.
            rect.left = std::min(rect.left, N.left);
            rect.top = std::min(rect.top, N.top);
            rect.right = std::max(rect.right, N.right);
            rect.bottom = std::max(rect.bottom, N.bottom);
        }
        if (locateRegion.bAccurateLocate)
            ConfirmBoundary(locateRegion, rect, false, false, false, false);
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
    // Works in place, so a second call would scale pixels as if they were ten-thousandths. It
    // returns 1 when done, whereas Process returns 0.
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
    // Types 0 and 3 end here without lines and keep locateRegion.image if one was made; for other
    // types it is unloaded before the line search.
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
    // Every unit gets the same anchors and strAllIndex, line by line. What a unit returns is not
    // looked at, so 0 says only that all were visited.
    for (CLine& line : region.vecLine)
        for (CRecogUnit& unit : line.vecRecogUnit)
            m_recogUnitProcess.Process(line, unit, anchors, oIndex, strAllIndex);
    return 0;
}

int CRegionProcess::GetRegionImage(CRegion& region, CRawImage& image)
{
    // The cut comes from the first image, whichever page the region was located on. Crop's nonzero
    // result means success and becomes 0 here.
    if (!FitsFirstImage(m_vecImage, region.rect))
        return 1;
    // A crop into another image only reads its source.
    return const_cast<CRawImage*>(m_vecImage[0])->Crop(&image, region.rect) != 0 ? 0 : 1;
}

int CRegionProcess::GetRegionImagePos(CRegion& region, tagRECT& rect)
{
    if (!FitsFirstImage(m_vecImage, region.rect))
        return 1;
    rect = region.rect;
    return 0;
}
