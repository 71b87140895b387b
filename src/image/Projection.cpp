#include "image/Projection.h"

#include "image/BitRow.h"

namespace projection {

// A byte at a time through the byte tables: the first byte is masked from left & 7 on and the last up to the
// pixel right - 1.
void Rows(const unsigned char* const* rows, const tagRECT& rect, KV_PROJINFO* out)
{
    const int firstByte = rect.left >> 3;
    const int lastByte = (rect.right - 1) >> 3;
    const unsigned char head = bitrow::kMaskFrom[rect.left & 7];
    const unsigned char tail = static_cast<unsigned char>(0xFFu << (7 - ((rect.right - 1) & 7)));
    for (int y = rect.top; y < rect.bottom; ++y) {
        KV_PROJINFO e{0, rect.left, rect.left};
        if (rect.right > rect.left) {
            const unsigned char* row = rows[y];
            bool seen = false;
            for (int b = firstByte; b <= lastByte; ++b) {
                unsigned v = row[b];
                if (b == firstByte)
                    v &= head;
                if (b == lastByte)
                    v &= tail;
                if (v == 0)
                    continue;
                if (!seen)
                    e.nStart = 8 * b + bitrow::kLeftBlank[v];
                seen = true;
                e.nEnd = 8 * (b + 1) - bitrow::kRightBlank[v];
                e.nCount += bitrow::kBlackCount[v];
            }
        }
        out[y - rect.top] = e;
    }
}

// Row by row, so that each row is read once, in memory order.
void Columns(const unsigned char* const* rows, const tagRECT& rect, int firstRow, int lastRow, KV_PROJINFO* out)
{
    for (int x = rect.left; x < rect.right; ++x)
        out[x - rect.left] = KV_PROJINFO{0, rect.top, rect.top};
    for (int y = firstRow; y <= lastRow; ++y) {
        const unsigned char* row = rows[y];
        for (int x = rect.left; x < rect.right; ++x) {
            if (!bitrow::IsBlack(row, x))
                continue;
            KV_PROJINFO& e = out[x - rect.left];
            if (e.nCount == 0)
                e.nStart = y;
            e.nEnd = y;
            ++e.nCount;
        }
    }
}

} // namespace projection
