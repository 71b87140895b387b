// The single-question measures of the service: sharpness, binarisation score, skew, glare spot, text direction.
#include "ipservice/AutoLayout.h"
#include "ipservice/CalRegionGradient.h"
#include "ipservice/DetectDirectNew.h"
#include "ipservice/DetectLightspot.h"
#include "ipservice/EdgeDrawing.h"
#include "ipservice/EvaluateBinary.h"
#include "ipservice/GreyCopy.h"
#include "ipservice/IPImageTool.h"
#include "service/ImageProcess.h"
#include "service/ImageProcessBuffers.h"
#include "ipservice/ImageScale.h"
#include "ipservice/SkewCalculate.h"

#include <algorithm>
#include <cstring>

namespace {

// True unless the region is at least 3 wide and 3 high: left 10 with right 12 is too small, right
// 13 passes. An unset or inverted rectangle has zero or negative extents and is caught too.
bool RegionTooSmall(const tagRECT& r)
{
    return r.right - r.left <= 2 || r.bottom - r.top <= 2;
}

} // namespace

// 8-bit data comes with rows of exactly w bytes and is measured where it lies; 24-bit data has padded rows and is
// turned grey first. Any other bit count measures nothing.
int CImageProcess::GetRegionGradient(unsigned char* data, int w, int h, int bits, int mode)
{
    // Tested before any image is built, so a refused call costs no conversion; its 0 looks the
    // same as a measured 0.
    if (RegionTooSmall(m_rcGradient) || data == nullptr || w < 1 || h < 1)
        return 0;
    if (bits == 8) {
        // The table only points into the caller's buffer, so nothing is copied here. Offsets are
        // computed in size_t to keep y * w from overflowing int on large frames.
        std::vector<const unsigned char*> rows(static_cast<size_t>(h));
        for (int y = 0; y < h; ++y)
            rows[static_cast<size_t>(y)] = data + static_cast<size_t>(y) * static_cast<size_t>(w);
        return CCalRegionGradient::RegionGradient(rows.data(), w, h, m_rcGradient, mode);
    }
    if (bits != 24)
        return 0;
    CRawImage colour, grey;
    if (!ipservice::ImageFromPacked(data, w, h, 24, colour) || !ipservice::GreyCopy(colour, grey))
        return 0;
    CCalRegionGradient gradient;
    return gradient.GetRegionGradient(grey, m_rcGradient, mode);
}

// Measures m_imgSource through a local grey copy, with the region read in source coordinates.
int CImageProcess::GetRegionGradient(int mode)
{
    CRawImage grey;
    if (RegionTooSmall(m_rcGradient) || !ipservice::GreyCopy(m_imgSource, grey))
        return 0;
    CCalRegionGradient gradient;
    return gradient.GetRegionGradient(grey, m_rcGradient, mode);
}

// Takes separate row pointers instead of one packed block. The bit count is not tested here: a
// depth that ImageFromRows or GreyCopy refuses ends in 0.
int CImageProcess::GetRegionGradientEx(unsigned char** rows, int w, int h, int bits, int mode)
{
    CRawImage image, grey;
    if (RegionTooSmall(m_rcGradient) || !ipservice::ImageFromRows(rows, w, h, bits, image) ||
        !ipservice::GreyCopy(image, grey))
        return 0;
    CCalRegionGradient gradient;
    return gradient.GetRegionGradient(grey, m_rcGradient, mode);
}

// The rows are stride bytes apart and reach at least to the bottom of the gradient region; mode 4 has no direct
// form and is measured as the squared gradient.
int CImageProcess::GetRegionGradient(unsigned char* data, int stride, int /*ignored*/, int mode)
{
    // Clipping works on a copy, so m_rcGradient stays as set for the next frame.
    tagRECT r = m_rcGradient;
    // No height is passed in, so the region's bottom stands in for it and the stride for the
    // width. The size test comes after the clipping because that can shrink the region: left 98,
    // right 140 on a stride of 100 leaves at most 2 columns and gives 0.
    if (data == nullptr || stride < 1 || r.bottom < 1 || !ClipToImage(r, stride, r.bottom) || RegionTooSmall(r))
        return 0;
    std::vector<const unsigned char*> rows(static_cast<size_t>(r.bottom));
    for (int y = 0; y < r.bottom; ++y)
        rows[static_cast<size_t>(y)] = data + static_cast<size_t>(y) * static_cast<size_t>(stride);
    return CCalRegionGradient::RegionGradient(rows.data(), stride, r.bottom, r, mode == 4 ? 0 : mode);
}

// Returns -1 when no image can be built from the input, otherwise the evaluator's own result for
// the given method.
int CImageProcess::EvaluateBinary(unsigned char** rows, int w, int h, int bits, int method)
{
    CRawImage image;
    if (w < 1 || rows == nullptr || h < 1 || !ipservice::ImageFromRows(rows, w, h, bits, image))
        return -1;
    CEvaluateBinary evaluate;
    return evaluate.Evaluelate(image, method);
}

// Reduces the input to one bit, shrinks it if large, then measures the skew. Returns 0 on success
// and -1 on failure, and angle stays 0 on every failure path.
int CImageProcess::SkewImage(unsigned char** rows, int w, int h, int bits, float& angle, int method)
{
    angle = 0;
    if (bits != 1 && bits != 8 && bits != 24)
        return -1;
    CRawImage image, binary;
    if (!ipservice::ImageFromRows(rows, w, h, bits, image))
        return -1;
    // method chooses the binarisation and so has no effect on 1-bit input, which is used as it is.
    if (bits == 24) {
        CRawImage grey;
        image.TrueColorToGray(&grey, 0);
        grey.GrayToBinary(&binary, method);
    } else if (bits == 8) {
        image.GrayToBinary(&binary, method);
    } else {
        binary = image;
    }
    // The conversions above are not checked one by one; a failed one shows up here as an empty or
    // non-binary image.
    if (binary.m_nBitCount != 1 || binary.IsEmpty())
        return -1;
    const long long pixels = static_cast<long long>(w) * h;
    // 1000 x 1000 is measured at full size, 2000 x 1500 is halved and 4000 x 3000 quartered, both
    // to 1000 x 750. The product is taken in long long because w * h can exceed int.
    if (pixels > 1009999) {
        const double f = pixels <= 3009999 ? 0.5 : 0.25;
        CRawImage scaled;
        // Equal factors on both axes leave the angle unchanged, so it needs no correction
        // afterwards. If scaling fails, the full-size image is measured instead.
        if (CImageScale::ImageScale(binary, scaled, f, f, 1) == 1)
            binary = scaled;
    }
    double skew = 0;
    bool measured = false;
    // A supplied measure replaces the built-in calculation entirely; if it fails, there is no
    // fallback to the other.
    if (m_pSkewMeasure != nullptr) {
        measured = m_pSkewMeasure->CalculateSkew(binary, skew);
    } else {
        CSkewCalculate calculate;
        measured = calculate.CalculateSkew(binary, skew) == 1;
    }
    if (!measured)
        return -1;
    angle = static_cast<float>(skew);
    return 0;
}

// The four arguments give the search rectangle S and receive the spot.
int CImageProcess::DetectLightspot(int& left, int& top, int& right, int& bottom)
{
    // Copied first, because the same four arguments are overwritten with the spot below.
    const tagRECT S{left, top, right, bottom};
    const tagRECT& roi = m_rcROI;
    if (m_imgSource.IsEmpty() || roi.left >= roi.right || roi.top >= roi.bottom)
        return -1;
    if (S.left >= S.right || S.top >= S.bottom || S.left < 0 || S.top < 0 || S.right <= 0 || S.bottom <= 0)
        return -1;
    // The search rectangle must enclose the whole region of interest; shared edges are allowed.
    if (S.left > roi.left || S.right < roi.right || S.top > roi.top || S.bottom < roi.bottom)
        return -1;
    CDetectLightspot detector;
    tagRECT spot;
    // Without a spot the arguments still hold the search rectangle, so they may be read as a spot
    // only after 1 or 2.
    if (!detector.DetectLightspot(m_imgSource, S, spot))
        return 0;
    left = spot.left;
    top = spot.top;
    right = spot.right;
    bottom = spot.bottom;
    // 2 means the spot lies clear of the region of interest, 1 that they meet. Touching edges
    // count as meeting: with roi.left at 100, a spot ending at 100 gives 1 and one ending at 99
    // gives 2.
    const bool apart = std::max(spot.top, roi.top) > std::min(spot.bottom, roi.bottom) ||
                       std::max(spot.left, roi.left) > std::min(spot.right, roi.right);
    return apart ? 2 : 1;
}

int CImageProcess::JudgeTextDirect(unsigned char* data, int w, int h, int bits, int mode, int& direction)
{
    direction = 0;
    if (w < 1 || data == nullptr || bits < 1 || h < 1)
        return 0;
    // An unlisted mode answers 1 with direction 0, so a return of 1 alone does not prove that a
    // direction was judged.
    if (mode != 1 && mode != 2 && mode != 3)
        return 1;
    if (bits != 1 && bits != 8 && bits != 24)
        return 0;
    CRawImage image;
    if (!ipservice::ImageFromPacked(data, w, h, bits, image))
        return 0;
    if (bits == 24)
        image.TrueColorToGray(nullptr, 0);
    // Light-on-dark text is turned round in place before binarising. Mode 3 keeps the polarity it
    // was given, and a 1-bit image passes through unchanged.
    if (mode != 3)
        IsBlackImageEx(image);
    // The judge needs both a grey and a binary form, so whichever one the input lacks is derived
    // from the other.
    CRawImage grey, binary;
    if (image.m_nBitCount == 8) {
        grey = image;
        grey.GrayToBinary(&binary, 6);
    } else if (image.m_nBitCount == 1) {
        binary = image;
        image.BinToGray(&grey);
    }
    if (grey.IsEmpty() || binary.IsEmpty())
        return 0;
    if (!m_finders.rotateJudges)
        return 0; // without the orientation judge no direction is made up
    CDetectDirectNew judge(m_finders.rotateJudges);
    direction = judge.CheckDirect2017(grey, binary, false, mode == 3 ? 7 : 12);
    return 1;
}

namespace {

// Characters of the text lines with more than two character boxes.
int LineCharacters(const libIPLayout::CAutoLayout& layout)
{
    // Lines of 2, 3 and 5 boxes count as 8, which keeps stray marks from weighing in the polarity
    // comparison.
    int count = 0;
    for (const libIPLayout::TextLineInfo& line : layout.m_vecLines)
        if (line.chars.size() > 2)
            count += static_cast<int>(line.chars.size());
    return count;
}

} // namespace

// Runs the layout analysis on the given rectangle, or on nearly the whole image when useRect is
// false. 1 says that the analysis was run, not that it found any text.
int CImageProcess::fullImage(CRawImage& image, libIPLayout::CAutoLayout& layout, tagRECT rect, bool useRect)
{
    if (image.m_nBitCount != 1 || image.IsEmpty())
        return 0;
    if (useRect && (rect.left >= rect.right || rect.top >= rect.bottom))
        return 0;
    layout.SetLayoutAtttib(true, true);
    // Leaves out a one-pixel border: 100 x 80 gives 1, 1, 99, 79. An image 2 pixels wide or high
    // leaves nothing and is refused by the next test.
    if (!useRect)
        rect = tagRECT{1, 1, image.m_nWidth - 1, image.m_nHeight - 1};
    if (rect.left >= rect.right || rect.top >= rect.bottom)
        return 0;
    layout.Analyze(image, rect, 300);
    return 1;
}

// The whole image is inverted (the rectangle is exclusive at right and bottom).
int CImageProcess::IsBlackImageEx(CRawImage& image)
{
    // Decides polarity by layout: the grey image and its inverse are both binarised, and the one
    // with more characters in its lines wins.
    if (image.m_nBitCount != 8 || image.IsEmpty())
        return 0;
    // The image model's inversion also turns its source: the copy is inverted in place.
    CRawImage inverted(image);
    inverted.Invert(nullptr, tagRECT{0, 0, image.m_nWidth, image.m_nHeight});
    CRawImage binary, invertedBinary;
    image.GrayToBinary(&binary, 6);
    inverted.GrayToBinary(&invertedBinary, 6);
    // -1 marks a count that was not made, so a failed analysis on either side leaves the image
    // alone.
    int plain = -1, reversed = -1;
    if (m_pLayoutCounter != nullptr) {
        plain = m_pLayoutCounter->CountLineCharacters(binary);
        reversed = m_pLayoutCounter->CountLineCharacters(invertedBinary);
    } else {
        libIPLayout::CAutoLayout plainLayout, reversedLayout;
        if (fullImage(binary, plainLayout, tagRECT{}, false) == 1 &&
            fullImage(invertedBinary, reversedLayout, tagRECT{}, false) == 1) {
            plain = LineCharacters(plainLayout);
            reversed = LineCharacters(reversedLayout);
        }
    }
    // The inverse must win outright; equal counts, such as two blank pages at 0, keep the
    // original.
    if (plain < 0 || reversed < 0 || reversed <= plain)
        return 0;
    image = inverted;
    return 1;
}

int CImageProcess::ColorSegment(unsigned char** rows, int w, int h, int bits)
{
    if (w < 1 || rows == nullptr || bits != 24 || h < 1)
        return -1;
    CRawImage copy;
    ipservice::ImageFromRows(rows, w, h, bits, copy);
    return 1;
}

int CImageProcess::ConvertYUVtoRGB(int y, int u, int v, unsigned char& r, unsigned char& g, unsigned char& b)
{
    // The extremes of y become pure black or white whatever the chroma says.
    if (y == 0 || y == 255) {
        r = g = b = static_cast<unsigned char>(y);
        return 0;
    }
    const int cu = u - 128, cv = v - 128;
    auto clamp = [](int value) { return static_cast<unsigned char>(std::clamp(value, 0, 255)); };
    // Integer arithmetic with coefficients scaled by 10000. For y 100, u 128, v 228 the results
    // are r 240, g 28 and b 100; y 200 with v 255 would give r 378 and is clamped to 255.
    r = clamp((10000 * y + 14020 * cv) / 10000);
    g = clamp((10000 * y - 3441 * cu - 7141 * cv) / 10000);
    b = clamp((10000 * y + 17720 * cu) / 10000);
    return 0;
}

int CImageProcess::EdgeDrawing(CRawImage& image, int threshold, int minLength, CRawImage& drawn)
{
    CEdgeDrawing detector;
    detector.EdgeDrawing(image, tagRECT{0, 0, image.m_nWidth, image.m_nHeight}, 0.5f, threshold, minLength);
    // The copy is taken after detection, so the drawn lines cannot feed back into the search.
    drawn = image;
    std::vector<LINE_INFO> horizontal;
    std::vector<LINE_INFO> vertical;
    // Reads the lines the detector holds from the EdgeDrawing call, which must therefore come
    // first. Each list is drawn with its own colour value to keep the two apart.
    detector.GetLine(horizontal, vertical);
    for (const LINE_INFO& line : horizontal)
        CIPImageTool::DrawLine(drawn, line.ptStart, line.ptEnd, 255);
    for (const LINE_INFO& line : vertical)
        CIPImageTool::DrawLine(drawn, line.ptStart, line.ptEnd, 65280);
    return 0;
}
