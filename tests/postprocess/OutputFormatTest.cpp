// Output formats: replace rules with wildcards, allowed texts, defaults, date and English-name formatting.
#include "postprocess/OutputFormat.h"
#include "postprocess/CaseMap.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

// Rules are stored in the order given, which the tests rely on. The input format comes last, after
// the output format and the default text.
CFormatInfo Format(std::vector<std::pair<const wchar_t*, const wchar_t*>> rules, const wchar_t* outFormat = L"",
                   const wchar_t* defaultText = L"", const wchar_t* inFormat = L"")
{
    CFormatInfo f;
    f.strInFormat = inFormat;
    f.strOutFormat = outFormat;
    f.strDefault = defaultText;
    for (const auto& r : rules) {
        CReplaceChar c;
        c.oldChar = r.first;
        c.newChar = r.second;
        f.vecCReplaceChar.push_back(c);
    }
    return f;
}

} // namespace

TEST(OutputFormat, RulesAllowedTextsAndDefaults)
{
    struct Case
    {
        const char* what;
        CFormatInfo format;
        int type;
        const wchar_t* in;
        const wchar_t* out;
    };
    // Allowed texts are matched as parts of the output format: "男" passes against "男女". With
    // "XO0", the first replacement turns "00" into "O0", which is already allowed, so the second 0
    // stays. In list order, "ab" becomes "bb" by the first rule and "cc" by the second. Each dot
    // stands for one character, so "1.." takes "123" out of "A123B".
    const Case cases[] = {
        {"empty text takes the default", Format({}, L"", L"无"), 20, L"", L"无"},
        {"empty text without default", Format({}), 20, L"", L""},
        {"allowed text unchanged", Format({{L"男", L"X"}}, L"男女", L"未知"), 1, L"男", L"男"},
        {"text not allowed takes the default", Format({}, L"男女", L"未知"), 1, L"X", L"未知"},
        {"every 0 becomes O", Format({{L"0", L"O"}}), 0, L"J0HN 0", L"JOHN O"},
        {"prefix and two wildcards", Format({{L"1..", L"X"}}), 20, L"A123B", L"AXB"},
        {"wildcard and suffix", Format({{L"A.C", L"-"}}), 20, L"xABCy", L"x-y"},
        {"leading wildcard before a suffix", Format({{L".B", L"#"}}), 20, L"xAB", L"x#"},
        {"rule stops once the text is allowed", Format({{L"0", L"O"}}, L"XO0"), 20, L"00", L"O0"},
        {"rules in list order", Format({{L"a", L"b"}, {L"b", L"c"}}), 20, L"ab", L"cc"},
        {"no match leaves the text", Format({{L"q", L"z"}}), 20, L"abc", L"abc"},
        {"other type with formats takes the default", Format({}, L"zzz", L"D", L"x"), 20, L"abc", L"D"},
        {"English name", Format({}, L"N", L"", L"N"), 11, L"SMITH, JOHN PAUL", L"SMITH, John Paul"},
        {"English name without comma", Format({}, L"N", L"", L"N"), 11, L"SMITH JOHN", L"SMITH JOHN"},
        {"date reformatted", Format({}, L"YYYY-MM-DD", L"", L"YYYYMMDD"), 4, L"19900512", L"1990-05-12"},
    };
    for (const Case& c : cases) {
        CStdStr<wchar_t> text = c.in;
        // The same string is input and output, so formatting in place has to work. The result is 1
        // even when the default replaces the text.
        EXPECT_EQ(FormatChars(c.format, text, text, static_cast<RECOGTYPE>(c.type)), 1);
        EXPECT_EQ(text, c.out) << c.what;
    }
}

TEST(OutputFormat, SelfRecreatingRuleStops)
{
    // Each replacement brings its own match back: the repetitions are bounded.
    CStdStr<wchar_t> text = L"a0b";
    FormatChars(Format({{L"0", L"00"}}), text, text, RECOG_TEXT);
    // The a and b give 2, the original 0 gives 1, and each repetition lengthens the text by one.
    EXPECT_EQ(text.GetLength(), 2 + kMaxReplaceRepetitions + 1);
    text = L"a0b";
    FormatChars(Format({{L"0", L"0"}}), text, text, RECOG_TEXT);
    EXPECT_EQ(text, L"a0b");
}

TEST(OutputFormat, EnglishNamesCapitaliseInEveryLocale)
{
    // Copied into a string because a later setlocale call may overwrite the buffer behind the
    // returned pointer.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    CStdStr<wchar_t> out;
    CNameEN().ProcessNameInfo(L"", L"müller, élodie anne", L"", out);
    EXPECT_EQ(out, L"MÜLLER, Élodie Anne");
    // ß has no single-character capital, so it maps to itself.
    EXPECT_EQ(casemap::ToUpper(L'ß'), L'ß');
    EXPECT_EQ(casemap::ToLower(L'Σ'), L'σ');
    EXPECT_EQ(casemap::ToUpper(L'ж'), L'Ж');
    // Restored so that later tests in this process do not run in the "C" locale.
    std::setlocale(LC_ALL, saved.c_str());
    // Without a comma, a non-empty output is kept; an empty one receives the input unchanged.
    out = L"keep";
    CNameEN().ProcessNameInfo(L"", L"NO COMMA", L"", out);
    EXPECT_EQ(out, L"keep");
    out.Empty();
    CNameEN().ProcessNameInfo(L"", L"NO COMMA", L"", out);
    EXPECT_EQ(out, L"NO COMMA");
}
