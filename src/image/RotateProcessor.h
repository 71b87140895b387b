// CRotateProcessor: rotation of a whole image by any angle, with nearest-pixel or bilinear sampling.
#pragma once

#include "image/ImageProcessor.h"

class CRotateProcessor : public CImageProcessor
{
public:
    explicit CRotateProcessor(CRawImage* source) : CImageProcessor(source) {}

    // Radians; a positive angle turns the picture clockwise as displayed (y downward).
    void SetAngle(double angle) { m_dAngle = angle; }
    // 1 quarter turn clockwise, 2 half turn, 3 quarter turn anticlockwise, anything else rotation by the angle.
    void SetOption(unsigned long option) { m_nOption = option; }
    // Non-zero white, 0 black.
    void SetBackGroundColor(int colour) { m_nBackground = colour; }
    // Non-zero bilinear, 0 nearest pixel.
    void SetInterpolationMethod(int method) { m_nInterpolation = method; }
    // Non-zero keeps the source's size; 0 gives the rotated box of the corner points.
    void SetKeepOriginalSize(int keep) { m_nKeepSize = keep; }

    int ProcessTo(CRawImage* target) override;
    int Process() override;

    void CalculateNewImgSize(int& width, int& height);
    int RotateClockWise(CRawImage* target);
    int RotateAntiClockWise(CRawImage* target);
    int Rotate180(CRawImage* target);
    int RotateBinImage(CRawImage* target);
    int RotateGrayImage(CRawImage* target);
    int RotateColorImage(CRawImage* target);
    // The strip-shift rotation of CSmallAngleRotator on this operator's source; angle is a slope.
    int RotateSmallAngle(CRawImage* target, float angle, bool keepSize);

private:
    // Prepares the target of an angle rotation: size, bit count, resolution 300 and the background fill.
    bool PrepareAngleTarget(CRawImage& target, int bitCount);
    template <int Bytes> int RotateBytes(CRawImage* target);

    double m_dAngle = 0.0;
    unsigned long m_nOption = 0;
    int m_nBackground = 1;
    int m_nInterpolation = 1;
    int m_nKeepSize = 1;
};
