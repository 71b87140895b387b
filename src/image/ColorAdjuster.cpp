#include "image/ColorAdjuster.h"

#include "image/OperatorTarget.h"

#include <algorithm>
#include <cstdint>

// A target is given the source's pixels, size, bit count and resolution first and then adjusted in place, so an
// adjustment that changes nothing (an empty contrast stretch, an unknown channel) leaves it a copy of the source.
CRawImage* CColorAdjuster::Output(CRawImage* target)
{
    if (target == nullptr || target == m_pSource)
        return m_pSource;
    return target->Copy(m_pSource) ? target : nullptr;
}

void CColorAdjuster::Map(CRawImage& out, const unsigned char* lut, int byteOffset)
{
    const int bytesPerPixel = out.m_nBitCount / 8;
    for (int y = 0; y < out.m_nHeight; ++y) {
        unsigned char* row = out.Row(y);
        if (byteOffset < 0) {
            const int n = out.m_nWidth * bytesPerPixel;
            for (int i = 0; i < n; ++i)
                row[i] = lut[row[i]];
        } else {
            for (int x = 0; x < out.m_nWidth; ++x)
                row[3 * x + byteOffset] = lut[row[3 * x + byteOffset]];
        }
    }
}

int CColorAdjuster::AdjustColor(CRawImage* target, int type, int amount, unsigned char* table, int channel)
{
    switch (type) {
    case 0:
        autoContrast(target);
        break;
    case 1:
        BrightAdjust(target, amount);
        break;
    case 2:
        ContrastAdjust(target, amount);
        break;
    case 3:
        ZhiFangChartAdjust(target, table, channel);
        break;
    default:
        break;
    }
    return 1;
}

// Stretches the levels lo .. hi to 0 .. 255, where lo and hi cut off a share of 1/255 of the pixels at each end
// of the histogram (levels 0 and 255 not counted; 24-bit pixels are counted by their luma). 0 for 1-bit or empty
// images and when hi <= lo.
int CColorAdjuster::autoContrast(CRawImage* target)
{
    if (!imageops::HasPixels(m_pSource) || (m_pSource->m_nBitCount != 8 && m_pSource->m_nBitCount != 24))
        return 0;
    const CRawImage& src = *m_pSource;
    int64_t histogram[256] = {};
    for (int y = 0; y < src.m_nHeight; ++y) {
        const unsigned char* row = src.Row(y);
        if (src.m_nBitCount == 8) {
            for (int x = 0; x < src.m_nWidth; ++x)
                ++histogram[row[x]];
        } else {
            for (int x = 0; x < src.m_nWidth; ++x, row += 3) {
                const double luma = 0.299 * row[2] + 0.587 * row[1] + 0.114 * row[0];
                ++histogram[static_cast<int>(luma) % 256];
            }
        }
    }
    const int64_t limit = static_cast<int64_t>(src.m_nHeight) * src.m_nWidth / 255;
    int lo = 0, hi = 255;
    int64_t count = 0;
    for (int level = 1; level <= 254; ++level) {
        count += histogram[level];
        if (count > limit) {
            lo = level;
            break;
        }
    }
    count = 0;
    for (int level = 254; level >= 1; --level) {
        count += histogram[level];
        if (count > limit) {
            hi = level;
            break;
        }
    }
    // Nothing to stretch: a target still receives the unchanged source.
    CRawImage* out = Output(target);
    if (out == nullptr || hi <= lo)
        return 0;
    unsigned char lut[256];
    for (int v = 0; v < 256; ++v)
        lut[v] = static_cast<unsigned char>(std::clamp((v - lo) * 255 / (hi - lo), 0, 255));
    Map(*out, lut, -1);
    return 1;
}

// Adds half the amount (clamped to -100 .. 100 first) to every byte. 0 for 1-bit or empty images.
int CColorAdjuster::BrightAdjust(CRawImage* target, int amount)
{
    if (!imageops::HasPixels(m_pSource) || (m_pSource->m_nBitCount != 8 && m_pSource->m_nBitCount != 24))
        return 0;
    const int a = std::clamp(amount, -100, 100) / 2;
    CRawImage* out = Output(target);
    if (out == nullptr)
        return 0;
    unsigned char lut[256];
    for (int v = 0; v < 256; ++v)
        lut[v] = static_cast<unsigned char>(std::clamp(v + a, 0, 255));
    Map(*out, lut, -1);
    return 1;
}

// Stretches a .. 255 - a to 0 .. 255 with a half the amount (clamped to -100 .. 100 first); a negative amount
// flattens. 0 for 1-bit or empty images.
int CColorAdjuster::ContrastAdjust(CRawImage* target, int amount)
{
    if (!imageops::HasPixels(m_pSource) || (m_pSource->m_nBitCount != 8 && m_pSource->m_nBitCount != 24))
        return 0;
    const int a = std::clamp(amount, -100, 100) / 2;
    const int b = 255 - 2 * a;
    CRawImage* out = Output(target);
    if (out == nullptr)
        return 0;
    unsigned char lut[256];
    for (int v = 0; v < 256; ++v)
        lut[v] = static_cast<unsigned char>(std::clamp((v - a) * 255 / b, 0, 255));
    Map(*out, lut, -1);
    return 1;
}

// Maps the selected bytes through the caller's 256-entry table. 0 for 1-bit or empty images, a null table, and
// the colour channels 1 .. 3 on an 8-bit image; 1 with nothing changed for an unknown channel.
int CColorAdjuster::ZhiFangChartAdjust(CRawImage* target, unsigned char* table, int channel)
{
    if (!imageops::HasPixels(m_pSource) || (m_pSource->m_nBitCount != 8 && m_pSource->m_nBitCount != 24) ||
        table == nullptr)
        return 0;
    if (channel >= 1 && channel <= 3 && m_pSource->m_nBitCount != 24)
        return 0;
    CRawImage* out = Output(target);
    if (out == nullptr)
        return 0;
    // Pixels are stored blue, green, red.
    switch (channel) {
    case 0:
        Map(*out, table, -1);
        break;
    case 1:
        Map(*out, table, 2);
        break;
    case 2:
        Map(*out, table, 1);
        break;
    case 3:
        Map(*out, table, 0);
        break;
    default:
        break;
    }
    return 1;
}

int CRawImage::AdjustColor(CRawImage* target, int type, int amount, unsigned char* table, int channel)
{
    CColorAdjuster op(this);
    return op.AdjustColor(target, type, amount, table, channel);
}
