#include "image/binarize/Sauvola.h"

#include "image/Cpu.h"
#include "image/binarize/BinarizeUtil.h"
#include "image/binarize/SauvolaAvx2.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

void CSauvolaBinary::SetGrayImgBuf(int width, int height, unsigned char** rows)
{
    m_nWidth = width;
    m_nHeight = height;
    m_pGrayRows = rows;
}

void CSauvolaBinary::SetBzImgBuf(int /*width*/, int /*height*/, unsigned char** rows)
{
    m_pBzRows = rows;
}

void CSauvolaBinary::SetParams(int window, double k, double p1, double p2, double q)
{
    m_nWindow = window;
    m_dK = k;
    m_dP1 = p1;
    m_dP2 = p2;
    m_dQ = q;
}

namespace {

// Half-size of the window: the 64-bit products n * sum(g^2) stay exact below (2h + 1) = 3457 and the 32-bit
// background sums below 4104, so a larger window given to SetParams is bounded.
int HalfWindow(int window)
{
    return std::clamp(window / 2, 0, 1700);
}

// Window sums over rows y - h .. y + h and columns x - h .. x + h clipped to the image, from running column sums
// (updated by one entering and one leaving row) and a per-row prefix of them. Column sums stay far below 2^32.
// The prefixes are 64-bit, or 32-bit where every window sum stays below 2^31: the prefixes then wrap, but their
// differences are the exact window sums.
template <class Prefix> class BoxWalker
{
public:
    BoxWalker(int width, int height, int half) : m_w(width), m_h(height), m_half(half)
    {
        m_colA.assign(static_cast<size_t>(width), 0);
        m_colB.assign(static_cast<size_t>(width), 0);
        m_preA.assign(static_cast<size_t>(width) + 1, 0);
        m_preB.assign(static_cast<size_t>(width) + 1, 0);
    }

    // Moves the window to centre row y; add(row, colA, colB, sign) adds (sign 1) or removes (sign -1) a row.
    template <class AddRow> void MoveTo(int y, AddRow add)
    {
        if (y == 0) {
            for (int i = 0; i <= std::min(m_half, m_h - 1); ++i)
                add(i, m_colA.data(), m_colB.data(), 1);
        } else {
            if (y + m_half < m_h)
                add(y + m_half, m_colA.data(), m_colB.data(), 1);
            if (y - m_half - 1 >= 0)
                add(y - m_half - 1, m_colA.data(), m_colB.data(), -1);
        }
        m_rows = std::min(y + m_half, m_h - 1) - std::max(y - m_half, 0) + 1;
        // Running sums kept in registers: a store-to-load chain through the arrays would cost a few cycles per
        // column.
        const uint32_t* colA = m_colA.data();
        const uint32_t* colB = m_colB.data();
        Prefix* preA = m_preA.data();
        Prefix* preB = m_preB.data();
        int x = 0;
#if IDCARD_AVX2_KERNELS
        if constexpr (sizeof(Prefix) == sizeof(uint32_t))
            if (imagecpu::UseAvx2())
                x = avx2::PrefixPair(colA, colB, m_w, reinterpret_cast<uint32_t*>(preA),
                                     reinterpret_cast<uint32_t*>(preB));
#endif
        Prefix ra = preA[x], rb = preB[x];
        for (; x < m_w; ++x) {
            ra += colA[x];
            rb += colB[x];
            preA[x + 1] = ra;
            preB[x + 1] = rb;
        }
    }
    int Rows() const
    {
        return m_rows;
    }
    int X0(int x) const
    {
        return std::max(x - m_half, 0);
    }
    int X1(int x) const
    {
        return std::min(x + m_half, m_w - 1);
    }
    Prefix A(int x0, int x1) const
    {
        return m_preA[static_cast<size_t>(x1) + 1] - m_preA[static_cast<size_t>(x0)];
    }
    Prefix B(int x0, int x1) const
    {
        return m_preB[static_cast<size_t>(x1) + 1] - m_preB[static_cast<size_t>(x0)];
    }
    const Prefix* PrefixA() const
    {
        return m_preA.data();
    }
    const Prefix* PrefixB() const
    {
        return m_preB.data();
    }

private:
    int m_w, m_h, m_half;
    int m_rows = 0;
    std::vector<uint32_t> m_colA, m_colB;
    std::vector<Prefix> m_preA, m_preB;
};

// Windows up to this half-size keep every sum of the two passes below 2^31 ((2h + 1)^2 * 255^2 < 2^31) and the
// background sum plus count below 2^24, where a float quotient truncates to the integer one.
constexpr int kNarrowHalf = 90;

} // namespace

namespace {

// The first pass with prefixes of type Prefix (see BoxWalker); roots is the integer root table or empty.
template <class Prefix>
void ThresholdRows(unsigned char** grey, int w, int h, int half, float k, const std::vector<float>& roots,
                   unsigned char* background)
{
    const bool useTable = !roots.empty();
    BoxWalker<Prefix> box(w, h, half);
    auto addRow = [&](int row, uint32_t* colA, uint32_t* colB, int sign) {
        const unsigned char* p = grey[row];
        if (sign > 0) {
            for (int x = 0; x < w; ++x) {
                colA[x] += p[x];
                colB[x] += static_cast<uint32_t>(p[x]) * p[x];
            }
        } else {
            for (int x = 0; x < w; ++x) {
                colA[x] -= p[x];
                colB[x] -= static_cast<uint32_t>(p[x]) * p[x];
            }
        }
    };
    // Per column: the reciprocals of the window's pixel count n and of n (n - 1), recomputed when the number of
    // window rows changes (only near the top and bottom).
    std::vector<float> invN(static_cast<size_t>(w));
    std::vector<double> invVar(static_cast<size_t>(w));
    std::vector<int> x0s(static_cast<size_t>(w)), x1s(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x) {
        x0s[static_cast<size_t>(x)] = box.X0(x);
        x1s[static_cast<size_t>(x)] = box.X1(x);
    }
    // Columns half .. w - half - 1 have their whole window row inside the image.
    const int inner0 = half;
#if IDCARD_AVX2_KERNELS
    const int inner1 = std::max(half, w - half);
    const bool wide = sizeof(Prefix) == sizeof(uint32_t) && imagecpu::UseAvx2();
#endif
    auto scalar = [&](int from, int to, int rows, const unsigned char* p, unsigned char* flag) {
        for (int x = from; x < to; ++x) {
            const int x0 = x0s[static_cast<size_t>(x)], x1 = x1s[static_cast<size_t>(x)];
            const int64_t n = static_cast<int64_t>(rows) * (x1 - x0 + 1);
            const int64_t s = static_cast<int64_t>(box.A(x0, x1));
            const int64_t q = static_cast<int64_t>(box.B(x0, x1));
            const float mean = static_cast<float>(s) * invN[static_cast<size_t>(x)];
            const float variance =
                static_cast<float>(static_cast<double>(n * q - s * s) * invVar[static_cast<size_t>(x)]);
            float dev;
            if (useTable && variance < 16384.0f)
                dev = roots[static_cast<size_t>(static_cast<int>(variance))];
            else
                dev = std::sqrt(variance);
            const float t = mean * ((dev / 128.0f - 1.0f) * k + 1.0f);
            flag[x] = t <= static_cast<float>(p[x]) ? 1 : 0;
        }
    };
    int preparedRows = -1;
    for (int y = 0; y < h; ++y) {
        box.MoveTo(y, addRow);
        const int rows = box.Rows();
        if (rows != preparedRows) {
            for (int x = 0; x < w; ++x) {
                const int64_t n =
                    static_cast<int64_t>(rows) * (x1s[static_cast<size_t>(x)] - x0s[static_cast<size_t>(x)] + 1);
                invN[static_cast<size_t>(x)] = 1.0f / static_cast<float>(n);
                invVar[static_cast<size_t>(x)] =
                    1.0 / (static_cast<double>(n) * static_cast<double>(n < 2 ? 1 : n - 1));
            }
            preparedRows = rows;
        }
        const unsigned char* p = grey[y];
        unsigned char* flag = background + static_cast<size_t>(y) * static_cast<size_t>(w);
        int x = inner0;
#if IDCARD_AVX2_KERNELS
        if (wide && inner1 > inner0) {
            const avx2::ThresholdRow c{static_cast<double>(static_cast<int64_t>(rows) * (2 * half + 1)),
                                       invN[static_cast<size_t>(inner0)], invVar[static_cast<size_t>(inner0)], k,
                                       useTable ? 16384.0f : -1.0f};
            x = avx2::ThresholdSpan(reinterpret_cast<const uint32_t*>(box.PrefixA()),
                                    reinterpret_cast<const uint32_t*>(box.PrefixB()), half, inner0, inner1, c, p, flag);
        }
#endif
        scalar(0, std::min(inner0, w), rows, p, flag);
        scalar(x, w, rows, p, flag);
    }
}

} // namespace

namespace {

// The integer roots of 0 .. 16383 as floats, made once.
const std::vector<float>& IntegerRoots()
{
    static const std::vector<float> roots = [] {
        std::vector<float> r(16384);
        for (int i = 0; i < 16384; ++i) {
            int s = static_cast<int>(std::sqrt(static_cast<double>(i)));
            // The floating root may round across an integer.
            while (s * s > i)
                --s;
            while ((s + 1) * (s + 1) <= i)
                ++s;
            r[static_cast<size_t>(i)] = static_cast<float>(s);
        }
        return r;
    }();
    return roots;
}

} // namespace

// Sauvola threshold over a (2h + 1)^2 window clipped to the image: T = mean * (1 + k * (s / 128 - 1)), s the
// sample deviation. The variance numerator n * sum(g^2) - sum(g)^2 is exact in 64 bits. On images taller than
// 300 rows a variance below 16384 takes the integer root of its integer part from a table.
void CSauvolaBinary::SauvolaPass(std::vector<unsigned char>& background) const
{
    const int w = m_nWidth, h = m_nHeight;
    if (w <= 0 || h <= 0 || m_pGrayRows == nullptr) {
        background.assign(static_cast<size_t>(std::max(w, 0)) * static_cast<size_t>(std::max(h, 0)), 0);
        return;
    }
    // Every byte is written below.
    background.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    const int half = HalfWindow(m_nWindow);
    static const std::vector<float> kNoRoots;
    const std::vector<float>& roots = h > 300 ? IntegerRoots() : kNoRoots;
    const float k = static_cast<float>(m_dK);
    if (half <= kNarrowHalf)
        ThresholdRows<uint32_t>(m_pGrayRows, w, h, half, k, roots, background.data());
    else
        ThresholdRows<uint64_t>(m_pGrayRows, w, h, half, k, roots, background.data());
}

namespace {

// The background surface of Binarize with prefixes of type Prefix (see BoxWalker), and the sums of the candidates'
// depths below it, of the background pixels and of their grey levels.
template <class Prefix>
void SurfaceRows(unsigned char** grey, const unsigned char* flags, int w, int h, int half, unsigned char* surface,
                 int64_t& depth, int64_t& nb, int64_t& sb)
{
    BoxWalker<Prefix> box(w, h, half);
    auto addRow = [&](int row, uint32_t* colA, uint32_t* colB, int sign) {
        const unsigned char* p = grey[row];
        const unsigned char* f = flags + static_cast<size_t>(row) * static_cast<size_t>(w);
        if (sign > 0) {
            for (int x = 0; x < w; ++x) {
                colA[x] += f[x];
                colB[x] += static_cast<uint32_t>(f[x]) * p[x];
            }
        } else {
            for (int x = 0; x < w; ++x) {
                colA[x] -= f[x];
                colB[x] -= static_cast<uint32_t>(f[x]) * p[x];
            }
        }
    };
    // Columns half .. w - half - 1 have their whole window row inside the image.
    const int inner0 = half;
#if IDCARD_AVX2_KERNELS
    const int inner1 = std::max(half, w - half);
    const bool wide = sizeof(Prefix) == sizeof(uint32_t) && imagecpu::UseAvx2();
#endif
    for (int y = 0; y < h; ++y) {
        box.MoveTo(y, addRow);
        const unsigned char* p = grey[y];
        const unsigned char* f = flags + static_cast<size_t>(y) * static_cast<size_t>(w);
        unsigned char* b = surface + static_cast<size_t>(y) * static_cast<size_t>(w);
        auto scalar = [&](int from, int to) {
            for (int x = from; x < to; ++x) {
                const int x0 = box.X0(x), x1 = box.X1(x);
                // Both fit 32 bits: a window holds at most (2h + 1)^2 pixels of at most 255.
                const uint32_t count = static_cast<uint32_t>(box.A(x0, x1));
                const uint32_t bgSum = static_cast<uint32_t>(box.B(x0, x1));
                const int g = p[x];
                if (f[x] != 0) {
                    b[x] = static_cast<unsigned char>(g);
                    ++nb;
                    sb += g;
                } else {
                    // A candidate's window holds its own pixel, which is not background, so count < window size;
                    // count 0 gives B = 0.
                    const unsigned char value = count > 0 ? static_cast<unsigned char>(bgSum / count) : 0;
                    b[x] = value;
                    depth += static_cast<int64_t>(value) - g;
                }
            }
        };
        int x = inner0;
#if IDCARD_AVX2_KERNELS
        if (wide && inner1 > inner0)
            x = avx2::SurfaceSpan(reinterpret_cast<const uint32_t*>(box.PrefixA()),
                                  reinterpret_cast<const uint32_t*>(box.PrefixB()), half, inner0, inner1, p, f, b,
                                  depth, nb, sb);
#endif
        scalar(0, std::min(inner0, w));
        scalar(x, w);
    }
}

} // namespace

// The background surface B is the grey level at background pixels and the mean background grey level of the
// window at text candidates (0 where the window holds no background). A pixel is black when it lies more than
// d(B) below the surface, d rising with B from p2 to 1 times q * the mean depth of the candidates.
int CSauvolaBinary::Binarize()
{
    const int w = m_nWidth, h = m_nHeight;
    if (w <= 0 || h <= 0)
        return 0;
    if (m_pGrayRows == nullptr || m_pBzRows == nullptr)
        return 1;
    std::vector<unsigned char> flags;
    SauvolaPass(flags);

    const int half = HalfWindow(m_nWindow);
    std::vector<unsigned char> surface(static_cast<size_t>(w) * static_cast<size_t>(h));
    int64_t depth = 0, nb = 0, sb = 0;
    if (half <= kNarrowHalf)
        SurfaceRows<uint32_t>(m_pGrayRows, flags.data(), w, h, half, surface.data(), depth, nb, sb);
    else
        SurfaceRows<uint64_t>(m_pGrayRows, flags.data(), w, h, half, surface.data(), depth, nb, sb);

    const int64_t n = static_cast<int64_t>(w) * h;
    const double delta = static_cast<double>(depth) / static_cast<double>(n - nb == 0 ? 1 : n - nb);
    double bgMean = static_cast<double>(sb) / static_cast<double>(nb == 0 ? 1 : nb);
    if (bgMean < 0.00000001)
        bgMean = 1.0;
    int d[256];
    const float scale = static_cast<float>(m_dQ * delta);
    for (int v = 0; v < 255; ++v) {
        const float e1 = static_cast<float>(-4.0 * v / (bgMean * (1.0 - m_dP1)));
        const float e2 = static_cast<float>(2.0 * (1.0 + m_dP1) / (1.0 - m_dP1));
        const float shape = static_cast<float>((1.0 - m_dP2) / (1.0 + std::exp(static_cast<double>(e1 + e2))) + m_dP2);
        d[v] = static_cast<int>(std::floor(scale * shape));
    }
    d[255] = 0;

    [[maybe_unused]] const bool vector = imagecpu::UseAvx2();
    for (int y = 0; y < h; ++y) {
        const unsigned char* p = m_pGrayRows[y];
        const unsigned char* b = surface.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
        unsigned char* out = m_pBzRows[y];
        int x = 0;
#if IDCARD_AVX2_KERNELS
        if (vector)
            x = avx2::PackAboveSurface(b, p, d, w, out);
#endif
        for (; x + 8 <= w; x += 8) {
            unsigned bits = 0;
            for (int i = 0; i < 8; ++i)
                bits = (bits << 1) | (static_cast<int>(b[x + i]) - p[x + i] > d[b[x + i]] ? 1u : 0u);
            out[x >> 3] = static_cast<unsigned char>(bits);
        }
        for (; x < w; ++x) {
            if (static_cast<int>(b[x]) - p[x] > d[b[x]])
                binarize::SetBlack(out, x);
            else
                binarize::SetWhite(out, x);
        }
    }
    return 1;
}
