/*
 * Turns grey rows into black and white with one histogram-based threshold for the whole image.
 * SetGrayImgBuf discards the histogram and clamp state, so it comes before SetThreshold, whose
 * clamped histogram Binarize reuses; without that step Binarize counts the raw levels itself.
 * Source and target rows are borrowed and must stay valid until Binarize returns.
 */
#include "image/binarize/Otsu.h"

#include <cstring>

void COtsu::SetGrayImgBuf(int width, int height, unsigned char** rows)
{
    m_nWidth = width;
    m_nHeight = height;
    m_copy.Free();
    // A size that is not positive leaves a null pointer, so both later steps return before
    // touching any row.
    m_pGrayRows = width > 0 && height > 0 ? rows : nullptr;
    m_bHistValid = false;
    m_bClamped = false;
}

void COtsu::SetBzImgBuf(int /*width*/, int /*height*/, unsigned char** rows)
{
    m_pBzRows = rows;
}

void COtsu::FreeBuff()
{
    m_copy.Free();
    m_pGrayRows = nullptr;
    m_bHistValid = false;
    m_bClamped = false;
}

int COtsu::SetThreshold()
{
    if (m_pGrayRows == nullptr || m_pBzRows == nullptr)
        return 0;
    // A second clamp works on the result of the first: only then is a clamped private copy made.
    if (m_bClamped) {
        // Runs before the new clamp overwrites m_nThreshold and m_nFill, which still describe the
        // earlier mapping.
        m_copy.Assign(m_nWidth, m_nHeight, m_pGrayRows);
        unsigned char** rows = m_copy.Rows();
        for (int y = 0; y < m_nHeight; ++y)
            for (int x = 0; x < m_nWidth; ++x)
                rows[y][x] = rows[y][x] > m_nThreshold ? m_nFill : rows[y][x];
        m_pGrayRows = rows;
        m_bClamped = false;
    }
    std::memset(m_hist, 0, sizeof(m_hist));
    int fill = 0;
    m_nThreshold =
        static_cast<unsigned char>(binarize::ClampBrightBackground(m_pGrayRows, m_nWidth, m_nHeight, m_hist, &fill));
    m_nFill = static_cast<unsigned char>(fill);
    m_bHistValid = true;
    m_bClamped = true;
    return 1;
}

int COtsu::Binarize()
{
    if (m_pGrayRows == nullptr || m_pBzRows == nullptr)
        return 1;
    if (!m_bHistValid) {
        std::memset(m_hist, 0, sizeof(m_hist));
        binarize::AddHistogram(m_pGrayRows, m_nWidth, m_nHeight, m_hist);
        m_bHistValid = true;
    }
    const int t = Otsu(m_hist);
    for (int y = 0; y < m_nHeight; ++y) {
        if (m_bClamped)
            binarize::PackClampedBelow(m_pGrayRows[y], m_nWidth, m_nThreshold, m_nFill, t, m_pBzRows[y]);
        else
            binarize::PackBelow(m_pGrayRows[y], m_nWidth, t, m_pBzRows[y]);
    }
    return 1;
}

// Otsu's between-class score w0 * w1 * (m0 - m1)^2 for every split level t (levels 0..t form the dark class),
// in double precision; the largest score's level is returned.
int COtsu::Otsu(const uint64_t histogram[256])
{
    double n = 0.0, s = 0.0;
    for (int i = 0; i < 256; ++i) {
        n += static_cast<double>(histogram[i]);
        s += static_cast<double>(histogram[i]) * i;
    }
    double score[256];
    double w0 = 0.0, s0 = 0.0;
    for (int t = 0; t < 256; ++t) {
        w0 += static_cast<double>(histogram[t]);
        s0 += static_cast<double>(histogram[t]) * t;
        // An empty class takes mean 0 instead of 0 / 0; the factor w0 * (n - w0) makes its score
        // 0, so no NaN reaches the comparisons below.
        const double m0 = w0 != 0.0 ? s0 / w0 : 0.0;
        const double m1 = (n - w0) != 0.0 ? (s - s0) / (n - w0) : 0.0;
        score[t] = w0 * (n - w0) * (m0 - m1) * (m0 - m1);
    }
    // With only levels 10 and 100 present, t = 10 .. 99 tie and 128 scores 0, so 10 is returned; a
    // single-level image scores 0 everywhere and keeps 128.
    int best = 128;
    double max = score[128];
    for (int t = 0; t < 256; ++t) {
        if (score[t] > max) {
            max = score[t];
            best = t;
        }
    }
    return best;
}
