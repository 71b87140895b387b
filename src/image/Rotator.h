// CRotator: quarter and half turns of a whole image, and rotation by a slope through shears.
#pragma once

#include "image/ImageProcessor.h"

namespace imageops {

// Turns source into target: option 1 a quarter turn clockwise, 2 a half turn, 3 a quarter turn anticlockwise.
// 1-, 8- and 24-bit images; the target takes the source's bit count and horizontal resolution. 0 when the source
// is empty, the bit count is not one of those, or the target cannot be initialised.
int TurnQuarter(const CRawImage& source, CRawImage& target, unsigned long option);

} // namespace imageops

class CRotator : public CImageProcessor
{
public:
    explicit CRotator(CRawImage* source) : CImageProcessor(source) {}

    // A slope: the tangent of the rotation.
    void SetAngle(double angle) { m_dAngle = angle; }
    // 1 quarter turn clockwise, 2 half turn, 3 quarter turn anticlockwise, anything else rotation by the angle;
    // bits 8 to 15, complemented, give the background grey level of the angle rotation.
    void SetOption(unsigned long option) { m_nOption = option; }

    int ProcessTo(CRawImage* target) override;
    int Process() override;

    int RotateClockWise(CRawImage* target);
    int RotateAntiClockWise(CRawImage* target);
    int Rotate180(CRawImage* target);
    int RotateBinImage(CRawImage* target);
    int RotateGrayImage(CRawImage* target);
    int RotateColorImage(CRawImage* target);

private:
    int Background() const { return static_cast<int>(~(m_nOption >> 8) & 0xFF); }

    double m_dAngle = 0.0;
    unsigned long m_nOption = 0;
};
