#include "ipservice/ImageScale.h"

#include "image/BitRow.h"
#include "image/Cpu.h"
#include "image/ImageScaleAvx2.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// One axis of a double-precision bilinear map: source index, the next index (the last one repeated) and the
// weight of the next.
struct AxisSample
{
    int i0;
    int i1;
    double f;
};

std::vector<AxisSample> AxisSamples(int outLength, int inLength, double scale)
{
    std::vector<AxisSample> samples(static_cast<size_t>(outLength));
    for (int j = 0; j < outLength; ++j) {
        double c = j / scale;
        int i0 = std::min(static_cast<int>(c), inLength - 1);
        int i1 = i0 + 1 >= inLength ? i0 : i0 + 1;
        samples[static_cast<size_t>(j)] = {i0, i1, c - i0};
    }
    return samples;
}

// The output size of a factor pair, 0 when a factor is not positive or a side comes out empty.
bool ScaledSize(const CRawImage& src, double sx, double sy, int& w, int& h)
{
    if (!(sx > 0.0) || !(sy > 0.0) || src.IsEmpty() || src.m_nWidth <= 0 || src.m_nHeight <= 0)
        return false;
    double fw = src.m_nWidth * sx, fh = src.m_nHeight * sy;
    if (fw >= 1e9 || fh >= 1e9)
        return false;
    w = static_cast<int>(fw);
    h = static_cast<int>(fh);
    return w > 0 && h > 0;
}

// One axis of the 11-bit fixed-point map: index, next index and weight of the next (0 .. 2047).
struct FixedSample
{
    int i0;
    int i1;
    int w;
};

std::vector<FixedSample> FixedSamples(int outLength, int inLength, double f)
{
    std::vector<FixedSample> samples(static_cast<size_t>(outLength));
    for (int i = 0; i < outLength; ++i) {
        double s = i / f;
        int i0 = static_cast<int>(s);
        int w = static_cast<int>((s - i0) * 2048);
        i0 = std::min(i0, inLength - 1);
        int i1 = std::min(i0 + 1, inLength - 1);
        samples[static_cast<size_t>(i)] = {i0, i1, w};
    }
    return samples;
}

// One output row of bytes from source bytes at offsets o0 (and o1) with the weights wx of the next: the source
// bytes themselves when every weight is 0 (scale 1), else (2048 - wx) * p[o0] + wx * p[o1] (scale 2048). A step of
// two whole pixels, the halving, copies without the offset table.
struct ColumnMap
{
    std::vector<int> o0, o1, wx;
    bool whole = false;   // every weight 0
    bool halving = false; // o0 picks every second pixel, from the first
    int bpp = 1;

    void Row(const unsigned char* src, uint32_t* dst) const
    {
        const size_t n = o0.size();
        if (!whole) {
            for (size_t i = 0; i < n; ++i)
                dst[i] =
                    (2048u - static_cast<uint32_t>(wx[i])) * src[o0[i]] + static_cast<uint32_t>(wx[i]) * src[o1[i]];
            return;
        }
        for (size_t i = 0; i < n; ++i)
            dst[i] = src[o0[i]];
    }

    void Bytes(const unsigned char* src, unsigned char* dst) const
    {
        const size_t n = o0.size();
        if (halving && bpp == 1) {
            for (size_t i = 0; i < n; ++i)
                dst[i] = src[2 * i];
        } else if (halving) {
            for (size_t i = 0; i + 3 <= n; i += 3) {
                dst[i] = src[2 * i];
                dst[i + 1] = src[2 * i + 1];
                dst[i + 2] = src[2 * i + 2];
            }
        } else {
            for (size_t i = 0; i < n; ++i)
                dst[i] = src[o0[i]];
        }
    }
};

// Fixed-point bilinear resampling of rows of bytes per pixel bpp (1 or 3) into rows of the output size. Each output
// byte is ((2048 - wy) * ((2048 - wx) * a0 + wx * a1) + wy * ((2048 - wx) * b0 + wx * b1)) >> 22 of the bytes a of
// the upper and b of the lower source row (at most 255 x 2^22 < 2^30, so it never saturates). The columns are
// resampled first, once per source row used, and a weight of 0 drops its factor of 2048 exactly.
void FixedResample(unsigned char* const* src, int w, int h, int bpp, unsigned char* const* dst, int ow, int oh,
                   const std::vector<FixedSample>& cols, const std::vector<FixedSample>& rows)
{
    (void)h;
    // Byte offsets per output byte, each limited to the last byte of a row.
    const int lastByte = bpp * w - 1;
    ColumnMap map;
    map.bpp = bpp;
    const size_t rowBytes = static_cast<size_t>(ow) * bpp;
    map.o0.resize(rowBytes);
    map.o1.resize(rowBytes);
    map.wx.resize(rowBytes);
    map.whole = true;
    map.halving = rowBytes % static_cast<size_t>(bpp) == 0;
    for (int i = 0; i < ow; ++i)
        for (int k = 0; k < bpp; ++k) {
            size_t n = static_cast<size_t>(i) * bpp + k;
            const FixedSample& c = cols[static_cast<size_t>(i)];
            map.o0[n] = std::min(bpp * c.i0 + k, lastByte);
            map.o1[n] = std::min(bpp * c.i1 + k, lastByte);
            map.wx[n] = c.w;
            map.whole = map.whole && c.w == 0;
            map.halving = map.halving && map.o0[n] == 2 * bpp * i + k;
        }
    map.halving = map.halving && map.whole;
    // The resampled columns of the last two source rows used.
    std::vector<uint32_t> lines[2] = {std::vector<uint32_t>(rowBytes), std::vector<uint32_t>(rowBytes)};
    int lineOf[2] = {-1, -1};
    auto line = [&](int r) -> const uint32_t* {
        for (int k = 0; k < 2; ++k)
            if (lineOf[k] == r)
                return lines[k].data();
        // Replace the line that the current output row does not use.
        const int k = lineOf[0] < lineOf[1] ? 0 : 1;
        map.Row(src[r], lines[k].data());
        lineOf[k] = r;
        return lines[k].data();
    };
    const unsigned shift = map.whole ? 11 : 22;
    for (int y = 0; y < oh; ++y) {
        const FixedSample& r = rows[static_cast<size_t>(y)];
        unsigned char* out = dst[y];
        if (r.w == 0 && map.whole) {
            map.Bytes(src[r.i0], out);
            continue;
        }
        const uint32_t* a = line(r.i0);
        if (r.w == 0) {
            for (size_t n = 0; n < rowBytes; ++n)
                out[n] = static_cast<unsigned char>(a[n] >> 11);
            continue;
        }
        const uint32_t* b = line(r.i1);
        const uint32_t wy = static_cast<uint32_t>(r.w), gy = 2048u - wy;
        for (size_t n = 0; n < rowBytes; ++n)
            out[n] = static_cast<unsigned char>((gy * a[n] + wy * b[n]) >> shift);
    }
}

} // namespace

int CImageScale::ImageScale(CRawImage& src, CRawImage& dst, double sx, double sy, int interpolate)
{
    switch (src.m_nBitCount) {
    case 1:
        return BinnaryImgScale(src, dst, sx, sy, interpolate);
    case 8:
        return GrayImgScale(src, dst, sx, sy, interpolate);
    case 24:
        return TrueColorImgScaleEx(src, dst, sx, sy, interpolate);
    default:
        return 0;
    }
}

// A set output bit is black: the bilinear mix of the four source bits above 0.2, or the nearest source bit.
int CImageScale::BinnaryImgScale(CRawImage& src, CRawImage& dst, double sx, double sy, int interpolate)
{
    int w = 0, h = 0;
    if (src.m_nBitCount != 1 || !ScaledSize(src, sx, sy, w, h))
        return 0;
    CRawImage out;
    if (out.Init(w, h, 1, CDib::kDefaultResolution) != 1)
        return 0;
    std::vector<AxisSample> cols = AxisSamples(w, src.m_nWidth, sx), rows = AxisSamples(h, src.m_nHeight, sy);
    for (int i = 0; i < h; ++i) {
        const AxisSample& r = rows[static_cast<size_t>(i)];
        const unsigned char* a = src.Row(r.i0);
        const unsigned char* b = src.Row(r.i1);
        unsigned char* o = out.Row(i);
        for (int j = 0; j < w; ++j) {
            const AxisSample& c = cols[static_cast<size_t>(j)];
            bool black;
            if (interpolate != 0) {
                double top = (1 - c.f) * bitrow::IsBlack(a, c.i0) + c.f * bitrow::IsBlack(a, c.i1);
                double bottom = (1 - c.f) * bitrow::IsBlack(b, c.i0) + c.f * bitrow::IsBlack(b, c.i1);
                black = (1 - r.f) * top + r.f * bottom > 0.2;
            } else {
                black = bitrow::IsBlack(a, c.i0);
            }
            bitrow::Set(o, j, black);
        }
    }
    dst = out;
    return 1;
}

namespace {

// Bilinear (or nearest) scaling of 8-bit (bpp 1) and 24-bit (bpp 3) images, each byte of a pixel on its own and
// truncated: gy * ((1 - fx) * a0 + fx * a1) + fy * ((1 - fx) * b0 + fx * b1) of the bytes a of the upper and b of
// the lower source row. The bracketed column mixes are made once per source row used and kept for the next output
// row, which often reads the same source row.
int ByteImgScale(CRawImage& src, CRawImage& dst, double sx, double sy, int interpolate, int bpp)
{
    int w = 0, h = 0;
    if (src.m_nBitCount != 8 * bpp || !ScaledSize(src, sx, sy, w, h))
        return 0;
    CRawImage out;
    if (out.InitForWriting(w, h, 8 * bpp, CDib::kDefaultResolution) != 1)
        return 0;
    std::vector<AxisSample> cols = AxisSamples(w, src.m_nWidth, sx), rows = AxisSamples(h, src.m_nHeight, sy);
    const size_t rowBytes = static_cast<size_t>(w) * bpp;
    if (interpolate == 0) {
        for (int i = 0; i < h; ++i) {
            const unsigned char* a = src.Row(rows[static_cast<size_t>(i)].i0);
            unsigned char* o = out.Row(i);
            for (int j = 0; j < w; ++j) {
                const int x0 = bpp * cols[static_cast<size_t>(j)].i0;
                for (int k = 0; k < bpp; ++k)
                    o[bpp * j + k] = a[x0 + k];
            }
        }
        dst = out;
        return 1;
    }
    // Per output byte: the two source byte offsets and the weights of the first and the second.
    std::vector<int> o0(rowBytes), o1(rowBytes);
    std::vector<double> g0(rowBytes), g1(rowBytes);
    for (int j = 0; j < w; ++j) {
        const AxisSample& c = cols[static_cast<size_t>(j)];
        for (int k = 0; k < bpp; ++k) {
            const size_t n = static_cast<size_t>(bpp) * j + k;
            o0[n] = bpp * c.i0 + k;
            o1[n] = bpp * c.i1 + k;
            g0[n] = 1 - c.f;
            g1[n] = c.f;
        }
    }
    // The vector kernel reads each 24-bit pixel as four bytes: it takes the pixels before the first whose second
    // source pixel is the last of the row (the source pixels only grow from output pixel to output pixel).
    std::vector<int> p0(static_cast<size_t>(w)), p1(p0.size());
    std::vector<double> w0(p0.size()), w1(p0.size());
    int safe = 0;
    for (int j = 0; j < w; ++j) {
        const AxisSample& c = cols[static_cast<size_t>(j)];
        p0[static_cast<size_t>(j)] = c.i0;
        p1[static_cast<size_t>(j)] = c.i1;
        w0[static_cast<size_t>(j)] = 1 - c.f;
        w1[static_cast<size_t>(j)] = c.f;
        if (c.i1 <= src.m_nWidth - 2 && safe == j)
            safe = j + 1;
    }
    std::vector<double> lines[2] = {std::vector<double>(rowBytes + 1), std::vector<double>(rowBytes + 1)};
    int lineOf[2] = {-1, -1};
    auto line = [&](int r) -> const double* {
        for (int k = 0; k < 2; ++k)
            if (lineOf[k] == r)
                return lines[k].data();
        const int k = lineOf[0] < lineOf[1] ? 0 : 1;
        const unsigned char* p = src.Row(r);
        double* mix = lines[k].data();
        size_t n = 0;
#if IDCARD_AVX2_KERNELS
        if (bpp == 3 && imagecpu::UseAvx2())
            n = 3 *
                static_cast<size_t>(avx2::ScaleMixRow3(p, p0.data(), p1.data(), w0.data(), w1.data(), 0, safe, mix));
        else if (imagecpu::UseAvx2())
            n = static_cast<size_t>(avx2::ScaleMixRow1(p, p0.data(), p1.data(), w0.data(), w1.data(), 0, w, mix));
#endif
        for (; n < rowBytes; ++n)
            mix[n] = g0[n] * p[o0[n]] + g1[n] * p[o1[n]];
        lineOf[k] = r;
        return mix;
    };
    for (int i = 0; i < h; ++i) {
        const AxisSample& r = rows[static_cast<size_t>(i)];
        const double* a = line(r.i0);
        const double* b = line(r.i1);
        unsigned char* o = out.Row(i);
        const double fy = r.f, gy = 1 - r.f;
#if IDCARD_AVX2_KERNELS
        if (imagecpu::UseAvx2()) {
            avx2::ScaleBlendRow(a, b, gy, fy, static_cast<int>(rowBytes), o);
            continue;
        }
#endif
        for (size_t n = 0; n < rowBytes; ++n) {
            const double v = gy * a[n] + fy * b[n];
            o[n] = static_cast<unsigned char>(std::clamp(static_cast<int>(v), 0, 255));
        }
    }
    dst = out;
    return 1;
}

} // namespace

int CImageScale::GrayImgScale(CRawImage& src, CRawImage& dst, double sx, double sy, int interpolate)
{
    return ByteImgScale(src, dst, sx, sy, interpolate, 1);
}

// Each of blue, green and red is interpolated on its own; nearest takes the three bytes of one source pixel.
int CImageScale::TrueColorImgScaleEx(CRawImage& src, CRawImage& dst, double sx, double sy, int interpolate)
{
    return ByteImgScale(src, dst, sx, sy, interpolate, 3);
}

int CImageScale::TrueColorImgScale(CRawImage& src, CRawImage& dst, double sx, double sy, int interpolate)
{
    return TrueColorImgScaleEx(src, dst, sx, sy, interpolate);
}

namespace {

// The resampled copy of source into out, int(W * f + 0.5) x int(H * f + 0.5); false (out untouched) for a bit count
// other than 8 and 24, f of 0 or below, an empty source or an empty result. f = 1 is the caller's case.
bool ResizeInto(CRawImage& source, float f, CRawImage& out)
{
    if (source.m_nBitCount != 8 && source.m_nBitCount != 24)
        return false;
    if (!(f > 0.0f) || source.IsEmpty() || source.m_nWidth <= 0 || source.m_nHeight <= 0)
        return false;
    double fw = source.m_nWidth * static_cast<double>(f) + 0.5, fh = source.m_nHeight * static_cast<double>(f) + 0.5;
    if (fw >= 1e9 || fh >= 1e9)
        return false;
    const int w = static_cast<int>(fw), h = static_cast<int>(fh);
    if (w <= 0 || h <= 0)
        return false;
    if (out.InitForWriting(w, h, source.m_nBitCount, CDib::kDefaultResolution) != 1)
        return false;
    FixedResample(source.Rows(), source.m_nWidth, source.m_nHeight, source.m_nBitCount / 8, out.Rows(), w, h,
                  FixedSamples(w, source.m_nWidth, f), FixedSamples(h, source.m_nHeight, f));
    return true;
}

} // namespace

int CImageScale::ResizeImage(CRawImage& image, float f)
{
    if (image.m_nBitCount != 8 && image.m_nBitCount != 24)
        return 0;
    if (f == 1.0f)
        return 1;
    CRawImage out;
    if (!ResizeInto(image, f, out))
        return 0;
    // The resampled block replaces the image's as a copy would, the image keeping its path.
    wchar_t path[CDib::kPathLength];
    std::memcpy(path, image.m_szPath, sizeof(path));
    image = std::move(out);
    std::memcpy(image.m_szPath, path, sizeof(path));
    return 1;
}

int CImageScale::ResizeImage(CRawImage& source, float f, CRawImage& out)
{
    if (f != 1.0f && ResizeInto(source, f, out))
        return 1;
    out = source;
    return f == 1.0f && (source.m_nBitCount == 8 || source.m_nBitCount == 24) ? 1 : 0;
}

int CImageScale::ResizeImageEx(unsigned char** src, int w, int h, int bits, unsigned char** dst, float f)
{
    if (bits != 8 && bits != 24)
        return 0;
    if (f == 1.0f)
        return 1;
    if (src == nullptr || dst == nullptr || w < 1 || h < 1 || !(f > 0.0f))
        return 0;
    double fw = w * static_cast<double>(f), fh = h * static_cast<double>(f);
    if (fw >= 1e9 || fh >= 1e9)
        return 0;
    const int ow = static_cast<int>(fw), oh = static_cast<int>(fh);
    if (ow <= 0 || oh <= 0)
        return 0;
    FixedResample(src, w, h, bits / 8, dst, ow, oh, FixedSamples(ow, w, f), FixedSamples(oh, h, f));
    return 1;
}

namespace {

// Area averaging along one axis: count pixels spaced step ints apart become outCount pixels. Source pixel k
// covers parts [k * outCount, (k + 1) * outCount) of count * outCount equal parts, output pixel n the parts
// [n * count, (n + 1) * count).
void AreaScaleLine(const int* src, int* dst, int count, int outCount, int step)
{
    for (int n = 0; n < outCount; ++n) {
        int64_t from = static_cast<int64_t>(n) * count, to = from + count;
        int64_t sum[3] = {0, 0, 0};
        int last = 0;
        for (int64_t k = from / outCount; k < count && k * outCount < to; ++k) {
            int64_t lo = std::max(from, k * outCount), hi = std::min(to, (k + 1) * outCount);
            uint32_t p = static_cast<uint32_t>(src[static_cast<size_t>(k) * step]);
            for (int c = 0; c < 3; ++c)
                sum[c] += ((p >> (8 * c)) & 0xFF) * (hi - lo);
            last = static_cast<int>(k);
        }
        uint32_t top = static_cast<uint32_t>(src[static_cast<size_t>(last) * step]) & 0xFF000000u;
        uint32_t value = top;
        for (int c = 0; c < 3; ++c)
            value |= static_cast<uint32_t>(sum[c] / count) << (8 * c);
        dst[static_cast<size_t>(n) * step] = static_cast<int>(value);
    }
}

} // namespace

void hscale(int* src, int* dst, int width, int height, float f)
{
    const int out = static_cast<int>(f * width);
    if (src == nullptr || dst == nullptr || width < 1 || height < 1 || out < 1)
        return;
    for (int y = 0; y < height; ++y)
        AreaScaleLine(src + static_cast<size_t>(y) * width, dst + static_cast<size_t>(y) * out, width, out, 1);
}

void vscale(int* src, int* dst, int width, int height, float f)
{
    const int out = static_cast<int>(f * height);
    if (src == nullptr || dst == nullptr || width < 1 || height < 1 || out < 1)
        return;
    for (int x = 0; x < width; ++x)
        AreaScaleLine(src + x, dst + x, height, out, width);
}

int CImageScale::ScaleToSize(CRawImage& image, int width, int height)
{
    if (image.IsEmpty() || image.m_nWidth <= 0 || image.m_nHeight <= 0 || width <= 0 || height <= 0)
        return 0;
    CRawImage out;
    const double sx = (width + 0.5) / image.m_nWidth;
    const double sy = (height + 0.5) / image.m_nHeight;
    if (ImageScale(image, out, sx, sy, 1) != 1 || out.IsEmpty())
        return 0;
    image = std::move(out);
    return 1;
}

int ReSizeImage::SetReSizeParams(int width, int height)
{
    m_nTargetWidth = width;
    m_nTargetHeight = height;
    return 1;
}

int ReSizeImage::Process(CRawImage* image)
{
    if (image == nullptr || image->IsEmpty() || image->m_nWidth <= 0 || image->m_nHeight <= 0)
        return 0;
    m_nLastWidth = image->m_nWidth;
    m_nLastHeight = image->m_nHeight;
    m_nRatio = 0;
    float a = static_cast<float>(m_nTargetWidth) / image->m_nWidth;
    float b = static_cast<float>(m_nTargetHeight) / image->m_nHeight;
    float s = std::max(a, b);
    if (s > 1.4f)
        return ResizeImage(image, s);
    if (s < 0.8f) {
        float t = std::max(1.0f / a, 1.0f / b);
        int k = static_cast<int>(t + 0.5f);
        if (k > 1) {
            image->ReduceImage(image, k);
            m_nRatio = -k;
        }
    }
    return 1;
}

int ReSizeImage::ResizeImage(CRawImage* image, float x)
{
    if (image == nullptr || image->IsEmpty() || image->m_nWidth <= 0 || image->m_nHeight <= 0 || !(x > 0.0f))
        return 0;
    const int ratio = static_cast<int>(x + 0.5f);
    if (ratio <= 1)
        return 1;
    if (image->m_nBitCount != 8 && image->m_nBitCount != 24)
        return 0;
    const int64_t w64 = static_cast<int64_t>(image->m_nWidth) * ratio;
    const int64_t h64 = static_cast<int64_t>(image->m_nHeight) * ratio;
    if (w64 > 1000000000 || h64 > 1000000000)
        return 0;
    const int w = static_cast<int>(w64), h = static_cast<int>(h64);
    CRawImage out;
    if (out.Init(w, h, image->m_nBitCount, CDib::kDefaultResolution) != 1)
        return 0;
    // Index i / ratio, weight of the next pixel ((i / ratio as a double) - index) x 2048.
    auto samples = [ratio](int outLength, int inLength) {
        std::vector<FixedSample> s(static_cast<size_t>(outLength));
        for (int i = 0; i < outLength; ++i) {
            int i0 = i / ratio;
            int wgt = static_cast<int>((static_cast<double>(i) / ratio - i0) * 2048);
            i0 = std::min(i0, inLength - 1);
            s[static_cast<size_t>(i)] = {i0, std::min(i0 + 1, inLength - 1), wgt};
        }
        return s;
    };
    FixedResample(image->Rows(), image->m_nWidth, image->m_nHeight, image->m_nBitCount / 8, out.Rows(), w, h,
                  samples(w, image->m_nWidth), samples(h, image->m_nHeight));
    image->Copy(&out);
    m_nRatio = ratio;
    return 1;
}

int ReSizeImage::SetReSizeRatio(float ratio)
{
    m_nRatio = static_cast<int>(ratio);
    return 1;
}

int ReSizeImage::CalReSizeRatio()
{
    if (m_nLastWidth <= 0 || m_nLastHeight <= 0)
        return 0;
    float a = static_cast<float>(m_nTargetWidth) / m_nLastWidth;
    float b = static_cast<float>(m_nTargetHeight) / m_nLastHeight;
    m_nRatio = static_cast<int>(std::max(a, b));
    return 1;
}
