// The light classifier's file: its filter chain and template list read from the engine directory.
#include "FuzzSupport.h"
#include "classify/ClassifierLight.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::WriteScratch("classifier.xml", data, size);
    const std::wstring dir = fuzzsupport::Wide(fuzzsupport::ScratchFolder());
    for (int engineType : {1, 7}) {
        libIDCardQuelby::CClassifierLight classifier;
        classifier.Init(dir.c_str(), L"classifier.xml", engineType);
    }
    return 0;
}
