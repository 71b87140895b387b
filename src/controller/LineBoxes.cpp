#include "controller/LineBoxes.h"

#include "base/ResultCodes.h"
#include "image/RawImage.h"
#include "locate/LineToRect.h"

namespace {

using RectOperation = int (CLineToRect::*)(CRawImage&, int&, int&, int&, int&, int, const wchar_t*);

// The coordinates pass through locals and are written back only when every pointer is there.
int BoxWith(RectOperation operation, const wchar_t* imagePath, int* left, int* top, int* right, int* bottom, int type,
            const wchar_t* savePath)
{
    if (imagePath == nullptr || left == nullptr || top == nullptr || right == nullptr || bottom == nullptr)
        return idcard::kBoxNotFound;
    CRawImage image;
    image.Load(imagePath); // a failed load leaves the image empty, which the operation refuses
    int x1 = *left, y1 = *top, x2 = *right, y2 = *bottom;
    CLineToRect boxer;
    const int code = (boxer.*operation)(image, x1, y1, x2, y2, type, savePath);
    *left = x1;
    *top = y1;
    *right = x2;
    *bottom = y2;
    return code;
}

} // namespace

int BoxAlongLine(const wchar_t* imagePath, int* left, int* top, int* right, int* bottom, int type,
                 const wchar_t* savePath)
{
    return BoxWith(&CLineToRect::GetRectPos, imagePath, left, top, right, bottom, type, savePath);
}

int VehicleNumBoxAlongLine(const wchar_t* imagePath, int* left, int* top, int* right, int* bottom, int type,
                           const wchar_t* savePath)
{
    return BoxWith(&CLineToRect::GetRectPosVehicleNum, imagePath, left, top, right, bottom, type, savePath);
}
