// PNG from a file (PNG is not read from memory).
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::LoadImageBothWays(data, size, -1, "input.png");
    return 0;
}
