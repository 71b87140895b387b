/*
 * Keeps two tables from type code to factory, one for each kind of step, and builds, copies and
 * runs the steps that use them. Registrar objects fill the tables, and reading a step looks its
 * code up there and lets the new unit read its own settings. A step owns its unit, so copying a
 * step clones the unit with its state. The remaining calls are handed to the unit; a step without
 * one does nothing and answers a fixed value.
 */
#include "templates/ProcessImage.h"

#include "templates/XmlValue.h"

#include <map>

namespace {

using Registry = std::map<int, ProcessUnitFactory>;

// The map is built on the first call, so registrars at namespace scope in other source files can
// use it whatever the order of static initialisation. It is complete before the registrar that
// first needed it, and is therefore destroyed after it.
Registry& ProcessRegistry()
{
    static Registry registry;
    return registry;
}

// A separate map is needed because the same number can mean different units: 22 is
// PROCESS_RESIZE_IMAGE_EX in one table and AUTO_IDCARD_AUTO_PROCESS_EX in the other.
Registry& AutoRegistry()
{
    static Registry registry;
    return registry;
}

bool IsProcessUnitCode(int code)
{
    return code >= 1 && code <= 23 && code != 4 && code != 5;
}

bool IsAutoUnitCode(int code)
{
    return code == 1 || (code >= 21 && code <= 26);
}

std::unique_ptr<CProcessImgBase> Build(const Registry& registry, int code)
{
    auto it = registry.find(code);
    // Finding the key is not enough: a registrar that had no predecessor leaves its code in the
    // map with a null factory when it ends.
    if (it == registry.end() || it->second == nullptr)
        return nullptr;
    return it->second();
}

// A null unit stays null, so a step without unit can be copied like the others.
std::unique_ptr<CProcessImgBase> CloneUnit(const std::unique_ptr<CProcessImgBase>& unit)
{
    return unit ? unit->Clone() : nullptr;
}

} // namespace

CProcessUnitRegistrar::CProcessUnitRegistrar(int code, ProcessUnitFactory factory)
    : m_nCode(code), m_bAccepted(IsProcessUnitCode(code) && factory != nullptr)
{
    if (m_bAccepted) {
        // For a code not yet in the map, operator[] inserts a null factory, and that null is what
        // the destructor puts back. With A and then B registered for code 6, B remembers A and
        // restores it. Registrars of one code must end in reverse order, or an older one
        // overwrites the entry of a newer one.
        m_previous = ProcessRegistry()[code];
        ProcessRegistry()[code] = factory;
    }
}

CProcessUnitRegistrar::~CProcessUnitRegistrar()
{
    // A refused registrar changed nothing, so it must not touch the entry, which may belong to
    // another registrar.
    if (m_bAccepted)
        ProcessRegistry()[m_nCode] = m_previous;
}

CAutoUnitRegistrar::CAutoUnitRegistrar(int code, ProcessUnitFactory factory)
    : m_nCode(code), m_bAccepted(IsAutoUnitCode(code) && factory != nullptr)
{
    if (m_bAccepted) {
        m_previous = AutoRegistry()[code];
        AutoRegistry()[code] = factory;
    }
}

CAutoUnitRegistrar::~CAutoUnitRegistrar()
{
    if (m_bAccepted)
        AutoRegistry()[m_nCode] = m_previous;
}

// ---- CProcessImage

CProcessImage::CProcessImage(const CProcessImage& other)
    : processType(other.processType), m_pProcess(CloneUnit(other.m_pProcess))
{
}

CProcessImage& CProcessImage::operator=(const CProcessImage& other)
{
    if (this != &other) {
        processType = other.processType;
        // The clone is finished before the assignment releases the old unit.
        m_pProcess = CloneUnit(other.m_pProcess);
    }
    return *this;
}

std::unique_ptr<CProcessImgBase> CProcessImage::CreateObject(PREPROCESSTYPE type)
{
    return Build(ProcessRegistry(), type);
}

int CProcessImage::Read(CMarkup& xml)
{
    if (!xml.FindElem(L"CProcessImage"))
        return 0;
    processType = static_cast<PREPROCESSTYPE>(xmlvalue::Int(xml, L"processType"));
    // The old unit goes first, so a code without factory leaves the step empty instead of keeping
    // a unit of the previous type.
    m_pProcess.reset();
    // Fetched before IntoElem, while the step's own element is still the current one.
    CStdStringW enable = xml.GetAttrib(L"nEnable");
    m_pProcess = CreateObject(processType);
    if (m_pProcess) {
        xml.IntoElem();
        m_pProcess->Read(xml);
        // Applied after the unit's Read so that the step's attribute wins over the value the unit
        // has by then.
        if (!enable.empty())
            m_pProcess->nEnable = xmlvalue::Int(enable.c_str());
        xml.OutOfElem();
    }
    return 1;
}

int CProcessImage::Save(CMarkup&)
{
    return 1;
}

int CProcessImage::ReadAllProcessInfo(CMarkup& xml, std::vector<CProcessImage>& steps)
{
    steps.clear();
    if (!xml.FindElem(L"vecProcessImage"))
        return 0;
    xml.IntoElem();
    // One record serves for the whole list: push_back copies it, which clones the unit, and the
    // next Read replaces the unit in the record without touching the stored steps.
    CProcessImage work;
    while (work.Read(xml))
        steps.push_back(work);
    xml.OutOfElem();
    return 1;
}

int CProcessImage::SaveAllProcessInfo(CMarkup&, std::vector<CProcessImage>&)
{
    return 1;
}

int CProcessImage::Convert(int width, int height)
{
    if (m_pProcess)
        m_pProcess->Convert(width, height);
    return 1;
}

int CProcessImage::ProcessImage(CRawImage& source, CRawImage& target)
{
    // Without a unit the target is left as it was; it does not become a copy of the source.
    if (m_pProcess) {
        target = source;
        m_pProcess->Process(target);
    }
    return 0;
}

int CProcessImage::ProcessImageALL(std::vector<CRawImagePlus>& images, int reference)
{
    if (m_pProcess)
        m_pProcess->ProcessImageALL(images, reference);
    return 0;
}

int CProcessImage::SetResolution(int x, int y)
{
    return m_pProcess ? m_pProcess->SetResolution(x, y) : 1;
}

int CProcessImage::GetRatio() const
{
    // A step without unit answers 1, while a unit's own ratio starts at 0.
    return m_pProcess ? m_pProcess->GetRatio() : 1;
}

int CProcessImage::InverseMappingPoint(std::vector<CRawImagePlus>& images, tagPOINT& point)
{
    return m_pProcess ? m_pProcess->InverseMappingPoint(images, point) : 1;
}

// ---- CAutoProcess

CAutoProcess::CAutoProcess(const CAutoProcess& other)
    : processType(other.processType), m_pProcess(CloneUnit(other.m_pProcess))
{
}

CAutoProcess& CAutoProcess::operator=(const CAutoProcess& other)
{
    if (this != &other) {
        processType = other.processType;
        m_pProcess = CloneUnit(other.m_pProcess);
    }
    return *this;
}

std::unique_ptr<CProcessImgBase> CAutoProcess::CreateObject(AUTOPROCESSTYPE type)
{
    return Build(AutoRegistry(), type);
}

int CAutoProcess::ReadAutoProcess(CMarkup& xml)
{
    if (!xml.FindElem(L"CAutoProcess"))
        return 0;
    processType = static_cast<AUTOPROCESSTYPE>(xmlvalue::Int(xml, L"processType"));
    m_pProcess.reset();
    m_pProcess = CreateObject(processType);
    // No nEnable is taken from the step's element here, unlike in CProcessImage::Read; the unit
    // keeps the value it has after its own Read.
    if (m_pProcess) {
        xml.IntoElem();
        m_pProcess->Read(xml);
        xml.OutOfElem();
    }
    return 1;
}

int CAutoProcess::ReadVecProcessMode(CMarkup& xml, std::vector<AutoProcessMode>& modes)
{
    if (!xml.FindElem(L"vecProcessMode"))
        return 0;
    AutoProcessMode mode;
    mode.nMode = xmlvalue::Int(xml, L"nMode");
    xml.IntoElem();
    CAutoProcess work;
    while (work.ReadAutoProcess(xml))
        mode.vecAutoProcess.push_back(work);
    xml.OutOfElem();
    // A mode without steps is appended too. Moving it hands over the step list without cloning the
    // units.
    modes.push_back(std::move(mode));
    return 1;
}

int CAutoProcess::ReadVecAutoProcess(CMarkup& xml, std::vector<AutoProcessMode>& modes)
{
    modes.clear();
    if (!xml.FindElem(L"vecAutoProcess"))
        return 0;
    xml.IntoElem();
    // Each call appends one mode and moves on to the next sibling; the loop ends at the first call
    // that finds none.
    while (ReadVecProcessMode(xml, modes))
        ;
    xml.OutOfElem();
    return 1;
}

int CAutoProcess::Save(CMarkup&)
{
    return 1;
}

int CAutoProcess::Convert(int width, int height)
{
    if (m_pProcess)
        m_pProcess->Convert(width, height);
    return 1;
}

int CAutoProcess::ProcessImage(CRawImage& source, CRawImage& target)
{
    if (m_pProcess) {
        target = source;
        m_pProcess->Process(target);
    }
    return 0;
}

int CAutoProcess::ProcessImageALL(std::vector<CRawImagePlus>& images, int reference)
{
    if (m_pProcess)
        m_pProcess->ProcessImageALL(images, reference);
    return 0;
}

int CAutoProcess::SetResolution(int x, int y)
{
    return m_pProcess ? m_pProcess->SetResolution(x, y) : 1;
}

void CAutoProcess::SetProcessType(int a, int b)
{
    if (m_pProcess)
        m_pProcess->SetProcessType(a, b);
}

void CAutoProcess::SetCropInfo(tagRECT rect, bool flag, float value)
{
    if (m_pProcess)
        m_pProcess->SetCropInfo(rect, flag, value);
}

void CAutoProcess::GetAutoProcessInfo(int& a, bool& b, bool& c)
{
    // Without a unit the arguments keep the caller's values, and the base unit leaves them alone
    // as well, so callers should set them beforehand.
    if (m_pProcess)
        m_pProcess->GetAutoProcessInfo(a, b, c);
}

void CAutoProcess::GetAutoProcessScaleInfo(int& a, int& b)
{
    if (m_pProcess)
        m_pProcess->GetAutoProcessScaleInfo(a, b);
}

void CAutoProcess::SetFourConers(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    if (m_pProcess)
        m_pProcess->SetFourConers(x1, y1, x2, y2, x3, y3, x4, y4);
}

void CAutoProcess::RemoveTemporaryData()
{
    if (m_pProcess)
        m_pProcess->RemoveTemporaryData();
}
