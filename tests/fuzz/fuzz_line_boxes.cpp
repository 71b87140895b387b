// The text boxes grown along a line of an image file (GetRectPos, GetRectPosVehicleNum). The header picks the
// export, the type, the picture's size and bit count, the two points and the width of a small source picture,
// which the rest of the input fills and which is scaled up to the picture; the picture reaches the export as a
// PNG file, so that the input drives the box search rather than the decoder.
#include "FuzzSupport.h"

#include "api/IDCardAPI.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const bool vehicle = in.ConsumeBool();
    const int type = in.ConsumeIntegralInRange(-1, 4);
    const int w = in.ConsumeIntegralInRange(1, 240);
    const int h = in.ConsumeIntegralInRange(1, 160);
    const int bits = in.PickValueInArray({8, 24, 1});
    int left = in.ConsumeIntegralInRange(-10, w + 10);
    int top = in.ConsumeIntegralInRange(-10, h + 10);
    int right = in.ConsumeIntegralInRange(-10, w + 10);
    int bottom = in.ConsumeIntegralInRange(-10, h + 10);
    const int sourceWidth = in.ConsumeIntegralInRange(1, 64);
    const std::vector<uint8_t> source = in.ConsumeRemainingBytes<uint8_t>();

    const fuzzsupport::Picture p =
        fuzzsupport::DrawPicture(source, sourceWidth, w, h, bits, fuzzsupport::PackedRow(w, bits));
    CRawImage image;
    image.Init(w, h, bits, 300);
    if (image.Rows() == nullptr)
        return 0;
    for (int y = 0; y < h; ++y)
        std::copy(p.rows[static_cast<size_t>(y)], p.rows[static_cast<size_t>(y)] + p.stride, image.Rows()[y]);
    const std::wstring path = fuzzsupport::Wide(fuzzsupport::ScratchFolder() + "line.png");
    image.Save(path.c_str(), 2);
    const std::wstring box = fuzzsupport::Wide(fuzzsupport::ScratchFolder() + "box.png");
    if (vehicle)
        GetRectPosVehicleNum(path.c_str(), &left, &top, &right, &bottom, type, box.c_str());
    else
        GetRectPos(path.c_str(), &left, &top, &right, &bottom, type, box.c_str());
    return 0;
}
