// Straight-border rectangle selection: the route by product card type (military card between two border lines,
// police card through the general route with its own direction, household register as the whole page, everything
// else through the general route), line normalising, the integral image, the big-card and text-rectangle steps,
// the machine-readable-zone direction and the card size tests.
#include "cardcrop/AutoCrop.h"
#include "cardcrop/AutoCropRects.h"
#include "cardcrop/IPRotateImage.h"
#include "ipservice/AutoLayout.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

using autocrop::ShiftMidX;
using autocrop::ShiftMidY;
using autocrop::UnionRect;

namespace {

// One band of the size table in units u: lo and hi with open or closed ends.
struct Band
{
    float lo, hi;
    bool loClosed, hiClosed;
    bool Holds(int v, float u) const
    {
        const float a = lo * u, b = hi * u;
        const float f = static_cast<float>(v);
        return (loClosed ? f >= a : f > a) && (hiClosed ? f <= b : f < b);
    }
};

struct SizeRow
{
    Band a;
    Band bWide; // B band when (A, B) = (w, h)
    Band bTall; // B band when (A, B) = (h, w)
    double rLo; // open ratio band
    double rHi;
    bool rHiSingle; // upper ratio bound compared in single precision
};

constexpr Band Open(float lo, float hi)
{
    return Band{lo, hi, false, false};
}
constexpr Band OpenClosed(float lo, float hi)
{
    return Band{lo, hi, false, true};
}

// The card sizes the general route accepts, tried in order.
const SizeRow kSizeRows[] = {
    {OpenClosed(750, 840), OpenClosed(1150, 1350), OpenClosed(1150, 1350), 1.45, 1.7, false},
    {Open(1270, 1400), OpenClosed(840, 950), OpenClosed(840, 950), 1.45, 1.7, false},
    {Open(1100, 1300), Open(680, 810), Open(680, 810), 1.4, 1.8, false},
    {Open(1450, 1500), Open(1000, 1050), Open(1000, 1050), 1.38, 1.55, false},
    {Open(1500, 1550), Open(1050, 1100), Open(1050, 1100), 1.38, 1.55, false},
    {Open(1550, 1680), Open(1080, 1140), Open(1080, 1140), 1.38, 1.55, false},
    {Open(1250, 1360), Open(850, 960), Open(850, 960), 1.4, 1.5, true},
    {Open(1300, 1400), OpenClosed(880, 960), OpenClosed(840, 960), 1.37, 1.49, false},
    {Open(1380, 1450), OpenClosed(950, 1000), OpenClosed(950, 1000), 1.37, 1.49, false},
};

// The layout's text lines inside the one-pixel border of a binary image at 300 dpi; false for an image too small
// to analyse.
bool InnerTextLines(CRawImage& binary, std::vector<TextLineInfo>& lines)
{
    lines.clear();
    const int W = binary.m_nWidth, H = binary.m_nHeight;
    if (W - 1 <= 1 || H - 1 <= 1)
        return false;
    libIPLayout::CAutoLayout analyser;
    analyser.SetLayoutAtttib(true, true);
    analyser.Analyze(binary, tagRECT{1, 1, W - 1, H - 1}, 300);
    lines = std::move(analyser.m_vecLines);
    return true;
}

} // namespace

// Routes by product card type; card-specific types decide the direction themselves.
bool CAutoCrop::ProdGetDstRect(CRawImage& grey, CRawImage& binary, std::vector<LIINE_INFO>& horizontal,
                               std::vector<LIINE_INFO>& vertical, tagRECT& rect)
{
    if (grey.IsEmpty() || binary.IsEmpty() || (horizontal.empty() && vertical.empty()))
        return false;
    if (m_nProdCardType <= 0 || m_nProdCardWidth <= 50 || m_nProdCardHeight <= 50)
        return ProdSelectRectEx(grey, binary, horizontal, vertical, rect);
    m_bProdJudgeDirect = false;
    m_bProdSpecialCard = true;
    switch (m_nProdCardType) {
    case 1:
        return ProdSelectMilitaryRect(grey, binary, horizontal, vertical, rect);
    case 2:
        return ProdSelectPoliceRect(grey, binary, horizontal, vertical, rect);
    case 3:
        return ProdSelectHouseholdRegisterRect(grey, rect);
    default:
        return false;
    }
}

bool CAutoCrop::ProdSelectHouseholdRegisterRect(CRawImage& grey, tagRECT& rect)
{
    m_bProdJudgeDirect = true;
    if (grey.IsEmpty())
        return false;
    rect = tagRECT{1, 1, grey.m_nWidth - 1, grey.m_nHeight - 1};
    return true;
}

bool CAutoCrop::ProdSelectMilitaryRect(CRawImage& grey, CRawImage& binary, std::vector<LIINE_INFO>& horizontal,
                                       std::vector<LIINE_INFO>& vertical, tagRECT& rect)
{
    ProdReSetLines(horizontal, vertical);
    tagRECT textRect{};
    if (!ProdGetMilRect(binary, textRect))
        return false;
    if (Width(textRect) > 1.1 * m_nProdCardWidth)
        return false;
    if (!ProdSelectMilRect(textRect, horizontal, vertical, rect))
        return false;
    ProdJudgeMiliDirect(grey, rect);
    return true;
}

bool CAutoCrop::ProdSelectPoliceRect(CRawImage& grey, CRawImage& binary, std::vector<LIINE_INFO>& horizontal,
                                     std::vector<LIINE_INFO>& vertical, tagRECT& rect)
{
    if (grey.IsEmpty() || binary.IsEmpty())
        return false;
    if (!ProdSelectRectEx(grey, binary, horizontal, vertical, rect))
        return false;
    CRawImage crop;
    grey.Crop(&crop, rect);
    const bool turned = Width(rect) > Height(rect);
    if (turned)
        crop.Rotate(nullptr, 1, 0.0);
    CIPRotateImage judge;
    m_nProdDirect = judge.JudgeDirect2017(crop, 2, 7) + (turned ? 1 : 0);
    return true;
}

// The general route: passport page on a frame-filling document, then quadrilateral outlines, then rectangles.
bool CAutoCrop::ProdSelectRectEx(CRawImage& grey, CRawImage& binary, std::vector<LIINE_INFO>& horizontal,
                                 std::vector<LIINE_INFO>& vertical, tagRECT& rect)
{
    ProdReSetLines(horizontal, vertical);
    bool bigCard = true;
    ProdIntegral table;
    if (!ProdGetIntegralImage(grey, table))
        return false;
    ProdCheckIsBigCard(table, bigCard);
    bool horizontalText = true;
    std::vector<TextLineInfo> layout;
    tagRECT textRect{};
    const bool textFound = ProdGetRect(binary, layout, textRect, horizontalText);
    if (bigCard &&
        ProdGetPassPortRC(binary, layout, horizontal, vertical, m_nImgHeight, m_nImgWidth, horizontalText, rect)) {
        m_bProdSpecialCard = true;
        return true;
    }
    std::vector<FOUR_LIINES> outlines;
    bool found =
        ProdSelectByLinesEx(horizontal, vertical, outlines) && ProdGetBestRectEx(rect, grey, outlines, table, layout);
    if (!found)
        found = ProdSelectRect(grey, binary, table, horizontal, vertical, layout, textRect, horizontalText, textFound,
                               rect);
    if (!found)
        return false;
    if (m_bProdJudgeDirect && textFound)
        ProdCheck3MRZ(rect);
    return true;
}

// Angle fields become signed deviations from the line's axis, end points run left to right (top to bottom) and
// the length is measured again.
void CAutoCrop::ProdReSetLines(std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical)
{
    for (LIINE_INFO& l : horizontal) {
        const int a = l.nAngle;
        if (a <= 10)
            l.nAngle = a;
        else if (a >= 170 && a <= 190)
            l.nAngle = a - 180;
        else if (a >= 350 && a <= 360)
            l.nAngle = a - 360;
        else
            l.nAngle = std::min({a, 360 - a, std::abs(180 - a)});
        if (l.ptEnd.x < l.ptStart.x)
            std::swap(l.ptStart, l.ptEnd);
        l.nLength = cardcrop::qzgetDistance(l.ptStart, l.ptEnd);
    }
    for (LIINE_INFO& l : vertical) {
        const int a = l.nAngle;
        if (a >= 80 && a <= 100)
            l.nAngle = a - 90;
        else if (a >= 260 && a <= 280)
            l.nAngle = a - 270;
        else
            l.nAngle = std::min(std::abs(a - 90), std::abs(270 - a));
        if (l.ptEnd.y < l.ptStart.y)
            std::swap(l.ptStart, l.ptEnd);
        l.nLength = cardcrop::qzgetDistance(l.ptStart, l.ptEnd);
    }
}

// Column sums row by row, then running sums along each row, in 64 bits.
bool CAutoCrop::ProdGetIntegralImage(const CRawImage& grey, ProdIntegral& table)
{
    table = ProdIntegral{};
    if (grey.IsEmpty() || grey.m_nBitCount != 8)
        return false;
    const int W = grey.m_nWidth, H = grey.m_nHeight;
    table.width = W;
    table.height = H;
    table.sums.assign(static_cast<size_t>(W) * static_cast<size_t>(H), 0);
    std::vector<uint64_t> column(static_cast<size_t>(W), 0);
    for (int y = 0; y < H; ++y) {
        const unsigned char* row = grey.Row(y);
        uint64_t* out = table.sums.data() + static_cast<size_t>(y) * static_cast<size_t>(W);
        uint64_t running = 0;
        for (int x = 0; x < W; ++x) {
            column[static_cast<size_t>(x)] += row[x];
            running += column[static_cast<size_t>(x)];
            out[x] = running;
        }
    }
    return true;
}

// A frame-filling document leaves both upper side windows bright; a dark window means background shows there.
void CAutoCrop::ProdCheckIsBigCard(const ProdIntegral& table, bool& bigCard)
{
    const int W = table.width, H = table.height;
    const int y1 = static_cast<int>(0.1 * H), y2 = static_cast<int>(0.36 * H);
    const double area = 0.26 * H * 0.1 * W;
    if (!(area > 0.0)) {
        bigCard = false;
        return;
    }
    const auto mean = [&](double from, double to) {
        return static_cast<double>(table.Box(static_cast<int>(from * W), y1, static_cast<int>(to * W), y2)) / area;
    };
    if (static_cast<float>(mean(0.1, 0.2) - 2) < 55.0f)
        bigCard = false;
    else if (static_cast<float>(mean(0.8, 0.9) - 2) < 55.0f)
        bigCard = false;
}

// The text rectangle: layout lines of two boxes or more, the majority direction, and the union of the lines that
// run with it (three-box lines only when their boxes agree in size).
bool CAutoCrop::ProdGetRect(CRawImage binary, std::vector<TextLineInfo>& layout, tagRECT& textRect,
                            bool& horizontalText)
{
    layout.clear();
    if (binary.IsEmpty())
        return false;
    m_vecTextLine.clear();
    const int W = binary.m_nWidth, H = binary.m_nHeight;
    if (!InnerTextLines(binary, layout))
        return false;

    std::vector<const TextLineInfo*> kept;
    for (const TextLineInfo& line : layout)
        if (line.chars.size() >= 2) {
            kept.push_back(&line);
            m_nAvgLineHeight += Height(line.rect);
            m_nAvgLineWidth += Width(line.rect);
        }
    if (kept.size() <= 3)
        return false;
    int hor = 0, ver = 0;
    for (const TextLineInfo* line : kept)
        if (line->chars.size() >= 4)
            (Width(line->rect) < Height(line->rect) ? ver : hor) += 1;
    horizontalText = hor >= ver;
    for (const TextLineInfo* line : kept) {
        const bool runs =
            horizontalText ? Height(line->rect) <= Width(line->rect) : Width(line->rect) <= Height(line->rect);
        if (!runs || line->chars.size() < 3)
            continue;
        if (line->chars.size() == 3) {
            int hs[3], ws[3];
            int64_t as[3];
            for (int k = 0; k < 3; ++k) {
                hs[k] = Height(line->chars[static_cast<size_t>(k)]);
                ws[k] = Width(line->chars[static_cast<size_t>(k)]);
                as[k] = static_cast<int64_t>(hs[k]) * ws[k];
            }
            std::sort(hs, hs + 3);
            std::sort(ws, ws + 3);
            std::sort(as, as + 3);
            if ((hs[0] < 0.7 * hs[2] || ws[0] < 0.4 * ws[2]) && as[0] < 0.5 * static_cast<double>(as[2]))
                continue;
        }
        m_vecTextLine.push_back(*line);
    }
    if (m_vecTextLine.empty())
        return false;
    tagRECT u = m_vecTextLine.front().rect;
    for (const TextLineInfo& line : m_vecTextLine)
        u = UnionRect(u, line.rect);
    u.left = std::max(u.left, 0);
    u.top = std::max(u.top, 0);
    u.right = std::min(u.right, W - 1);
    u.bottom = std::min(u.bottom, H - 1);
    textRect = u;
    return u.left < u.right && u.top < u.bottom && Width(u) >= W / 5 && Height(u) >= H / 5;
}

// The military card's text rectangle: the union of at least four layout lines of two boxes or more.
bool CAutoCrop::ProdGetMilRect(CRawImage binary, tagRECT& textRect)
{
    std::vector<TextLineInfo> layout;
    if (binary.IsEmpty() || !InnerTextLines(binary, layout))
        return false;
    int kept = 0;
    tagRECT u{};
    for (const TextLineInfo& line : layout) {
        if (line.chars.size() < 2)
            continue;
        m_nAvgLineHeight += Height(line.rect);
        m_nAvgLineWidth += Width(line.rect);
        u = kept == 0 ? line.rect : UnionRect(u, line.rect);
        ++kept;
    }
    if (kept < 4)
        return false;
    textRect = u;
    return true;
}

// Left and right sides of the military card: a pair of vertical lines outside the text at the card width, else
// the longest line outside the text and the card width from it; top from a long line near the top, bottom the
// image's last row. A line whose middle lies on a text edge counts as outside.
bool CAutoCrop::ProdSelectMilRect(tagRECT textRect, std::vector<LIINE_INFO>& horizontal,
                                  std::vector<LIINE_INFO>& vertical, tagRECT& rect)
{
    if (vertical.empty())
        return false;
    std::stable_sort(vertical.begin(), vertical.end(), sort_by_Lx);
    std::stable_sort(horizontal.begin(), horizontal.end(), sort_by_Ly);
    const int TL = textRect.left, TR = textRect.right;
    const int Wc = m_nProdCardWidth;
    const int W = m_nImgWidth, H = m_nImgHeight;
    const auto outside = [&](int m) { return !(TL < m && m < TR); };
    const auto widthOk = [&](int d) { return d >= 0.9 * Wc && d <= 1.1 * Wc; };

    int bestI = -1, bestJ = -1, pairs = 0;
    int64_t bestScore = 0;
    for (size_t i = 0; i < vertical.size(); ++i)
        for (size_t j = i + 1; j < vertical.size(); ++j) {
            const int mi = ShiftMidX(vertical[i]), mj = ShiftMidX(vertical[j]);
            if (!outside(mi) || !outside(mj) || !widthOk(mj - mi))
                continue;
            const int64_t score = static_cast<int64_t>(vertical[i].nLength) + vertical[j].nLength -
                                  2 * static_cast<int64_t>(std::abs(mj - mi - Wc));
            if (pairs == 0 || score > bestScore) {
                bestScore = score;
                bestI = static_cast<int>(i);
                bestJ = static_cast<int>(j);
            }
            ++pairs;
        }
    if (pairs > 0) {
        const LIINE_INFO& a = vertical[static_cast<size_t>(bestI)];
        const LIINE_INFO& b = vertical[static_cast<size_t>(bestJ)];
        rect.left = std::min(a.ptStart.x, a.ptEnd.x);
        rect.right = std::max(b.ptStart.x, b.ptEnd.x);
    } else {
        std::stable_sort(vertical.begin(), vertical.end(), sort_by_Len);
        const int m = ShiftMidX(vertical.front());
        if (!outside(m))
            return false;
        if (m <= TL) {
            rect.left = m;
            rect.right = std::min(W, m + Wc);
        } else {
            rect.right = m;
            rect.left = m - Wc > 0 ? m - Wc : 1;
        }
        if (!widthOk(rect.right - rect.left))
            return false;
    }
    rect.top = 1;
    for (const LIINE_INFO& l : horizontal) {
        const int m = ShiftMidY(l);
        if (m < 0.15 * H && l.nLength > 0.5 * Wc) {
            rect.top = m;
            break;
        }
        if (m > 0.15 * H)
            break;
    }
    rect.bottom = H - 1;
    return widthOk(rect.right - rect.left);
}

void CAutoCrop::ProdJudgeMiliDirect(CRawImage grey, tagRECT rect)
{
    CRawImage crop;
    grey.Crop(&crop, rect);
    CIPRotateImage judge;
    m_nProdDirect = judge.JudgeDirectBc(crop, 3);
}

// Direction from two or three machine-readable lines (20 to 35 boxes): a landscape card whose lines lie in its
// upper half is upside down; a portrait one reads from the side its lines face.
bool CAutoCrop::ProdCheck3MRZ(tagRECT& rect)
{
    if (Width(rect) <= 0 || Height(rect) <= 0 || m_vecTextLine.size() < 4)
        return false;
    std::vector<TextLineInfo> lines;
    for (const TextLineInfo& line : m_vecTextLine)
        if (line.chars.size() >= 20 && line.chars.size() <= 35)
            lines.push_back(line);
    if (lines.size() != 2 && lines.size() != 3)
        return false;
    if (lines.size() == 3)
        ProdCheck3Valid(lines);
    tagRECT u = lines.front().rect;
    for (const TextLineInfo& line : lines)
        u = UnionRect(u, line.rect);
    if (Height(rect) < Width(rect))
        m_nProdDirect = ((u.top + u.bottom) >> 1) <= ((rect.top + rect.bottom) >> 1) ? 2 : 0;
    else
        m_nProdDirect = ((rect.left + rect.right) >> 1) < ((u.left + u.right) >> 1) ? 1 : 3;
    m_bProdJudgeDirect = false;
    return true;
}

// Of three lines sorted top down, keeps the two that lie close together (all three when neither pair does).
void CAutoCrop::ProdCheck3Valid(std::vector<TextLineInfo>& lines)
{
    if (lines.size() != 3)
        return;
    std::stable_sort(lines.begin(), lines.end(), sort_text_top);
    const int gap01 = lines[1].rect.top - lines[0].rect.bottom;
    const int gap12 = lines[2].rect.top - lines[1].rect.bottom;
    const int h0 = Height(lines[0].rect), h1 = Height(lines[1].rect);
    if (gap01 < 2 * h0 && gap12 >= 2 * h1)
        lines.erase(lines.begin() + 2);
    else if (gap01 >= 2 * h0 && gap12 < 2 * h1)
        lines.erase(lines.begin());
}

namespace {

// The first test of both size checks: a card covers at least 28 % of the image and is 680 u or more each way.
bool TooSmall(int w, int h, int W, int H, float u)
{
    if (w <= 0 || h <= 0)
        return true;
    return static_cast<double>(w) * h < 0.28 * W * H || static_cast<float>(w) < 680.0f * u ||
           static_cast<float>(h) < 680.0f * u;
}

} // namespace

bool CAutoCrop::ProdCheckRcValid(tagRECT rect, bool landscape)
{
    const int w = Width(rect), h = Height(rect);
    const float u = m_fProdScale * static_cast<float>(m_nProdSrcWidth) / 1920.0f;
    if (TooSmall(w, h, m_nImgWidth, m_nImgHeight, u))
        return false;
    if (landscape)
        return h <= w && w <= 1.75 * h;
    return w <= h && h <= 1.75 * w;
}

bool CAutoCrop::ProdCheckRcValidEx(tagRECT rect)
{
    const int w = Width(rect), h = Height(rect);
    const float u = m_fProdScale * static_cast<float>(m_nProdSrcWidth) / 1920.0f;
    if (TooSmall(w, h, m_nImgWidth, m_nImgHeight, u))
        return false;
    if (w > 1.8 * h || h > 1.8 * w)
        return false;
    const float r = static_cast<float>(static_cast<double>(std::max(w, h)) / std::min(w, h));
    for (const SizeRow& row : kSizeRows) {
        const bool ratio = r > row.rLo && (row.rHiSingle ? r < static_cast<float>(row.rHi) : r < row.rHi);
        if (!ratio)
            continue;
        if (row.a.Holds(w, u) && row.bWide.Holds(h, u))
            return true;
        if (row.a.Holds(h, u) && row.bTall.Holds(w, u))
            return true;
    }
    return false;
}
