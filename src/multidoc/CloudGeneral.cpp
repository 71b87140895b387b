// The cropper's frame: the entries and their dispatch by document type, the preparation every path shares (reset,
// scale by pixel count, target ratio, grey and binary work images), the big-angle fall-back and the model paths.
#include "multidoc/CloudGeneral.h"

#include "image/GreyAndBinary.h"
#include "ipservice/ImageScale.h"
#include "multidoc/MultiDocConventions.h"
#include "multidoc/SIDDetector.h"

#include <algorithm>
#include <cmath>
#include <utility>

using namespace multidoc;

namespace {

// Document types with a path of their own.
constexpr int kTypeDrivingLicence = 5;
constexpr int kTypeVehicleLicence = 6;
constexpr int kTypePassport = 13;
constexpr int kTypeJapanVehicleLicence = 2051;

// Longer side of the images ResizeUseImg makes.
constexpr float kUseImageSide = 1280.0f;

} // namespace

int CCloudGeneral::ProcessAll(std::vector<CRawImage>& out, CRawImage& image, int type, int height, int width)
{
    out.clear();
    switch (type) {
    case kTypeIDCard:
        return ProcessIDCard(out, image, type, height, width);
    case kTypeDrivingLicence:
        return ProcessDrivingLicense(out, image, type, height, width);
    case kTypeVehicleLicence:
        return ProcessVehicleLicense(out, image, type, height, width);
    case kTypePassport:
        return ProcessPassport(out, image, type, height, width);
    case kTypeJapanVehicleLicence:
        return ProcessJaPanVehicleLicense(out, image, type, height, width);
    default:
        return ProcessGeneral(out, image, type, height, width);
    }
}

int CCloudGeneral::ProcessAllDL(CSIDDLCrop& cropper, std::vector<CRawImage>& out, CRawImage& image, int type,
                                int height, int width)
{
    out.clear();
    if (type == kTypeIDCard) {
        return ProcessIDCardDL(cropper, out, image, type, height, width);
    }
    return ProcessGeneral(out, image, type, height, width);
}

// The outside model cropper's corners rectify the input; its own code otherwise.
int CCloudGeneral::ProcessIDCardDL(CSIDDLCrop& cropper, std::vector<CRawImage>& out, CRawImage& image, int type,
                                   int height, int width)
{
    ResetTemporary();
    CRawImage copy(image);
    int c[8] = {};
    const int r = cropper.AutoCrop(copy.Rows(), copy.m_nWidth, copy.m_nHeight, copy.m_nBitCount / 8, c);
    if (r != 1) {
        return r;
    }
    CRawImage card;
    image.PerspectiveTransform(&card, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], width, height);
    out.push_back(card);
    return type;
}

// The service's model detector (its CSIDDetector slot) rectifies the input and the side check sorts the result. A
// detector that finds nothing gives -5 with nothing appended; nothing is written to disk.
int CCloudGeneral::ProcessIDCardDLModel(CSIDDetector& detector, std::vector<CRawImage>& out, CRawImage& image, int type,
                                        int height, int width)
{
    ResetTemporary();
    CRawImage copy(image);
    int c[8] = {};
    m_nDstWidth = width;
    m_nDstHeight = height;
    const int r = detector.DetectSID_AutoLoad(copy.Rows(), copy.m_nWidth, copy.m_nHeight, copy.m_nBitCount / 8, c);
    if (r != 1) {
        return kFailNotFound;
    }
    CRawImage card;
    image.PerspectiveTransform(&card, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], width, height);
    out.push_back(card);
    RescaleToOutputWidth(out);
    return IDCardExcluDst(out, type);
}

void CCloudGeneral::ResetTemporary()
{
    m_imgWork.Unload();
    m_imgSource.Unload();
    m_nWorkWidth = 0;
    m_nWorkHeight = 0;
    m_nDstWidth = 0;
    m_nDstHeight = 0;
    m_fDstRatio = 0.0f;
    m_bDstRatio = false;
    m_nRotate = 0;
    m_fAngle = 0.0f;
    m_bMRZFound = false;
    m_bMRZTop = false;
    m_bPointDone = false;
    m_fScale = 1.0f;
    m_nBackLimitY = 0;
    m_bBigAngle = false;
    m_vecKeyRects.clear();
    m_fCharHeight = 10.0f;
}

float CCloudGeneral::ScaleForPixels(long long p)
{
    struct Band
    {
        long long above;
        float scale;
    };
    static constexpr Band kShrink[] = {{15009999, 0.2f}, {10009999, 0.25f}, {7009999, 0.3f},
                                       {5009999, 0.5f},  {3009999, 0.6f},   {2009999, 0.9f}};
    for (const Band& b : kShrink) {
        if (p > b.above) {
            return b.scale;
        }
    }
    static constexpr Band kGrow[] = {{299999, 2.0f}, {399999, 1.8f}, {599999, 1.5f}, {699999, 1.2f}};
    for (const Band& b : kGrow) {
        if (p <= b.above) {
            return b.scale;
        }
    }
    return 1.0f;
}

namespace {

// True when CImageScale::ResizeImage at f only picks whole source pixels: for f = 1/2 and 1/4 every sample i / f is
// a whole number, so each output pixel is the source pixel (min(i / f, width - 1), min(j / f, height - 1)).
bool PicksWholePixels(float f)
{
    return f == 0.5f || f == 0.25f;
}

// Every step-th colour pixel of every step-th row. ResizeImage's size, round(n / step), keeps (size - 1) * step
// within n - 1, so no sample needs the clamp to the last pixel.
template <int Step> void PickEvery(const CRawImage& source, CRawImage& picked)
{
    const int w = picked.m_nWidth;
    for (int y = 0; y < picked.m_nHeight; ++y) {
        const unsigned char* src = source.Row(y * Step);
        unsigned char* dst = picked.Row(y);
        for (int x = 0; x < w; ++x) {
            dst[3 * x] = src[3 * Step * x];
            dst[3 * x + 1] = src[3 * Step * x + 1];
            dst[3 * x + 2] = src[3 * Step * x + 2];
        }
    }
}

// The colour pixels ResizeImage at f = 1/2 or 1/4 keeps, into picked (of ResizeImage's size and resolution); false
// where ResizeImage refuses the size.
bool PickWholePixels(const CRawImage& source, float f, CRawImage& picked)
{
    const double fw = source.m_nWidth * static_cast<double>(f) + 0.5;
    const double fh = source.m_nHeight * static_cast<double>(f) + 0.5;
    if (fw >= 1e9 || fh >= 1e9 || source.m_nBitCount != 24) {
        return false;
    }
    const int w = static_cast<int>(fw);
    const int h = static_cast<int>(fh);
    if (w <= 0 || h <= 0 || picked.InitForWriting(w, h, source.m_nBitCount, CDib::kDefaultResolution) != 1) {
        return false;
    }
    if (f == 0.5f) {
        PickEvery<2>(source, picked);
    } else {
        PickEvery<4>(source, picked);
    }
    return true;
}

// The work image of a source at scale f: a colour source becomes grey, then the resize. The grey conversion treats
// each pixel alone, so where the resize only picks whole pixels, the picked colour pixels are converted instead of
// the whole photo. A source the caller gives up (spend) may be moved from.
void ScaledWorkImage(CRawImage& source, float f, CRawImage& work, bool spend)
{
    if (source.m_nBitCount == 24) {
        CRawImage picked;
        if (PicksWholePixels(f) && PickWholePixels(source, f, picked)) {
            picked.TrueColorToGray(&work, 0);
            return;
        }
        source.TrueColorToGray(&work, 0);
    } else if (spend) {
        work = std::move(source);
    } else {
        work = source;
    }
    CImageScale::ResizeImage(work, f);
}

} // namespace

// Brings the work image into the size band the line and layout steps were tuned for; a rescaled colour image
// becomes grey first.
int CCloudGeneral::PreProcess(bool& scaled, float& scale)
{
    scale = 1.0f;
    if (m_imgWork.IsEmpty()) {
        return -1;
    }
    CRawImage source = std::move(m_imgWork);
    return PreProcessFrom(source, scaled, scale, true);
}

// PreProcess with the work image made from source; a source the caller gives up (spend) moves into the work image
// when it needs no scaling.
int CCloudGeneral::PreProcessFrom(CRawImage& source, bool& scaled, float& scale, bool spend)
{
    scale = 1.0f;
    if (source.IsEmpty()) {
        return -1;
    }
    scale = ScaleForPixels(static_cast<long long>(source.m_nWidth) * source.m_nHeight);
    if (scale < 0.999999f || scale > 1.000001f) {
        ScaledWorkImage(source, scale, m_imgWork, spend);
        scaled = true;
    } else if (spend) {
        m_imgWork = std::move(source);
    } else {
        m_imgWork = source;
    }
    m_nWorkWidth = m_imgWork.m_nWidth;
    m_nWorkHeight = m_imgWork.m_nHeight;
    GetCGRatio();
    return 0;
}

void CCloudGeneral::GetCGRatio()
{
    m_fDstRatio = 0.0f;
    m_bDstRatio = false;
    if (m_nDstWidth == 0 || m_nDstHeight == 0) {
        return;
    }
    const float r = static_cast<float>(static_cast<double>(m_nDstWidth) / m_nDstHeight);
    if (r >= 0.5f && r <= 2.0f) {
        m_fDstRatio = r;
        m_bDstRatio = true;
    }
}

void CCloudGeneral::GetGrayBinImg(CRawImage& grey, CRawImage& binary)
{
    if (m_imgWork.IsEmpty()) {
        return;
    }
    GreyAndBinary(m_imgWork, grey, binary, -1);
}

// The fall-back for strongly tilted photos: the service's real-time corner search, set for a general document of
// the output size, on a private service object; 1 with the photo rectified into result when it found a card. The
// photo is only read.
int CCloudGeneral::ToBigAngle(CRawImage& photo, CRawImage& result, int height, int width)
{
    if (m_pServices == nullptr || photo.IsEmpty()) {
        return 0;
    }
    int c[8] = {};
    if (m_pServices->RTFindFourConers(photo, width, height, c) <= 0) {
        return 0;
    }
    photo.PerspectiveTransform(&result, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], width, height);
    return 1;
}

void CCloudGeneral::ResizeUseImg(CRawImage& image)
{
    if (image.IsEmpty()) {
        return;
    }
    if (image.m_nBitCount == 24) {
        image.TrueColorToGray(nullptr, 0);
    }
    CImageScale::ResizeImage(image, kUseImageSide / static_cast<float>(std::max(image.m_nWidth, image.m_nHeight)));
}

void CCloudGeneral::GetDLPoints(tagPOINT& tl, tagPOINT& tr, tagPOINT& bl, tagPOINT& br) const
{
    tl = m_ptModel[0];
    tr = m_ptModel[1];
    bl = m_ptModel[2];
    br = m_ptModel[3];
}
