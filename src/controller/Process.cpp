#include "controller/Process.h"

#include "base/CommanfuncIDCard.h"
#include "controller/OcrEngine.h"
#include "locate/Recog.h"
#include "service/IPExports.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

CProcess MainProcess;

namespace {

const wchar_t kVersionText[] = L"DIVIDE DIZ 6.7.5.5";

bool IsLightClassifierType(int engineType)
{
    return engineType == 1 || engineType == 2 || engineType == 7 || engineType == 8;
}

// The fixed templates of the zone readings (RecogMRZ, RecogMRZEx, RecogThreeLinesMRZ, RecogTwoLines36MRZ).
bool IsZoneTemplate(int mainId)
{
    return mainId == 1020 || mainId == 1033 || mainId == 1034 || mainId == 1036;
}

// Starts every single-character engine the template's recognition units name. The template's own descriptions keep
// their started flags clear, as a reading that has not yet run leaves them.
void StartCharacterEngines(const CIDCardTemplate& t)
{
    CRecog recog;
    for (const CRegion& region : t.vecRegion)
        for (const CLine& line : region.vecLine)
            for (const CRecogUnit& unit : line.vecRecogUnit)
                for (CQuelbyInfo engine : unit.recogInfo.vecQuelby)
                    if (engine.nRecogType == 1)
                        recog.RecogInit(engine);
}

} // namespace

CProcess::CProcess()
{
    m_CurrentTemplate.nMainDocumentID = -1;
    m_CurrentTemplate.nSubID = -1;
}

// At library unload the other process-wide objects (character engine registry, image-analysis service) may already
// be destroyed, in an order the loader chooses; each releases its own state in its destructor, so only this
// object's members are released here.
CProcess::~CProcess()
{
    ReleaseEngineState(false);
}

// ---- start-up and shutdown

int CProcess::InitIDCard(const wchar_t* userText, int engineType, const wchar_t* engineDir)
{
    FreeIDCard();
    return InitIDCardEx(userText, engineType, engineDir);
}

int CProcess::GetRealDirectory(const wchar_t* path, CStdStringW& out)
{
    if (path != nullptr && path[0] != 0) {
        out = path;
        wchar_t last = out.back();
        if (last != L'\\' && last != L'/')
            out += L"/";
        return 0;
    }
    // The working directory is read whole, however long it is.
    std::string buffer(260, '\0');
    while (getcwd(&buffer[0], buffer.size()) == nullptr) {
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return 1;
        buffer.assign(buffer.size() * 2, '\0');
    }
    buffer.resize(std::strlen(buffer.c_str()));
    out = CCommanfuncIDCard::s2ws(buffer);
    out += L"/";
    return 0;
}

int CProcess::InitIDCardEx(const wchar_t*, int engineType, const wchar_t* engineDir)
{
    GetRealDirectory(engineDir, m_strEngineDir);
    IPSetQuelbyDirectory(m_strEngineDir.c_str());
    // The character recogniser reads from the engine directory from the start: the orientation and rotation
    // steps read characters before any recognition, whatever the working directory.
    CRecog::SetEngineDirectory(m_strEngineDir.c_str());

    libIDCardQuelby::CDeviceInfo info;
    m_pDevice = std::make_unique<libIDCardQuelby::CDeviceNull>(info);
    m_nDeviceErrorCode = m_pDevice->DeviceInit(m_strEngineDir.c_str());

    int code = LoadClassifierTemplateEx(engineType);
    if (code != 0)
        return code;
    code = LoadRecogTemplate(engineType);
    if (code != 0)
        return code;
    m_bInitialised = true;
    m_nEngineType = engineType;
    return idcard::kOk;
}

int CProcess::LoadClassifierTemplateEx(int engineType)
{
    if (IsLightClassifierType(engineType)) {
        if (m_GeneralClassifier.Init(m_strEngineDir.c_str(), L"ZEVClassifier.xml", engineType) != 0)
            return idcard::kInitClassifierFailed;
        if (m_MRZClassifier.Init(m_strEngineDir.c_str(), L"ZEVClassifierMRZ.xml", engineType) != 0)
            return idcard::kInitClassifierFailed;
        return idcard::kOk;
    }
    // Types 3 and 4 read the document-class classifier library's configuration; every other type has no
    // classifier.
    if (engineType == 3 || engineType == 4)
        return m_IDCardClassifier.InitIDCardClassifierEx(CStdStringW(m_strEngineDir + L"IDCLASSIFIERANDROID.xml"),
                                                         nullptr, 0) == 0
                   ? idcard::kOk
                   : idcard::kInitClassifierFailed;
    return idcard::kInitClassifierFailed;
}

int CProcess::LoadRecogTemplate(int engineType)
{
    const wchar_t* listFile = nullptr;
    switch (engineType) {
    case 1:
    case 2:
        listFile = L"IDCARDS.xml";
        break;
    case 3:
    case 4:
    case 5:
    case 6:
        listFile = L"IDCARDMS.xml";
        break;
    case 7:
    case 8:
        listFile = L"IDCARDV.xml";
        break;
    default:
        return idcard::kInitTemplateFailed;
    }
    if (engineType == 4 || engineType == 6)
        m_nLanguage = 1;

    CIDCardTemplate reader;
    reader.SetCurrentPath(m_strEngineDir);
    m_vecTemplatePath.clear();
    if (reader.ReadTemplateList(CStdStringW(m_strEngineDir + listFile), m_vecGlobalProcessImage, m_vecTemplatePath) !=
        0)
        return idcard::kInitTemplateFailed;

    if (IsLightClassifierType(engineType)) {
        m_vecCardInfo.clear();
        if (reader.ReadCardInfo(CStdStringW(m_strEngineDir + L"CARDINFO.xml"), m_vecCardInfo) != 0)
            return idcard::kInitTemplateFailed;
        m_vecRegionInfo.clear();
        if (reader.ReadRegionInfo(CStdStringW(m_strEngineDir + L"COUNTRY_REGION_INFO.xml"), m_vecRegionInfo) != 0)
            return idcard::kInitTemplateFailed;
        for (const wchar_t* name : {L"IDCMRZ2.xml", L"IDCMRZ3.xml", L"Judge2_31.xml"}) {
            if (AddSingleTemplate(CStdStringW(m_strEngineDir + name)) != 0)
                return idcard::kInitTemplateFailed;
        }
    }
    return idcard::kOk;
}

void CProcess::LoadFirstReadingData()
{
    if (!m_bInitialised)
        return;
    for (const std::vector<CIDCardTemplate>& templates : m_vecTemplates)
        for (const CIDCardTemplate& t : templates)
            if (IsZoneTemplate(t.nMainDocumentID))
                StartCharacterEngines(t);
    // The general engine the orientation steps read with: an empty box starts it and reads nothing.
    OCR_RESULT nothing{};
    CRecog().RecogCharEx(nullptr, nothing, tagRECT{0, 0, 0, 0});
    if (!m_oAnd0Processor.IsModelLoaded())
        m_oAnd0Processor.LoadModel(CStdStringW(m_strEngineDir + CMRZ_O_0_Processor::kModelName).c_str());
}

void CProcess::FreeClassifier(int)
{
    // Both light classifiers are released whatever the type: a start-up that failed after loading the first one
    // did not record its type.
    m_GeneralClassifier.Free();
    m_MRZClassifier.Free();
    m_IDCardClassifier.FreeIDCardClassifierEx();
}

void CProcess::FreeIDCard()
{
    FreeIDCardEx();
}

void CProcess::FreeIDCardEx()
{
    ReleaseEngineState(true);
}

void CProcess::ReleaseEngineState(bool services)
{
    if (m_pDevice) {
        m_pDevice->DeviceFree();
        m_pDevice.reset();
    }
    FreeClassifier(m_nEngineType);
    m_vecTemplates.clear();
    // The selected template's perspective step goes with the template library it was taken from.
    m_pPerspectiveUnit.reset();
    m_vecImages.clear();
    m_zoneSearch.Clear();
    m_vecGlobalProcessImage.clear();
    m_vecTemplateProcessImage.clear();
    m_vecCardInfo.clear();
    m_vecIDs.clear();
    if (services)
        COcrEngine().FreeQuelbyAll();
    m_vecFrame.clear();
    m_vecFrame.shrink_to_fit();
    m_bInitialised = false;
    m_nAutoProcessMode = -1;
    m_nAutoProcessMainId = 0;
    if (services)
        IPResetInit();
    m_PostProcess.FreeDicData();
    m_oAnd0Processor.FreeModel();
}

int CProcess::ResetInit()
{
    IPResetInit();
    return idcard::kOk;
}

int CProcess::GetVersionInfo(wchar_t* buf, int len)
{
    if (buf == nullptr || len <= 0)
        return idcard::kVersionCopied;
    std::wmemset(buf, 0, static_cast<size_t>(len));
    size_t n = std::min(std::wcslen(kVersionText), static_cast<size_t>(len));
    std::wmemcpy(buf, kVersionText, n);
    return idcard::kVersionCopied;
}

int CProcess::SetLanguage(int language)
{
    m_nLanguage = language;
    return idcard::kOk;
}
