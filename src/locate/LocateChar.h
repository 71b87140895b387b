// CLocateChar: the character locator of a text line or recognition unit. It owns the recogniser it reads with.
//
// Engine choice and confidence (LocateCharQuelby.cpp): every character box is read by each candidate engine of the
// setting, each result is matched against the engines' character ratios and scored, and the best engine, ratio and
// result are kept. A confidence lies in 0 .. 100; kConfidenceNotRead, which marks a box not read yet, lies outside.
#pragma once

#include "engine/QuelbyTypes.h"
#include "locate/Base.h"
#include "locate/Recog.h"
#include "templates/QuelbyIndex.h"
#include "templates/RecogUnit.h"

#include <vector>

class CLocateChar : public CBase
{
public:
    // The marker of a box that has no confidence yet; no reading can earn it.
    static constexpr int kConfidenceNotRead = 101;
    static constexpr int kMaxConfidence = 100;

    CLocateChar() = default;
    // A copy takes the base only and starts with a fresh recogniser.
    CLocateChar(const CLocateChar& other) : CBase(other) {}
    CLocateChar& operator=(const CLocateChar& other)
    {
        CBase::operator=(other);
        m_recog = CRecog();
        return *this;
    }

    // --- Engine choice and confidence (LocateCharQuelby.cpp) ---

    // Reads box `box` with the engine choice names (engine index -1: every engine) and leaves the best engine,
    // ratio index and confidence in choice and the corrected result in result. 0 done, 1 no engines, 2 box out of
    // range. When no engine's result is accepted, choice keeps its engine index, its confidence is 0 and result is
    // not written.
    int GetCharQuelby(CRecogInfo& setting, int box, libIDCardQuelby::QUELBYINDEX& choice, OCR_RESULT& result);
    // Reads the union of boxes first .. last as one character with every engine; the best confidence, with the
    // engine index and result set, or -1 when the boxes are out of range or no engine could be asked.
    int GetCharConfidence(CRecogInfo& setting, int first, int last, int& engineIndex, OCR_RESULT& result);
    // Picks the ratio that fits the result, preferring the window start .. end - 1 of the list; may rewrite the
    // first candidate. 0; the choice in index (-1 none).
    int ConfirmCharRatio(OCR_RESULT& result, const std::vector<CCharRatio>& ratios, const int& start, const int& end,
                         int& index);
    // The score of a result against one ratio (the word-frequency type does not change it).
    int GetRecogedCharConfidence(OCR_RESULT& result, const CCharRatio& ratio, int wordFreqType);
    // The score 0 .. 100 of a result against one ratio; may swap the first two candidates or force the first one.
    int CalcConfidence(OCR_RESULT& result, const CCharRatio& ratio);

    CRecog m_recog;
};
