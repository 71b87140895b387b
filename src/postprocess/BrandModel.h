// CBrandModel: the check of the brand-and-model field of Chinese vehicle licences, a Chinese brand ending in 牌
// followed by a Latin model code. It mends characters misread for 牌, inserts the hyphens the segmenter lost
// between model characters, rewrites the start of the text with the best entry of "BrandModel.txt" and splits wide
// ideographs of the model part that were two Latin characters. Every insertion, removal and split moves the
// character together with its rectangle and engine index.
#pragma once

#include "base/StdStr.h"
#include "image/RawImage.h"
#include "postprocess/CharReader.h"
#include "align/Compare.h"
#include "postprocess/FieldDictionary.h"
#include "postprocess/UnitChars.h"
#include "templates/IDCardTemplate.h"

#include <vector>

class CBrandModel
{
public:
    explicit CBrandModel(CCharReader& reader = CLocateCharReader::Instance()) : m_pReader(&reader) {}

    // The whole check; 0.
    int CheckModel(COutPutResult& field, const CStdStr<wchar_t>& path, CFieldDictionaries& dics);
    // Gives the first ideograph with a look-alike of 牌 among its first three candidates the code 牌, unless the
    // first unit holds 牌 already. position receives the character's place in its unit (unchanged when none).
    int ReplaceOutPutResultChar(COutPutResult& field, int& position);
    // A blob in a wide gap of the model part becomes a "-" between the two characters.
    void CheckCharLinker(COutPutResult& field);
    // 0 when the list cannot be read; the number of characters of a unit with fewer than 2 (the walk stops there);
    // else 1.
    int MatchMaxModel(COutPutResult& field, const CStdStr<wchar_t>& path, CFieldDictionaries& dics);
    // Rewrites the start of the characters with the best entry. 0.
    int MatchModel(CUnitChars& chars, const DicList& list);
    // The best entry of the list for the characters (found receives it, or -1): the longest full match, or the
    // entries matching most characters; returns that length or count, or the number of characters below 2.
    int FindMaxMatchModel(const CUnitChars& chars, const DicList& list, int& found);
    static int MatchChars(const std::vector<wchar_t>& text, int skip, const std::vector<wchar_t>& entry,
                          std::vector<CMatch>& matches);
    // Splits box i of the unit and reads both parts; the readings of the parts replace a non-Latin first candidate
    // with their first Latin one. True when there were two parts.
    bool NeedSplit(CRecogInfo& info, int i, std::vector<tagRECT>& pieces, std::vector<OCR_RESULT>& readings,
                   std::vector<libIDCardQuelby::QUELBYINDEX>& indexes);
    // Splits box index of the 1-bit image at the column of the shortest black run between 2/7 and 5/7 of its width
    // (ties to fewer black pixels); the second part starts after the blank columns that follow the cut. 1 split.
    static int SplitCcW(CRawImage& image, std::vector<tagRECT>& rects, int index);

    int BrandLength() const { return m_nBrandLength; }

private:
    // Splits the wide ideographs of the model part of one unit.
    void SplitModelPart(CRecogInfo& info);

    CCharReader* m_pReader;
    int m_nBrandLength = 0;
    std::vector<CMatch> m_vecMatch; // alignment of the last brand match
};

// Splits box (in the unit's image) with split, drops the narrow parts and reads the parts Latin first; true with at
// least two parts read.
using BoxSplitter = int (*)(CRawImage&, std::vector<tagRECT>&, int);
bool SplitAndReadLatin(CCharReader& reader, CRecogInfo& info, const tagRECT& box, BoxSplitter split,
                       std::vector<tagRECT>& pieces, std::vector<OCR_RESULT>& readings,
                       std::vector<libIDCardQuelby::QUELBYINDEX>& indexes);
// Reads each box of the copy of a setting; a first candidate above U+00FE gives way to the first of candidates 2
// to 5 that is not (codes and distances swap). False when a box cannot be read.
bool ReadPiecesLatin(CCharReader& reader, CRecogInfo& copy, std::vector<OCR_RESULT>& readings,
                     std::vector<libIDCardQuelby::QUELBYINDEX>& indexes);
