#include "cardcrop/AutoCrop.h"
#include "cardcrop/AutoCropRects.h"

#include <algorithm>

using namespace autocrop;

namespace {

// The first half of the two card crops; the text region comes back narrowed, full as the whole work image.
struct CardWork
{
    CRawImage grey, binary;
    std::vector<tagRECT> rects;
    tagRECT region{}, full{};
    std::vector<LIINE_INFO> hLines, vLines;
};

// Both cards: text lines, the text region, merged frame lines, then the single-card refinement at 5/3.
bool CropCard(CAutoCrop& crop, CRawImage& image, CardWork& work)
{
    if (!crop.PrepareWork(image, 8, 6, work.grey, work.binary))
        return false;
    CRawImage copy = work.binary;
    crop.JudgeTextDirection(copy, work.rects, crop.m_bHorText, true);
    work.full = {0, 0, copy.m_nWidth, copy.m_nHeight};
    work.region = work.full;
    crop.CalTextLineRegion(work.rects, work.region, crop.m_bHorText, true);
    crop.DetectLine(work.grey, work.hLines, work.vLines, 0.3);
    crop.MergeLine(work.hLines, work.vLines);
    crop.AccurateCrop(work.binary, work.rects, work.region, work.hLines, work.vLines, crop.m_bHorText, true, 0, 1);
    return true;
}

} // namespace

bool CAutoCrop::AutoCropHealthCard(CRawImage& image)
{
    CardWork work;
    CropCard(*this, image, work);
    return !m_vecRegion.empty();
}

// The Taiwan card may be re-placed from its title line when that gives a card's shape.
bool CAutoCrop::AutoCropTaiWanIDCard(CRawImage& image)
{
    CardWork work;
    if (!CropCard(*this, image, work))
        return !m_vecRegion.empty();
    tagRECT placed = work.full;
    if (FindRegion(m_vecTextLine, placed, 1) == 1 && Height(placed) > 0) {
        const double ratio = static_cast<double>(Width(placed)) / Height(placed);
        if (ratio >= 1.4 && ratio <= 1.77 && !m_vecRegion.empty())
            m_vecRegion[0] = placed;
    }
    return !m_vecRegion.empty();
}

int CAutoCrop::FindRegion(std::vector<TextLineInfo> const& lines, tagRECT& rect, int mode)
{
    if (lines.empty() || mode != 1)
        return 0;
    return CalTaiWanIDRegion(lines, rect);
}

// The title is the widest line, or the next widest when that one lies over it and is at least as tall; the card
// spans a title width before its centre and 1.6 after, one title height above it and six below, and needs text
// three and a half title heights below the title.
int CAutoCrop::CalTaiWanIDRegion(std::vector<TextLineInfo> const& lines, tagRECT& rect)
{
    if (lines.empty() || rect.right <= rect.left || rect.bottom <= rect.top)
        return 0;
    std::vector<TextLineInfo> sorted = lines;
    std::stable_sort(sorted.begin(), sorted.end(), sort_text_line_width_reverse);
    tagRECT T = sorted[0].rect;
    if (sorted.size() > 1) {
        const tagRECT& s = sorted[1].rect;
        const int overlap = std::min(T.right, s.right) - std::max(T.left, s.left);
        if (overlap > 0.4 * std::min(Width(T), Width(s)) && Height(s) >= Height(T))
            T = s;
    }
    const int h = Height(T);
    if (FindTaiWanTextLine_x(lines, static_cast<int>(T.bottom + 3.5 * h)) == 0)
        return 0;
    const int cx = CentreX(T);
    rect.left = std::max(rect.left, cx - Width(T));
    rect.right = std::min(rect.right, static_cast<int>(cx + 1.6 * Width(T) + 10));
    rect.top = std::max(rect.top, T.top - h + 10);
    rect.bottom = std::min(rect.bottom, T.bottom + 6 * h);
    return 1;
}

int CAutoCrop::FindTaiWanTextLine_x(std::vector<TextLineInfo> const& lines, int y)
{
    if (y <= 0)
        return 0;
    for (const TextLineInfo& line : lines)
        if (line.rect.top >= y)
            return 1;
    return 0;
}
