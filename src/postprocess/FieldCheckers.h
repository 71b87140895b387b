// CFieldCheckers: the field checks of the post-processor, one per recognition type, reached through one table keyed
// by the type. A check edits only the character lists of the field's recognition units (with their parallel
// rectangle and engine-index lists); the driver rebuilds texts and confidences afterwards. A type without an entry
// passes through unchanged. The MRZ lines (types 8, 9, 10, 25, 26) are paired by the driver, not here.
#pragma once

#include "base/StdStr.h"
#include "postprocess/Address.h"
#include "postprocess/BirthIssuePlace.h"
#include "postprocess/BrandModel.h"
#include "postprocess/FieldDictionary.h"
#include "postprocess/IDNumber.h"
#include "postprocess/IssueAuthority.h"
#include "postprocess/NameCH.h"
#include "postprocess/Nation.h"
#include "templates/IDCardTemplate.h"

#include <vector>

// What a check gets: the template, its output fields, the position of the field in them, the engine directory
// (ending with "/" or "\") and the dictionary caches.
struct CFieldCheckContext
{
    CIDCardTemplate& tpl;
    std::vector<COutPutResult>& fields;
    int index;
    const CStdStr<wchar_t>& dicPath;
    CFieldDictionaries& dictionaries;

    COutPutResult& Field() const { return fields[static_cast<size_t>(index)]; }
};

class CFieldCheckers
{
public:
    using Check = void (CFieldCheckers::*)(CFieldCheckContext&);

    // The check of a recognition type; null when the type has none.
    static Check Find(int recogType);
    // Runs the check of the type; false when there is none.
    bool Run(int recogType, CFieldCheckContext& context);
    // Called before the checks of each post-processing run: the address a plate falls back on is that of this run.
    void BeginRun() { m_Address.ClearDriveAddress(); }

    // Chinese names (0 with the best unit chosen, 17 when no unit is longer than four characters).
    void CheckName(CFieldCheckContext& context);
    void CheckNameEx(CFieldCheckContext& context);
    // Chinese address (6) against "ProvName.txt" and "Special.txt".
    void CheckAddress(CFieldCheckContext& context);
    // Brand and model (14) against "BrandModel.txt".
    void CheckModel(CFieldCheckContext& context);
    // Plate number (15), with the province of the address checked earlier in the run.
    void CheckPlate(CFieldCheckContext& context);
    // Driving-licence name (23) and class (27).
    void ProcessDrivingName(CFieldCheckContext& context);
    void ProcessDrivingClass(CFieldCheckContext& context);

    CAddress& Address() { return m_Address; }

    // Resident identity number and the residence-permit number (7, 29).
    void CheckIDNumber(CFieldCheckContext& context);
    // Hong Kong identity number (28).
    void CheckHKIDNumber(CFieldCheckContext& context);
    // VIN (18), engine number (19) and vehicle-licence date (21), each by a checker made for the call.
    void ProcessVIN(CFieldCheckContext& context);
    void ProcessEngineNo(CFieldCheckContext& context);
    void ProcessVehicleDate(CFieldCheckContext& context);
    // Issuing authority of Chinese passports (24): each unit keeps its characters up to the first gap wider than
    // half of the larger side of the character before it.
    void CheckCHNPassportAuthority(CFieldCheckContext& context);
    static void CutAtFirstWideGap(COutPutResult& field);
    // Nationality (2) against the built-in group names.
    void CheckNation(CFieldCheckContext& context);
    // Places of birth and issue (12, 13) against "IssueAndBirth.txt".
    void CheckPlace(CFieldCheckContext& context);
    // Issuing authority (16) against "SidIssueAuthority.txt", and that of the second list (30) against
    // "ITSIssueAuthority.txt".
    void CheckIssueAuthority(CFieldCheckContext& context);
    void CheckIssueAuthority4ITS(CFieldCheckContext& context);

private:
    CNameCH m_NameCH;
    CAddress m_Address;
    CBrandModel m_BrandModel;
    CIDNumber m_IDNumber;
    hk_id_number_verify m_HKIDNumber;
    CNation m_Nation;
    CBirthIssuePlace m_Place;
    CIssueAuthority m_IssueAuthority;
};

// Output formatting of Chinese names (recognition type 0): names given as GBK or GB2312 codes are decoded.
int FormatChineseName(const CStdStr<wchar_t>& inFormat, const CStdStr<wchar_t>& text, const CStdStr<wchar_t>& outFormat,
                      CStdStr<wchar_t>& out);
