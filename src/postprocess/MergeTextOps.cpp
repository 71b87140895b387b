// The text operations of the merge-rule interpreter.
#include "postprocess/CaseMap.h"
#include "postprocess/DateProcess.h"
#include "postprocess/OutputOptimizationProcess.h"
#include "align/TextMatch.h"

#include <algorithm>

namespace {

using Text = CStdStr<wchar_t>;

// Tab, line feed, vertical tab, form feed and carriage return form one run of codes, so a range
// covers them. The no-break space and the ideographic space do not count, and the trims below
// leave them in place.
bool IsSpace(wchar_t c)
{
    return c == L' ' || (c >= L'\t' && c <= L'\r');
}

void TrimLeft(Text& t)
{
    size_t n = 0;
    while (n < t.size() && IsSpace(t[n]))
        ++n;
    // One erase after the count shifts the rest of the text once. A text of spaces alone ends up
    // empty.
    t.erase(0, n);
}

void TrimRight(Text& t)
{
    size_t n = t.size();
    while (n > 0 && IsSpace(t[n - 1]))
        --n;
    // n may equal the length here; erase accepts that position and removes nothing.
    t.erase(n);
}

// Codes 10 and 11: edit(text, p) on the destination and, synchronous, on the source, p being the first position of
// pat in the source; nothing when pat is not there or p lies beyond the destination. 0 without both references.
template <typename Edit> int AtSourceMatch(Text* s, Text* d, Text* sync, const Text& pat, Edit&& edit)
{
    if (s == nullptr || d == nullptr)
        return 0;
    // An empty pattern counts as not found, so a rule without a pattern leaves the texts alone.
    const int p = pat.IsEmpty() ? -1 : s->Find(pat.c_str());
    // p was found in the source but is applied to the destination, which may be shorter, hence the
    // second test. A pattern that is not there is still a completed rule, so the result is 1.
    if (p < 0 || p >= d->GetLength())
        return 1;
    // p is fixed before the first edit, so both texts are cut at the same place even when one of
    // them is the source itself.
    edit(*d, p);
    if (sync != nullptr)
        edit(*sync, p);
    return 1;
}

// The trims of codes 13 and 14 on the destination and, synchronous, on the source; 0 without a destination.
int TrimBoth(Text* d, Text* sync, void (*trim)(Text&))
{
    if (d == nullptr)
        return 0;
    // When both pointers name the same text, the second trim finds nothing left to remove.
    trim(*d);
    if (sync != nullptr)
        trim(*sync);
    return 1;
}

// Codes 21 and 22: text inserted k characters from the start (or the end) of d; k = -1 empties d.
int InsertCounted(Text* d, int k, const Text& text, bool fromEnd)
{
    if (d == nullptr)
        return 0;
    if (k == -1) {
        d->Empty();
        return 1;
    }
    // With k = 2 and "ABCDE", counting from the start gives "AB" + text + "CDE", and counting from
    // the end gives "ABC" + text + "DE". From the end, k = 0 appends.
    const int at = fromEnd ? d->GetLength() - k : k;
    *d = d->Left(at) + text + d->Right(d->GetLength() - at);
    return 1;
}

// The insertion rule of codes 2 and 4: k = -1 appends, 0 <= k < length inserts at k, any other k does nothing.
void InsertAt(Text& d, int k, const Text& s)
{
    // k equal to the length does nothing, so appending needs -1; for the same reason an empty
    // destination takes text only with -1.
    if (k == -1)
        d += s;
    else if (k >= 0 && k < d.GetLength())
        d.insert(static_cast<size_t>(k), s);
}

// Replaces count characters at pos (fewer at the end of the text) by repl; nothing when pos lies beyond the text.
void ReplaceAt(Text& d, int pos, int count, const Text& repl)
{
    // pos equal to the length is let through, and the replacement is then appended.
    if (pos < 0 || pos > d.GetLength())
        return;
    // A negative count would become a huge unsigned one and replace the whole rest of the text, so
    // it is raised to 0.
    d.replace(static_cast<size_t>(pos), static_cast<size_t>(std::max(count, 0)), repl);
}

void EraseFrom(Text& t, int pos)
{
    // The bounds are tested first because erase throws for a position past the end, and a negative
    // one would turn into such a position in the cast.
    if (pos >= 0 && pos < t.GetLength())
        t.erase(static_cast<size_t>(pos));
}

// Every ch removed from t[first .. last - 1].
void RemoveCharIn(Text& t, wchar_t ch, int first, int last)
{
    // last is clamped against the already clamped first, so the range can't be reversed: 5 .. 2 in
    // a text of 4 characters becomes 4 .. 4 and removes nothing.
    first = std::clamp(first, 0, t.GetLength());
    last = std::clamp(last, first, t.GetLength());
    // remove packs the kept characters at the front of the range, and erase drops the leftovers up
    // to last. Characters from last on are kept, whatever they are.
    t.erase(std::remove(t.begin() + first, t.begin() + last, ch), t.begin() + last);
}

// The result serves as a divisor for match rates, so it is at least 1 even when a text is empty.
int ShorterLength(const Text& a, const Text& b)
{
    return std::max(1, std::min(a.GetLength(), b.GetLength()));
}

// Pieces of a text cut at "$": none without "$"; otherwise every piece, empty ones included.
std::vector<Text> DollarPieces(const Text& text)
{
    std::vector<Text> out;
    // "A$$B" gives "A", "" and "B", and "A$" gives "A" and "". A text such as "AB" gives no piece,
    // so the caller has no alternative to choose from.
    if (text.Find(L'$') < 0)
        return out;
    size_t start = 0;
    for (;;) {
        const size_t p = text.find(L'$', start);
        out.push_back(text.substr(start, p == Text::npos ? Text::npos : p - start));
        if (p == Text::npos)
            break;
        start = p + 1;
    }
    return out;
}

} // namespace

int COutputOptimizationProcess::ReplaceUnit(const CMergeUnit& unit)
{
    Text *s = Source(unit), *d = Dest(unit);
    if (s == nullptr || d == nullptr)
        return 0;
    *d = Text(*s);
    return 1;
}

int COutputOptimizationProcess::InsertUnit(const CMergeUnit& unit)
{
    Text *s = Source(unit), *d = Dest(unit);
    if (s == nullptr || d == nullptr)
        return 0;
    // The source goes in as a copy, which keeps the inserted text fixed when source and
    // destination are the same text.
    InsertAt(*d, unit.nProcessPos, Text(*s));
    return 1;
}

int COutputOptimizationProcess::InsertString(const CMergeUnit& unit)
{
    // The two texts are handled independently: a missing destination neither fails the rule nor
    // stops the edit of the synchronous source. Each checks the position against its own length,
    // so one may change while the other does not.
    if (Text* d = Dest(unit))
        InsertAt(*d, unit.nProcessPos, unit.strSrc);
    if (Text* s = SyncSource(unit))
        InsertAt(*s, unit.nProcessPos, unit.strSrc);
    return 1;
}

int COutputOptimizationProcess::ConditionReplace(const CMergeUnit& unit)
{
    Text *s = Source(unit), *d = Dest(unit);
    if (s == nullptr || d == nullptr)
        return 0;
    // bMeet selects the case that replaces: 1 when the source contains strSrc, 0 when it does not.
    // With other values nothing is replaced.
    const bool contains = s->Find(unit.strSrc.c_str()) >= 0;
    if ((contains && unit.bMeet == 1) || (!contains && unit.bMeet == 0)) {
        *d = unit.strDest;
        if (Text* sync = SyncSource(unit))
            *sync = unit.strDest;
    }
    return 1;
}

// Every piece of strDest cut at "$" is an alternative, an empty first piece included.
int COutputOptimizationProcess::ConditonMatchReplace(const CMergeUnit& unit)
{
    Text *s = Source(unit), *d = Dest(unit);
    if (s == nullptr || d == nullptr)
        return 0;
    const std::vector<Text> alternatives = DollarPieces(unit.strDest);
    CTextMatch match;
    // Without strSrc the alternatives are compared with the source. With it, strSrc is only a
    // condition on the source, and the alternatives are compared with the destination.
    if (unit.strSrc.IsEmpty()) {
        int bestScore = 0;
        const Text* best = nullptr;
        for (const Text& a : alternatives) {
            const int lenA = a.GetLength(), lenS = s->GetLength();
            // This is the mean of the match divided by each length. A match of 300 with lengths 3
            // and 4 gives 300 * 7 / 24 = 87, between 100 and 75. The lower limit of 1 covers an
            // empty text.
            const int score = match.MatchTString(*s, a) * (lenA + lenS) / std::max(1, 2 * lenS * lenA);
            if (score > bestScore) {
                bestScore = score;
                best = &a;
            }
        }
        // The best score must exceed nProcessPos, not just reach it. Otherwise the last
        // alternative serves as the default unless bMeet is 1.
        if (best != nullptr && bestScore > unit.nProcessPos)
            *d = *best;
        else if (unit.bMeet != 1 && !alternatives.empty())
            *d = alternatives.back();
    } else if (s->Find(unit.strSrc.c_str()) >= 0) {
        int bestScore = 0;
        Text best;
        for (const Text& a : alternatives) {
            const int score = match.MatchTString(*d, a) / 100;
            if (score > bestScore) {
                bestScore = score;
                best = a;
            }
        }
        *d = best;
    }
    return 1;
}

int COutputOptimizationProcess::ConditionReplaceString(const CMergeUnit& unit)
{
    Text *s = Source(unit), *d = Dest(unit);
    if (s == nullptr || d == nullptr)
        return 0;
    const Text& pat = unit.strSrc;
    if (pat.IsEmpty())
        return 1;
    const int p = s->Find(pat.c_str());
    if (p < 0)
        return 1;
    Text* sync = SyncSource(unit);
    // With -1 every occurrence in the source is handled. Otherwise only the first one is, and only
    // when it starts before nProcessPos: with a limit of 5, a pattern at 4 is replaced and one at
    // 5 is not.
    if (unit.nProcessPos == -1) {
        for (int q = p; q >= 0; q = s->Find(pat.c_str(), q + 1))
            ReplaceAt(*d, q, pat.GetLength(), unit.strDest);
        if (sync != nullptr)
            sync->Replace(pat.c_str(), unit.strDest.c_str());
    } else if (unit.nProcessPos >= 0 && p < unit.nProcessPos) {
        // The position comes from the source; the destination's characters there are overwritten
        // without being compared with the pattern.
        ReplaceAt(*d, p, pat.GetLength(), unit.strDest);
        if (sync != nullptr)
            ReplaceAt(*sync, p, pat.GetLength(), unit.strDest);
    }
    return 1;
}

int COutputOptimizationProcess::UpperUniTString(const CMergeUnit& unit)
{
    if (Text* d = Dest(unit))
        casemap::MakeUpper(*d);
    if (Text* s = SyncSource(unit))
        casemap::MakeUpper(*s);
    return 1;
}

int COutputOptimizationProcess::ConditonMatchDelete(const CMergeUnit& unit)
{
    const int len = unit.strSrc.GetLength();
    // For "NAME:LI" and the pattern ":", mode -1 leaves ":LI" and mode 0 leaves "NAMELI". The
    // deleted characters are taken by position, so the destination need not contain the pattern.
    return AtSourceMatch(Source(unit), Dest(unit), SyncSource(unit), unit.strSrc, [&](Text& t, int p) {
        if (unit.nProcessPos == -1)
            t.erase(0, static_cast<size_t>(p));
        else if (unit.nProcessPos == 0)
            t.Delete(p, len);
        else if (unit.nProcessPos == 1)
            EraseFrom(t, p + len + 1);
    });
}

int COutputOptimizationProcess::ConditonMatchDeleteSpecifiedChar(const CMergeUnit& unit)
{
    const int len = unit.strSrc.GetLength();
    const wchar_t ch = unit.strDest.GetAt(0);
    // With "A-B:C-D", the pattern ":" and the character "-", mode -1 gives "AB:C-D", mode 0 gives
    // "A-BC-D" and mode 1 gives "A-B:CD". A zero character switches off modes -1 and 1.
    return AtSourceMatch(Source(unit), Dest(unit), SyncSource(unit), unit.strSrc, [&](Text& t, int p) {
        if (unit.nProcessPos == -1 && ch != 0)
            RemoveCharIn(t, ch, 0, p);
        else if (unit.nProcessPos == 0)
            t.Delete(p, len);
        else if (unit.nProcessPos == 1 && ch != 0)
            RemoveCharIn(t, ch, p + len, t.GetLength());
    });
}

int COutputOptimizationProcess::ConditionMatchUpperUnit(const CMergeUnit& unit)
{
    Text *s = Source(unit), *d = Dest(unit);
    if (s == nullptr || d == nullptr)
        return 0;
    const int m = CTextMatch().MatchTString(*s, *d);
    const int n = ShorterLength(*s, *d);
    // The match is taken per character of the shorter text and truncated: 300 over 3 characters
    // gives 100, which passes a limit of 99 but not one of 100.
    if (unit.nProcessPos < static_cast<int>(static_cast<float>(m) / static_cast<float>(n)))
        casemap::MakeUpper(*d);
    if (Text* sync = SyncSource(unit))
        casemap::MakeUpper(*sync);
    return 1;
}

int COutputOptimizationProcess::TrimUnitLeft(const CMergeUnit& unit)
{
    return TrimBoth(Dest(unit), SyncSource(unit), TrimLeft);
}

int COutputOptimizationProcess::TrimUnitRight(const CMergeUnit& unit)
{
    return TrimBoth(Dest(unit), SyncSource(unit), TrimRight);
}

int COutputOptimizationProcess::VerifyUnitByStrMatch(const CMergeUnit& unit)
{
    Text *s = Source(unit), *d = Dest(unit);
    if (s == nullptr || d == nullptr || s == d)
        return 0;
    int n = 0;
    const int o = GetMaxMatchPos(*s, *d, n);
    if (o < 0)
        return 1;
    // The rate is the matched count as a percentage of the shorter length: 4 matched with lengths
    // 5 and 8 gives 80.
    const int rate = static_cast<int>(static_cast<float>(n) * 100.0f / static_cast<float>(ShorterLength(*s, *d)));
    // The source must fit into the destination from o on, since both writes below cover its whole
    // length. In a destination of 8 with o = 3, a source of 5 fits and one of 6 does not.
    if (rate < unit.nProcessPos || s->GetLength() > d->GetLength() - o)
        return 1;
    if (unit.strSrc.IsEmpty()) {
        d->replace(static_cast<size_t>(o), s->size(), *s);
    } else {
        // Here strSrc is a set of characters, and only source characters from that set overwrite
        // their aligned partners. For "A1B2" and a set of digits, just "1" and "2" are written,
        // and the destination keeps its length.
        for (size_t i = 0; i < s->size(); ++i)
            if (unit.strSrc.find((*s)[i]) != Text::npos)
                (*d)[static_cast<size_t>(o) + i] = (*s)[i];
    }
    return 1;
}

int COutputOptimizationProcess::ConditionUpperUnit(const CMergeUnit& unit)
{
    Text* d = Dest(unit);
    if (d == nullptr || unit.strSrc.IsEmpty())
        return 0;
    int in = 0, out = 0;
    for (wchar_t c : *d)
        (unit.strSrc.find(c) != Text::npos ? in : out) += 1;
    // The share of characters from the set must exceed the limit: "AB12" with a set of digits
    // gives 50, so 49 passes and 50 does not. The synchronous source follows the destination's
    // share and is not counted itself.
    if (static_cast<float>(unit.nProcessPos) <
        static_cast<float>(in) * 100.0f / static_cast<float>(std::max(1, in + out))) {
        casemap::MakeUpper(*d);
        if (Text* sync = SyncSource(unit))
            casemap::MakeUpper(*sync);
    }
    return 1;
}

int COutputOptimizationProcess::InsertFromStartPos(const CMergeUnit& unit)
{
    // Only the destination changes in both counted insertions; the synchronous source is not
    // passed on.
    return InsertCounted(Dest(unit), unit.nProcessPos, unit.strSrc, false);
}

int COutputOptimizationProcess::InsertFromEndPos(const CMergeUnit& unit)
{
    return InsertCounted(Dest(unit), unit.nProcessPos, unit.strSrc, true);
}

int COutputOptimizationProcess::OperateExchangeResult(const CMergeUnit& unit)
{
    Text *s = Source(unit), *d = Dest(unit);
    if (s == nullptr || d == nullptr)
        return 0;
    const Text& a = *s;
    const Text& b = *d;
    // The swap needs a destination of 1 to 16 characters that IsFind rejects. The source must then
    // be accepted by IsFind, or be the longer text with at least 11 characters: 12 against 5 is
    // swapped, 10 against 5 only if IsFind accepts the source.
    if (!IsFind(b) && !a.IsEmpty() && !b.IsEmpty() && b.GetLength() <= 16 &&
        ((b.GetLength() < a.GetLength() && a.GetLength() >= 11) || IsFind(a)))
        std::swap(*s, *d);
    return 1;
}

int COutputOptimizationProcess::ReplacePartialStringByMeetMatchRate(const CMergeUnit& unit)
{
    Text *s = Source(unit), *d = Dest(unit);
    if (s == nullptr || d == nullptr)
        return 0;
    const int dollar = unit.strSrc.Find(L'$');
    if (dollar < 0 || s->IsEmpty())
        return 0;
    const Text left = unit.strSrc.Left(dollar), right = unit.strSrc.Mid(dollar + 1);
    const int l = s->Find(left.c_str()), r = s->Find(right.c_str());
    if (l < 0 || r < 0)
        return 0;
    // The text after the left marker up to the character before the right one (expected to be a space).
    const int from = l + left.GetLength();
    // With the markers "Name:" and "Sex" in "Name:Anna Sex", from is 5 and r is 10, so 4
    // characters are taken: "Anna".
    const Text mid = s->Mid(from, r - from - 1);

    Text alternatives = unit.strDest;
    TrimLeft(alternatives);
    TrimRight(alternatives);
    // The tiny starting value keeps an alternative with no similarity at all from being chosen.
    double bestSim = 1e-10;
    const Text* best = nullptr;
    std::vector<Text> pieces;
    size_t start = 0;
    for (;;) {
        const size_t p = alternatives.find(L'$', start);
        Text piece = alternatives.substr(start, p == Text::npos ? Text::npos : p - start);
        // Unlike DollarPieces, this keeps a text without "$" as one piece and drops empty pieces
        // after the first.
        if (pieces.empty() || !piece.IsEmpty())
            pieces.push_back(std::move(piece));
        if (p == Text::npos)
            break;
        start = p + 1;
    }
    // best points into pieces, so the list must be complete before this loop and stay unchanged
    // until best has been used.
    for (const Text& a : pieces) {
        const double sim = CalSimilarityOnTwoString(mid, a);
        if (sim > bestSim) {
            bestSim = sim;
            best = &a;
        }
    }
    if (best != nullptr && unit.nProcessPos >= 0 && bestSim > unit.nProcessPos / 100.0) {
        Text pattern = mid, replacement = *best;
        // bSynchronous widens the replacement here to take in the right marker, in lower case:
        // "Anna Sex" with the alternative "Anne" becomes "anne sex".
        if (unit.bSynchronous == 1) {
            Text lowBest = *best, lowRight = right;
            pattern = mid + L" " + right;
            replacement = casemap::MakeLower(lowBest) + L" " + casemap::MakeLower(lowRight);
        }
        s->Replace(pattern.c_str(), replacement.c_str());
        // When both references name one text, a second pass could replace inside the new text:
        // "Ann" to "Anna" applied twice would give "Annaa".
        if (d != s)
            d->Replace(pattern.c_str(), replacement.c_str());
    }
    return 1;
}

int COutputOptimizationProcess::DeriveBothSideResultInText(const CMergeUnit& unit)
{
    Text *s = Source(unit), *d = Dest(unit);
    if (s == nullptr || d == nullptr)
        return 0;
    // In this rule the two flags are lengths: how many characters to take from the left and from
    // the right.
    const int na = unit.bMeet, nb = unit.bSynchronous;
    if (s->IsEmpty() || na < 0 || nb < 0)
        return 0;
    // Trimming comes before the cut, so that outer spaces don't use up the counts. With 2 and 3,
    // "ABCDEFG" gives "ABEFG"; counts that add up to more than the length repeat characters, as 2
    // and 2 turn "ABC" into "ABBC".
    TrimLeft(*s);
    TrimRight(*s);
    Text both = s->Left(na) + s->Right(nb);
    if (unit.nProcessPos == 1 && unit.nSrcUnitIndex == unit.nDestUnitIndex) {
        const int ts = RecogTypeOf(unit.nSrcUnitIndex, unit.nSrcUnitType);
        const int td = RecogTypeOf(unit.nDestUnitIndex, unit.nDestUnitType);
        for (RECOGTYPE type : {RECOG_DATE_BIRTH, RECOG_DATE_EXPIRY})
            if (ts == type || td == type) {
                // both is the output as well, so the input is passed as a copy. If one type is
                // birth and the other expiry, the second pass works on the result of the first.
                const Text in = both;
                CDateProcess().ProcessDateInfo(unit.strSrc, in, unit.strDest, both, type);
            }
    }
    *s = both;
    *d = both;
    return 1;
}

int COutputOptimizationProcess::filterByCharset(const CMergeUnit& unit)
{
    Text* d = Dest(unit);
    // strDest is the set of characters to keep: "A1-2" with a set of digits becomes "12". An empty
    // set is refused, as it would delete the whole text.
    if (d == nullptr || unit.strDest.IsEmpty())
        return 0;
    d->erase(std::remove_if(d->begin(), d->end(), [&](wchar_t c) { return unit.strDest.find(c) == Text::npos; }),
             d->end());
    return 1;
}
