#include "templates/units/GeometryUnits.h"

#include "image/BitRow.h"
#include "image/SkewEstimation.h"
#include "image/TargetImage.h"
#include "templates/ProcessImage.h"
#include "templates/XmlValue.h"
#include "templates/units/RotateImage.h"
#include "templates/units/TakeResult.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cwchar>
#include <utility>

namespace {

const CProcessUnitRegistrar kTilt(PROCESS_TILT_CORRECTION, &MakeUnit<CTiltCorrection>);
const CProcessUnitRegistrar kCrop(PROCESS_CROP_IMAGE, &MakeUnit<CCropImage>);
const CProcessUnitRegistrar kShape(PROCESS_CORRECT_IMG_SHAPE, &MakeUnit<CCorrectImgShape>);
const CProcessUnitRegistrar kRotateEx(PROCESS_ROTATE_EX, &MakeUnit<CRotateEx>);
const CProcessUnitRegistrar kAutoRotate(PROCESS_AUTO_ROTATE_IN_TEMPLATE, &MakeUnit<CAutoRotateInTemplate>);
const CProcessUnitRegistrar kResize(PROCESS_RESIZE_IMAGE, &MakeUnit<CReSizeImage>);
const CProcessUnitRegistrar kResizeEx(PROCESS_RESIZE_IMAGE_EX, &MakeUnit<CReSizeImageEx>);
const CProcessUnitRegistrar kResizer(PROCESS_IMAGE_RESIZER, &MakeUnit<CImageResizer>);

// Decimal attribute; missing or non-numeric text reads as 0.
double Decimal(const CMarkup& xml, const wchar_t* name)
{
    CStdStringW text = xml.GetAttrib(name);
    return text.empty() ? 0.0 : std::wcstod(text.c_str(), nullptr);
}

// The largest tilt looked for when the line methods find none: a page is read up to about 25 degrees.
constexpr double kLargestTilt = 0.44;

bool HasRows(CRawImage& image)
{
    return image.Rows() != nullptr && image.m_nWidth > 0 && image.m_nHeight > 0;
}

int BytesPerPixel(const CRawImage& image)
{
    return image.m_nBitCount / 8;
}

} // namespace

// ---- CTiltCorrection

int CTiltCorrection::Read(CMarkup& xml)
{
    if (!xml.FindElem(L"CTiltCorrection"))
        return 0;
    bSameSize = xmlvalue::NonZero(xml, L"bSameSize");
    nFilledType = xmlvalue::Int(xml, L"nFilledType");
    nMinAngle = Decimal(xml, L"nMinAngle");
    nMaxAngle = Decimal(xml, L"nMaxAngle");
    return 1;
}

int CTiltCorrection::Save(CMarkup&)
{
    return 1;
}

bool CTiltCorrection::InRange(double angle) const
{
    return nMinAngle <= std::fabs(angle) && std::fabs(angle) <= nMaxAngle;
}

void CTiltCorrection::Turn(CRawImage& image, double angle) const
{
    // The rotation writes a new image; the pixels move into the source instead of being copied. A rotation that
    // writes nothing (an angle too small to turn) leaves the image as it was.
    CRawImage source(std::move(image));
    source.RotateEx(&image, 0, angle, 1, bSameSize ? 1 : 0, nFilledType);
    if (image.IsEmpty())
        image = std::move(source);
}

// The skew is measured on the binarised inner part of the image, away from its borders. When the line methods find
// no text line, as on a page tilted by more than about ten degrees whose bands merge, the projection of the
// character boxes measures it.
int CTiltCorrection::Process(CRawImage& image, double& angle)
{
    angle = 0.0;
    if (!HasRows(image))
        return 0;
    const int w = image.m_nWidth;
    const int h = image.m_nHeight;
    CRawImage work;
    image.Crop(&work, tagRECT{w / 40, h / 20, 39 * w / 40, 49 * h / 50});
    if (work.IsEmpty())
        return 0;
    if (work.m_nBitCount == 24)
        work.TrueColorToGray(nullptr, 0);
    if (work.m_nBitCount == 8)
        work.GrayToBinary(nullptr, 6);
    CSkewEstimation estimation;
    const int found = estimation.CalculateSkew(work, angle);
    if (!found)
        estimation.CalculateSkewByProjection(kLargestTilt, angle);
    if (InRange(angle))
        Turn(image, angle);
    return 0;
}

int CTiltCorrection::Process(CRawImage& image)
{
    double angle = 0.0;
    return Process(image, angle);
}

int CTiltCorrection::ProcessImageALL(std::vector<CRawImagePlus>& images, int reference)
{
    if (images.empty())
        return 0;
    if (reference < 0 || static_cast<size_t>(reference) >= images.size())
        return 1;
    for (size_t i = 0; i < images.size(); ++i)
        PrepareImage(images, i);
    Check(images, reference);
    const auto ref = static_cast<size_t>(reference);
    if (m_vecProcessed.empty()) {
        Process(images[ref].dstImage, m_dAngle);
        MarkImage(ref);
    }
    if (!InRange(m_dAngle))
        return 0;
    for (size_t i = 0; i < images.size(); ++i) {
        if (IsMarked(i))
            continue;
        Turn(images[i].dstImage, m_dAngle);
        MarkImage(i);
    }
    return 0;
}

// A point of the corrected image goes back through the rotation about the centre of the first processed image.
int CTiltCorrection::InverseMappingPoint(std::vector<CRawImagePlus>& images, tagPOINT& point)
{
    if (m_vecProcessed.empty() || images.empty())
        return 0;
    if (!InRange(m_dAngle))
        return 1;
    const CRawImage& image = images[0].dstImage;
    const int w1 = image.m_nWidth - 1;
    const int h1 = image.m_nHeight - 1;
    const int cx = w1 / 2;
    const int cy = h1 / 2;
    const double c = std::cos(m_dAngle);
    const double s = std::sin(m_dAngle);
    const double hw = w1 / 2.0;
    const double hh = h1 / 2.0;
    const double x = point.x;
    const double y = point.y;
    point.x = static_cast<int>(std::floor(x * c + y * s - hw * c - hh * s + cx + 0.5));
    point.y = static_cast<int>(std::floor(-x * s + y * c + hw * s - hh * c + cy + 0.5));
    return 1;
}

void CTiltCorrection::RemoveTemporaryData()
{
    CProcessImgBase::RemoveTemporaryData();
    m_dAngle = 0.0;
}

void CTiltCorrection::SetParams(double minAngle, double maxAngle, int filledType)
{
    nMinAngle = minAngle;
    nMaxAngle = maxAngle;
    nFilledType = filledType;
    bSameSize = false;
}

// ---- CCropImage

int CCropImage::Read(CMarkup& xml)
{
    if (!xml.FindElem(L"CCropImage"))
        return 0;
    nMinSrcWidth = xmlvalue::Int(xml, L"nMinSrcWidth");
    nMinSrcHeight = xmlvalue::Int(xml, L"nMinSrcHeight");
    nUnitType = xmlvalue::Int(xml, L"nUnitType");
    nRotateType = xmlvalue::Int(xml, L"nRotateType");
    GetProcessRect(xml);
    return 1;
}

int CCropImage::Save(CMarkup&)
{
    return 1;
}

// Converted once: the rectangle from 1/10000 of the image, the minima from 1/1000 inch, to pixels.
int CCropImage::Convert(int width, int height)
{
    if (nUnitType != 0 || m_nResolutionX == 0 || m_nResolutionY == 0)
        return 1;
    CProcessImgBase::Convert(width, height);
    nMinSrcWidth = static_cast<int32_t>(static_cast<int64_t>(m_nResolutionX) * nMinSrcWidth / 1000);
    nMinSrcHeight = static_cast<int32_t>(static_cast<int64_t>(m_nResolutionY) * nMinSrcHeight / 1000);
    nUnitType = 1;
    return 1;
}

int CCropImage::Process(CRawImage& image)
{
    if (m_nResolutionX != 0 && m_nResolutionY != 0 && image.m_nWidth >= nMinSrcWidth &&
        image.m_nHeight >= nMinSrcHeight && HasRows(image))
        image.Crop(nullptr, m_rcProcess);
    return 0;
}

int CCropImage::ProcessImageALL(std::vector<CRawImagePlus>& images, int reference)
{
    if (reference < 0 || static_cast<size_t>(reference) >= images.size())
        return 1;
    for (size_t i = 0; i < images.size(); ++i)
        PrepareImage(images, i);
    const CRawImage& ref = images[static_cast<size_t>(reference)].dstImage;
    if (ref.m_nWidth < nMinSrcWidth || ref.m_nHeight < nMinSrcHeight)
        return 0;
    for (size_t i = 0; i < images.size(); ++i) {
        if (IsMarked(i))
            continue;
        images[i].dstImage.Crop(nullptr, m_rcProcess);
        MarkImage(i);
    }
    return 0;
}

// ---- CCorrectImgShape

int CCorrectImgShape::Read(CMarkup& xml)
{
    return xml.FindElem(L"CCorrectImgShape") ? 1 : 0;
}

int CCorrectImgShape::Save(CMarkup&)
{
    return 1;
}

// The corners go to the shape operation as top-left, top-right, bottom-right, bottom-left.
int CCorrectImgShape::Process(CRawImage& image)
{
    if (HasRows(image))
        image.ShapeCorrect(nullptr, 3, tagPOINT{7, 0}, tagPOINT{572, 0}, tagPOINT{557, 356}, tagPOINT{0, 376});
    return 0;
}

int CCorrectImgShape::ProcessImageALL(std::vector<CRawImagePlus>& images, int reference)
{
    return ProcessEach(images, reference, 0);
}

// ---- CRotateEx

int CRotateEx::Read(CMarkup& xml)
{
    if (!xml.FindElem(L"CRotateEx"))
        return 0;
    nRotateType = xmlvalue::Int(xml, L"nRotateType");
    GetProcessRect(xml);
    return 1;
}

int CRotateEx::Save(CMarkup&)
{
    return 1;
}

int CRotateEx::Process(CRawImage& image)
{
    if (nRotateType < 1 || nRotateType > 3 || !HasRows(image))
        return 0;
    return image.Rotate(nullptr, static_cast<unsigned long>(nRotateType), 0.0);
}

int CRotateEx::ProcessImageALL(std::vector<CRawImagePlus>& images, int reference)
{
    return ProcessEach(images, reference, 0);
}

// ---- CAutoRotateInTemplate

int CAutoRotateInTemplate::Read(CMarkup& xml)
{
    if (!xml.FindElem(L"CAutoRotateInTemplate"))
        return 0;
    nRotateType = xmlvalue::Int(xml, L"nRotateType");
    return 1;
}

int CAutoRotateInTemplate::Save(CMarkup&)
{
    return 1;
}

// Large copies are decided at a half or a quarter of their size (by whole-pixel reduction), so the decision's
// cost does not grow with the photo.
int CAutoRotateInTemplate::Process(CRawImage& image)
{
    if (!HasRows(image))
        return -1;
    CRawImage copy(image);
    const int64_t pixels = static_cast<int64_t>(copy.m_nWidth) * copy.m_nHeight;
    if (pixels >= 1010000)
        copy.ReduceImage(nullptr, pixels <= 3009999 ? 2 : 4);
    CRotateImage rotator;
    const int r = rotator.AutoRotate(copy, nRotateType);
    if (r < 1)
        return -1;
    switch (r) {
    case 1:
        image.Rotate(nullptr, 1, 0.0);
        break;
    case 2:
        image.Rotate(nullptr, 2, 0.0);
        break;
    case 3:
        image.Rotate(nullptr, 3, 0.0);
        break;
    default:
        break;
    }
    return 0;
}

int CAutoRotateInTemplate::ProcessImageALL(std::vector<CRawImagePlus>& images, int reference)
{
    return ProcessEach(images, reference, 1);
}

// ---- CReSizeImage

int CReSizeImage::Read(CMarkup& xml)
{
    if (!xml.FindElem(L"CReSizeImage"))
        return 0;
    nWidth = xmlvalue::Int(xml, L"nWidth");
    nHeight = xmlvalue::Int(xml, L"nHeight");
    return 1;
}

int CReSizeImage::Save(CMarkup&)
{
    return 1;
}

void CReSizeImage::SetParams(int width, int height)
{
    nWidth = width;
    nHeight = height;
}

int CReSizeImage::Process(CRawImage& image)
{
    if (!HasRows(image))
        return 0;
    const auto w = static_cast<float>(image.m_nWidth);
    const auto h = static_cast<float>(image.m_nHeight);
    const float s = std::max(static_cast<float>(nWidth) / w, static_cast<float>(nHeight) / h);
    if (s > 1.4f) {
        ResizeImage(image, s);
    } else if (s < 0.8f) {
        const float f = std::max(w / static_cast<float>(nWidth), h / static_cast<float>(nHeight));
        image.ReduceImage(nullptr, static_cast<int>(std::floor(f + 0.5f)));
    }
    return 0;
}

int CReSizeImage::ProcessImageALL(std::vector<CRawImagePlus>& images, int reference)
{
    return ProcessEach(images, reference, 1);
}

// Each output byte blends the four neighbours with 11-bit weights; the sum fits 32 bits (2048^2 x 255).
namespace {

// One source row blended across: per output byte the left and right source bytes weighted in 2048ths.
IDCARD_VECTOR_CLONES void BlendAcross(const unsigned char* __restrict src, const int* __restrict left,
                                      const int* __restrict right, const uint32_t* __restrict weight,
                                      uint32_t* __restrict row, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        row[i] = (2048 - weight[i]) * src[left[i]] + weight[i] * src[right[i]];
}

// BlendAcross for a factor K that is a power of two, without the per-byte source indices: output pixel K a + r is
// source pixels a and a + 1 (the last one twice) weighted r 2048 / K, the weight the byte tables hold, since
// (K a + r) / K - a is exactly r / K. The sizes are compile-time constants, so that the loops unroll.
template <int K, int Bpp>
void BlendAcrossBinaryBy(const unsigned char* __restrict src, int width, uint32_t* __restrict row)
{
    constexpr uint32_t kStep = 2048u / K;
    for (int a = 0; a < width; ++a) {
        const unsigned char* p = src + static_cast<size_t>(a) * Bpp;
        const unsigned char* q = src + static_cast<size_t>(std::min(a + 1, width - 1)) * Bpp;
        uint32_t* out = row + static_cast<size_t>(a) * K * Bpp;
        for (int r = 0; r < K; ++r)
            for (int c = 0; c < Bpp; ++c)
                out[r * Bpp + c] = (2048 - kStep * r) * p[c] + kStep * r * q[c];
    }
}

void BlendAcrossBinary(const unsigned char* src, int width, int bpp, int k, uint32_t* row)
{
    if (k == 2)
        bpp == 1 ? BlendAcrossBinaryBy<2, 1>(src, width, row) : BlendAcrossBinaryBy<2, 3>(src, width, row);
    else
        bpp == 1 ? BlendAcrossBinaryBy<4, 1>(src, width, row) : BlendAcrossBinaryBy<4, 3>(src, width, row);
}

// Two blended rows down to an output row, fy in 2048ths.
IDCARD_VECTOR_CLONES void BlendDown(const uint32_t* __restrict upper, const uint32_t* __restrict lower, uint32_t fy,
                                    unsigned char* __restrict out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<unsigned char>(std::min<uint32_t>(((2048 - fy) * upper[i] + fy * lower[i]) >> 22, 255));
}

} // namespace

int CReSizeImage::ResizeImage(CRawImage& image, float scale)
{
    const int k = static_cast<int>(std::floor(scale + 0.5f));
    if (k == 1)
        return 1;
    if (image.m_nBitCount != 8 && image.m_nBitCount != 24)
        return 0;
    if (k <= 0 || !HasRows(image))
        return -1;
    const int w = image.m_nWidth;
    const int h = image.m_nHeight;
    if (static_cast<int64_t>(w) * k > 0x7FFFFFFF / 4 || static_cast<int64_t>(h) * k > 0x7FFFFFFF / 4)
        return -1;
    // Every pixel of every row is written below.
    CRawImage out;
    if (!out.InitForWriting(w * k, h * k, image.m_nBitCount, CDib::kDefaultResolution))
        return -1;
    const int bpp = BytesPerPixel(image);
    const size_t outBytes = static_cast<size_t>(w) * k * bpp;
    // Per output byte: the two source bytes blended across and the weight of the right one.
    // Factors that are powers of two blend without them (BlendAcrossBinary).
    const bool binary = k == 2 || k == 4;
    std::vector<int> left(binary ? 0 : outBytes), right(binary ? 0 : outBytes);
    std::vector<uint32_t> weight(binary ? 0 : outBytes);
    for (int x = 0; !binary && x < w * k; ++x) {
        const int a = std::min(x / k, w - 1);
        const int b = std::min(a + 1, w - 1);
        const auto fx = static_cast<uint32_t>(static_cast<int>((static_cast<double>(x) / k - a) * 2048));
        for (int c = 0; c < bpp; ++c) {
            const auto i = static_cast<size_t>(x) * bpp + c;
            left[i] = a * bpp + c;
            right[i] = b * bpp + c;
            weight[i] = fx;
        }
    }
    // The blend across of a source row, kept for the output rows that read it; the vertical blend of two such rows
    // is the bilinear value, its sum below 2^32.
    const auto blendAcross = [&](int y, std::vector<uint32_t>& row) {
        if (binary)
            BlendAcrossBinary(image.Row(y), w, bpp, k, row.data());
        else
            BlendAcross(image.Row(y), left.data(), right.data(), weight.data(), row.data(), outBytes);
    };
    std::vector<uint32_t> upper(outBytes), lower(outBytes);
    int upperRow = -1, lowerRow = -1;
    for (int y = 0; y < h * k; ++y) {
        const int y0 = std::min(y / k, h - 1);
        const int y1 = std::min(y0 + 1, h - 1);
        const auto fy = static_cast<uint32_t>((static_cast<double>(y) / k - y0) * 2048);
        if (upperRow != y0) {
            if (lowerRow == y0) {
                upper.swap(lower);
                std::swap(upperRow, lowerRow);
            } else {
                blendAcross(y0, upper);
                upperRow = y0;
            }
        }
        if (lowerRow != y1) {
            blendAcross(y1, lower);
            lowerRow = y1;
        }
        BlendDown(upper.data(), lower.data(), fy, out.Row(y), outBytes);
    }
    out.m_nLightType = image.m_nLightType;
    units::TakeResult(image, out);
    return 0;
}

// ---- CReSizeImageEx

int CReSizeImageEx::Read(CMarkup& xml)
{
    if (!xml.FindElem(L"CReSizeImageEx"))
        return 0;
    nWidth = xmlvalue::Int(xml, L"nWidth");
    nHeight = xmlvalue::Int(xml, L"nHeight");
    return 1;
}

int CReSizeImageEx::Save(CMarkup&)
{
    return 1;
}

int CReSizeImageEx::Process(CRawImage& image)
{
    if (nWidth <= 0 || nHeight <= 0 || !HasRows(image))
        return 0;
    const float s = static_cast<float>(nWidth) / static_cast<float>(image.m_nWidth);
    if (std::fabs(s - 1.0f) <= 0.05f)
        return 0;
    CRawImage result;
    if (CImageScaleIDCard().ImageScaleIDCard(image, result, s, s, 1) == 1) {
        result.m_nLightType = image.m_nLightType;
        units::TakeResult(image, result);
    }
    return 0;
}

int CReSizeImageEx::ProcessImageALL(std::vector<CRawImagePlus>& images, int reference)
{
    return ProcessEach(images, reference, 1);
}

// ---- CImageResizer

int CImageResizer::Read(CMarkup& xml)
{
    if (!xml.FindElem(L"CResizeImage"))
        return 0;
    nScaleX = static_cast<float>(xmlvalue::Int(xml, L"nScaleX")) / 100.0f;
    nScaleY = static_cast<float>(xmlvalue::Int(xml, L"nScaleY")) / 100.0f;
    return 1;
}

int CImageResizer::Save(CMarkup&)
{
    return 1;
}

namespace {

// Source index and 11-bit weights of one output position; the position is clamped at 0 so that enlarging does
// not give the first row and column a negative weight.
struct Tap
{
    int i0;
    int i1;
    int64_t w0;
    int64_t w1;
};

std::vector<Tap> Taps(int outSize, int inSize, float scale)
{
    std::vector<Tap> taps(static_cast<size_t>(outSize));
    for (int x = 0; x < outSize; ++x) {
        double p = (x + 0.5) / scale - 0.5;
        p = std::max(p, 0.0);
        const int a = static_cast<int>(p);
        const double f = p - a;
        taps[static_cast<size_t>(x)] =
            Tap{a, std::min(a + 1, inSize - 1), static_cast<int64_t>((1.0 - f) * 2048), static_cast<int64_t>(f * 2048)};
    }
    return taps;
}

} // namespace

int CImageResizer::Process(CRawImage& image)
{
    if (image.m_nBitCount != 8 || !HasRows(image))
        return -1;
    const int w = image.m_nWidth;
    const int h = image.m_nHeight;
    const double ow = std::floor(w * static_cast<double>(nScaleX));
    const double oh = std::floor(h * static_cast<double>(nScaleY));
    if (!(ow >= 1 && oh >= 1 && ow < 1 << 20 && oh < 1 << 20))
        return -1;
    CRawImage out;
    if (!out.Init(static_cast<int>(ow), static_cast<int>(oh), 8, image.m_nResolutionX))
        return -1;
    const std::vector<Tap> tx = Taps(out.m_nWidth, w, nScaleX);
    const std::vector<Tap> ty = Taps(out.m_nHeight, h, nScaleY);
    for (int y = 0; y < out.m_nHeight; ++y) {
        const Tap& ry = ty[static_cast<size_t>(y)];
        if (ry.i0 >= h)
            continue;
        const unsigned char* r0 = image.Row(ry.i0);
        const unsigned char* r1 = image.Row(ry.i1);
        unsigned char* o = out.Row(y);
        for (int x = 0; x < out.m_nWidth; ++x) {
            const Tap& rx = tx[static_cast<size_t>(x)];
            if (rx.i0 >= w)
                continue;
            const int64_t v =
                ry.w0 * (rx.w0 * r0[rx.i0] + rx.w1 * r0[rx.i1]) + ry.w1 * (rx.w0 * r1[rx.i0] + rx.w1 * r1[rx.i1]);
            o[x] = static_cast<unsigned char>(std::min<int64_t>(v >> 22, 255));
        }
    }
    out.m_nLightType = image.m_nLightType;
    image = out;
    return 0;
}

int CImageResizer::ProcessImageALL(std::vector<CRawImagePlus>& images, int reference)
{
    return ProcessEach(images, reference, 1);
}

// ---- CImageScaleIDCard

int CImageScaleIDCard::ImageScaleIDCard(CRawImage& source, CRawImage& target, double scaleX, double scaleY,
                                        int interpolate)
{
    switch (source.m_nBitCount) {
    case 1:
        return BinnaryImgScale(source, target, scaleX, scaleY, interpolate);
    case 8:
        return GrayImgScale(source, target, scaleX, scaleY, interpolate);
    case 24:
        return TrueColorImgScaleEx(source, target, scaleX, scaleY, interpolate);
    default:
        return 0;
    }
}

namespace {

// Source position of one output position of the scalers: whole parts and fractions, the next index clamped at
// the last column or row.
struct ScaleTap
{
    int i0;
    int i1;
    double f;
};

std::vector<ScaleTap> ScaleTaps(int outSize, int inSize, double scale)
{
    std::vector<ScaleTap> taps(static_cast<size_t>(outSize));
    for (int x = 0; x < outSize; ++x) {
        const double p = x / scale;
        const int a = static_cast<int>(p);
        taps[static_cast<size_t>(x)] = ScaleTap{a, std::min(a + 1, inSize - 1), p - a};
    }
    return taps;
}

// The target of a scaler, zero-filled; false when the scale leaves no pixel.
bool MakeTarget(CRawImage& source, CRawImage& target, double scaleX, double scaleY, int bits)
{
    if (source.Rows() == nullptr || !(scaleX > 0) || !(scaleY > 0))
        return false;
    const double w = source.m_nWidth * scaleX;
    const double h = source.m_nHeight * scaleY;
    if (!(w >= 1 && h >= 1 && w < 1 << 20 && h < 1 << 20))
        return false;
    return target.Init(static_cast<int>(w), static_cast<int>(h), bits, CDib::kDefaultResolution) == 1;
}

// Bilinear blend of the four neighbours' values given by value(x, y).
template <typename Value> double Blend(const ScaleTap& tx, const ScaleTap& ty, Value value)
{
    return ty.f * (tx.f * value(tx.i1, ty.i1) + (1 - tx.f) * value(tx.i0, ty.i1)) +
           (1 - ty.f) * (tx.f * value(tx.i1, ty.i0) + (1 - tx.f) * value(tx.i0, ty.i0));
}

template <typename Pixel>
int ScaleWith(CRawImage& source, CRawImage& target, double scaleX, double scaleY, int bits, Pixel pixel)
{
    CRawImage out;
    if (!MakeTarget(source, out, scaleX, scaleY, bits))
        return 0;
    const std::vector<ScaleTap> tx = ScaleTaps(out.m_nWidth, source.m_nWidth, scaleX);
    const std::vector<ScaleTap> ty = ScaleTaps(out.m_nHeight, source.m_nHeight, scaleY);
    for (int y = 0; y < out.m_nHeight; ++y) {
        if (ty[static_cast<size_t>(y)].i0 >= source.m_nHeight)
            continue;
        for (int x = 0; x < out.m_nWidth; ++x)
            if (tx[static_cast<size_t>(x)].i0 < source.m_nWidth)
                pixel(out, x, y, tx[static_cast<size_t>(x)], ty[static_cast<size_t>(y)]);
    }
    target = out;
    return 1;
}

} // namespace

int CImageScaleIDCard::GrayImgScale(CRawImage& source, CRawImage& target, double scaleX, double scaleY, int)
{
    return ScaleWith(source, target, scaleX, scaleY, 8,
                     [&source](CRawImage& out, int x, int y, const ScaleTap& tx, const ScaleTap& ty) {
                         const double v = Blend(tx, ty, [&](int i, int j) { return source.Row(j)[i]; });
                         out.Row(y)[x] = static_cast<unsigned char>(std::clamp(static_cast<int>(v), 0, 255));
                     });
}

int CImageScaleIDCard::TrueColorImgScaleEx(CRawImage& source, CRawImage& target, double scaleX, double scaleY, int)
{
    return ScaleWith(source, target, scaleX, scaleY, 24,
                     [&source](CRawImage& out, int x, int y, const ScaleTap& tx, const ScaleTap& ty) {
                         for (int c = 0; c < 3; ++c) {
                             const double v = Blend(tx, ty, [&](int i, int j) { return source.Row(j)[i * 3 + c]; });
                             out.Row(y)[x * 3 + c] =
                                 static_cast<unsigned char>(std::clamp(static_cast<int>(v), 0, 255));
                         }
                     });
}

int CImageScaleIDCard::BinnaryImgScale(CRawImage& source, CRawImage& target, double scaleX, double scaleY, int)
{
    return ScaleWith(source, target, scaleX, scaleY, 1,
                     [&source](CRawImage& out, int x, int y, const ScaleTap& tx, const ScaleTap& ty) {
                         const double v =
                             Blend(tx, ty, [&](int i, int j) { return bitrow::IsBlack(source.Row(j), i) ? 1.0 : 0.0; });
                         if (v > 0.2)
                             bitrow::SetBlack(out.Row(y), x);
                     });
}
