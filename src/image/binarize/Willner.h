// CWillnerBinary: binarisation method 11, each pixel against 82% of the mean of a square window around it.
#pragma once

class CWillnerBinary
{
public:
    CWillnerBinary() = default;
    virtual ~CWillnerBinary() = default;

    void SetGrayImgBuf(int width, int height, unsigned char** rows);
    void SetBzImgBuf(int width, int height, unsigned char** rows);
    // 1, or 0 when the width or height is not positive.
    int Binarize();

private:
    int m_nWidth = 0;
    int m_nHeight = 0;
    unsigned char** m_pGrayRows = nullptr;
    unsigned char** m_pBzRows = nullptr;
};
