/*
 * Scores each pair of two sequences, then finds the order-preserving pairing with the largest sum.
 * A table is built first and its row pointers go to an aligner, which copies the pointers but not
 * the scores, so the table must outlive the aligner and must not be rebuilt meanwhile. String
 * scoring runs this same path on single characters, nesting one alignment inside another.
 */
#include "align/Compare.h"

#include <algorithm>

template <typename T> int CMatchTable<T>::CreateMatchTable(int**& table)
{
    const size_t m = m_vecFirst.size(), n = m_vecSecond.size();
    // The block gets its final size before row pointers are taken, because a later reallocation
    // would leave them dangling.
    m_vecBlock.assign((m + 1) * (n + 1), 0);
    m_vecRows.resize(m + 1);
    for (size_t i = 0; i <= m; ++i)
        m_vecRows[i] = m_vecBlock.data() + i * (n + 1);
    CalcMatchTable();
    table = m_vecRows.data();
    return 1;
}

template <typename T> void CMatchTable<T>::CalcMatchTable()
{
    for (size_t i = 0; i < m_vecFirst.size(); ++i)
        for (size_t j = 0; j < m_vecSecond.size(); ++j)
            m_vecRows[i][j] = Match(m_vecFirst[i], m_vecSecond[j]);
}

template <> int CMatchTable<wchar_t>::Match(const wchar_t& a, const wchar_t& b)
{
    return a == b ? 100 : 0;
}

template <> int CMatchTable<char>::Match(const char& a, const char& b)
{
    return a == b ? 1 : 0;
}

template <> int CMatchTable<CStdStr<wchar_t>>::Match(const CStdStr<wchar_t>& a, const CStdStr<wchar_t>& b)
{
    return a == b ? 1 : 0;
}

// Vertical overlap of two rectangles as a percentage of the smaller height.
template <> int CMatchTable<tagRECT>::Match(const tagRECT& a, const tagRECT& b)
{
    // Spans 0 to 20 and 10 to 40 overlap by 10 and the smaller height is 20, giving 50; fractions
    // are cut off, not rounded.
    int overlap = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    int h = std::min(a.bottom - a.top, b.bottom - b.top);
    if (overlap <= 0 || h <= 0)
        return 0;
    return static_cast<int>(static_cast<double>(overlap) / h * 100.0);
}

// Length of the longest common subsequence of two narrow strings.
template <> int CMatchTable<std::string>::Match(const std::string& a, const std::string& b)
{
    CMatchTable<char> table(std::vector<char>(a.begin(), a.end()), std::vector<char>(b.begin(), b.end()));
    int** rows = nullptr;
    table.CreateMatchTable(rows);
    CCompare compare(rows, table.FirstLength(), table.SecondLength());
    std::vector<CMatch> result(a.size());
    int total = 0;
    compare.MaximumMatch(result, table.FirstLength(), total);
    return total;
}

// The member bodies are visible only here, so a new element type needs its Match specialisation
// above and an instantiation in this list.
template class CMatchTable<wchar_t>;
template class CMatchTable<char>;
template class CMatchTable<CStdStr<wchar_t>>;
template class CMatchTable<tagRECT>;
template class CMatchTable<std::string>;

CCompare::CCompare(int**& table, int m, int n) : m_nM(std::max(m, 0)), m_nN(std::max(n, 0))
{
    // Copying m + 1 pointers relies on the table's spare last row. A null table sets both lengths
    // to 0, so later alignments total 0.
    if (table != nullptr)
        m_vecRows.assign(table, table + m_nM + 1);
    else
        m_nM = m_nN = 0;
}

// Dynamic programming over (m + 1) x (n + 1) cells. A cell keeps the first element unmatched (up) unless a step
// along the second sequence (left) or a matched pair (diagonal) is strictly better; the diagonal wins over left
// only when strictly larger. The back-trace records each diagonal step.
int CCompare::MaximumMatch(std::vector<CMatch>& result, int m, int& total)
{
    m = std::clamp(m, 0, m_nM);
    const int n = m_nN;
    total = 0;
    if (static_cast<int>(result.size()) < m)
        result.resize(static_cast<size_t>(m));
    std::fill(result.begin(), result.end(), CMatch());

    struct Cell
    {
        int value = 0;
        int row = 0;
        int col = 0;
    };
    const size_t width = static_cast<size_t>(n) + 1;
    std::vector<Cell> d((static_cast<size_t>(m) + 1) * width);
    auto at = [&](int i, int k) -> Cell& { return d[static_cast<size_t>(i) * width + static_cast<size_t>(k)]; };

    // Row 0 and column 0 keep the default cell, value 0 with origin (0, 0), so the back-trace ends
    // once it reaches an edge.
    for (int i = 0; i < m; ++i)
        for (int k = 1; k <= n; ++k) {
            int up = at(i, k).value;
            int left = at(i + 1, k - 1).value;
            int diag = at(i, k - 1).value + m_vecRows[static_cast<size_t>(i)][k - 1];
            Cell& c = at(i + 1, k);
            if (up >= left && up >= diag)
                c = {up, i, k};
            else if (left < diag)
                c = {diag, i, k - 1};
            else
                c = {left, i + 1, k - 1};
        }
    total = at(m, n).value;

    // With "ab" against "b" at 1 per match, cell (2, 1) comes from (1, 0), so result[1] becomes
    // {0, 1}; cell (1, 0) then leads straight to (0, 0).
    int r = m, k = n;
    while (r != 0 || k != 0) {
        const Cell& c = at(r, k);
        if (c.row == r - 1 && c.col == k - 1)
            result[static_cast<size_t>(c.row)] = {c.col, m_vecRows[static_cast<size_t>(c.row)][c.col]};
        r = c.row;
        k = c.col;
    }
    return 1;
}
