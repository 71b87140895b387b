// The identity card's back located by its printed texts: the seven-character title across the top and the two
// four-character labels in its lower part, recognised character by character or judged by line shape alone.
// Both searches also set the highest place the card's bottom edge may take (m_nBackLimitY).
#include "multidoc/CloudGeneral.h"

#include "ipservice/IPRecog.h"

#include <algorithm>
#include <cstdlib>

using libIPLayout::TextLineInfo;

namespace {

// The title, then the upper and the lower label, in reading order.
constexpr uint16_t kKeyCodes[15] = {0x4E2D, 0x534E, 0x4EBA, 0x6C11, 0x5171, 0x548C, 0x56FD, 0x7B7E,
                                    0x53D1, 0x673A, 0x5173, 0x6709, 0x6548, 0x671F, 0x9650};
// Entries 0 to 6 are the title, 7 to 10 the upper label and 11 to 14 the lower one; the ranges
// given to CollectPart depend on this order.
constexpr int kTitleExcluded = 3; // too common a shape to anchor anything

// The first and the last counting key of one printed text, by their place in it.
struct KeyPart
{
    // The other fields mean something only while this is above zero. A single key fills both first
    // and last.
    int count = 0;
    // Places count from 0 within the text, missing characters included, so the distance to the
    // text's true ends can be worked out from them.
    int firstIndex = 0, lastIndex = 0;
    tagRECT first{}, last{};

    bool Found() const { return count > 0; }
    int Top() const { return std::min(first.top, last.top); }
    int Bottom() const { return std::max(first.bottom, last.bottom); }
};

// A recognised key anchors only when its box has a character's shape.
bool PlausibleBox(const tagRECT& r)
{
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    if (w <= 0 || h <= 0) {
        return false;
    }
    // Height may reach 1.5 times the width, but width only 1.2 times the height: a box 20 wide and
    // 30 high passes, one 30 wide and 20 high does not.
    return static_cast<double>(h) / w <= 1.5 && static_cast<double>(w) / h <= static_cast<double>(1.2f);
}

KeyPart CollectPart(const CCloudGeneral::KeyList& keys, int from, int to)
{
    KeyPart part;
    for (int k = from; k <= to; ++k) {
        if (k == kTitleExcluded || keys[static_cast<size_t>(k)].second == 0) {
            continue;
        }
        const OCR_RESULT& r = keys[static_cast<size_t>(k)].first;
        const tagRECT box{r.left, r.top, r.right, r.bottom};
        if (!PlausibleBox(box)) {
            continue;
        }
        if (part.count == 0) {
            part.firstIndex = k - from;
            part.first = box;
        }
        part.lastIndex = k - from;
        part.last = box;
        ++part.count;
    }
    // Only the outermost two keys are compared. With a single key they are the same box, so the
    // test cannot reject it.
    if (part.count > 0 && part.last.left < part.first.left) {
        part.count = 0; // read out of order: not this text
    }
    return part;
}

} // namespace

// Resets the list to one unseen entry per code, in table order. The second member turns 1 once a
// box has been read as that code.
void CCloudGeneral::SetMap(KeyList& keys)
{
    keys.clear();
    for (uint16_t code : kKeyCodes) {
        OCR_RESULT r{};
        r.wCode[0] = code;
        keys.emplace_back(r, 0);
    }
}

// Reads each box, keeps the best reading per key, then works outward from the keys found to the
// card's edges. K is written only when 1 is returned.
int CCloudGeneral::GetBackRect8Recog(std::vector<TextLineInfo>& lines, CRawImage& grey, tagRECT& K)
{
    if (lines.empty()) {
        return 0;
    }
    m_nBackLimitY = 0;
    CIPRecog recog;
    recog.RecogKernerInit(QUELBY_CHAR_ENGINE, 18, 257, 1);
    KeyList keys;
    SetMap(keys);
    for (const TextLineInfo& line : lines) {
        if (line.chars.size() < 2) {
            continue;
        }
        for (const tagRECT& box : line.chars) {
            OCR_RESULT r{};
            if (recog.RecogChar(&grey, r, box) != 0) {
                continue;
            }
            for (auto& key : keys) {
                if (key.first.wCode[0] != r.wCode[0]) {
                    continue;
                }
                // The smallest distance wins, and on a tie the later box. Replacing the whole
                // record is harmless to later lookups because its code equals the key's.
                if (key.second == 0 || r.wDistance[0] <= key.first.wDistance[0]) {
                    key.first = r;
                    key.second = 1;
                }
                break;
            }
        }
    }
    const KeyPart title = CollectPart(keys, 0, 6);
    const KeyPart upper = CollectPart(keys, 7, 10);
    const KeyPart lower = CollectPart(keys, 11, 14);
    if (!title.Found() && !upper.Found() && !lower.Found()) {
        return 0;
    }
    const int W = m_nWorkWidth;
    const int H = m_nWorkHeight;
    if (upper.Found() && lower.Found()) {
        const int a = (Width(upper.first) + Width(upper.last) + Width(lower.first) + Width(lower.last)) / 4;
        // Pitch between label characters, 1.1 character widths. With a = 20 the pitch is 22, so an
        // upper label whose first key has place 1 and left edge 122 starts at 100; a last key of
        // place 2 ending at 164 puts its end at 186.
        const double p = a * 1.1;
        const int startU = static_cast<int>(upper.first.left - p * upper.firstIndex);
        const int endU = static_cast<int>(upper.last.right + p * (3 - upper.lastIndex));
        const int startL = static_cast<int>(lower.first.left - p * lower.firstIndex);
        const int endL = static_cast<int>(lower.last.right + p * (3 - lower.lastIndex));
        // Both labels must give the same left and right ends to within one character width, with
        // the lower wholly under the upper. Otherwise the title has to decide.
        if (std::abs(startU - startL) < a && std::abs(endU - endL) < a && lower.Top() > upper.Bottom()) {
            const int L = ((endU - startU) + (endL - startL)) / 2;
            const int h = ((upper.Bottom() - upper.Top()) + (lower.Bottom() - lower.Top())) / 2;
            K.left = std::max(0, startU - 2 * L);
            K.right = std::min(W - 1, endU + 5 * L);
            K.top = std::max(0, static_cast<int>(upper.Top() - 3.5 * L));
            K.bottom = std::min(H - 1, static_cast<int>(lower.Bottom() + 2.5 * h));
            // Taken from the bottom after clamping to the image, so the limit stays one mean label
            // height above K.bottom.
            m_nBackLimitY = K.bottom - h;
            return 1;
        }
    }
    // One label alone, or two that disagree, cannot place the card without the title.
    if (!title.Found()) {
        return 0;
    }
    const int a = (Width(title.first) + Width(title.last)) / 2;
    // The title is set wider than the labels, at about 1.4 character widths: with a = 30 the pitch
    // is 42, and a first key of place 2 with left edge 300 gives x0 = 216.
    const int p = a + static_cast<int>(a * 0.4);
    const int x0 = title.first.left - p * title.firstIndex;
    const int x1 = title.last.right + p * (6 - title.lastIndex);
    const int top = title.Top();
    const int bottom = title.Bottom();
    const int h = bottom - top;
    K.left = std::max(0, static_cast<int>(x0 - (x1 - x0) * 0.66));
    K.right = std::min(W - 1, static_cast<int>(x1 + (x1 - x0) * 0.3));
    K.top = std::max(0, top - h);
    K.bottom = std::min(H - 1, static_cast<int>(bottom + 7.7 * h));
    // A label fixes the bottom better than the title's height does, so it replaces the estimate
    // above. The lower label is preferred, being nearer the edge.
    if (lower.Found()) {
        K.bottom = std::min(H - 1, lower.Bottom() + 20);
        m_nBackLimitY = K.bottom;
    } else if (upper.Found()) {
        // Three label heights below the upper label: one spanning 200 to 220 gives a bottom of
        // 280, before clamping.
        const int b = upper.Bottom();
        K.bottom = std::min(H - 1, b + 3 * (b - upper.Top()));
        m_nBackLimitY = K.bottom;
    } else {
        m_nBackLimitY = static_cast<int>(K.bottom - 1.5 * h);
    }
    return 1;
}

// The same anchoring from line shapes alone: two stacked four-character label lines, or else the title line with
// a row of characters above it.
int CCloudGeneral::GetBackRect(std::vector<TextLineInfo>& lines, tagRECT& K)
{
    m_nBackLimitY = 0;
    if (lines.empty()) {
        return 0;
    }
    const int W = m_nWorkWidth;
    const int H = m_nWorkHeight;
    // Label lines hold 3 or 4 boxes (kept with their counts), title candidates 5 or 6.
    std::vector<std::pair<tagRECT, size_t>> labelLines;
    std::vector<tagRECT> titles;
    for (const TextLineInfo& line : lines) {
        const size_t n = line.chars.size();
        if (n == 3 || n == 4) {
            labelLines.emplace_back(line.rect, n);
        } else if (n == 5 || n == 6) {
            titles.push_back(line.rect);
        }
    }
    // Ordering by left edge lets the inner loop stop at the first line more than 9 pixels to the
    // right, since all later ones are at least as far.
    std::stable_sort(labelLines.begin(), labelLines.end(),
                     [](const auto& x, const auto& y) { return x.first.left < y.first.left; });
    // A zero target height gives ratio 0, which fails the shape test below and leaves only the
    // title method.
    const float dstRatio = m_nDstHeight != 0 ? static_cast<float>(m_nDstWidth) / static_cast<float>(m_nDstHeight) : 0;
    bool tried = false;
    for (size_t i = 0; i < labelLines.size() && !tried; ++i) {
        for (size_t j = i + 1; j < labelLines.size(); ++j) {
            const tagRECT& a = labelLines[i].first;
            const tagRECT& b = labelLines[j].first;
            if (b.left > a.left + 9) {
                break;
            }
            if (labelLines[i].second != 4 || labelLines[j].second != 4) {
                continue;
            }
            const int ha = Height(a), hb = Height(b), wa = Width(a), wb = Width(b);
            const int dTop = std::abs(b.top - a.top);
            const int dCy = std::abs((b.top + b.bottom) / 2 - (a.top + a.bottom) / 2);
            const float meanW = static_cast<float>(wa + wb) / 2.0f;
            // Vertical step between the labels relative to their mean width. Widths of 110 and
            // tops 70 apart give 0.636, inside the accepted band.
            const float q = meanW > 0 ? static_cast<float>(dTop) / meanW : 0.0f;
            if (std::abs(ha - hb) >= 10 || std::abs(wa - wb) >= 10 || dTop >= std::min(wa, wb) ||
                dCy <= 2 * std::min(ha, hb) || !(q > 0.55f && q < 0.7f)) {
                continue;
            }
            const tagRECT& u = a.top <= b.top ? a : b;
            const tagRECT& v = a.top <= b.top ? b : a;
            const int L = (Width(u) + Width(v)) / 2;
            const int d = v.top - u.top;
            // The card is scaled from label width across and label step down. With L = 110, d = 70
            // and the upper label at (500, 500), K spans 290 to 1150 by 110 to 650, a ratio of
            // about 1.59, if the image does not clamp it.
            K.left = std::max(0, static_cast<int>(u.left - L * 21 / 11.0));
            K.right = std::min(W - 1, static_cast<int>(u.left + L * 65 / 11.0));
            K.top = std::max(0, static_cast<int>(u.top - d * 39 / 7.0));
            K.bottom = std::min(H - 1, static_cast<int>(u.top + d * 15 / 7.0));
            const int kw = K.right - K.left;
            const int kh = K.bottom - K.top;
            const bool sized = kh > 50 || kw > 50;
            const bool shaped =
                kh > 0 && dstRatio > 0 && std::abs(static_cast<float>(kw) / static_cast<float>(kh) - dstRatio) < 0.15f;
            if (sized && shaped) {
                // One height of the lower label beneath its own bottom edge.
                m_nBackLimitY = std::min(H - 1, 2 * v.bottom - v.top);
                return 1;
            }
            tried = true; // the first matching pair decides; the title method follows
            break;
        }
    }
    if (!titles.empty()) {
        size_t best = 0;
        for (size_t k = 1; k < titles.size(); ++k) {
            // The largest candidate by area is taken as the title; on equal areas the earlier line
            // stays.
            const long long area = static_cast<long long>(Width(titles[k])) * Height(titles[k]);
            if (area > static_cast<long long>(Width(titles[best])) * Height(titles[best])) {
                best = k;
            }
        }
        const tagRECT t = titles[best];
        const int h = Height(t);
        const int w = Width(t);
        const int above = std::max(1, static_cast<int>(t.top - 1.5 * h));
        int count = 0;
        for (const TextLineInfo& line : lines) {
            for (const tagRECT& c : line.chars) {
                // Counts boxes lying strictly within the title's width and wholly inside the band
                // 1.5 title heights above it.
                count += c.left > t.left && c.right < t.right && c.top > above && c.bottom < t.top;
            }
        }
        const float shape = h > 0 ? static_cast<float>(w) / static_cast<float>(h) : 0.0f;
        if (count > 4 && shape > 5.0f && shape < 8.0f) {
            // All four edges scale with the title's width. For w = 260 they lie 130 left and 300
            // right of its left edge, 105 above and 165 below its bottom, again a ratio of about
            // 1.59.
            K.left = std::max(0, t.left - w / 2);
            K.right = std::min(W - 1, static_cast<int>(t.left + w * 60 / 52.0));
            K.top = std::max(0, static_cast<int>(t.bottom - w * 21 / 52.0));
            K.bottom = std::min(H - 1, static_cast<int>(t.bottom + w * 33 / 52.0));
            // Lines starting beyond this point, a little under the card's middle, may set the
            // limit; the lowest bottom among them wins. With none the limit stays 0 though the
            // card counts as found.
            const int below = static_cast<int>((K.top + K.bottom) / 2 + 0.6 * h);
            int limit = 0;
            for (const TextLineInfo& line : lines) {
                const tagRECT& r = line.rect;
                if (r.left > t.left - w / 5 && r.right < t.right && r.top > below && r.bottom < K.bottom) {
                    limit = std::max(limit, r.bottom);
                }
            }
            m_nBackLimitY = limit;
            return 1;
        }
    }
    m_nBackLimitY = 0;
    return 0;
}
