/*
 * Remaps the grey levels of 8-bit images. Read takes the type from the template, and Process
 * either spreads the levels by their cumulative histogram or, for type 2, hands a copy to
 * AdjustColor. ProcessImageALL runs the same step through ProcessEach.
 */
#include "templates/units/HistogramEqualization.h"

#include "templates/ProcessImage.h"
#include "templates/XmlValue.h"

#include <algorithm>
#include <cmath>

namespace {

const CProcessUnitRegistrar kEqualize(PROCESS_HISTOGRAM_EQUALIZATION, &MakeUnit<CHistogramEqualization>);

} // namespace

int CHistogramEqualization::Read(CMarkup& xml)
{
    if (!xml.FindElem(L"CHistogramEqualization"))
        return 0;
    nType = xmlvalue::Int(xml, L"nType");
    return 1;
}

int CHistogramEqualization::Save(CMarkup&)
{
    return 1;
}

// map(v) = floor(0.5 + 255 * cumulative share of the levels up to v), the share summed in single precision.
int CHistogramEqualization::Process(CRawImage& image)
{
    if (image.m_nBitCount != 8 || image.IsEmpty() || image.Rows() == nullptr)
        return 0;
    if (nType == 2) {
        CRawImage copy(image);
        CRawImage adjusted;
        copy.AdjustColor(&adjusted, 2, 100, nullptr, 0);
        // An empty result leaves the image as it was.
        if (!adjusted.IsEmpty())
            image = adjusted;
        return 0;
    }
    const int W = image.m_nWidth;
    const int H = image.m_nHeight;
    int64_t histogram[256] = {};
    for (int y = 0; y < H; ++y) {
        const unsigned char* row = image.Row(y);
        for (int x = 0; x < W; ++x)
            ++histogram[row[x]];
    }
    const double total = std::max<int64_t>(1, static_cast<int64_t>(W) * H);
    unsigned char map[256];
    float cumulative = 0.0f;
    for (int v = 0; v < 256; ++v) {
        cumulative += static_cast<float>(histogram[v] / total);
        // With half the pixels at 10 and half at 200, level 10 maps to floor(0.5 + 127.5) = 128
        // and level 200 to 255. The clamp keeps the cast in byte range when rounding carries the
        // single-precision sum past 1.
        map[v] = static_cast<unsigned char>(std::clamp(std::floor(0.5f + cumulative * 255.0f), 0.0f, 255.0f));
    }
    for (int y = 0; y < H; ++y) {
        unsigned char* row = image.Row(y);
        for (int x = 0; x < W; ++x)
            row[x] = map[row[x]];
    }
    return 0;
}

int CHistogramEqualization::ProcessImageALL(std::vector<CRawImagePlus>& images, int reference)
{
    return ProcessEach(images, reference, 0);
}
