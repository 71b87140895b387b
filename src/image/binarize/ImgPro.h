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
    // The same test; afterwards every row of greyOut (width bytes, first set to 255) receives the grey level of
    // each pixel that the result leaves white.
    int Binarize(int a, float d, unsigned char** greyOut);
    // bzMethod 0 runs Binarize(a, d), 1 Binarize2(a, d), others nothing; 1.
    int binary(int bzMethod, int a, float d);
    // Local Niblack-like test under the global contrast threshold: above the threshold stays white, below 40 is
    // black, others are black below m - 0.2 s of the (2a + 1)^2 window; 1.
    int Binarize2(int a, float d);
    // Binarize2 with half-size 7 that also writes the grey image without the text into greyOut; 1.
    int SubText(unsigned char** greyOut);
    // Standard deviation of the (2a + 1)^2 window centred at (column, row); 0 when it does not fit the image.
    double GetSqrRoot(int column, int row, int a) const;
    void GetHisto(uint64_t hist[256]) const;
    void morPlus() {}

    // Impulse filter in place on the grey image, in row order: each pixel at least 5 inside the border that differs
    // from GetAVG by more than 30 takes that mean. 1; 0 without a grey image.
    int Filter();
    // Trimmed mean around (x, y): the 3 x 3 neighbourhood without the levels whose level / 4 equals that of its
    // maximum or minimum; when nothing remains the 5 x 5 neighbourhood likewise; when nothing remains there either
    // the mean of the four neighbours before it in row order (left, upper left, above, upper right). -1 when the
    // 5 x 5 neighbourhood does not fit in the image.
    int GetAVG(int x, int y) const;
    // Roberts cross over the (2a + 1)^2 window means, written into the grey image: 255 where the gradient exceeds
    // d, else 0, for rows a .. height - a - 2 and columns a .. width - a - 2; other pixels are kept. 1; 0 without a
    // grey image or with a negative a.
    int GetGradient(int a, float d);
    // Lowers the grey image to a closing-like background: inside an a-pixel margin the maximum over the border of
    // each (2a + 1)^2 window, then the minimum of those over the full window; each pixel above that result takes
    // it. Pixels within the margin are kept. 1; 0 without a grey image or with a negative a.
    int morFilter(int a);

private:
    // The local test of Binarize2 and SubText over rows a .. lastRow and columns a .. width - a - 1.
    void LocalTest(int a, int lastRow, unsigned char** greyOut);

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
