// Several documents in one photo: the service's four-corner finder cuts them apart, each is recognised on its own
// and its fields are kept in the multi-result list, which the multi-result getters read.
#include "controller/Process.h"

#include "templates/units/AutoProcessService.h"

#include <algorithm>
#include <cwchar>

using namespace idcard;

namespace {

// The first auto-processing mode's corner-finder steps of a template.
struct CornerFinders
{
    const CPerspectiveTransformExIDCard* finder = nullptr;
    bool learned = false;
};

// Only the first auto-processing entry is searched, and a null or empty template gives the default
// of no finder. The first step of the EX type that casts successfully is kept. The pointer refers
// into the template, so it must not outlive that template's step list.
CornerFinders FindersOf(const CIDCardTemplate* tpl)
{
    CornerFinders found;
    if (tpl == nullptr || tpl->vecAutoProcess.empty())
        return found;
    for (const CAutoProcess& step : tpl->vecAutoProcess.front().vecAutoProcess) {
        if (!step.m_pProcess)
            continue;
        if (step.processType == AUTO_PERSPECTIVE_TRANSFORM_EX && found.finder == nullptr)
            found.finder = dynamic_cast<const CPerspectiveTransformExIDCard*>(step.m_pProcess.get());
        else if (step.processType == AUTO_PERSPECTIVE_DL_MODEL)
            found.learned = true;
    }
    return found;
}

size_t EmptyTexts(const CProcess::RECOGRESULT& result)
{
    return static_cast<size_t>(std::count_if(result.vecResult.begin(), result.vecResult.end(),
                                             [](const CStdStringW& text) { return text.empty(); }));
}

} // namespace

// The request list of one crop: the first request, or those of the main id the SVM model decided with its sub id
// first. The engine's own request list is left as the host set it.
std::vector<CID> CProcess::CropRequests(CRawImage& crop, int finderType)
{
    // Finder type 1 settles the document kind by itself: main id 2 with sub id 0, and no model is
    // run.
    if (finderType == 1) {
        const int any = 0;
        return {CID(2, &any, 1)};
    }
    std::vector<CID> requests = m_vecIDs;
    // A 0 from the model means no decision, so the first request goes on with its own sub ids. The
    // front() calls rely on RecogIDCardID having refused an empty request list.
    if (classifyCurrImagebysvm(requests, crop) == 0)
        return {requests.front()};
    std::vector<CID> chosen;
    for (CID& request : requests) {
        if (request.GetMainID() != m_nClassifiedMainId)
            continue;
        request.SetSubID(0, m_nClassifiedSubId);
        chosen.push_back(request);
    }
    // The decided main id may match none of the requests; the caller still gets one request to
    // try.
    if (chosen.empty())
        chosen.push_back(requests.front());
    return chosen;
}

// The auto-processing selection is set aside for the call and restored at its end, whatever the answer.
int CProcess::RecogIDCardID()
{
    if (!HasUsableImage())
        return kMultiNoImage;
    if (m_vecIDs.empty())
        return kMultiNoRequest;
    const int savedMode = m_nAutoProcessMode, savedMainId = m_nAutoProcessMainId;
    // The destructor puts the selection back on every return below, including the one for no
    // document found.
    struct Restore
    {
        CProcess& engine;
        int mode, mainId;
        ~Restore()
        {
            engine.m_nAutoProcessMode = mode;
            engine.m_nAutoProcessMainId = mainId;
        }
    } restore{*this, savedMode, savedMainId};

    const CornerFinders units = FindersOf(AutoProcessSource());
    // RecogWith runs auto-processing only when the mode is not -1 and the main id is not 0, so
    // crops that are already cut are not processed again.
    m_nAutoProcessMode = -1;
    m_nAutoProcessMainId = 0;
    std::vector<CRawImage> crops;
    int finderType = 0;
    if (units.finder == nullptr) {
        // Without a finder the whole first page is the single crop, and mode 0 lets RecogWith
        // straighten it.
        crops.push_back(m_vecImages.front().srcImage);
        m_nAutoProcessMode = 0;
        m_nAutoProcessMainId = m_vecIDs.front().GetMainID();
    } else {
        const CPerspectiveTransformExIDCard& u = *units.finder;
        finderType = u.nType;
        IAutoProcessService& service = AutoProcessService();
        CRawImage first(m_vecImages.front().srcImage);
        service.PTFindFourCorners(crops, &first, u.nType, u.nWidth, u.nHeight);
        // The learned finder is a fallback, tried only when the first finder gave no crop.
        if (crops.empty() && units.learned)
            service.PTFindFourCornersDL(m_strEngineDir.c_str(), crops, &first, u.nType, u.nWidth, u.nHeight);
        if (crops.empty())
            return kMultiNoDocument;
    }
    // The old results go only now; a call that returned earlier leaves them readable.
    m_vecMultiResults.clear();
    // RecogWith unloads m_HeadImage at each start, so the latest portrait is held here across the
    // crops and put back after the loop.
    CRawImage portrait;
    int last = 0;
    for (CRawImage& crop : crops) {
        ResetImageData();
        CRawImage image(crop);
        ReplaceImages(image, 0);
        m_vecImages.front().dstImage = crop;
        const std::vector<CID> requests = CropRequests(crop, finderType);
        last = RecogActual(requests);
        // A failed crop adds no result; its code is returned only if no crop succeeds and it was
        // the last one.
        if (last <= 0)
            continue;
        RECOGRESULT result;
        result.nMainID = last;
        // Texts and names are pushed in pairs, so one index serves both lists.
        for (const COutPutResult& field : m_CurrentTemplate.vecOutPutResult) {
            result.vecResult.push_back(field.strResult);
            result.vecFieldName.push_back(field.cellName);
        }
        m_vecMultiResults.push_back(std::move(result));
        if (!m_HeadImage.IsEmpty())
            portrait = m_HeadImage;
    }
    // MultiResultText answers from the first result that fits, so a poorer first reading is
    // dropped: 3 empty texts against 1 removes it, while 2 against 2 keeps both.
    if (m_vecMultiResults.size() == 2 && m_vecMultiResults[0].nMainID == m_vecMultiResults[1].nMainID &&
        EmptyTexts(m_vecMultiResults[0]) > EmptyTexts(m_vecMultiResults[1]))
        m_vecMultiResults.erase(m_vecMultiResults.begin());
    if (!portrait.IsEmpty())
        m_HeadImage = portrait;
    return m_vecMultiResults.empty() ? last : m_vecMultiResults.front().nMainID;
}

// On entry len is the capacity in characters, on return the text's length without the terminator.
// A text of 5 needs a len of at least 6; with 5, or a null buf, the answer is kMultiTextShort and
// len tells the length.
int CProcess::MultiResultText(int mainId, int index, wchar_t* buf, int& len, bool names) const
{
    if (m_vecMultiResults.empty())
        return kMultiNoResults;
    for (const RECOGRESULT& result : m_vecMultiResults) {
        const std::vector<CStdStringW>& texts = names ? result.vecFieldName : result.vecResult;
        if (result.nMainID != mainId || index < 0 || static_cast<size_t>(index) >= texts.size())
            continue;
        const CStdStringW& text = texts[static_cast<size_t>(index)];
        const int capacity = len;
        len = static_cast<int>(text.size());
        if (buf == nullptr || capacity <= len)
            return kMultiTextShort;
        std::wmemcpy(buf, text.c_str(), text.size() + 1);
        return kOk;
    }
    return kMultiNoField;
}

// Since len is overwritten with the text's length, a caller must set it to the buffer's capacity
// again before each call.
int CProcess::GetIDCardRecogResult(int mainId, int index, wchar_t* buf, int& len) const
{
    return MultiResultText(mainId, index, buf, len, false);
}

int CProcess::GetIDCardRecogFieldName(int mainId, int index, wchar_t* buf, int& len) const
{
    return MultiResultText(mainId, index, buf, len, true);
}

int CProcess::SplitAdress(const wchar_t* address, wchar_t* out, int len)
{
    if (address == nullptr || out == nullptr || len <= 0)
        return kAddressShort;
    return m_PostProcess.SplitChnAddress(address, out, len);
}
