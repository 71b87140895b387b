// CFuzz: binarisation method 5, two Otsu thresholds of which one is chosen by the stroke statistics of the dark
// runs under each.
#pragma once

#include <cstdint>
#include <vector>

class CFuzz
{
public:
    CFuzz() = default;
    virtual ~CFuzz() = default;

    void SetGrayImgBuf(int width, int height, unsigned char** rows);
    void SetBzImgBuf(int width, int height, unsigned char** rows);
    // Sets the pixels below the chosen threshold to black; 1.
    int Binarize();

    void GetHisto();
    // The two thresholds: Otsu's over the whole histogram, then Otsu's below the first.
    void GetThres();
    void GetRunHisto();
    void GetStrokeWidth();

    int Threshold(int k) const { return m_nThres[k]; }
    int StrokeWidth(int k) const { return m_nStrokeWidth[k]; }

private:
    int m_nWidth = 0;
    int m_nHeight = 0;
    unsigned char** m_pGrayRows = nullptr;
    int m_nBzWidth = 0;
    int m_nBzHeight = 0;
    unsigned char** m_pBzRows = nullptr;
    int m_nThresCount = 0;
    int m_nThres[2] = {};
    int64_t m_hist[256] = {};
    std::vector<int64_t> m_runHist[2];
    int m_nStrokeWidth[2] = {};
    int m_nLongRun = 10;
    int m_nRunHistLength = 256;
};
