/*
 * Finds straight lines in an image and paints lines into 24-bit ones. DetectLine hands the work
 * either to connected runs from m_pSource or to a Hough transform, then sorts both result lists.
 * On the Hough path the image is first reduced to dark pixels of value 0, HoughLine turns their
 * votes into (rho, theta) pairs, and GetLineResult cuts those lines at the image border through
 * GetCrossPoint. DetectMaxlenLine uses the same voting for a window of angles and works out end
 * points itself. Detection works on copies, so the input image stays unchanged; the drawing
 * methods write into the image they are given.
 */
#include "ipservice/LineDetect.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

constexpr double kPi = 3.14159265358979323846;

// A grey copy whose dark pixels are exactly 0: binarised, closed and turned back into grey.
bool MakeVotingImage(const CRawImage& image, CRawImage& copy)
{
    copy = image;
    if (copy.IsEmpty() || copy.m_nWidth <= 0 || copy.m_nHeight <= 0)
        return false;
    if (copy.m_nBitCount == 24)
        copy.TrueColorToGray(nullptr, 0);
    if (copy.m_nBitCount == 8) {
        copy.GrayToBinary(nullptr, 6);
        copy.binClose(nullptr, 3, 3);
        copy.BinToGray(nullptr);
    }
    // A 1-bit input skips both conversions above and is refused here, as is an image whose
    // conversion left another depth or no pixels.
    return copy.m_nBitCount == 8 && !copy.IsEmpty();
}

// Takes the row before the column. Points outside the image are dropped, so callers may pass them
// freely; the wide parameters are narrowed to int only after the range check has passed.
void Plot(CRawImage& image, long long row, long long col, unsigned long color)
{
    if (row >= 0 && row < image.m_nHeight && col >= 0 && col < image.m_nWidth)
        image.Setpointcolor(static_cast<int>(row), static_cast<int>(col), color);
}

// Precondition of both drawing methods, which return 1 when it fails and 0 otherwise, even if no
// pixel fell inside the image.
bool Is24(const CRawImage& image)
{
    return image.m_nBitCount == 24 && !image.IsEmpty() && image.m_nWidth > 0 && image.m_nHeight > 0;
}

} // namespace

// Both lists are emptied first because the Hough path only appends. The want flags reach the
// connected-run path alone; with any method other than 1 both lists are filled whatever the flags
// say.
void CLineDetect::DetectLine(const CRawImage& image, bool wantHor, std::vector<CLineInfo>& hor, bool wantVer,
                             std::vector<CLineInfo>& ver, int method, int minLenHor, int minLenVer)
{
    hor.clear();
    ver.clear();
    if (method == 1)
        DetectLineByConnList(image, wantHor, hor, wantVer, ver, minLenHor, minLenVer);
    else
        DetectLineByHough(image, hor, ver, minLenHor, minLenVer);
    std::stable_sort(hor.begin(), hor.end(), ComparePointY);
    std::stable_sort(ver.begin(), ver.end(), ComparePointX);
}

// Returns 0 with the lists untouched when no 1-bit image can be made. Without m_pSource it still
// returns 1, with both lists empty.
int CLineDetect::DetectLineByConnList(const CRawImage& image, bool wantHor, std::vector<CLineInfo>& hor, bool wantVer,
                                      std::vector<CLineInfo>& ver, int minLenHor, int minLenVer)
{
    CRawImage copy(image);
    if (copy.IsEmpty() || copy.m_nWidth <= 0 || copy.m_nHeight <= 0)
        return 0;
    if (copy.m_nBitCount == 24)
        copy.TrueColorToGray(nullptr, 0);
    // Only grey input is binarised and dilated; an image that arrives with 1 bit per pixel is
    // searched as it is.
    if (copy.m_nBitCount == 8) {
        copy.GrayToBinary(nullptr, 6);
        copy.binDilate(nullptr, 2, 1);
    }
    if (copy.m_nBitCount != 1 || copy.IsEmpty())
        return 0;
    std::vector<CLineInfo> connHor, connVer;
    // The search rectangle leaves out a margin of 5 pixels on each side.
    if (m_pSource != nullptr)
        m_pSource->DetectConnLines(copy, tagRECT{5, 5, copy.m_nWidth - 5, copy.m_nHeight - 5}, connHor, connVer);
    hor.clear();
    ver.clear();
    if (wantHor)
        for (const CLineInfo& l : connHor)
            if (l.x2 - l.x1 > minLenHor && std::fabs(l.angle) <= 0.21)
                hor.push_back(l);
    if (wantVer)
        for (const CLineInfo& l : connVer)
            if (l.y2 - l.y1 > minLenVer && std::fabs(std::fabs(l.angle) - 1.57) <= 0.15)
                ver.push_back(l);
    return 1;
}

int CLineDetect::DetectLineByHough(const CRawImage& image, std::vector<CLineInfo>& hor, std::vector<CLineInfo>& ver,
                                   int minLenHor, int minLenVer)
{
    CRawImage copy;
    if (!MakeVotingImage(image, copy))
        return 0;
    std::vector<CLinePolar> polar;
    // One-pixel and one-degree steps over half a turn give 180 angle steps. The smaller minimum
    // length serves as the vote threshold, so a line needs more dark pixels than that; no separate
    // length test follows.
    HoughLine(copy, 1.0f, static_cast<float>(kPi / 180.0), std::min(minLenHor, minLenVer), 0.0f,
              static_cast<float>(kPi), polar);
    GetLineResult(copy, polar, hor, ver);
    return 1;
}

// Standard Hough transform: the dark pixels vote for every angle step; peaks are local maxima of the accumulator
// (strictly above the lower neighbours, at least the upper ones) over the threshold.
int CLineDetect::HoughLine(const CRawImage& image, float rhoStep, float thetaStep, int threshold, float minTheta,
                           float maxTheta, std::vector<CLinePolar>& lines)
{
    if (image.m_nBitCount != 8 || image.IsEmpty() || image.m_nWidth <= 0 || image.m_nHeight <= 0)
        return 0;
    // Written as negated comparisons so that NaN arguments are refused too.
    if (!(rhoStep > 0.0f) || !(thetaStep > 0.0f) || !(maxTheta >= minTheta))
        return 0;
    const double angleSteps = (static_cast<double>(maxTheta) - minTheta) / thetaStep + 0.5;
    // Rho can be negative, hence the doubled range plus one bin for zero. With line length 100,
    // height 50 and step 1 this gives 301 bins; the offset below is then 150 and rho runs from
    // -150 to 150.
    const double rhoSteps =
        ((static_cast<double>(image.m_nLineLength) + image.m_nHeight) * 2 + 1) / static_cast<double>(rhoStep) + 0.5;
    // Checked while still double, because converting an oversized value to int is undefined. It
    // also keeps the cell product below within long long.
    if (angleSteps >= 1e7 || rhoSteps >= 1e7)
        return 0;
    const int numAngle = static_cast<int>(angleSteps);
    const int numRho = static_cast<int>(rhoSteps);
    if (numAngle <= 0 || numRho <= 0)
        return 0;
    const long long cells = static_cast<long long>(numAngle + 2) * (numRho + 2);
    if (cells > kMaxAccumulator)
        return 0;
    // One spare cell at each end of both axes lets the peak test read all four neighbours without
    // leaving the array. Angle n and bin r therefore live at (n + 1) * stride + r + 1.
    const int stride = numRho + 2;
    std::vector<int> acc(static_cast<size_t>(cells), 0);
    std::vector<float> tabSin(static_cast<size_t>(numAngle)), tabCos(static_cast<size_t>(numAngle));
    float ang = minTheta;
    for (int n = 0; n < numAngle; ++n, ang += thetaStep) {
        tabSin[n] = std::sin(ang);
        tabCos[n] = std::cos(ang);
    }
    const int offset = (numRho - 1) / 2;
    for (int y = 0; y < image.m_nHeight; ++y) {
        const unsigned char* row = image.Row(y);
        for (int x = 0; x < image.m_nWidth; ++x) {
            if (row[x] != 0)
                continue;
            for (int n = 0; n < numAngle; ++n) {
                // Each dark pixel adds one vote per angle. With offset 150, pixel (30, 40) at 90
                // degrees has rho 40 and votes in bin 190.
                const int r = static_cast<int>(x * tabCos[n] + y * tabSin[n] + 0.5f) + offset;
                if (r >= 0 && r <= numRho)
                    ++acc[static_cast<size_t>((n + 1) * stride + r + 1)];
            }
        }
    }
    std::vector<CLinePara> peaks;
    for (int r = 0; r < numRho; ++r)
        for (int n = 0; n < numAngle; ++n) {
            const size_t base = static_cast<size_t>((n + 1) * stride + r + 1);
            const int v = acc[base];
            // The mix of > and >= yields one peak from two equal neighbours: if adjacent cells
            // both hold 40 votes, the lower one passes and the upper one fails against it.
            if (v > threshold && v > acc[base - 1] && v >= acc[base + 1] && v > acc[base - stride] &&
                v >= acc[base + stride])
                peaks.push_back(CLinePara{static_cast<int>(base), v});
        }
    std::stable_sort(peaks.begin(), peaks.end(), hough_cmp);
    int added = 0;
    for (const CLinePara& p : peaks) {
        // Undoes the cell formula. With stride 303, index 920 gives n = 920 / 303 - 1 = 2 and r =
        // 920 - 909 - 1 = 10.
        const int n = p.index / stride - 1;
        const int r = p.index - (n + 1) * stride - 1;
        float rho = static_cast<float>(r - offset) * rhoStep;
        float theta = minTheta + static_cast<float>(n) * thetaStep;
        // Makes rho positive by turning the normal half a turn, which describes the same line: rho
        // -20 at 170 degrees becomes 20 at -10 degrees. Theta can thus end up below minTheta.
        if (rho < 0) {
            rho = -rho;
            theta -= static_cast<float>(kPi);
        }
        // A line through the origin is left out and not counted. Its two axis intercepts would
        // coincide, and GetLineResult could not take a direction from them.
        if (rho == 0.0f)
            continue;
        lines.push_back(CLinePolar{rho, theta, p.votes});
        ++added;
    }
    return added;
}

// Appends to hor and ver without clearing them. At most the first 100 lines are used, so the order
// left by HoughLine's sort decides which ones count.
void CLineDetect::GetLineResult(const CRawImage& image, const std::vector<CLinePolar>& lines,
                                std::vector<CLineInfo>& hor, std::vector<CLineInfo>& ver)
{
    const int w = image.m_nWidth, h = image.m_nHeight;
    if (w <= 0 || h <= 0)
        return;
    const tagPOINT border[4][2] = {
        {{0, 0}, {0, h - 1}}, {{0, 0}, {w - 1, 0}}, {{w - 1, 0}, {w - 1, h - 1}}, {{0, h - 1}, {w - 1, h - 1}}};
    const size_t count = std::min<size_t>(lines.size(), 100);
    for (size_t i = 0; i < count; ++i) {
        const double rho = lines[i].rho, theta = lines[i].theta;
        const double sn = std::sin(theta), cs = std::cos(theta);
        tagPOINT a, b;
        // Close to an axis one intercept runs off towards infinity, so the line is taken as
        // exactly vertical or horizontal. The limit 0.01 is about 0.6 degrees, less than one angle
        // step of DetectLineByHough.
        if (std::fabs(sn) < 0.01) {
            const int x = static_cast<int>(std::min(std::fabs(rho / cs), static_cast<double>(w - 1)));
            a = {x, 0};
            b = {x, h - 1};
        } else if (std::fabs(cs) < 0.01) {
            const int y = static_cast<int>(std::min(std::fabs(rho / sn), static_cast<double>(h - 1)));
            a = {0, y};
            b = {w - 1, y};
        } else {
            // The two axis intercepts: rho 100 at 45 degrees gives (0, 141) and (141, 0). They may
            // lie outside the image, since they only fix the direction for the border crossings.
            a = {0, static_cast<int>(rho / sn)};
            b = {static_cast<int>(rho / cs), 0};
        }
        std::vector<tagPOINT> crossings;
        for (const auto& side : border) {
            // GetCrossPoint treats each side as an endless line, so the range check discards
            // crossings beyond the side's ends as well as its (-1, -1) for parallel lines.
            const tagPOINT c = GetCrossPoint(a, b, side[0], side[1]);
            if (c.x >= 0 && c.x < w && c.y >= 0 && c.y < h)
                crossings.push_back(c);
        }
        if (crossings.size() < 2)
            continue;
        const CLineInfo line{crossings[0].x, crossings[0].y, crossings[1].x, crossings[1].y, kPi / 2 - theta};
        // Theta is the direction of the normal, so a value near 0 means an upright line. The
        // absolute value admits the negative angles HoughLine produces when it flips rho.
        if (std::fabs(theta) <= kPi / 4)
            ver.push_back(line);
        else
            hor.push_back(line);
    }
}

// Intersects the endless lines through p1-p2 and p3-p4, not the segments. Returns (-1, -1) for
// parallel lines, for a pair of equal points and for results beyond int. For example (0,
// 141)-(141, 0) and (0, 0)-(199, 0) meet at (141, 0).
tagPOINT CLineDetect::GetCrossPoint(tagPOINT p1, tagPOINT p2, tagPOINT p3, tagPOINT p4)
{
    const tagPOINT none{-1, -1};
    const double dxA = static_cast<double>(p2.x) - p1.x, dyA = static_cast<double>(p2.y) - p1.y;
    const double dxB = static_cast<double>(p4.x) - p3.x, dyB = static_cast<double>(p4.y) - p3.y;
    if (dxB * dyA == dxA * dyB)
        return none;
    double x, y;
    // The general formula divides by dxA, so a vertical first line needs its own branch. The
    // second line cannot be vertical here, as the parallel test has already returned.
    if (dxA > -1e-7 && dxA < 1e-7) {
        const double run = std::fabs(dxB) < 1.0 ? 1.0 : dxB;
        x = p1.x;
        y = p3.y + (p1.x - static_cast<double>(p3.x)) * dyB / run;
    } else {
        x = (dxA * dxB * (static_cast<double>(p3.y) - p1.y) - dxA * dyB * p3.x + dxB * dyA * p1.x) /
            (dxB * dyA - dxA * dyB);
        y = (dyA * (x - p1.x) + p1.y * dxA) / dxA;
    }
    x += 0.5;
    y += 0.5;
    const double lo = static_cast<double>(std::numeric_limits<int>::min());
    const double hi = static_cast<double>(std::numeric_limits<int>::max());
    if (!(x > lo && x < hi && y > lo && y < hi))
        return none;
    return tagPOINT{static_cast<int>(x), static_cast<int>(y)};
}

// The window is given in degrees of the line's own direction and may span at most 180. The whole
// image votes; rect only shifts the results by its left and top. Lines are appended, and the
// result is 1 if at least one was added.
int CLineDetect::DetectMaxlenLine(const CRawImage& image, tagRECT rect, float minAngle, float maxAngle, int threshold,
                                  std::vector<CLineInfo>& lines, int /*maxCount*/)
{
    if (maxAngle < minAngle || maxAngle - minAngle > 180)
        return 0;
    CRawImage copy;
    if (!MakeVotingImage(image, copy))
        return 0;
    // Turns line directions into directions of the normal, which HoughLine works in: -10..10
    // becomes 80..100, and 80..100 becomes -10..10.
    const double shift = std::fabs(minAngle) < 45 ? 90.0 : -90.0;
    const float from = static_cast<float>((minAngle + shift) * kPi / 180.0);
    const float to = static_cast<float>((maxAngle + shift) * kPi / 180.0);
    std::vector<CLinePolar> polar;
    if (HoughLine(copy, 1.0f, static_cast<float>(kPi / 180.0), threshold, from, to, polar) == 0)
        return 0;
    const int w = copy.m_nWidth, h = copy.m_nHeight;
    // Saturates instead of making an undefined conversion; NaN becomes the smallest int.
    auto toInt = [](double v) {
        if (!(v > -2147483648.0 && v < 2147483647.0))
            return v > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
        return static_cast<int>(v);
    };
    int appended = 0;
    for (const CLinePolar& p : polar) {
        // Passes over lines HoughLine has flipped out of the window: in a window of 80..100, one
        // found at 100 degrees with negative rho arrives as -80.
        if (p.theta < from || p.theta > to)
            continue;
        const double sn = std::sin(p.theta), cs = std::cos(p.theta);
        CLineInfo l;
        // This is the angle of the normal in radians, whereas GetLineResult stores a right angle
        // minus theta.
        l.angle = p.theta;
        if (std::fabs(sn) < 0.01) {
            l.x1 = l.x2 = toInt(p.rho / cs);
            l.y1 = 0;
            l.y2 = h - 1;
        } else if (std::fabs(cs) < 0.01) {
            l.y1 = l.y2 = toInt(p.rho / sn);
            l.x1 = 0;
            l.x2 = w - 1;
        } else {
            const int y0 = toInt(p.rho / sn), x0 = toInt(p.rho / cs);
            const double k = -cs / sn;
            // The line is y = k * x + b. Both y0 and -k * x0 estimate b from truncated intercepts,
            // so their mean is used: rho 100 at 60 degrees gives y0 = 115, x0 = 200 and b of about
            // 115.2.
            const double b = (y0 - k * x0) / 2;
            // Flat lines run from the left to the right column, steep ones from the top to the
            // bottom row. The other coordinate is not clipped and may lie outside the image.
            if (std::fabs(k) <= 1) {
                l.x1 = 0;
                l.y1 = toInt(b);
                l.x2 = w - 1;
                l.y2 = toInt(k * (w - 1) + b);
            } else {
                l.x1 = toInt(-b / k);
                l.y1 = 0;
                l.x2 = toInt((h - 1 - b) / k);
                l.y2 = h - 1;
            }
        }
        l.x1 += rect.left;
        l.x2 += rect.left;
        l.y1 += rect.top;
        l.y2 += rect.top;
        lines.push_back(l);
        ++appended;
    }
    return appended > 0 ? 1 : 0;
}

// Straight runs along one axis, otherwise one pixel per step along the longer axis.
int CLineDetect::DrawSegment(CRawImage& image, tagPOINT p1, tagPOINT p2, unsigned long color)
{
    if (!Is24(image))
        return 1;
    const int w = image.m_nWidth, h = image.m_nHeight;
    // Axis-parallel runs stop before their upper end, so two equal points draw nothing; the
    // sloping branches below include both limits. It also keeps the slope division away from zero.
    if (p1.x == p2.x) {
        const int from = std::max(std::min(p1.y, p2.y), 0), to = std::min(std::max(p1.y, p2.y), h - 1);
        for (int y = from; y < to; ++y)
            Plot(image, y, p1.x, color);
        return 0;
    }
    if (p1.y == p2.y) {
        const int from = std::max(std::min(p1.x, p2.x), 0), to = std::min(std::max(p1.x, p2.x), w - 1);
        for (int x = from; x < to; ++x)
            Plot(image, p1.y, x, color);
        return 0;
    }
    const double k = (static_cast<double>(p2.y) - p1.y) / (static_cast<double>(p2.x) - p1.x);
    // Stepping along the longer axis leaves no gaps. From (10, 10) to (20, 40) the slope is 3, so
    // rows are stepped and row 25 gets column 10 + 15 / 3 = 15.
    if (std::fabs(k) >= 1) {
        const int from = std::max(std::min(p1.y, p2.y), 0), to = std::min(std::max(p1.y, p2.y), h - 1);
        for (int y = from; y <= to; ++y) {
            const double x = p1.x + (y - static_cast<double>(p1.y)) / k;
            if (x > 0 && x < w)
                Plot(image, y, static_cast<long long>(x), color);
        }
    } else {
        const int from = std::max(std::min(p1.x, p2.x), 0), to = std::min(std::max(p1.x, p2.x), w - 1);
        for (int x = from; x <= to; ++x) {
            const double y = p1.y + (x - static_cast<double>(p1.x)) * k;
            if (y > 0 && y < h)
                Plot(image, static_cast<long long>(y), x, color);
        }
    }
    return 0;
}

// Draws two parallel lines, opposite sides of the rectangle spanned by p1 and p2, with the upper
// end left out. For (10, 20) and (50, 80) with horizontal false, columns 10 and 50 are painted in
// rows 20 to 79.
int CLineDetect::DrawLine(CRawImage& image, tagPOINT p1, tagPOINT p2, bool horizontal, unsigned long color)
{
    if (!Is24(image))
        return 1;
    if (!horizontal) {
        const int from = std::max(std::min(p1.y, p2.y), 0);
        const int to = std::min(std::max(p1.y, p2.y), image.m_nHeight);
        for (int y = from; y < to; ++y) {
            Plot(image, y, p1.x, color);
            Plot(image, y, p2.x, color);
        }
    } else {
        const int from = std::max(std::min(p1.x, p2.x), 0);
        const int to = std::min(std::max(p1.x, p2.x), image.m_nWidth);
        for (int x = from; x < to; ++x) {
            Plot(image, p1.y, x, color);
            Plot(image, p2.y, x, color);
        }
    }
    return 0;
}
