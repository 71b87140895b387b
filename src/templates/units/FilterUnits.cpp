#include "templates/units/FilterUnits.h"

#include "templates/ProcessImage.h"
#include "templates/XmlValue.h"

namespace {

const CProcessUnitRegistrar kGrey(PROCESS_TRUE_COLOR_TO_GRAY, &MakeUnit<CTrueColorToGrayEx>);
const CAutoUnitRegistrar kAutoGrey(AUTO_TRUE_COLOR_TO_GRAY, &MakeUnit<CTrueColorToGrayEx>);
const CProcessUnitRegistrar kBlur(PROCESS_BLUR_AVERAGE, &MakeUnit<CBlurAverage>);
const CProcessUnitRegistrar kMedian(PROCESS_MEDIAN_FILTER, &MakeUnit<CMedianFilterEx>);
const CProcessUnitRegistrar kInvert(PROCESS_INVERT_IMAGE, &MakeUnit<CInvertImage>);

} // namespace

// ---- CTrueColorToGrayEx

int CTrueColorToGrayEx::Read(CMarkup& xml)
{
    if (!xml.FindElem(L"CTrueColorToGrayEx"))
        return 0;
    nFilter = xmlvalue::Int(xml, L"nFilter");
    GetProcessRect(xml);
    return 1;
}

int CTrueColorToGrayEx::Save(CMarkup&)
{
    return 1;
}

int CTrueColorToGrayEx::Process(CRawImage& image)
{
    if (image.m_nBitCount != 24 || image.IsEmpty())
        return 1;
    return image.TrueColorToGray(nullptr, nFilter);
}

int CTrueColorToGrayEx::ProcessImageALL(std::vector<CRawImagePlus>& images, int reference)
{
    return ProcessColourOnly(images, reference);
}

// ---- CBlurAverage

int CBlurAverage::Read(CMarkup& xml)
{
    if (!xml.FindElem(L"CBlurAverage"))
        return 0;
    nType = xmlvalue::Int(xml, L"nType");
    return 1;
}

int CBlurAverage::Save(CMarkup&)
{
    return 1;
}

int CBlurAverage::Process(CRawImage& image)
{
    if (image.m_nBitCount != 8 || image.IsEmpty())
        return 1;
    return image.coBlurAverage_c(nullptr, nType);
}

int CBlurAverage::ProcessImageALL(std::vector<CRawImagePlus>& images, int reference)
{
    return ProcessEach(images, reference, 0);
}

// ---- CMedianFilterEx

int CMedianFilterEx::Read(CMarkup& xml)
{
    if (!xml.FindElem(L"CMedianFilterEx"))
        return 0;
    GetProcessRect(xml);
    return 1;
}

int CMedianFilterEx::Save(CMarkup&)
{
    return 1;
}

int CMedianFilterEx::Process(CRawImage& image)
{
    CRawImage copy(image);
    CRawImage filtered;
    if (copy.MedianFilter(&filtered) == 1)
        image = filtered;
    return 0;
}

int CMedianFilterEx::ProcessImageALL(std::vector<CRawImagePlus>& images, int reference)
{
    return ProcessEach(images, reference, 0);
}

// ---- CInvertImage

int CInvertImage::Read(CMarkup& xml)
{
    if (!xml.FindElem(L"CInvertImage"))
        return 0;
    GetProcessRect(xml);
    return 1;
}

int CInvertImage::Save(CMarkup&)
{
    return 1;
}

// Grey and colour bytes become 255 - value, other depths have their bits toggled, over the rows top .. bottom - 1
// and the columns left .. right - 1.
int CInvertImage::Process(CRawImage& image)
{
    if (image.IsEmpty() || image.Rows() == nullptr)
        return 0;
    tagRECT r = m_rcProcess;
    if (r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0)
        r = tagRECT{0, 0, image.m_nWidth, image.m_nHeight};
    if (r.left == r.right || r.top == r.bottom)
        return 1;
    if (r.left < 0 || r.top < 0 || r.left > r.right || r.top > r.bottom || r.right > image.m_nWidth ||
        r.bottom > image.m_nHeight)
        return 0;
    for (int y = r.top; y < r.bottom; ++y) {
        unsigned char* row = image.Row(y);
        if (image.m_nBitCount == 8 || image.m_nBitCount == 24) {
            const int bytes = image.m_nBitCount / 8;
            for (int i = r.left * bytes; i < r.right * bytes; ++i)
                row[i] = static_cast<unsigned char>(255 - row[i]);
        } else if (image.m_nBitCount == 1) {
            for (int x = r.left; x < r.right; ++x)
                row[x >> 3] ^= static_cast<unsigned char>(0x80 >> (x & 7));
        } else {
            const int64_t bits = image.m_nBitCount;
            for (int64_t bit = r.left * bits; bit < r.right * bits; ++bit)
                row[bit >> 3] ^= static_cast<unsigned char>(0x80 >> (bit & 7));
        }
    }
    return 1;
}

int CInvertImage::ProcessImageALL(std::vector<CRawImagePlus>& images, int reference)
{
    return ProcessEach(images, reference, 0);
}
