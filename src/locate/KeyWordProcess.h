// CKeyWordProcess: finds a line's key words (a gap, a text, a character of a known size, a text of a known extent)
// in its recognised characters and places the anchors they reference.
//
// A text key word matches in order: the recognised characters must read its content (at most its first 20
// characters) one after another, each by its first or second candidate.
#pragma once

#include "image/ImageTypes.h"
#include "locate/LocateAnchorProcess.h"
#include "templates/Region.h"

#include <vector>

class CKeyWordProcess
{
public:
    // Key word k of the line: 0 with its first and last character positions, 1 (both -1) when not found or k is
    // out of range.
    int FindKeyWord(const CLine& line, int k, int& start, int& end);
    // The content of the key word read in order from character `from`; 0 found, 1 not (both -1).
    int FindKeyWordContent(const std::vector<OCR_RESULT>& results, const CKeyWord& keyWord, int from, int& start,
                           int& end);
    // 0 when the characters start .. end fit the key word's size ranges (a bound below 1 does not apply).
    int FindKeyWordPos(const std::vector<OCR_RESULT>& results, const CKeyWord& keyWord, int start, int end);
    // The first gap between neighbours within the width range; the match is the character after it.
    int FindSpacePos(const std::vector<OCR_RESULT>& results, const CKeyWord& keyWord, int& start, int& end);
    // Every key word of the line found: start positions, key-word indices and boxes (first left, mean top, last
    // right, mean bottom). The number found.
    int GetMatchNum(const CLine& line, std::vector<int>& positions, std::vector<int>& keyWords,
                    std::vector<tagRECT>& rects);
    // Places the anchors of every key word found from its box; a key word that placed anchors records its start.
    int ConfirmKeyWordInfo(CLine& line, std::vector<CAnchor>& anchors);
    // Key-word placement of a region of type 2 (the text may belong to another line of the region). 1 when key
    // words were found and used, 0 when none was found.
    int ActiveAnchor(CRegion& region, int lineIndex, std::vector<CAnchor>& anchors);
    // The line's vertical anchors from the mean top and bottom of the boxes; 1 without boxes or with a line index
    // out of range, else 0. References of a horizontal or unknown type are skipped.
    int ActiveLineAnchor(CRegion& region, int lineIndex, const std::vector<tagRECT>& rects,
                         std::vector<CAnchor>& anchors);
    // Size limits and references to pixels. 1.
    int Convert(CKeyWord& keyWord, int width, int height);

private:
    CLocateAnchorProcess m_anchorProcess;
};
