/*
 * Applies a power curve to 8- and 24-bit images through a 256-entry lookup table, the same for
 * every channel. ProcessTo rebuilds the table from the current gamma, so the gamma has to be set
 * before it runs. In-place work goes through a copy that serves as the source.
 */
#include "image/GammaCorrection.h"

#include <cmath>
#include <cstddef>

void CGammaCorrection::BuildTable()
{
    for (int i = 0; i < 256; ++i) {
        // Values are taken at the middle of their step, so gamma 1 maps each value to itself. With
        // gamma 2, 128 becomes (128.5 / 256)² * 256 - 0.5, about 64.001, stored as 64.
        const float v = powf((static_cast<float>(i) + 0.5f) / 256.0f, m_fGamma) * 256.0f - 0.5f;
        // NaN and negative values give 0; the byte keeps the low bits of larger values as a plain store would.
        m_table[static_cast<size_t>(i)] =
            v > 0.0f ? static_cast<unsigned char>(static_cast<unsigned int>(std::fmin(v, 4294967040.0f))) : 0;
    }
}

int CGammaCorrection::ProcessTo(CRawImage* target)
{
    CRawImage* src = m_pSource;
    if (src == nullptr || src->IsEmpty() || src->m_nWidth <= 0 || src->m_nHeight <= 0 || src->m_nBitCount == 1)
        return 0;
    if (target == nullptr || target == src)
        return Process();
    BuildTable();
    const int channels = src->m_nBitCount == 8 ? 1 : (src->m_nBitCount == 24 ? 3 : 0);
    // Unsupported depths report success and leave the target untouched, as Init has not run yet.
    if (channels == 0)
        return 1;
    if (!target->Init(src->m_nWidth, src->m_nHeight, src->m_nBitCount, src->m_nResolutionX))
        return 0;
    const size_t bytes = static_cast<size_t>(src->m_nWidth) * channels;
    const unsigned char* table = m_table.data();
    for (int y = 0; y < src->m_nHeight; ++y) {
        const unsigned char* in = src->Row(y);
        unsigned char* out = target->Row(y);
        for (size_t i = 0; i < bytes; ++i)
            out[i] = table[in[i]];
    }
    return 1;
}

int CGammaCorrection::Process()
{
    if (m_pSource == nullptr)
        return 0;
    // The copy is a different object from the target, so ProcessTo does not call back into
    // Process.
    CRawImage copy(*m_pSource);
    CGammaCorrection fromCopy(&copy);
    fromCopy.SetGamma(m_fGamma);
    fromCopy.ProcessTo(m_pSource);
    return 1;
}

int CRawImage::GammaCorrection(CRawImage* target, float gamma)
{
    CGammaCorrection op(this);
    op.SetGamma(gamma);
    if (target != nullptr)
        op.ProcessTo(target);
    else
        op.Process();
    return 1;
}
