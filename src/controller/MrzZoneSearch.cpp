// The wider zone search: a grey work image at a scale where zone characters are a dozen pixels or more high, a
// local (Sauvola) threshold, the page's tilt from the alignment of its character boxes, chains of characters built
// box by box along the levelled lines, and the zone taken as the run of equal, aligned lines whose character count
// is the one wanted.
#include "controller/MrzZoneSearch.h"

#include "image/ConnectAnalyzer.h"
#include "templates/units/GeometryUnits.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace mrzzone {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Work images are brought to a longer side of kWorkSide pixels or more (enlarged by a whole factor), or reduced by
// a whole factor to kLargestWorkSide pixels or fewer.
constexpr int kWorkSide = 700;
constexpr int kLargestWorkSide = 1500;
// Boxes lower than this (in work pixels) are specks, not characters.
constexpr int kMinCharHeight = 5;
// Tilts under a degree are left to the zone templates, which level the zone themselves.
constexpr double kLevelEnough = kPi / 180.0;
constexpr double kMaxTilt = 20.0 * kPi / 180.0;
constexpr double kTiltStep = 0.5 * kPi / 180.0;
// Binarisation methods (GrayToBinary).
constexpr int kBlockBinary = 6;
constexpr int kSauvola = 8;

void Grow(tagRECT& into, const tagRECT& b)
{
    into.left = std::min(into.left, b.left);
    into.top = std::min(into.top, b.top);
    into.right = std::max(into.right, b.right);
    into.bottom = std::max(into.bottom, b.bottom);
}

// The value at fraction q (0 .. 1) of the sorted values; 0 for none.
int Quantile(std::vector<int> v, double q)
{
    if (v.empty())
        return 0;
    const size_t k = std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
    return v[k];
}

// A grey copy of the source at a working scale; scale is the source pixels per work pixel.
bool WorkImage(CRawImage& source, CRawImage& grey, double& scale)
{
    if (source.IsEmpty() || source.m_nWidth <= 0 || source.m_nHeight <= 0)
        return false;
    const int longer = std::max(source.m_nWidth, source.m_nHeight);
    const int reduce = (longer + kLargestWorkSide - 1) / kLargestWorkSide;
    scale = 1.0;
    if (reduce >= 2) {
        source.ReduceImage(&grey, reduce);
        scale = reduce;
    } else {
        grey = source;
    }
    if (grey.m_nBitCount == 24)
        grey.TrueColorToGray(nullptr, 0);
    else if (grey.m_nBitCount == 1)
        grey.BinToGray(nullptr);
    if (grey.m_nBitCount != 8 || grey.IsEmpty())
        return false;
    if (longer < kWorkSide) {
        const int enlarge = std::min(4, (kWorkSide + longer - 1) / longer);
        if (CReSizeImage::ResizeImage(grey, static_cast<float>(enlarge)) == 0)
            scale = 1.0 / enlarge;
    }
    return true;
}

// The boxes of the components of a 1-bit image that may be characters or runs of touching fillers (a run of
// twenty fillers printed close is one long low component).
std::vector<tagRECT> Boxes(CRawImage& binary)
{
    std::vector<tagRECT> boxes;
    CConnectAnalyzer analyzer(&binary);
    if (analyzer.Analyse(nullptr) == 0)
        return boxes;
    const int tallest = std::max(binary.m_nHeight / 5, kMinCharHeight);
    for (int i = 0; i < analyzer.GetBlockCount(); ++i) {
        const CBlockConnect& b = analyzer.GetBlock(i);
        const tagRECT r{b.left, b.top, b.right, b.bottom};
        const int h = Height(r);
        if (h >= 2 && h <= tallest && Width(r) <= 40 * h)
            boxes.push_back(r);
    }
    return boxes;
}

// A chain being built: its boxes and the height of its characters (the tallest of its last boxes, so that the
// shorter fillers do not lower it).
struct Chain
{
    std::vector<tagRECT> boxes;
    int charHeight = 0;

    double Centre() const
    {
        const size_t n = std::min<size_t>(boxes.size(), 3);
        double sum = 0.0;
        for (size_t i = boxes.size() - n; i < boxes.size(); ++i)
            sum += (boxes[i].top + boxes[i].bottom) / 2.0;
        return sum / static_cast<double>(n);
    }

    void Add(const tagRECT& b)
    {
        boxes.push_back(b);
        charHeight = 0;
        for (size_t i = boxes.size() - std::min<size_t>(boxes.size(), 6); i < boxes.size(); ++i)
            charHeight = std::max(charHeight, Height(boxes[i]));
    }
};

// A zone line candidate: a chain's box, its character height, its estimated character count and the characters
// its boxes hold (a run of touching fillers holds several).
struct Line
{
    tagRECT box;
    int charHeight;
    double characters;
    size_t count;
};

// The chain's boxes off its line (a page edge or a picture's fragment met at one end, taller than the characters
// or beside their centre line) are left out of the line's box and counts.
Line Measure(const std::vector<tagRECT>& chain)
{
    std::vector<int> heights, centres;
    for (const tagRECT& b : chain) {
        heights.push_back(Height(b));
        centres.push_back(b.top + b.bottom);
    }
    const int charHeight = std::max(Quantile(heights, 0.75), 1);
    const int centre2 = Quantile(centres, 0.5);
    std::vector<tagRECT> core;
    for (const tagRECT& b : chain)
        if (10 * Height(b) <= 13 * charHeight && std::abs(b.top + b.bottom - centre2) * 10 <= 7 * charHeight)
            core.push_back(b);
    // A box set apart from the line's ends by more than the letters' spacing (a card's edge, a mark beside the
    // zone) is not one of its characters.
    if (core.size() >= 5) {
        std::vector<int> gaps;
        for (size_t i = 1; i < core.size(); ++i)
            gaps.push_back(core[i].left - core[i - 1].right);
        const int apart = std::max(2 * Quantile(gaps, 0.5), 6 * charHeight / 10);
        size_t first = 0, last = core.size();
        while (last - first > 2 && core[last - 1].left - core[last - 2].right > apart)
            --last;
        while (last - first > 2 && core[first + 1].left - core[first].right > apart)
            ++first;
        core = std::vector<tagRECT>(core.begin() + static_cast<std::ptrdiff_t>(first),
                                    core.begin() + static_cast<std::ptrdiff_t>(last));
    }
    Line line{core.empty() ? chain.front() : core.front(), charHeight, 0.0, 0};
    for (const tagRECT& b : core) {
        Grow(line.box, b);
        line.count += static_cast<size_t>(std::max(1, 5 * Width(b) / (4 * line.charHeight)));
    }
    // The pitch from neighbours that are single characters; touching fillers count as one box.
    std::vector<int> steps;
    for (size_t i = 1; i < core.size(); ++i)
        if (Width(core[i]) <= line.charHeight && Width(core[i - 1]) <= line.charHeight)
            steps.push_back((core[i].left + core[i].right - core[i - 1].left - core[i - 1].right) / 2);
    const double pitch = steps.size() >= 5 ? Quantile(steps, 0.5)
                         : core.empty()    ? 0.0
                                           : static_cast<double>(Width(line.box)) / static_cast<double>(core.size());
    line.characters = pitch > 0.0 ? static_cast<double>(Width(line.box)) / pitch : 0.0;
    return line;
}

// Lines of one zone: equal in width and character height, left-aligned, one below the other at a zone's spacing.
bool SameZone(const Line& a, const Line& b)
{
    const int h = std::max(a.charHeight, b.charHeight);
    const int w = std::max(Width(a.box), Width(b.box));
    const double dy = (b.box.top + b.box.bottom - a.box.top - a.box.bottom) / 2.0;
    return std::abs(Width(a.box) - Width(b.box)) * 5 <= w && std::abs(a.box.left - b.box.left) * 2 <= 3 * h &&
           dy >= 1.2 * h && dy <= 3.2 * h && 10 * std::min(a.charHeight, b.charHeight) >= 7 * h;
}

// The zone of the wanted lines among the chains of a levelled binary work image, as (box, character height).
std::optional<std::pair<tagRECT, int>> ZoneOfChains(const std::vector<std::vector<tagRECT>>& chains,
                                                    const Wanted& wanted)
{
    const double n = wanted.characters;
    std::vector<Line> lines;
    for (const std::vector<tagRECT>& chain : chains) {
        if (chain.size() < 5)
            continue;
        const Line line = Measure(chain);
        if (static_cast<int>(line.count) * 2 >= wanted.characters && line.characters >= n - 4.0 &&
            line.characters <= n + 3.0)
            lines.push_back(line);
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line& a, const Line& b) { return a.box.top + a.box.bottom < b.box.top + b.box.bottom; });
    std::optional<std::pair<tagRECT, int>> best;
    size_t bestCount = 0;
    for (size_t i = 0; i + wanted.lines <= lines.size(); ++i) {
        bool zone = true;
        size_t count = lines[i].count;
        tagRECT box = lines[i].box;
        int h = lines[i].charHeight;
        for (size_t k = i + 1; k < i + wanted.lines && zone; ++k) {
            zone = SameZone(lines[k - 1], lines[k]);
            count += lines[k].count;
            Grow(box, lines[k].box);
            h = std::max(h, lines[k].charHeight);
        }
        // On equal counts the lower zone is taken: a zone is printed at the foot of its page.
        if (zone && count >= bestCount) {
            bestCount = count;
            best = std::make_pair(box, h);
        }
    }
    return best;
}

// The grey image binarised by the local (Sauvola) threshold; false when that fails.
bool Binarised(CRawImage& grey, CRawImage& binary, int method)
{
    return grey.GrayToBinary(&binary, method) != 0 && binary.m_nBitCount == 1 && !binary.IsEmpty();
}

// The zone among the chains of a binary work image of width x height, which is the grey work image given the
// quarter turn, turned by angle and binarised.
std::optional<Zone> ZoneIn(const std::vector<std::vector<tagRECT>>& chains, int width, int height, int quarterTurn,
                           double angle, double scale, const Wanted& wanted)
{
    const auto found = ZoneOfChains(chains, wanted);
    if (!found)
        return std::nullopt;
    const auto [box, h] = *found;
    const int least = static_cast<int>(std::ceil(5.0 / scale));
    // The margin the zone templates read best: three tenths of a character, and 5 source pixels at least.
    const int margin = std::max(3 * h / 10, least);
    const tagRECT crop{box.left - margin, box.top - margin, box.right + margin, box.bottom + margin};
    // Work pixels to source pixels, about the image's origin, or about its centre when it was turned.
    const bool turned = quarterTurn != 0 || angle != 0.0;
    const double cx = turned ? width / 2.0 : 0.0;
    const double cy = turned ? height / 2.0 : 0.0;
    const auto toSource = [&](const tagRECT& r) {
        return tagRECT{static_cast<int>(std::lround((r.left - cx) * scale)),
                       static_cast<int>(std::lround((r.top - cy) * scale)),
                       static_cast<int>(std::lround((r.right - cx) * scale)),
                       static_cast<int>(std::lround((r.bottom - cy) * scale))};
    };
    Zone zone;
    zone.level.quarterTurn = quarterTurn;
    zone.level.angle = angle;
    // Characters lower than this in source pixels are read from an enlarged crop.
    constexpr double kReadHeight = 16.0;
    const double sourceHeight = h * scale;
    if (sourceHeight > 0.0 && sourceHeight < kReadHeight)
        zone.level.enlarge = std::min(3, static_cast<int>(std::ceil(kReadHeight / sourceHeight)));
    zone.box = toSource(box);
    zone.crop = toSource(crop);
    zone.lines = wanted.lines;
    return zone;
}

} // namespace

std::vector<std::vector<tagRECT>> TextChains(CRawImage& binary)
{
    std::vector<tagRECT> boxes = Boxes(binary);
    std::stable_sort(boxes.begin(), boxes.end(), [](const tagRECT& a, const tagRECT& b) { return a.left < b.left; });
    std::vector<Chain> done, open;
    for (const tagRECT& b : boxes) {
        const int h = Height(b);
        const double cy = (b.top + b.bottom) / 2.0;
        // Chains that no later box can reach are closed.
        for (size_t i = 0; i < open.size();) {
            if (open[i].boxes.back().right + 2 * open[i].charHeight < b.left) {
                done.push_back(std::move(open[i]));
                open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
        Chain* best = nullptr;
        int bestGap = 0;
        for (Chain& c : open) {
            const int ch = c.charHeight;
            // Much lower than the chain's characters (a speck) or much higher: passed over.
            if (std::fabs(cy - c.Centre()) > 0.4 * ch || 10 * h > 16 * ch || 20 * h < 7 * ch)
                continue;
            const int gap = b.left - c.boxes.back().right;
            if (gap <= 2 * ch && (best == nullptr || gap < bestGap)) {
                best = &c;
                bestGap = gap;
            }
        }
        if (best != nullptr)
            best->Add(b);
        else if (h >= kMinCharHeight) {
            open.emplace_back();
            open.back().Add(b);
        }
    }
    for (Chain& c : open)
        done.push_back(std::move(c));
    std::vector<std::vector<tagRECT>> chains;
    for (Chain& c : done)
        if (c.boxes.size() >= 2)
            chains.push_back(std::move(c.boxes));
    return chains;
}

double ChainAngle(const std::vector<tagRECT>& boxes)
{
    std::vector<int> heights;
    std::vector<std::pair<double, double>> centres;
    for (const tagRECT& b : boxes)
        if (Height(b) >= kMinCharHeight && Width(b) <= 2 * Height(b)) {
            heights.push_back(Height(b));
            centres.emplace_back((b.left + b.right) / 2.0, (b.top + b.bottom) / 2.0);
        }
    if (centres.size() < 10)
        return 0.0;
    const double bin = std::max(2.0, Quantile(heights, 0.5) / 2.0);
    double bestAngle = 0.0;
    double bestScore = -1.0;
    std::vector<double> keys(centres.size());
    std::vector<int64_t> counts;
    // From level outwards, so that a tie keeps the smaller tilt.
    const int steps = static_cast<int>(std::lround(kMaxTilt / kTiltStep));
    for (int k = 0; k <= 2 * steps; ++k) {
        const int i = (k + 1) / 2 * (k % 2 == 1 ? 1 : -1);
        const double angle = i * kTiltStep;
        // Text rising to the right by angle keeps y + x tan(angle) along each of its lines.
        const double t = std::tan(angle);
        double low = 0.0, high = 0.0;
        for (size_t j = 0; j < centres.size(); ++j) {
            keys[j] = centres[j].second + centres[j].first * t;
            low = j == 0 ? keys[j] : std::min(low, keys[j]);
            high = j == 0 ? keys[j] : std::max(high, keys[j]);
        }
        counts.assign(static_cast<size_t>((high - low) / bin) + 2, 0);
        for (double key : keys)
            ++counts[static_cast<size_t>((key - low) / bin)];
        double score = 0.0;
        for (int64_t c : counts)
            score += static_cast<double>(c * c);
        if (score > bestScore) {
            bestScore = score;
            bestAngle = angle;
        }
    }
    return bestAngle;
}

std::optional<Zone> FindZone(CRawImage& source, const Wanted& wanted)
{
    ZoneSearch search;
    return search.Find(source, wanted);
}

namespace {

// The local threshold first, then the block binariser (which keeps blurred characters whole where the other
// breaks them into dots), that one for the upright page only.
constexpr int kMethods[2] = {kSauvola, kBlockBinary};

void MakeChains(CRawImage& binary, ZoneSearch::Chains& out)
{
    out.chains = TextChains(binary);
    out.width = binary.m_nWidth;
    out.height = binary.m_nHeight;
    out.made = true;
}

} // namespace

bool ZoneSearch::Same(const CRawImage& grey, double scale) const
{
    const CRawImage& kept = m_upright;
    if (!m_kept || scale != m_scale || grey.m_nWidth != kept.m_nWidth || grey.m_nHeight != kept.m_nHeight ||
        grey.m_nBitCount != kept.m_nBitCount || grey.m_nResolutionX != kept.m_nResolutionX ||
        grey.m_nResolutionY != kept.m_nResolutionY || grey.m_nLightType != kept.m_nLightType)
        return false;
    for (int y = 0; y < grey.m_nHeight; ++y)
        if (std::memcmp(grey.Row(y), kept.Row(y), static_cast<size_t>(grey.m_nWidth)) != 0)
            return false;
    return true;
}

// The orientation's tilt, from the alignment of the boxes of the binary image given the quarter turn; the image
// levelled by it (when a degree or more) is binarised again and its chains made.
void ZoneSearch::Prepare(Binarisation& b, int method, int quarterTurn)
{
    Step& step = b.steps[quarterTurn];
    step.made = true;
    // The page on its side: the binary image is turned as it is (a quarter turn moves pixels without mixing them).
    CRawImage turned;
    if (quarterTurn != 0 && (m_upright.Rotate(&turned, quarterTurn, 0.0) == 0 || turned.IsEmpty() ||
                             b.binary.Rotate(&step.binary, quarterTurn, 0.0) == 0 || step.binary.IsEmpty()))
        return;
    step.usable = true;
    CRawImage& grey = quarterTurn != 0 ? turned : m_upright;
    CRawImage& binary = quarterTurn != 0 ? step.binary : b.binary;
    step.angle = ChainAngle(Boxes(binary));
    CRawImage levelled, levelledBinary;
    step.levelled = std::fabs(step.angle) >= kLevelEnough && grey.RotateEx(&levelled, 0, step.angle, 1, 0, 1) != 0 &&
                    Binarised(levelled, levelledBinary, method);
    if (step.levelled)
        MakeChains(levelledBinary, step.levelledChains);
}

// The page upright or lying on its side: the tilt is measured on the work image given the quarter turn, the zone
// looked for at that tilt and, failing that, level.
std::optional<Zone> ZoneSearch::Find(CRawImage& source, const Wanted& wanted)
{
    CRawImage upright;
    double scale = 1.0;
    if (!WorkImage(source, upright, scale))
        return std::nullopt;
    if (!Same(upright, scale)) {
        Clear();
        m_upright = std::move(upright);
        m_scale = scale;
        m_kept = true;
    }
    for (int m = 0; m < 2; ++m) {
        Binarisation& b = m_binarisations[m];
        if (!b.made) {
            b.made = true;
            b.usable = Binarised(m_upright, b.binary, kMethods[m]);
        }
        if (!b.usable)
            continue;
        for (int quarterTurn : {0, 1}) {
            if (quarterTurn != 0 && kMethods[m] != kSauvola)
                continue;
            Step& step = b.steps[quarterTurn];
            if (!step.made)
                Prepare(b, kMethods[m], quarterTurn);
            if (!step.usable)
                continue;
            std::optional<Zone> zone;
            if (step.levelled)
                zone = ZoneIn(step.levelledChains.chains, step.levelledChains.width, step.levelledChains.height,
                              quarterTurn, step.angle, m_scale, wanted);
            if (!zone) {
                if (!step.chains.made)
                    MakeChains(quarterTurn != 0 ? step.binary : b.binary, step.chains);
                zone = ZoneIn(step.chains.chains, step.chains.width, step.chains.height, quarterTurn, 0.0, m_scale,
                              wanted);
            }
            if (zone)
                return zone;
        }
    }
    return std::nullopt;
}

void Level(CRawImage& image, const Levelling& level)
{
    if (level.quarterTurn != 0)
        image.Rotate(nullptr, static_cast<unsigned long>(level.quarterTurn), 0.0);
    if (level.angle != 0.0)
        image.RotateEx(nullptr, 0, level.angle, 1, 0, 1);
}

tagRECT PlaceIn(const Levelling& level, const tagRECT& r, int width, int height)
{
    tagRECT placed = r;
    if (level.Turns()) {
        placed.left += width / 2;
        placed.right += width / 2;
        placed.top += height / 2;
        placed.bottom += height / 2;
    }
    placed.left = std::clamp(placed.left, 0, std::max(width - 1, 0));
    placed.right = std::clamp(placed.right, 0, std::max(width - 1, 0));
    placed.top = std::clamp(placed.top, 0, std::max(height - 1, 0));
    placed.bottom = std::clamp(placed.bottom, 0, std::max(height - 1, 0));
    return placed;
}

} // namespace mrzzone
