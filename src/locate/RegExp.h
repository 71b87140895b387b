// CRegExp: the automaton of a recognition unit's regular expression. The expression is compiled into a
// nondeterministic automaton (Thompson construction over CAdjacentTable); the first candidates of a recognised line
// run through it, and a failed match tells the first failing character and the labels acceptable there.
//
// The language: "\(" "\)" "\[" "\]" "\{" "\}" "\*" "\+" "\?" "\|" stand for the characters themselves, "\D" a digit,
// "\C" a capital A-Z, "\L" a small letter a-z, "\S" an ideograph U+4E00-U+9FA5, "\T" nothing; another backslash is an
// ordinary character. "[abc]" lists alternatives (a hyphen inside is one more alternative, not a range). A count
// follows a character or a parenthesised group: "{m}" and "{m,}" exactly m, "{m,n}" m to n, "{m,-1}" m or more
// (m = 0 allows none). "*", "+", "?", "|" and parentheses as usual; "@" is the concatenation operator and cannot be
// written as a character.
//
// A malformed expression (an unbalanced parenthesis or bracket group, an unclosed brace, a count that is not a
// number, n below m, a count above kMaxCount, an operator without an operand, nothing to match) does not compile:
// the graph is left empty and nothing matches.
#pragma once

#include "locate/AdjacentTable.h"

#include <cstdint>
#include <string>
#include <vector>

class CRecogInfo;

class CRegExp
{
public:
    // Labels of the escaped characters and classes; 0 is the empty move.
    enum : wchar_t {
        kLabelOpenParen = 1,
        kLabelCloseParen = 2,
        kLabelOpenBracket = 3,
        kLabelCloseBracket = 4,
        kLabelOpenBrace = 5,
        kLabelCloseBrace = 6,
        kLabelStar = 7,
        kLabelPlus = 8,
        kLabelQuestion = 9,
        kLabelBar = 10,
        kLabelDigit = 22,
        kLabelCapital = 23,
        kLabelSmall = 24,
        kLabelIdeograph = 25,
        kLabelNothing = 26,
    };
    static constexpr wchar_t cNullChar = 0;
    static constexpr wchar_t cJoinMark = L'@';
    // Largest count a brace may give, and the longest expression its counts may expand to.
    static constexpr int kMaxCount = 1000;
    static constexpr size_t kMaxExpandedLength = 1 << 16;

    // Compiles the expression; 1 when it compiled, 0 when it is malformed (then the graph is empty).
    int ConvertRegExpToNFA(const wchar_t* expression);
    // 1 when the first candidate codes of the setting's results form a text the expression charOrder accepts; 0
    // otherwise, also for a start other than 0, an empty or a malformed expression (these leave no failing
    // position). A failed match keeps the failing position and state set for GetNFANoMatchInfo.
    int MatchRegExpress(CRecogInfo& setting, int start);
    // The same over a list of codes.
    int MatchCodes(const wchar_t* expression, const std::vector<uint16_t>& codes);
    // The state set and failing position of the last failed match, and the distinct nonzero labels leaving those
    // states (each state's edges up to its first empty move); 1.
    int GetNFANoMatchInfo(std::vector<wchar_t>& labels, std::vector<int>& stateSet, int& position) const;
    // The states reached from the closure of the set by one recognised code (escaped characters and classes
    // included); true when there is any.
    bool TransitNFA(const std::vector<int>& stateSet, unsigned short code, std::vector<int>& next) const;
    // "*", "+", "?" 3; "@" 2; "|" 1; else 0.
    static int Precedence(wchar_t op);

    // True when the last failed match ran out of characters rather than meeting one it could not take: every
    // character was accepted and the text is only shorter than the expression asks.
    bool FailedAtEnd() const { return m_bFailedAtEnd; }
    const std::vector<wchar_t>& Postfix() const { return m_vecPostfix; }
    const std::vector<wchar_t>& Alphabet() const { return m_vecAlphabet; }
    const CAdjacentTable& Graph() const { return m_graph; }
    int AcceptingVertex() const { return m_graph.VertexCount() - 1; }

private:
    bool Compile(const wchar_t* expression);
    void Fail();

    std::vector<wchar_t> m_vecPostfix;
    std::vector<wchar_t> m_vecAlphabet;
    std::vector<int> m_vecSavedStates;
    int32_t m_nFailPosition = -1;
    bool m_bFailedAtEnd = false;
    CAdjacentTable m_graph;
};
