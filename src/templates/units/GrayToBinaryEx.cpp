#include "templates/units/GrayToBinaryEx.h"

#include "templates/ProcessImage.h"
#include "templates/XmlValue.h"
#include "templates/units/TakeResult.h"

namespace {

const CProcessUnitRegistrar kBinary(PROCESS_GRAY_TO_BINARY, &MakeUnit<CGrayToBinaryEx>);

void StoreIfPresent(const CMarkup& xml, const wchar_t* name, int32_t& value)
{
    CStdStringW text = xml.GetAttrib(name);
    if (!text.empty())
        value = xmlvalue::Int(text.c_str());
}

} // namespace

int CGrayToBinaryEx::Read(CMarkup& xml)
{
    if (!xml.FindElem(L"CGrayToBinaryEx"))
        return 0;
    xml.IntoElem();
    if (xml.FindElem(L"vecBinaryParam")) {
        StoreIfPresent(xml, L"nFusionMethod", nFusionMethod);
        vecBinaryParam.clear();
        xml.IntoElem();
        BINARYPARAM work;
        while (xml.FindElem(L"BINARYPARAM")) {
            StoreIfPresent(xml, L"nMethod", work.nMethod);
            StoreIfPresent(xml, L"nBlockNum", work.nBlockNum);
            vecBinaryParam.push_back(work);
        }
        xml.OutOfElem();
    }
    xml.OutOfElem();
    GetProcessRect(xml);
    return 1;
}

int CGrayToBinaryEx::Save(CMarkup&)
{
    return 1;
}

int CGrayToBinaryEx::Process(CRawImage& image)
{
    if (vecBinaryParam.empty() || image.m_nBitCount != 8 || image.IsEmpty())
        return 1;
    CRawImage fused;
    for (size_t k = 0; k < vecBinaryParam.size(); ++k) {
        const BINARYPARAM& p = vecBinaryParam[k];
        if (p.nBlockNum < 1)
            return 0;
        CRawImage result;
        // More strips than columns leave every strip but the last empty, and the last covers the whole width:
        // that is one strip, without walking the empty ones.
        const int strips = p.nBlockNum > image.m_nWidth ? 1 : p.nBlockNum;
        // Binarising into another image only reads this one.
        image.GrayToBinaryBlock(&result, strips, p.nMethod);
        if (result.IsEmpty() || result.m_nBitCount != 1 || result.m_nWidth != image.m_nWidth ||
            result.m_nHeight != image.m_nHeight)
            return 0;
        if (k == 0) {
            fused = std::move(result);
            continue;
        }
        // A pixel stays black only where this result is black as well.
        const size_t bytes = static_cast<size_t>((fused.m_nWidth + 7) / 8);
        for (int y = 0; y < fused.m_nHeight; ++y) {
            unsigned char* dst = fused.Row(y);
            const unsigned char* src = result.Row(y);
            for (size_t i = 0; i < bytes; ++i)
                dst[i] &= src[i];
        }
    }
    units::TakeResult(image, fused);
    return 1;
}

int CGrayToBinaryEx::ProcessImageALL(std::vector<CRawImagePlus>& images, int reference)
{
    return ProcessEach(images, reference, 0);
}
