// Run morphology of 1-bit images. Rows are handled run by run; columns whole rows at a time, eight pixels per byte.
#include "image/MorphoProcessor.h"

#include "image/BitRow.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Unpacks the first width pixels of a packed row into 0 / 1 bytes.
void Unpack(const unsigned char* row, int width, unsigned char* out)
{
    for (int x = 0; x < width; ++x)
        out[x] = bitrow::IsBlack(row, x) ? 1 : 0;
}

// Packs width 0 / 1 bytes into a row; the bits after the last pixel are cleared.
void Pack(const unsigned char* in, int width, unsigned char* row, int lineLength)
{
    std::memset(row, 0, static_cast<size_t>(lineLength));
    for (int x = 0; x < width; ++x)
        if (in[x])
            bitrow::SetBlack(row, x);
}

enum class RowOp { Erode, Dilate };

// One horizontal pass over every row: each black run [s, e) of the unchanged row becomes [s + n - 1, e) for an
// erosion (a run starting at column 0 keeps its left end) or [s - n + 1, e) for a dilation.
void HorizontalPass(CRawImage& image, int n, RowOp op)
{
    const int width = image.m_nWidth;
    std::vector<unsigned char> in(static_cast<size_t>(width));
    std::vector<unsigned char> out(static_cast<size_t>(width));
    for (int y = 0; y < image.m_nHeight; ++y) {
        unsigned char* row = image.Row(y);
        Unpack(row, width, in.data());
        std::fill(out.begin(), out.end(), 0);
        int x = 0;
        while (x < width) {
            if (!in[x]) {
                const unsigned char* next =
                    static_cast<const unsigned char*>(std::memchr(in.data() + x, 1, static_cast<size_t>(width - x)));
                if (next == nullptr)
                    break;
                x = static_cast<int>(next - in.data());
            }
            const int s = x;
            const unsigned char* white =
                static_cast<const unsigned char*>(std::memchr(in.data() + s, 0, static_cast<size_t>(width - s)));
            const int e = white == nullptr ? width : static_cast<int>(white - in.data());
            const int from = op == RowOp::Erode ? (s == 0 ? 0 : s + n - 1) : std::max(0, s - n + 1);
            if (from < e)
                std::memset(out.data() + from, 1, static_cast<size_t>(e - from));
            x = e;
        }
        Pack(out.data(), width, row, image.m_nLineLength);
    }
}

// Output row y combines the unchanged rows y + lo .. y + hi that lie inside the image, with AND (erosion) or OR
// (dilation).
void VerticalPass(CRawImage& image, int lo, int hi, bool conjunction)
{
    const int height = image.m_nHeight;
    const size_t bytes = static_cast<size_t>(image.m_nLineLength);
    std::vector<unsigned char> copy(image.m_lpBits.begin(), image.m_lpBits.begin() + bytes * height);
    for (int y = 0; y < height; ++y) {
        const int first = std::max(0, y + lo);
        const int last = std::min(height - 1, y + hi);
        unsigned char* out = image.Row(y);
        std::memcpy(out, copy.data() + bytes * first, bytes);
        for (int k = first + 1; k <= last; ++k) {
            const unsigned char* in = copy.data() + bytes * k;
            if (conjunction)
                for (size_t i = 0; i < bytes; ++i)
                    out[i] &= in[i];
            else
                for (size_t i = 0; i < bytes; ++i)
                    out[i] |= in[i];
        }
    }
}

} // namespace

bool CMorphoProcessor::IsBinary() const
{
    return m_pSource != nullptr && !m_pSource->IsEmpty() && m_pSource->m_nBitCount == 1 && m_pSource->m_nWidth > 0 &&
           m_pSource->m_nHeight > 0 && m_pSource->m_nStoreType == CDib::kStoreNormal;
}

int CMorphoProcessor::binErodeHorz(int n)
{
    if (!IsBinary())
        return 0;
    if (n > 1)
        HorizontalPass(*m_pSource, n, RowOp::Erode);
    return 1;
}

int CMorphoProcessor::binDilateHorz(int n)
{
    if (!IsBinary())
        return 0;
    if (n > 1)
        HorizontalPass(*m_pSource, n, RowOp::Dilate);
    return 1;
}

int CMorphoProcessor::binOpenHorz(int n)
{
    if (!binErodeHorz(n))
        return 0;
    return binDilateHorz(n);
}

int CMorphoProcessor::binCloseHorz(int n)
{
    if (!binDilateHorz(n))
        return 0;
    return binErodeHorz(n);
}

// Rows above the top do not exist, so a run that starts at row 0 keeps its top end.
int CMorphoProcessor::binErodeVert(int n)
{
    if (!IsBinary())
        return 0;
    if (n > 1)
        VerticalPass(*m_pSource, -(n - 1), 0, true);
    return 1;
}

int CMorphoProcessor::binDilateVert(int n)
{
    if (!IsBinary())
        return 0;
    if (n > 1)
        VerticalPass(*m_pSource, -(n - 1), 0, false);
    return 1;
}

int CMorphoProcessor::binDilateVertUp(int n)
{
    if (!IsBinary())
        return 0;
    if (n > 1)
        VerticalPass(*m_pSource, 0, n - 1, false);
    return 1;
}

// The erosion trims n - 1 rows from the top of each run; the upward dilation puts them back on the survivors.
int CMorphoProcessor::binOpenVert(int n)
{
    binErodeVert(n);
    binDilateVertUp(n);
    return 1;
}

// The upward dilation bridges gaps shorter than n and grows each run's top; the erosion takes that growth back.
int CMorphoProcessor::binCloseVert(int n)
{
    binDilateVertUp(n);
    binErodeVert(n);
    return 1;
}

int CMorphoProcessor::binVertLineRemoval(int n)
{
    if (!IsBinary())
        return 0;
    CRawImage& image = *m_pSource;
    const int width = image.m_nWidth;
    const int height = image.m_nHeight;
    // Runs are followed down all columns at once: start[x] is the first row of the run open in column x.
    std::vector<int> start(static_cast<size_t>(width), -1);
    auto clear = [&](int x, int from, int to) {
        for (int y = from; y < to; ++y)
            bitrow::SetWhite(image.Row(y), x);
    };
    for (int y = 0; y <= height; ++y) {
        const unsigned char* row = y < height ? image.Row(y) : nullptr;
        for (int x = 0; x < width; ++x) {
            const bool black = row != nullptr && bitrow::IsBlack(row, x);
            if (black) {
                if (start[x] < 0)
                    start[x] = y;
            } else if (start[x] >= 0) {
                if (y - start[x] > n)
                    clear(x, start[x], y);
                start[x] = -1;
            }
        }
    }
    return 1;
}

// The one-dimensional morphology operations of CRawImage: direction 1 vertical, 2 horizontal, 3 both; they work
// on this image whatever the target, and any other direction does nothing and returns 1.
int CRawImage::binDilate(CRawImage* /*target*/, int direction, int n)
{
    CMorphoProcessor morpho(this);
    switch (direction) {
    case 1:
        return morpho.binDilateVert(n);
    case 2:
        return morpho.binDilateHorz(n);
    case 3:
        morpho.binDilateVert(n);
        return morpho.binDilateHorz(n);
    default:
        return 1;
    }
}

int CRawImage::binErode(CRawImage* /*target*/, int direction, int n)
{
    CMorphoProcessor morpho(this);
    switch (direction) {
    case 1:
        return morpho.binErodeVert(n);
    case 2:
        return morpho.binErodeHorz(n);
    case 3:
        morpho.binErodeVert(n);
        return morpho.binErodeHorz(n);
    default:
        return 1;
    }
}

// Vertical openings and closings pair the top-end erosion with the upward dilation so that the content is not
// moved down; the two-direction forms open or close by the n x n square. The result is that of the last step.
int CRawImage::binOpen(CRawImage* /*target*/, int direction, int n)
{
    CMorphoProcessor morpho(this);
    switch (direction) {
    case 1:
        morpho.binErodeVert(n);
        return morpho.binDilateVertUp(n);
    case 2:
        morpho.binErodeHorz(n);
        return morpho.binDilateHorz(n);
    case 3:
        morpho.binErodeVert(n);
        morpho.binErodeHorz(n);
        morpho.binDilateVertUp(n);
        return morpho.binDilateHorz(n);
    default:
        return 1;
    }
}

int CRawImage::binClose(CRawImage* /*target*/, int direction, int n)
{
    CMorphoProcessor morpho(this);
    switch (direction) {
    case 1:
        morpho.binDilateVertUp(n);
        return morpho.binErodeVert(n);
    case 2:
        morpho.binDilateHorz(n);
        return morpho.binErodeHorz(n);
    case 3:
        morpho.binDilateVertUp(n);
        morpho.binDilateHorz(n);
        morpho.binErodeVert(n);
        return morpho.binErodeHorz(n);
    default:
        return 1;
    }
}
