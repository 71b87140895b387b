// The Niblack family of local-window binarisers: CNiblackBinary (method 3, one window with the bright-background
// clamp), CNiblackBinaryLab (method 9) and CNiblackBinaryLayout (method 10), which compare each pixel with the
// means of a large and a small window over mirrored borders.
#pragma once

#include "image/binarize/BinarizeUtil.h"

// Fields and buffer handling shared by the three classes.
class CNiblackBase
{
public:
    CNiblackBase() = default;
    virtual ~CNiblackBase() = default;

    // Replaces any earlier private copy by a copy of the grey rows.
    void SetGrayImgBuf(int width, int height, unsigned char** rows);
    void SetBzImgBuf(int width, int height, unsigned char** rows);
    void FreeBuff();
    // Clamps the bright background of the private copy and stores its threshold in the clamp byte; 1, or 0 when
    // the copy or the target is missing.
    int SetThreshold();

    unsigned char ClampByte() const { return m_nClamp; }

protected:
    float m_fK = 0.2f;
    unsigned char m_nClamp = 255;
    int m_nWidth = 0;
    int m_nHeight = 0;
    binarize::CGreyCopy m_copy;
    unsigned char** m_pBzRows = nullptr;
};

class CNiblackBinary : public CNiblackBase
{
public:
    // Niblack threshold m - k * s over 15 x 15 windows, never above the clamp byte; 1.
    int Binarize();
};

class CNiblackBinaryLab : public CNiblackBase
{
public:
    // 0 on success, 2 when the image size does not allow the method, 3 when work memory cannot be had.
    int Binarize();
};

class CNiblackBinaryLayout : public CNiblackBase
{
public:
    // 0 on success, 2 when the image size does not allow the method, 3 when work memory cannot be had.
    int Binarize();
};
