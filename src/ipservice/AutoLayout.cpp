#include "ipservice/AutoLayout.h"

#include "image/ConnectAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

namespace libIPLayout {

CAutoLayout::CAutoLayout() = default;

CAutoLayout::~CAutoLayout()
{
    FreeArraryMemory();
}

void CAutoLayout::SetLayoutAtttib(bool bHorizontal, bool bVertical)
{
    m_bHorizontal = bHorizontal;
    m_bVertical = bVertical;
}

void CAutoLayout::EnableErasingSmallBlock(int width, int height, bool on)
{
    m_nEraseWidth = width;
    m_nEraseHeight = height;
    m_bEraseSmall = on;
}

void CAutoLayout::FreeArraryMemory()
{
    std::vector<int32_t>().swap(m_pPeaks);
    m_nPeakCount = 0;
    std::vector<uint8_t>().swap(m_pTagImage);
    m_nTagWidth = 0;
    m_nTagHeight = 0;
    m_arrBlocks.RemoveAll();
    m_arrLines.RemoveAll();
    m_arrChunks.RemoveAll();
}

int CAutoLayout::Analyze(CRawImage& image, tagRECT rect, int resolution)
{
    if (image.IsEmpty() || image.m_nBitCount != 1) {
        m_vecLines.clear();
        FreeArraryMemory();
        return 4;
    }
    return AnalyzeTextLine(image.Rows(), image.m_nWidth, image.m_nHeight, rect, resolution);
}

// Steps 1-5 of an analysis: a clean object, the resolution constants, the image, the chunk groups and the tag
// image. 1, 0 for an unusable image, -1 when the tag image cannot be allocated.
int CAutoLayout::PrepareCall(uint8_t** rows, int width, int height, tagRECT& rect, int resolution)
{
    m_vecLines.clear();
    FreeArraryMemory();
    RemoveAllCandLine();
    m_arrRevBlocks.RemoveAll();
    std::vector<uint8_t>().swap(m_pInHorzLine);
    std::vector<uint8_t>().swap(m_pVertLine);
    m_nMinSize = m_nMaxSize = m_nDominantSize = 0;
    m_nDotContent = 0;
    m_fSkew = 0.0f;

    if (resolution < 100 || resolution > 1000)
        resolution = 300;
    auto scaled = [resolution](double k) { return static_cast<int>(resolution * k / 300.0 + 0.5); };
    m_nPeakFloor = scaled(10);
    m_nSizeLimit = scaled(250);
    m_nThresh20 = scaled(20);
    m_nThresh40 = scaled(40);

    if (rows == nullptr || width <= 0 || height <= 0)
        return 0;
    m_ppRows = rows;
    m_nWidth = width;
    m_nHeight = height;
    ClipToImage(rect, width, height);
    m_rcSearch = rect;

    m_arrChunks.Clear();
    GroupChunks();
    return MakeTagImage() ? 1 : -1;
}

int CAutoLayout::AnalyzeTextLine(uint8_t** rows, int width, int height, tagRECT rect, int resolution)
{
    return RunCall(rows, width, height, rect, resolution, false);
}

// One analysis call: preparation, then the block stage of Analyze or of SegmentChars. 0, 1 when the tag image
// cannot be allocated, 4 when a step fails (the work buffers are then released).
int CAutoLayout::RunCall(uint8_t** rows, int width, int height, tagRECT rect, int resolution, bool segment)
{
    try {
        const int prepared = PrepareCall(rows, width, height, rect, resolution);
        if (prepared < 0) {
            FreeArraryMemory();
            return 1;
        }
        if (prepared == 0 || !(segment ? RunSegmentStage() : RunBlockStage())) {
            FreeArraryMemory();
            return 4;
        }
    } catch (const std::bad_alloc&) {
        FreeArraryMemory();
        return 4;
    }
    return 0;
}

// Steps 7-14: labelling, statistics, reverse text, classification, merges, links, content check, line stage.
int CAutoLayout::RunBlockStage()
{
    m_arrBlocks.Clear();
    if (!CalcConnectComponent1(m_rcSearch, m_arrBlocks))
        return 0;
    if (m_bEraseSmall)
        EraseSmallBlock();
    if (!PeakValue())
        return 0;
    if ((m_nOptions & 1) != 0 && !CheckReverse())
        return 0;
    for (CBlock& b : m_arrBlocks)
        SetAttribute2(b);
    RemoveClass(m_arrBlocks, kClassDropped);
    if (!MergeBlock())
        return 0;
    if (!CalcAllNeighbor(1) || !CalcAllNeighbor(0))
        return 0;
    for (CBlock& b : m_arrBlocks)
        for (NeighbourLink& link : b.nb)
            if (link.index < -1)
                link.index = -1;
    m_nDotContent = 0;
    m_nDotContent = CheckContent();
    if (!CalculateNNCS())
        return 0;
    return MergeLine2(m_vecLines);
}

int CAutoLayout::SegmentChars(CRawImage& image, tagRECT rect, int resolution)
{
    if (image.IsEmpty() || image.m_nBitCount != 1) {
        m_vecLines.clear();
        FreeArraryMemory();
        return 4;
    }
    return RunCall(image.Rows(), image.m_nWidth, image.m_nHeight, rect, resolution, true);
}

// The block stage of the segmentation variant: plain labelling, statistics, reverse text, classification, the
// horizontal-overlap merge, height statistics, confidences, character joining and the output assembly.
int CAutoLayout::RunSegmentStage()
{
    m_arrBlocks.Clear();
    if (!CalcConnectComponent(m_rcSearch, m_arrBlocks))
        return 0;
    if (m_bEraseSmall)
        EraseSmallBlock();
    if (!PeakValue() || ((m_nOptions & 1) != 0 && !CheckReverse()))
        return 0;
    for (CBlock& b : m_arrBlocks)
        SetAttribute2(b);
    RemoveClass(m_arrBlocks, kClassDropped);
    if (!MergeHoriOverlap(m_arrBlocks) || !LineHeightAnalysis())
        return 0;
    CalcBlockConf();
    return CalcAllNeighbor(1) && MergeLine2(m_vecLines);
}

// Chunk groups: each chunk its own number, then overlapping groups united to the smaller number until nothing
// changes.
void CAutoLayout::GroupChunks()
{
    const int n = std::min(m_arrChunks.GetSize(), 3000);
    for (int i = 0; i < n; ++i)
        m_nChunkGroup[i] = i;
    bool changed = true;
    while (changed) {
        changed = false;
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j) {
                if (m_nChunkGroup[i] == m_nChunkGroup[j] ||
                    !CCommonTool::Overlap(m_arrChunks[i].rect, m_arrChunks[j].rect))
                    continue;
                const int keep = std::min(m_nChunkGroup[i], m_nChunkGroup[j]);
                const int gone = std::max(m_nChunkGroup[i], m_nChunkGroup[j]);
                for (int k = 0; k < n; ++k)
                    if (m_nChunkGroup[k] == gone)
                        m_nChunkGroup[k] = keep;
                changed = true;
            }
    }
    m_nMaxChunkGroup = -100;
    for (int i = 0; i < n; ++i)
        m_nMaxChunkGroup = std::max(m_nMaxChunkGroup, m_nChunkGroup[i]);
}

// The tag image: a zero 16-bit label per pixel; each chunk's rectangle widened by 5 pixels is labelled
// 2 x group + 257. 1, or 0 when it cannot be allocated.
int CAutoLayout::MakeTagImage()
{
    const size_t bytes = static_cast<size_t>(m_nWidth) * static_cast<size_t>(m_nHeight) * 2;
    try {
        m_pTagImage.assign(bytes, 0);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    m_nTagWidth = m_nWidth;
    m_nTagHeight = m_nHeight * 2;
    const int n = std::min(m_arrChunks.GetSize(), 3000);
    for (int i = 0; i < n; ++i) {
        tagRECT r = m_arrChunks[i].rect;
        r.left -= 5;
        r.top -= 5;
        r.right += 5;
        r.bottom += 5;
        if (!ClipToImage(r, m_nWidth, m_nHeight))
            continue;
        const int label = 2 * m_nChunkGroup[i] + 257;
        for (int y = r.top; y < r.bottom; ++y) {
            uint8_t* high = &m_pTagImage[static_cast<size_t>(2 * y) * m_nTagWidth];
            uint8_t* low = high + m_nTagWidth;
            std::fill(high + r.left, high + r.right, static_cast<uint8_t>(label >> 8));
            std::fill(low + r.left, low + r.right, static_cast<uint8_t>(label & 0xFF));
        }
    }
    return 1;
}

int CAutoLayout::TagLabel(int x, int y) const
{
    if (m_pTagImage.empty())
        return 0;
    x = std::clamp(x, 0, m_nTagWidth - 1);
    y = std::clamp(y, 0, m_nTagHeight / 2 - 1);
    const size_t high = static_cast<size_t>(2 * y) * m_nTagWidth + x;
    return (m_pTagImage[high] << 8) | m_pTagImage[high + m_nTagWidth];
}

bool CAutoLayout::TestOnBound(const tagRECT& rect) const
{
    const int l = rect.left + 5, t = rect.top + 5, r = rect.right - 1 - 5, b = rect.bottom - 1 - 5;
    const int label = TagLabel(l, t);
    return TagLabel(r, t) == label && TagLabel(l, b) == label && TagLabel(r, b) == label;
}

bool CAutoLayout::TestOnCentre(const tagRECT& a, const tagRECT& b) const
{
    const tagRECT u = CCommonTool::UnionRect(a, b);
    const int la = TagLabel((a.left + a.right) / 2, (a.top + a.bottom) / 2);
    const int lb = TagLabel((b.left + b.right) / 2, (b.top + b.bottom) / 2);
    const int lu = TagLabel((u.left + u.right) / 2, (u.top + u.bottom) / 2);
    return la == lb && lb == lu;
}

int CAutoLayout::CalcConnectComponent(const tagRECT& rect, CSimpleArrayTH<CBlock>& blocks)
{
    return LabelRect(m_ppRows, rect, false, blocks);
}

int CAutoLayout::CalcConnectComponent1(const tagRECT& rect, CSimpleArrayTH<CBlock>& blocks)
{
    return LabelRect(m_ppRows, rect, true, blocks);
}

// One pass of 8-connected run labelling over rect (the image's components in the order of their first run), then
// the analyser's rules: a component that is one isolated run of 1 or 2 pixels is no component; one that only the
// rectangle's last row holds has no height; then the plain filter (box area at most 15) or the character filter.
// The blocks are appended; 0 when an allocation fails.
int CAutoLayout::LabelRect(uint8_t* const* rows, const tagRECT& rect, bool charFilter, CSimpleArrayTH<CBlock>& blocks)
{
    if (rows == nullptr || rect.left < 0 || rect.top < 0 || rect.left >= rect.right || rect.top >= rect.bottom)
        return 1;
    ConnectRC labeller;
    labeller.m_pRows = const_cast<unsigned char**>(rows);
    labeller.m_nLeft = rect.left;
    labeller.m_nTop = rect.top;
    labeller.m_nRight = rect.right;
    labeller.m_nBottom = rect.bottom;
    if (!labeller.CalcConnectComponent())
        return 0;
    const int64_t rectW = rect.right - rect.left;
    const int64_t rectH = rect.bottom - rect.top;
    for (int i = 0; i < labeller.m_blocks.GetSize(); ++i) {
        const ::CBlock& c = labeller.m_blocks[i];
        const int64_t w = c.right - c.left;
        const int64_t h = c.bottom - c.top;
        if (c.top == rect.bottom - 1 || (h == 1 && w <= 2))
            continue;
        const int64_t area = w * h;
        if (area <= 15)
            continue;
        if (charFilter && (area > 22000 || 3 * w > rectW || 3 * h > rectH || w >= 3 * h || h > 5 * w || w < 5 || h < 5))
            continue;
        tagRECT box;
        box.left = c.left;
        box.top = c.top;
        box.right = c.right;
        box.bottom = c.bottom;
        if (blocks.Add(MakeBlock(box, c.count)) < 0)
            return 0;
    }
    return 1;
}

void CAutoLayout::EraseSmallBlock()
{
    for (CBlock& b : m_arrBlocks)
        if (Width(b.rect) < m_nEraseWidth && Height(b.rect) < m_nEraseHeight)
            b.cls = kClassDropped;
    RemoveClass(m_arrBlocks, kClassDropped);
}

void CAutoLayout::RemoveClass(CSimpleArrayTH<CBlock>& blocks, uint8_t cls)
{
    blocks.RemoveIf([cls](const CBlock& b) { return b.cls == cls; });
}

int CAutoLayout::PeakValue()
{
    std::vector<int> sizes;
    sizes.reserve(static_cast<size_t>(m_arrBlocks.GetSize()));
    for (const CBlock& b : m_arrBlocks)
        sizes.push_back(std::max(Width(b.rect), Height(b.rect)));
    return PeakValueOf(sizes, 0);
}

int CAutoLayout::LineHeightAnalysis()
{
    std::vector<int> heights;
    heights.reserve(static_cast<size_t>(m_arrBlocks.GetSize()));
    for (const CBlock& b : m_arrBlocks)
        heights.push_back(Height(b.rect));
    return PeakValueOf(heights, 1);
}

// Size statistics of a list of sizes: the minimum, maximum and dominant sizes and the peaks of their histogram.
// heightMode 0 searches the dominant size up to min(maxSize - 2, size limit - 3), heightMode 1 up to
// min(size limit, maxSize + 1). A range that holds no size leaves the peak with the highest bin dominant.
int CAutoLayout::PeakValueOf(const std::vector<int>& values, int heightMode)
{
    m_nMinSize = m_nMaxSize = m_nDominantSize = 0;
    m_pPeaks.clear();
    m_nPeakCount = 0;
    if (values.empty())
        return 1;
    const int maxSize = std::max(0, *std::max_element(values.begin(), values.end()));
    std::vector<int> hist(static_cast<size_t>(maxSize) + 1, 0);
    for (int v : values)
        if (v >= 0)
            ++hist[static_cast<size_t>(v)];

    const int minEnd = std::min(m_nSizeLimit, maxSize + 1);
    for (int s = 0; s < minEnd; ++s)
        if (hist[static_cast<size_t>(s)] > 0) {
            m_nMinSize = s;
            break;
        }
    const int top = std::min(maxSize, m_nSizeLimit - 1);
    for (int s = top; s >= 0; --s)
        if (hist[static_cast<size_t>(s)] > 0) {
            m_nMaxSize = s;
            break;
        }
    if (m_nMinSize == m_nMaxSize) {
        m_nDominantSize = m_nMinSize;
        m_pPeaks.push_back(m_nDominantSize);
        m_nPeakCount = 1;
        return 1;
    }
    if (m_nMaxSize < m_nPeakFloor)
        m_nPeakFloor = m_nMaxSize / 2;
    auto bin = [&hist](int s) { return hist[static_cast<size_t>(s)]; };
    std::vector<int> slope(static_cast<size_t>(maxSize) + 1, 0);
    for (int m = std::max(m_nPeakFloor + 1, 1); m < top; ++m) {
        if (bin(m - 1) < bin(m + 1) && bin(m) <= bin(m + 1))
            slope[static_cast<size_t>(m)] = 1;
        else if (bin(m + 1) < bin(m - 1) && bin(m) <= bin(m - 1))
            slope[static_cast<size_t>(m)] = -1;
    }
    for (int f = 1; f + 1 <= maxSize && f < maxSize; ++f)
        if (slope[static_cast<size_t>(f - 1)] == 1 && slope[static_cast<size_t>(f + 1)] == -1)
            m_pPeaks.push_back(f);

    if (m_pPeaks.empty()) {
        m_nDominantSize = m_nMaxSize - m_nMinSize < 4 ? m_nMaxSize : (m_nMaxSize + m_nMinSize) / 2;
        m_pPeaks.push_back(m_nDominantSize);
        m_nPeakCount = 1;
        return 1;
    }
    m_nPeakCount = static_cast<int>(m_pPeaks.size());
    m_nMinSize = m_pPeaks.front();
    m_nMaxSize = m_pPeaks.back();
    const int from = m_nPeakFloor + 3;
    const int to = heightMode == 0 ? std::min(maxSize - 2, m_nSizeLimit - 3) : std::min(m_nSizeLimit, maxSize + 1);
    int best = -1, bestCount = -1, second = -1, secondCount = -1;
    for (int s = std::max(from, 0); s < to; ++s) {
        const int c = bin(s);
        if (c > bestCount) {
            second = best;
            secondCount = bestCount;
            best = s;
            bestCount = c;
        } else if (c > secondCount) {
            second = s;
            secondCount = c;
        }
    }
    if (best < 0) {
        // No size to search: the peak with the highest bin (the first on ties).
        best = m_pPeaks.front();
        for (int p : m_pPeaks)
            if (bin(p) > bin(best))
                best = p;
        bestCount = bin(best);
    }
    int dom = best;
    if (second >= 0 && dom == m_pPeaks.front() && second != dom && 2 * secondCount > bestCount &&
        std::abs(2 * m_pPeaks.front() - second) < 5)
        dom = second;
    if (second >= 0 && second - dom >= 1 && second - dom <= 4 && 2 * secondCount > bestCount)
        dom = (dom + second) / 2;
    m_nDominantSize = dom;
    m_nMinSize = std::min(m_nMinSize, dom / 2);
    m_nMaxSize = std::max(m_nMaxSize, 2 * dom);
    return 1;
}

// Rectangle confidence 0..1: closeness of the width or height to a peak size times squareness.
float CAutoLayout::CalcRectConf(const tagRECT& rect) const
{
    const int w = Width(rect), h = Height(rect);
    double d = 2.0;
    for (int p : m_pPeaks) {
        const double q = p > 0 ? p : 1;
        d = std::min({d, std::abs(h - q) / q, std::abs(w - q) / q});
    }
    const double sizeTerm = d > 1.0 ? 0.0 : 1.0 - d;
    const int shortSide = std::min(w, h);
    const int longSide = std::max(w, h) > 0 ? std::max(w, h) : 1;
    const double shapeTerm = 0.7 * shortSide / longSide + 0.3;
    return static_cast<float>(sizeTerm * shapeTerm);
}

void CAutoLayout::CalcBlockConf()
{
    for (CBlock& b : m_arrBlocks)
        b.conf = static_cast<int32_t>(CalcRectConf(b.rect) * 100.0f);
}

// Class of a block from its width and height against the minimum and maximum sizes.
void CAutoLayout::SetAttribute(CBlock& block) const
{
    const int64_t w = Width(block.rect), h = Height(block.rect);
    const int64_t mn = m_nMinSize, mx = m_nMaxSize;
    if (h > mx * 3 / 2 || w > mx * 3 / 2) {
        const int64_t shortSide = std::min(w, h), longSide = std::max(w, h);
        const bool ratioBelow50 = shortSide > 0 && longSide / shortSide < 50;
        block.cls = (h > mn && w > mn && ratioBelow50) ? kClassLarge : kClassSeparator;
    } else if (mn == mx) {
        block.cls = kClassChar;
    } else if (h < mn) {
        block.cls = w < mn ? kClassSmall : kClassFlat;
    } else if (h > mn + 1 || 3 * h >= w) {
        block.cls = (w < mn || (w <= mn + 1 && 3 * w < h)) ? kClassNarrow : kClassChar;
    } else {
        block.cls = kClassFlat;
    }
}

// SetAttribute with the removing rule: a large block bigger than the maximum size squared and less than a fifth
// black is a hollow frame and is dropped.
void CAutoLayout::SetAttribute2(CBlock& block) const
{
    SetAttribute(block);
    const int64_t w = Width(block.rect), h = Height(block.rect);
    const int64_t mx = m_nMaxSize;
    if (block.cls == kClassLarge && w * h > mx * mx && block.pixels < w * h / 5)
        block.cls = kClassDropped;
}

// Tent profile of every line taller than 9 pixels, added into m_vecRowProfile (one entry per image row).
void CAutoLayout::CalcHoriProj(const std::vector<TextLineInfo>& lines)
{
    if (static_cast<int>(m_vecRowProfile.size()) < m_nHeight)
        m_vecRowProfile.resize(static_cast<size_t>(std::max(m_nHeight, 0)), 0);
    for (const TextLineInfo& line : lines) {
        const int h = Height(line.rect);
        if (h <= 9)
            continue;
        for (int k = 0; k < h; ++k) {
            const int row = line.rect.top + k;
            if (row < 0 || row >= static_cast<int>(m_vecRowProfile.size()))
                continue;
            m_vecRowProfile[static_cast<size_t>(row)] +=
                static_cast<int32_t>(1000.0 * (1.0 - std::abs(h - 2.0 * k) / h));
        }
    }
}

} // namespace libIPLayout
