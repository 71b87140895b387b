#include "image/DescreenRect.h"

#include "image/BitRow.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// The value of one block: the mean of each byte position (8- and 24-bit) or 1 / 0 for black / white (1-bit).
struct BlockValue
{
    unsigned char v[3] = {0, 0, 0};
};

BlockValue Measure(CRawImage& image, int x0, int y0, int x1, int y1)
{
    BlockValue value;
    const int64_t area = static_cast<int64_t>(x1 - x0) * (y1 - y0);
    if (image.m_nBitCount == 1) {
        int64_t black = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                black += bitrow::IsBlack(image.Row(y), x);
        value.v[0] = 2 * black >= area ? 1 : 0;
        return value;
    }
    const int channels = image.m_nBitCount / 8;
    int64_t sums[3] = {0, 0, 0};
    for (int y = y0; y < y1; ++y) {
        const unsigned char* p = image.Row(y) + x0 * channels;
        for (int x = x0; x < x1; ++x)
            for (int c = 0; c < channels; ++c)
                sums[c] += *p++;
    }
    for (int c = 0; c < channels; ++c)
        value.v[c] = static_cast<unsigned char>(sums[c] / area);
    return value;
}

void Fill(CRawImage& image, int x0, int y0, int x1, int y1, const BlockValue& value)
{
    if (image.m_nBitCount == 1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                bitrow::Set(image.Row(y), x, value.v[0] != 0);
        return;
    }
    const int channels = image.m_nBitCount / 8;
    for (int y = y0; y < y1; ++y) {
        unsigned char* p = image.Row(y) + x0 * channels;
        for (int x = x0; x < x1; ++x)
            for (int c = 0; c < channels; ++c)
                *p++ = value.v[c];
    }
}

} // namespace

// Whole blocks are laid from the rectangle's top-left corner; the columns left over at the right of a block row take
// the value of that row's last block, and the rows left over at the bottom take the value of the last block of the
// last whole block row, across the rectangle.
int CDescreenRect::Descreen(CRawImage* image)
{
    if (image == nullptr || image->IsEmpty() || m_nScale < 1)
        return 0;
    const int bits = image->m_nBitCount;
    if (bits != 1 && bits != 8 && bits != 24)
        return 1;
    tagRECT r = m_rect;
    if (!ClipToImage(r, image->m_nWidth, image->m_nHeight))
        return 0;
    const int s = m_nScale;
    const int blocksX = (r.right - r.left) / s;
    const int blocksY = (r.bottom - r.top) / s;
    if (blocksX == 0 || blocksY == 0)
        return 1;
    BlockValue last;
    for (int by = 0; by < blocksY; ++by) {
        const int y0 = r.top + by * s;
        for (int bx = 0; bx < blocksX; ++bx) {
            const int x0 = r.left + bx * s;
            last = Measure(*image, x0, y0, x0 + s, y0 + s);
            Fill(*image, x0, y0, x0 + s, y0 + s, last);
        }
        const int restX = r.left + blocksX * s;
        if (restX < r.right)
            Fill(*image, restX, y0, r.right, y0 + s, last);
    }
    const int restY = r.top + blocksY * s;
    if (restY < r.bottom)
        Fill(*image, r.left, restY, r.right, r.bottom, last);
    return 1;
}

int CDescreenRect::ProcessTo(CRawImage* target)
{
    if (const auto done = OpenProcessTo(target, m_pSource != nullptr && !m_pSource->IsEmpty()))
        return *done;
    if (!target->Copy(m_pSource))
        return 0;
    return Descreen(target);
}

int CDescreenRect::Process()
{
    Descreen(m_pSource);
    return 1;
}

int CRawImage::DescreenRect(tagRECT& rect, int scale, CRawImage* target)
{
    CDescreenRect op(this);
    op.SetRect(rect);
    op.SetScale(scale);
    return target != nullptr ? op.ProcessTo(target) : op.Process();
}
