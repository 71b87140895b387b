/*
 * Locates one or two ID card sides in a photo, brings each to the requested output size and
 * confirms the first result by its content. Process drives it: FindCorners has CAutoCrop propose
 * regions on a scaled copy, maps them back to source pixels, then handles each side through the
 * shared m_cardInfo. For a front, ObverseSideFindCornersProcess refines the region with detected
 * edges and warps it; if that fails, ImgCropAndRotate cuts and turns the plain region. Results
 * collect in m_vecResult, which GetPTResult copies out. The line source must be set beforehand for
 * the edge route to work.
 */
#include "cardcrop/CloudPTIDCard.h"

#include "cardcrop/AutoCrop.h"
#include "cardcrop/AutoCropRects.h"
#include "cardcrop/CardConventions.h"
#include "cardcrop/CardGeometry.h"
#include "cardcrop/ExclusiveCard.h"
#include "cardcrop/IPRotateImage.h"
#include "ipservice/ImageScale.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

using namespace autocrop;

namespace {

// Margins are computed in 64 bits from corners that may sit at the int limits: 2 - INT_MIN does
// not fit in int and becomes INT_MAX here.
int ClampInt(int64_t v)
{
    return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

CloudPTIDCard::CloudPTIDCard() : m_pAutoCrop(std::make_unique<CAutoCrop>()) {}

CloudPTIDCard::CloudPTIDCard(CRawImage* image) : CloudPTIDCard()
{
    Init(image);
}

CloudPTIDCard::~CloudPTIDCard() = default;

// Both the region search and the edge search get the same source. Without one,
// ObverseSideFindCornersProcess returns -2 and each front takes the cut-and-turn route.
void CloudPTIDCard::SetLineSource(IFrameLineSource* source)
{
    m_lineDetector = source;
    m_pAutoCrop->SetLineSource(source);
}

// Keeps the pointer, not a copy, so the image must stay alive until FindCorners is done. A refused
// image leaves the previous pointer and size in place.
int CloudPTIDCard::Init(CRawImage* image)
{
    if (image == nullptr || image->IsEmpty())
        return 0;
    m_pSrcImg = image;
    m_nSrcWidth = image->m_nWidth;
    m_nSrcHeight = image->m_nHeight;
    return 1;
}

// The cards cropped, then the first one's side confirmed by its key characters: a check passes only when it
// confirms (1); refusals and failures alike are no pass.
bool CloudPTIDCard::Process(int type, CRawImage* image, int outHeight, int outWidth)
{
    if (type != 0 && type != 2 && type != 3)
        return false;
    m_nOutWidth = outWidth;
    m_nOutHeight = outHeight;
    if (Init(image) == 0)
        return false;
    // Cleared only after the type and the image are accepted; a call refused earlier leaves the
    // previous results readable through GetPTResult.
    m_vecResult.clear();
    if (FindCorners() != 0 || m_vecResult.empty())
        return false;
    const int first = m_nSide == 1 ? 5 : 4;
    const int second = m_nSide == 1 ? 4 : 5;
    for (int side : {first, second}) {
        ExclusiveCard check(nullptr);
        if (check.process(m_vecResult[0], side) == 1)
            return true;
    }
    return false;
}

int CloudPTIDCard::GetPTResult(std::vector<CRawImage>& out)
{
    out = m_vecResult;
    return static_cast<int>(out.size());
}

// Returns 0 when at least one card was added, -1 when there is no image or the region search
// fails, -5 when the number of regions is not one or two, and -13 when no side gave a result.
int CloudPTIDCard::FindCorners()
{
    if (m_pSrcImg == nullptr)
        return -1;
    CRawImage scaled;
    if (!ImageScale(scaled) || GetAutoCropResult(scaled) == 0)
        return -1;
    if (GetCardSide() != 0)
        return -5;
    // This method does not clear m_vecResult, so success is measured by growth and not by whether
    // the list is empty.
    const size_t before = m_vecResult.size();
    auto take = [this](size_t i, int side) {
        m_cardInfo.rect = m_vecRegion[i];
        m_cardInfo.angle = m_vecAngle[i];
        m_cardInfo.direct = CardDirectTran(m_vecDirect[i], false);
        m_cardInfo.horText = m_bHorText;
        m_cardInfo.side = side;
    };
    // m_cardInfo describes one card at a time and the finders read it from there, so it must be
    // filled before each finder call.
    take(0, kIDCardFront);
    switch (m_nSide) {
    case 0:
        ObverseSideFindCorners(m_pSrcImg);
        break;
    case 1:
        m_cardInfo.side = kIDCardBack;
        m_rcIDRegion = tagRECT{0, 0, 0, 0};
        BackSidePTFindCorners(m_pSrcImg);
        break;
    default: {
        // The front finder replaces the image it is given with the finished card. It gets a copy
        // here because the back still has to be found in the full photo; the front-only case above
        // passes the source itself, which is then overwritten.
        CRawImage front = *m_pSrcImg;
        ObverseSideFindCorners(&front);
        // Index 1 exists because GetCardSide sets side 2 only when there are exactly two regions.
        take(1, kIDCardBack);
        m_rcIDRegion = tagRECT{0, 0, 0, 0};
        BackSidePTFindCorners(m_pSrcImg);
        break;
    }
    }
    return m_vecResult.size() == before ? -13 : 0;
}

bool CloudPTIDCard::ImageScale(CRawImage& out)
{
    const double s = StillPhotoScale(static_cast<int64_t>(m_nSrcWidth) * m_nSrcHeight);
    m_fScale = static_cast<float>(s);
    out = *m_pSrcImg;
    if (s == 1.0)
        return true;
    CRawImage scaled;
    if (CImageScale::ImageScale(*m_pSrcImg, scaled, s, s, 1) != 1 || scaled.IsEmpty())
        return false;
    out = scaled;
    return true;
}

int CloudPTIDCard::GetAutoCropResult(CRawImage& image)
{
    if (image.IsEmpty() || m_pAutoCrop->AutoCrop(image, 0) == 0)
        return 0;
    m_vecRegion = m_pAutoCrop->m_vecRegion;
    m_vecDirect = m_pAutoCrop->m_vecDirect;
    m_vecAngle = m_pAutoCrop->m_vecAngle;
    m_bHorText = m_pAutoCrop->m_bHorText;
    m_pAutoCrop->GetIDRegion(m_rcIDRegion);
    m_nRegionCount = static_cast<int>(m_vecRegion.size());
    // Must come before the regions are mapped back: image is the scaled copy, and the regions
    // still use its coordinates.
    if (!m_vecRegion.empty())
        image.Crop(&m_imgWork, m_vecRegion[0]);
    if (std::fabs(m_fScale - 1.0f) > 1e-6f) {
        auto back = [this](tagRECT& r) {
            // Dividing by the scale returns to source pixels: at 0.5 a left edge of 100 becomes
            // 200. The clamps keep the result at least 1 on the left and top and inside the last
            // column and row.
            r = {std::max(static_cast<int>(r.left / m_fScale), 1), std::max(static_cast<int>(r.top / m_fScale), 1),
                 std::min(static_cast<int>(r.right / m_fScale), m_nSrcWidth - 1),
                 std::min(static_cast<int>(r.bottom / m_fScale), m_nSrcHeight - 1)};
        };
        for (tagRECT& r : m_vecRegion)
            back(r);
        // An empty number region must stay untouched, since FilterSingleLine skips its check on
        // emptiness and the clamps would turn {0,0,0,0} into {1,1,0,0}.
        if (!RcIsEmpty(m_rcIDRegion))
            back(m_rcIDRegion);
    }
    m_bBackFound = m_pAutoCrop->m_bBackFound;
    return 1;
}

// Side 0 means only a front is processed, 1 only a back, and 2 a front in region 0 with a back in
// region 1. Two regions without a back give 0, so only the first is used.
int CloudPTIDCard::GetCardSide()
{
    if (m_nRegionCount == 1)
        m_nSide = m_bBackFound ? 1 : 0;
    else if (m_nRegionCount == 2)
        m_nSide = m_bBackFound ? 2 : 0;
    else
        return -5;
    return 0;
}

// Codes 1 to 4 become directions 0 to 3. For other codes the direction is judged from m_imgWork,
// where answers 1 and 3 change places, 2 stays and the rest become 0; the result therefore always
// fits the direction switch and the turn table.
int CloudPTIDCard::CardDirectTran(int code, bool flag)
{
    if (code >= 1 && code <= 4)
        return code - 1;
    if (m_imgWork.IsEmpty())
        return 0;
    CIPRotateImage judge;
    judge.SetLayModeJudge(m_pLayMode);
    const int mode = flag ? (m_bHorText ? 2 : 1) : 3;
    const int r = judge.JudgeDirect(m_imgWork, mode);
    if (r == 1)
        return 3;
    if (r == 3)
        return 1;
    return r == 2 ? 2 : 0;
}

// The two helpers signal success in opposite ways: 0 from the edge route, non-zero from the
// cut-and-turn route. The second runs only if the first fails, and either one leaves the finished
// card in *image.
int CloudPTIDCard::ObverseSideFindCorners(CRawImage* image)
{
    if (ObverseSideFindCornersProcess(image) == 0 || ImgCropAndRotate(image) != 0) {
        m_vecResult.push_back(*image);
        return 1;
    }
    return 0;
}

// The four edges sought in a band a tenth of the region wide around it, chosen, checked against the number line
// and crossed; the card warped to the output size.
int CloudPTIDCard::ObverseSideFindCornersProcess(CRawImage* image)
{
    if (image == nullptr || image->IsEmpty())
        return -4;
    CRawImage grey;
    if (!ImageGray(*m_pSrcImg, grey, 0))
        return -6;
    if (!SetMinMaxROIRegion(m_cardInfo.rect, m_cardInfo.side, m_cardInfo.direct))
        return -3;
    double scale = 0.8;
    // Above a million pixels the factor follows the shorter side in thousands, cut to one decimal:
    // 650 gives 0.6. Results above 1 return to 0.8, and a side under 100 would give 0, so 0.1 is
    // used.
    if (static_cast<int64_t>(grey.m_nWidth) * grey.m_nHeight > 1000000) {
        const double s = std::floor(std::min(grey.m_nWidth, grey.m_nHeight) / 1000.0 * 10) / 10;
        scale = s > 1.00000001 ? 0.8 : s <= 1e-8 ? 0.1 : s;
    }
    std::vector<LIINE_INFO> left, top, right, bottom;
    int flags[4] = {0, 0, 0, 0};
    if (m_lineDetector == nullptr ||
        m_lineDetector->qzDetectCardLineBaseLSDFourEdge(grey, m_cardInfo.rect, m_rcInnerROI, m_rcOuterROI, scale, left,
                                                        top, right, bottom, flags, false) == 0)
        return -2;
    // Must precede the [0] accesses below: on success each list is non-empty and sorted.
    if (SelectFourEdgeLine(left, top, right, bottom) != 0)
        return -7;
    if (FilterSingleLine(left[0], top[0], right[0], bottom[0]) != 0)
        return -7;
    std::vector<tagPOINT> corners;
    bool expanded = false;
    if (ConfirmCorners(image, corners, expanded, left[0], top[0], right[0], bottom[0]) != 0)
        return -4;
    CRawImage out;
    image->PerspectiveTransform(&out, corners[0].x, corners[0].y, corners[1].x, corners[1].y, corners[2].x,
                                corners[2].y, corners[3].x, corners[3].y, m_nOutWidth, m_nOutHeight);
    if (out.IsEmpty())
        return -12;
    *image = out;
    return 0;
}

bool CloudPTIDCard::ImageGray(CRawImage& source, CRawImage& grey, int mode)
{
    (void)mode;
    if (source.IsEmpty())
        return false;
    if (source.m_nBitCount == 24)
        source.TrueColorToGray(&grey, 0);
    else if (source.m_nBitCount == 8)
        grey = source;
    else
        source.BinToGray(&grey);
    return !grey.IsEmpty();
}

// Sets the inner and outer limits of the band the edges are sought in. A region from x = 100 to
// 700 has dx = 60, so the inner box spans 160 to 640 and the outer 40 to 760. Only the outer box
// can leave the image, so only it is clamped.
bool CloudPTIDCard::SetMinMaxROIRegion(tagRECT rect, int side, int direct)
{
    if (rect.right <= 0 || rect.bottom <= 0 || (side != 0 && side != 1) || direct > 3)
        return false;
    const int dx = Width(rect) / 10;
    const int dy = Height(rect) / 10;
    m_rcInnerROI = {rect.left + dx, rect.top + dy, rect.right - dx, rect.bottom - dy};
    m_rcOuterROI = {std::max(rect.left - dx, 0), std::max(rect.top - dy, 0), std::min(rect.right + dx, m_nSrcWidth - 1),
                    std::min(rect.bottom + dy, m_nSrcHeight - 1)};
    return true;
}

int CloudPTIDCard::SelectFourEdgeLine(std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top,
                                      std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& bottom)
{
    if (left.empty() || top.empty() || right.empty() || bottom.empty())
        return -7;
    if (!SelectSingleLine(left, m_cardInfo, 1) || !SelectSingleLine(right, m_cardInfo, 2) ||
        !SelectSingleLine(top, m_cardInfo, 3) || !SelectSingleLine(bottom, m_cardInfo, 4))
        return -1;
    return 0;
}

// Lines at least a sixth of the region's extent long and within a third of it from the edge; longer and nearer
// score higher.
bool CloudPTIDCard::SelectSingleLine(std::vector<LIINE_INFO>& lines, const IDCardInfo& info, int edge)
{
    const tagRECT& r = info.rect;
    if (lines.empty() || r.right == 0 || r.bottom == 0)
        return false;
    const int w = Width(r);
    const int h = Height(r);
    if (w <= 0 || h <= 0)
        return false;
    std::vector<LIINE_INFO> kept;
    for (LIINE_INFO line : lines) {
        const double dx = line.ptEnd.x - line.ptStart.x;
        const double dy = line.ptEnd.y - line.ptStart.y;
        const int length = static_cast<int>(std::sqrt(dx * dx + dy * dy));
        int d = 0;
        switch (edge) {
        case 1:
            d = std::abs(LineX(line) - r.left);
            break;
        case 2:
            d = std::abs(LineX(line) - r.right);
            break;
        case 3:
            d = std::abs(LineY(line) - r.top);
            break;
        default:
            d = std::abs(LineY(line) - r.bottom);
            break;
        }
        const bool upright = edge <= 2;
        const int along = upright ? h : w;
        const int across = upright ? w : h;
        // Tested by multiplication to avoid rounding. For the left edge of a 600 by 400 region, a
        // line needs a length of at least 67 (67 * 6 = 402) and may lie at most 200 from the edge.
        if (length * 6 <= along || 3 * d > across)
            continue;
        // Length outweighs nearness: one pixel adds 40, while the second term only runs from 60 on
        // the edge down to 40 at a third of the extent. Length 300 at distance 50 of 600 scores
        // 12000 + 55 = 12055.
        line.nAux1 = static_cast<int>(40.0 * length + 60.0 * (across - d) / across);
        line.nAux2 = 0;
        kept.push_back(line);
    }
    // Stable, so lines the comparator ranks equal keep the order in which they were detected.
    std::stable_sort(kept.begin(), kept.end(), reSort_line_score);
    lines.swap(kept);
    return !lines.empty();
}

// Returns 0 when the chosen edges agree with the number region, or when there is nothing to
// compare because the side is a back or the region is empty. A result of 1 makes the caller give
// up the edge route.
int CloudPTIDCard::FilterSingleLine(const LIINE_INFO& left, const LIINE_INFO& top, const LIINE_INFO& right,
                                    const LIINE_INFO& bottom)
{
    if (m_cardInfo.side == kIDCardBack || RcIsEmpty(m_rcIDRegion))
        return 0;
    const tagRECT& N = m_rcIDRegion;
    bool ok = false;
    switch (m_cardInfo.direct) {
    // Each direction tests the two edges that must enclose the number region. At direction 0, a
    // region ending at x = 900 refuses a right edge at 880, which would cut through it.
    case 0:
        ok = LineX(right) > N.right && LineY(bottom) > N.bottom;
        break;
    case 1:
        ok = LineX(left) < N.left && LineY(bottom) > N.bottom;
        break;
    case 2:
        ok = LineX(left) < N.left && LineY(top) < N.top;
        break;
    case 3:
        ok = LineX(right) > N.right && LineY(top) < N.top;
        break;
    default:
        break;
    }
    return ok ? 0 : 1;
}

int CloudPTIDCard::ConfirmCorners(CRawImage* image, std::vector<tagPOINT>& corners, bool& expanded,
                                  const LIINE_INFO& left, const LIINE_INFO& top, const LIINE_INFO& right,
                                  const LIINE_INFO& bottom)
{
    if (image == nullptr || image->IsEmpty())
        return -1;
    expanded = false;
    // The crossings are deliberately not clamped to the image: a card corner may lie outside the
    // photo, and the image is padded to reach it.
    const cardcrop::CCardGeometry g(
        cardcrop::SettingsFor(cardcrop::CardGeometryKind::kCloudPTIDCard, image->m_nWidth, image->m_nHeight));
    tagPOINT TL = g.GetCrossPoint(left.ptStart, left.ptEnd, top.ptStart, top.ptEnd);
    tagPOINT TR = g.GetCrossPoint(right.ptStart, right.ptEnd, top.ptStart, top.ptEnd);
    tagPOINT BL = g.GetCrossPoint(left.ptStart, left.ptEnd, bottom.ptStart, bottom.ptEnd);
    tagPOINT BR = g.GetCrossPoint(right.ptStart, right.ptEnd, bottom.ptStart, bottom.ptEnd);
    tagRECT margins{};
    if (isExpandImg(margins, TL, TR, BL, BR)) {
        expanded = true;
        if (!ExpandImg(*image, margins))
            return -128;
        // Padding on the left and top moves the picture's origin, so the corners must follow
        // before they are used for the warp.
        ReCalCrossPointPos(TL, TR, BL, BR, margins);
    }
    const cardcrop::Corners4 upright =
        cardcrop::ReorderByDirection({TL, TR, BL, BR}, cardcrop::CloudToCornerDirection(m_cardInfo.direct));
    corners.assign(upright.begin(), upright.end());
    return 0;
}

// Margins of two pixels beyond the corner that lies furthest out on each side, in 64 bits.
bool CloudPTIDCard::isExpandImg(tagRECT& margins, tagPOINT TL, tagPOINT TR, tagPOINT BL, tagPOINT BR) const
{
    const int64_t W = m_nSrcWidth;
    const int64_t H = m_nSrcHeight;
    const int64_t minX = std::min(TL.x, BL.x), minY = std::min(TL.y, TR.y);
    const int64_t maxX = std::max(TR.x, BR.x), maxY = std::max(BL.y, BR.y);
    // With minX = -10 the margin is 12, which puts the corner at x = 2 of the padded image. On the
    // right, a width of 1000 and a corner at 1009 also give 2 + 1009 - 999 = 12.
    const int64_t l = minX < 0 ? 2 - minX : 0;
    const int64_t t = minY < 0 ? 2 - minY : 0;
    const int64_t r = maxX > W - 1 ? 2 + maxX - (W - 1) : 0;
    const int64_t b = maxY > H - 1 ? 2 + maxY - (H - 1) : 0;
    margins = {ClampInt(l), ClampInt(t), ClampInt(r), ClampInt(b)};
    return l != 0 || t != 0 || r != 0 || b != 0;
}

// A white canvas with the image at (left, top); a margin beyond the image's own width or height is refused (the
// corners then come from near-parallel edges) and the region falls back to the cut-and-turn route.
bool CloudPTIDCard::ExpandImg(CRawImage& image, const tagRECT& margins)
{
    return autocrop::PadWithWhite(image, margins);
}

void CloudPTIDCard::ReCalCrossPointPos(tagPOINT& TL, tagPOINT& TR, tagPOINT& BL, tagPOINT& BR, const tagRECT& margins)
{
    autocrop::ShiftCorners(TL, TR, BL, BR, margins);
}

int CloudPTIDCard::ImgCropAndRotate(CRawImage* image)
{
    if (image == nullptr || image->IsEmpty())
        return 0;
    // A reference, so the widening below also changes the rectangle stored in m_cardInfo.
    tagRECT& r = m_cardInfo.rect;
    if (m_cardInfo.direct == 0) {
        // Extends the right side into the free space beyond it: 12 remaining columns give 6 more,
        // while 50 give the fixed 15. Half of a small rest keeps the cut inside the image.
        const int rest = image->m_nWidth - 1 - r.right;
        r.right += rest <= 20 ? rest / 2 : 15;
    }
    CRawImage cut;
    if (image->Crop(&cut, r) == 0 || cut.IsEmpty())
        return 0;
    *image = cut;
    // Indexed by direction, with 1 and 3 exchanged; the clamp below keeps the index within the
    // table.
    static const unsigned long kTurn[4] = {0, 3, 2, 1};
    const int d = std::clamp(m_cardInfo.direct, 0, 3);
    if (image->Rotate(nullptr, kTurn[d], 0.0) == 0)
        return 0;
    const float a = m_cardInfo.angle;
    // The finer angle is corrected only within this range, in either direction; smaller and larger
    // ones leave the card as the table's turn left it.
    if (std::fabs(a) >= 0.017f && std::fabs(a) <= 0.3f)
        image->RotateEx(nullptr, 0, a, 1, 1, 1);
    return ImgResize(image);
}

// The cut card brought to the output size, like the rectified ones.
int CloudPTIDCard::ImgResize(CRawImage* image)
{
    return image != nullptr ? CImageScale::ScaleToSize(*image, m_nOutWidth, m_nOutHeight) : 0;
}
