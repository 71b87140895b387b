// JPEG from memory (the memory reader's rules: four components too) and from a file (the file reader's rules).
#include "FuzzSupport.h"
#include "image/RawImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CRawImage image;
    image.Load(data, static_cast<int>(size), 0);
    const std::string path = fuzzsupport::WriteScratch("input.jpg", data, size);
    image.Load(path.c_str());
    return 0;
}
