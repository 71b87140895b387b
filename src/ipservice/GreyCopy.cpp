/*
 * Prepares separate working images for later measuring: one routine turns an image into 8-bit
 * grey, the other builds an image from a table of row pointers. Both empty the target first and
 * leave it empty on failure.
 */
#include "ipservice/GreyCopy.h"

#include <cstring>

namespace ipservice {

bool GreyCopy(const CRawImage& source, CRawImage& grey)
{
    grey.Unload();
    if (source.IsEmpty() || source.m_nWidth <= 0 || source.m_nHeight <= 0)
        return false;
    CRawImage& from = const_cast<CRawImage&>(source);
    switch (source.m_nBitCount) {
    case 8:
        grey = source;
        break;
    case 24:
        from.TrueColorToGray(&grey, 0);
        break;
    case 1:
        from.BinToGray(&grey);
        break;
    default:
        break;
    }
    // The result itself is tested, so a failed conversion and an unsupported bit count end the
    // same way.
    if (grey.m_nBitCount != 8 || grey.IsEmpty()) {
        grey.Unload();
        return false;
    }
    return true;
}

bool ImageFromRows(unsigned char* const* rows, int w, int h, int bits, CRawImage& image)
{
    image.Unload();
    if (rows == nullptr || w < 1 || h < 1)
        return false;
    if (image.Init(w, h, bits, CDib::kDefaultResolution) != 1) {
        image.Unload();
        return false;
    }
    for (int y = 0; y < h; ++y) {
        if (rows[y] == nullptr) {
            image.Unload();
            return false;
        }
        // Each source row must hold the full line length, padding included.
        std::memcpy(image.Row(y), rows[y], static_cast<size_t>(image.m_nLineLength));
    }
    return true;
}

} // namespace ipservice
