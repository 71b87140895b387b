/*
 * Brings pictures into the engine from files, encoded byte streams and raw rows, and clears what
 * the previous request left behind. Loaders of a single picture reset the request and then store
 * one record, while LoadImageData and LoadImagePath append to the list, so pictures of one
 * document under several lights can be gathered. The loaders share m_vecImages and m_bImageLoaded,
 * which the image operations and recognition steps test before they work. GetRequiredImageType
 * then compares the lights held with those wanted, using the region types kept by
 * SetCurrentRegionType.
 */
#include "controller/Process.h"

#include <algorithm>
#include <cstring>

using namespace idcard;

namespace {

// Smallest accepted width and height of a decoded picture: 20 passes, 19 on either side is
// refused.
constexpr int kMinImageSide = 20;

// A fresh image record holding the pixel block of the previous request's first image, which is left without
// pixels: a photo decoded into the record reuses the block when the size allows, instead of freeing it and
// touching every page of a new one (most of a load's time otherwise). Everything else of the record starts afresh.
std::vector<CRawImagePlus> TakeFirstImage(std::vector<CRawImagePlus>& images)
{
    std::vector<CRawImagePlus> fresh(1);
    if (!images.empty()) {
        CRawImage& previous = images.front().srcImage;
        // The row table goes together with the pixels it belongs to, so the old record keeps no
        // rows for a block it has given away.
        previous.m_lpLine.clear();
        fresh.front().srcImage.m_lpBits.swap(previous.m_lpBits);
    }
    return fresh;
}

} // namespace

// Global units stay listed and lose only their temporary data; template units are cleaned and then
// dropped from the list, so they have to be loaded again.
void CProcess::RemoveTemporaryUnitData()
{
    for (auto& unit : m_vecGlobalProcessImage) {
        if (unit.m_pProcess)
            unit.m_pProcess->RemoveTemporaryData();
    }
    for (auto& unit : m_vecTemplateProcessImage) {
        if (unit.m_pProcess)
            unit.m_pProcess->RemoveTemporaryData();
    }
    m_vecTemplateProcessImage.clear();
}

// Adds a region type once. -1 empties the list, 65535 adds 0, 1 and 4, and type 1 brings 0, 2 and
// 3 along, so 65535 on an empty list gives 0, 1, 2, 3, 4. Types 2 and 3 cannot be asked for
// directly.
int CProcess::SetCurrentRegionType(int type)
{
    // Skips the validity test, which is how 2 and 3 get in.
    auto add = [this](int t) {
        if (std::find(m_vecRegionType.begin(), m_vecRegionType.end(), t) == m_vecRegionType.end())
            m_vecRegionType.push_back(t);
    };
    if (type == -1) {
        m_vecRegionType.clear();
        return kOk;
    }
    if (type == 65535) {
        SetCurrentRegionType(0);
        SetCurrentRegionType(1);
        SetCurrentRegionType(4);
        return kOk;
    }
    if (type != 0 && type != 1 && type != 4)
        return kRegionTypeInvalid;
    if (std::find(m_vecRegionType.begin(), m_vecRegionType.end(), type) != m_vecRegionType.end())
        return kOk;
    m_vecRegionType.push_back(type);
    if (type == 1) {
        add(0);
        add(2);
        add(3);
    }
    return kOk;
}

// Starts a new request. Host settings such as the rotate type, the confirmed region and the
// auto-process choice are not touched here and carry over to the next picture.
int CProcess::ResetImageData()
{
    m_vecImages.clear();
    m_bImageLoaded = false;
    RemoveTemporaryUnitData();
    m_nClassifiedMainId = -1;
    m_nClassifiedSubId = -1;
    // With the id at -1, GetRequiredImageType answers 0 to query 2 until a template is chosen.
    m_CurrentTemplate.nMainDocumentID = -1;
    m_CurrentTemplate.nSubID = -1;
    m_CurrentTemplate.vecRegion.clear();
    // The last document's results go with its images: no field text or recognition image of it is read back as
    // the next document's.
    m_CurrentTemplate.vecOutPutResult.clear();
    m_MRZResultTemplate.vecOutPutResult.clear();
    m_vecRecogImages.clear();
    m_vecRegionType.clear();
    m_HeadImage.Unload();
    m_bInheritedAnchorsReady = false;
    m_nInheritedAnchorMainId = -1;
    m_vecInheritedAnchor.clear();
    // RemoveTemporaryUnitData has emptied the template unit list, so the flag and id that vouch
    // for it must fall too.
    m_bTemplateUnitsLoaded = false;
    m_nTemplateUnitsMainId = -1;
    // Dropping the flag is enough to stop ConvertHeldFrame; the frame's bytes stay allocated until
    // the next frame is assigned over them.
    m_bFrameHeld = false;
    m_bServiceHoldsFrame = false;
    m_bFrameProcessed = false;
    m_bAutoProcessedFrame = false;
    m_bClassified = false;
    m_bRejectDisabledOnce = false;
    m_nOrientation = 0;
    // The list was emptied above, so the new request starts with all five region types.
    return SetCurrentRegionType(65535);
}

// Same reset, but with no region type selected: query 2 of GetRequiredImageType then counts no
// region until types are added again.
int CProcess::ResetImageData2PassportDevice()
{
    ResetImageData();
    SetCurrentRegionType(-1);
    return kOk;
}

// Takes the pixels out of the caller's image, which must not be used for them afterwards. The list
// holds exactly one record on return, even for an empty image, and LoadBufferImageEx relies on
// that when it reads front().
void CProcess::ReplaceImages(CRawImage& image, int lightType)
{
    CRawImagePlus record;
    record.lightType = static_cast<LIGHTTYPE>(lightType);
    // Moved before the list is cleared, so an image that lives in that list would survive too.
    record.srcImage = std::move(image);
    m_vecImages.clear();
    m_vecImages.push_back(std::move(record));
    m_bImageLoaded = true;
}

int CProcess::LoadImageToMemory(const wchar_t* path, int lightType)
{
    if (!m_bInitialised)
        return kLoadNotInitialised;
    // Has to come before the reset, which destroys the records and with them the block to be
    // reused.
    std::vector<CRawImagePlus> images = TakeFirstImage(m_vecImages);
    ResetImageData();
    if (path == nullptr || path[0] == 0)
        return kLoadDecodeFailed;
    // Light type 2 is stored as 0 by this loader; LoadByteStream keeps the value it is given.
    int light = lightType == 2 ? 0 : lightType;
    CRawImagePlus& record = images.front();
    // Decoding goes into the local record, swapped in only after the size test. A failure
    // therefore leaves the engine with no image, not with a half-loaded one.
    if (record.srcImage.Load(path) != 0)
        return kLoadDecodeFailed;
    if (record.srcImage.m_nWidth < kMinImageSide || record.srcImage.m_nHeight < kMinImageSide)
        return kLoadTooSmall;
    record.lightType = static_cast<LIGHTTYPE>(light);
    record.srcImage.m_nLightType = light;
    m_vecImages.swap(images);
    m_bImageLoaded = true;
    return kOk;
}

// Looks at the first two bytes only: BM answers 1 for a bitmap, FF D8 answers 0 for a JPEG, and -1
// stands for everything else, including the TIFF marks MM and II.
int CProcess::GetImageFileType(const unsigned char* data, int length)
{
    if (data == nullptr || length < 2)
        return -1;
    if (data[0] == 'B' && data[1] == 'M')
        return 1;
    if ((data[0] == 'M' && data[1] == 'M') || (data[0] == 'I' && data[1] == 'I'))
        return -1;
    return data[0] == 0xFF && data[1] == 0xD8 ? 0 : -1;
}

int CProcess::LoadByteStream(const unsigned char* data, int length, int lightType)
{
    // The old images go before any test, so each refusal below leaves the engine without a
    // picture.
    std::vector<CRawImagePlus> images = TakeFirstImage(m_vecImages);
    ResetImageData();
    if (!m_bInitialised)
        return kLoadNotInitialised;
    int type = GetImageFileType(data, length);
    if (type == -1)
        return kLoadUnknownFormat;
    CRawImagePlus& record = images.front();
    if (record.srcImage.Load(data, length, type) != 0)
        return kLoadDecodeFailed;
    if (record.srcImage.m_nWidth < kMinImageSide || record.srcImage.m_nHeight < kMinImageSide)
        return kLoadTooSmall;
    record.lightType = static_cast<LIGHTTYPE>(lightType);
    m_vecImages.swap(images);
    m_bImageLoaded = true;
    return kOk;
}

// Appends without a reset, so the images already held stay, also when this one is refused. A
// negative dataLength means the length is unknown and is not tested.
int CProcess::LoadImageData(const unsigned char* pixels, int width, int height, int bitCount, int lightType,
                            int xResolution, int yResolution, int flag, int64_t dataLength)
{
    if (!m_bInitialised)
        return kLoadNotInitialised;
    if (pixels == nullptr || width <= 0 || height <= 0)
        return kLoadDecodeFailed;
    // Rows padded to 4 bytes, as the image model holds them; the length is tested before the image is made.
    int64_t lineLength = (static_cast<int64_t>(width) * bitCount + 31) / 32 * 4;
    // At 101 pixels of 24 bits a row has 303 bytes of pixels but takes 304, and the buffer must
    // hold the padding as well.
    if (dataLength >= 0 && dataLength < lineLength * height)
        return kLoadDecodeFailed;
    CRawImagePlus record;
    if (record.srcImage.Init(width, height, bitCount, xResolution) != 1)
        return kLoadDecodeFailed;
    size_t bytes = static_cast<size_t>(record.srcImage.m_nLineLength) * static_cast<size_t>(height);
    // One copy for the whole block works only because the source rows carry the same padding;
    // tightly packed rows need FillFromRows.
    std::memcpy(record.srcImage.Bits(), pixels, bytes);
    record.lightType = static_cast<LIGHTTYPE>(lightType);
    record.srcImage.m_nLightType = lightType;
    // These record fields, not those of the picture, are the resolution RunAutoProcessUnits passes
    // to its steps.
    record.nResolutionX = xResolution;
    record.nResolutionY = yResolution;
    record.nLoadFlag = flag;
    m_vecImages.push_back(std::move(record));
    m_bImageLoaded = true;
    return kOk;
}

// Decodes into a local image and hands its block to LoadImageData, so the file is added to the
// images held instead of replacing them.
int CProcess::LoadImagePath(const wchar_t* path, int lightType)
{
    if (!m_bInitialised)
        return kLoadNotInitialised;
    CRawImage image;
    if (path == nullptr || image.Load(path) != 0)
        return kLoadDecodeFailed;
    return LoadImageData(image.Bits(), image.m_nWidth, image.m_nHeight, image.m_nBitCount, lightType,
                         image.m_nResolutionX, image.m_nResolutionY, 1, static_cast<int64_t>(image.BlockSize()));
}

// Reads rows packed without padding and copies them one by one into the padded rows of the image:
// at 101 pixels of 24 bits, 303 bytes each into 304. For an NV21 frame LoadBufferImageEx passes 8
// bits, which takes just the brightness plane at its start. A negative dataLength skips the length
// test, and the caller must then vouch for the buffer.
bool CProcess::FillFromRows(CRawImage& image, const unsigned char* data, int width, int height, int bitCount,
                            int64_t dataLength)
{
    if (data == nullptr || width <= 0 || height <= 0)
        return false;
    // The length is tested before the image is made, so that a size far beyond the data allocates nothing.
    int64_t rowBytes = static_cast<int64_t>(bitCount) * width / 8;
    int64_t needed = rowBytes * height;
    if (dataLength >= 0 && dataLength < needed)
        return false;
    if (image.Init(width, height, bitCount, CDib::kDefaultResolution) != 1)
        return false;
    for (int y = 0; y < height; ++y)
        std::memcpy(image.Row(y), data + rowBytes * y, static_cast<size_t>(rowBytes));
    return true;
}

int CProcess::LoadBufferImageMRZIOS(const unsigned char* data, int width, int height, int bitCount, int64_t dataLength)
{
    if (!m_bInitialised)
        return kFrameNotInitialised;
    // The reset precedes the row test, so refused rows leave no earlier picture behind.
    ResetImageData();
    CRawImage image;
    // Rows that cannot be read (no buffer, no size, too few bytes) are refused rather than loaded as nothing.
    if (!FillFromRows(image, data, width, height, bitCount, dataLength))
        return kFrameRowsUnreadable;
    ReplaceImages(image, 0);
    return kOk;
}

// Answers a sum of light type values still lacking. 0 means nothing is lacking, but also an
// unknown query or, for query 2, no template.
int CProcess::GetRequiredImageType(int query) const
{
    switch (query) {
    case 1: {
        // Infrared counts 2 and ultraviolet 4: with neither held the answer is 6, with one
        // infrared image 4, with one of each 0.
        int missing = 6;
        for (const auto& image : m_vecImages) {
            if (image.lightType == LIGHT_INFRARED)
                missing -= 2;
            else if (image.lightType == LIGHT_ULTRAVIOLET)
                missing -= 4;
        }
        return missing;
    }
    case 3: {
        int missing = 1;
        for (const auto& image : m_vecImages) {
            if (image.lightType == LIGHT_WHITE)
                missing -= 1;
        }
        return missing;
    }
    case 2: {
        if (m_CurrentTemplate.nMainDocumentID <= 0)
            return 0;
        std::vector<int> counted;
        int sum = 0;
        for (const auto& region : m_CurrentTemplate.vecRegion) {
            // A region counts only if its type is selected and it names a light; of several lights
            // only the first is looked at.
            if (std::find(m_vecRegionType.begin(), m_vecRegionType.end(), region.nRegionType) ==
                    m_vecRegionType.end() ||
                region.vecImageLightType.empty())
                continue;
            int light = static_cast<int>(region.vecImageLightType.front());
            bool held = std::any_of(m_vecImages.begin(), m_vecImages.end(),
                                    [light](const CRawImagePlus& image) { return image.lightType == light; });
            // Each lacking light is added once however many regions want it: regions wanting 2, 2
            // and 4, with neither held, give 6 and not 8.
            if (held || std::find(counted.begin(), counted.end(), light) != counted.end())
                continue;
            counted.push_back(light);
            sum += light;
        }
        return sum;
    }
    default:
        return 0;
    }
}
