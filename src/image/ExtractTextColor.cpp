#include "image/ExtractTextColor.h"

#include "image/BitRow.h"
#include "image/OperatorTarget.h"

#include <cstdint>

namespace {

// Grey conversion with the plain luminance weights (any filter number outside the table).
constexpr int kDefaultGreyFilter = -1;
constexpr int kBlockBinarisation = 6;

} // namespace

CExtractTextColor::~CExtractTextColor()
{
    m_colour.Unload();
    m_binary.Unload();
}

// The region is cut out, a grey copy is binarised, and the colour pixels under white and under black are
// averaged separately (integer means per channel).
int CExtractTextColor::ExtractColor(unsigned long& background, unsigned long& ink)
{
    if (!imageops::HasPixels(m_pSource) || m_pSource->m_nBitCount != 24)
        return 0;
    if (m_pSource->Crop(&m_colour, m_rect) != 1 || !imageops::HasPixels(&m_colour))
        return 0;
    m_binary.Copy(&m_colour);
    m_binary.TrueColorToGray(nullptr, kDefaultGreyFilter);
    m_binary.GrayToBinary(nullptr, kBlockBinarisation);
    if (m_binary.m_nBitCount != 1 || m_binary.m_nWidth != m_colour.m_nWidth || m_binary.m_nHeight != m_colour.m_nHeight)
        return 0;
    int64_t sum[2][3] = {{0, 0, 0}, {0, 0, 0}}; // [white, black][blue, green, red]
    int64_t count[2] = {0, 0};
    for (int y = 0; y < m_colour.m_nHeight; ++y) {
        const unsigned char* c = m_colour.Row(y);
        const unsigned char* b = m_binary.Row(y);
        for (int x = 0; x < m_colour.m_nWidth; ++x) {
            const int k = bitrow::IsBlack(b, x) ? 1 : 0;
            ++count[k];
            for (int ch = 0; ch < 3; ++ch)
                sum[k][ch] += c[3 * x + ch];
        }
    }
    auto pack = [&](int k, unsigned long& out) {
        if (sum[k][0] == 0 || sum[k][1] == 0 || sum[k][2] == 0)
            return;
        const auto blue = static_cast<unsigned long>(sum[k][0] / count[k]);
        const auto green = static_cast<unsigned long>(sum[k][1] / count[k]);
        const auto red = static_cast<unsigned long>(sum[k][2] / count[k]);
        out = (blue << 16) | (green << 8) | red;
    };
    pack(0, background);
    pack(1, ink);
    return 1;
}

int CRawImage::ExtractTextColor(tagRECT rect, unsigned long& background, unsigned long& ink)
{
    CExtractTextColor op(this);
    op.SetRect(rect);
    return op.ExtractColor(background, ink);
}
