// CIPRotateImage: character segmentation and text lines of the orientation judges.
#include "cardcrop/IPRotateImage.h"

#include "image/ConnectAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

bool Overlaps(const tagRECT& a, const tagRECT& b)
{
    return std::min(a.right, b.right) - std::max(a.left, b.left) > 0 &&
           std::min(a.bottom, b.bottom) - std::max(a.top, b.top) > 0;
}

} // namespace

// Character-sized components: at most 15000 pixels of box, at least 10 on one side, below the top fiftieth, at
// most a third of the image each way, not too wide nor too tall.
void CIPRotateImage::CalculateCCN(CRawImage& binary, std::vector<tagRECT>& boxes)
{
    boxes.clear();
    if (binary.m_nBitCount != 1)
        return;
    const int W = binary.m_nWidth, H = binary.m_nHeight;
    CConnectAnalyzer analyzer(&binary);
    if (!analyzer.Analyse(nullptr))
        return;
    for (int i = 0; i < analyzer.GetBlockCount(); ++i) {
        const CBlockConnect& b = analyzer.GetBlock(i);
        const int w = b.right - b.left, h = b.bottom - b.top;
        const int64_t area = int64_t{w} * h;
        if (area <= 15000 && (h >= 10 || w >= 10) && b.top >= H / 50 && 3 * w <= W && 3 * h <= H && w < 3 * h &&
            h <= 5 * w && area >= 10)
            boxes.push_back({b.left, b.top, b.right, b.bottom});
    }
}

// As CalculateCCN with the border fiftieths excluded; kept boxes widen extent, the rest are erased from the image.
void CIPRotateImage::CalculateCCNEx(CRawImage& binary, std::vector<tagRECT>& boxes, tagRECT& extent)
{
    if (binary.m_nBitCount != 1)
        return;
    const int W = binary.m_nWidth, H = binary.m_nHeight;
    CConnectAnalyzer analyzer(&binary);
    if (!analyzer.Analyse(nullptr))
        return;
    for (int i = 0; i < analyzer.GetBlockCount(); ++i) {
        const CBlockConnect& b = analyzer.GetBlock(i);
        const int w = b.right - b.left, h = b.bottom - b.top;
        const bool keep = b.bottom <= H * 49 / 50 && b.top >= H / 50 && b.right <= W * 49 / 50 && b.left >= W / 50 &&
                          2 * w <= W && 2 * h <= H && w < 2 * h && w > 0 && h / w <= 3 && int64_t{w} * h <= 15000;
        if (keep) {
            boxes.push_back({b.left, b.top, b.right, b.bottom});
            extent.left = std::min(extent.left, b.left);
            extent.top = std::min(extent.top, b.top);
            extent.right = std::max(extent.right, b.right);
            extent.bottom = std::max(extent.bottom, b.bottom);
        } else {
            analyzer.EraseBlock(i);
        }
    }
}

// Clears the pixels of the component whose box is rect, leaving overlapping components alone.
void CIPRotateImage::EraseBlackRect(CRawImage& binary, const tagRECT& rect)
{
    if (binary.m_nBitCount != 1)
        return;
    CConnectAnalyzer analyzer(&binary);
    if (!analyzer.Analyse(nullptr))
        return;
    for (int i = 0; i < analyzer.GetBlockCount(); ++i) {
        const CBlockConnect& b = analyzer.GetBlock(i);
        if (b.left == rect.left && b.top == rect.top && b.right == rect.right && b.bottom == rect.bottom) {
            analyzer.EraseBlock(i);
            return;
        }
    }
}

void CIPRotateImage::MergeChar(std::vector<tagRECT>& boxes, size_t i, size_t j)
{
    tagRECT& a = boxes[i];
    const tagRECT& b = boxes[j];
    a = {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
    boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(j));
}

// Unites overlapping boxes (the parts of one character) until none overlap; empty boxes go.
void CIPRotateImage::MergeCharVertical(std::vector<tagRECT>& boxes)
{
    if (boxes.size() < 2)
        return;
    bool merged = true;
    while (merged) {
        merged = false;
        boxes.erase(std::remove_if(boxes.begin(), boxes.end(),
                                   [](const tagRECT& r) { return r.right - r.left < 1 || r.bottom - r.top < 1; }),
                    boxes.end());
        for (size_t i = 0; i < boxes.size(); ++i)
            for (size_t j = i + 1; j < boxes.size();) {
                if (Overlaps(boxes[i], boxes[j])) {
                    MergeChar(boxes, i, j);
                    merged = true;
                    j = i + 1;
                } else {
                    ++j;
                }
            }
    }
}

// Keeps about a hundred boxes of real text lines (lines of three or more boxes, longest first).
void CIPRotateImage::FiltCharRc(std::vector<tagRECT>& boxes, CRawImage& binary)
{
    std::vector<std::vector<tagRECT>> lines;
    GenerateTextLines(binary, boxes, lines);
    std::vector<tagRECT> kept;
    for (const std::vector<tagRECT>& line : lines) {
        if (kept.size() > 100)
            break;
        if (line.size() >= 3)
            kept.insert(kept.end(), line.begin(), line.end());
    }
    boxes.swap(kept);
}

// A row profile of triangles peaking at each box's middle row, then the bands of that profile.
void CIPRotateImage::CalWordLinePos(CRawImage& image, const std::vector<tagRECT>& boxes, std::vector<tagRECT>& bands)
{
    const int rows = image.m_nHeight;
    if (rows <= 0)
        return;
    std::vector<double> profile(static_cast<size_t>(rows), 0.0);
    for (const tagRECT& b : boxes) {
        const int h = b.bottom - b.top;
        for (int k = 0; k < h; ++k) {
            const int y = b.top + k;
            if (y >= 0 && y < rows)
                profile[static_cast<size_t>(y)] += 1.0 - std::abs(h - 2 * k) / static_cast<double>(std::max(h, 1));
        }
    }
    CalWordLinePos(profile.data(), rows, image.m_nWidth, bands);
}

// Median smoothing of the integer parts, then bands: a band opens above 0.5, runs over values of at least 0.5 and
// closes at the first value below; a band still open at the last row is dropped.
void CIPRotateImage::CalWordLinePos(double* profile, int rows, int width, std::vector<tagRECT>& bands)
{
    if (profile == nullptr || rows <= 0)
        return;
    std::vector<double> smooth(profile, profile + rows);
    for (int y = 1; y + 1 < rows; ++y)
        smooth[static_cast<size_t>(y)] =
            mid(static_cast<int>(profile[y - 1]), static_cast<int>(profile[y]), static_cast<int>(profile[y + 1]));
    int y = 0;
    while (y < rows) {
        if (smooth[static_cast<size_t>(y)] > 0.5) {
            const int first = y;
            ++y;
            while (y < rows && smooth[static_cast<size_t>(y)] >= 0.5)
                ++y;
            if (y >= rows)
                break;
            bands.push_back({0, first, width - 1, y});
        }
        ++y;
    }
}

bool CIPRotateImage::IsValidNNC(const tagRECT& a, const tagRECT& b)
{
    const int h = a.bottom - a.top;
    const int hb = b.bottom - b.top;
    const int ca = (a.top + a.bottom) / 2, cb = (b.top + b.bottom) / 2;
    return std::abs(h - hb) < h / 5 && std::abs(cb - ca) < h / 5 && b.left - a.right < static_cast<int>(1.2 * h);
}

// Chains of neighbouring boxes inside one band, left to right; chains of two or more boxes become lines.
void CIPRotateImage::CalCurTextLine(const tagRECT& band, const std::vector<tagRECT>& boxes,
                                    std::vector<std::vector<tagRECT>>& lines)
{
    std::vector<tagRECT> inBand;
    for (const tagRECT& b : boxes)
        if (Overlaps(b, band))
            inBand.push_back(b);
    std::stable_sort(inBand.begin(), inBand.end(), sort_x);
    size_t i = 0;
    while (i < inBand.size()) {
        std::vector<tagRECT> chain{inBand[i]};
        size_t k = i + 1;
        while (k < inBand.size() && IsValidNNC(chain.back(), inBand[k]))
            chain.push_back(inBand[k++]);
        if (chain.size() >= 2)
            lines.push_back(std::move(chain));
        i = k;
    }
}

void CIPRotateImage::GenerateTextLines(CRawImage& binary, const std::vector<tagRECT>& boxes,
                                       std::vector<std::vector<tagRECT>>& lines)
{
    std::vector<tagRECT> bands;
    CalWordLinePos(binary, boxes, bands);
    for (const tagRECT& band : bands)
        CalCurTextLine(band, boxes, lines);
    std::stable_sort(lines.begin(), lines.end(), sort_knnc);
}

void CIPRotateImage::GenerateTextLinesNew(CRawImage& binary, const std::vector<tagRECT>& boxes,
                                          std::vector<std::vector<tagRECT>>& lines)
{
    lines.clear();
    std::vector<tagRECT> bands;
    CalWordLinePos(binary, boxes, bands);
    for (const tagRECT& band : bands) {
        std::vector<tagRECT> line;
        for (const tagRECT& b : boxes) {
            const int cy = (b.top + b.bottom) / 2;
            if (cy > band.top && cy < band.bottom)
                line.push_back(b);
        }
        if (line.size() >= 2)
            lines.push_back(std::move(line));
    }
    std::stable_sort(lines.begin(), lines.end(), sort_knnc);
}
