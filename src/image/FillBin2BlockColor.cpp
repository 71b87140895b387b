/*
 * Recolours a connected region of a 1-bit image run by run, using an explicit stack instead of
 * recursion. Each seed taken from the stack is widened to its full horizontal run, the run is
 * painted, and one new seed is pushed for every stretch of the old colour touching it in the rows
 * above and below. Painted pixels no longer have the old colour, which is what marks them as done.
 * The remaining methods read or write single pixels and row spans.
 */
#include "image/FillBin2BlockColor.h"

#include "image/BitRow.h"

#include <algorithm>
#include <vector>

namespace {

// Pixel x of a 1-bit row as 1 (black) or 0.
inline int Pixel(const unsigned char* row, int x)
{
    return bitrow::IsBlack(row, x) ? 1 : 0;
}

bool IsBinary(const CRawImage* image)
{
    return image != nullptr && !image->IsEmpty() && image->m_nBitCount == 1 && image->m_nWidth > 0 &&
           image->m_nHeight > 0;
}

} // namespace

int CFillBin2BlockColor::FillBin2BlockColor(tagPOINT seed, int colour, int eight)
{
    if (!IsBinary(m_pSource))
        return 0;
    CRawImage& image = *m_pSource;
    const int width = image.m_nWidth;
    const int height = image.m_nHeight;
    if (seed.x < 0 || seed.y < 0 || seed.x >= width || seed.y >= height)
        return 0;
    const int paint = colour != 0 ? 1 : 0;
    const int old = Pixel(image.Row(seed.y), seed.x);
    // Without this test the fill would never end: painting would change nothing, and neighbouring
    // runs would keep pushing each other.
    if (old == paint)
        return 0;

    std::vector<tagPOINT> stack;
    stack.push_back(seed);
    while (!stack.empty()) {
        const tagPOINT p = stack.back();
        stack.pop_back();
        const unsigned char* row = image.Row(p.y);
        if (Pixel(row, p.x) != old)
            continue; // painted through another path
        // After both scans n is the pixel just before the run, possibly -1, and m is the run's
        // last pixel.
        int n = p.x - 1;
        while (n >= 0 && Pixel(row, n) == old)
            --n;
        int m = p.x;
        while (m + 1 < width && Pixel(row, m + 1) == old)
            ++m;
        SetBin2LineColor(p.y, n + 1, m + 1, paint);
        // The span to search in the adjacent rows. For a run of columns 5 to 9, n is 4 and m is 9:
        // 8-connection looks at columns 4 to 10, taking in the diagonals, and 4-connection at 5 to
        // 9.
        const int j = std::max(eight ? n : n + 1, 0);
        const int l = std::min(eight ? m + 1 : m, width - 1);
        for (int ny : {p.y - 1, p.y + 1}) {
            if (ny < 0 || ny >= height)
                continue;
            const unsigned char* nrow = image.Row(ny);
            int x = j;
            while (x <= l) {
                if (Pixel(nrow, x) != old) {
                    ++x;
                    continue;
                }
                // One seed per stretch is enough, since the scans to the left and right find its
                // whole extent, even beyond j and l, once it is popped.
                int end = x;
                while (end + 1 <= l && Pixel(nrow, end + 1) == old)
                    ++end;
                tagPOINT next;
                next.x = end;
                next.y = ny;
                stack.push_back(next);
                // Pixel end + 1 is either past l or not of the old colour, so it can be skipped.
                x = end + 2;
            }
        }
    }
    return 1;
}

int CFillBin2BlockColor::SetBin2LineColor(int row, int from, int to, int colour)
{
    if (!IsBinary(m_pSource) || row < 0 || row >= m_pSource->m_nHeight)
        return 0;
    const int width = m_pSource->m_nWidth;
    from = std::clamp(from, 0, width - 1);
    // The end is exclusive and may equal width, whereas from must name an existing pixel.
    to = std::clamp(to, 0, width);
    if (from >= to)
        return 0;
    unsigned char* p = m_pSource->Row(row);
    const bool black = colour != 0;
    bitrow::FillRun(p, from, to, black);
    return 1;
}

int CFillBin2BlockColor::Setpointcolor(int row, int column, int colour)
{
    if (!IsBinary(m_pSource))
        return 0;
    if (row < 0 || row >= m_pSource->m_nHeight || column < 0 || column >= m_pSource->m_nWidth)
        return 0;
    return m_pSource->Setpointcolor(row, column, colour != 0);
}

// Takes x before y, unlike Setpointcolor, which takes the row first. Reading at (-3, 5) gives
// pixel (0, 5), where Setpointcolor would refuse the position.
int CFillBin2BlockColor::GetBincolor(int x, int y, int* colour)
{
    if (!IsBinary(m_pSource) || colour == nullptr)
        return 0;
    x = std::clamp(x, 0, m_pSource->m_nWidth - 1);
    y = std::clamp(y, 0, m_pSource->m_nHeight - 1);
    *colour = Pixel(m_pSource->Row(y), x);
    return 1;
}

// Here a is the colour and b selects 8-connection. The result is 1 even when nothing was filled.
int CRawImage::FillBin2BlockColor(tagPOINT point, int a, int b)
{
    CFillBin2BlockColor op(this);
    op.FillBin2BlockColor(point, a, b);
    return 1;
}
