// CGrayToBinaryEx: binarises a grey image by several methods and keeps black only where every method found black.
#pragma once

#include "templates/ProcessImgBase.h"

#include <cstdint>
#include <vector>

// One binarisation: the method number and the number of vertical strips it is applied to.
struct BINARYPARAM
{
    int32_t nMethod = 0;
    int32_t nBlockNum = 0;
};

class CGrayToBinaryEx : public CProcessUnit<CGrayToBinaryEx>
{
public:
    // "vecBinaryParam" ("nFusionMethod") of "BINARYPARAM" ("nMethod", "nBlockNum"), then the RECT. Attributes
    // are stored only when present, so an item without one keeps the previous item's value.
    int Read(CMarkup& xml) override;
    int Save(CMarkup& xml) override;
    // 8-bit images: the fused 1-bit result, 1. An empty list leaves the image, 1. Other depths are left, 1.
    // A binarisation that gives no 1-bit image of the same size (a strip count below 1 among them) leaves the
    // image unchanged and answers 0.
    int Process(CRawImage& image) override;
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int reference) override;

    std::vector<BINARYPARAM> vecBinaryParam;
    int32_t nFusionMethod = 0;
};
