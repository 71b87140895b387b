// The flat loaders of raw rows and NV21 camera frames, with sizes, formats, kinds and data lengths from the input:
// the loaders are told how many bytes the buffer holds, as the Java bridge tells them.
#include "controller/Process.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string dir = std::string(IDCARD_SOURCE_DIR) + "/data/engine/";
    MainProcess.InitIDCard(L"", 1, std::wstring(dir.begin(), dir.end()).c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const int loader = in.ConsumeIntegralInRange(0, 3);
    const int width = in.ConsumeIntegralInRange(-2, 3000);
    const int height = in.ConsumeIntegralInRange(-2, 3000);
    const int bits = in.PickValueInArray({1, 8, 16, 24, 32, 0, -8, 7});
    const int kind = in.ConsumeIntegralInRange(-1, 2);
    const tagRECT region = {in.ConsumeIntegralInRange(-10, 3000), in.ConsumeIntegralInRange(-10, 3000),
                            in.ConsumeIntegralInRange(-10, 3000), in.ConsumeIntegralInRange(-10, 3000)};
    const float angle = in.ConsumeFloatingPointInRange(-0.1f, 0.1f);
    // The buffer is a block of its own length, so that a read past it is seen.
    const std::vector<unsigned char> pixels = in.ConsumeRemainingBytes<unsigned char>();
    const unsigned char* p = pixels.empty() ? nullptr : pixels.data();
    const int64_t length = static_cast<int64_t>(pixels.size());
    MainProcess.SetConfirmedRegion(region, angle);
    switch (loader) {
    case 0:
        MainProcess.LoadBufferImage(p, width, height, bits, kind, length);
        break;
    case 1:
        MainProcess.LoadBufferImageEx(p, width, height, bits, kind, length);
        MainProcess.NV21toRGB();
        break;
    case 2:
        MainProcess.LoadBufferImageMRZIOS(p, width, height, bits, length);
        break;
    default:
        MainProcess.LoadImageData(p, width, height, bits, 1, 300, 300, 0, length);
        break;
    }
    MainProcess.ResetImageData();
    return 0;
}
