#include "image/RotateProcessor.h"

#include "image/BitRow.h"
#include "image/Cpu.h"
#include "image/OperatorTarget.h"
#include "image/RotateProcessorAvx2.h"
#include "image/Rotator.h"
#include "image/SmallAngleRotator.h"
#include "image/TargetImage.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The inverse mapping of a target row: the sampling position of target pixel (x', y') is
// (x0 + x' * dx, y0 + x' * dy), already offset by one half so that truncation rounds.
struct RowMap
{
    double x0, y0, dx, dy;
};

struct Geometry
{
    double cosT, sinT;
    double cxT, cyT; // centre of the target, exact halves
    int cx, cy;      // centre of the source, integer halves

    RowMap Row(int yT) const
    {
        const double ry = yT - cyT;
        RowMap m;
        m.x0 = -cxT * cosT + ry * sinT + cx + 0.5;
        m.y0 = cxT * sinT + ry * cosT + cy + 0.5;
        m.dx = cosT;
        m.dy = -sinT;
        return m;
    }
};

// The columns [first, last) of a target row whose sampling positions fall inside 0 .. size - 1 on both axes (a
// conservative interval widened by one column; each pixel is still tested).
void InsideSpan(const RowMap& m, int width, int height, int targetWidth, int& first, int& last)
{
    double lo = 0.0;
    double hi = targetWidth;
    auto clip = [&](double start, double step, int size) {
        if (std::fabs(step) < 1e-12) {
            if (start < 0.0 || start >= size)
                hi = lo;
            return;
        }
        double a = (0.0 - start) / step;
        double b = (size - start) / step;
        if (a > b)
            std::swap(a, b);
        lo = std::max(lo, a);
        hi = std::min(hi, b);
    };
    clip(m.x0, m.dx, width);
    clip(m.y0, m.dy, height);
    if (hi <= lo) {
        first = last = 0;
        return;
    }
    first = std::max(0, static_cast<int>(std::floor(lo)) - 1);
    last = std::min(targetWidth, static_cast<int>(std::ceil(hi)) + 1);
}

using rotationfixed::kShift;
using rotationfixed::kWeightBits;
using rotationfixed::kWeightOne;
constexpr int64_t kOne = int64_t(1) << kShift;
constexpr int kStripWidth = 256;
constexpr int kPrefetchRows = 4;

struct ColumnSteps
{
    std::vector<int64_t> dx, dy;
    // The low 32 bits of the steps, for the 32-bit positions of the vector rows.
    std::vector<uint32_t> dx32, dy32;

    ColumnSteps(int width, double cosT, double sinT)
        : dx(static_cast<size_t>(width)), dy(static_cast<size_t>(width)), dx32(static_cast<size_t>(width)),
          dy32(static_cast<size_t>(width))
    {
        for (int x = 0; x < width; ++x) {
            dx[static_cast<size_t>(x)] = std::llround(x * cosT * kOne);
            dy[static_cast<size_t>(x)] = std::llround(-x * sinT * kOne);
            dx32[static_cast<size_t>(x)] = static_cast<uint32_t>(dx[static_cast<size_t>(x)]);
            dy32[static_cast<size_t>(x)] = static_cast<uint32_t>(dy[static_cast<size_t>(x)]);
        }
    }
};

// One target row of an 8-bit (Bytes 1) or 24-bit (Bytes 3) rotation. Positions with a coordinate below 0 or at or
// beyond the size keep the background; at the last column or row the pixel itself stands in for its missing
// neighbour.
template <int Bytes, bool Bilinear> struct Sampler
{
    int w, h;
    int64_t x0, y0;
    unsigned char* const* rows;
    const int64_t* sdx;
    const int64_t* sdy;
    unsigned char fill; // the background

    bool Interior(int x) const
    {
        const int64_t X = x0 + sdx[x], Y = y0 + sdy[x];
        return X >= 0 && Y >= 0 && (X >> kShift) < w - 1 && (Y >> kShift) < h - 1;
    }

    // Any position: checks the image and clamps the neighbours; a position outside it gets the background.
    void Edge(int x, unsigned char* out) const
    {
        const int64_t X = x0 + sdx[x];
        const int64_t Y = y0 + sdy[x];
        const int px = static_cast<int>(X >> kShift);
        const int py = static_cast<int>(Y >> kShift);
        if (X < 0 || Y < 0 || px >= w || py >= h) {
            for (int c = 0; c < Bytes; ++c)
                out[static_cast<size_t>(x) * Bytes + c] = fill;
            return;
        }
        const int right = px + 1 < w ? Bytes : 0;
        const unsigned char* r0 = rows[py] + static_cast<size_t>(px) * Bytes;
        const unsigned char* r1 = (py + 1 < h ? rows[py + 1] : rows[py]) + static_cast<size_t>(px) * Bytes;
        Write(X, Y, r0, r1, right, out + static_cast<size_t>(x) * Bytes);
    }

    static void Write(int64_t X, int64_t Y, const unsigned char* r0, const unsigned char* r1, int right,
                      unsigned char* d)
    {
        if (!Bilinear) {
            for (int c = 0; c < Bytes; ++c)
                d[c] = r0[c];
            return;
        }
        const int fx = static_cast<int>((X >> (kShift - kWeightBits)) & (kWeightOne - 1));
        const int fy = static_cast<int>((Y >> (kShift - kWeightBits)) & (kWeightOne - 1));
        // The weighted sum of the four neighbours with weights (1 - fx)(1 - fy), fx (1 - fy), (1 - fx) fy and fx fy in
        // units of 2^-20, grouped by rows: the same integer with three products instead of eight.
        for (int c = 0; c < Bytes; ++c) {
            const int top = r0[c] * kWeightOne + (r0[c + right] - r0[c]) * fx;
            const int bottom = r1[c] * kWeightOne + (r1[c + right] - r1[c]) * fx;
            d[c] = static_cast<unsigned char>((top * kWeightOne + (bottom - top) * fy) >> (2 * kWeightBits));
        }
    }
};

// One target row of an 8-bit (Bytes 1) or 24-bit (Bytes 3) rotation. Positions with a coordinate below 0 or at or
// beyond the size keep the background; at the last column or row the pixel itself stands in for its missing
// neighbour. The run of positions whose four neighbours all lie inside is sampled without tests, by the AVX2
// kernels where vector is set.
template <int Bytes, bool Bilinear>
IDCARD_VECTOR_CLONES void SampleRow(const CRawImage& src, const RowMap& m, const ColumnSteps& steps, int first,
                                    int last, unsigned char fill, [[maybe_unused]] bool vector, unsigned char* out)
{
    Sampler<Bytes, Bilinear> s{
        src.m_nWidth,        src.m_nHeight,   std::llround(m.x0 * kOne), std::llround(m.y0 * kOne),
        src.m_lpLine.data(), steps.dx.data(), steps.dy.data(),           fill};
    int a = first, b = last;
    while (a < b && !s.Interior(a))
        s.Edge(a++, out);
    while (b > a && !s.Interior(b - 1))
        s.Edge(--b, out);
    const int64_t x0 = s.x0, y0 = s.y0;
    const int64_t* sdx = s.sdx;
    const int64_t* sdy = s.sdy;
    // The rows lie one after the other in one block, so a row is found by its offset rather than through the table.
    const unsigned char* base = src.Row(0);
    const ptrdiff_t stride = src.m_nLineLength;
    // The pixels that the row kPrefetchRows further down will read at this column are requested now: going down
    // one target row moves the sampling position by (sin, cos).
    const ptrdiff_t prefetchRows = std::lround(kPrefetchRows * m.dx);
    const ptrdiff_t prefetchColumns = std::lround(-kPrefetchRows * m.dy);
    const uintptr_t ahead = static_cast<uintptr_t>(prefetchRows * stride + prefetchColumns * Bytes);
#if IDCARD_AVX2_KERNELS
    // The gathers take 32-bit positions, which hold every interior position below 32768 pixels on both sides.
    const bool small = src.m_nWidth < 32768 && src.m_nHeight < 32768;
    if (vector && Bytes == 3 && Bilinear) {
        if (small)
            a = avx2::InteriorColourBilinearGather(base, static_cast<int>(stride), x0, y0, steps.dx32.data(),
                                                   steps.dy32.data(), ahead, a, b, out);
        avx2::InteriorColourBilinear(base, stride, x0, y0, sdx, sdy, ahead, a, b, out);
        return;
    }
    if (vector && Bytes == 1 && small)
        a = (Bilinear ? avx2::InteriorGreyBilinear : avx2::InteriorGreyNearest)(
            base, static_cast<int>(stride), x0, y0, steps.dx32.data(), steps.dy32.data(), ahead, a, b, out);
#endif
    for (int x = a; x < b; ++x) {
        const int64_t X = x0 + sdx[x];
        const int64_t Y = y0 + sdy[x];
        const int px = static_cast<int>(X >> kShift);
        const int py = static_cast<int>(Y >> kShift);
        const unsigned char* r0 = base + static_cast<ptrdiff_t>(py) * stride + static_cast<ptrdiff_t>(px) * Bytes;
        __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(r0) + ahead));
        Sampler<Bytes, Bilinear>::Write(X, Y, r0, r0 + stride, Bytes, out + static_cast<size_t>(x) * Bytes);
    }
}

// Pixel x of a 1-bit row as 1 (black) or 0, for the weighted sums.
inline int Bit(const unsigned char* row, int x)
{
    return bitrow::IsBlack(row, x) ? 1 : 0;
}

} // namespace

// The target size: the source's with keep-size, otherwise the rotated box of the corner points about the centre.
void CRotateProcessor::CalculateNewImgSize(int& width, int& height)
{
    width = m_pSource->m_nWidth;
    height = m_pSource->m_nHeight;
    if (m_nKeepSize)
        return;
    const double c = std::fabs(std::cos(m_dAngle));
    const double s = std::fabs(std::sin(m_dAngle));
    const double w1 = m_pSource->m_nWidth - 1;
    const double h1 = m_pSource->m_nHeight - 1;
    width = static_cast<int>(std::floor(w1 * c + h1 * s + 0.5));
    height = static_cast<int>(std::floor(w1 * s + h1 * c + 0.5));
}

// Sizes the target. A 1-bit target is filled with the background here; an 8- or 24-bit target of the right size
// keeps its block, since the row loops fill each row's background just before they sample it (one pass over
// the target instead of three); only the padding after each row's pixels is filled here.
bool CRotateProcessor::PrepareAngleTarget(CRawImage& target, int bitCount)
{
    int w = 0, h = 0;
    CalculateNewImgSize(w, h);
    if (bitCount == 1) {
        if (target.Init(w, h, bitCount, CDib::kDefaultResolution) != 1)
            return false;
    } else {
        if (!imageops::PrepareTarget(target, w, h, bitCount, CDib::kDefaultResolution))
            return false;
        // The padding after the pixels holds the background too, as a target filled whole would.
        FillRowPadding(target, m_nBackground ? 0xFF : 0x00);
    }
    target.m_nLightType = m_pSource->m_nLightType;
    if (bitCount == 1) {
        const unsigned char fill = m_nBackground ? 0x00 : 0xFF;
        if (fill != 0)
            for (int y = 0; y < h; ++y)
                std::memset(target.Row(y), fill, static_cast<size_t>(target.m_nLineLength));
    }
    return true;
}

int CRotateProcessor::RotateClockWise(CRawImage* target)
{
    return target != nullptr ? imageops::TurnQuarter(*m_pSource, *target, 1) : 0;
}

int CRotateProcessor::RotateAntiClockWise(CRawImage* target)
{
    return target != nullptr ? imageops::TurnQuarter(*m_pSource, *target, 3) : 0;
}

int CRotateProcessor::Rotate180(CRawImage* target)
{
    return target != nullptr ? imageops::TurnQuarter(*m_pSource, *target, 2) : 0;
}

namespace {

Geometry MakeGeometry(const CRawImage& src, const CRawImage& dst, double angle)
{
    Geometry g;
    g.cosT = std::cos(angle);
    g.sinT = std::sin(angle);
    g.cxT = (dst.m_nWidth - 1) / 2.0;
    g.cyT = (dst.m_nHeight - 1) / 2.0;
    g.cx = (src.m_nWidth - 1) / 2;
    g.cy = (src.m_nHeight - 1) / 2;
    return g;
}

} // namespace

// 1-bit rotation: the four neighbouring bits (1 for black) weighted as in the bilinear grey form; a sum above 0.3
// gives black. Nearest sampling copies the bit.
int CRotateProcessor::RotateBinImage(CRawImage* target)
{
    const CRawImage& src = *m_pSource;
    if (!PrepareAngleTarget(*target, 1))
        return 0;
    const Geometry g = MakeGeometry(src, *target, m_dAngle);
    const int w = src.m_nWidth;
    const int h = src.m_nHeight;
    for (int yT = 0; yT < target->m_nHeight; ++yT) {
        const RowMap m = g.Row(yT);
        int first = 0, last = 0;
        InsideSpan(m, w, h, target->m_nWidth, first, last);
        unsigned char* out = target->Row(yT);
        for (int x = first; x < last; ++x) {
            const double X = m.x0 + x * m.dx;
            const double Y = m.y0 + x * m.dy;
            if (X < 0.0 || Y < 0.0)
                continue;
            const int px = static_cast<int>(X);
            const int py = static_cast<int>(Y);
            if (px >= w || py >= h)
                continue;
            bool black = false;
            if (m_nInterpolation) {
                const double fx = X - px;
                const double fy = Y - py;
                const unsigned char* r0 = src.Row(py);
                const unsigned char* r1 = src.Row(py + 1 < h ? py + 1 : py);
                const int px1 = px + 1 < w ? px + 1 : px;
                const double v = fy * (fx * Bit(r1, px1) + (1 - fx) * Bit(r1, px)) +
                                 (1 - fy) * (fx * Bit(r0, px1) + (1 - fx) * Bit(r0, px));
                black = v > 0.3;
            } else {
                black = Bit(src.Row(py), px) != 0;
            }
            bitrow::Set(out, x, black);
        }
    }
    return 1;
}

// The 8- and 24-bit rotations. Column strips keep the source rows that one strip reads in cache from one target
// row to the next; each strip of a row gets the samples that fall inside the source and the background elsewhere.
template <int Bytes> int CRotateProcessor::RotateBytes(CRawImage* target)
{
    const CRawImage& src = *m_pSource;
    if (!PrepareAngleTarget(*target, 8 * Bytes))
        return 0;
    const unsigned char fill = m_nBackground ? 0xFF : 0x00;
    const Geometry g = MakeGeometry(src, *target, m_dAngle);
    const ColumnSteps steps(target->m_nWidth, g.cosT, g.sinT);
    const bool vector = imagecpu::UseAvx2();
    for (int strip = 0; strip < target->m_nWidth; strip += kStripWidth) {
        const int stripEnd = std::min(target->m_nWidth, strip + kStripWidth);
        for (int yT = 0; yT < target->m_nHeight; ++yT) {
            unsigned char* row = target->Row(yT);
            const RowMap m = g.Row(yT);
            int first = 0, last = 0;
            InsideSpan(m, src.m_nWidth, src.m_nHeight, target->m_nWidth, first, last);
            first = std::max(first, strip);
            last = std::min(last, stripEnd);
            if (first >= last)
                first = last = stripEnd;
            // The background before and after the span; the span's own positions outside the source get it from
            // the sampler.
            std::memset(row + static_cast<size_t>(strip) * Bytes, fill, static_cast<size_t>(first - strip) * Bytes);
            std::memset(row + static_cast<size_t>(last) * Bytes, fill, static_cast<size_t>(stripEnd - last) * Bytes);
            if (first == last)
                continue;
            if (m_nInterpolation)
                SampleRow<Bytes, true>(src, m, steps, first, last, fill, vector, row);
            else
                SampleRow<Bytes, false>(src, m, steps, first, last, fill, vector, row);
        }
    }
    return 1;
}

int CRotateProcessor::RotateGrayImage(CRawImage* target)
{
    return RotateBytes<1>(target);
}

int CRotateProcessor::RotateColorImage(CRawImage* target)
{
    return RotateBytes<3>(target);
}

// Turns by the option, or rotates by the angle in radians; an angle below 1e-7 writes nothing and succeeds.
int CRotateProcessor::ProcessTo(CRawImage* target)
{
    if (const auto done = OpenProcessTo(target, imageops::HasPixels(m_pSource), true))
        return *done;
    return TurnOrRotate(*this, *m_pSource, target, m_nOption, m_dAngle);
}

int CRotateProcessor::Process()
{
    return ProcessInPlaceViaCopy();
}

int CRotateProcessor::RotateSmallAngle(CRawImage* target, float angle, bool keepSize)
{
    if (!imageops::HasPixels(m_pSource) || target == nullptr)
        return 0;
    CSmallAngleRotator strips(m_pSource);
    return strips.RotateSmallAngle(target, static_cast<double>(angle), keepSize);
}

int CRawImage::RotateEx(CRawImage* target, unsigned long option, double angle, int interpolation, int keepSize,
                        int background)
{
    CRotateProcessor op(this);
    op.SetAngle(angle);
    op.SetOption(option);
    op.SetInterpolationMethod(interpolation);
    op.SetKeepOriginalSize(keepSize);
    op.SetBackGroundColor(background);
    return target != nullptr && target != this ? op.ProcessTo(target) : op.Process();
}
