// The flat exports of the authenticity and quality checks and of the camera region of interest. Each forwards to
// one operation of MainProcess inside the export guard.
#include "api/IDCardAPI.h"
#include "base/Export.h"

#include "controller/Process.h"

#include <utility>

using namespace idcard;

extern "C" {

int CheckUVDoc(int threshold)
{
    return ExportGuard(kUVNotGenuine, [&] { return MainProcess.CheckUVDocEx(threshold); });
}

int FibreDetect(int type)
{
    return ExportGuard(kFibrePictureMissing, [&] { return MainProcess.FibreDetect(type); });
}

// Outputs behind null pointers are left alone; the others get the box of a fibre in the list.
int GetFibrePos(int index, int* left, int* top, int* right, int* bottom)
{
    return ExportGuard(kOk, [&] {
        int l = 0, t = 0, r = 0, b = 0;
        if (index < 0 || index >= MainProcess.FibreCount())
            return kOk;
        MainProcess.GetFibrePos(index, l, t, r, b);
        for (auto [out, value] : {std::pair{left, l}, {top, t}, {right, r}, {bottom, b}})
            if (out)
                *out = value;
        return kOk;
    });
}

int CompleteDetect(int option)
{
    return ExportGuard(kPredictNoPicture, [&] { return MainProcess.CompleteDetect(option); });
}

int IDCopyPredict(int option)
{
    return ExportGuard(kPredictNoPicture, [&] { return MainProcess.IDCopyPredict(option); });
}

int GetImageSourceType(int option, int tests)
{
    return ExportGuard(kSourceNoneFound, [&] { return MainProcess.GetImageSourceType(option, tests); });
}

int DetectLightspot()
{
    return ExportGuard(kLightspotNotInitialised, [] { return MainProcess.DetectLightspot(); });
}

int SaveThaiIDBarCodeImage(const wchar_t* path)
{
    return ExportGuard(kThaiNotDone, [&] { return MainProcess.SaveThaiIDBarCodeImage(path); });
}

// Six x and six y coordinates of the Thai card landmarks; null arrays are not written (answer 1).
int GetThaiFeaturePos(int* xs, int* ys)
{
    return ExportGuard(kThaiNotDone, [&] { return MainProcess.GetThaiFeaturePos(xs, ys); });
}

int SetROI(int left, int top, int right, int bottom)
{
    return ExportGuard(kOk, [&] { return MainProcess.SetROI(left, top, right, bottom); });
}

} // extern "C"
