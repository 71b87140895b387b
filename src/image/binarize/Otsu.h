// COtsu: binarisation method 7, Otsu's threshold after a clamp of the bright background. The binariser reads the
// source rows and never writes them: the clamp is a mapping of grey levels (those above the clamp threshold read
// as the bright reference), applied to the histogram and to each pixel as it is thresholded, which gives the
// bits of thresholding a clamped private copy without making one.
#pragma once

#include "image/binarize/BinarizeUtil.h"

#include <cstdint>

class COtsu
{
public:
    COtsu() = default;
    virtual ~COtsu() = default;

    void SetGrayImgBuf(int width, int height, unsigned char** rows);
    void SetBzImgBuf(int width, int height, unsigned char** rows);
    void FreeBuff();

    // Finds the clamp of the bright background and stores its threshold; 1, or 0 when either buffer is missing.
    int SetThreshold();
    // Every pixel whose (clamped) grey level is below Otsu's level of the clamped histogram becomes black, every
    // other white; 1.
    int Binarize();

    // The level of the largest between-class score of a 256-level histogram; ties go to 128 when it attains the
    // maximum, else to the lowest level.
    static int Otsu(const uint64_t histogram[256]);

    unsigned char Threshold() const { return m_nThreshold; }

private:
    int m_nWidth = 0;
    int m_nHeight = 0;
    unsigned char** m_pGrayRows = nullptr;
    // Made only when a second clamp has to work on the first one's result.
    binarize::CGreyCopy m_copy;
    unsigned char** m_pBzRows = nullptr;
    unsigned char m_nThreshold = 255;
    // The clamped histogram, kept from SetThreshold so that Binarize need not count again.
    uint64_t m_hist[256] = {};
    bool m_bHistValid = false;
    // Whether SetThreshold found a clamp: levels above m_nThreshold read as m_nFill.
    bool m_bClamped = false;
    unsigned char m_nFill = 0;
};
