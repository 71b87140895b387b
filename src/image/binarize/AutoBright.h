// CAutoBright: binarisation method 0, one threshold walked from the histogram of the image's interior.
#pragma once

#include "image/ImageTypes.h"

// Parameter record of CAutoBright::AutoSelectBright: the grey image, the area to examine (null: found by
// FindContent) and the brightness offset that the routine writes.
struct AUTOBRIGHT
{
    int32_t width;
    int32_t height;
    unsigned char** rows;
    tagRECT* rect;
    int32_t offset;
};

class CAutoBright
{
public:
    CAutoBright() = default;
    virtual ~CAutoBright() = default;

    void SetGrayImgBuf(int width, int height, unsigned char** rows);
    void SetBzImgBuf(int width, int height, unsigned char** rows);
    // Thresholds the image at the level found from the histogram of its interior (a 100-pixel margin ignored
    // where the image is larger than 200 pixels in that direction); 1.
    int Binarize1();

    // Tile-based entry: black where the grey level is at most the offset found by AutoSelectBright over the whole
    // image, + 128; 1.
    int Binarize();
    // Averages a threshold per 40 x 300 tile of the area from the tile's histogram runs and writes it to the
    // record's offset as a difference from 128; 0.
    int AutoSelectBright(AUTOBRIGHT& record);
    // The content area: inside a 300-pixel margin, bounded by the second pixel brighter than 200 met from each
    // side, two pixels outside it.
    static void FindContent(unsigned char** rows, int width, int height, tagRECT& rect);

private:
    // The threshold of one 40 x 300 tile, 0 when the tile gives none.
    static int TileThreshold(const int hist[256]);

    int m_nWidth = 0;
    int m_nHeight = 0;
    unsigned char** m_pGrayRows = nullptr;
    unsigned char** m_pBzRows = nullptr;
};
