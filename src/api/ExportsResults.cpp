// The flat exports of results, portrait and image saving. Each forwards to one operation of MainProcess inside the
// export guard; a null out pointer answers the call's failure code and writes nothing.
#include "api/IDCardAPI.h"
#include "base/Export.h"

#include "controller/Process.h"

using namespace idcard;

extern "C" {

// Hands out what recognition left in MainProcess: field texts and boxes, the portrait, the
// document name and picture files. The work done here is turning C pointers into the values and
// references the engine takes. The text getters read the capacity from len, count a null len as 0
// and never write it back, so a caller whose buffer is too short is not told the length needed.
int GetRecogResult(int index, wchar_t* buf, int* len)
{
    return ExportGuard(kResultBufferShort,
                       [&] { return MainProcess.GetRecogResult(index, buf, len != nullptr ? *len : 0); });
}

int GetFieldName(int index, wchar_t* buf, int* len)
{
    return ExportGuard(kResultBufferShort,
                       [&] { return MainProcess.GetFieldName(index, buf, len != nullptr ? *len : 0); });
}

int GetResultType(int index)
{
    return ExportGuard(kFieldValueNone, [&] { return MainProcess.GetFieldAttribute(index); });
}

int GetFieldConf(int index)
{
    return ExportGuard(kFieldValueNone, [&] { return MainProcess.GetFieldConf(index); });
}

int GetRecogFieldPos(int index, int* left, int* top, int* right, int* bottom)
{
    return ExportGuard(kFieldPosNotPlaced, [&] {
        // Has to come before the call below, which dereferences all four pointers to bind
        // references.
        if (left == nullptr || top == nullptr || right == nullptr || bottom == nullptr)
            return kFieldPosNotPlaced;
        return MainProcess.GetRecogFieldPos(index, *left, *top, *right, *bottom);
    });
}

int GetRecogResultPos(int, int, int*, int*, int*, int*)
{
    // Looks nothing up and leaves the four outputs as they were.
    return kFieldPosNotPlaced;
}

int GetHeadImagePos(int* left, int* top, int* right, int* bottom)
{
    // The answers run against the usual sense: 0 is no portrait and 1 is success, so comparing
    // with kOk would read a found portrait as none.
    return ExportGuard(kPortraitNone, [&] {
        if (left == nullptr || top == nullptr || right == nullptr || bottom == nullptr)
            return kPortraitNone;
        return MainProcess.GetHeadImagePos(*left, *top, *right, *bottom);
    });
}

int GetHeadImageData(unsigned char* buf, int* width, int* height, int* bitCount, int* lineLength)
{
    return ExportGuard(kPortraitBufferShort, [&] {
        // The sizes go in as the limits of the buffer, with 0 for a missing pointer, and come back
        // as the portrait's own.
        int w = width != nullptr ? *width : 0, h = height != nullptr ? *height : 0;
        int b = bitCount != nullptr ? *bitCount : 0, l = lineLength != nullptr ? *lineLength : 0;
        const bool outs = width != nullptr && height != nullptr && bitCount != nullptr && lineLength != nullptr;
        // One missing size pointer is enough to send a null buffer, which the engine answers with
        // a failure code. The writes below have no null checks and rely on that: kOk for a null
        // buffer would make them write through a null pointer.
        const int code = MainProcess.GetHeadImageData(outs ? buf : nullptr, w, h, b, l);
        // With another code the caller's sizes keep the limits sent in.
        if (code == kOk) {
            *width = w;
            *height = h;
            *bitCount = b;
            *lineLength = l;
        }
        return code;
    });
}

int GetIDCardName(wchar_t* buf, int* len)
{
    return ExportGuard(kNameNoDocument, [&] {
        // A copy, so *len keeps the caller's value whatever the engine does with its argument.
        int capacity = len != nullptr ? *len : 0;
        return MainProcess.GetIDCardName(buf, capacity);
    });
}

int SaveImage(const wchar_t* path)
{
    return ExportGuard(kSaveNoImage, [&] { return MainProcess.SaveImage(path); });
}

int SaveHeadImage(const wchar_t* path)
{
    return ExportGuard(kSaveNoPortrait, [&] { return MainProcess.SaveHeadImage(path); });
}

int SaveRecogImage(const wchar_t* path)
{
    return ExportGuard(kSaveNoImage, [&] { return MainProcess.SaveRecogImage(path); });
}

int SaveRecogGrayImage(const wchar_t* path)
{
    return ExportGuard(kSaveNoImage, [&] { return MainProcess.SaveRecogGrayImage(path); });
}

int SaveGrayImage(const wchar_t* path)
{
    return ExportGuard(kSaveNoImage, [&] { return MainProcess.SaveGrayImage(path); });
}

} // extern "C"
