// CSmallAngleRotator: rotation by a small slope through shifted strips of columns and rows.
#pragma once

#include "image/ImageProcessor.h"

class CSmallAngleRotator : public CImageProcessor
{
public:
    explicit CSmallAngleRotator(CRawImage* source) : CImageProcessor(source) {}

    void SetAngle(double slope) { m_dAngle = slope; }
    void SetKeepSize(bool keep) { m_bKeepSize = keep; }

    int ProcessTo(CRawImage* target) override;
    int Process() override;

    // Rotates the source into target; the target is left as it was when the rotation cannot be made.
    int RotateSmallAngle(CRawImage* target, double angle, bool keepSize);
    // 0 when |angle| < 1e-6 or the strips would be wider than the image both ways.
    int RotateImage(CRawImage* source, CRawImage* result, double angle, bool keepSize);
    // Region copy between two given images (1-bit strips are combined by setting bits).
    void CopyRegionFrom(CRawImage& from, CRawImage& to, tagRECT rect, int x, int y);

private:
    double m_dAngle = 0.0;
    bool m_bKeepSize = true;
};
