// The recogniser's engine calls: starting engines, single characters, whole lines and the per-box reading of a
// recognition setting.
#include "locate/Recog.h"

#include "base/CommanfuncIDCard.h"
#include "engine/Quelby.h"
#include "image/ImageTypes.h"
#include "image/RawImage.h"
#include "locate/LocateChar.h"

#include <cstring>
#include <string>

using libIDCardQuelby::QUELBYINDEX;

// UTF-8 path shared by all CRecog calls and handed to QuelbyInit by RecogInit. It is empty until
// SetEngineDirectory fills it, so that call belongs before the first engine start.
char CRecog::lpInstallDir[CRecog::kInstallDirBytes] = {0};

namespace {

// The image an engine reads: the first for image type 0, the second for 1, none for any other type.
CRawImage* EngineImage(CRecogInfo& setting, const CQuelbyInfo& engine)
{
    if (engine.nRecogImgeType == 0)
        return &setting.firstImage;
    if (engine.nRecogImgeType == 1)
        return &setting.secondImage;
    return nullptr;
}

// The region borrows the image's row pointers, so the image must stay alive and unchanged in size
// until the engine call returns.
OCR_REGION RegionOf(CRawImage* image, const tagRECT& r)
{
    OCR_REGION reg;
    reg.left = r.left;
    reg.top = r.top;
    reg.right = r.right;
    reg.bottom = r.bottom;
    if (image != nullptr) {
        reg.ppImage = image->Rows();
        reg.nBitCount = image->m_nBitCount;
        reg.nWidth = image->m_nWidth;
        reg.nHeight = image->m_nHeight;
    } else {
        reg.ppImage = nullptr;
        reg.nWidth = 0;
        reg.nHeight = 0;
    }
    return reg;
}

// Overwrites whatever box the engine left with the rectangle that was actually read.
void SetRect(OCR_RESULT& result, const tagRECT& r)
{
    result.left = r.left;
    result.top = r.top;
    result.right = r.right;
    result.bottom = r.bottom;
}

} // namespace

int CRecog::SetEngineDirectory(const wchar_t* directory)
{
    // A null directory becomes the empty path and counts as success.
    const std::string utf8 = directory ? CCommanfuncIDCard::ws2s(directory) : std::string();
    if (utf8.size() + 1 > kInstallDirBytes) {
        // A path that does not fit is dropped whole rather than cut, since a cut path would name
        // another directory.
        lpInstallDir[0] = 0;
        return 1;
    }
    std::memcpy(lpInstallDir, utf8.c_str(), utf8.size() + 1);
    return 0;
}

// The started flag lives in the caller's record, not in the engine: a fresh or copied record with
// the flag at 0 starts the engine again. On failure the flag stays 0, so the next call retries.
int CRecog::RecogInit(CQuelbyInfo& engine)
{
    if (engine.nStarted)
        return 0;
    if (QuelbyInit(engine.quelbyMainType, engine.nQuelbySubType, lpInstallDir) != 0)
        return 1;
    engine.nStarted = 1;
    return 0;
}

int CRecog::SetRecogParameter(const CQuelbyInfo& engine)
{
    if (QuelbySetParameter(engine.quelbyMainType, engine.nQuelbySubType, engine.nFilterType, engine.nFillingMethod) !=
        0)
        return 1;
    if (!engine.strFilterPlus.empty())
        QuelbySetFilterPlus();
    return 0;
}

// box and engine are indices into the setting's lists. Returns 0 when read, 2 when the box lies
// outside the image and 1 for every other failure.
int CRecog::RecogChar(CRecogInfo& setting, const int& box, const int& engine, OCR_RESULT& result)
{
    if (box < 0 || box >= static_cast<int>(setting.locateInfo.vecCharRect.size()) || engine < 0 ||
        engine >= static_cast<int>(setting.vecQuelby.size()))
        return 1;
    // A reference, so the started flag set by RecogInit stays in the setting and later characters
    // skip the start.
    CQuelbyInfo& q = setting.vecQuelby[static_cast<size_t>(engine)];
    if (q.nRecogType != 1)
        return 1;
    CRawImage* image = EngineImage(setting, q);
    if (image == nullptr)
        return 1;
    if (RecogInit(q) != 0 || SetRecogParameter(q) != 0)
        return 1;
    // Clips a copy: the stored box keeps its size, while the result carries the clipped one.
    tagRECT r = setting.locateInfo.vecCharRect[static_cast<size_t>(box)];
    if (!ClipToImage(r, image->m_nWidth, image->m_nHeight))
        return 2;
    OCR_REGION reg = RegionOf(image, r);
    if (QuelbyRecogChar(&reg, &result) != 0)
        return 1;
    SetRect(result, r);
    return 0;
}

int CRecog::RecogCharEx(CRawImage* image, OCR_RESULT& result, tagRECT box)
{
    // The record is built anew on each call with nStarted = 0, so QuelbyInit runs every time.
    CQuelbyInfo general;
    general.quelbyMainType = QUELBY_CHAR_ENGINE;
    general.nQuelbySubType = 7;
    general.nFilterType = 511;
    general.nFillingMethod = 1;
    general.nStarted = 0;
    if (RecogInit(general) != 0 || SetRecogParameter(general) != 0)
        return 1;
    // Unlike in RecogChar the box is used as given, tested only for a positive size.
    if (!(box.top < box.bottom && box.left < box.right))
        return 2;
    OCR_REGION reg = RegionOf(image, box);
    if (QuelbyRecogChar(&reg, &result) != 0) {
        // Only a failed reading clears the result; returns 1 and 2 leave it as the caller passed
        // it.
        std::memset(&result, 0, sizeof(result));
        return 3;
    }
    SetRect(result, box);
    return 0;
}

// Reads the whole image as one line. Boxes and results are replaced only at the very end, so any
// non-zero return leaves both as they were and RecogAllChar can keep its per-box readings.
int CRecog::RecogRegion(CRecogInfo& setting, const CQuelbyInfo& engine)
{
    if (engine.nRecogType != 0)
        return 1;
    if (SetRecogParameter(engine) != 0)
        return 2;
    // engine is const, so the started flag is set on a copy and the caller's record stays
    // unmarked.
    CQuelbyInfo started = engine;
    if (RecogInit(started) != 0)
        return 2;
    CRawImage* image = EngineImage(setting, engine);
    tagRECT whole{0, 0, image ? image->m_nWidth : 0, image ? image->m_nHeight : 0};
    OCR_REGION reg = RegionOf(image, whole);
    QuelbyRecogRegion(&reg);
    int n = 0;
    // The call without a buffer asks for the number of characters, the second one fills the
    // buffer.
    QuelbyGetRegionResult(nullptr, &n);
    if (n < 1)
        return 3;
    std::vector<OCR_RESULT> results(static_cast<size_t>(n));
    QuelbyGetRegionResult(results.data(), &n);
    results.resize(static_cast<size_t>(std::max(n, 0)));
    // Keeps the characters whose first candidate is in the filter. This precedes the count test,
    // so the limits apply to what is left.
    if (!engine.strFilterPlus.empty()) {
        std::vector<OCR_RESULT> kept;
        for (const OCR_RESULT& r : results)
            if (engine.strFilterPlus.find(static_cast<wchar_t>(r.wCode[0])) != CStdStringW::npos)
                kept.push_back(r);
        results.swap(kept);
    }
    const int count = static_cast<int>(results.size());
    const CLocateInfo& li = setting.locateInfo;
    // A maximum of -1 means no upper limit.
    if (count < 1 || count < li.nMinElementNum || (li.nMaxElementNum != -1 && count > li.nMaxElementNum))
        return 3;
    // Rebuilt from the same list as the results, so box i and result i belong together.
    setting.locateInfo.vecCharRect.clear();
    for (const OCR_RESULT& r : results)
        setting.locateInfo.vecCharRect.push_back(tagRECT{r.left, r.top, r.right, r.bottom});
    setting.vecResult = std::move(results);
    return 0;
}

// Per box: the engine stored for it when its box has a character's shape (or the only engine), else every engine;
// then the first line engine of main type 4 may replace the whole line.
int CRecog::RecogAllChar(CRecogInfo& setting, bool recognise)
{
    if (setting.vecQuelby.empty())
        return 1;
    const size_t n = setting.locateInfo.vecCharRect.size();
    // Results of matching number are kept, so with recognise false earlier readings survive.
    if (setting.vecResult.size() != n)
        setting.vecResult.resize(n, OCR_RESULT{});
    if (setting.vecQuelbyIndex.size() != n)
        setting.vecQuelbyIndex.resize(n, QUELBYINDEX{});
    const bool oneEngine = setting.vecQuelby.size() == 1;
    CLocateChar locator;
    QUELBYINDEX record;
    for (size_t j = 0; j < n; ++j) {
        QUELBYINDEX& entry = setting.vecQuelbyIndex[j];
        if (oneEngine)
            entry.nQuelbyIndex = 0;
        const int e = entry.nQuelbyIndex;
        const tagRECT& b = setting.locateInfo.vecCharRect[j];
        // Width in percent of height, in 64 bits so the product cannot overflow, with a height of
        // at least 1.
        const int64_t aspect = 100 * (static_cast<int64_t>(b.right) - b.left) /
                               std::max<int64_t>(static_cast<int64_t>(b.bottom) - b.top, 1);
        // With several engines, a 30 x 30 box (100) keeps its stored engine, while a 10 x 30 box
        // (33) asks for -1. A single engine is used whatever the shape.
        const int request = (e >= 0 && (oneEngine || (aspect > 90 && aspect <= 199))) ? e : -1;
        if (recognise) {
            record.nQuelbyIndex = request;
            locator.GetCharQuelby(setting, static_cast<int>(j), record, setting.vecResult[j]);
            // The record goes in with the request and is stored as GetCharQuelby left it.
            entry = record;
        } else {
            record = QUELBYINDEX{};
            record.nQuelbyIndex = request;
            entry = record;
        }
    }
    for (size_t k = 0; k < setting.vecQuelby.size(); ++k) {
        const CQuelbyInfo& q = setting.vecQuelby[k];
        if (q.nRecogType != 0 || q.quelbyMainType != QUELBY_LINE_ENGINE)
            continue;
        if (RecogRegion(setting, q) == 0) {
            const size_t count = setting.vecResult.size();
            if (setting.vecQuelbyIndex.size() != count)
                setting.vecQuelbyIndex.resize(count, QUELBYINDEX{});
            for (QUELBYINDEX& entry : setting.vecQuelbyIndex) {
                // Entries start from the record of the last box handled above, with the index set
                // to the line engine.
                entry = record;
                entry.nQuelbyIndex = static_cast<int32_t>(k);
            }
        }
        // Only the first such engine gets a try; if it fails, the per-box readings stand.
        break;
    }
    // Moves the results from line-image coordinates to those of lineRect; the boxes in vecCharRect
    // stay relative to the line. The offset is added on every call, also to results that were
    // kept.
    for (OCR_RESULT& r : setting.vecResult) {
        r.left += setting.lineRect.left;
        r.right += setting.lineRect.left;
        r.top += setting.lineRect.top;
        r.bottom += setting.lineRect.top;
    }
    return 0;
}
