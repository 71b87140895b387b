// Run morphology of 1-bit images. Rows are handled 64 pixels a word; columns whole rows at a time, eight pixels per
// byte.
#include "image/MorphoProcessor.h"

#include "image/BitRow.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

enum class RowOp { Erode, Dilate };

// A packed row as 64-bit words, pixel 64 i + j at bit 63 - j of word i, so that a shift along the row is a shift of
// the words with a carry from their neighbour.
class WordRow
{
public:
    explicit WordRow(int width)
        : m_width(width), m_words(static_cast<size_t>((width + 63) / 64)), m_bits(m_words), m_shifted(m_words),
          m_bytes(m_words * 8)
    {
    }

    // Reads the first width pixels of row; the bits after the last pixel read as white.
    void Load(const unsigned char* row)
    {
        const size_t used = static_cast<size_t>((m_width + 7) / 8);
        std::memcpy(m_bytes.data(), row, used);
        std::memset(m_bytes.data() + used, 0, m_bytes.size() - used);
        for (size_t i = 0; i < m_words; ++i) {
            uint64_t w;
            std::memcpy(&w, m_bytes.data() + 8 * i, 8);
            m_bits[i] = FromBigEndian(w);
        }
        m_bits[m_words - 1] &= LastWordMask();
    }

    // Writes the pixels into row and clears the rest of its lineLength bytes.
    void Store(unsigned char* row, int lineLength)
    {
        m_bits[m_words - 1] &= LastWordMask();
        for (size_t i = 0; i < m_words; ++i) {
            const uint64_t w = FromBigEndian(m_bits[i]);
            std::memcpy(m_bytes.data() + 8 * i, &w, 8);
        }
        const size_t used = static_cast<size_t>((m_width + 7) / 8);
        std::memcpy(row, m_bytes.data(), used);
        std::memset(row + used, 0, static_cast<size_t>(lineLength) - used);
    }

    // Dilation: pixel x becomes black when one of x .. x + k is black (pixels after the row are white).
    void OrAhead(int k)
    {
        const size_t q = static_cast<size_t>(k / 64);
        const int r = k % 64;
        for (size_t i = 0; i < m_words; ++i) {
            const uint64_t a = i + q < m_words ? m_bits[i + q] : 0;
            const uint64_t b = i + q + 1 < m_words ? m_bits[i + q + 1] : 0;
            m_shifted[i] = r == 0 ? a : (a << r) | (b >> (64 - r));
        }
        for (size_t i = 0; i < m_words; ++i)
            m_bits[i] |= m_shifted[i];
    }

    // Erosion: pixel x stays black when all of x - k .. x are black (pixels before the row count as black).
    void AndBehind(int k)
    {
        const size_t q = static_cast<size_t>(k / 64);
        const int r = k % 64;
        const uint64_t ones = ~uint64_t{0};
        for (size_t i = 0; i < m_words; ++i) {
            const uint64_t a = i >= q ? m_bits[i - q] : ones;
            const uint64_t b = i >= q + 1 ? m_bits[i - q - 1] : ones;
            m_shifted[i] = r == 0 ? a : (a >> r) | (b << (64 - r));
        }
        for (size_t i = 0; i < m_words; ++i)
            m_bits[i] &= m_shifted[i];
    }

private:
    static uint64_t FromBigEndian(uint64_t w)
    {
        unsigned char b[8];
        std::memcpy(b, &w, 8);
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v = (v << 8) | b[i];
        return v;
    }

    uint64_t LastWordMask() const
    {
        const int used = m_width - 64 * static_cast<int>(m_words - 1);
        return used == 64 ? ~uint64_t{0} : ~(~uint64_t{0} >> used);
    }

    int m_width;
    size_t m_words;
    std::vector<uint64_t> m_bits, m_shifted;
    std::vector<unsigned char> m_bytes;
};

// One horizontal pass over every row: each black run [s, e) of the unchanged row becomes [s + n - 1, e) for an
// erosion (a run starting at column 0 keeps its left end) or [s - n + 1, e) for a dilation. Equivalently pixel x
// of a dilation is black when one of x .. x + n - 1 is, and of an erosion when all of x - n + 1 .. x are (with the
// pixels before the row black); the window of n is built by doubling, log2(n) + 1 word passes per row.
void HorizontalPass(CRawImage& image, int n, RowOp op)
{
    WordRow row(image.m_nWidth);
    for (int y = 0; y < image.m_nHeight; ++y) {
        unsigned char* line = image.Row(y);
        row.Load(line);
        int span = 1;
        while (span * 2 <= n) {
            if (op == RowOp::Dilate)
                row.OrAhead(span);
            else
                row.AndBehind(span);
            span *= 2;
        }
        if (n > span) {
            if (op == RowOp::Dilate)
                row.OrAhead(n - span);
            else
                row.AndBehind(n - span);
        }
        row.Store(line, image.m_nLineLength);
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
