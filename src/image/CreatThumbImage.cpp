#include "image/CreatThumbImage.h"

#include "image/OperatorTarget.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Each output pixel is the mean of the box of floor(f) x floor(f) source pixels at (floor(i f), floor(j f)), one
// value per byte (Channels 1 or 3). A box never reaches past the source; below a factor of 1 the box is the
// single pixel at that place.
template <int Channels> void BoxReduce(const CRawImage& src, CRawImage& dst, float f)
{
    const int box = std::max(1, static_cast<int>(std::floor(f)));
    for (int i = 0; i < dst.m_nHeight; ++i) {
        const int y0 = std::min(static_cast<int>(std::floor(static_cast<float>(i) * f)), src.m_nHeight - 1);
        const int y1 = std::min(y0 + box, src.m_nHeight);
        unsigned char* out = dst.Row(i);
        for (int j = 0; j < dst.m_nWidth; ++j) {
            const int x0 = std::min(static_cast<int>(std::floor(static_cast<float>(j) * f)), src.m_nWidth - 1);
            const int x1 = std::min(x0 + box, src.m_nWidth);
            const int64_t count = static_cast<int64_t>(y1 - y0) * (x1 - x0);
            for (int c = 0; c < Channels; ++c) {
                int64_t sum = 0;
                for (int y = y0; y < y1; ++y) {
                    const unsigned char* p = src.Row(y) + static_cast<size_t>(x0) * Channels + c;
                    for (int x = x0; x < x1; ++x, p += Channels)
                        sum += *p;
                }
                out[j * Channels + c] = static_cast<unsigned char>(sum / count);
            }
        }
    }
}

} // namespace

// Thumbnail of the source inside the bounding size: s = min(cx / width, cy / height), output floor(width s) x
// floor(height s), each pixel the mean of its source box; then an automatic contrast stretch of the target. A
// 1-bit source is read as grey (0 black, 255 white) without being changed. 0 for a null target, an empty source,
// a bounding size without area or an output that cannot be allocated.
int CCreatThumbImage::ProcessTo(CRawImage* target)
{
    if (const auto done = OpenProcessTo(target, imageops::HasPixels(m_pSource)))
        return *done;
    if (m_size.cx <= 0 || m_size.cy <= 0)
        return 0;
    const CRawImage* src = m_pSource;
    CRawImage grey;
    if (m_pSource->m_nBitCount == 1) {
        if (!m_pSource->BinToGray(&grey))
            return 0;
        src = &grey;
    }
    const float s = std::min(static_cast<float>(m_size.cx) / static_cast<float>(src->m_nWidth),
                             static_cast<float>(m_size.cy) / static_cast<float>(src->m_nHeight));
    const int width = static_cast<int>(std::floor(static_cast<float>(src->m_nWidth) * s));
    const int height = static_cast<int>(std::floor(static_cast<float>(src->m_nHeight) * s));
    const float f = 1.0f / s;
    if (src->m_nBitCount == 8 || src->m_nBitCount == 24) {
        if (!target->Init(width, height, src->m_nBitCount, src->m_nResolutionX))
            return 0;
        if (src->m_nBitCount == 8)
            BoxReduce<1>(*src, *target, f);
        else
            BoxReduce<3>(*src, *target, f);
    }
    target->AdjustColor(nullptr, 0, 0, nullptr, 0);
    return 1;
}

// Replaces the source by its thumbnail; a refused thumbnail leaves the source as it was and reports 0.
int CCreatThumbImage::Process()
{
    if (!imageops::HasPixels(m_pSource))
        return 0;
    CRawImage thumb;
    CCreatThumbImage op(m_pSource);
    op.SetSize(m_size);
    const int result = op.ProcessTo(&thumb);
    if (result == 1 && !thumb.IsEmpty()) {
        thumb.m_nLightType = m_pSource->m_nLightType;
        m_pSource->Copy(&thumb);
    }
    return result;
}

int CRawImage::CreatThumbImage(CRawImage* target, tagSIZE size)
{
    CCreatThumbImage op(this);
    op.SetSize(size);
    return target != nullptr && target != this ? op.ProcessTo(target) : op.Process();
}
