/*
 * Static helpers that keep no state between calls, so their order does not matter. Both overlap
 * measures reduce their boxes to intervals on one axis and share a single interval routine. The
 * projections check their arguments, let the shared projection routines fill a temporary buffer,
 * and then copy it entry by entry into the caller's array. Depth conversions with no direct step
 * go through grey inside the destination image. The line fit over boxes turns each box into its
 * centre point and hands the points to the fit over points.
 */
#include "classify/Tool.h"

#include "base/CommanfuncIDCard.h"
#include "image/Projection.h"

#include <algorithm>

namespace {

// The ends are exclusive. Dividing by the shorter interval makes full containment give 1: 0 to 10
// against 5 to 25 share 5 of the shorter 10, which gives 0.5.
float Overlap(int a0, int a1, int b0, int b1)
{
    const int length = std::min(a1, b1) - std::max(a0, b0);
    const int shorter = std::min(a1 - a0, b1 - b0);
    if (length <= 0 || shorter <= 0)
        return 0.0f;
    return static_cast<float>(length) / static_cast<float>(shorter);
}

} // namespace

float CTool::VertOverlap(tagRECT a, tagRECT b)
{
    return Overlap(a.top, a.bottom, b.top, b.bottom);
}

float CTool::HoriOverlap(tagRECT a, tagRECT b)
{
    return Overlap(a.left, a.right, b.left, b.right);
}

// An empty rectangle gets no special treatment: joining (0, 0, 0, 0) with (10, 10, 20, 20) gives
// (0, 0, 20, 20).
tagRECT CTool::UnionRect(tagRECT a, tagRECT b)
{
    tagRECT r;
    r.left = std::min(a.left, b.left);
    r.top = std::min(a.top, b.top);
    r.right = std::max(a.right, b.right);
    r.bottom = std::max(a.bottom, b.bottom);
    return r;
}

namespace {

// The shared projection's entries as the classifier's own.
void CopyEntries(const std::vector<KV_PROJINFO>& from, KV_PROJINFOC* out)
{
    for (size_t i = 0; i < from.size(); ++i)
        out[i] = {from[i].nCount, from[i].nStart, from[i].nEnd};
}

} // namespace

void CTool::GetHoriProjection(unsigned char** rows, KV_PROJINFOC* out, const tagRECT* rect)
{
    if (rows == nullptr || out == nullptr || rect == nullptr || rect->bottom <= rect->top)
        return;
    // The caller's array must hold one entry for each row of rect, since the copy below writes
    // that many.
    std::vector<KV_PROJINFO> entries(static_cast<size_t>(rect->bottom - rect->top));
    projection::Rows(rows, *rect, entries.data());
    CopyEntries(entries, out);
}

void CTool::GetVertProjection(unsigned char** rows, KV_PROJINFOC* out, const tagRECT* rect)
{
    if (rows == nullptr || out == nullptr || rect == nullptr || rect->right <= rect->left)
        return;
    std::vector<KV_PROJINFO> entries(static_cast<size_t>(rect->right - rect->left));
    // The row range is passed with its last row included, hence bottom - 1.
    projection::Columns(rows, *rect, rect->top, rect->bottom - 1, entries.data());
    CopyEntries(entries, out);
}

float CTool::Pixel2mm(int pixels, int dpi)
{
    if (dpi <= 0)
        return 0.0f;
    return static_cast<float>(pixels) * 25.4f / static_cast<float>(dpi);
}

int CTool::mm2Pixel(float mm, int dpi)
{
    // The cast drops the fraction: 10 mm at 300 dpi is 118.11 and gives 118.
    return static_cast<int>(mm * static_cast<float>(dpi) / 25.4f);
}

void CTool::RotateImage(CRawImage& image, int code)
{
    if (code >= 1 && code <= 3)
        image.Rotate(nullptr, static_cast<unsigned long>(code), 0.0);
}

void CTool::ConvertImgType(CRawImage& src, CRawImage& dst, int bits)
{
    const int s = src.m_nBitCount;
    if (s == bits || (bits != 1 && bits != 8 && bits != 24)) {
        dst = src;
        return;
    }
    if (bits == 8) {
        if (s == 24)
            src.TrueColorToGray(&dst, 0);
        else if (s == 1)
            src.BinToGray(&dst);
    } else if (bits == 24) {
        if (s == 8) {
            src.GrayToTrueColor(&dst);
        } else if (s == 1) {
            // The grey picture is built in dst first, and the next call then widens it in place.
            src.BinToGray(&dst);
            dst.GrayToTrueColor(nullptr);
        }
    } else {
        if (s == 24) {
            src.TrueColorToGray(&dst, 0);
            dst.GrayToBinary(nullptr, 6);
        } else if (s == 8) {
            src.GrayToBinary(&dst, 6);
        }
    }
}

int CTool::CharToInt(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return 0;
}

// Beyond 16^7 the power wraps as 32-bit arithmetic would.
int CTool::Power16(int n)
{
    // A count of zero or less skips the loop and gives 1; 16^8 is 2^32 and wraps to 0.
    uint32_t value = 1;
    for (int i = 0; i < n; ++i)
        value *= 16u;
    return static_cast<int>(value);
}

// Digits beyond eight would pass 32 bits; the sum is formed unsigned and wraps as the 32-bit sum would.
int CTool::str16ToInt(const CStdStr<wchar_t>& text)
{
    if (text.size() < 2 || text[0] != L'0' || text[1] != L'x')
        return 0;
    uint32_t value = 0;
    // A character that is no digit still takes up a place: 0x1G2 is read as 0x102, which is 258.
    for (size_t i = 2; i < text.size(); ++i)
        value = value * 16u + static_cast<uint32_t>(CharToInt(text[i]));
    return static_cast<int>(value);
}

void CTool::str2IntArray(const CStdStr<wchar_t>& text, std::vector<int>& out)
{
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(L',', start);
        if (comma == std::wstring::npos) {
            if (start < text.size())
                out.push_back(CCommanfuncIDCard::Wtoi(text.substr(start).c_str()));
            return;
        }
        // An empty piece between two commas still adds an entry, so "1,,3" yields three values
        // while "1,2," yields two.
        out.push_back(CCommanfuncIDCard::Wtoi(text.substr(start, comma - start).c_str()));
        start = comma + 1;
    }
}

bool CTool::CalculateLineKB(const tagPOINT* points, int n, double& k, double& b)
{
    if (points == nullptr || n <= 0)
        return false;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int i = 0; i < n; ++i) {
        const double x = points[i].x, y = points[i].y;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    // Both d and the numerator of k carry the opposite of the usual sign, which cancels. For (0,
    // 1) and (2, 5), d = 4 - 8 = -4, k = (12 - 20) / -4 = 2 and b = (6 - 4) / 2 = 1.
    const double d = sx * sx - n * sxx;
    // A single point or points sharing one x make d zero; k and b then stay as the caller set
    // them.
    if (std::abs(d) < 0.000001)
        return false;
    k = (sy * sx - n * sxy) / d;
    b = (sy - k * sx) / n;
    return true;
}

bool CTool::CalculateLineKB(const std::vector<tagRECT>& boxes, double& k, double& b)
{
    if (boxes.empty())
        return false;
    std::vector<tagPOINT> centres(boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
        centres[i].x = (boxes[i].left + boxes[i].right) / 2;
        centres[i].y = (boxes[i].top + boxes[i].bottom) / 2;
    }
    CalculateLineKB(centres.data(), static_cast<int>(centres.size()), k, b);
    return true;
}

bool CTool::RectOnTextLine(tagRECT r, double& k, double& b)
{
    // The centre keeps its half pixel here: a box from 3 to 6 is tested at x = 4.5.
    const double y = (r.left + r.right) * k * 0.5 + b;
    return y >= r.top && y <= r.bottom;
}
