/*
 * Routes a recognised field to the check for its recognition type and hands over what that check
 * needs from the context. Run looks the type up in a constant table of member function pointers
 * and calls the match on this object. Most handlers delegate to member checkers that live as long
 * as the object, while the plate, driving licence and vehicle handlers create theirs for the call.
 * The address checker is the one shared between two handlers, which makes the order of address and
 * plate matter.
 */
#include "postprocess/FieldCheckers.h"

#include "postprocess/DrivingLicenseProcessor.h"
#include "postprocess/PlateNo.h"
#include "postprocess/RecogType.h"
#include "postprocess/UnitChars.h"
#include "postprocess/VINProcessor.h"

#include <algorithm>

namespace {

// Entries hold member function pointers, so one constant table serves all CFieldCheckers objects.
// Two types may share a check, as both identity number types do.
struct CheckEntry
{
    int type;
    CFieldCheckers::Check check;
};

// Recognition types with a check.
const CheckEntry kChecks[] = {
    {RECOG_NAME_CHN, &CFieldCheckers::CheckName},
    {RECOG_NAME_CHN2, &CFieldCheckers::CheckNameEx},
    {RECOG_ADDRESS_CHN, &CFieldCheckers::CheckAddress},
    {RECOG_BRAND_MODEL, &CFieldCheckers::CheckModel},
    {RECOG_PLATE, &CFieldCheckers::CheckPlate},
    {RECOG_NAME_DRIVING, &CFieldCheckers::ProcessDrivingName},
    {RECOG_DRIVING_CLASS, &CFieldCheckers::ProcessDrivingClass},
    {RECOG_ID_NUMBER, &CFieldCheckers::CheckIDNumber},
    {RECOG_RESIDENCE_PERMIT, &CFieldCheckers::CheckIDNumber},
    {RECOG_HK_ID_NUMBER, &CFieldCheckers::CheckHKIDNumber},
    {RECOG_VIN, &CFieldCheckers::ProcessVIN},
    {RECOG_ENGINE_NUMBER, &CFieldCheckers::ProcessEngineNo},
    {RECOG_DATE_VEHICLE, &CFieldCheckers::ProcessVehicleDate},
    {RECOG_PP_AUTHORITY_CHN, &CFieldCheckers::CheckCHNPassportAuthority},
    {RECOG_NATIONALITY, &CFieldCheckers::CheckNation},
    {RECOG_BIRTH_PLACE, &CFieldCheckers::CheckPlace},
    {RECOG_ISSUE_PLACE, &CFieldCheckers::CheckPlace},
    {RECOG_ISSUE_AUTHORITY, &CFieldCheckers::CheckIssueAuthority},
    {RECOG_ISSUE_AUTHORITY2, &CFieldCheckers::CheckIssueAuthority4ITS},
};

} // namespace

CFieldCheckers::Check CFieldCheckers::Find(int recogType)
{
    // The first match wins, so a second entry for the same type would never be reached.
    for (const CheckEntry& e : kChecks)
        if (e.type == recogType)
            return e.check;
    return nullptr;
}

// True means that a check was found and called, not that the field passed it: the checks return
// nothing and show their outcome in the field.
bool CFieldCheckers::Run(int recogType, CFieldCheckContext& context)
{
    Check check = Find(recogType);
    if (check == nullptr)
        return false;
    (this->*check)(context);
    return true;
}

void CFieldCheckers::CheckName(CFieldCheckContext& context)
{
    m_NameCH.CheckName(context.Field(), true);
}

void CFieldCheckers::CheckNameEx(CFieldCheckContext& context)
{
    m_NameCH.CheckNameEx(context.Field());
}

// File names are appended directly to dicPath, so it has to end with a separator here and in the
// other dictionary checks.
void CFieldCheckers::CheckAddress(CFieldCheckContext& context)
{
    m_Address.CheckAddress(context.Field(), context.dicPath + L"ProvName.txt", context.dicPath + L"Special.txt",
                           context.dictionaries);
}

void CFieldCheckers::CheckModel(CFieldCheckContext& context)
{
    m_BrandModel.CheckModel(context.Field(), context.dicPath + L"BrandModel.txt", context.dictionaries);
}

// Passes the address checker that CheckAddress works with, so the address field has to be handled
// first for its result to be available. BeginRun clears that address, which keeps one document's
// province from reaching the next.
void CFieldCheckers::CheckPlate(CFieldCheckContext& context)
{
    CPlateNo().CheckPlateNumber(context.fields, context.index, &m_Address);
}

// The temporary processor uses the default reader and its own name checker, so nothing carries
// over from m_NameCH or from an earlier call.
void CFieldCheckers::ProcessDrivingName(CFieldCheckContext& context)
{
    CDrivingLicenseProcessor().ProcessName(context.tpl, context.fields, context.index);
}

void CFieldCheckers::ProcessDrivingClass(CFieldCheckContext& context)
{
    CDrivingLicenseProcessor().ProcessClass(context.tpl, context.fields, context.index);
}

void CFieldCheckers::CheckIDNumber(CFieldCheckContext& context)
{
    m_IDNumber.CheckIDNumber(context.Field());
}

void CFieldCheckers::CheckHKIDNumber(CFieldCheckContext& context)
{
    m_HKIDNumber.process(context.Field());
}

void CFieldCheckers::ProcessVIN(CFieldCheckContext& context)
{
    CVINProcessor().ProcessVIN(context.tpl, context.fields, context.index);
}

void CFieldCheckers::ProcessEngineNo(CFieldCheckContext& context)
{
    CVINProcessor().ProcessEngineNo(context.tpl, context.fields, context.index);
}

void CFieldCheckers::ProcessVehicleDate(CFieldCheckContext& context)
{
    CVINProcessor().ProcessDate(context.tpl, context.fields, context.index);
}

void CFieldCheckers::CheckCHNPassportAuthority(CFieldCheckContext& context)
{
    CutAtFirstWideGap(context.Field());
}

void CFieldCheckers::CutAtFirstWideGap(COutPutResult& field)
{
    for (CRecogUnit& unit : field.vecRecogUnit) {
        CUnitChars chars = MakeUnitChars(unit.recogInfo.vecResult);
        for (size_t k = 0; k + 1 < chars.size(); ++k) {
            const OCR_RESULT& c = chars[k].ch;
            const int w = c.right - c.left, h = c.bottom - c.top;
            // A character 20 wide and 24 high allows a gap of 12, and a gap of 13 cuts after it.
            // Measuring against the character itself makes the limit follow the print size. The
            // loop condition k + 1 < size also copes with an empty unit.
            if (chars[k + 1].ch.left - c.right > std::max(w, h) / 2) {
                chars.resize(k + 1);
                StoreUnitChars(unit.recogInfo, chars);
                break;
            }
        }
        // Runs for each unit, whether or not it was cut.
        unit.GetRecogString();
    }
}

void CFieldCheckers::CheckNation(CFieldCheckContext& context)
{
    m_Nation.CheckNation(context.dicPath + L"Nation.txt", context.Field());
}

void CFieldCheckers::CheckPlace(CFieldCheckContext& context)
{
    m_Place.CheckPlace(context.Field(), context.dicPath + L"IssueAndBirth.txt", context.dictionaries);
}

// This check and the ITS one share m_IssueAuthority but name different files, for which
// CFieldDictionaries keeps separate caches.
void CFieldCheckers::CheckIssueAuthority(CFieldCheckContext& context)
{
    m_IssueAuthority.CheckIssueAuthority(context.Field(), context.dicPath + L"SidIssueAuthority.txt",
                                         context.dictionaries);
}

void CFieldCheckers::CheckIssueAuthority4ITS(CFieldCheckContext& context)
{
    m_IssueAuthority.GetMaxMatchAuthority4ITS(context.Field(), context.dicPath + L"ITSIssueAuthority.txt",
                                              context.dictionaries);
}

// Needs no CFieldCheckers object: a temporary name checker does the work and its result code is
// returned as it is.
int FormatChineseName(const CStdStr<wchar_t>& inFormat, const CStdStr<wchar_t>& text, const CStdStr<wchar_t>& outFormat,
                      CStdStr<wchar_t>& out)
{
    return CNameCH().ProcessNameInfo(inFormat, text, outFormat, out);
}
