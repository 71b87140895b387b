// The passport page from its machine-readable zone: the zone's lines in the text layout (whole, or rebuilt from
// components when the layout broke them), and the page rectangle predicted from them by the 125 x 88 page.
#include "multidoc/CloudGeneral.h"

#include "image/ConnectAnalyzer.h"
#include "ipservice/AutoLayout.h"

#include <algorithm>

using libIPLayout::TextLineInfo;

namespace {

// Components of a rectangle of a 1-bit image, in the cut-out's coordinates.
std::vector<CBlockConnect> Components(CRawImage& binary, tagRECT r)
{
    std::vector<CBlockConnect> blocks;
    CRawImage cut;
    // Clipping changes only this function's own copy of the rectangle. A rectangle that can't be
    // clipped or cropped gives an empty list, which callers see as zero components.
    if (!ClipToImage(r, binary.m_nWidth, binary.m_nHeight) || binary.Crop(&cut, r) == 0 || cut.IsEmpty())
        return blocks;
    CConnectAnalyzer analyzer(&cut);
    analyzer.Analyse(nullptr);
    for (int i = 0; i < analyzer.GetBlockCount(); ++i)
        blocks.push_back(analyzer.GetBlock(i));
    return blocks;
}

// Element 0 is the whole line's rectangle and the character boxes start at index 1. Readers of
// MRZLines rely on this: front() is the line, and size() is one more than the number of boxes.
std::vector<tagRECT> LineWithBoxes(const tagRECT& rect, const std::vector<tagRECT>& boxes)
{
    std::vector<tagRECT> line{rect};
    line.insert(line.end(), boxes.begin(), boxes.end());
    return line;
}

} // namespace

int CCloudGeneral::AutoLayoutEx(CRawImage binary, libIPLayout::CAutoLayout& layout)
{
    // The analysed rectangle is inset by one pixel on each side, so an image 2 pixels wide or high
    // would leave nothing to analyse.
    if (binary.IsEmpty() || binary.m_nWidth <= 2 || binary.m_nHeight <= 2)
        return 0;
    layout.SetLayoutAtttib(true, true);
    layout.Analyze(binary, tagRECT{1, 1, binary.m_nWidth - 1, binary.m_nHeight - 1}, 300);
    // Fewer than three lines counts as failure, yet the lines found stay in the layout either way.
    return layout.m_vecLines.size() > 2 ? 1 : 0;
}

int CCloudGeneral::GetPassportMRZ(MRZLines& mrz, libIPLayout::CAutoLayout& layout, CRawImage& binary)
{
    mrz.clear();
    if (layout.m_vecLines.empty() || binary.IsEmpty())
        return 0;
    for (const TextLineInfo& line : layout.m_vecLines) {
        const size_t n = line.chars.size();
        const long long w = Width(line.rect), h = Height(line.rect);
        // Either side may be the long one, so a zone lying on its side in a turned photo qualifies
        // too.
        if (n < 30 || n > 54 || !(w > 5 * h || h > 5 * w))
            continue;
        // The layout may have merged or missed characters, so a count of 30 to 40 is checked
        // against the components themselves. A line of 36 boxes stays if 39 to 54 sizeable
        // components lie in its rectangle; the boxes stored are still the layout's 36.
        if (n <= 40) {
            int count = 0;
            for (const CBlockConnect& b : Components(binary, line.rect))
                if (b.count >= 31 && std::max(b.right - b.left, b.bottom - b.top) >= 6)
                    ++count;
            if (count < 39 || count > 54)
                continue;
        }
        mrz.push_back(LineWithBoxes(line.rect, line.chars));
    }
    if (mrz.size() >= 3) {
        float q[3];
        for (int i = 0; i < 3; ++i) {
            const tagRECT& r = mrz[static_cast<size_t>(i)].front();
            q[i] = Height(r) > 0 ? static_cast<float>(static_cast<double>(Width(r)) / Height(r)) : 0.0f;
        }
        // Three upright strips are inverted to long side over short side, so the comparisons below
        // work for both orientations. A zero ratio stays zero rather than being divided by.
        if (q[0] < 1 && q[1] < 1 && q[2] < 1) {
            for (float& v : q)
                v = v > 0 ? 1.0f / v : 0.0f;
        }
        // A line much squatter than the two others is not part of the zone.
        int drop = -1;
        // Ratios 30, 12 and 28 drop the second line, as 12 is the smallest and the lesser of the
        // others exceeds 15. A tie for the smallest drops nothing. Only the first three lines are
        // compared and one at most goes, so a longer list can still leave with three or more.
        if (q[0] > q[1] && q[2] > q[1] && std::min(q[0], q[2]) > 15)
            drop = 1;
        else if (q[0] > q[2] && q[1] > q[2] && std::min(q[0], q[1]) > 15)
            drop = 2;
        else if (q[1] > q[0] && q[2] > q[0] && std::min(q[1], q[2]) > 15)
            drop = 0;
        if (drop >= 0)
            mrz.erase(mrz.begin() + drop);
    }
    return mrz.empty() ? 0 : 1;
}

void CCloudGeneral::GetMRZNEW(MRZLines& mrz, libIPLayout::CAutoLayout& layout, CRawImage& binary)
{
    // An empty mrz is the only sign of failure here, as nothing is returned; success leaves
    // exactly one line.
    mrz.clear();
    std::vector<TextLineInfo>& lines = layout.m_vecLines;
    if (lines.empty())
        return;
    size_t seedIndex = 0;
    for (size_t i = 1; i < lines.size(); ++i)
        if (lines[i].chars.size() > lines[seedIndex].chars.size())
            seedIndex = i;
    tagRECT seed = lines[seedIndex].rect;
    std::vector<tagRECT> boxes = lines[seedIndex].chars;
    // Pieces of a broken line are joined to the one with the most boxes until 31 are gathered. The
    // seed grows with each join and the list is walked once, so a piece passed over as too far
    // away is not tried again after a later join closes the distance.
    for (size_t i = 0; i < lines.size() && boxes.size() < 31; ++i) {
        if (i == seedIndex)
            continue;
        const tagRECT& r = lines[i].rect;
        const int overlap = std::min(seed.bottom, r.bottom) - std::max(seed.top, r.top);
        const int uni = std::max(seed.bottom, r.bottom) - std::min(seed.top, r.top);
        // Spans 100 to 120 and 104 to 124 share 16 of 24 rows, about 0.67, and count as the same
        // row of text.
        if (uni <= 0 || static_cast<float>(overlap) / static_cast<float>(uni) <= 0.6f)
            continue;
        const int gap = std::max(seed.left, r.left) - std::min(seed.right, r.right);
        // The gap must be positive, so pieces that overlap or touch horizontally are not joined.
        if (gap <= 0 || gap >= 2 * Height(seed))
            continue;
        if (seed.left < r.right)
            boxes.insert(boxes.end(), lines[i].chars.begin(), lines[i].chars.end());
        else
            boxes.insert(boxes.begin(), lines[i].chars.begin(), lines[i].chars.end());
        seed.left = std::min(seed.left, r.left);
        seed.top = std::min(seed.top, r.top);
        seed.right = std::max(seed.right, r.right);
        seed.bottom = std::max(seed.bottom, r.bottom);
    }
    const int w = Width(seed), h = Height(seed);
    // Half the seed's width is added at each end to take in characters the layout missed. The
    // clamping also keeps the region's corner as the cut-out's origin, which the shift back to
    // image coordinates below depends on.
    tagRECT region{std::max(0, seed.left - (w >> 1)), std::max(0, seed.top - 5),
                   std::min(seed.right + (w >> 1), binary.m_nWidth - 1),
                   std::min(seed.bottom + 5, binary.m_nHeight - 1)};
    std::vector<tagRECT> kept;
    // The result is built from these components alone; the boxes gathered above only decided how
    // far the seed grew.
    for (const CBlockConnect& b : Components(binary, region)) {
        const int bw = b.right - b.left, bh = b.bottom - b.top;
        // The width limit rejects blobs much wider than a character: at a seed height of 21 the
        // halving truncates to 10, so widths from 30 up are dropped.
        if (b.count > 30 && std::max(bw, bh) > 5 && bw < 3 * (h / 2))
            kept.push_back(tagRECT{b.left, b.top, b.right, b.bottom});
    }
    if (kept.size() < 20)
        return;
    FiltCCNByValid(kept);
    if (kept.size() < 28 || kept.size() > 60)
        return;
    // Components are relative to the cut-out, so they are moved to image coordinates before the
    // bounding rectangle is taken.
    for (tagRECT& k : kept)
        k.left += region.left, k.right += region.left, k.top += region.top, k.bottom += region.top;
    tagRECT bound = kept.front();
    for (const tagRECT& k : kept) {
        bound.left = std::min(bound.left, k.left);
        bound.top = std::min(bound.top, k.top);
        bound.right = std::max(bound.right, k.right);
        bound.bottom = std::max(bound.bottom, k.bottom);
    }
    mrz.push_back(LineWithBoxes(bound, kept));
}

// Runs of boxes whose gaps stay within twice the narrower box; runs of fewer than four boxes are dropped.
void CCloudGeneral::FiltCCNByValid(std::vector<tagRECT>& boxes)
{
    std::stable_sort(boxes.begin(), boxes.end(), sort_rcx);
    std::vector<tagRECT> kept, run;
    auto flush = [&]() {
        if (run.size() >= 4)
            kept.insert(kept.end(), run.begin(), run.end());
        run.clear();
    };
    for (const tagRECT& b : boxes) {
        if (!run.empty()) {
            // This refers into run, which flush empties, so it must not be used after the flush.
            const tagRECT& p = run.back();
            // Boxes 10 and 14 wide stay in one run up to a gap of 20; 21 starts a new one.
            // Overlapping boxes give a negative gap and stay together.
            if (b.left - p.right > 2 * std::min(Width(b), Width(p)))
                flush();
        }
        run.push_back(b);
    }
    // The last run has no following gap to close it and would be lost without this call.
    flush();
    boxes = std::move(kept);
}

int CCloudGeneral::CalMRZElem(const MRZLines& mrz, int& maxHeight, int& maxWidth, int& meanWidth, int& meanHeight)
{
    maxHeight = maxWidth = meanWidth = meanHeight = 0;
    if (mrz.empty())
        return 0;
    long long sumW = 0, sumH = 0;
    long long n = 0;
    for (const std::vector<tagRECT>& line : mrz) {
        // Starts at 1 to leave out the line's own rectangle, which would swamp the character
        // sizes.
        for (size_t i = 1; i < line.size(); ++i) {
            const int w = Width(line[i]), h = Height(line[i]);
            maxWidth = std::max(maxWidth, w);
            maxHeight = std::max(maxHeight, h);
            sumW += w;
            sumH += h;
            ++n;
        }
    }
    // Lines without boxes would otherwise divide by zero; they give means of 0.
    n = std::max(n, 1LL);
    meanWidth = static_cast<int>(sumW / n);
    meanHeight = static_cast<int>(sumH / n);
    return 1;
}

int CCloudGeneral::CalPassportRegionByMRZ(tagRECT& page, MRZLines& mrz, libIPLayout::CAutoLayout& layout)
{
    if (mrz.empty())
        return 0;
    page = tagRECT{0, 0, 0, 0};
    int maxH = 0, maxW = 0, meanW = 0, meanH = 0;
    CalMRZElem(mrz, maxH, maxW, meanW, meanH);
    const int a = meanH;
    // The tallest box is trusted only when it is near the mean. With mean 20 and maximum 24, m is
    // 24, the page height s is 704 and its width v is 1000; with maximum 30, m falls back to 20
    // and s is 640.
    const int m = a < 4 * (maxH - a) ? a : maxH;
    const int s = 16 * (a + m);
    const int v = s * 125 / 88;
    tagRECT ref;
    int factor = 7;
    if (mrz.size() >= 2) {
        ref = mrz[1].front().bottom > mrz[0].front().bottom ? mrz[1].front() : mrz[0].front();
    } else {
        ref = mrz[0].front();
        // This must run before the factor is chosen, since it may set m_bMRZTop.
        CheckIsTopMRZ(m_bMRZTop, ref, layout);
        factor = m_bMRZTop ? 15 : 7;
    }
    const int W = m_nWorkWidth, H = m_nWorkHeight;
    // For s = 704 the margin below the reference line is 56 pixels with factor 7 and 120 with
    // factor 15.
    int bottom = std::min(static_cast<int>(ref.bottom + static_cast<double>(s) * factor / 88), H - 1);
    int top = std::max(1, bottom - s);
    const int left = std::max(1, static_cast<int>(ref.left - static_cast<double>(v) * 6 / 125));
    int right = static_cast<int>(ref.right + static_cast<double>(v) * 8 / 125);
    bool longLine = false;
    // The size includes the line's rectangle, so this asks for at least 39 boxes. With fewer, the
    // line may end short of the zone, and the right margin grows from 64 to 125 pixels for v =
    // 1000.
    for (const std::vector<tagRECT>& line : mrz)
        longLine = longLine || line.size() > 39;
    if (!longLine)
        right = static_cast<int>(ref.right + v * 0.125);
    if (right >= W)
        right = W - 1;
    // With s = 704 and a reference line from 280 to 300, bottom is 356 and top stops at 1, which
    // is under the 528 needed. For two lines the page is then placed from 160 to 864.
    if (bottom - top < 0.75 * s) {
        // The page does not fit above the zone: it lies below it, upside down.
        m_bMRZFound = true;
        const double e = (mrz.size() == 1 && m_bMRZTop) ? s * 7 / 88.0 : s * 15 / 88.0;
        top = std::max(1, static_cast<int>(ref.top - e));
        bottom = std::max(static_cast<int>(ref.bottom), top + s);
        if (bottom >= H)
            bottom = H - 1;
    }
    page = tagRECT{left, top, right, bottom};
    // A page cut by the image border to under three quarters of its predicted height or width
    // returns 0, though page is already filled in.
    return bottom - top >= 0.75 * s && right - left >= 0.75 * v ? 1 : 0;
}

// Sets the result when the zone has text below it rather than above (so it stands at the top of the content). A
// zone with no text on either side stays at the bottom.
int CCloudGeneral::CheckIsTopMRZ(bool& result, tagRECT mrzLine, libIPLayout::CAutoLayout& layout)
{
    const int h = Height(mrzLine);
    const int upper = std::max(0, mrzLine.top - 3 * h);
    const int lower = std::min(mrzLine.bottom + 3 * h, m_nWorkHeight - 1);
    // Characters are weighed rather than lines, so one long line counts for more than several
    // short scraps.
    long long above = 0, below = 0;
    for (const TextLineInfo& line : layout.m_vecLines) {
        const tagRECT& r = line.rect;
        if (r.left <= 1)
            continue;
        const long long n = static_cast<long long>(line.chars.size());
        if (r.right < mrzLine.right && r.top > upper && r.bottom < mrzLine.top)
            above += n;
        if (r.right < m_nWorkWidth - 1 && r.top > mrzLine.bottom && r.bottom < lower)
            below += n;
    }
    // The result is only ever raised; otherwise the value the caller passed in stands.
    if (below > 0 && below >= above)
        result = true;
    return 1;
}

int CCloudGeneral::GetMRZRectAndLine(tagRECT& rect, LIINE_INFO& line, const MRZLines& mrz)
{
    if (mrz.empty() || mrz.size() > 2)
        return 0;
    if (mrz.size() == 2) {
        const tagRECT& a = mrz[0].front();
        const tagRECT& b = mrz[1].front();
        rect = b.top > a.top ? b : a;
        rect.bottom = static_cast<int>(rect.bottom + Height(rect) * 0.5);
        rect.left = std::min(a.left, b.left);
        rect.right = std::max(a.right, b.right);
    } else {
        rect = mrz[0].front();
        const int h = Height(rect);
        // For a line from 80 to 100 the strip becomes 130 to 150 when the zone is at the top, and
        // 100 to 120 otherwise.
        rect.bottom = m_bMRZTop ? static_cast<int>(rect.bottom + 2.5 * h) : rect.bottom + h;
        rect.top = rect.bottom - h;
    }
    line = LIINE_INFO{};
    line.ptStart = {std::max(0, rect.left - 35), rect.bottom};
    line.ptEnd = {std::min(rect.right + 35, m_nWorkWidth - 1), rect.bottom};
    line.nLength = line.ptEnd.x - line.ptStart.x;
    // The angle comes from the line, so the end points must be set first.
    cardcrop::qzgetLineAngle(line);
    return 1;
}
