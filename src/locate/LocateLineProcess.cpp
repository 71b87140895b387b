/*
 * Finds the text lines of a region by trying each chosen page image with each configured method
 * until one gives an acceptable result. LocateLine crops the page, runs the method's processing
 * steps and hands the image to a finder, which leaves its lines in vecCharRect. The grey and
 * projection finders give only candidates, which AcceptFound checks, filters and moves to image
 * coordinates. The component finder matches its lines to the template lines itself and ends the
 * search directly. The finders share the settings of the region, so the line list and the search
 * rectangle are reset before each attempt.
 */
#include "locate/LocateLineProcess.h"

#include <algorithm>

namespace {

// These are the nLocateMethod values that LocateLine handles; a method with another value is
// passed over after its processing steps have run.
constexpr int kMethodGrey = 0;
constexpr int kMethodProjection = 1;
constexpr int kMethodFilledProjection = 3;
constexpr int kMethodComponents = 4;

// Converts ten-thousandths of a size to pixels, rounding toward zero: 250 of a width of 800 gives
// 20. The product is formed in 64 bits so that it cannot overflow.
int Scale(int value, int size)
{
    return static_cast<int>(int64_t{value} * size / 10000);
}

// A maximum of -1 means that there is no upper limit.
bool CountInRange(const CLocateInfo& chars, int n)
{
    return n >= chars.nMinElementNum && (chars.nMaxElementNum == -1 || n <= chars.nMaxElementNum);
}

} // namespace

// The values are overwritten in place, so this may run only once for a given line setting. A
// second call would scale the four margins again as if they were still ten-thousandths.
int CLocateLineProcess::Convert(CLocateLine& locateLine, int width, int height)
{
    locateLine.locateInfo.Convert(width, height);
    locateLine.nLeftPlus = Scale(locateLine.nLeftPlus, width);
    locateLine.nRightPlus = Scale(locateLine.nRightPlus, width);
    locateLine.nTopPlus = Scale(locateLine.nTopPlus, height);
    locateLine.nBottomPlus = Scale(locateLine.nBottomPlus, height);
    return 1;
}

int CLocateLineProcess::CheckLineSpace(CLocateInfo& settings)
{
    std::vector<tagRECT>& lines = settings.vecCharRect;
    if (static_cast<int>(lines.size()) <= settings.nMinElementNum)
        return 1;
    // Needs the lines in order from top to bottom. The first gap that is too large ends the list:
    // with nMaxSpace 30, lines at 0-20, 35-55 and 90-110 leave the first two.
    for (size_t i = 1; i < lines.size(); ++i)
        if (lines[i].top - lines[i - 1].bottom >= settings.nMaxSpace) {
            lines.resize(i);
            break;
        }
    return 0;
}

// Returns 1 if any line is too high, and one such line is enough for AcceptFound to reject the
// whole set. For a standard height of 50, 65 passes and 67 does not.
int CLocateLineProcess::CheckHeight(CLocateInfo& settings)
{
    for (const tagRECT& r : settings.vecCharRect)
        if (r.bottom - r.top > settings.nStandardHeight * 1.32)
            return 1;
    return 0;
}

// Assigns the extractor's lines to the template lines in region.vecLine by their number of
// character boxes. Returns 1 if the extractor fails, 2 for too few usable lines and 3 if too few
// can be placed. The template is changed only after the last of these checks.
int CLocateLineProcess::LocateLineByCc(CRegion& region, CRawImage& grey)
{
    CLocateInfo& settings = region.locateLine.locateInfo;
    std::vector<tagRECT> lines;
    std::vector<std::vector<tagRECT>> boxes;
    if (m_extractor.getTextLines(settings.image, lines, boxes, settings.nMinHeight, settings.nMaxHeight) == 0)
        return 1;
    if (static_cast<int>(lines.size()) < settings.nMinElementNum)
        return 2;
    // Both lists are filled together, so one index serves for a line and its boxes.
    std::vector<tagRECT> kept;
    std::vector<std::vector<tagRECT>> keptBoxes;
    for (size_t i = 0; i < lines.size(); ++i) {
        const int w = lines[i].right - lines[i].left, h = lines[i].bottom - lines[i].top;
        if (w >= settings.nMinWidth && w <= settings.nMaxWidth && h >= settings.nMinHeight &&
            h <= settings.nMaxHeight) {
            kept.push_back(lines[i]);
            keptBoxes.push_back(boxes[i]);
        }
    }
    if (static_cast<int>(kept.size()) < settings.nMinElementNum)
        return 2;
    std::vector<CLine>& tl = region.vecLine;
    if (tl.empty())
        return 3;
    const int m = static_cast<int>(tl.size());
    std::vector<int> slotOf(static_cast<size_t>(m), -1); // kept line of each template line
    int placed = 0;
    // The first template line decides the direction for the whole region: matching from the top,
    // or from the bottom when it has bEndOffset set.
    const bool fromTop = !tl[0].bEndOffset;
    if (fromTop) {
        size_t front = 0;
        for (int u = 0; u < m && front < kept.size(); ++u) {
            const CLocateInfo& chars = tl[static_cast<size_t>(u)].recogInfo.locateInfo;
            // Lines whose box count does not fit are passed over for good. If the template asks
            // for 18 and then 10 boxes and the lines have 3, 18 and 10, the first line is skipped
            // and the other two are placed.
            while (front < kept.size() && !CountInRange(chars, static_cast<int>(keptBoxes[front].size())))
                ++front;
            if (front < kept.size()) {
                slotOf[static_cast<size_t>(u)] = static_cast<int>(front++);
                ++placed;
            }
        }
    } else {
        int back = static_cast<int>(kept.size()) - 1;
        for (int u = m - 1; u >= 0 && back >= 0; --u) {
            const CLocateInfo& chars = tl[static_cast<size_t>(u)].recogInfo.locateInfo;
            while (back >= 0) {
                std::vector<tagRECT>& b = keptBoxes[static_cast<size_t>(back)];
                // Boxes narrower than half the minimum width are not counted: with nMinWidth 11, a
                // width of 5 goes and 6 stays. They are erased from keptBoxes itself, so they are
                // also missing from the result stored below.
                b.erase(std::remove_if(b.begin(), b.end(),
                                       [&](const tagRECT& r) { return 2 * (r.right - r.left) < chars.nMinWidth; }),
                        b.end());
                const int candidate = back--;
                if (CountInRange(chars, static_cast<int>(b.size()))) {
                    slotOf[static_cast<size_t>(u)] = candidate;
                    ++placed;
                    break;
                }
            }
        }
    }
    // The slots in template order; cut to nMaxElementNum (from the end, or from the front counted from below).
    std::vector<int> order;
    // Template lines without a match leave no hole in this list, so its length is the number of
    // lines placed.
    for (int u = 0; u < m; ++u)
        if (slotOf[static_cast<size_t>(u)] >= 0)
            order.push_back(slotOf[static_cast<size_t>(u)]);
    if (settings.nMaxElementNum != -1 && static_cast<int>(order.size()) > settings.nMaxElementNum) {
        if (fromTop)
            order.resize(static_cast<size_t>(settings.nMaxElementNum));
        else
            order.erase(order.begin(), order.end() - settings.nMaxElementNum);
    }
    placed = static_cast<int>(order.size());
    if (placed < settings.nMinElementNum || placed == 0)
        return 3;
    // The first (or last) template lines take the slots; the others are removed.
    if (fromTop)
        tl.erase(tl.begin() + placed, tl.end());
    else
        tl.erase(tl.begin(), tl.end() - placed);
    settings.vecCharRect.clear();
    const tagRECT& area = settings.searchRect;
    for (int k = 0; k < placed; ++k) {
        CLine& line = tl[static_cast<size_t>(k)];
        const tagRECT r = kept[static_cast<size_t>(order[static_cast<size_t>(k)])];
        grey.Crop(&line.recogInfo.firstImage, r);
        settings.image.Crop(&line.recogInfo.secondImage, r);
        // The extractor works in the coordinates of the cropped image; adding the origin of the
        // search rectangle places the line for the caller.
        tagRECT shifted{r.left + area.left, r.top + area.top, r.right + area.left, r.bottom + area.top};
        settings.vecCharRect.push_back(shifted);
        std::vector<tagRECT>& lb = line.recogInfo.locateInfo.vecCharRect;
        lb = keptBoxes[static_cast<size_t>(order[static_cast<size_t>(k)])];
        for (tagRECT& b : lb) {
            // The character boxes are made relative to the line, to match the two line images
            // cropped above.
            b.left -= r.left;
            b.right -= r.left;
            b.top -= r.top;
            b.bottom -= r.top;
        }
        line.rect = shifted;
    }
    return 0;
}

// Returns 0 at the first accepted result and 1 if no page and method gave one. The order of the
// pages and methods therefore decides which result wins.
int CLocateLineProcess::LocateLine(CRegion& region, std::vector<CAnchor>& anchors)
{
    CLocateLine& locate = region.locateLine;
    CLocateInfo& settings = locate.locateInfo;
    if (settings.nMinHeight < 3)
        return 1;
    std::vector<LIGHTTYPE> lights(settings.vecImageLightType.begin(), settings.vecImageLightType.end());
    std::vector<int> pages;
    GetProcessImageIndex(lights, pages);
    bool bandsInPixels = false;
    // The grey and projection finders search their bands through the search rectangle; every finder starts from
    // the region's own, and the component finder places its lines by it.
    const tagRECT regionSearch = settings.searchRect;
    for (int p : pages) {
        const CRawImage* page = m_vecImage[static_cast<size_t>(p)];
        if (page == nullptr || page->IsEmpty())
            continue;
        CRawImage crop;
        if (const_cast<CRawImage*>(page)->Crop(&crop, region.rect) == 0 || crop.IsEmpty())
            continue;
        for (CLocateMethod& method : settings.vecCLocateMethod) {
            // The last method takes the crop itself, the others a copy of it.
            if (&method == &settings.vecCLocateMethod.back())
                settings.image = std::move(crop);
            else
                settings.image = crop;
            // Only the filled-projection and component finders read the last grey stage.
            const bool keepsGrey =
                method.nLocateMethod == kMethodFilledProjection || method.nLocateMethod == kMethodComponents;
            CRawImage grey;
            // Holds the crop itself at first and is replaced after each step that still gives an
            // 8-bit image. After a binarization it thus keeps the last grey stage.
            if (keepsGrey && settings.image.m_nBitCount == 8)
                grey = settings.image;
            for (CProcessImage& unit : method.vecProcessImage) {
                RunUnitInPlace(unit, settings.image);
                settings.image.m_nLightType = page->m_nLightType;
                if (keepsGrey && settings.image.m_nBitCount == 8)
                    grey = settings.image;
            }
            // The bands come as percentages and are overwritten with pixels, so 25 of a width of
            // 400 becomes 100. Without the flag, the next method or page would scale the pixel
            // values again.
            if (!bandsInPixels) {
                const int w = settings.image.m_nWidth, h = settings.image.m_nHeight;
                for (tagRECT* band : {&locate.rectHorizontal, &locate.rectVertical}) {
                    band->left = band->left * w / 100;
                    band->right = band->right * w / 100;
                    band->top = band->top * h / 100;
                    band->bottom = band->bottom * h / 100;
                }
                bandsInPixels = true;
            }
            // The finders add to this list and also read it, so lines from a rejected attempt must
            // not remain.
            settings.vecCharRect.clear();
            settings.searchRect = regionSearch;
            switch (method.nLocateMethod) {
            case kMethodGrey:
                // The finders' return values are not used here. AcceptFound judges the attempt by
                // the lines left in vecCharRect.
                LocateLinebyGrayChange(locate);
                break;
            case kMethodProjection:
                LocateLineByProject(locate);
                break;
            case kMethodFilledProjection:
                LocateLineByProjectAndGray(locate, grey);
                break;
            case kMethodComponents:
                if (LocateLineByCc(region, grey) == 0)
                    return 0;
                continue;
            default:
                continue;
            }
            const bool accepted = AcceptFound(region, anchors);
            // The finders have put their own band into the search rectangle, so the region's is
            // restored before returning as well as before the next attempt.
            settings.searchRect = regionSearch;
            if (accepted)
                return 0;
        }
    }
    settings.searchRect = regionSearch;
    return 1;
}

// Runs the optional checks while the lines are still in working image coordinates, which
// RemoveInvalidLine needs for its crops, and only then shifts them. After a rejection the list may
// be shortened or already shifted, and LocateLine clears it before the next finder.
bool CLocateLineProcess::AcceptFound(CRegion& region, std::vector<CAnchor>& anchors)
{
    CLocateInfo& settings = region.locateLine.locateInfo;
    std::vector<tagRECT>& lines = settings.vecCharRect;
    if (settings.bCheckSpace)
        CheckLineSpace(settings);
    if (static_cast<int>(lines.size()) < settings.nMinElementNum || (settings.bCheckHeight && CheckHeight(settings)))
        return false;
    if (settings.bRemoveInValidLine)
        RemoveInvalidLine(region);
    if (static_cast<int>(lines.size()) < settings.nMinElementNum || lines.empty())
        return false;
    // To image coordinates inside the region; every line starts at the leftmost edge among them.
    const tagRECT& area = region.rect;
    int left = area.right;
    for (tagRECT& r : lines) {
        // Offsets are added first and then limited to the region. In a region from 100 to 500, a
        // left edge of 20 becomes 120 and a right edge of 450 becomes 500.
        r = {std::clamp<int>(r.left + area.left, area.left, area.right),
             std::clamp<int>(r.top + area.top, area.top, area.bottom),
             std::clamp<int>(r.right + area.left, area.left, area.right),
             std::clamp<int>(r.bottom + area.top, area.top, area.bottom)};
        left = std::min<int>(left, r.left);
    }
    for (tagRECT& r : lines)
        r.left = left;
    // The last word is with PostProcessLinePos, where 0 means that the lines are accepted.
    return PostProcessLinePos(region, anchors, m_bCardImage) == 0;
}
