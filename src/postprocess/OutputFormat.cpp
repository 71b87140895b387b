/*
 * Rewrites one field text in stages, with early exits once an accepted text appears. FormatChars
 * keeps a working copy t, which ReplaceOnce edits in place while out follows it; the date and name
 * formatters then read t and write out. The output format string has two roles, a layout handed to
 * the formatters and a list of permitted texts to search, and the type tests decide where the
 * second applies.
 */
#include "postprocess/OutputFormat.h"

#include "postprocess/CaseMap.h"
#include "align/CharFind.h"
#include "postprocess/DateProcess.h"
#include "postprocess/FieldCheckers.h"

namespace {

// Position of pat in text at or after start by the forward character search; -1 when none or pat is empty.
int FindRun(const CStdStr<wchar_t>& text, const CStdStr<wchar_t>& pat, int start)
{
    return CCharFind().FindChars(text.c_str(), text.GetLength(), pat.c_str(), pat.GetLength(), start);
}

// True when text is a part of in, the container being the second argument. An empty text is not
// found, so it does not count as permitted.
bool Occurs(const CStdStr<wchar_t>& text, const CStdStr<wchar_t>& in)
{
    return FindRun(in, text, 0) >= 0;
}

bool IsDateType(int type)
{
    return type == RECOG_DATE_ISSUE || type == RECOG_DATE_BIRTH || type == RECOG_DATE_EXPIRY;
}

// Wider than IsDateType: the two added types are reformatted as dates and skip the final
// permitted-text test, yet the early test on the raw text still applies to them.
bool IsFormattedDate(int type)
{
    return IsDateType(type) || type == RECOG_DATE_VEHICLE || type == RECOG_DATE_BY_DIGITS;
}

// One attempt of a replace rule on t: the first span that the pattern matches is replaced by newChar and out
// follows t. False when the rule found nothing to replace (the rule is done).
bool ReplaceOnce(const CReplaceChar& rule, CStdStr<wchar_t>& t, CStdStr<wchar_t>& out)
{
    const CStdStr<wchar_t>& old = rule.oldChar;
    const int d = old.GetLength();
    int e = d, w = 0, f = 0, base = 0;
    const int firstDot = old.Find(L'.');
    // A..B splits into prefix A (e = 1), a wild span of two (w = 2) and suffix B (f = 1, base =
    // 3). In xA12By the prefix is at 1 and the suffix at 4; 4 - 1 equals e + w, so A12B is
    // replaced. Without a dot the whole pattern is the prefix.
    if (firstDot >= 0) {
        const int lastDot = old.ReverseFind(L'.');
        e = firstDot;
        w = lastDot - e + 1;
        f = d - lastDot - 1;
        base = lastDot + 1;
    }
    const CStdStr<wchar_t> prefix = old.Left(e), suffix = old.Mid(base, f);
    int g = 0;
    if (e > 0) {
        g = FindRun(t, prefix, 0);
        if (g < 0)
            return false;
    }
    int end;
    if (f == 0) {
        end = std::min(t.GetLength(), std::max(base, e + g + w));
    } else {
        end = FindRun(t, suffix, std::max(g, 0));
        if (end < 0)
            return false;
    }
    // With no prefix, the wild span is the w characters just before the suffix: .B in xyB starts
    // at 1, not at 0.
    if (e == 0 && g < end - w)
        g = end - w;
    const int start = std::max(g, 0);
    while (end - start != e + w && end < d - 1) {
        end = f > 0 ? FindRun(t, suffix, end + 1) : -1;
        if (end < 0)
            return false;
    }
    if (end - start == e + w) {
        t = t.Left(start) + rule.newChar + t.Right(t.GetLength() - end - f);
        out = t;
    }
    // Also true when the span had the wrong length and t was left alone; the caller ends the
    // repetitions by comparing t with its earlier value.
    return true;
}

} // namespace

int FormatChars(const CFormatInfo& format, CStdStr<wchar_t> in, CStdStr<wchar_t>& out, RECOGTYPE type)
{
    const CStdStr<wchar_t>& outFormat = format.strOutFormat;
    if (in.IsEmpty()) {
        if (!format.strDefault.IsEmpty())
            out = format.strDefault;
        return 1;
    }
    out = in;
    // With 男/女 as output format, the text 男 is accepted before a rule can touch it. The three date
    // types are exempt because their format is a layout, not a list.
    if (!outFormat.IsEmpty() && !IsDateType(type) && Occurs(in, outFormat))
        return 1;

    CStdStr<wchar_t> t = in;
    for (const CReplaceChar& rule : format.vecCReplaceChar) {
        for (int rep = 0; rep < kMaxReplaceRepetitions; ++rep) {
            const CStdStr<wchar_t> before = t;
            const bool found = ReplaceOnce(rule, t, out);
            if (!outFormat.IsEmpty() && !IsDateType(type) && type != RECOG_DATE_BY_DIGITS && Occurs(out, outFormat))
                return 1;
            if (!found || t == before)
                break;
        }
    }

    if (!format.strInFormat.IsEmpty() && !outFormat.IsEmpty()) {
        if (IsFormattedDate(type))
            CDateProcess().ProcessDateInfo(format.strInFormat, t, outFormat, out, type);
        else if (type == RECOG_NAME_CHN)
            FormatChineseName(format.strInFormat, t, outFormat, out);
        else if (type == RECOG_NAME_ENG)
            CNameEN().ProcessNameInfo(format.strInFormat, t, outFormat, out);
        else
            out = format.strDefault.IsEmpty() ? t : format.strDefault;
    }
    if (outFormat.IsEmpty() || IsFormattedDate(type) || Occurs(out, outFormat))
        return 1;
    // A text still outside the permitted list gives way to the default, formatted names included;
    // without a default it stays.
    if (!format.strDefault.IsEmpty())
        out = format.strDefault;
    return 1;
}

int CNameEN::ProcessNameInfo(const CStdStr<wchar_t>&, const CStdStr<wchar_t>& text, const CStdStr<wchar_t>&,
                             CStdStr<wchar_t>& out)
{
    // "smith, JOHN ann" becomes "SMITH, John Ann"; repeated spaces survive, since an empty word
    // adds nothing but its space. The text must not be the same string as out, which is written
    // while text is still being read.
    const int p = text.Find(L", ");
    if (p >= 0) {
        CStdStr<wchar_t> surname = text.Left(p);
        out = casemap::MakeUpper(surname) + L", ";
        int pos = p + 2;
        for (;;) {
            const int q = text.Find(L" ", pos);
            const int stop = q < 0 ? text.GetLength() : q;
            if (pos < stop) {
                out.push_back(casemap::ToUpper(text[static_cast<size_t>(pos)]));
                for (int k = pos + 1; k < stop; ++k)
                    out.push_back(casemap::ToLower(text[static_cast<size_t>(k)]));
            }
            if (q < 0)
                break;
            out.push_back(L' ');
            pos = q + 1;
        }
    }
    if (out.IsEmpty() && !text.IsEmpty())
        out = text;
    return 1;
}
