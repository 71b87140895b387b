// CStdStr<wchar_t>: the library's wide-string class, a std::wstring with the CString-style operations the engine
// uses (counted substrings, search from a position, insert and delete, trimming, case, formatting).
#pragma once

#include <algorithm>
#include <cstdarg>
#include <cwchar>
#include <cwctype>
#include <string>
#include <type_traits>
#include <vector>

// Extends std::basic_string with int lengths and positions, so that -1 can stand for not found and
// bad positions are clamped or ignored by the named operations. These pass their ints through the
// private helpers Clamp_, InRange_ and Pos_ and then call the base string, which holds the only
// state. Format and FormatV build their text in a separate buffer and assign it at the end.
// FormatV has a definition for wchar_t and for char, because the two C formatting functions report
// a short buffer differently.
template <typename CharT> class CStdStr : public std::basic_string<CharT>
{
public:
    using Base = std::basic_string<CharT>;
    using Base::Base;

    CStdStr() = default;
    CStdStr(const Base& s) : Base(s) {}
    // Left, Right and Mid return through this constructor, since substr yields a Base.
    CStdStr(Base&& s) : Base(std::move(s)) {}
    // Null becomes the empty string; the standard constructor requires a non-null pointer.
    CStdStr(const CharT* s) : Base(s ? s : Empty_()) {}

    CStdStr& operator=(const CharT* s)
    {
        Base::assign(s ? s : Empty_());
        return *this;
    }
    CStdStr& operator=(const Base& s)
    {
        Base::assign(s);
        return *this;
    }
    // Gives length 1 for every character, 0 included, so assigning CharT(0) does not empty the
    // string.
    CStdStr& operator=(CharT c)
    {
        Base::assign(1, c);
        return *this;
    }

    // The pointer belongs to the string and lasts only until the string is changed or destroyed,
    // so it must not be kept from a temporary such as the result of Mid.
    operator const CharT*() const { return Base::c_str(); }

    // Indexing by any integer type. With only the string's own operator[](size_t), an int index where size_t is 32
    // bits (ARM) matches the built-in subscript through the pointer conversion just as well, which is ambiguous.
    template <typename I, typename = std::enable_if_t<std::is_integral_v<I>>> CharT& operator[](I i)
    {
        // The index is not checked and a negative one wraps to a huge size_type; GetAt and SetAt
        // are the checked forms.
        return Base::operator[](static_cast<typename Base::size_type>(i));
    }
    template <typename I, typename = std::enable_if_t<std::is_integral_v<I>>> const CharT& operator[](I i) const
    {
        return Base::operator[](static_cast<typename Base::size_type>(i));
    }

    int GetLength() const { return static_cast<int>(Base::size()); }
    bool IsEmpty() const { return Base::empty(); }
    void Empty() { Base::clear(); }
    // Character access outside the string reads 0 and writes nothing (nothing throws out of the library).
    CharT GetAt(int i) const { return InRange_(i) ? (*this)[static_cast<size_t>(i)] : CharT(0); }
    void SetAt(int i, CharT c)
    {
        if (InRange_(i))
            (*this)[static_cast<size_t>(i)] = c;
    }

    // Substrings; counts and positions outside the string are clamped.
    CStdStr Left(int count) const { return Base::substr(0, static_cast<size_t>(Clamp_(count))); }
    CStdStr Right(int count) const
    {
        // Clamping to the length keeps the subtraction below from wrapping: for "abcde" and 2 it
        // is substr(3, 2), "de".
        size_t n = static_cast<size_t>(Clamp_(count));
        return Base::substr(Base::size() - n, n);
    }
    CStdStr Mid(int first) const { return Base::substr(static_cast<size_t>(Clamp_(first))); }
    CStdStr Mid(int first, int count) const
    {
        // substr throws when the start lies past the end, so the start is clamped; a count that is
        // too long is cut by substr itself. "abcdef".Mid(4, 10) gives "ef".
        size_t f = static_cast<size_t>(Clamp_(first));
        return Base::substr(f, static_cast<size_t>(std::max(count, 0)));
    }

    // Search; -1 when not found.
    int Find(CharT c, int start = 0) const { return Pos_(Base::find(c, static_cast<size_t>(std::max(start, 0)))); }
    int Find(const CharT* s, int start = 0) const
    {
        if (s == nullptr)
            return -1;
        // A start past the end finds nothing, while an empty s is found at start itself.
        return Pos_(Base::find(s, static_cast<size_t>(std::max(start, 0))));
    }
    int ReverseFind(CharT c) const { return Pos_(Base::rfind(c)); }
    int FindOneOf(const CharT* set) const { return set ? Pos_(Base::find_first_of(set)) : -1; }

    // Editing; each returns the new length.
    int Insert(int index, CharT c)
    {
        Base::insert(static_cast<size_t>(Clamp_(index)), 1, c);
        return GetLength();
    }
    int Insert(int index, const CharT* s)
    {
        // A negative index inserts at the front and one past the end appends; null changes
        // nothing.
        if (s)
            Base::insert(static_cast<size_t>(Clamp_(index)), s);
        return GetLength();
    }
    int Delete(int index, int count = 1)
    {
        // Unlike Insert, an index outside the string is ignored, not clamped. erase cuts an
        // overlong count, so Delete(1, 10) on "abcd" leaves "a".
        if (index >= 0 && index < GetLength() && count > 0)
            Base::erase(static_cast<size_t>(index), static_cast<size_t>(count));
        return GetLength();
    }
    // Replaces every occurrence; returns the number of replacements.
    int Replace(const CharT* from, const CharT* to)
    {
        if (from == nullptr || *from == 0)
            return 0;
        // Copies, because from or to may point into this string, whose buffer changes in the loop.
        Base f(from), t(to ? to : Empty_());
        int n = 0;
        // The search resumes behind the inserted text, so a replacement that contains from is not
        // replaced again: "a" to "aa" turns "aba" into "aabaa" with n = 2.
        for (size_t p = Base::find(f); p != Base::npos; p = Base::find(f, p + t.size()), ++n)
            Base::replace(p, f.size(), t);
        return n;
    }
    int Replace(CharT from, CharT to)
    {
        int n = 0;
        for (auto& c : *this)
            if (c == from) {
                c = to;
                ++n;
            }
        return n;
    }
    int Remove(CharT c)
    {
        size_t before = Base::size();
        Base::erase(std::remove(Base::begin(), Base::end(), c), Base::end());
        return static_cast<int>(before - Base::size());
    }

    CStdStr& MakeUpper()
    {
        // Maps one character at a time by the current C locale, so the length never changes.
        for (auto& c : *this)
            c = static_cast<CharT>(std::towupper(static_cast<wint_t>(c)));
        return *this;
    }
    CStdStr& MakeLower()
    {
        for (auto& c : *this)
            c = static_cast<CharT>(std::towlower(static_cast<wint_t>(c)));
        return *this;
    }
    CStdStr& TrimLeft()
    {
        size_t i = 0;
        while (i < Base::size() && std::iswspace(static_cast<wint_t>((*this)[i])))
            ++i;
        Base::erase(0, i);
        return *this;
    }
    CStdStr& TrimRight()
    {
        size_t n = Base::size();
        // n ends as the number of characters to keep; it reaches 0 for a string of blanks only,
        // and erase(n) with n equal to the size removes nothing.
        while (n > 0 && std::iswspace(static_cast<wint_t>((*this)[n - 1])))
            --n;
        Base::erase(n);
        return *this;
    }
    // The right end goes first, which leaves TrimLeft fewer characters to shift.
    CStdStr& Trim() { return TrimRight().TrimLeft(); }
    CStdStr& TrimLeft(CharT c)
    {
        size_t i = 0;
        while (i < Base::size() && (*this)[i] == c)
            ++i;
        Base::erase(0, i);
        return *this;
    }
    CStdStr& TrimRight(CharT c)
    {
        size_t n = Base::size();
        while (n > 0 && (*this)[n - 1] == c)
            --n;
        Base::erase(n);
        return *this;
    }

    int Compare(const CharT* s) const { return Base::compare(s ? s : Empty_()); }
    int CompareNoCase(const CharT* s) const
    {
        // Works on lowered copies; a null s becomes an empty b. Lowering decides the order too:
        // "Z" comes after "_" here but before it in Compare.
        CStdStr a(*this), b(s);
        a.MakeLower();
        b.MakeLower();
        return a.Compare(b.c_str());
    }

    // printf-style formatting into this string.
    void Format(const CharT* format, ...)
    {
        va_list args;
        va_start(args, format);
        FormatV(format, args);
        va_end(args);
    }
    void FormatV(const CharT* format, va_list args);

private:
    // An array rather than a literal, since "" and L"" each fit one character type only.
    static const CharT* Empty_()
    {
        static const CharT empty[1] = {0};
        return empty;
    }
    // The result may equal the length, which substr and insert accept as a position.
    int Clamp_(int n) const { return std::clamp(n, 0, GetLength()); }
    bool InRange_(int i) const { return i >= 0 && i < GetLength(); }
    static int Pos_(size_t p) { return p == Base::npos ? -1 : static_cast<int>(p); }
};

template <> inline void CStdStr<wchar_t>::FormatV(const wchar_t* format, va_list args)
{
    std::vector<wchar_t> buffer(256);
    for (;;) {
        // Each attempt consumes its argument list, so every round formats from a fresh copy.
        va_list copy;
        va_copy(copy, args);
        int n = std::vswprintf(buffer.data(), buffer.size(), format, copy);
        va_end(copy);
        // n leaves out the terminator, so it must stay below the buffer size.
        if (n >= 0 && static_cast<size_t>(n) < buffer.size()) {
            assign(buffer.data(), static_cast<size_t>(n));
            return;
        }
        // A negative n does not tell a short buffer from a format error, so growth needs an end.
        // Sizes run 256, 1024 and so on up to 4194304; if that fails too, the string is left
        // empty.
        if (buffer.size() > (1u << 20)) {
            clear();
            return;
        }
        buffer.resize(buffer.size() * 4);
    }
}

template <> inline void CStdStr<char>::FormatV(const char* format, va_list args)
{
    va_list copy;
    // The measuring call uses up the copy and leaves args for the second call.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) {
        clear();
        return;
    }
    // vsnprintf reports the length without the terminator, so a text of 12 characters needs 13.
    std::vector<char> buffer(static_cast<size_t>(n) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    assign(buffer.data(), static_cast<size_t>(n));
}

using CStdStringW = CStdStr<wchar_t>;
using CStdStringA = CStdStr<char>;
