// PNG from a file (PNG is not read from memory).
#include "FuzzSupport.h"
#include "image/RawImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CRawImage image;
    const std::string path = fuzzsupport::WriteScratch("input.png", data, size);
    image.Load(path.c_str());
    return 0;
}
