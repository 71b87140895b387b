// The flat loaders of image files and file streams: LoadImageToMemory, LoadImagePath and LoadFileStream. The first
// byte picks the loader and the light type; the rest is the file, handed over as a file of each image kind's
// name or as a stream in a block of exactly its size.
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
    const int loader = data[0] % 3;
    const int lightType = (data[0] >> 2) % 8 - 1;
    static const char* const kNames[] = {"stream.jpg", "stream.bmp", "stream.png", "stream.tif"};
    const std::vector<unsigned char> file(data + 1, data + size);
    if (loader == 2) {
        LoadFileStream(file.empty() ? nullptr : file.data(), static_cast<int>(file.size()), lightType);
    } else {
        const std::string path = fuzzsupport::WriteScratch(kNames[(data[0] >> 5) % 4], file.data(), file.size());
        const std::wstring wide = fuzzsupport::Wide(path);
        if (loader == 0)
            LoadImageToMemory(wide.c_str(), lightType);
        else
            LoadImagePath(wide.c_str(), lightType);
    }
    GetRequiredImageType(0);
    ResetImageData();
    return 0;
}
