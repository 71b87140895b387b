// Separable grey morphology with the window built by doubling: a minimum (or maximum) over 2^k samples is two
// overlapping ones over 2^(k - 1), and the window of W = 2r + 1 samples is two overlapping windows of the largest
// power of two K <= W, so each pass costs log2(W) + 1 operations per pixel whatever the radius. Rows are processed
// along each row of a padded copy; columns through one cyclic buffer of W rows per doubling level. Replicating the
// edge pixel is done by padding rows and repeating the edge rows. Radii up to 5 take every sample of the window
// directly, which costs fewer passes over memory than the doubling at those sizes.
#include "image/GrayMorphology.h"
#include "image/TargetImage.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

struct MinOp
{
    static unsigned char Apply(unsigned char a, unsigned char b) { return a < b ? a : b; }
};
struct MaxOp
{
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

// out[x] = op over in[x .. x + Window - 1].
template <typename Op, int Window>
IDCARD_VECTOR_CLONES void Slide(const unsigned char* in, unsigned char* __restrict out, size_t count)
{
    for (size_t x = 0; x < count; ++x) {
        unsigned char v = in[x];
        for (int k = 1; k < Window; ++k)
            v = Op::Apply(v, in[x + static_cast<size_t>(k)]);
        out[x] = v;
    }
}

// out[x] = op over rows[0 .. Window - 1][x].
template <typename Op, int Window>
IDCARD_VECTOR_CLONES void Stack(const unsigned char* const* rows, unsigned char* __restrict out, size_t count)
{
    const unsigned char* r[Window];
    for (int k = 0; k < Window; ++k)
        r[k] = rows[k];
    for (size_t x = 0; x < count; ++x) {
        unsigned char v = r[0][x];
        for (int k = 1; k < Window; ++k)
            v = Op::Apply(v, r[k][x]);
        out[x] = v;
    }
}

// The column windows of two neighbouring output rows in one pass: rows[1 .. Inner] are common to both, rows[0]
// belongs to the first only and rows[Inner + 1] to the second only.
template <typename Op, int Inner>
IDCARD_VECTOR_CLONES void StackPair(const unsigned char* const* rows, unsigned char* __restrict first,
                                    unsigned char* __restrict second, size_t count)
{
    const unsigned char* r[Inner + 2];
    for (int k = 0; k < Inner + 2; ++k)
        r[k] = rows[k];
    for (size_t x = 0; x < count; ++x) {
        unsigned char v = r[1][x];
        for (int k = 2; k <= Inner; ++k)
            v = Op::Apply(v, r[k][x]);
        first[x] = Op::Apply(v, r[0][x]);
        second[x] = Op::Apply(v, r[Inner + 1][x]);
    }
}

// Windows up to 11 samples directly (the doubling saves nothing there), columns first. Output rows come in pairs:
// rows y and y + 1 share the 2R source rows y - R + 1 .. y + R, read once, and each adds its own outer row.
// Every column window (source rows clamped to the image) goes into a padded row, whose horizontal window then
// gives the output.
template <typename Op, int R> void MorphSmall(const unsigned char* src, unsigned char* dst, int width, int height)
{
    constexpr int kWindow = 2 * R + 1;
    const size_t w = static_cast<size_t>(width);
    std::vector<unsigned char> first(w + 2 * R), second(w + 2 * R);
    auto source = [&](int row) { return src + w * static_cast<size_t>(std::min(std::max(row, 0), height - 1)); };
    auto finish = [&](std::vector<unsigned char>& padded, int y) {
        std::memset(padded.data(), padded[R], R);
        std::memset(padded.data() + R + w, padded[R + w - 1], R);
        Slide<Op, kWindow>(padded.data(), dst + w * static_cast<size_t>(y), w);
    };
    int y = 0;
    for (; y + 1 < height; y += 2) {
        const unsigned char* rows[2 * R + 2];
        for (int k = 0; k < 2 * R + 2; ++k)
            rows[k] = source(y - R + k);
        StackPair<Op, 2 * R>(rows, first.data() + R, second.data() + R, w);
        finish(first, y);
        finish(second, y + 1);
    }
    if (y < height) {
        const unsigned char* rows[kWindow];
        for (int k = 0; k < kWindow; ++k)
            rows[k] = source(y - R + k);
        Stack<Op, kWindow>(rows, first.data() + R, w);
        finish(first, y);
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
    switch (r) {
    case 1:
        MorphSmall<Op, 1>(src, dst, width, height);
        return;
    case 2:
        MorphSmall<Op, 2>(src, dst, width, height);
        return;
    case 3:
        MorphSmall<Op, 3>(src, dst, width, height);
        return;
    case 4:
        MorphSmall<Op, 4>(src, dst, width, height);
        return;
    case 5:
        MorphSmall<Op, 5>(src, dst, width, height);
        return;
    default:
        break;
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
