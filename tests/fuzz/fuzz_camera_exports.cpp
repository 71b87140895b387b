// The flat camera exports over one frame. An input is a width and a height (uint16 little-endian each), the frame's
// 8-bit rows of width bytes, then an optional mode byte and the chosen export's parameters. Without a mode byte the
// frame goes to ConfirmSideLine, so that a frame saved by a host is a seed as it is. The frame keeps the rows the
// input holds and lies in a block of exactly that size, so that a read past it is seen.
#include "FuzzSupport.h"

#include "api/IDCardAPI.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <vector>

namespace {

// The exports a mode byte picks, in order.
enum Mode {
    kConfirmSideLine,
    kCheckPicIsClear,
    kAcquireSignal,
    kAcquireMRZSignal,
    kAcquireMRZSignalEx,
    kAcquireMRZSignalIOS,
    kRecogNV21,
    kConfirmSideLine24,
    kModes
};

// A rectangle (left, right, top, bottom, the camera exports' order) mostly inside a frame of w x h.
struct Rect
{
    int left, right, top, bottom;
};

Rect FrameRect(FuzzedDataProvider& in, int w, int h)
{
    Rect r;
    r.left = in.ConsumeIntegralInRange(-4, w + 4);
    r.right = in.ConsumeIntegralInRange(-4, w + 4);
    r.top = in.ConsumeIntegralInRange(-4, h + 4);
    r.bottom = in.ConsumeIntegralInRange(-4, h + 4);
    return r;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitIDCard(L"", 1, fuzzsupport::Wide(fuzzsupport::EngineFolder()).c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const int width = data[0] | data[1] << 8;
    int height = data[2] | data[3] << 8;
    if (width == 0)
        return 0;
    const size_t payload = size - 4;
    height = static_cast<int>(std::min<size_t>(static_cast<size_t>(height), payload / static_cast<size_t>(width)));
    const size_t frameBytes = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<unsigned char> frame(data + 4, data + 4 + frameBytes);
    unsigned char* f = frame.empty() ? nullptr : frame.data();
    const size_t after = 4 + frameBytes;
    const int mode = after < size ? data[after] % kModes : kConfirmSideLine;
    FuzzedDataProvider tail(data + std::min(after + 1, size), size - std::min(after + 1, size));

    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f, angle = 0.0f;
    switch (mode) {
    case kConfirmSideLine:
    case kCheckPicIsClear: {
        if (tail.remaining_bytes() > 0) {
            const Rect roi = FrameRect(tail, width, height);
            SetROI(roi.left, roi.top, roi.right, roi.bottom);
        }
        if (mode == kConfirmSideLine) {
            ConfirmSideLine(f, width, height, 8, &a1, &a2, &a3, &angle);
            CheckPicIsClear(f, width, height, 8);
        } else {
            CheckPicIsClear(f, width, height, 8);
            CheckPicIsClearEx();
        }
        SetROI(0, 0, 0, 0);
        break;
    }
    case kAcquireSignal:
        GetAcquireSignalType(f, width, height);
        GetAcquireSignalTypeEx(f, width, height);
        GetAcquireSignalTypeExt(f, width, height, tail.ConsumeIntegralInRange(2, 4));
        break;
    case kAcquireMRZSignal: {
        int left = 0, top = 0, right = 0, bottom = 0;
        GetAcquireMRZSignal(f, width, height, &left, &top, &right, &bottom);
        break;
    }
    case kAcquireMRZSignalEx: {
        const Rect r = FrameRect(tail, width, height);
        GetAcquireMRZSignalEx(f, width, height, r.left, r.right, r.top, r.bottom, tail.ConsumeIntegralInRange(-1, 4));
        break;
    }
    case kAcquireMRZSignalIOS: {
        // The same bytes as rows of 24-bit pixels, a third as wide.
        const int w = width / 3;
        std::vector<unsigned char*> rows(static_cast<size_t>(height));
        for (int y = 0; y < height; ++y)
            rows[static_cast<size_t>(y)] = f + static_cast<size_t>(y) * static_cast<size_t>(width);
        const Rect r = FrameRect(tail, w, height);
        GetAcquireMRZSignalIOS(rows.empty() ? nullptr : rows.data(), w, height, r.left, r.right, r.top, r.bottom,
                               tail.ConsumeIntegralInRange(-1, 4));
        break;
    }
    case kRecogNV21: {
        const Rect r = FrameRect(tail, width, height);
        const int rotation = tail.ConsumeIntegralInRange(-1, 4);
        const int mainId = tail.PickValueInArray({2, 3, 13, 1033, 1034, 1036, 0, -1});
        RecogNV21ImageEx(f, width, height, r.left, r.right, r.top, r.bottom, rotation, mainId,
                         tail.ConsumeIntegralInRange(-1, 3));
        break;
    }
    default: {
        // The same bytes as 24-bit rows of the service's packed layout (each rounded up to 4 bytes).
        const int w = width / 3;
        const size_t line = fuzzsupport::AlignedRow(w, 24);
        const int h = line == 0 ? 0 : static_cast<int>(frameBytes / line);
        std::vector<unsigned char> packed(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(line) * h);
        ConfirmSideLine(packed.empty() ? nullptr : packed.data(), w, h, 24, &a1, &a2, &a3, &angle);
        break;
    }
    }
    return 0;
}
