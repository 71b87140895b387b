/*
 * Turns a small pattern language into a nondeterministic automaton and runs recognised character
 * codes through it. Compilation is a chain of text rewrites (escapes, brackets, counts, joins),
 * then a postfix form, then a graph; the order matters because a later step relies on the earlier
 * ones having removed their own syntax. MatchCodes compiles anew on each call, walks a set of
 * states through the codes and, on failure, keeps the position and the states reached.
 * GetNFANoMatchInfo reads that record against the same graph, so it belongs after the failed match
 * and before another compile.
 */
#include "locate/RegExp.h"

#include "templates/RecogUnit.h"

#include <algorithm>
#include <utility>

namespace {

using Text = std::wstring;

bool IsOperator(wchar_t c)
{
    return c == L'*' || c == L'+' || c == L'?' || c == L'|' || c == L'(' || c == L')' || c == CRegExp::cJoinMark;
}

// Step 1: the escapes of the table become their labels.
Text ReplaceEscapes(const Text& in)
{
    if (in.find(L'\\') == Text::npos)
        return in;
    Text out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        wchar_t label = 0;
        // Escapes go first so that later steps see no escaped operator or bracket: in "[\]a]" the
        // second "]" closes the list because the first is already a label. A backslash at the very
        // end, or before a character not in the table, stays an ordinary character.
        if (in[i] == L'\\' && i + 1 < in.size()) {
            switch (in[i + 1]) {
            case L'(':
                label = CRegExp::kLabelOpenParen;
                break;
            case L')':
                label = CRegExp::kLabelCloseParen;
                break;
            case L'[':
                label = CRegExp::kLabelOpenBracket;
                break;
            case L']':
                label = CRegExp::kLabelCloseBracket;
                break;
            case L'{':
                label = CRegExp::kLabelOpenBrace;
                break;
            case L'}':
                label = CRegExp::kLabelCloseBrace;
                break;
            case L'*':
                label = CRegExp::kLabelStar;
                break;
            case L'+':
                label = CRegExp::kLabelPlus;
                break;
            case L'?':
                label = CRegExp::kLabelQuestion;
                break;
            case L'|':
                label = CRegExp::kLabelBar;
                break;
            case L'D':
                label = CRegExp::kLabelDigit;
                break;
            case L'C':
                label = CRegExp::kLabelCapital;
                break;
            case L'L':
                label = CRegExp::kLabelSmall;
                break;
            case L'S':
                label = CRegExp::kLabelIdeograph;
                break;
            case L'T':
                label = CRegExp::kLabelNothing;
                break;
            default:
                break;
            }
        }
        if (label != 0) {
            out.push_back(label);
            ++i;
        } else {
            out.push_back(in[i]);
        }
    }
    return out;
}

// Step 2: "[abc]" becomes "(a|b|c)"; an unclosed "[" becomes "(" (and later fails as an unbalanced parenthesis).
Text ReplaceBrackets(const Text& in)
{
    if (in.find(L'[') == Text::npos)
        return in;
    Text out;
    out.reserve(in.size() * 2);
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != L'[') {
            out.push_back(in[i]);
            continue;
        }
        // The first "]" closes the list, so lists do not nest. "[]" gives "()", which holds no
        // operand and on its own fails as nothing to match.
        const size_t close = in.find(L']', i + 1);
        out.push_back(L'(');
        if (close == Text::npos)
            continue;
        for (size_t k = i + 1; k < close; ++k) {
            if (k > i + 1)
                out.push_back(L'|');
            out.push_back(in[k]);
        }
        out.push_back(L')');
        i = close;
    }
    return out;
}

// Parses the decimal digits of s from pos; false when there is none or the value exceeds the limit.
bool ParseCount(const Text& s, size_t& pos, int& value)
{
    const size_t first = pos;
    long v = 0;
    while (pos < s.size() && s[pos] >= L'0' && s[pos] <= L'9') {
        v = v * 10 + (s[pos] - L'0');
        // Tested after each digit, so v cannot overflow however long the number is; 1000 passes,
        // 1001 does not.
        if (v > CRegExp::kMaxCount)
            return false;
        ++pos;
    }
    value = static_cast<int>(v);
    return pos > first;
}

// Step 3: counts rewritten as copies of the unit before the brace. False for a malformed count.
bool ExpandCounts(Text& text)
{
    if (text.find(L'{') == Text::npos)
        return true;
    size_t i = 0;
    // The leftmost brace is expanded first, so an inner count is finished before the outer one
    // copies its group: "(a{2}b){2}" becomes "(aab){2}", then "(aab)(aab)".
    while ((i = text.find(L'{', i)) != Text::npos) {
        // The unit X: the character before the brace, or the group that ends there.
        if (i == 0)
            return false;
        size_t unitStart = i - 1;
        if (text[i - 1] == L')') {
            int depth = 0;
            size_t k = i;
            bool found = false;
            // The first character tested is the ")" itself, which makes depth 1; the "(" that
            // brings it back to 0 is its partner. For "x(a(b)c){2}" the unit is "(a(b)c)".
            while (k-- > 0) {
                if (text[k] == L')')
                    ++depth;
                else if (text[k] == L'(' && --depth == 0) {
                    found = true;
                    break;
                }
            }
            if (!found)
                return false;
            unitStart = k;
        } else if (IsOperator(text[i - 1])) {
            return false;
        }
        const Text unit = text.substr(unitStart, i - unitStart);
        const size_t close = text.find(L'}', i + 1);
        if (close == Text::npos)
            return false;
        const Text body = text.substr(i + 1, close - i - 1);
        size_t pos = 0;
        int m = 0, n = 0;
        bool orMore = false;
        if (!ParseCount(body, pos, m))
            return false;
        // A single number means exactly m; "{m,}" gives the same, since n stays m when nothing
        // follows the comma.
        n = m;
        if (pos < body.size()) {
            if (body[pos] != L',')
                return false;
            ++pos;
            if (body.compare(pos, Text::npos, L"-1") == 0) {
                orMore = true;
                pos = body.size();
            } else if (pos < body.size() && !ParseCount(body, pos, n)) {
                return false;
            }
            if (pos != body.size())
                return false;
        }
        if (!orMore && n < m)
            return false;
        Text copies;
        if (m == 0) {
            // None allowed: the unit itself becomes optional ("?" or "*"); with none at most it is replaced below.
            if (orMore)
                copies = L"*";
            else if (n > 0) {
                // The first "?" attaches to the unit already in head: "a{0,3}" becomes "a?a?a?".
                copies = L"?";
                for (int c = 1; c < n; ++c)
                    copies += unit + L"?";
            }
        } else {
            // The first copy is already in head, hence m - 1 more here: "a{2,4}" becomes "aaa?a?"
            // and "a{2,-1}" becomes "aa+".
            for (int c = 1; c < m; ++c)
                copies += unit;
            if (orMore)
                copies += L"+";
            else
                for (int c = 0; c < n - m; ++c)
                    copies += unit + L"?";
        }
        Text head = text.substr(0, i);
        if (m == 0 && !orMore && n == 0) {
            // No occurrence at all: the unit becomes an optional label that nothing matches.
            head.erase(unitStart);
            // A placeholder rather than empty text, because a neighbouring operator still needs an
            // operand: "b|a{0}" would otherwise end in a bare "|".
            copies = Text{CRegExp::kLabelNothing, L'?'};
        }
        // Nested counts multiply, for example 1000 times 1000, so kMaxCount alone does not bound
        // the text. Testing before the assignment keeps text within the limit after each count.
        if (head.size() + copies.size() + (text.size() - close) > CRegExp::kMaxExpandedLength)
            return false;
        const size_t next = head.size() + copies.size();
        text = head + copies + text.substr(close + 1);
        i = next;
    }
    return true;
}

// Step 4: the concatenation operator between neighbouring symbols.
Text InsertJoins(const Text& in)
{
    Text out;
    out.reserve(in.size() * 2);
    for (size_t i = 0; i < in.size(); ++i) {
        out.push_back(in[i]);
        if (i + 1 == in.size())
            break;
        // The mark goes where one operand ends and the next begins: "ab*(c|d)" becomes
        // "a@b*@(c|d)".
        const wchar_t l = in[i], r = in[i + 1];
        const bool leftStops = l == L'(' || l == CRegExp::cJoinMark || l == L'|';
        const bool rightStops =
            r == L')' || r == L'*' || r == L'+' || r == L'?' || r == CRegExp::cJoinMark || r == L'|';
        if (!leftStops && !rightStops)
            out.push_back(CRegExp::cJoinMark);
    }
    return out;
}

// Step 5: postfix form by the shunting yard; false for unbalanced parentheses.
bool ToPostfix(const Text& in, std::vector<wchar_t>& out)
{
    out.clear();
    std::vector<wchar_t> stack;
    for (wchar_t c : in) {
        if (c == L'(') {
            stack.push_back(c);
        } else if (c == L')') {
            while (!stack.empty() && stack.back() != L'(') {
                out.push_back(stack.back());
                stack.pop_back();
            }
            if (stack.empty())
                return false;
            stack.pop_back();
        } else if (c == L'*' || c == CRegExp::cJoinMark || c == L'|') {
            // Equal precedence pops too, which groups joins and alternatives from the left; "("
            // has precedence 0 and stops the loop. "a@b|c" comes out as "ab@c|".
            while (!stack.empty() && CRegExp::Precedence(stack.back()) >= CRegExp::Precedence(c)) {
                out.push_back(stack.back());
                stack.pop_back();
            }
            stack.push_back(c);
        } else {
            // "+" and "?" already stand behind their operand, so they need no stack: "a@b+" gives
            // "ab+@". They overtake a "*" still on the stack, as in "a*?" giving "a?*", which
            // accepts the same texts.
            out.push_back(c); // operands, "+" and "?"
        }
    }
    // Stops at a leftover "(", which keeps the stack non-empty and so reports the unclosed group.
    while (!stack.empty() && (stack.back() == L'|' || stack.back() == L'*' || stack.back() == CRegExp::cJoinMark)) {
        out.push_back(stack.back());
        stack.pop_back();
    }
    return stack.empty();
}

} // namespace

int CRegExp::Precedence(wchar_t op)
{
    switch (op) {
    case L'*':
    case L'+':
    case L'?':
        return 3;
    case cJoinMark:
        return 2;
    case L'|':
        return 1;
    default:
        return 0;
    }
}

void CRegExp::Fail()
{
    m_graph.Clear();
    m_vecPostfix.clear();
    m_vecAlphabet.clear();
}

int CRegExp::ConvertRegExpToNFA(const wchar_t* expression)
{
    if (Compile(expression))
        return 1;
    // Compile can stop with a postfix form and part of a graph in place; emptying them keeps a
    // half-built automaton from being used.
    Fail();
    return 0;
}

bool CRegExp::Compile(const wchar_t* expression)
{
    Fail();
    if (expression == nullptr)
        return false;
    Text text = ReplaceBrackets(ReplaceEscapes(Text(expression)));
    if (!ExpandCounts(text))
        return false;
    if (!ToPostfix(InsertJoins(text), m_vecPostfix) || m_vecPostfix.empty())
        return false;
    for (wchar_t c : m_vecPostfix)
        if (c != L'*' && c != cJoinMark && c != L'|' &&
            std::find(m_vecAlphabet.begin(), m_vecAlphabet.end(), c) == m_vecAlphabet.end())
            m_vecAlphabet.push_back(c);

    // Thompson construction over a stack of fragments (start, end).
    m_graph.AddVertex();
    // Vertex 0, just added, is the start. In every fragment the end is the newest vertex: a join
    // ends in its right part, which postfix order builds last. AcceptingVertex relies on this by
    // taking the last vertex, so a new kind of fragment must create its end last too.
    std::vector<std::pair<int, int>> stack;
    auto newVertex = [this] {
        m_graph.AddVertex();
        return m_graph.VertexCount() - 1;
    };
    for (wchar_t c : m_vecPostfix) {
        if (c == L'*' || c == L'+' || c == L'?') {
            if (stack.empty())
                return false;
            const auto [a, b] = stack.back();
            stack.pop_back();
            const int s = newVertex(), e = newVertex();
            // "*" gets both the bypass from s to e and the loop from b to a; "+" lacks the bypass,
            // so it needs one pass, and "?" lacks the loop, so it allows at most one.
            if (c != L'+')
                m_graph.AddEdge(s, e, cNullChar);
            if (c != L'?')
                m_graph.AddEdge(b, a, cNullChar);
            m_graph.AddEdge(s, a, cNullChar);
            m_graph.AddEdge(b, e, cNullChar);
            stack.emplace_back(s, e);
        } else if (c == cJoinMark || c == L'|') {
            if (stack.size() < 2)
                return false;
            // The right operand lies on top and is taken first; a join must run from the left end
            // b to the right start cs.
            const auto [cs, d] = stack.back();
            stack.pop_back();
            const auto [a, b] = stack.back();
            stack.pop_back();
            if (c == cJoinMark) {
                m_graph.AddEdge(b, cs, cNullChar);
                stack.emplace_back(a, d);
            } else {
                const int s = newVertex(), e = newVertex();
                m_graph.AddEdge(s, a, cNullChar);
                m_graph.AddEdge(s, cs, cNullChar);
                m_graph.AddEdge(b, e, cNullChar);
                m_graph.AddEdge(d, e, cNullChar);
                stack.emplace_back(s, e);
            }
        } else {
            const int s = newVertex(), e = newVertex();
            // Only these start vertices have a labelled edge, and it is their only one; other
            // vertices have just empty moves. GetNFANoMatchInfo depends on the two not being
            // mixed.
            m_graph.AddEdge(s, e, c);
            stack.emplace_back(s, e);
        }
    }
    if (stack.size() != 1)
        return false;
    m_graph.AddEdge(0, stack.back().first, cNullChar);
    return true;
}

bool CRegExp::TransitNFA(const std::vector<int>& stateSet, unsigned short code, std::vector<int>& next) const
{
    // next must not be the same vector as stateSet, because it is emptied before the closure reads
    // the set.
    next.clear();
    std::vector<int> closure;
    m_graph.Closure(stateSet, closure);
    wchar_t mapped = code;
    // Compilation replaced escaped characters by labels, so the same characters in the recognised
    // text must be mapped to those labels to meet them.
    switch (code) {
    case L'(':
        mapped = kLabelOpenParen;
        break;
    case L')':
        mapped = kLabelCloseParen;
        break;
    case L'[':
        mapped = kLabelOpenBracket;
        break;
    case L']':
        mapped = kLabelCloseBracket;
        break;
    case L'{':
        mapped = kLabelOpenBrace;
        break;
    case L'}':
        mapped = kLabelCloseBrace;
        break;
    case L'*':
        mapped = kLabelStar;
        break;
    case L'+':
        mapped = kLabelPlus;
        break;
    case L'?':
        mapped = kLabelQuestion;
        break;
    case L'|':
        mapped = kLabelBar;
        break;
    default:
        break;
    }
    m_graph.Move(closure, mapped, next);
    // The class is tried in addition to the character itself, so "5" can meet a literal 5 as well
    // as "\D".
    if (code >= L'0' && code <= L'9')
        m_graph.Move(closure, kLabelDigit, next);
    else if (code >= L'A' && code <= L'Z')
        m_graph.Move(closure, kLabelCapital, next);
    else if (code >= L'a' && code <= L'z')
        m_graph.Move(closure, kLabelSmall, next);
    else if (code >= 0x4E00 && code <= 0x9FA5)
        m_graph.Move(closure, kLabelIdeograph, next);
    return !next.empty();
}

int CRegExp::MatchCodes(const wchar_t* expression, const std::vector<uint16_t>& codes)
{
    m_nFailPosition = -1;
    m_bFailedAtEnd = false;
    m_vecSavedStates.clear();
    if (expression == nullptr || expression[0] == 0 || !ConvertRegExpToNFA(expression))
        return 0;
    std::vector<int> current{0}, next;
    for (size_t k = 0; k < codes.size(); ++k) {
        if (!TransitNFA(current, codes[k], next)) {
            // The states before the refused code are kept, so a caller can see what was acceptable
            // there and test substitutes with TransitNFA. For "\D\D" and the codes of "1x" the
            // position is 1 and the label is kLabelDigit.
            m_graph.Closure(current, m_vecSavedStates);
            m_nFailPosition = static_cast<int32_t>(k);
            return 0;
        }
        current.swap(next);
    }
    std::vector<int> closure;
    m_graph.Closure(current, closure);
    if (std::find(closure.begin(), closure.end(), AcceptingVertex()) != closure.end())
        return 1;
    // The position points at the last code, which was itself accepted. With no codes it is -1, and
    // only m_bFailedAtEnd tells this from an expression that did not compile.
    m_nFailPosition = static_cast<int32_t>(codes.size()) - 1;
    m_bFailedAtEnd = true;
    m_vecSavedStates.assign(1, closure.back());
    return 0;
}

int CRegExp::MatchRegExpress(CRecogInfo& setting, int start)
{
    if (start != 0) {
        m_nFailPosition = -1;
        m_bFailedAtEnd = false;
        m_vecSavedStates.clear();
        return 0;
    }
    std::vector<uint16_t> codes(setting.vecResult.size());
    for (size_t k = 0; k < codes.size(); ++k)
        codes[k] = setting.vecResult[k].wCode[0];
    return MatchCodes(setting.charOrder.c_str(), codes);
}

int CRegExp::GetNFANoMatchInfo(std::vector<wchar_t>& labels, std::vector<int>& stateSet, int& position) const
{
    stateSet = m_vecSavedStates;
    position = m_nFailPosition;
    labels.clear();
    for (int s : m_vecSavedStates) {
        // ConvertRegExpToNFA called on its own replaces the graph but keeps the saved states, so a
        // number may lie beyond the present vertices.
        if (s < 0 || s >= m_graph.VertexCount())
            continue;
        for (const CEdge& e : m_graph.Vertex(s).vecEdge) {
            // A vertex whose first edge is empty has no labelled one, so stopping here loses
            // nothing.
            if (e.nLabel == cNullChar)
                break;
            const wchar_t l = static_cast<wchar_t>(e.nLabel);
            if (std::find(labels.begin(), labels.end(), l) == labels.end())
                labels.push_back(l);
        }
    }
    return 1;
}
