// CImgPro: binarisation method 2, each pixel compared with the means of eight windows around it.
#pragma once

#include <cstdint>
#include <vector>

class CImgPro
{
public:
    CImgPro() = default;
    virtual ~CImgPro() = default;

    void SetGrayImgBuf(int width, int height, unsigned char** rows);
    // Stores the target rows and clears them.
    void SetBzImgBuf(int width, int height, unsigned char** rows);
    void SetProMode(int mode) { m_nProMode = mode; }
    int GetProMode() const { return m_nProMode; }
    void GetSize(int& width, int& height) const
    {
        width = m_nWidth;
        height = m_nHeight;
    }

    // Eight-window contrast test with (2a + 1)^2 windows and contrast margin d; 1. Runs once per object until the
    // mode is set back to 0.
    int Binarize(int a, float d);

private:
    int m_nWidth = 0;
    int m_nHeight = 0;
    unsigned char** m_pGrayRows = nullptr;
    int m_nBzWidth = 0;
    int m_nBzHeight = 0;
    unsigned char** m_pBzRows = nullptr;
    int m_nProMode = 0;
    int m_nHalf = 3;
    float m_fMargin = 20.0f;
};
