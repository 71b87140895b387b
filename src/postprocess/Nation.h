// CNation: the ethnic-group field of Chinese identity documents, corrected against the built-in list of the 57 group
// names (longest first). The check rewrites first candidates, fits the characters to the chosen name and keeps one
// unit; distances stay.
#pragma once

#include "base/StdStr.h"
#include "align/Compare.h"
#include "postprocess/UnitChars.h"
#include "templates/OutPutResult.h"

#include <vector>

class CNation
{
public:
    // The first unit whose characters name exactly one group becomes the field's only unit (0). A field in which
    // no unit names a group stays as read (1); so does a field without units (1). The path is only kept.
    int CheckNation(const CStdStr<wchar_t>& path, COutPutResult& field);
    // Finds the one group the characters name, trying the first five candidates of each character in turn, and
    // fits the characters to it when it aligns with at least half of its characters' worth (a 族 at the end kept,
    // anything up to an earlier 族 dropped). 1 when a group was found, else 0.
    int MatchNation(CUnitChars& chars);
    // The names with the best score into found (a better score per character, or a better score, leads; an equal
    // score per character at the same best joins); the best score.
    int FindMaxMatchNation(const std::vector<wchar_t>& text, const std::vector<std::vector<wchar_t>>& names,
                           std::vector<std::vector<wchar_t>>& found);
    // Alignment of text with name: 100 per aligned equal character.
    static int MatchChars(const std::vector<wchar_t>& text, const std::vector<wchar_t>& name,
                          std::vector<CMatch>& matches);
    // Builds the list from the built-in table once. 0.
    int InitData();

    const std::vector<std::vector<wchar_t>>& Names() const { return m_vecNation; }

private:
    bool m_bInit = false;
    std::vector<std::vector<wchar_t>> m_vecNation;
    CStdStr<wchar_t> m_strPath;
};
