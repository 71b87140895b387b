#include "image/EraseBlackBorder.h"

#include "image/BitRow.h"
#include "image/ConnectAnalyzer.h"
#include "image/Hough.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr double kPi = 3.14159265358979323846;

inline bool Black(const CRawImage& image, int x, int y)
{
    return bitrow::IsBlack(image.Row(y), x);
}

// Black pixels of bytes from .. to - 1 of a row.
int CountBytes(const unsigned char* row, int from, int to)
{
    int count = 0;
    for (int j = from; j < to; ++j)
        count += __builtin_popcount(row[j]);
    return count;
}

// Black pixels of bytes from .. to - 1 over rows first .. last (rows outside the image count nothing).
int CountBand(const CRawImage& image, int first, int last, int from, int to)
{
    int count = 0;
    for (int y = std::max(first, 0); y <= std::min(last, image.m_nHeight - 1); ++y)
        count += CountBytes(image.Row(y), from, to);
    return count;
}

} // namespace

CEraseBlackBorder::CEraseBlackBorder(CRawImage* source) : CImageProcessor(source)
{
    if (source != nullptr) {
        m_nRight[0] = m_nRight[1] = source->m_nWidth - 1;
        m_nBottom[0] = m_nBottom[1] = source->m_nHeight - 1;
    }
}

int* CEraseBlackBorder::Line(int side)
{
    switch (side) {
    case kTop:
        return m_nTop;
    case kRight:
        return m_nRight;
    case kBottom:
        return m_nBottom;
    default:
        return m_nLeft;
    }
}

// Whitens pixels x .. width - 1 of a row.
void CEraseBlackBorder::ClearFrom(int row, int x)
{
    CRawImage& image = *m_pSource;
    if (row < 0 || row >= image.m_nHeight)
        return;
    x = std::clamp(x, 0, image.m_nWidth);
    bitrow::FillRun(image.Row(row), x, image.m_nWidth, false);
}

// Whitens pixels 0 .. x - 1 of a row.
void CEraseBlackBorder::ClearBefore(int row, int x)
{
    CRawImage& image = *m_pSource;
    if (row < 0 || row >= image.m_nHeight)
        return;
    x = std::clamp(x, 0, image.m_nWidth);
    bitrow::FillRun(image.Row(row), 0, x, false);
}

int CEraseBlackBorder::Process()
{
    if (m_pSource == nullptr || m_pSource->IsEmpty() || m_pSource->m_nBitCount != 1)
        return 0;
    if (m_pSource->IsBlankPage(CDib::kDefaultResolution, 300, 70))
        return 1;
    for (int side = kTop; side <= kLeft; ++side)
        EraseHugeBlackEdge(side);
    EraseStripeBlackEdge();
    EraseBlackEdge();
    return 1;
}

// Border points: along scan lines from the edge inwards, each black run inside the border zone that touches the
// edge or is at least 11 pixels long votes the first white pixel after it; the line's scan stops at the first run
// that reaches out of the zone.
int CEraseBlackBorder::EraseHugeBlackEdge(int side)
{
    if (m_pSource == nullptr || m_pSource->IsEmpty() || m_pSource->m_nBitCount != 1)
        return 0;
    const CRawImage& image = *m_pSource;
    const int W = image.m_nWidth;
    const int H = image.m_nHeight;
    const double diagonal = std::sqrt(static_cast<double>(W) * W + static_cast<double>(H) * H);
    const bool horizontal = side == kTop || side == kBottom;
    CHough hough;
    if (!hough.Init(800, side == kRight ? 0 : 1200, diagonal, horizontal ? kPi / 3 : -kPi / 3,
                    horizontal ? 2 * kPi / 3 : kPi / 3))
        return 0;

    // Walks one scan line of n pixels; pixel(i) tells whether step i from the edge is black and vote(i) records the
    // point at step i.
    auto scan = [&hough](int n, int zone, auto pixel, auto point) {
        int i = 0;
        while (i < n) {
            while (i < n && !pixel(i))
                ++i;
            if (i >= n)
                return;
            const int start = i;
            while (i < n && pixel(i))
                ++i;
            // i is the first white step after the run (or n).
            if (start >= zone || i - 1 >= zone || i >= n)
                return;
            if (start == 0 || i - start >= 11)
                hough.AddPoint(point(i));
        }
    };

    switch (side) {
    case kTop:
    case kBottom: {
        // In steps from the edge: the top tenth of the rows, or the rows from 9 H / 10 down.
        const int zone = side == kTop ? H / 10 : H - 9 * H / 10;
        const int depth = std::min(H, std::max(H / 5, zone + 1));
        for (int x = W / 16; x < 15 * W / 16; ++x) {
            if (x % 8 > 3)
                continue;
            if (side == kTop)
                scan(
                    depth, zone, [&](int i) { return Black(image, x, i); },
                    [x](int i) {
                        return tagPOINT{x, i};
                    });
            else
                scan(
                    depth, zone, [&](int i) { return Black(image, x, H - 1 - i); },
                    [x, H](int i) {
                        return tagPOINT{x, H - 1 - i};
                    });
        }
        break;
    }
    default: {
        const int zone = side == kLeft ? W / 10 : W - 9 * W / 10;
        for (int y = H / 10; y < 9 * H / 10; y += 8) {
            if (side == kRight)
                scan(
                    W, zone, [&](int i) { return Black(image, W - 1 - i, y); },
                    [y, W](int i) {
                        return tagPOINT{W - 1 - i, y};
                    });
            else
                scan(
                    W, zone, [&](int i) { return Black(image, i, y); },
                    [y](int i) {
                        return tagPOINT{i, y};
                    });
        }
        break;
    }
    }

    double theta = 0, rho = 0;
    const int votes = hough.GetPeak(theta, rho);
    if (votes < (horizontal ? 300 : 120))
        return 0;
    rho += (side == kTop || side == kLeft) ? 10 : -5;
    int first, second;
    if (horizontal) {
        first = static_cast<int>(rho / std::sin(theta));
        second = static_cast<int>((rho - std::cos(theta) * (W - 1)) / std::sin(theta));
    } else {
        first = static_cast<int>(rho / std::cos(theta));
        second = static_cast<int>((rho - std::sin(theta) * (H - 1)) / std::cos(theta));
    }
    int* line = Line(side);
    line[0] = first;
    line[1] = second;
    Erase(side, first, second);
    return 1;
}

// Clears beyond the line in integer arithmetic. Rows are kept inside the image, and a level line (both ends equal)
// clears the whole band beyond it.
int CEraseBlackBorder::Erase(int side, int first, int second)
{
    if (m_pSource == nullptr || m_pSource->IsEmpty() || m_pSource->m_nBitCount != 1)
        return 0;
    const int64_t W = m_pSource->m_nWidth;
    const int H = m_pSource->m_nHeight;
    const int64_t e = first;
    const int64_t d = second;
    auto clampRow = [H](int64_t r) { return static_cast<int>(std::clamp<int64_t>(r, -1, H)); };
    auto toInt = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    switch (side) {
    case kTop: {
        const int whole = clampRow(std::min(e, d));
        for (int r = 0; r < whole; ++r)
            ClearFrom(r, 0);
        if (d < e) {
            for (int r = std::max(clampRow(d), 0); r <= std::min(clampRow(e), H - 1); ++r)
                ClearBefore(r, toInt(W * (e - r) / (e - d)));
        } else if (d > e) {
            for (int r = std::max(clampRow(e), 0); r <= std::min(clampRow(d), H - 1); ++r)
                ClearFrom(r, toInt(W * (r - e) / (d - e)));
        }
        break;
    }
    case kBottom: {
        if (d < e) {
            for (int r = std::max(clampRow(d), 0); r <= std::min(clampRow(e), H - 1); ++r)
                ClearFrom(r, toInt(W * (e - r) / (e - d)));
        } else if (e < d) {
            for (int r = std::max(clampRow(e), 0); r <= std::min(clampRow(d), H - 1); ++r)
                ClearBefore(r, toInt(W * (r - e) / (d - e)));
        }
        for (int r = std::max(clampRow(std::max(e, d)), 0); r < H; ++r)
            ClearFrom(r, 0);
        break;
    }
    case kRight:
        for (int r = 0; r < H; ++r) {
            const int64_t x = e + r * (d - e) / H;
            if (x >= 0 && x < W)
                ClearFrom(r, static_cast<int>(x));
        }
        break;
    case kLeft:
        for (int r = 0; r < H; ++r) {
            const int64_t x = H > 1 ? e + r * (d - e) / (H - 1) : e;
            if (x >= 0 && x < W)
                ClearBefore(r, static_cast<int>(x));
        }
        break;
    default:
        return 0;
    }
    return 1;
}

int CEraseBlackBorder::RcCloseToEdge(tagRECT rect, int side, int distance)
{
    const int64_t W = std::max(m_pSource->m_nWidth, 1);
    const int64_t H = std::max(m_pSource->m_nHeight, 1);
    const int* line = Line(side);
    const int64_t a = line[0], b = line[1];
    auto alongX = [&](int64_t x) { return a + x * (b - a) / W; };
    auto alongY = [&](int64_t y) { return a + y * (b - a) / H; };
    switch (side) {
    case kTop:
        return rect.bottom - alongX(b < a ? rect.left : rect.right) < distance;
    case kRight:
        return alongY(b < a ? rect.top : rect.bottom) - rect.left < distance;
    case kBottom:
        return alongX(b < a ? rect.right : rect.left) - rect.top < distance;
    default:
        return rect.right - alongY(b < a ? rect.bottom : rect.top) < distance;
    }
}

int CEraseBlackBorder::EraseStripeBlackEdge()
{
    if (m_pSource == nullptr || m_pSource->IsEmpty() || m_pSource->m_nBitCount != 1)
        return 0;
    const int W = m_pSource->m_nWidth;
    const int H = m_pSource->m_nHeight;
    CConnectAnalyzer analyzer(m_pSource);
    if (!analyzer.Analyse(nullptr))
        return 0;
    for (int i = 0; i < analyzer.GetBlockCount(); ++i) {
        const CBlockConnect& b = analyzer.GetBlock(i);
        tagRECT r;
        r.left = b.left;
        r.top = b.top;
        r.right = b.right;
        r.bottom = b.bottom;
        const bool nearEdge = RcCloseToEdge(r, kTop, H / 40) || RcCloseToEdge(r, kBottom, H / 40) ||
                              RcCloseToEdge(r, kRight, W / 40) || RcCloseToEdge(r, kLeft, W / 40);
        const bool smallNearEdge =
            b.count < 50 && (RcCloseToEdge(r, kTop, H / 20) || RcCloseToEdge(r, kBottom, H / 20) ||
                             RcCloseToEdge(r, kRight, W / 20) || RcCloseToEdge(r, kLeft, W / 20));
        const bool spanning = b.count >= 50 && b.right - b.left > W - 50 && b.bottom - b.top > H - 50;
        if (nearEdge || smallNearEdge || spanning)
            analyzer.EraseBlock(i);
    }
    return 1;
}

// Works on whole bytes of the rows: B bytes holding pixels, halves of B / 2 bytes, F half of the bits of four
// half-rows and R half of the bits of one.
int CEraseBlackBorder::EraseBlackEdge()
{
    if (m_pSource == nullptr || m_pSource->IsEmpty() || m_pSource->m_nBitCount != 1)
        return 0;
    CRawImage& image = *m_pSource;
    const int H = image.m_nHeight;
    const int B = (image.m_nWidth + 7) / 8;
    const int half = B / 2;
    const int h30 = H / 30;
    const int h20 = H / 20;
    const int F = 16 * half;
    const int R = 4 * half;
    auto clearBytes = [&image, H](int firstRow, int lastRow, int from, int to) {
        for (int y = std::max(firstRow, 0); y <= std::min(lastRow, H - 1); ++y)
            if (to > from)
                std::memset(image.Row(y) + from, 0, static_cast<size_t>(to - from));
    };

    // Bottom corners: from row H - h20 a band of four rows is followed down until it is dark, or, when it is dark
    // already, single rows are followed up until one is light; the half-rows from there down to H - h30 go.
    auto bottom = [&](int from, int to, bool strictly) {
        int count = CountBand(image, H - h20, H - h20 + 3, from, to);
        int g = H - h20;
        if (count < F) {
            while (true) {
                const int band = CountBand(image, g, g + 3, from, to);
                if (strictly ? band > F : band >= F)
                    break;
                g += 4;
                if (g >= H - h30) {
                    g = H - h30;
                    break;
                }
            }
        } else {
            while (true) {
                if (g < 0) {
                    g = H - h30;
                    break;
                }
                if (CountBand(image, g, g, from, to) < R)
                    break;
                --g;
            }
        }
        clearBytes(g, H - h30 - 1, from, to);
    };
    // Top corners, mirrored around row h20; returns the four-row count it ended with.
    auto top = [&](int from, int to, int carried, bool strictly) {
        int count = carried + CountBand(image, h20 - 3, h20, from, to);
        int g = h20;
        if (count < F) {
            while (true) {
                count = CountBand(image, g - 3, g, from, to);
                if (strictly ? count > F : count >= F)
                    break;
                g -= 4;
                if (g <= h30) {
                    g = h30;
                    break;
                }
            }
        } else {
            while (true) {
                if (g > H - 1) {
                    g = h30;
                    break;
                }
                if (CountBand(image, g, g, from, to) < R)
                    break;
                ++g;
            }
        }
        clearBytes(h30 + 1, g, from, to);
        return count;
    };

    bottom(0, half, false);
    bottom(half, B, true);
    const int left = top(0, half, 0, false);
    top(half, B, left, true);

    // Side strips: byte columns are walked outward from a quarter of the row while their dark profile stays within
    // a twentieth of the lowest and five times the highest profile seen.
    auto profile = [&](int column) { return CountBand(image, h30, H - h30 - 1, column, column + 1); };
    if (B >= 1) {
        int column = B / 4;
        int low = profile(column), high = low;
        int stop = 0;
        for (; column >= 1; --column) {
            const int p = profile(column);
            if (p <= low / 20 || p >= 5 * high) {
                stop = column;
                break;
            }
            low = std::min(low, p);
            high = std::max(high, p);
        }
        clearBytes(0, H - 1, 0, stop);

        column = 3 * B / 4;
        const int startValue = low + profile(column);
        low = high = startValue;
        stop = B;
        for (; column <= B - 2; ++column) {
            const int p = profile(column);
            if (p <= low / 20 || p >= 5 * high) {
                stop = column;
                break;
            }
            low = std::min(low, p);
            high = std::max(high, p);
        }
        clearBytes(0, H - 1, stop, B);
    }
    return 1;
}

int CEraseBlackBorder::EraseCorner()
{
    if (m_pSource == nullptr || m_pSource->IsEmpty() || m_pSource->m_nBitCount != 1)
        return 0;
    CRawImage& image = *m_pSource;
    const int H = image.m_nHeight;
    const int B = (image.m_nWidth + 7) / 8;
    const int rows = H / 40;
    const int bytes = std::min((image.m_nWidth / 40 + 7) / 8, B);
    for (int y = 0; y < H; ++y) {
        if (y >= rows && y < H - rows)
            continue;
        std::memset(image.Row(y), 0, static_cast<size_t>(bytes));
        std::memset(image.Row(y) + (B - bytes), 0, static_cast<size_t>(bytes));
    }
    return 1;
}

// The frames shrink from the image's edge toward its centre along the diagonal; the first whose outline holds
// fewer than one black pixel in a thousand bounds what is kept.
int CEraseBlackBorder::ProcessTo(CRawImage* target)
{
    if (const auto done =
            OpenProcessTo(target, m_pSource != nullptr && !m_pSource->IsEmpty() && m_pSource->m_nBitCount == 1))
        return *done;
    const CRawImage& image = *m_pSource;
    const int W = image.m_nWidth;
    const int H = image.m_nHeight;
    if (!target->Init(W, H, 1, image.m_nResolutionX))
        return 0;
    const int D = static_cast<int>(std::sqrt(static_cast<double>(H) * H + static_cast<double>(W) * W));
    const int halfD = std::max(D / 2, 1);
    for (int i = 0; i < D / 20; ++i) {
        const int x0 = static_cast<int>(0.5 * i * W / halfD);
        const int y0 = static_cast<int>(0.5 * i * H / halfD);
        const int x1 = W - 1 - x0;
        const int y1 = H - 1 - y0;
        if (x1 <= x0 || y1 <= y0)
            break;
        int64_t count = 0;
        for (int x = x0; x < x1; ++x)
            count += Black(image, x, y0) + Black(image, x, y1);
        for (int y = y0; y < y1; ++y)
            count += Black(image, x0, y) + Black(image, x1, y);
        if (static_cast<double>(count) / (2.0 * ((x1 - x0) + (y1 - y0))) < 0.001) {
            for (int y = y0; y < y1; ++y)
                std::memcpy(target->Row(y) + x0 / 8, image.Row(y) + x0 / 8, static_cast<size_t>(x1 / 8 - x0 / 8));
            return 1;
        }
    }
    target->Copy(m_pSource);
    return 1;
}

int CRawImage::EraseBlackBorder(CRawImage* target, int /*unused*/)
{
    CEraseBlackBorder op(this);
    return target != nullptr ? op.ProcessTo(target) : op.Process();
}
