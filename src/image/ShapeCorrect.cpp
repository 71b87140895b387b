#include "image/ShapeCorrect.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr double kPi = 3.1415926535;
constexpr double kLargeDistance = 2147483646.0;

tagDPOINT ToD(tagPOINT p)
{
    return tagDPOINT{static_cast<double>(p.x), static_cast<double>(p.y)};
}

double Distance(tagDPOINT a, tagDPOINT b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Position along the line from a to b, in units of |b - a|, of the point v (which lies on that line).
double LineParameter(tagDPOINT a, tagDPOINT b, tagDPOINT v)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    return ((v.x - a.x) * dx + (v.y - a.y) * dy) / (dx * dx + dy * dy);
}

// Perspective spacing along an edge whose image of the point at infinity lies at parameter tv: the real-world
// fraction f of the edge lands at f * tv / (tv - 1 + f). tv beyond 1 (the edges converge past the far end) and tv
// below 0 (they converge before the near end) both come out right; the distances |tv| and |tv - 1| are the
// distances to the vanishing point in edge lengths.
double Spacing(double f, double tv)
{
    const double den = tv - 1.0 + f;
    return den != 0.0 ? f * tv / den : f;
}

} // namespace

void CShapeCorrect::SetParams(int mode, tagPOINT topLeft, tagPOINT topRight, tagPOINT bottomRight, tagPOINT bottomLeft)
{
    m_nMode = mode;
    m_pt[0] = topLeft;
    m_pt[1] = topRight;
    m_pt[2] = bottomRight;
    m_pt[3] = bottomLeft;
}

double CShapeCorrect::calculRotateAngD(tagDPOINT a, tagDPOINT b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    if (dx == 0.0)
        return dy < 0.0 ? -90.0 : 90.0;
    return std::atan(dy / dx) * 180.0 / kPi;
}

float CShapeCorrect::calculRotateAng(tagPOINT a, tagPOINT b)
{
    const float dx = static_cast<float>(b.x - a.x), dy = static_cast<float>(b.y - a.y);
    if (dx == 0.0f)
        return dy < 0.0f ? -90.0f : 90.0f;
    return static_cast<float>(std::atan(dy / dx) * 180.0f / static_cast<float>(kPi));
}

int CShapeCorrect::IntersectionD(tagDPOINT& out, tagDPOINT a1, tagDPOINT a2, tagDPOINT b1, tagDPOINT b2, int tolerance)
{
    const auto angA = static_cast<float>(calculRotateAngD(a1, a2));
    const auto angB = static_cast<float>(calculRotateAngD(b1, b2));
    float diff = std::fabs(angA - angB);
    if (diff > 90.0f)
        diff = 180.0f - diff;
    if (diff < 1.0f)
        return 0;
    const double adx = a2.x - a1.x, ady = a2.y - a1.y;
    const double bdx = b2.x - b1.x, bdy = b2.y - b1.y;
    if (std::fabs(adx) <= tolerance && std::fabs(bdx) <= tolerance)
        return 0;
    if (std::fabs(ady) <= tolerance && std::fabs(bdy) <= tolerance)
        return 0;
    double x = 0.0, y = 0.0;
    const bool aVertical = std::fabs(adx) <= 1e-6;
    const bool bVertical = std::fabs(bdx) <= 1e-6;
    if (aVertical && bVertical)
        return 0;
    if (aVertical) {
        x = a1.x;
        y = b1.y + (x - b1.x) * bdy / bdx;
    } else if (bVertical) {
        x = b1.x;
        y = a1.y + (x - a1.x) * ady / adx;
    } else {
        const double ka = ady / adx, kb = bdy / bdx;
        if (ka == kb)
            return 0;
        x = (b1.y - a1.y + ka * a1.x - kb * b1.x) / (ka - kb);
        y = a1.y + ka * (x - a1.x);
    }
    if (!(x > -1073741824.0 && x < 1073741823.0 && y > -1073741824.0 && y < 1073741823.0))
        return 0;
    out.x = x;
    out.y = y;
    return 1;
}

int CShapeCorrect::Intersection(tagPOINT& out, tagPOINT a1, tagPOINT a2, tagPOINT b1, tagPOINT b2, int tolerance)
{
    tagDPOINT p;
    if (!IntersectionD(p, ToD(a1), ToD(a2), ToD(b1), ToD(b2), tolerance))
        return 0;
    out.x = static_cast<int>(p.x);
    out.y = static_cast<int>(p.y);
    return 1;
}

// The bounding rectangle of the corners cut out as it is.
int CShapeCorrect::Fallback(CRawImage& target)
{
    const tagPOINT* p = m_pt;
    tagRECT r{std::min(p[0].x, p[3].x), std::min(p[0].y, p[1].y), std::max(p[1].x, p[2].x), std::max(p[3].y, p[2].y)};
    return m_pSource->Crop(&target, r);
}

// Each output pixel (i, j) takes the fractions u = i / W and v = j / H of the rectangle; u is placed on the top
// and bottom edges by the perspective of the top/bottom vanishing point, and v on the line between those two
// points by the perspective of the left/right vanishing point. The nearest source pixel, clamped to the image, is
// copied.
int CShapeCorrect::ProcessTo(CRawImage& target)
{
    CRawImage* src = m_pSource;
    const tagPOINT TLi = m_pt[0], TRi = m_pt[1], BRi = m_pt[2], BLi = m_pt[3];
    const bool ordered = TLi.y < BRi.y && TLi.y < BLi.y && TRi.y < BRi.y && TRi.y < BLi.y && TLi.x < TRi.x &&
                         TLi.x < BRi.x && BLi.x < TRi.x && BLi.x < BRi.x;
    if (src == nullptr || src->IsEmpty() || (src->m_nBitCount != 8 && src->m_nBitCount != 24) || !ordered) {
        target.Unload();
        return 0;
    }
    if (&target == src)
        return Process();
    const tagDPOINT TL = ToD(TLi), TR = ToD(TRi), BR = ToD(BRi), BL = ToD(BLi);
    tagDPOINT v1, v2;
    bool hasV1 = IntersectionD(v1, TL, TR, BL, BR, 0) != 0;
    const bool hasV2 = IntersectionD(v2, TL, BL, TR, BR, 0) != 0;
    if (hasV1) {
        for (const tagDPOINT& c : {TL, TR, BR, BL}) {
            const double d = Distance(v1, c);
            if (!(d > 0.0 && d < kLargeDistance))
                return Fallback(target);
        }
    }
    if (!hasV1 && !hasV2)
        return Fallback(target);

    const int W = std::max(TRi.x, BRi.x) - std::min(TLi.x, BLi.x);
    const int H = std::max(BLi.y, BRi.y) - std::min(TLi.y, TRi.y);
    CRawImage out;
    if (out.Init(W, H, src->m_nBitCount, CDib::kDefaultResolution) != 1)
        return 0;
    out.m_nLightType = src->m_nLightType;

    // Per column: the points on the top and bottom edges.
    const double tvTop = hasV1 ? LineParameter(TL, TR, v1) : 0.0;
    const double tvBottom = hasV1 ? LineParameter(BL, BR, v1) : 0.0;
    std::vector<tagDPOINT> top(static_cast<size_t>(W)), bottom(static_cast<size_t>(W));
    for (int i = 0; i < W; ++i) {
        const double u = static_cast<double>(i) / W;
        const double ut = hasV1 ? Spacing(u, tvTop) : u;
        const double ub = hasV1 ? Spacing(u, tvBottom) : u;
        top[static_cast<size_t>(i)] = tagDPOINT{TL.x + ut * (TR.x - TL.x), TL.y + ut * (TR.y - TL.y)};
        bottom[static_cast<size_t>(i)] = tagDPOINT{BL.x + ub * (BR.x - BL.x), BL.y + ub * (BR.y - BL.y)};
    }

    const int bytes = src->m_nBitCount / 8;
    const int lastX = src->m_nWidth - 1, lastY = src->m_nHeight - 1;
    for (int i = 0; i < W; ++i) {
        const tagDPOINT T = top[static_cast<size_t>(i)], B = bottom[static_cast<size_t>(i)];
        double tv = 0.0;
        if (hasV2) {
            const double e1 = Distance(v2, T), L = Distance(B, T), e2 = Distance(v2, B);
            const double re1 = std::floor(e1 + 0.5), rL = std::floor(L + 0.5), re2 = std::floor(e2 + 0.5);
            if (!(re1 > 0 && rL > 0 && re2 > 0 && re1 < kLargeDistance && rL < kLargeDistance && re2 < kLargeDistance))
                return Fallback(target);
            tv = LineParameter(T, B, v2);
        }
        for (int j = 0; j < H; ++j) {
            const double v = static_cast<double>(j) / H;
            const double vp = hasV2 ? Spacing(v, tv) : v;
            int sx = static_cast<int>(T.x + vp * (B.x - T.x) + 0.5);
            int sy = static_cast<int>(T.y + vp * (B.y - T.y) + 0.5);
            sx = std::min(std::max(sx, 0), lastX);
            sy = std::min(std::max(sy, 0), lastY);
            std::memcpy(out.Row(j) + static_cast<size_t>(i) * bytes, src->Row(sy) + static_cast<size_t>(sx) * bytes,
                        static_cast<size_t>(bytes));
        }
    }
    target.Copy(&out);
    return 1;
}

int CShapeCorrect::Process()
{
    if (m_pSource == nullptr)
        return 0;
    CRawImage copy;
    copy.Copy(m_pSource);
    CShapeCorrect op(&copy);
    op.SetParams(m_nMode, m_pt[0], m_pt[1], m_pt[2], m_pt[3]);
    return op.ProcessTo(*m_pSource);
}

int CRawImage::ShapeCorrect(CRawImage* target, int mode, tagPOINT p0, tagPOINT p1, tagPOINT p2, tagPOINT p3)
{
    CShapeCorrect op(this);
    op.SetParams(mode, p0, p1, p2, p3);
    return target != nullptr && target != this ? op.ProcessTo(*target) : op.Process();
}
