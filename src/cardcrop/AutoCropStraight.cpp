// Straight-border detection: the work images, the big-angle pre-check, line detection and the black-fill filter,
// the direction judgement, the skew and the mapping of the chosen rectangle back to the input.
#include "cardcrop/AutoCrop.h"
#include "cardcrop/AutoCropRects.h"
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

using autocrop::ShiftMidX;
using autocrop::ShiftMidY;

namespace {

constexpr int kFoundCode = 1;
constexpr int kBigAngleCode = 2;
constexpr int kSmallInputCode = 0;
constexpr int kNoImagesCode = -301;
constexpr int kNoLineCode = -302;
constexpr int kNoRectCode = -303;
constexpr int kNoAngleCode = -304;
constexpr double kBigAngle = 0.05235987755982988; // three degrees
constexpr int kMinWidth = 800, kMinHeight = 600;  // the size the line and card-size thresholds are made for
constexpr double kMaxEnlarge = 4.0;               // smaller inputs are enlarged up to this factor to reach it
constexpr double kPi = 3.14159265358979323846;

// trunc(v) when it fits an int; false for NaN, infinity or a value out of range.
bool TruncToInt(double v, int& out)
{
    if (!(v > static_cast<double>(std::numeric_limits<int>::min()) - 1.0) ||
        !(v < static_cast<double>(std::numeric_limits<int>::max()) + 1.0))
        return false;
    out = static_cast<int>(v);
    return true;
}

// trunc(v / scale) saturated to the int range (a quadrilateral corner may lie outside the input).
int MapBack(int v, double scale)
{
    const double q = v / scale;
    if (!(q == q))
        return 0;
    if (q >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (q <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(q);
}

} // namespace

uint64_t CAutoCrop::ProdIntegral::At(int y, int x) const
{
    if (y < 0 || x < 0 || width <= 0 || height <= 0)
        return 0;
    y = std::min(y, height - 1);
    x = std::min(x, width - 1);
    return sums[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
}

int64_t CAutoCrop::ProdIntegral::Box(int l, int t, int r, int b) const
{
    return static_cast<int64_t>(At(b, r)) + static_cast<int64_t>(At(t, l)) - static_cast<int64_t>(At(t, r)) -
           static_cast<int64_t>(At(b, l));
}

void CAutoCrop::SetProdCardType(int type, int width, int height)
{
    m_nProdCardType = type;
    m_nProdCardWidth = width;
    m_nProdCardHeight = height;
}

int CAutoCrop::ProdGetDirectAngle(int& direct, float& angle)
{
    direct = m_nProdDirect;
    angle = m_fAngle;
    return 0;
}

// The detection. Every call starts from the same reset, the direction included, so a getter after a failed call
// never reports a direction judged in an earlier one; the running line-size sums also start again.
int CAutoCrop::ProdDetectCardBorder(CRawImage& input, bool& quadCorners, bool& specialCard, int& x1, int& y1, int& x2,
                                    int& y2, int& x3, int& y3, int& x4, int& y4, bool scaleInput, float scale,
                                    bool turnedInput)
{
    if (input.IsEmpty())
        return kSmallInputCode;
    if (input.m_nHeight < kMinHeight || input.m_nWidth < kMinWidth) {
        // A small photo shows a card as plainly as a large one: the detection runs on a copy enlarged to the size
        // its thresholds are made for, with the product card size enlarged alike, and the corners come back
        // through the factor.
        const double enlarge = std::max(static_cast<double>(kMinWidth) / input.m_nWidth,
                                        static_cast<double>(kMinHeight) / input.m_nHeight) *
                               1.001;
        if (enlarge > kMaxEnlarge)
            return kSmallInputCode;
        CRawImage big;
        CImageScale::ImageScale(input, big, enlarge, enlarge, 0);
        if (big.IsEmpty() || big.m_nWidth < kMinWidth || big.m_nHeight < kMinHeight)
            return kNoImagesCode;
        const int cardWidth = m_nProdCardWidth, cardHeight = m_nProdCardHeight;
        m_nProdCardWidth = static_cast<int>(cardWidth * enlarge);
        m_nProdCardHeight = static_cast<int>(cardHeight * enlarge);
        int c[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        const int code = ProdDetectCardBorder(big, quadCorners, specialCard, c[0], c[1], c[2], c[3], c[4], c[5], c[6],
                                              c[7], scaleInput, scale, turnedInput);
        m_nProdCardWidth = scaleInput ? static_cast<int>(static_cast<float>(cardWidth) * scale) : cardWidth;
        m_nProdCardHeight = scaleInput ? static_cast<int>(static_cast<float>(cardHeight) * scale) : cardHeight;
        m_nProdSrcWidth = input.m_nWidth;
        if (code != kFoundCode)
            return code;
        for (int i = 0; i < 8; ++i) {
            c[i] = MapBack(c[i], enlarge);
            if (!quadCorners)
                c[i] = std::max(0, std::min(c[i], (i % 2 == 0 ? input.m_nWidth : input.m_nHeight) - 1));
        }
        x1 = c[0], y1 = c[1], x2 = c[2], y2 = c[3], x3 = c[4], y3 = c[5], x4 = c[6], y4 = c[7];
        return code;
    }
    const int srcW = input.m_nWidth;
    const int srcH = input.m_nHeight;
    m_nProdSrcWidth = srcW;
    m_fAngle = 0.0f;
    m_nProdDirect = 0;
    quadCorners = false;
    m_bProdSpecialCard = false;
    m_bProdJudgeDirect = true;
    m_bProdQuadCorner = false;
    m_nProdCorner = FOUR_POINTS{};
    m_nAvgLineHeight = 0;
    m_nAvgLineWidth = 0;

    CRawImage scaled, grey, binary;
    if (!ProdGet3Image(input, scaled, grey, binary, scaleInput, scale))
        return kNoImagesCode;
    scaled.Unload();

    // Text skewed past three degrees makes an upright rectangle wrong, but not a four-sided outline: the page is
    // still sought, and answered only when its border closes into one (its corners carry the skew).
    bool bigAngle = false;
    float bigAngleValue = 0.0f;
    if (!turnedInput)
        bigAngle = ProdPreIsBigAngle(binary, bigAngleValue);
    const auto refuseSkewed = [&]() {
        m_fAngle = bigAngleValue;
        m_nProdDirect = 0;
        m_bProdQuadCorner = false;
        m_bProdSpecialCard = false;
        quadCorners = false;
        return kBigAngleCode;
    };

    m_nImgWidth = grey.m_nWidth;
    m_nImgHeight = grey.m_nHeight;
    std::vector<LIINE_INFO> horizontal, vertical;
    ProdDetectLine(grey, horizontal, vertical);
    if (turnedInput)
        ProdFiltRoteLine(grey, horizontal, vertical);
    if (horizontal.empty() && vertical.empty())
        return bigAngle ? refuseSkewed() : kNoLineCode;

    tagRECT rect{};
    if (!ProdGetDstRect(grey, binary, horizontal, vertical, rect))
        return bigAngle ? refuseSkewed() : kNoRectCode;
    if (bigAngle && (!m_bProdQuadCorner || m_bProdSpecialCard))
        return refuseSkewed();
    if (m_bProdJudgeDirect)
        ProdJudgeDirect(grey, rect);
    m_bProdQuadCorner = m_bProdQuadCorner && !m_bProdSpecialCard;
    if (!turnedInput && !ProdGetCardAngle(grey, binary, rect, horizontal, vertical))
        return kNoAngleCode;

    const double s = scaleInput ? static_cast<double>(scale) : 1.0;
    quadCorners = m_bProdQuadCorner;
    specialCard = m_bProdSpecialCard;
    if (!m_bProdQuadCorner) {
        const int L = std::max(0, MapBack(rect.left, s));
        const int T = std::max(0, MapBack(rect.top, s));
        int R = MapBack(rect.right, s);
        int B = MapBack(rect.bottom, s);
        if (R >= srcW)
            R = srcW - 1;
        if (B >= srcH)
            B = srcH - 1;
        x1 = L, y1 = T, x2 = R, y2 = T, x3 = L, y3 = B, x4 = R, y4 = B;
    } else {
        // Quadrilateral corners stay where the lines cross, even outside the input: rectifying needs them there.
        x1 = MapBack(m_nProdCorner.ptLT.x, s), y1 = MapBack(m_nProdCorner.ptLT.y, s);
        x2 = MapBack(m_nProdCorner.ptRT.x, s), y2 = MapBack(m_nProdCorner.ptRT.y, s);
        x3 = MapBack(m_nProdCorner.ptLB.x, s), y3 = MapBack(m_nProdCorner.ptLB.y, s);
        x4 = MapBack(m_nProdCorner.ptRB.x, s), y4 = MapBack(m_nProdCorner.ptRB.y, s);
    }
    return kFoundCode;
}

// Scaled, grey and binary work images. A 24-bit input that is to be scaled turns grey in place first; the
// product card size follows the scale. A scale that is not a positive finite number makes no image.
bool CAutoCrop::ProdGet3Image(CRawImage& input, CRawImage& scaled, CRawImage& grey, CRawImage& binary, bool scaleInput,
                              float scale)
{
    scaled.Unload();
    grey.Unload();
    binary.Unload();
    if (scaleInput) {
        if (!(scale > 0.0f) || !std::isfinite(scale))
            return false;
        if (input.m_nBitCount == 24)
            input.TrueColorToGray(nullptr, -1);
        CImageScale::ImageScale(input, scaled, scale, scale, 0);
        m_fProdScale = scale;
        m_nProdCardHeight = static_cast<int>(static_cast<float>(m_nProdCardHeight) * scale);
        m_nProdCardWidth = static_cast<int>(static_cast<float>(m_nProdCardWidth) * scale);
    } else {
        scaled = input;
        m_fProdScale = 1.0f;
    }
    if (scaled.IsEmpty())
        return false;
    GreyAndBinary(scaled, grey, binary, 0);
    return !grey.IsEmpty() && !binary.IsEmpty();
}

// Character-like components, chained into text lines; a big angle when their median slope exceeds three degrees.
bool CAutoCrop::ProdPreIsBigAngle(CRawImage& binary, float& angle)
{
    angle = 0.0f;
    m_imgWork = binary;
    CRawImage copy(binary);
    CConnectAnalyzer analyzer(&copy);
    if (!analyzer.Analyse(nullptr))
        return false;
    std::vector<tagRECT> boxes;
    for (int k = 0; k < analyzer.GetBlockCount(); ++k) {
        const CBlockConnect& c = analyzer.GetBlock(k);
        const int w = c.right - c.left;
        const int h = c.bottom - c.top;
        if (h > 8 && h < 100 && w > 8 && w < 100 && static_cast<double>(w) / h > 0.5 &&
            static_cast<double>(h) / w > 0.5)
            boxes.push_back(tagRECT{c.left, c.top, c.right, c.bottom});
    }
    std::vector<std::vector<tagRECT>> lines;
    bool horizontal = true;
    if (!ProdPreGetText(boxes, lines, horizontal))
        return false;
    angle = ProdPreGetAngle(lines, horizontal);
    return angle > kBigAngle || angle < -kBigAngle;
}

// Horizontal and vertical chains; the direction whose three longest chains hold more boxes wins (ties horizontal).
bool CAutoCrop::ProdPreGetText(const std::vector<tagRECT>& boxes, std::vector<std::vector<tagRECT>>& lines,
                               bool& horizontal)
{
    std::vector<std::vector<tagRECT>> hor, ver;
    GetHorText(boxes, hor);
    GetVerText(boxes, ver);
    std::stable_sort(hor.begin(), hor.end(), sort_text_long);
    std::stable_sort(ver.begin(), ver.end(), sort_text_long);
    const auto top3 = [](const std::vector<std::vector<tagRECT>>& l) {
        size_t sum = 0;
        for (size_t i = 0; i < l.size() && i < 3; ++i)
            sum += l[i].size();
        return sum;
    };
    if (top3(hor) < top3(ver)) {
        lines = std::move(ver);
        horizontal = false;
    } else {
        lines = std::move(hor);
        horizontal = true;
    }
    return !lines.empty();
}

namespace {

// Chains boxes (sorted along the axis) greedily onto each untaken start box; chains of four or more are kept. The
// boxes are sorted by their leading edge, so once a box fails the gap test against the chain's last box every
// later box fails it too, and the scan for that chain ends there.
template <class Lead, class Gap>
void ChainBoxes(std::vector<tagRECT>& boxes, std::vector<std::vector<tagRECT>>& lines, Lead lead, Gap gapFails,
                CAutoCrop& crop, bool horizontal)
{
    lines.clear();
    std::stable_sort(boxes.begin(), boxes.end(), [&](const tagRECT& a, const tagRECT& b) { return lead(a) < lead(b); });
    std::vector<char> taken(boxes.size(), 0);
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (taken[i])
            continue;
        taken[i] = 1;
        std::vector<tagRECT> line{boxes[i]};
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            if (taken[j])
                continue;
            if (gapFails(line.back(), boxes[j]))
                break;
            if (crop.PreIsValidNNC(line.back(), boxes[j], horizontal)) {
                line.push_back(boxes[j]);
                taken[j] = 1;
            }
        }
        if (line.size() >= 4)
            lines.push_back(std::move(line));
    }
}

} // namespace

void CAutoCrop::GetHorText(std::vector<tagRECT> boxes, std::vector<std::vector<tagRECT>>& lines)
{
    ChainBoxes(
        boxes, lines, [](const tagRECT& r) { return r.left; },
        [](const tagRECT& a, const tagRECT& b) {
            return b.left - a.right >= static_cast<int>(0.6 * (a.bottom - a.top));
        },
        *this, true);
}

void CAutoCrop::GetVerText(std::vector<tagRECT> boxes, std::vector<std::vector<tagRECT>>& lines)
{
    ChainBoxes(
        boxes, lines, [](const tagRECT& r) { return r.top; },
        [](const tagRECT& a, const tagRECT& b) {
            return b.top - a.bottom >= static_cast<int>(0.6 * (a.right - a.left));
        },
        *this, false);
}

// Whether b follows a in a line of similar boxes. Boxes without a positive width or height never match.
bool CAutoCrop::PreIsValidNNC(const tagRECT& a, const tagRECT& b, bool horizontal)
{
    const int wa = a.right - a.left, wb = b.right - b.left;
    const int ha = a.bottom - a.top, hb = b.bottom - b.top;
    if (wa <= 0 || wb <= 0 || ha <= 0 || hb <= 0)
        return false;
    const int minH = std::min(ha, hb), minW = std::min(wa, wb);
    if (static_cast<float>(static_cast<double>(std::max(ha, hb)) / minH) > 1.8f ||
        static_cast<float>(static_cast<double>(std::max(wa, wb)) / minW) > 1.8f)
        return false;
    if (horizontal)
        return std::abs(ha - hb) < 0.5 * minH && b.left - a.right < static_cast<int>(0.6 * ha) &&
               std::abs((b.top + b.bottom) / 2 - (a.top + a.bottom) / 2) <= 0.8 * minH;
    return std::abs(wa - wb) < 0.5 * minW && b.top - a.bottom < static_cast<int>(0.6 * wa) &&
           std::abs((b.left + b.right) / 2 - (a.left + a.right) / 2) <= 0.8 * minW;
}

// The median of the first five lines' end-to-end slopes (the upper middle for an even count), radians, positive
// when the text rises to the right.
float CAutoCrop::ProdPreGetAngle(const std::vector<std::vector<tagRECT>>& lines, bool horizontal)
{
    std::vector<float> angles;
    for (size_t i = 0; i < lines.size() && i < 5; ++i) {
        if (lines[i].empty())
            continue;
        const tagRECT& F = lines[i].front();
        const tagRECT& L = lines[i].back();
        const int fcx = (F.left + F.right) / 2, fcy = (F.top + F.bottom) / 2;
        const int lcx = (L.left + L.right) / 2, lcy = (L.top + L.bottom) / 2;
        float a = 0.0f;
        if (horizontal) {
            const int d = std::max(lcx - fcx, 1);
            a = std::atan(static_cast<float>(static_cast<double>(fcy - lcy) / d));
        } else {
            const int d = std::max(lcy - fcy, 1);
            a = std::atan(static_cast<float>(static_cast<double>(lcx - fcx) / d));
        }
        angles.push_back(a);
    }
    if (angles.empty())
        return 0.0f;
    std::sort(angles.begin(), angles.end());
    return angles[angles.size() / 2];
}

void CAutoCrop::ProdDetectLine(CRawImage& grey, std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical)
{
    DetectLine(grey, horizontal, vertical, 0.5);
}

// Drops the lines that the black fill of a turned input draws along the image border.
void CAutoCrop::ProdFiltRoteLine(CRawImage& grey, std::vector<LIINE_INFO>& horizontal,
                                 std::vector<LIINE_INFO>& vertical)
{
    if (horizontal.empty() || vertical.empty())
        return;
    const double H = m_nImgHeight, W = m_nImgWidth;
    std::vector<LIINE_INFO> keptH, keptV;
    for (const LIINE_INFO& l : horizontal) {
        const bool nearTop = l.ptStart.y < 0.1 * H || l.ptEnd.y < 0.1 * H;
        const bool nearBottom = l.ptStart.y > 0.9 * H || l.ptEnd.y > 0.9 * H;
        if ((nearTop && ProdCheckLineIsBalck(grey, l, 0)) || (nearBottom && ProdCheckLineIsBalck(grey, l, 1)))
            continue;
        keptH.push_back(l);
    }
    for (const LIINE_INFO& l : vertical) {
        const bool nearLeft = l.ptStart.x < 0.1 * W || l.ptEnd.x < 0.1 * W;
        const bool nearRight = l.ptStart.x > 0.9 * W || l.ptEnd.x > 0.9 * W;
        if ((nearLeft && ProdCheckLineIsBalck(grey, l, 2)) || (nearRight && ProdCheckLineIsBalck(grey, l, 3)))
            continue;
        keptV.push_back(l);
    }
    horizontal.swap(keptH);
    vertical.swap(keptV);
}

// Samples the grey image 8 pixels beside the line every fifth pixel along it; black when nothing was sampled or
// the mean is below 10 (above, below) or 5 (left, right).
bool CAutoCrop::ProdCheckLineIsBalck(CRawImage& grey, const LIINE_INFO& line, int side)
{
    if (grey.IsEmpty() || grey.m_nBitCount != 8)
        return false;
    const int x1 = line.ptStart.x, y1 = line.ptStart.y, x2 = line.ptEnd.x, y2 = line.ptEnd.y;
    const int W = grey.m_nWidth, H = grey.m_nHeight;
    int64_t sum = 0;
    int64_t count = 0;
    if (side == 0 || side == 1) {
        const float k = static_cast<float>(y1 - y2) / static_cast<float>(x1 - x2);
        const float q = static_cast<float>(y1) - k * static_cast<float>(x1);
        for (int x = std::min(x1, x2); x < std::max(x1, x2); x += 5) {
            int y = 0;
            if (!TruncToInt(k * static_cast<float>(x) + q, y))
                continue;
            const int64_t row = static_cast<int64_t>(y) + (side == 0 ? -8 : 8);
            if (row < 0 || row >= H || x < 0 || x >= W)
                continue;
            sum += grey.Row(static_cast<int>(row))[x];
            ++count;
        }
        return count == 0 || sum / count < 10;
    }
    if (x1 == x2)
        return false;
    const float k = static_cast<float>(y1 - y2) / static_cast<float>(x1 - x2);
    const float q = static_cast<float>(y1) - k * static_cast<float>(x1);
    for (int y = std::min(y1, y2); y < std::max(y1, y2); y += 5) {
        int x = 0;
        if (!TruncToInt((static_cast<float>(y) - q) / k, x))
            continue;
        const int64_t col = static_cast<int64_t>(x) + (side == 2 ? -8 : 8);
        if (col < 0 || col >= W || y < 0 || y >= H)
            continue;
        sum += grey.Row(y)[col];
        ++count;
    }
    return count == 0 || sum / count < 5;
}

// Direction of the document inside the rectangle: 0 or 2 for a landscape crop, 1 or 3 for a portrait one.
void CAutoCrop::ProdJudgeDirect(CRawImage grey, tagRECT rect)
{
    CRawImage crop;
    grey.Crop(&crop, rect);
    CIPRotateImage judge;
    m_nProdDirect = judge.JudgeDirect2017(crop, rect.right - rect.left > rect.bottom - rect.top ? 2 : 3, 7);
}

// The skew: from the text lines of the upright binary image, else from the border lines next to the rectangle.
bool CAutoCrop::ProdGetCardAngle(CRawImage& grey, CRawImage& binary, tagRECT rect, std::vector<LIINE_INFO>& horizontal,
                                 std::vector<LIINE_INFO>& vertical)
{
    m_fAngle = 0.0f;
    if (m_bProdQuadCorner)
        return true;
    if (grey.IsEmpty() || binary.IsEmpty() || rect.right - rect.left <= 0 || rect.bottom - rect.top <= 0)
        return false;
    CRawImage turned(binary);
    turned.RotateEx(nullptr, static_cast<unsigned long>(m_nProdDirect), 0.0, 0, 1, 0);
    std::vector<TextLineInfo> lines;
    ProdGetTextLines(turned, lines);
    if (ProdGetAngleProcess(lines))
        return true;
    return ProdGetAngleByRCLines(rect, horizontal, vertical);
}

void CAutoCrop::ProdGetTextLines(CRawImage& binary, std::vector<TextLineInfo>& lines)
{
    lines.clear();
    if (binary.IsEmpty() || binary.m_nWidth < 2 || binary.m_nHeight < 2)
        return;
    libIPLayout::CAutoLayout layout;
    layout.SetLayoutAtttib(true, true);
    layout.Analyze(binary, tagRECT{0, 0, binary.m_nWidth - 1, binary.m_nHeight - 1}, 300);
    for (TextLineInfo& line : layout.m_vecLines)
        if (line.chars.size() >= 2)
            lines.push_back(std::move(line));
}

// Mean chain angle of the lines of five boxes or more; fails without a chain above four boxes or outside +-10
// degrees.
bool CAutoCrop::ProdGetAngleProcess(std::vector<TextLineInfo>& lines)
{
    std::vector<int> counts;
    std::vector<float> angles;
    for (TextLineInfo& line : lines) {
        if (line.chars.size() < 5)
            continue;
        float angle = 0.0f;
        const int count = CalTextAngle(line.chars, true, angle);
        if (count > 4) {
            counts.push_back(count);
            angles.push_back(angle);
        }
    }
    if (counts.empty())
        return false;
    m_fAngle = CalAngle(counts, angles);
    const double degrees = m_fAngle * 180.0 / kPi;
    return degrees >= -10.0 && degrees <= 10.0;
}

// The mean deviation of the near-level border lines closest to the rectangle's sides (at least two sides).
bool CAutoCrop::ProdGetAngleByRCLines(tagRECT rect, std::vector<LIINE_INFO>& horizontal,
                                      std::vector<LIINE_INFO>& vertical)
{
    if (horizontal.empty() || vertical.empty())
        return false;
    m_fAngle = 0.0f;
    const auto nearest = [](const std::vector<LIINE_INFO>& lines, int target, int (*mid)(const LIINE_INFO&)) {
        int best = 50;
        const LIINE_INFO* chosen = nullptr;
        for (const LIINE_INFO& l : lines) {
            if (l.nAngle > 5)
                continue;
            const int d = std::abs(mid(l) - target);
            if (d < best) {
                best = d;
                chosen = &l;
            }
        }
        return chosen;
    };
    const LIINE_INFO* sides[4] = {nearest(horizontal, rect.top, ShiftMidY), nearest(horizontal, rect.bottom, ShiftMidY),
                                  nearest(vertical, rect.left, ShiftMidX), nearest(vertical, rect.right, ShiftMidX)};
    int found = 0;
    int sum = 0;
    for (const LIINE_INFO* l : sides)
        if (l != nullptr) {
            ++found;
            sum += l->nAngle;
        }
    if (found < 2)
        return false;
    m_fAngle = static_cast<float>(static_cast<double>(sum / found) / 180.0 * kPi);
    return true;
}
