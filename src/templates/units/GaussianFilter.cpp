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
        if (n > kDirectReach) {
            prefix[0] = 0.0;
            for (int x = 0; x < W; ++x)
                prefix[static_cast<size_t>(x) + 1] = prefix[static_cast<size_t>(x)] + row[x] * kTap;
        }
        for (int x = 0; x < W; ++x) {
            const int lo = std::max(x - n, 0);
            const int hi = std::min(x + n, W - 1);
            double s = 0.0, w = 0.0;
            if (n > kDirectReach) {
                s = prefix[static_cast<size_t>(hi) + 1] - prefix[static_cast<size_t>(lo)];
                w = (hi - lo + 1) * kTap;
            } else {
                for (int i = lo; i <= hi; ++i) {
                    s += row[i] * kTap;
                    w += kTap;
                }
            }
            out[x] = s / w;
        }
    }
    for (int x = 0; x < W; ++x) {
        if (n > kDirectReach) {
            prefix[0] = 0.0;
            for (int y = 0; y < H; ++y)
                prefix[static_cast<size_t>(y) + 1] =
                    prefix[static_cast<size_t>(y)] + b[static_cast<size_t>(y) * W + x] * kTap;
        }
        for (int y = 0; y < H; ++y) {
            const int lo = std::max(y - n, 0);
            const int hi = std::min(y + n, H - 1);
            double s = 0.0, w = 0.0;
            if (n > kDirectReach) {
                s = prefix[static_cast<size_t>(hi) + 1] - prefix[static_cast<size_t>(lo)];
                w = (hi - lo + 1) * kTap;
            } else {
                for (int j = lo; j <= hi; ++j) {
                    s += b[static_cast<size_t>(j) * W + x] * kTap;
                    w += kTap;
                }
            }
            const double v = std::floor(std::floor(s) / w);
            image.Row(y)[x] = static_cast<unsigned char>(std::clamp(v, 0.0, 255.0));
        }
    }
    return 0;
}

int CGaussianFilter::ProcessImageALL(std::vector<CRawImagePlus>& images, int reference)
{
    return ProcessEach(images, reference, 0);
}
