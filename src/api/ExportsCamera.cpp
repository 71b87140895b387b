// The flat exports of live camera use: frame signals, frame recognition, side lines, corners, clarity and border
// detection. Each forwards to one operation of MainProcess inside the export guard; an output pointer that is null
// refuses the call with nothing written.
#include "api/IDCardAPI.h"
#include "base/Export.h"

#include "controller/Process.h"
#include "service/IPExports.h"

#include <algorithm>

using namespace idcard;

namespace {

// True when none of the pointers is null.
template <typename... P> bool AllGiven(P*... pointers)
{
    // The fold joins the tests with &&, so pointers of different types can be checked in one call,
    // as DetectCardBorderEx does with bool, int and float pointers.
    return ((pointers != nullptr) && ...);
}

} // namespace

extern "C" {

int GetAcquireSignalType(unsigned char* frame, int width, int height)
{
    return ExportGuard(kSignalNone, [&] { return MainProcess.GetAcquireSignalType(frame, width, height); });
}

int GetAcquireSignalTypeEx(unsigned char* frame, int width, int height)
{
    return ExportGuard(kSignalNone, [&] { return MainProcess.GetAcquireSignalTypeEx(frame, width, height); });
}

// Uses the same MainProcess operation name as GetAcquireSignalTypeEx, but passes kind as a fourth
// argument.
int GetAcquireSignalTypeExt(unsigned char* frame, int width, int height, int kind)
{
    return ExportGuard(kSignalNone, [&] { return MainProcess.GetAcquireSignalTypeEx(frame, width, height, kind); });
}

int GetAcquireMRZSignal(unsigned char* frame, int width, int height, int* left, int* top, int* right, int* bottom)
{
    // The lambda declares no return type, so its return statements must all yield the same type; a
    // refusal constant of another type would not compile.
    return ExportGuard(kSignalNone, [&] {
        if (!AllGiven(left, top, right, bottom))
            return kSignalNone;
        return MainProcess.GetAcquireMRZSignal(frame, width, height, *left, *top, *right, *bottom);
    });
}

// The region comes in by value, so there is no output pointer to check. Its order is left, right,
// top, bottom, whereas GetAcquireMRZSignal takes left, top, right, bottom; swapping them compiles
// without complaint because all are ints.
int GetAcquireMRZSignalEx(unsigned char* frame, int width, int height, int left, int right, int top, int bottom,
                          int rotation)
{
    return ExportGuard(kSignalNone, [&] {
        return MainProcess.GetAcquireMRZSignalEx(frame, width, height, left, right, top, bottom, rotation);
    });
}

// Same region order as GetAcquireMRZSignalEx, but the image arrives as a pointer to pointers
// instead of one buffer.
int GetAcquireMRZSignalIOS(unsigned char** rows, int width, int height, int left, int right, int top, int bottom,
                           int rotation)
{
    return ExportGuard(kSignalNone, [&] {
        return MainProcess.GetAcquireMRZSignalIOS(rows, width, height, left, right, top, bottom, rotation);
    });
}

int RecogNV21ImageEx(unsigned char* frame, int width, int height, int left, int right, int top, int bottom,
                     int rotation, int mainId, int subId)
{
    return ExportGuard(kRecogFrameRefused, [&] {
        return MainProcess.RecogNV21ImageEx(frame, width, height, left, right, top, bottom, rotation, mainId, subId);
    });
}

int ConfirmSideLine(unsigned char* frame, int width, int height, int bitCount, float* a1, float* a2, float* a3,
                    float* angle)
{
    return ExportGuard(kSideLineNotConfirmed, [&] {
        // The four floats are dereferenced in the call below, so this test has to come first.
        if (!AllGiven(a1, a2, a3, angle))
            return kSideLineNotConfirmed;
        return MainProcess.ConfirmSideLine(frame, width, height, bitCount, *a1, *a2, *a3, *angle);
    });
}

// No frame is passed here, unlike in ConfirmSideLine, and the guard is given a different code,
// kCameraNotInitialised instead of kSideLineNotConfirmed.
int ConfirmSideLineEx(int option)
{
    return ExportGuard(kCameraNotInitialised, [&] { return MainProcess.ConfirmSideLineEx(option); });
}

int CropBySideLine()
{
    return ExportGuard(kCameraNotInitialised, [] { return MainProcess.CropBySideLine(); });
}

int GetFourSideLines(int* x1, int* y1, int* x2, int* y2, int* x3, int* y3, int* x4, int* y4, int* x5, int* y5, int* x6,
                     int* y6, int* x7, int* y7, int* x8, int* y8)
{
    return ExportGuard(kCameraLinesNotFound, [&] {
        // The array order fixes which index belongs to which argument: x and y alternate, so x3 is
        // entry 4 and y3 is entry 5. Both copy loops depend on it.
        int* out[16] = {x1, y1, x2, y2, x3, y3, x4, y4, x5, y5, x6, y6, x7, y7, x8, y8};
        if (std::any_of(std::begin(out), std::end(out), [](int* p) { return p == nullptr; }))
            return kCameraLinesNotFound;
        // The caller's values are read in first, so an entry the operation leaves alone goes back
        // unchanged. This makes the sixteen ints inputs as well as outputs, and the null test must
        // precede the reading.
        int lines[16];
        for (int i = 0; i < 16; ++i)
            lines[i] = *out[i];
        const int code = MainProcess.GetFourSideLines(lines);
        // The copy back does not depend on the code, so a caller sees the entries even when the
        // result is not a success.
        for (int i = 0; i < 16; ++i)
            *out[i] = lines[i];
        return code;
    });
}

int GetRealTimeFourConersEx(int* x1, int* y1, int* x2, int* y2, int* x3, int* y3, int* x4, int* y4)
{
    return ExportGuard(kCornersNone, [&] {
        if (!AllGiven(x1, y1, x2, y2, x3, y3, x4, y4))
            return kCornersNone;
        int corners[8];
        const int code = MainProcess.GetRealTimeFourConersEx(corners);
        // Same alternating layout as in GetFourSideLines, with four points: corners[6] goes to x4
        // and corners[7] to y4.
        int* out[8] = {x1, y1, x2, y2, x3, y3, x4, y4};
        for (int i = 0; i < 8; ++i)
            *out[i] = corners[i];
        return code;
    });
}

int CheckPicIsClear(unsigned char* frame, int width, int height, int bitCount)
{
    return ExportGuard(kPicNotClear, [&] { return MainProcess.CheckPicIsClear(frame, width, height, bitCount); });
}

// Takes no image, while CheckPicIsClear is given one; the guard codes differ too, so callers must
// not test both results against the same constant.
int CheckPicIsClearEx()
{
    return ExportGuard(kCameraNotInitialised, [] { return MainProcess.CheckPicIsClearEx(); });
}

// Sets the threshold through MainProcess, whereas SetPixClear below calls the free function
// IPSetPixClear. The two exports take different routes and should not be merged on the strength of
// their names.
void SetPixClearEx(int threshold)
{
    // The lambda returns kOk only to give the guard a value; the export is void, so the guard's
    // result is dropped and the caller gets no sign of failure. The other void setters work the
    // same way.
    ExportGuard(kOk, [&] {
        MainProcess.SetPixClear(threshold);
        return kOk;
    });
}

void SetPixClear(int threshold)
{
    ExportGuard(kOk, [&] {
        IPSetPixClear(threshold);
        return kOk;
    });
}

void SetVideoStreamCropTypeEx(int type)
{
    ExportGuard(kOk, [&] {
        MainProcess.SetVideoStreamCropType(type);
        return kOk;
    });
}

void SetExpandCardTypeEx(int productType, int width, int height)
{
    ExportGuard(kOk, [&] {
        MainProcess.SetExpandCardType(productType, width, height);
        return kOk;
    });
}

int SetConfirmSideMethod(int method)
{
    return ExportGuard(kOk, [&] { return MainProcess.SetConfirmSideMethod(method); });
}

// Despite the question in its name, this passes a switch on to MainProcess and returns the code
// that comes back. IsDetect180Rotate has the same form.
int IsDetectRegionValid(bool on)
{
    return ExportGuard(kOk, [&] { return MainProcess.IsDetectRegionValid(on); });
}

int IsDetect180Rotate(bool on)
{
    return ExportGuard(kOk, [&] { return MainProcess.IsDetect180Rotate(on); });
}

int SetDetectIDCardType(int type)
{
    return ExportGuard(kOk, [&] { return MainProcess.SetDetectIDCardType(type); });
}

int DetectCardBorderEx(unsigned char** rows, int width, int height, int bitCount, bool* quadrilateral, bool* flag2,
                       int* x1, int* y1, int* x2, int* y2, int* x3, int* y3, int* x4, int* y4, bool option1,
                       float value, int* direction, float* angle, bool option2)
{
    return ExportGuard(kBorderNotFound, [&] {
        int* out[8] = {x1, y1, x2, y2, x3, y3, x4, y4};
        // The four mixed-type outputs and the eight coordinates are tested together before
        // anything is read, so one null pointer among the twelve refuses the call and leaves the
        // others untouched.
        if (!AllGiven(quadrilateral, flag2, direction, angle) ||
            std::any_of(std::begin(out), std::end(out), [](int* p) { return p == nullptr; }))
            return kBorderNotFound;
        // Coordinates travel through a local array seeded from the caller, while the two flags,
        // direction and angle are passed as the caller's own variables. If the operation throws,
        // the copy back is skipped and the caller's coordinates keep their old values.
        int corners[8];
        for (int i = 0; i < 8; ++i)
            corners[i] = *out[i];
        const int code = MainProcess.DetectCardBorderEx(rows, width, height, bitCount, *quadrilateral, *flag2, corners,
                                                        option1, value, *direction, *angle, option2);
        for (int i = 0; i < 8; ++i)
            *out[i] = corners[i];
        return code;
    });
}

} // extern "C"
