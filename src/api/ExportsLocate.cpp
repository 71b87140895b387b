// The flat exports that grow a text box along a line of an image file (controller/LineBoxes.h), inside the export
// guard; the engine's state is not involved.
#include "api/IDCardAPI.h"
#include "base/Export.h"

#include "controller/LineBoxes.h"

using namespace idcard;

extern "C" {

int GetRectPos(const wchar_t* imagePath, int* left, int* top, int* right, int* bottom, int type,
               const wchar_t* savePath)
{
    return ExportGuard(kBoxNotFound, [&] { return BoxAlongLine(imagePath, left, top, right, bottom, type, savePath); });
}

int GetRectPosVehicleNum(const wchar_t* imagePath, int* left, int* top, int* right, int* bottom, int type,
                         const wchar_t* savePath)
{
    return ExportGuard(kBoxNotFound,
                       [&] { return VehicleNumBoxAlongLine(imagePath, left, top, right, bottom, type, savePath); });
}

} // extern "C"
