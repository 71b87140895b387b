// The classifier library's configuration: its filter chain, templates and key words read through InitClassifier,
// then the library freed for the next input.
#include "FuzzSupport.h"

#include "classify/ClassifierExports.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzzsupport::WriteScratch("IDCLASSIFIERANDROID.xml", data, size);
    if (InitClassifier(fuzzsupport::Wide(path).c_str()) == 0) {
        int subIds[1] = {0};
        AddTemplate(13, subIds, 1);
        SetFilters(0);
        int mainId = 0;
        int subId = 0;
        GetResult(&mainId, &subId);
    }
    FreeClassifier();
    return 0;
}
