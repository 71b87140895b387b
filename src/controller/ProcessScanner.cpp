// Crops for pictures of fixed capture devices: a card on a plain background at a known place, its edges found by
// brightness profiles (the special crops), and the multi-light passport reader, whose infrared picture guides the
// cut of every picture.
#include "controller/Process.h"

#include "locate/ImageTool.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

using namespace idcard;

namespace {

// Grey levels a band must lie below the card's reference level to be taken as background.
constexpr float kDarkMargin = 30.0f;

// The grey work copy of a picture and its block means.
class CGreyProfile
{
public:
    explicit CGreyProfile(const CRawImage& picture) : m_grey(picture)
    {
        if (m_grey.m_nBitCount == 24)
            m_grey.TrueColorToGray(nullptr, 0);
        W = m_grey.m_nWidth;
        H = m_grey.m_nHeight;
    }
    bool Usable() const { return m_grey.m_nBitCount == 8 && W > 0 && H > 0; }
    // Mean of the w x h block at (x, y), cut to the picture; 0 for a block with nothing inside it.
    float Mean(int x, int y, int w, int h)
    {
        const int x0 = std::max(x, 0), y0 = std::max(y, 0);
        const int x1 = std::min(x + w, W), y1 = std::min(y + h, H);
        float mean = 0.0f;
        if (x0 < x1 && y0 < y1)
            m_tool.HistogramAnalysisAverage(m_grey.Rows(), x0, y0, x1 - x0, y1 - y0, mean);
        return mean;
    }
    // Mean of row y from column x0 to x1, both included, cut to the picture.
    float RowMean(int y, int x0, int x1)
    {
        float mean = 0.0f;
        if (y >= 0 && y < H)
            m_tool.LineAnalysisAverage(m_grey.Rows(), y, std::max(x0, 0), std::min(x1, W - 1), mean);
        return mean;
    }
    int W = 0, H = 0;

private:
    CRawImage m_grey;
    CImageTool m_tool;
};

// The edge condition of the band scans: the inner band brighter than the outer by more than the best step so
// far, the outer band dark and well below the card's reference level.
bool Edge(float cur, float prev, float ref, float& best)
{
    if (cur - prev > best && prev < 100.0f && ref - prev > kDarkMargin) {
        best = cur - prev;
        return true;
    }
    return false;
}

void CropTo(CRawImage& image, int left, int top, int right, int bottom)
{
    image.Crop(nullptr, tagRECT{left, top, right, bottom});
}

// One band scan: from position first, stepping by step while more(position) holds; prev starts as the outer
// band's mean and each step reads the next band's mean at(position). The last position where the edge condition
// held is the edge; without one the edge keeps its starting value.
template <typename More, typename At>
int ScanBands(int edge, int first, int step, More more, float prev, float ref, At at)
{
    float best = 0.0f;
    for (int position = first; more(position); position += step) {
        const float cur = at(position);
        if (Edge(cur, prev, ref, best))
            edge = position;
        prev = cur;
    }
    return edge;
}

} // namespace

// Three-pixel bands scanned from each border inwards; a card whose crop covers more than 4/5 of the picture's
// height stands on its side and is turned.
int CProcess::SpecialCropImageEx(const CRawImage& source, CRawImage& result)
{
    result = source;
    CGreyProfile g(source);
    if (!g.Usable())
        return 1;
    const int W = g.W, H = g.H;
    const float ref = g.Mean(2 * W / 5, 3 * H / 10, 2 * W / 5, 3 * H / 10);
    const int top = ScanBands(
        0, 3, 3, [&](int off) { return off < 2 * H / 5; }, g.Mean(2 * W / 5, 0, W / 5, 3), ref,
        [&](int off) { return g.Mean(2 * W / 5, off, W / 5, 3); });
    const int bottomStart = 98 * H / 100;
    const int bottom = ScanBands(
        bottomStart, bottomStart - 3, -3, [&](int f) { return f > 3 * H / 5; },
        g.Mean(2 * W / 5, bottomStart - 3, W / 5, 3), ref, [&](int f) { return g.Mean(2 * W / 5, f - 3, W / 5, 3); });
    const int rightStart = 90 * W / 100;
    const int right = ScanBands(
        rightStart, rightStart - 3, -3, [&](int l) { return l >= 80 * W / 100; },
        g.Mean(rightStart - 3, 3 * H / 10, 3, 3 * H / 10), ref,
        [&](int l) { return g.Mean(l - 3, 3 * H / 10, 3, 3 * H / 10); });
    const bool onSide = bottom - top > 4 * H / 5;
    const int s = onSide ? 35 * W / 100 : 33 * W / 100;
    const int left = ScanBands(
        s, s + 3, 3, [&](int off) { return off <= 45 * W / 100; }, g.Mean(s, 3 * H / 10, 3, 3 * H / 10), ref,
        [&](int off) { return g.Mean(off, 3 * H / 10, 3, 3 * H / 10); });
    CropTo(result, left, top, right, bottom);
    if (onSide)
        result.Rotate(nullptr, 1, 0.0);
    return 1;
}

// Rows and columns scanned as in SpecialCropImageEx, the left edge by single columns that may step up or down
// from the background; a crop higher than wide is turned, and a tall card loses its top fifth.
int CProcess::SpecialCropImageEx3(const CRawImage& source, CRawImage& result)
{
    result = source;
    CGreyProfile g(source);
    if (!g.Usable())
        return 1;
    const int W = g.W, H = g.H;
    const float ref = g.Mean(35 * W / 100, H / 10, W / 2, 9 * H / 10);
    const int top = ScanBands(
        0, 0, 3, [&](int off) { return off < 3 * H / 5; }, g.Mean(35 * W / 100, 0, W / 2, 3), ref,
        [&](int off) { return g.Mean(35 * W / 100, off, W / 2, 3); });
    const int bottomStart = 98 * H / 100;
    const int bottom = ScanBands(
        bottomStart, bottomStart - 3, -3, [&](int f) { return f > 2 * H / 5; },
        g.Mean(40 * W / 100, bottomStart - 3, 45 * W / 100, 3), ref,
        [&](int f) { return g.Mean(40 * W / 100, f - 3, 45 * W / 100, 3); });
    const int d = bottom - top;
    const int rightStart = 98 * W / 100;
    const int right = ScanBands(
        rightStart, rightStart - 3, -3, [&](int f) { return f >= 85 * W / 100; }, g.Mean(rightStart - 3, top, 3, d),
        ref, [&](int f) { return g.Mean(f - 3, top, 3, d); });
    const float m1 = g.Mean(46 * W / 100, top, 38 * W / 100, d);
    const float m2 = g.Mean(33 * W / 100, top, 15 * W / 100, d);
    bool tall = false;
    int s = 33 * W / 100;
    if (d > 70 * H / 100 && m1 - m2 < 50.0f) {
        tall = true;
        s = W / 10;
    } else if (m1 - m2 < 50.0f) {
        s = 24 * W / 100;
    }
    float best = 0.0f;
    int left = s;
    float prev = g.Mean(s, top, 1, d);
    for (int x = s; x <= 3 * W / 5; ++x) {
        const float cur = g.Mean(x, top, 1, d);
        const float step = std::fabs(cur - prev);
        if (step > best && ((prev < 100.0f && ref - prev > kDarkMargin) || prev - ref > kDarkMargin)) {
            left = x;
            best = step;
        }
        prev = cur;
    }
    CropTo(result, left, top, right, bottom);
    if (result.m_nHeight > result.m_nWidth)
        result.Rotate(nullptr, 1, 0.0);
    const int h = result.m_nHeight;
    if (tall && h > 0.8 * result.m_nWidth)
        CropTo(result, 0, static_cast<int>(std::floor(h - 0.8 * h)), result.m_nWidth, h);
    return 1;
}

// Right edge from a run of bright columns, top and bottom from runs of card rows after the first dark row, and the
// left edge from the card's proportions. The reference block is kept inside the picture: from column 2W/5 to the
// last column.
int CProcess::SpecialCropImage(const CRawImage& source, CRawImage& result)
{
    result = source;
    CGreyProfile g(source);
    if (!g.Usable())
        return 1;
    const int W = g.W, H = g.H;
    const float ref = g.Mean(2 * W / 5, 2 * H / 5, W - 2 * W / 5, 2 * H / 5);
    int R = 93 * W / 100;
    int run = 0;
    for (int x = W - 1; x >= 90 * W / 100; --x) {
        if (ref - g.Mean(x, 2 * H / 5, 1, 2 * H / 5) >= kDarkMargin)
            continue;
        run = R - x == 1 ? run + 1 : 0;
        R = x;
        if (run > 4) {
            R += 5;
            break;
        }
    }
    auto dark = [&](int y) { return ref - g.RowMean(y, 2 * W / 5, R) > kDarkMargin; };
    int T = 0;
    int y = 0;
    while (y < H / 5 && !dark(y))
        ++y;
    if (y < H / 5) {
        T = 2 * H / 5;
        run = 0;
        for (int r = y, p = y; r <= 2 * H / 5; ++r) {
            if (dark(r))
                continue;
            run = r - p == 1 ? run + 1 : 0;
            p = r;
            if (run > 19) {
                T = r - 20;
                break;
            }
        }
    }
    int B = 94 * H / 100;
    y = 94 * H / 100;
    while (y > 9 * H / 10 && !dark(y))
        --y;
    if (y > 9 * H / 10) {
        B = 3 * H / 5 + 1;
        run = 0;
        for (int r = y, p = y; r > 3 * H / 5; --r) {
            if (dark(r))
                continue;
            run = p - r == 1 ? run + 2 : 1;
            p = r;
            if (run > 19) {
                B = r + 20;
                break;
            }
        }
    }
    const int h = B - T;
    const int percent = 100 * h / H;
    const int k = std::abs(percent - 82) > std::abs(percent - 72) ? 15401 : 14512;
    const int L = std::max(R - static_cast<int>(static_cast<int64_t>(h) * k / 10000), 0);
    CropTo(result, L, T, R, B);
    return 1;
}

// Every current image is replaced by the crop of one finder; the processed copies are made afresh.
int CProcess::SpecialCropAll(int (CProcess::*finder)(const CRawImage&, CRawImage&))
{
    if (!m_bImageLoaded || m_vecImages.empty())
        return kImageOpNotRun;
    for (CRawImagePlus& plus : m_vecImages) {
        CRawImage crop;
        (this->*finder)(plus.srcImage, crop);
        crop.m_nLightType = plus.srcImage.m_nLightType;
        plus.srcImage = crop;
        plus.dstImage = CRawImage();
    }
    return kImageOpRan;
}

// A mostly white probe at the bottom right of the first picture chooses the finder.
int CProcess::SpecialAutoCropImage()
{
    if (!m_bImageLoaded || m_vecImages.empty())
        return kImageOpNotRun;
    CRawImage& first = m_vecImages.front().srcImage;
    CRawImage probe;
    first.Crop(&probe, tagRECT{1102, 878, first.m_nWidth - 1, first.m_nHeight - 1});
    int64_t white = 0;
    const int64_t area = static_cast<int64_t>(probe.m_nWidth) * probe.m_nHeight;
    if (!probe.IsEmpty() && area > 0) {
        if (probe.m_nBitCount == 24)
            probe.TrueColorToGray(nullptr, 0);
        probe.GrayToBinary(nullptr, 6);
        probe.BinToGray(nullptr);
        if (probe.m_nBitCount == 8)
            for (int y = 0; y < probe.m_nHeight; ++y)
                for (int x = 0; x < probe.m_nWidth; ++x)
                    white += probe.Row(y)[x] == 255;
    }
    return SpecialCropAll(2 * white > area ? &CProcess::SpecialCropImage : &CProcess::SpecialCropImageEx3);
}

int CProcess::SpecialAutoCropImageEx()
{
    return SpecialCropAll(&CProcess::SpecialCropImageEx);
}

int CProcess::SpecialAutoCropImageEx(int kind)
{
    if (kind == 0)
        return SpecialAutoCropImage();
    if (kind == 3)
        return SpecialCropAll(&CProcess::SpecialCropImageEx3);
    return kImageOpNotRun;
}

namespace {

// Corners x1, y1 .. x4, y4 (top-left, top-right, bottom-left, bottom-right) widened by 15 pixels outwards, inside
// a width x height picture.
void Widen(int (&c)[8], int width, int height)
{
    c[0] = std::max(c[0] - 15, 0);
    c[4] = std::max(c[4] - 15, 0);
    c[1] = std::max(c[1] - 15, 0);
    c[3] = std::max(c[3] - 15, 0);
    c[2] = std::min(c[2] + 15, width);
    c[6] = std::min(c[6] + 15, width);
    c[5] = std::min(c[5] + 15, height);
    c[7] = std::min(c[7] + 15, height);
}

int Length(int x0, int y0, int x1, int y1)
{
    return static_cast<int>(std::hypot(static_cast<float>(x1 - x0), static_cast<float>(y1 - y0)));
}

} // namespace

// The infrared picture guides: its border found by the service cuts every picture the same way. The host's
// expected card size is set aside for the detection and restored; every picture, the first included, turns with
// the guide, and only a second detection that answers 1 replaces the corners.
int CProcess::CroppingImagePassportReader()
{
    if (m_vecImages.size() < 2)
        return kPassportCropFewImages;
    const CRawImagePlus* guide = nullptr;
    for (const CRawImagePlus& plus : m_vecImages)
        if (plus.lightType == LIGHT_INFRARED) {
            guide = &plus;
            break;
        }
    if (guide == nullptr)
        return kPassportCropNoBorder;
    CRawImage copy(guide->srcImage);
    const int resolutionX = guide->nResolutionX, resolutionY = guide->nResolutionY;
    if (copy.Rows() == nullptr)
        return kPassportCropNoBorder;
    const int saved[3] = {m_nExpandProductType, m_nExpandWidth, m_nExpandHeight};
    auto detect = [&](CRawImage& picture, int(&corners)[8], bool& quad, bool& flag2, int& direction, float& angle,
                      bool last) {
        SetExpandCardType(0, 0, 0);
        const int r = DetectCardBorderEx(picture.Rows(), picture.m_nWidth, picture.m_nHeight, picture.m_nBitCount, quad,
                                         flag2, corners, true, 0.5f, direction, angle, last);
        SetExpandCardType(saved[0], saved[1], saved[2]);
        return r;
    };
    int c[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    bool quad = false, flag2 = false;
    int direction = 0;
    float angle = 0.0f;
    if (detect(copy, c, quad, flag2, direction, angle, false) != 1)
        return kPassportCropNoBorder;
    const int width = copy.m_nWidth, height = copy.m_nHeight;
    Widen(c, width, height);
    if (quad) {
        const int w = static_cast<int>((Length(c[0], c[1], c[2], c[3]) + Length(c[4], c[5], c[6], c[7])) * 0.5);
        const int h = static_cast<int>((Length(c[0], c[1], c[4], c[5]) + Length(c[2], c[3], c[6], c[7])) * 0.5);
        // The corner order that brings the document upright, for each direction the service reports.
        static constexpr int kOrders[4][4] = {{0, 1, 2, 3}, {2, 0, 3, 1}, {3, 2, 1, 0}, {1, 3, 0, 2}};
        if (direction >= 0 && direction <= 3) {
            const int* o = kOrders[direction];
            const bool across = direction == 1 || direction == 3;
            for (CRawImagePlus& plus : m_vecImages) {
                CRawImage out;
                if (plus.srcImage.PerspectiveTransform(&out, c[2 * o[0]], c[2 * o[0] + 1], c[2 * o[1]], c[2 * o[1] + 1],
                                                       c[2 * o[2]], c[2 * o[2] + 1], c[2 * o[3]], c[2 * o[3] + 1],
                                                       across ? h : w, across ? w : h) == 1 &&
                    !out.IsEmpty()) {
                    out.m_nLightType = plus.srcImage.m_nLightType;
                    plus.srcImage = out;
                }
                plus.dstImage = CRawImage();
            }
        }
    } else {
        bool turned = false;
        if (std::fabs(angle) > 0.017f && !flag2) {
            CRawImage level(copy);
            level.RotateSmallAngle(nullptr, -angle, true);
            int again[8] = {0, 0, 0, 0, 0, 0, 0, 0};
            bool quad2 = false, flag2b = false;
            int direction2 = 0;
            float angle2 = 0.0f;
            if (detect(level, again, quad2, flag2b, direction2, angle2, true) == 1) {
                std::copy(std::begin(again), std::end(again), std::begin(c));
                Widen(c, level.m_nWidth, level.m_nHeight);
                turned = true;
            }
        }
        const tagRECT rect{static_cast<int>((c[0] + c[4]) * 0.5), static_cast<int>((c[1] + c[3]) * 0.5),
                           static_cast<int>((c[2] + c[6]) * 0.5), static_cast<int>((c[5] + c[7]) * 0.5)};
        for (CRawImagePlus& plus : m_vecImages) {
            CRawImage picture(plus.srcImage);
            if (turned)
                picture.RotateSmallAngle(nullptr, -angle, true);
            picture.Crop(nullptr, rect);
            if (direction >= 1 && direction <= 3)
                picture.Rotate(nullptr, static_cast<unsigned long>(direction), 0.0);
            picture.m_nLightType = plus.srcImage.m_nLightType;
            plus.srcImage = picture;
            plus.dstImage = CRawImage();
        }
    }
    for (CRawImagePlus& plus : m_vecImages) {
        plus.nResolutionX = resolutionX;
        plus.nResolutionY = resolutionY;
    }
    return kOk;
}
