/*
 * Checks a wide-character string class through its public calls, with one narrow string for the
 * char instantiation. Each test builds its own string and does not depend on the others. Within a
 * test the calls build on each other: an edit changes the string that the next expected value is
 * counted from, so steps cannot be moved alone. Indexes out of range, negative counts and null
 * pointers are expected to give bounded results, not errors.
 */
#include "base/StdStr.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using S = CStdStr<wchar_t>;

TEST(StdStr, SubstringsClampOutOfRangeCounts)
{
    const S s(L"ABCDEF");
    struct Case
    {
        S got;
        const wchar_t* want;
    };
    const Case cases[] = {
        {s.Left(2), L"AB"},       {s.Left(-1), L""},     {s.Left(99), L"ABCDEF"}, {s.Right(2), L"EF"},
        {s.Right(99), L"ABCDEF"}, {s.Right(-3), L""},    {s.Mid(4), L"EF"},       {s.Mid(-2), L"ABCDEF"},
        {s.Mid(9), L""},          {s.Mid(1, 3), L"BCD"}, {s.Mid(4, 99), L"EF"},   {s.Mid(2, -1), L""},
        {s.Mid(99, 2), L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, S(c.want));
}

TEST(StdStr, SearchAndEdit)
{
    S s(L"a-b-c");
    EXPECT_EQ(s.Find(L'-'), 1);
    EXPECT_EQ(s.Find(L'-', 2), 3);
    EXPECT_EQ(s.Find(L'-', 99), -1);
    EXPECT_EQ(s.Find(L"b-"), 2);
    EXPECT_EQ(s.Find(static_cast<const wchar_t*>(nullptr)), -1);
    EXPECT_EQ(s.ReverseFind(L'-'), 3);
    EXPECT_EQ(s.FindOneOf(L"xc"), 4);

    EXPECT_EQ(s.Replace(L"-", L"--"), 2); // replacement contains the pattern: no endless loop
    EXPECT_EQ(s, S(L"a--b--c"));
    EXPECT_EQ(s.Replace(L"--", L""), 2);
    EXPECT_EQ(s, S(L"abc"));
    // Insert answers the new length: index 99 is clamped to the end (abcz, 4) and -5 to the start
    // (<<abcz, 6).
    EXPECT_EQ(s.Insert(99, L'z'), 4);
    EXPECT_EQ(s.Insert(-5, L"<<"), 6);
    EXPECT_EQ(s, S(L"<<abcz"));
    // Delete also answers the length that is left, here the first < alone, while Remove answers
    // how many characters it took out.
    EXPECT_EQ(s.Delete(1, 99), 1);
    EXPECT_EQ(s.Delete(5), 1);
    EXPECT_EQ(s.Remove(L'<'), 1);
    EXPECT_TRUE(s.IsEmpty());
}

TEST(StdStr, CharacterAccessOutsideIsHarmless)
{
    S s(L"ab");
    EXPECT_EQ(s.GetAt(1), L'b');
    EXPECT_EQ(s.GetAt(2), 0);
    EXPECT_EQ(s.GetAt(-1), 0);
    s.SetAt(5, L'x');
    s.SetAt(0, L'X');
    EXPECT_EQ(s, S(L"Xb"));
    EXPECT_EQ(s[1], L'b');
}

TEST(StdStr, TrimCaseCompare)
{
    S s(L" \tMixed Case \n");
    s.Trim();
    EXPECT_EQ(s, S(L"Mixed Case"));
    // A copy is upper-cased, since s must keep its mixed case for the comparisons below.
    EXPECT_EQ(S(s).MakeUpper(), S(L"MIXED CASE"));
    EXPECT_EQ(s.CompareNoCase(L"mixed CASE"), 0);
    EXPECT_LT(s.Compare(L"Mixed Casf"), 0);
    EXPECT_EQ(S(L"xxaxx").TrimLeft(L'x').TrimRight(L'x'), S(L"a"));
    EXPECT_TRUE(s == L"Mixed Case");
    EXPECT_FALSE(s != L"Mixed Case");
    const S fromNull(static_cast<const wchar_t*>(nullptr));
    EXPECT_TRUE(fromNull.IsEmpty());
}

TEST(StdStr, FormatGrowsPastItsFirstBuffer)
{
    S s;
    s.Format(L"%d-%ls-%.2f", 42, L"abc", 3.14159);
    EXPECT_EQ(s, S(L"42-abc-3.14"));
    const std::wstring big(5000, L'q');
    s.Format(L"[%ls]", big.c_str());
    EXPECT_EQ(s.GetLength(), 5002);
    EXPECT_EQ(s.Left(2), S(L"[q"));
    CStdStr<char> narrow;
    narrow.Format("%s:%03d", "id", 7);
    EXPECT_EQ(narrow, "id:007");
}

} // namespace
