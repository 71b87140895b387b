/*
 * Runs a template's regions over a set of images in two passes, limited to the region types this
 * object is set up for. Run scales the anchors to the first image, then for each region
 * PrepareImages selects the images, m_regionProcess works on them, and reconvert may re-frame them
 * from the text that was read. The second pass runs unit recognition on the resulting frame and
 * marks the regions processed. m_regionProcess only borrows image pointers, so they are set before
 * a region's calls and emptied afterwards.
 */
#include "locate/FullImage.h"

#include "align/TextMatch.h"

#include <algorithm>
#include <cmath>

namespace {

// Shifts a rectangle by (-dx, -dy), each side at least 0.
void ShiftBack(tagRECT& r, int dx, int dy)
{
    // A negative offset moves the rectangle right or down: with dy = -50 a top of 10 becomes 60. A
    // side that would fall below 0 is clamped by itself, so a rectangle partly outside the new
    // frame shrinks.
    r.left = std::max(r.left - dx, 0);
    r.right = std::max(r.right - dx, 0);
    r.top = std::max(r.top - dy, 0);
    r.bottom = std::max(r.bottom - dy, 0);
}

} // namespace

int CFullImage::IsNeedProcess(const CRegion& region) const
{
    return std::find(m_vecRegionType.begin(), m_vecRegionType.end(), region.nRegionType) != m_vecRegionType.end() ? 1
                                                                                                                  : 0;
}

// Compares height / width in thousandths, truncated, with the value expected for the size type; a
// difference of up to 34 passes. A 1600 x 1100 image gives 687, which fits type 1 (685) but not
// type 2 (641). Unlisted types and a width below 1 give 0.
int CFullImage::ConfirmImageRatio(int sizeType, int width, int height)
{
    int expected = 0;
    switch (sizeType) {
    case 1:
        expected = 685;
        break;
    case 2:
        expected = 641;
        break;
    case 3:
        expected = 695;
        break;
    case 4:
        expected = 686;
        break;
    case 18:
        expected = 211;
        break;
    default:
        return 0;
    }
    if (width < 1)
        return 0;
    const int measured = static_cast<int>(static_cast<float>(height) / static_cast<float>(width) * 1000.0f);
    return std::abs(measured - expected) <= 34 ? 1 : 0;
}

// The arguments are a pixel size when called from Run, but new-to-old ratios in ten-thousandths
// when called from reconvert.
int CFullImage::Convert(CIDCardTemplate& templ, int width, int height)
{
    for (CAnchor& a : templ.vecAnchor)
        CAnchor::Convert(a, width, height);
    return 1;
}

int CFullImage::GetHeadImage(CRawImage& image)
{
    image = m_imgHead;
    return 0;
}

// An empty image is ignored, so this cannot clear the stored one. Run unloads the head image, so a
// picture set here lasts only until the next Run with images.
void CFullImage::SetHeadImage(const CRawImage& image)
{
    if (!image.IsEmpty())
        m_imgHead = image;
}

int CFullImage::GetHeadImagePos(tagRECT& rect)
{
    rect = m_rcHead;
    return 0;
}

// Appends to both lists without clearing them. indices grows by one per output field and rects by
// one per recognition unit with that field's index, so they pair by position only while each field
// has exactly one unit.
int CFullImage::GetAllRecogResultPos(CIDCardTemplate& templ, std::vector<std::vector<tagRECT>>& rects,
                                     std::vector<int>& indices)
{
    for (const COutPutResult& field : templ.vecOutPutResult) {
        indices.push_back(field.nIndex);
        for (const CRegion& region : templ.vecRegion)
            for (const CLine& line : region.vecLine)
                for (const CRecogUnit& unit : line.vecRecogUnit)
                    if (unit.nIndex == field.nIndex) {
                        std::vector<tagRECT> boxes;
                        for (const OCR_RESULT& r : unit.recogInfo.vecResult)
                            boxes.push_back(tagRECT{r.left, r.top, r.right, r.bottom});
                        rects.push_back(std::move(boxes));
                    }
    }
    return 0;
}

// Selects at most one image per requested light type, in the region's order, and hands the
// pointers to m_regionProcess. They point into images or copies, so both must stay alive and
// unresized until the pointers are replaced.
void CFullImage::PrepareImages(CRegion& region, std::vector<CRawImagePlus>& images, std::vector<CRawImage>& copies)
{
    copies.clear();
    const size_t n = std::min(region.vecImageLightType.size(), images.size());
    // The pointers below stay valid: no more than n copies are made.
    copies.reserve(n);
    const bool processed = std::any_of(region.vecProcessImage.begin(), region.vecProcessImage.end(),
                                       [](const CProcessImage& unit) { return unit.m_pProcess != nullptr; });
    std::vector<const CRawImage*> pointers;
    for (LIGHTTYPE light : region.vecImageLightType)
        for (CRawImagePlus& image : images) {
            if (pointers.size() >= n)
                break;
            // An image of light type 0 matches whichever type is requested.
            if (image.lightType != light && image.lightType != static_cast<LIGHTTYPE>(0))
                continue;
            // Without region-level processing, an image already tagged with its light type is
            // borrowed as it is; otherwise a copy is made, so the caller's pixels and tag stay
            // unchanged.
            if (!processed && image.dstImage.m_nLightType == static_cast<int32_t>(image.lightType)) {
                pointers.push_back(&image.dstImage);
                continue;
            }
            // Each region-level unit works on the result of the one before it, so that all of them act.
            CRawImage copy(image.dstImage);
            for (CProcessImage& unit : region.vecProcessImage)
                CBase::RunUnitInPlace(unit, copy);
            copy.m_nLightType = static_cast<int32_t>(image.lightType);
            copies.push_back(std::move(copy));
            pointers.push_back(&copies.back());
        }
    m_regionProcess.SetFullImage(pointers);
}

int CFullImage::Run(CIDCardTemplate& templ, std::vector<CRawImagePlus>& images, bool mrzCard)
{
    if (images.empty())
        return 1;
    // An empty image list has already returned 1 above, which leaves the previous head image and
    // rectangle in place.
    m_imgHead.Unload();
    if (!mrzCard)
        m_rcHead = tagRECT{};
    const int W = images[0].dstImage.m_nWidth, H = images[0].dstImage.m_nHeight;
    Convert(templ, W, H);
    m_regionProcess.m_bCardImage = ConfirmImageRatio(templ.imageSizeType, W, H) == 1;
    if (m_regionProcess.m_bCardImage && !templ.vecAnchor.empty())
        templ.vecAnchor[0].bEnable = true;

    std::vector<CRawImage> copies;
    for (size_t r = 0; r < templ.vecRegion.size(); ++r) {
        CRegion& region = templ.vecRegion[r];
        if (!IsNeedProcess(region) || region.bProcessed)
            continue;
        PrepareImages(region, images, copies);
        // These stay 0 when no image was selected; reconvert then sees a size that differs from a
        // non-empty first image and does nothing.
        int w = 0, h = 0;
        if (!m_regionProcess.m_vecImage.empty()) {
            w = m_regionProcess.m_vecImage[0]->m_nWidth;
            h = m_regionProcess.m_vecImage[0]->m_nHeight;
            m_regionProcess.Convert(region, w, h);
        }
        const int answer = mrzCard ? m_regionProcess.ProcessMRZCard(region, templ.vecAnchor)
                                   : m_regionProcess.Process(region, templ.vecAnchor);
        // The head picture is taken before reconvert, which may replace the pixels the selected
        // images point to.
        if (answer == 0 && region.nRegionType == 0) {
            m_regionProcess.GetRegionImage(region, m_imgHead);
            if (!mrzCard)
                m_regionProcess.GetRegionImagePos(region, m_rcHead);
        }
        reconvert(templ, static_cast<int>(r), images, w, h);
        copies.clear();
        m_regionProcess.SetFullImage({});
    }
    // Recognition waits for the first pass to finish because reconvert may change the images and
    // anchors while later regions are being handled. The images are selected again here for the
    // same reason.
    for (CRegion& region : templ.vecRegion) {
        if (!IsNeedProcess(region) || region.bProcessed)
            continue;
        PrepareImages(region, images, copies);
        int oIndex = -1;
        for (size_t f = 0; f < templ.vecOutPutResult.size(); ++f)
            if (templ.vecOutPutResult[f].bRecogOand0) {
                oIndex = static_cast<int>(f);
                m_strAllIndex = templ.vecOutPutResult[f].oand0Classify.strAllIndex;
            }
        m_regionProcess.RecogUnitProcess(region, templ.vecAnchor, oIndex, m_strAllIndex);
        region.bProcessed = true;
        copies.clear();
        m_regionProcess.SetFullImage({});
    }
    return 0;
}

int CFullImage::Process(CIDCardTemplate& templ, std::vector<CRawImagePlus>& images)
{
    return Run(templ, images, false);
}

int CFullImage::ClassifyMRZCard(CIDCardTemplate& templ, std::vector<CRawImagePlus>& images)
{
    return Run(templ, images, true);
}

// Estimates the page origin from a line whose expected text and layout are known, then crops or
// pads the images so that the origin becomes (0, 0). It acts only while the images still have the
// size the region was converted to, and not once both template flags are set.
int CFullImage::reconvert(CIDCardTemplate& templ, int regionPos, std::vector<CRawImagePlus>& images, int w, int h)
{
    if ((templ.bReconverted && templ.bReconvertedImage) || images.empty() || w != images[0].dstImage.m_nWidth ||
        h != images[0].dstImage.m_nHeight || regionPos < 0 || static_cast<size_t>(regionPos) >= templ.vecRegion.size())
        return 0;
    CRegion& region = templ.vecRegion[static_cast<size_t>(regionPos)];
    for (CLine& line : region.vecLine) {
        const CReconvertInfo& ri = line.reconvertInfo;
        const std::vector<OCR_RESULT>& chars = line.recogInfo.vecResult;
        if (ri.nThreshold < 1 || ri.strContent.size() < 2 || ri.nCharWidth <= 0 || ri.nCharHeight <= 0 ||
            ri.nWHRatio <= 0 || chars.empty())
            continue;
        std::vector<wchar_t> content(ri.strContent.begin(), ri.strContent.end());
        std::vector<wchar_t> text;
        for (const OCR_RESULT& r : chars)
            text.push_back(static_cast<wchar_t>(r.wCode[0]));
        std::vector<CMatch> match;
        CTextMatch matcher;
        const int score = matcher.MatchChars(content, 0, text, match);
        // The score is averaged over the expected characters, so unmatched ones lower it: 300 over
        // 4 characters gives 75. The same score divided by 100 serves below as the number of
        // matches for the averages.
        if (score / static_cast<int>(content.size()) < ri.nThreshold)
            continue;
        const int m = score / 100;
        if (m < 1)
            continue;
        int64_t sumW = 0, sumH = 0, sumTop = 0;
        int kFirst = -1, kLast = -1, xFirst = 0, xLast = 0;
        for (size_t k = 0; k < match.size(); ++k) {
            const int at = match[k].index;
            if (at < 0 || static_cast<size_t>(at) >= chars.size())
                continue;
            const OCR_RESULT& r = chars[static_cast<size_t>(at)];
            sumW += r.right - r.left;
            sumH += r.bottom - r.top;
            sumTop += r.top;
            if (kFirst < 0) {
                kFirst = static_cast<int>(k);
                xFirst = r.left;
            }
            kLast = static_cast<int>(k);
            xLast = r.right;
        }
        const int charW = static_cast<int>(sumW / m);
        // Averages the height implied by the width with the measured one. For a width of 30, a
        // ratio of 75 and a measured height of 42 this is (40 + 42) / 2 = 41.
        const int charH = (charW * 100 / ri.nWHRatio + static_cast<int>(sumH / m)) / 2;
        // The template gives character sizes in ten-thousandths of the page, so this yields the
        // full page size in pixels: a height of 41 with nCharHeight 410 means 1000.
        const int newH = charH * 10000 / ri.nCharHeight;
        const int newW = charW * 10000 / ri.nCharWidth;
        // Two different matched positions are required, since the gap is divided by their
        // distance.
        if (newW < 1 || newH < 1 || xLast - xFirst < 1 || kLast <= kFirst)
            continue;
        const int gap = (charW * (kFirst - kLast) + (xLast - xFirst)) / (kLast - kFirst);
        // Steps back from the first matched character to the start of the text, then by the text's
        // offset within the page. With xFirst 400, kFirst 1, a pitch of 40, newW 1500 and nPosX
        // 2000, left is 400 - 40 - 300 = 60. A negative result means the page starts outside the
        // image.
        const int left = xFirst - (gap + charW) * kFirst - static_cast<int>(int64_t{newW} * ri.nPosX / 10000);
        const int top = static_cast<int>(sumTop / m) - static_cast<int>(int64_t{newH} * ri.nPosY / 10000);
        // Read before the loop below, because Init changes the first image's size and the ratios
        // further down need the old one.
        const int W = images[0].dstImage.m_nWidth, H = images[0].dstImage.m_nHeight;
        const int cw = W - left, ch = H - top;
        if (cw < 1 || ch < 1)
            continue;
        for (CRawImagePlus& image : images) {
            CRawImage& img = image.dstImage;
            if (img.IsEmpty())
                continue;
            CRawImage piece;
            // The kept part must be saved before Init replaces the image with the new canvas. A
            // negative origin crops from 0 here and becomes a margin in Paste.
            img.Crop(&piece, tagRECT{std::max(left, 0), std::max(top, 0), img.m_nWidth, img.m_nHeight});
            const int resolution = img.m_nResolutionX;
            const int bits = piece.m_nBitCount;
            img.Init(cw, ch, bits, resolution);
            // A zero-filled 1-bit image is already white; 8- and 24-bit ones are turned white.
            if (bits != 1)
                img.Invert(nullptr, tagRECT{0, 0, cw, ch});
            img.Paste(&piece, tagPOINT{std::max(-left, 0), std::max(-top, 0)});
        }
        // New size over old in ten-thousandths: a width going from 1600 to 1540 gives 9625.
        const int sx = static_cast<int>(int64_t{cw} * 10000 / W), sy = static_cast<int>(int64_t{ch} * 10000 / H);
        Convert(templ, sx, sy);
        m_regionProcess.Convert(region, sx, sy);
        templ.bReconverted = templ.bReconvertedImage = true;
        // Results already measured in the old frame move by the new origin to keep matching the
        // pixels.
        for (tagRECT& r : region.locateLine.locateInfo.vecCharRect)
            ShiftBack(r, left, top);
        ShiftBack(line.rect, left, top);
        ShiftBack(line.recogInfo.lineRect, left, top);
        for (tagRECT& r : line.recogInfo.locateInfo.vecCharRect)
            ShiftBack(r, left, top);
        for (OCR_RESULT& r : line.recogInfo.vecResult) {
            tagRECT b{r.left, r.top, r.right, r.bottom};
            ShiftBack(b, left, top);
            r.left = b.left;
            r.top = b.top;
            r.right = b.right;
            r.bottom = b.bottom;
        }
        ShiftBack(region.rect, left, top);
        // Only enabned anchors that this line or its keywords refer to are shifted, each along its
        // own axis.
        for (CAnchor& a : templ.vecAnchor) {
            if (!a.bEnable)
                continue;
            bool named = false;
            for (const CKeyWord& kw : line.vecLineKeyWord)
                for (const CLocateAnchor& ref : kw.vecCLocateAnchor)
                    named = named || ref.nAnchorIndex == a.nIndex;
            for (const CLocateAnchor& ref : line.vecCLocateAnchor)
                named = named || ref.nAnchorIndex == a.nIndex;
            if (!named)
                continue;
            if (IsXAnchorType(a.anchorType))
                a.anchorPos = std::max(a.anchorPos - left, 0);
            else if (IsYAnchorType(a.anchorType))
                a.anchorPos = std::max(a.anchorPos - top, 0);
        }
        // One line is enough; shifting again for another would apply a second origin to images
        // already re-framed.
        break;
    }
    return 0;
}
