// RNFA side lines of preview frames: all near-axis lines of a frame, or the lines of each side band of a region.
#include "ipservice/ImageScale.h"
#include "ipservice/QZLineDetector.h"
#include "ipservice/RNFALines.h"

namespace {

// Grey in place for a 24-bit image; false when the image is empty or not grey afterwards.
bool MakeGrey(CRawImage& image)
{
    if (image.IsEmpty() || image.m_nWidth < 1 || image.m_nHeight < 1)
        return false;
    if (image.m_nBitCount == 24)
        image.TrueColorToGray(nullptr, 15);
    return image.m_nBitCount == 8 && !image.IsEmpty();
}

// RNFA lines of work, mapped back by scale; false when the detector finds nothing.
bool RunRNFA(CRawImage& work, float scale, std::vector<LIINE_INFO>& lines)
{
    RNFALines rnfa(120);
    if (!rnfa.Process(&work))
        return false;
    return rnfa.GetLine(lines, scale, 3) != 0;
}

} // namespace

int CQZLineDetector::RTqzDetectCardLineBaseRNFALines(CRawImage& image, std::vector<LIINE_INFO>& ver,
                                                     std::vector<LIINE_INFO>& hor)
{
    if (!MakeGrey(image))
        return 0;
    const float s = CalScale(image.m_nHeight, image.m_nWidth);
    CRawImage scaled;
    CImageScale::ResizeImage(image, s, scaled);
    CRawImage trimmed;
    AddProcess(scaled, trimmed);
    if (trimmed.IsEmpty())
        return 0;
    std::vector<LIINE_INFO> lines;
    if (!RunRNFA(trimmed, s, lines))
        return 0;
    return RTFilterCardLineAngle(lines, 45, ver, hor) ? 1 : 0;
}

int CQZLineDetector::qzDetectCardLineBaseRNFALines(CRawImage& image, tagRECT region, std::vector<LIINE_INFO>& left,
                                                   std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& right,
                                                   std::vector<LIINE_INFO>& bottom, int* found)
{
    if (found == nullptr || !MakeGrey(image))
        return 0;
    for (int s = 0; s < 4; ++s)
        found[s] = 0;
    const float s = CalScale(image.m_nHeight, image.m_nWidth);
    CRawImage scaled;
    CImageScale::ResizeImage(image, s, scaled);
    CRawImage stretched;
    enhance_gray(scaled, stretched);
    if (stretched.IsEmpty())
        return 0;
    std::vector<LIINE_INFO> lines;
    if (!RunRNFA(stretched, s, lines))
        return 0;
    tagRECT bands[4]; // left, right, top, bottom
    for (int side = REGION_EDGE_LEFT; side <= REGION_EDGE_BOTTOM; ++side)
        if (!qzSetHandleRegion(bands[side - 1], region, image.m_nWidth, image.m_nHeight, m_nXYOffScale, side))
            return 0;
    if (!FilterCardLineAngle(lines))
        return 0;
    if (!qzSelectCardLine(lines, left, top, right, bottom, bands[0], bands[2], bands[1], bands[3]))
        return 0;
    for (int k = 0; k < 4; ++k)
        found[k] = 1;
    return 1;
}

// Keeps lines within 15 degrees of an axis: 75..105 vertical (type 2), 0..15 and 165..180 horizontal (type 1).
bool CQZLineDetector::FilterCardLineAngle(std::vector<LIINE_INFO>& lines)
{
    if (lines.empty())
        return false;
    std::vector<LIINE_INFO> kept;
    for (LIINE_INFO l : lines) {
        const int a = l.nAngle;
        if (a >= 75 && a <= 105)
            l.nType = 2;
        else if ((a >= 0 && a <= 15) || (a >= 165 && a <= 180))
            l.nType = 1;
        else
            continue;
        kept.push_back(l);
    }
    lines.swap(kept);
    return !lines.empty();
}

// Vertical within t of 90 first, then horizontal within t of 0 or 180; the input is emptied.
bool CQZLineDetector::RTFilterCardLineAngle(std::vector<LIINE_INFO>& lines, int tolerance, std::vector<LIINE_INFO>& ver,
                                            std::vector<LIINE_INFO>& hor)
{
    if (lines.empty())
        return false;
    ver.clear();
    hor.clear();
    for (LIINE_INFO l : lines) {
        const int a = l.nAngle;
        if (a >= 90 - tolerance && a <= 90 + tolerance) {
            l.nType = 2;
            ver.push_back(l);
        } else if ((a >= 0 && a <= tolerance) || (a >= 180 - tolerance && a <= 180)) {
            l.nType = 1;
            hor.push_back(l);
        }
    }
    lines.clear();
    return !ver.empty() && !hor.empty();
}

// Each line to the first band it belongs to, in the order left, right, top, bottom.
bool CQZLineDetector::qzSelectCardLine(std::vector<LIINE_INFO> lines, std::vector<LIINE_INFO>& left,
                                       std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& right,
                                       std::vector<LIINE_INFO>& bottom, tagRECT leftBand, tagRECT topBand,
                                       tagRECT rightBand, tagRECT bottomBand)
{
    left.clear();
    top.clear();
    right.clear();
    bottom.clear();
    for (const LIINE_INFO& l : lines) {
        if (isRegion2(l, leftBand, REGION_EDGE_LEFT))
            left.push_back(l);
        else if (isRegion2(l, rightBand, REGION_EDGE_RIGHT))
            right.push_back(l);
        else if (isRegion2(l, topBand, REGION_EDGE_TOP))
            top.push_back(l);
        else if (isRegion2(l, bottomBand, REGION_EDGE_BOTTOM))
            bottom.push_back(l);
    }
    return !left.empty() && !top.empty() && !right.empty() && !bottom.empty();
}

// Whether a typed line lies across a band widened by 20 px: both x inside for the left and right bands (type 2),
// both y inside for the top and bottom bands (type 1).
bool CQZLineDetector::isRegion2(LIINE_INFO line, tagRECT band, int side)
{
    const int l = band.left - 20, r = band.right + 20, t = band.top - 20, b = band.bottom + 20;
    const bool x1 = line.ptStart.x >= l && line.ptStart.x <= r;
    const bool x2 = line.ptEnd.x >= l && line.ptEnd.x <= r;
    const bool y1 = line.ptStart.y >= t && line.ptStart.y <= b;
    const bool y2 = line.ptEnd.y >= t && line.ptEnd.y <= b;
    if (int(x1) + int(x2) + int(y1) + int(y2) < 2)
        return false;
    if (side == REGION_EDGE_LEFT || side == REGION_EDGE_RIGHT)
        return x1 && x2 && line.nType == 2;
    if (side == REGION_EDGE_TOP || side == REGION_EDGE_BOTTOM)
        return y1 && y2 && line.nType == 1;
    return false;
}
