// CEraseBlackBorderEx: finds the dark frame around a card from grey column and row means and crops it away; the
// reference image is measured and every other light image is cropped to the same rectangle.
#pragma once

#include "templates/ProcessImgBase.h"

#include <cstdint>

class CEraseBlackBorderEx : public CProcessUnit<CEraseBlackBorderEx>
{
public:
    // The first RECT is the process rectangle (where the edge searches start), the second the inner limit.
    int Read(CMarkup& xml) override;
    int Save(CMarkup& xml) override;
    // Both rectangles from 1/10000 of the image to pixels; 1.
    int Convert(int width, int height) override;
    // Border search and crop; see the two-argument form.
    int Process(CRawImage& image) override;
    // Searches the border, reports and stores the crop rectangle and crops the image to it: 0. A 1-bit or empty
    // image is left (1); a centre mean outside 70 .. 250, or edges that leave no width or height, leave the image
    // uncropped (0).
    int Process(CRawImage& image, tagRECT& crop);
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int reference) override;
    void RemoveTemporaryData() override;
    // Adds the last crop's left and top to the point: 1; 0 with the point unchanged before any image was processed.
    int InverseMappingPoint(std::vector<CRawImagePlus>& images, tagPOINT& point) override;

    int32_t nLimitLeft = 0;
    int32_t nLimitTop = 0;
    int32_t nLimitRight = 0;
    int32_t nLimitBottom = 0;
    tagRECT m_rcCrop;
    bool m_bCropped = false; // the last search cropped the reference image
};
