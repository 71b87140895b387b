/*
 * Cleans the recognised characters of a name or licence class, working on the first unit of the
 * field and writing the edited list back through StoreUnitChars. A name goes through three steps
 * in a fixed order: the name check, the joining of split characters, then the removal of boxes
 * that look like background. Each of the last two reads what the step before it stored, so
 * brightness is judged on joined boxes. A class goes through one filter that picks permitted
 * candidates and then permitted tokens.
 */
#include "postprocess/DrivingLicenseProcessor.h"

#include "locate/ImageTool.h"
#include "postprocess/UnitChars.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>

namespace {

// Confidence of the first candidate against the second: 0 unless d0 < d1.
int FirstConf(const OCR_RESULT& c)
{
    if (c.wDistance[1] == 0 || c.wDistance[0] >= c.wDistance[1])
        return 0;
    // Distances 30 and 40 give (1 - 0.75) * 100 = 25. The zero test above also protects this
    // division.
    return static_cast<int>((1.0 - static_cast<double>(c.wDistance[0]) / c.wDistance[1]) * 100.0);
}

CRecogUnit* FirstUnit(std::vector<COutPutResult>& fields, int index)
{
    // The pointer leads into the caller's vector, so edits through it change the field itself, and
    // it must not be used after that vector is resized.
    if (index < 0 || static_cast<size_t>(index) >= fields.size() ||
        fields[static_cast<size_t>(index)].vecRecogUnit.empty())
        return nullptr;
    return &fields[static_cast<size_t>(index)].vecRecogUnit.front();
}

OCR_RESULT Union(const OCR_RESULT& a, const OCR_RESULT& b)
{
    OCR_RESULT u = a;
    u.left = std::min(a.left, b.left);
    u.top = std::min(a.top, b.top);
    u.right = std::max(a.right, b.right);
    u.bottom = std::max(a.bottom, b.bottom);
    return u;
}

} // namespace

void CDrivingLicenseProcessor::ProcessName(CIDCardTemplate& tpl, std::vector<COutPutResult>& fields, int index)
{
    if (FirstUnit(fields, index) == nullptr)
        return;
    m_NameCH.CheckName(fields[static_cast<size_t>(index)], false);
    mergeOversegment(tpl, fields, index);
    postprocessName(tpl, fields, index);
}

void CDrivingLicenseProcessor::ProcessClass(CIDCardTemplate&, std::vector<COutPutResult>& fields, int index)
{
    CRecogUnit* unit = FirstUnit(fields, index);
    if (unit == nullptr)
        return;
    static const wchar_t kAllowed[] = L"ABCDEFMNP123456";
    CUnitChars chars = MakeUnitChars(unit->recogInfo.vecResult);
    CUnitChars allowed;
    for (CUnitChar& c : chars) {
        // The first permitted candidate in rank order moves to slot 0, while the distances stay
        // where they were: 8, B, 3 gives B. A character with no permitted candidate is dropped, so
        // its neighbours become adjacent.
        for (int k = 0; k < 5; ++k) {
            const uint16_t code = c.ch.wCode[k];
            // wcschr also matches the terminating zero of the list, so an empty slot has to be
            // ruled out first.
            if (code != 0 && std::wcschr(kAllowed, static_cast<wchar_t>(code)) != nullptr) {
                c.ch.wCode[0] = code;
                allowed.push_back(c);
                break;
            }
        }
    }
    // Class tokens: a letter with its digit (A1-A3, B1-B2, C1-C6) or a letter alone (D, E, F, M, N, P).
    CUnitChars kept;
    for (size_t i = 0; i < allowed.size(); ++i) {
        const wchar_t c = static_cast<wchar_t>(allowed[i].ch.wCode[0]);
        const wchar_t next = i + 1 < allowed.size() ? static_cast<wchar_t>(allowed[i + 1].ch.wCode[0]) : 0;
        const wchar_t maxDigit = c == L'A' ? L'3' : c == L'B' ? L'2' : c == L'C' ? L'6' : 0;
        if (maxDigit != 0) {
            // A followed by 2 keeps both and skips the digit. A followed by 4 loses the A here and
            // the 4 on the next turn, because a lone digit is no token. At the end of the list
            // next is 0, so a trailing A, B or C is dropped too.
            if (next >= L'1' && next <= maxDigit) {
                kept.push_back(allowed[i]);
                kept.push_back(allowed[i + 1]);
                ++i;
            }
        } else if (std::wcschr(L"DEFMNP", c) != nullptr) {
            kept.push_back(allowed[i]);
        }
    }
    StoreUnitChars(unit->recogInfo, kept);
}

// Measures the characters once, then rebuilds the list from left to right, turning a run of pieces
// into one box that is read again. With two or more reference characters the limits come from
// their size; with fewer, fixed pixel and proportion limits apply. The measurements belong to the
// original positions, so chars must stay unchanged until the rebuilt list is swapped in.
void CDrivingLicenseProcessor::mergeOversegment(CIDCardTemplate&, std::vector<COutPutResult>& fields, int index)
{
    CRecogUnit* unit = FirstUnit(fields, index);
    if (unit == nullptr || unit->recogInfo.vecResult.size() < 2)
        return;
    CRecogInfo& info = unit->recogInfo;
    CUnitChars chars = MakeUnitChars(info.vecResult);
    const int n = static_cast<int>(chars.size());
    std::vector<int> w(static_cast<size_t>(n)), h(static_cast<size_t>(n)), q(static_cast<size_t>(n)),
        g(static_cast<size_t>(n));
    int64_t sw = 0, sg = 0;
    for (int i = 0; i < n; ++i) {
        const OCR_RESULT& c = chars[static_cast<size_t>(i)].ch;
        w[static_cast<size_t>(i)] = CharWidth(c);
        h[static_cast<size_t>(i)] = CharHeight(c);
        q[static_cast<size_t>(i)] = FirstConf(c);
        g[static_cast<size_t>(i)] = i + 1 < n ? chars[static_cast<size_t>(i + 1)].ch.left - c.right : 1000;
        sw += std::max(0, w[static_cast<size_t>(i)]);
        if (i + 1 < n)
            sg += std::max(0, g[static_cast<size_t>(i)]);
    }
    // Overlapping boxes count as a gap of 0, and the last character's placeholder gap of 1000 is
    // left out. The early return for fewer than two results keeps n - 1 from being zero.
    const int W = static_cast<int>(sw / n), G = static_cast<int>(sg / (n - 1));
    int R = 0;
    int64_t swr = 0, S = 0;
    for (int i = 0; i < n; ++i) {
        // A reference character is at least average in width, has at least an average gap after it
        // and was read with a confidence above 20.
        if (w[static_cast<size_t>(i)] >= W && g[static_cast<size_t>(i)] >= G && q[static_cast<size_t>(i)] > 20) {
            ++R;
            swr += w[static_cast<size_t>(i)];
            S += i + 1 < n ? g[static_cast<size_t>(i)] : g[static_cast<size_t>(i - 1)];
        }
    }

    if (n > 2) {
        // tw is the tolerance around the mean reference width: with Wr = 36 it is 6, so a join may
        // grow to 42 and counts as full width from 30.
        const int Wr = R > 0 ? static_cast<int>(swr / R) : 0;
        const int tw = Wr / 6, tg = static_cast<int>(S / 3), L = static_cast<int>((G + S) / 2);
        CUnitChars rebuilt;
        for (int i = 0; i < n; ++i) {
            const size_t si = static_cast<size_t>(i);
            bool starts = false;
            if (i + 1 < n) {
                if (R >= 2) {
                    starts = w[si] < W && g[si] < L;
                } else {
                    // Without enough references, a touching or overlapping neighbour starts a
                    // join, and so does a below-average width with a small gap or small size. The
                    // next test withdraws this for confidently read characters that are wide, or
                    // that are broader than tall with a gap after them.
                    starts = g[si] <= 0 || (w[si] < W && (g[si] <= 2 || w[si] <= 30));
                    if ((q[si] > 40 && w[si] > 30 && w[si] >= W) ||
                        (g[si] > 0 && q[si] > 20 && h[si] > 30 && h[si] < w[si]))
                        starts = false;
                }
            }
            if (!starts) {
                rebuilt.push_back(chars[si]);
                continue;
            }
            OCR_RESULT joinedBox = chars[si].ch;
            int j = i + 1;
            int lastJoined = i;
            for (; j < n; ++j) {
                const OCR_RESULT& c = chars[static_cast<size_t>(j)].ch;
                const OCR_RESULT u = Union(joinedBox, c);
                const int width = c.right - chars[si].ch.left;
                if (R >= 2) {
                    if (width > Wr + tw)
                        break;
                } else {
                    // The minimum of 1 avoids dividing by zero on a flat box. A join 40 wide and
                    // 30 high gives 1.33 and goes on; 45 wide gives 1.5, and the piece is left for
                    // the outer loop.
                    const int span = std::max(1, CharHeight(u));
                    if (static_cast<double>(width) / span > 1.4)
                        break;
                }
                joinedBox = u;
                lastJoined = j;
                const int gj = g[static_cast<size_t>(j)];
                if (j == n - 1)
                    break;
                if (R >= 2) {
                    if ((width >= Wr - tw && std::llabs(gj - S) <= tg) || gj > L)
                        break;
                } else if (gj >= 3) {
                    break;
                }
            }
            if (lastJoined == i) {
                rebuilt.push_back(chars[si]);
                continue;
            }
            // The union of the pieces is read again with every engine of the unit.
            CRecogInfo copy = info;
            tagRECT box;
            box.left = std::max(0, joinedBox.left - info.lineRect.left);
            box.right = std::max(0, joinedBox.right - info.lineRect.left);
            box.top = std::max(0, joinedBox.top - info.lineRect.top);
            box.bottom = std::max(0, joinedBox.bottom - info.lineRect.top);
            // Position 0 in the call below means this single box. Replacing the list in a copy
            // leaves the rectangles of info intact for later joins.
            copy.locateInfo.vecCharRect.assign(1, box);
            libIDCardQuelby::QUELBYINDEX engine;
            OCR_RESULT r = joinedBox;
            m_pReader->GetCharQuelby(copy, 0, engine, r);
            CUnitChar merged(r, -1);
            merged.ch.left = box.left + info.lineRect.left;
            merged.ch.right = box.right + info.lineRect.left;
            merged.ch.top = box.top + info.lineRect.top;
            merged.ch.bottom = box.bottom + info.lineRect.top;
            merged.hasIndex = true;
            merged.index = engine;
            rebuilt.push_back(merged);
            i = lastJoined;
        }
        chars.swap(rebuilt);
    }

    // A 一 taller than the characters before it, or off the line of its neighbour, is a stroke of noise.
    if (chars.size() > 2) {
        CUnitChars stay;
        for (size_t i = 0; i < chars.size(); ++i) {
            const OCR_RESULT& c = chars[i].ch;
            if (c.wCode[0] != 0x4E00) {
                stay.push_back(chars[i]);
                continue;
            }
            // The last kept character is the reference. While none is kept, the next character
            // serves instead and the height test is skipped.
            const OCR_RESULT* ref =
                !stay.empty() ? &stay.back().ch : (i + 1 < chars.size() ? &chars[i + 1].ch : nullptr);
            bool drop = false;
            if (!stay.empty()) {
                int64_t sh = 0;
                for (const CUnitChar& s : stay)
                    sh += CharHeight(s.ch);
                // With kept heights 30 and 34 the mean is 32, so a stroke 33 tall is dropped.
                drop = CharHeight(c) > sh / static_cast<int64_t>(stay.size());
            }
            if (ref != nullptr) {
                const int centre = (ref->top + ref->bottom) / 2;
                drop = drop || centre < c.top - 2 || centre > c.bottom + 2;
            }
            if (!drop)
                stay.push_back(chars[i]);
        }
        chars.swap(stay);
    }
    StoreUnitChars(info, chars);
}

void CDrivingLicenseProcessor::postprocessName(CIDCardTemplate&, std::vector<COutPutResult>& fields, int index)
{
    CRecogUnit* unit = FirstUnit(fields, index);
    if (unit == nullptr || unit->recogInfo.vecResult.size() < 3)
        return;
    CRecogInfo& info = unit->recogInfo;
    CRawImage& grey = info.firstImage;
    if (grey.m_nBitCount != 8 || grey.m_lpBits.empty())
        return;
    CUnitChars chars = MakeUnitChars(info.vecResult);
    const size_t n = chars.size();
    std::vector<double> m(n, 0.0), v(n, 0.0);
    CImageTool tool;
    double sm = 0, sv = 0;
    for (size_t i = 0; i < n; ++i) {
        tagRECT b;
        const OCR_RESULT& c = chars[i].ch;
        b.left = c.left - info.lineRect.left;
        b.right = c.right - info.lineRect.left;
        b.top = c.top - info.lineRect.top;
        b.bottom = c.bottom - info.lineRect.top;
        // When clipping fails, both values stay 0. They still enter the averages, and the
        // character itself passes the brightness test below and is kept.
        if (ClipToImage(b, grey.m_nWidth, grey.m_nHeight)) {
            float mean = 0, spread = 0;
            tool.HistogramAnalysis(grey.Rows(), b.left, b.top, b.right - b.left, b.bottom - b.top, mean, spread);
            m[i] = mean;
            v[i] = static_cast<double>(spread) * spread;
        }
        sm += m[i];
        sv += v[i];
    }
    const double M = sm / static_cast<double>(n), V = sv / static_cast<double>(n);
    CUnitChars kept;
    for (size_t i = 0; i < n; ++i) {
        const OCR_RESULT& c = chars[i].ch;
        const bool dark = M <= 0 || (m[i] - M) / M <= 0.05;
        const bool textured = V > 0 && v[i] / V >= 0.55;
        const bool read =
            c.wDistance[2] > 0 && (1.0 - static_cast<double>(c.wDistance[0]) / c.wDistance[2]) * 100.0 > 9;
        // With averages M = 100 and V = 400, a box with m = 106 and v = 200 is 0.06 too bright and
        // reaches just 0.5 of the variance, so it goes unless its reading saves it. The first two
        // characters stay in any case.
        if (i < 2 || dark || textured || read)
            kept.push_back(chars[i]);
    }
    StoreUnitChars(info, kept);
}

// Uses fixed point with 2048 steps per source pixel. Scaling by size minus one maps the end pixels
// of both images onto each other: from 3 columns to 5, x = 1 gives 1 * 2048 * 2 / 4 = 1024,
// halfway between columns 0 and 1. The caller sets the target's size and buffer beforehand.
void CDrivingLicenseProcessor::resizeGrayImage(CRawImage& source, CRawImage& target)
{
    if (source.m_nBitCount != 8 || target.m_nBitCount != 8 || source.m_lpBits.empty() || target.m_lpBits.empty())
        return;
    const int sw = source.m_nWidth, sh = source.m_nHeight, tw = target.m_nWidth, th = target.m_nHeight;
    for (int y = 0; y < th; ++y) {
        const int64_t fy = static_cast<int64_t>(y) * 2048 * (sh - 1) / std::max(th - 1, 1);
        const int y0 = static_cast<int>(fy / 2048), y1 = std::min(y0 + 1, sh - 1);
        const int wy = static_cast<int>(fy % 2048);
        unsigned char* out = target.Row(y);
        for (int x = 0; x < tw; ++x) {
            const int64_t fx = static_cast<int64_t>(x) * 2048 * (sw - 1) / std::max(tw - 1, 1);
            const int x0 = static_cast<int>(fx / 2048), x1 = std::min(x0 + 1, sw - 1);
            const int wx = static_cast<int>(fx % 2048);
            const int64_t top = source.Row(y0)[x0] * (2048 - wx) + source.Row(y0)[x1] * wx;
            const int64_t bottom = source.Row(y1)[x0] * (2048 - wx) + source.Row(y1)[x1] * wx;
            const int64_t value = (top * (2048 - wy) + bottom * wy) / (2048 * 2048);
            out[x] = static_cast<unsigned char>(std::min<int64_t>(value, 255));
        }
    }
}
