// Text skew: the slope of chained character boxes along the long text lines of the binary work image.
#include "multidoc/CloudGeneral.h"

#include "ipservice/AutoLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using libIPLayout::TextLineInfo;

namespace {

constexpr double kPiD = 3.141592653589793;

// Skew in degrees from radians, as the range tests take it.
float ToDegrees(float radians)
{
    return static_cast<float>(radians * 180.0f / kPiD);
}

// b may follow a along a line: similar size across the line, aligned centres, a gap below the factor times a's
// size. The divisor sets the size tolerance (a quarter or a third of the smaller size).
bool Chains(const tagRECT& a, const tagRECT& b, bool horizontal, int divisor, double gapFactor)
{
    const int sa = horizontal ? a.bottom - a.top : a.right - a.left;
    const int sb = horizontal ? b.bottom - b.top : b.right - b.left;
    const int t = std::min(sa / divisor, sb / divisor);
    if (std::abs(sa - sb) >= t) {
        return false;
    }
    const int ca = horizontal ? (a.top + a.bottom) / 2 : (a.left + a.right) / 2;
    const int cb = horizontal ? (b.top + b.bottom) / 2 : (b.left + b.right) / 2;
    if (std::abs(cb - ca) > t) {
        return false;
    }
    const int gap = horizontal ? b.left - a.right : b.top - a.bottom;
    return gap < static_cast<int>(sa * gapFactor);
}

} // namespace

int CCloudGeneral::GetTextLines(CRawImage& binary, std::vector<TextLineInfo>& lines)
{
    lines.clear();
    const int w = binary.m_nWidth;
    const int h = binary.m_nHeight;
    if (w - 1 <= 0 || h - 1 <= 0) {
        return 0;
    }
    libIPLayout::CAutoLayout layout;
    layout.SetLayoutAtttib(true, true);
    layout.Analyze(binary, tagRECT{0, 0, w - 1, h - 1}, 300);
    for (const TextLineInfo& line : layout.m_vecLines) {
        if (line.chars.size() >= 2) {
            lines.push_back(line);
        }
    }
    return 1;
}

bool CCloudGeneral::IsValidNNC(const tagRECT& a, const tagRECT& b, bool horizontal)
{
    return Chains(a, b, horizontal, 4, 1.2);
}

bool CCloudGeneral::VsIsValidNNC(const tagRECT& a, const tagRECT& b, bool horizontal)
{
    return horizontal && Chains(a, b, true, 3, 0.9);
}

// The angle of the longest run of chained boxes (at least five), from the centre of its second box to the
// centre of its last; answers the run's length.
int CCloudGeneral::CalTextAngle(std::vector<tagRECT>& boxes, bool horizontal, float& angle)
{
    angle = 0.0f;
    std::stable_sort(boxes.begin(), boxes.end(), horizontal ? sort_rcx : sort_rcy);
    size_t bestStart = 0;
    size_t bestLen = 0;
    for (size_t i = 0; i < boxes.size();) {
        size_t j = i + 1;
        while (j < boxes.size() && IsValidNNC(boxes[j - 1], boxes[j], horizontal)) {
            ++j;
        }
        if (j - i > bestLen) {
            bestStart = i;
            bestLen = j - i;
        }
        i = j;
    }
    const int n = static_cast<int>(bestLen);
    if (n >= 5) {
        const tagRECT& second = boxes[bestStart + 1];
        const tagRECT& last = boxes[bestStart + bestLen - 1];
        const int x1 = (second.left + second.right) / 2;
        const int y1 = (second.top + second.bottom) / 2;
        const int xn = (last.left + last.right) / 2;
        const int yn = (last.top + last.bottom) / 2;
        if (horizontal) {
            const int dx = xn - x1 > 0 ? xn - x1 : 1;
            angle = static_cast<float>(std::atan(static_cast<double>(y1 - yn) / dx));
        } else {
            const int dy = yn - y1 > 0 ? yn - y1 : 1;
            angle = static_cast<float>(std::atan(static_cast<double>(xn - x1) / dy));
        }
    }
    return n;
}

float CCloudGeneral::CalAngle(const std::vector<int>& /*lengths*/, const std::vector<float>& angles)
{
    if (angles.empty()) {
        return 0.0f;
    }
    float sum = 0.0f;
    for (float a : angles) {
        sum += a;
    }
    return sum / static_cast<float>(angles.size());
}

namespace {

// One angle per line of at least five boxes whose longest run holds five or more.
void MeasureLines(CCloudGeneral& cg, const std::vector<TextLineInfo>& lines, std::vector<int>& lengths,
                  std::vector<float>& angles)
{
    for (const TextLineInfo& line : lines) {
        if (line.chars.size() < 5) {
            continue;
        }
        std::vector<tagRECT> boxes = line.chars;
        float a = 0.0f;
        const int n = cg.CalTextAngle(boxes, true, a);
        if (n > 4) {
            lengths.push_back(n);
            angles.push_back(a);
        }
    }
}

} // namespace

bool CCloudGeneral::GetAngleProcess(std::vector<TextLineInfo> lines)
{
    std::vector<int> lengths;
    std::vector<float> angles;
    MeasureLines(*this, lines, lengths, angles);
    if (angles.empty()) {
        return false;
    }
    m_fAngle = CalAngle(lengths, angles);
    const float d = ToDegrees(m_fAngle);
    return d >= -20.0f && d <= 20.0f;
}

namespace {

// Clears the skew and finds the text lines of a copy of the binary image; false when either image is empty.
bool LinesForSkew(CCloudGeneral& cg, CRawImage& grey, CRawImage& binary, std::vector<TextLineInfo>& lines)
{
    cg.m_fAngle = 0.0f;
    if (grey.IsEmpty() || binary.IsEmpty()) {
        return false;
    }
    CRawImage copy(binary);
    cg.GetTextLines(copy, lines);
    return true;
}

} // namespace

bool CCloudGeneral::GetAngle(CRawImage& grey, CRawImage& binary)
{
    std::vector<TextLineInfo> lines;
    return LinesForSkew(*this, grey, binary, lines) && GetAngleProcess(lines);
}

// True when the skew needs correcting (2 to 20 degrees either way); a skew above 20 degrees, or none measured,
// marks the photo for the large-angle path.
bool CCloudGeneral::GetAngleIDCardProcess(std::vector<TextLineInfo>& lines)
{
    std::vector<int> lengths;
    std::vector<float> angles;
    MeasureLines(*this, lines, lengths, angles);
    if (angles.empty()) {
        m_bBigAngle = true;
        return false;
    }
    m_fAngle = CalAngle(lengths, angles);
    const float d = ToDegrees(m_fAngle);
    if (d > 20.0f || d < -20.0f) {
        m_bBigAngle = true;
        return false;
    }
    return !(d > -2.0f && d < 2.0f);
}

bool CCloudGeneral::GetAngleIDCard(CRawImage& grey, CRawImage& binary)
{
    std::vector<TextLineInfo> lines;
    return LinesForSkew(*this, grey, binary, lines) && GetAngleIDCardProcess(lines);
}
