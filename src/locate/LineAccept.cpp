// Acceptance of the candidate lines of a region: widening by the template's margins, removal of surplus candidates,
// the check of lines of known content and the assignment of candidates to the template's lines from the top and
// from the bottom, with extra line records for surplus candidates.
#include "locate/LineProcess.h"
#include "locate/LocateLineProcess.h"
#include "locate/Recog.h"
#include "align/Compare.h"
#include "align/TextMatch.h"

#include <algorithm>

namespace {

// Marks a copied line record as located only: not read, no anchors, no key words, no units.
void MakeInert(CLine& line)
{
    // Process returns 0 for such a record without locating anything, and bExist false lets
    // ProcessAllLine drop it when a required line fails.
    line.bExist = false;
    line.bNeedRecog = false;
    line.vecCLocateAnchor.clear();
    line.vecLineKeyWord.clear();
    line.vecRecogUnit.clear();
}

} // namespace

// Returns 0 when the boxes are accepted and handed to the lines, else 1. The trial readings work
// on the region itself, so line rectangles and settings.vecCharRect can differ afterwards even
// when the result is 1.
int CLocateLineProcess::PostProcessLinePos(CRegion& region, std::vector<CAnchor>& anchors, bool cardImage)
{
    CLocateLine& locate = region.locateLine;
    CLocateInfo& settings = locate.locateInfo;
    std::vector<tagRECT> L = settings.vecCharRect;
    std::vector<CLine>& lines = region.vecLine;
    if (L.empty() || lines.empty())
        return 1;
    const tagRECT& area = region.rect;
    std::vector<tagRECT> E(L.size());
    for (size_t i = 0; i < L.size(); ++i) {
        tagRECT& e = E[i];
        e.left = std::max(L[i].left + locate.nLeftPlus, area.left);
        e.right = std::min(L[i].right + locate.nRightPlus, area.right);
        // Top and bottom grow only as far as the neighbour's unwidened edge, or the region's edge
        // for the outer boxes. With a top of 100, nTopPlus -10 and a previous bottom of 95, the
        // new top is 95.
        e.top = std::max(L[i].top + locate.nTopPlus, i == 0 ? area.top : L[i - 1].bottom);
        e.bottom = std::min(L[i].bottom + locate.nBottomPlus, i + 1 == L.size() ? area.bottom : L[i + 1].top);
        // Where neighbours overlap, that bound lies inside the box: a previous bottom of 105 would
        // move a top of 100 down to 105. Going back to the original edge here means a box never
        // shrinks vertically.
        e.top = std::min(e.top, L[i].top);
        e.bottom = std::max(e.bottom, L[i].bottom);
    }

    if ((settings.nMaxElementNum != -1 && static_cast<int>(L.size()) > settings.nMaxElementNum) ||
        settings.bPostProcess) {
        CLineProcess reader;
        reader.SetFullImage(m_vecImage);
        reader.m_bCardImage = cardImage;
        // Removes end boxes in which no characters can be located; the first box that yields some
        // ends the loop. A probed line with bNeedRecog false counts as success at once, so then
        // nothing is removed.
        while (static_cast<int>(L.size()) > settings.nMinElementNum) {
            const bool fromTop = lines.front().bStartOffset;
            const size_t at = fromTop ? 0 : L.size() - 1;
            const int lineIndex = fromTop ? 0 : static_cast<int>(lines.size()) - 1;
            lines[static_cast<size_t>(lineIndex)].rect = E[at];
            if (reader.ProcessCharOnly(region, lineIndex, anchors) == 0)
                break;
            L.erase(L.begin() + static_cast<long>(at));
            E.erase(E.begin() + static_cast<long>(at));
        }
        // GetRevomeLineInfo reads its boxes from the settings, so the shortened list has to be
        // stored first.
        settings.vecCharRect = L;
        std::vector<int> keep;
        GetRevomeLineInfo(settings, lines.front().bStartOffset, keep);
        if (keep.size() < L.size() && static_cast<int>(keep.size()) >= settings.nMinElementNum) {
            std::vector<tagRECT> keptL, keptE;
            for (int k : keep) {
                keptL.push_back(L[static_cast<size_t>(k)]);
                keptE.push_back(E[static_cast<size_t>(k)]);
            }
            L = std::move(keptL);
            E = std::move(keptE);
        }
    }

    // ConfirmLinePos copies line rectangles from the settings, so the widened boxes stand there
    // while it runs and the narrow ones return afterwards. It is not reached when CheckKeywords
    // reports a failure.
    settings.vecCharRect = E;
    const bool accepted =
        CheckKeywords(region, anchors, E) == 0 && ConfirmLinePos(region.vecLine, settings, cardImage) == 1;
    settings.vecCharRect = L;
    return accepted ? 0 : 1;
}

// One match is enough: 0 comes back as soon as one line of known content reads well enough in one
// box, and also when no line has known content. Otherwise the result is the number of such lines
// that matched nowhere.
int CLocateLineProcess::CheckKeywords(CRegion& region, std::vector<CAnchor>& anchors, std::vector<tagRECT>& rects)
{
    CLineProcess reader;
    reader.SetFullImage(m_vecImage);
    reader.m_bCardImage = m_bCardImage;
    int failed = 0;
    for (size_t u = 0; u < region.vecLine.size(); ++u) {
        const CReconvertInfo& known = region.vecLine[u].reconvertInfo;
        if (known.strContent.empty() || known.nThreshold <= 0)
            continue;
        const std::vector<wchar_t> content(known.strContent.begin(), known.strContent.end());
        const size_t boxes = region.vecLine[u].recogInfo.locateInfo.vecCharRect.size();
        for (const tagRECT& r : rects) {
            region.vecLine[u].rect = r;
            // The count was taken before the loop, so a line that came without character boxes is
            // located afresh in each candidate, while a line that had some keeps them and is only
            // recognised again.
            if (boxes < 1 && reader.ProcessCharOnly(region, static_cast<int>(u), anchors) == 1)
                continue;
            CRecogInfo& info = region.vecLine[u].recogInfo;
            CRecog recog;
            recog.RecogAllChar(info, true);
            std::vector<wchar_t> text;
            for (const OCR_RESULT& c : info.vecResult)
                text.push_back(static_cast<wchar_t>(QuelbyTextCode(c.wCode[0])));
            if (text.empty())
                continue;
            CTextMatch match;
            std::vector<CMatch> pairs;
            const int score = match.MatchChars(content, 0, text, pairs);
            // Whole-number division by the length of the known content: a score of 250 for 3
            // characters gives 83, which passes a threshold of 83 but not one of 84.
            if (score / static_cast<int>(content.size()) >= known.nThreshold)
                return 0;
        }
        ++failed;
    }
    return failed;
}

// Collects in keep the ascending indices of boxes chained by permitted vertical gaps, starting
// from the top or bottom box, which is kept untested. With fewer than three boxes keep stays empty
// and the result is 1.
int CLocateLineProcess::GetRevomeLineInfo(CLocateInfo& settings, bool fromTop, std::vector<int>& keep)
{
    keep.clear();
    const std::vector<tagRECT>& L = settings.vecCharRect;
    const int n = static_cast<int>(L.size());
    if (n < 3)
        return 1;
    const auto follows = [&](int i, int j) {
        const int gap = L[static_cast<size_t>(j)].top - L[static_cast<size_t>(i)].bottom;
        return settings.nMinSpace <= gap && gap <= settings.nMaxSpace;
    };
    const auto full = [&] {
        return settings.nMaxElementNum != -1 && static_cast<int>(keep.size()) >= settings.nMaxElementNum;
    };
    if (fromTop) {
        keep.push_back(0);
        // With a permitted gap of 10 to 20 and boxes at 0-20, 25-30, 32-52 and 65-85, box 1 is too
        // close (5), box 2 follows box 0 (12) and box 3 follows box 2 (13), so keep becomes 0, 2,
        // 3.
        for (int k = 0; k <= n - 2 && !full();) {
            int found = -1;
            for (int q = std::max(k + 1, keep.back() + 1); q < n && found < 0; ++q)
                if (follows(k, q))
                    found = q;
            if (found < 0) {
                ++k;
                continue;
            }
            keep.push_back(found);
            k = found;
        }
    } else {
        keep.push_back(n - 1);
        int lastFound = n - 1;
        for (int j = n - 1; j >= 1 && !full();) {
            int found = -1;
            for (int q = std::min(j - 1, lastFound - 1); q >= 0 && found < 0; --q)
                if (follows(q, j))
                    found = q;
            if (found < 0) {
                --j;
                continue;
            }
            keep.insert(keep.begin(), found);
            lastFound = found;
            j = found;
        }
    }
    return 0;
}

int CLocateLineProcess::ConfirmLinePos(std::vector<CLine>& lines, CLocateInfo& settings, bool /*cardImage*/)
{
    const std::vector<tagRECT>& C = settings.vecCharRect;
    const int n = static_cast<int>(C.size());
    if (n < settings.nMinElementNum)
        return 0;
    const int m = static_cast<int>(lines.size());
    std::vector<int> lineOf(static_cast<size_t>(n), -1), candidateOf(static_cast<size_t>(m), -1);
    int placed = 0;
    const auto place = [&](int j, int k) {
        CLine& line = lines[static_cast<size_t>(j)];
        line.rect = C[static_cast<size_t>(k)];
        line.bPlaced = true;
        lineOf[static_cast<size_t>(k)] = j;
        candidateOf[static_cast<size_t>(j)] = k;
        ++placed;
    };

    // From the top, up to the first optional line (F) or the first line not counted from the top.
    int F = -1, k = 0, topTook = 0;
    for (int j = 0; j < m; ++j) {
        const CLine& line = lines[static_cast<size_t>(j)];
        if (!line.bExist) {
            F = j;
            break;
        }
        if (!line.bStartOffset)
            break;
        if (!line.bPlaced) {
            if (k < n && lineOf[static_cast<size_t>(k)] == -1) {
                place(j, k++);
                ++topTook;
            }
        } else {
            ++placed;
            k = candidateOf[static_cast<size_t>(j)] >= 0 ? candidateOf[static_cast<size_t>(j)] + 1 : k + 1;
        }
    }
    // From the bottom, likewise with the lines counted from the bottom (B).
    int B = -1, bottomFirst = -1;
    k = n - 1;
    for (int j = m - 1; j >= 0; --j) {
        const CLine& line = lines[static_cast<size_t>(j)];
        if (!line.bExist) {
            B = j;
            break;
        }
        if (!line.bEndOffset)
            break;
        if (!line.bPlaced) {
            if (k >= 0 && lineOf[static_cast<size_t>(k)] == -1) {
                place(j, k--);
                bottomFirst = j;
            }
        } else {
            // A line the top pass has placed sends k to the box above its own, so the upward pass
            // continues from there.
            k = candidateOf[static_cast<size_t>(j)] >= 0 ? candidateOf[static_cast<size_t>(j)] - 1 : k - 1;
        }
    }

    // Candidates neither pass took: optional lines between F and B, else new line records.
    if (n > settings.nMinElementNum) {
        std::vector<int> untaken;
        for (int i = 0; i < n; ++i)
            if (lineOf[static_cast<size_t>(i)] == -1)
                untaken.push_back(i);
        std::vector<int> fresh;
        for (int i : untaken) {
            if (F >= 0 && B >= 0 && F <= i && i <= B && F <= B) {
                // The optional lines fill downwards from F if the top pass took boxes, otherwise
                // upwards from B. The bound moves even when the line turns out to be placed
                // already.
                const int j = topTook > 0 ? F++ : B--;
                if (!lines[static_cast<size_t>(j)].bPlaced) {
                    place(j, i);
                    continue;
                }
            }
            fresh.push_back(i);
        }
        const bool inert = settings.nMaxElementNum != -1;
        const auto insert = [&](int at, const CLine& model, int candidate, int index) {
            // The copy comes first because model refers into lines, and the insertion may move its
            // elements.
            CLine copy = model;
            copy.rect = C[static_cast<size_t>(candidate)];
            copy.bPlaced = true;
            copy.nIndex = index;
            if (inert)
                MakeInert(copy);
            lines.insert(lines.begin() + at, std::move(copy));
            ++placed;
            // F and B are positions in lines, so an insertion at or before them must shift them to
            // stay on the same records.
            if (F >= at)
                ++F;
            if (B >= at)
                ++B;
        };
        if (topTook > 0) {
            for (int i : fresh)
                if (i >= 1 && i <= static_cast<int>(lines.size()))
                    insert(i, lines[static_cast<size_t>(i - 1)], i, i);
        } else if (bottomFirst >= 0) {
            // Taking the boxes from last to first and inserting each at t leaves them in page
            // order. The model is the record now at t, so nIndex counts upwards: from 5, boxes 1
            // and 0 receive 6 and 7.
            const int t = bottomFirst;
            for (auto it = fresh.rbegin(); it != fresh.rend(); ++it)
                insert(t, lines[static_cast<size_t>(t)], *it, lines[static_cast<size_t>(t)].nIndex + 1);
        }
    }

    // Fewer candidates than lines: the lines that got none go.
    if (n < m) {
        const int size = static_cast<int>(lines.size());
        for (int j = size - 1; j >= 0; --j) {
            const bool inRange = F == -1 || B >= size || (j >= F && j <= B);
            if (inRange && !lines[static_cast<size_t>(j)].bPlaced)
                lines.erase(lines.begin() + j);
        }
    }
    return placed >= settings.nMinElementNum ? 1 : 0;
}

// The lines with a valid rectangle are aligned with the candidates by CCompare over their vertical overlaps. A line
// without a partner is moved with the nearest assigned line above it (below it when there is none above), keeping
// its distance to that line; a line without a rectangle of its own has no distance to keep and stays as it is.
int CLocateLineProcess::MatchLines(std::vector<CLine>& lines, CLocateInfo& settings, std::vector<int>& lineMatches,
                                   std::vector<int>& candidateMatches)
{
    const std::vector<tagRECT>& C = settings.vecCharRect;
    lineMatches.assign(lines.size(), -1);
    candidateMatches.assign(C.size(), -1);
    const auto valid = [](const tagRECT& r) { return r.left < r.right && r.top < r.bottom; };
    // The table covers only lines with a valid rectangle, so expected maps its rows back to line
    // positions.
    std::vector<int> expected;
    std::vector<tagRECT> rects;
    for (size_t j = 0; j < lines.size(); ++j)
        if (valid(lines[j].rect)) {
            expected.push_back(static_cast<int>(j));
            rects.push_back(lines[j].rect);
        }
    if (expected.empty())
        return 1;

    CMatchTable<tagRECT> table(rects, C);
    int** rows = nullptr;
    table.CreateMatchTable(rows);
    CCompare compare(rows, table.FirstLength(), table.SecondLength());
    std::vector<CMatch> matches(expected.size());
    int total = 0;
    compare.MaximumMatch(matches, table.FirstLength(), total);
    for (size_t e = 0; e < expected.size(); ++e)
        if (matches[e].index >= 0) {
            const int j = expected[e];
            lines[static_cast<size_t>(j)].bPlaced = true;
            lineMatches[static_cast<size_t>(j)] = matches[e].index;
            candidateMatches[static_cast<size_t>(matches[e].index)] = j;
        }

    const int m = static_cast<int>(lines.size());
    for (int u = 0; u < m; ++u) {
        CLine& line = lines[static_cast<size_t>(u)];
        if (lineMatches[static_cast<size_t>(u)] >= 0 || !valid(line.rect))
            continue;
        int v = u - 1;
        while (v >= 0 && lineMatches[static_cast<size_t>(v)] < 0)
            --v;
        if (v < 0)
            for (v = u + 1; v < m && lineMatches[static_cast<size_t>(v)] < 0;)
                ++v;
        if (v >= m)
            continue;
        // Matched lines still hold their old rectangles here, which is why the boxes are copied in
        // only after this loop. If the neighbour moves from top 100 to 110, a line at 140 goes to
        // 110 - (100 - 140) = 150. Left and right stay.
        const tagRECT& from = lines[static_cast<size_t>(v)].rect;
        const tagRECT& to = C[static_cast<size_t>(lineMatches[static_cast<size_t>(v)])];
        line.rect.top = to.top - (from.top - line.rect.top);
        line.rect.bottom = to.bottom - (from.bottom - line.rect.bottom);
        line.bPlaced = true;
    }
    for (int j = 0; j < m; ++j)
        if (lineMatches[static_cast<size_t>(j)] >= 0)
            lines[static_cast<size_t>(j)].rect = C[static_cast<size_t>(lineMatches[static_cast<size_t>(j)])];
    return 1;
}
