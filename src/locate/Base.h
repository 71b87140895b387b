// CBase: the root of the location and recognition process units: the images a unit works on and the choice of
// images by light type.
#pragma once

#include "image/ImageTypes.h"
#include "image/RawImage.h"
#include "locate/ImageTool.h"

#include <vector>

class CProcessImage;

class CBase
{
public:
    CBase() = default;
    CBase(const CBase&) = default;
    CBase& operator=(const CBase&) = default;
    virtual ~CBase() = default;

    // The images of the unit become the given ones (not owned; they stay valid until the next call). 1.
    virtual int SetFullImage(std::vector<const CRawImage*> images);
    // Positions of the first image of each light type, in the order of the light types; every position when no
    // light type has an image.
    virtual void GetProcessImageIndex(std::vector<LIGHTTYPE>& lights, std::vector<int>& indices);
    // Runs a preprocessing unit on image where it lies: the image unit.ProcessImage(copy, image) leaves from a copy
    // of image, without the two copies.
    static void RunUnitInPlace(CProcessImage& unit, CRawImage& image);

    CImageTool m_imageTool;
    std::vector<const CRawImage*> m_vecImage;
    bool m_bCardImage = false;
};
