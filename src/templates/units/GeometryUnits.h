// The preprocessing units that change the geometry of the images: skew correction, fixed cropping, the fixed shape
// correction, quarter turns, automatic orientation and the resizers.
#pragma once

#include "templates/ProcessImgBase.h"

#include <cstdint>

// Skew measurement on a binarised inner part of the image and rotation by the measured angle when it lies in
// [nMinAngle, nMaxAngle] in absolute value. The range is in the unit of the measure, radians.
class CTiltCorrection : public CProcessUnit<CTiltCorrection>
{
public:
    int Read(CMarkup& xml) override;
    int Save(CMarkup& xml) override;
    // Measures the skew, reports it in angle and rotates the image when it is in range; 0.
    int Process(CRawImage& image, double& angle);
    int Process(CRawImage& image) override;
    // The reference's image decides the angle; every other image turns by the same angle.
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int reference) override;
    int InverseMappingPoint(std::vector<CRawImagePlus>& images, tagPOINT& point) override;
    void RemoveTemporaryData() override;
    // Angle range and background colour of the auto-processing units; keeps nothing of the image size.
    void SetParams(double minAngle, double maxAngle, int filledType);

    bool bSameSize = false;
    int32_t nFilledType = 0;
    double nMinAngle = 0.0;
    double nMaxAngle = 0.0;
    double m_dAngle = 0.0;

private:
    bool InRange(double angle) const;
    void Turn(CRawImage& image, double angle) const;
};

// Crop to the process rectangle of images at least nMinSrcWidth x nMinSrcHeight; the minima are thousandths of
// an inch until Convert turns them into pixels (nUnitType 1).
class CCropImage : public CProcessUnit<CCropImage>
{
public:
    int Read(CMarkup& xml) override;
    int Save(CMarkup& xml) override;
    int Convert(int width, int height) override;
    int Process(CRawImage& image) override;
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int reference) override;

    int32_t nMinSrcWidth = 6000;
    int32_t nMinSrcHeight = 4000;
    int32_t nUnitType = 0;
    int32_t nRotateType = 0;
};

// A fixed perspective correction of the quadrilateral (7, 0), (572, 0), (557, 356), (0, 376).
class CCorrectImgShape : public CProcessUnit<CCorrectImgShape>
{
public:
    int Read(CMarkup& xml) override;
    int Save(CMarkup& xml) override;
    int Process(CRawImage& image) override;
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int reference) override;
};

// A quarter or half turn: nRotateType 1 clockwise, 2 half, 3 anticlockwise, anything else none.
class CRotateEx : public CProcessUnit<CRotateEx>
{
public:
    int Read(CMarkup& xml) override;
    int Save(CMarkup& xml) override;
    int Process(CRawImage& image) override;
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int reference) override;

    int32_t nRotateType = 0;
};

// Turns the image upright by the orientation decision of CRotateImage.
class CAutoRotateInTemplate : public CProcessUnit<CAutoRotateInTemplate>
{
public:
    int Read(CMarkup& xml) override;
    int Save(CMarkup& xml) override;
    // -1 (image unchanged) when no orientation was decided, else 0.
    int Process(CRawImage& image) override;
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int reference) override;

    int32_t nRotateType = 0;
};

// Brings images towards the nominal nWidth x nHeight: integer enlargement above 1.4 times, integer reduction
// below 0.8 times.
class CReSizeImage : public CProcessUnit<CReSizeImage>
{
public:
    int Read(CMarkup& xml) override;
    int Save(CMarkup& xml) override;
    int Process(CRawImage& image) override;
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int reference) override;
    void SetParams(int width, int height);
    // Bilinear enlargement of 8- and 24-bit images by the whole factor nearest scale. 1 for factor 1, 0 when
    // enlarged, 0 unchanged for other depths, -1 unchanged for a factor of 0 or below.
    static int ResizeImage(CRawImage& image, float scale);

    int32_t nWidth = 1280;
    int32_t nHeight = 960;
};

// Scaling both ways to the nominal width when it differs by more than 5 percent.
class CReSizeImageEx : public CProcessUnit<CReSizeImageEx>
{
public:
    int Read(CMarkup& xml) override;
    int Save(CMarkup& xml) override;
    int Process(CRawImage& image) override;
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int reference) override;

    int32_t nWidth = 2048;
    int32_t nHeight = 1440;
};

// Bilinear scaling of grey images by (nScaleX, nScaleY) percent.
class CImageResizer : public CProcessUnit<CImageResizer>
{
public:
    int Read(CMarkup& xml) override;
    int Save(CMarkup& xml) override;
    // 0 when scaled; -1 unchanged for an image that is not 8-bit or a scale that leaves no pixel.
    int Process(CRawImage& image) override;
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int reference) override;

    float nScaleX = 1.0f;
    float nScaleY = 1.0f;
};

// Bilinear scaling of 1-, 8- and 24-bit images into a new image of (int)(W scaleX) x (int)(H scaleY).
class CImageScaleIDCard
{
public:
    virtual ~CImageScaleIDCard() = default;
    // 1 when scaled; 0 (target untouched) for another depth or an empty result.
    int ImageScaleIDCard(CRawImage& source, CRawImage& target, double scaleX, double scaleY, int interpolate);
    int BinnaryImgScale(CRawImage& source, CRawImage& target, double scaleX, double scaleY, int interpolate);
    int GrayImgScale(CRawImage& source, CRawImage& target, double scaleX, double scaleY, int interpolate);
    int TrueColorImgScaleEx(CRawImage& source, CRawImage& target, double scaleX, double scaleY, int interpolate);
};
