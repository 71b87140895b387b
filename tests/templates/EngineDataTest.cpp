// Lint of our own engine directory (data/engine): every file loads through the readers, the fixed templates hold
// what the controller relies on, and no template carries a setting the readers make silently inert (an empty
// light-type list, zero box limits, engines that read nothing, children out of their documented order, values
// that would be inherited from the item before, anchors numbered off their position, geometry outside its unit).
#include "TemplateTestSupport.h"
#include "base/CommanfuncIDCard.h"
#include "templates/IDCardTemplate.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// A merge rule's reference type that names an output field (type 2 names a recognition unit).
constexpr int kMergeOutputField = 4;

// The trailing slash is part of the result, so callers append a bare file name directly.
// IDCARD_SOURCE_DIR is a string macro that the build must define.
std::string EngineDir()
{
    return std::string(IDCARD_SOURCE_DIR) + "/data/engine/";
}

// The same folder as a wide string, because the template readers take wide paths. It keeps the
// trailing slash, so WideDir() + L"IDCARDS.xml" is a complete path.
CStdStringW WideDir()
{
    return CStdStringW(templatetest::Wide(EngineDir()));
}

// Collects bare file names, not paths, and does not descend into subfolders. A missing engine
// directory makes the iterator throw, which fails the calling test.
std::vector<std::string> XmlFiles()
{
    std::vector<std::string> files;
    // The extension is compared case-sensitively, so a file ending in ".XML" would not be linted.
    for (const auto& entry : std::filesystem::directory_iterator(EngineDir()))
        if (entry.path().extension() == ".xml")
            files.push_back(entry.path().filename().string());
    // Directory iteration order is unspecified. Sorting makes the tests visit the files, and so
    // report faults, in the same order on each run.
    std::sort(files.begin(), files.end());
    return files;
}

// Names the files that hold lists instead of templates. They must not go through ReadSets, which
// expects templates, but LintNode still checks their raw XML. A new list file has to be added here
// or the tests will try to read it as a template.
bool IsListFile(const std::string& name)
{
    return name == "IDCARDS.xml" || name == "CARDINFO.xml" || name == "COUNTRY_REGION_INFO.xml";
}

// ---- checks on the raw XML

// Documented child order of every element whose reader searches its children forward.
const std::map<std::string, std::vector<std::string>> kChildOrder = {
    {"IDCARD", {"vecProcessImage", "CIDCardTemplate", "TemplatePath", "CardInfo", "RegionInfo"}},
    {"CIDCardTemplate",
     {"vecAutoProcess", "vecProcessImage", "vecRegion", "vecDeriveUnit", "vecAnchor", "vecOutPutResult", "vecMergeUnit",
      "vecSubTemplate"}},
    {"CSubTemplate", {"vecRegion", "vecDeriveUnit", "vecAnchor", "vecMergeUnit", "vecOutPutResult"}},
    {"CRegion", {"vecProcessImage", "vecImageLightType", "CLocateRegion", "CLocateLine", "vecLine"}},
    {"CLocateRegion", {"vecImageLightType", "vecProcessImage", "RECT", "vecAnchorLocateInfo", "vecCLocateAnchor"}},
    {"CLocateLine", {"RECT", "RECT", "CLocateInfo", "positionPlus"}},
    {"CLine", {"RECT", "CReconvertInfo", "CRecogInfo", "vecRecogUnit", "vecLineKeyWord", "vecCLocateAnchor"}},
    {"CRecogUnit", {"CLocateRecogUnit", "CRecogInfo", "vecCInsertChar"}},
    {"CLocateRecogUnit", {"vecAnchorLocateInfo"}},
    {"CRecogInfo", {"vecImageLightType", "CLocateInfo", "vecQuelby"}},
    {"CLocateInfo", {"vecImageLightType", "vecCLocateMethod"}},
    {"CLocateMethod", {"vecProcessImage", "CQuelbyInfo"}},
    {"CQuelbyInfo", {"vecCharRatio"}},
    {"CKeyWord", {"vecCLocateAnchor"}},
    {"CDeriveUnit", {"vecFlagFind"}},
    {"CFormatInfo", {"vecCReplaceChar"}},
    {"CGrayToBinaryEx", {"vecBinaryParam", "RECT"}},
    {"CEraseBlackBorderEx", {"RECT", "RECT"}},
};

// List wrappers and the one item element each holds.
const std::map<std::string, std::string> kListItem = {
    {"vecRegion", "CRegion"},
    {"vecLine", "CLine"},
    {"vecRecogUnit", "CRecogUnit"},
    {"vecLineKeyWord", "CKeyWord"},
    {"vecCLocateAnchor", "CLocateAnchor"},
    {"vecAnchorLocateInfo", "CAnchorLocateInfo"},
    {"vecAnchor", "CAnchor"},
    {"vecOutPutResult", "COutPutResult"},
    {"vecDeriveUnit", "CDeriveUnit"},
    {"vecFlagFind", "CFlagFind"},
    {"vecMergeUnit", "CMergeUnit"},
    {"vecQuelby", "CQuelbyInfo"},
    {"vecCharRatio", "CCharRatio"},
    {"vecCLocateMethod", "CLocateMethod"},
    {"vecProcessImage", "CProcessImage"},
    {"vecAutoProcess", "vecProcessMode"},
    {"vecProcessMode", "CAutoProcess"},
    {"vecImageLightType", "LIGHTTYPE"},
    {"vecSubTemplate", "CSubTemplate"},
    {"vecCInsertChar", "CInsertChar"},
    {"vecCReplaceChar", "CReplaceChar"},
    {"vecBinaryParam", "BINARYPARAM"},
};

// Children that a list item which omits them inherits from the item before, as paths below the item: the
// working record of a list keeps every single child it does not read again, also inside a single child it reads.
const std::map<std::string, std::vector<std::string>> kInheritedChildren = {
    {"CRegion",
     {"vecImageLightType", "CLocateRegion", "CLocateLine", "CLocateRegion/RECT", "CLocateRegion/vecImageLightType",
      "CLocateRegion/vecAnchorLocateInfo", "CLocateLine/RECT", "CLocateLine/CLocateInfo", "CLocateLine/positionPlus",
      "CLocateLine/CLocateInfo/vecImageLightType"}},
    {"CLine",
     {"RECT", "CReconvertInfo", "CRecogInfo", "CRecogInfo/vecImageLightType", "CRecogInfo/CLocateInfo",
      "CRecogInfo/vecQuelby", "CRecogInfo/CLocateInfo/vecImageLightType"}},
    {"CRecogUnit",
     {"CLocateRecogUnit", "CRecogInfo", "CLocateRecogUnit/vecAnchorLocateInfo", "CRecogInfo/vecImageLightType",
      "CRecogInfo/CLocateInfo", "CRecogInfo/vecQuelby", "CRecogInfo/CLocateInfo/vecImageLightType"}},
    {"CLocateMethod", {"CQuelbyInfo"}},
};

// The element at a path of child names below node (the first child of each name), or a null node. parentFound
// tells whether everything above the last name was there.
pugi::xml_node ChildAt(const pugi::xml_node& node, const std::string& path, bool& parentFound)
{
    // Walks one name per turn. For "CLocateRegion/RECT" the first turn finds the slash at 13,
    // takes "CLocateRegion" and moves start to 14; the second finds no slash and looks up "RECT".
    pugi::xml_node at = node;
    size_t start = 0;
    parentFound = true;
    for (;;) {
        size_t slash = path.find('/', start);
        std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        pugi::xml_node next = at.child(name.c_str());
        // A null result for the last name leaves parentFound true, which is how the caller tells
        // "this child was omitted" from "its parent was omitted".
        if (slash == std::string::npos)
            return next;
        if (!next) {
            parentFound = false;
            return next;
        }
        at = next;
        start = slash + 1;
    }
}

// Element of the unit each type code builds, in "vecProcessImage" steps and in auto-processing steps.
const std::map<int, std::string> kProcessUnitElement = {
    {1, "CTrueColorToGrayEx"},
    {2, "CGrayToBinaryEx"},
    {3, "CEraseBlackBorderEx"},
    {6, "CBlurAverage"},
    {7, "CMedianFilterEx"},
    {8, "CTiltCorrection"},
    {9, "CCropImage"},
    {10, "CAutoCropInTemplate"},
    {11, "CCorrectImgShape"},
    {12, "CRotateEx"},
    {13, "CInvertImage"},
    {14, "CAutoCropImage"},
    {15, "CGaussianFilter"},
    {16, "CRotateImage"},
    {17, "CAutoRotateInTemplate"},
    {18, "CHistogramEqualization"},
    {19, "CReSizeImage"},
    {20, "COptimizeImageOnClahe"},
    {21, "CIDCardAutoProcess"},
    {22, "CReSizeImageEx"},
    {23, "CResizeImage"},
};
// A separate table is needed because the two kinds of step share numbers but not units: code 22 is
// CReSizeImageEx in a process step and CIDCardAutoProcessEx in an auto-processing step.
const std::map<int, std::string> kAutoUnitElement = {
    {1, "CTrueColorToGrayEx"},     {21, "CIDCardAutoProcess"},   {22, "CIDCardAutoProcessEx"},
    {23, "CIDCardAutoProcessEx2"}, {24, "PerspectiveTransform"}, {25, "PerspectiveTransformEx"},
    {26, "PerspectiveDLModel"},
};

// Attributes read by the integer rule whose names carry no "n" or "b" prefix.
const std::set<std::string> kPlainIntegerAttributes = {
    "processType", "anchorType", "anchorPos", "quelbyMainType", "cellRecogType", "charType", "imageSizeType", "mainId",
    "regionCode",  "sizeType",   "code",      "Left",           "Top",           "Right",    "Bottom",
};

// Attributes with an "n" prefix that the units read as decimal numbers (the tilt unit's angle range).
const std::set<std::string> kDecimalAttributes = {"nMinAngle", "nMaxAngle"};

// Decides by name alone which attributes must hold a plain integer. "nWidth" and "bRecog" qualify
// by prefix plus capital, "name" does not because its second letter is lower case, and "Left"
// qualifies through the explicit list.
bool IsIntegerAttribute(const std::string& name)
{
    // Has to come before the prefix test, since nMinAngle and nMaxAngle would pass it and a
    // legitimate value such as 0.02 would then be reported.
    if (kDecimalAttributes.count(name) != 0)
        return false;
    // The size test guards name[1]. The cast matters because std::isupper is undefined for
    // negative char values.
    if (name.size() >= 2 && (name[0] == 'n' || name[0] == 'b') && std::isupper(static_cast<unsigned char>(name[1])))
        return true;
    return kPlainIntegerAttributes.count(name) != 0;
}

// Plain decimal integer text: what the integer rule reads without dropping a tail.
bool IsPlainInteger(const std::string& text)
{
    // Skips one leading minus. Empty text and a lone "-" both end with i equal to the size and are
    // refused; "-12" passes, while "2.5", "+5" and " 7" fail on their first character that is no
    // digit. The size of the number is not checked.
    size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

// The unit element of a preprocessing step: present, named as its type code's unit, and the code builds a unit.
void LintStep(const pugi::xml_node& node, const std::string& here, bool autoStep, std::vector<std::string>& faults)
{
    // A missing processType reads as 0, which is in neither table, so it is reported like an
    // unknown code.
    const int code = node.attribute("processType").as_int();
    const auto& table = autoStep ? kAutoUnitElement : kProcessUnitElement;
    auto expected = table.find(code);
    // Asks the real factory as well as the table. A code listed in the table that the factory does
    // not build is therefore still reported, and so is a code the factory builds but the table
    // lacks.
    bool builds = autoStep ? CAutoProcess::CreateObject(static_cast<AUTOPROCESSTYPE>(code)) != nullptr
                           : CProcessImage::CreateObject(static_cast<PREPROCESSTYPE>(code)) != nullptr;
    if (expected == table.end() || !builds) {
        faults.push_back(here + ": processType " + std::to_string(code) + " builds no unit (the step does nothing)");
        // Leaving here is required: expected may be the end iterator, and it is dereferenced
        // below.
        return;
    }
    // Text and other nodes are passed over, and only the first element is compared. The right unit
    // placed second is reported too.
    pugi::xml_node unit = node.first_child();
    while (unit && unit.type() != pugi::node_element)
        unit = unit.next_sibling();
    // With processType 6 and a CMedianFilterEx child, the table expects CBlurAverage, so the step
    // is reported even though it does contain a unit element.
    if (!unit || expected->second != unit.name())
        faults.push_back(here + ": processType " + std::to_string(code) + " reads <" + expected->second +
                         ">, which is missing (the unit keeps its defaults)");
}

// Settings of the filter units that make them do nothing.
void LintUnitSettings(const pugi::xml_node& node, const std::string& name, const std::string& here,
                      std::vector<std::string>& faults)
{
    // Each test covers one element name, and other names fall through without a report. A new
    // filter unit that has a do-nothing setting needs its own test here.
    if (name == "CGrayToBinaryEx") {
        pugi::xml_node list = node.child("vecBinaryParam");
        if (!list || !list.child("BINARYPARAM"))
            faults.push_back(here + ": no BINARYPARAM (the unit leaves images unchanged)");
        // When the list is missing, pugixml gives a null node with no children, so this loop does
        // not run and the single fault above is the only one.
        for (const pugi::xml_node& p : list.children("BINARYPARAM")) {
            // The default of -1 makes a missing nMethod fall outside 0 to 11 instead of passing as
            // method 0. A missing nBlockNum needs no such default, because 0 is already below 1.
            const int method = p.attribute("nMethod").as_int(-1);
            if (method < 0 || method > 11)
                faults.push_back(here + ": nMethod outside the binarisation methods 0 to 11");
            if (p.attribute("nBlockNum").as_int() < 1)
                faults.push_back(here + ": nBlockNum below 1 (the binarisation is refused)");
        }
    }
    // A missing attribute reads as 0.0 and fails the comparison, so leaving the setting out is
    // reported just like giving 1.
    if (name == "COptimizeImageOnClahe" && !(node.attribute("fContrastType").as_double() > 1.0))
        faults.push_back(here + ": fContrastType of 1 or less (the unit does nothing)");
    // Read as an integer on purpose, to see the value as the message describes it: "0.8" becomes 0
    // and is reported, while "1.5" becomes 1 and passes.
    if (name == "CGaussianFilter" && node.attribute("fSigma").as_int() < 1)
        faults.push_back(here + ": fSigma reads below 1 (one tap: the unit does nothing)");
}

// Attributes stored only when above 0 (conditional) or only when not empty (first character): the readers keep
// the previous item's value otherwise, so our templates always give them.
const std::map<std::string, std::vector<std::string>> kAlwaysGiven = {
    {"CRecogInfo", {"nWordFreqType"}},
    {"CLocateInfo", {"nSmooth"}},
    {"COutPutResult", {"nRejectThresh", "bCountryCode"}},
    {"CKeyWord", {"nWidth", "nHeight"}},
    {"CIDCardTemplate", {"bVariableName"}},
    {"CSubTemplate", {"bVariableName"}},
    {"BINARYPARAM", {"nMethod", "nBlockNum"}},
};

// Checks one element of the raw XML and then recurses into its children, appending to the shared
// fault list without stopping at the first fault. Raw text is needed here because a record that
// has been read no longer shows whether a value was written, defaulted or inherited. The path
// grows with each level, as in "13.xml/IDCARD/CIDCardTemplate", and tells the maintainer where to
// look.
void LintNode(const pugi::xml_node& node, const std::string& where, std::vector<std::string>& faults)
{
    std::string name = node.name();
    std::string here = where + "/" + name;
    // Only elements with a documented order are checked. The loop below imitates a reader that
    // searches forward from the last child it found and never goes back.
    auto order = kChildOrder.find(name);
    if (order != kChildOrder.end()) {
        // Elements the root holds any number of; every other name stands at most once per entry of the order.
        static const std::set<std::string> repeatable = {"CIDCardTemplate", "TemplatePath", "CardInfo", "RegionInfo"};
        const std::vector<std::string>& list = order->second;
        // Position in the order list of the last child accepted; -1 means none yet.
        int cursor = -1;
        for (const pugi::xml_node& child : node.children()) {
            // Children whose names are not in the order list are ignored by this check and do not
            // move the cursor.
            if (child.type() != pugi::node_element || std::find(list.begin(), list.end(), child.name()) == list.end())
                continue;
            // An ordinary child is searched for from just past the cursor, so CLocateLine accepts
            // two RECT children at entries 0 and 1 and reports a third. A repeatable child starts
            // at the cursor itself and can match the same entry again; max turns the initial -1
            // into a valid index.
            size_t k = static_cast<size_t>(repeatable.count(child.name()) ? std::max(cursor, 0) : cursor + 1);
            while (k < list.size() && list[k] != child.name())
                ++k;
            // In a CLocateRegion with RECT first, the cursor is 2. A following vecImageLightType
            // is searched for from 3, runs to the end at 5 and is reported. The cursor stays at 2,
            // so a later vecAnchorLocateInfo at 3 is still accepted.
            if (k == list.size())
                faults.push_back(here + ": <" + child.name() + "> out of order (the forward search misses it)");
            else
                cursor = static_cast<int>(k);
        }
    }
    auto item = kListItem.find(name);
    if (item != kListItem.end()) {
        // Remembers, per path, whether an earlier item of this list had the child. It starts empty
        // for each list element, so the first item may leave children out without a report.
        std::map<std::string, bool> seenChild;
        for (const pugi::xml_node& child : node.children()) {
            if (child.type() != pugi::node_element)
                continue;
            // A foreign element is reported and left out of the inheritance check, so it cannot
            // mark a child as seen. The recursion at the end of the function still visits it.
            if (item->second != child.name()) {
                faults.push_back(here + ": <" + child.name() + "> is no item of the list");
                continue;
            }
            auto inherited = kInheritedChildren.find(child.name());
            if (inherited == kInheritedChildren.end())
                continue;
            for (const std::string& single : inherited->second) {
                bool parentFound = true;
                bool has = static_cast<bool>(ChildAt(child, single, parentFound));
                // A missing parent is reported at its own path.
                if (!parentFound)
                    continue;
                // The line-location record holds two rectangles: one alone leaves the second inherited.
                if (has && single == "CLocateLine/RECT" &&
                    !child.child("CLocateLine").child("RECT").next_sibling("RECT"))
                    faults.push_back(here + "/" + child.name() + ": CLocateLine with one RECT inherits the second");
                // If the first CRegion has CLocateRegion/RECT and the second has a CLocateRegion
                // without RECT, the second is reported. Without any earlier RECT there would be
                // nothing to inherit and no fault.
                if (!has && seenChild[single])
                    faults.push_back(here + "/" + child.name() + ": omits <" + single +
                                     "> and would inherit the previous item's");
                // Once true it stays true, because an inherited value passes on through items that
                // omit it. If A gives a child and both B and C leave it out, B and C are each
                // reported.
                seenChild[single] = seenChild[single] || has;
            }
        }
    }
    auto given = kAlwaysGiven.find(name);
    if (given != kAlwaysGiven.end())
        for (const std::string& attribute : given->second) {
            pugi::xml_attribute a = node.attribute(attribute.c_str());
            // An attribute present but empty counts as missing, since the readers keep the earlier
            // value in that case as well.
            if (!a || std::string(a.value()).empty())
                faults.push_back(here + ": attribute " + attribute + " missing (its value would be inherited)");
        }
    // These children are read only when a flag on the same element is set, so a child without its
    // flag is dead text. A missing flag reads as 0. The tests differ: bFormatResult may be any
    // value but 0, whereas bRecogOand0 must be exactly 1.
    if (name == "COutPutResult") {
        if (node.child("CFormatInfo") && node.attribute("bFormatResult").as_int() == 0)
            faults.push_back(here + ": CFormatInfo without bFormatResult is never read");
        if (node.child("COand0Classify") && node.attribute("bRecogOand0").as_int() != 1)
            faults.push_back(here + ": COand0Classify without bRecogOand0=\"1\" is never read");
    }
    // The same rule for recognition units: bRecog and bLocate switch CRecogInfo and
    // CLocateRecogUnit separately, so each pair is tested on its own.
    if (name == "CRecogUnit") {
        if (node.child("CRecogInfo") && node.attribute("bRecog").as_int() == 0)
            faults.push_back(here + ": CRecogInfo without bRecog is never read");
        if (node.child("CLocateRecogUnit") && node.attribute("bLocate").as_int() == 0)
            faults.push_back(here + ": CLocateRecogUnit without bLocate is never read");
    }
    // The element name selects the table and factory. This matters because codes such as 22 and 23
    // mean different units in the two kinds of step.
    if (name == "CProcessImage" || name == "CAutoProcess")
        LintStep(node, here, name == "CAutoProcess", faults);
    LintUnitSettings(node, name, here, faults);
    // Applies to each element, whatever its name. An empty value such as nWidth="" is reported as
    // well, because empty text is not a plain integer.
    for (const pugi::xml_attribute& a : node.attributes())
        if (IsIntegerAttribute(a.name()) && !IsPlainInteger(a.value()))
            faults.push_back(here + ": attribute " + a.name() + "=\"" + a.value() +
                             "\" is no plain integer (the integer rule reads a prefix or 0)");
    if (name == "LIGHTTYPE") {
        // Compared as text, not as a number, so "01" or a value with spaces around it is reported
        // too.
        const std::string light = node.text().get();
        if (light != "1" && light != "2" && light != "4")
            faults.push_back(here + ": light type \"" + light + "\" is none of 1, 2 and 4");
    }
    if (name == "RECT") {
        // Rectangles directly under CLocateLine are on a scale of 0 to 100, others on 0 to 10000.
        // CheckRect is called with the same two limits, so both places must change together.
        const int limit = std::string(node.parent().name()) == "CLocateLine" ? 100 : 10000;
        for (const char* side : {"Left", "Top", "Right", "Bottom"}) {
            // Each side is tested alone here; whether left lies before right is left to CheckRect.
            // This test also reaches rectangles the record checks pass by, such as those of filter
            // units or of a region of type 3.
            const int v = node.attribute(side).as_int(-1);
            if (!node.attribute(side) || v < 0 || v > limit)
                faults.push_back(here + ": " + side + " missing or outside 0.." + std::to_string(limit));
        }
    }
    // Passes the extended path down, so each fault carries the full route from the file name to
    // its element.
    for (const pugi::xml_node& child : node.children())
        if (child.type() == pugi::node_element)
            LintNode(child, here, faults);
}

// ---- checks on the records as read

void CheckRect(const tagRECT& r, int limit, const std::string& what, std::vector<std::string>& faults)
{
    // Edges may lie on the limit: 0, 0, 100, 100 passes with limit 100. A rectangle of all zeros
    // is inside but has no area, so it is refused as empty.
    bool inside = r.left >= 0 && r.top >= 0 && r.right <= limit && r.bottom <= limit;
    if (!inside || r.left >= r.right || r.top >= r.bottom)
        faults.push_back(what + ": rectangle outside 0.." + std::to_string(limit) + " or empty");
}

void CheckLocateInfo(const CLocateInfo& info, const std::string& what, std::vector<std::string>& faults)
{
    // A maximum left out of the XML and read as 0 would allow no element at all, so each of the
    // three must be given explicitly.
    if (info.nMaxElementNum <= 0 || info.nMaxWidth <= 0 || info.nMaxHeight <= 0)
        faults.push_back(what + ": nMaxElementNum, nMaxWidth and nMaxHeight must be above 0");
    // Equal minimum and maximum are allowed and needed: MrzLineLengths recognises a fixed-length
    // line by exactly that.
    if (info.nMinElementNum > info.nMaxElementNum || info.nMinWidth > info.nMaxWidth ||
        info.nMinHeight > info.nMaxHeight)
        faults.push_back(what + ": a minimum above its maximum");
    if (info.vecCLocateMethod.empty())
        faults.push_back(what + ": no locate method");
}

// Checks each engine independently and reports all its faults together. An engine with nRecogType
// -1, nRecogImgeType -1, nFilterType 0 and no char ratios yields four.
void CheckEngines(const std::vector<CQuelbyInfo>& engines, const std::string& what, std::vector<std::string>& faults)
{
    if (engines.empty())
        faults.push_back(what + ": no engine");
    for (const CQuelbyInfo& e : engines) {
        if (e.nRecogType != 0 && e.nRecogType != 1)
            faults.push_back(what + ": nRecogType must be 0 or 1");
        if (e.nRecogImgeType != 0 && e.nRecogImgeType != 1)
            faults.push_back(what + ": nRecogImgeType must be 0 or 1");
        if (e.nFilterType == 0)
            faults.push_back(what + ": nFilterType 0 is refused by several engines");
        if (e.vecCharRatio.empty())
            faults.push_back(what + ": an empty vecCharRatio accepts no engine result");
    }
}

// A reference names an anchor of the list and a side its user places or enables: regions place sides 1 to 4,
// recognition units 1 to 3, located records enable any of the six types; other types do nothing.
void CheckAnchorReference(int index, int type, int maxType, const CIDCardTemplate& t, const std::string& what,
                          std::vector<std::string>& faults)
{
    // The negative test must come first, since a negative index cast to size_t would become a huge
    // number. Index and type are judged separately, so one reference can give two faults.
    if (index < 0 || static_cast<size_t>(index) >= t.vecAnchor.size())
        faults.push_back(what + ": anchor reference " + std::to_string(index) + " outside the anchor list");
    if (type < 1 || type > maxType)
        faults.push_back(what + ": anchor type " + std::to_string(type) + " outside 1.." + std::to_string(maxType));
}

// Checks a template after reading, so inherited and default values are seen as the program would
// use them. It complements LintNode, which sees only what is written. While walking the regions it
// gathers the numbers of the fields that something fills, and at the end compares them with the
// output fields.
void LintTemplate(const CIDCardTemplate& t, std::vector<std::string>& faults)
{
    std::string id = "template " + std::to_string(t.nMainDocumentID) + "/" + std::to_string(t.nSubID);
    // CheckAnchorReference treats a reference as a position in this list. Requiring nIndex to
    // equal the position keeps the written number and the anchor actually meant the same.
    for (size_t k = 0; k < t.vecAnchor.size(); ++k)
        if (t.vecAnchor[k].nIndex != static_cast<int>(k))
            faults.push_back(id + ": anchor at position " + std::to_string(k) + " has nIndex " +
                             std::to_string(t.vecAnchor[k].nIndex));
    // Numbers of output fields that have a source: recognition units, derived fields and merge
    // targets. It must be complete before the output fields are checked at the end.
    std::set<int> produced;
    for (const CRegion& region : t.vecRegion) {
        std::string where = id + " region " + std::to_string(region.nIndex);
        if (region.vecImageLightType.empty())
            faults.push_back(where + ": empty light-type list (the region gets no image)");
        CheckRect(region.locateRegion.rect, 10000, where + " CLocateRegion", faults);
        // The largest valid side depends on the user of the reference: 4 when placing a region, 6
        // when enabling a located record, 3 when placing a recognition unit.
        for (const CAnchorLocateInfo& ref : region.locateRegion.vecAnchorLocateInfo)
            CheckAnchorReference(ref.nAnchorIndex, ref.anchorType, 4, t, where, faults);
        for (const CLocateAnchor& ref : region.locateRegion.vecCLocateAnchor)
            CheckAnchorReference(ref.nAnchorIndex, ref.anchorType, 6, t, where, faults);
        // Regions of types 0 and 3 skip the line checks. Their units are not added to produced
        // either, so an output field fed only from such a region would be reported as having no
        // source.
        if (region.nRegionType == 0 || region.nRegionType == 3)
            continue;
        CheckRect(region.locateLine.rectHorizontal, 100, where + " CLocateLine first RECT", faults);
        CheckRect(region.locateLine.rectVertical, 100, where + " CLocateLine second RECT", faults);
        CheckLocateInfo(region.locateLine.locateInfo, where + " line location", faults);
        if (region.vecLine.empty())
            faults.push_back(where + ": no lines");
        for (const CLine& line : region.vecLine) {
            std::string at = where + " line " + std::to_string(line.nIndex);
            CheckRect(line.rect, 10000, at, faults);
            for (const CLocateAnchor& ref : line.vecCLocateAnchor)
                CheckAnchorReference(ref.nAnchorIndex, ref.anchorType, 6, t, at, faults);
            for (const CKeyWord& keyWord : line.vecLineKeyWord)
                for (const CLocateAnchor& ref : keyWord.vecCLocateAnchor)
                    CheckAnchorReference(ref.nAnchorIndex, ref.anchorType, 6, t, at + " key word", faults);
            // Recognition settings matter only for a line that is recognised whole. Without the
            // flag they are not checked, so a line that only carries units may leave them out.
            if (line.bNeedRecog) {
                CheckLocateInfo(line.recogInfo.locateInfo, at + " character location", faults);
                CheckEngines(line.recogInfo.vecQuelby, at, faults);
            }
            for (const CRecogUnit& unit : line.vecRecogUnit) {
                // Counted whether or not the unit has bRecog set, since a unit of a line
                // recognised whole needs no recognition of its own to supply its field.
                produced.insert(unit.nIndex);
                if (unit.bRecog) {
                    CheckLocateInfo(unit.recogInfo.locateInfo, at + " unit", faults);
                    CheckEngines(unit.recogInfo.vecQuelby, at + " unit", faults);
                }
                // Anchor references of a unit are checked only when bLocate is set, because
                // LintNode has established that they are not read otherwise.
                if (unit.bLocate)
                    for (const CAnchorLocateInfo& ref : unit.locateRecogUnit.vecAnchorLocateInfo)
                        CheckAnchorReference(ref.nAnchorIndex, ref.anchorType, 3, t, at + " unit", faults);
            }
        }
    }
    for (const CDeriveUnit& derive : t.vecDeriveUnit) {
        // Marked as produced even if its source turns out to be missing. The missing source is
        // then the one fault reported, without a second one for the field itself.
        produced.insert(derive.nIndex);
        if (t.GetOutputResultIndex(L"") >= 0)
            faults.push_back(id + ": an output field without a name");
        // nSrcRecogUnitIndex is matched against the numbers of output fields, not of recognition
        // units: a derived field is cut from another field of the same template.
        bool source = std::any_of(t.vecOutPutResult.begin(), t.vecOutPutResult.end(),
                                  [&](const COutPutResult& f) { return f.nIndex == derive.nSrcRecogUnitIndex; });
        if (!source)
            faults.push_back(id + ": derived field " + std::to_string(derive.nIndex) + " cuts from no field");
    }
    // A merge rule that writes one field from another fills it (the romanised place from the place, a date copied
    // before it is formatted); a rule that rewrites a field in place needs it filled first.
    for (const CMergeUnit& merge : t.vecMergeUnit)
        if (merge.nDestUnitType == kMergeOutputField &&
            (merge.nSrcUnitIndex != merge.nDestUnitIndex || merge.nSrcUnitType != merge.nDestUnitType))
            produced.insert(merge.nDestUnitIndex);
    for (size_t k = 0; k < t.vecOutPutResult.size(); ++k) {
        const COutPutResult& field = t.vecOutPutResult[k];
        // The passport's last field is filled by the controller from the two MRZ lines.
        bool filledByController = t.nMainDocumentID == 13 && k == 18;
        // An output field matches its source by number alone. A field 5 needs a unit, derived
        // field or merge target numbered 5, wherever that stands in the template.
        if (!filledByController && produced.count(field.nIndex) == 0)
            faults.push_back(id + ": output field " + std::to_string(field.nIndex) + " is produced by nothing");
    }
}

// Reads one template file into sets of variants: the outer vector holds one set per document, the
// inner one its templates. Callers take set[0] for the document number, so they rely on no set
// being empty.
std::vector<std::vector<CIDCardTemplate>> ReadSets(const std::string& file)
{
    CIDCardTemplate reader;
    reader.SetCurrentPath(WideDir());
    std::vector<std::vector<CIDCardTemplate>> sets;
    std::vector<CProcessImage> globals;
    // EXPECT is used because ASSERT macros need a function returning void. After a failed read the
    // caller still gets whatever sets were filled, so tests that index the result must check its
    // size first.
    EXPECT_EQ(reader.ReadIDCardTemplate(CStdStringW(WideDir() + templatetest::Wide(file)), sets, globals), 0) << file;
    return sets;
}

// Characters per line of each MRZ line of a template, from the settings the line is read by: its own when the line
// is recognised whole, else those of its units that are read on their own.
std::vector<int> MrzLineLengths(const CIDCardTemplate& t)
{
    std::vector<int> lengths;
    // Records a length only when minimum and maximum agree: 44 and 44 adds 44, while a line
    // allowing 1 to 30 characters adds nothing. Ordinary text lines therefore drop out, but any
    // other line with a fixed count would appear in the result and break the comparison with the
    // expected lengths.
    auto exact = [&](const CLocateInfo& chars) {
        if (chars.nMinElementNum == chars.nMaxElementNum)
            lengths.push_back(chars.nMaxElementNum);
    };
    for (const CRegion& region : t.vecRegion)
        for (const CLine& line : region.vecLine) {
            // Either the line or its units are counted, never both; otherwise a whole line that
            // also has recognised units would show up several times.
            if (line.bNeedRecog)
                exact(line.recogInfo.locateInfo);
            else
                for (const CRecogUnit& unit : line.vecRecogUnit)
                    if (unit.bRecog)
                        exact(unit.recogInfo.locateInfo);
        }
    return lengths;
}

} // namespace

// Ties the engine directory together: the files must exist and parse, the template list must name
// existing files, and cards, regions and templates must refer to one another consistently.
TEST(EngineData, EveryFileLoadsAndTheListsRead)
{
    std::vector<std::string> files = XmlFiles();
    for (const char* required : {"IDCARDS.xml", "CARDINFO.xml", "COUNTRY_REGION_INFO.xml", "IDCMRZ2.xml", "IDCMRZ3.xml",
                                 "Judge2_31.xml", "13.xml"})
        EXPECT_NE(std::find(files.begin(), files.end(), required), files.end()) << required;
    for (const std::string& file : files) {
        // A fresh parser per file keeps one document from affecting the next. EXPECT lets the loop
        // go on, so all unreadable files are named in one run.
        CMarkup xml;
        EXPECT_TRUE(xml.Load(CStdStringW(WideDir() + templatetest::Wide(file)).c_str())) << file;
    }

    CIDCardTemplate reader;
    reader.SetCurrentPath(WideDir());
    std::vector<CProcessImage> globals;
    std::vector<CStdStringW> paths;
    // Fatal on failure, because an empty path list would make the existence loop below pass
    // without checking anything.
    ASSERT_EQ(reader.ReadTemplateList(CStdStringW(WideDir() + L"IDCARDS.xml"), globals, paths), 0);
    // Compares whole strings, so the list reader must return each path as the engine directory
    // followed by the file name. Another spelling of the same path would not match.
    for (const char* fixed : {"IDCMRZ2.xml", "IDCMRZ3.xml", "Judge2_31.xml", "13.xml"})
        EXPECT_NE(std::find(paths.begin(), paths.end(), CStdStringW(WideDir() + templatetest::Wide(fixed))),
                  paths.end())
            << fixed;
    for (const CStdStringW& path : paths)
        EXPECT_TRUE(std::filesystem::exists(CCommanfuncIDCard::ws2s(path))) << CCommanfuncIDCard::ws2s(path);

    std::vector<CCardDescripInfo> cards;
    ASSERT_EQ(reader.ReadCardInfo(CStdStringW(WideDir() + L"CARDINFO.xml"), cards), 0);
    std::vector<CCountryRegionInfo> regions;
    ASSERT_EQ(reader.ReadRegionInfo(CStdStringW(WideDir() + L"COUNTRY_REGION_INFO.xml"), regions), 0);
    // Every card names a country or region of the list, and every listed template has a card description.
    for (const CCardDescripInfo& card : cards)
        EXPECT_TRUE(std::any_of(regions.begin(), regions.end(), [&](const CCountryRegionInfo& r) {
            return r.code == card.regionCode;
        })) << card.mainId;
    for (const std::string& file : files) {
        if (IsListFile(file))
            continue;
        // Iterating over the returned value directly is valid, because the range-for keeps the
        // temporary alive for the whole loop. Only set[0] is compared with the card list, standing
        // for its whole set.
        for (const auto& set : ReadSets(file))
            EXPECT_TRUE(std::any_of(cards.begin(), cards.end(),
                                    [&](const CCardDescripInfo& c) { return c.mainId == set[0].nMainDocumentID; }))
                << file << " " << set[0].nMainDocumentID;
    }
}

// Pins the properties that code outside the XML depends on: document numbers, a variant with sub
// id 1, and the number and length of the lines. Editing these templates in a way that changes any
// of them fails here.
TEST(EngineData, FixedTemplatesHoldWhatTheControllerExpects)
{
    struct Case
    {
        const char* file;
        int mainId;
        std::vector<int> lineLengths;
    } const cases[] = {
        {"IDCMRZ2.xml", 1020, {44, 44}},     {"IDCMRZ2.xml", 1034, {44, 44}}, {"IDCMRZ2.xml", 1036, {36, 36}},
        {"IDCMRZ3.xml", 1033, {30, 30, 30}}, {"13.xml", 13, {44, 44}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mainId));
        // Without this flag a document number missing from the file would skip every set and let
        // the case pass unnoticed.
        bool found = false;
        for (const auto& set : ReadSets(c.file)) {
            if (set[0].nMainDocumentID != c.mainId)
                continue;
            found = true;
            // The zone recognisers ask for sub id 1; every variant reads lines of the same lengths.
            EXPECT_TRUE(std::any_of(set.begin(), set.end(), [](const CIDCardTemplate& t) { return t.nSubID == 1; }));
            // Vector equality covers both the count and the order of the lines: {30, 30, 30} fails
            // for a variant with two such lines, or with a fourth.
            for (const CIDCardTemplate& t : set)
                EXPECT_EQ(MrzLineLengths(t), c.lineLengths) << "sub " << t.nSubID;
        }
        EXPECT_TRUE(found);
    }
    auto passport = ReadSets("13.xml");
    // Fatal, because the next line indexes the first set directly.
    ASSERT_EQ(passport.size(), 1u);
    // LintTemplate exempts the passport field at position 18. Positions count from 0, so that
    // field exists only when there are at least 19.
    EXPECT_GE(passport[0][0].vecOutPutResult.size(), 19u);
    auto judge = ReadSets("Judge2_31.xml");
    ASSERT_EQ(judge.size(), 1u);
    EXPECT_EQ(judge[0][0].nMainDocumentID, 18006);
    EXPECT_FALSE(judge[0][0].vecOutPutResult.empty());
}

// Runs both stages over each file: LintNode on the raw XML, then LintTemplate on the records read
// from template files. List files get the first stage only.
TEST(EngineData, NoInertSettingsInOurTemplates)
{
    for (const std::string& file : XmlFiles()) {
        // The classifier library's configuration has a format of its own; the classifier tests lint it.
        if (file == "IDCLASSIFIERANDROID.xml")
            continue;
        std::vector<std::string> faults;
        pugi::xml_document doc;
        // Fatal for the whole test: a file that does not parse stops the loop, and files later in
        // the order are not linted in that run.
        ASSERT_TRUE(doc.load_file((EngineDir() + file).c_str())) << file;
        LintNode(doc.document_element(), file, faults);
        if (!IsListFile(file))
            for (const auto& set : ReadSets(file))
                for (const CIDCardTemplate& t : set)
                    LintTemplate(t, faults);
        // ADD_FAILURE does not stop the test, so a single run lists all faults of all files it
        // reaches.
        for (const std::string& fault : faults)
            ADD_FAILURE() << fault;
    }
}

// Guards the lint itself, so that a check which stops working cannot leave the engine data test
// passing for nothing. The first region puts RECT before vecImageLightType and has no light-type
// list of its own; the second leaves out the RECT of its CLocateRegion and so would inherit it. A
// new kind of check needs a matching fault in this template and an entry in the expected list.
TEST(EngineData, TheLintSeesInertSettings)
{
    // A small template with one fault of each kind the lint looks for.
    const std::string bad = R"(<IDCARD><CIDCardTemplate nMainDocumentID="77" bVariableName="0">
      <vecRegion>
        <CRegion nIndex="0" nRegionType="1" nProcessOrder="1">
          <CLocateRegion><RECT Left="0" Top="0" Right="10000" Bottom="10000"/>
            <vecImageLightType><LIGHTTYPE>1</LIGHTTYPE></vecImageLightType></CLocateRegion>
          <CLocateLine><RECT Left="0" Top="0" Right="100" Bottom="100"/></CLocateLine>
          <vecLine><CLine nIndex="0" bNeedRecog="1"><RECT Left="0" Top="0" Right="10000" Bottom="10000"/>
            <CRecogInfo nWordFreqType="1"><CLocateInfo nSmooth="1" nMaxElementNum="0"/>
              <vecQuelby><CQuelbyInfo nFilterType="0" nRecogType="-1" nRecogImgeType="-1"/></vecQuelby></CRecogInfo>
            <vecRecogUnit><CRecogUnit nIndex="0"/></vecRecogUnit></CLine>
            <CLine nIndex="1"><RECT Left="0" Top="0" Right="10000" Bottom="10000"/></CLine></vecLine>
        </CRegion>
        <CRegion nIndex="1" nRegionType="3" nProcessOrder="2.5">
          <vecProcessImage>
            <CProcessImage processType="4"/>
            <CProcessImage processType="6"><CMedianFilterEx/></CProcessImage>
            <CProcessImage processType="2"><CGrayToBinaryEx><vecBinaryParam><BINARYPARAM nMethod="12" nBlockNum="0"/>
              </vecBinaryParam></CGrayToBinaryEx></CProcessImage>
            <CProcessImage processType="20"><COptimizeImageOnClahe fContrastType="1"/></CProcessImage>
          </vecProcessImage>
          <vecImageLightType><LIGHTTYPE>3</LIGHTTYPE></vecImageLightType>
          <CLocateRegion><vecImageLightType><LIGHTTYPE>1</LIGHTTYPE></vecImageLightType>
            <vecAnchorLocateInfo><CAnchorLocateInfo nAnchorIndex="0" anchorType="0"/></vecAnchorLocateInfo>
          </CLocateRegion>
          <CLocateLine><RECT Left="0" Top="0" Right="100" Bottom="100"/><RECT Left="0" Top="0" Right="200" Bottom="100"/>
          </CLocateLine>
        </CRegion>
      </vecRegion>
      <vecOutPutResult><COutPutResult nIndex="0" nRejectThresh="30"/></vecOutPutResult>
      <vecAnchor><CAnchor nIndex="3"/></vecAnchor>
    </CIDCardTemplate></IDCARD>)";
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(bad.c_str()));
    std::vector<std::string> faults;
    // "bad" takes the place of the file name at the head of each fault path.
    LintNode(doc.document_element(), "bad", faults);
    CIDCardTemplate reader;
    reader.SetCurrentPath(L"/");
    std::vector<std::vector<CIDCardTemplate>> sets;
    std::vector<CProcessImage> globals;
    // The reader loads from disk, so the same text is written to a file for the second stage. The
    // read must succeed despite the faults, which shows that the reader accepts such settings
    // silently.
    ASSERT_EQ(reader.ReadIDCardTemplate(CStdStringW(templatetest::Wide(templatetest::WriteFile("lint-bad.xml", bad))),
                                        sets, globals),
              0);
    LintTemplate(sets[0][0], faults);
    // All messages are joined into one text, so each expected fragment can be searched for without
    // depending on the order of the faults or on their paths.
    std::string all;
    for (const std::string& fault : faults)
        all += fault + "\n";
    // Only the presence of each fragment is required; further faults are allowed. Some come from
    // the raw XML, such as "Right missing or outside 0..100" for the value 200, others only from
    // the records, such as "anchor type 0 outside 1..4". Rewording a message in the lint means
    // changing its fragment here.
    for (const char* expected : {"<vecImageLightType> out of order",
                                 "<vecAnchor> out of order",
                                 "omits <CRecogInfo>",
                                 "attribute bCountryCode missing",
                                 "empty light-type list",
                                 "nMaxElementNum, nMaxWidth and nMaxHeight",
                                 "nRecogType must be",
                                 "nRecogImgeType must be",
                                 "nFilterType 0",
                                 "empty vecCharRatio",
                                 "CLocateLine with one RECT",
                                 "omits <CLocateRegion/RECT>",
                                 "processType 4 builds no unit",
                                 "reads <CBlurAverage>, which is missing",
                                 "nMethod outside",
                                 "nBlockNum below 1",
                                 "fContrastType of 1 or less",
                                 "nProcessOrder=\"2.5\" is no plain integer",
                                 "light type \"3\"",
                                 "Right missing or outside 0..100",
                                 "anchor type 0 outside 1..4"})
        EXPECT_NE(all.find(expected), std::string::npos) << expected << "\n" << all;
}
