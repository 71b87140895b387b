/*
 * Finds a passport page in a photo and replaces the photo with the rectified page.
 * FindCornersCloudOrMBPassport drives the steps: the text layout yields the zone, zone and text
 * yield a direction d, and d steers the page region, the search windows, the edge filter and the
 * corner order. Edges are numbered 1 left, 2 right, 3 top, 4 bottom in photo coordinates, while d
 * tells which side of the page in the photo carries the zone: 0 bottom, 1 right, 2 top, 3 left.
 * The driver stores the photo's size in members that later steps read, so it must run first.
 */
#include "cardcrop/AutoCrop.h"
#include "cardcrop/AutoCropRects.h"
#include "cardcrop/CardConventions.h"
#include "cardcrop/ConfirmIDCardCorners.h"
#include "cardcrop/IPRotateImage.h"

#include "image/ConnectAnalyzer.h"
#include "image/GreyAndBinary.h"
#include "ipservice/AutoLayout.h"
#include "ipservice/ImageScale.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

using libIPLayout::TextLineInfo;
using Zone = std::vector<std::vector<tagRECT>>;

namespace {

// The squares are summed in double, so long lines do not overflow an int, and the root is
// truncated: a line spanning 10 by 10 has length 14.
int LineLength(const LIINE_INFO& l)
{
    const double dx = l.ptEnd.x - l.ptStart.x;
    const double dy = l.ptEnd.y - l.ptStart.y;
    return static_cast<int>(std::sqrt(dx * dx + dy * dy));
}
// Saturates instead of wrapping, so an extreme 64-bit margin stays extreme and keeps its sign when
// stored in an int.
int ClampInt(int64_t v)
{
    return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Components of a line's rectangle with w x h above 30 and a longer side above 5; 0 when it cannot be cut.
int CountComponents(CRawImage& binary, const tagRECT& rect)
{
    CRawImage piece;
    if (!binary.Crop(&piece, rect) || piece.IsEmpty())
        return 0;
    CConnectAnalyzer analyzer(&piece);
    if (!analyzer.Analyse(nullptr))
        return 0;
    int n = 0;
    for (int k = 0; k < analyzer.GetBlockCount(); ++k) {
        const CBlockConnect& c = analyzer.GetBlock(k);
        const int w = c.right - c.left;
        const int h = c.bottom - c.top;
        // Both tests must hold: a 5 x 8 component counts (area 40, longer side 8), a 10 x 3 one
        // does not, because its area is exactly 30.
        if (w * h > 30 && std::max(w, h) > 5)
            ++n;
    }
    return n;
}

} // namespace

// The passport page by its machine-readable zone: the zone gives the page's direction and rectangle, four edge
// lines found in windows around it are chosen against the text and crossed into the corners, and the page is
// rectified. Without a zone or a usable edge line the text-based passport crop decides.
int CConfirmIDCardCorners::FindCornersCloudOrMBPassport(CRawImage& image, int outWidth, int outHeight)
{
    if (image.IsEmpty())
        return -101;
    // The fallback restarts from this copy, so nothing the steps before it do to image can reach
    // the text-based crop.
    CRawImage saved = image;
    // The region, window, filter and margin steps clamp against these members rather than taking
    // the image, so they must be set before any of those run.
    m_nImgWidth = image.m_nWidth;
    m_nImgHeight = image.m_nHeight;
    const int W = m_nImgWidth;
    const int H = m_nImgHeight;
    auto fallback = [&] {
        image = saved;
        return PassportNoFindMRZProcess(image, outWidth, outHeight);
    };

    CRawImage grey;
    CRawImage binary;
    if (!ImgGrayAndBinary(image, grey, binary))
        return -101;
    libIPLayout::CAutoLayout layout;
    if (!fullImage(binary, layout, tagRECT{1, 1, W - 1, H - 1}, false))
        return -120;
    Zone zone;
    // From here on the zone holds at least one entry and each entry starts with its line
    // rectangle, which is what makes the zone[0][0] accesses below valid.
    if (!GetPassportMRZ(zone, layout, binary))
        return fallback();
    std::vector<TextLineInfo> lines;
    judgetCardHorOrVer(layout, lines);
    const int o = GetPassportHorOrVer(zone);
    tagRECT T{};
    if (!confirmTextLineRegion(T, lines, o, true, m_nTextLineHeight, m_nTextLineWidth))
        return -103;
    // The direction is taken before the region is computed, because CalPassportRegionBaseMRZ may
    // widen the zone's rectangles in place. The windows and the edge filter after it work with the
    // widened zone.
    const int d = GetPassportDirect(zone, T);
    tagRECT R{};
    if (!CalPassportRegionBaseMRZ(R, zone, d))
        return -131;

    CRawImage page;
    if (saved.Crop(&page, R) && !page.IsEmpty()) {
        // DetectSkew gives a slope, turned here into degrees in the 0 to 180 range that the
        // bottom-edge test in FilterPassportEdgeLine compares with: a skew of +2 degrees is stored
        // as 178, one of -2 degrees as 2.
        const double a = std::atan(page.DetectSkew()) * 180.0 / M_PI;
        m_dTextAngle = a > 0 ? 180.0 - a : std::fabs(a);
    }
    tagRECT A{}, B{};
    if (!CalMinMaxROIBaseTextRegionMRZ(A, B, T, R, zone, d))
        return -132;

    std::vector<LIINE_INFO> edges[4];
    // Without a detector the four lists stay empty, the first SelectEdgeLinePassport call returns
    // false and the text-based crop takes over.
    if (m_lineDetector != nullptr) {
        int flags[4] = {0, 0, 0, 0};
        m_lineDetector->qzDetectCardLineBaseLSDFourEdge(grey, R, A, B, 0.8, edges[0], edges[1], edges[2], edges[3],
                                                        flags, false);
    }
    // The detector's lists run left, top, right, bottom; the edges are taken left, right, top, bottom.
    const int listOf[5] = {0, 0, 2, 1, 3};
    std::vector<LIINE_INFO> chosen[5];
    for (int e = 1; e <= 4; ++e) {
        // Selection writes the scores that the filter then lowers and sorts by, so the two calls
        // cannot be swapped. Both return false on an empty result, which guarantees that
        // chosen[e][0] exists after the loop.
        if (!SelectEdgeLinePassport(chosen[e], R, A, edges[listOf[e]], e))
            return fallback();
        if (!FilterPassportEdgeLine(chosen[e], zone, lines, d, e, &R))
            return fallback();
    }
    const int code = ConfirmPassportCorners(m_vecCorners, image, m_bExpandImg, chosen[1][0], chosen[3][0], chosen[2][0],
                                            chosen[4][0], d);
    // Failures from here on return their code without the fallback, and image may already be the
    // padded photo, since ConfirmPassportCorners enlarges it in place to match the corners.
    if (code != 0)
        return code;
    const std::vector<tagPOINT>& c = m_vecCorners;
    CRawImage out;
    image.PerspectiveTransform(&out, c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y, c[3].x, c[3].y, outWidth,
                               outHeight);
    if (out.IsEmpty())
        return -136;
    image = out;
    return 0;
}

bool CConfirmIDCardCorners::ImgGrayAndBinary(CRawImage& source, CRawImage& grey, CRawImage& binary)
{
    if (source.IsEmpty())
        return false;
    GreyAndBinary(source, grey, binary, 0);
    return !grey.IsEmpty() && !binary.IsEmpty();
}

// Lines of 31 to 54 long-and-thin boxes: 41 or more are a zone line, fewer must hold 39 to 54 character
// components. Of three, one clearly less elongated than the other two is no zone line.
bool CConfirmIDCardCorners::GetPassportMRZ(Zone& out, const libIPLayout::CAutoLayout& layout, CRawImage& binary)
{
    out.clear();
    if (layout.m_vecLines.empty() || binary.IsEmpty())
        return false;
    for (const TextLineInfo& line : layout.m_vecLines) {
        const int n = static_cast<int>(line.chars.size());
        const int w = Width(line.rect);
        const int h = Height(line.rect);
        // A zone line may be level or upright, so the 5 to 1 elongation is accepted in either
        // orientation.
        if (n < 31 || n > 54 || !(w > 5 * h || h > 5 * w))
            continue;
        if (n < 41) {
            const int comps = CountComponents(binary, line.rect);
            if (comps < 39 || comps > 54)
                continue;
        }
        // Entry layout used throughout: index 0 is the whole line, the character boxes follow from
        // index 1. CalMRZElem relies on this when it starts counting at 1.
        std::vector<tagRECT> entry(1, line.rect);
        entry.insert(entry.end(), line.chars.begin(), line.chars.end());
        out.push_back(entry);
    }
    // Just the first three entries are compared, and at most one is removed.
    if (out.size() >= 3) {
        float p[3];
        bool allVertical = true;
        for (int i = 0; i < 3; ++i) {
            const tagRECT& r = out[static_cast<size_t>(i)][0];
            p[i] = static_cast<float>(Width(r)) / std::max(Height(r), 1);
            allVertical = allVertical && p[i] < 1.0f;
        }
        // Width over height is below 1 for upright lines, so when all three are upright the ratio
        // is inverted to keep "longer is larger".
        if (allVertical)
            for (int i = 0; i < 3; ++i) {
                const tagRECT& r = out[static_cast<size_t>(i)][0];
                p[i] = static_cast<float>(Height(r)) / std::max(Width(r), 1);
            }
        for (int i = 0; i < 3; ++i) {
            const float a = p[(i + 1) % 3];
            const float b = p[(i + 2) % 3];
            // With ratios 40, 42 and 12 the third is below both others and both exceed 15, so it
            // is erased. With 40, 42 and 14 against a limit not met by two entries, such as 14, 42
            // and 12, nothing is erased.
            if (p[i] < a && p[i] < b && a > 15 && b > 15) {
                out.erase(out.begin() + i);
                // The ratios no longer match the indices once an entry is gone, so the loop has to
                // stop here.
                break;
            }
        }
    }
    return !out.empty();
}

// Returns 4 for a level zone and 5 for an upright one. The even or odd value is what
// confirmTextLineRegion reads as its orientation, and the negative code for an empty zone is
// rejected there.
int CConfirmIDCardCorners::GetPassportHorOrVer(const Zone& zone)
{
    if (zone.empty() || zone[0].empty())
        return -127;
    const tagRECT& z = zone[0][0];
    return Width(z) > 1.2 * Height(z) ? 4 : 5;
}

// Compares the centre of the text with the centre of the first zone line; sums of opposite sides
// stand in for the centres, which avoids halving. Text above a level zone gives 0, text below it
// or level with it gives 2. For an upright zone, text to the left gives 1 and otherwise the result
// is 3.
int CConfirmIDCardCorners::GetPassportDirect(const Zone& zone, const tagRECT& T)
{
    const int o = GetPassportHorOrVer(zone);
    if (o < 0)
        return -127;
    const tagRECT& z = zone[0][0];
    if (o == 4)
        return T.top + T.bottom >= z.top + z.bottom ? 2 : 0;
    return T.left + T.right < z.left + z.right ? 1 : 3;
}

// The lines shaped like the text that are long or lie beside another line, bounded.
bool CConfirmIDCardCorners::confirmTextLineRegion(tagRECT& T, const std::vector<TextLineInfo>& lines, int o,
                                                  bool requireNeighbours, int hMean, int wMean)
{
    T = tagRECT{0, 0, 0, 0};
    if (hMean <= 0 || wMean <= 0 || lines.empty() || o < 0 || o > 5)
        return false;
    const bool horizontal = o % 2 == 0;
    std::vector<const tagRECT*> considered;
    std::vector<bool> direct;
    for (const TextLineInfo& line : lines) {
        const int w = Width(line.rect);
        const int h = Height(line.rect);
        // The tests are joined by "or": a level line stays if it is more than 7 high or at least
        // half of wMean wide, so only lines failing both are dropped.
        if (horizontal ? (h > 7 || 2 * w >= wMean) : (w > 7 || 3 * h >= hMean)) {
            considered.push_back(&line.rect);
            // Lines longer than one and a half times the mean along the reading direction need no
            // neighbour to be kept.
            direct.push_back(horizontal ? w > 1.5 * wMean : h > 1.5 * hMean);
        }
    }
    std::vector<tagRECT> kept;
    for (size_t i = 0; i < considered.size(); ++i) {
        const tagRECT& r = *considered[i];
        bool keep = direct[i] || !requireNeighbours;
        for (size_t j = 0; !keep && j < lines.size(); ++j) {
            const tagRECT& q = lines[j].rect;
            // The pointers refer into lines itself, so comparing addresses skips just the line
            // being tested; a second line with an identical rectangle still counts as a neighbour.
            if (&q == &r)
                continue;
            // Overlap in either projection is enough, and it is strict: ranges that merely touch
            // do not count. Neighbours are sought among all lines, including those the shape test
            // rejected.
            keep = std::max(r.top, q.top) < std::min(r.bottom, q.bottom) ||
                   std::max(r.left, q.left) < std::min(r.right, q.right);
        }
        if (keep)
            kept.push_back(r);
    }
    return confirmTextRegion(kept, horizontal, T, hMean, wMean) != 0;
}

// Unites the boxes whose thickness across the text is at least a third of the limit: with a limit
// of 30, a box 10 thick stays and one 9 thick is skipped. Returns 0 with a zeroed rectangle when
// no box qualifies or the union has no area.
int CConfirmIDCardCorners::confirmTextRegion(const std::vector<tagRECT>& boxes, bool useHeight, tagRECT& out,
                                             int heightLimit, int widthLimit)
{
    out = tagRECT{0, 0, 0, 0};
    if (boxes.empty())
        return 0;
    bool any = false;
    tagRECT u{};
    for (const tagRECT& b : boxes) {
        if (useHeight ? 3 * Height(b) < heightLimit : 3 * Width(b) < widthLimit)
            continue;
        u = any ? tagRECT{std::min(u.left, b.left), std::min(u.top, b.top), std::max(u.right, b.right),
                          std::max(u.bottom, b.bottom)}
                : b;
        any = true;
    }
    if (!any || Width(u) <= 0 || Height(u) <= 0)
        return 0;
    out = u;
    return 1;
}

// Maxima and truncated means over the character boxes of all entries. Mind the output order: both
// maxima first, then the mean width before the mean height. A zone without character boxes still
// returns true, with all four values 0.
bool CConfirmIDCardCorners::CalMRZElem(const Zone& zone, int& hMax, int& wMax, int& wMean, int& hMean)
{
    hMax = wMax = wMean = hMean = 0;
    if (zone.empty())
        return false;
    int64_t sumW = 0, sumH = 0, n = 0;
    for (const std::vector<tagRECT>& entry : zone)
        for (size_t k = 1; k < entry.size(); ++k) {
            hMax = std::max(hMax, Height(entry[k]));
            wMax = std::max(wMax, Width(entry[k]));
            sumW += Width(entry[k]);
            sumH += Height(entry[k]);
            ++n;
        }
    if (n > 0) {
        wMean = static_cast<int>(sumW / n);
        hMean = static_cast<int>(sumH / n);
    }
    return true;
}

// Unites the first two line rectangles; a third entry is ignored, as it is in the region and
// length computations.
bool CConfirmIDCardCorners::GetMRZRect(tagRECT& rect, const Zone& zone)
{
    if (zone.empty() || zone[0].empty())
        return false;
    rect = zone[0][0];
    if (zone.size() >= 2 && !zone[1].empty()) {
        const tagRECT& b = zone[1][0];
        rect = {std::min(rect.left, b.left), std::min(rect.top, b.top), std::max(rect.right, b.right),
                std::max(rect.bottom, b.bottom)};
    }
    return true;
}

// The page of 125 x 88 units around the zone: sixteen character sizes across the zone's lines, the zone near the
// page's bottom edge in the page's own frame.
bool CConfirmIDCardCorners::CalPassportRegionBaseMRZ(tagRECT& R, Zone& zone, int d)
{
    R = tagRECT{0, 0, 0, 0};
    int hMax, wMax, wMean, hMean;
    if (!CalMRZElem(zone, hMax, wMax, wMean, hMean) || d < 0 || d > 3)
        return false;
    const int W = m_nImgWidth;
    const int H = m_nImgHeight;
    int PH, PW;
    if (d == 0 || d == 2) {
        // A maximum more than a quarter above the mean is taken for an outlier and replaced by it.
        // With mean 20 and maximum 24 it stays, giving PH = 16 * 44 = 704 and PW = 1000; with
        // maximum 26 it becomes 20, giving PH = 640 and PW = 909.
        if (4 * (hMax - hMean) > hMean)
            hMax = hMean;
        PH = 16 * (hMean + hMax);
        PW = PH * 125 / 88;
    } else {
        if (4 * (wMax - wMean) > wMean)
            wMax = wMean;
        PW = 16 * (wMean + wMax);
        PH = PW * 125 / 88;
    }

    // L becomes the zone line nearest the page's own bottom edge, the one the region is measured
    // from. With two lines, a much shorter one is first stretched to the other's extent, so that a
    // partly read line does not shift the region.
    tagRECT L = zone[0][0];
    if (zone.size() >= 2) {
        tagRECT& R0 = zone[0][0];
        tagRECT& R1 = zone[1][0];
        switch (d) {
        case 0:
            if (Width(R0) > Width(R1) + PW) {
                // Has to be evaluated before R1 is widened, because R1 refers to the rectangle
                // being compared.
                const bool muchWider = Width(R0) > 1.5 * Width(R1);
                R1.left = R0.left;
                R1.right = R0.right;
                if (muchWider) {
                    zone[1].resize(1);
                    // This insert can reallocate zone[1] and leave R1 dangling, which is why L is
                    // chosen below through zone[0][0] and zone[1][0] instead of the references.
                    zone[1].insert(zone[1].end(), zone[0].begin() + 1, zone[0].end());
                }
            }
            L = zone[0][0].bottom >= zone[1][0].bottom ? zone[0][0] : zone[1][0];
            break;
        case 2:
            if (Width(R0) > Width(R1) + wMean) {
                R1.left = R0.left;
                R1.right = R0.right;
            }
            if (Width(R1) > Width(R0) + wMean) {
                R0.left = R1.left;
                R0.right = R1.right;
            }
            L = R0.bottom >= R1.bottom ? R1 : R0;
            break;
        default:
            if (Height(R0) > Height(R1) + hMean) {
                R1.top = R0.top;
                R1.bottom = R0.bottom;
            }
            if (Height(R1) > Height(R0) + hMean) {
                R0.top = R1.top;
                R0.bottom = R1.bottom;
            }
            if (d == 1)
                L = R0.right >= R1.right ? R0 : R1;
            else
                L = R1.right <= R0.right ? R1 : R0;
            break;
        }
    }

    int left = 0, top = 0, right = 0, bottom = 0;
    switch (d) {
    case 0:
        // With PH = 704 and PW = 1000 the page starts 48 left of the line, ends 72 right of it and
        // has its top 648 above the line's bottom, which leaves 56 below.
        left = L.left - PW * 6 / 125;
        top = L.bottom - PH * 81 / 88;
        right = L.right + PW * 9 / 125;
        // The top is clamped before the bottom is derived from it, so a page cut off at the
        // photo's top still gets its full height PH downwards.
        top = std::max(top, 1);
        bottom = std::max(top + PH, L.bottom);
        break;
    case 1:
        // Here the zone runs along the right side, so the right edge is fixed first and the page's
        // height in its own frame, PW, is measured leftwards from it.
        right = std::min(std::max(L.right + PW / 11, L.right + wMean), W - 1);
        left = std::min(right - PW, L.left);
        top = std::max(L.top - PH * 9 / 125, 1);
        bottom = std::max(top + PH, L.bottom + 2 * hMean);
        break;
    case 2:
        left = std::max(L.left - PW * 9 / 125, 1);
        top = std::max(L.top - PH / 11, 1);
        right = std::max(left + PW, L.right + 2 * wMean);
        bottom = std::max(top + PH, L.bottom);
        break;
    default:
        left = std::max(std::min(L.left - PW / 11, L.left - 2 * wMean), 1);
        top = std::max(L.top - PH * 6 / 125, 1);
        right = std::max(left + PW, L.right);
        bottom = std::max(top + PH, L.bottom + 2 * hMean);
        break;
    }
    R.left = std::max(left, 1);
    R.top = std::max(top, 1);
    R.right = std::min(right, W - 1);
    R.bottom = std::min(bottom, H - 1);
    return true;
}

// The inner window A (where no edge may lie) and the outer window B (where the edges are sought).
bool CConfirmIDCardCorners::CalMinMaxROIBaseTextRegionMRZ(tagRECT& A, tagRECT& B, const tagRECT& T, const tagRECT& R,
                                                          const Zone& zone, int d)
{
    (void)T;
    A = B = tagRECT{0, 0, 0, 0};
    tagRECT m{};
    if (!GetMRZRect(m, zone) || d < 0 || d > 3)
        return false;
    int hMax, wMax, wMean, hMean;
    CalMRZElem(zone, hMax, wMax, wMean, hMean);
    // In each direction the side of A facing away from the zone is measured from the page region
    // R, and the other three from the zone itself, which lies along them.
    switch (d) {
    case 0:
        A = {m.left + 2 * wMean, R.top + 7 * hMean, m.right - 2 * wMean, m.bottom - hMean};
        B = {R.left - 4 * wMax, R.top - 7 * hMean, R.right + 3 * wMean, R.bottom + 3 * hMean};
        break;
    case 1:
        A = {static_cast<int>(R.left + 7.5 * wMean), m.top + 2 * hMean, m.right - 2 * wMean, m.bottom - 2 * hMean};
        B = {R.left - 5 * wMax, R.top - 2 * hMean, R.right + 2 * wMean, R.bottom + 3 * hMean};
        break;
    case 2:
        A = {m.left + 2 * wMean, m.top + 2 * hMean, m.right - 2 * wMean, static_cast<int>(R.bottom - 4.5 * hMean)};
        B = {R.left - 3 * wMax, R.top - 3 * hMean, R.right + 3 * wMean, R.bottom + 3 * hMean};
        break;
    default:
        A = {m.left + 2 * wMean, m.top + 2 * hMean, R.right - 4 * wMean, m.bottom - 2 * hMean};
        B = {R.left - 2 * wMax, R.top - 2 * hMean, R.right + 5 * wMean, R.bottom + 4 * hMean};
        break;
    }
    // Only B is cut to the photo; A is left as computed.
    B.left = std::max(B.left, 1);
    B.top = std::max(B.top, 1);
    B.right = std::min(B.right, m_nImgWidth - 1);
    B.bottom = std::min(B.bottom, m_nImgHeight - 1);
    return true;
}

// Long lines near the page region's edge score best; a line inside the inner window's edge counts half.
bool CConfirmIDCardCorners::SelectEdgeLinePassport(std::vector<LIINE_INFO>& out, const tagRECT& R, const tagRECT& A,
                                                   const std::vector<LIINE_INFO>& list, int e)
{
    out.clear();
    if (list.empty())
        return false;
    const int r = e == 1 ? R.left : e == 2 ? R.right : e == 3 ? R.top : R.bottom;
    const int a = e == 1 ? A.left : e == 2 ? A.right : e == 3 ? A.top : A.bottom;
    // The distance between expected edge and inner window sets the scale for the position score,
    // which falls to 0 when a line lies that far from the expected edge.
    const int base = std::abs(r - a);
    for (LIINE_INFO line : list) {
        const int mx = (line.ptStart.x + line.ptEnd.x) >> 1;
        const int my = (line.ptStart.y + line.ptEnd.y) >> 1;
        const int q = e <= 2 ? mx : my;
        line.nAux2 = calLineInterAngle(line, e);
        // For r = 100, a = 200 and a line of length 500 at 120, the score is 48 * 500 + 52 * (100
        // - 20) = 28160. The same line at 210 gets 24000 - 520 = 23480, halved to 11740 for lying
        // inside the window.
        int score = 48 * LineLength(line) + 52 * (base - std::abs(r - q));
        const bool inner = (e == 1 || e == 3) ? q >= a : q <= a;
        if (inner)
            score >>= 1;
        line.nAux1 = score;
        out.push_back(line);
    }
    std::stable_sort(out.begin(), out.end(), reSort_line_score);
    return !out.empty();
}

// Deviation in degrees from the direction edge e should have, upright for 1 and 2, level for 3 and
// 4. It expects angles from 0 to 360 and gives 0 to 90: an upright edge at 265 yields 5, a level
// one at 175 also 5.
int CConfirmIDCardCorners::calLineInterAngle(const LIINE_INFO& line, int e)
{
    const int a = line.nAngle;
    if (e == 1 || e == 2) {
        if (a <= 90)
            return 90 - a;
        if (a <= 180)
            return a - 90;
        if (a <= 270)
            return 270 - a;
        return a - 270;
    }
    if (a <= 90)
        return a;
    if (a <= 180)
        return 180 - a;
    if (a <= 270)
        return a - 180;
    return 360 - a;
}

// Drops edge lines that are too short for the zone or lie on the wrong side of it, and weakens those that run
// along text; then the best first.
bool CConfirmIDCardCorners::FilterPassportEdgeLine(std::vector<LIINE_INFO>& lines, const Zone& zone,
                                                   std::vector<TextLineInfo> textLines, int d, int e, tagRECT* R)
{
    tagRECT m{};
    if (lines.empty() || zone.empty() || !GetMRZRect(m, zone))
        return false;
    const int rw = R != nullptr ? R->right - R->left : 0;
    // The order matters to IsHaveTextLine, which adds up lengths line by line and decides at a
    // particular line. The list is taken by value, so the caller's order is untouched.
    std::stable_sort(textLines.begin(), textLines.end(), d == 0 || d == 2 ? Sort_line_top : Sort_line_left);
    auto extent = [d](const tagRECT& r) { return d == 0 || d == 2 ? Width(r) : Height(r); };
    const int zl = zone.size() >= 2 ? (extent(zone[0][0]) + extent(zone[1][0])) >> 1 : extent(zone[0][0]);
    int hMax, wMax, wMean, hMean;
    CalMRZElem(zone, hMax, wMax, wMean, hMean);
    const int W = m_nImgWidth;
    const int H = m_nImgHeight;

    std::vector<LIINE_INFO> kept;
    for (LIINE_INFO line : lines) {
        const int len = LineLength(line);
        // Anything shorter than a tenth of the zone's length is dropped; with two zone lines that
        // length is their average.
        if (len * 10 < zl)
            continue;
        const int x1 = line.ptStart.x, x2 = line.ptEnd.x, y1 = line.ptStart.y, y2 = line.ptEnd.y;
        // p is the line's outermost end, so a tilted edge passes when one end clears the zone. For
        // left and top it is also cut by 5 percent, which loosens the test: an end at 100 is
        // judged as 95.
        int p = 0;
        switch (e) {
        case 1:
            p = static_cast<int>(0.95 * std::min(x1, x2));
            break;
        case 2:
            p = std::max(x1, x2);
            break;
        case 3:
            p = static_cast<int>(0.95 * std::min(y1, y2));
            break;
        default:
            p = std::max(y1, y2);
            break;
        }
        bool keep = true;
        bool quarter = false;
        // The branches follow one pattern: the edge at the page's own top is weakened when text
        // lies along it, while the other edges must clear the zone by about a character. For d = 0
        // the left and right edges face no test beyond the length, and the bottom edge has its
        // own.
        if (d == 0 && e == 3) {
            if (rw > 0 && len * 5.5 < rw) {
                keep = false;
            } else if (IsHaveTextLine(textLines, std::max(0, std::min(y1, y2) - hMax), std::max(y1, y2), 0, wMean,
                                      hMean)) {
                // An edge within 9 pixels of the expected page top keeps its full score even with
                // text beside it.
                quarter = R == nullptr || std::abs((y1 + y2) / 2 - R->top) > 9;
            }
        } else if (d == 0 && e == 4) {
            if (rw > 0 && len * 5 < rw) {
                keep = false;
            } else if (p < m.bottom || p - m.bottom < 2 * hMean) {
                // Directions compared modulo 180: an edge reported at 180 degrees runs along level text at 0.
                double diff =
                    std::fmod(std::fabs((line.nAngle > 180 ? line.nAngle - 180 : line.nAngle) - m_dTextAngle), 180.0);
                // Folds the difference into 0 to 90: an edge at 179 against text at 1 differs by
                // 178, which becomes 2 and is kept. This angle test applies just to edges less
                // than two character heights below the zone.
                diff = std::min(diff, 180.0 - diff);
                keep = diff <= 2.5;
            }
        } else if (d == 1 && e == 1) {
            quarter = IsHaveTextLine(textLines, std::max(0, static_cast<int>(std::min(x1, x2) - 1.5 * wMean)),
                                     std::max(x1, x2), 1, wMean, hMean);
        } else if ((d == 1 || d == 2) && e == 2) {
            keep = p >= m.right + wMean;
        } else if (d != 0 && e == 3) {
            keep = p <= m.top - hMax;
        } else if ((d == 1 || d == 3) && e == 4) {
            keep = p >= m.bottom + hMean;
        } else if ((d == 2 || d == 3) && e == 1) {
            keep = p <= m.left - wMean;
        } else if (d == 2 && e == 4) {
            quarter =
                IsHaveTextLine(textLines, std::min(y1, y2), std::min(std::max(y1, y2) + hMax, H), 2, wMean, hMean);
        } else if (d == 3 && e == 2) {
            quarter =
                IsHaveTextLine(textLines, std::min(x1, x2), std::min(std::max(x1, x2) + wMean, W - 1), 3, wMean, hMean);
        }
        if (!keep)
            continue;
        // Weakening only lowers the rank, so such an edge is still used when no better one
        // remains.
        if (quarter)
            line.nAux1 /= 4;
        kept.push_back(line);
    }
    std::stable_sort(kept.begin(), kept.end(), reSort_line_score);
    lines.swap(kept);
    return !lines.empty();
}

// Whether text lines of enough length reach the band lo..hi (along y for modes 0 and 2, along x for 1 and 3).
bool CConfirmIDCardCorners::IsHaveTextLine(std::vector<TextLineInfo> textLines, int a, int b, int mode, int wMean,
                                           int hMean)
{
    if (textLines.empty())
        return false;
    const int lo = std::min(a, b);
    const int hi = std::max(a, b);
    const bool alongY = mode == 0 || mode == 2;
    int64_t sum = 0;
    for (const TextLineInfo& line : textLines) {
        const tagRECT& r = line.rect;
        const int s = alongY ? r.top : r.left;
        const int t = alongY ? r.bottom : r.right;
        // True for a line that begins before the band and reaches it, or begins within it;
        // touching the band's border counts.
        if (!((s < lo && lo <= t) || (lo <= s && s <= hi)))
            continue;
        // Thin lines add to the sum but cannot end the search: the answer is true only at a line
        // that is itself thick enough once the sum exceeds the limit.
        sum += alongY ? Width(r) : Height(r);
        const bool thick = alongY ? Height(r) > 0.7 * hMean : Width(r) > 0.7 * wMean;
        if (sum > (alongY ? 5 * wMean : 7 * hMean) && thick)
            return true;
    }
    return false;
}

// The four corners crossed from the edges, the photo enlarged with white when a corner lies outside it, and the
// corners listed in the page's own order.
int CConfirmIDCardCorners::ConfirmPassportCorners(std::vector<tagPOINT>& corners, CRawImage& image, bool& expanded,
                                                  LIINE_INFO left, LIINE_INFO top, LIINE_INFO right, LIINE_INFO bottom,
                                                  int d)
{
    corners.clear();
    expanded = false;
    const cardcrop::CCardGeometry g = Geometry();
    // The points are named by their place in the photo; their place on the page is settled by the
    // reordering at the end.
    tagPOINT TL = g.GetCrossPoint(left.ptStart, left.ptEnd, top.ptStart, top.ptEnd);
    tagPOINT TR = g.GetCrossPoint(right.ptStart, right.ptEnd, top.ptStart, top.ptEnd);
    tagPOINT BL = g.GetCrossPoint(left.ptStart, left.ptEnd, bottom.ptStart, bottom.ptEnd);
    tagPOINT BR = g.GetCrossPoint(right.ptStart, right.ptEnd, bottom.ptStart, bottom.ptEnd);
    tagRECT margins{};
    if (isExpandImg(margins, TL, TR, BL, BR)) {
        expanded = true;
        if (!ExpandImg(image, margins))
            return -128;
        // The corners were crossed in the unpadded photo's coordinates, so the same margins must
        // be applied to them before they are used with the enlarged image.
        ReCalCrossPointPos(TL, TR, BL, BR, margins);
    }
    const cardcrop::Corners4 upright = cardcrop::ReorderByDirection({TL, TR, BL, BR}, d);
    corners.assign(upright.begin(), upright.end());
    return 0;
}

// Margins, in 64 bits, that bring every corner two pixels inside; the left one a multiple of 3.
bool CConfirmIDCardCorners::isExpandImg(tagRECT& margins, tagPOINT TL, tagPOINT TR, tagPOINT BL, tagPOINT BR)
{
    const int64_t W = m_nImgWidth;
    const int64_t H = m_nImgHeight;
    int64_t l = 0, t = 0, r = 0, b = 0;
    // The fields are amounts to add per side, not coordinates. A left corner at -5 needs 7,
    // rounded up to 9, and lands at 4. On the right, a corner at 1004 in a photo 1000 wide needs
    // 7, making 1007 columns with two to the right of it.
    if (TL.x < 0 || BL.x < 0)
        l = 2 - static_cast<int64_t>(std::min(TL.x, BL.x));
    if (TL.y < 0 || TR.y < 0)
        t = 2 - static_cast<int64_t>(std::min(TL.y, TR.y));
    if (TR.x > W - 1 || BR.x > W - 1)
        r = static_cast<int64_t>(std::max(TR.x, BR.x)) - W + 3;
    if (BL.y > H - 1 || BR.y > H - 1)
        b = static_cast<int64_t>(std::max(BL.y, BR.y)) - H + 3;
    // Zero stays zero under this rounding, so a photo that needs no left margin is not enlarged by
    // it.
    l = (l + 2) / 3 * 3;
    margins = {ClampInt(l), ClampInt(t), ClampInt(r), ClampInt(b)};
    return l != 0 || t != 0 || r != 0 || b != 0;
}

// A white canvas holding the image at (left, top). Margins wider or taller than the image itself are refused:
// corners that far out come from near-parallel edges, not from a page that runs off the photo.
bool CConfirmIDCardCorners::ExpandImg(CRawImage& image, const tagRECT& margins)
{
    return autocrop::PadWithWhite(image, margins);
}

bool CConfirmIDCardCorners::ReCalCrossPointPos(tagPOINT& TL, tagPOINT& TR, tagPOINT& BL, tagPOINT& BR,
                                               const tagRECT& margins)
{
    autocrop::ShiftCorners(TL, TR, BL, BR, margins);
    return true;
}

// No zone or no edge: the text-based passport crop on a copy scaled by the photo's size, the page cut out, turned
// upright by the crop's direction (or judged when undecided), deskewed and brought to the output size.
int CConfirmIDCardCorners::PassportNoFindMRZProcess(CRawImage& image, int outWidth, int outHeight)
{
    if (image.IsEmpty())
        return -134;
    const int W = image.m_nWidth;
    const int H = image.m_nHeight;
    // The cast widens before multiplying, so the pixel count of a large photo does not overflow an
    // int.
    const double s = PassportScale(static_cast<int64_t>(W) * H);
    CRawImage scaled = image;
    if (std::fabs(s - 1.0) > 1e-6) {
        CRawImage out;
        if (CImageScale::ImageScale(image, out, s, s, 1) != 1 || out.IsEmpty())
            return -134;
        scaled = out;
    }
    CAutoCrop crop;
    crop.SetLineSource(m_lineDetector);
    if (crop.AutoCrop(scaled, 5) == 0 || crop.m_vecRegion.empty())
        return -134;
    tagRECT region = crop.m_vecRegion[0];
    // The region was found on the scaled copy but is cut from the full-size image, so it is
    // divided back: at s = 0.5 a left of 200 becomes 400. Clamping keeps the result within the
    // photo.
    if (std::fabs(s - 1.0) > 1e-6)
        region = {std::max(static_cast<int>(region.left / s), 1), std::max(static_cast<int>(region.top / s), 1),
                  std::min(static_cast<int>(region.right / s), W - 1),
                  std::min(static_cast<int>(region.bottom / s), H - 1)};
    const int direct = crop.m_vecDirect[0];
    if (direct == 4) {
        const int rest = H - 1 - region.bottom;
        // The lower side gets 20 more pixels, or half the remaining space when fewer than 21 are
        // left: 15 left adds 7.
        region.bottom = std::min(region.bottom + (rest < 21 ? rest / 2 : 20), H - 1);
    }
    CRawImage cut;
    if (image.Crop(&cut, region) == 0 || cut.IsEmpty())
        return -134;
    // From this point image holds the cut page, so a failed rotation below returns -134 with the
    // cropped image in place.
    image = cut;

    int option = 0;
    switch (direct) {
    case 2:
        option = 3;
        break;
    case 4:
        option = 1;
        break;
    case 3:
        option = 2;
        break;
    default:
        break;
    }
    // An undecided direction is resolved by the judge on the cut page, which can only lead to
    // rotation option 2 or none.
    if (direct == 0) {
        CIPRotateImage judge;
        judge.SetLayModeJudge(m_pLayMode);
        const int verdict = judge.JudgeDirect(image, crop.m_bHorText ? 2 : 1);
        if ((verdict == 2 || verdict == 3) && image.Rotate(nullptr, 2, 0.0) == 0)
            return -134;
    } else if (image.Rotate(nullptr, static_cast<unsigned long>(option), 0.0) == 0) {
        return -134;
    }
    const float v = crop.m_vecAngle[0];
    if (std::fabs(v) >= 0.017 && std::fabs(v) <= 0.3)
        image.RotateEx(nullptr, 0, v, 1, 0, 1);
    // The crop comes out at exactly the size asked, as the rectified pages do (ReSizeImage would scale it by a whole
    // factor only); a crop of that size already is left as it is.
    if (image.m_nWidth != outWidth || image.m_nHeight != outHeight)
        CImageScale::ScaleToSize(image, outWidth, outHeight);
    return 0;
}

double CConfirmIDCardCorners::PassportScale(int64_t n)
{
    return autocrop::StillPhotoScale(n);
}

// The slope is measured on a copy, leaving image untouched unless it is between 0.017 and 0.3 in
// size, roughly 1 to 17 degrees. Returns 0 whether or not a rotation was made.
int CConfirmIDCardCorners::IsPassportAfterPTTilt(CRawImage& image)
{
    if (image.IsEmpty())
        return -101;
    CRawImage copy = image;
    const double s = copy.DetectSkew();
    if (std::fabs(s) >= 0.017 && std::fabs(s) <= 0.3)
        image.RotateEx(nullptr, 0, -s, 1, 1, 1);
    return 0;
}

// Without a rectangle or a positive size the line is to be erased. Otherwise this concerns only
// the top edge at d = 0: with a top of 100 and size 20, a line whose middle lies below 150 goes,
// and one at 150 stays.
bool CConfirmIDCardCorners::IsErasePassportLine(const LIINE_INFO& line, const tagRECT* rect, int size, int d, int e)
{
    if (size <= 0 || rect == nullptr)
        return true;
    if (d != 0 || e != 3)
        return false;
    return (line.ptStart.y + line.ptEnd.y) / 2 > rect->top + 2.5 * size;
}
