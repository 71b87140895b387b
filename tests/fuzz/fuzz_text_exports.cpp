// The flat exports that take text: UTF8CharToWChar on the input's bytes, then CheckMRZ or SplitChineseAddress on
// the text it gives (the address split with the engine's division lists). The first byte picks the export and
// the size of the address buffer; the rest is UTF-8 text.
#include "FuzzSupport.h"

#include "api/IDCardAPI.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitIDCard(L"", 1, fuzzsupport::Wide(fuzzsupport::EngineFolder()).c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string utf8(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<wchar_t> text(size + 1, L'\0');
    if (UTF8CharToWChar(text.data(), utf8.c_str(), static_cast<int>(text.size())) != 0)
        return 0;
    std::vector<char> back(size * 4 + 1);
    WCharToUTF8Char(back.data(), text.data(), static_cast<int>(back.size()));
    if (data[0] & 1) {
        CheckMRZ(text.data());
    } else {
        // Buffers from a few characters to twice the text, so that both answers are reached.
        const size_t length = (data[0] >> 1) % 2 == 0 ? size * 2 + 8 : 1 + (data[0] >> 2);
        std::vector<wchar_t> out(length);
        SplitChineseAddress(text.data(), out.data(), static_cast<int>(out.size()));
    }
    return 0;
}
