// The line finders of CLocateLineProcess (grey rows, row projection, filled-component projection) and the filter
// that drops candidates which do not look like a line of characters. Candidates are right/bottom exclusive, in the
// coordinates of the working image.
#include "locate/LocateLineProcess.h"

#include <algorithm>
#include <cmath>

namespace {

tagRECT Union(const tagRECT& a, const tagRECT& b)
{
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// Boxes (right/bottom exclusive) of every component of a 1-bit image.
std::vector<tagRECT> Components(CRawImage& image)
{
    // The first call has room for 256 boxes. If it returns 0 with a positive count, that count is
    // taken as the room needed and the call is repeated once with a list of that size.
    std::vector<tagRECT> boxes(256);
    int count = static_cast<int>(boxes.size());
    if (image.GetConnectedComponent(0, boxes.data(), count) == 0 && count > 0) {
        boxes.assign(static_cast<size_t>(count), tagRECT());
        if (image.GetConnectedComponent(0, boxes.data(), count) == 0)
            count = 0;
    }
    // The clamp keeps a negative or too large count from reaching the resize, so the list never
    // grows past what was filled in.
    boxes.resize(static_cast<size_t>(std::clamp(count, 0, static_cast<int>(boxes.size()))));
    return boxes;
}

// Mean and spread of the block, 0 and 0 for an empty one.
void BlockStats(CImageTool& tool, CRawImage& image, int x, int y, int w, int h, float& mean, float& spread)
{
    mean = 0;
    spread = 0;
    if (w > 0 && h > 0)
        tool.HistogramAnalysis(image.Rows(), x, y, w, h, mean, spread);
}

} // namespace

// The row search fills vecCharRect with lines as wide as the vertical band, and the column search
// then narrows those same lines, so the two must run in this order. Both read their band from
// searchRect, which is overwritten here.
int CLocateLineProcess::LocateLinebyGrayChange(CLocateLine& locateLine)
{
    CLocateInfo& settings = locateLine.locateInfo;
    if (settings.image.m_nBitCount != 8)
        return 3;
    settings.searchRect = locateLine.rectVertical;
    if (LocateLineGrayVertical(settings) != 0)
        return 1;
    settings.searchRect = locateLine.rectHorizontal;
    if (LocateLineGrayHorizontal(settings) != 0)
        return 2;
    return 0;
}

int CLocateLineProcess::LocateLineByProject(CLocateLine& locateLine)
{
    CLocateInfo& settings = locateLine.locateInfo;
    settings.searchRect = locateLine.rectVertical;
    // Mode 2 projects the image as it is. Mode 3, used by LocateLineByProjectAndGray, first passes
    // the component boxes to EraseRect and joins runs that lie close together.
    if (LocateLineProjectVertical(settings, 2) != 0)
        return 1;
    settings.searchRect = locateLine.rectHorizontal;
    if (LocateLineProjectHorizontal(settings) != 0)
        return 2;
    return 0;
}

int CLocateLineProcess::LocateLineByProjectAndGray(CLocateLine& locateLine, CRawImage& /*grey*/)
{
    CLocateInfo& settings = locateLine.locateInfo;
    settings.searchRect = locateLine.rectVertical;
    if (LocateLineProjectVertical(settings, 3) != 0)
        return 1;
    settings.searchRect = locateLine.rectHorizontal;
    if (LocateLineGrayHorizontalEx(settings) != 0)
        return 2;
    return 0;
}

// Grows a line up and down from a seed row, one row at a time, on the side whose edge row has the
// larger spread. The caller passes the same row as top and bottom, and the result comes back in
// these two.
int CLocateLineProcess::ConfirmLineEdge(int maxHeight, int minHeight, const std::vector<float>& spread,
                                        const std::vector<float>& mean, double avgSpread, double avgMean, int /*w*/,
                                        int count, int& top, int& bottom)
{
    const auto passes = [&](int row, double share) {
        // A row belongs to the line if its contrast is a given share of the average and it is not
        // much brighter than average. With avgMean 160 the mean may reach 200; with avgSpread 20
        // and share 0.8 the spread must be at least 16.
        return spread[static_cast<size_t>(row)] >= avgSpread * share &&
               mean[static_cast<size_t>(row)] <= avgMean * 5 * 0.25;
    };
    while (bottom - top < maxHeight) {
        if (spread[static_cast<size_t>(top)] >= spread[static_cast<size_t>(bottom)]) {
            // The present edge row is tested, not the one it moves to. Growth ends as soon as the
            // side with the larger spread fails, even if the other side could still go on.
            if (!passes(top, 0.8) || top <= 0)
                break;
            --top;
        } else {
            if (!passes(bottom, 0.8) || bottom >= count - 1)
                break;
            ++bottom;
        }
    }
    // A line just short of the minimum gets a second try with a weaker contrast limit. With
    // minHeight 20 that is a height of 16 to 19; lower ones stay as they are and the caller drops
    // them.
    if (minHeight * 0.8 <= bottom - top && bottom - top < minHeight) {
        while (bottom - top <= maxHeight && top > 0 && passes(top, 0.7))
            --top;
        while (bottom - top <= maxHeight && bottom < count - 1 && passes(bottom, 0.7))
            ++bottom;
    }
    return 0;
}

// Takes dark rows as seeds, grows each to a line with ConfirmLineEdge and settles it against the
// line found before it. Rows are counted from r.top until the line is stored. On failure
// vecCharRect holds no new lines.
int CLocateLineProcess::LocateLineGrayVertical(CLocateInfo& settings)
{
    const tagRECT r = settings.searchRect;
    CRawImage& image = settings.image;
    if (r.left < 0 || r.top < 0 || r.right > image.m_nWidth || r.bottom > image.m_nHeight || r.right < r.left ||
        r.bottom < r.top || image.m_nBitCount != 8)
        return 1;
    const int w = std::min(Width(r), image.m_nWidth);
    const int count = std::min(Height(r), image.m_nHeight);
    if (w <= 0 || count <= 0)
        return 1;
    std::vector<float> mean(static_cast<size_t>(count)), spread(static_cast<size_t>(count));
    double sumMean = 0, sumSpread = 0;
    for (int i = 0; i < count; ++i) {
        // Each block is one row high, so mean and spread hold one value per row of the band.
        BlockStats(m_imageTool, image, r.left, r.top + i, w, 1, mean[static_cast<size_t>(i)],
                   spread[static_cast<size_t>(i)]);
        sumMean += mean[static_cast<size_t>(i)];
        sumSpread += spread[static_cast<size_t>(i)];
    }
    const double avgMean = sumMean / count, avgSpread = sumSpread / count;

    // Rows darker than every row within five of them.
    std::vector<int> candidates;
    for (int k = 0; k < count - 5; ++k) {
        // This many dark rows means the band has no clear line structure, and the search is given
        // up.
        if (candidates.size() >= 200)
            return 1;
        bool lowest = true;
        // Equal rows pass as well, so a flat dark stretch gives several seeds. The tests against
        // the last line below keep these from becoming separate lines in most cases where they
        // grow alike.
        for (int j = std::max(k - 5, 0); j <= std::min(k + 5, count - 1) && lowest; ++j)
            lowest = mean[static_cast<size_t>(k)] <= mean[static_cast<size_t>(j)];
        if (lowest)
            candidates.push_back(k);
    }

    std::vector<tagRECT>& lines = settings.vecCharRect;
    const int half = settings.nMinHeight / 2;
    for (int k : candidates) {
        // The contrast around the seed is averaged over about the minimum line height: with
        // nMinHeight 20, rows k - 10 to k + 10, fewer at the ends of the band. This drops dark but
        // even stripes.
        const int a = std::max(k - half, 0), b = std::min(k + half, count - 1);
        double s = 0;
        for (int i = a; i <= b; ++i)
            s += spread[static_cast<size_t>(i)];
        if (s / (b - a + 1) < avgSpread * 8 / 9)
            continue;
        // A seed more than nine rows above the end of the last line lies within that line. If the
        // line ends at row 60, seed 50 is skipped, while 51 may still start another line.
        if (!lines.empty() && (lines.back().bottom - r.top) - k > 9)
            continue;
        int top = k, bottom = k;
        ConfirmLineEdge(settings.nMaxHeight, settings.nMinHeight, spread, mean, avgSpread, avgMean, w, count, top,
                        bottom);
        if (bottom - top < settings.nMinHeight)
            continue;
        const tagRECT line{r.left, r.top + top, r.right, r.top + bottom};
        if (lines.empty()) {
            lines.push_back(line);
            continue;
        }
        tagRECT& p = lines.back();
        const int merged = std::max(p.bottom, line.bottom) - std::min(p.top, line.top);
        const int gap = line.top - p.bottom;
        // The gap is negative for overlapping lines, so these pass the gap test too and are joined
        // whenever the result is not too high.
        if (merged <= settings.nMaxHeight && gap <= settings.nMinSpace) {
            p = Union(p, line);
            continue;
        }
        if (gap < 0) {
            const int pNew = -100 * gap / std::max(Height(line), 1);
            const int pOld = -100 * gap / std::max(Height(p), 1);
            // A slight overlap on both sides joins the lines if the result is at most a fifth over
            // the maximum height. Otherwise both are kept as separate lines.
            if (pNew < 20 && pOld < 20) {
                if (merged <= 1.2 * settings.nMaxHeight)
                    p = Union(p, line);
                else
                    lines.push_back(line);
                continue;
            }
            // With a large overlap only the lower of the two lines in height survives, since the
            // same overlap is a larger share of it. For 18 rows, a new line of 20 (90) replaces an
            // old one of 30 (60).
            if (std::max(pNew, pOld) >= 60) {
                if (pNew > pOld)
                    p = line;
                continue;
            }
        }
        lines.push_back(line);
    }
    // Too few lines count as a failure, and the list is cleared so that no partial result is left
    // behind.
    if (static_cast<int>(lines.size()) >= settings.nMinElementNum)
        return 0;
    lines.clear();
    return 1;
}

// Narrows each line from both sides to the first block that looks like text. Returns 0 even if all
// lines were dropped, so callers have to count what remains.
int CLocateLineProcess::LocateLineGrayHorizontal(CLocateInfo& settings)
{
    CRawImage& image = settings.image;
    const tagRECT band = settings.searchRect;
    const int L = std::max(band.left, 0), R = std::min(band.right, image.m_nWidth), B = R - L;
    std::vector<tagRECT>& lines = settings.vecCharRect;
    for (size_t i = 0; i < lines.size();) {
        tagRECT& line = lines[i];
        const int top = std::max(line.top, 0), h = std::min(line.bottom, image.m_nHeight) - top;
        if (B <= 0 || h <= 0 || image.m_nBitCount != 8) {
            lines.erase(lines.begin() + static_cast<long>(i));
            continue;
        }
        float m0 = 0, s0 = 0, mean = 0, spread = 0;
        BlockStats(m_imageTool, image, L, top, B, h, m0, s0);
        // The line is scanned in steps of a fortieth of the band: 10 columns for a band of 400,
        // and at least one so that the loops advance.
        const int e = std::max(1, B / 40);
        int right = R;
        for (int j = R; j > L + B / 7; j -= e) {
            const int x = std::max(j - e, L);
            BlockStats(m_imageTool, image, x, top, j - x, h, mean, spread);
            // Text is a block hardly brighter than the whole line and with enough contrast. For a
            // line with mean 180 and spread 30 the limits are 200 and 20.
            if (mean <= m0 * 10 / 9 && spread >= s0 * 2 / 3) {
                // Ten columns are added beyond the block's right end, within the band. If no block
                // passes, the edge stays at R.
                right = std::min(R, j + 10);
                break;
            }
        }
        // The reference values are taken again without the part cut off on the right, which would
        // otherwise still affect the comparison for the left edge.
        const int span = std::abs(right - L);
        BlockStats(m_imageTool, image, L, top, span, h, m0, s0);
        int left = L;
        for (int j = L; j < L + span / 2; j += e) {
            BlockStats(m_imageTool, image, j, top, std::min(e, R - j), h, mean, spread);
            if (mean <= m0 * 10 / 9 && spread >= s0 / 3) {
                // The edge is set five columns before the block, but only when that does not go
                // left of L.
                left = L < j - 4 ? j - 5 : L;
                break;
            }
        }
        if (right - left < settings.nMinWidth) {
            lines.erase(lines.begin() + static_cast<long>(i));
            continue;
        }
        line.left = left;
        line.right = right;
        ++i;
    }
    return 0;
}

int CLocateLineProcess::LocateLineProjectVertical(CLocateInfo& settings, int mode)
{
    if (settings.image.m_nBitCount != 1)
        return 1;
    tagRECT r = settings.searchRect;
    if (!ClipToImage(r, settings.image.m_nWidth, settings.image.m_nHeight))
        return 1;
    CRawImage crop;
    if (settings.image.Crop(&crop, r) == 0 || crop.IsEmpty())
        return 1;
    if (mode == 3)
        for (const tagRECT& b : Components(crop))
            crop.EraseRect(nullptr, tagRECT{b.left, b.top, b.right - 1, b.bottom - 1}, 1, 1);
    const int n = std::min(Height(r), crop.m_nHeight);
    if (n <= 0)
        return 1;
    std::vector<KV_PROJINFO> proj(static_cast<size_t>(n));
    if (m_imageTool.HGetProjInfo(crop, proj.data(), tagRECT{0, 0, crop.m_nWidth, n}) == 0)
        return 1;
    const int avg = m_imageTool.GetAverageProj(0, n - 1, proj.data());
    if (avg <= 1)
        return 1;
    // A row belongs to a run from 60 percent of the average count: with an average of 50, from 30
    // pixels.
    const double t = 0.6 * avg;

    std::vector<tagRECT>& lines = settings.vecCharRect;
    std::vector<tagRECT> shortRuns;
    int g = -1, prevH = -1, prevL = -1;
    for (int i = 0; i < n; ++i) {
        const bool on = proj[static_cast<size_t>(i)].nCount >= t;
        if (on && g < 0)
            g = i;
        // A run is closed by the first row below the limit or by the end of the band, so a line
        // reaching the last row is not lost.
        if (g < 0 || (on && i < n - 1))
            continue;
        const int e = on ? i : i - 1; // the run's last row
        if (mode == 3) {
            // Joins this run to the one before it when the gap is small and the result is not too
            // high. With nMinSpace 12 the distance g - prevL must be 1 to 3, which is at most two
            // rows between them.
            if (prevH >= 0 && g - prevL >= 1 && g - prevL < settings.nMinSpace / 3 && e - prevH <= settings.nMaxHeight)
                g = prevH;
            prevH = g;
            prevL = e;
        }
        const tagRECT line{r.left, r.top + g, r.right, r.top + e + 1};
        if (e - g >= settings.nMinHeight) {
            // A joined run starts at the earlier run's top, and that earlier run may already be in
            // the list. Lines that lie wholly inside the new one are therefore removed first.
            lines.erase(std::remove_if(lines.begin(), lines.end(),
                                       [&](const tagRECT& o) { return o.top >= line.top && o.bottom <= line.bottom; }),
                        lines.end());
            lines.push_back(line);
        } else if (e - g > 2) {
            // Runs of four rows or more that are too low for a line are kept for joining below.
            // Shorter ones are dropped as noise.
            shortRuns.push_back(line);
        }
        g = -1;
    }
    // Short runs join the first line within five rows of them, one at a time.
    for (bool merged = true; merged;) {
        // The search starts over after each join, because the line has grown and may now reach a
        // run that was too far away. The erase also makes the indices of the inner loop stale.
        merged = false;
        for (size_t s = 0; s < shortRuns.size() && !merged; ++s)
            for (tagRECT& line : lines)
                if (std::abs(line.top - shortRuns[s].bottom) <= 5 || std::abs(line.bottom - shortRuns[s].top) <= 5) {
                    line = Union(line, shortRuns[s]);
                    shortRuns.erase(shortRuns.begin() + static_cast<long>(s));
                    merged = true;
                    break;
                }
    }
    // Too few lines with small gaps: split the tallest at its emptiest row.
    if (static_cast<int>(lines.size()) < settings.nMinElementNum && settings.nMinSpace <= 4) {
        while (static_cast<int>(lines.size()) < settings.nMinElementNum && !lines.empty()) {
            size_t tallest = 0;
            for (size_t i = 1; i < lines.size(); ++i)
                if (Height(lines[i]) > Height(lines[tallest]))
                    tallest = i;
            const tagRECT line = lines[tallest];
            // A line that cannot give two parts of the minimum height ends the splitting, so each
            // pass either adds a line or leaves the loop.
            if (Height(line) < 2 * settings.nMinHeight)
                break;
            // The projection is indexed from the top of the band, so the line's edges are
            // converted back from image rows.
            const int from = std::max(line.top - r.top, 0), to = std::min(line.bottom - r.top, n);
            int row = from;
            for (int y = from; y < to; ++y)
                if (proj[static_cast<size_t>(y)].nCount < proj[static_cast<size_t>(row)].nCount)
                    row = y;
            // Both parts must reach the minimum height. With nMinHeight 20 and a line of 50 rows,
            // a cut at 24 gives 24 and 26, while a cut at 15 ends the splitting.
            if (row - (line.top - r.top) < settings.nMinHeight || (line.bottom - r.top) - row < settings.nMinHeight)
                break;
            lines[tallest].bottom = r.top + row;
            lines.insert(lines.begin() + static_cast<long>(tallest) + 1,
                         tagRECT{line.left, r.top + row, line.right, line.bottom});
        }
    }
    if (static_cast<int>(lines.size()) < settings.nMinElementNum) {
        lines.clear();
        return 1;
    }
    return 0;
}

// Sets each line to the full band width and narrows it to the span from its first to its last run
// of filled columns. Gaps inside the span do not matter, so spaces between characters do not break
// a line.
int CLocateLineProcess::ProjectHorizontal(CLocateInfo& settings, bool grey)
{
    CRawImage& image = settings.image;
    const tagRECT band = settings.searchRect;
    std::vector<tagRECT>& lines = settings.vecCharRect;
    for (size_t i = 0; i < lines.size();) {
        tagRECT& line = lines[i];
        line.left = std::max(band.left, 0);
        line.right = std::min(band.right, image.m_nWidth);
        line.top = std::max(line.top, 0);
        line.bottom = std::min(line.bottom, image.m_nHeight);
        const int cols = Width(line);
        bool keep = cols > 0 && Height(line) > 0 && image.m_nBitCount == 1;
        int start = -1, end = -1;
        if (keep) {
            std::vector<KV_PROJINFO> proj(static_cast<size_t>(cols));
            keep = m_imageTool.VGetProjInfo(image.Rows(), image.m_nWidth, image.m_nHeight, proj.data(), line) != 0;
            double t = 0;
            if (keep && grey) {
                // The flag only selects a higher limit and drops the ink checks of the other
                // branch. The image must be 1-bit in both cases.
                t = 0.8 * m_imageTool.GetAverageProj(0, cols - 1, proj.data());
            } else if (keep) {
                const int filled = static_cast<int>(
                    std::count_if(proj.begin(), proj.end(), [](const KV_PROJINFO& p) { return p.nCount > 0; }));
                const int avg = m_imageTool.GetAverageProjEx(0, cols - 1, proj.data());
                // Demands ink in more than a tenth of the columns, at least 21 of 200, and an
                // average above 5, so that nearly blank lines are dropped.
                keep = filled > cols / 10 && avg > 5;
                t = avg * 0.5;
            }
            for (int c = 0, g = -1; keep && c < cols; ++c) {
                const bool on = proj[static_cast<size_t>(c)].nCount >= t;
                if (on && g < 0)
                    g = c;
                if (g < 0 || (on && c < cols - 1))
                    continue;
                const int last = on ? c : c - 1;
                // Runs of one or two columns are ignored, so a speck or thin rule at the side does
                // not widen the line.
                if (last - g + 1 >= 3) {
                    start = start < 0 ? g : std::min(start, g);
                    end = std::max(end, last);
                }
                g = -1;
            }
        }
        // The run ends are the last columns; the line's right edge is one past.
        if (!keep || start < 0 || end - start < settings.nMinWidth || end - start > settings.nMaxWidth) {
            lines.erase(lines.begin() + static_cast<long>(i));
            continue;
        }
        // The runs are offsets from the old left edge, which is kept here because line.left
        // changes before line.right is computed.
        const int origin = line.left;
        line.left = origin + start;
        line.right = origin + end + 1;
        ++i;
    }
    return 0;
}

int CLocateLineProcess::LocateLineProjectHorizontal(CLocateInfo& settings)
{
    return ProjectHorizontal(settings, false);
}

int CLocateLineProcess::LocateLineGrayHorizontalEx(CLocateInfo& settings)
{
    return ProjectHorizontal(settings, true);
}

// Binarizes each candidate, collects its component boxes and keeps it only if their shapes and
// spacing fit a row of characters. The number of lines can fall below nMinElementNum here, so
// AcceptFound counts again afterwards.
int CLocateLineProcess::RemoveInvalidLine(CRegion& region)
{
    CLocateInfo& settings = region.locateLine.locateInfo;
    std::vector<tagRECT>& lines = settings.vecCharRect;
    if (static_cast<int>(lines.size()) <= settings.nMinElementNum)
        return 0;
    for (size_t i = 0; i < lines.size();) {
        // Removal is the default: a candidate that cannot be clipped, cropped or binarized goes
        // too.
        bool remove = true;
        tagRECT r = lines[i];
        CRawImage crop, bin;
        if (ClipToImage(r, settings.image.m_nWidth, settings.image.m_nHeight) && settings.image.Crop(&crop, r) != 0 &&
            !crop.IsEmpty()) {
            if (crop.m_nBitCount == 24) {
                CRawImage grey;
                if (crop.TrueColorToGray(&grey, 0) != 0)
                    grey.GrayToBinary(&bin, 8);
            } else if (crop.m_nBitCount == 8) {
                crop.GrayToBinary(&bin, 3);
            } else {
                bin = crop;
            }
        }
        // A candidate without components is no line of characters; the others are still examined.
        std::vector<tagRECT> boxes;
        if (bin.m_nBitCount == 1 && !bin.IsEmpty())
            boxes = Components(bin);
        if (!boxes.empty()) {
            std::stable_sort(boxes.begin(), boxes.end(), CImageTool::CompareCcInfo);
            std::vector<tagRECT> joined;
            for (size_t k = 0; k < boxes.size();) {
                // Pairs neighbours less than three columns apart, such as two halves of one
                // character. A pair is not extended further: 10-20, 22-30 and 31-40 become 10-30
                // and 31-40.
                if (k + 1 < boxes.size() && boxes[k + 1].left - boxes[k].right < 3) {
                    joined.push_back(Union(boxes[k], boxes[k + 1]));
                    k += 2;
                } else {
                    joined.push_back(boxes[k++]);
                }
            }
            std::vector<tagRECT> big;
            int wide = 0, veryWide = 0;
            for (const tagRECT& b : joined)
                if (Width(b) > 12 && Height(b) > 12) {
                    big.push_back(b);
                    wide += Width(b) > 1.5 * Height(b);
                    veryWide += Width(b) > 3 * Height(b);
                }
            const int n = static_cast<int>(big.size());
            // Fewer than a third of the boxes may be wide and fewer than a fifth very wide: of 10
            // boxes, at most 3 and 1. With no big box the test fails, so n is at least 1 in the
            // division below.
            remove = !(3 * wide < n && 5 * veryWide < n);
            if (!remove) {
                int64_t sumH = 0;
                for (const tagRECT& b : big)
                    sumH += Height(b);
                const double H = static_cast<double>(sumH) / n;
                std::stable_sort(big.begin(), big.end(), CImageTool::CompareCcInfo);
                // A gap of more than three mean heights between neighbours removes the line: with
                // a mean of 20, more than 60 columns.
                for (size_t k = 1; k < big.size() && !remove; ++k)
                    remove = big[k].left - big[k - 1].right > 3 * H;
            }
        }
        if (remove)
            lines.erase(lines.begin() + static_cast<long>(i));
        else
            ++i;
    }
    return 0;
}
