// Layout and line-list utilities of the cropper: character boxes of a whole image, the text rectangle and robust
// text extent from the layout analyser, bounding rectangles of rectangles and of line lists, a length filter for
// line lists, image-border stand-ins for missing sides, and the one-card-or-two test over the work image.
#include "multidoc/CloudGeneralLicence.h"

#include "image/ConnectAnalyzer.h"

#include <algorithm>
#include <climits>

using libIPLayout::TextLineInfo;

namespace {

// A character-shaped box: taller than 9, area within [minArea, maxArea], neither side 4 times the other (integer
// quotients).
bool CharShaped(const tagRECT& r, int minArea, int maxArea)
{
    const int w = Width(r);
    const int h = Height(r);
    if (h <= 9 || w <= 0) {
        return false;
    }
    const long long area = static_cast<long long>(w) * h;
    return area >= minArea && area <= maxArea && h / w < 4 && w / h < 4;
}

void Unite(tagRECT& u, const tagRECT& r)
{
    u.left = std::min(u.left, r.left);
    u.top = std::min(u.top, r.top);
    u.right = std::max(u.right, r.right);
    u.bottom = std::max(u.bottom, r.bottom);
}

LIINE_INFO BorderLine(int x1, int y1, int x2, int y2, int angle, int length)
{
    LIINE_INFO l;
    l.ptStart = {x1, y1};
    l.ptEnd = {x2, y2};
    l.nAngle = angle;
    l.nLength = length;
    return l;
}

} // namespace

// Character boxes of a whole image: colour through grey (filter 0), grey binarised by method 6, 1-bit used as it
// is; every component box taller than 9 with an area of 100..2000 and no side 4 times the other. True when one
// was kept.
bool CCloudGeneral::AutoLayout(CRawImage image, std::vector<tagRECT>& boxes)
{
    boxes.clear();
    if (image.IsEmpty()) {
        return false;
    }
    if (image.m_nBitCount == 24) {
        image.TrueColorToGray(nullptr, 0);
    }
    if (image.m_nBitCount == 8) {
        image.GrayToBinary(nullptr, 6);
    }
    CConnectAnalyzer analyzer(&image);
    if (!analyzer.Analyse(nullptr)) {
        return false;
    }
    for (int i = 0; i < analyzer.GetBlockCount(); ++i) {
        const CBlockConnect& b = analyzer.GetBlock(i);
        const tagRECT r{b.left, b.top, b.right, b.bottom};
        if (CharShaped(r, 100, 2000)) {
            boxes.push_back(r);
        }
    }
    return !boxes.empty();
}

// Layout of a 1-bit image: the line with most boxes, the union of the lines of 4 boxes or more, and the extent
// between the 25th and 75th percentile of the character boxes' edges (at least 11 boxes). The boxes come back
// sorted by top when the extent was taken.
bool CCloudGeneral::AutoLayout(CRawImage image, libIPLayout::CAutoLayout& layout, std::vector<tagRECT>& boxes,
                               tagRECT& textRect, tagRECT& longestLine, tagRECT& extent)
{
    if (image.IsEmpty()) {
        return false;
    }
    textRect = tagRECT{};
    longestLine = tagRECT{};
    extent = tagRECT{};
    boxes.clear();
    layout.SetLayoutAtttib(true, true);
    const int w = image.m_nWidth;
    const int h = image.m_nHeight;
    if (!(w - 1 > 1 && h - 1 > 1)) {
        return false;
    }
    layout.Analyze(image, tagRECT{1, 1, w - 1, h - 1}, 300);
    size_t most = 0;
    bool anyLong = false;
    tagRECT longUnion{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (const TextLineInfo& line : layout.m_vecLines) {
        const size_t n = line.chars.size();
        if (n > most) {
            most = n;
            longestLine = line.rect;
        }
        if (n >= 4) {
            anyLong = true;
            Unite(longUnion, line.rect);
        }
        for (const tagRECT& r : line.chars) {
            if (CharShaped(r, 100, 10000)) {
                boxes.push_back(r);
            }
        }
    }
    const size_t n = boxes.size();
    if (n >= 11) {
        const size_t lo = static_cast<size_t>(n * 0.25);
        const size_t hi = static_cast<size_t>(n * 0.75);
        std::stable_sort(boxes.begin(), boxes.end(), sort_rcx);
        extent.left = boxes[lo].left;
        extent.right = boxes[hi].right;
        std::stable_sort(boxes.begin(), boxes.end(), sort_rcy);
        extent.top = boxes[lo].top;
        extent.bottom = boxes[hi].bottom;
    }
    if (anyLong) {
        textRect = longUnion;
    }
    return true;
}

int CCloudGeneral::GetOutOfRect(tagRECT& out, std::vector<tagRECT> rects)
{
    if (rects.empty()) {
        return 0;
    }
    tagRECT u = rects.front();
    for (const tagRECT& r : rects) {
        Unite(u, r);
    }
    out = u;
    return static_cast<int>(rects.size());
}

// Bounding rectangle of the end points of both lists; true when it lies inside the work image.
bool CCloudGeneral::CalcAllLineRect(std::vector<LIINE_INFO>& first, std::vector<LIINE_INFO>& second, tagRECT& extent)
{
    extent = tagRECT{};
    if (first.empty() && second.empty()) {
        return false;
    }
    int l = m_nWorkWidth - 1;
    int t = m_nWorkHeight - 1;
    int r = 0;
    int b = 0;
    for (const auto* list : {&first, &second}) {
        for (const LIINE_INFO& line : *list) {
            for (const tagPOINT& p : {line.ptStart, line.ptEnd}) {
                l = std::min(l, p.x);
                t = std::min(t, p.y);
                r = std::max(r, p.x);
                b = std::max(b, p.y);
            }
        }
    }
    if (l >= 0 && t >= 0 && r <= m_nWorkWidth && b <= m_nWorkHeight) {
        extent = tagRECT{l, t, r, b};
        return true;
    }
    return false;
}

// Drops the lines shorter than a sixteenth of the work image's smaller side.
void CCloudGeneral::FilterLinesByLength(std::vector<LIINE_INFO>& first, std::vector<LIINE_INFO>& second)
{
    const int k = std::min(m_nWorkWidth, m_nWorkHeight) >> 4;
    auto shortLine = [k](const LIINE_INFO& l) { return l.nLength < k; };
    first.erase(std::remove_if(first.begin(), first.end(), shortLine), first.end());
    second.erase(std::remove_if(second.begin(), second.end(), shortLine), second.end());
}

// The image borders stand in for a direction with fewer than two lines.
void CCloudGeneral::AddLines(std::vector<LIINE_INFO>& vertical, std::vector<LIINE_INFO>& horizontal)
{
    const int W = m_nWorkWidth;
    const int H = m_nWorkHeight;
    if (vertical.size() < 2) {
        vertical.push_back(BorderLine(0, 0, 0, H - 1, 90, H));
        vertical.push_back(BorderLine(W - 1, 0, W - 1, H - 1, 90, H));
    }
    if (horizontal.size() < 2) {
        horizontal.push_back(BorderLine(0, 0, W - 1, 0, 0, W));
        horizontal.push_back(BorderLine(0, H - 1, W - 1, H - 1, 0, W));
    }
}

// One card or two on the work image, from its own layout. No text line answers one card, as the caller-given
// layout test does for a page without lines.
bool CCloudGeneral::CheckIsSingleEx()
{
    CRawImage grey;
    CRawImage binary;
    GetGrayBinImgDV(grey, binary);
    if (binary.IsEmpty() || binary.m_nBitCount != 1) {
        return true;
    }
    libIPLayout::CAutoLayout layout;
    layout.SetLayoutAtttib(true, false);
    layout.Analyze(binary, tagRECT{0, 0, binary.m_nWidth - 1, binary.m_nHeight - 1}, 300);
    std::vector<TextLineInfo> lines;
    tagRECT T{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (const TextLineInfo& line : layout.m_vecLines) {
        if (line.chars.size() >= 2) {
            lines.push_back(line);
            Unite(T, line.rect);
        }
    }
    if (lines.empty()) {
        return true;
    }
    bool stacked = true;
    return CheckIsSingle(T, lines, stacked);
}
