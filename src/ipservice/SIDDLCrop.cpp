/*
 * Guards the cropper's entries behind the loaded flag and regroups interleaved pixel rows into one
 * block per channel before the crop call.
 */
#include "ipservice/SIDDLCrop.h"

#include <cstddef>
#include <vector>

int CSIDDLCrop::InitDL(const wchar_t* /*model*/)
{
    return bIsInit ? 1 : -1;
}

int CSIDDLCrop::UnloadDL()
{
    // The entry runs first, while the slot's pointers are still set.
    if (bIsInit && m_pUnload != nullptr)
        m_pUnload(this);
    bIsInit = false;
    m_pSecond = nullptr;
    m_pCrop = nullptr;
    return 0;
}

int CSIDDLCrop::AutoCrop(unsigned char** rows, int w, int h, int channels, int* out)
{
    if (!bIsInit || m_pCrop == nullptr)
        return -3;
    if (rows == nullptr || w <= 0 || h <= 0 || channels <= 0)
        return -3;
    const size_t plane = static_cast<size_t>(w) * static_cast<size_t>(h);
    std::vector<unsigned char> planes(plane * static_cast<size_t>(channels));
    for (int c = 0; c < channels; ++c)
        for (int y = 0; y < h; ++y) {
            const unsigned char* row = rows[y];
            // With w 4, h 2 and 3 channels, byte 7 of row 1 (pixel 2, channel 1) goes to 8 + 4 + 2
            // = 14.
            unsigned char* to = planes.data() + static_cast<size_t>(c) * plane + static_cast<size_t>(y) * w;
            for (int x = 0; x < w; ++x)
                to[x] = row[static_cast<size_t>(x) * channels + c];
        }
    return m_pCrop(planes.data(), w, h, channels, out);
}
