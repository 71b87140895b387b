#include "image/FlipHorizon.h"

#include "image/BitRow.h"
#include "image/OperatorTarget.h"
#include "image/TargetImage.h"

// Target pixel (x, y) is source pixel (width - 1 - x, y); 1-, 8- and 24-bit images.
int CFlipHorizon::ProcessTo(CRawImage* target)
{
    if (const auto done = OpenProcessTo(target, imageops::HasPixels(m_pSource), true))
        return *done;
    const CRawImage& src = *m_pSource;
    const int w = src.m_nWidth;
    const int bits = src.m_nBitCount;
    if (bits != 1 && bits != 8 && bits != 24)
        return 0;
    // Byte images are written whole: a target of the right size keeps its block uncleared. A 1-bit flip sets only
    // the black bits and needs a cleared target.
    const bool prepared = bits == 1 ? target->Init(w, src.m_nHeight, bits, src.m_nResolutionX) == 1
                                    : PrepareFilterTarget(*target, w, src.m_nHeight, bits, src.m_nResolutionX);
    if (!prepared)
        return 0;
    target->m_nLightType = src.m_nLightType;
    for (int y = 0; y < src.m_nHeight; ++y) {
        const unsigned char* s = src.Row(y);
        unsigned char* d = target->Row(y);
        if (bits == 8) {
            for (int x = 0; x < w; ++x)
                d[x] = s[w - 1 - x];
        } else if (bits == 24) {
            for (int x = 0; x < w; ++x) {
                const unsigned char* p = s + 3 * (w - 1 - x);
                d[3 * x] = p[0];
                d[3 * x + 1] = p[1];
                d[3 * x + 2] = p[2];
            }
        } else {
            for (int x = 0; x < w; ++x)
                if (bitrow::IsBlack(s, w - 1 - x))
                    bitrow::SetBlack(d, x);
        }
    }
    return 1;
}

int CFlipHorizon::Process()
{
    return ProcessInPlaceViaCopy();
}

int CRawImage::FlipHori(CRawImage* target)
{
    CFlipHorizon op(this);
    return target != nullptr && target != this ? op.ProcessTo(target) : op.Process();
}
