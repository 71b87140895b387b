// Boundary-line selection: candidate lines from the frame-line detector, the rectangle of the document's text,
// and three strategies that turn line pairs into one outline's corners.
#include "multidoc/CloudGeneral.h"

#include "cardcrop/IPRotateImage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace cardcrop;

namespace {

// A line's position is the midpoint of its ends, so a slanted line still has one x value. Ends at
// 100 and 121 give 110, as the shift drops the half.
int MidX(const LIINE_INFO& l)
{
    return (l.ptStart.x + l.ptEnd.x) >> 1;
}
int MidY(const LIINE_INFO& l)
{
    return (l.ptStart.y + l.ptEnd.y) >> 1;
}

// Takes the lines in the order left, right, top, bottom and sets nothing but the lines. The
// validity flag, perimeter and corners that AppendBest reads are not set here, so a new outline
// has to go through one of the validity checks first.
FOUR_LIINES MakeOutline(const LIINE_INFO& l, const LIINE_INFO& r, const LIINE_INFO& t, const LIINE_INFO& b)
{
    FOUR_LIINES outline;
    outline.lines[kSideLeft] = l;
    outline.lines[kSideRight] = r;
    outline.lines[kSideTop] = t;
    outline.lines[kSideBottom] = b;
    return outline;
}

// Every pair (i < j) of a sorted list that the test accepts.
template <class Test> std::vector<PARALLEL_2LINES> Pairs(const std::vector<LIINE_INFO>& lines, Test accept)
{
    std::vector<PARALLEL_2LINES> pairs;
    // Because j starts after i, line1 comes from earlier in the sorted list than line2, which
    // makes it the left or the top line. An unsorted list would swap the sides of some outlines.
    // Four lines give at most six pairs, and fewer than two give none.
    for (size_t i = 0; i < lines.size(); ++i) {
        for (size_t j = i + 1; j < lines.size(); ++j) {
            if (accept(lines[i], lines[j])) {
                pairs.push_back(PARALLEL_2LINES{lines[i], lines[j], 0});
            }
        }
    }
    return pairs;
}

// Vertical pairs combined with horizontal pairs, vertical-pair-major.
void Combine(const std::vector<PARALLEL_2LINES>& ver, const std::vector<PARALLEL_2LINES>& hor,
             std::vector<FOUR_LIINES>& candidates)
{
    // The order of the candidates matters beyond this loop: AppendBest keeps the first of equal
    // scores, so swapping the two loops could change which outline wins a tie.
    for (const PARALLEL_2LINES& v : ver) {
        for (const PARALLEL_2LINES& h : hor) {
            candidates.push_back(MakeOutline(v.line1, v.line2, h.line1, h.line2));
        }
    }
}

// Scores the valid candidates and appends the best one's corners (the first of equal scores, as a stable sort
// by score would put it first); 0 when no candidate is valid.
template <class Score> int AppendBest(std::vector<FOUR_LIINES>& candidates, std::vector<FOUR_POINTS>& out, Score score)
{
    // Points into the candidate vector, so nothing may be added to or removed from that vector
    // until the corners have been copied out.
    const FOUR_LIINES* best = nullptr;
    for (FOUR_LIINES& c : candidates) {
        // The perimeter test also guards the score functions, which divide by nPerimeter without a
        // check of their own.
        if (c.bValid && c.nPerimeter > 0) {
            c.fScore = score(c);
            if (best == nullptr || CCloudGeneral::sort_score(c, *best)) {
                best = &c;
            }
        }
    }
    // On failure the output list keeps what it held before; a caller that needs it empty has to
    // clear it first.
    if (best == nullptr) {
        return 0;
    }
    // Earlier contents are dropped, so after a success the list holds exactly one outline.
    out.clear();
    out.push_back(best->corners);
    return 1;
}

// Sorts both lists and pairs the lines that enclose the text rectangle: left and right of it, above and below it.
void PairsAroundText(const tagRECT& text, std::vector<LIINE_INFO>& vertical, std::vector<LIINE_INFO>& horizontal,
                     std::vector<PARALLEL_2LINES>& ver, std::vector<PARALLEL_2LINES>& hor)
{
    // The sorting has to come before the pairing, since Pairs takes the first line of each pair as
    // the left or top one. It works on the caller's own lists, which stay reordered afterwards.
    std::stable_sort(vertical.begin(), vertical.end(), CCloudGeneral::sort_x);
    std::stable_sort(horizontal.begin(), horizontal.end(), CCloudGeneral::sort_y);
    ver = Pairs(vertical, [&](const LIINE_INFO& a, const LIINE_INFO& b) {
        // Midpoints are compared, and a line exactly on the text's edge counts as outside. With
        // text from 100 to 400 and lines at 80, 250 and 420, the pair (80, 420) is the one
        // accepted.
        return MidX(a) <= text.left && MidX(b) >= text.right;
    });
    hor = Pairs(horizontal, [&](const LIINE_INFO& a, const LIINE_INFO& b) {
        return MidY(a) <= text.top && MidY(b) >= text.bottom;
    });
}

// The line score shared by the slanted choosers: covered share and closeness to the target ratio.
float LineScore(const FOUR_LIINES& c, bool withRatio)
{
    // The cast avoids an integer division, which would turn a share below one into 0.
    const double k = static_cast<double>(c.nLineLenSum) / c.nPerimeter;
    // With k = 0.8 and a ratio difference of 0.06 the score is 72 + 8 = 80. A difference above 0.3
    // makes the second term negative, so it lowers the score instead of adding to it.
    if (withRatio) {
        return static_cast<float>(90 * k + 10 * (1 - c.fRatioDiff / 0.3));
    }
    return static_cast<float>(100 * k);
}

} // namespace

bool CCloudGeneral::sort_x(const LIINE_INFO& a, const LIINE_INFO& b)
{
    // Comparing sums orders the lines by midpoint without halving, so sums of 200 and 201 stay
    // distinct although MidX gives 100 for both. The strict comparison is what the standard sorts
    // require.
    return a.ptStart.x + a.ptEnd.x < b.ptStart.x + b.ptEnd.x;
}

bool CCloudGeneral::sort_y(const LIINE_INFO& a, const LIINE_INFO& b)
{
    return a.ptStart.y + a.ptEnd.y < b.ptStart.y + b.ptEnd.y;
}

int CCloudGeneral::DetectSideLine(CRawImage& image, std::vector<LIINE_INFO>& vertical,
                                  std::vector<LIINE_INFO>& horizontal, float scale)
{
    // Clearing first means that a return of 0 leaves both lists empty, not filled with lines of an
    // earlier image.
    vertical.clear();
    horizontal.clear();
    if (m_pLineSource == nullptr || image.IsEmpty()) {
        return 0;
    }
    CRawImage copy(image);
    // The detector takes the horizontal list before the vertical one, the reverse of this method's
    // own parameters. Swapping them would mix up the two orientations everywhere below.
    m_pLineSource->qzlsdFrameLineForCG(copy.Rows(), copy.m_nWidth, copy.m_nHeight, scale, horizontal, vertical);
    // One filled list is enough for success, so the choosers that need two lines of each
    // orientation test the sizes themselves.
    if (vertical.empty() && horizontal.empty()) {
        return 0;
    }
    // Later steps depend on this: FilterLines reads the angle as a deviation from the axis, and
    // the searches near the text expect the start point on the left or at the top.
    ResetLinePoint(vertical, horizontal);
    return 1;
}

// Horizontal lines run left to right and vertical lines top to bottom; angles become the deviation from the axis.
void CCloudGeneral::ResetLinePoint(std::vector<LIINE_INFO>& vertical, std::vector<LIINE_INFO>& horizontal)
{
    for (LIINE_INFO& l : horizontal) {
        const int a = l.nAngle;
        // An angle of 175 becomes min(175, 185, 5) = 5, and 358 becomes 2, so both directions of
        // the same line give the same deviation.
        l.nAngle = std::min({a, 360 - a, std::abs(180 - a)});
        if (l.ptEnd.x < l.ptStart.x) {
            std::swap(l.ptStart, l.ptEnd);
        }
    }
    for (LIINE_INFO& l : vertical) {
        const int a = l.nAngle;
        // An angle of 85 or 265 becomes 5. Unlike the horizontal case this must not run twice on
        // the same line: a deviation of 5 would be taken for an angle and turned into 85, and
        // FilterLines would then drop the line.
        l.nAngle = std::min(std::abs(a - 90), std::abs(270 - a));
        if (l.ptEnd.y < l.ptStart.y) {
            std::swap(l.ptStart, l.ptEnd);
        }
    }
}

// The rectangle enclosing the document's text: the character boxes of the reading that the orientation step
// chose, arranged into lines; lines of two boxes or more count, and all boxes when that rectangle is very narrow.
void CCloudGeneral::GetProximateRect(tagRECT& textRect, std::vector<tagRECT>& kept, std::vector<tagRECT>& upBoxes,
                                     std::vector<tagRECT>& downBoxes)
{
    // The kept list is emptied before the source boxes are read, so it has to be a different
    // vector from both inputs.
    kept.clear();
    textRect = tagRECT{0, 0, 0, 0};
    // The cast to unsigned turns a negative rotation into a large number, which therefore selects
    // downBoxes just as 2 and above do.
    const std::vector<tagRECT>& source = static_cast<unsigned>(m_nRotate) >= 2 ? downBoxes : upBoxes;
    for (const tagRECT& b : source) {
        const int w = b.right - b.left;
        const int h = b.bottom - b.top;
        // Keeps boxes shaped like single characters: 20 by 30 passes, 60 by 30 is too wide because
        // 60 exceeds 45, and 8 by 10 is too low.
        if (w <= 1.5 * h && h >= 12 && w > 4) {
            kept.push_back(b);
        }
    }
    std::vector<std::vector<tagRECT>> lines;
    CIPRotateImage::GenerateTextLinesNew(m_imgWork, kept, lines);
    // Without text lines the rectangle stays all zero, and the two input lists are not cleared as
    // they are on the normal way out.
    if (lines.empty()) {
        return;
    }
    // The rectangle starts inside out, with the left side at the far right and so on, so that the
    // minimum and maximum in grow take over the sides of the first box.
    tagRECT r{m_nWorkWidth - 1, m_nWorkHeight - 1, 1, 1};
    auto grow = [&r](const tagRECT& b) {
        r.left = std::min(r.left, b.left);
        r.top = std::min(r.top, b.top);
        r.right = std::max(r.right, b.right);
        r.bottom = std::max(r.bottom, b.bottom);
    };
    for (const std::vector<tagRECT>& line : lines) {
        if (line.size() >= 2) {
            for (const tagRECT& b : line) {
                grow(b);
            }
        }
    }
    // A zero side makes its quotient unbounded, so such a rectangle is grown as well.
    const double w = r.right - r.left;
    const double h = r.bottom - r.top;
    // A text area of 600 by 200 has a quotient of 3 and is grown by the kept boxes. Growing can
    // only widen the rectangle, as the sides found so far stay in the comparison.
    const bool narrow = w == 0 || h == 0 || w / h > 2.5 || h / w > 2.5;
    if (narrow) {
        for (const tagRECT& b : kept) {
            grow(b);
        }
    }
    textRect = r;
    // The source reference points at one of these two lists, so clearing has to wait until the
    // boxes have been used.
    upBoxes.clear();
    downBoxes.clear();
}

int CCloudGeneral::SelectLineProcess(tagRECT textRect, std::vector<tagRECT>& boxes, std::vector<LIINE_INFO>& vertical,
                                     std::vector<LIINE_INFO>& horizontal, std::vector<FOUR_POINTS>& out)
{
    // This attempt comes first because it needs the complete lists; FilterLines erases lines from
    // them for good. It sorts the lists but removes nothing.
    if (SelectLinesNew(vertical, horizontal, out, boxes, true, 70, 90) != 0) {
        return 1;
    }
    // Both remaining strategies search near the text, so lines that end inside it or lean too far
    // are removed for them here.
    FilterLines(textRect, vertical, horizontal);
    if (SelectLines(textRect, vertical, horizontal, out, boxes) != 0) {
        return 1;
    }
    return SelectLinesEx(textRect, vertical, horizontal, out);
}

int CCloudGeneral::SelectLinesNew(std::vector<LIINE_INFO>& vertical, std::vector<LIINE_INFO>& horizontal,
                                  std::vector<FOUR_POINTS>& out, std::vector<tagRECT>& boxes, bool positionTest,
                                  int minCovered, int minText)
{
    // Returning here leaves the output list untouched, whereas a failure further down leaves it
    // cleared.
    if (vertical.size() < 2 || horizontal.size() < 2) {
        return 0;
    }
    out.clear();
    std::vector<FOUR_LIINES> candidates;
    SelectByParallelLinesEx(vertical, horizontal, candidates);
    return SelectBestLinesNew(candidates, out, boxes, positionTest, minCovered, minText);
}

// Pairs at least a fifth of the image apart, whatever the text; the lists are left sorted.
void CCloudGeneral::SelectByParallelLinesEx(std::vector<LIINE_INFO>& vertical, std::vector<LIINE_INFO>& horizontal,
                                            std::vector<FOUR_LIINES>& candidates)
{
    // The upper limit bounds the work: 50 lines give up to 1225 pairs, and two such lists up to
    // 1,500,625 outlines. Beyond it no candidate is added, which the callers treat as no result.
    if (vertical.size() < 2 || vertical.size() > 50 || horizontal.size() < 2 || horizontal.size() > 50) {
        return;
    }
    std::stable_sort(vertical.begin(), vertical.end(), sort_x);
    std::stable_sort(horizontal.begin(), horizontal.end(), sort_y);
    // In a working image 1000 wide the two verticals must be at least 200 apart, which keeps the
    // two edges of one thick border from forming a pair.
    const double minDx = 0.2 * m_nWorkWidth;
    const double minDy = 0.2 * m_nWorkHeight;
    const auto ver =
        Pairs(vertical, [&](const LIINE_INFO& a, const LIINE_INFO& b) { return MidX(b) - MidX(a) >= minDx; });
    const auto hor =
        Pairs(horizontal, [&](const LIINE_INFO& a, const LIINE_INFO& b) { return MidY(b) - MidY(a) >= minDy; });
    Combine(ver, hor, candidates);
}

int CCloudGeneral::SelectBestLinesNew(std::vector<FOUR_LIINES>& candidates, std::vector<FOUR_POINTS>& out,
                                      std::vector<tagRECT>& boxes, bool positionTest, int minCovered, int minText)
{
    if (candidates.empty()) {
        return 0;
    }
    std::vector<tagPOINT> points;
    RECT2XYPoint(boxes, points);
    for (FOUR_LIINES& c : candidates) {
        // A candidate that fails keeps its place in the list with the flag at 0, and AppendBest
        // passes over it.
        c.bValid = Check4LinesValidNew(c, points, positionTest, minCovered, minText) ? 1 : 0;
    }
    const bool withRatio = m_bDstRatio;
    return AppendBest(candidates, out, [withRatio](const FOUR_LIINES& c) {
        const double k = static_cast<double>(c.nLineLenSum) / c.nPerimeter;
        // The text share makes up half of the score, and the integer division drops a half: 95
        // gives 47. With k = 0.9 and a ratio difference of 0.06 the total is 40.5 + 4 + 47 = 91.5,
        // or 45 + 47 = 92 without a target ratio.
        const int p = c.nTextInPercent / 2;
        if (withRatio) {
            return static_cast<float>(45 * k + 5 * (1 - c.fRatioDiff / 0.3) + p);
        }
        return static_cast<float>(50 * k + p);
    });
}

// Keeps lines within 10 degrees of their axis that do not reach into the text rectangle widened by 10 pixels.
void CCloudGeneral::FilterLines(tagRECT textRect, std::vector<LIINE_INFO>& vertical,
                                std::vector<LIINE_INFO>& horizontal)
{
    if (vertical.empty() && horizontal.empty()) {
        return;
    }
    // The widened window is clamped to the image: a left side of 8 becomes 0, and 60 becomes 50.
    const int left = textRect.left <= 10 ? 0 : textRect.left - 10;
    const int top = textRect.top <= 10 ? 0 : textRect.top - 10;
    const int right = std::min(textRect.right + 10, m_nWorkWidth - 1);
    const int bottom = std::min(textRect.bottom + 10, m_nWorkHeight - 1);
    // The comparisons are strict, so a point on the window's border, and with it a point on the
    // image's own edge, counts as outside.
    auto inside = [&](const tagPOINT& p) { return left < p.x && p.x < right && top < p.y && p.y < bottom; };
    // A deviation of exactly 10 is already too much. The position test looks at the two ends and
    // not at the stretch between them.
    auto drop = [&](const LIINE_INFO& l) { return !(l.nAngle < 10) || inside(l.ptStart) || inside(l.ptEnd); };
    vertical.erase(std::remove_if(vertical.begin(), vertical.end(), drop), vertical.end());
    horizontal.erase(std::remove_if(horizontal.begin(), horizontal.end(), drop), horizontal.end());
}

int CCloudGeneral::SelectLines(tagRECT textRect, std::vector<LIINE_INFO>& vertical, std::vector<LIINE_INFO>& horizontal,
                               std::vector<FOUR_POINTS>& out, std::vector<tagRECT>& boxes)
{
    if (vertical.empty() && horizontal.empty()) {
        return 0;
    }
    out.clear();
    std::vector<FOUR_LIINES> candidates;
    // With fewer than two lines of either orientation this adds no candidate, and SelectBestLines
    // then returns 0 with the output list already cleared.
    SelectByParallelLines(textRect, vertical, horizontal, candidates);
    return SelectBestLines(candidates, out, boxes);
}

// Pairs that enclose the text rectangle.
void CCloudGeneral::SelectByParallelLines(tagRECT textRect, std::vector<LIINE_INFO>& vertical,
                                          std::vector<LIINE_INFO>& horizontal, std::vector<FOUR_LIINES>& candidates)
{
    if (vertical.size() < 2 || horizontal.size() < 2) {
        return;
    }
    std::vector<PARALLEL_2LINES> ver, hor;
    // Unlike SelectByParallelLinesEx, this sets neither a least distance nor a limit on the number
    // of lines; enclosing the text is the whole condition.
    PairsAroundText(textRect, vertical, horizontal, ver, hor);
    Combine(ver, hor, candidates);
}

int CCloudGeneral::SelectBestLines(std::vector<FOUR_LIINES>& candidates, std::vector<FOUR_POINTS>& out,
                                   std::vector<tagRECT>& boxes)
{
    if (candidates.empty()) {
        return 0;
    }
    for (FOUR_LIINES& c : candidates) {
        c.bValid = SlantCheck4LinesValid(c) ? 1 : 0;
    }
    std::vector<tagPOINT> points;
    RECT2XYPoint(boxes, points);
    const bool withRatio = m_bDstRatio;
    // Multiplying as double keeps the product of the two sides from overflowing an int.
    const double image = static_cast<double>(m_nWorkHeight) * m_nWorkWidth;
    return AppendBest(candidates, out, [&](const FOUR_LIINES& c) {
        float score = LineScore(c, withRatio);
        // The text term: share of text inside per share of the image covered. Without boxes or without an area
        // there is nothing to weigh.
        const double bound = static_cast<double>(c.rcBound.bottom - c.rcBound.top) * (c.rcBound.right - c.rcBound.left);
        const float a = image > 0 ? static_cast<float>(bound / m_nWorkHeight / m_nWorkWidth) : 0.0f;
        if (!boxes.empty() && a > 0.0f) {
            // The percentage is computed in 64 bits, and the test for empty boxes above keeps the
            // divisor from being zero.
            const int q = static_cast<int>(100LL * GetNumOfInRect(c, points) / static_cast<long long>(boxes.size()));
            // Dividing by the covered share favours the tighter outline: 90 percent of the text in
            // half the image adds 180, the same text in nine tenths of it adds 100. This term can
            // therefore outweigh the line score, which is mostly below 100.
            score += static_cast<float>(q) / a;
        }
        return score;
    });
}

int CCloudGeneral::checkCropSize(const tagRECT& rect)
{
    const int w = rect.right - rect.left;
    const int h = rect.bottom - rect.top;
    const int big = std::max(w, h);
    const int small = std::min(w, h);
    // Either orientation will do: 500 by 400 and 400 by 500 pass, 900 by 390 does not. Empty and
    // inverted rectangles fail as well.
    if (big < 500 || small < 400) {
        return 0;
    }
    return 1;
}

int CCloudGeneral::SlantSelectLines(std::vector<LIINE_INFO>& vertical, std::vector<LIINE_INFO>& horizontal,
                                    std::vector<FOUR_POINTS>& out)
{
    if (vertical.size() < 2 || horizontal.size() < 2) {
        return 0;
    }
    std::vector<FOUR_LIINES> candidates;
    // Neither the text rectangle nor the boxes take part here, so this choice works when no text
    // was found. The lists come back sorted.
    SelectByParallelLinesEx(vertical, horizontal, candidates);
    return SlantSelectBestLines(candidates, out);
}

int CCloudGeneral::SlantSelectBestLines(std::vector<FOUR_LIINES>& candidates, std::vector<FOUR_POINTS>& out)
{
    if (candidates.empty()) {
        return 0;
    }
    for (FOUR_LIINES& c : candidates) {
        c.bValid = SlantCheck4LinesValid(c) ? 1 : 0;
    }
    const bool withRatio = m_bDstRatio;
    return AppendBest(candidates, out, [withRatio](const FOUR_LIINES& c) { return LineScore(c, withRatio); });
}

// Candidates from one pair of lines around the text: the other orientation contributes single lines joining the
// pair, and the opposite side is placed at the target ratio's distance.
void CCloudGeneral::SelectByOnePar(tagRECT textRect, std::vector<LIINE_INFO>& vertical,
                                   std::vector<LIINE_INFO>& horizontal, std::vector<FOUR_LIINES>& candidates)
{
    if (vertical.size() < 2 || horizontal.size() < 2) {
        return;
    }
    std::vector<PARALLEL_2LINES> ver, hor;
    PairsAroundText(textRect, vertical, horizontal, ver, hor);
    // The ratio is width over height, so a width is divided by it to get a height, and a height is
    // multiplied by it to get a width.
    const float ratio = m_bDstRatio ? m_fDstRatio : 1.585f;
    auto near = [](const LIINE_INFO& line, const tagPOINT& p) {
        const int d = qzgetDistancePoint2Line(line.ptStart, line.ptEnd, p);
        // An end up to 99 pixels from the line counts as joining it; a negative distance is
        // refused.
        return d >= 0 && d < 100;
    };
    // Candidates are made when exactly one orientation has a pair around the text. With both or
    // neither, the list is left as it was.
    if (!ver.empty() && hor.empty()) {
        for (const PARALLEL_2LINES& v : ver) {
            const int d = MidX(v.line2) - MidX(v.line1);
            const int span = static_cast<int>(d / ratio);
            for (const LIINE_INFO& h : horizontal) {
                // The start is compared with the left line and the end with the right one, which
                // works because ResetLinePoint made horizontal lines run left to right.
                if (!near(v.line1, h.ptStart) || !near(v.line2, h.ptEnd)) {
                    continue;
                }
                const int my = MidY(h);
                LIINE_INFO made;
                made.ptStart.x = MidX(v.line1);
                made.ptEnd.x = MidX(v.line2);
                made.nLength = d;
                // A line above the text serves as the top and the made line becomes the bottom;
                // below the text the roles are reversed. A line whose middle is level with the
                // text yields nothing.
                if (my < textRect.top) {
                    int y = my + span;
                    y = y >= m_nWorkHeight ? m_nWorkHeight - 1 : y;
                    made.ptStart.y = made.ptEnd.y = y;
                    candidates.push_back(MakeOutline(v.line1, v.line2, h, made));
                } else if (my > textRect.bottom) {
                    const int y = std::max(0, my - span);
                    made.ptStart.y = made.ptEnd.y = y;
                    candidates.push_back(MakeOutline(v.line1, v.line2, made, h));
                }
            }
        }
    } else if (!hor.empty() && ver.empty()) {
        for (const PARALLEL_2LINES& h : hor) {
            const int d = MidY(h.line2) - MidY(h.line1);
            const int span = static_cast<int>(d * ratio);
            for (const LIINE_INFO& v : vertical) {
                if (!near(h.line1, v.ptStart) || !near(h.line2, v.ptEnd)) {
                    continue;
                }
                const int mx = MidX(v);
                LIINE_INFO made;
                made.ptStart.y = MidY(h.line1);
                made.ptEnd.y = MidY(h.line2);
                made.nLength = d;
                if (mx < textRect.left) {
                    int x = mx + span;
                    x = x >= m_nWorkWidth ? m_nWorkWidth - 1 : x;
                    made.ptStart.x = made.ptEnd.x = x;
                    // The found line is on the left of the text, so the made one goes in as the
                    // right side; the other branch passes them the other way round.
                    candidates.push_back(MakeOutline(v, made, h.line1, h.line2));
                } else if (mx > textRect.right) {
                    const int x = std::max(0, mx - span);
                    made.ptStart.x = made.ptEnd.x = x;
                    candidates.push_back(MakeOutline(made, v, h.line1, h.line2));
                }
            }
        }
    }
}
