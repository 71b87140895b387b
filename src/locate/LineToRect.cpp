/*
 * Finds a text box by counting ink outwards from the rectangle that two points span. GetRectPos
 * and GetRectPosVehicleNum check the points, make a black-and-white 8-bit copy, let
 * GetRectPosFromLine measure on it and cut the box from the image they were given, so the saved
 * piece is not the binarised one. The vehicle variant works in a window and tries an inverted copy
 * before the plain one. The coordinates are input and output, and may already be changed when a
 * call ends in 1.
 */
#include "locate/LineToRect.h"

#include "image/DibReaderWriter.h"

#include <algorithm>
#include <cwctype>
#include <string>

namespace {

constexpr int kJpeg = 0;
constexpr int kPng = 2;

// The extension is compared in lower case, so a.PNG gives kPng; a path without a dot or with
// another extension gives kJpeg.
int FormatOf(const wchar_t* path)
{
    std::wstring p(path);
    const size_t dot = p.find_last_of(L'.');
    std::wstring ext = dot == std::wstring::npos ? L"" : p.substr(dot + 1);
    for (wchar_t& c : ext)
        c = static_cast<wchar_t>(std::towlower(c));
    return ext == L"png" ? kPng : kJpeg;
}

} // namespace

// Positions outside the image count as no ink, and from > to gives 0.
int CLineToRect::CalculateBlackPoint(CRawImage& image, int from, int to, int fixed, bool alongRow)
{
    int count = 0;
    for (int k = from; k <= to; ++k) {
        const int x = alongRow ? k : fixed, y = alongRow ? fixed : k;
        if (x >= 0 && y >= 0 && x < image.m_nWidth && y < image.m_nHeight && image.Row(y)[x] == 0)
            ++count;
    }
    return count;
}

int CLineToRect::GetRectPosFromLine(CRawImage& image, int& x1, int& y1, int& x2, int& y2, int /*spare*/, tagRECT& rect)
{
    rect = tagRECT{};
    if (image.m_nBitCount != 8 || image.IsEmpty())
        return 1;
    const int xa = std::min(x1, x2), xb = std::max(x1, x2), ya = std::min(y1, y2), yb = std::max(y1, y2);
    const int W = image.m_nWidth, H = image.m_nHeight;
    if (xa < 0 || ya < 0 || xb >= W || yb >= H)
        return 1;
    int64_t sum = 0;
    for (int y = ya; y <= yb; ++y)
        sum += CalculateBlackPoint(image, xa, xb, y, true);
    // The mean ink per row between the points decides what a low row is: a mean of 100 gives the
    // limit 25, and a mean below 40 gives 10.
    const int a = static_cast<int>(sum / (yb - ya + 1));
    const int tr = a < 40 ? 10 : a / 4;
    // Top: upwards from ya - 1 to the third consecutive low row, or a low row above row 4.
    {
        int low = 0;
        bool seen = false;
        int y = ya - 1;
        for (; y >= 0; --y) {
            if (CalculateBlackPoint(image, xa, xb, y, true) < tr) {
                seen = true;
                ++low;
                if (low == 3 || y < 4) {
                    y1 = y;
                    break;
                }
            } else {
                low = 0;
            }
        }
        // Without a low row up to the edge the ink reaches it, and so does the box; this also
        // covers ya = 0, where the loop does not run.
        if (!seen)
            y1 = 0;
    }
    {
        int low = 0;
        bool seen = false;
        for (int y = yb + 1; y < H; ++y) {
            if (CalculateBlackPoint(image, xa, xb, y, true) < tr) {
                seen = true;
                ++low;
                if (low == 3 || y >= H - 4) {
                    y2 = y;
                    break;
                }
            } else {
                low = 0;
            }
        }
        if (!seen)
            y2 = H - 1;
    }
    const int top = std::min(y1, y2), bottom = std::max(y1, y2);
    sum = 0;
    for (int y = top; y <= bottom; ++y)
        sum += CalculateBlackPoint(image, xa, xb, y, true);
    // The column limit uses the new height: the ink of all its rows spread over the columns. A
    // mean of 30 gives 10, a mean below 6 gives 2.
    const int cm = static_cast<int>(sum / (xb - xa + 1));
    const int tc = cm < 6 ? 2 : cm / 3;
    x1 = xa;
    x2 = xb;
    // Three low columns in a row end the search, so a gap of one or two columns between characters
    // does not. If the image ends first, x1 stays at xa.
    for (int x = xa - 1, low = 0; x >= 0; --x) {
        low = CalculateBlackPoint(image, top, bottom, x, false) < tc ? low + 1 : 0;
        if (low == 3) {
            x1 = x;
            break;
        }
    }
    for (int x = xb + 1, low = 0; x < W; ++x) {
        low = CalculateBlackPoint(image, top, bottom, x, false) < tc ? low + 1 : 0;
        if (low == 3) {
            x2 = x;
            break;
        }
    }
    // Only rect gets the three extra rows above and below; y1 and y2 come back without them.
    rect = tagRECT{x1, std::max(y1 - 3, 0), x2, std::min(y2 + 3, H - 1)};
    return 0;
}

bool CLineToRect::BlackWhite(CRawImage& image, CRawImage& out, bool smooth)
{
    CRawImage grey;
    if (image.m_nBitCount == 24)
        image.TrueColorToGray(&grey, 0);
    else if (image.m_nBitCount == 8)
        grey = image;
    else
        return false;
    if (smooth) {
        CRawImage blurred;
        grey.coBlurAverage_c(&blurred, 1);
        if (!blurred.IsEmpty())
            grey = std::move(blurred);
    }
    CRawImage bin;
    grey.GrayToBinary(&bin, 6);
    if (bin.IsEmpty())
        return false;
    bin.BinToGray(&out);
    return !out.IsEmpty() && out.m_nBitCount == 8;
}

bool CLineToRect::SaveBox(CRawImage& image, const tagRECT& rect, const wchar_t* path)
{
    if (path == nullptr || path[0] == L'\0')
        return false;
    CRawImage piece;
    // The box is inclusive; the crop takes exclusive right and bottom.
    if (image.Crop(&piece, tagRECT{rect.left, rect.top, rect.right + 1, rect.bottom + 1}) == 0 || piece.IsEmpty() ||
        piece.ReaderWriter() == nullptr)
        return false;
    return piece.ReaderWriter()->Save(&piece, path, static_cast<unsigned long>(FormatOf(path))) == 1;
}

int CLineToRect::GetRectPos(CRawImage& image, int& x1, int& y1, int& x2, int& y2, int spare, const wchar_t* path)
{
    if (image.IsEmpty() || x1 < 0 || y1 < 0 || x2 < 0 || y2 < 0 || x1 >= image.m_nWidth || x2 >= image.m_nWidth ||
        y1 >= image.m_nHeight || y2 >= image.m_nHeight)
        return 1;
    CRawImage work;
    if (!BlackWhite(image, work, false))
        return 1;
    tagRECT rect;
    if (GetRectPosFromLine(work, x1, y1, x2, y2, spare, rect) != 0 || rect.bottom - rect.top <= 10)
        return 1;
    return SaveBox(image, rect, path) ? 0 : 1;
}

int CLineToRect::GetRectPosVehicleNum(CRawImage& image, int& x1, int& y1, int& x2, int& y2, int spare,
                                      const wchar_t* path)
{
    if (image.IsEmpty() || x1 < 0 || y1 < 0 || x2 < 0 || y2 < 0 || x1 >= image.m_nWidth || x2 >= image.m_nWidth ||
        y1 >= image.m_nHeight || y2 >= image.m_nHeight)
        return 1;
    const int W = image.m_nWidth, H = image.m_nHeight;
    const int minX = std::min(x1, x2), maxX = std::max(x1, x2), minY = std::min(y1, y2), maxY = std::max(y1, y2);
    // The window reaches 100 columns and 150 rows past the points, clamped to the image: minX 250
    // gives left 150, minX 60 gives 0.
    const int left = minX < 100 ? 0 : minX - 100;
    const int right = maxX + 100 >= W ? W - 1 : maxX + 100;
    const int top = minY < 150 ? 0 : minY - 150;
    const int bottom = maxY + 150 >= H ? H - 1 : maxY + 150;
    CRawImage window;
    if (image.Crop(&window, tagRECT{left, top, right + 1, bottom + 1}) == 0 || window.IsEmpty())
        return 1;
    x1 -= left;
    x2 -= left;
    y1 -= top;
    y2 -= top;
    CRawImage work;
    if (!BlackWhite(window, work, true))
        return 1;
    // Light text on a dark plate first.
    CRawImage inverted(work);
    inverted.Invert(nullptr, tagRECT{0, 0, inverted.m_nWidth, inverted.m_nHeight});
    tagRECT rect;
    // The search overwrites its coordinates, so each try needs fresh copies of the points.
    int a = x1, b = y1, c = x2, d = y2;
    if (!(GetRectPosFromLine(inverted, a, b, c, d, spare, rect) == 0 && rect.bottom - rect.top > 9)) {
        a = x1;
        b = y1;
        c = x2;
        d = y2;
        if (GetRectPosFromLine(work, a, b, c, d, spare, rect) != 0)
            return 1;
    }
    x1 = a;
    y1 = b;
    x2 = c;
    y2 = d;
    if (rect.bottom - rect.top <= 10)
        return 1;
    // The box was measured in the window; adding left and top turns it into image coordinates for
    // the cut.
    const tagRECT inImage{rect.left + left, rect.top + top, rect.right + left, rect.bottom + top};
    return SaveBox(image, inImage, path) ? 0 : 1;
}
