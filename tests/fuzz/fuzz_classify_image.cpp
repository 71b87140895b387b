// The classifier library's Classify and ClassifyImg on pictures drawn from the input, with the built
// configuration and PCA model. The header picks the export, the templates, the filters, the picture's size, bit
// count and resolutions, and the width of a small source picture, which the rest of the input fills and which is
// scaled up to the picture.
#include "FuzzSupport.h"

#include "classify/ClassifierExports.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string dir = fuzzsupport::BuiltEngineFolder("IDCLASSIFIERPCA.model");
    if (InitClassifier(fuzzsupport::Wide(dir + "IDCLASSIFIERANDROID.xml").c_str()) != 0) {
        std::fprintf(stderr, "the classifier does not start from %s\n", dir.c_str());
        std::exit(1);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const bool image = in.ConsumeBool();
    const int mainId = in.PickValueInArray({0xd, 0x40a, 0x40c, 0x409, 0x4656, 2, 0});
    const int mask = in.PickValueInArray({0, 0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0xff});
    const int w = in.ConsumeIntegralInRange(1, 400);
    const int h = in.ConsumeIntegralInRange(1, 300);
    const int bits = in.PickValueInArray({8, 24, 1});
    const int xDpi = in.ConsumeIntegralInRange(-1, 600);
    const int yDpi = in.ConsumeIntegralInRange(-1, 600);
    const int sourceWidth = in.ConsumeIntegralInRange(1, 64);
    const std::vector<uint8_t> source = in.ConsumeRemainingBytes<uint8_t>();

    ClearTemplates();
    int subIds[1] = {0};
    AddTemplate(mainId, subIds, 1);
    SetFilters(mask);
    fuzzsupport::Picture p = fuzzsupport::DrawPicture(source, sourceWidth, w, h, bits, fuzzsupport::PackedRow(w, bits));
    if (image) {
        CRawImage picture;
        picture.Init(w, h, bits, 300);
        if (picture.Rows() == nullptr)
            return 0;
        for (int y = 0; y < h; ++y)
            std::copy(p.rows[static_cast<size_t>(y)], p.rows[static_cast<size_t>(y)] + p.stride, picture.Rows()[y]);
        ClassifyImg(&picture, xDpi, yDpi);
    } else {
        Classify(p.rows.data(), w, h, bits, xDpi, yDpi);
    }
    int mainOut = 0, subOut = 0;
    wchar_t name[260];
    GetResultEx(&mainOut, &subOut, name);
    return 0;
}
