#include "image/binarize/BinarizeUtil.h"
#include "image/Cpu.h"
#include "image/binarize/BinarizeUtilAvx2.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace binarize {

namespace {

// Bit order of a byte reversed: SSE2's movemask puts pixel 0 in bit 0, the 1-bit rows want it in bit 7.
struct ReverseTable
{
    unsigned char v[256];
    ReverseTable()
    {
        for (int i = 0; i < 256; ++i) {
            unsigned r = 0;
            for (int b = 0; b < 8; ++b)
                r |= ((static_cast<unsigned>(i) >> b) & 1u) << (7 - b);
            v[i] = static_cast<unsigned char>(r);
        }
    }
};
const ReverseTable kReverse;

} // namespace

void PackBelow(const unsigned char* grey, int width, int threshold, unsigned char* out)
{
    int x = 0;
#if defined(__SSE2__)
    if (threshold <= 0 || threshold > 255) {
        const unsigned char fill = threshold > 255 ? 0xFF : 0x00;
        for (; x + 8 <= width; x += 8)
            out[x >> 3] = fill;
    } else {
#if IDCARD_AVX2_KERNELS
        if (imagecpu::UseAvx2())
            x = avx2::PackBelowRow(grey, width, threshold, out);
#endif
        const __m128i below = _mm_set1_epi8(static_cast<char>(threshold - 1));
        for (; x + 16 <= width; x += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(grey + x));
            const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, below), v));
            out[x >> 3] = kReverse.v[mask & 0xFF];
            out[(x >> 3) + 1] = kReverse.v[(mask >> 8) & 0xFF];
        }
    }
#endif
    for (; x + 8 <= width; x += 8) {
        const unsigned char* p = grey + x;
        unsigned v = 0;
        for (int i = 0; i < 8; ++i)
            v = (v << 1) | (p[i] < threshold ? 1u : 0u);
        out[x >> 3] = static_cast<unsigned char>(v);
    }
    for (; x < width; ++x) {
        if (grey[x] < threshold)
            SetBlack(out, x);
        else
            SetWhite(out, x);
    }
}

void PackBelowByteLimits(const int16_t* levels, const int16_t* limits, int width, unsigned char* out)
{
    int k = 0;
#if defined(__SSE2__)
    const int whole = width / 8;
    for (; k + 2 <= whole; k += 2) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(levels + 8 * k));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(levels + 8 * k + 8));
        const __m128i below0 = _mm_cmplt_epi16(first, _mm_set1_epi16(limits[k]));
        const __m128i below1 = _mm_cmplt_epi16(second, _mm_set1_epi16(limits[k + 1]));
        const int mask = _mm_movemask_epi8(_mm_packs_epi16(below0, below1));
        out[k] = kReverse.v[mask & 0xFF];
        out[k + 1] = kReverse.v[(mask >> 8) & 0xFF];
    }
#endif
    for (; k < (width + 7) / 8; ++k) {
        const int n = std::min(8, width - 8 * k);
        unsigned v = 0;
        for (int i = 0; i < n; ++i)
            v |= (levels[8 * k + i] < limits[k] ? 0x80u : 0u) >> i;
        out[k] = static_cast<unsigned char>(v);
    }
}

void PackClampedBelow(const unsigned char* grey, int width, int clamp, unsigned char fill, int threshold,
                      unsigned char* out)
{
    // A level above the clamp reads as fill. When fill is white at this threshold the clamp only lowers the
    // threshold to clamp + 1; when it is black, every level above the clamp is black as well.
    if (clamp >= 0 && (clamp >= 255 || fill >= threshold)) {
        PackBelow(grey, width, std::min(threshold, clamp + 1), out);
        return;
    }
    int x = 0;
#if defined(__SSE2__)
    if (threshold >= 1 && threshold <= 255 && clamp >= 0 && clamp <= 255) {
#if IDCARD_AVX2_KERNELS
        if (imagecpu::UseAvx2())
            x = avx2::PackClampedBelowRow(grey, width, clamp, threshold, out);
#endif
        const __m128i below = _mm_set1_epi8(static_cast<char>(threshold - 1));
        const __m128i top = _mm_set1_epi8(static_cast<char>(clamp));
        for (; x + 16 <= width; x += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(grey + x));
            const int dark = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, below), v));
            const int kept = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, top), v)); // v <= clamp
            const int mask = dark | (~kept & 0xFFFF);
            out[x >> 3] = kReverse.v[mask & 0xFF];
            out[(x >> 3) + 1] = kReverse.v[(mask >> 8) & 0xFF];
        }
    }
#endif
    for (; x < width; ++x) {
        const int v = grey[x] > clamp ? fill : grey[x];
        if (v < threshold)
            SetBlack(out, x);
        else
            SetWhite(out, x);
    }
}

void OrBelow(const unsigned char* grey, int width, int threshold, unsigned char* out)
{
    const int full = width >> 3;
    for (int b = 0; b < full; ++b) {
        const unsigned char* p = grey + 8 * b;
        unsigned v = 0;
        for (int i = 0; i < 8; ++i)
            v = (v << 1) | (p[i] < threshold ? 1u : 0u);
        out[b] |= static_cast<unsigned char>(v);
    }
    for (int x = full << 3; x < width; ++x)
        if (grey[x] < threshold)
            SetBlack(out, x);
}

void ClearRows(unsigned char** rows, int width, int height)
{
    if (rows == nullptr || width <= 0)
        return;
    const size_t bytes = static_cast<size_t>((width + 7) / 8);
    for (int y = 0; y < height; ++y)
        if (rows[y] != nullptr)
            std::memset(rows[y], 0, bytes);
}

namespace {

// Below this many pixels the table of pixel pairs costs more to clear and fold than it saves.
constexpr int64_t kPairTableMinPixels = int64_t{1} << 19;

// hist += the eight partial histograms.
void AddPartials(const uint32_t (&part)[8][256], uint64_t hist[256])
{
    for (int i = 0; i < 256; ++i) {
        uint64_t sum = 0;
        for (int k = 0; k < 8; ++k)
            sum += part[k][i];
        hist[i] += sum;
    }
}

// The eight pixels of a word, byte k into partial histogram k.
inline void CountBytes(uint32_t (&part)[8][256], uint64_t word)
{
    for (int k = 0; k < 8; ++k)
        ++part[k][(word >> (8 * k)) & 0xFF];
}

// The four pixel pairs of a word into the pair table.
inline void CountPairs(uint32_t* table, uint64_t word)
{
    for (int k = 0; k < 4; ++k)
        ++table[(word >> (16 * k)) & 0xFFFF];
}

// The histogram from a table of pixel pairs: each 16-bit load of two neighbouring pixels a, b increments one
// counter of a 65536-entry table (256 KB, held in L2), which halves the counter updates per pixel; the table is
// folded after, its entry for (a, b) counted once at a and once at b, which gives the same counts whichever byte
// the load puts on top. Sixteen equal pixels (flat background) add 16 to one of eight partial histograms instead:
// a run of equal pairs would make every increment wait for the store of the one before it. False when the table
// cannot be had.
bool AddPairHistogram(unsigned char* const* rows, int width, int height, uint64_t hist[256])
{
    std::vector<uint32_t> pairs;
    try {
        pairs.assign(65536, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    uint32_t* const table = pairs.data();
    uint32_t runs[8][256];
    uint32_t single[256];
    std::memset(runs, 0, sizeof(runs));
    std::memset(single, 0, sizeof(single));
    // Every counter grows by at most width per row: the counts are folded before they could pass 32 bits.
    const int64_t rowsPerFold = std::max<int64_t>(1, int64_t{UINT32_MAX} / width);
    auto fold = [&](bool again) {
        for (int b = 0; b < 256; ++b) {
            const uint32_t* row = table + 256 * b;
            uint64_t sum = 0;
            for (int a = 0; a < 256; ++a) {
                sum += row[a];
                hist[a] += row[a];
            }
            hist[b] += sum;
        }
        AddPartials(runs, hist);
        for (int i = 0; i < 256; ++i)
            hist[i] += single[i];
        if (!again)
            return;
        std::memset(table, 0, 65536 * sizeof(uint32_t));
        std::memset(runs, 0, sizeof(runs));
        std::memset(single, 0, sizeof(single));
    };
    int64_t since = 0;
    for (int y = 0; y < height; ++y) {
        const unsigned char* p = rows[y];
        int x = 0;
        for (; x + 16 <= width; x += 16) {
            uint64_t v, u;
            std::memcpy(&v, p + x, sizeof v);
            std::memcpy(&u, p + x + 8, sizeof u);
            if (v == u && v == (v & 0xFF) * 0x0101010101010101ull) {
                runs[(x >> 4) & 7][v & 0xFF] += 16;
                continue;
            }
            CountPairs(table, v);
            CountPairs(table, u);
        }
        for (; x < width; ++x)
            ++single[p[x]];
        if (y == height - 1) {
            fold(false);
        } else if (++since == rowsPerFold) {
            fold(true);
            since = 0;
        }
    }
    return true;
}

} // namespace

void AddHistogram(unsigned char* const* rows, int width, int height, uint64_t hist[256])
{
    if (rows == nullptr || width <= 0 || height <= 0)
        return;
    if (width >= 16 && static_cast<int64_t>(width) * height >= kPairTableMinPixels &&
        AddPairHistogram(rows, width, height, hist))
        return;
    // Eight partial histograms: a run of equal pixels (flat background) spreads its increments over eight
    // counters, so no increment waits for the store of the one before it to the same counter.
    uint32_t part[8][256];
    std::memset(part, 0, sizeof(part));
    for (int y = 0; y < height; ++y) {
        const unsigned char* p = rows[y];
        int x = 0;
        // Sixteen pixels per step in two loads, their bytes taken apart by shifts.
        for (; x + 16 <= width; x += 16) {
            uint64_t v, u;
            std::memcpy(&v, p + x, sizeof v);
            std::memcpy(&u, p + x + 8, sizeof u);
            CountBytes(part, v);
            CountBytes(part, u);
        }
        for (; x < width; ++x)
            ++part[x & 7][p[x]];
        // Flush before a partial count could overflow 32 bits (a row adds at most width / 8 + 1 to each).
        if ((y & 1023) == 1023 || y == height - 1) {
            AddPartials(part, hist);
            std::memset(part, 0, sizeof(part));
        }
    }
}

void CGreyCopy::Assign(int width, int height, unsigned char* const* rows)
{
    Free();
    if (rows == nullptr || width <= 0 || height <= 0)
        return;
    const size_t line = static_cast<size_t>((width + 3) / 4) * 4;
    // Every byte is written below: the rows are copied and their padding (and any missing row) zeroed.
    m_block.resize(line * static_cast<size_t>(height));
    m_rows.resize(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        unsigned char* dst = m_block.data() + line * static_cast<size_t>(y);
        m_rows[static_cast<size_t>(y)] = dst;
        if (rows[y] != nullptr) {
            std::memcpy(dst, rows[y], static_cast<size_t>(width));
            std::memset(dst + width, 0, line - static_cast<size_t>(width));
        } else {
            std::memset(dst, 0, line);
        }
    }
}

void CGreyCopy::Free()
{
    m_block.clear();
    m_block.shrink_to_fit();
    m_rows.clear();
    m_rows.shrink_to_fit();
}

int ClampBrightBackground(unsigned char** rows, int width, int height, uint64_t* clampedHist, int* fillLevel)
{
    uint64_t h[256] = {};
    AddHistogram(rows, width, height, h);
    const int64_t n = static_cast<int64_t>(width) * height;

    // Dark reference: the pixels from level 100 up until they hold a fiftieth of the image.
    int64_t count = 0, sum = 0;
    for (int i = 100; i < 256; ++i) {
        count += static_cast<int64_t>(h[i]);
        sum += static_cast<int64_t>(h[i]) * i;
        if (count * 50 >= n)
            break;
    }
    const int64_t e = count <= 100 ? 100 : std::min<int64_t>(sum / count, 180);

    // The brightest quarter ends at level L.
    int level = 0;
    int64_t top = 0;
    for (int i = 255; i >= 0; --i) {
        top += static_cast<int64_t>(h[i]);
        if (top * 4 >= n) {
            level = i;
            break;
        }
    }

    // Bright reference: from L down until half of the image is counted.
    count = 0;
    sum = 0;
    int last = 0;
    for (int i = level; i >= 0; --i) {
        count += static_cast<int64_t>(h[i]);
        sum += static_cast<int64_t>(h[i]) * i;
        last = i;
        if (count * 2 >= n)
            break;
    }
    const int j = last - 1;
    const int64_t m = count <= 100 ? j : sum / count;

    int64_t total = 0, deviation = 0;
    for (int i = std::max(j, 0); i <= level; ++i) {
        total += static_cast<int64_t>(h[i]);
        deviation += static_cast<int64_t>(h[i]) * std::llabs(i - m);
    }
    deviation /= std::max<int64_t>(total, 1);

    const int64_t cross = 2 * m * e / std::max<int64_t>(m + e, 1);
    int64_t t = (total > 100 && deviation < 5) ? (6 * m + e + cross) / 8 : (3 * m + e + cross) / 5;
    if (t < 128)
        t = 128;
    const int threshold = static_cast<int>(std::min<int64_t>(t, 255));

    // m is below 0 only on images of a few pixels; it is stored as its low byte like every grey level.
    const unsigned char fill = static_cast<unsigned char>(m);
    if (fillLevel != nullptr) {
        *fillLevel = fill;
    } else {
        for (int y = 0; y < height; ++y) {
            unsigned char* p = rows[y];
            for (int x = 0; x < width; ++x)
                p[x] = p[x] > threshold ? fill : p[x];
        }
    }
    if (clampedHist != nullptr) {
        for (int i = 0; i < 256; ++i)
            clampedHist[i] = i > threshold ? 0 : h[i];
        for (int i = threshold + 1; i < 256; ++i)
            clampedHist[fill] += h[i];
    }
    return threshold;
}

} // namespace binarize
