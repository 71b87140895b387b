// The expression automaton against std::wregex: every expression is also translated into ECMAScript (the classes
// into ranges, the counts as this language defines them) and both must give the same answer on every text; then the
// failing position and the labels the automaton reports, the graph operations, and malformed expressions.
#include "locate/RegExp.h"
// GCC 12 draws a false -Wmaybe-uninitialized from std::regex's own code in the sanitizer build.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "locate/AdjacentTable.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>
#include <vector>

namespace {

// A literal character for ECMAScript.
std::wstring Lit(wchar_t c)
{
    static const std::wstring kSpecial = L"\\^$.|?*+()[]{}/-";
    std::wstring out;
    if (kSpecial.find(c) != std::wstring::npos)
        out.push_back(L'\\');
    out.push_back(c);
    return out;
}

// One unit of our language at text[i] (an escape or a character) in ECMAScript; advances i.
std::wstring Atom(const std::wstring& text, size_t& i)
{
    if (text[i] == L'\\' && i + 1 < text.size()) {
        const wchar_t c = text[i + 1];
        const std::wstring escaped = L"()[]{}*+?|";
        std::wstring out;
        if (escaped.find(c) != std::wstring::npos)
            out = Lit(c);
        else if (c == L'D')
            out = L"[0-9]";
        else if (c == L'C')
            out = L"[A-Z]";
        else if (c == L'L')
            out = L"[a-z]";
        else if (c == L'S')
            out = L"[\\u4E00-\\u9FA5]";
        else if (c == L'T')
            out = L"[^\\s\\S]";
        // An unknown escape leaves out empty: the backslash alone is then taken as a literal and
        // the next call reads the character after it, so \x becomes a literal backslash followed
        // by x.
        if (!out.empty()) {
            i += 2;
            return out;
        }
    }
    return Lit(text[i++]);
}

// Our expression in ECMAScript: "[...]" a group of alternatives, "{m}" and "{m,}" exactly m, "{m,-1}" m or more.
std::wstring ToEcma(const std::wstring& text)
{
    std::wstring out;
    size_t i = 0;
    while (i < text.size()) {
        const wchar_t c = text[i];
        if (c == L'@') {
            // ECMAScript joins neighbours without an operator, so the sign is dropped: A@B becomes
            // AB.
            ++i; // the concatenation operator
        } else if (c == L'(' || c == L')' || c == L'*' || c == L'+' || c == L'?' || c == L'|') {
            out.push_back(c);
            ++i;
        } else if (c == L'[') {
            // A group rather than an ECMAScript class, because a hyphen in our lists is one more
            // alternative: [A-C] becomes (?:A|\-|C), which refuses B.
            out += L"(?:";
            ++i;
            bool first = true;
            while (i < text.size() && text[i] != L']') {
                if (!first)
                    out += L"|";
                out += Atom(text, i);
                first = false;
            }
            out += L")";
            ++i;
        } else if (c == L'{') {
            // The closing brace must exist, so callers pass only expressions that are meant to
            // compile.
            const size_t close = text.find(L'}', i);
            std::wstring body = text.substr(i + 1, close - i - 1);
            // "2,-1" becomes "2,", which ECMAScript reads as two or more, and "2," becomes "2",
            // exactly two. The second test must stay an else: run after the first, it would strip
            // the comma just left and turn "or more" into "exactly".
            if (body.size() > 3 && body.compare(body.size() - 3, 3, L",-1") == 0)
                body = body.substr(0, body.size() - 2);
            else if (!body.empty() && body.back() == L',')
                body.pop_back();
            out += L"{" + body + L"}";
            i = close + 1;
        } else {
            out += Atom(text, i);
        }
    }
    return out;
}

std::vector<uint16_t> Codes(const std::wstring& text)
{
    return std::vector<uint16_t>(text.begin(), text.end());
}

// A fresh automaton for each call, so no earlier match can influence the answer. False covers a
// refused text and an expression that does not compile alike, since MatchCodes returns 0 for both.
bool Ours(const std::wstring& expression, const std::wstring& text)
{
    CRegExp re;
    return re.MatchCodes(expression.c_str(), Codes(text)) == 1;
}

bool Reference(const std::wstring& expression, const std::wstring& text)
{
    return std::regex_match(text, std::wregex(ToEcma(expression), std::regex::ECMAScript));
}

} // namespace

// The expected answers are written by hand and held against both matchers, so a mistake shared by
// the translation and the automaton still shows up.
TEST(RegExp, AcceptsWhatTheReferenceAccepts)
{
    struct Case
    {
        const wchar_t* expression;
        const wchar_t* text;
        bool accepted;
    } cases[] = {
        {L"\\D{3}", L"123", true},
        {L"\\D{3}", L"12", false},
        {L"\\D{3}", L"1234", false},
        {L"[AB]\\D", L"A1", true},
        {L"[AB]\\D", L"B2", true},
        {L"[AB]\\D", L"C1", false},
        {L"\\D{2,-1}", L"1", false},
        {L"\\D{2,-1}", L"12", true},
        {L"\\D{2,-1}", L"123456", true},
        {L"\\D{2,4}", L"1", false},
        {L"\\D{2,4}", L"12", true},
        {L"\\D{2,4}", L"1234", true},
        {L"\\D{2,4}", L"12345", false},
        {L"\\D{2,}", L"12", true}, // "{m,}" is exactly m
        {L"\\D{2,}", L"123", false},
        {L"(\\C\\D){2}", L"A1B2", true},
        {L"(\\C\\D){2}", L"A1B", false},
        {L"\\(\\D\\)", L"(7)", true},
        {L"\\{\\D\\}\\*\\+\\?\\|\\[\\]", L"{1}*+?|[]", true},
        {L"\\S", L"\u4E00", true},
        {L"\\S", L"\u9FA5", true},
        {L"\\S", L"\u9FA6", false},
        {L"\\T", L"T", false},
        {L"\\T?A", L"A", true},
        {L"A@B", L"AB", true},
        {L"A@B", L"A@B", false},
        {L"\\L+", L"abc", true},
        {L"\\L+", L"aBc", false},
        {L"A*B", L"B", true},
        {L"A*B", L"AAAB", true},
        {L"A+B", L"B", false},
        {L"A?B", L"AB", true},
        {L"A?B", L"AAB", false},
        {L"A|BC", L"A", true},
        {L"A|BC", L"BC", true},
        {L"A|BC", L"AC", false},
        {L"(A|B)*C", L"ABBAC", true},
        {L"[\\D<]{5}", L"1<2<3", true},
        {L"[\\D<]{5}", L"1<2<A", false},
        {L"P<\\C{3}", L"P<UTO", true},
        {L"[A-C]", L"B", false}, // a hyphen in a list is one more alternative
        {L"[A-C]", L"-", true},
        {L"\\x", L"\\x", true}, // another backslash is an ordinary character
        {L"\\D{0,2}A", L"A", true},
        {L"\\D{0,2}A", L"12A", true},
        {L"\\D{0,2}A", L"123A", false},
        {L"B\\D{0}A", L"BA", true},
        {L"(AB){0,-1}C", L"C", true},
        {L"(AB){0,-1}C", L"ABABC", true},
        {L"((A|B)\\D{2}){2}", L"A12B34", true},
        {L"((A|B)\\D{2}){2}", L"A12B3", false},
        {L"\\D\\D\\D\\D-\\D\\D", L"2026-12", true},
        {L"", L"", false}, // an empty expression never matches
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.accepted, Ours(c.expression, c.text)) << testing::PrintToString(std::wstring(c.expression))
                                                          << " on " << testing::PrintToString(std::wstring(c.text));
        // An empty ECMAScript expression accepts an empty text, while ours accepts nothing, so the
        // two cannot be compared here.
        if (c.expression[0] != 0) {
            EXPECT_EQ(c.accepted, Reference(c.expression, c.text))
                << "the table disagrees with std::wregex on " << testing::PrintToString(std::wstring(c.expression));
        }
    }
}

namespace {

// Random expressions of a small grammar, written in our language; `atomic` tells whether a postfix operator or a
// count can follow without parentheses.
struct Gen
{
    std::mt19937 rng;
    explicit Gen(unsigned seed) : rng(seed) {}
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

    // At depth 0 only plain atoms are drawn, which ends the recursion. Above it, three of the
    // seven kinds (0, 5 and 6) are atoms, two add a postfix operator or a count, and one each
    // gives a list and a group.
    std::wstring Unit(int depth, bool& atomic)
    {
        static const wchar_t* const kAtoms[] = {L"A", L"B", L"1", L"2", L"<", L"\\D", L"\\C", L"\\("};
        const int kind = depth <= 0 ? 0 : Pick(7);
        atomic = true;
        switch (kind) {
        case 1: { // bracket list
            std::wstring s = L"[";
            for (int k = 0, n = 2 + Pick(2); k < n; ++k)
                s += kAtoms[Pick(8)];
            return s + L"]";
        }
        case 2: { // group
            bool a;
            return L"(" + Expr(depth - 1, a) + L")";
        }
        case 3:
        case 4: { // postfix operator or count on a unit
            bool a;
            std::wstring u = Unit(depth - 1, a);
            // An operator straight after another does not compile in our language (A*{2}), and
            // ECMAScript would read A+? as a lazy repeat, so such a unit is wrapped first: A*
            // becomes (A*).
            if (!a)
                u = L"(" + u + L")";
            atomic = false;
            switch (Pick(6)) {
            case 0:
                return u + L"*";
            case 1:
                return u + L"+";
            case 2:
                return u + L"?";
            case 3:
                return u + L"{" + std::to_wstring(Pick(3) + 1) + L"}";
            case 4: {
                // Drawn once and used for both bounds, so the upper one lies between m and m + 2
                // and never below the lower; \D{3,2} would not compile.
                const int m = Pick(3);
                return u + L"{" + std::to_wstring(m) + L"," + std::to_wstring(m + Pick(3)) + L"}";
            }
            default:
                return u + L"{" + std::to_wstring(Pick(3)) + L",-1}";
            }
        }
        default:
            return kAtoms[Pick(8)];
        }
    }

    std::wstring Expr(int depth, bool& atomic)
    {
        std::wstring s;
        const int parts = 1 + Pick(3);
        for (int k = 0; k < parts; ++k) {
            bool a;
            s += Unit(depth, a);
            // Only a lone part that is itself atomic can take an operator directly; after AB a
            // star would bind to B alone.
            atomic = parts == 1 && a;
        }
        if (depth > 0 && Pick(4) == 0) {
            bool a;
            // The right side goes one level down, so the chain of alternatives ends. The result is
            // not atomic because | binds loosest.
            s += L"|" + Expr(depth - 1, a);
            atomic = false;
        }
        return s;
    }
};

} // namespace

TEST(RegExp, GeneratedExpressionsAgreeWithTheReference)
{
    // A fixed seed repeats the same run with a given standard library; the distribution's results
    // may differ between libraries.
    Gen gen(20261227);
    // The characters of the atoms plus C, which only \C accepts, so that the class is told apart
    // from the literals A and B.
    const std::wstring alphabet = L"AB12<C(";
    int compared = 0, accepted = 0;
    for (int e = 0; e < 400; ++e) {
        bool atomic;
        const std::wstring expression = gen.Expr(3, atomic);
        const std::wregex reference(ToEcma(expression), std::regex::ECMAScript);
        CRegExp re;
        ASSERT_EQ(1, re.ConvertRegExpToNFA(expression.c_str())) << testing::PrintToString(expression);
        for (int t = 0; t < 40; ++t) {
            std::wstring text;
            for (int k = 0, n = gen.Pick(9); k < n; ++k)
                text.push_back(alphabet[static_cast<size_t>(gen.Pick(static_cast<int>(alphabet.size())))]);
            const bool want = std::regex_match(text, reference);
            // The same object matches all 40 texts in turn, so state left over from one match
            // could show as a disagreement in the next.
            ASSERT_EQ(want, re.MatchCodes(expression.c_str(), Codes(text)) == 1)
                << testing::PrintToString(expression) << " on " << testing::PrintToString(text);
            ++compared;
            accepted += want ? 1 : 0;
        }
    }
    // 400 expressions with 40 texts each make 16000 comparisons, so more than 320 must be
    // accepted; otherwise the agreement would rest almost wholly on refusals.
    EXPECT_GT(accepted, compared / 50) << "the generated texts should include accepted ones";
}

TEST(RegExp, FailingPositionAndAcceptableLabels)
{
    struct Case
    {
        const wchar_t* expression;
        const wchar_t* text;
        // Index of the refused code: in P<U7O it is 3, the 7 after P, < and U. When the text ends
        // too early it is the index of the last code, so 12 gives 1 and not 2, and atEnd tells the
        // two situations apart.
        int position;
        std::vector<wchar_t> labels;
        bool atEnd;
    } cases[] = {
        // Both digits pass and the end is not accepting: the labels leave the last state of the final closure.
        {L"\\D{3}", L"12", 1, {CRegExp::kLabelDigit}, true},
        {L"\\D{3}", L"1O3", 1, {CRegExp::kLabelDigit}, false},
        {L"[AB]\\D", L"C1", 0, {L'A', L'B'}, false},
        {L"A\\D", L"B1", 0, {L'A'}, false},
        {L"P<\\C{3}", L"P<U7O", 3, {CRegExp::kLabelCapital}, false},
        {L"\\(\\D\\)", L"(1]", 2, {CRegExp::kLabelCloseParen}, false},
    };
    for (const Case& c : cases) {
        CRegExp re;
        // The match has to fail first: GetNFANoMatchInfo reports on the last match made by the
        // same object.
        ASSERT_EQ(0, re.MatchCodes(c.expression, Codes(c.text)));
        std::vector<wchar_t> labels;
        std::vector<int> states;
        // Neither an expected position nor the -1 that stands for none, so a value left unwritten
        // is caught.
        int position = -2;
        EXPECT_EQ(1, re.GetNFANoMatchInfo(labels, states, position));
        EXPECT_EQ(c.position, position) << testing::PrintToString(std::wstring(c.expression));
        EXPECT_EQ(c.labels, labels) << testing::PrintToString(std::wstring(c.expression));
        EXPECT_EQ(c.atEnd, re.FailedAtEnd());
        EXPECT_FALSE(states.empty());
    }
    // A code the labels accept moves on from the saved states; another does not.
    CRegExp re;
    re.MatchCodes(L"[AB]\\D", Codes(L"C1"));
    std::vector<wchar_t> labels;
    std::vector<int> states, next;
    int position;
    re.GetNFANoMatchInfo(labels, states, position);
    EXPECT_TRUE(re.TransitNFA(states, L'B', next));
    EXPECT_FALSE(re.TransitNFA(states, L'C', next));
    EXPECT_TRUE(next.empty());
    // An empty expression reports no failing position.
    EXPECT_EQ(0, re.MatchCodes(L"", Codes(L"1")));
    // The object and the vectors still held the failure on C1, so this also shows that an old
    // report is cleared.
    re.GetNFANoMatchInfo(labels, states, position);
    EXPECT_EQ(-1, position);
    EXPECT_TRUE(states.empty());
}

// A refused expression must leave an empty graph, match nothing and report no position. In
// (\D{1000}){1000} each count is acceptable alone, but together they ask for a million copies.
TEST(RegExp, MalformedExpressionsDoNotCompile)
{
    const wchar_t* const malformed[] = {
        L"(\\D",      L"\\D)", L"\\D{3", L"{3}",     L"\\D{x}",  L"\\D{3,2}", L"\\D{999999999}",
        L"\\D{2,5x}", L"*A",   L"A||",   L"()",      L"[]",      L"[AB",      L"|A",
        L"A{2}{",     L"@A",   L"A*{2}", L"(\\D{3}", L"\\D{,3}", L"(A)){2}",  L"(\\D{1000}){1000}",
    };
    for (const wchar_t* e : malformed) {
        CRegExp re;
        EXPECT_EQ(0, re.ConvertRegExpToNFA(e)) << testing::PrintToString(std::wstring(e));
        EXPECT_EQ(0, re.Graph().VertexCount());
        EXPECT_EQ(0, re.MatchCodes(e, Codes(L"123")));
        std::vector<wchar_t> labels;
        std::vector<int> states;
        int position = 0;
        re.GetNFANoMatchInfo(labels, states, position);
        EXPECT_EQ(-1, position) << "a malformed expression gives no correction";
    }
    // The largest count compiles.
    CRegExp re;
    EXPECT_EQ(1, re.ConvertRegExpToNFA(L"\\D{1000}"));
}

// Postfix puts operators after their operands and writes concatenation as @. In AB* the star (3)
// binds before @ (2), giving AB*@; the parentheses of (A|B)C let | go first, giving AB|C@. The
// count in \D{2} is unfolded into two digit labels, and [AB] gives the same form as A|B.
TEST(RegExp, PostfixFormAndPrecedence)
{
    struct Case
    {
        const wchar_t* expression;
        std::wstring postfix;
    } cases[] = {
        {L"AB", L"AB@"},
        {L"A|B", L"AB|"},
        {L"AB*", L"AB*@"},
        {L"A*B", L"A*B@"},
        {L"(A|B)C", L"AB|C@"},
        {L"A+B?", L"A+B?@"},
        {L"\\D{2}", std::wstring{CRegExp::kLabelDigit, CRegExp::kLabelDigit, L'@'}},
        {L"[AB]", L"AB|"},
    };
    for (const Case& c : cases) {
        CRegExp re;
        ASSERT_EQ(1, re.ConvertRegExpToNFA(c.expression));
        EXPECT_EQ(c.postfix, std::wstring(re.Postfix().begin(), re.Postfix().end()))
            << testing::PrintToString(std::wstring(c.expression));
    }
    EXPECT_EQ(3, CRegExp::Precedence(L'*'));
    EXPECT_EQ(3, CRegExp::Precedence(L'+'));
    EXPECT_EQ(3, CRegExp::Precedence(L'?'));
    EXPECT_EQ(2, CRegExp::Precedence(L'@'));
    EXPECT_EQ(1, CRegExp::Precedence(L'|'));
    EXPECT_EQ(0, CRegExp::Precedence(L'('));
}

// Label 0 marks an edge taken without reading a code: Closure follows those, while Move follows
// the edges with the label asked for.
TEST(AdjacentTable, EdgesMovesAndClosure)
{
    CAdjacentTable g;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(1, g.AddVertex());
    EXPECT_EQ(0, g.AddEdge(0, 5, L'a')); // no such vertex
    EXPECT_EQ(1, g.AddEdge(0, 1, 0));
    EXPECT_EQ(1, g.AddEdge(0, 1, L'x')); // an edge between the two exists: it stays
    EXPECT_EQ(0, g.GetEdgeChar(0, 1));
    // The answer } means no edge. The edge from 0 to 1 exists at this point, so this also shows
    // that edges have a direction.
    EXPECT_EQ(L'}', g.GetEdgeChar(1, 0));
    EXPECT_EQ(L'}', g.GetEdgeChar(0, 9));
    g.AddEdge(1, 3, 0);
    g.AddEdge(0, 2, L'a');
    g.AddEdge(3, 4, L'a');
    // Closes a loop between 0 and 1, which Closure must leave without listing 0 twice.
    g.AddEdge(1, 0, 0);

    std::vector<int> closure;
    g.Closure({0}, closure);
    EXPECT_EQ((std::vector<int>{0, 1, 3}), closure); // discovery order, each state once
    std::vector<int> out{4};
    // From 0 the label a leads to 2, and from 3 it leads to 4; 4 is already in out, so only 2 is
    // appended.
    g.Move(closure, L'a', out); // out is not emptied; 4 is not repeated
    EXPECT_EQ((std::vector<int>{4, 2}), out);
}
