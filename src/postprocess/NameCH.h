// CNameCH: the check of Chinese personal names. It keeps the best recognition unit, removes specks, characters
// that are not ideographs and noise at the ends (by geometry and candidate confidence), restores the middle dot
// between the parts of transcribed foreign names, mends a few known confusions, checks the surname against the
// surname set and re-ranks close candidates by how common they are in names. It also decodes names given as GBK or
// GB2312 codes. Removals and insertions move each character together with its rectangle and engine index.
#pragma once

#include "base/StdStr.h"
#include "postprocess/CharFrequency.h"
#include "postprocess/RecogType.h"
#include "postprocess/UnitChars.h"
#include "templates/IDCardTemplate.h"

#include <functional>
#include <vector>

class CNameCH
{
public:
    // The name check: with chooseBest the unit with the best first-to-second distance ratio is kept alone. The
    // first unit that keeps at least 2 characters becomes the field's only unit; 1 when none did, else 0.
    int CheckName(COutPutResult& field, bool chooseBest);
    // 0 unchanged when a unit holds more than 4 characters, else CheckName(field, false).
    int CheckNameEx(COutPutResult& field);
    // Cleans one unit; 1 when fewer than 2 characters remain, else 0.
    int ModifyName(CRecogInfo& info);

    void eraseMinorityDot(std::vector<OCR_RESULT>& chars);
    // Mean of (1 - d0 / d1) x 100 over the characters with d0 < d1; 0 when there is none.
    static int cacuRecogConf(const std::vector<OCR_RESULT>& chars);
    // Mean share of the first distance in the distances of the first five valid candidates over first .. last; -1
    // for a bad range, 0 at once when a character has no valid distance. meanD0 receives the mean first distance.
    static int ConfirmConfidence(const std::vector<OCR_RESULT>& chars, int first, int last, int& meanD0);
    int CheckFamilyName(OCR_RESULT& c);
    void CheckNameByFrequency(std::vector<OCR_RESULT>& chars);
    // The re-ranking of CheckNameByFrequency over every character, with score(position, code) for a candidate and
    // highest(position) for one that was not scored.
    static void ReRankByFrequency(std::vector<OCR_RESULT>& chars, const std::function<int(size_t, uint16_t)>& score,
                                  const std::function<int(size_t)>& highest);
    // 1 when the first two candidates are a known confusion pair (品/晶, 玉/王).
    static int IsPass(const OCR_RESULT& c);
    // Keeps the longest run of characters whose neighbours differ in vertical centre by at most a quarter of the
    // larger height.
    void EraseNoise(std::vector<OCR_RESULT>& chars);
    // Names of at most 4 characters: each ideograph takes the candidate of its first five with the smallest
    // distance plus name score.
    void AjustNameFreq(std::vector<OCR_RESULT>& chars);
    static int CmpStr(const CStdStr<wchar_t>& a, const CStdStr<wchar_t>& b);

    // Decoding of coded names: inFormat "CCCC" reads groups of four letters "A"-"P" as GBK codes, any other format
    // groups of four digits as GB2312 zone-position codes. 1 decoded (a code outside the table adds nothing), 0
    // for an empty text or a run whose length is not a multiple of 4.
    int ProcessNameInfo(const CStdStr<wchar_t>& inFormat, const CStdStr<wchar_t>& text,
                        const CStdStr<wchar_t>& outFormat, CStdStr<wchar_t>& out, RECOGTYPE type = RECOG_NAME_CHN);
    int ProcessNameInfoCCCC(const CStdStr<wchar_t>& text, const CStdStr<wchar_t>& outFormat, CStdStr<wchar_t>& out,
                            RECOGTYPE type);
    int ProcessNameInfoDDDD(const CStdStr<wchar_t>& text, const CStdStr<wchar_t>& outFormat, CStdStr<wchar_t>& out,
                            RECOGTYPE type);
    // One group of four (zero-terminated) appended to out as a character; 1 when appended, else 0.
    static int CharsToGbk(const wchar_t* four, wchar_t* out);
    static int Gb2312ToGbk(const wchar_t* four, wchar_t* out);
    static int str16ToNum10(const char* hex);
    static int Power16(int n);

private:
    void EraseMinorityDot(CUnitChars& chars);
    CCharFrequency m_Frequency;
};
