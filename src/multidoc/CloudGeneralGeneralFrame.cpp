// The frame steps the general-document, corner-point and passport paths share: the pixel-count scale band, the
// target ratio, the grey and binary work images and the fall-back for strongly tilted photos.
#include "multidoc/CloudGeneral.h"

#include "ipservice/ImageProcess.h"
#include "ipservice/ImageScale.h"

#include <algorithm>
#include <cstdlib>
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

// Frame lines inside a band of the image, moved back into image coordinates: the vertical ones (direction 0) or
// the horizontal ones (direction 1); true when there is at least one.
bool CCloudGeneral::DetectSideLineSimple(CRawImage& image, tagRECT band, std::vector<LIINE_INFO>& list, float zoom,
                                         int direction, int method)
{
    (void)method; // the Edge Drawing addition of method 2 serves the ID-card path only
    list.clear();
    if (image.IsEmpty() || m_pLineSource == nullptr)
        return false;
    CRawImage cut(image);
    if (!ClipToImage(band, cut.m_nWidth, cut.m_nHeight) || cut.Crop(nullptr, band) == 0 || cut.IsEmpty())
        return false;
    std::vector<LIINE_INFO> horizontal, vertical;
    if (m_pLineSource->qzlsdFrameLineForCG(cut.Rows(), cut.m_nWidth, cut.m_nHeight, zoom, horizontal, vertical) != 0)
        return false;
    for (std::vector<LIINE_INFO>* lines : {&horizontal, &vertical}) {
        for (LIINE_INFO& l : *lines) {
            l.ptStart.x += band.left, l.ptEnd.x += band.left;
            l.ptStart.y += band.top, l.ptEnd.y += band.top;
        }
    }
    if (direction == 0)
        list = std::move(vertical);
    else if (direction == 1)
        list = std::move(horizontal);
    else
        return false;
    return !list.empty();
}

namespace {

// True when the grey image is white 5 pixels outside the line on the given side (0 top, 1 bottom, 2 left,
// 3 right), sampled every 10 pixels: the edge of the fill a deskew leaves round the image.
bool ProdCheckLine(CRawImage& image, const LIINE_INFO& line, int side)
{
    const int x1 = line.ptStart.x, y1 = line.ptStart.y, x2 = line.ptEnd.x, y2 = line.ptEnd.y;
    long long sum = 0;
    int count = 0;
    auto sample = [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < image.m_nWidth && y < image.m_nHeight) {
            sum += image.Row(y)[x];
            ++count;
        }
    };
    if (image.m_nBitCount != 8)
        return false;
    if (side == 0 || side == 1) {
        if (x1 != x2) {
            const float e = static_cast<float>(y1 - y2) / static_cast<float>(x1 - x2);
            const float k = y1 - e * x1;
            for (int x = std::min(x1, x2); x < std::max(x1, x2); x += 10)
                sample(x, static_cast<int>(e * x + k) + (side == 0 ? -5 : 5));
        }
    } else if (side == 2 || side == 3) {
        if (x1 == x2)
            return false;
        const float e = static_cast<float>(y1 - y2) / static_cast<float>(x1 - x2);
        if (e == 0.0f)
            return false;
        const float k = y1 - e * x1;
        for (int y = std::min(y1, y2); y < std::max(y1, y2); y += 10)
            sample(static_cast<int>((y - k) / e) + (side == 2 ? -5 : 5), y);
    } else {
        return false;
    }
    if (count == 0)
        return true;
    return sum / count > 246;
}

template <class Drop> void DropIf(std::vector<LIINE_INFO>& lines, Drop drop)
{
    lines.erase(std::remove_if(lines.begin(), lines.end(), drop), lines.end());
}

} // namespace

void CCloudGeneral::FiltRoteLine(CRawImage& image, std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& right,
                                 std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& bottom)
{
    if (image.IsEmpty())
        return;
    const double w = image.m_nWidth, h = image.m_nHeight;
    DropIf(top, [&](const LIINE_INFO& l) {
        return (l.ptStart.y < 0.1 * h || l.ptEnd.y < 0.1 * h) && ProdCheckLine(image, l, 0);
    });
    DropIf(bottom, [&](const LIINE_INFO& l) {
        return (l.ptStart.y > 0.9 * h || l.ptEnd.y > 0.9 * h) && ProdCheckLine(image, l, 1);
    });
    DropIf(left, [&](const LIINE_INFO& l) {
        return (l.ptStart.x < 0.1 * w || l.ptEnd.x < 0.1 * w) && ProdCheckLine(image, l, 2);
    });
    DropIf(right, [&](const LIINE_INFO& l) {
        return (l.ptStart.x > 0.9 * w || l.ptEnd.x > 0.9 * w) && ProdCheckLine(image, l, 3);
    });
}

void CCloudGeneral::FiltBigAngleLine(std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& right,
                                     std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& bottom)
{
    auto notUpright = [](const LIINE_INFO& l) {
        return !(std::abs(l.nAngle - 90) <= 14 || std::abs(l.nAngle - 270) <= 14);
    };
    auto notLevel = [](const LIINE_INFO& l) {
        return !(l.nAngle <= 9 || std::abs(l.nAngle - 180) <= 9 || l.nAngle > 350);
    };
    DropIf(left, notUpright);
    DropIf(right, notUpright);
    DropIf(top, notLevel);
    DropIf(bottom, notLevel);
}

// The candidate must not cross the reference line inside the reference's extent.
bool CCloudGeneral::CheckBotLineValid(LIINE_INFO reference, LIINE_INFO candidate)
{
    if (std::abs(reference.ptStart.x - reference.ptEnd.x) <= 9)
        return false;
    const tagPOINT p = Geometry().GetCrossPoint(reference.ptStart, reference.ptEnd, candidate.ptStart, candidate.ptEnd);
    return !(reference.ptStart.x < p.x && p.x < reference.ptEnd.x);
}
