/*
 * Makes four image operations available as process units that can be created by a process
 * constant. Each registrar ties a constant to the MakeUnit factory of one class. A unit first
 * takes its settings from its own XML element in Read, and Process then applies them to a single
 * image. For a whole image list, ProcessImageALL passes the work to a shared helper of the base.
 */
#include "templates/units/FilterUnits.h"

#include "templates/ProcessImage.h"
#include "templates/XmlValue.h"

namespace {

// The grey unit has two registrars, one per registry, both with the same factory; the other units
// have one each.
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
    // Reached only when the element was found, so a failed Read keeps the earlier nFilter, -1 on a
    // new unit.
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
    // An image already turned grey has 8 bits and leaves here, so a repeated call does not convert
    // it twice.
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
    // Colour images pass through unblurred, so a grey conversion has to come earlier in the
    // sequence.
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
    // The filter reads a copy and writes to a separate result, and the image is replaced only on
    // answer 1. The return value is 0 either way, so it does not tell a caller whether filtering
    // took place.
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

// The image inverted in place by the image operation, inside the process rectangle (the whole image when it is
// all zero): 1, or 0 with the image unchanged when it has no pixels or the rectangle reaches outside it.
int CInvertImage::Process(CRawImage& image)
{
    return image.Invert(nullptr, m_rcProcess);
}

int CInvertImage::ProcessImageALL(std::vector<CRawImagePlus>& images, int reference)
{
    return ProcessEach(images, reference, 0);
}
