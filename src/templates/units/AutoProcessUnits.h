// The units that turn a camera picture or a scan of a card into a straight, upright, cropped card image: the
// template auto-cropper and the six auto-processing units. They find the card through the image-analysis service
// (AutoProcessService.h) or take its rectangle and corners from the controller.
#pragma once

#include "templates/ProcessImgBase.h"

#include <cstdint>

// The image-analysis service's crop type for a crop type of a template or host: 2 and 3 give 0, 1031 and 1032 1,
// 1030 2, 5 3, 6 4, and with13 also 13 gives 5; -1 for any other type.
int AutoCropServiceType(int type, bool with13);

// Crop to the first card the service's auto-cropper finds; nCropType 2, 3, 5, 6, 1030 to 1032, else nothing.
class CAutoCropInTemplate : public CProcessUnit<CAutoCropInTemplate>
{
public:
    int Read(CMarkup& xml) override;
    int Save(CMarkup& xml) override;
    int Process(CRawImage& image) override;
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int reference) override;

    int32_t nCropType = 0;
};

// The settings the cropping units share, and their service crop, direction and skew steps.
class CCardCropSteps
{
public:
    // The service crop: true with the first card's rectangle, direction code and skew angle.
    static bool ServiceCrop(CRawImage& image, int cropType, tagRECT& rect, int& direction, float& angle, bool& flag);
    // The service crop with the card cut out into card: false for a crop type below 0, no card found
    // or a rectangle with nothing inside the image.
    static bool CropCard(CRawImage& image, int cropType, CRawImage& card, int& direction, float& angle, bool& flag);
    // Turns the card upright: direction 0 asks the service's text-direction judge with rotateType (adjusted by the
    // crop flag, for this call only); 2, 3 and 4 are the cropper's own turns.
    static void TurnUpright(CRawImage& card, int direction, int rotateType, bool flag);
    // Rotates by angle when minAngle <= |angle| <= maxAngle.
    static void Straighten(CRawImage& card, float angle, double minAngle, double maxAngle, bool sameSize,
                           int filledType);
};

// Crop, orientation and skew of a card found by the service, resized towards 1280 x 960 (960 x 1280 upright).
class CIDCardAutoProcess : public CProcessUnit<CIDCardAutoProcess>
{
public:
    int Read(CMarkup& xml) override;
    int Save(CMarkup& xml) override;
    int Process(CRawImage& image) override;
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int reference) override;

    int32_t nCropType = 0;
    int32_t nRotateType = 0;
    bool bSameSize = false;
    int32_t nFilledType = 0;
    double nMinAngle = 0.0;
    double nMaxAngle = 0.0;
};

// The same steps, each switched by a flag (bCrop, bRotate, bTilt, bResize); without bCrop the card is straightened,
// turned and resized in the whole image.
class CIDCardAutoProcessEx : public CProcessUnit<CIDCardAutoProcessEx>
{
public:
    int Read(CMarkup& xml) override;
    int Save(CMarkup& xml) override;
    int Process(CRawImage& image) override;
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int reference) override;
    // Mask bit 0 bCrop, 1 bRotate, 2 bTilt; mask 0 clears the three. on = 1 sets exactly the mask's flags, another
    // on clears them and keeps the rest; masks above 7 change nothing.
    void SetProcessType(int mask, int on) override;

    int32_t nCropType = 0;
    int32_t nRotateType = 3;
    bool bSameSize = true;
    int32_t nFilledType = 0;
    double nMinAngle = 0.017;
    double nMaxAngle = 0.3;
    bool bCrop = false;
    bool bRotate = false;
    bool bTilt = false;
    bool bResize = false;
    int32_t nWidth = 1280;
    int32_t nHeight = 960;
};

// Crop to the card rectangle the side-line confirmation gave, levelled by its angle (or measured) and turned by
// half a turn when the card lay upside down.
class CIDCardAutoProcessEx2 : public CProcessUnit<CIDCardAutoProcessEx2>
{
public:
    int Read(CMarkup& xml) override;
    int Save(CMarkup& xml) override;
    // -1 (image unchanged) for a stored rectangle that is empty or not inside the image, else 0.
    int Process(CRawImage& image) override;
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int reference) override;
    void SetCropInfo(tagRECT rect, bool halfTurn, float angle) override;
    // type = nCropType, a = bIs180Rotate, b = bIsValid.
    void GetAutoProcessInfo(int& type, bool& a, bool& b) override;

    int32_t nCropType = 0;
    bool bSameSize = true;
    int32_t nFilledType = 0;
    double nMinAngle = 0.017;
    double nMaxAngle = 0.3;
    bool bIs180Rotate = false;
    bool bIsValid = false;
    bool bTilt = false;
    float m_fAngle = 0.0f;
    bool m_bHalfTurn = false;
    tagRECT m_rcCard = {0, 0, 0, 0};
};

// Rectifies the quadrilateral of the four stored corners (top-left, top-right, bottom-left, bottom-right) onto the
// destination corners of an nWidth x nHeight image.
class PerspectiveTransformIDCard : public CProcessUnit<PerspectiveTransformIDCard>
{
public:
    int Read(CMarkup& xml) override;
    int Save(CMarkup& xml) override;
    // -1 (image unchanged) for an output of no pixels or corners that enclose no area, else 0.
    int Process(CRawImage& image) override;
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int reference) override;
    void SetFourConers(int x0, int y0, int x1, int y1, int x2, int y2, int x3, int y3) override;
    // type = nType, a = bIs180Rotate, b = bIsValid.
    void GetAutoProcessInfo(int& type, bool& a, bool& b) override;
    void GetAutoProcessScaleInfo(int& width, int& height) override;
    // Destination corners from the size and offsets, in the order of the source corners.
    void CalculateDestImageCrossCorners();

    int32_t m_nSrc[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int32_t nHeight = 638;
    int32_t nWidth = 1004;
    int32_t nType = 0;
    bool bIs180Rotate = false;
    bool bIsValid = false;
    int32_t nOffsetLeft = 0;
    int32_t nOffsetRight = 0;
    int32_t nOffsetTop = 0;
    int32_t nOffsetBottom = 0;
    int32_t m_nDst[8] = {0, 0, 0, 0, 0, 0, 0, 0};
};

// The card found by the service's four-corner finder, rectified to nWidth x nHeight.
class CPerspectiveTransformExIDCard : public CProcessUnit<CPerspectiveTransformExIDCard>
{
public:
    int Read(CMarkup& xml) override;
    int Save(CMarkup& xml) override;
    // 0 with the image replaced by the first result, else the finder's count or code (image unchanged).
    int Process(CRawImage& image) override;
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int reference) override;

    int32_t nHeight = 1036;
    int32_t nWidth = 1472;
    int32_t nType = 0;
};

// The same through the service's learned corner finder, whose model lies in the working directory.
class CPerspectiveDLModel : public CProcessUnit<CPerspectiveDLModel>
{
public:
    int Read(CMarkup& xml) override;
    int Save(CMarkup& xml) override;
    int Process(CRawImage& image) override;
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int reference) override;

    int32_t nHeight = 1036;
    int32_t nWidth = 1472;
    int32_t nType = 0;
};
