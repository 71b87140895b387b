// The image-analysis service's buffer entries: sizes, bit counts, regions and pixels from the input. The service
// cannot know a buffer's length, so each buffer holds what its size and bit count describe, as a host's does; a
// bit count the service does not take gets a buffer as large as the largest it takes.
#include "service/IPExports.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <vector>

namespace {

// Bytes of one packed row rounded up to 4, for the bit counts the service takes (24 for any other).
size_t LineBytes(int w, int bits)
{
    const int b = (bits == 1 || bits == 8 || bits == 24) ? bits : 24;
    return (static_cast<size_t>(w) * static_cast<size_t>(b) + 31) / 32 * 4;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const int w = in.ConsumeIntegralInRange(1, 320);
    const int h = in.ConsumeIntegralInRange(1, 240);
    const int bits = in.PickValueInArray({1, 8, 24, 16, 0, 32});
    const int mode = in.ConsumeIntegralInRange(-1, 6);
    const int entry = in.ConsumeIntegralInRange(0, 6);
    const int region[4] = {in.ConsumeIntegralInRange(-20, 340), in.ConsumeIntegralInRange(-20, 260),
                           in.ConsumeIntegralInRange(-20, 340), in.ConsumeIntegralInRange(-20, 260)};
    const size_t line = LineBytes(w, bits);
    std::vector<unsigned char> pixels(line * static_cast<size_t>(h));
    const std::vector<unsigned char> bytes = in.ConsumeRemainingBytes<unsigned char>();
    for (size_t i = 0; i < pixels.size() && !bytes.empty(); ++i)
        pixels[i] = bytes[i % bytes.size()];
    std::vector<unsigned char*> rows(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        rows[static_cast<size_t>(y)] = pixels.data() + static_cast<size_t>(y) * line;

    IPSetGradientRegion(region[0], region[1], region[2], region[3]);
    switch (entry) {
    case 0: {
        IPLoadImageData(pixels.data(), w, h, bits);
        int l = 0, t = 0, r = 0, b = 0;
        IPDetectLightspot(l, t, r, b);
        IPGetRegionGradientEx(mode);
        break;
    }
    case 1: {
        // 8-bit rows exactly the width: the block above holds at least that.
        IPGetRegionGradient(pixels.data(), w, h, bits, mode);
        break;
    }
    case 2:
        IPEvaluateBinary(rows.data(), w, h, bits, mode);
        break;
    case 3: {
        float angle = 0.0f;
        IPSkewImage(rows.data(), w, h, bits, angle, mode);
        break;
    }
    case 4: {
        int direction = 0;
        IPJudgeTextDirect(pixels.data(), w, h, bits, mode, direction);
        break;
    }
    default: {
        IPLoadImageData(pixels.data(), w, h, bits);
        float angle = 0.0f;
        IPConfirmSideLineEx(5, angle);
        break;
    }
    }
    return 0;
}
