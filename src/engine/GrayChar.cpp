/*
 * Loads a whole dictionary file into memory and classifies single characters with it. Init reads
 * the file and has it decoded into a context whose pointers lead into that buffer, so buffer and
 * context live and die together. RecogChar needs a successful Init; it sets the class mask from
 * the filter, cuts the character out of the image and passes the copy to the classifier. SavePnt
 * stands apart and uses no engine state.
 */
#include "engine/GrayChar.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace libIDCardQuelby {

CGrayChar::CGrayChar(const char* path)
{
    if (path != nullptr && std::strlen(path) < sizeof(m_szPath))
        std::strcpy(m_szPath, path);
}

int CGrayChar::Init()
{
    // Readiness is withdrawn before the old buffer goes, because the context still points into it;
    // a failed reload therefore leaves the engine refusing characters.
    m_bReady = 0;
    m_dictionary.clear();
    m_nLastError = 1;
    if (m_szPath[0] == 0)
        return 1;
    FILE* f = std::fopen(m_szPath, "rb");
    if (f == nullptr)
        return 1;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(f) : -1;
    ok = ok && size > 0 && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        // Caught here so that the file is still closed when the memory for it cannot be had.
        try {
            m_dictionary.resize(static_cast<size_t>(size));
        } catch (...) {
            ok = false;
        }
    }
    ok = ok && std::fread(m_dictionary.data(), 1, m_dictionary.size(), f) == m_dictionary.size();
    std::fclose(f);
    if (!ok)
        return 1;
    m_nLastError = DecodeDictionary(m_dictionary.data(), m_dictionary.size(), m_context);
    if (m_nLastError != kDictOk)
        return 1;
    m_context.classMask = 255;
    m_bReady = 1;
    return 0;
}

int CGrayChar::Free()
{
    m_dictionary.clear();
    m_dictionary.shrink_to_fit();
    m_context = ClassifierContext();
    m_bReady = 0;
    return 0;
}

int CGrayChar::RecogChar(unsigned char** rows, tagRECT rect, unsigned short* codes, unsigned short* distances,
                         int filter)
{
    if (!m_bReady || rows == nullptr || codes == nullptr || distances == nullptr)
        return 1;
    // Example: CGrayDP with filter 4 gives 4 & 3 = 0 and refuses, while filter 5 gives 1 and
    // passes on the whole 5.
    const int range = GetRecogRange(filter);
    if (range == 0)
        return 1;
    SetClassMask(m_context, range);
    // A rectangle 300 wide is cut to its left 255 columns. Nothing here checks the rectangle
    // against the image, so the caller must have clipped it.
    const int W = std::min(rect.right - rect.left, 255);
    const int H = std::min(rect.bottom - rect.top, 255);
    if (W <= 0 || H <= 0)
        return 1;
    std::vector<uint8_t> cut(static_cast<size_t>(W) * H);
    for (int y = 0; y < H; ++y)
        std::memcpy(cut.data() + static_cast<size_t>(y) * W, rows[rect.top + y] + rect.left, W);
    RecogniseChar(m_context, cut.data(), H, W, W, codes, distances);
    return 0;
}

int CGrayChar::SavePnt(const char* path, short code, int height, int width, const unsigned char* pixels, bool grey)
{
    if (path == nullptr)
        return 1;
    if (static_cast<uint16_t>(code) == 2573)
        return 0;
    if (pixels == nullptr || height < 1 || height > 255 || width < 1 || width > 255)
        return 1;
    // One-bit rows are padded to whole bytes: width 10 takes (10 + 7) / 8 = 2 bytes a row.
    const size_t bytes = grey ? static_cast<size_t>(height) * width : static_cast<size_t>(height) * ((width + 7) / 8);
    FILE* f = std::fopen(path, "ab+");
    if (f == nullptr)
        return 1;
    // The length counts the six header bytes too. The largest grey sample gives 6 + 255 x 255 =
    // 65031, which still fits 16 bits.
    const uint16_t length = static_cast<uint16_t>(6 + bytes);
    const uint16_t c = static_cast<uint16_t>(code);
    const uint8_t head[6] = {static_cast<uint8_t>(length & 0xFF), static_cast<uint8_t>(length >> 8),
                             static_cast<uint8_t>(c & 0xFF),      static_cast<uint8_t>(c >> 8),
                             static_cast<uint8_t>(height),        static_cast<uint8_t>(width)};
    const bool ok = std::fwrite(head, 1, 6, f) == 6 && std::fwrite(pixels, 1, bytes, f) == bytes;
    std::fclose(f);
    return ok ? 0 : 1;
}

} // namespace libIDCardQuelby
