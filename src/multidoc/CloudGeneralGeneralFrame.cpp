// The frame steps the general-document, corner-point and passport paths share: the pixel-count scale band, the
// target ratio, the grey and binary work images and the fall-back for strongly tilted photos.
#include "multidoc/CloudGeneral.h"

#include "ipservice/ImageProcess.h"
#include "ipservice/ImageScale.h"

#include <cstring>

namespace {

// The work-image scale for a photo of p pixels.
float ScaleForPixels(long long p)
{
    if (p > 15009999)
        return 0.2f;
    if (p > 10009999)
        return 0.25f;
    if (p > 7009999)
        return 0.3f;
    if (p > 5009999)
        return 0.5f;
    if (p > 3009999)
        return 0.6f;
    if (p > 2009999)
        return 0.9f;
    if (p <= 299999)
        return 2.0f;
    if (p <= 399999)
        return 1.8f;
    if (p <= 599999)
        return 1.5f;
    if (p <= 699999)
        return 1.2f;
    return 1.0f;
}

} // namespace

// Scales the work image into the band the line and layout steps were tuned for; 0, or -1 for an empty work image.
int CCloudGeneral::PreProcess(bool& scaled, float& scale)
{
    scale = 1.0f;
    if (m_imgWork.IsEmpty())
        return -1;
    scale = ScaleForPixels(static_cast<long long>(m_imgWork.m_nWidth) * m_imgWork.m_nHeight);
    if (scale < 0.999999f || scale > 1.000001f) {
        if (m_imgWork.m_nBitCount == 24)
            m_imgWork.TrueColorToGray(nullptr, 0);
        CImageScale::ResizeImage(m_imgWork, scale);
        scaled = true;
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
    if (m_nDstWidth != 0 && m_nDstHeight != 0) {
        const float r = static_cast<float>(static_cast<double>(m_nDstWidth) / m_nDstHeight);
        if (r >= 0.5f && r <= 2.0f) {
            m_fDstRatio = r;
            m_bDstRatio = true;
        }
    }
}

void CCloudGeneral::GetGrayBinImg(CRawImage& grey, CRawImage& binary)
{
    if (m_imgWork.IsEmpty())
        return;
    switch (m_imgWork.m_nBitCount) {
    case 24:
        m_imgWork.TrueColorToGray(&grey, -1);
        grey.GrayToBinary(&binary, 6);
        break;
    case 8:
        grey = m_imgWork;
        grey.GrayToBinary(&binary, 6);
        break;
    case 1:
        binary = m_imgWork;
        binary.BinToGray(&grey);
        break;
    default:
        break;
    }
}

// The real-time corner search of a private service on the photo, as for a general document of the output's
// proportions; 1 with the rectified card in result, else 0 with result untouched.
int CCloudGeneral::ToBigAngle(CRawImage photo, CRawImage& result, int height, int width)
{
    if (photo.IsEmpty())
        return 0;
    CImageProcess service;
    service.SetVideoStreamDetectSideLineMethod(7);
    service.SetPixClear(20);
    service.SetCardScale(width, height);
    const size_t line = static_cast<size_t>(photo.m_nLineLength);
    std::vector<unsigned char> pixels(line * static_cast<size_t>(photo.m_nHeight));
    for (int y = 0; y < photo.m_nHeight; ++y)
        std::memcpy(pixels.data() + line * static_cast<size_t>(y), photo.Row(y), line);
    if (service.LoadImageData(pixels.data(), photo.m_nWidth, photo.m_nHeight, photo.m_nBitCount) == 0)
        return 0;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0, x4 = 0, y4 = 0;
    if (service.RTFindFourConers(x1, y1, x2, y2, x3, y3, x4, y4) <= 0)
        return 0;
    photo.PerspectiveTransform(&result, x1, y1, x2, y2, x3, y3, x4, y4, width, height);
    return 1;
}
