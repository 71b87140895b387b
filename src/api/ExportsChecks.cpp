// The flat exports of the authenticity and quality checks and of the camera region of interest. Each forwards to
// one operation of MainProcess inside the export guard.
#include "api/Export.h"
#include "api/IDCardAPI.h"

#include "controller/Process.h"

using idcard::ExportGuard;

extern "C" {

int CheckUVDoc(int threshold)
{
    return ExportGuard(0, [&] { return MainProcess.CheckUVDocEx(threshold); });
}

int DetectLightspot()
{
    return ExportGuard(-1, [] { return MainProcess.DetectLightspot(); });
}

int SaveThaiIDBarCodeImage(const wchar_t* path)
{
    return ExportGuard(1, [&] { return MainProcess.SaveThaiIDBarCodeImage(path); });
}

int SetROI(int left, int top, int right, int bottom)
{
    return ExportGuard(0, [&] { return MainProcess.SetROI(left, top, right, bottom); });
}

} // extern "C"
