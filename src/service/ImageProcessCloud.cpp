// Cropping still photos into image lists, the corners of single documents, and the post-processors that turn
// the regions of the last auto-crop into upright images.
#include "ipservice/ImageScale.h"
#include "service/ImageProcess.h"
#include "service/ImageProcessBuffers.h"

#include <cmath>
#include <initializer_list>

namespace {

constexpr int kBadImage = -101;
constexpr int kSmallImage = -140;
constexpr int kNoCropper = -100;
constexpr int kEmptyFinder = -101; // no corner finder bound
constexpr int kPassportType = 13;

bool IsIDCardType(int type)
{
    return type == 0 || type == 2 || type == 3;
}

// The first steps of the image-list drivers: the image and output size checks, the recogniser, the empty output.
int CloudOpening(CImageProcess& s, std::vector<CRawImage>& out, CRawImage* image, int type, int X, int Y)
{
    if (image == nullptr || image->IsEmpty() || Y <= 0 || X <= 0)
        return kBadImage;
    if (CImageProcess::JudgeInputImg(image->m_nWidth, image->m_nHeight) != 0)
        return kSmallImage;
    s.SetQuelbyPath();
    s.SetSubQuelbyTypeCloud(type);
    out.clear();
    return 0;
}

// The caller asks one size of every image in the list: the croppers' paths that cut a region without warping it
// (the whole photo taken as the card, a card cut along its box) or whose warp rounds its size hand back others,
// which are brought to width X and height Y here. The answer is passed on.
int ImagesOfTheAskedSize(int answer, std::vector<CRawImage>& out, int X, int Y)
{
    if (answer > 0)
        for (CRawImage& image : out)
            if (!image.IsEmpty() && (image.m_nWidth != X || image.m_nHeight != Y))
                CImageScale::ScaleToSize(image, X, Y);
    return answer;
}

} // namespace

namespace {

// The multi-document cropper's answer, -100 without one; output sizes go as (Y, X).
int ProcessAll(CImageProcess& s, std::vector<CRawImage>& out, CRawImage& image, int type, int X, int Y)
{
    std::unique_ptr<IIPCloudGeneral> cropper = s.m_finders.cloudGeneral ? s.m_finders.cloudGeneral() : nullptr;
    return cropper ? cropper->ProcessAll(out, image, type, Y, X) : kNoCropper;
}

// The identity-card cropper on a copy of the image: the number of crops, 0 when it found nothing.
int CloudIDCard(CImageProcess& s, std::vector<CRawImage>& out, const CRawImage& image, int type, int X, int Y)
{
    std::unique_ptr<IIPCloudIDCard> cropper = s.m_finders.cloudIDCard ? s.m_finders.cloudIDCard() : nullptr;
    if (!cropper)
        return 0;
    CRawImage copy(image);
    if (cropper->Process(type, &copy, Y, X) != 1)
        return 0;
    return cropper->GetPTResult(out);
}

// The passport finder on a copy of the image, output size as (X, Y): 1 with the rectified page appended, else
// the finder's code.
int PassportPage(CImageProcess& s, std::vector<CRawImage>& out, const CRawImage& image, int X, int Y)
{
    std::unique_ptr<IIPCardCornerFinder> finder = s.m_finders.cardCorners ? s.m_finders.cardCorners() : nullptr;
    if (!finder)
        return kEmptyFinder;
    CRawImage copy(image);
    const int code = finder->FindCornersCloudOrMBPassport(copy, X, Y);
    if (code != 0)
        return code;
    out.push_back(copy);
    return 1;
}

int ImagesOrCode(int result, int type, const std::vector<CRawImage>& out)
{
    return result == type ? static_cast<int>(out.size()) : result;
}

// A passport: the multi-document cropper, then, with the output cleared, the passport finder.
int PassportRoute(CImageProcess& s, std::vector<CRawImage>& out, CRawImage& image, int X, int Y)
{
    if (ProcessAll(s, out, image, kPassportType, X, Y) == kPassportType)
        return static_cast<int>(out.size());
    out.clear();
    return PassportPage(s, out, image, X, Y);
}

} // namespace

namespace {

// The types other than the identity card's: the multi-document cropper for the types listed, the passport route
// for 13, -100 for the rest.
int RouteByType(CImageProcess& s, std::vector<CRawImage>& out, CRawImage& image, int type, int X, int Y,
                std::initializer_list<int> multiDocument)
{
    if (type == kPassportType)
        return PassportRoute(s, out, image, X, Y);
    for (int t : multiDocument)
        if (t == type)
            return ImagesOrCode(ProcessAll(s, out, image, type, X, Y), type, out);
    return kNoCropper;
}

} // namespace

int CImageProcess::CloudPTFindCorners(std::vector<CRawImage>& out, CRawImage* image, int type, int X, int Y)
{
    if (const int refused = CloudOpening(*this, out, image, type, X, Y))
        return refused;
    if (IsIDCardType(type)) {
        if (ProcessAll(*this, out, *image, type, X, Y) == type)
            return ImagesOfTheAskedSize(static_cast<int>(out.size()), out, X, Y);
        out.clear();
        return ImagesOfTheAskedSize(CloudIDCard(*this, out, *image, type, X, Y), out, X, Y);
    }
    return ImagesOfTheAskedSize(RouteByType(*this, out, *image, type, X, Y, {5, 6, 14, 25, 99, 2051}), out, X, Y);
}

int CImageProcess::CloudPTFindCorners(CImageProcess& /*other*/, std::vector<CRawImage>& out, CRawImage* image, int type,
                                      int X, int Y)
{
    if (const int refused = CloudOpening(*this, out, image, type, X, Y))
        return refused;
    if (IsIDCardType(type))
        return ImagesOfTheAskedSize(CloudIDCard(*this, out, *image, type, X, Y), out, X, Y);
    return ImagesOfTheAskedSize(RouteByType(*this, out, *image, type, X, Y, {5, 6, 99, 2051}), out, X, Y);
}

int CImageProcess::CloudPTFindCornersDL(const wchar_t* model, std::vector<CRawImage>& out, CRawImage* image, int type,
                                        int X, int Y)
{
    if (const int refused = CloudOpening(*this, out, image, type, X, Y))
        return refused;
    if (!IsIDCardType(type) || m_dlCrop.InitDL(model) != 1)
        return kNoCropper;
    std::unique_ptr<IIPCloudGeneral> cropper = m_finders.cloudGeneral ? m_finders.cloudGeneral() : nullptr;
    if (!cropper)
        return kNoCropper;
    return ImagesOfTheAskedSize(ImagesOrCode(cropper->ProcessAllDL(m_dlCrop, out, *image, type, Y, X), type, out), out,
                                X, Y);
}

namespace {

// The first steps of the single-document drivers: -140 below the minimum size, -1 for null data, a negative type
// or a depth the image model cannot hold; else 0 with the image built from the photo's buffer (rows at the line
// length).
int SingleOpening(CImageProcess& s, unsigned char* data, int w, int h, int bits, int type, int minimum,
                  CRawImage& image)
{
    if (w < minimum || h < minimum)
        return kSmallImage;
    if (type < 0 || !ipservice::ImageFromLines(data, w, h, bits, image))
        return -1;
    s.SetQuelbyPath();
    s.SetSubQuelbyTypeCloud(-1);
    return 0;
}

} // namespace

int CImageProcess::VATCloud(unsigned char* data, int w, int h, int bits, int type, int& x1, int& y1, int& x2, int& y2,
                            int& x3, int& y3, int& x4, int& y4)
{
    CRawImage image;
    if (const int refused = SingleOpening(*this, data, w, h, bits, type, 400, image))
        return refused;
    std::unique_ptr<IIPCloudVAT> finder = m_finders.cloudVAT ? m_finders.cloudVAT() : nullptr;
    return finder ? finder->Process(image, type, x1, y1, x2, y2, x3, y3, x4, y4) : kNoCropper;
}

int CImageProcess::CloudHCPFindCorners(unsigned char* data, int w, int h, int bits, int type, int& x1, int& y1, int& x2,
                                       int& y2, int& x3, int& y3, int& x4, int& y4)
{
    CRawImage image;
    if (const int refused = SingleOpening(*this, data, w, h, bits, type, 100, image))
        return refused;
    std::unique_ptr<IIPCloudGeneral> cropper = m_finders.cloudGeneral ? m_finders.cloudGeneral() : nullptr;
    return cropper ? cropper->HCPProcess(image, type, x1, y1, x2, y2, x3, y3, x4, y4) : kNoCropper;
}

int CImageProcess::CloudBCFindCorners(unsigned char* data, int w, int h, int bits, int type, bool& flag, float& value,
                                      int& x1, int& y1, int& x2, int& y2, int& x3, int& y3, int& x4, int& y4)
{
    CRawImage image;
    if (const int refused = SingleOpening(*this, data, w, h, bits, type, 100, image))
        return refused;
    std::unique_ptr<IIPCloudGeneral> cropper = m_finders.cloudGeneral ? m_finders.cloudGeneral() : nullptr;
    return cropper ? cropper->BCProcess(image, type, flag, value, x1, y1, x2, y2, x3, y3, x4, y4) : kNoCropper;
}

namespace {

// Region r of image (clipped) into crop; false when nothing of it lies inside.
bool CutRegion(CRawImage& image, tagRECT r, CRawImage& crop)
{
    crop.Unload();
    return ClipToImage(r, image.m_nWidth, image.m_nHeight) && image.Crop(&crop, r) != 0 && !crop.IsEmpty();
}

} // namespace

// A crop is turned by its skew only when the skew's size lies in the service's tilt range.
void CImageProcess::Tilt(CRawImage& crop, float angle) const
{
    const float a = std::fabs(angle);
    if (a >= m_fMinTiltAngle && a <= m_fMaxTiltAngle && !crop.IsEmpty())
        crop.RotateEx(nullptr, 0, angle, 1, m_nTiltParam1, m_nTiltParam2);
}

void CImageProcess::AutoRotate(CRawImage& crop) const
{
    if (std::unique_ptr<IIPRotateJudge> judge = m_finders.rotateJudges ? m_finders.rotateJudges() : nullptr)
        judge->AutoRotate(crop, 2);
}

void CImageProcess::PhotoCropPostProcess(CRawImage& image, bool upright, int type)
{
    if (m_vecCropRects.empty() || type < 0 || type > 3)
        return;
    CRawImage crop;
    CutRegion(image, m_vecCropRects[0], crop);
    const float angle = m_vecCropAngles.empty() ? 0.0f : m_vecCropAngles[0];
    if ((type == 1 || type == 3) && !upright)
        crop.Rotate(nullptr, 3, 0.0);
    if (type == 1 || type == 3 || (type == 2 && upright))
        AutoRotate(crop);
    Tilt(crop, angle);
    m_imgConfirm = crop;
}

void CImageProcess::CropPostProcess(CRawImage& image, bool upright)
{
    m_vecCropImages.clear();
    for (size_t i = 0; i < m_vecCropRects.size(); ++i) {
        CRawImage crop;
        CutRegion(image, m_vecCropRects[i], crop);
        const int code = i < m_vecCropCodes.size() ? m_vecCropCodes[i] : -1;
        const float angle = i < m_vecCropAngles.size() ? m_vecCropAngles[i] : 0.0f;
        switch (code) {
        case 0: {
            ++m_nIDCount;
            if (!upright)
                crop.Rotate(nullptr, 3, 0.0);
            AutoRotate(crop);
            float skew = 0.0f;
            if (!crop.IsEmpty() &&
                SkewImage(crop.Rows(), crop.m_nWidth, crop.m_nHeight, crop.m_nBitCount, skew, 8) == 0)
                Tilt(crop, skew);
            break;
        }
        case 1:
            Tilt(crop, angle);
            break;
        case 2:
        case 3:
        case 4:
            crop.Rotate(nullptr, static_cast<unsigned long>(5 - code), 0.0);
            Tilt(crop, angle);
            break;
        default:
            break;
        }
        m_vecCropImages.push_back(crop);
    }
}

void CImageProcess::CropPostProcessForDVL(CRawImage& image, bool upright)
{
    m_vecCropImages.clear();
    const float angle = m_vecCropAngles.empty() ? 0.0f : m_vecCropAngles[0];
    for (const tagRECT& region : m_vecCropRects) {
        CRawImage crop;
        CutRegion(image, region, crop);
        if (!upright)
            crop.Rotate(nullptr, 3, 0.0);
        AutoRotate(crop);
        Tilt(crop, angle);
        m_vecCropImages.push_back(crop);
    }
}

int CImageProcess::GetCropImage(int i, unsigned char** rows, int& w, int& h, int& bits, int& nonZeroCode) const
{
    if (i < 0 || static_cast<size_t>(i) >= m_vecCropImages.size())
        return -1;
    const size_t k = static_cast<size_t>(i);
    const CRawImage& image = m_vecCropImages[k];
    nonZeroCode = k < m_vecCropCodes.size() && m_vecCropCodes[k] != 0 ? 1 : 0;
    w = image.m_nWidth;
    h = image.m_nHeight;
    bits = image.m_nBitCount;
    ipservice::CopyRowsOut(image, rows);
    return 0;
}
