// BMP from memory and from a file.
#include "FuzzSupport.h"
#include "image/RawImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CRawImage image;
    image.Load(data, static_cast<int>(size), 1);
    const std::string path = fuzzsupport::WriteScratch("input.bmp", data, size);
    image.Load(path.c_str());
    return 0;
}
