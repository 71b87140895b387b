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

namespace {

// Windows up to this reach are summed tap by tap; wider ones (only absurd sigmas) through prefix sums, so that
// the time stays linear in the image size. The two forms agree up to the rounding of the last bit.
constexpr int kDirectReach = 16;
constexpr double kTap = 0.14285714285714285;

// Filters one line of length values read by in(k): for each position i, the sum of the taps of the window
// [i - n, i + n] clipped to the line and the sum of their weights go to out(i, sum, weight).
template <typename In, typename Out> void FilterLine(In in, Out out, int length, int n, std::vector<double>& prefix)
{
    const bool wide = n > kDirectReach;
    if (wide) {
        prefix[0] = 0.0;
        for (int k = 0; k < length; ++k)
            prefix[static_cast<size_t>(k) + 1] = prefix[static_cast<size_t>(k)] + in(k)*kTap;
    }
    for (int i = 0; i < length; ++i) {
        const int lo = std::max(i - n, 0);
        const int hi = std::min(i + n, length - 1);
        double sum = 0.0, weight = 0.0;
        if (wide) {
            sum = prefix[static_cast<size_t>(hi) + 1] - prefix[static_cast<size_t>(lo)];
            weight = (hi - lo + 1) * kTap;
        } else {
            for (int k = lo; k <= hi; ++k) {
                sum += in(k)*kTap;
                weight += kTap;
            }
        }
        out(i, sum, weight);
    }
}

} // namespace

// Every tap weighs 1/7. The vertical weighted sum is truncated to an integer before it is divided by the weight.
int CGaussianFilter::Process(CRawImage& image)
{
    if (image.m_nBitCount != 8 || image.IsEmpty() || image.Rows() == nullptr)
        return 0;
    const int W = image.m_nWidth;
    const int H = image.m_nHeight;
    // Sigma is bounded by the image: more taps than pixels change nothing.
    const double reach = std::ceil(3.0 * std::max(fSigma, 0.0));
    const int n = static_cast<int>(std::min(reach, static_cast<double>(std::max(W, H))));
    std::vector<double> b(static_cast<size_t>(W) * static_cast<size_t>(H));
    std::vector<double> prefix(static_cast<size_t>(std::max(W, H)) + 1);
    for (int y = 0; y < H; ++y) {
        const unsigned char* row = image.Row(y);
        double* out = &b[static_cast<size_t>(y) * W];
        FilterLine([row](int k) { return row[k]; }, [out](int x, double sum, double weight) { out[x] = sum / weight; },
                   W, n, prefix);
    }
    for (int x = 0; x < W; ++x) {
        FilterLine([&b, W, x](int k) { return b[static_cast<size_t>(k) * W + x]; },
                   [&image, x](int y, double sum, double weight) {
                       const double v = std::floor(std::floor(sum) / weight);
                       image.Row(y)[x] = static_cast<unsigned char>(std::clamp(v, 0.0, 255.0));
                   },
                   H, n, prefix);
    }
    return 0;
}

int CGaussianFilter::ProcessImageALL(std::vector<CRawImagePlus>& images, int reference)
{
    return ProcessEach(images, reference, 0);
}
