// CGaussianFilter: separable smoothing of grey images over 2n + 1 taps (n = ceil(3 sigma)) of equal weight, a mean
// over the taps that lie inside the image.
#pragma once

#include "templates/ProcessImgBase.h"

class CGaussianFilter : public CProcessUnit<CGaussianFilter>
{
public:
    // "fSigma" is read as an integer.
    int Read(CMarkup& xml) override;
    int Save(CMarkup& xml) override;
    // 8-bit images are smoothed, other depths left; 0.
    int Process(CRawImage& image) override;
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int reference) override;

    double fSigma = 0.0;
};
