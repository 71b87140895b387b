#include "image/PerspectiveTransform.h"

#include "image/Cpu.h"
#include "image/OperatorTarget.h"
#include "image/PerspectiveTransformAvx2.h"
#include "image/TargetImage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

PerspectiveTransform::PerspectiveTransform(float a11_, float a21_, float a31_, float a12_, float a22_, float a32_,
                                           float a13_, float a23_, float a33_)
    : a11(a11_), a12(a12_), a13(a13_), a21(a21_), a22(a22_), a23(a23_), a31(a31_), a32(a32_), a33(a33_)
{
}

PerspectiveTransform PerspectiveTransform::quadrilateralToQuadrilateral(float x0, float y0, float x1, float y1,
                                                                        float x2, float y2, float x3, float y3,
                                                                        float x0p, float y0p, float x1p, float y1p,
                                                                        float x2p, float y2p, float x3p,
                                                                        float y3p) const
{
    PerspectiveTransform qToS = quadrilateralToSquare(x0, y0, x1, y1, x2, y2, x3, y3);
    PerspectiveTransform sToQ;
    sToQ.squareToQuadrilateral(x0p, y0p, x1p, y1p, x2p, y2p, x3p, y3p);
    return sToQ.times(qToS);
}

// A parallelogram needs no projective terms; any other quadrilateral gets a13 and a23 from the solution of the
// 2 x 2 system of its diagonal differences.
PerspectiveTransform PerspectiveTransform::squareToQuadrilateral(float x0, float y0, float x1, float y1, float x2,
                                                                 float y2, float x3, float y3)
{
    float dx3 = x0 - x1 + x2 - x3;
    float dy3 = y0 - y1 + y2 - y3;
    if (dx3 == 0.0f && dy3 == 0.0f) {
        *this = PerspectiveTransform(x1 - x0, x2 - x1, x0, y1 - y0, y2 - y1, y0, 0.0f, 0.0f, 1.0f);
        return *this;
    }
    float dx1 = x1 - x2;
    float dx2 = x3 - x2;
    float dy1 = y1 - y2;
    float dy2 = y3 - y2;
    float den = dx1 * dy2 - dx2 * dy1;
    float b13 = (dx3 * dy2 - dx2 * dy3) / den;
    float b23 = (dx1 * dy3 - dx3 * dy1) / den;
    *this = PerspectiveTransform(x1 - x0 + b13 * x1, x3 - x0 + b23 * x3, x0, y1 - y0 + b13 * y1, y3 - y0 + b23 * y3, y0,
                                 b13, b23, 1.0f);
    return *this;
}

PerspectiveTransform PerspectiveTransform::quadrilateralToSquare(float x0, float y0, float x1, float y1, float x2,
                                                                 float y2, float x3, float y3) const
{
    PerspectiveTransform s;
    s.squareToQuadrilateral(x0, y0, x1, y1, x2, y2, x3, y3);
    return s.buildAdjoint();
}

PerspectiveTransform PerspectiveTransform::buildAdjoint() const
{
    return PerspectiveTransform(a22 * a33 - a23 * a32, a23 * a31 - a21 * a33, a21 * a32 - a22 * a31,
                                a13 * a32 - a12 * a33, a11 * a33 - a13 * a31, a12 * a31 - a11 * a32,
                                a12 * a23 - a13 * a22, a13 * a21 - a11 * a23, a11 * a22 - a12 * a21);
}

// Points are row vectors (x, y, 1) multiplied from the left, so "other first" is the product other x this.
PerspectiveTransform PerspectiveTransform::times(const PerspectiveTransform& o) const
{
    return PerspectiveTransform(o.a11 * a11 + o.a12 * a21 + o.a13 * a31, o.a21 * a11 + o.a22 * a21 + o.a23 * a31,
                                o.a31 * a11 + o.a32 * a21 + o.a33 * a31, o.a11 * a12 + o.a12 * a22 + o.a13 * a32,
                                o.a21 * a12 + o.a22 * a22 + o.a23 * a32, o.a31 * a12 + o.a32 * a22 + o.a33 * a32,
                                o.a11 * a13 + o.a12 * a23 + o.a13 * a33, o.a21 * a13 + o.a22 * a23 + o.a23 * a33,
                                o.a31 * a13 + o.a32 * a23 + o.a33 * a33);
}

void CPerspectiveTransform::SetParams(int width, int height, tagPOINT p0, tagPOINT p1, tagPOINT p2, tagPOINT p3)
{
    m_nWidth = width;
    m_nHeight = height;
    m_p[0] = p0;
    m_p[1] = p1;
    m_p[2] = p2;
    m_p[3] = p3;
    float w1 = static_cast<float>(width - 1);
    float h1 = static_cast<float>(height - 1);
    m_transform = m_transform.quadrilateralToQuadrilateral(
        0.0f, 0.0f, w1, 0.0f, 0.0f, h1, w1, h1, static_cast<float>(p0.x), static_cast<float>(p0.y),
        static_cast<float>(p1.x), static_cast<float>(p1.y), static_cast<float>(p2.x), static_cast<float>(p2.y),
        static_cast<float>(p3.x), static_cast<float>(p3.y));
}

void CPerspectiveTransform::SetParamsEx(int width, int height, tagPOINT p0, tagPOINT p1, tagPOINT p2, tagPOINT p3,
                                        tagPOINT q0, tagPOINT q1, tagPOINT q2, tagPOINT q3)
{
    m_nWidth = width;
    m_nHeight = height;
    m_p[0] = p0;
    m_p[1] = p1;
    m_p[2] = p2;
    m_p[3] = p3;
    auto f = [](int v) { return static_cast<float>(v); };
    m_transform = m_transform.quadrilateralToQuadrilateral(f(q0.x), f(q0.y), f(q1.x), f(q1.y), f(q2.x), f(q2.y),
                                                           f(q3.x), f(q3.y), f(p0.x), f(p0.y), f(p1.x), f(p1.y),
                                                           f(p2.x), f(p2.y), f(p3.x), f(p3.y));
}

namespace {

using perspectivefixed::kFracBits;
using perspectivefixed::kOne;
using perspectivefixed::kPrefetchAhead;
using perspectivefixed::kRound;
constexpr int kTileRows = 32;
constexpr int kTileColumns = 64;
// Source sides up to which the fixed-point positions, (side + 1) x 2048, stay inside 32 bits.
constexpr int kMaxSourceSide = (1 << 20) - 2;

// The sampling plan of a run of output pixels, one array per field so that planning vectorises: the byte offset
// of the left source column (negative for a pixel that maps outside the source, painted white), the step to the
// right neighbour (0 on the last column), the two source rows to blend and the two weights.
struct Plan
{
    explicit Plan(size_t n) : x0(n), dx(n), y0(n), y1(n), wx(n), wy(n) {}
    // The arrays from index base on.
    avx2::PlannedRow Row(size_t base) const
    {
        return {x0.data() + base, dx.data() + base, y0.data() + base,
                y1.data() + base, wx.data() + base, wy.data() + base};
    }
    std::vector<int32_t> x0, dx, y0, y1, wx, wy;
};

// Plans one output row into the plan arrays from index base on. A mapped point is sampled when it lies within one
// pixel of the source, -1 < X < width and -1 < Y < height; the neighbours beyond the first and last column and row
// repeat the edge, so the first and the last row and column are sampled alike. Written without branches so that
// the compiler vectorises it.
template <int Channels>
IDCARD_VECTOR_CLONES void PlanRow(const PerspectiveTransform& t, int y, int outWidth, int srcWidth, int srcHeight,
                                  int32_t* __restrict px0, int32_t* __restrict pdx, int32_t* __restrict py0,
                                  int32_t* __restrict py1, int32_t* __restrict pwx, int32_t* __restrict pwy)
{
    const float fy = static_cast<float>(y);
    const float b21 = t.a21 * fy, b22 = t.a22 * fy, b23 = t.a23 * fy;
    const float a11 = t.a11, a12 = t.a12, a13 = t.a13, a31 = t.a31, a32 = t.a32, a33 = t.a33;
    const float sw = static_cast<float>(srcWidth);
    const float sh = static_cast<float>(srcHeight);
    const int lastX = srcWidth - 1, lastY = srcHeight - 1;
    constexpr float one = static_cast<float>(kOne);
    for (int x = 0; x < outWidth; ++x) {
        const float fx = static_cast<float>(x);
        const float r = 1.0f / (a13 * fx + b23 + a33);
        const float X = (a11 * fx + b21 + a31) * r;
        const float Y = (a12 * fx + b22 + a32) * r;
        // Clamped into [-1, width] x [-1, height] first (NaN goes to -1), so every conversion is in range; a
        // point that had to be clamped lies outside.
        float Xc = X > -1.0f ? X : -1.0f;
        Xc = Xc < sw ? Xc : sw;
        float Yc = Y > -1.0f ? Y : -1.0f;
        Yc = Yc < sh ? Yc : sh;
        const int outside = (Xc == -1.0f) | (Xc == sw) | (Yc == -1.0f) | (Yc == sh);
        // Shifted by one pixel so that the rounded fixed-point value is positive and >> is a floor.
        const int xf = static_cast<int>((Xc + 1.0f) * one + 0.5f) - kOne;
        const int yf = static_cast<int>((Yc + 1.0f) * one + 0.5f) - kOne;
        const int ix = xf >> kFracBits, iy = yf >> kFracBits;
        const int x0 = std::min(std::max(ix, 0), lastX);
        const int x1 = std::min(std::max(ix + 1, 0), lastX);
        px0[x] = outside ? -1 : x0 * Channels;
        pdx[x] = (x1 - x0) * Channels;
        py0[x] = std::min(std::max(iy, 0), lastY);
        py1[x] = std::min(std::max(iy + 1, 0), lastY);
        pwx[x] = xf & (kOne - 1);
        pwy[x] = yf & (kOne - 1);
    }
}

inline unsigned char Blend(int p00, int p10, int p01, int p11, int wx, int wy)
{
    const int top = (kOne - wx) * p00 + wx * p10;
    const int bottom = (kOne - wx) * p01 + wx * p11;
    return static_cast<unsigned char>(((kOne - wy) * top + wy * bottom + kRound) >> (2 * kFracBits));
}

// Samples the output pixels [begin, end) of one planned row (plan index base + x); the loads of the pixels some
// steps ahead are started early, because neighbouring output pixels read far-apart source rows.
template <int Channels>
void SampleSpan(const Plan& plan, size_t base, int begin, int end, int width, unsigned char* const* rows,
                unsigned char* out)
{
    const int32_t* px0 = plan.x0.data() + base;
    const int32_t* pdx = plan.dx.data() + base;
    const int32_t* py0 = plan.y0.data() + base;
    const int32_t* py1 = plan.y1.data() + base;
    const int32_t* pwx = plan.wx.data() + base;
    const int32_t* pwy = plan.wy.data() + base;
    out += begin * Channels;
    for (int x = begin; x < end; ++x, out += Channels) {
        const int ahead = x + kPrefetchAhead;
        if (ahead < width && px0[ahead] >= 0) {
            __builtin_prefetch(rows[py0[ahead]] + px0[ahead]);
            __builtin_prefetch(rows[py1[ahead]] + px0[ahead]);
        }
        const int x0 = px0[x];
        if (x0 < 0) {
            for (int c = 0; c < Channels; ++c)
                out[c] = 255;
            continue;
        }
        const unsigned char* p0 = rows[py0[x]] + x0;
        const unsigned char* p1 = rows[py1[x]] + x0;
        const int dx = pdx[x], wx = pwx[x], wy = pwy[x];
        for (int c = 0; c < Channels; ++c)
            out[c] = Blend(p0[c], p0[dx + c], p1[c], p1[dx + c], wx, wy);
    }
}

} // namespace

// Fills the target (width x height, the source's bit count, resolution 300) with the rectified quadrilateral.
// 1 for 8- and 24-bit sources; 0 for a null target, an empty source, any other bit count or a source side beyond
// a million pixels (the target is then made blank).
int CPerspectiveTransform::ProcessTo(CRawImage* target)
{
    if (const auto done = OpenProcessTo(target, m_pSource != nullptr, true))
        return *done;
    const int bitCount = m_pSource->m_nBitCount;
    const bool sampled = imageops::HasPixels(m_pSource) && (bitCount == 8 || bitCount == 24) &&
                         m_pSource->m_nWidth <= kMaxSourceSide && m_pSource->m_nHeight <= kMaxSourceSide;
    if (sampled) {
        if (!imageops::PrepareTarget(*target, m_nWidth, m_nHeight, bitCount, CDib::kDefaultResolution))
            return 0;
    } else {
        target->Unload();
        if (!target->Init(m_nWidth, m_nHeight, bitCount, CDib::kDefaultResolution))
            return 0;
    }
    target->m_nResolutionX = CDib::kDefaultResolution;
    target->m_nResolutionY = CDib::kDefaultResolution;
    if (!sampled)
        return 0;

    // The output is sampled in tiles of kTileRows x kTileColumns pixels: a tile reads a compact patch of the
    // source, and the tile to its right continues the same source rows, which keeps the cache and its
    // prefetcher on neighbouring memory instead of one far row after another.
    const int width = m_nWidth;
    Plan plan(static_cast<size_t>(width) * kTileRows);
    unsigned char* const* rows = m_pSource->Rows();
#if IDCARD_AVX2_KERNELS
    // The rows lie one after the other in one block.
    const bool avx2 = imagecpu::UseAvx2();
    const unsigned char* block = m_pSource->Row(0);
    const int stride = m_pSource->m_nLineLength;
#endif
    for (int y0 = 0; y0 < m_nHeight; y0 += kTileRows) {
        const int rowsInTile = std::min(kTileRows, m_nHeight - y0);
        for (int r = 0; r < rowsInTile; ++r) {
            const size_t base = static_cast<size_t>(r) * width;
            (bitCount == 8 ? PlanRow<1>
                           : PlanRow<3>)(m_transform, y0 + r, width, m_pSource->m_nWidth, m_pSource->m_nHeight,
                                         plan.x0.data() + base, plan.dx.data() + base, plan.y0.data() + base,
                                         plan.y1.data() + base, plan.wx.data() + base, plan.wy.data() + base);
        }
        for (int x0 = 0; x0 < width; x0 += kTileColumns) {
            const int x1 = std::min(width, x0 + kTileColumns);
            for (int r = 0; r < rowsInTile; ++r) {
                const size_t base = static_cast<size_t>(r) * width;
                if (bitCount == 8) {
                    int x = x0;
#if IDCARD_AVX2_KERNELS
                    // Groups of eight go to the vector form until one holds a pixel it does not take.
                    while (avx2 && x + 8 <= x1) {
                        const int next = avx2::SampleGrey(plan.Row(base), x, x1, width, block, stride,
                                                          m_pSource->m_nHeight, target->Row(y0 + r));
                        const int stop = std::min(next + 8, x1);
                        SampleSpan<1>(plan, base, next, stop, width, rows, target->Row(y0 + r));
                        x = stop;
                    }
#endif
                    SampleSpan<1>(plan, base, x, x1, width, rows, target->Row(y0 + r));
                } else {
                    int x = x0;
#if IDCARD_AVX2_KERNELS
                    // Pairs go to the vector form until one holds a pixel it does not take.
                    while (avx2 && x + 2 <= x1) {
                        const int next = avx2::SampleColour(plan.Row(base), x, x1, width, rows, target->Row(y0 + r));
                        const int stop = std::min(next + 2, x1);
                        SampleSpan<3>(plan, base, next, stop, width, rows, target->Row(y0 + r));
                        x = stop;
                    }
#endif
                    SampleSpan<3>(plan, base, x, x1, width, rows, target->Row(y0 + r));
                }
            }
        }
    }
    return 1;
}

// Rectifies into a temporary image and replaces the source's pixels by it (path and light type stay). When the
// rectification fails the source is kept as it was.
int CPerspectiveTransform::Process()
{
    if (m_pSource == nullptr)
        return 0;
    CRawImage result;
    if (ProcessTo(&result) != 1)
        return 1;
    result.m_nLightType = m_pSource->m_nLightType;
    m_pSource->Copy(&result);
    return 1;
}

int CRawImage::PerspectiveTransform(CRawImage* target, int x0, int y0, int x1, int y1, int x2, int y2, int x3, int y3,
                                    int width, int height)
{
    CPerspectiveTransform op(this);
    op.SetParams(width, height, tagPOINT{x0, y0}, tagPOINT{x1, y1}, tagPOINT{x2, y2}, tagPOINT{x3, y3});
    if (target != nullptr && target != this)
        op.ProcessTo(target);
    else
        op.Process();
    return 1;
}

int CRawImage::PerspectiveTransformEx(CRawImage* target, int x0, int y0, int x1, int y1, int x2, int y2, int x3, int y3,
                                      int X0, int Y0, int X1, int Y1, int X2, int Y2, int X3, int Y3, int width,
                                      int height)
{
    CPerspectiveTransform op(this);
    op.SetParamsEx(width, height, tagPOINT{x0, y0}, tagPOINT{x1, y1}, tagPOINT{x2, y2}, tagPOINT{x3, y3},
                   tagPOINT{X0, Y0}, tagPOINT{X1, Y1}, tagPOINT{X2, Y2}, tagPOINT{X3, Y3});
    if (target != nullptr && target != this)
        op.ProcessTo(target);
    else
        op.Process();
    return 1;
}
