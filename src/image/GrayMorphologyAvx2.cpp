// Built with -mavx2 on x86 only (image/simd.cmake). Only intrinsics and C headers are included, so no inline
// function shared with the rest of the library is compiled here with AVX2.
#include "image/GrayMorphologyAvx2.h"
#include "image/Cpu.h"

#if IDCARD_AVX2_KERNELS
#include <immintrin.h>

namespace avx2 {

namespace {

using morphology::kFusedRadius;
using morphology::kGroup;

struct MinOp
{
    static __m256i Apply(__m256i a, __m256i b) { return _mm256_min_epu8(a, b); }
};
struct MaxOp
{
    static __m256i Apply(__m256i a, __m256i b) { return _mm256_max_epu8(a, b); }
};

inline __m256i Load(const unsigned char* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

inline void Store(unsigned char* p, __m256i v)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// Runs step(x) on 32 columns at a time over count >= 32 columns; the last step overlaps the one before it when
// count is not a multiple of 32, which writes the same values again (the outputs never alias the inputs).
template <typename Step> inline void EachBlock(size_t count, const Step& step)
{
    size_t x = 0;
    for (; x + 32 <= count; x += 32)
        step(x);
    if (x < count)
        step(count - 32);
}

// op over the 32-byte loads at p, p + 1, .., p + N - 1, combined as a balanced tree so that the operations do not
// wait on one another.
template <typename Op, int N> inline __m256i Reduce(const unsigned char* p)
{
    if constexpr (N == 1)
        return Load(p);
    else
        return Op::Apply(Reduce<Op, N / 2>(p), Reduce<Op, N - N / 2>(p + N / 2));
}

template <typename Op, int N> void WindowAvx2(const unsigned char* in, unsigned char* __restrict out, size_t count)
{
    EachBlock(count, [in, out](size_t x) { Store(out + x, Reduce<Op, N>(in + x)); });
}

// op over the 32-byte loads at p + offsets[Begin .. End - 1], as a balanced tree.
template <typename Op, int Begin, int End> inline __m256i ReducePieces(const unsigned char* p, const size_t* offsets)
{
    if constexpr (End - Begin == 1)
        return Load(p + offsets[Begin]);
    else
        return Op::Apply(ReducePieces<Op, Begin, (Begin + End) / 2>(p, offsets),
                         ReducePieces<Op, (Begin + End) / 2, End>(p, offsets));
}

// out[x] = op over in[x + offsets[k]] for k < P.
template <typename Op, int P>
void PiecesAvx2(const unsigned char* in, unsigned char* __restrict out, size_t count, const size_t* offsets)
{
    size_t at[P];
    for (int k = 0; k < P; ++k)
        at[k] = offsets[k];
    EachBlock(count, [&](size_t x) { Store(out + x, ReducePieces<Op, 0, P>(in + x, at)); });
}

// op over the 32-byte loads at rows[Begin .. End - 1] + x, as a balanced tree.
template <typename Op, int Begin, int End> inline __m256i ReduceRows(const unsigned char* const* rows, size_t x)
{
    if constexpr (End - Begin == 1)
        return Load(rows[Begin] + x);
    else
        return Op::Apply(ReduceRows<Op, Begin, (Begin + End) / 2>(rows, x),
                         ReduceRows<Op, (Begin + End) / 2, End>(rows, x));
}

// ColumnsPlain for a group of G rows, 32 columns at a time with the partial windows held in registers: every source
// row is loaded once per block of the group. W is the window when it is fixed at compile time, 0 when it is given
// by window. With ahead > 0 the rows that a later group reads first (ahead bytes below the last G rows, inside the
// image) are fetched into the cache meanwhile, since the hardware does not run ahead across rows.
template <typename Op, int G, int W>
void ColumnsAvx2(const unsigned char* const* source, int window, unsigned char* const* target, size_t count,
                 size_t ahead)
{
    // Local copies of the row pointers, which the stores below cannot change.
    constexpr int kRows = W > 0 ? G + W - 1 : kGroup + 2 * kFusedRadius;
    const unsigned char* rows[kRows];
    unsigned char* out[G];
    for (int k = 0; k < G + window - 1; ++k)
        rows[k] = source[k];
    for (int j = 0; j < G; ++j)
        out[j] = target[j];
    if constexpr (W > 0)
        window = W;
    EachBlock(count, [&](size_t x) {
        __m256i partial[G];
        if (ahead > 0 && (x & 63) == 0)
            for (int k = window - 1; k < G + window - 1; ++k)
                _mm_prefetch(reinterpret_cast<const char*>(rows[k] + ahead + x), _MM_HINT_T0);
        if constexpr (W > 0) {
            partial[G - 1] = ReduceRows<Op, G - 1, W>(rows, x);
        } else {
            // Two chains over the rows common to the group, so that each operation does not wait on the one before.
            __m256i v = Load(rows[G - 1] + x), u = v;
            int k = G;
            for (; k + 1 < window; k += 2) {
                v = Op::Apply(v, Load(rows[k] + x));
                u = Op::Apply(u, Load(rows[k + 1] + x));
            }
            if (k < window)
                v = Op::Apply(v, Load(rows[k] + x));
            partial[G - 1] = Op::Apply(v, u);
        }
        for (int j = G - 2; j >= 0; --j)
            partial[j] = Op::Apply(partial[j + 1], Load(rows[j] + x));
        Store(out[0] + x, partial[0]);
        if constexpr (G > 1) {
            __m256i below = Load(rows[window] + x);
            Store(out[1] + x, Op::Apply(partial[1], below));
            for (int j = 2; j < G; ++j) {
                below = Op::Apply(below, Load(rows[window + j - 1] + x));
                Store(out[j] + x, Op::Apply(partial[j], below));
            }
        }
    });
}

// ColumnsAvx2 for a full group with the window fixed at compile time; false when window is not W or above it.
template <typename Op, int W>
bool ColumnsFixed(const unsigned char* const* rows, int window, unsigned char* const* out, size_t count, size_t ahead)
{
    if (window == W) {
        ColumnsAvx2<Op, (kGroup < W ? kGroup : W), W>(rows, window, out, count, ahead);
        return true;
    }
    if constexpr (W < 2 * kFusedRadius + 1)
        return ColumnsFixed<Op, W + 2>(rows, window, out, count, ahead);
    else
        return false;
}

template <typename Op> void DirectWindow(const unsigned char* in, unsigned char* out, size_t count, int n)
{
    switch (n) {
    case 2:
        return WindowAvx2<Op, 2>(in, out, count);
    case 3:
        return WindowAvx2<Op, 3>(in, out, count);
    case 4:
        return WindowAvx2<Op, 4>(in, out, count);
    case 5:
        return WindowAvx2<Op, 5>(in, out, count);
    case 6:
        return WindowAvx2<Op, 6>(in, out, count);
    case 7:
        return WindowAvx2<Op, 7>(in, out, count);
    case 8:
        return WindowAvx2<Op, 8>(in, out, count);
    case 9:
        return WindowAvx2<Op, 9>(in, out, count);
    case 10:
        return WindowAvx2<Op, 10>(in, out, count);
    default:
        return WindowAvx2<Op, 11>(in, out, count);
    }
}

template <typename Op>
void Pieces(const unsigned char* scratch, unsigned char* out, size_t count, const size_t* offsets, int pieces)
{
    switch (pieces) {
    case 2:
        return PiecesAvx2<Op, 2>(scratch, out, count, offsets);
    case 3:
        return PiecesAvx2<Op, 3>(scratch, out, count, offsets);
    case 4:
        return PiecesAvx2<Op, 4>(scratch, out, count, offsets);
    case 5:
        return PiecesAvx2<Op, 5>(scratch, out, count, offsets);
    case 6:
        return PiecesAvx2<Op, 6>(scratch, out, count, offsets);
    case 7:
        return PiecesAvx2<Op, 7>(scratch, out, count, offsets);
    default:
        return PiecesAvx2<Op, 8>(scratch, out, count, offsets);
    }
}

// The group of a full window with the window fixed at compile time where it can be, else by its size.
template <typename Op>
void Columns(const unsigned char* const* rows, int group, int window, unsigned char* const* out, size_t count,
             size_t ahead)
{
    if (group == (kGroup < window ? kGroup : window) && ColumnsFixed<Op, 3>(rows, window, out, count, ahead))
        return;
    switch (group) {
    case 1:
        return ColumnsAvx2<Op, 1, 0>(rows, window, out, count, ahead);
    case 2:
        return ColumnsAvx2<Op, 2, 0>(rows, window, out, count, ahead);
    case 3:
        return ColumnsAvx2<Op, 3, 0>(rows, window, out, count, ahead);
    case 4:
        return ColumnsAvx2<Op, 4, 0>(rows, window, out, count, ahead);
    case 5:
        return ColumnsAvx2<Op, 5, 0>(rows, window, out, count, ahead);
    case 6:
        return ColumnsAvx2<Op, 6, 0>(rows, window, out, count, ahead);
    case 7:
        return ColumnsAvx2<Op, 7, 0>(rows, window, out, count, ahead);
    default:
        return ColumnsAvx2<Op, 8, 0>(rows, window, out, count, ahead);
    }
}

} // namespace

// The window of each n (2 .. 11) in one instantiation.
void MorphWindow(bool maximum, const unsigned char* in, unsigned char* out, size_t count, int n)
{
    if (maximum)
        DirectWindow<MaxOp>(in, out, count, n);
    else
        DirectWindow<MinOp>(in, out, count, n);
}

void MorphPieces(bool maximum, const unsigned char* scratch, unsigned char* out, size_t count, const size_t* offsets,
                 int pieces)
{
    if (maximum)
        Pieces<MaxOp>(scratch, out, count, offsets, pieces);
    else
        Pieces<MinOp>(scratch, out, count, offsets, pieces);
}

void MorphColumns(bool maximum, const unsigned char* const* rows, int group, int window, unsigned char* const* out,
                  size_t count, size_t ahead)
{
    if (maximum)
        Columns<MaxOp>(rows, group, window, out, count, ahead);
    else
        Columns<MinOp>(rows, group, window, out, count, ahead);
}

} // namespace avx2
#endif
