#include "image/PerspectiveTransform.h"

#include "image/OperatorTarget.h"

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

// Bilinear weights in 11-bit fixed point: the two weights of an axis sum to 2048, so the four weights sum to 2^22
// and a flat area keeps its exact value (255 stays 255).
constexpr int kFracBits = 11;
constexpr int kOne = 1 << kFracBits;
constexpr int kRound = 1 << (2 * kFracBits - 1);

// One output row's sampling plan: for each pixel the two source columns and rows to blend and their weights, or
// x0 < 0 for a pixel that maps outside the source (painted white).
struct Tap
{
    int32_t x0, x1;
    int32_t y0, y1;
    int32_t wx, wy;
};

// Plans one output row. A mapped point is sampled when it lies within one pixel of the source, -1 < X < width and
// -1 < Y < height; the neighbours beyond the first and last column and row repeat the edge, so the first and the
// last row and column are sampled alike.
void PlanRow(const PerspectiveTransform& t, int y, int outWidth, int srcWidth, int srcHeight, float* xs, float* ys,
             Tap* taps)
{
    const float fy = static_cast<float>(y);
    const float b21 = t.a21 * fy, b22 = t.a22 * fy, b23 = t.a23 * fy;
    for (int x = 0; x < outWidth; ++x) {
        const float fx = static_cast<float>(x);
        const float r = 1.0f / (t.a13 * fx + b23 + t.a33);
        xs[x] = (t.a11 * fx + b21 + t.a31) * r;
        ys[x] = (t.a12 * fx + b22 + t.a32) * r;
    }
    const float sw = static_cast<float>(srcWidth);
    const float sh = static_cast<float>(srcHeight);
    const int lastX = srcWidth - 1, lastY = srcHeight - 1;
    for (int x = 0; x < outWidth; ++x) {
        const float X = xs[x], Y = ys[x];
        Tap& tap = taps[x];
        if (!(X > -1.0f && X < sw && Y > -1.0f && Y < sh)) {
            tap.x0 = -1;
            continue;
        }
        // Shifted by one pixel so that the rounded fixed-point value is positive and >> is a floor.
        const int xf = static_cast<int>((X + 1.0f) * static_cast<float>(kOne) + 0.5f) - kOne;
        const int yf = static_cast<int>((Y + 1.0f) * static_cast<float>(kOne) + 0.5f) - kOne;
        const int ix = xf >> kFracBits, iy = yf >> kFracBits;
        tap.wx = xf & (kOne - 1);
        tap.wy = yf & (kOne - 1);
        tap.x0 = std::clamp(ix, 0, lastX);
        tap.x1 = std::clamp(ix + 1, 0, lastX);
        tap.y0 = std::clamp(iy, 0, lastY);
        tap.y1 = std::clamp(iy + 1, 0, lastY);
    }
}

inline unsigned char Blend(int p00, int p10, int p01, int p11, int wx, int wy)
{
    const int top = (kOne - wx) * p00 + wx * p10;
    const int bottom = (kOne - wx) * p01 + wx * p11;
    return static_cast<unsigned char>(((kOne - wy) * top + wy * bottom + kRound) >> (2 * kFracBits));
}

template <int Channels> void SampleRow(const Tap* taps, int outWidth, unsigned char* const* rows, unsigned char* out)
{
    for (int x = 0; x < outWidth; ++x, out += Channels) {
        const Tap& t = taps[x];
        if (t.x0 < 0) {
            for (int c = 0; c < Channels; ++c)
                out[c] = 255;
            continue;
        }
        const unsigned char* r0 = rows[t.y0];
        const unsigned char* r1 = rows[t.y1];
        const int o0 = t.x0 * Channels, o1 = t.x1 * Channels;
        for (int c = 0; c < Channels; ++c)
            out[c] = Blend(r0[o0 + c], r0[o1 + c], r1[o0 + c], r1[o1 + c], t.wx, t.wy);
    }
}

} // namespace

// Fills the target (width x height, the source's bit count, resolution 300) with the rectified quadrilateral.
// 1 for 8- and 24-bit sources; 0 for a null target, an empty source or any other bit count.
int CPerspectiveTransform::ProcessTo(CRawImage* target)
{
    if (target == nullptr || m_pSource == nullptr)
        return 0;
    if (target == m_pSource)
        return ProcessInPlaceViaCopy();
    const int bitCount = m_pSource->m_nBitCount;
    const bool sampled = imageops::HasPixels(m_pSource) && (bitCount == 8 || bitCount == 24);
    if (sampled) {
        if (!imageops::PrepareTarget(*target, m_nWidth, m_nHeight, bitCount, 300))
            return 0;
    } else {
        target->Unload();
        if (!target->Init(m_nWidth, m_nHeight, bitCount, 300))
            return 0;
    }
    target->m_nResolutionX = 300;
    target->m_nResolutionY = 300;
    if (!sampled)
        return 0;

    std::vector<float> xs(static_cast<size_t>(m_nWidth)), ys(static_cast<size_t>(m_nWidth));
    std::vector<Tap> taps(static_cast<size_t>(m_nWidth));
    unsigned char* const* rows = m_pSource->Rows();
    for (int y = 0; y < m_nHeight; ++y) {
        PlanRow(m_transform, y, m_nWidth, m_pSource->m_nWidth, m_pSource->m_nHeight, xs.data(), ys.data(), taps.data());
        if (bitCount == 8)
            SampleRow<1>(taps.data(), m_nWidth, rows, target->Row(y));
        else
            SampleRow<3>(taps.data(), m_nWidth, rows, target->Row(y));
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
