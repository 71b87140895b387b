#include "classify/ThaiFeature.h"

#include "classify/HoughCircle.h"
#include "templates/units/CanyEdge.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace libIDCardQuelby {

namespace {

// A search region cut out of the card and binarised, with the components of its black pixels.
struct Region
{
    tagRECT rect{}; // the region clipped to the picture: boxes are moved into the picture by its left and top
    CRawImage work;
    std::vector<tagRECT> boxes;
};

// Cuts the region (clipped to the picture first, so that a region reaching past the border is searched where it
// lies on the card), makes it grey and binarises it with the method, and lists its components of at least minSize
// pixels. False when nothing of the region lies on the picture or it holds no component.
bool PrepareRegion(CRawImage& image, tagRECT rect, int method, int minSize, Region& region)
{
    if (!ClipToImage(rect, image.m_nWidth, image.m_nHeight))
        return false;
    region.rect = rect;
    if (image.Crop(&region.work, rect) != 1 || region.work.IsEmpty())
        return false;
    CRawImage& work = region.work;
    if (work.m_nBitCount == 24)
        work.TrueColorToGray(nullptr, -1);
    if (work.m_nBitCount == 8)
        work.GrayToBinary(nullptr, method);
    if (work.m_nBitCount != 1 || work.IsEmpty())
        return false;
    int count = 0;
    work.GetConnectedComponent(1, nullptr, count);
    if (count <= 0)
        return false;
    region.boxes.assign(static_cast<size_t>(count), tagRECT{});
    if (work.GetConnectedComponent(minSize, region.boxes.data(), count) != 1)
        return false;
    region.boxes.resize(static_cast<size_t>(std::max(count, 0)));
    return true;
}

// The first entry holding the largest value; -1 when no entry is above 0.
int Peak(const std::vector<float>& profile)
{
    int peak = -1;
    float best = 0;
    for (size_t i = 0; i < profile.size(); ++i)
        if (profile[i] > best) {
            best = profile[i];
            peak = static_cast<int>(i);
        }
    return peak;
}

// The band round the peak: j the first entry below the threshold from the peak toward `lowest`, k the first from
// the peak toward the end (the peak included on both sides). False when either side has none.
bool Band(const std::vector<float>& profile, int peak, float threshold, int lowest, int& j, int& k)
{
    j = -1;
    for (int i = peak; i >= lowest; --i)
        if (profile[static_cast<size_t>(i)] < threshold) {
            j = i;
            break;
        }
    k = -1;
    for (int i = peak; i < static_cast<int>(profile.size()); ++i)
        if (profile[static_cast<size_t>(i)] < threshold) {
            k = i;
            break;
        }
    return j >= 0 && k >= 0;
}

// A quotient of integers taken in double precision and rounded to single precision, as the tests compare it.
float RoundedRatio(int numerator, int denominator)
{
    return static_cast<float>(static_cast<double>(numerator) / denominator);
}

// The search region: placed from an earlier landmark when that one was found, else the fixed one.
template <typename Place> tagRECT Placed(const CThaiFeature::Landmark& from, const tagRECT& fixed, Place place)
{
    return from.found ? place(from.rect) : fixed;
}

// Records a found landmark; 1.
int Accept(CThaiFeature::Landmark& rec, const tagRECT& box)
{
    rec.rect = box;
    rec.found = true;
    return 1;
}

tagRECT Moved(const tagRECT& box, const tagRECT& region)
{
    return tagRECT{region.left + box.left, region.top + box.top, region.left + box.right, region.top + box.bottom};
}

} // namespace

void CThaiFeature::resetVar()
{
    for (Landmark& l : m_landmarks)
        l = Landmark{};
}

int CThaiFeature::getProj(const tagRECT* rects, int count, int mode, std::vector<float>& profile)
{
    if (rects == nullptr || (mode != 0 && mode != 1))
        return 1;
    const int size = static_cast<int>(profile.size());
    for (int i = 0; i < count; ++i) {
        const tagRECT& r = rects[i];
        const int first = mode == 0 ? r.top : r.left;
        const int last = mode == 0 ? r.bottom : r.right;
        const int length = last - first;
        const int weight = mode == 0 ? r.right - r.left : r.bottom - r.top;
        if (length <= 0)
            continue;
        for (int v = std::max(first, 0); v < std::min(last, size); ++v)
            profile[static_cast<size_t>(v)] +=
                (1.0f - static_cast<float>(std::abs(first + last - 2 * v)) / static_cast<float>(length)) *
                static_cast<float>(weight);
    }
    return 1;
}

int CThaiFeature::extractFeature(CRawImage& image, int* x, int* y)
{
    if (image.Bits() == nullptr || image.Rows() == nullptr)
        return 1;
    std::fill(x, x + 6, -1);
    std::fill(y, y + 6, -1);
    resetVar();
    calcuCirclePos(image);
    calcuBarcodePos(image);
    calcuChipPos(image);
    calcuTitlePos(image);
    calcuNamePos(image);
    calcuDigtalPos(image);
    // Output order: circle, bar code, chip, title at their centres; name, digits at their top-left corners.
    const Index order[6] = {kCircle, kBarcode, kChip, kTitle, kName, kDigits};
    for (int i = 0; i < 6; ++i) {
        const Landmark& l = m_landmarks[order[i]];
        if (!l.found)
            continue;
        if (i < 4) {
            x[i] = (l.rect.left + l.rect.right) / 2;
            y[i] = (l.rect.top + l.rect.bottom) / 2;
        } else {
            x[i] = l.rect.left;
            y[i] = l.rect.top;
        }
    }
    return 0;
}

// The emblem: the strongest circle of the Canny edges of the top-left corner, radius a quarter to a half of the
// corner's width, accepted between 3 % and 10 % of the card's width.
int CThaiFeature::calcuCirclePos(CRawImage& image)
{
    Landmark& rec = m_landmarks[kCircle];
    rec = Landmark{};
    const int W = image.m_nWidth, H = image.m_nHeight;
    tagRECT rect{0, 0, W / 6, H / 4};
    if (!ClipToImage(rect, W, H))
        return 0;
    CRawImage region;
    if (image.Crop(&region, rect) != 1 || region.IsEmpty())
        return 0;
    if (region.m_nBitCount == 24)
        region.TrueColorToGray(nullptr, -1);
    const int w = region.m_nWidth, h = region.m_nHeight;
    CRawImage edges;
    if (!edges.Init(w, h, 8, CDib::kDefaultResolution))
        return 0;
    CCanyEdge canny;
    if (canny.CannyFilter(region, edges, 1.0, 0.5, 0.8) != 1)
        return 0;
    edges.GrayToBinary(nullptr, 6);
    edges.BinToGray(nullptr);
    if (edges.m_nBitCount != 8 || edges.m_nWidth != w || edges.m_nHeight != h)
        return 0;
    CHoughCircle hough;
    tagPOINT centre;
    int radius = 0, votes = 0;
    if (hough.detect(edges.Rows(), w, h, w / 4, w / 2, 360, centre, radius, votes) != 1)
        return 0;
    if (radius < W * 3 / 100 || radius > W / 10)
        return 0;
    return Accept(rec, tagRECT{centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius});
}

// The bar code: a vertical strip of horizontal bars below the emblem. Its columns are the band round the peak of
// the column profile; its ends are the first wide gaps between bars going out from the middle bar.
int CThaiFeature::calcuBarcodePos(CRawImage& image)
{
    Landmark& rec = m_landmarks[kBarcode];
    rec = Landmark{};
    const int W = image.m_nWidth, H = image.m_nHeight;
    const tagRECT rect = Placed(m_landmarks[kCircle], tagRECT{W / 64, H / 5, W / 6, H - H / 15}, [&](const tagRECT& c) {
        return tagRECT{c.left, c.bottom + (c.bottom - c.top) / 3, c.left + (c.right - c.left) * 3 / 4, H - H / 15};
    });
    Region region;
    if (!PrepareRegion(image, rect, 6, 1, region))
        return 0;
    std::vector<float> profile(static_cast<size_t>(region.work.m_nWidth), 0.0f);
    getProj(region.boxes.data(), static_cast<int>(region.boxes.size()), 1, profile);
    const int p = Peak(profile);
    int j = 0, k = 0;
    // Column 0 is never examined on the way down.
    if (p < 0 || !Band(profile, p, 5.0f, 1, j, k))
        return 0;

    std::vector<tagRECT> bars;
    for (const tagRECT& b : region.boxes)
        if (b.left < p && p < b.right)
            bars.push_back(b);
    if (bars.empty())
        return 0;
    std::stable_sort(bars.begin(), bars.end(), sort_vert);
    const int n = static_cast<int>(bars.size()), m = n / 2, g = (k - j) / 2;
    int upper = bars[0].top;
    for (int i = m; i >= 1; --i)
        if (bars[static_cast<size_t>(i)].top - bars[static_cast<size_t>(i) - 1].bottom > g) {
            upper = bars[static_cast<size_t>(i)].top;
            break;
        }
    int lower = bars[static_cast<size_t>(n) - 1].bottom;
    for (int i = m; i <= n - 2; ++i)
        if (bars[static_cast<size_t>(i) + 1].top - bars[static_cast<size_t>(i)].bottom > g) {
            lower = bars[static_cast<size_t>(i)].bottom;
            break;
        }
    if (!(W / 50 < k - j && k - j < W * 8 / 100 && H * 40 / 100 < lower - upper && lower - upper < H * 70 / 100))
        return 0;
    return Accept(
        rec, tagRECT{region.rect.left + j, region.rect.top + upper, region.rect.left + k, region.rect.top + lower});
}

// The chip: the largest component right of the bar code, nearly square and 12 % to 18 % of the card's width.
int CThaiFeature::calcuChipPos(CRawImage& image)
{
    Landmark& rec = m_landmarks[kChip];
    rec = Landmark{};
    const int W = image.m_nWidth, H = image.m_nHeight;
    const tagRECT fixed{W * 6 / 100, H * 28 / 100, W * 3 / 10, H * 61 / 100};
    const tagRECT rect = Placed(m_landmarks[kBarcode], fixed, [](const tagRECT& b) {
        return tagRECT{b.right + 5, b.top + 10, b.right + 4 * (b.right - b.left), (b.top + b.bottom) / 2};
    });
    Region region;
    if (!PrepareRegion(image, rect, 6, 100, region))
        return 0;
    const tagRECT* largest = nullptr;
    int64_t bestArea = 0;
    for (const tagRECT& b : region.boxes) {
        const int64_t area = int64_t(b.right - b.left) * (b.bottom - b.top);
        if (area > bestArea) {
            bestArea = area;
            largest = &b;
        }
    }
    if (largest == nullptr)
        return 0;
    const int w = largest->right - largest->left, h = largest->bottom - largest->top;
    const float ratio = RoundedRatio(h, w);
    if (!(ratio > 0.85 && ratio < 1.1 && w > W * 12 / 100 && w < W * 18 / 100))
        return 0;
    return Accept(rec, Moved(*largest, region.rect));
}

// The title: the band of the row profile right of the emblem, from the first component that sits in it to the last
// one that neither reaches far out of it nor is much taller than it.
int CThaiFeature::calcuTitlePos(CRawImage& image)
{
    Landmark& rec = m_landmarks[kTitle];
    rec = Landmark{};
    const int W = image.m_nWidth, H = image.m_nHeight;
    const tagRECT fixed{W * 15 / 100, H / 40, W * 99 / 100, H * 15 / 100};
    const tagRECT rect = Placed(m_landmarks[kCircle], fixed, [&](const tagRECT& c) {
        return tagRECT{c.right + 10, c.top, W * 99 / 100, (c.top + c.bottom) / 2};
    });
    Region region;
    if (!PrepareRegion(image, rect, 8, 15, region))
        return 0;
    std::vector<float> profile(static_cast<size_t>(region.work.m_nHeight), 0.0f);
    getProj(region.boxes.data(), static_cast<int>(region.boxes.size()), 0, profile);
    const int p = Peak(profile);
    int j = 0, k = 0;
    if (p < 0 || !Band(profile, p, 10.0f, 0, j, k))
        return 0;
    // A peak below the threshold gives an empty band, which no component can be measured against.
    const int h = k - j;
    if (h <= 0)
        return 0;
    bool haveLeft = false, haveRight = false;
    int left = 0, right = 0;
    for (const tagRECT& b : region.boxes) {
        if (!(b.top < p && p < b.bottom))
            continue;
        const float above = RoundedRatio(j - b.top, h), below = RoundedRatio(b.bottom - k, h);
        const float tall = RoundedRatio(b.bottom - b.top, h);
        if (!haveLeft && above <= 0.3 && below <= 0.3) {
            left = b.left;
            haveLeft = true;
        }
        if (above <= 0.25f && below <= 0.25f && tall <= 1.2) {
            right = b.right;
            haveRight = true;
        }
    }
    if (!haveLeft || !haveRight)
        return 0;
    return Accept(rec,
                  tagRECT{region.rect.left + left, region.rect.top + j, region.rect.left + right, region.rect.top + k});
}

// The name: the leftmost component taller than 6 pixels in the strip right of the chip's top.
int CThaiFeature::calcuNamePos(CRawImage& image)
{
    Landmark& rec = m_landmarks[kName];
    rec = Landmark{};
    const int W = image.m_nWidth, H = image.m_nHeight;
    const tagRECT fixed{W * 27 / 100, H * 29 / 100, W * 39 / 100, H * 38 / 100};
    const tagRECT rect = Placed(m_landmarks[kChip], fixed, [](const tagRECT& c) {
        const int cw = c.right - c.left;
        return tagRECT{c.right + cw / 4, c.top - 10, c.right + cw * 110 / 140, c.top + (c.bottom - c.top) * 3 / 10};
    });
    Region region;
    if (!PrepareRegion(image, rect, 6, 1, region))
        return 0;
    std::vector<tagRECT> tall;
    for (const tagRECT& b : region.boxes)
        if (b.bottom - b.top > 6)
            tall.push_back(b);
    if (tall.empty())
        return 0;
    std::stable_sort(tall.begin(), tall.end(), sort_hori);
    return Accept(rec, Moved(tall.front(), region.rect));
}

// The digits: the band of the row profile below and right of the chip, from the first to the last component that
// lies mostly inside it.
int CThaiFeature::calcuDigtalPos(CRawImage& image)
{
    Landmark& rec = m_landmarks[kDigits];
    rec = Landmark{};
    const int W = image.m_nWidth, H = image.m_nHeight;
    const tagRECT fixed{W * 71 / 100, H * 87 / 100, W * 97 / 100, H * 96 / 100};
    const tagRECT rect = Placed(m_landmarks[kChip], fixed, [](const tagRECT& c) {
        const double cw = c.right - c.left, ch = c.bottom - c.top;
        return tagRECT{c.right + static_cast<int>(cw * 438 / 138), c.bottom + static_cast<int>(ch * 196 / 130),
                       c.right + static_cast<int>(cw * 656 / 138), c.bottom + static_cast<int>(ch * 240 / 130)};
    });
    Region region;
    if (!PrepareRegion(image, rect, 8, 1, region))
        return 0;
    std::vector<float> profile(static_cast<size_t>(region.work.m_nHeight), 0.0f);
    getProj(region.boxes.data(), static_cast<int>(region.boxes.size()), 0, profile);
    // The running maximum is held as an integer: a later row only has to beat the truncated value of the peak.
    int p = -1, best = 0;
    for (size_t i = 0; i < profile.size(); ++i)
        if (profile[i] > static_cast<float>(best)) {
            p = static_cast<int>(i);
            best = static_cast<int>(profile[i]);
        }
    int j = 0, k = 0;
    if (p < 0 || !Band(profile, p, 10.0f, 0, j, k))
        return 0;
    std::vector<tagRECT> digits;
    for (const tagRECT& b : region.boxes) {
        const int height = b.bottom - b.top;
        if (height > 0 && static_cast<double>(std::min(b.bottom, k) - std::max(b.top, j)) / height > 0.75)
            digits.push_back(b);
    }
    if (digits.empty())
        return 0;
    std::stable_sort(digits.begin(), digits.end(), sort_hori);
    return Accept(rec, tagRECT{region.rect.left + digits.front().left, region.rect.top + j,
                               region.rect.left + digits.back().right, region.rect.top + k});
}

} // namespace libIDCardQuelby
