// Recognition support of the controller: the character reader that the orientation units of the templates use,
// built on field location's general single-character reading.
#include "controller/Process.h"

#include "locate/FullImage.h"
#include "locate/Recog.h"
#include "templates/units/RotateImage.h"

#include <algorithm>
#include <memory>

using namespace idcard;

namespace {

// Engine types whose recognitions classify with the light classifiers of "ZEVClassifier.xml", and those that
// classify with the document-class classifier library.
bool ClassifiesWithLightClassifiers(int engineType)
{
    return engineType == 1 || engineType == 2 || engineType == 7 || engineType == 8;
}

bool ClassifiesWithClassifierLibrary(int engineType)
{
    return engineType >= 3 && engineType <= 6;
}

// The passport template's joined field: the text of the first part followed by that of the second, with their
// mean confidence. The passport sub types of the given range have no such field.
constexpr int kPassportMainId = 13;
constexpr int kPassportUnjoinedSubFirst = 261;
constexpr int kPassportUnjoinedSubLast = 263;
constexpr size_t kPassportJoinedField = 18;
constexpr size_t kPassportJoinFirstPart = 10;
constexpr size_t kPassportJoinSecondPart = 11;

// Reads one character with the general engine; the engine starts on first use and stays loaded.
class CGeneralCharReader : public IOrientationCharReader
{
public:
    int ReadChar(CRawImage& grey, const tagRECT& box, COrientationChar& result) override
    {
        OCR_RESULT read{};
        if (m_recog.RecogCharEx(&grey, read, box) != 0)
            return 1;
        result.code = read.wCode[0];
        result.d0 = read.wDistance[0];
        result.d1 = read.wDistance[1];
        return 0;
    }

private:
    CRecog m_recog;
};

std::shared_ptr<IOrientationCharReader> MakeGeneralCharReader()
{
    return std::make_shared<CGeneralCharReader>();
}

const COrientationReaderRegistrar kReader(&MakeGeneralCharReader);

} // namespace

// ---- recognition driver
//
// Preprocessing state: the template units are copied from the template, and converted to pixels, once per main id
// and loaded image set; the global units are copied from the start-up list, and converted, when a recognition
// finds the images unprocessed. Later recognitions of the same images reuse both copies, whose processed lists
// already hold every image, so they neither convert again nor process an image twice; a loader drops them.

int CProcess::RecogIDCard()
{
    return RecogActual(m_vecIDs);
}

int CProcess::RecogActual(const std::vector<CID>& requests)
{
    return RecogWith(requests, false);
}

int CProcess::RecogActualHighConfidence(const std::vector<CID>& requests)
{
    return RecogWith(requests, true);
}

bool CProcess::ReadyProcessedImages()
{
    const bool fresh = std::any_of(m_vecImages.begin(), m_vecImages.end(),
                                   [](const CRawImagePlus& p) { return p.dstImage.IsEmpty(); });
    if (fresh) {
        // Some image lost its processed copy: every image starts again from its source, so no unit sees an image
        // twice or skips one it marked before.
        for (CRawImagePlus& plus : m_vecImages)
            plus.dstImage.Unload();
        m_bTemplateUnitsLoaded = false;
    }
    return fresh;
}

bool CProcess::HasUsableImage() const
{
    return !m_vecImages.empty() && m_vecImages[0].srcImage.m_nWidth >= 1 && m_vecImages[0].srcImage.m_nHeight >= 1;
}

int CProcess::RecogWith(const std::vector<CID>& requests, bool higherConfidence)
{
    m_HeadImage.Unload();
    m_rcHeadImage = tagRECT{0, 0, 0, 0};
    m_nGlobalRatio = 0;
    if (requests.empty())
        return kRecogNoMatch;
    CRecog::SetEngineDirectory(m_strEngineDir.c_str());
    bool haveTemplate = false;
    const int r = isNeedClassification(requests, haveTemplate, m_CurrentTemplate);
    if (r < 0)
        return kRecogNoMatch;
    // A selected auto-processing mode straightens and crops the images before anything else reads them.
    if (m_nAutoProcessMode != -1 && m_nAutoProcessMainId != 0 && AutoProcessImage() != kOk)
        return kRecogAutoProcessFailed;
    if (!HasUsableImage())
        return kRecogNoImage;
    const bool fresh = ReadyProcessedImages();
    for (CRawImagePlus& plus : m_vecImages)
        TurnUprightByOrientationModel(requests, m_nAutoProcessMode, plus, !higherConfidence);
    prerocessImageGlobal(m_vecImages, m_nGlobalRatio, fresh);
    if (haveTemplate)
        preprocessImage(m_CurrentTemplate, m_vecImages);
    if (r == 0) {
        if (!haveTemplate) {
            haveTemplate = findTemplate(m_nClassifiedMainId, m_nClassifiedSubId, m_CurrentTemplate) != 0;
        } else {
            m_nClassifiedMainId = m_CurrentTemplate.nMainDocumentID;
            m_nClassifiedSubId = m_CurrentTemplate.nSubID;
        }
    } else {
        classifyCurrImage(requests, m_vecImages);
        if (CutClassifiedDocument()) {
            // The cut document starts again: global preprocessing, and the template's units below.
            ReadyProcessedImages();
            TurnUprightByOrientationModel(requests, m_nAutoProcessMode, m_vecImages.front(), !higherConfidence);
            prerocessImageGlobal(m_vecImages, m_nGlobalRatio, true);
            haveTemplate = false;
        }
    }
    const bool ranUnits = haveTemplate;
    if (!haveTemplate || m_CurrentTemplate.nMainDocumentID != m_nClassifiedMainId ||
        m_CurrentTemplate.nSubID != m_nClassifiedSubId)
        haveTemplate = findTemplate(m_nClassifiedMainId, m_nClassifiedSubId, m_CurrentTemplate) != 0;
    if (!haveTemplate)
        return kRecogNoMatch;
    if (!ranUnits)
        preprocessImage(m_CurrentTemplate, m_vecImages);

    if (LocateAndRead(m_CurrentTemplate, false, m_nClassifiedSubId) != 0)
        return kRecogLocateFailed;
    PostprocessPassport();
    if (!(higherConfidence ? IsCredibleHigherConfidence() : IsCredible()))
        return kRecogNotCredible;
    InheritCurrentAnchor(m_CurrentTemplate, m_nClassifiedMainId, m_nClassifiedSubId);
    return m_nClassifiedMainId;
}

int CProcess::LocateAndRead(CIDCardTemplate& tpl, bool mrzCard, int subId)
{
    CFullImage locator;
    locator.SetCurrentRegionType(m_vecRegionType);
    locator.SetOAnd0Processor(&m_oAnd0Processor);
    ActiveInheritedAnchor(tpl);
    if ((mrzCard ? locator.ClassifyMRZCard(tpl, m_vecImages) : locator.Process(tpl, m_vecImages)) != 0)
        return 1;
    m_vecRecogImages = m_vecImages;
    locator.GetHeadImage(m_HeadImage);
    if (!mrzCard)
        locator.GetHeadImagePos(m_rcHeadImage);
    m_PostProcess.m_nEngineType = m_nEngineType;
    m_PostProcess.m_nLanguage = m_nLanguage;
    m_PostProcess.RecogResultProcess(tpl, m_strEngineDir, subId);
    return 0;
}

void CProcess::PreprocessGlobally()
{
    CRecog::SetEngineDirectory(m_strEngineDir.c_str());
    const bool fresh = ReadyProcessedImages();
    for (CRawImagePlus& plus : m_vecImages)
        if (plus.dstImage.IsEmpty())
            plus.dstImage = plus.srcImage;
    prerocessImageGlobal(m_vecImages, m_nGlobalRatio, fresh);
}

int CProcess::preprocessImage(CIDCardTemplate& tpl, std::vector<CRawImagePlus>& images)
{
    if (m_bTemplateUnitsLoaded && m_nTemplateUnitsMainId != tpl.nMainDocumentID)
        m_bTemplateUnitsLoaded = false;
    const bool copied = !m_bTemplateUnitsLoaded;
    if (copied)
        m_vecTemplateProcessImage = tpl.vecProcessImage;
    RunUnits(m_vecTemplateProcessImage, images, copied);
    m_bTemplateUnitsLoaded = true;
    m_nTemplateUnitsMainId = tpl.nMainDocumentID;
    return 1;
}

int CProcess::prerocessImageGlobal(std::vector<CRawImagePlus>& images, int& ratio, bool fresh)
{
    if (fresh)
        m_vecGlobalUnitsRun = m_vecGlobalProcessImage;
    RunUnits(m_vecGlobalUnitsRun, images, fresh);
    for (const CProcessImage& unit : m_vecGlobalUnitsRun)
        if (unit.GetRatio() > 1)
            ratio = unit.GetRatio();
    return 1;
}

void CProcess::RunUnits(std::vector<CProcessImage>& units, std::vector<CRawImagePlus>& images, bool convert)
{
    if (images.empty())
        return;
    for (CProcessImage& unit : units) {
        if (convert) {
            unit.SetResolution(images[0].nResolutionX, images[0].nResolutionY);
            unit.Convert(images[0].srcImage.m_nWidth, images[0].srcImage.m_nHeight);
        }
        unit.ProcessImageALL(images, 0);
    }
}

// The passport's joined field takes its two parts; a template without them is left as it is.
void CProcess::PostprocessPassport()
{
    if (m_nClassifiedMainId != kPassportMainId ||
        (m_nClassifiedSubId >= kPassportUnjoinedSubFirst && m_nClassifiedSubId <= kPassportUnjoinedSubLast))
        return;
    auto& fields = m_CurrentTemplate.vecOutPutResult;
    if (fields.size() <= kPassportJoinedField)
        return;
    const COutPutResult& first = fields[kPassportJoinFirstPart];
    const COutPutResult& second = fields[kPassportJoinSecondPart];
    COutPutResult& joined = fields[kPassportJoinedField];
    joined.strResult = first.strResult + second.strResult;
    joined.nConfidence = (first.nConfidence + second.nConfidence) / 2;
}

int CProcess::IsCredible()
{
    return Credible(false);
}

int CProcess::IsCredibleHigherConfidence()
{
    return Credible(true);
}

int CProcess::Credible(bool higherConfidence)
{
    if (m_bRejectDisabledOnce) {
        m_bRejectDisabledOnce = false;
        return 1;
    }
    for (const IDCardReType& entry : m_vecRejectType)
        if (entry.nMainID == m_nClassifiedMainId && entry.bReject) {
            const int check =
                higherConfidence
                    ? m_PostProcess.CheckRecogResultHigherConfidence(m_CurrentTemplate, m_strEngineDir,
                                                                     m_nClassifiedMainId)
                    : m_PostProcess.CheckRecogResult(m_CurrentTemplate, m_strEngineDir, m_nClassifiedMainId);
            return check == 0 ? 1 : 0;
        }
    return 1;
}

int CProcess::SetIDCardRejectType(int mainId, bool reject)
{
    for (IDCardReType& entry : m_vecRejectType)
        if (entry.nMainID == mainId) {
            entry.bReject = reject ? 1 : 0;
            return kOk;
        }
    m_vecRejectType.push_back(IDCardReType{mainId, reject ? 1 : 0});
    return kOk;
}

void CProcess::DisableRejectionFunction()
{
    m_bRejectDisabledOnce = true;
}

int CProcess::IsHitRegionType(int type) const
{
    return std::find(m_vecRegionType.begin(), m_vecRegionType.end(), type) != m_vecRegionType.end() ? 1 : 0;
}

int CProcess::InheritCurrentAnchor(CIDCardTemplate& tpl, int mainId, int)
{
    if (mainId != tpl.nMainDocumentID) {
        m_bInheritedAnchorsReady = false;
        return 0;
    }
    m_vecInheritedAnchor.clear();
    for (const CAnchor& anchor : tpl.vecAnchor)
        if (anchor.bInherited && anchor.bEnable && anchor.anchorType != 0)
            m_vecInheritedAnchor.push_back(anchor);
    if (m_vecInheritedAnchor.empty())
        return 0;
    m_nInheritedAnchorMainId = tpl.nMainDocumentID;
    m_bInheritedAnchorsReady = true;
    return 1;
}

int CProcess::ActiveInheritedAnchor(CIDCardTemplate& tpl)
{
    if (!m_bInheritedAnchorsReady)
        return 0;
    m_bInheritedAnchorsReady = false;
    if (tpl.nMainDocumentID != m_nInheritedAnchorMainId)
        return 0;
    for (const CAnchor& saved : m_vecInheritedAnchor) {
        const int k = saved.nIndex;
        if (k < 0 || static_cast<size_t>(k) >= tpl.vecAnchor.size())
            continue;
        CAnchor& target = tpl.vecAnchor[static_cast<size_t>(k)];
        if (target.bInherited && !target.bEnable && target.anchorType != 0 && target.anchorType == saved.anchorType &&
            target.nIndex == k) {
            target = saved;
            target.bEnable = true;
        }
    }
    m_vecInheritedAnchor.clear();
    return 1;
}

// The half turn found by the last classification is applied once, to the sources and to the processed copies
// recognition reads; the images then stand upright, so a second call does not turn them back.
int CProcess::RecogIDCardEX(int mainId, int subId)
{
    if (m_nOrientation == 1 || m_nOrientation == 2) {
        for (CRawImagePlus& plus : m_vecImages) {
            plus.srcImage.Rotate(nullptr, 2, 0.0);
            if (!plus.dstImage.IsEmpty())
                plus.dstImage.Rotate(nullptr, 2, 0.0);
        }
        m_nOrientation = 0;
    }
    if (mainId == 0)
        return kRecogNoTemplate;
    const int exist = CheckTemplateExist(mainId);
    if (exist == -1)
        return kRecogNoTemplate;
    if (exist == 1 && AddSingleTemplate(m_strCurrentTemplatePath) != kOk)
        return kRecogTemplateUnreadable;
    const int sub[] = {subId};
    const std::vector<CID> requests{CID(mainId, sub, 1)};
    return RecogActual(requests);
}

int CProcess::RecognizeSpecifiedIDCard(int mainId, int subId)
{
    return RecogIDCardEX(mainId, subId);
}

// A main id's bit: id - 1 below 1000, id - 984 from 1000; an id whose bit lies outside 0 to 31 has none.
int CProcess::MainIdBit(int mainId)
{
    const int bit = mainId >= 1000 ? mainId - 984 : mainId - 1;
    if (bit < 0 || bit > 31)
        return kRecogNoMaskBit;
    return static_cast<int>(1u << bit);
}

int CProcess::Recog(int mask)
{
    std::vector<CID> requests;
    const int zero[] = {0};
    for (int i = 0; i < 32; ++i)
        if ((static_cast<unsigned>(mask) >> i) & 1u)
            requests.emplace_back(i <= 15 ? i + 1 : i + 984, zero, 1);
    const int r = RecogActual(requests);
    return r > 0 ? MainIdBit(r) : r;
}

int CProcess::RecogEX()
{
    const int r = RecogActual(m_vecIDs);
    return r > 0 ? MainIdBit(r) : r;
}

int CProcess::classifyCurrImage(const std::vector<CID>& requests, std::vector<CRawImagePlus>& images)
{
    int code = 1;
    if (ClassifiesWithLightClassifiers(m_nEngineType))
        code = ClassifyAmongRequests(requests, images, m_nClassifiedMainId, m_nClassifiedSubId);
    else if (ClassifiesWithClassifierLibrary(m_nEngineType))
        code = m_IDCardClassifier.ClassifyIDCardEx(requests, images, m_nClassifiedMainId, m_nClassifiedSubId);
    m_bClassified = true;
    if (code != 0 && !requests.empty()) {
        m_nClassifiedMainId = requests.front().GetMainID();
        m_nClassifiedSubId = requests.front().GetCount() > 0 ? requests.front().GetSubID(0) : 1;
    }
    return code;
}
