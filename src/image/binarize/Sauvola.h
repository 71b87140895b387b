// CSauvolaBinary: binarisation method 8, a Sauvola first pass that separates background from text candidates,
// a background surface interpolated under the candidates, and a final threshold on the distance to that surface
// that depends on the contrast of the page.
#pragma once

#include <vector>

class CSauvolaBinary
{
public:
    CSauvolaBinary() = default;
    virtual ~CSauvolaBinary() = default;

    void SetGrayImgBuf(int width, int height, unsigned char** rows);
    void SetBzImgBuf(int width, int height, unsigned char** rows);
    void SetParams(int window, double k, double p1, double p2, double q);
    // 1, or 0 when the width or height is not positive.
    int Binarize();

    // The first pass alone: background[y * width + x] becomes 1 where the Sauvola threshold
    // mean * (1 + k * (s / 128 - 1)) over the clipped window is at most the grey level, 0 elsewhere.
    void SauvolaPass(std::vector<unsigned char>& background) const;

private:
    int m_nWidth = 0;
    int m_nHeight = 0;
    unsigned char** m_pGrayRows = nullptr;
    unsigned char** m_pBzRows = nullptr;
    int m_nWindow = 40;
    double m_dK = 0.2;
    double m_dP1 = 0.5;
    double m_dP2 = 0.8;
    double m_dQ = 0.7;
};
