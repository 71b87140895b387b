// CClahe: contrast-limited adaptive histogram equalisation (Zuiderveld) of one contiguous 8-bit plane, and
// COptimizeImageOnClahe, the preprocessing unit that applies it with 2 x 2 context regions and 128 bins.
#pragma once

#include "templates/ProcessImgBase.h"

#include <cstdint>
#include <vector>

class CClahe
{
public:
    enum {
        kMaxRegionsX = 16,
        kMaxRegionsY = 16,
    };

    // Equalises the width x height plane in place. 0 after processing (or without change for clip limit 1.0);
    // -1000 no pixels, -1 / -2 too many regions across / down, -3 / -4 the width / height not a multiple of the
    // regions, -6 min >= max, -7 fewer than 2 regions, -8 no memory. On any negative result the plane is unchanged.
    int OptimizeImg(unsigned char* pixels, unsigned width, unsigned height, unsigned char min, unsigned char max,
                    unsigned regionsX, unsigned regionsY, unsigned bins, float clipLimit);

private:
    static void MakeLut(unsigned char* lut, unsigned char min, unsigned char max, unsigned bins);
    static void MakeHistogram(const unsigned char* region, unsigned stride, unsigned w, unsigned h,
                              unsigned long* histogram, unsigned bins, const unsigned char* lut);
    static void ClipHistogram(unsigned long* histogram, unsigned bins, unsigned long clip);
    static void MapHistogram(unsigned long* histogram, unsigned char min, unsigned char max, unsigned bins,
                             unsigned long pixels);
    static void Interpolate(unsigned char* tile, unsigned stride, const unsigned long* lu, const unsigned long* ru,
                            const unsigned long* lb, const unsigned long* rb, unsigned w, unsigned h,
                            const unsigned char* lut);
};

class COptimizeImageOnClahe : public CProcessUnit<COptimizeImageOnClahe>
{
public:
    int Read(CMarkup& xml) override;
    int Save(CMarkup& xml) override;
    // Clip limit fContrastType; 1 when an 8- or 24-bit image was handed to the equaliser (which leaves planes
    // it refuses, such as odd sizes, unchanged), 0 for other depths or a clip limit of 1 or less.
    int Process(CRawImage& image) override;
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int reference) override;

    float fContrastType = 1.0f;
};
