// The flat exports of the image operations between loading and recognition. Each forwards to one operation of
// MainProcess inside the export guard.
#include "base/Export.h"
#include "api/IDCardAPI.h"

#include "controller/Process.h"

using idcard::ExportGuard;

extern "C" {

int AutoCropImage(int type)
{
    return ExportGuard(0, [&] { return MainProcess.AutoCropImage(type); });
}

int ProcessImage(int operation)
{
    return ExportGuard(0, [&] { return MainProcess.ProcessImage(operation); });
}

int AutoRotateImage(int mode)
{
    return ExportGuard(0, [&] { return MainProcess.AutoRotateImage(mode); });
}

void SetParameter(int mode, int mainId)
{
    ExportGuard(0, [&] {
        MainProcess.SetParameter(mode, mainId);
        return 0;
    });
}

void SetProcessType(int type, int value)
{
    ExportGuard(0, [&] {
        MainProcess.SetProcessType(type, value);
        return 0;
    });
}

int AutoProcessImage()
{
    return ExportGuard(-1, [] { return MainProcess.AutoProcessImage(); });
}

void SetReadAllDG(int value)
{
    ExportGuard(0, [&] {
        MainProcess.SetReadAllDG(value);
        return 0;
    });
}

int SpecialAutoCropImage()
{
    return ExportGuard(0, [] { return MainProcess.SpecialAutoCropImage(); });
}

int SpecialAutoCropImageEx()
{
    return ExportGuard(0, [] { return MainProcess.SpecialAutoCropImageEx(); });
}

int SpecialAutoCropImageExt(int kind)
{
    return ExportGuard(0, [&] { return MainProcess.SpecialAutoCropImageEx(kind); });
}

int CroppingImagePassportReader()
{
    return ExportGuard(2, [] { return MainProcess.CroppingImagePassportReader(); });
}

} // extern "C"
