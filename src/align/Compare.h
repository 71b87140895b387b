// Sequence alignment by maximum match: CMatchTable scores every pair of two sequences, CCompare finds the
// monotone alignment with the largest total score, CMatch reports the partner of each element of the first one.
#pragma once

#include "base/StdStr.h"
#include "image/ImageTypes.h"

#include <string>
#include <vector>

// The alignment of one element of the first sequence: its partner in the second (-1 when none) and the pair score.
struct CMatch
{
    int index = -1;
    int score = 0;
};

// Score table of two sequences: entry (i, j) is Match(first[i], second[j]); row m and column n stay 0.
// Instantiated for wchar_t (100 for equal characters), char (1), CStdStr<wchar_t> (1 for equal strings),
// std::string (length of the longest common subsequence) and tagRECT (vertical overlap in percent).
template <typename T> class CMatchTable
{
public:
    CMatchTable() = default;
    CMatchTable(const std::vector<T>& first, const std::vector<T>& second) : m_vecFirst(first), m_vecSecond(second) {}
    CMatchTable(const CMatchTable&) = delete;
    CMatchTable& operator=(const CMatchTable&) = delete;
    virtual ~CMatchTable() = default;

    void SetSequences(const std::vector<T>& first, const std::vector<T>& second)
    {
        m_vecFirst = first;
        m_vecSecond = second;
    }
    int FirstLength() const { return static_cast<int>(m_vecFirst.size()); }
    int SecondLength() const { return static_cast<int>(m_vecSecond.size()); }

    // Builds the (m + 1) x (n + 1) table (freeing any previous one) and hands out its row pointers; the table
    // keeps ownership. Returns 1.
    int CreateMatchTable(int**& table);
    // Score of one pair.
    static int Match(const T& a, const T& b);

private:
    void CalcMatchTable();

    std::vector<T> m_vecFirst;
    std::vector<T> m_vecSecond;
    std::vector<int*> m_vecRows;
    std::vector<int> m_vecBlock;
};

template <> int CMatchTable<wchar_t>::Match(const wchar_t& a, const wchar_t& b);
template <> int CMatchTable<char>::Match(const char& a, const char& b);
template <> int CMatchTable<CStdStr<wchar_t>>::Match(const CStdStr<wchar_t>& a, const CStdStr<wchar_t>& b);
template <> int CMatchTable<std::string>::Match(const std::string& a, const std::string& b);
template <> int CMatchTable<tagRECT>::Match(const tagRECT& a, const tagRECT& b);
extern template class CMatchTable<wchar_t>;
extern template class CMatchTable<char>;
extern template class CMatchTable<CStdStr<wchar_t>>;
extern template class CMatchTable<std::string>;
extern template class CMatchTable<tagRECT>;

// Maximum-match alignment over a score table of m rows and n columns (the rows stay owned by the table).
class CCompare
{
public:
    CCompare(int**& table, int m, int n);
    CCompare(const CCompare&) = delete;
    CCompare& operator=(const CCompare&) = delete;
    virtual ~CCompare() = default;

    // Fills result (grown to m entries when shorter) with each first element's partner and score, total with the
    // largest total score of a strictly increasing alignment. Returns 1.
    int MaximumMatch(std::vector<CMatch>& result, int m, int& total);

private:
    std::vector<int*> m_vecRows;
    int m_nM = 0;
    int m_nN = 0;
};
