// The preprocessing units that only hand an image to one image operation: grey conversion, box blur, median
// filter and inversion. Each reads its element of a "CProcessImage" step and leaves images of other depths as
// they are.
#pragma once

#include "templates/ProcessImgBase.h"

#include <cstdint>

// Colour images become grey (the other depths stay and stay unmarked, so a later run still sees them).
class CTrueColorToGrayEx : public CProcessUnit<CTrueColorToGrayEx>
{
public:
    int Read(CMarkup& xml) override;
    int Save(CMarkup& xml) override;
    // 24-bit: TrueColorToGray with nFilter, its answer; other depths unchanged, 1.
    int Process(CRawImage& image) override;
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int reference) override;

    int32_t nFilter = -1;
};

// 3 x 3 averaging of grey images.
class CBlurAverage : public CProcessUnit<CBlurAverage>
{
public:
    int Read(CMarkup& xml) override;
    int Save(CMarkup& xml) override;
    // 8-bit: coBlurAverage_c with nType as its mode, its answer; other depths unchanged, 1.
    int Process(CRawImage& image) override;
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int reference) override;

    int32_t nType = 0;
};

// 3 x 3 median of grey and colour images.
class CMedianFilterEx : public CProcessUnit<CMedianFilterEx>
{
public:
    int Read(CMarkup& xml) override;
    int Save(CMarkup& xml) override;
    // The image becomes the median filter of a copy of itself (unchanged when the filter refuses it); 0.
    int Process(CRawImage& image) override;
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int reference) override;
};

// Inversion inside the process rectangle, or of the whole image when the rectangle is all zero.
class CInvertImage : public CProcessUnit<CInvertImage>
{
public:
    int Read(CMarkup& xml) override;
    int Save(CMarkup& xml) override;
    // 1 when inverted (or nothing to invert); 0 with the image unchanged for an empty image or a rectangle that
    // is not inside it.
    int Process(CRawImage& image) override;
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int reference) override;
};
