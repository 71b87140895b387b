// CConThld: binarisation method 1, candidate thresholds where the histogram of neighbour steps is flat, one of
// them chosen by stroke width.
#pragma once

#include <cstddef>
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

    // Stroke ratios over the run histograms that GetThres builds when it has two or more candidates (released at
    // the end of Binarize); c_k(L) is the count of dark runs of length L under candidate k and w_k its stroke
    // width. A candidate without histogram or without a stroke width (no run of 2 or more) gives 0.
    // b / max(c_k(w_k), 1), where b is the smallest non-zero count at lengths 1 .. w_k - 1, starting from c_k(1);
    // 0.5 for a stroke width of 2.
    float GetBC(int k) const;
    // Stroke count of the one-before-last candidate over that of the last: c_P(w_P) / max(c_L(w_L), 1).
    float GetSPN() const;
    // Short runs: c_k(1) / max(c_k(w_k), 1).
    float GetURN(int k) const;
    // Long runs: (sum of c_k(L) for L from w_k + 10 to 255) / max(c_k(w_k), 1).
    float GetLRN(int k) const;

    // The candidates of the last GetThres in level order, and their stroke widths once GetStrokeWidth has run;
    // -1 for an index outside them.
    int CandidateCount() const { return m_nCount; }
    int Candidate(int k) const { return k >= 0 && k < m_nCount ? m_thres[k] : -1; }
    int StrokeWidth(int k) const
    {
        return k >= 0 && static_cast<size_t>(k) < m_strokeWidth.size() ? m_strokeWidth[static_cast<size_t>(k)] : -1;
    }

    bool Valid() const { return m_bValid; }

private:
    int OtsuFallback();
    // Candidate k's run histogram when it exists and has a stroke width, else null.
    const std::vector<int64_t>* StrokeHisto(int k) const;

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
