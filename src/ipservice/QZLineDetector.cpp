#include "ipservice/QZLineDetector.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr float kScaleTable[4] = {0.4f, 0.3f, 0.25f, 0.2f};

// Mean grey of w x h rows by unsigned integer division; 0 for an empty image.
unsigned MeanGrey(unsigned char* const* rows, int w, int h)
{
    uint64_t sum = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            sum += rows[y][x];
    const uint64_t n = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
    return n == 0 ? 0u : static_cast<unsigned>(sum / n);
}

// v becomes min(255, v * v / m) in single precision, reading src and writing dst.
void SquareStretch(unsigned char* const* src, unsigned char* const* dst, int w, int h, unsigned m)
{
    const float f = static_cast<float>(1.0 / m);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float v = src[y][x];
            const int out = static_cast<int>(v * static_cast<float>(v * f));
            dst[y][x] = static_cast<unsigned char>(std::min(255, out));
        }
}

// Source index and 11-bit weights of one target position.
struct Tap
{
    int index = 0;
    int w0 = 0;
    int w1 = 0;
};

std::vector<Tap> Taps(int count, double factor)
{
    std::vector<Tap> taps(static_cast<size_t>(count));
    const double inv = 1.0 / factor;
    for (int i = 0; i < count; ++i) {
        // Enlarging puts the first targets before the first source centre: they take the first source pixel.
        const double u = std::max(0.0, (i + 0.5) * inv - 0.5);
        const int j = static_cast<int>(u);
        const double f = u - j;
        taps[static_cast<size_t>(i)] = {j, static_cast<int>((1.0 - f) * 2048), static_cast<int>(f * 2048)};
    }
    return taps;
}

} // namespace

namespace ipservice {

bool GreyFromRows(unsigned char* const* rows, int w, int h, CRawImage& image)
{
    image.Unload();
    // Every pixel is copied in, so the block is not cleared first.
    if (rows == nullptr || w < 1 || h < 1 || image.InitForWriting(w, h, 8, CDib::kDefaultResolution) != 1) {
        image.Unload();
        return false;
    }
    for (int y = 0; y < h; ++y) {
        if (rows[y] == nullptr) {
            image.Unload();
            return false;
        }
        std::memcpy(image.Row(y), rows[y], static_cast<size_t>(w));
    }
    return true;
}

tagRECT FrameBand(const tagRECT& region, int w, int h, int divisor, int side)
{
    const int dx = (region.right - region.left) / divisor;
    const int dy = (region.bottom - region.top) / divisor;
    tagRECT b;
    switch (side) {
    case 0: // left
        b = {region.left - dx, region.top - dy, region.left + dx, region.bottom + dy};
        break;
    case 1: // top
        b = {region.left - dx, region.top - dy, region.right + dx, region.top + dy};
        break;
    case 2: // right
        b = {region.right - dx, region.top - dy, region.right + dx, region.bottom + dy};
        break;
    default: // bottom
        b = {region.left - dx, region.bottom - dy, region.right + dx, region.bottom + dy};
        break;
    }
    b.left = std::max(b.left, 0);
    b.top = std::max(b.top, 0);
    b.right = std::min(b.right, w - 1);
    b.bottom = std::min(b.bottom, h - 1);
    return b;
}

} // namespace ipservice

void CQZLineDetector::qzsetMinRegionInfo(int minWidth, int minHeight, double ratio)
{
    m_nMinWidth = minWidth;
    m_nMinHeight = minHeight;
    m_dRatio = ratio;
}

int CQZLineDetector::setXY_offScale(int divisor)
{
    if (divisor < 1)
        return 0;
    m_nXYOffScale = divisor;
    return 1;
}

float CQZLineDetector::CalScale(int /*height*/, int width)
{
    const int k = width / 400;
    if (k > 5)
        return 0.1f;
    if (k >= 2)
        return kScaleTable[k - 2];
    return 1.0f;
}

int CQZLineDetector::qzgetLineAngle(float& left, float& top, float& right, float& bottom)
{
    left = static_cast<float>(m_dLeftAngle);
    top = static_cast<float>(m_dTopAngle);
    right = static_cast<float>(m_dRightAngle);
    bottom = static_cast<float>(m_dBottomAngle);
    return m_nAngleState;
}

void CQZLineDetector::qzGetFrameLine(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver)
{
    hor = m_vecHorLines;
    ver = m_vecVerLines;
}

// Euclidean distance, square root in single precision, truncated.
int CQZLineDetector::qzgetDistance(const tagPOINT& a, const tagPOINT& b)
{
    const int64_t dx = static_cast<int64_t>(b.x) - a.x;
    const int64_t dy = static_cast<int64_t>(b.y) - a.y;
    return static_cast<int>(std::sqrt(static_cast<float>(dx * dx + dy * dy)));
}

// Crossing of two lines in double precision, rounded half up; (-1, -1) when parallel or out of the int range.
tagPOINT CQZLineDetector::qzgetCrossPoint(tagPOINT p1, tagPOINT p2, tagPOINT p3, tagPOINT p4)
{
    const double dxA = static_cast<double>(p2.x) - p1.x;
    const double dyA = static_cast<double>(p2.y) - p1.y;
    const double dxB = static_cast<double>(p4.x) - p3.x;
    const double dyB = static_cast<double>(p4.y) - p3.y;
    tagPOINT none;
    none.x = -1;
    none.y = -1;
    if (dxB * dyA == dxA * dyB)
        return none;
    double x = 0.0;
    double y = 0.0;
    if (dxA != 0.0) {
        x = (dxA * dxB * (p3.y - p1.y) - dxA * dyB * p3.x + dxB * dyA * p1.x) / (dxB * dyA - dxA * dyB);
        y = (dyA * (x - p1.x) + p1.y * dxA) / dxA;
    } else {
        x = p1.x;
        y = p3.y + (p1.x - p3.x) * dyB / dxB;
    }
    x += 0.5;
    y += 0.5;
    if (!(x > INT_MIN && x < INT_MAX && y > INT_MIN && y < INT_MAX))
        return none;
    tagPOINT p;
    p.x = static_cast<int>(x);
    p.y = static_cast<int>(y);
    return p;
}

int CQZLineDetector::qzgetDistancePoint2Line(tagPOINT& p1, tagPOINT& p2, tagPOINT& p)
{
    const int dx = p2.x - p1.x;
    const int dy = p2.y - p1.y;
    if (dx == 0)
        return std::abs(p.x - p1.x);
    if (dy == 0)
        return std::abs(p.y - p1.y);
    const int64_t num = std::llabs(static_cast<int64_t>(dx) * p.y - static_cast<int64_t>(dy) * p.x +
                                   static_cast<int64_t>(dy) * p1.x - static_cast<int64_t>(dx) * p1.y);
    const float len = std::sqrt(static_cast<float>(static_cast<int64_t>(dx) * dx + static_cast<int64_t>(dy) * dy));
    return static_cast<int>(static_cast<double>(num) / len);
}

// Inclination in (-90, 90], positive when the segment rises to the right on the screen.
double CQZLineDetector::qzgetAngle(tagPOINT p1, tagPOINT p2)
{
    if (p1.x == p2.x)
        return 90.0;
    return std::atan(static_cast<double>(p1.y - p2.y) / static_cast<double>(p2.x - p1.x)) * 180.0 / 3.141593;
}

// Directed angle of every line, ptStart to ptEnd, 0..359 with the y axis up. The diagonal quadrants are formed in
// single precision so that 45-degree lines land on 135, 225 and 315 rather than one below.
void CQZLineDetector::CheckLineAngle(std::vector<LIINE_INFO>& lines)
{
    for (LIINE_INFO& l : lines) {
        const int x1 = l.ptStart.x, y1 = l.ptStart.y, x2 = l.ptEnd.x, y2 = l.ptEnd.y;
        if (x1 == x2) {
            l.nAngle = y1 >= y2 ? 90 : 270;
            continue;
        }
        if (y1 == y2) {
            l.nAngle = x1 < x2 ? 0 : 180;
            continue;
        }
        const float r = std::atan(static_cast<float>(std::abs(y2 - y1)) / static_cast<float>(std::abs(x2 - x1)));
        const float t = static_cast<float>(r / 3.1415926 * 180.0);
        float a = t;
        if (x1 < x2)
            a = y2 < y1 ? t : 360.0f - t;
        else
            a = y1 < y2 ? 180.0f + t : 180.0f - t;
        l.nAngle = static_cast<int>(a);
    }
}

int CQZLineDetector::qzzoomGrayImg(unsigned char** src, int w, int h, unsigned char** dst, double sx, double sy,
                                   bool bilinear)
{
    if (src == nullptr || dst == nullptr || w < 1 || h < 1 || !(sx > 0.0) || !(sy > 0.0))
        return 0;
    const int tw = static_cast<int>(w * sx);
    const int th = static_cast<int>(h * sy);
    if (tw < 1 || th < 1)
        return 0;
    const std::vector<Tap> cols = Taps(tw, sx);
    const std::vector<Tap> rows = Taps(th, sy);
    for (int i = 0; i < th; ++i) {
        const Tap& ry = rows[static_cast<size_t>(i)];
        if (ry.index >= h)
            continue;
        const unsigned char* r0 = src[ry.index];
        const unsigned char* r1 = src[std::min(ry.index + 1, h - 1)];
        unsigned char* out = dst[i];
        for (int k = 0; k < tw; ++k) {
            const Tap& cx = cols[static_cast<size_t>(k)];
            if (cx.index >= w)
                continue;
            if (!bilinear) {
                out[k] = r0[cx.index];
                continue;
            }
            const int c1 = std::min(cx.index + 1, w - 1);
            const int64_t top = static_cast<int64_t>(cx.w0) * r0[cx.index] + static_cast<int64_t>(cx.w1) * r0[c1];
            const int64_t bot = static_cast<int64_t>(cx.w0) * r1[cx.index] + static_cast<int64_t>(cx.w1) * r1[c1];
            const int64_t v = (ry.w0 * top + ry.w1 * bot) >> 22;
            out[k] = static_cast<unsigned char>(std::min<int64_t>(255, v));
        }
    }
    return 1;
}

// Edge boost: mode 0 adds the vertical Sobel response (lower minus upper row), mode 1 the horizontal one (right
// minus left column), clamped to 0..255; border rows and columns stay.
void CQZLineDetector::qzGrayEnhance(unsigned char** rows, int w, int h, int mode)
{
    if (rows == nullptr || w < 3 || h < 3 || (mode != 0 && mode != 1))
        return;
    // The responses read the original levels: the rows above and at the one written are kept as they were, the
    // row below is not written yet.
    std::vector<unsigned char> saved(2 * static_cast<size_t>(w));
    unsigned char* above = saved.data();
    unsigned char* at = saved.data() + w;
    std::memcpy(above, rows[0], static_cast<size_t>(w));
    for (int y = 1; y < h - 1; ++y) {
        std::memcpy(at, rows[y], static_cast<size_t>(w));
        const unsigned char* a = above;
        const unsigned char* b = at;
        const unsigned char* c = rows[y + 1];
        unsigned char* out = rows[y];
        if (mode == 0)
            for (int x = 1; x < w - 1; ++x) {
                const int v = b[x] + (c[x - 1] - a[x - 1]) + 2 * (c[x] - a[x]) + (c[x + 1] - a[x + 1]);
                out[x] = static_cast<unsigned char>(std::clamp(v, 0, 255));
            }
        else
            for (int x = 1; x < w - 1; ++x) {
                const int v = b[x] + (a[x + 1] - a[x - 1]) + 2 * (b[x + 1] - b[x - 1]) + (c[x + 1] - c[x - 1]);
                out[x] = static_cast<unsigned char>(std::clamp(v, 0, 255));
            }
        std::swap(above, at);
    }
}

// Square-law stretch of a small bright 8-bit image (at most 400 x 300, mean above 139) into dst; any other image
// is copied unchanged.
void CQZLineDetector::enhance_gray(CRawImage src, CRawImage& dst)
{
    dst = src;
    if (src.IsEmpty() || src.m_nBitCount != 8 || src.m_nWidth > 400 || src.m_nHeight > 300 || dst.IsEmpty())
        return;
    const unsigned m = MeanGrey(src.Rows(), src.m_nWidth, src.m_nHeight);
    if (m > 139)
        SquareStretch(src.Rows(), dst.Rows(), src.m_nWidth, src.m_nHeight, m);
}

// Square-law stretch in place when the mean grey lies in 140..180.
void CQZLineDetector::enhance_grayEx(unsigned char** rows, int w, int h)
{
    if (rows == nullptr || w < 1 || h < 1)
        return;
    const unsigned m = MeanGrey(rows, w, h);
    if (m >= 140 && m <= 180)
        SquareStretch(rows, rows, w, h, m);
}

// Copy that drops the last partial run of four columns and the bottom row of an 8-bit image whose width is not a
// multiple of 4.
void CQZLineDetector::AddProcess(const CRawImage& src, CRawImage& dst)
{
    dst = src;
    const int w = src.m_nWidth;
    const int h = src.m_nHeight;
    if (src.IsEmpty() || w % 4 == 0 || w <= 10 || src.m_nBitCount != 8 || h <= 10)
        return;
    tagRECT r;
    r.left = 0;
    r.top = 0;
    r.right = 4 * (w / 4);
    r.bottom = h - 1;
    dst.Crop(nullptr, r);
}

int CQZLineDetector::GetEdgeSelectRegion(tagRECT& out, tagRECT inner, tagRECT outer, RegionEdgeFlag side)
{
    switch (side) {
    case REGION_EDGE_LEFT:
        out = {outer.left, outer.top, inner.left, outer.bottom};
        return 1;
    case REGION_EDGE_RIGHT:
        out = {inner.right, outer.top, outer.right, outer.bottom};
        return 1;
    case REGION_EDGE_TOP:
        out = {outer.left, outer.top, outer.right, inner.top};
        return 1;
    case REGION_EDGE_BOTTOM:
        out = {outer.left, inner.bottom, outer.right, outer.bottom};
        return 1;
    }
    out = tagRECT();
    return 0;
}

// Band around one side of region. Divisors below 3 are refused: the inward depth divides by divisor - 2.
int CQZLineDetector::qzSetHandleRegion(tagRECT& out, const tagRECT& region, int width, int height, int divisor,
                                       int side)
{
    const int64_t rw = static_cast<int64_t>(region.right) - region.left;
    const int64_t rh = static_cast<int64_t>(region.bottom) - region.top;
    if (rw <= 0 || divisor < 3 || rh <= 0 || height < 1 || width < 1 || rw > width || rh > height)
        return 0;
    out = tagRECT();
    const int mx = static_cast<int>(rw / divisor);
    const int my = static_cast<int>(rh / divisor);
    const int ix = static_cast<int>(rw / (divisor - 2));
    const int iy = static_cast<int>(rh / (divisor - 2));
    tagRECT r;
    switch (side) {
    case REGION_EDGE_LEFT:
        r = {region.left - mx, region.top - my, region.left + ix, region.bottom + my};
        break;
    case REGION_EDGE_RIGHT:
        r = {region.right - ix, region.top - my, region.right + mx, region.bottom + my};
        break;
    case REGION_EDGE_TOP:
        r = {region.left - mx, region.top - my, region.right + mx, region.top + iy};
        break;
    case REGION_EDGE_BOTTOM:
        r = {region.left - mx, region.bottom - iy, region.right + mx, region.bottom + my};
        break;
    default:
        return 0;
    }
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, width - 1);
    r.bottom = std::min(r.bottom, height - 1);
    out = r;
    return 1;
}
