// The date, sex and identity-number operations of the merge-rule interpreter.
#include "postprocess/DateProcess.h"
#include "postprocess/OutputOptimizationProcess.h"

#include <cstdlib>
#include <cwctype>

namespace {

using Text = CStdStr<wchar_t>;

bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

// Value of the leading decimal digits of a text (after white space and a sign), 0 when there are none.
int Value(const Text& t)
{
    return static_cast<int>(std::wcstol(t.c_str(), nullptr, 10));
}

Text TwoDigits(int v)
{
    Text t;
    t.Format(L"%02d", v);
    return t;
}

Text Decimal(int v)
{
    Text t;
    t.Format(L"%d", v);
    return t;
}

bool IsLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// Day and month read from the last four characters of t ("MMDD") form a plausible date.
bool TailIsMonthDay(const Text& t)
{
    const int n = t.GetLength();
    const int day = Value(t.Right(2)), month = Value(t.Mid(n - 4, 2));
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// The last check of codes 24 and 26: "YYYY-MM-DD" by digits, month at most 12, day below 32; empty otherwise.
void CheckBuiltDate(Text& out)
{
    if (out.IsEmpty())
        return;
    bool ok = out.GetLength() == 10;
    for (int i = 0; ok && i < 10; ++i)
        if (i != 4 && i != 7 && !IsDigit(out[static_cast<size_t>(i)]))
            ok = false;
    if (!ok || Value(out.Mid(5, 2)) > 12 || Value(out.Mid(8, 2)) >= 32)
        out.clear();
}

// Digits of a text in order.
Text DigitsOf(const Text& t)
{
    Text g;
    for (wchar_t c : t)
        if (IsDigit(c))
            g += c;
    return g;
}

// Code 33: the end date from a run of digits, at the first eight-digit window that starts with 19 or 20; a month or
// day that does not fit has a misread "4" in its first place taken for "1". d keeps its text without such a window.
void DateFromDigits(const Text& g, Text& d)
{
    for (int k = 0; g.GetLength() - k > 7; ++k) {
        Text t = g.Mid(k);
        if (t.Left(2) != L"20" && t.Left(2) != L"19")
            continue;
        const int day = Value(t.Mid(6, 2)), month = Value(t.Mid(4, 2));
        if (!(day >= 1 && day <= 31 && month >= 1 && month <= 12)) {
            if (t[4] == L'4')
                t[4] = L'1';
            if (t[6] == L'4')
                t[6] = L'1';
        }
        d = t.Left(4) + L"-" + t.Mid(4, 2) + L"-" + t.Mid(6, 2);
        break;
    }
    for (wchar_t& c : d)
        if (c != L'-' && !IsDigit(c))
            c = L'0';
}

} // namespace

bool COutputOptimizationProcess::isDateYYYYMMDD(const CStdStr<wchar_t>& t)
{
    if (t.GetLength() != 10)
        return false;
    auto at = [&](int i) { return t[static_cast<size_t>(i)]; };
    if ((at(0) != L'1' && at(0) != L'2') || (at(1) != L'0' && at(1) != L'9') || !IsDigit(at(2)) || !IsDigit(at(3)))
        return false;
    if (at(4) != L'-' || at(7) != L'-' || !IsDigit(at(6)) || !IsDigit(at(9)))
        return false;
    if (at(5) == L'0') {
        if (at(6) == L'0')
            return false;
    } else if (at(5) == L'1') {
        if (at(6) > L'2')
            return false;
    } else {
        return false;
    }
    switch (at(8)) {
    case L'0':
        return at(9) != L'0';
    case L'1':
    case L'2':
        return true;
    case L'3':
        return at(9) <= L'1';
    default:
        return false;
    }
}

bool COutputOptimizationProcess::CorrentIDNumber(const int digits[18])
{
    static const int kWeights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    static const wchar_t kChecks[] = L"10X98765432";
    long sum = 0;
    for (int i = 0; i < 17; ++i) {
        if (digits[i] == L'X' - L'0')
            return false;
        sum += static_cast<long>(digits[i]) * kWeights[i];
    }
    const long r = ((sum % 11) + 11) % 11;
    return kChecks[r] == digits[17] + L'0';
}

bool COutputOptimizationProcess::PassesIDCheck(const CStdStr<wchar_t>& id)
{
    if (id.GetLength() != 18)
        return false;
    int digits[18];
    for (int i = 0; i < 18; ++i)
        digits[i] = static_cast<int>(id[static_cast<size_t>(i)]) - L'0';
    return CorrentIDNumber(digits);
}

COutPutResult* COutputOptimizationProcess::FieldByIndex(int index) const
{
    if (m_pTemplate == nullptr)
        return nullptr;
    for (COutPutResult& f : m_pTemplate->vecOutPutResult)
        if (f.nIndex == index)
            return &f;
    return nullptr;
}

const std::vector<OCR_RESULT>* COutputOptimizationProcess::FirstUnitChars(int index, int type) const
{
    const COutPutResult* f = type == 4 ? FieldByIndex(index) : nullptr;
    if (f == nullptr || f->vecRecogUnit.empty())
        return nullptr;
    return &f->vecRecogUnit.front().recogInfo.vecResult;
}

int COutputOptimizationProcess::ProcessDate(const CMergeUnit& unit)
{
    Text* s = Source(unit);
    if (s == nullptr)
        return 0;
    Text out;
    CDateProcess().ProcessDateInfo(unit.strSrc, *s, unit.strDest, out, static_cast<RECOGTYPE>(4));
    if (Text* d = Dest(unit))
        *d = out;
    return 1;
}

// "YYYY?MM?DD" rewritten with "-" between the parts; a shorter text changes nothing.
int COutputOptimizationProcess::ProcessChnDate(const CMergeUnit& unit)
{
    Text* s = Source(unit);
    if (s == nullptr)
        return 0;
    Text* d = Dest(unit);
    if (d != nullptr && s->GetLength() >= 10)
        *d = s->Left(4) + L"-" + s->Mid(5, 2) + L"-" + s->Mid(8, 2);
    return 1;
}

// A birth year after the limit belongs to the century before.
int COutputOptimizationProcess::ProcessBirth(const CMergeUnit& unit)
{
    Text* s = Source(unit);
    if (s == nullptr)
        return 0;
    const int limit = Value(unit.strSrc), y = Value(s->Left(4));
    Text* d = Dest(unit);
    if (d != nullptr && limit < y)
        *d = Decimal(y - 100) + s->Mid(4);
    return 1;
}

// The issue date of a passport from its expiry date: the day after the expiry, five years earlier for a holder who
// was at most 15 at the five-year issue date, ten years earlier otherwise. A four-digit year already in D stays.
// The birth year comes from the output field at position 5; without it D is emptied.
int COutputOptimizationProcess::ProcessNewPPIssueDate(const CMergeUnit& unit)
{
    Text* s = Source(unit);
    if (s == nullptr)
        return 0;
    Text* d = Dest(unit);
    const Text given = d != nullptr ? *d : Text();
    int day = Value(s->Right(2)), month = Value(s->Mid(5, 2));
    int year = Value(s->Left(4));
    const auto& fields = m_pTemplate->vecOutPutResult;
    const int birthYear = fields.size() > 5 ? Value(fields[5].strResult.Left(4)) : 0;

    ++day;
    if (month == 4 || month == 6 || month == 9 || month == 11) {
        if (day == 31) {
            day = 1;
            ++month;
        }
    } else if (month == 2) {
        if (day == (IsLeap(year) ? 30 : 29)) {
            day = 1;
            month = 3;
        }
    } else if (day == 32) {
        day = 1;
        if (++month == 13) {
            month = 1;
            ++year;
        }
    }

    Text yearText = Decimal(Value(given));
    if (yearText.GetLength() <= 3)
        yearText = Decimal(Value(s->Left(4)) - 5 - birthYear <= 15 ? year - 5 : year - 10);
    if (d != nullptr)
        *d = birthYear < 1 ? Text() : yearText + L"-" + TwoDigits(month) + L"-" + TwoDigits(day);
    return 1;
}

// Sex from the identity number when the field does not read 男 or 女; a number of another length tells nothing.
int COutputOptimizationProcess::OperateSex(const CMergeUnit& unit)
{
    Text* s = Source(unit);
    Text* d = Dest(unit);
    if (s == nullptr || d == nullptr)
        return 0;
    const wchar_t first = d->GetAt(0);
    if (first == L'男' || first == L'女')
        return 1;
    const int n = s->GetLength();
    if (n == 18)
        *d = Value(s->Mid(16, 1)) % 2 ? L"男" : L"女";
    else if (n == 15)
        *d = (s->GetAt(14) == L'X' || Value(s->Mid(14, 1)) % 2) ? L"男" : L"女";
    return 1;
}

// Vehicle-licence date from a digit run ending "YMMDD" with a decade digit before it.
int COutputOptimizationProcess::OperateVehicleDate(const CMergeUnit& unit)
{
    Text* s = Source(unit);
    if (s == nullptr)
        return 0;
    Text out;
    for (int k = 0; s->GetLength() - k > 4; ++k) {
        const Text t = s->Left(s->GetLength() - k);
        if (!TailIsMonthDay(t))
            continue;
        const Text h = t.Right(5);
        const wchar_t decade = t.GetLength() >= 6 ? t[t.size() - 6] : 0;
        const wchar_t* prefix = decade == L'9' ? L"199" : decade == L'1' ? L"201" : decade == L'2' ? L"202" : L"200";
        out = Text(prefix) + h.Left(1) + L"-" + h.Mid(1, 2) + L"-" + h.Mid(3, 2);
        break;
    }
    CheckBuiltDate(out);
    if (Text* d = Dest(unit))
        *d = out;
    return 1;
}

// Driving-licence date from a digit run ending "YYMMDD"; years below the pivot are 20YY.
int COutputOptimizationProcess::OperateDrivingDate(const CMergeUnit& unit)
{
    Text* s = Source(unit);
    if (s == nullptr)
        return 0;
    const int pivot = Value(unit.strSrc);
    Text out;
    for (int k = 0; s->GetLength() - k > 5; ++k) {
        const Text t = s->Left(s->GetLength() - k);
        if (!TailIsMonthDay(t))
            continue;
        const Text h = t.Right(6);
        out = Text(Value(h.Left(2)) < pivot ? L"20" : L"19") + h.Left(2) + L"-" + h.Mid(2, 2) + L"-" + h.Mid(4, 2);
        break;
    }
    if (Text* d = Dest(unit))
        *d = out;
    return 1;
}

// Vehicle-licence date: "YYMMDD" of this century up to the limit, else the last eight characters as "YYYYMMDD".
int COutputOptimizationProcess::OperateVehicle2Date(const CMergeUnit& unit)
{
    Text* s = Source(unit);
    if (s == nullptr)
        return 0;
    const int limit = Value(unit.strSrc);
    Text out;
    for (int k = 0; s->GetLength() - k > 4; ++k) {
        const Text t = s->Left(s->GetLength() - k);
        if (t.GetLength() < 6 || !TailIsMonthDay(t))
            continue;
        const Text h = t.Right(6);
        out = L"20" + h.Left(2);
        if (limit >= Value(out)) {
            out += L"-" + h.Mid(2, 2) + L"-" + h.Mid(4, 2);
            break;
        }
        out.clear();
    }
    if (out.IsEmpty() && s->GetLength() >= 8) {
        const Text h = s->Right(8);
        out = h.Left(4) + L"-" + h.Mid(4, 2) + L"-" + h.Mid(6, 2);
    }
    CheckBuiltDate(out);
    if (Text* d = Dest(unit))
        *d = out;
    return 1;
}

// The identity number and the birth date agree: a number that passes its check gives the birth date; one that
// fails takes the birth date's digits when that makes it pass. A number that passes neither way tells nothing, and
// both fields stay as they are: its date digits are as likely wrong as the birth field.
int COutputOptimizationProcess::SIDCardBirthIDNumber(const CMergeUnit& unit)
{
    const int a = unit.nSrcUnitIndex, b = unit.nDestUnitIndex;
    auto& fields = m_pTemplate->vecOutPutResult;
    Text id;
    if (!m_pTemplate->vecAllRecogUnit.empty() && !fields.empty() && !fields.back().vecRecogUnit.empty() &&
        fields.back().vecRecogUnit.front().nIndex == a) {
        for (wchar_t c : fields.back().strResult)
            id += IsDigit(c) ? c : L'X';
        if (id.GetLength() > 18)
            id = id.Right(18);
        while (id.GetLength() < 18)
            id += L'X';
    }
    COutPutResult* fa = FieldByIndex(a);
    if (fa == nullptr || id.IsEmpty())
        return 0;
    COutPutResult* fb = FieldByIndex(b);
    const Text birth = fb != nullptr ? fb->strResult : Text();
    if (PassesIDCheck(id)) {
        if (fb != nullptr)
            fb->strResult = id.Mid(6, 4) + L"-" + id.Mid(10, 2) + L"-" + id.Mid(12, 2);
        fa->strResult = id;
        return 1;
    }
    if (birth.GetLength() == 10) {
        Text t = birth;
        t.Remove(L'-');
        if (t.GetLength() >= 8) {
            const Text joined = id.Left(6) + t.Left(8) + id.Mid(14);
            if (PassesIDCheck(joined))
                fa->strResult = joined;
        }
    }
    return 1;
}

// Validity of a driving licence: S becomes "6年", "10年" or empty; D the end date or empty.
int COutputOptimizationProcess::OperateDrivingDate2(const CMergeUnit& unit)
{
    Text* s = Source(unit);
    Text* d = Dest(unit);
    if (s == nullptr || d == nullptr)
        return 0;
    Text& S = *s;
    Text& D = *d;

    const int k = S.Find(L'年');
    if (k >= 1) {
        const wchar_t ch = S[static_cast<size_t>(k - 1)];
        S = ch == L'0' ? L"10年" : L"6年";
        const std::vector<OCR_RESULT>* so = FirstUnitChars(unit.nSrcUnitIndex, unit.nSrcUnitType);
        const std::vector<OCR_RESULT>* dO = FirstUnitChars(unit.nDestUnitIndex, unit.nDestUnitType);
        if (ch != L'0' && ch != L'6' && so != nullptr && dO != nullptr) {
            const OCR_RESULT* y = nullptr;
            for (const OCR_RESULT& c : *so)
                if (c.wCode[0] == L'年') {
                    y = &c;
                    break;
                }
            if (y != nullptr)
                for (auto it = dO->rbegin(); it != dO->rend(); ++it) {
                    const OCR_RESULT& r = *it;
                    if (r.left < y->left && r.top < y->bottom && y->top < r.bottom) {
                        if (y->right + r.right - 2 * y->left > 0) {
                            if (r.wCode[0] == L'0')
                                S = L"10年";
                            else if (r.wCode[0] == L'6')
                                S = L"6年";
                        }
                        break;
                    }
                }
        }
        D.clear();
        return 1;
    }
    if (S.IsEmpty()) {
        if (D.GetLength() != 10) {
            S = L"6年";
            D.clear();
        }
        return 1;
    }
    const int pEffect = S.Find(L'效'), pLimit = S.Find(L'限'), pHave = S.Find(L'有');
    if (pEffect < 0 && pLimit < 0 && pHave < 0) {
        const int to = S.Find(L'至');
        if (to < 0) {
            const Text g = DigitsOf(S);
            if (g.GetLength() >= 6) {
                if (isDateYYYYMMDD(D)) {
                    S.clear();
                    return 1;
                }
                DateFromDigits(g, D);
            }
            if (!isDateYYYYMMDD(D)) {
                S = g.Find(L"10") >= 0 ? L"10年" : L"6年";
                D.clear();
            } else {
                S.clear();
            }
        } else {
            if (isDateYYYYMMDD(D)) {
                S.clear();
                return 1;
            }
            DateFromDigits(DigitsOf(S.Mid(to + 1)), D);
            if (D.GetLength() == 10) {
                S.clear();
            } else {
                S = L"6年";
                D.clear();
            }
        }
        return 1;
    }
    D.clear();
    const int x = pEffect <= pLimit ? pLimit : pEffect;
    const int m = pHave > x ? pHave : x;
    for (int j = S.GetLength() - 1; j > m; --j) {
        if (S[static_cast<size_t>(j)] == L'6')
            break;
        if (S[static_cast<size_t>(j)] == L'0' && j - 1 > m && S[static_cast<size_t>(j - 1)] == L'1') {
            S = L"10年";
            return 1;
        }
    }
    S = L"6年";
    return 1;
}

// The identity number rebuilt from the digit (or "X") candidates of the first post-processing unit, unless the
// field's number passes its check.
int COutputOptimizationProcess::SIDCardReplaceHanzi(const CMergeUnit& unit)
{
    const auto& units = m_pTemplate->vecAllRecogUnit;
    if (units.empty() || units.front().bRecog || units.front().nIndex != unit.nSrcUnitIndex)
        return 0;
    Text id;
    for (const OCR_RESULT& c : units.front().recogInfo.vecResult) {
        wchar_t pick = static_cast<wchar_t>(QuelbyTextCode(c.wCode[0]));
        for (int k = 0; k < kQuelbyCandidates; ++k) {
            const wchar_t w = static_cast<wchar_t>(c.wCode[k]);
            if (IsDigit(w) || w == L'X') {
                pick = w;
                break;
            }
        }
        id += pick;
    }
    COutPutResult* f = FieldByIndex(unit.nSrcUnitIndex);
    if (id.IsEmpty() || f == nullptr)
        return 0;
    // A number that passes its check (as read or as the number check repaired it) is kept.
    if (f->strResult.GetLength() == 18 && PassesIDCheck(f->strResult))
        return 1;
    f->strResult = id;
    return 1;
}

// Eight characters of D from position nProcessPos on are replaced, wherever they occur, by S without its dashes.
int COutputOptimizationProcess::SIDCardRReplaceDate(const CMergeUnit& unit)
{
    Text* s = Source(unit);
    Text* d = Dest(unit);
    if (s == nullptr || d == nullptr)
        return 0;
    const int k = unit.nProcessPos;
    if (k >= 0 && k < d->GetLength()) {
        Text digits = *s;
        digits.Remove(L'-');
        const Text w = d->Mid(k, 8);
        d->Replace(w.c_str(), digits.c_str());
    }
    return 1;
}

// The century of a date from the letter at position 18 of an MRZ line: A 18, B 19, C 20.
int COutputOptimizationProcess::CheckDateCentury(const CMergeUnit& unit)
{
    Text* s = Source(unit);
    Text* d = Dest(unit);
    if (s == nullptr || d == nullptr)
        return 0;
    if (s->GetLength() >= 30 && d->GetLength() == 10) {
        const wchar_t c = (*s)[18];
        const wchar_t* century = c == L'A' ? L"18" : c == L'B' ? L"19" : c == L'C' ? L"20" : nullptr;
        if (century != nullptr) {
            (*d)[0] = century[0];
            (*d)[1] = century[1];
        }
    }
    return 1;
}
