// CConThld: binarisation method 1, candidate thresholds where the histogram of neighbour steps is flat, one of
// them chosen by stroke width.
#pragma once

#include <cstdint>
#include <vector>

class CConThld
{
public:
    CConThld() = default;
    virtual ~CConThld() = default;

    void SetInImgBuf(int width, int height, unsigned char** rows);
    // Stores the target rows and clears them.
    void SetOutImgBuf(int width, int height, unsigned char** rows);
    void SetProMode(int mode) { m_nProMode = mode; }
    int GetProMode() const { return m_nProMode; }
    void GetSize(int& width, int& height) const
    {
        width = m_nWidth;
        height = m_nHeight;
    }

    // Every pixel below the chosen threshold becomes black; 1.
    int Binarize();

    void GetRunHisto();
    void GetSlideProfile();
    // Returns the chosen threshold.
    int GetThres();
    void GetThresHisto();
    void GetStrokeWidth();
    void GetHisto();

    bool Valid() const { return m_bValid; }

private:
    int OtsuFallback();

    int m_nWidth = 0;
    int m_nHeight = 0;
    unsigned char** m_pGrayRows = nullptr;
    int m_nOutWidth = 0;
    int m_nOutHeight = 0;
    unsigned char** m_pOutRows = nullptr;
    int m_nProMode = 0;
    int64_t m_contrast[256] = {};
    float m_profile[256] = {};
    int m_segStart[256] = {};
    int m_segEnd[256] = {};
    int m_thres[256] = {};
    int m_nCount = 0;
    int64_t m_grey[256] = {};
    std::vector<std::vector<int64_t>> m_runHist;
    std::vector<int> m_strokeWidth;
    bool m_bValid = true;
    int m_nMaxLevel = 0;
    // Fixed parameters: border margin (percent), profile half-window, spread factor, profile scale, drop
    // percentage and merge gap.
    int m_nMargin = 5;
    int m_nHalfWindow = 10;
    int m_nSpread = 3;
    int m_nScale = 1000;
    int m_nDrop = 10;
    int m_nMergeGap = 20;
};
