// Skew estimation from character boxes.
#include "image/SkewEstimation.h"
#include "image/BitRow.h"
#include "image/ConnectAnalyzer.h"
#include "image/MorphoProcessor.h"
#include "image/SimpleArrayLocal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

bool OverlapsWithArea(const tagRECT& a, const tagRECT& b)
{
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

int CentreX(const tagRECT& r)
{
    return (r.left + r.right) / 2;
}

int CentreY(const tagRECT& r)
{
    return (r.top + r.bottom) / 2;
}

bool IsBinaryImage(const CRawImage& image)
{
    return !image.IsEmpty() && image.m_nBitCount == 1 && image.m_nWidth > 0 && image.m_nHeight > 0 &&
           image.m_nStoreType == CDib::kStoreNormal;
}

} // namespace

int CSkewEstimation::CalculateSkew(CRawImage& image, double& angle)
{
    if (!IsBinaryImage(image))
        return 0;
    CalConnectedComponents(image, m_components);
    int result = 0;
    if (m_nMethod == 1) {
        result = CalculateSkewByWordLine(image, angle);
        if (!result)
            result = CalculateSkewByHorLine(image, angle);
    } else if (m_nMethod == 2) {
        result = RansacLineFit(angle);
    } else {
        result = CalculateSkewByHorLine(image, angle);
        if (!result)
            result = CalculateSkewByWordLine(image, angle);
    }
    return result;
}

// Size and ratio filter of the component boxes. With both ratio bounds at -1 there is no ratio test; a single
// bound at -1 leaves that side open.
bool CSkewEstimation::PassesFilter(const tagRECT& box) const
{
    const int h = box.bottom - box.top;
    const int w = box.right - box.left;
    if (h == 0 || h > m_nMaxHeight || w > m_nMaxWidth || h < m_nMinHeight || w < m_nMinWidth)
        return false;
    if (m_nMinRatio == -1 && m_nMaxRatio == -1)
        return true;
    const int64_t ratio = 100LL * w / h;
    if (m_nMinRatio != -1 && ratio < m_nMinRatio)
        return false;
    if (m_nMaxRatio != -1 && ratio > m_nMaxRatio)
        return false;
    return true;
}

int CSkewEstimation::CalConnectedComponents(CRawImage& image, std::vector<tagRECT>& list)
{
    list.clear();
    CConnectAnalyzer analyzer(&image);
    if (!analyzer.Analyse(nullptr))
        return 0;
    for (int i = 0; i < analyzer.GetBlockCount(); ++i) {
        const CBlockConnect& b = analyzer.GetBlock(i);
        const tagRECT box{b.left, b.top, b.right, b.bottom};
        if (PassesFilter(box))
            list.push_back(box);
    }
    return 1;
}

int CSkewEstimation::mid(int a, int b, int c)
{
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

int CSkewEstimation::CalWordLinePos(CRawImage& image, std::vector<tagRECT>& lines)
{
    return CalWordLinePos(m_components, image.m_nWidth, image.m_nHeight, lines);
}

// Text-line bands: every box adds a triangle peaking at its middle row to a row profile; the profile is smoothed
// by a three-row median of its truncated values and cut into runs of rows at 0.5 and above.
int CSkewEstimation::CalWordLinePos(const std::vector<tagRECT>& boxes, int width, int height,
                                    std::vector<tagRECT>& lines)
{
    lines.clear();
    if (height <= 0)
        return 0;
    std::vector<double> profile(static_cast<size_t>(height), 0.0);
    for (const tagRECT& b : boxes) {
        const int h = b.bottom - b.top;
        if (h <= 0)
            continue;
        for (int k = 0; k < h; ++k) {
            const int row = b.top + k;
            if (row < 0 || row >= height)
                continue;
            const float weight = 1.0f - static_cast<float>(std::abs(h - 2 * k)) / static_cast<float>(h);
            profile[static_cast<size_t>(row)] += weight;
        }
    }
    std::vector<double> smooth(profile);
    for (int y = 1; y + 1 < height; ++y)
        smooth[static_cast<size_t>(y)] = mid(static_cast<int>(profile[static_cast<size_t>(y - 1)]),
                                             static_cast<int>(profile[static_cast<size_t>(y)]),
                                             static_cast<int>(profile[static_cast<size_t>(y + 1)]));
    int first = -1;
    for (int y = 0; y < height; ++y) {
        const double v = smooth[static_cast<size_t>(y)];
        if (first < 0) {
            if (v > 0.5)
                first = y;
        } else if (v < 0.5) {
            lines.push_back(tagRECT{0, first, width - 1, y});
            first = -1;
        }
    }
    return 1;
}

bool CSkewEstimation::IsValidNNC(const tagRECT& a, const tagRECT& b)
{
    const int ha = a.bottom - a.top;
    const int hb = b.bottom - b.top;
    const int f = std::min(ha / 5, hb / 5);
    if (std::abs(ha - hb) >= f)
        return false;
    if (std::abs(CentreY(a) - CentreY(b)) >= f)
        return false;
    return b.left - a.right < static_cast<int>(1.2 * ha);
}

// Chains of neighbouring boxes inside one line band; chains of at least three boxes are appended.
int CSkewEstimation::CalCurLineNCC(const tagRECT& line, std::vector<KNNC>& chains)
{
    std::vector<tagRECT> boxes;
    for (const tagRECT& b : m_components)
        if (OverlapsWithArea(b, line))
            boxes.push_back(b);
    if (boxes.empty())
        return 0;
    std::sort(boxes.begin(), boxes.end(), sort_x);
    size_t i = 0;
    while (i < boxes.size()) {
        KNNC chain{boxes[i]};
        size_t j = i + 1;
        while (j < boxes.size() && IsValidNNC(chain.back(), boxes[j]))
            chain.push_back(boxes[j++]);
        if (chain.size() >= 3)
            chains.push_back(std::move(chain));
        i = j;
    }
    return 1;
}

int CSkewEstimation::EstimateSkewBySingleLine(const KNNC& chain, double& angle)
{
    if (chain.empty())
        return 0;
    const int dx = std::max(CentreX(chain.back()) - CentreX(chain.front()), 1);
    const int dy = CentreY(chain.front()) - CentreY(chain.back());
    angle = std::atan(static_cast<double>(dy) / dx);
    return 1;
}

int CSkewEstimation::EstimateSkew(std::vector<KNNC>& chains, double& angle)
{
    if (chains.empty())
        return 0;
    std::stable_sort(chains.begin(), chains.end(), sort_knnc);
    if (chains.front().size() < 5)
        return 0;
    if (chains.size() <= 2)
        return EstimateSkewBySingleLine(chains.front(), angle);
    double slopes[3];
    for (int i = 0; i < 3; ++i) {
        const KNNC& c = chains[static_cast<size_t>(i)];
        const int dx = std::max(CentreX(c.back()) - CentreX(c.front()), 1);
        slopes[i] = static_cast<double>(c.front().bottom - c.back().bottom) / dx;
    }
    std::sort(slopes, slopes + 3);
    angle = std::atan(slopes[1]);
    return 1;
}

int CSkewEstimation::CalculateSkewByWordLine(CRawImage& image, double& angle)
{
    std::vector<tagRECT> lines;
    CalWordLinePos(image, lines);
    std::vector<KNNC> chains;
    for (const tagRECT& line : lines)
        CalCurLineNCC(line, chains);
    return EstimateSkew(chains, angle);
}

void CSkewEstimation::EraseVerStroke(CRawImage& image, int limit)
{
    CMorphoProcessor(&image).binVertLineRemoval(limit);
}

int CSkewEstimation::CalculateHorLinePos(std::vector<tagRECT>& candidates)
{
    candidates.clear();
    for (const tagRECT& b : m_components)
        if (b.bottom - b.top <= 99 && b.right - b.left > 400)
            candidates.push_back(b);
    return static_cast<int>(candidates.size());
}

int CSkewEstimation::LeastSquare(const std::vector<tagPOINT>& points, double& slope)
{
    if (points.size() < 20)
        return 0;
    const double n = static_cast<double>(points.size());
    double sx = 0, sy = 0, sxy = 0, sxx = 0;
    for (const tagPOINT& p : points) {
        sx += p.x;
        sy += p.y;
        sxy += static_cast<double>(p.x) * p.y;
        sxx += static_cast<double>(p.x) * p.x;
    }
    const double den = n * sxx - sx * sx;
    if (std::fabs(den) > 1e-6)
        slope = (n * sxy - sx * sy) / den;
    return 1;
}

// The midline of a long structure: per column, halfway between its first black pixel inside the box and the first
// white pixel below that.
int CSkewEstimation::CalculateLineDirection(CRawImage& processed, const tagRECT& box, double& slope)
{
    tagRECT r = box;
    if (!ClipToImage(r, processed.m_nWidth, processed.m_nHeight))
        return 0;
    std::vector<tagPOINT> points;
    for (int x = r.left; x < r.right; ++x) {
        int black = -1;
        for (int y = r.top; y < r.bottom; ++y)
            if (bitrow::IsBlack(processed.Row(y), x)) {
                black = y;
                break;
            }
        if (black < 0)
            continue;
        int white = black + 1;
        while (white < processed.m_nHeight && bitrow::IsBlack(processed.Row(white), x))
            ++white;
        points.push_back(tagPOINT{x, (black + white) / 2});
    }
    return LeastSquare(points, slope);
}

int CSkewEstimation::EstimateSkewByLine(std::vector<tagRECT>& candidates, CRawImage& processed, double& angle)
{
    if (candidates.size() < 3)
        return 0;
    std::stable_sort(candidates.begin(), candidates.end(), sort_line_length);
    double slopes[3];
    double slope = 0.0;
    for (int i = 0; i < 3; ++i) {
        CalculateLineDirection(processed, candidates[static_cast<size_t>(i)], slope);
        slopes[i] = slope;
    }
    std::sort(slopes, slopes + 3);
    angle = -std::atan(slopes[1]);
    return 1;
}

int CSkewEstimation::EstimateSkew(std::vector<tagRECT>& candidates, CRawImage& processed, double& angle)
{
    return EstimateSkewByLine(candidates, processed, angle);
}

int CSkewEstimation::CalculateSkewByHorLine(CRawImage& image, double& angle)
{
    std::vector<tagRECT> candidates;
    if (CalculateHorLinePos(candidates) < 3)
        return 0;
    CRawImage processed(image);
    EraseVerStroke(processed, 10);
    processed.binDilate(nullptr, 2, 5);
    return EstimateSkewByLine(candidates, processed, angle);
}

// Centred least squares of ys on xs: b = Sxy / max(Sxx, FLT_EPSILON), a = mean(ys) - b * mean(xs).
void CSkewEstimation::polyFitNew(const double* xs, const double* ys, int count, double& b, double& a)
{
    if (count <= 0) {
        b = a = 0.0;
        return;
    }
    double mx = 0, my = 0;
    for (int i = 0; i < count; ++i) {
        mx += xs[i];
        my += ys[i];
    }
    mx /= count;
    my /= count;
    double sxy = 0, sxx = 0;
    for (int i = 0; i < count; ++i) {
        sxy += (xs[i] - mx) * (ys[i] - my);
        sxx += (xs[i] - mx) * (xs[i] - mx);
    }
    b = sxy / std::max(sxx, 1.1920929e-7);
    a = my - b * mx;
}

// Random-sample fit of the box centres, x as a line in y: 50 pairs of different boxes, the line through the pair
// with the most centres within one pixel wins.
int CSkewEstimation::RansacLineFit(double& angle)
{
    const int n = static_cast<int>(m_components.size());
    if (n < 15 || n > 45)
        return 0;
    std::vector<double> cy(static_cast<size_t>(n));
    std::vector<double> cx(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        cy[static_cast<size_t>(i)] = CentreY(m_components[static_cast<size_t>(i)]);
        cx[static_cast<size_t>(i)] = CentreX(m_components[static_cast<size_t>(i)]);
    }
    auto draw = [&]() { return static_cast<int>(n * 0.01 * static_cast<int>(m_random() % 100)); };
    int bestInliers = 0;
    double bestSlope = 0.0;
    for (int iteration = 0; iteration < 50; ++iteration) {
        int i0 = draw();
        int i1 = draw();
        while (i0 == i1)
            i1 = draw();
        const double xs[2] = {cy[static_cast<size_t>(i0)], cy[static_cast<size_t>(i1)]};
        const double ys[2] = {cx[static_cast<size_t>(i0)], cx[static_cast<size_t>(i1)]};
        double b = 0.0, a = 0.0;
        polyFitNew(xs, ys, 2, b, a);
        const double norm = std::sqrt(b * b + 1.0);
        int inliers = 0;
        for (int k = 0; k < n; ++k)
            if (std::fabs(a + b * cy[static_cast<size_t>(k)] - cx[static_cast<size_t>(k)]) / norm < 1.0)
                ++inliers;
        if (inliers > bestInliers) {
            bestInliers = inliers;
            bestSlope = b;
        }
    }
    if (bestInliers <= 4)
        return 0;
    const double b = bestSlope;
    const double halfPi = 1.5707963267948966;
    if (std::fabs(b) < 1.0)
        angle = std::atan(b);
    else
        angle = b > 0 ? std::atan(b) - halfPi : std::atan(b) + halfPi;
    return static_cast<int>(angle);
}

namespace {

// Box centres at least half and at most twice the median box size, with the median size: the characters of a page,
// without its specks and pictures. The size of a box is its larger side, so that turned characters count as well.
std::vector<tagPOINT> CharacterCentres(const std::vector<tagRECT>& boxes, int& size)
{
    std::vector<int> sizes;
    sizes.reserve(boxes.size());
    for (const tagRECT& b : boxes)
        sizes.push_back(std::max(b.right - b.left, b.bottom - b.top));
    std::vector<tagPOINT> centres;
    size = 0;
    if (sizes.empty())
        return centres;
    std::vector<int> sorted(sizes);
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    size = sorted[sorted.size() / 2];
    for (size_t i = 0; i < boxes.size(); ++i)
        if (2 * sizes[i] >= size && sizes[i] <= 2 * size)
            centres.push_back(tagPOINT{boxes[i].left + boxes[i].right, boxes[i].top + boxes[i].bottom});
    return centres;
}

// Sharpness of the projection of the centres (doubled coordinates) on the direction (c, s): the sum of the squared
// counts of bins bin wide, each centre shared between its two nearest bins. The largest bin count is returned too.
double ProjectionSharpness(const std::vector<tagPOINT>& centres, double c, double s, double bin, double& peak)
{
    double lowest = 0.0, highest = 0.0;
    bool first = true;
    for (const tagPOINT& p : centres) {
        const double v = p.x * c + p.y * s;
        lowest = first ? v : std::min(lowest, v);
        highest = first ? v : std::max(highest, v);
        first = false;
    }
    std::vector<double> bins(static_cast<size_t>((highest - lowest) / bin) + 2, 0.0);
    for (const tagPOINT& p : centres) {
        const double at = (p.x * c + p.y * s - lowest) / bin;
        const auto k = static_cast<size_t>(at);
        const double f = at - static_cast<double>(k);
        bins[k] += 1.0 - f;
        bins[k + 1] += f;
    }
    double sum = 0.0;
    peak = 0.0;
    for (double v : bins) {
        sum += v * v;
        peak = std::max(peak, v);
    }
    return sum;
}

} // namespace

// Coarse steps of 0.005 radians over [-maxAngle, maxAngle], then steps of 0.001 about the best, for each of the two
// directions of text lines (rows and columns: a page on its side levels by the same angle). A text line projected
// across its direction falls into one or two bins a third of a character high; at least eight characters must
// share the best bin.
int CSkewEstimation::CalculateSkewByProjection(double maxAngle, double& angle) const
{
    int size = 0;
    const std::vector<tagPOINT> centres = CharacterCentres(m_components, size);
    if (centres.size() < 16 || size <= 0 || !(maxAngle > 0.0))
        return 0;
    const double bin = std::max(2.0, 2.0 * size / 3.0);
    double best = -1.0, bestAngle = 0.0, bestPeak = 0.0;
    const auto tryAngle = [&](double a) {
        const double c = std::cos(a), s = std::sin(a);
        double peak = 0.0;
        // Across rows: y cos a + x sin a is constant along a line rising by a; across columns: x cos a - y sin a.
        const double rows = ProjectionSharpness(centres, s, c, bin, peak);
        if (rows > best) {
            best = rows;
            bestAngle = a;
            bestPeak = peak;
        }
        const double columns = ProjectionSharpness(centres, c, -s, bin, peak);
        if (columns > best) {
            best = columns;
            bestAngle = a;
            bestPeak = peak;
        }
    };
    const int coarse = static_cast<int>(maxAngle / 0.005);
    for (int i = -coarse; i <= coarse; ++i)
        tryAngle(i * 0.005);
    const double centre = bestAngle;
    for (int i = -5; i <= 5; ++i)
        if (i != 0 && std::fabs(centre + i * 0.001) <= maxAngle)
            tryAngle(centre + i * 0.001);
    if (bestPeak < 8.0)
        return 0;
    angle = bestAngle;
    return 1;
}

int CSkewEstimation::UnionCC(std::vector<tagRECT>& list)
{
    std::vector<tagRECT> boxes;
    for (const tagRECT& b : list)
        if (b.bottom - b.top <= m_nMaxHeight && b.right - b.left <= m_nMaxWidth)
            boxes.push_back(b);
    for (size_t i = 0; i < boxes.size(); ++i) {
        bool grew = true;
        while (grew) {
            grew = false;
            for (size_t j = i + 1; j < boxes.size();) {
                if (OverlapsWithArea(boxes[i], boxes[j])) {
                    tagRECT& a = boxes[i];
                    const tagRECT& b = boxes[j];
                    a.left = std::min(a.left, b.left);
                    a.top = std::min(a.top, b.top);
                    a.right = std::max(a.right, b.right);
                    a.bottom = std::max(a.bottom, b.bottom);
                    boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(j));
                    grew = true;
                } else {
                    ++j;
                }
            }
        }
    }
    list.swap(boxes);
    return list.empty() ? 0 : 1;
}

int FillData(int /*index*/, int x, int y, void* array)
{
    static_cast<CSimpleArrayLocal<tagPOINT>*>(array)->Add(tagPOINT{x, y});
    return 1;
}

double CRawImage::CalculateSkew()
{
    CSkewEstimation estimation;
    double angle = 0.0;
    estimation.CalculateSkew(*this, angle);
    return angle;
}

double CRawImage::CalculateSkewEx(int method, int t0, int t1, int t2, int t3, int t4, int t5)
{
    CSkewEstimation estimation;
    // The six numbers are, in order: largest height, largest width, smallest height, smallest width, lower and
    // upper ratio bound.
    estimation.SetCCThresholdEx(t3, t2, t1, t0, t5, t4);
    estimation.SetSkewMethod(method);
    double angle = 0.0;
    estimation.CalculateSkew(*this, angle);
    return angle;
}
