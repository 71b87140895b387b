// The insertion operations of CInsertChar: fixed characters put into a recognition unit's character list at a
// position or into the gaps between its character boxes. An inserted entry is a copy of a neighbouring entry with
// its best candidate replaced by the inserted character.
#include "engine/QuelbyTypes.h"
#include "templates/FormatInfo.h"
#include "templates/RecogUnit.h"

namespace {

// n copies of model, the best candidate of the i-th being text[i].
std::vector<OCR_RESULT> Copies(const OCR_RESULT& model, const CStdStringW& text)
{
    std::vector<OCR_RESULT> out(text.size(), model);
    for (size_t i = 0; i < text.size(); ++i)
        out[i].wCode[0] = static_cast<uint16_t>(text[i]);
    return out;
}

// Type 2: p -1 appends after the last entry, p <= -2 counts from the end (copies of the first entry), 0 <= p < k
// inserts copies of entry p before it; other positions insert nothing.
void InsertAtPosition(std::vector<OCR_RESULT>& chars, int p, const CStdStringW& text)
{
    const int k = static_cast<int>(chars.size());
    if (p == -1) {
        std::vector<OCR_RESULT> add = Copies(chars.back(), text);
        chars.insert(chars.end(), add.begin(), add.end());
    } else if (p <= -2) {
        const int at = k + p + 1;
        if (at < 0)
            return;
        std::vector<OCR_RESULT> add = Copies(chars.front(), text);
        chars.insert(chars.begin() + at, add.begin(), add.end());
    } else if (p < k) {
        std::vector<OCR_RESULT> add = Copies(chars[static_cast<size_t>(p)], text);
        chars.insert(chars.begin() + p, add.begin(), add.end());
    }
}

} // namespace

int CInsertChar::InSertChar(std::vector<OCR_RESULT>& chars)
{
    if (chars.empty())
        return 0;
    if (nInsertType == 2) {
        InsertAtPosition(chars, nCharPos, strInsert);
        return 1;
    }
    if (nInsertType == 3 && !(nCharPos < static_cast<int>(chars.size())))
        return 1;
    const bool once = nInsertType == 1 || nInsertType == 3;
    for (size_t i = 1; i < chars.size(); ++i) {
        const int gap = chars[i].left - chars[i - 1].right;
        if (gap < nMinSpace || gap > nMaxSpce)
            continue;
        OCR_RESULT model = chars[i];
        model.left = chars[i - 1].right;
        model.right = chars[i].left;
        std::vector<OCR_RESULT> add = Copies(model, strInsert);
        chars.insert(chars.begin() + static_cast<std::ptrdiff_t>(i), add.begin(), add.end());
        if (once)
            break;
        i += add.size(); // the inserted entries are not tested again
    }
    return 1;
}

int CInsertChar::InSertCharForTESSERACT(std::vector<OCR_RESULT>& chars)
{
    if (chars.empty())
        return 0;
    if (nInsertType == 2)
        InsertAtPosition(chars, nCharPos, strInsert);
    return 1;
}

// The engine of the first character is the one its index entry names; without index entries, the first engine
// of the setting.
int CInsertChar::InSertCharEx(CRecogInfo& info)
{
    if (info.vecResult.empty())
        return 0;
    int engine = 0;
    if (!info.vecQuelbyIndex.empty())
        engine = info.vecQuelbyIndex.front().nQuelbyIndex;
    const bool lineEngine = engine >= 0 && static_cast<size_t>(engine) < info.vecQuelby.size() &&
                            info.vecQuelby[static_cast<size_t>(engine)].quelbyMainType == QUELBY_LINE_ENGINE;
    return lineEngine ? InSertCharForTESSERACT(info.vecResult) : InSertChar(info.vecResult);
}
