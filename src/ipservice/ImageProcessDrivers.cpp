// The confirmation, corner-search and crop drivers. The frame-line detector, the corner finders and the croppers
// they run are not part of this build: until they are, each driver answers the code it gives for an image it has
// nothing to find in, and only the machine-readable-zone confirmation, which needs none of them, runs.
#include "ipservice/DetectMRCode.h"
#include "ipservice/GreyCopy.h"
#include "ipservice/ImageProcess.h"

namespace {

constexpr int kNoRegion = 0;      // not confirmed, no region, no border
constexpr int kEmptyInput = -101; // empty image or missing loaded frame
constexpr int kNoCropper = -100;  // cloud type not supported, or no model cropper
constexpr int kMethodMRZ = 5;

} // namespace

int CImageProcess::ConfirmSideLine(unsigned char* /*data*/, int /*w*/, int /*h*/, int /*bits*/, float& /*a1*/,
                                   float& /*a2*/, float& /*a3*/, float& a4)
{
    m_rcConfirm = tagRECT{};
    m_bRotateConfirmRegion = false;
    a4 = 0;
    return kNoRegion;
}

// Method 5 looks for a machine-readable zone inside the region of interest of the loaded frame; its layout code
// (0, 1033, 1034 or 1036) is the result and the zone the confirmed region.
int CImageProcess::ConfirmSideLine(int /*edgeMode*/, float& angle)
{
    if (m_imgSource.IsEmpty())
        return 0;
    CRawImage grey;
    if (!ipservice::GreyCopy(m_imgSource, grey))
        return 0;
    m_rcConfirm = tagRECT{};
    m_bRotateConfirmRegion = false;
    if (m_nSideLineMethod != kMethodMRZ)
        return kNoRegion;
    CDetectMRCode detector;
    return detector.DetectCode(grey, m_rcROI, m_rcConfirm, angle);
}

int CImageProcess::ConfirmPhotoSide(unsigned char* /*data*/, int /*w*/, int /*h*/, int /*bits*/)
{
    return kNoRegion;
}

int CImageProcess::ConfirmSideByID(unsigned char* /*data*/, int /*w*/, int /*h*/, int /*bits*/, float& /*angle*/)
{
    return kNoRegion;
}

int CImageProcess::GetSideLine(int& x1, int& y1, int& x2, int& y2, int& x3, int& y3, int& x4, int& y4, int& x5, int& y5,
                               int& x6, int& y6, int& x7, int& y7, int& x8, int& y8)
{
    x1 = y1 = x2 = y2 = x3 = y3 = x4 = y4 = x5 = y5 = x6 = y6 = x7 = y7 = x8 = y8 = -1;
    return 0;
}

int CImageProcess::FindIDCardCorners(int& /*x1*/, int& /*y1*/, int& /*x2*/, int& /*y2*/, int& /*x3*/, int& /*y3*/,
                                     int& /*x4*/, int& /*y4*/)
{
    return kEmptyInput;
}

int CImageProcess::RTFindFourConers(int& x1, int& y1, int& x2, int& y2, int& x3, int& y3, int& x4, int& y4)
{
    x1 = y1 = x2 = y2 = x3 = y3 = x4 = y4 = 0;
    return kEmptyInput;
}

int CImageProcess::DetectCardBorder(unsigned char** /*rows*/, int /*w*/, int /*h*/, int /*bits*/, bool& /*f1*/,
                                    bool& /*f2*/, int& /*x1*/, int& /*y1*/, int& /*x2*/, int& /*y2*/, int& /*x3*/,
                                    int& /*y3*/, int& /*x4*/, int& /*y4*/, bool /*opt1*/, float /*opt2*/, bool /*opt3*/)
{
    return kNoRegion;
}

int CImageProcess::GetProdDirectAngle(int& /*direction*/, float& /*angle*/)
{
    return kNoRegion;
}

int CImageProcess::AutoCropImage(unsigned char** /*rows*/, int /*w*/, int /*h*/, int /*bits*/, int /*type*/,
                                 int& /*count*/, bool& /*flag*/)
{
    return kNoRegion;
}

int CImageProcess::PTFindFourCorners(std::vector<CRawImage>& /*out*/, CRawImage* /*image*/, int /*type*/, int /*X*/,
                                     int /*Y*/)
{
    return kEmptyInput;
}

int CImageProcess::PTFindFourCornersDLModel(std::vector<CRawImage>& /*out*/, CRawImage* /*image*/, int /*type*/,
                                            int /*X*/, int /*Y*/)
{
    return kEmptyInput;
}

int CImageProcess::PTFindFourCornersDL(const wchar_t* model, std::vector<CRawImage>& /*out*/, CRawImage* /*image*/,
                                       int /*type*/, int /*X*/, int /*Y*/)
{
    if (m_dlCrop.InitDL(model) != 1)
        return kNoCropper;
    return kEmptyInput;
}

int CImageProcess::Cloud(unsigned char* /*data*/, int /*w*/, int /*h*/, int /*bits*/, int /*type*/, int& /*x1*/,
                         int& /*y1*/, int& /*x2*/, int& /*y2*/, int& /*x3*/, int& /*y3*/, int& /*x4*/, int& /*y4*/)
{
    return kNoCropper;
}
