// BMP from memory and from a file.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::LoadImageBothWays(data, size, 1, "input.bmp");
    return 0;
}
