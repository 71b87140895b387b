/*
 * Reads a template and its filter features from XML, then looks features up by filter index. The
 * template reader walks the FilterInfo elements, creates the feature class that Type calls for and
 * lets it read its own children. Each reader searches from the markup's current position, so the
 * IntoElem and OutOfElem calls have to stay paired around it.
 */
#include "classify/IDClassTemplate.h"

#include "templates/XmlValue.h"

namespace libIDCardQuelby {

int CTextInfoFeature::ReadXml(CMarkup& xml)
{
    vecTextGroups.clear();
    if (!xml.FindElem(L"ClassInfo"))
        return -1;
    nClassType = xmlvalue::Int(xml, L"Type");
    xml.IntoElem();
    while (xml.FindElem(L"TextInfo")) {
        std::vector<std::wstring> group;
        xml.IntoElem();
        // A TextInfo without lines still adds an empty group, so groups match the TextInfo
        // elements one to one.
        while (xml.FindElem(L"TextLine"))
            group.push_back(xml.GetData());
        xml.OutOfElem();
        vecTextGroups.push_back(std::move(group));
    }
    xml.OutOfElem();
    return 0;
}

int CMLInfoFeature::ReadXml(CMarkup& xml)
{
    if (!xml.FindElem(L"SvmInfo"))
        return -1;
    nSvmType = xmlvalue::Int(xml, L"Type");
    return 0;
}

int CIDClassTemplate::ReadXml(CMarkup& xml)
{
    // Done before the search, so a result of -1 also leaves the template without features.
    FreeFeatures();
    if (!xml.FindElem(L"Template"))
        return -1;
    nMainID = xmlvalue::Int(xml, L"MainID");
    nSubID = xmlvalue::Int(xml, L"SubID");
    strName = xml.GetAttrib(L"Name");
    bIsBase = xmlvalue::WholeText(xml, L"IsBase");
    bEnable = xmlvalue::WholeText(xml, L"Enable");
    nSizeType = xmlvalue::Int(xml, L"SizeType");

    xml.IntoElem();
    // The list is optional: without it the template reads successfully and IsHit gives 0 for any
    // index.
    if (xml.FindElem(L"FilterInfoList")) {
        xml.IntoElem();
        while (xml.FindElem(L"FilterInfo")) {
            const int index = xmlvalue::Int(xml, L"Index");
            const int type = xmlvalue::Int(xml, L"Type");
            std::unique_ptr<CClassFeatureBase> feature;
            if (type == 2)
                feature = std::make_unique<CMLInfoFeature>();
            else if (type == 3)
                feature = std::make_unique<CTextInfoFeature>();
            else {
                FreeFeatures();
                return -2;
            }
            feature->nIndex = index;
            feature->nType = type;
            // The feature looks for its element among the children of FilterInfo, so the cursor
            // must go down first.
            xml.IntoElem();
            if (feature->ReadXml(xml) != 0) {
                FreeFeatures();
                return -3;
            }
            xml.OutOfElem();
            AddClassFeature(std::move(feature));
        }
        xml.OutOfElem();
    }
    xml.OutOfElem();
    return 0;
}

int CIDClassTemplate::IsHit(int filterIndex) const
{
    return GetClassFeature(filterIndex) ? 1 : 0;
}

CClassFeatureBase* CIDClassTemplate::GetClassFeature(int filterIndex) const
{
    // When two features share an index, the one added first is returned. The vector keeps
    // ownership, so the pointer is good only until FreeFeatures or the next ReadXml.
    for (const auto& feature : vecFeatures)
        if (feature && feature->nIndex == filterIndex)
            return feature.get();
    return nullptr;
}

void CIDClassTemplate::AddClassFeature(std::unique_ptr<CClassFeatureBase> feature)
{
    if (feature)
        vecFeatures.push_back(std::move(feature));
}

void CIDClassTemplate::FreeFeatures()
{
    vecFeatures.clear();
}

} // namespace libIDCardQuelby
