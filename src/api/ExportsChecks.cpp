// The flat exports of the authenticity and quality checks and of the camera region of interest. Each forwards to
// one operation of MainProcess inside the export guard.
#include "base/Export.h"
#include "api/IDCardAPI.h"

#include "controller/Process.h"

#include <utility>

using idcard::ExportGuard;

extern "C" {

int CheckUVDoc(int threshold)
{
    return ExportGuard(0, [&] { return MainProcess.CheckUVDocEx(threshold); });
}

int FibreDetect(int type)
{
    return ExportGuard(-1, [&] { return MainProcess.FibreDetect(type); });
}

// Outputs behind null pointers are left alone; the others get the box of a fibre in the list.
int GetFibrePos(int index, int* left, int* top, int* right, int* bottom)
{
    return ExportGuard(0, [&] {
        int l = 0, t = 0, r = 0, b = 0;
        if (index < 0 || index >= MainProcess.FibreCount())
            return 0;
        MainProcess.GetFibrePos(index, l, t, r, b);
        for (auto [out, value] : {std::pair{left, l}, {top, t}, {right, r}, {bottom, b}})
            if (out)
                *out = value;
        return 0;
    });
}

int CompleteDetect(int option)
{
    return ExportGuard(-1, [&] { return MainProcess.CompleteDetect(option); });
}

int IDCopyPredict(int option)
{
    return ExportGuard(-1, [&] { return MainProcess.IDCopyPredict(option); });
}

int GetImageSourceType(int option, int tests)
{
    return ExportGuard(0, [&] { return MainProcess.GetImageSourceType(option, tests); });
}

int DetectLightspot()
{
    return ExportGuard(-1, [] { return MainProcess.DetectLightspot(); });
}

int SaveThaiIDBarCodeImage(const wchar_t* path)
{
    return ExportGuard(1, [&] { return MainProcess.SaveThaiIDBarCodeImage(path); });
}

// Six x and six y coordinates of the Thai card landmarks; null arrays are not written (answer 1).
int GetThaiFeaturePos(int* xs, int* ys)
{
    return ExportGuard(1, [&] { return MainProcess.GetThaiFeaturePos(xs, ys); });
}

int SetROI(int left, int top, int right, int bottom)
{
    return ExportGuard(0, [&] { return MainProcess.SetROI(left, top, right, bottom); });
}

} // extern "C"
