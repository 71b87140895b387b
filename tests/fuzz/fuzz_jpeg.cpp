// JPEG from memory (the memory reader's rules: four components too) and from a file (the file reader's rules).
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::LoadImageBothWays(data, size, 0, "input.jpg");
    return 0;
}
