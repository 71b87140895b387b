/*
 * Estimates the skew of an image as the mean slope of its long, flat connected blocks. Analyse
 * picks a reduction scale, shrinks the source into the grey member image, blurs and binarises
 * that, filters the result morphologically and measures the blocks that remain. The scale must be
 * set before the grey conversion, since the converters divide by it. The slope is a ratio, so the
 * equal reduction in both directions needs no correction at the end.
 */
#include "image/SkewDetector.h"
#include "image/BitRow.h"
#include "image/ConnectAnalyzer.h"
#include "image/MorphoProcessor.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// A resolution read from the file decides between full size (below 100) and a reduction by 4;
// without one the reduction is 6. A 2400-pixel width then becomes 600 or 400. Reads m_pSource
// unchecked, so the caller tests it first.
int CSkewDetector::GetScale()
{
    if (m_pSource->m_bResolutionFromFile)
        m_nScale = m_pSource->m_nResolutionX < 100 ? 1 : 4;
    else
        m_nScale = 6;
    return m_nScale;
}

// 24-bit source: at scale 1 the library's grey conversion; otherwise the mean of the weighted grey of each
// s x s block.
int CSkewDetector::TrueColorToGray()
{
    CRawImage& src = *m_pSource;
    const int s = m_nScale;
    if (s == 1) {
        src.TrueColorToGray(&m_grey, 0);
        return m_grey.IsEmpty() ? 0 : 1;
    }
    // Rows and columns that do not fill a block are dropped: at scale 4 a width of 1003 gives 250
    // and ignores the last 3 pixels. A source smaller than one block fails here.
    const int width = src.m_nWidth / s;
    const int height = src.m_nHeight / s;
    if (width <= 0 || height <= 0 || !m_grey.Init(width, height, 8, src.m_nResolutionX))
        return 0;
    for (int i = 0; i < height; ++i) {
        unsigned char* out = m_grey.Row(i);
        for (int j = 0; j < width; ++j) {
            unsigned int sum = 0;
            for (int r = 0; r < s; ++r) {
                const unsigned char* p = src.Row(i * s + r) + static_cast<size_t>(j) * s * 3;
                // Bytes are in blue, green, red order. Each pixel's grey is truncated before it is
                // added, so a block mean can fall slightly below the exact one.
                for (int k = 0; k < s; ++k, p += 3)
                    sum += static_cast<unsigned int>(0.587 * p[1] + 0.299 * p[2] + 0.114 * p[0]);
            }
            out[j] = static_cast<unsigned char>(sum / s / s);
        }
    }
    return 1;
}

// Same block averaging as for colour, without the weighting. At scale 4 a block sum of 2047 gives
// 2047 / 16 = 127.
int CSkewDetector::GrayToGray()
{
    CRawImage& src = *m_pSource;
    const int s = m_nScale;
    if (s == 1) {
        m_grey.Copy(&src);
        return m_grey.IsEmpty() ? 0 : 1;
    }
    const int width = src.m_nWidth / s;
    const int height = src.m_nHeight / s;
    if (width <= 0 || height <= 0 || !m_grey.Init(width, height, 8, src.m_nResolutionX))
        return 0;
    for (int i = 0; i < height; ++i) {
        unsigned char* out = m_grey.Row(i);
        for (int j = 0; j < width; ++j) {
            unsigned int sum = 0;
            for (int r = 0; r < s; ++r) {
                const unsigned char* p = src.Row(i * s + r) + static_cast<size_t>(j) * s;
                for (int k = 0; k < s; ++k)
                    sum += p[k];
            }
            out[j] = static_cast<unsigned char>(sum / s / s);
        }
    }
    return 1;
}

// 1-bit source: each grey pixel counts the black pixels of its s x s block over the whole stored row (the bits
// after the last pixel, and any beyond the stored row, are white).
int CSkewDetector::BinToGray()
{
    CRawImage& src = *m_pSource;
    const int s = m_nScale;
    const int64_t rowBits = static_cast<int64_t>(src.m_nLineLength) * 8;
    // The width comes from the stored bytes, not m_nWidth. With 100 bytes and scale 6 it is 807 /
    // 6 = 134, and the last cell covers only bits 798 and 799.
    const int width = static_cast<int>((rowBits + 7) / s);
    const int height = src.m_nHeight / s;
    if (width <= 0 || height <= 0 || !m_grey.Init(width, height, 8, src.m_nResolutionX))
        return 0;
    for (int i = 0; i < height; ++i) {
        unsigned char* out = m_grey.Row(i);
        for (int j = 0; j < width; ++j) {
            int count = 0;
            const int64_t x0 = static_cast<int64_t>(j) * s;
            const int64_t x1 = std::min<int64_t>(x0 + s, rowBits);
            // At scale 4 the same row gives 201 cells; the last starts at bit 800, so x0 equals
            // x1, nothing is counted and the cell stays white.
            for (int r = 0; r < s && x0 < x1; ++r)
                count += bitrow::CountBlack(src.Row(i * s + r), static_cast<int>(x0), static_cast<int>(x1));
            // Divides by the full block even when it is cut short at the row end. At scale 6, 18
            // black pixels give 255 - 127 = 128; none give 255 and 36 give 0.
            out[j] = static_cast<unsigned char>(255 - count * 255 / (s * s));
        }
    }
    return 1;
}

int CSkewDetector::TurnToGray()
{
    if (m_pSource == nullptr || m_pSource->IsEmpty() || m_pSource->m_nWidth <= 0 || m_pSource->m_nHeight <= 0)
        return 0;
    switch (m_pSource->m_nBitCount) {
    case 24:
        return TrueColorToGray();
    case 8:
        return GrayToGray();
    case 1:
        return BinToGray();
    default:
        return 0;
    }
}

// The answer tells whether the image could be processed, not whether a skew was found: with no
// usable block it is 1 and the angle stays 0. The angle is cleared first so that every early
// return leaves it defined; result may be null.
int CSkewDetector::Analyse(void* result)
{
    double* angle = static_cast<double*>(result);
    if (angle != nullptr)
        *angle = 0.0;
    if (m_pSource == nullptr || m_pSource->IsEmpty())
        return 0;
    GetScale();
    if (!TurnToGray())
        return 0;
    if (!m_grey.coBlurAverage_c(nullptr, 2))
        return 0;
    m_grey.GrayToBinary(&m_binary, 6);
    CMorphoProcessor morpho(&m_binary);
    // Opening before closing matters: small marks are removed before the closing can join them to
    // their neighbours.
    morpho.binOpenVert(2);
    morpho.binOpenHorz(16);
    morpho.binCloseHorz(4);
    morpho.binVertLineRemoval(24);

    CConnectAnalyzer analyzer(&m_binary);
    if (!analyzer.Analyse(nullptr))
        return 1;
    std::vector<double> slopes;
    const int minWidth = m_binary.m_nWidth / 8;
    for (int i = 0; i < analyzer.GetBlockCount(); ++i) {
        const CBlockConnect& b = analyzer.GetBlock(i);
        const int w = b.right - b.left;
        const int h = b.bottom - b.top;
        double slope = 0.0;
        // Keeps blocks wider than an eighth of the reduced image and over three times as wide as
        // high: width 60 passes with height 19 but not with 20. The slope is measured last, only
        // for blocks that pass.
        if (w > minWidth && w > 3 * h && analyzer.GetObliquity(i, slope, 0.01))
            slopes.push_back(slope);
    }
    // Each block counts equally, whatever its length: slopes 0.02 and 0.04 give 0.03.
    if (!slopes.empty() && angle != nullptr) {
        double sum = 0.0;
        for (double v : slopes)
            sum += v;
        *angle = sum / static_cast<double>(slopes.size());
    }
    return 1;
}

// Drops Analyse's answer, so 0 can mean a level image, no usable block or a failure.
double CRawImage::DetectSkew()
{
    CSkewDetector detector(this);
    double angle = 0.0;
    detector.Analyse(&angle);
    return angle;
}
