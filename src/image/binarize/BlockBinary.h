// CBlockBinary: binarisation method 6, thresholds of 8 x 8 blocks from the range of a smoothed image, spread into
// flat blocks from their neighbours.
#pragma once

#include <cstdint>

class CBlockBinary
{
public:
    CBlockBinary() = default;
    virtual ~CBlockBinary() = default;

    void SetGrayImgBuf(int width, int height, unsigned char** rows);
    void SetBzImgBuf(int width, int height, unsigned char** rows);
    // 1, or 0 when the block table cannot be allocated (the target is then white).
    int Binarize();

    // Weighted sum of seven pixels of one row with one weight row (distances 3, 2, 1, 0 from the centre).
    static uint32_t WeightRow(const unsigned char* row, const uint32_t* weights, int c0, int c1, int c2, int c3, int c4,
                              int c5, int c6);

private:
    int m_nWidth = 0;
    int m_nHeight = 0;
    unsigned char** m_pGrayRows = nullptr;
    unsigned char** m_pBzRows = nullptr;
};
