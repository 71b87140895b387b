/*
 * Finds edges in 8-bit grey images and supplies 3 x 3 blurs and derivatives. The edge detector
 * goes from Process to CannyProcess, which takes derivatives, suppresses non-maxima and traces
 * edges in one pass over the rows and one over a stack. The blurs copy the source into a padded
 * matrix, prepare the target, convolve the padded copy and, for the mean filters, rewrite the
 * outermost pixels. Functions return 1 on success and 0 for input they do not accept, and a target
 * may already have been initialised when a later step fails.
 */
#include "ipservice/CannyPLV.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

bool IsGrey(const CRawImage* image)
{
    return image != nullptr && image->m_nBitCount == 8 && !image->IsEmpty() && image->m_nWidth > 0 &&
           image->m_nHeight > 0;
}

// Rounded weights that add up to 0.9998 here and 0.9997 in the next table. As imFilter truncates,
// a flat area of 100 comes out as 99.
const double kGauss10[3][3] = {{0.0751, 0.1238, 0.0751}, {0.1238, 0.2042, 0.1238}, {0.0751, 0.1238, 0.0751}};
const double kGauss05[3][3] = {{0.0113, 0.0838, 0.0113}, {0.0838, 0.6193, 0.0838}, {0.0113, 0.0838, 0.0113}};

// Derivatives with the weights (a, b, a) across the difference.
int Derivatives(MatData<int>& gx, MatData<int>& gy, CRawImage* image, int a, int b)
{
    if (!IsGrey(image))
        return 0;
    const int w = image->m_nWidth, h = image->m_nHeight;
    // The caller sizes both planes to the image beforehand; they are checked here, not resized.
    if (gx.nRows != h || gx.nCols != w || gy.nRows != h || gy.nCols != w)
        return 0;
    MatData<unsigned char> p;
    // Repeating the edge pixels by one gives border pixels a full neighbourhood without inventing
    // a step at the image's edge.
    if (!BorderHandle(p, image, 1, 0, 0))
        return 0;
    for (int y = 0; y < h; ++y) {
        const unsigned char* up = p[y];
        const unsigned char* mid = p[y + 1];
        const unsigned char* down = p[y + 2];
        int* ox = gx[y];
        int* oy = gy[y];
        for (int x = 0; x < w; ++x) {
            // Padding shifts everything by one, so padded column x + 1 and row y + 1 hold image
            // pixel (x, y), and l and r are its neighbours. A step from 10 to 20 across the pixel
            // gives 40 with weights 1, 2, 1 and 160 with 3, 10, 3.
            const int l = x, c = x + 1, r = x + 2;
            ox[x] = (a * up[r] + b * mid[r] + a * down[r]) - (a * up[l] + b * mid[l] + a * down[l]);
            oy[x] = (a * down[l] + b * down[c] + a * down[r]) - (a * up[l] + b * up[c] + a * up[r]);
        }
    }
    return 1;
}

// The start of every blur: the 8-bit source padded by size / 2 with zeros, then the target initialised at the
// source size (source and target may be one image).
bool PrepareBlur(CRawImage& target, CRawImage& source, int size, MatData<unsigned char>& padded)
{
    // The order of the conditions matters: the pixels are copied into padded before Init touches
    // the target, which is what allows both arguments to be the same image.
    return IsGrey(&source) && BorderHandle(padded, &source, size / 2, 1, 0) &&
           target.Init(source.m_nWidth, source.m_nHeight, 8, CDib::kDefaultResolution) == 1;
}

int Blur(CRawImage& target, CRawImage& source, int size, const MatData<double>& kernel)
{
    MatData<unsigned char> padded;
    return PrepareBlur(target, source, size, padded) ? imFilter(target, padded, kernel, size) : 0;
}

} // namespace

Canny_PLV::Canny_PLV(double low, double high, int aperture, bool l2)
{
    // Thresholds may come in either order; the code below relies on low not exceeding high.
    if (low > high)
        std::swap(low, high);
    // With the L2 norm CannyProcess compares squared magnitudes and takes no root, so the
    // thresholds are squared to match: 50 becomes 2500. The cap of 32767 keeps the square,
    // 1073676289, inside an int. Negative thresholds are not squared, as that would turn them into
    // positive limits.
    if (l2) {
        low = std::min(low, 32767.0);
        high = std::min(high, 32767.0);
        if (low > 0)
            low *= low;
        if (high > 0)
            high *= high;
    }
    m_nLow = static_cast<int>(low);
    m_nHigh = static_cast<int>(high);
    // Even values and those outside 3 .. 7 become 3, which leaves 3, 5 or 7.
    m_nAperture = (aperture % 2 == 0 || aperture < 3 || aperture > 7) ? 3 : aperture;
    m_bL2 = l2 ? 1 : 0;
}

int Canny_PLV::Process(CRawImage* source, CRawImage& target)
{
    if (!IsGrey(source))
        return 0;
    // The pointer is only borrowed. Width and height have to be stored before CannyProcess runs,
    // because it sizes its buffers and loops by these members.
    m_pImage = source;
    m_nWidth = source->m_nWidth;
    m_nHeight = source->m_nHeight;
    if (target.Init(m_nWidth, m_nHeight, 8, CDib::kDefaultResolution) != 1)
        return 0;
    return CannyProcess(*source, target);
}

namespace {

// The 3 x 3 Sobel derivatives of row y with replicated borders, as Sobel() gives them, into dx and dy.
void SobelRow(const CRawImage& image, int y, int* dx, int* dy)
{
    const int w = image.m_nWidth, h = image.m_nHeight;
    const unsigned char* up = image.Row(std::max(y - 1, 0));
    const unsigned char* mid = image.Row(y);
    const unsigned char* down = image.Row(std::min(y + 1, h - 1));
    // Only the first and last column need clamped neighbours, so the loop between them does
    // without the test. In an image one pixel wide both neighbours are the pixel itself and dx is
    // 0.
    const auto at = [&](int x) -> int { return std::clamp(x, 0, w - 1); };
    const auto one = [&](int x, int l, int r) {
        dx[x] = (up[r] + 2 * mid[r] + down[r]) - (up[l] + 2 * mid[l] + down[l]);
        dy[x] = (down[l] + 2 * down[x] + down[r]) - (up[l] + 2 * up[x] + up[r]);
    };
    one(0, at(-1), at(1));
    for (int x = 1; x < w - 1; ++x) {
        dx[x] = (up[x + 1] + 2 * mid[x + 1] + down[x + 1]) - (up[x - 1] + 2 * mid[x - 1] + down[x - 1]);
        dy[x] = (down[x - 1] + 2 * down[x] + down[x + 1]) - (up[x - 1] + 2 * up[x] + up[x + 1]);
    }
    if (w > 1)
        one(w - 1, at(w - 2), at(w));
}

} // namespace

// Non-maximum suppression with the fixed-point direction test over a ring of three magnitude rows, then
// hysteresis from the strong maxima through the candidates. The derivatives are taken row by row as the ring
// moves (two rows of them are live at once), which reads the picture once and keeps no full-size gradient planes.
int Canny_PLV::CannyProcess(const CRawImage& source, CRawImage& target)
{
    const int w = m_nWidth, h = m_nHeight;
    std::vector<int> derivatives(4 * static_cast<size_t>(w));
    int* gxRow[2] = {derivatives.data(), derivatives.data() + w};
    int* gyRow[2] = {derivatives.data() + 2 * static_cast<size_t>(w), derivatives.data() + 3 * static_cast<size_t>(w)};
    // The map has a frame one cell wide. Its cells mean 0 for a candidate, 1 for no edge and 2 for
    // an edge; with the frame set to 1, the tracing below needs no bounds checks.
    const size_t mapStep = static_cast<size_t>(w) + 2;
    std::vector<int> ring(3 * mapStep, 0);
    int* mag[3] = {ring.data(), ring.data() + mapStep, ring.data() + 2 * mapStep};
    std::vector<unsigned char> map(mapStep * (static_cast<size_t>(h) + 2), 0);
    std::fill(map.begin(), map.begin() + static_cast<std::ptrdiff_t>(mapStep), 1);
    std::fill(map.end() - static_cast<std::ptrdiff_t>(mapStep), map.end(), 1);
    std::vector<size_t> stack;
    // Only a starting capacity; the stack grows if more edge pixels turn up.
    stack.reserve(static_cast<size_t>(w) * h >= 10240 ? static_cast<size_t>(w) * h / 10 : 1024);
    const int low = m_nLow, high = m_nHigh;
    // |dx| and |dy| stay below 1024, so the fixed-point products fit in 32 bits.
    constexpr int kTg22 = 13573, kTg67 = 79109;
    // Row i - 1 can be judged only when the magnitudes of row i exist, so the loop runs one step
    // behind and one step past the image, where a row of zeros stands in for the row below the
    // last.
    for (int i = 0; i <= h; ++i) {
        // Row 0 goes to the middle slot, since step 0 skips the rotation at the end. mag[0] is
        // still zero then and acts as the row above the image.
        int* norm = mag[i > 0 ? 2 : 1] + 1;
        if (i < h) {
            int* dx = gxRow[i & 1];
            int* dy = gyRow[i & 1];
            SobelRow(source, i, dx, dy);
            if (m_bL2)
                for (int j = 0; j < w; ++j)
                    norm[j] = dx[j] * dx[j] + dy[j] * dy[j];
            else
                for (int j = 0; j < w; ++j)
                    norm[j] = std::abs(dx[j]) + std::abs(dy[j]);
            // Zeros on both sides let the comparisons with j - 1 and j + 1 run at the first and
            // last column.
            norm[-1] = norm[w] = 0;
        } else {
            std::fill(norm - 1, norm + w + 1, 0);
        }
        if (i == 0)
            continue;
        unsigned char* row = map.data() + mapStep * static_cast<size_t>(i) + 1;
        row[-1] = row[w] = 1;
        const int* m0 = mag[1] + 1; // row i - 1
        const int* above = mag[0] + 1;
        const int* below = mag[2] + 1;
        // Row i has just been written to the other of the two slots, so the derivatives of row i -
        // 1 are still intact.
        const int* dx = gxRow[(i - 1) & 1];
        const int* dy = gyRow[(i - 1) & 1];
        bool prevFlag = false;
        for (int j = 0; j < w; ++j) {
            const int m = m0[j];
            bool maximum = false;
            if (m > low) {
                const int xs = dx[j], ys = dy[j];
                const int ax = std::abs(xs);
                const int ay = std::abs(ys) << 15;
                const int tg22 = ax * kTg22;
                // Both sides are scaled by 32768, so the limits are slopes of about 0.414 and
                // 2.414. With dx = 100, dy = 30 gives 983040 < 1357300 and compares left with
                // right, while dy = 100 gives 3276800, between the limits, and compares along a
                // diagonal.
                if (ay < tg22) {
                    // Strict on one side and not on the other, so that of two equal neighbours
                    // exactly one, the left, survives. The vertical case keeps the upper one in
                    // the same way.
                    maximum = m > m0[j - 1] && m >= m0[j + 1];
                } else if (ay > ax * kTg67) {
                    maximum = m > above[j] && m >= below[j];
                } else {
                    // Derivatives of equal sign compare upper left with lower right, those of
                    // opposite sign upper right with lower left.
                    const int s = (xs ^ ys) < 0 ? -1 : 1;
                    maximum = m > above[j - s] && m > below[j + s];
                }
            }
            if (!maximum) {
                prevFlag = false;
                row[j] = 1;
                continue;
            }
            // A strong maximum next to a seed on its left or directly above is stored as a
            // candidate instead of being pushed. The tracing reaches it from that seed anyway, so
            // the result is the same with a shorter stack.
            if (!prevFlag && m > high &&
                row[static_cast<std::ptrdiff_t>(j) - static_cast<std::ptrdiff_t>(mapStep)] != 2) {
                row[j] = 2;
                stack.push_back(static_cast<size_t>(row + j - map.data()));
                prevFlag = true;
            } else {
                row[j] = 0;
            }
        }
        // The rows move up by exchanging pointers, and the oldest buffer is overwritten by the
        // next row.
        int* scrolled = mag[0];
        mag[0] = mag[1];
        mag[1] = mag[2];
        mag[2] = scrolled;
    }
    const std::ptrdiff_t s = static_cast<std::ptrdiff_t>(mapStep);
    const std::ptrdiff_t offsets[8] = {-1, 1, -s - 1, -s, -s + 1, s - 1, s, s + 1};
    while (!stack.empty()) {
        const size_t at = stack.back();
        stack.pop_back();
        for (std::ptrdiff_t o : offsets) {
            const size_t n = static_cast<size_t>(static_cast<std::ptrdiff_t>(at) + o);
            // A cell becomes 2 before it is pushed, so none is pushed twice and the loop ends.
            // Candidates that no seed reaches stay 0 and come out black.
            if (map[n] == 0) {
                map[n] = 2;
                stack.push_back(n);
            }
        }
    }
    for (int y = 0; y < h; ++y) {
        const unsigned char* src = map.data() + mapStep * static_cast<size_t>(y + 1) + 1;
        unsigned char* dst = target.Row(y);
        for (int x = 0; x < w; ++x)
            dst[x] = src[x] == 2 ? 255 : 0;
    }
    return 1;
}

// Mode 0 repeats the nearest edge pixel, mode 1 fills the margin with value. The target becomes 2
// * border larger in each direction.
int BorderHandle(MatData<unsigned char>& target, CRawImage* source, int border, int mode, int value)
{
    if (!IsGrey(source) || (mode != 0 && mode != 1) || border < 0)
        return 0;
    const int w = source->m_nWidth, h = source->m_nHeight, b = border;
    if (!target.init(h + 2 * b, w + 2 * b))
        return 0;
    for (int y = 0; y < h; ++y)
        std::memcpy(target[y + b] + b, source->Row(y), static_cast<size_t>(w));
    if (mode == 0) {
        // The sides are filled first. The whole padded rows are then copied up and down, which
        // gives the corners the value of the image's corner pixel.
        for (int y = b; y < h + b; ++y) {
            unsigned char* row = target[y];
            std::fill(row, row + b, row[b]);
            std::fill(row + b + w, row + 2 * b + w, row[b + w - 1]);
        }
        for (int y = 0; y < b; ++y) {
            std::memcpy(target[y], target[b], static_cast<size_t>(w + 2 * b));
            std::memcpy(target[h + b + y], target[h + b - 1], static_cast<size_t>(w + 2 * b));
        }
    } else if (value != 0) {
        // Reached only for a value other than 0. With 0 the margin is not written at all and
        // depends on init leaving zeros.
        const unsigned char v = static_cast<unsigned char>(value);
        for (int y = 0; y < h + 2 * b; ++y) {
            unsigned char* row = target[y];
            if (y < b || y >= h + b) {
                std::fill(row, row + w + 2 * b, v);
            } else {
                std::fill(row, row + b, v);
                std::fill(row + b + w, row + 2 * b + w, v);
            }
        }
    }
    return 1;
}

int imFilter(CRawImage& target, const MatData<unsigned char>& padded, const MatData<double>& kernel, int size)
{
    if (size != 3 || !IsGrey(&target) || padded.empty() || kernel.nRows != 3 || kernel.nCols != 3)
        return 0;
    const int w = target.m_nWidth, h = target.m_nHeight;
    // padded must carry a border of one, so that its cell (y + 1, x + 1) lies under the kernel's
    // centre for target pixel (x, y).
    if (padded.nRows < h + 2 || padded.nCols < w + 2)
        return 0;
    for (int y = 0; y < h; ++y) {
        unsigned char* dst = target.Row(y);
        for (int x = 0; x < w; ++x) {
            double sum = 0.0;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    sum += kernel[i][j] * padded[y + i][x + j];
            // Negative sums become 0 and fractions are cut off, not rounded. Only the low 8 bits
            // are kept afterwards, so the weights should not add up to more than about 1.
            const int v = sum > 0.0 ? static_cast<int>(sum) : 0;
            dst[x] = static_cast<unsigned char>(v & 0xFF);
        }
    }
    return 1;
}

int imFilterBorder(CRawImage& image, int size)
{
    if (!IsGrey(&image))
        return 0;
    const int w = image.m_nWidth, h = image.m_nHeight, b = size / 2;
    // An image too small to have an inner pixel beside the border is left as it is, and that
    // counts as success.
    if (b <= 0 || w < 2 * b + 1 || h < 2 * b + 1)
        return 1;
    // The blurs ran over zero padding, which darkens the outermost pixels, so for size 3 these
    // take the value of their inner neighbour. Columns go first, so that the rows copied
    // afterwards bring correct corners along.
    for (int y = b; y < h - b; ++y) {
        unsigned char* row = image.Row(y);
        for (int k = 0; k < b; ++k) {
            row[k] = row[k + b];
            row[w - 1 - k] = row[w - b - 1];
        }
    }
    for (int k = 0; k < b; ++k) {
        std::memcpy(image.Row(k), image.Row(b + k), static_cast<size_t>(w));
        std::memcpy(image.Row(h - 1 - k), image.Row(h - b - 1), static_cast<size_t>(w));
    }
    return 1;
}

int Fspecial(MatData<double>& kernel, int type, int size, double sigma)
{
    // The kernel can end up with another size than the one asked for: 4 or 0 gives 3 x 3. Callers
    // therefore check size themselves.
    if (size <= 0 || size % 2 == 0)
        size = 3;
    if (sigma > -1e-10 && sigma < 1e-10)
        sigma = 1.0;
    if (type != 1 && type != 3)
        return 0;
    kernel.init(size, size);
    if (type == 1) {
        // As a float, 1 / 9 is slightly above the true value, so nine pixels of 100 sum to just
        // over 100 and truncate to 100 instead of 99.
        const double v = static_cast<float>(1.0 / (size * size));
        std::fill(kernel.pData.begin(), kernel.pData.end(), v);
        return 1;
    }
    const int c = size / 2;
    double largest = 0.0;
    for (int i = 0; i < size; ++i)
        for (int j = 0; j < size; ++j) {
            const double x = j - c, y = i - c;
            // For size 3 and sigma 1 the raw weights are 1 in the centre, 0.6065 beside it and
            // 0.3679 in the corners. They total 4.898, and the division below brings the centre to
            // 0.2042.
            kernel[i][j] = std::exp(-(x * x + y * y) / ((sigma + sigma) * sigma));
            largest = std::max(largest, kernel[i][j]);
        }
    double sum = 0.0;
    for (double& v : kernel.pData) {
        // Negligible weights are dropped before the sum is taken, so the remaining ones still add
        // up to 1.
        if (v < 1e-10 * largest)
            v = 0.0;
        sum += v;
    }
    if (sum > 1e-10 * largest)
        for (double& v : kernel.pData)
            v /= sum;
    return 1;
}

int Sobel(MatData<int>& gx, MatData<int>& gy, CRawImage* image)
{
    return Derivatives(gx, gy, image, 1, 2);
}

int Scharr(MatData<int>& gx, MatData<int>& gy, CRawImage* image)
{
    return Derivatives(gx, gy, image, 3, 10);
}

int MeanBlurEX(CRawImage& target, CRawImage& source, int size, int /*unused*/)
{
    MatData<unsigned char> padded;
    // PrepareBlur runs before the size test, so with a size other than 3 the target may already be
    // initialised although 0 is returned.
    if (!PrepareBlur(target, source, size, padded) || size != 3)
        return 0;
    const int w = target.m_nWidth, h = target.m_nHeight;
    const float ninth = 1.0f / 9.0f;
    for (int y = 0; y < h; ++y) {
        unsigned char* dst = target.Row(y);
        for (int x = 0; x < w; ++x) {
            int sum = 0;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    sum += padded[y + i][x + j];
            dst[x] = static_cast<unsigned char>(static_cast<int>(static_cast<float>(sum) * ninth));
        }
    }
    return imFilterBorder(target, 3);
}

int MeanBlur(CRawImage& target, CRawImage& source, int size, int /*unused*/)
{
    MatData<double> kernel;
    Fspecial(kernel, 1, size, 0.0);
    // Here size is tested first, so an unsupported one leaves the target untouched.
    if (size != 3 || !Blur(target, source, size, kernel))
        return 0;
    return imFilterBorder(target, 3);
}

int GaussianBlur(CRawImage& target, CRawImage& source, int size, double sigma)
{
    MatData<double> kernel;
    // The fixed tables apply only when sigma equals 1.0 or 0.5 exactly; other values get a
    // computed, normalised kernel.
    if (size == 3 && (sigma == 1.0 || sigma == 0.5)) {
        kernel.init(3, 3);
        const double(*table)[3] = sigma == 1.0 ? kGauss10 : kGauss05;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                kernel[i][j] = table[i][j];
    } else {
        Fspecial(kernel, 3, size, sigma);
    }
    if (size != 3)
        return 0;
    // Unlike the mean blurs, this one leaves the border as filtered with zeros around it: the
    // corner of a flat area of 100 with sigma 1.0 keeps 0.5269 of the weight and becomes 52.
    return Blur(target, source, size, kernel);
}
