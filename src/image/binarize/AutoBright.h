// CAutoBright: binarisation method 0, one threshold walked from the histogram of the image's interior.
#pragma once

class CAutoBright
{
public:
    CAutoBright() = default;
    virtual ~CAutoBright() = default;

    void SetGrayImgBuf(int width, int height, unsigned char** rows);
    void SetBzImgBuf(int width, int height, unsigned char** rows);
    // Thresholds the image at the level found from the histogram of its interior (a 100-pixel margin ignored);
    // 1.
    int Binarize1();

private:
    int m_nWidth = 0;
    int m_nHeight = 0;
    unsigned char** m_pGrayRows = nullptr;
    unsigned char** m_pBzRows = nullptr;
};
