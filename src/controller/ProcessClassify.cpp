// Classification of the loaded images: the SVM decisions between sibling document types, the classification
// operations a host calls on their own, and what the light classifiers ask of the engine (the recognition with a
// classification template into the MRZ result template, and its characters).
#include "controller/Process.h"

#include "classify/IDClassifierBase.h"
#include "locate/Recog.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace idcard;

namespace {

// One row of the SVM classification table: the main ids it serves, its model's file stem in "CloudClassify", and
// how a prediction becomes the classified ids.
struct SvmClassRow
{
    int first;
    int second;
    const wchar_t* stem;
    // 0 the classified main id is first when the prediction is non-zero, else second, with sub id 1;
    // 1 main id first and sub id the prediction.
    int use;
};

constexpr SvmClassRow kSvmRows[] = {
    {2, 3, L"2_3", 0},  {5, 28, L"5_28", 0},      {6, 30, L"6_30", 0},      {14, 14, L"14", 1},
    {15, 15, L"15", 1}, {1005, 1005, L"1005", 1}, {2012, 2012, L"2012", 1}, {2013, 2013, L"2013", 1},
};

// The pages classified by their pair's model once the text filter has chosen one of them: the driving licence and
// its second page, the vehicle licence and its second page.
struct PagePair
{
    int first;
    int second;
};
constexpr PagePair kPagePairs[] = {{5, 28}, {6, 30}};

constexpr int kThaiMainId = 2011;
// A resident card of main id 2 whose number starts with one of these region codes is a permit of main id 31,
// told apart by reading it with the judging template.
constexpr int kJudgeMainId = 18006;
constexpr int kPermitMainId = 31;
constexpr const wchar_t* kPermitPrefixes[] = {L"810000", L"820000", L"830000"};

// The passport, told by its zone, and the two sides of the resident identity card, told by the card-side model.
constexpr int kPassportMainId = 13;
constexpr int kFrontMainId = 2;
constexpr int kBackMainId = 3;
// Least score (0 to 1000) of the passport's zone patterns over the two lines the passport template reads that
// makes the page a passport.
constexpr int kPassportZoneScore = 800;
// A text score under which the words read on a card name no type: a quarter of a whole match of one pattern.
constexpr int kWeakTextScore = 250;
// A text score from which the words read settle the type: most of a pattern read on a line that holds little else.
constexpr int kDecisiveTextScore = 700;

// The still-photo auto-processing mode of the templates: the four-corner finder cuts the document out of a scene.
constexpr int kStillPhotoMode = 3;
// The template size type of the card-sized documents.
constexpr int kCardSizeType = 2;
// Width over height of the card-sized documents: the ID-1 card (85.60 x 53.98 mm) and the licences (88 x 60 mm).
// A photo framed to one of them within the tolerance, as a camera's guide frames a card, is taken as the card.
constexpr double kCardAspects[] = {85.60 / 53.98, 88.0 / 60.0};
constexpr double kFramedTolerance = 0.03;

bool Requested(const std::vector<CID>& requests, int mainId)
{
    return std::any_of(requests.begin(), requests.end(), [mainId](const CID& id) { return id.GetMainID() == mainId; });
}

void Drop(std::vector<CID>& requests, int mainId)
{
    requests.erase(
        std::remove_if(requests.begin(), requests.end(), [mainId](const CID& id) { return id.GetMainID() == mainId; }),
        requests.end());
}

} // namespace

// The passport's zone patterns are the MRZ light classifier's class of the passport; the lines are the zone fields
// ("MRZ1", "MRZ2") the passport template reads into the MRZ result template.
int CProcess::PassportZoneScore()
{
    libIDCardQuelby::CTextClassifier* filter = nullptr;
    for (const auto& f : m_MRZClassifier.m_vecFilters)
        if (filter == nullptr)
            filter = dynamic_cast<libIDCardQuelby::CTextClassifier*>(f.get());
    libIDCardQuelby::CTextInfoFeature* feature = nullptr;
    for (const auto& tpl : m_MRZClassifier.m_vecEnabledTemplates)
        if (filter != nullptr && feature == nullptr && tpl->nMainID == kPassportMainId)
            feature = dynamic_cast<libIDCardQuelby::CTextInfoFeature*>(tpl->GetClassFeature(filter->GetIndex()));
    if (feature == nullptr || RecogIDCardClass(kPassportMainId, 1) <= 0)
        return 0;
    std::vector<std::vector<OCR_RESULT>> fields;
    for (const COutPutResult& f : m_MRZResultTemplate.vecOutPutResult) {
        if (f.cellName != L"MRZ1" && f.cellName != L"MRZ2")
            continue;
        std::vector<OCR_RESULT> chars;
        GetOcrResult(f.nIndex, chars);
        if (!chars.empty())
            fields.push_back(std::move(chars));
    }
    if (fields.size() != 2)
        return 0;
    std::vector<OCR_RESULT*> lines;
    std::vector<int> counts;
    for (auto& field : fields) {
        lines.push_back(field.data());
        counts.push_back(static_cast<int>(field.size()));
    }
    return filter->CalcSimilarity(feature, lines, counts);
}

// Swaps these images in for the engine's while classify runs and puts back what reading them leaves behind: the
// images, the portrait, the recognition images, the anchors to inherit and a rejection disabled for the next
// recognition; the template units are stale afterwards.
template <typename Classify> int CProcess::WithImages(std::vector<CRawImagePlus>& images, Classify classify)
{
    std::vector<CRawImagePlus> kept = images;
    std::swap(m_vecImages, kept);
    const CRawImage portrait = m_HeadImage;
    const tagRECT portraitRect = m_rcHeadImage;
    const std::vector<CRawImagePlus> recognised = m_vecRecogImages;
    const bool anchorsReady = m_bInheritedAnchorsReady;
    const int anchorsMainId = m_nInheritedAnchorMainId;
    const std::vector<CAnchor> anchors = m_vecInheritedAnchor;
    const bool rejectDisabled = m_bRejectDisabledOnce;
    m_bRejectDisabledOnce = false;
    const int result = classify();
    std::swap(m_vecImages, kept);
    m_HeadImage = portrait;
    m_rcHeadImage = portraitRect;
    m_vecRecogImages = recognised;
    m_bInheritedAnchorsReady = anchorsReady;
    m_nInheritedAnchorMainId = anchorsMainId;
    m_vecInheritedAnchor = anchors;
    m_bRejectDisabledOnce = rejectDisabled;
    m_nTemplateUnitsMainId = -1;
    return result;
}

// The still-photo steps (the four-corner finder, rectifying to the template's size) of the first of these main types
// whose card template has them, or null.
const std::vector<CAutoProcess>* CProcess::StillPhotoSteps(const std::vector<int>& mainIds) const
{
    for (int mainId : mainIds)
        for (const std::vector<CIDCardTemplate>& family : m_vecTemplates) {
            if (family.empty() || family.front().nMainDocumentID != mainId ||
                family.front().imageSizeType != kCardSizeType)
                continue;
            for (const CAutoProcess::AutoProcessMode& mode : family.front().vecAutoProcess)
                if (mode.nMode == kStillPhotoMode && !mode.vecAutoProcess.empty())
                    return &mode.vecAutoProcess;
        }
    return nullptr;
}

// True when the host's own auto-processing cuts the images, or the first image is framed to a card's proportions
// already: then no still-photo steps run before or after classification.
bool CProcess::ImagesAlreadyCut(const std::vector<CRawImagePlus>& images) const
{
    if ((m_nAutoProcessMode != -1 && m_nAutoProcessMainId != 0) || images.empty())
        return true;
    const CRawImage& photo = images.front().srcImage;
    if (photo.m_nWidth < 1 || photo.m_nHeight < 1)
        return true;
    const double aspect = static_cast<double>(photo.m_nWidth) / photo.m_nHeight;
    for (double card : kCardAspects)
        if (std::fabs(aspect / card - 1.0) < kFramedTolerance)
            return true;
    return false;
}

// The first image's card cut out by the still-photo steps; false, with card untouched, when a step fails.
bool CProcess::CutCard(const std::vector<CAutoProcess>& steps, const std::vector<CRawImagePlus>& images,
                       std::vector<CRawImagePlus>& card)
{
    std::vector<CRawImagePlus> cut(1, images.front());
    cut.front().dstImage = cut.front().srcImage;
    const CRawImage& first = cut.front().srcImage;
    for (CAutoProcess step : steps) {
        step.SetResolution(cut.front().nResolutionX, cut.front().nResolutionY);
        step.Convert(first.m_nWidth, first.m_nHeight);
        if (step.ProcessImageALL(cut, 0) != kOk || cut.front().srcImage.IsEmpty())
            return false;
    }
    card = std::move(cut);
    return true;
}

// The card cut out of a photo of a scene for classification: the still-photo steps of the first requested card
// template that has them run over a copy of the first image. False, with card untouched, when the images are cut
// already, when no requested card template has the steps, or when the finder finds no card.
bool CProcess::CardForClassification(const std::vector<CID>& requests, const std::vector<CRawImagePlus>& images,
                                     std::vector<CRawImagePlus>& card)
{
    if (ImagesAlreadyCut(images))
        return false;
    std::vector<int> mainIds;
    for (const CID& id : requests)
        mainIds.push_back(id.GetMainID());
    const std::vector<CAutoProcess>* steps = StillPhotoSteps(mainIds);
    return steps != nullptr && CutCard(*steps, images, card);
}

// After classification of a photo of a scene, the classified document is cut out by its own template's still-photo
// steps and the images start again from the cut, so that its fields are read on the document as when the host asks
// for that type alone. False, with the images untouched, where nothing is cut.
bool CProcess::CutClassifiedDocument()
{
    if (ImagesAlreadyCut(m_vecImages))
        return false;
    const std::vector<CAutoProcess>* steps = StillPhotoSteps({m_nClassifiedMainId});
    std::vector<CRawImagePlus> card;
    if (steps == nullptr || !CutCard(*steps, m_vecImages, card))
        return false;
    card.front().dstImage.Unload();
    m_vecImages.front() = std::move(card.front());
    return true;
}

// Reads the identity number of the current images with the judging template: true when its region code is one of
// the permit's. The current template is the judging template's afterwards.
bool CProcess::NumberSaysPermit()
{
    const std::vector<int> regionTypes = m_vecRegionType;
    if (IsHitRegionType(1) == 0)
        m_vecRegionType.push_back(1);
    const int judgeSub[] = {1};
    const int judged = RecogActual({CID(kJudgeMainId, judgeSub, 1)});
    m_vecRegionType = regionTypes;
    bool permit = false;
    if (judged > 0 && !m_CurrentTemplate.vecOutPutResult.empty()) {
        const CStdStringW head = m_CurrentTemplate.vecOutPutResult.front().strResult.substr(0, 6);
        for (const wchar_t* prefix : kPermitPrefixes)
            permit = permit || head == prefix;
    }
    return permit;
}

// The size filter of the general light classifier judges an image by its pixel size at its stated resolution,
// which for a photograph says nothing of the document: a small photo of a passport measures as a card, a card
// photographed at 1280 pixels as a passport. So among the requests the passport is told by its zone (read with
// the passport template over copies of the images; the engine's state comes back as it was), the identity card's back
// from its front by the card-side model, and what is left by the general light classifier, whose text filter reads
// the words printed at the card's top; the last two on the card found in the photo.
int CProcess::ClassifyAmongRequests(const std::vector<CID>& requests, std::vector<CRawImagePlus>& images, int& mainId,
                                    int& subId)
{
    std::vector<CID> rest = requests;
    const auto answer = [&](const CID& id) {
        mainId = id.GetMainID();
        subId = id.GetCount() > 0 && id.GetSubID(0) > 0 ? id.GetSubID(0) : 1;
        return 0;
    };
    if (rest.size() > 1 && Requested(rest, kPassportMainId) && !images.empty()) {
        const int score = WithImages(images, [this] { return PassportZoneScore(); });
        if (score >= kPassportZoneScore)
            for (const CID& id : rest)
                if (id.GetMainID() == kPassportMainId)
                    return answer(id);
        Drop(rest, kPassportMainId);
    }
    if (rest.size() == 1)
        return answer(rest.front());
    // The resident card's front and the permit's print the same labels: a front classified among requests that
    // name the permit is the permit when its number says so.
    const bool judge = Requested(rest, kPermitMainId) && CheckTemplateExist(kJudgeMainId) == 0;
    const auto judged = [&](int code) {
        if (code != 0 || !judge || mainId != kFrontMainId)
            return code;
        const int classifiedSub = subId;
        const bool permit = NumberSaysPermit();
        mainId = permit ? kPermitMainId : kFrontMainId;
        subId = classifiedSub;
        return code;
    };
    // Between these two alone, of one size and one layout, the number decides.
    const auto front =
        std::find_if(rest.begin(), rest.end(), [](const CID& id) { return id.GetMainID() == kFrontMainId; });
    const bool frontOrPermit = front != rest.end() && std::all_of(rest.begin(), rest.end(), [](const CID& id) {
                                   return id.GetMainID() == kFrontMainId || id.GetMainID() == kPermitMainId;
                               });
    if (frontOrPermit) {
        answer(*front);
        return WithImages(images, [&] { return judged(0); });
    }
    // The card-sized documents are told apart on the card itself where it is found in the photo: the card-side
    // model and the general classifier then see the card filling the image, as they do on a camera's crop.
    std::vector<CRawImagePlus> card;
    std::vector<CRawImagePlus>& view = CardForClassification(rest, images, card) ? card : images;
    int side = 0;
    if (Requested(rest, kFrontMainId) && Requested(rest, kBackMainId) && !view.empty()) {
        // The model reads the page in place and leaves it as it is.
        const int front[] = {1};
        if (classifyCurrImagebysvm({CID(kFrontMainId, front, 1)}, view.front().srcImage) == 1) {
            side = m_nClassifiedMainId == kBackMainId ? kBackMainId : kFrontMainId;
            // A back the model takes for the front is still the back when the text filter reads its title well.
            if (side == kBackMainId)
                Drop(rest, kFrontMainId);
        }
    }
    if (rest.size() == 1)
        return answer(rest.front());
    // The front's labels are small and pale, and in a photo of a scene often not read at all: a card the side model
    // takes for the front stays the front unless the words of another type are read on it (the back's decisively).
    // When the text filter reads nothing at all, the side the model took stands.
    const auto sideStands = [&](int code) {
        const auto kept =
            std::find_if(rest.begin(), rest.end(), [side](const CID& id) { return id.GetMainID() == side; });
        if (side == 0 || kept == rest.end())
            return code;
        if (code == 0) {
            const int least = mainId == kBackMainId ? kDecisiveTextScore : kWeakTextScore;
            if (side != kFrontMainId || TextScore(mainId) >= least)
                return code;
        }
        return answer(*kept);
    };
    const int code = WithImages(view, [&] {
        return judged(sideStands(m_GeneralClassifier.Classify(m_vecImages, *this, rest, mainId, subId)));
    });
    if (code == 0 && !view.empty())
        ChoosePageByModel(rest, view.front().srcImage, mainId, subId);
    return code;
}

// The text filter's score (0 to 1000) of the general classifier's template of that main id in its last
// classification; 0 without one.
int CProcess::TextScore(int mainId) const
{
    for (const auto& tpl : m_GeneralClassifier.m_vecEnabledTemplates)
        if (tpl->nMainID == mainId)
            return tpl->nScore;
    return 0;
}

// The licences' pages print one title, the second page's with 副页 after it, so a misread title tells them apart
// poorly: when the text filter chose a page of a pair that has its own model and both pages are requested, the
// pair's model chooses the page, unless the title was read well enough to settle it. The sub id is the classifier's
// template's of the page chosen.
void CProcess::ChoosePageByModel(const std::vector<CID>& requests, CRawImage& image, int& mainId, int& subId)
{
    for (const PagePair& pair : kPagePairs) {
        if ((mainId != pair.first && mainId != pair.second) || !Requested(requests, pair.first) ||
            !Requested(requests, pair.second))
            continue;
        if (TextScore(mainId) >= kDecisiveTextScore)
            return;
        const int any[] = {1};
        // mainId and subId may be the classified ids themselves, which the model overwrites.
        const int chosen = mainId;
        const int chosenSub = subId;
        const bool predicted = classifyCurrImagebysvm({CID(pair.first, any, 1)}, image) == 1;
        const int page = predicted ? m_nClassifiedMainId : chosen;
        mainId = page;
        subId = chosenSub;
        if (page != chosen)
            for (const auto& tpl : m_GeneralClassifier.m_vecEnabledTemplates)
                if (tpl->nMainID == page)
                    subId = tpl->nSubID;
        return;
    }
}

int CProcess::classifyCurrImagebysvm(const std::vector<CID>& requests, CRawImage& image)
{
    if (requests.empty())
        return 1;
    const int mainId = requests.front().GetMainID();
    for (size_t row = 0; row < std::size(kSvmRows); ++row) {
        const SvmClassRow& r = kSvmRows[row];
        if (mainId != r.first && mainId != r.second)
            continue;
        CStdStr<wchar_t> model = m_strEngineDir + L"CloudClassify/" + r.stem + L".model";
        CStdStr<wchar_t> range = m_strEngineDir + L"CloudClassify/" + r.stem + L"normal.txt";
        const int prediction = m_svmClassify[row].Predict(image, model, range);
        if (prediction < 0)
            return 0;
        if (r.use == 0) {
            m_nClassifiedMainId = prediction != 0 ? r.first : r.second;
            // The pairs 2/3 take sub id 1; the others the prediction.
            m_nClassifiedSubId = r.first == 2 ? 1 : prediction;
        } else {
            m_nClassifiedMainId = r.first;
            m_nClassifiedSubId = prediction;
        }
        return 1;
    }
    return 0;
}

bool CProcess::TurnUprightByOrientationModel(const std::vector<CID>& requests, int autoProcessMode,
                                             CRawImagePlus& image, bool markTurned)
{
    bool turned = false;
    if (!requests.empty() && requests.front().GetMainID() == kThaiMainId && autoProcessMode == 1) {
        CStdStr<wchar_t> model = m_strEngineDir + L"ThaiIDDirect.model";
        CStdStr<wchar_t> range = m_strEngineDir + L"ThaiIDDirectnormal.txt";
        if (m_svmClassify.back().Predict(image.srcImage, model, range) == 1) {
            image.srcImage.Rotate(nullptr, 2, 0.0);
            if (!image.dstImage.IsEmpty())
                image.dstImage.Rotate(nullptr, 2, 0.0);
            if (markTurned)
                m_bImageTurned = true;
            turned = true;
        }
    }
    if (image.dstImage.IsEmpty())
        image.dstImage = image.srcImage;
    return turned;
}

// ---- classification operations

int CProcess::GetClassifyResult()
{
    if (m_vecIDs.empty())
        return kClassifyNoRequest;
    std::vector<CRawImagePlus> copies = m_vecImages;
    if (copies.empty())
        return kClassifyNoImage;
    for (CRawImagePlus& plus : copies)
        plus.dstImage = plus.srcImage;
    std::vector<CProcessImage> units = m_vecGlobalProcessImage;
    RunUnits(units, copies, true);
    // The engine types of the light classifiers load no classifier library: they classify as a recognition does.
    const bool light = m_nEngineType == 1 || m_nEngineType == 2 || m_nEngineType == 7 || m_nEngineType == 8;
    const int code =
        light ? ClassifyAmongRequests(m_vecIDs, copies, m_nClassifiedMainId, m_nClassifiedSubId)
              : m_IDCardClassifier.ClassifyIDCardEx(m_vecIDs, copies, m_nClassifiedMainId, m_nClassifiedSubId);
    if (code != 0) {
        m_nClassifiedMainId = m_vecIDs.front().GetMainID();
        m_nClassifiedSubId = m_vecIDs.front().GetCount() > 0 ? m_vecIDs.front().GetSubID(0) : 1;
    }
    return m_nClassifiedMainId;
}

int CProcess::ClassifyIDCard(int mode, int& mainId, int& subId, int& orientation)
{
    if (mode == 1)
        return DetectRecognizeMRZ(mainId, subId);
    if (mode == 2 || mode == 3)
        return ClassifyAllCard(mode, mainId, subId, orientation);
    return kClassifyFailed;
}

int CProcess::ClassifyAllCard(int mode, int& mainId, int& subId, int& orientation)
{
    const int r = ClassifyIDCardML(mode, mainId, subId);
    if (r == kOk)
        orientation = m_nOrientation;
    m_nTemplateUnitsMainId = -1;
    for (CRawImagePlus& plus : m_vecImages)
        if (plus.lightType == LIGHT_WHITE || plus.lightType == LIGHT_INFRARED)
            plus.dstImage.Unload();
    return r;
}

int CProcess::ClassifyIDCardML(int mode, int& mainId, int& subId)
{
    m_HeadImage.Unload();
    m_nGlobalRatio = 0;
    if (m_vecIDs.empty() && mode != 3)
        return kClassifyNoRequest;
    if (!HasUsableImage())
        return kClassifyNoImage;
    PreprocessGlobally();

    int code = kClassifyFailed;
    if (mode == 2)
        code = ClassifyAmongRequests(m_vecIDs, m_vecImages, m_nClassifiedMainId, m_nClassifiedSubId);
    else if (mode == 1)
        code = m_MRZClassifier.ClassifyMRZCard(m_vecImages, *this, m_vecIDs, m_nClassifiedMainId, m_nClassifiedSubId);
    else if (mode == 3)
        code = m_GeneralClassifier.ClassifyCCJR(m_vecImages, *this, m_nClassifiedMainId, m_nClassifiedSubId);
    if (code != 0)
        return kClassifyFailed;

    if (mode != 3) {
        if (m_nClassifiedMainId == kFrontMainId && CheckTemplateExist(kJudgeMainId) == 0) {
            const int classifiedSub = m_nClassifiedSubId;
            m_nClassifiedMainId = NumberSaysPermit() ? kPermitMainId : kFrontMainId;
            m_nClassifiedSubId = classifiedSub;
        }
        int classifiedSub = m_nClassifiedSubId;
        CIDCardTemplate found;
        if (findTemplate(m_nClassifiedMainId, classifiedSub, found) == 0)
            return kClassifyNoTemplate;
        m_nClassifiedSubId = classifiedSub;
        m_CurrentTemplate = std::move(found);
    }
    mainId = m_nClassifiedMainId;
    subId = m_nClassifiedSubId;
    m_nOrientation = m_GeneralClassifier.m_nImageRoate;
    m_bClassified = true;
    return kOk;
}

// ---- used by the classifiers

int CProcess::RecogIDCardClass(int mainId, int subId)
{
    m_HeadImage.Unload();
    m_nGlobalRatio = 0;
    if (!HasUsableImage())
        return kRecogNoImage;
    PreprocessGlobally();
    // A classification template of the list that no request named is read on its first use.
    if (CheckTemplateExist(mainId) == 1 && AddSingleTemplate(m_strCurrentTemplatePath) != kOk)
        return kRecogNoMatch;
    int sub = subId;
    if (findTemplate(mainId, sub, m_MRZResultTemplate) == 0)
        return kRecogNoMatch;
    preprocessImage(m_MRZResultTemplate, m_vecImages);
    if (LocateAndRead(m_MRZResultTemplate, true, sub) != 0)
        return kRecogLocateFailed;
    if (!IsCredible())
        return kRecogNotCredible;
    InheritCurrentAnchor(m_MRZResultTemplate, mainId, sub);
    return mainId;
}

int CProcess::GetOcrResult(int fieldIndex, std::vector<OCR_RESULT>& chars)
{
    return m_PostProcess.GetOcrResult(m_MRZResultTemplate.vecOutPutResult, fieldIndex, chars);
}
