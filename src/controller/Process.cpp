#include "controller/Process.h"

#include "controller/CommanfuncIDCard.h"
#include "controller/OcrEngine.h"
#include "ipservice/ImageProcess.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

CProcess MainProcess;

namespace {

const wchar_t kVersionText[] = L"DIVIDE DIZ 6.7.5.5";
constexpr int kMinImageSide = 20;
constexpr int kNameCopyLimit = 255;
// Size of a card rectified from the four frame corners when the selected template names no other.
constexpr int kRectifiedCardWidth = 896;
constexpr int kRectifiedCardHeight = 569;

// Main id of a template path: the number between its last "/" and its last ".".
int StemMainId(const CStdStringW& path)
{
    size_t slash = path.rfind(L'/');
    size_t start = slash == std::wstring::npos ? 0 : slash + 1;
    size_t dot = path.rfind(L'.');
    size_t end = dot == std::wstring::npos || dot < start ? path.size() : dot;
    return CCommanfuncIDCard::Wtoi(path.substr(start, end - start).c_str());
}

// Copies at most limit characters of text, without terminator.
void CopyName(wchar_t* out, int capacity, const CStdStringW& text)
{
    if (out == nullptr || capacity <= 0)
        return;
    size_t n = std::min({text.size(), static_cast<size_t>(kNameCopyLimit), static_cast<size_t>(capacity)});
    std::wmemcpy(out, text.c_str(), n);
}

bool IsLightClassifierType(int engineType)
{
    return engineType == 1 || engineType == 2 || engineType == 7 || engineType == 8;
}

} // namespace

CProcess::CProcess()
{
    m_CurrentTemplate.nMainDocumentID = -1;
    m_CurrentTemplate.nSubID = -1;
}

// At library unload the other process-wide objects (character engine registry, image-analysis service) may already
// be destroyed, in an order the loader chooses; each releases its own state in its destructor, so only this
// object's members are released here.
CProcess::~CProcess()
{
    ReleaseEngineState(false);
}

// ---- start-up and shutdown

int CProcess::InitIDCard(const wchar_t* userText, int engineType, const wchar_t* engineDir)
{
    FreeIDCard();
    return InitIDCardEx(userText, engineType, engineDir);
}

int CProcess::GetRealDirectory(const wchar_t* path, CStdStringW& out)
{
    if (path != nullptr && path[0] != 0) {
        out = path;
        wchar_t last = out.back();
        if (last != L'\\' && last != L'/')
            out += L"/";
        return 0;
    }
    // The working directory is read whole, however long it is.
    std::string buffer(260, '\0');
    while (getcwd(&buffer[0], buffer.size()) == nullptr) {
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return 1;
        buffer.assign(buffer.size() * 2, '\0');
    }
    buffer.resize(std::strlen(buffer.c_str()));
    out = CCommanfuncIDCard::s2ws(buffer);
    out += L"/";
    return 0;
}

int CProcess::InitIDCardEx(const wchar_t*, int engineType, const wchar_t* engineDir)
{
    GetRealDirectory(engineDir, m_strEngineDir);
    IPSetQuelbyDirectory(m_strEngineDir.c_str());

    libIDCardQuelby::CDeviceInfo info;
    m_pDevice = std::make_unique<libIDCardQuelby::CDeviceNull>(info);
    m_nDeviceErrorCode = m_pDevice->DeviceInit(m_strEngineDir.c_str());

    int code = LoadClassifierTemplateEx(engineType);
    if (code != 0)
        return code;
    code = LoadRecogTemplate(engineType);
    if (code != 0)
        return code;
    m_bInitialised = true;
    m_nEngineType = engineType;
    return 0;
}

int CProcess::LoadClassifierTemplateEx(int engineType)
{
    if (IsLightClassifierType(engineType)) {
        if (m_GeneralClassifier.Init(m_strEngineDir.c_str(), L"ZEVClassifier.xml", engineType) != 0)
            return 3;
        if (m_MRZClassifier.Init(m_strEngineDir.c_str(), L"ZEVClassifierMRZ.xml", engineType) != 0)
            return 3;
        return 0;
    }
    // Types 3 and 4 read the document-class classifier library's configuration; every other type has no
    // classifier.
    if (engineType == 3 || engineType == 4)
        return m_IDCardClassifier.InitIDCardClassifierEx(CStdStringW(m_strEngineDir + L"IDCLASSIFIERANDROID.xml"),
                                                         nullptr, 0) == 0
                   ? 0
                   : 3;
    return 3;
}

int CProcess::LoadRecogTemplate(int engineType)
{
    const wchar_t* listFile = nullptr;
    switch (engineType) {
    case 1:
    case 2:
        listFile = L"IDCARDS.xml";
        break;
    case 3:
    case 4:
    case 5:
    case 6:
        listFile = L"IDCARDMS.xml";
        break;
    case 7:
    case 8:
        listFile = L"IDCARDV.xml";
        break;
    default:
        return 4;
    }
    if (engineType == 4 || engineType == 6)
        m_nLanguage = 1;

    CIDCardTemplate reader;
    reader.SetCurrentPath(m_strEngineDir);
    m_vecTemplatePath.clear();
    if (reader.ReadTemplateList(CStdStringW(m_strEngineDir + listFile), m_vecGlobalProcessImage, m_vecTemplatePath) !=
        0)
        return 4;

    if (IsLightClassifierType(engineType)) {
        m_vecCardInfo.clear();
        if (reader.ReadCardInfo(CStdStringW(m_strEngineDir + L"CARDINFO.xml"), m_vecCardInfo) != 0)
            return 4;
        m_vecRegionInfo.clear();
        if (reader.ReadRegionInfo(CStdStringW(m_strEngineDir + L"COUNTRY_REGION_INFO.xml"), m_vecRegionInfo) != 0)
            return 4;
        for (const wchar_t* name : {L"IDCMRZ2.xml", L"IDCMRZ3.xml", L"Judge2_31.xml"}) {
            if (AddSingleTemplate(CStdStringW(m_strEngineDir + name)) != 0)
                return 4;
        }
    }
    return 0;
}

void CProcess::FreeClassifier(int)
{
    // Both light classifiers are released whatever the type: a start-up that failed after loading the first one
    // did not record its type.
    m_GeneralClassifier.Free();
    m_MRZClassifier.Free();
    m_IDCardClassifier.FreeIDCardClassifierEx();
}

void CProcess::FreeIDCard()
{
    FreeIDCardEx();
}

void CProcess::FreeIDCardEx()
{
    ReleaseEngineState(true);
}

void CProcess::ReleaseEngineState(bool services)
{
    if (m_pDevice) {
        m_pDevice->DeviceFree();
        m_pDevice.reset();
    }
    FreeClassifier(m_nEngineType);
    m_vecTemplates.clear();
    m_vecImages.clear();
    m_vecGlobalProcessImage.clear();
    m_vecTemplateProcessImage.clear();
    m_vecCardInfo.clear();
    m_vecIDs.clear();
    if (services)
        COcrEngine().FreeQuelbyAll();
    m_vecFrame.clear();
    m_vecFrame.shrink_to_fit();
    m_bInitialised = false;
    m_nAutoProcessMode = -1;
    m_nAutoProcessMainId = 0;
    if (services)
        IPResetInit();
    m_PostProcess.FreeDicData();
}

int CProcess::ResetInit()
{
    return IPResetInit();
}

int CProcess::GetVersionInfo(wchar_t* buf, int len)
{
    if (buf == nullptr || len <= 0)
        return 1;
    std::wmemset(buf, 0, static_cast<size_t>(len));
    size_t n = std::min(std::wcslen(kVersionText), static_cast<size_t>(len));
    std::wmemcpy(buf, kVersionText, n);
    return 1;
}

int CProcess::SetLanguage(int language)
{
    m_nLanguage = language;
    return 0;
}

// ---- document requests

int CProcess::CheckTemplateExist(int mainId)
{
    for (const auto& set : m_vecTemplates) {
        if (!set.empty() && set.front().nMainDocumentID == mainId)
            return 0;
    }
    for (const auto& path : m_vecTemplatePath) {
        if (StemMainId(path) == mainId) {
            m_strCurrentTemplatePath = path;
            return 1;
        }
    }
    return -1;
}

int CProcess::ReadTemplate(const wchar_t* path)
{
    if (path == nullptr)
        return 1;
    CIDCardTemplate reader;
    reader.SetCurrentPath(m_strEngineDir);
    std::vector<CProcessImage> scratch;
    int result = reader.ReadIDCardTemplate(CStdStringW(path), m_vecTemplates, scratch);
    return result != 0 || m_vecTemplates.empty() ? 1 : 0;
}

int CProcess::AddSingleTemplate(CStdStringW path)
{
    return ReadTemplate(path.c_str()) == 0 ? 0 : 4;
}

int CProcess::ReLoadTemplate(const wchar_t* path)
{
    m_vecTemplates.clear();
    return ReadTemplate(path);
}

int CProcess::GetMinorPath(const wchar_t* listPath)
{
    m_vecMinorPath.clear();
    if (listPath != nullptr) {
        CIDCardTemplate reader;
        reader.SetCurrentPath(m_strEngineDir);
        reader.StoreMinorTemplatePath(CStdStringW(listPath), m_vecMinorPath);
    }
    return m_vecMinorPath.empty() ? 1 : 0;
}

int CProcess::SetIDCardID(int mainId, const int* subIds, int count)
{
    m_vecIDs.clear();
    CID id(mainId, subIds, count);
    if (mainId == 0)
        return 0;
    int code = CheckTemplateExist(mainId);
    if (code == -1)
        return -1;
    if (code == 1)
        code = AddSingleTemplate(m_strCurrentTemplatePath);
    if (code == 0)
        m_vecIDs.push_back(id);
    if (mainId == 31) {
        const int anySub = 0;
        AddIDCardID(2, &anySub, 1);
        return 0;
    }
    return code;
}

int CProcess::AddIDCardID(int mainId, const int* subIds, int count)
{
    if (mainId == 0)
        return 0;
    for (const auto& id : m_vecIDs) {
        if (id.GetMainID() == mainId)
            return 0;
    }
    int code = CheckTemplateExist(mainId);
    if (code == -1)
        return -1;
    if (code == 1)
        code = AddSingleTemplate(m_strCurrentTemplatePath);
    if (code == 0)
        m_vecIDs.emplace_back(mainId, subIds, count);
    return code;
}

namespace {

// Main id of the lowest set bit of a request mask: bits 0 to 15 stand for 1 to 16, bits 16 to 31 for 1000 to
// 1015; 0 for an empty mask.
int MainIdOfMask(int mask)
{
    uint32_t bits = static_cast<uint32_t>(mask);
    for (int i = 0; i < 32; ++i) {
        if (bits & (1u << i))
            return i <= 15 ? i + 1 : i + 984;
    }
    return 0;
}

} // namespace

int CProcess::SetRecogID(int mask, const int* subIds, int count)
{
    m_vecIDs.clear();
    return AddRecogID(mask, subIds, count);
}

int CProcess::AddRecogID(int mask, const int* subIds, int count)
{
    int mainId = MainIdOfMask(mask);
    if (mainId != 0)
        m_vecIDs.emplace_back(mainId, subIds, count);
    return 0;
}

int CProcess::SetIDCardRecogID(const int* mainIds, int count)
{
    m_vecIDs.clear();
    if (count <= 0)
        return 0;
    if (mainIds == nullptr)
        return -1;
    const int anySub = 0;
    int code = SetIDCardID(mainIds[0], &anySub, 1);
    if (code != 0)
        return code;
    for (int i = 1; i < count; ++i) {
        code = AddIDCardID(mainIds[i], &anySub, 1);
        if (code != 0)
            return code;
    }
    return 0;
}

void CProcess::ResetIDCardID()
{
    m_vecIDs.clear();
}

int CProcess::isNeedClassification(const std::vector<CID>& requests, bool& haveTemplate, CIDCardTemplate& out)
{
    if (requests.size() != 1) {
        haveTemplate = false;
        if (m_bClassified && (m_nClassifiedMainId == 2 || m_nClassifiedMainId == 3))
            return m_nClassifiedSubId == 1 ? 0 : 1;
        return 1;
    }
    const CID& id = requests.front();
    int mainId = id.GetMainID();
    if (id.GetCount() != 1 || mainId <= 0 || id.GetSubID(0) < 0)
        return -1;
    int subId = id.GetSubID(0);
    if (m_bClassified && subId != 0 && out.nMainDocumentID == mainId && out.nSubID == subId) {
        haveTemplate = true;
        return 0;
    }
    const std::vector<CIDCardTemplate>* set = nullptr;
    for (const auto& s : m_vecTemplates) {
        if (!s.empty() && s.front().nMainDocumentID == mainId) {
            set = &s;
            break;
        }
    }
    if (set == nullptr)
        return -1;
    if (subId == 0) {
        out = set->front();
        haveTemplate = true;
        return set->size() > 1 ? 1 : 0;
    }
    if (set->size() == 1) {
        out = set->front();
        haveTemplate = true;
        return 0;
    }
    for (const auto& t : *set) {
        if (t.nSubID == subId) {
            out = t;
            haveTemplate = true;
            return 0;
        }
    }
    return -1;
}

int CProcess::findTemplate(int& mainId, int& subId, CIDCardTemplate& out)
{
    for (const auto& set : m_vecTemplates) {
        if (set.empty() || set.front().nMainDocumentID != mainId)
            continue;
        if (subId == 0) {
            out = set.front();
            subId = set.front().nSubID;
            return 1;
        }
        for (const auto& t : set) {
            if (t.nSubID == subId) {
                out = t;
                return 1;
            }
        }
        return 0;
    }
    return 0;
}

int CProcess::GetCardInfo(int index, wchar_t* name, int nameCapacity, wchar_t* regionName, int regionCapacity,
                          int& mainId, int& regionCode, bool& autoClass, int& sizeType)
{
    int count = static_cast<int>(m_vecTemplatePath.size());
    if (index < 0 || index >= count)
        return count;
    int id = StemMainId(m_vecTemplatePath[static_cast<size_t>(index)]);
    const CCardDescripInfo* card = nullptr;
    for (const auto& c : m_vecCardInfo) {
        if (c.mainId == id) {
            card = &c;
            break;
        }
    }
    if (card == nullptr)
        return -1;
    mainId = card->mainId;
    regionCode = card->regionCode;
    autoClass = card->autoClass;
    sizeType = card->sizeType;
    CopyName(name, nameCapacity, m_nLanguage == 1 ? card->engName : card->chnName);
    for (const auto& r : m_vecRegionInfo) {
        if (r.code == regionCode) {
            CopyName(regionName, regionCapacity, m_nLanguage == 1 ? r.engName : r.chnName);
            return 0;
        }
    }
    return -1;
}

// ---- image input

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

int CProcess::SetCurrentRegionType(int type)
{
    auto add = [this](int t) {
        if (std::find(m_vecRegionType.begin(), m_vecRegionType.end(), t) == m_vecRegionType.end())
            m_vecRegionType.push_back(t);
    };
    if (type == -1) {
        m_vecRegionType.clear();
        return 0;
    }
    if (type == 65535) {
        SetCurrentRegionType(0);
        SetCurrentRegionType(1);
        SetCurrentRegionType(4);
        return 0;
    }
    if (type != 0 && type != 1 && type != 4)
        return -101;
    if (std::find(m_vecRegionType.begin(), m_vecRegionType.end(), type) != m_vecRegionType.end())
        return 0;
    m_vecRegionType.push_back(type);
    if (type == 1) {
        add(0);
        add(2);
        add(3);
    }
    return 0;
}

int CProcess::ResetImageData()
{
    m_vecImages.clear();
    m_bImageLoaded = false;
    RemoveTemporaryUnitData();
    m_nClassifiedMainId = -1;
    m_nClassifiedSubId = -1;
    m_CurrentTemplate.nMainDocumentID = -1;
    m_CurrentTemplate.nSubID = -1;
    m_CurrentTemplate.vecRegion.clear();
    m_vecRegionType.clear();
    m_HeadImage.Unload();
    m_bInheritedAnchorsReady = false;
    m_nInheritedAnchorMainId = -1;
    m_vecInheritedAnchor.clear();
    m_bTemplateUnitsLoaded = false;
    m_nTemplateUnitsMainId = -1;
    m_bFrameHeld = false;
    m_bServiceHoldsFrame = false;
    m_bFrameProcessed = false;
    m_bAutoProcessedFrame = false;
    m_bClassified = false;
    m_bRejectDisabledOnce = false;
    m_nOrientation = 0;
    return SetCurrentRegionType(65535);
}

int CProcess::ResetImageData2PassportDevice()
{
    ResetImageData();
    SetCurrentRegionType(-1);
    return 0;
}

void CProcess::ReplaceImages(CRawImage& image, int lightType)
{
    CRawImagePlus record;
    record.lightType = static_cast<LIGHTTYPE>(lightType);
    record.srcImage = std::move(image);
    m_vecImages.clear();
    m_vecImages.push_back(std::move(record));
    m_bImageLoaded = true;
}

int CProcess::LoadImageToMemory(const wchar_t* path, int lightType)
{
    if (!m_bInitialised)
        return 1;
    ResetImageData();
    if (path == nullptr || path[0] == 0)
        return 3;
    int light = lightType == 2 ? 0 : lightType;
    CRawImagePlus record;
    if (record.srcImage.Load(path) != 0)
        return 3;
    if (record.srcImage.m_nWidth < kMinImageSide || record.srcImage.m_nHeight < kMinImageSide)
        return 5;
    record.lightType = static_cast<LIGHTTYPE>(light);
    record.srcImage.m_nLightType = light;
    m_vecImages.push_back(std::move(record));
    m_bImageLoaded = true;
    return 0;
}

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
    ResetImageData();
    if (!m_bInitialised)
        return 1;
    int type = GetImageFileType(data, length);
    if (type == -1)
        return 6;
    CRawImagePlus record;
    if (record.srcImage.Load(data, length, type) != 0)
        return 3;
    if (record.srcImage.m_nWidth < kMinImageSide || record.srcImage.m_nHeight < kMinImageSide)
        return 5;
    record.lightType = static_cast<LIGHTTYPE>(lightType);
    m_vecImages.push_back(std::move(record));
    m_bImageLoaded = true;
    return 0;
}

int CProcess::LoadImageData(const unsigned char* pixels, int width, int height, int bitCount, int lightType,
                            int xResolution, int yResolution, int flag, int64_t dataLength)
{
    if (!m_bInitialised)
        return 1;
    if (pixels == nullptr || width <= 0 || height <= 0)
        return 3;
    // Rows padded to 4 bytes, as the image model holds them; the length is tested before the image is made.
    int64_t lineLength = (static_cast<int64_t>(width) * bitCount + 31) / 32 * 4;
    if (dataLength >= 0 && dataLength < lineLength * height)
        return 3;
    CRawImagePlus record;
    if (record.srcImage.Init(width, height, bitCount, xResolution) != 1)
        return 3;
    size_t bytes = static_cast<size_t>(record.srcImage.m_nLineLength) * static_cast<size_t>(height);
    std::memcpy(record.srcImage.Bits(), pixels, bytes);
    record.lightType = static_cast<LIGHTTYPE>(lightType);
    record.srcImage.m_nLightType = lightType;
    record.nResolutionX = xResolution;
    record.nResolutionY = yResolution;
    record.nLoadFlag = flag;
    m_vecImages.push_back(std::move(record));
    m_bImageLoaded = true;
    return 0;
}

int CProcess::LoadImagePath(const wchar_t* path, int lightType)
{
    if (!m_bInitialised)
        return 1;
    CRawImage image;
    if (path == nullptr || image.Load(path) != 0)
        return 3;
    return LoadImageData(image.Bits(), image.m_nWidth, image.m_nHeight, image.m_nBitCount, lightType,
                         image.m_nResolutionX, image.m_nResolutionY, 1, static_cast<int64_t>(image.BlockSize()));
}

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
    if (image.Init(width, height, bitCount, 300) != 1)
        return false;
    for (int y = 0; y < height; ++y)
        std::memcpy(image.Row(y), data + rowBytes * y, static_cast<size_t>(rowBytes));
    return true;
}

int64_t CProcess::NV21FrameBytes(int width, int height)
{
    if (width < 1 || height < 1)
        return 0;
    int64_t w = width;
    int64_t lastPair = w * height + w * ((height - 1) / 2) + ((w - 1) & ~int64_t{1});
    return lastPair + 2;
}

namespace {

// The colour of frame pixel (x, y) of an NV21 frame, stored blue, green, red at out.
void NV21PixelToBGR(const unsigned char* frame, int64_t width, int64_t height, int64_t x, int64_t y, unsigned char* out)
{
    int64_t chroma = width * height + width * (y / 2) + (x & ~int64_t{1});
    unsigned char r, g, b;
    CProcess::ConvertYUVtoRGB(frame[y * width + x], frame[chroma + 1] - 128, frame[chroma] - 128, r, g, b);
    out[0] = b;
    out[1] = g;
    out[2] = r;
}

} // namespace

int CProcess::LoadBufferImage(const unsigned char* data, int width, int height, int bitCount, int kind,
                              int64_t dataLength)
{
    if (!m_bInitialised)
        return -1;
    ResetImageData();
    CRawImage image;
    if (kind == 0) {
        tagRECT region = m_rcConfirm;
        if (region.right - region.left < 1 || region.bottom - region.top < 1)
            return -2;
        // The region is cut from the frame the host passed, whose size may differ from the one confirmed: only
        // the part inside this frame is read, and a frame whose bytes fall short is not read at all.
        int64_t frameBytes = NV21FrameBytes(width, height);
        if (data == nullptr || frameBytes == 0 || (dataLength >= 0 && dataLength < frameBytes) ||
            !ClipToImage(region, width, height))
            return -2;
        int w = region.right - region.left;
        int h = region.bottom - region.top;
        if (bitCount == 24 && image.Init(w, h, 24, 300) == 1) {
            for (int y = 0; y < h; ++y) {
                unsigned char* row = image.Row(y);
                for (int x = 0; x < w; ++x)
                    NV21PixelToBGR(data, width, height, region.left + x, region.top + y, row + 3 * x);
            }
        } else if (bitCount == 8 && image.Init(w, h, 8, 300) == 1) {
            for (int y = 0; y < h; ++y)
                std::memcpy(image.Row(y), data + static_cast<int64_t>(width) * (region.top + y) + region.left,
                            static_cast<size_t>(w));
        }
    } else if (kind == 1) {
        if (!FillFromRows(image, data, width, height, bitCount, dataLength))
            return -2;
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
    return 0;
}

int CProcess::LoadBufferImageEx(const unsigned char* data, int width, int height, int format, int kind,
                                int64_t dataLength)
{
    if (!m_bInitialised)
        return -1;
    ResetImageData();
    CRawImage image;
    if (kind == 0) {
        if (width < 1 || height < 1)
            return -2;
        // The whole frame is kept for the colour conversion, so a buffer shorter than the frame is refused
        // before anything is read from it.
        int64_t frameBytes = NV21FrameBytes(width, height);
        if (data == nullptr || (dataLength >= 0 && dataLength < frameBytes))
            return -3;
        if (!FillFromRows(image, data, width, height, 8, dataLength))
            return -3;
        m_bFrameHeld = true;
        m_vecFrame.assign(data, data + frameBytes);
        m_nFrameWidth = width;
        m_nFrameHeight = height;
        m_nFrameFormat = format;
        m_nFrameKind = 0;
    } else if (kind == 1) {
        if (width < 1 || height < 1)
            return -2;
        if (!FillFromRows(image, data, width, height, format, dataLength))
            return -3;
        m_nFrameKind = 1;
    }
    if (m_nRotateType >= 1 && m_nRotateType <= 3 && !image.IsEmpty())
        image.Rotate(nullptr, static_cast<unsigned long>(m_nRotateType), 0.0);
    ReplaceImages(image, 0);
    CRawImage& loaded = m_vecImages.front().srcImage;
    if (IPLoadImageData(loaded.Bits(), loaded.m_nWidth, loaded.m_nHeight, loaded.m_nBitCount) == 1) {
        m_bServiceHoldsFrame = true;
        return 0;
    }
    return -3;
}

int CProcess::LoadBufferImageMRZIOS(const unsigned char* data, int width, int height, int bitCount, int64_t dataLength)
{
    if (!m_bInitialised)
        return -1;
    ResetImageData();
    CRawImage image;
    // Rows that cannot be read (no buffer, no size, too few bytes) are refused rather than loaded as nothing.
    if (!FillFromRows(image, data, width, height, bitCount, dataLength))
        return -1;
    ReplaceImages(image, 0);
    return 0;
}

int CProcess::ConvertYUVtoRGB(int y, int u, int v, unsigned char& r, unsigned char& g, unsigned char& b)
{
    if (y == 0 || y == 255) {
        r = g = b = static_cast<unsigned char>(y);
        return 0;
    }
    auto clamp = [](int value) { return static_cast<unsigned char>(std::min(255, std::max(0, value))); };
    r = clamp((10000 * y + 14020 * v) / 10000);
    g = clamp((10000 * y - 3441 * u - 7141 * v) / 10000);
    b = clamp((10000 * y + 17720 * u) / 10000);
    return 0;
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
    if (image.Init(m_nFrameWidth, m_nFrameHeight, 24, 300) != 1)
        return false;
    for (int y = 0; y < m_nFrameHeight; ++y) {
        unsigned char* row = image.Row(y);
        for (int x = 0; x < m_nFrameWidth; ++x)
            NV21PixelToBGR(m_vecFrame.data(), m_nFrameWidth, m_nFrameHeight, x, y, row + 3 * x);
    }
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
                // Without a perspective unit of the selected template the card goes to the standard card size.
                const int* c = m_nFrameCorners;
                CRawImage rectified;
                if (source.PerspectiveTransform(&rectified, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7],
                                                kRectifiedCardWidth, kRectifiedCardHeight) == 1)
                    source = rectified;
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

int CProcess::GetRequiredImageType(int query) const
{
    switch (query) {
    case 1: {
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
            if (std::find(m_vecRegionType.begin(), m_vecRegionType.end(), region.nRegionType) ==
                    m_vecRegionType.end() ||
                region.vecImageLightType.empty())
                continue;
            int light = static_cast<int>(region.vecImageLightType.front());
            bool held = std::any_of(m_vecImages.begin(), m_vecImages.end(),
                                    [light](const CRawImagePlus& image) { return image.lightType == light; });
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

int CProcess::SetRotateType(int rotateType)
{
    m_nRotateType = rotateType;
    return 0;
}

// ---- used by the classifiers

// Until the recognition driver exists no classification template can be recognised.
int CProcess::RecogIDCardClass(int /*mainId*/, int /*subId*/)
{
    return 0;
}

int CProcess::GetOcrResult(int /*fieldIndex*/, std::vector<OCR_RESULT>& chars)
{
    chars.clear();
    return 0;
}
