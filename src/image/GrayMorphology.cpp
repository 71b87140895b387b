// Separable grey morphology: the minimum (or maximum) over the square is the one over the columns of the window
// taken along the rows. Replicating the edge pixel is done by repeating the edge rows and padding each row.
// Radii up to 16 go through one pass over the image: the column windows of eight output rows at a time (rows shared
// by the eight are combined once) go into padded rows that stay in the cache, and the horizontal window of each
// padded row gives the output row; windows up to 11 samples take every sample, longer ones combine at most eight
// overlapping windows of a few samples each. Larger radii build the window by doubling: a window over 2^k samples
// is two overlapping ones over 2^(k - 1), and the window of W = 2r + 1 samples is two overlapping windows of the
// largest power of two K <= W, so each pass costs log2(W) + 1 operations per pixel whatever the radius; rows are
// processed along each row of a padded copy, columns through one cyclic buffer of W rows per doubling level. Where
// the processor has AVX2 the row loops of the one-pass route take 32 pixels at a time (GrayMorphologyAvx2.cpp).
#include "image/GrayMorphology.h"
#include "image/Cpu.h"
#include "image/GrayMorphologyAvx2.h"
#include "image/TargetImage.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

struct MinOp
{
    static constexpr bool kMaximum = false;
    static unsigned char Apply(unsigned char a, unsigned char b) { return a < b ? a : b; }
};
struct MaxOp
{
    static constexpr bool kMaximum = true;
    static unsigned char Apply(unsigned char a, unsigned char b) { return a > b ? a : b; }
};

// out[x] = op(a[x], b[x]) for x < count.
template <typename Op>
IDCARD_VECTOR_CLONES void Combine(const unsigned char* a, const unsigned char* b, unsigned char* out, size_t count)
{
    for (size_t x = 0; x < count; ++x)
        out[x] = Op::Apply(a[x], b[x]);
}

int LargestPowerOfTwo(int w)
{
    int k = 1;
    while (k * 2 <= w)
        k *= 2;
    return k;
}

template <typename Op> class Morpher
{
public:
    Morpher(int width, int r) : m_width(static_cast<size_t>(width)), m_r(std::min(r, width))
    {
        const size_t padded = m_width + 2 * static_cast<size_t>(m_r);
        m_padded.resize(padded);
        m_a.resize(padded);
        m_b.resize(padded);
    }

    // The horizontal pass of one source row into out.
    void Row(const unsigned char* in, unsigned char* out)
    {
        const int window = 2 * m_r + 1;
        if (m_r == 0) {
            std::memcpy(out, in, m_width);
            return;
        }
        const size_t length = m_padded.size();
        std::memset(m_padded.data(), in[0], static_cast<size_t>(m_r));
        std::memcpy(m_padded.data() + m_r, in, m_width);
        std::memset(m_padded.data() + m_r + m_width, in[m_width - 1], static_cast<size_t>(m_r));
        const unsigned char* cur = m_padded.data();
        unsigned char* next = m_a.data();
        size_t span = 1;
        while (static_cast<int>(span * 2) <= window) {
            // cur holds windows of span samples, valid for x <= length - span.
            Combine<Op>(cur, cur + span, next, length - 2 * span + 1);
            cur = next;
            next = next == m_a.data() ? m_b.data() : m_a.data();
            span *= 2;
        }
        Combine<Op>(cur, cur + (window - static_cast<int>(span)), out, m_width);
    }

private:
    size_t m_width;
    int m_r;
    std::vector<unsigned char> m_padded, m_a, m_b;
};

// out[x] = op over in[x .. x + N - 1] for x < count.
template <typename Op, int N>
IDCARD_VECTOR_CLONES void WindowPlain(const unsigned char* in, unsigned char* __restrict out, size_t count)
{
    for (size_t x = 0; x < count; ++x) {
        unsigned char v = in[x];
        for (int k = 1; k < N; ++k)
            v = Op::Apply(v, in[x + static_cast<size_t>(k)]);
        out[x] = v;
    }
}

// The column windows of group neighbouring output rows, row by row: out[j][x] = op over rows[j .. j + window - 1][x]
// for j < group <= window. The window rows common to all (group - 1 .. window - 1) are combined once; each output
// then adds the rows above them going up and the rows below them going down, the latter gathered in scratch.
template <typename Op>
void ColumnsPlain(const unsigned char* const* rows, int group, int window, unsigned char* const* out,
                  unsigned char* scratch, size_t count)
{
    unsigned char* core = out[group - 1];
    if (window > group)
        Combine<Op>(rows[group - 1], rows[group], core, count);
    else
        std::memcpy(core, rows[group - 1], count);
    for (int k = group + 1; k < window; ++k)
        Combine<Op>(core, rows[k], core, count);
    for (int j = group - 2; j >= 0; --j)
        Combine<Op>(out[j + 1], rows[j], out[j], count);
    const unsigned char* below = group > 1 ? rows[window] : nullptr;
    for (int j = 1; j < group; ++j) {
        if (j > 1) {
            Combine<Op>(below, rows[window + j - 1], scratch, count);
            below = scratch;
        }
        Combine<Op>(out[j], below, out[j], count);
    }
}

using morphology::kFusedRadius;
using morphology::kGroup;

// Windows up to this many samples are taken sample by sample; longer ones combine windows of this length or less.
constexpr int kDirectWindow = 11;

// out[x] = op over in[x .. x + n - 1] for x < count, n <= kDirectWindow.
template <typename Op> void DirectWindow(const unsigned char* in, unsigned char* out, size_t count, int n)
{
#if IDCARD_AVX2_KERNELS
    if (n > 1 && count >= 32 && imagecpu::UseAvx2())
        return avx2::MorphWindow(Op::kMaximum, in, out, count, n);
#endif
    switch (n) {
    case 1:
        std::memcpy(out, in, count);
        return;
    case 2:
        return WindowPlain<Op, 2>(in, out, count);
    case 3:
        return WindowPlain<Op, 3>(in, out, count);
    case 4:
        return WindowPlain<Op, 4>(in, out, count);
    case 5:
        return WindowPlain<Op, 5>(in, out, count);
    case 6:
        return WindowPlain<Op, 6>(in, out, count);
    case 7:
        return WindowPlain<Op, 7>(in, out, count);
    case 8:
        return WindowPlain<Op, 8>(in, out, count);
    case 9:
        return WindowPlain<Op, 9>(in, out, count);
    case 10:
        return WindowPlain<Op, 10>(in, out, count);
    default:
        return WindowPlain<Op, 11>(in, out, count);
    }
}

// out[x] = op over in[x .. x + n - 1] for x < count. A longer window is split into at most eight overlapping
// pieces of a samples, whose windows are computed first into scratch (count + n - a bytes).
template <typename Op>
void Window(const unsigned char* in, unsigned char* out, size_t count, int n, unsigned char* scratch)
{
    if (n <= kDirectWindow) {
        DirectWindow<Op>(in, out, count, n);
        return;
    }
    const int a = (n + 7) / 8;
    const int pieces = (n + a - 1) / a;
    size_t offsets[8];
    for (int k = 0; k + 1 < pieces; ++k)
        offsets[k] = static_cast<size_t>(k * a);
    offsets[pieces - 1] = static_cast<size_t>(n - a);
    DirectWindow<Op>(in, scratch, count + static_cast<size_t>(n - a), a);
#if IDCARD_AVX2_KERNELS
    if (count >= 32 && imagecpu::UseAvx2())
        return avx2::MorphPieces(Op::kMaximum, scratch, out, count, offsets, pieces);
#endif
    Combine<Op>(scratch + offsets[0], scratch + offsets[1], out, count);
    for (int k = 2; k < pieces; ++k)
        Combine<Op>(out, scratch + offsets[k], out, count);
}

template <typename Op>
void Columns(const unsigned char* const* rows, int group, int window, unsigned char* const* out, unsigned char* scratch,
             size_t count, [[maybe_unused]] size_t ahead)
{
#if IDCARD_AVX2_KERNELS
    if (count >= 32 && imagecpu::UseAvx2())
        return avx2::MorphColumns(Op::kMaximum, rows, group, window, out, count, ahead);
#endif
    ColumnsPlain<Op>(rows, group, window, out, scratch, count);
}

// Columns first, kGroup output rows at a time: their column windows go straight into padded rows that stay in the
// cache, whose horizontal windows then give the output rows. A window wider or taller than the image sees the whole
// row or column, so the radii are clamped to the image.
template <typename Op> void MorphFused(const unsigned char* src, unsigned char* dst, int width, int height, int r)
{
    const size_t w = static_cast<size_t>(width);
    const int rx = std::min(r, width - 1);
    const int ry = std::min(r, height - 1);
    const int window = 2 * ry + 1;
    const int group = std::min(kGroup, window);
    const size_t padded = w + 2 * static_cast<size_t>(rx);
    std::vector<unsigned char> buffers(padded * static_cast<size_t>(group)), scratch(padded);
    std::vector<const unsigned char*> rows(static_cast<size_t>(group + window - 1));
    unsigned char* out[kGroup];
    for (int y = 0; y < height; y += group) {
        const int count = std::min(group, height - y);
        for (int k = 0; k < count + window - 1; ++k)
            rows[static_cast<size_t>(k)] = src + w * static_cast<size_t>(std::min(std::max(y - ry + k, 0), height - 1));
        for (int j = 0; j < count; ++j)
            out[j] = buffers.data() + padded * static_cast<size_t>(j) + rx;
        // The rows first read two groups on, when those are inside the image.
        const size_t ahead = y + 3 * group + ry <= height ? 2 * w * static_cast<size_t>(group) : 0;
        Columns<Op>(rows.data(), count, window, out, scratch.data(), w, ahead);
        for (int j = 0; j < count; ++j) {
            std::memset(out[j] - rx, out[j][0], static_cast<size_t>(rx));
            std::memset(out[j] + w, out[j][w - 1], static_cast<size_t>(rx));
            Window<Op>(out[j] - rx, dst + w * static_cast<size_t>(y + j), w, 2 * rx + 1, scratch.data());
        }
    }
}

template <typename Op> void Morph(const unsigned char* src, unsigned char* dst, int width, int height, int r)
{
    if (src == nullptr || dst == nullptr || width <= 0 || height <= 0)
        return;
    const size_t w = static_cast<size_t>(width);
    if (r <= 0) {
        std::memcpy(dst, src, w * static_cast<size_t>(height));
        return;
    }
    if (r <= kFusedRadius) {
        MorphFused<Op>(src, dst, width, height, r);
        return;
    }
    Morpher<Op> rows(width, r);
    // A window taller than the image sees the whole column.
    const int ry = std::min(r, height);
    const int window = 2 * ry + 1;
    const int top = LargestPowerOfTwo(window);
    int levels = 0;
    while ((1 << levels) < top)
        ++levels;
    // ring[l] holds rows of windows of 2^l rows, indexed by virtual row v (source row v - ry, clamped).
    std::vector<std::vector<unsigned char>> ring(static_cast<size_t>(levels) + 1,
                                                 std::vector<unsigned char>(w * static_cast<size_t>(window)));
    auto slot = [&](int level, int v) { return ring[static_cast<size_t>(level)].data() + w * (v % window); };

    const int virtualRows = height + 2 * ry;
    for (int v = 0; v < virtualRows; ++v) {
        const int source = std::min(std::max(v - ry, 0), height - 1);
        rows.Row(src + w * static_cast<size_t>(source), slot(0, v));
        for (int level = 1; level <= levels; ++level) {
            const int half = 1 << (level - 1);
            const int i = v - ((1 << level) - 1);
            if (i >= 0)
                Combine<Op>(slot(level - 1, i), slot(level - 1, i + half), slot(level, i), w);
        }
        const int y = v - (window - 1);
        if (y >= 0)
            Combine<Op>(slot(levels, y), slot(levels, y + window - top), dst + w * static_cast<size_t>(y), w);
    }
}

} // namespace

void Erode_Grayscale(const unsigned char* src, unsigned char* dst, int width, int height, int r)
{
    Morph<MinOp>(src, dst, width, height, r);
}

void Dilat_Grayscale(const unsigned char* src, unsigned char*& dst, int width, int height, int r)
{
    Morph<MaxOp>(src, dst, width, height, r);
}
