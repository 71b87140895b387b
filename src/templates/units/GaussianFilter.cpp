#include "templates/units/GaussianFilter.h"

#include "templates/ProcessImage.h"
#include "templates/XmlValue.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const CProcessUnitRegistrar kGaussian(PROCESS_GAUSSIAN_FILTER, &MakeUnit<CGaussianFilter>);

} // namespace

int CGaussianFilter::Read(CMarkup& xml)
{
    if (!xml.FindElem(L"CGaussianFilter"))
        return 0;
    fSigma = xmlvalue::Int(xml, L"fSigma");
    return 1;
}

int CGaussianFilter::Save(CMarkup&)
{
    return 1;
}

// Every tap weighs 1/7. The vertical weighted sum is truncated to an integer before it is divided by the weight.
int CGaussianFilter::Process(CRawImage& image)
{
    if (image.m_nBitCount != 8 || image.IsEmpty() || image.Rows() == nullptr)
        return 0;
    const double tap = 0.14285714285714285;
    const int W = image.m_nWidth;
    const int H = image.m_nHeight;
    // Sigma is bounded by the image: more taps than pixels change nothing.
    const double reach = std::ceil(3.0 * std::max(fSigma, 0.0));
    const int n = static_cast<int>(std::min(reach, static_cast<double>(std::max(W, H))));
    std::vector<double> b(static_cast<size_t>(W) * static_cast<size_t>(H));
    for (int y = 0; y < H; ++y) {
        const unsigned char* row = image.Row(y);
        for (int x = 0; x < W; ++x) {
            double s = 0.0, w = 0.0;
            for (int i = std::max(x - n, 0); i <= std::min(x + n, W - 1); ++i) {
                s += row[i] * tap;
                w += tap;
            }
            b[static_cast<size_t>(y) * W + x] = s / w;
        }
    }
    for (int y = 0; y < H; ++y) {
        unsigned char* row = image.Row(y);
        for (int x = 0; x < W; ++x) {
            double s = 0.0, w = 0.0;
            for (int j = std::max(y - n, 0); j <= std::min(y + n, H - 1); ++j) {
                s += b[static_cast<size_t>(j) * W + x] * tap;
                w += tap;
            }
            const double v = std::floor(std::floor(s) / w);
            row[x] = static_cast<unsigned char>(std::clamp(v, 0.0, 255.0));
        }
    }
    return 0;
}

int CGaussianFilter::ProcessImageALL(std::vector<CRawImagePlus>& images, int reference)
{
    return ProcessEach(images, reference, 0);
}
