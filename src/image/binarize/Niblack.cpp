#include "image/binarize/Niblack.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

void CNiblackBase::SetGrayImgBuf(int width, int height, unsigned char** rows)
{
    m_nWidth = width;
    m_nHeight = height;
    m_copy.Assign(width, height, rows);
}

void CNiblackBase::SetBzImgBuf(int /*width*/, int /*height*/, unsigned char** rows)
{
    m_pBzRows = rows;
}

void CNiblackBase::FreeBuff()
{
    m_copy.Free();
}

int CNiblackBase::SetThreshold()
{
    if (m_copy.Empty() || m_pBzRows == nullptr)
        return 0;
    m_nClamp = static_cast<unsigned char>(binarize::ClampBrightBackground(m_copy.Rows(), m_nWidth, m_nHeight));
    return 1;
}

namespace {

// Inclusive-exclusive integral image: I(y, x) is the sum over rows 0 .. y - 1 and columns 0 .. x - 1. The sums are
// 64-bit: a large page overflows 32 bits already in the grey sums.
struct Integral
{
    int w = 0;
    std::vector<int64_t> v;
    int64_t At(int y, int x) const
    {
        return v[static_cast<size_t>(y) * static_cast<size_t>(w + 1) + static_cast<size_t>(x)];
    }
    // Sum over rows y0 .. y1 and columns x0 .. x1, all inclusive.
    int64_t Box(int y0, int x0, int y1, int x1) const
    {
        return At(y1 + 1, x1 + 1) - At(y0, x1 + 1) - At(y1 + 1, x0) + At(y0, x0);
    }
};

// Niblack threshold of a window: the mean less k times the deviation, as an 8-bit difference.
inline unsigned char NiblackThreshold(int64_t sum, int64_t squares, int64_t area, float k)
{
    const int64_t m = sum / area;
    const double var =
        std::fabs(static_cast<double>(squares) * 256.0 / static_cast<double>(area) - static_cast<double>(m * m));
    const int dev = static_cast<int>(std::floor(k * std::sqrt(var)));
    return static_cast<unsigned char>(m - dev);
}

} // namespace

// Niblack over (2r + 1)^2 windows (r = 7 on pages wider than 16 pixels) from integral images of the grey level
// and of its square / 256; the last row and column are left out and stay white. Pixels closer to the border than
// r + 1 take the threshold of the nearest window centre. Every threshold is capped by the clamp byte.
int CNiblackBinary::Binarize()
{
    const int w = m_nWidth, h = m_nHeight;
    unsigned char** src = m_copy.Rows();
    if (src == nullptr || m_pBzRows == nullptr || w <= 0 || h <= 0)
        return 1;
    if (w < 8 || h < 8) {
        for (int y = 0; y < h; ++y)
            binarize::PackBelow(src[y], w, 128, m_pBzRows[y]);
        return 1;
    }
    const int wp = w - 1, hp = h - 1;
    int r = wp > 15 ? 7 : wp / 2 - 1;
    if (hp < 2 * (r + 1))
        r = hp / 2 - 1;

    Integral sum, sq;
    sum.w = sq.w = wp;
    const size_t cells = static_cast<size_t>(wp + 1) * static_cast<size_t>(hp + 1);
    sum.v.assign(cells, 0);
    sq.v.assign(cells, 0);
    for (int y = 0; y < hp; ++y) {
        const unsigned char* p = src[y];
        int64_t rs = 0, rq = 0;
        const size_t above = static_cast<size_t>(y) * static_cast<size_t>(wp + 1);
        const size_t here = above + static_cast<size_t>(wp + 1);
        for (int x = 0; x < wp; ++x) {
            rs += p[x];
            rq += (p[x] * p[x]) / 256;
            sum.v[here + static_cast<size_t>(x) + 1] = sum.v[above + static_cast<size_t>(x) + 1] + rs;
            sq.v[here + static_cast<size_t>(x) + 1] = sq.v[above + static_cast<size_t>(x) + 1] + rq;
        }
    }

    const unsigned char clamp = m_nClamp;
    if (r < 3 || static_cast<int64_t>(wp) * hp < 500) {
        const int64_t total = sum.At(hp, wp);
        const int64_t squares = sq.At(hp, wp);
        const int64_t m = static_cast<unsigned char>((total / h) / w);
        const double var = std::fabs(static_cast<double>(squares) * 256.0 / h / w - static_cast<double>(m * m));
        unsigned char t = static_cast<unsigned char>(m - static_cast<int64_t>(std::floor(m_fK * std::sqrt(var))));
        if (wp <= 1 || hp <= 1)
            t = 128;
        const int threshold = std::min(t, clamp);
        for (int y = 0; y < hp; ++y)
            binarize::OrBelow(src[y], wp, threshold, m_pBzRows[y]);
        return 1;
    }

    // Effective thresholds of every window centre.
    const int cy0 = r + 1, cy1 = hp - r - 1, cx0 = r + 1, cx1 = wp - r - 1;
    const int cw = cx1 - cx0 + 1, ch = cy1 - cy0 + 1;
    const int64_t area = static_cast<int64_t>(2 * r + 1) * (2 * r + 1);
    std::vector<unsigned char> thr(static_cast<size_t>(cw) * static_cast<size_t>(ch));
    for (int y = cy0; y <= cy1; ++y) {
        unsigned char* t = thr.data() + static_cast<size_t>(y - cy0) * static_cast<size_t>(cw);
        for (int x = cx0; x <= cx1; ++x) {
            const int64_t s = sum.Box(y - r, x - r, y + r, x + r);
            const int64_t q = sq.Box(y - r, x - r, y + r, x + r);
            t[x - cx0] = std::min(NiblackThreshold(s, q, area, m_fK), clamp);
        }
    }
    auto at = [&](int y, int x) {
        return thr[static_cast<size_t>(y - cy0) * static_cast<size_t>(cw) + static_cast<size_t>(x - cx0)];
    };

    // Pixels closer to the border than r + 1 take the threshold of the nearest centre, at the bottom as at the
    // top: the bottom strip is the r rows below the last centre row, so no pixel is tested against a window
    // other than its nearest one.
    for (int y = 0; y < hp; ++y) {
        const unsigned char* p = src[y];
        unsigned char* out = m_pBzRows[y];
        const int ny = std::clamp(y, cy0, cy1);
        for (int x = 0; x < wp; ++x)
            if (p[x] < at(ny, std::clamp(x, cx0, cx1)))
                binarize::SetBlack(out, x);
    }
    return 1;
}

namespace {

// Reflects an index into 0 .. n - 1: -1 - i reads i and n + i reads n - 1 - i (repeated for far offsets).
inline int Mirror(int i, int n)
{
    if (n == 1)
        return 0;
    const int period = 2 * n;
    i %= period;
    if (i < 0)
        i += period;
    return i < n ? i : period - 1 - i;
}

// The grey image extended by pad mirrored rows and columns on every side, with its 64-bit integral image.
struct MirroredIntegral
{
    int pad = 0, w = 0, h = 0;
    std::vector<unsigned char> img;
    std::vector<int64_t> sum;
    int64_t At(int y, int x) const
    {
        return sum[static_cast<size_t>(y) * static_cast<size_t>(w + 1) + static_cast<size_t>(x)];
    }
    // Sum over image rows y0 .. y1 and columns x0 .. x1 (inclusive; may lie up to pad outside the image).
    int64_t Box(int y0, int x0, int y1, int x1) const
    {
        y0 += pad, y1 += pad + 1, x0 += pad, x1 += pad + 1;
        return At(y1, x1) - At(y0, x1) - At(y1, x0) + At(y0, x0);
    }
    unsigned char Pixel(int y, int x) const
    {
        return img[static_cast<size_t>(y + pad) * static_cast<size_t>(w) + static_cast<size_t>(x + pad)];
    }
    bool Build(unsigned char** rows, int width, int height, int border)
    {
        try {
            pad = border;
            w = width + 2 * pad;
            h = height + 2 * pad;
            img.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
            sum.assign(static_cast<size_t>(w + 1) * static_cast<size_t>(h + 1), 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        std::vector<int> cols(static_cast<size_t>(w));
        for (int x = 0; x < w; ++x)
            cols[static_cast<size_t>(x)] = Mirror(x - pad, width);
        for (int y = 0; y < h; ++y) {
            const unsigned char* p = rows[Mirror(y - pad, height)];
            unsigned char* d = img.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
            for (int x = 0; x < w; ++x)
                d[x] = p[cols[static_cast<size_t>(x)]];
            int64_t rs = 0;
            const size_t above = static_cast<size_t>(y) * static_cast<size_t>(w + 1);
            const size_t here = above + static_cast<size_t>(w + 1);
            for (int x = 0; x < w; ++x) {
                rs += d[x];
                sum[here + static_cast<size_t>(x) + 1] = sum[above + static_cast<size_t>(x) + 1] + rs;
            }
        }
        return true;
    }
};

// The global fallback: every pixel below the mean grey level becomes black.
void GlobalMean(unsigned char** src, unsigned char** out, int w, int h)
{
    int64_t total = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            total += src[y][x];
    const int mean = static_cast<int>(total / (static_cast<int64_t>(w) * h));
    for (int y = 0; y < h; ++y)
        binarize::OrBelow(src[y], w, mean, out[y]);
}

// Narrow and low limits shared by both two-window methods.
void FitWindows(int w, int h, int& R, int& r)
{
    if (w < 2 * (R + 1))
        R = w / 2 - 1;
    if (h < 2 * (R + 1)) {
        R = h / 2 - 1;
        if (R < r)
            r = R / 2;
    }
}

} // namespace

// Large window (2R - 1)^2 and small window (2r)^2, both over mirrored borders; black where the pixel is not
// brighter than the large mean less 5 nor than the small mean plus 4.
int CNiblackBinaryLab::Binarize()
{
    const int w = m_nWidth, h = m_nHeight;
    unsigned char** src = m_copy.Rows();
    if (w <= 0 || h <= 0 || src == nullptr || m_pBzRows == nullptr)
        return 2;
    int R = static_cast<int>(std::floor(h / 2.7 + 0.5));
    int r = R > 10 ? (R + 1) / 3 - 2 : 2;
    FitWindows(w, h, R, r);
    if (R < r)
        return 2;
    if (R < 5 || static_cast<int64_t>(w) * h < 500) {
        GlobalMean(src, m_pBzRows, w, h);
        return 0;
    }
    MirroredIntegral mi;
    if (!mi.Build(src, w, h, std::max(R, r + 1)))
        return 3;
    const uint64_t large = static_cast<uint64_t>(2 * R - 1) * static_cast<uint64_t>(2 * R - 1);
    const uint64_t small = static_cast<uint64_t>(4) * static_cast<uint64_t>(r) * static_cast<uint64_t>(r);
    for (int y = 0; y < h; ++y) {
        const unsigned char* p = src[y];
        unsigned char* out = m_pBzRows[y];
        for (int x = 0; x < w; ++x) {
            const uint64_t bigSum = static_cast<uint64_t>(mi.Box(y - R + 1, x - R + 1, y + R - 1, x + R - 1));
            const uint64_t smallSum = static_cast<uint64_t>(mi.Box(y - r + 1, x - r + 1, y + r, x + r));
            const int M = static_cast<int>(bigSum / large);
            const int m = static_cast<int>(smallSum / small);
            const unsigned char limit = static_cast<unsigned char>(M - 5);
            if (p[x] <= limit && p[x] <= m + 4)
                binarize::SetBlack(out, x);
        }
    }
    return 0;
}

// As the Lab form with sizes scaled to the page (R = 20 and r = 8 per 1200 pixels of the longer side) and a
// stricter test that also asks the 3 x 3 neighbourhood to be dark.
int CNiblackBinaryLayout::Binarize()
{
    const int w = m_nWidth, h = m_nHeight;
    unsigned char** src = m_copy.Rows();
    if (w <= 0 || h <= 0 || src == nullptr || m_pBzRows == nullptr)
        return 2;
    int R, r;
    if (h > 39) {
        const float x = static_cast<float>(std::max(w, h) / 1200.0);
        R = static_cast<int>(std::floor(20 * x));
        r = static_cast<int>(std::floor(8 * x));
        if (R % 2 != 0)
            --R;
        if (r % 2 != 0)
            --r;
    } else {
        R = h / 2;
        r = R / 3;
    }
    FitWindows(w, h, R, r);
    if (R <= 4 || static_cast<int64_t>(w) * h < 500) {
        GlobalMean(src, m_pBzRows, w, h);
        return 0;
    }
    // A small window wider than the large one does not fit the method's row ring; it is bounded by the large
    // half-size, and it needs at least one pixel.
    r = std::clamp(r, 1, R);
    MirroredIntegral mi;
    if (!mi.Build(src, w, h, std::max(R, r + 1)))
        return 3;
    const uint64_t large = static_cast<uint64_t>(2 * R - 1) * static_cast<uint64_t>(2 * R - 1);
    const uint64_t small = static_cast<uint64_t>(4) * static_cast<uint64_t>(r) * static_cast<uint64_t>(r);
    for (int y = 0; y < h; ++y) {
        const unsigned char* p = src[y];
        unsigned char* out = m_pBzRows[y];
        for (int x = 0; x < w; ++x) {
            const uint64_t bigSum = static_cast<uint64_t>(mi.Box(y - R + 1, x - R + 1, y + R - 1, x + R - 1));
            const uint64_t smallSum = static_cast<uint64_t>(mi.Box(y - r + 1, x - r + 1, y + r, x + r));
            const int M = static_cast<int>(bigSum / large);
            const int m = static_cast<int>(smallSum / small);
            const unsigned char limit = static_cast<unsigned char>(M - 10);
            const int g = p[x];
            if (g < limit && g < m - 6) {
                const int64_t n9 = mi.Box(y - 1, x - 1, y + 1, x + 1);
                if ((n9 + 3 * g) / 12 < m - 6)
                    binarize::SetBlack(out, x);
            }
        }
    }
    return 0;
}
