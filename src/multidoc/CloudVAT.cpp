// The invoice frame finder: pre-scale, work images, text layout, frame lines, direction, frame and page corners.
#include "multidoc/CloudVAT.h"
#include "multidoc/CloudVATLines.h"

#include "cardcrop/IPRotateImage.h"
#include "image/GreyAndBinary.h"
#include "ipservice/AutoLayout.h"
#include "ipservice/DetectDirectNew.h"
#include "ipservice/ImageScale.h"
#include "ipservice/QZLineDetector.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

using namespace cardcrop;
using namespace cloudvat;
using libIPLayout::TextLineInfo;

// One row of a reference table, picked by m_nDirect. The frame corners go round the outline in the
// same order as the found corners that Get4Corners builds, so the two lists pair up index by index
// in the homography.
struct CloudVAT::Reference
{
    double frame[4][2]; // top-left, top-right, bottom-right, bottom-left
    int pageWidth;
    int pageHeight;
};

// The frame and page of each invoice type by direction, in page units as the page lies in the image.
namespace {

using Reference = CloudVAT::Reference;

// The wide margin moves with the direction. Row 0 leaves 300 above the frame and 150 below (1400 -
// 1250), row 2 has these swapped, and rows 1 and 3 put the 300 at the left and at the right with
// the page sides exchanged. A changed margin has to be carried through all four rows.
constexpr Reference kVatReference[4] = {
    {{{200, 300}, {2200, 300}, {2200, 1250}, {200, 1250}}, 2390, 1400},
    {{{300, 200}, {1250, 200}, {1250, 2200}, {300, 2200}}, 1400, 2390},
    {{{200, 150}, {2200, 150}, {2200, 1100}, {200, 1100}}, 2390, 1400},
    {{{150, 200}, {1100, 200}, {1100, 2200}, {150, 2200}}, 1400, 2390},
};
// Built like the table above, with 350 on the wide side of the frame and 130 on the opposite one
// (1830 - 1700). The frame is 2100 by 1350, which is the 0.643 that ExpectedExtent uses for this
// type.
constexpr Reference kVehicleSaleReference[4] = {
    {{{200, 350}, {2300, 350}, {2300, 1700}, {200, 1700}}, 2500, 1830},
    {{{350, 200}, {1700, 200}, {1700, 2300}, {350, 2300}}, 1830, 2500},
    {{{200, 130}, {2300, 130}, {2300, 1480}, {200, 1480}}, 2500, 1830},
    {{{130, 200}, {1480, 200}, {1480, 2300}, {130, 2300}}, 1830, 2500},
};

// The expected frame extent across a frame of extent d, for the invoice type; 0 for a type without a layout.
int ExpectedExtent(int type, int d)
{
    // A frame 2001 across gives 936.468, cut to 936. The factor lies close to the 950 / 2000 of
    // the frame in kVatReference, so the two should be changed together.
    if (type == CloudVAT::kTypeVAT)
        return static_cast<int>(d * 0.468);
    if (type == CloudVAT::kTypeVehicleSale)
        return static_cast<int>(d * 0.643);
    // A zero keeps FindPair from choosing a guide, which needs an extent of at least 2, and
    // shrinks its separation band to 0 .. 0.
    return 0;
}

// A side line among the candidates: length within 0.25 S .. 0.75 S, the most lines of the other list (length
// S' / 4 .. 0.99 S') with the tested end within 35 of it, at least two; longer wins on equal counts.
bool FindSide(const std::vector<LIINE_INFO>& candidates, int s, const std::vector<LIINE_INFO>& others, int sOther,
              bool testStart, LIINE_INFO& out)
{
    int best = 0;
    const LIINE_INFO* held = nullptr;
    for (const LIINE_INFO& c : candidates) {
        // The limits scale with the image side that the candidates run along: on a side of 1000,
        // lines of 250 to 750 stay.
        if (c.nLength < 0.25 * s || c.nLength > 0.75 * s)
            continue;
        int count = 0;
        for (const LIINE_INFO& o : others) {
            // The upper limit leaves out lines that run practically the whole image: on a side of
            // 2000, lengths of 500 to 1980 count.
            if (o.nLength < sOther / 4 || o.nLength > 0.99 * sOther)
                continue;
            // Cross lines begin at a left or top side and finish at a right or bottom one, so the
            // tested end decides which side is found. This relies on ReSetLines having put the
            // left or upper end first.
            if (DistToLine(c, testStart ? o.ptStart : o.ptEnd) < kNear)
                ++count;
        }
        // A single touching line is too weak as evidence. When count and length are both equal the
        // earlier candidate stays, which is the one further left or further up after the sorting
        // in SelectFrame.
        if (count > 1 && (count > best || (count == best && held != nullptr && c.nLength > held->nLength))) {
            best = count;
            held = &c;
        }
    }
    if (held == nullptr)
        return false;
    out = *held;
    return true;
}

// Coordinate along the guide lines: y for a pair of horizontal lines between left and right lines, x for a pair of
// vertical lines between top and bottom lines.
int Along(const tagPOINT& p, bool horizontalPair)
{
    return horizontalPair ? p.y : p.x;
}

// A line end that meets line a near one of its ends.
bool MeetsAtEnd(const LIINE_INFO& a, const tagPOINT& p)
{
    // Touching the line somewhere in its middle does not count, because only the frame's own sides
    // are expected to meet at its corners.
    return DistToLine(a, p) < kNear && (qzgetDistance(p, a.ptStart) < kNear || qzgetDistance(p, a.ptEnd) < kNear);
}

// The pair of parallel lines (i < j in list order) that closes a frame between guides ga and gb: length within
// D / 3 .. D + 50, separation 0.9 E .. 1.2 E, inside the window of the guide whose length matches E, scored by the
// cross lines that start at the first line's ends and end at the second's.
bool FindPair(const std::vector<LIINE_INFO>& lines, const std::vector<LIINE_INFO>& cross, const LIINE_INFO& ga,
              const LIINE_INFO& gb, int type, bool horizontalPair, LIINE_INFO& first, LIINE_INFO& second)
{
    // The distance between the guides gives one side of the frame, and the type's proportion gives
    // the other. The numbers in the comments below take a kTypeVAT frame with d = 2001 and so e =
    // 936.
    const int d = Separation(ga, gb);
    const int e = ExpectedExtent(type, d);
    int guide = 0; // 0 none, 1 ga, 2 gb
    // The guard also keeps the two divisions by e away from zero.
    if (e >= 2) {
        const float ra = static_cast<float>(std::abs(ga.nLength - e) / static_cast<double>(e));
        const float rb = static_cast<float>(std::abs(gb.nLength - e) / static_cast<double>(e));
        // A guide is trusted for position only when its length is within a tenth of the expected
        // extent: 900 against 936 is off by about 0.04 and qualifies. With no such guide the
        // position windows are skipped and the separation and score decide alone. Equal errors
        // favour ga.
        if (std::min(ra, rb) <= 0.1f)
            guide = ra <= rb ? 1 : 2;
    }
    const double window = 0.15 * e;
    auto within = [](double v, double lo, double hi) { return v >= lo && v <= hi; };
    int bestScore = 0;
    const LIINE_INFO* bestA = nullptr;
    const LIINE_INFO* bestB = nullptr;
    for (size_t i = 0; i < lines.size(); ++i) {
        const LIINE_INFO& a = lines[i];
        // With d = 2001 this keeps lengths from 667 to 2051, so a side may be broken but may
        // hardly reach past the guides.
        if (a.nLength < d / 3 || a.nLength > d + 50)
            continue;
        // Starting at i + 1 makes a the upper or left line and b the lower or right one, but only
        // because SelectFrame has sorted the list by position.
        for (size_t j = i + 1; j < lines.size(); ++j) {
            const LIINE_INFO& b = lines[j];
            if (b.nLength < d / 3 || b.nLength > d + 50)
                continue;
            if (guide == 1) {
                const int s = Along(ga.ptStart, horizontalPair), t = Along(ga.ptEnd, horizontalPair);
                // ga is the left or top guide, so the starts of the pair are compared with its two
                // ends. The window is wide outwards and only 20 inwards: for ga from 400 to 1336,
                // a may start at 260 to 420 and b at 1316 to 1476. A guide detected too short is
                // thus tolerated, while inner rules of the table are kept out.
                if (!within(Along(a.ptStart, horizontalPair), s - window, s + 20) ||
                    !within(Along(b.ptStart, horizontalPair), t - 20, t + window))
                    continue;
            } else if (guide == 2) {
                const int s = Along(gb.ptStart, horizontalPair), t = Along(gb.ptEnd, horizontalPair);
                // gb is the right or bottom guide, where the pair's lines finish, so their end
                // points are tested here instead of their starts.
                if (!within(Along(a.ptEnd, horizontalPair), s - window, s + 20) ||
                    !within(Along(b.ptEnd, horizontalPair), t - 20, t + window))
                    continue;
            }
            const int g = Separation(a, b);
            // For e = 936 the separation has to be 843 to 1123, with more room above the expected
            // extent than below it.
            if (g < 0.9 * e || g > 1.2 * e)
                continue;
            int score = 0;
            for (const LIINE_INFO& c : cross) {
                // Each cross line can add two points, one for starting at an end of a and one for
                // finishing at an end of b. This again needs the end order set by ReSetLines.
                score += MeetsAtEnd(a, c.ptStart) ? 1 : 0;
                score += MeetsAtEnd(b, c.ptEnd) ? 1 : 0;
            }
            // bestScore starts at 0 and the test is strict, so a pair that no cross line meets at
            // an end is never taken, and among equal scores the first pair in list order stays.
            if (score > bestScore) {
                bestScore = score;
                bestA = &a;
                bestB = &b;
            }
        }
    }
    if (bestA == nullptr)
        return false;
    first = *bestA;
    second = *bestB;
    return true;
}

int Mid(int a, int b)
{
    return (a + b) / 2;
}

// The re-finders' design. along: the known line runs along y (a left or right line) or along x. The text line
// inside the known line's span and within q of the text edge whose middle lies nearest the edge chooses the frame
// line of the missing side that comes nearest to it across the layout (gap below 101).
bool ReFind(const CloudVAT::TextLines& textLines, const std::vector<LIINE_INFO>& frameLines, const LIINE_INFO& known,
            bool knownRunsAlongY, int edge, int q, LIINE_INFO& out)
{
    if (textLines.empty())
        return false;
    const TextLineInfo* chosen = nullptr;
    int nearest = 10000;
    for (const TextLineInfo& t : textLines) {
        const tagRECT& r = t.rect;
        bool inside;
        int middle;
        if (knownRunsAlongY) {
            // The whole text rectangle has to fit, both within the known line's span and within q
            // on either side of the edge. A text line that sticks out by one pixel is passed over.
            inside = r.top >= known.ptStart.y && r.bottom <= known.ptEnd.y && r.left >= edge - q && r.right <= edge + q;
            middle = Mid(r.left, r.right);
        } else {
            inside = r.left >= known.ptStart.x && r.right <= known.ptEnd.x && r.top >= edge - q && r.bottom <= edge + q;
            middle = Mid(r.top, r.bottom);
        }
        if (inside && std::abs(middle - edge) < nearest) {
            nearest = std::abs(middle - edge);
            chosen = &t;
        }
    }
    if (chosen == nullptr)
        return false;
    // From here on only the text line's range across the layout matters: x when the known line
    // runs along y, otherwise y.
    const int t0 = knownRunsAlongY ? chosen->rect.left : chosen->rect.top;
    const int t1 = knownRunsAlongY ? chosen->rect.right : chosen->rect.bottom;
    int best = 10000;
    const LIINE_INFO* found = nullptr;
    for (const LIINE_INFO& l : frameLines) {
        // A slanted line covers a range in this coordinate, so range is compared with range. The
        // ends are put in order below because a slant can go either way.
        const int a = knownRunsAlongY ? l.ptStart.x : l.ptStart.y;
        const int b = knownRunsAlongY ? l.ptEnd.x : l.ptEnd.y;
        const int value = Gap(std::min(a, b), std::max(a, b), t0, t1);
        // The limit of 100 pixels refers to the image after PreScale. If no line comes that close
        // the side stays missing and SelectFrame fails.
        if (value < 101 && value < best) {
            best = value;
            found = &l;
        }
    }
    if (found == nullptr)
        return false;
    out = *found;
    return true;
}

} // namespace

// Uses CIPRotateImage for the direction judges. The other constructor takes a maker from the
// caller, and Process hands whichever is held to CDetectDirectNew.
CloudVAT::CloudVAT() : m_makeJudge(MakeRotateJudges<CIPRotateImage>()) {}

CloudVAT::CloudVAT(IPRotateJudgeMaker judges) : m_makeJudge(std::move(judges)) {}

// Answers the type on success and otherwise a code for the step that failed: -1 empty image or too
// small, -2 work images, -3 text layout, -4 lines, -5 frame or page corners. An empty image leaves
// the coordinates untouched, while every later failure leaves them at zero.
int CloudVAT::Process(CRawImage& image, int type, int& x1, int& y1, int& x2, int& y2, int& x3, int& y3, int& x4,
                      int& y4)
{
    if (image.IsEmpty())
        return -1;
    x1 = y1 = x2 = y2 = x3 = y3 = x4 = y4 = 0;
    m_image = image;
    m_nType = type;
    // Direction and layout are members that later steps read, so they are reset here to keep one
    // call's result from reaching the next.
    m_nDirect = 0;
    m_bHorLayout = true;
    float scale = 1.0f;
    bool scaled = false;
    if (!PreScale(scaled, scale))
        return -1;
    CRawImage grey, binary;
    if (!PreImg(grey, binary))
        return -2;
    libIPLayout::CAutoLayout layout;
    tagRECT textRect{};
    // This has to run before the direction test and the frame search, since both read the
    // m_bHorLayout that it sets.
    if (!AutoLayout(binary, layout, textRect))
        return -3;
    std::vector<LIINE_INFO> horizontal, vertical;
    if (!DetectLines(grey, horizontal, vertical))
        return -4;
    CDetectDirectNew direct(m_makeJudge);
    // The direction selects the reference row in Get4Corners and the corner order in
    // SelectProcess, so it must be known before SelectProcess runs.
    m_nDirect = direct.JudgeDirect2017(grey, binary, m_bHorLayout ? 2 : 3, false, 7);
    if (!SelectProcess(layout, horizontal, vertical, textRect, x1, y1, x2, y2, x3, y3, x4, y4))
        return -5;
    if (scaled && scale > 1e-6f) {
        // Takes the corners back to the caller's pixels, with half a pixel added before the
        // division: at a scale of 0.5 a coordinate of 300 becomes 300.5 / 0.5 = 601.
        for (int* v : {&x1, &y1, &x2, &y2, &x3, &y3, &x4, &y4})
            *v = static_cast<int>((*v + 0.5) / static_cast<double>(scale));
    }
    return type;
}

// Brings the longer side to about 2000 pixels unless the factor lies within 0.9 .. 1.1; false for a longer side
// of 400 or less.
bool CloudVAT::PreScale(bool& scaled, float& scale)
{
    scale = 1.0f;
    const int longer = std::max(m_image.m_nWidth, m_image.m_nHeight);
    if (longer <= 400)
        return false;
    scale = static_cast<float>(2000.0 / longer);
    // Longer sides of 1819 to 2222 keep their size. The scale then still holds a factor such as
    // 1.05, so callers have to look at scaled before they divide by it.
    if (scale <= 0.9f || scale > 1.1f) {
        if (m_image.m_nBitCount == 24)
            m_image.TrueColorToGray(nullptr, 0);
        CImageScale::ResizeImage(m_image, scale);
        scaled = true;
    }
    // Taken after any resizing, so that all later limits, windows and clamps are in the pixels of
    // the resized image.
    m_nHeight = m_image.m_nHeight;
    m_nWidth = m_image.m_nWidth;
    return true;
}

bool CloudVAT::PreImg(CRawImage& grey, CRawImage& binary)
{
    return !m_image.IsEmpty() && GreyAndBinary(m_image, grey, binary, 0);
}

// Text lines of six characters or more: at least six of them; the text rectangle is their union and the layout
// is horizontal when the lines at least as wide as high are not outnumbered.
bool CloudVAT::AutoLayout(CRawImage binary, libIPLayout::CAutoLayout& layout, tagRECT& textRect)
{
    textRect = tagRECT{0, 0, 0, 0};
    layout.SetLayoutAtttib(true, true);
    if (m_nWidth - 1 <= 1 || m_nHeight - 1 <= 1)
        return false;
    layout.Analyze(binary, tagRECT{1, 1, m_nWidth - 1, m_nHeight - 1}, 300);
    int kept = 0, wide = 0, narrow = 0;
    for (const TextLineInfo& line : layout.m_vecLines) {
        if (line.chars.size() < 6)
            continue;
        const tagRECT& r = line.rect;
        // The first kept line sets the rectangle. Merging it into the zero rectangle would pin the
        // left and top edges to 0.
        if (kept == 0) {
            textRect = r;
        } else {
            textRect.left = std::min(textRect.left, r.left);
            textRect.top = std::min(textRect.top, r.top);
            textRect.right = std::max(textRect.right, r.right);
            textRect.bottom = std::max(textRect.bottom, r.bottom);
        }
        ++kept;
        if (r.right - r.left >= r.bottom - r.top)
            ++wide;
        else
            ++narrow;
    }
    if (kept < 6) {
        // A failed layout hands back an empty rectangle, not the union of the few lines found, and
        // leaves m_bHorLayout as it was.
        textRect = tagRECT{0, 0, 0, 0};
        return false;
    }
    m_bHorLayout = wide >= narrow;
    return true;
}

bool CloudVAT::DetectLines(CRawImage grey, std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical)
{
    CQZLineDetector detector;
    detector.qzDetectLinesBaseEDNew(grey, static_cast<double>(0.6f), 15, 20, horizontal, vertical);
    // A frame needs two sides in each direction, so fewer lines than that end the search here.
    return horizontal.size() >= 2 && vertical.size() >= 2;
}

bool CloudVAT::SelectProcess(libIPLayout::CAutoLayout& layout, std::vector<LIINE_INFO>& horizontal,
                             std::vector<LIINE_INFO>& vertical, tagRECT textRect, int& x1, int& y1, int& x2, int& y2,
                             int& x3, int& y3, int& x4, int& y4)
{
    x1 = y1 = x2 = y2 = x3 = y3 = x4 = y4 = 0;
    int c[4][2] = {};
    if (!SelectFrame(layout.m_vecLines, horizontal, vertical, textRect, c))
        return false;
    // The page's own corners from the image's top-left, top-right, bottom-left and bottom-right by direction.
    static constexpr int kOrder[4][4] = {{0, 1, 2, 3}, {2, 0, 3, 1}, {3, 2, 1, 0}, {1, 3, 0, 2}};
    // Example for direction 1: the entries 2, 0, 3, 1 make the image's bottom-left corner the
    // page's top-left and the image's top-left corner the page's top-right. A direction outside 0
    // .. 3 is treated as 0, as in Get4Corners.
    const int* o = kOrder[m_nDirect >= 0 && m_nDirect <= 3 ? m_nDirect : 0];
    x1 = c[o[0]][0], y1 = c[o[0]][1];
    x2 = c[o[1]][0], y2 = c[o[1]][1];
    x3 = c[o[2]][0], y3 = c[o[2]][1];
    x4 = c[o[3]][0], y4 = c[o[3]][1];
    return true;
}

bool CloudVAT::SelectFrame(const std::vector<TextLineInfo>& layoutLines, std::vector<LIINE_INFO>& horizontal,
                           std::vector<LIINE_INFO>& vertical, tagRECT textRect, int corners[4][2])
{
    // Must come first, because the side and pair searches below depend on which end of a line is
    // its start and on fresh lengths.
    ReSetLines(horizontal, vertical);
    // Left to right and top to bottom by the middle of each line. FindPair takes its first and
    // second line from this order.
    std::stable_sort(vertical.begin(), vertical.end(), sort_x);
    std::stable_sort(horizontal.begin(), horizontal.end(), sort_y);
    LIINE_INFO left{}, right{}, top{}, bottom{};
    if (m_bHorLayout) {
        const bool hasLeft = FindLeftLineHor(horizontal, vertical, left);
        const bool hasRight = FindRightLineHor(horizontal, vertical, right);
        // One side may be missing, but not both, since the re-finders need the span of a known
        // side to pick their text line.
        if (!hasLeft && !hasRight)
            return false;
        if (hasLeft != hasRight) {
            TextLines across;
            // The text that runs across the main layout serves as a landmark for the missing side.
            GetVerTextLine(layoutLines, across);
            const bool refound = hasLeft ? ReFindRightLineHor(across, horizontal, vertical, left, right, textRect)
                                         : ReFindLeftLineHor(across, horizontal, vertical, right, left, textRect);
            if (!refound)
                return false;
        }
        if (!FindTopBotLineHor(horizontal, vertical, left, right, top, bottom))
            return false;
    } else {
        // The vertical layout takes the same steps with the axes exchanged: top and bottom are
        // found first and then guide the search for left and right.
        const bool hasTop = FindTopLineVer(horizontal, vertical, top);
        const bool hasBottom = FindBotLineVer(horizontal, vertical, bottom);
        if (!hasTop && !hasBottom)
            return false;
        if (hasTop != hasBottom) {
            TextLines across;
            GetVerTextLine(layoutLines, across);
            const bool refound = hasTop ? ReFindBotLineVer(across, horizontal, vertical, top, bottom, textRect)
                                        : ReFindTopLineVer(across, horizontal, vertical, bottom, top, textRect);
            if (!refound)
                return false;
        }
        if (!FindLeftRightLineVer(horizontal, vertical, left, right, top, bottom))
            return false;
    }
    // These are the corners of the printed frame. For the two invoice types the calls below
    // replace them with the corners of the page, and other types keep the frame.
    GetCorners(left, right, top, bottom, corners);
    if (m_nType == kTypeVAT)
        return Get4CornersVat(corners) != -5;
    if (m_nType == kTypeVehicleSale)
        return Get4CornersJDC(corners) != -5;
    return true;
}

// Makes horizontal lines start at the left and vertical ones at the top. The length is computed
// again for each line, swapped or not.
void CloudVAT::ReSetLines(std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical)
{
    for (LIINE_INFO& l : horizontal) {
        if (l.ptStart.x > l.ptEnd.x)
            std::swap(l.ptStart, l.ptEnd);
        l.nLength = qzgetDistance(l.ptStart, l.ptEnd);
    }
    for (LIINE_INFO& l : vertical) {
        if (l.ptStart.y > l.ptEnd.y)
            std::swap(l.ptStart, l.ptEnd);
        l.nLength = qzgetDistance(l.ptStart, l.ptEnd);
    }
}

void CloudVAT::GetVerTextLine(const std::vector<TextLineInfo>& layoutLines, std::vector<TextLineInfo>& out) const
{
    out.clear();
    for (const TextLineInfo& line : layoutLines) {
        if (line.chars.size() < 3)
            continue;
        const int w = line.rect.right - line.rect.left;
        const int h = line.rect.bottom - line.rect.top;
        // Keeps lines more than twice as long across the layout as along it: in a horizontal
        // layout a rectangle 40 wide needs a height of at least 81.
        if (m_bHorLayout ? w * 2 < h : h * 2 < w)
            out.push_back(line);
    }
}

bool CloudVAT::FindLeftLineHor(std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical, LIINE_INFO& out)
{
    // Vertical lines are measured against the height and the horizontal lines that touch them
    // against the width. The flag true asks for horizontal lines that start here, which makes it a
    // left side.
    return FindSide(vertical, m_nHeight, horizontal, m_nWidth, true, out);
}

bool CloudVAT::FindRightLineHor(std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical, LIINE_INFO& out)
{
    return FindSide(vertical, m_nHeight, horizontal, m_nWidth, false, out);
}

bool CloudVAT::FindTopLineVer(std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical, LIINE_INFO& out)
{
    // The lists and image sides are exchanged against the horizontal layout, so vertical lines
    // that start at the candidate mark it as the top.
    return FindSide(horizontal, m_nWidth, vertical, m_nHeight, true, out);
}

bool CloudVAT::FindBotLineVer(std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical, LIINE_INFO& out)
{
    return FindSide(horizontal, m_nWidth, vertical, m_nHeight, false, out);
}

bool CloudVAT::FindTopBotLineHor(std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical,
                                 LIINE_INFO left, LIINE_INFO right, LIINE_INFO& top, LIINE_INFO& bottom)
{
    return FindPair(horizontal, vertical, left, right, m_nType, true, top, bottom);
}

bool CloudVAT::FindLeftRightLineVer(std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical,
                                    LIINE_INFO& left, LIINE_INFO& right, LIINE_INFO top, LIINE_INFO bottom)
{
    return FindPair(vertical, horizontal, top, bottom, m_nType, false, left, right);
}

bool CloudVAT::ReFindRightLineHor(const TextLines& textLines, std::vector<LIINE_INFO>& /*horizontal*/,
                                  std::vector<LIINE_INFO>& vertical, const LIINE_INFO& known, LIINE_INFO& out,
                                  tagRECT textRect)
{
    // The tolerance is a quarter of the text width: for text from 200 to 2200 the landmark has to
    // lie within 1700 .. 2700.
    return ReFind(textLines, vertical, known, true, textRect.right, (textRect.right - textRect.left) / 4, out);
}

bool CloudVAT::ReFindLeftLineHor(const TextLines& textLines, std::vector<LIINE_INFO>& /*horizontal*/,
                                 std::vector<LIINE_INFO>& vertical, const LIINE_INFO& known, LIINE_INFO& out,
                                 tagRECT textRect)
{
    return ReFind(textLines, vertical, known, true, textRect.left, (textRect.right - textRect.left) / 4, out);
}

bool CloudVAT::ReFindBotLineVer(const TextLines& textLines, std::vector<LIINE_INFO>& horizontal,
                                std::vector<LIINE_INFO>& /*vertical*/, const LIINE_INFO& known, LIINE_INFO& out,
                                tagRECT textRect)
{
    return ReFind(textLines, horizontal, known, false, textRect.bottom, (textRect.bottom - textRect.top) / 4, out);
}

bool CloudVAT::ReFindTopLineVer(const TextLines& textLines, std::vector<LIINE_INFO>& horizontal,
                                std::vector<LIINE_INFO>& /*vertical*/, const LIINE_INFO& known, LIINE_INFO& out,
                                tagRECT textRect)
{
    return ReFind(textLines, horizontal, known, false, textRect.top, (textRect.bottom - textRect.top) / 4, out);
}

void CloudVAT::GetCorners(LIINE_INFO left, LIINE_INFO right, LIINE_INFO top, LIINE_INFO bottom, int corners[4][2]) const
{
    const CCardGeometry geometry(SettingsFor(CardGeometryKind::kCloudVat, m_nWidth, m_nHeight));
    // The order is top-left, top-right, bottom-left, bottom-right. Both the reordering in
    // Get4Corners and kOrder in SelectProcess depend on it.
    const tagPOINT p[4] = {geometry.GetCrossPoint(left.ptStart, left.ptEnd, top.ptStart, top.ptEnd),
                           geometry.GetCrossPoint(right.ptStart, right.ptEnd, top.ptStart, top.ptEnd),
                           geometry.GetCrossPoint(left.ptStart, left.ptEnd, bottom.ptStart, bottom.ptEnd),
                           geometry.GetCrossPoint(right.ptStart, right.ptEnd, bottom.ptStart, bottom.ptEnd)};
    for (int i = 0; i < 4; ++i) {
        corners[i][0] = p[i].x;
        corners[i][1] = p[i].y;
    }
}

int CloudVAT::Get4CornersVat(int corners[4][2])
{
    return Get4Corners(kVatReference, corners);
}

int CloudVAT::Get4CornersJDC(int corners[4][2])
{
    return Get4Corners(kVehicleSaleReference, corners);
}

// The homography from the type's reference frame to the found frame carries the page's corners into the image;
// each is clamped on its outer sides only.
int CloudVAT::Get4Corners(const Reference* table, int corners[4][2])
{
    const Reference& ref = table[m_nDirect >= 0 && m_nDirect <= 3 ? m_nDirect : 0];
    // Found corners TL, TR, BL, BR as TL, TR, BR, BL.
    const double dst[4][2] = {{double(corners[0][0]), double(corners[0][1])},
                              {double(corners[1][0]), double(corners[1][1])},
                              {double(corners[3][0]), double(corners[3][1])},
                              {double(corners[2][0]), double(corners[2][1])}};
    double m[3][3];
    if (const int solved = qzgetPerspectiveTransformEx(ref.frame, dst, m))
        return solved;
    const double pw = ref.pageWidth, ph = ref.pageHeight;
    const double page[4][2] = {{0, 0}, {pw, 0}, {pw, ph}, {0, ph}};
    int mapped[4][2];
    for (int i = 0; i < 4; ++i) {
        double u = 0, v = 0;
        // The results go to mapped first, so corners still holds the found frame if one of the
        // points cannot be mapped.
        if (!transformPoint(page[i][0], page[i][1], u, v, m))
            return -5;
        mapped[i][0] = static_cast<int>(u);
        mapped[i][1] = static_cast<int>(v);
    }
    const int maxX = m_nWidth - 1, maxY = m_nHeight - 1;
    // A page may reach past the photo: in an image 2000 wide, a right corner mapped to x = 2080 is
    // moved to 1999.
    mapped[0][0] = std::max(mapped[0][0], 0), mapped[0][1] = std::max(mapped[0][1], 0);
    mapped[1][0] = std::min(mapped[1][0], maxX), mapped[1][1] = std::max(mapped[1][1], 0);
    mapped[2][0] = std::min(mapped[2][0], maxX), mapped[2][1] = std::min(mapped[2][1], maxY);
    mapped[3][0] = std::max(mapped[3][0], 0), mapped[3][1] = std::min(mapped[3][1], maxY);
    static constexpr int kBack[4] = {0, 1, 3, 2}; // TL, TR, BL, BR from TL, TR, BR, BL
    for (int i = 0; i < 4; ++i) {
        corners[i][0] = mapped[kBack[i]][0];
        corners[i][1] = mapped[kBack[i]][1];
    }
    return 0;
}

bool CloudVAT::transformPoint(double x, double y, double& u, double& v, const double m[3][3])
{
    const double w = m[2][0] * x + m[2][1] * y + m[2][2];
    // A divisor this close to zero means that the point maps to infinity. u and v are then left as
    // they were.
    if (std::fabs(w) < 1e-12)
        return false;
    u = (m[0][0] * x + m[0][1] * y + m[0][2]) / w;
    v = (m[1][0] * x + m[1][1] * y + m[1][2]) / w;
    return true;
}

bool CloudVAT::sort_x(const LIINE_INFO& a, const LIINE_INFO& b)
{
    // The sum of both ends is twice the middle, so lines compare by their middle without losing
    // half a pixel to integer division.
    return a.ptStart.x + a.ptEnd.x < b.ptStart.x + b.ptEnd.x;
}

bool CloudVAT::sort_y(const LIINE_INFO& a, const LIINE_INFO& b)
{
    return a.ptStart.y + a.ptEnd.y < b.ptStart.y + b.ptEnd.y;
}
