// COtsu: binarisation method 7, Otsu's threshold after a clamp of the bright background.
#pragma once

#include "image/binarize/BinarizeUtil.h"

#include <cstdint>

class COtsu
{
public:
    COtsu() = default;
    virtual ~COtsu() = default;

    // Replaces any earlier private copy by a copy of the grey rows.
    void SetGrayImgBuf(int width, int height, unsigned char** rows);
    void SetBzImgBuf(int width, int height, unsigned char** rows);
    void FreeBuff();

    // Clamps the bright background of the private copy and stores its threshold; 1, or 0 when either buffer is
    // missing.
    int SetThreshold();
    // Every pixel of the copy below Otsu's level of its histogram becomes black, every other white; 1.
    int Binarize();

    // The level of the largest between-class score of a 256-level histogram; ties go to 128 when it attains the
    // maximum, else to the lowest level.
    static int Otsu(const uint64_t histogram[256]);

    unsigned char Threshold() const { return m_nThreshold; }

private:
    int m_nWidth = 0;
    int m_nHeight = 0;
    binarize::CGreyCopy m_copy;
    unsigned char** m_pBzRows = nullptr;
    unsigned char m_nThreshold = 255;
    // The histogram of the copy, kept from the clamp so that Binarize need not count again.
    uint64_t m_hist[256] = {};
    bool m_bHistValid = false;
};
