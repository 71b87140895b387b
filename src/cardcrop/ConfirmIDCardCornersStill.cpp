// CConfirmIDCardCorners: still-image identity-card corners. The front is anchored on the number line (16 to 19
// evenly spaced character boxes), whose size and place give the card rectangle and whose half of the ROI the
// direction; the back on the side lines around the ROI. One side line per edge is picked, the lines are crossed
// and the key-character check confirms the side.
#include "cardcrop/ConfirmIDCardCorners.h"

#include "cardcrop/CardComponents.h"
#include "cardcrop/ExclusiveCard.h"
#include "cardcrop/IPRotateImage.h"
#include "image/GreyAndBinary.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kFrontSide = 4;
constexpr int kBackSide = 5;
constexpr size_t kMinNumberBoxes = 16;
constexpr size_t kMaxNumberBoxes = 19;

bool Overlaps(const tagRECT& a, const tagRECT& b)
{
    return std::min(a.right, b.right) - std::max(a.left, b.left) > 0 &&
           std::min(a.bottom, b.bottom) - std::max(a.top, b.top) > 0;
}

bool Within(const tagPOINT& p, const tagRECT& r)
{
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

// The key-character check of the found corners on a copy of the grey image: 0 confirmed, -138 not the side,
// -139 failed otherwise. The corners are kept in the card's own order; the check reads them as they lie in the
// image (top-left first) together with the direction, so an upside-down card's are turned back for it.
int ConfirmSide(ExclusiveCard& check, const CRawImage& grey, int direction, const std::vector<tagPOINT>& corners,
                int side)
{
    std::vector<tagPOINT> inImage = corners;
    if (direction == 2 && inImage.size() == 4)
        std::reverse(inImage.begin(), inImage.end());
    CRawImage work = grey;
    const int r = check.process(&work, direction, inImage, side);
    return r == 1 ? 0 : r == 0 ? -138 : -139;
}

} // namespace

int CConfirmIDCardCorners::FindCorners(CRawImage& image, tagRECT roi, int sideMode, bool allowHalfTurn)
{
    CRawImage grey, binary;
    GreyAndBinary(image, grey, binary, 15);
    m_nImgWidth = image.m_nWidth;
    m_nImgHeight = image.m_nHeight;
    std::vector<tagRECT> idBoxes, charBoxes;
    std::vector<std::vector<tagRECT>> lines;
    FindIDRegion(binary, roi, idBoxes, lines, charBoxes);
    bool front = false;
    switch (sideMode) {
    case kFrontSide:
        front = true;
        break;
    case kBackSide:
        break;
    case 0:
        front = !idBoxes.empty();
        break;
    default:
        return -1;
    }
    const int r = front ? FindFrontCorners(grey, binary, roi, allowHalfTurn, idBoxes, lines)
                        : FindBackCorners(grey, binary, roi, allowHalfTurn, charBoxes);
    if (r == 0)
        return front ? kFrontSide : kBackSide;
    return r;
}

// Character boxes of the ROI grown by an eighth of its size, in image pixels, and the number line among them.
int CConfirmIDCardCorners::FindIDRegion(CRawImage& binary, tagRECT roi, std::vector<tagRECT>& idBoxes,
                                        std::vector<std::vector<tagRECT>>& lines, std::vector<tagRECT>& charBoxes)
{
    idBoxes.clear();
    lines.clear();
    charBoxes.clear();
    const int ew = (roi.right - roi.left) / 8, eh = (roi.bottom - roi.top) / 8;
    tagRECT window{roi.left - ew, roi.top - eh, roi.right + ew, roi.bottom + eh};
    if (binary.IsEmpty() || !ClipToImage(window, binary.m_nWidth, binary.m_nHeight))
        return 0;
    CRawImage crop;
    if (binary.Crop(&crop, window) && !crop.IsEmpty()) {
        cardcrop::MakeBinary(crop, 6);
        for (const tagRECT& b : cardcrop::ComponentBoxes(crop)) {
            const int w = b.right - b.left, h = b.bottom - b.top;
            if (w < 1 || h < 10)
                continue;
            const int64_t area = int64_t{w} * h;
            if (area >= 100 && h / w <= 3 && area <= 2000)
                charBoxes.push_back(
                    {b.left + window.left, b.top + window.top, b.right + window.left, b.bottom + window.top});
        }
    }
    CalIDPos(binary, charBoxes, idBoxes, (window.top + window.bottom) / 2, lines);
    return 0;
}

// The first text line of at least 16 boxes that holds a run of 16 to 19 boxes with even gaps gives the number
// boxes, in reading order (right to left when the line lies above the middle, the card upside down).
void CConfirmIDCardCorners::CalIDPos(CRawImage& image, const std::vector<tagRECT>& charBoxes,
                                     std::vector<tagRECT>& idBoxes, int middle,
                                     std::vector<std::vector<tagRECT>>& lines)
{
    idBoxes.clear();
    if (charBoxes.empty())
        return;
    CalWordLinePos(image, charBoxes, lines);
    for (const std::vector<tagRECT>& line : lines) {
        const size_t n = line.size();
        if (n < kMinNumberBoxes)
            continue;
        std::vector<tagRECT> boxes = line;
        const bool upsideDown = (boxes.front().top + boxes.front().bottom) / 2 < middle;
        std::stable_sort(boxes.begin(), boxes.end(), upsideDown ? CompareRight : CompareLeft);
        const tagRECT& ref = boxes[(2 * n) / 3];
        const int h = ref.bottom - ref.top;
        const int maxGap = (3 * h + 2) / 5;
        size_t start = 0;
        for (size_t i = 1; i <= n; ++i) {
            bool ends = i == n;
            if (!ends) {
                const tagRECT& prev = boxes[i - 1];
                const tagRECT& cur = boxes[i];
                const int gap = upsideDown ? prev.left - cur.right : cur.left - prev.right;
                ends = gap > maxGap || gap < -2;
            }
            if (!ends)
                continue;
            const size_t run = i - start;
            if (run >= kMinNumberBoxes && run <= kMaxNumberBoxes) {
                idBoxes.assign(boxes.begin() + static_cast<long>(start), boxes.begin() + static_cast<long>(i));
                return;
            }
            start = i;
        }
    }
}

// Text lines from the row profile of the boxes: one per band, with the boxes (in input order) that overlap it.
int CConfirmIDCardCorners::CalWordLinePos(CRawImage& image, const std::vector<tagRECT>& boxes,
                                          std::vector<std::vector<tagRECT>>& lines)
{
    lines.clear();
    std::vector<tagRECT> bands;
    CIPRotateImage::CalWordLinePos(image, boxes, bands);
    for (const tagRECT& band : bands) {
        std::vector<tagRECT> line;
        for (const tagRECT& b : boxes)
            if (Overlaps(b, band))
                line.push_back(b);
        lines.push_back(std::move(line));
    }
    return 1;
}

int CConfirmIDCardCorners::CalWordLinePos(double* profile, int rows, int width, std::vector<tagRECT>& bands)
{
    CIPRotateImage::CalWordLinePos(profile, rows, width, bands);
    return 1;
}

int CConfirmIDCardCorners::mid(int a, int b, int c)
{
    return CIPRotateImage::mid(a, b, c);
}

int CConfirmIDCardCorners::FindFrontCorners(CRawImage& grey, CRawImage& binary, tagRECT roi, bool allowHalfTurn,
                                            std::vector<tagRECT> idBoxes,
                                            const std::vector<std::vector<tagRECT>>& lines)
{
    (void)binary;
    if (idBoxes.empty())
        return -121;
    CalCardDirect(idBoxes, roi);
    if (m_nDirection == 2 && !allowHalfTurn)
        return -102;
    tagRECT card{};
    CalCardRegionByID(idBoxes, m_nImgWidth, m_nImgHeight, card);
    std::vector<LIINE_INFO> left, top, right, bottom;
    int edgeFlags[4] = {0, 0, 0, 0};
    if (DetectSideLine(grey, card, left, top, right, bottom, edgeFlags) == 0)
        return -104;
    tagPOINT corners[4];
    int cornerFlags[4] = {0, 0, 0, 0};
    GetLineCornersEX(idBoxes, lines, card, left, top, right, bottom, edgeFlags, corners, cornerFlags, grey);
    if (cornerFlags[0] != 1 || cornerFlags[1] != 1 || cornerFlags[2] != 1 || cornerFlags[3] != 1)
        return -115;
    m_vecCorners.insert(m_vecCorners.end(), corners, corners + 4);
    tagRECT number{};
    GetIDCardNumbRegion(idBoxes, number);
    ExclusiveCard check(&number);
    return ConfirmSide(check, grey, m_nDirection, m_vecCorners, kFrontSide);
}

int CConfirmIDCardCorners::FindBackCorners(CRawImage& grey, CRawImage& binary, tagRECT roi, bool allowHalfTurn,
                                           std::vector<tagRECT> charBoxes)
{
    (void)binary;
    (void)allowHalfTurn;
    std::vector<LIINE_INFO> left, top, right, bottom;
    int edgeFlags[4] = {0, 0, 0, 0};
    if (DetectSideLine(grey, roi, left, top, right, bottom, edgeFlags) == 0)
        return -104;
    if (JudgeCardBackDirect(grey, roi, std::move(charBoxes)) == 0)
        return -101;
    tagPOINT corners[4];
    int cornerFlags[4] = {0, 0, 0, 0};
    GetBackLineCornersEx(left, top, right, bottom, {0, 0, m_nImgWidth - 1, m_nImgHeight - 1}, roi, edgeFlags, corners,
                         cornerFlags);
    if (cornerFlags[0] != 1 || cornerFlags[1] != 1 || cornerFlags[2] != 1 || cornerFlags[3] != 1)
        return -115;
    m_vecCorners.insert(m_vecCorners.end(), corners, corners + 4);
    ExclusiveCard check(nullptr);
    return ConfirmSide(check, grey, m_nDirection, m_vecCorners, kBackSide);
}

// Upside down (2) when the number line lies in the ROI's upper half, else upright (0).
void CConfirmIDCardCorners::CalCardDirect(const std::vector<tagRECT>& idBoxes, tagRECT roi)
{
    if (idBoxes.empty())
        return;
    m_nDirection = idBoxes.front().top + idBoxes.front().bottom < roi.top + roi.bottom ? 2 : 0;
}

// hs and ws: the largest height (width) that did not raise the running maximum; the mean width and height.
int CConfirmIDCardCorners::CalIDRegionElem(const std::vector<tagRECT>& boxes, int& hs, int& ws, int& meanW, int& meanH)
{
    if (boxes.size() < 2)
        return 0;
    int maxH = boxes.front().bottom - boxes.front().top, maxW = boxes.front().right - boxes.front().left;
    hs = maxH;
    ws = maxW;
    int64_t sumW = 0, sumH = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
        const int w = boxes[i].right - boxes[i].left, h = boxes[i].bottom - boxes[i].top;
        sumW += w;
        sumH += h;
        if (i == 0)
            continue;
        if (h > maxH)
            maxH = h;
        else if (h > hs)
            hs = h;
        if (w > maxW)
            maxW = w;
        else if (w > ws)
            ws = w;
    }
    const int64_t n = static_cast<int64_t>(boxes.size());
    meanW = static_cast<int>(sumW / n);
    meanH = static_cast<int>(sumH / n);
    return 1;
}

// The card rectangle from the number line: the card is (hs + mean height) x 540 / 58 high and 85 / 55 of that
// wide, the line's middle box 45 / 55 of the height below the top and its first box 30 / 85 of the width right
// of the left edge (mirrored for an upside-down card).
tagRECT CConfirmIDCardCorners::CalCardRegionByID(const std::vector<tagRECT>& idBoxes, int width, int height,
                                                 tagRECT& card) const
{
    card = tagRECT{};
    int hs = 0, ws = 0, mw = 0, hm = 0;
    if (CalIDRegionElem(idBoxes, hs, ws, mw, hm) == 0)
        return card;
    const int a = (hs + hm) * 540 / 58;
    const int b = a * 85 / 55;
    const tagRECT& f = idBoxes.front();
    const tagRECT& m = idBoxes[idBoxes.size() / 2];
    if (m_nDirection == 2) {
        card.bottom = std::min(m.bottom + a * 45 / 55, height - 1);
        card.right = std::min(f.right + b * 30 / 85, width - 1);
        card.left = std::max(1, card.right - b);
        card.top = card.bottom - a > 0 ? card.bottom - a : 1;
    } else {
        card.top = std::max(1, m.top - a * 45 / 55);
        card.left = std::max(1, f.left - b * 30 / 85);
        card.right = std::min(card.left + b, width - 1);
        card.bottom = std::min(card.top + a, height - 1);
    }
    return card;
}

tagRECT CConfirmIDCardCorners::GetIDCardNumbRegion(const std::vector<tagRECT>& boxes, tagRECT& out)
{
    out = tagRECT{};
    if (boxes.empty())
        return out;
    out = boxes.front();
    for (const tagRECT& b : boxes) {
        out.left = std::min(out.left, b.left);
        out.top = std::min(out.top, b.top);
        out.right = std::max(out.right, b.right);
        out.bottom = std::max(out.bottom, b.bottom);
    }
    return out;
}

// Side lines around the rectangle: Edge Drawing on a 1024 x 768 image, the RNFA lines on any other.
int CConfirmIDCardCorners::DetectSideLine(CRawImage& grey, tagRECT rect, std::vector<LIINE_INFO>& left,
                                          std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& right,
                                          std::vector<LIINE_INFO>& bottom, int* edgeFlags)
{
    left.clear(), top.clear(), right.clear(), bottom.clear();
    if (m_lineDetector == nullptr)
        return 0;
    m_lineDetector->setXY_offScale(m_nXYOffScale);
    if (grey.m_nWidth == 1024 && grey.m_nHeight == 768)
        return m_lineDetector->qzDetectCardLineBaseED(grey.Rows(), grey.m_nWidth, grey.m_nHeight, rect, 0.5, left, top,
                                                      right, bottom, edgeFlags);
    return m_lineDetector->qzDetectCardLineBaseRNFALines(grey, rect, left, top, right, bottom, edgeFlags);
}

namespace {

// The best line of each side crossed into TL, TR, BL, BR, written as the card's own corners (reversed for
// direction 2) with their flags; false, nothing written, when a crossing leaves the image.
bool CrossBest(const cardcrop::CCardGeometry& g, const std::vector<LIINE_INFO>& left,
               const std::vector<LIINE_INFO>& top, const std::vector<LIINE_INFO>& right,
               const std::vector<LIINE_INFO>& bottom, int direction, tagPOINT* corners, int* cornerFlags)
{
    const LIINE_INFO &l = left.front(), &t = top.front(), &r = right.front(), &b = bottom.front();
    tagPOINT c[4] = {g.GetCrossPoint(l.ptStart, l.ptEnd, t.ptStart, t.ptEnd),
                     g.GetCrossPoint(r.ptStart, r.ptEnd, t.ptStart, t.ptEnd),
                     g.GetCrossPoint(l.ptStart, l.ptEnd, b.ptStart, b.ptEnd),
                     g.GetCrossPoint(r.ptStart, r.ptEnd, b.ptStart, b.ptEnd)};
    for (tagPOINT& p : c)
        if (!g.CheckPointValid(p))
            return false;
    for (int i = 0; i < 4; ++i) {
        corners[i] = direction == 2 ? c[3 - i] : c[i];
        cornerFlags[i] = 1;
    }
    return true;
}

} // namespace

int CConfirmIDCardCorners::GetLineCornersEX(const std::vector<tagRECT>& idBoxes,
                                            const std::vector<std::vector<tagRECT>>& lines, tagRECT card,
                                            std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top,
                                            std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& bottom,
                                            const int* edgeFlags, tagPOINT* corners, int* cornerFlags,
                                            CRawImage& image) const
{
    (void)edgeFlags;
    (void)image;
    if (idBoxes.empty() || left.empty() || top.empty() || right.empty() || bottom.empty())
        return 0;
    tagRECT text{};
    FindTextLineSide(lines, idBoxes, card, text);
    if (!SelectLineForIDCard(left, text, 1) || !SelectLineForIDCard(top, text, 3) ||
        !SelectLineForIDCard(right, text, 2) || !SelectLineForIDCard(bottom, text, 4))
        return 0;
    return CrossBest(Geometry(), left, top, right, bottom, m_nDirection, corners, cornerFlags) ? 1 : 0;
}

// The text block's rectangle inside the card rectangle: its left (top) edge where two boxes first line up within
// 19 pixels, its right and bottom from the number line, 20 pixels out (mirrored for an upside-down card).
void CConfirmIDCardCorners::FindTextLineSide(const std::vector<std::vector<tagRECT>>& lines,
                                             const std::vector<tagRECT>& idBoxes, tagRECT card, tagRECT& text) const
{
    text = card;
    const tagRECT grown{card.left - 9, card.top - 9, card.right + 9, card.bottom + 9};
    std::vector<tagRECT> boxes;
    for (const std::vector<tagRECT>& line : lines)
        for (const tagRECT& b : line)
            if (b.left >= grown.left && b.top >= grown.top && b.right <= grown.right && b.bottom <= grown.bottom)
                boxes.push_back(b);
    if (boxes.size() < 2 || idBoxes.empty())
        return;
    const tagRECT& first = idBoxes.front();
    const tagRECT& last = idBoxes.back();
    // The first neighbouring pair within 19 of each other by the key, the first box's key; false without one.
    const auto firstPair = [&boxes](bool (*order)(const tagRECT&, const tagRECT&), int (*key)(const tagRECT&),
                                    int& out) {
        std::stable_sort(boxes.begin(), boxes.end(), order);
        for (size_t i = 0; i + 1 < boxes.size(); ++i)
            if (std::abs(key(boxes[i]) - key(boxes[i + 1])) <= 19) {
                out = key(boxes[i]);
                return true;
            }
        return false;
    };
    int v = 0;
    if (m_nDirection == 0) {
        if (firstPair(
                CompareLeft, [](const tagRECT& b) { return b.left; }, v))
            text.left = v - 20;
        if (firstPair(
                CompareTop, [](const tagRECT& b) { return b.top; }, v))
            text.top = v - 20;
        text.bottom = std::max(first.bottom, last.bottom);
        text.right = last.right + 20;
    } else if (m_nDirection == 2) {
        if (firstPair(
                CompareRight, [](const tagRECT& b) { return b.right; }, v))
            text.right = v + 20;
        if (firstPair(
                CompareBottom, [](const tagRECT& b) { return b.bottom; }, v))
            text.bottom = v + 20;
        text.top = std::min(first.top, last.top);
        text.left = last.left - 20;
    }
}

namespace {

// A line's middle m (ends a and b) lies along the span first..last, or beyond it by at most reach with the line
// still reaching into the span.
bool AlongSpan(int m, int a, int b, int first, int last, int reach)
{
    if (m >= first && m <= last)
        return true;
    if (m < first)
        return m >= first - reach && std::max(a, b) >= first;
    return m <= last + reach && std::min(a, b) <= last;
}

} // namespace

// Lines outside the text block on their side (at most 10 pixels in), alongside it (or reaching it from within a
// quarter of its size) and at least an eighth of its width long, best first.
bool CConfirmIDCardCorners::SelectLineForIDCard(std::vector<LIINE_INFO>& lines, tagRECT text, int side)
{
    const int w = text.right - text.left, h = text.bottom - text.top;
    const int w4 = w / 4, h4 = h / 4, w8 = w / 8;
    const bool vertical = side == 1 || side == 2;
    std::vector<LIINE_INFO> kept;
    for (LIINE_INFO l : lines) {
        if (l.nLength < w8)
            continue;
        const int mx = (l.ptStart.x + l.ptEnd.x) / 2, my = (l.ptStart.y + l.ptEnd.y) / 2;
        int g = 0;
        switch (side) {
        case 1:
            g = text.left - mx;
            break;
        case 2:
            g = mx - text.right;
            break;
        case 3:
            g = text.top - my;
            break;
        case 4:
            g = my - text.bottom;
            break;
        default:
            return false;
        }
        if (g < -10)
            continue;
        const bool span = vertical ? AlongSpan(my, l.ptStart.y, l.ptEnd.y, text.top, text.bottom, h4)
                                   : AlongSpan(mx, l.ptStart.x, l.ptEnd.x, text.left, text.right, w4);
        if (!span)
            continue;
        int k = 20;
        if (vertical)
            k = l.nLength > 1.2 * w ? 40 : 20;
        else if (side == 3)
            k = l.nLength <= 1.2 * w ? 40 : 20;
        else
            k = l.nLength <= 1.3 * w ? 40 : 20;
        const int q = vertical ? w4 : h4;
        l.nAux1 = 40 * (q - g - 20) + k * l.nLength;
        kept.push_back(l);
    }
    std::stable_sort(kept.begin(), kept.end(), reSort_line_score);
    lines.swap(kept);
    return !lines.empty();
}

// The back's direction from its characters (2 upside down, else 0); 0 for an empty image or ROI, else 1.
int CConfirmIDCardCorners::JudgeCardBackDirect(CRawImage grey, tagRECT roi, std::vector<tagRECT> boxes)
{
    if (grey.IsEmpty() || roi.right - roi.left <= 0 || roi.bottom - roi.top <= 0)
        return 0;
    CIPRotateImage judge;
    judge.SetLayModeJudge(m_pLayMode);
    m_nDirection = judge.JudgeDirectExForIDCardBack(grey, 2, std::move(boxes));
    return 1;
}

int CConfirmIDCardCorners::GetBackLineCornersEx(std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top,
                                                std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& bottom,
                                                tagRECT image, tagRECT roi, const int* edgeFlags, tagPOINT* corners,
                                                int* cornerFlags) const
{
    (void)edgeFlags;
    if (!SelectLineForIDCard_Back(left, image, roi, 1) || !SelectLineForIDCard_Back(top, image, roi, 3) ||
        !SelectLineForIDCard_Back(right, image, roi, 2) || !SelectLineForIDCard_Back(bottom, image, roi, 4))
        return 0;
    return CrossBest(Geometry(), left, top, right, bottom, m_nDirection, corners, cornerFlags) ? 1 : 0;
}

// Lines of at least 0.12 of the ROI inside the ROI grown by an eighth (the whole of a 1024 x 768 image), scored
// by length and nearness to the ROI's edge moved an eighth inwards.
bool CConfirmIDCardCorners::SelectLineForIDCard_Back(std::vector<LIINE_INFO>& lines, tagRECT image, tagRECT roi,
                                                     int side)
{
    const int rw = roi.right - roi.left, rh = roi.bottom - roi.top;
    const int ew = rw / 8, eh = rh / 8;
    tagRECT window = image;
    if (!(image.right == 1023 && image.bottom == 767))
        window = {std::max(0, roi.left - ew), std::max(0, roi.top - eh), std::min(roi.right + ew, image.right),
                  std::min(roi.bottom + eh, image.bottom)};
    const bool vertical = side == 1 || side == 2;
    const int e = side == 1 ? roi.left + ew : side == 2 ? roi.right - ew : side == 3 ? roi.top + eh : roi.bottom - eh;
    const double minLength = 0.12 * (vertical ? rw : rh);
    std::vector<LIINE_INFO> kept;
    for (LIINE_INFO l : lines) {
        if (l.nLength < minLength || !Within(l.ptStart, window) || !Within(l.ptEnd, window))
            continue;
        const int m = vertical ? (l.ptStart.x + l.ptEnd.x) / 2 : (l.ptStart.y + l.ptEnd.y) / 2;
        l.nAux1 = 20 * l.nLength - 50 * std::abs(e - m);
        kept.push_back(l);
    }
    std::stable_sort(kept.begin(), kept.end(), reSort_line_score);
    lines.swap(kept);
    return !lines.empty();
}
