// Separable grey morphology: a running minimum or maximum along each row into a cyclic buffer of 2r + 1 rows, then
// along the columns of that buffer. Replicating the edge pixel never changes a minimum or maximum, so the window
// is simply cut at the image border.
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

// out[x] = op over padded[x .. x + 2r]; padded holds the row with r replicated pixels on each side.
template <typename Op>
IDCARD_VECTOR_CLONES void RowPass(const unsigned char* padded, unsigned char* out, int width, int r)
{
    std::memcpy(out, padded, static_cast<size_t>(width));
    for (int k = 1; k <= 2 * r; ++k) {
        const unsigned char* p = padded + k;
        for (int x = 0; x < width; ++x)
            out[x] = Op::Apply(out[x], p[x]);
    }
}

template <typename Op> IDCARD_VECTOR_CLONES void CombineRows(unsigned char* acc, const unsigned char* row, int width)
{
    for (int x = 0; x < width; ++x)
        acc[x] = Op::Apply(acc[x], row[x]);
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
    // A window wider than the image sees the whole row or column.
    const int rx = std::min(r, width);
    const int ry = std::min(r, height);
    const int ringRows = 2 * ry + 1;
    std::vector<unsigned char> padded(w + 2 * static_cast<size_t>(rx));
    std::vector<unsigned char> ring(w * static_cast<size_t>(ringRows));

    auto rowResult = [&](int y) -> unsigned char* {
        return ring.data() + static_cast<size_t>(y % ringRows) * w;
    };
    auto horizontal = [&](int y) {
        const unsigned char* in = src + static_cast<size_t>(y) * w;
        std::memset(padded.data(), in[0], static_cast<size_t>(rx));
        std::memcpy(padded.data() + rx, in, w);
        std::memset(padded.data() + rx + w, in[width - 1], static_cast<size_t>(rx));
        RowPass<Op>(padded.data(), rowResult(y), width, rx);
    };

    int done = 0; // rows 0 .. done - 1 of the row pass are in the ring
    for (int y = 0; y < height; ++y) {
        const int first = std::max(0, y - ry);
        const int last = std::min(height - 1, y + ry);
        while (done <= last)
            horizontal(done++);
        unsigned char* out = dst + static_cast<size_t>(y) * w;
        std::memcpy(out, rowResult(first), w);
        for (int k = first + 1; k <= last; ++k)
            CombineRows<Op>(out, rowResult(k), width);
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
