/*
 * Dispatches a crop by card type, runs the photo-side crop itself and provides helpers that join
 * broken text lines. AutoPhotoCrop empties the result lists, stores the type and calls the
 * matching routine. The photo-side path builds grey and binary images, picks a region from text
 * and frame, fits it with OrganizationBox, moves sides to lines just beyond and finally lets
 * ResizeRegionByGradient alter m_vecRegion[0] in place. MergeHorLine stands apart and rewrites the
 * list of lines it is given, passing index lists between its helpers.
 */
#include "cardcrop/AutoCrop.h"
#include "cardcrop/AutoCropRects.h"

#include "ipservice/AutoLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace autocrop;

int CAutoCrop::AutoPhotoCrop(CRawImage& image, int type)
{
    // The lists are emptied before the type is looked at, so an unknown type leaves no earlier
    // result behind. The type must be stored before the dispatch because JudgeTextLines chooses
    // its key-line test by it.
    m_vecRegion.clear();
    m_vecDirect.clear();
    m_vecAngle.clear();
    ResetTextState();
    m_nCardType = type;
    switch (type) {
    case 0:
        return AutoPhotoCropBSCard(image) ? 1 : 0;
    case 1:
        return AutoCropTaiWanIDCard(image) ? 1 : 0;
    case 2:
        return AutoCropHealthCard(image) ? 1 : 0;
    case 3:
        return AutoCropDrivingLicense(image) ? 1 : 0;
    case 4:
        return AutoCropVehicleLicense(image) ? 1 : 0;
    case 5:
        return AutoCropPassport(image) ? 1 : 0;
    default:
        return 0;
    }
}

// The photo side: the text region or the frame rectangle, each side on its nearest frame line, moved out to
// lines just beyond, then reaching across a strip of text to a further line.
bool CAutoCrop::AutoPhotoCropBSCard(CRawImage& image)
{
    if (image.IsEmpty())
        return false;
    CRawImage grey;
    CRawImage binary;
    // Both forms are needed, binary for layout and grey for DetectLine and the strip test, so a
    // 1-bit image is widened to grey and the others are reduced to binary. Another depth fails.
    switch (image.m_nBitCount) {
    case 24:
        image.TrueColorToGray(&grey, -1);
        grey.GrayToBinary(&binary, 6);
        break;
    case 8:
        grey = image;
        grey.GrayToBinary(&binary, 6);
        break;
    case 1:
        image.BinToGray(&grey);
        binary = image;
        break;
    default:
        return false;
    }
    if (grey.IsEmpty() || binary.IsEmpty())
        return false;
    // The sizes are members because JudgeTextLines and OrganizationBox read them; they have to
    // match this image before either runs.
    m_nImgWidth = binary.m_nWidth;
    m_nImgHeight = binary.m_nHeight;
    const int W = m_nImgWidth;
    const int H = m_nImgHeight;

    std::vector<tagRECT> rects;
    CRawImage copy = binary;
    JudgeTextDirection(copy, rects, m_bHorText, true);
    tagRECT textRegion{0, 0, W - 1, H - 1};
    CalTextLineRegion(rects, textRegion, m_bHorText, true);
    std::vector<LIINE_INFO> hLines;
    std::vector<LIINE_INFO> vLines;
    DetectLine(grey, hLines, vLines, 0.3);
    MergeLine(hLines, vLines);
    tagRECT lineRegion{1, 1, W - 1, H - 1};
    CalLineRegion(hLines, vLines, lineRegion);
    tagRECT region{};
    CalBSRegion(rects, textRegion, lineRegion, region);
    // AccuratePhotoCropBSCard returns 0 in any case, so success is read from the growth of the
    // list.
    const size_t before = m_vecRegion.size();
    AccuratePhotoCropBSCard(binary, rects, region, hLines, vLines, m_bHorText, true, 0, 0);
    if (m_vecRegion.size() == before)
        return false;
    ResizeRegionByGradient(grey, hLines, vLines, m_bHorText);
    return true;
}

int CAutoCrop::AccuratePhotoCropBSCard(CRawImage& binary, std::vector<tagRECT>& rects, tagRECT& region,
                                       std::vector<LIINE_INFO>& hLines, std::vector<LIINE_INFO>& vLines, bool horText,
                                       bool flag, int modeH, int modeV)
{
    (void)binary;
    (void)rects;
    (void)flag;
    tagRECT box = OrganizationBox(region, hLines, vLines, modeH, modeV);
    ResizeBSCardSide(hLines, vLines, horText, box);
    m_vecRegion.push_back(box);
    m_vecDirect.push_back(0);
    m_vecAngle.push_back(m_fAngle);
    return 0;
}

namespace {

// One side of ResizeBSCardSide. side is the box's coordinate, read afresh for every test; c a line's coordinate
// across the side (negated for the far sides so that "beyond" is always smaller); a and e its ends along the side
// against the box's ends a0 and e0 on entry.
struct SideMove
{
    // A reference into the box, so a move takes effect at once and the next line is measured from
    // the new side.
    int& side;
    int sign;   // 1 for top or left, -1 for bottom or right
    int reach;  // lines beyond the side are considered up to this far
    int eighth; // the near band
    int a0, e0;

    // Whether the scan over lines stops at coordinate c.
    bool Stops(int c) const { return sign * (side - c) < 20; }
    // Positive beyond means outside the box for either sign. For top 200 and h 400 the near band
    // is 50 and the reach 160: a line at 170 whose ends overhang by at most 19 gives 175, and one
    // at 100 with both ends within 80 of the box's gives 105.
    void Test(int c, int a, int e)
    {
        const int beyond = sign * (side - c);
        if (beyond > reach)
            return;
        if (beyond < eighth && a >= a0 - 19 && e <= e0 + 19)
            side = c + 5 * sign;
        // The side is read again: after a move by the first test the difference is -5, so the
        // second test cannot fire on the same line.
        if (sign * (side - c) > eighth && std::abs(a - a0) < 80 && std::abs(e - e0) < 80)
            side = c + 5 * sign;
    }
};

} // namespace

void CAutoCrop::ResizeBSCardSide(std::vector<LIINE_INFO>& hLines, std::vector<LIINE_INFO>& vLines, bool horText,
                                 tagRECT& box)
{
    const tagRECT b0 = box;
    const int h = Height(b0);
    const int w = Width(b0);
    // Horizontal text lets just the top and bottom move, vertical text just the left and right.
    if (horText) {
        SideMove top{box.top, 1, 2 * h / 5, h / 8, b0.left, b0.right};
        // Lines come from the outside in, so the scan can stop at the first one less than 20
        // beyond the side, which includes lines inside the box.
        for (LIINE_INFO& l : hLines) {
            if (top.Stops(LineY(l)))
                break;
            top.Test(LineY(l), l.ptStart.x, l.ptEnd.x);
        }
        SideMove bottom{box.bottom, -1, h / 3, h / 8, b0.left, b0.right};
        for (auto it = hLines.rbegin(); it != hLines.rend(); ++it) {
            if (bottom.Stops(LineY(*it)))
                break;
            bottom.Test(LineY(*it), it->ptStart.x, it->ptEnd.x);
        }
        return;
    }
    SideMove left{box.left, 1, w / 3, w / 8, b0.top, b0.bottom};
    for (LIINE_INFO& l : vLines) {
        if (left.Stops(LineX(l)))
            break;
        left.Test(LineX(l), l.ptStart.y, l.ptEnd.y);
    }
    SideMove right{box.right, -1, w / 3, w / 8, b0.top, b0.bottom};
    for (auto it = vLines.rbegin(); it != vLines.rend(); ++it) {
        if (right.Stops(LineX(*it)))
            break;
        right.Test(LineX(*it), it->ptStart.y, it->ptEnd.y);
    }
}

// Each side of the first region may move out to the longest frame line beyond it, between 40 pixels and half the
// region's larger extent away, that lines up with one of its corners, when the strip in between holds text.
void CAutoCrop::ResizeRegionByGradient(CRawImage& grey, std::vector<LIINE_INFO>& hLines,
                                       std::vector<LIINE_INFO>& vLines, bool horText)
{
    if (m_vecRegion.empty())
        return;
    tagRECT& g = m_vecRegion[0];
    // Taken once, before a side moves, so the reach and the text limit stay those of the entry
    // region.
    const int w = Width(g);
    const int h = Height(g);
    const int half = std::max(w, h) / 2;
    auto passes = [&](const tagRECT& strip) {
        CRawImage img;
        // The image keeps the full size with 255 outside the strip, which leaves the layout
        // nothing but the strip to find text in.
        CalGradientImage(grey, img, strip);
        if (img.IsEmpty())
            return false;
        CRawImage binary;
        img.GrayToBinary(&binary, 6);
        if (binary.IsEmpty() || binary.m_nWidth < 3 || binary.m_nHeight < 3)
            return false;
        libIPLayout::CAutoLayout layout;
        layout.SetLayoutAtttib(true, true);
        layout.Analyze(binary, tagRECT{1, 1, binary.m_nWidth - 1, binary.m_nHeight - 1}, 300);
        return StripHasText(layout.m_vecLines, w, h, horText);
    };
    // The longest line beyond the side: c its coordinate across, a, e its ends along; dist how far beyond.
    struct Pick
    {
        int q = 0, len = 0;
        bool found = false;
    };
    auto consider = [this](Pick& p, LIINE_INFO& l, bool aligned, int dist) {
        const int n = GetLineLength(l);
        // Lines are offered from the side outwards, so of equally long ones the nearer stays. At
        // exactly 40 away a line is still refused.
        if (aligned && dist > 40 && n > p.len) {
            p.len = n;
            p.found = true;
            return true;
        }
        return false;
    };
    if (horText) {
        Pick top;
        // Scanned upwards from the bottom of the list: lines below the top are skipped, and the
        // first one past half the larger extent ends the search.
        for (auto it = hLines.rbegin(); it != hLines.rend(); ++it) {
            const int cy = LineY(*it);
            if (cy > g.top)
                continue;
            if (cy < g.top - half)
                break;
            const bool aligned = std::abs(it->ptStart.x - g.left) < 40 || std::abs(it->ptEnd.x - g.right) < 40;
            if (consider(top, *it, aligned, g.top - cy))
                top.q = cy;
        }
        // The layout runs once, for the longest candidate; if its strip fails, no shorter line is
        // tried.
        if (top.found && passes({g.left, top.q, g.right, g.top}))
            g.top = top.q;
        Pick bottom;
        for (LIINE_INFO& l : hLines) {
            const int cy = LineY(l);
            if (cy < g.bottom)
                continue;
            if (cy > g.bottom + half)
                break;
            const bool aligned = std::abs(l.ptStart.x - g.left) < 40 || std::abs(l.ptEnd.x - g.right) < 40;
            if (consider(bottom, l, aligned, cy - g.bottom))
                bottom.q = cy;
        }
        if (bottom.found && passes({g.left, g.bottom, g.right, bottom.q}))
            g.bottom = bottom.q;
        return;
    }
    Pick left;
    for (auto it = vLines.rbegin(); it != vLines.rend(); ++it) {
        const int cx = LineX(*it);
        if (cx > g.left)
            continue;
        if (cx < g.left - half)
            break;
        const bool aligned = std::abs(it->ptStart.y - g.top) < 40 || std::abs(it->ptEnd.y - g.bottom) < 40;
        if (consider(left, *it, aligned, g.left - cx))
            left.q = cx;
    }
    if (left.found && passes({left.q, g.top, g.left, g.bottom}))
        g.left = left.q;
    Pick right;
    for (LIINE_INFO& l : vLines) {
        const int cx = LineX(l);
        if (cx < g.right)
            continue;
        if (cx > g.right + half)
            break;
        const bool aligned = std::abs(l.ptStart.y - g.top) < 40 || std::abs(l.ptEnd.y - g.bottom) < 40;
        if (consider(right, l, aligned, cx - g.right))
            right.q = cx;
    }
    if (right.found && passes({g.right, g.top, right.q, g.bottom}))
        g.right = right.q;
}

// One line longer than a third of the card's extent along the text, or flat lines summing to more.
bool CAutoCrop::StripHasText(const std::vector<TextLineInfo>& lines, int w, int h, bool horText)
{
    // For w = 900 the limit is 300: one line of 301 is enough whatever its shape, and so are two
    // flat ones of 160 and 150, which sum to 310.
    const int limit = horText ? w / 3 : h / 3;
    int sum = 0;
    for (const TextLineInfo& line : lines) {
        const int along = horText ? Width(line.rect) : Height(line.rect);
        const int across = horText ? Height(line.rect) : Width(line.rect);
        if (along > limit)
            return true;
        if (across > 0 && static_cast<double>(along) / across > 3.0) {
            sum += along;
            if (sum > limit)
                return true;
        }
    }
    return false;
}

void CAutoCrop::CalGradientImage(CRawImage& grey, CRawImage& out, tagRECT rect)
{
    out = CRawImage();
    // out stays empty for other than 8-bit input, which ResizeRegionByGradient takes as a strip
    // without text.
    if (grey.IsEmpty() || grey.m_nBitCount != 8)
        return;
    out.Init(grey.m_nWidth, grey.m_nHeight, 8, 300);
    for (int y = 0; y < grey.m_nHeight; ++y) {
        const unsigned char* src = grey.Row(y);
        unsigned char* dst = out.Row(y);
        // No differences are taken: inside the rectangle, edges included, a value of 30 becomes
        // 225, and everything else is 255.
        const bool rowInside = y >= rect.top && y <= rect.bottom;
        for (int x = 0; x < grey.m_nWidth; ++x)
            dst[x] = rowInside && x >= rect.left && x <= rect.right ? static_cast<unsigned char>(255 - src[x]) : 255;
    }
}

int CAutoCrop::AutoCalVLCardBackRect(CRawImage& grey, std::vector<tagRECT>& rects, tagRECT& rect)
{
    if (grey.IsEmpty() || rects.empty())
        return 0;
    m_nImgWidth = grey.m_nWidth;
    m_nImgHeight = grey.m_nHeight;
    // The result starts as the whole image and is handed on from the first calculation to the
    // second, so their order counts. On empty input rect is left untouched.
    rect = {0, 0, grey.m_nWidth, grey.m_nHeight};
    std::vector<LIINE_INFO> hLines;
    std::vector<LIINE_INFO> vLines;
    DetectLine(grey, hLines, vLines, 0.3);
    MergeLine(hLines, vLines);
    CalVLTextLineRegion(hLines, vLines, rects, rect, true, true);
    CalSingleRegion(grey, rects, rect, true);
    return 1;
}

double CAutoCrop::CalLineAllBlockAverWidth(const TextLineInfo& line)
{
    if (line.chars.empty())
        return 0.0;
    double sum = 0.0;
    for (const tagRECT& b : line.chars)
        sum += Width(b);
    return sum / line.chars.size();
}

double CAutoCrop::CalLineAllBlockAverHeight(const TextLineInfo& line)
{
    if (line.chars.empty())
        return 0.0;
    double sum = 0.0;
    for (const tagRECT& b : line.chars)
        sum += Height(b);
    return sum / line.chars.size();
}

double CAutoCrop::CalLineAllBlockAverSpace(const TextLineInfo& line)
{
    if (line.chars.size() < 2)
        return 0.0;
    std::vector<tagRECT> boxes = line.chars;
    std::stable_sort(boxes.begin(), boxes.end(), sort_x);
    // Blocks at 0 to 10, 14 to 24 and 30 to 40 have gaps 4 and 6, mean 5; overlapping blocks
    // contribute negative gaps and lower the mean.
    double sum = 0.0;
    for (size_t i = 1; i < boxes.size(); ++i)
        sum += boxes[i].left - boxes[i - 1].right;
    return sum / (boxes.size() - 1);
}

// Lines of one run join a neighbour of like height whose gap is below either line's character spacing, or below
// the first line's character width when that is smaller than the second's spacing.
void CAutoCrop::MergeSingleLine(std::vector<TextLineInfo>& lines, const std::vector<int>& run, std::vector<int>& joined)
{
    joined.clear();
    std::vector<bool> in(lines.size(), false);
    // Each pair of the run is tested, and all lines that pass with some neighbour go into one set,
    // which MergeHorLine turns into a single line.
    for (size_t i = 0; i + 1 < run.size(); ++i) {
        for (size_t j = 1; j < run.size(); ++j) {
            const int ia = run[i];
            const int ib = run[j];
            if (ia == ib)
                continue;
            const tagRECT& a = lines[static_cast<size_t>(ia)].rect;
            const tagRECT& b = lines[static_cast<size_t>(ib)].rect;
            if (std::abs(Height(a) - Height(b)) > 4)
                continue;
            const int spaceA = static_cast<int>(CalLineAllBlockAverSpace(lines[static_cast<size_t>(ia)]));
            const int spaceB = static_cast<int>(CalLineAllBlockAverSpace(lines[static_cast<size_t>(ib)]));
            const int widthA = static_cast<int>(CalLineAllBlockAverWidth(lines[static_cast<size_t>(ia)]));
            // The smaller of the two facing distances is the gap whichever line is on the left: 0
            // to 100 and 108 to 200 give min(8, 200) = 8, which joins if either spacing is at
            // least 9.
            const int g = std::min(std::abs(a.right - b.left), std::abs(a.left - b.right));
            if (g < std::max(spaceA, spaceB) || g < std::min(widthA, spaceB)) {
                in[static_cast<size_t>(ia)] = true;
                in[static_cast<size_t>(ib)] = true;
            }
        }
    }
    for (int idx : run)
        if (in[static_cast<size_t>(idx)] && std::find(joined.begin(), joined.end(), idx) == joined.end())
            joined.push_back(idx);
    // Ascending and without duplicates: joined[0] survives and the rest are erased, and
    // MergeLineAllBlock must not insert a vector into itself.
    std::sort(joined.begin(), joined.end());
}

void CAutoCrop::GetAppointLineInfo(const std::vector<TextLineInfo>& lines, const std::vector<int>& joined,
                                   tagRECT& rect)
{
    if (joined.empty())
        return;
    rect = lines[static_cast<size_t>(joined[0])].rect;
    for (int idx : joined) {
        const tagRECT& r = lines[static_cast<size_t>(idx)].rect;
        rect = {std::min(rect.left, r.left), std::min(rect.top, r.top), std::max(rect.right, r.right),
                std::max(rect.bottom, r.bottom)};
    }
}

void CAutoCrop::MergeLineAllBlock(std::vector<TextLineInfo>& lines, const std::vector<int>& joined)
{
    if (joined.empty())
        return;
    std::vector<tagRECT>& first = lines[static_cast<size_t>(joined[0])].chars;
    // Blocks are appended piece by piece, not resorted along the line; CalLineAllBlockAverSpace
    // sorts its own copy.
    for (size_t k = 1; k < joined.size(); ++k) {
        const std::vector<tagRECT>& other = lines[static_cast<size_t>(joined[k])].chars;
        first.insert(first.end(), other.begin(), other.end());
    }
}

// Rows of lines whose centres lie within 9 pixels, and within each row the pieces that join.
int CAutoCrop::MergeHorLine(std::vector<TextLineInfo>& lines)
{
    if (lines.empty())
        return 0;
    std::stable_sort(lines.begin(), lines.end(), sort_text_top);
    std::vector<std::vector<int>> runs;
    std::vector<int> run;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        // Closeness chains from neighbour to neighbour: centres 100, 108 and 116 form one run
        // though the outer two are 16 apart. It depends on the sort above.
        if (std::abs(CentreY(lines[i].rect) - CentreY(lines[i + 1].rect)) <= 9) {
            if (run.empty() || run.back() != static_cast<int>(i))
                run.push_back(static_cast<int>(i));
            run.push_back(static_cast<int>(i + 1));
        } else if (!run.empty()) {
            runs.push_back(run);
            run.clear();
        }
    }
    // The last row has no following break to store it.
    if (!run.empty())
        runs.push_back(run);

    std::vector<int> erase;
    for (const std::vector<int>& r : runs) {
        std::vector<int> joined;
        MergeSingleLine(lines, r, joined);
        if (joined.size() <= 1)
            continue;
        tagRECT rect{};
        GetAppointLineInfo(lines, joined, rect);
        lines[static_cast<size_t>(joined[0])].rect = rect;
        MergeLineAllBlock(lines, joined);
        // Erasing waits until every run is done, because the runs hold indexes into lines.
        erase.insert(erase.end(), joined.begin() + 1, joined.end());
    }
    std::sort(erase.begin(), erase.end());
    for (auto it = erase.rbegin(); it != erase.rend(); ++it)
        lines.erase(lines.begin() + *it);
    return 1;
}
