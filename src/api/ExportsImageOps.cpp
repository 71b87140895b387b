// The flat exports of the image operations between loading and recognition. Each forwards to one operation of
// MainProcess inside the export guard.
#include "api/IDCardAPI.h"
#include "base/Export.h"

#include "controller/Process.h"

using namespace idcard;

extern "C" {

// Passes the steps that change the loaded pictures to MainProcess, which holds both the pictures
// and the selected modes. SetParameter and SetProcessType therefore have to come before the
// AutoProcessImage call they are meant to steer. For the crops and turns a throw answers 0, just
// like a step that did not run.
int AutoCropImage(int type)
{
    return ExportGuard(kImageOpNotRun, [&] { return MainProcess.AutoCropImage(type); });
}

int ProcessImage(int operation)
{
    return ExportGuard(kImageOpNotRun, [&] { return MainProcess.ProcessImage(operation); });
}

int AutoRotateImage(int mode)
{
    return ExportGuard(kImageOpNotRun, [&] { return MainProcess.AutoRotateImage(mode); });
}

void SetParameter(int mode, int mainId)
{
    // The lambda returns kOk itself to give the guard a code; the guard's answer is then dropped,
    // so the caller gets no sign of a failure inside.
    ExportGuard(kOk, [&] {
        MainProcess.SetParameter(mode, mainId);
        return kOk;
    });
}

void SetProcessType(int type, int value)
{
    ExportGuard(kOk, [&] {
        MainProcess.SetProcessType(type, value);
        return kOk;
    });
}

int AutoProcessImage()
{
    return ExportGuard(kAutoProcessNotInitialised, [] { return MainProcess.AutoProcessImage(); });
}

void SetReadAllDG(int value)
{
    ExportGuard(kOk, [&] {
        MainProcess.SetReadAllDG(value);
        return kOk;
    });
}

int SpecialAutoCropImage()
{
    return ExportGuard(kImageOpNotRun, [] { return MainProcess.SpecialAutoCropImage(); });
}

int SpecialAutoCropImageEx()
{
    return ExportGuard(kImageOpNotRun, [] { return MainProcess.SpecialAutoCropImageEx(); });
}

int SpecialAutoCropImageExt(int kind)
{
    // Reaches the overload of SpecialAutoCropImageEx that takes a kind. Functions with C linkage
    // cannot be overloaded, hence the separate exported name.
    return ExportGuard(kImageOpNotRun, [&] { return MainProcess.SpecialAutoCropImageEx(kind); });
}

int CroppingImagePassportReader()
{
    return ExportGuard(kPassportCropNoBorder, [] { return MainProcess.CroppingImagePassportReader(); });
}

} // extern "C"
