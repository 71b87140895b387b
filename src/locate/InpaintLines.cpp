// Ruled-line and dotted-line removal from the 1-bit image of a field, with the repair of its grey image.
#include "image/BitRow.h"
#include "locate/FrameLine.h"
#include "locate/Inpaint.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace libIDCardQuelby {

namespace {

// Also false when either image is empty, so callers need no separate test.
bool SameSize(const CRawImage& a, const CRawImage& b)
{
    return !a.IsEmpty() && !b.IsEmpty() && a.m_nWidth == b.m_nWidth && a.m_nHeight == b.m_nHeight;
}

// Erases a component box (right and bottom exclusive) to white.
void EraseBox(CRawImage& bilevel, const tagRECT& box)
{
    if (box.right <= box.left || box.bottom <= box.top)
        return;
    // EraseRect takes inclusive edges, hence the - 1: a box from 10 to 13 clears columns 10 to 12.
    bilevel.EraseRect(nullptr, tagRECT{box.left, box.top, box.right - 1, box.bottom - 1}, 0, 1);
}

// Detection over the field without its outermost pixel rows and columns (the rectangle is inclusive).
bool DetectLines(CFrameLine& detector, CRawImage& bilevel)
{
    if (bilevel.m_nWidth < 3 || bilevel.m_nHeight < 3)
        return false;
    // DetectFrame reports success with 0.
    return detector.DetectFrame(&bilevel, tagRECT{1, 1, bilevel.m_nWidth - 1, bilevel.m_nHeight - 1}) == 0;
}

// Index of the longest list, the first one on a tie. It returns 0 for no lists at all, so callers
// must test for that before indexing.
size_t Largest(const std::vector<std::vector<tagRECT>>& lists)
{
    size_t best = 0;
    for (size_t i = 1; i < lists.size(); ++i)
        if (lists[i].size() > lists[best].size())
            best = i;
    return best;
}

} // namespace

// An empty image or one that is not 1-bit gives 1 with an empty list; 0 is kept for too many
// components or a failed search, where Prepare gives up.
int CInpaint_::getComponent(CRawImage& bilevel, std::vector<tagRECT>& components)
{
    components.clear();
    if (bilevel.IsEmpty() || bilevel.m_nBitCount != 1)
        return 1;
    std::vector<tagRECT> rects(kMaxComponents);
    // count goes in as the capacity and comes back as the number found, so it has to be checked
    // before the list is cut to it.
    int count = kMaxComponents;
    if (bilevel.GetConnectedComponent(0, rects.data(), count) != 1 || count > kMaxComponents)
        return 0;
    components.assign(rects.begin(), rects.begin() + count);
    return 1;
}

// Turns each run of profile rows into a line over the full width, with an exclusive bottom. The
// profile 0, 1, 1, 0 gives top 1 and bottom 3. Lines are appended, so the caller clears the list
// first.
int CInpaint_::calTextLinePos(const double* profile, int rows, int width, std::vector<tagRECT>& lines)
{
    for (int y = 0; y < rows; ++y) {
        if (!(profile[y] > 0.5))
            continue;
        const int first = y;
        while (y < rows && profile[y] >= 0.5)
            ++y;
        // A run still open at the last row gives no line.
        if (y >= rows)
            break;
        lines.push_back(tagRECT{0, first, width - 1, y});
    }
    return 0;
}

// Finds text lines from a row profile, then hands each component to the line it overlaps most and
// grows the lines to fit. components is not changed, and one that meets no line ends up in no
// member list.
int CInpaint_::getTextLines(CRawImage& bilevel, std::vector<tagRECT>& components, std::vector<tagRECT>& lines,
                            std::vector<std::vector<tagRECT>>& memberLists, int minimumHeight)
{
    lines.clear();
    memberLists.clear();
    const int rows = bilevel.m_nHeight;
    const int width = bilevel.m_nWidth;
    if (rows <= 0)
        return 1;
    std::vector<double> profile(static_cast<size_t>(rows), 0.0);
    for (const tagRECT& c : components) {
        // Low components do not shape the profile, but they can still join a line further down.
        const int h = Height(c);
        if (h < minimumHeight || h <= 0)
            continue;
        // Each component adds a peak: 1 at its middle row, falling to 0 at its top. For rows 10 to
        // 30 that is 1 at row 20 and 0.5 at row 15, so the middles of a line add up and its edges
        // stay low.
        for (int y = std::max(c.top, 0); y < std::min(c.bottom, rows); ++y)
            profile[static_cast<size_t>(y)] += 1.0 - std::abs(c.top + c.bottom - 2 * y) / static_cast<double>(h);
    }
    std::vector<double> smooth = profile;
    // The casts drop fractions, so a row needs a sum of at least 1, and the median removes
    // single-row peaks. Two components over rows 10 to 30 reach 1 from row 15 to 25, giving a line
    // from 15 to 26, which grow widens to 10 to 30.
    for (int y = 1; y + 1 < rows; ++y)
        smooth[static_cast<size_t>(y)] = mid(static_cast<int>(profile[static_cast<size_t>(y) - 1]),
                                             static_cast<int>(profile[static_cast<size_t>(y)]),
                                             static_cast<int>(profile[static_cast<size_t>(y) + 1]));
    calTextLinePos(smooth.data(), rows, width, lines);
    // Left and right start crossed, so the first member sets both. A line without members keeps
    // left greater than right, or equal at width 1.
    for (tagRECT& l : lines) {
        l.left = width - 1;
        l.right = 0;
    }
    memberLists.assign(lines.size(), std::vector<tagRECT>());
    // The line sharing the most rows with a component takes it (the first of equal overlaps).
    auto bestLine = [&](const tagRECT& c) {
        int best = -1;
        int bestOverlap = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            const int overlap = std::min(c.bottom, lines[i].bottom) - std::max(c.top, lines[i].top);
            if (overlap > 0 && overlap > bestOverlap) {
                best = static_cast<int>(i);
                bestOverlap = overlap;
            }
        }
        return best;
    };
    auto grow = [&]() {
        for (size_t i = 0; i < lines.size(); ++i)
            for (const tagRECT& m : memberLists[i]) {
                lines[i].left = std::min(lines[i].left, m.left);
                lines[i].top = std::min(lines[i].top, m.top);
                lines[i].right = std::max(lines[i].right, m.right);
                lines[i].bottom = std::max(lines[i].bottom, m.bottom);
            }
    };
    // Components that touch no line yet wait until the lines have grown. With a line found at 15
    // to 26, a mark at rows 11 to 14 misses it, but fits once the line reaches 10 to 30.
    std::vector<tagRECT> waiting;
    for (const tagRECT& c : components) {
        const int b = bestLine(c);
        if (b >= 0)
            memberLists[static_cast<size_t>(b)].push_back(c);
        else
            waiting.push_back(c);
    }
    grow();
    for (const tagRECT& c : waiting) {
        const int b = bestLine(c);
        if (b >= 0)
            memberLists[static_cast<size_t>(b)].push_back(c);
    }
    // Run again because the late members may reach beyond their line.
    grow();
    return 1;
}

// Tags to keep the horizontal lines that run through most characters of a text line: rows of strokes that the
// detector took for a line.
bool CInpaint_::setEraseLine(CFrameLine& detector, std::vector<tagRECT>& lines,
                             std::vector<std::vector<tagRECT>>& memberLists)
{
    std::vector<FormLineStruct>& hor = detector.HorLines();
    int tagged = 0;
    for (size_t t = 0; t < lines.size() && t < memberLists.size(); ++t) {
        std::vector<tagRECT>& members = memberLists[t];
        // Sorts the caller's member lists in place, from left to right.
        std::stable_sort(members.begin(), members.end(), sort_rect);
        const tagRECT& tl = lines[t];
        for (FormLineStruct& line : hor) {
            // The value 5 marks a line to keep; the vertical lines in eraseLines get it for the
            // same reason.
            if (line.nEraseTag == 5)
                continue;
            const int x1 = line.ptStart.x, y1 = line.ptStart.y, x2 = line.ptEnd.x, y2 = line.ptEnd.y;
            const int low = std::min(y1, y2);
            // A line belongs to the text line that contains its upper end, with the bottom row
            // excluded.
            if (!(tl.top <= low && low < tl.bottom))
                continue;
            int m = 0;
            int l = 0;
            int w = 0;
            for (const tagRECT& c : members) {
                // m counts the members the line passes in x, and l those it also crosses in y.
                if (!(c.right >= x1 && c.left <= x2))
                    continue;
                ++m;
                const int cx = (c.left + c.right) / 2;
                // Height of the line at the middle of the component. The test avoids dividing by
                // zero when both ends share one x.
                const int y =
                    x2 == x1 ? y1 : static_cast<int>(y1 + static_cast<double>(y2 - y1) / (x2 - x1) * (cx - x1));
                if (c.top <= y && y < c.bottom) {
                    ++l;
                    w += Width(c);
                }
            }
            // Kept when the text line is at least as wide as the line or fewer than two members
            // lie along it, the crossed members are not much wider than the text is high, and more
            // than 60 % are crossed: 4 of 5 is enough, 3 of 5 is not. The first test also protects
            // both divisions.
            if (l > 0 && (m < 2 || tl.right - tl.left >= x2 - x1) && w / l < 1.25 * (tl.bottom - tl.top) &&
                static_cast<double>(l) / m > 0.6) {
                line.nEraseTag = 5;
                ++tagged;
            }
        }
    }
    // True while at least one line was left untagged, so there is something to erase. No lines at
    // all gives false.
    return static_cast<int>(hor.size()) != tagged;
}

// Validation, output copies, detection, components and text lines shared by the two removal routines. False when
// there is nothing to do: the images do not fit, no horizontal line was found and dots are not asked for, or the
// field has more components than the lists hold (noise, from which nothing is erased).
bool CInpaint_::Prepare(CRawImage& grey, CRawImage& bilevel, CRawImage& outGrey, CRawImage& outBilevel, bool dots,
                        int minimumHeight, CFrameLine& detector, bool& haveLines, std::vector<tagRECT>& components,
                        std::vector<tagRECT>& lines, std::vector<std::vector<tagRECT>>& memberLists)
{
    // On unequal or empty images the outputs are not touched. Every later return leaves them as
    // copies of the inputs.
    if (!SameSize(grey, bilevel))
        return false;
    outGrey.Copy(&grey);
    outBilevel.Copy(&bilevel);
    if (bilevel.m_nBitCount != 1)
        return false;
    // EraseLine takes no image of its own, so detection runs on the output copy, the one that
    // inpaintGrayImage later compares with the input.
    haveLines = DetectLines(detector, outBilevel) && !detector.HorLines().empty();
    if (!haveLines && !dots)
        return false;
    if (getComponent(outBilevel, components) == 0)
        return false;
    // Done before anything is erased, so the boxes and text lines describe the field with its
    // ruled lines still in it.
    getTextLines(outBilevel, components, lines, memberLists, minimumHeight);
    return true;
}

// Segment-wise erasure of the horizontal lines that do not run through the characters. True when it was started.
bool CInpaint_::EraseRuledLines(CFrameLine& detector, std::vector<tagRECT>& lines,
                                std::vector<std::vector<tagRECT>>& memberLists)
{
    // The tags must be set before EraseLine runs, since they decide which lines stay.
    if (!setEraseLine(detector, lines, memberLists))
        return false;
    detector.SetEraseLineParams(0.75f, 80);
    detector.EraseLine(3);
    return true;
}

// The grey image repaired under the non-zero cells of the mask, into output. False when the repair fails.
bool CInpaint_::RepairGrey(CRawImage& grey, CImgDataIDCard<unsigned char>& mask, CImgDataIDCard<unsigned char>& output)
{
    CImgDataIDCard<unsigned char> input;
    if (!input.Create(grey.m_nWidth, grey.m_nHeight))
        return false;
    for (int y = 0; y < grey.m_nHeight; ++y)
        std::copy_n(grey.Row(y), grey.m_nWidth, input.Row(y));
    // process writes masked pixels only and reads the known ones from this same matrix, so it has
    // to start as a full copy.
    output = input;
    // Also false for a mask without any non-zero cell.
    return process(input, mask, output, 3) != 0;
}

// Erases on the 1-bit copy first, then takes the changed pixels as the hole to repair in the grey
// image. On a failed repair outGrey still holds the copy made by Prepare.
int CInpaint_::inpaintGrayImage(CRawImage& grey, CRawImage& bilevel, CRawImage& outGrey, CRawImage& outBilevel,
                                bool dots)
{
    // Only 8-bit grey can be repaired. Other depths pass through as plain copies when the sizes
    // match.
    if (grey.m_nBitCount != 8) {
        if (SameSize(grey, bilevel)) {
            outGrey.Copy(&grey);
            outBilevel.Copy(&bilevel);
        }
        return 0;
    }
    CFrameLine detector;
    bool haveLines = false;
    std::vector<tagRECT> components;
    std::vector<tagRECT> lines;
    std::vector<std::vector<tagRECT>> members;
    if (!Prepare(grey, bilevel, outGrey, outBilevel, dots, 20, detector, haveLines, components, lines, members))
        return 0;
    bool erased = false;
    if (haveLines)
        erased = EraseRuledLines(detector, lines, members);
    bool dotted = false;
    // Runs after the line erasure but uses the component boxes found before it.
    if (dots)
        dotted = EraseDotLine(outBilevel, components, members, 15, 15) == 1;
    if (!erased && !dotted)
        return 0;
    CRawImage before;
    CRawImage after;
    // Both are brought to one byte per pixel, so the comparison below works pixel by pixel.
    if (bilevel.BinToGray(&before) == 0 || outBilevel.BinToGray(&after) == 0)
        return 0;
    const int W = grey.m_nWidth;
    const int H = grey.m_nHeight;
    CImgDataIDCard<unsigned char> mask, output;
    if (!mask.Create(W, H))
        return 0;
    for (int y = 0; y < H; ++y) {
        const unsigned char* a = before.Row(y);
        const unsigned char* b = after.Row(y);
        // Whatever was erased, by line or by dots, shows up as a difference, so the erasing steps
        // need not record what they removed.
        for (int x = 0; x < W; ++x)
            mask.at(y, x) = a[x] != b[x] ? 255 : 0;
    }
    if (!RepairGrey(grey, mask, output))
        return 0;
    for (int y = 0; y < H; ++y)
        std::copy_n(output.Row(y), W, outGrey.Row(y));
    return 1;
}

// Needs no 8-bit grey image: the input grey is only copied to outGrey, and the contour step uses a
// grey picture made from the bilevel one.
int CInpaint_::eraseLines(CRawImage& grey, CRawImage& bilevel, CRawImage& outGrey, CRawImage& outBilevel, int mode,
                          bool dots)
{
    CFrameLine detector;
    bool haveLines = false;
    std::vector<tagRECT> components;
    std::vector<tagRECT> lines;
    std::vector<std::vector<tagRECT>> members;
    if (!Prepare(grey, bilevel, outGrey, outBilevel, dots, 25, detector, haveLines, components, lines, members))
        return 0;
    // Vertical lines are never erased here; they stop the erasure of the horizontal segments they cross.
    for (FormLineStruct& v : detector.VerLines())
        v.nEraseTag = 5;
    int result = 0;
    if (mode == 2) {
        CRawImage greyOfBilevel;
        // Taken before any line is erased, so getContour sees the columns as they were while it
        // clears pixels in outBilevel.
        if (outBilevel.BinToGray(&greyOfBilevel) == 0)
            return 0;
        result = eraseLineForDPName(greyOfBilevel, outBilevel, detector, components, lines, members);
    } else if (haveLines && EraseRuledLines(detector, lines, members)) {
        result = 1;
    }
    if (dots && EraseDotLine(outBilevel, components, members, 15, 15) == 1)
        result = 1;
    // 1 when either the line step or the dot step reported a removal.
    return result;
}

// Runs three steps in order: erase the longest ruled line, clear thin traces, clear specks. The
// last two run whatever the first one gave.
int CInpaint_::eraseLineForDPName(CRawImage& grey, CRawImage& bilevel, CFrameLine& detector,
                                  std::vector<tagRECT>& components, std::vector<tagRECT>& lines,
                                  std::vector<std::vector<tagRECT>>& memberLists)
{
    // Equal top and bottom stand for no text line; the three helpers called below test for that.
    tagRECT textLine{0, 0, 0, 0};
    if (!lines.empty() && !memberLists.empty())
        textLine = lines[Largest(memberLists)];
    const int width = bilevel.m_nWidth;
    bool erased = false;
    if (setEraseLineForDPName(detector, textLine, width / 6)) {
        // The second parameter is a sixth of the width but not below 20: a width of 600 gives 100,
        // and at 120 both branches give 20.
        detector.SetEraseLineParams(0.65f, width < 120 ? 20 : width / 6);
        detector.EraseLine(3);
        erased = true;
    }
    // Goes before the speck removal because it also drops the components it erased from the shared
    // list.
    const bool contour = getContour(grey, bilevel, textLine, components) == 1;
    const bool noise = eraseSmallNoise(bilevel, components, textLine);
    if (erased || contour)
        return 1;
    return noise ? 1 : 0;
}

// Strings the horizontal lines of a name field into polylines; the longest one is erased, every other line kept.
bool CInpaint_::setEraseLineForDPName(CFrameLine& detector, tagRECT textLine, int minimumSpan)
{
    std::vector<FormLineStruct>& hor = detector.HorLines();
    const int n = static_cast<int>(hor.size());
    if (n == 0)
        return false;
    std::vector<bool> inPool(static_cast<size_t>(n), true);
    std::vector<int> best;
    int bestSpan = 0;
    // Each round starts a polyline at the first unused line and takes its parts out of the pool,
    // so every line ends up in exactly one polyline.
    for (int pos = 0; pos < n; ++pos) {
        if (!inPool[static_cast<size_t>(pos)])
            continue;
        std::vector<int> poly{pos};
        inPool[static_cast<size_t>(pos)] = false;
        // Side 0 extends the right end, then side 1 the left end, each with a fresh distance
        // limit.
        for (int side = 0; side < 2; ++side) {
            int bestDistance = 65536;
            for (;;) {
                const tagPOINT anchor = side == 0 ? hor[static_cast<size_t>(poly.back())].ptEnd
                                                  : hor[static_cast<size_t>(poly.front())].ptStart;
                int cand = -1;
                int candDistance = 0;
                // Lines before pos have all left the pool already, so the search can start behind
                // it.
                for (int q = pos + 1; q < n; ++q) {
                    if (!inPool[static_cast<size_t>(q)])
                        continue;
                    const tagPOINT p =
                        side == 0 ? hor[static_cast<size_t>(q)].ptStart : hor[static_cast<size_t>(q)].ptEnd;
                    // Only a line that begins strictly beyond the end being extended can follow,
                    // so the chain cannot turn back.
                    if (side == 0 ? !(p.x > anchor.x) : !(p.x < anchor.x))
                        continue;
                    const int d = std::abs(p.x - anchor.x) + std::abs(p.y - anchor.y);
                    // Distance is the sum of the x and y gaps, and on a tie the lower index wins.
                    if (d < bestDistance && (cand < 0 || d < candDistance)) {
                        cand = q;
                        candDistance = d;
                    }
                }
                if (cand < 0)
                    break;
                const tagPOINT p =
                    side == 0 ? hor[static_cast<size_t>(cand)].ptStart : hor[static_cast<size_t>(cand)].ptEnd;
                // Only the nearest candidate is tried. If it lies more than 4 rows off, this side
                // ends, even when a farther line would fit.
                if (std::abs(p.y - anchor.y) > 4)
                    break;
                if (side == 0)
                    poly.push_back(cand);
                else
                    poly.insert(poly.begin(), cand);
                inPool[static_cast<size_t>(cand)] = false;
                bestDistance = candDistance;
            }
        }
        const int span =
            hor[static_cast<size_t>(poly.back())].ptEnd.x - hor[static_cast<size_t>(poly.front())].ptStart.x;
        // The empty test accepts the first polyline whatever its span; after that only a longer
        // one replaces it.
        if (best.empty() || span > bestSpan) {
            best = poly;
            bestSpan = span;
        }
    }
    // Too short to be a ruled line. No tag has been changed at this point.
    if (bestSpan < minimumSpan)
        return false;
    bool left = false;
    for (int k = 0; k < n; ++k) {
        FormLineStruct& line = hor[static_cast<size_t>(k)];
        if (std::find(best.begin(), best.end(), k) == best.end()) {
            line.nEraseTag = 5;
            continue;
        }
        // A part of the chosen polyline is still kept when it lies within the text rows and is no
        // longer than the text is high. With text rows 20 to 50, a 25 pixel piece at row 35 stays
        // and a 200 pixel piece goes.
        const bool insideText = textLine.top != textLine.bottom &&
                                std::min(line.ptStart.y, line.ptEnd.y) >= textLine.top &&
                                std::max(line.ptStart.y, line.ptEnd.y) <= textLine.bottom &&
                                std::abs(line.ptStart.x - line.ptEnd.x) <= textLine.bottom - textLine.top;
        if (insideText)
            line.nEraseTag = 5;
        else
            left = true;
    }
    // False when every part turned out to lie in the text, so the caller skips the erasure.
    return left;
}

// Thin traces left by lines, column by column: short dark extents at the top or bottom of the field, or below the
// text line, are cleared, and a blank left margin is cut off.
int CInpaint_::getContour(CRawImage& grey, CRawImage& bilevel, tagRECT textLine, std::vector<tagRECT>& components)
{
    if (!SameSize(grey, bilevel) || grey.m_nBitCount != 8 || bilevel.m_nBitCount != 1)
        return 0;
    const int H = grey.m_nHeight;
    const int columns = grey.m_nWidth;
    // With these start values a column without dark pixels keeps bottom below top, which is the
    // sign for blank used further down.
    std::vector<int> top(static_cast<size_t>(columns), H - 1);
    std::vector<int> bottom(static_cast<size_t>(columns), 0);
    std::vector<int> middle(static_cast<size_t>(columns), 0);
    for (int x = 0; x < columns; ++x) {
        for (int y = 0; y < H; ++y)
            if (grey.Row(y)[x] == 0) {
                top[static_cast<size_t>(x)] = y;
                break;
            }
        for (int y = H - 1; y >= 0; --y)
            if (grey.Row(y)[x] == 0) {
                bottom[static_cast<size_t>(x)] = y;
                break;
            }
        middle[static_cast<size_t>(x)] = (top[static_cast<size_t>(x)] + bottom[static_cast<size_t>(x)]) / 2;
    }
    std::vector<std::vector<int>> traces;
    for (int x = 0; x < columns; ++x) {
        // Measured from the first to the last dark pixel, whatever lies between. 0 to 5 stands for
        // spans of one to six rows; a negative extent is a blank column.
        const int extent = bottom[static_cast<size_t>(x)] - top[static_cast<size_t>(x)];
        if (extent < 0 || extent > 5)
            continue;
        int best = -1;
        int bestDiff = 0;
        for (size_t t = 0; t < traces.size(); ++t) {
            // A column joins the trace whose latest column has the closest middle, less than 5
            // rows away. Columns may be skipped, so a trace can continue beyond a character that
            // covers it.
            const int diff = std::abs(middle[static_cast<size_t>(traces[t].back())] - middle[static_cast<size_t>(x)]);
            if (diff < 5 && (best < 0 || diff < bestDiff)) {
                best = static_cast<int>(t);
                bestDiff = diff;
            }
        }
        if (best < 0)
            traces.push_back(std::vector<int>{x});
        else
            traces[static_cast<size_t>(best)].push_back(x);
    }
    if (traces.empty())
        return 0;
    bool changed = false;
    // Clears the column from its top to its bottom dark pixel in the 1-bit image. The column
    // tables keep their values.
    auto clearColumn = [&](int x) {
        for (int y = top[static_cast<size_t>(x)]; y <= bottom[static_cast<size_t>(x)]; ++y)
            bitrow::SetWhite(bilevel.Row(y), x);
        changed = true;
    };
    // Erasing from the list shifts the later indices, so an index must not be used again after
    // this call.
    auto removeComponent = [&](size_t index) {
        EraseBox(bilevel, components[index]);
        components.erase(components.begin() + static_cast<long>(index));
        changed = true;
    };
    auto containing = [&](int x, int y) {
        for (size_t i = 0; i < components.size(); ++i) {
            const tagRECT& c = components[i];
            // Here the right and bottom edges count as inside too. Where boxes overlap, the first
            // in the list is taken.
            if (c.left <= x && x <= c.right && c.top <= y && y <= c.bottom)
                return static_cast<int>(i);
        }
        return -1;
    };
    const bool haveText = textLine.top != textLine.bottom;
    const int D = textLine.bottom - textLine.top;
    const int imageWidth = bilevel.m_nWidth;
    for (const std::vector<int>& trace : traces) {
        const int first = trace.front();
        const int last = trace.back();
        if (haveText) {
            const int lowBottom = std::min(bottom[static_cast<size_t>(first)], bottom[static_cast<size_t>(last)]);
            const int highTop = std::max(top[static_cast<size_t>(first)], top[static_cast<size_t>(last)]);
            // One end column wholly above or below the text is enough. The trace is then cleared
            // as a block between its ends, including columns that are not part of it.
            if (lowBottom < textLine.top || highTop > textLine.bottom) {
                const int y0 = std::min(top[static_cast<size_t>(first)], top[static_cast<size_t>(last)]);
                const int y1 = std::max(bottom[static_cast<size_t>(first)], bottom[static_cast<size_t>(last)]);
                for (int y = y0; y < y1; ++y)
                    bitrow::FillRun(bilevel.Row(y), first, last, false);
                changed = changed || (y0 < y1 && first < last);
                continue;
            }
        }
        for (int x : trace) {
            const int tx = top[static_cast<size_t>(x)];
            // Looked up anew for each column, because a removal for an earlier column changes the
            // list. A column whose component is already gone is skipped.
            const int ci = containing(x, tx);
            if (ci < 0)
                continue;
            // A copy, not a reference, since removeComponent may erase this very entry.
            const tagRECT c = components[static_cast<size_t>(ci)];
            const int h = Height(c);
            const int w = Width(c);
            // Without a text line the limits come from the field height. For H = 100, a wide
            // component over 20 high loses thin columns starting below row 60, and one under 25
            // high loses them when it reaches into the top or bottom quarter.
            if (!haveText) {
                if (h > 20 && tx > (3 * H) / 5 && w > 0.9 * h) {
                    clearColumn(x);
                } else if (h < H / 4) {
                    if (c.top <= H / 4 || c.bottom >= H - H / 4)
                        clearColumn(x);
                    if (c.top > H - H / 3) {
                        // Near the bottom, a flat component wider than a fifth of the image is
                        // removed whole; otherwise only a speck of at most 4 x 4 is.
                        if (h > 9 || w <= imageWidth / 5) {
                            if (w <= 4 && h <= 4)
                                removeComponent(static_cast<size_t>(ci));
                        } else {
                            removeComponent(static_cast<size_t>(ci));
                        }
                    }
                }
            } else {
                // The same tests measured against the text line. For rows 20 to 50, D is 30: the
                // thin column must start below row 40 in a component wider than 27, and low means
                // under 7.5 high.
                if (h > 20 && tx > std::floor(textLine.bottom - D / 3.0) && w > 0.9 * D) {
                    clearColumn(x);
                } else if (h < D / 4.0) {
                    if (c.top <= textLine.top + D / 4.0 || c.bottom >= textLine.bottom - D / 4.0)
                        clearColumn(x);
                    // Removed when it starts in the lower third of the text or below and is either
                    // a flat piece wider than the text is high or a speck of at most 4 x 4.
                    if (c.top > textLine.bottom - D / 3.0 && ((w > D && h < 10) || (w <= 4 && h <= 4)))
                        removeComponent(static_cast<size_t>(ci));
                }
            }
        }
    }
    // A blank left margin: the strip before the first run of three blank columns near the left edge.
    int remembered = 0;
    // Counts blank columns in a row; any other column sets it back to 0.
    int runLength = 0;
    for (int x = 0; x < columns / 4; ++x) {
        const int tx = top[static_cast<size_t>(x)];
        const int bx = bottom[static_cast<size_t>(x)];
        // A thin mark of two to five rows in the lower half counts as blank too, so remains of a
        // ruled line do not hide the margin.
        const bool blank = bx < tx || (bx - tx >= 1 && bx - tx <= 4 && middle[static_cast<size_t>(x)] > H / 2);
        if (!blank) {
            runLength = 0;
            continue;
        }
        // Holds the last column before the current run. A run that starts at column 0 leaves the
        // start value 0.
        if (runLength == 0 && x > 0)
            remembered = x - 1;
        ++runLength;
        // With columns 6, 7 and 8 blank, remembered is 5, and columns 0 to 5 are cleared over the
        // full height. Beyond column 15 the strip is taken for text and stays.
        if (runLength >= 3 && remembered <= 15) {
            bilevel.EraseRect(nullptr, tagRECT{0, 0, remembered, H - 1}, 0, 1);
            changed = true;
            break;
        }
    }
    return changed ? 1 : 0;
}

// Clears specks smaller than 3 x 3 anywhere and, with a text line known, components up to 4 high
// that start below it. The list itself keeps its entries.
bool CInpaint_::eraseSmallNoise(CRawImage& bilevel, std::vector<tagRECT>& components, tagRECT textLine)
{
    bool erased = false;
    const bool haveText = textLine.top != textLine.bottom;
    for (const tagRECT& c : components) {
        if ((Width(c) < 3 && Height(c) < 3) || (haveText && Height(c) <= 4 && c.top >= textLine.bottom)) {
            EraseBox(bilevel, c);
            erased = true;
        }
    }
    return erased;
}

// Smooths with a normalised Gaussian and cuts the results to whole numbers. out and in must be
// different vectors, because out is zeroed before in is read.
void CInpaint_::FilterGauss(std::vector<int>& out, const std::vector<int>& in, float sigma)
{
    if (in.empty() || sigma <= 0.0f) {
        out = in;
        return;
    }
    // For sigma 0.4, r is 1 and the kernel runs from -2 to 2, five values with about 0.92 in the
    // middle.
    const int r = static_cast<int>(3 * sigma);
    std::vector<double> kernel;
    double sum = 0.0;
    for (int i = -(r + 1); i <= r + 1; ++i) {
        kernel.push_back(std::exp(-(i * i) / (2.0 * sigma * sigma)));
        sum += kernel.back();
    }
    for (double& k : kernel)
        k /= sum;
    const int n = static_cast<int>(in.size());
    out.assign(in.size(), 0);
    for (int p = 0; p < n; ++p) {
        double v = 0.0;
        // Positions beyond the ends repeat the first or last value.
        for (int i = -(r + 1); i <= r + 1; ++i)
            v += kernel[static_cast<size_t>(i + r + 1)] * in[static_cast<size_t>(std::min(std::max(p + i, 0), n - 1))];
        // The fraction is dropped, so a lone count of 3 becomes 2 and its neighbours stay 0.
        out[static_cast<size_t>(p)] = static_cast<int>(v);
    }
}

// Least-squares line through the box centres. It returns 0 for no boxes or when all centres
// coincide, as with a single box; all three outputs are then 0.
int CInpaint_::makeLine(const std::vector<tagRECT>& boxes, float& orientation, float& intercept, float& slope)
{
    orientation = intercept = slope = 0.0f;
    const int64_t n = static_cast<int64_t>(boxes.size());
    if (n == 0)
        return 0;
    // 64-bit, since sums of squares multiplied by n can exceed the int range.
    int64_t sx = 0, sy = 0, sxy = 0, sxx = 0, syy = 0;
    for (const tagRECT& b : boxes) {
        const int64_t x = (b.left + b.right) / 2;
        const int64_t y = (b.top + b.bottom) / 2;
        sx += x;
        sy += y;
        sxy += x * y;
        sxx += x * x;
        syy += y * y;
    }
    // Holds unless all centres share one x. The centres (0, 10), (10, 12) and (20, 14) give slope
    // 120 / 600 = 0.2 and intercept (36 - 6) / 3 = 10.
    if (n * sxx != sx * sx) {
        slope = static_cast<float>(static_cast<double>(n * sxy - sx * sy) / static_cast<double>(n * sxx - sx * sx));
        intercept = static_cast<float>((sy - slope * static_cast<double>(sx)) / n);
        orientation = 1.0f;
        return 1;
    }
    // All centres share one x, so x is fitted over y instead. Orientation 0 marks this form, and
    // the intercept has its sign reversed.
    if (n * syy != sy * sy) {
        slope = static_cast<float>(static_cast<double>(n * sxy - sx * sy) / static_cast<double>(n * syy - sy * sy));
        intercept = static_cast<float>(-(sx - slope * static_cast<double>(sy)) / n);
        orientation = 0.0f;
        return 1;
    }
    return 0;
}

// A dotted leader: small components of one height class, lined up on a straight line under or through the main
// text line.
int CInpaint_::EraseDotLine(CRawImage& bilevel, std::vector<tagRECT>& components,
                            std::vector<std::vector<tagRECT>>& memberLists, int a, int b)
{
    // Works in four stages: measure the main text line, find the most common small height, collect
    // a row of such components and fit a line to it, then erase the small components near that
    // line.
    if (memberLists.empty())
        return 0;
    const std::vector<tagRECT>& main = memberLists[Largest(memberLists)];
    if (main.empty())
        return 0;
    int64_t sw = 0, sh = 0, st = 0, sb = 0;
    int L = main.front().left;
    int R = main.front().right;
    for (const tagRECT& m : main) {
        sw += Width(m);
        sh += Height(m);
        st += m.top;
        sb += m.bottom;
        L = std::min(L, m.left);
        R = std::max(R, m.right);
    }
    const int count = static_cast<int>(main.size());
    const int meanW = static_cast<int>(sw / count);
    const int meanH = static_cast<int>(sh / count);
    const int meanTop = static_cast<int>(st / count);
    const int meanBottom = static_cast<int>(sb / count);
    // Half the mean character size, capped by the caller's limits. A mean height of 24 gives g =
    // 12, and 40 gives 15 with the limit of 15 in use here.
    const int wm = std::min(meanW / 2, b);
    const int g = std::min(meanH / 2, a);
    // Characters under 10 high leave no room to tell dots from text. It also guarantees that index
    // 3 exists in the histogram below.
    if (g <= 4)
        return 0;
    std::vector<tagRECT> small;
    std::vector<tagRECT> candidates;
    std::vector<int> hist(static_cast<size_t>(g), 0);
    for (const tagRECT& c : components) {
        const int h = Height(c);
        // Keeps h within the histogram, which has g entries.
        if (h >= g || h < 0)
            continue;
        small.push_back(c);
        // Only components within the left and right ends of the main line take part in finding the
        // dots; small also keeps those outside, for the erasure.
        if (c.left >= L && c.right <= R) {
            candidates.push_back(c);
            ++hist[static_cast<size_t>(h)];
        }
    }
    std::vector<int> smooth;
    FilterGauss(smooth, hist, 0.4f);
    // Looks for the most frequent height from 3 up. On a tie the greater height wins.
    int o = 3;
    for (int h = 3; h < g; ++h)
        if (smooth[static_cast<size_t>(h)] >= smooth[static_cast<size_t>(o)])
            o = h;
    // Allows one pixel more than the most frequent height, as long as it stays below g.
    const int n = o < g - 1 ? o + 1 : o;
    int sum = 0;
    for (int h = 0; h <= n && h < g; ++h)
        sum += smooth[static_cast<size_t>(h)];
    // The smoothed counts are cut down, so three candidates of one height alone give 2 and stop
    // here, while four give 3 and go on.
    if (sum <= 2)
        return 0;
    std::vector<tagRECT> dots;
    for (const tagRECT& c : candidates)
        if (Height(c) <= n)
            dots.push_back(c);
    std::vector<tagRECT> dotLines;
    std::vector<std::vector<tagRECT>> dotMembers;
    // Groups the dots into rows of their own. Minimum height 1 lets them shape the profile, and
    // the bilevel image only supplies the size.
    getTextLines(bilevel, dots, dotLines, dotMembers, 1);
    if (dotMembers.empty())
        return 0;
    const std::vector<tagRECT>& row = dotMembers[Largest(dotMembers)];
    // Two points always lie on a line, so at least three are asked for.
    if (row.size() < 3)
        return 0;
    float orientation = 0.0f, intercept = 0.0f, slope = 0.0f;
    if (makeLine(row, orientation, intercept, slope) == 0)
        return 0;
    // Runs over all small components, so dots left and right of the text are reached as well.
    for (const tagRECT& c : small) {
        const int cx = (c.left + c.right) / 2;
        const int cy = (c.top + c.bottom) / 2;
        if (std::abs(cy - static_cast<int>(intercept + slope * cx)) > 3)
            continue;
        // Outside the mean text rows any small component near the line goes. Inside them it must
        // also be narrower than wm, which spares wider flat strokes of characters.
        if (cy < meanTop || cy > meanBottom || (Width(c) < wm && Height(c) < g))
            EraseBox(bilevel, c);
    }
    return 1;
}

// Repairs the grey image under the black pixels of the noise image, which may be 1-bit or 8-bit.
// outBilevel starts as a copy of the noise image and on success is replaced by a picture of what
// the repair made lighter.
int CInpaint_::eraseNoiseInpaint(CRawImage& grey, CRawImage& noise, CRawImage& outGrey, CRawImage& outBilevel)
{
    if (!SameSize(grey, noise) || grey.m_nBitCount != 8)
        return 0;
    outGrey.Copy(&grey);
    outBilevel.Copy(&noise);
    CRawImage noiseGrey;
    if (noise.m_nBitCount == 1) {
        if (noise.BinToGray(&noiseGrey) == 0)
            return 0;
    } else if (noise.m_nBitCount == 8) {
        noiseGrey.Copy(&noise);
    } else {
        return 0;
    }
    const int W = grey.m_nWidth;
    const int H = grey.m_nHeight;
    CImgDataIDCard<unsigned char> mask, output;
    if (!mask.Create(W, H))
        return 0;
    // Black in the noise image marks the pixels to be repaired.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            mask.at(y, x) = noiseGrey.Row(y)[x] == 0 ? 255 : 0;
    if (!RepairGrey(grey, mask, output))
        return 0;
    CRawImage raised;
    if (!raised.Init(W, H, 8, grey.m_nResolutionX))
        return 0;
    for (int y = 0; y < H; ++y) {
        std::copy_n(output.Row(y), W, outGrey.Row(y));
        // Black where the repair raised the grey value by more than 10: from 90, a result of 101
        // is marked and 100 is not.
        for (int x = 0; x < W; ++x)
            raised.Row(y)[x] = output.at(y, x) > grey.Row(y)[x] + 10 ? 0 : 255;
    }
    raised.GrayToBinary(nullptr, 6);
    outBilevel = raised;
    return 1;
}

} // namespace libIDCardQuelby
