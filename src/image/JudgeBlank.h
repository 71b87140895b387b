// CJudgeBlank: decides whether a page is blank from its black pixels and its largest connected component.
#pragma once

#include "image/ImageProcessor.h"

class CJudgeBlank : public CImageProcessor
{
public:
    explicit CJudgeBlank(CRawImage* source) : CImageProcessor(source) {}

    int ProcessTo(CRawImage* /*target*/) override { return 0; }
    int Process() override { return 0; }
    // 1 when the source page is blank, else 0. A 1-bit source is tested as it is; a grey one is binarised with
    // method 6 and a colour one converted to grey with filter 0 first, all in temporary images.
    int IsBlankPage(int resolution, int maxComponent, int ratio);
    // 1 when the 1-bit image is blank: all white or all black, or with no component larger than maxComponent
    // (scaled from resolution to the image's own) and far more pixels of one colour than of the other
    // ((pixels - fewer) / fewer at least ratio). An image without pixels is blank.
    int IsBinBlank(CRawImage* image, int resolution, int maxComponent, int ratio);
};
