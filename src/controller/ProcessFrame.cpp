#include "controller/Process.h"

#include "image/NV21.h"
#include "service/IPExports.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

using namespace idcard;

namespace {

// Size of a card rectified from the four frame corners when the selected template names no other.
constexpr int kRectifiedCardWidth = 896;
constexpr int kRectifiedCardHeight = 569;

// The first image of the previous request, to be filled with a frame of width x height at bitCount in place of a
// new image: a preview loop then writes each frame into the block of the one before instead of freeing it and
// touching every page of a new one. Only an image of that geometry whose other fields are all as a new image has
// them is taken; otherwise the answer is a new image.
CRawImage ReusableFrame(std::vector<CRawImagePlus>& images, int width, int height, int bitCount)
{
    CRawImage image;
    if (images.empty())
        return image;
    CRawImage& previous = images.front().srcImage;
    const bool fits = !previous.IsEmpty() && previous.m_nWidth == width && previous.m_nHeight == height &&
                      previous.m_nBitCount == bitCount && previous.m_nStoreType == image.m_nStoreType &&
                      previous.BytesAfterRows() == 0 && previous.m_nResolutionX == CDib::kDefaultResolution &&
                      previous.m_nResolutionY == CDib::kDefaultResolution &&
                      previous.m_bResolutionFromFile == image.m_bResolutionFromFile &&
                      previous.m_nLightType == image.m_nLightType && previous.m_szPath[0] == 0;
    if (fits)
        image = std::move(previous);
    return image;
}

} // namespace

int64_t CProcess::NV21FrameBytes(int width, int height)
{
    return nv21::FrameBytes(width, height);
}

bool CProcess::FrameReadable(const unsigned char* data, int width, int height, int64_t dataLength)
{
    int64_t frameBytes = NV21FrameBytes(width, height);
    return data != nullptr && frameBytes > 0 && (dataLength < 0 || dataLength >= frameBytes);
}

int CProcess::LoadBufferImage(const unsigned char* data, int width, int height, int bitCount, int kind,
                              int64_t dataLength)
{
    if (!m_bInitialised)
        return kFrameNotInitialised;
    ResetImageData();
    CRawImage image;
    if (kind == 0) {
        tagRECT region = m_rcConfirm;
        if (region.right - region.left < 1 || region.bottom - region.top < 1)
            return kFrameNoRegion;
        // The region is cut from the frame the host passed, whose size may differ from the one confirmed: only
        // the part inside this frame is read, and a frame whose bytes fall short is not read at all.
        if (!FrameReadable(data, width, height, dataLength) || !ClipToImage(region, width, height))
            return kFrameNoRegion;
        int w = region.right - region.left;
        int h = region.bottom - region.top;
        if (bitCount == 24) {
            nv21::RegionToBGR(data, width, height, region, image);
        } else if (bitCount == 8 && image.Init(w, h, 8, CDib::kDefaultResolution) == 1) {
            for (int y = 0; y < h; ++y)
                std::memcpy(image.Row(y), data + static_cast<int64_t>(width) * (region.top + y) + region.left,
                            static_cast<size_t>(w));
        }
    } else if (kind == 1) {
        if (!FillFromRows(image, data, width, height, bitCount, dataLength))
            return kFrameNoRegion;
        image.Crop(nullptr, m_rcConfirm);
    }
    float skew = std::fabs(m_fConfirmAngle);
    if (!image.IsEmpty() && skew > 0.007f && skew < 0.0698f) {
        CRawImage copy(image);
        copy.RotateEx(&image, 0, m_fConfirmAngle, 1, 1, 1);
    }
    bool turned = false;
    IPIsRotateConfirmRegion(turned);
    if (turned && !image.IsEmpty())
        image.Rotate(nullptr, 2, 0.0);
    ReplaceImages(image, 0);
    return kOk;
}

int CProcess::LoadBufferImageEx(const unsigned char* data, int width, int height, int format, int kind,
                                int64_t dataLength)
{
    if (!m_bInitialised)
        return kFrameNotInitialised;
    CRawImage image =
        kind == 0 || kind == 1 ? ReusableFrame(m_vecImages, width, height, kind == 0 ? 8 : format) : CRawImage();
    ResetImageData();
    if (kind == 0) {
        if (width < 1 || height < 1)
            return kFrameBadSize;
        // The whole frame is kept for the colour conversion, so a buffer shorter than the frame is refused
        // before anything is read from it.
        if (!FrameReadable(data, width, height, dataLength) || !FillFromRows(image, data, width, height, 8, dataLength))
            return kFrameRefused;
        m_bFrameHeld = true;
        m_vecFrame.assign(data, data + NV21FrameBytes(width, height));
        m_nFrameWidth = width;
        m_nFrameHeight = height;
        m_nFrameFormat = format;
        m_nFrameKind = 0;
    } else if (kind == 1) {
        if (width < 1 || height < 1)
            return kFrameBadSize;
        if (!FillFromRows(image, data, width, height, format, dataLength))
            return kFrameRefused;
        m_nFrameKind = 1;
    }
    if (m_nRotateType >= 1 && m_nRotateType <= 3 && !image.IsEmpty())
        image.Rotate(nullptr, static_cast<unsigned long>(m_nRotateType), 0.0);
    ReplaceImages(image, 0);
    CRawImage& loaded = m_vecImages.front().srcImage;
    if (IPLoadImageData(loaded.Bits(), loaded.m_nWidth, loaded.m_nHeight, loaded.m_nBitCount) == 1) {
        m_bServiceHoldsFrame = true;
        return kOk;
    }
    return kFrameRefused;
}

int CProcess::ConvertYUVtoRGB(int y, int u, int v, unsigned char& r, unsigned char& g, unsigned char& b)
{
    nv21::YuvToRgb(y, u, v, r, g, b);
    return kOk;
}

void CProcess::NV21toRGB()
{
    ConvertHeldFrame();
}

bool CProcess::ConvertHeldFrame()
{
    if (!m_bFrameHeld || m_nFrameFormat != 24 ||
        static_cast<int64_t>(m_vecFrame.size()) < NV21FrameBytes(m_nFrameWidth, m_nFrameHeight))
        return false;
    CRawImage image;
    if (!nv21::RegionToBGR(m_vecFrame.data(), m_nFrameWidth, m_nFrameHeight,
                           tagRECT{0, 0, m_nFrameWidth, m_nFrameHeight}, image))
        return false;
    ReplaceImages(image, 0);
    return true;
}

// The confirmed region and the frame corners were found on the frame as loaded, that is after the loader turned
// it by the rotate type. The colour conversion starts again from the unturned frame, so only a freshly converted
// frame is turned here; an image a loader has already turned keeps its turn. The confirmed region is clipped to
// the image, and a region with nothing inside it leaves the source empty.
void CProcess::NV21toRGBProcess()
{
    if (m_bFrameProcessed)
        return;
    bool converted = ConvertHeldFrame();
    if (!m_vecImages.empty()) {
        CRawImagePlus& first = m_vecImages.front();
        CRawImage& source = first.srcImage;
        if (converted && m_nRotateType >= 1 && m_nRotateType <= 3)
            source.Rotate(nullptr, static_cast<unsigned long>(m_nRotateType), 0.0);
        if (!source.IsEmpty()) {
            if (!m_bCornersValid) {
                tagRECT region = m_rcConfirm;
                if (ClipToImage(region, source.m_nWidth, source.m_nHeight))
                    source.Crop(nullptr, region);
                else
                    source.Unload();
            } else {
                // With a perspective step in the selected mode the card goes to that step's corners and size,
                // otherwise to the standard card size.
                const int* c = m_nFrameCorners;
                CRawImage rectified;
                if (const PerspectiveTransformIDCard* unit = m_pPerspectiveUnit.get()) {
                    const int32_t* d = unit->m_nDst;
                    source.PerspectiveTransformEx(&rectified, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], d[0],
                                                  d[1], d[2], d[3], d[4], d[5], d[6], d[7], unit->nWidth,
                                                  unit->nHeight);
                    if (!rectified.IsEmpty())
                        source = rectified;
                } else if (source.PerspectiveTransform(&rectified, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7],
                                                       kRectifiedCardWidth, kRectifiedCardHeight) == 1) {
                    source = rectified;
                }
            }
        }
        first.dstImage = source;
        if (m_bImageTurned) {
            if (!source.IsEmpty()) {
                source.Rotate(nullptr, 2, 0.0);
                first.dstImage.Rotate(nullptr, 2, 0.0);
            }
            m_bImageTurned = false;
        }
    }
    m_bFrameProcessed = true;
}

int CProcess::SetRotateType(int rotateType)
{
    m_nRotateType = rotateType;
    return kOk;
}
