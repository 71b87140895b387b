// CHistogramEqualization: global histogram equalisation of grey images, or a contrast adjustment for type 2.
#pragma once

#include "templates/ProcessImgBase.h"

#include <cstdint>

class CHistogramEqualization : public CProcessUnit<CHistogramEqualization>
{
public:
    int Read(CMarkup& xml) override;
    int Save(CMarkup& xml) override;
    // 8-bit: nType 2 contrast adjustment (type 2, amount 100), any other type global equalisation; other depths
    // left; 0.
    int Process(CRawImage& image) override;
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int reference) override;

    int32_t nType = -1;
};
