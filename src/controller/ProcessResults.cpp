// Results, portrait and image saving: the field getters over the current template, the mapping of positions back
// to the loaded image, the portrait and the savers with their file names.
#include "controller/Process.h"

#include "image/DibReaderWriter.h"

#include <algorithm>
#include <cwctype>

using namespace idcard;

namespace {

constexpr int kJpeg = 0;
constexpr int kPng = 2;

// The last path separator's position, or npos.
size_t LastSeparator(const CStdStringW& path)
{
    return path.find_last_of(L"/\\");
}

// PNG for a name ending in ".png" (any case), JPEG for every other name.
int FormatFor(const CStdStringW& path)
{
    const size_t dot = path.rfind(L'.');
    const size_t slash = LastSeparator(path);
    // A dot before the last separator is part of a folder name, so "a.png/x" is written as JPEG.
    if (dot == CStdStringW::npos || (slash != CStdStringW::npos && dot < slash))
        return kJpeg;
    CStdStringW ext = path.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return ext == L".png" ? kPng : kJpeg;
}

// Writes image to path in the format its name asks for; true when the file was written.
bool Write(CRawImage& image, const CStdStringW& path)
{
    // An image without a writer counts as a failed write.
    CDibReaderWriter* writer = image.ReaderWriter();
    return writer != nullptr && writer->Save(&image, path.c_str(), static_cast<unsigned long>(FormatFor(path))) == 1;
}

} // namespace

// Keeps the pictures of one save apart by light: with several images, "out/a.jpg" becomes
// "out/aIR.jpg" for type 2 and "out/aUV.jpg" for type 4. A single image or another light type
// keeps the name as given.
CStdStringW CProcess::LightFileName(const wchar_t* path, int lightType, bool several)
{
    CStdStringW name = path != nullptr ? path : L"";
    if (!several || (lightType != 2 && lightType != 4))
        return name;
    const wchar_t* infix = lightType == 2 ? L"IR" : L"UV";
    const size_t slash = LastSeparator(name);
    const size_t start = slash == CStdStringW::npos ? 0 : slash + 1;
    const size_t dot = name.rfind(L'.');
    // Without an extension the infix goes to the end of the name; a dot in a folder name is not
    // taken for one.
    const size_t at = (dot == CStdStringW::npos || dot < start) ? name.size() : dot;
    name.insert(at, infix);
    return name;
}

// ---- field getters

int CProcess::GetRecogResult(int index, wchar_t* buf, int len)
{
    // len came by value, so the host does not see a change made to this copy; GetIDCardName passes
    // the caller's own len on instead.
    int length = len;
    return m_PostProcess.GetRecogResult(m_CurrentTemplate.vecOutPutResult, index, buf, length);
}

int CProcess::GetFieldName(int index, wchar_t* buf, int len)
{
    int length = len;
    return m_PostProcess.GetFieldName(m_CurrentTemplate.vecOutPutResult, index, m_nLanguage, buf, length);
}

int CProcess::GetFieldAttribute(int index)
{
    return m_PostProcess.GetFieldAttribute(m_CurrentTemplate.vecOutPutResult, index);
}

int CProcess::GetFieldConf(int index)
{
    return m_PostProcess.GetFieldConf(m_CurrentTemplate.vecOutPutResult, index);
}

int CProcess::GetRecogFieldPos(int index, int& left, int& top, int& right, int& bottom)
{
    int l = 0, t = 0, r = 0, b = 0;
    const int code = m_PostProcess.GetRecogFieldPos(m_CurrentTemplate.vecOutPutResult, index, l, t, r, b);
    // On failure the values go out as the post-processor left them, zero if it wrote nothing, and
    // are not mapped.
    if (code != kOk) {
        left = l;
        top = t;
        right = r;
        bottom = b;
        return code;
    }
    tagRECT out;
    // Field positions refer to the processed image, so they are taken back through the template's
    // processing units to the loaded image.
    InverseMappingRect(tagRECT{l, t, r, b}, out);
    left = out.left;
    top = out.top;
    right = out.right;
    bottom = out.bottom;
    return kOk;
}

// The units ran in list order, so a point goes back through them from the last to the first.
void CProcess::InverseMappingRect(tagRECT rect, tagRECT& out)
{
    // All four corners are mapped, since a tilt moves each of them differently and two would not
    // be enough to bound the field.
    tagPOINT corners[4] = {
        {rect.left, rect.top}, {rect.right, rect.top}, {rect.right, rect.bottom}, {rect.left, rect.bottom}};
    for (auto unit = m_vecTemplateProcessImage.rbegin(); unit != m_vecTemplateProcessImage.rend(); ++unit)
        for (tagPOINT& p : corners)
            unit->InverseMappingPoint(m_vecImages, p);
    // The result is an upright box around the mapped corners: left corners at x 10 and 14 give
    // left 10.
    out.left = std::min(corners[0].x, corners[3].x);
    out.right = std::max(corners[1].x, corners[2].x);
    out.top = std::min(corners[0].y, corners[1].y);
    out.bottom = std::max(corners[2].y, corners[3].y);
}

int CProcess::GetIDCardName(wchar_t* buf, int& len)
{
    return m_PostProcess.GetIDCardName(m_CurrentTemplate, m_nLanguage, buf, len);
}

// ---- portrait

int CProcess::GetHeadImagePos(int& left, int& top, int& right, int& bottom)
{
    // Without a portrait the four outputs keep the caller's values.
    if (m_HeadImage.IsEmpty())
        return kPortraitNone;
    tagRECT out;
    InverseMappingRect(m_rcHeadImage, out);
    left = out.left;
    top = out.top;
    right = out.right;
    bottom = out.bottom;
    return kPortraitPlaced;
}

// The four numbers work both ways: on entry they tell what the caller's buffer can take, on
// success they return the portrait's real measures. A refusal leaves them unchanged.
int CProcess::GetHeadImageData(unsigned char* buf, int& width, int& height, int& bitCount, int& lineLength)
{
    if (m_HeadImage.IsEmpty())
        return kPortraitMissing;
    const CRawImage& h = m_HeadImage;
    if (buf == nullptr || width < h.m_nWidth || height < h.m_nHeight || bitCount < h.m_nBitCount ||
        lineLength < h.m_nLineLength)
        return kPortraitBufferShort;
    // Rows are packed at the portrait's own line length, not the caller's: with 300 bytes per
    // line, row 2 starts at byte 600 even if the caller offered 400.
    for (int y = 0; y < h.m_nHeight; ++y)
        std::copy(h.Row(y), h.Row(y) + h.m_nLineLength, buf + static_cast<size_t>(y) * h.m_nLineLength);
    width = h.m_nWidth;
    height = h.m_nHeight;
    bitCount = h.m_nBitCount;
    lineLength = h.m_nLineLength;
    return kOk;
}

void CProcess::GetHeadImage(CRawImage& image)
{
    // With no portrait the caller's image is left as it was.
    if (!m_HeadImage.IsEmpty())
        image = m_HeadImage;
}

void CProcess::SetHeadImage(CRawImage& image)
{
    m_HeadImage = image;
}

// ---- savers

int CProcess::SaveImage(const wchar_t* path)
{
    // With neither a loaded image nor a held frame, the device does the saving; without a device
    // the answer is 0.
    if (!m_bImageLoaded && !m_bFrameHeld)
        return m_pDevice ? m_pDevice->SaveImage(path) : 0;
    if (m_vecImages.empty())
        return kSaveNoImage;
    // A held frame that has not been processed is converted first, because the write below reads
    // m_vecImages.
    if (m_bFrameHeld && !m_bFrameProcessed)
        NV21toRGBProcess();
    return WriteImages(m_vecImages, path, false, false);
}

int CProcess::SaveImage(int lightType, int depth, const wchar_t* path)
{
    // Depth 1, 2 or 3 selects 24, 8 or 1 bits per pixel; entry 0 only fills the place so that
    // depth can index directly.
    static constexpr int kBits[] = {0, 24, 8, 1};
    if (depth < 1 || depth > 3)
        return kSaveNoImage;
    // The first image matching light and depth is written and ends the search; the path is used as
    // given, without a light infix.
    for (CRawImagePlus& plus : m_vecImages)
        if (plus.lightType == lightType && plus.srcImage.m_nBitCount == kBits[depth] && !plus.srcImage.IsEmpty())
            return Write(plus.srcImage, path != nullptr ? path : L"") ? kOk : kSaveFailed;
    return kSaveNoImage;
}

int CProcess::SaveHeadImage(const wchar_t* path)
{
    if (m_nAutoProcessMode == 1 && m_nFrameFormat == 24 && m_bFrameHeld && m_bAutoProcessedFrame) {
        if (!m_bFrameProcessed)
            NV21toRGBProcess();
        // An existing portrait is cut again from the first processed image, at the template
        // regions of type 0. An empty portrait stays empty and is refused below.
        if (!m_HeadImage.IsEmpty() && !m_vecImages.empty())
            for (const CRegion& region : m_CurrentTemplate.vecRegion)
                if (region.nRegionType == 0)
                    m_vecImages[0].dstImage.Crop(&m_HeadImage, region.rect);
    }
    if (m_HeadImage.IsEmpty())
        return kSaveNoPortrait;
    // The reduction works on a copy, so the stored portrait keeps its full size for later calls.
    CRawImage out(m_HeadImage);
    const int ratio = GlobalRatio();
    if (ratio >= 2)
        out.ReduceImage(nullptr, ratio);
    return Write(out, path != nullptr ? path : L"") ? kOk : kSaveFailed;
}

int CProcess::SaveRecogImage(const wchar_t* path)
{
    return m_vecRecogImages.empty() ? kSaveNoImage : WriteImages(m_vecRecogImages, path, true, false);
}

int CProcess::SaveRecogGrayImage(const wchar_t* path)
{
    return m_vecRecogImages.empty() ? kSaveNoImage : WriteImages(m_vecRecogImages, path, true, true);
}

int CProcess::SaveGrayImage(const wchar_t* path)
{
    // Only a loaded image counts here; a held frame alone still sends the call to the device,
    // unlike in SaveImage(path).
    if (!m_bImageLoaded)
        return m_pDevice ? m_pDevice->SaveGrayImage(path) : 0;
    return m_vecImages.empty() ? kSaveNoImage : WriteImages(m_vecImages, path, false, true);
}

// Writes the processed (recognition images) or source images that have pixels; grey copies when asked, reduced
// by the global ratio for the recognition images. The request's own images are never changed.
int CProcess::WriteImages(std::vector<CRawImagePlus>& images, const wchar_t* path, bool processed, bool grey)
{
    // Images without pixels count too, so with two images, one of them empty, the other still gets
    // its light infix.
    const bool several = images.size() > 1;
    bool failed = false;
    // Grey recognition images are written at full size; only the colour path of SaveRecogImage is
    // reduced.
    const int ratio = processed && !grey ? GlobalRatio() : 1;
    for (CRawImagePlus& plus : images) {
        const CRawImage& from = processed ? plus.dstImage : plus.srcImage;
        if (from.IsEmpty())
            continue;
        CRawImage out(from);
        // Only 24-bit images are converted; those of another depth are written as they are.
        if (grey && out.m_nBitCount == 24)
            out.TrueColorToGray(nullptr, 0);
        if (ratio >= 2)
            out.ReduceImage(nullptr, ratio);
        // A failed write is remembered but does not stop the loop, so the remaining images are
        // still tried.
        if (!Write(out, LightFileName(path, plus.lightType, several)))
            failed = true;
    }
    // If no image had pixels, nothing was written and nothing failed, so the answer is kOk.
    return failed ? kSaveFailed : kOk;
}
