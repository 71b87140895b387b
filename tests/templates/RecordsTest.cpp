// Template records: value rules of the attributes, defaults, what list items carry over from the item before,
// conversion to pixels, and the derived-field searches.
#include "TemplateTestSupport.h"
#include "templates/Anchor.h"
#include "templates/OutPutResult.h"
#include "templates/RecogUnit.h"
#include "templates/Region.h"
#include "templates/XmlValue.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using templatetest::Load;

// Leading blanks and tabs are skipped, one sign may follow, then digits count up to the first
// other character. In "- 3" the blank comes straight after the sign, so no digit is read and the
// result is 0.
TEST(TemplateValues, IntegerRuleReadsLikeAtoiAndSaturates)
{
    struct Case
    {
        const wchar_t* text;
        int32_t value;
    } const cases[] = {
        {L"12", 12},
        {L" \t 42", 42},
        {L"12abc", 12},
        {L"abc", 0},
        {L"", 0},
        {L"-7", -7},
        {L"+5", 5},
        {L"1e3", 1},
        {L"- 3", 0},
        {L"99999999999", INT_MAX},
        {L"-99999999999", INT_MIN},
        {L"2147483648", INT_MAX},
        {L"-2147483648", INT_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(xmlvalue::Int(c.text), c.value) << "text \"" << std::wstring(c.text).size() << "\"";
    // A null text reads like an empty one.
    EXPECT_EQ(xmlvalue::Int(nullptr), 0);
}

// Flags do not share one rule: the value 2 is false for some attributes and true for others.
// Changing a record's reader to a different rule would change what existing templates mean.
TEST(TemplateValues, FlagRules)
{
    CMarkup xml;
    Load(xml, "<CLocateInfo bCheckSpace=\"2\" bSplit=\"2\" bAngleCorrection=\"1\" bInpaintLine=\"-5\" "
              "bCheckHeight=\"3\" bRemoveInValidLine=\"1\" bPostProcess=\"word\"/>");
    CLocateInfo info;
    ASSERT_EQ(info.Read(xml), 1);
    EXPECT_FALSE(info.bCheckSpace); // exactly-one rule
    EXPECT_TRUE(info.bSplit);       // non-zero rule
    EXPECT_TRUE(info.bAngleCorrection);
    EXPECT_EQ(info.bInpaintLine, 0); // negative stored as 0
    // Here 3 is stored as 0, although bInpaintLine keeps a 3 as it is; the next document shows
    // that.
    EXPECT_EQ(info.bCheckHeight, 0);
    EXPECT_EQ(info.bRemoveInValidLine, 1);
    EXPECT_FALSE(info.bPostProcess); // a word without digits
    EXPECT_FALSE(info.bEraseStart);  // absent: 0 replaces the default
    EXPECT_EQ(info.nMaxWHRatio, 0);

    Load(xml, "<CLocateInfo bInpaintLine=\"3\"/>");
    ASSERT_EQ(info.Read(xml), 1);
    EXPECT_EQ(info.bInpaintLine, 3);

    Load(xml, "<CAnchor bInherited=\"2\" bEnable=\"2\"/>");
    CAnchor anchor;
    ASSERT_EQ(anchor.Read(xml), 1);
    // The same value 2 under two rules in one record: bInherited wants exactly 1, while bEnable
    // takes anything but 0.
    EXPECT_FALSE(anchor.bInherited);
    EXPECT_TRUE(anchor.bEnable);

    // First-character rule: "1x" is true, "0" false, empty or absent keeps the flag.
    COutPutResult field;
    // The order of the cases matters, because one field object is read four times. "1x" sets the
    // flag, the absent and the empty attribute must leave it true, and "01" comes last because it
    // clears it. As an integer "01" would be 1, but only its first character counts.
    const std::pair<const char*, bool> firstChar[] = {
        {"bCountryCode=\"1x\"", true}, {"", true}, {"bCountryCode=\"\"", true}, {"bCountryCode=\"01\"", false}};
    for (const auto& [attribute, expected] : firstChar) {
        Load(xml, std::string("<COutPutResult ") + attribute + "/>");
        ASSERT_EQ(field.Read(xml), 1);
        EXPECT_EQ(field.bCountryCode, expected) << attribute;
    }
}

// What a template gets for what it leaves out. The first item of a list carries over from a record as it is
// built, so a unit without its own location or recognition settings, a line without CReconvertInfo and a method
// without an engine get the built values; conditional attributes (stored only above 0) and the run-time members
// keep them too. An absent integer attribute reads as 0 whatever the record was built with.
TEST(TemplateRecords, WhatATemplateLeavesOut)
{
    CMarkup xml;
    Load(xml, R"(<vecRecogUnit><CRecogUnit/></vecRecogUnit>)");
    std::vector<CRecogUnit> units;
    ASSERT_EQ(CRecogUnit::ReadALLRecogUnit(xml, units), 1);
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0].nIndex, 0);
    // With no CLocateRecogUnit element nothing is read into this record, so the built -1 stays and
    // does not become 0.
    EXPECT_EQ(units[0].locateRecogUnit.nStartIndexInChar, -1);
    EXPECT_EQ(units[0].locateRecogUnit.nEndIndexInChar, -1);
    const CRecogInfo& recog = units[0].recogInfo;
    EXPECT_EQ(recog.nWordFreqType, -1);
    // The built 300 and 2000 survive because the whole CLocateInfo element is missing. An empty
    // element would already turn them into 0, as the next document shows.
    EXPECT_EQ(recog.locateInfo.nMaxWHRatio, 300);
    EXPECT_EQ(recog.locateInfo.nSplitWHRatio, 2000);
    EXPECT_TRUE(recog.locateInfo.bPostProcess);
    EXPECT_TRUE(recog.locateInfo.bEraseStart);
    EXPECT_EQ(recog.locateInfo.nLocateType, 0);

    // A unit's own CRecogInfo: nWordFreqType 0 is not stored, the integer and flag rules replace the rest.
    Load(xml, R"(<vecRecogUnit><CRecogUnit bRecog="1"><CRecogInfo nWordFreqType="0"><CLocateInfo/></CRecogInfo>
                 </CRecogUnit></vecRecogUnit>)");
    // The vector still holds the unit of the previous read; a size of 1 shows that reading
    // replaces the contents. The bRecog="1" in the document is needed, since otherwise the
    // CRecogInfo element would be skipped.
    ASSERT_EQ(CRecogUnit::ReadALLRecogUnit(xml, units), 1);
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0].recogInfo.nWordFreqType, -1);
    // The empty CLocateInfo is enough: its attributes are absent, absent integers read 0, and the
    // built 300 is gone.
    EXPECT_EQ(units[0].recogInfo.locateInfo.nMaxWHRatio, 0);
    EXPECT_EQ(units[0].recogInfo.locateInfo.nSplitWHRatio, 0);
    EXPECT_FALSE(units[0].recogInfo.locateInfo.bPostProcess);

    // A location method without CQuelbyInfo keeps the built engine, not started.
    Load(xml, R"(<vecCLocateMethod><CLocateMethod/></vecCLocateMethod>)");
    std::vector<CLocateMethod> methods;
    ASSERT_EQ(CLocateMethod::ReadAllInfo(xml, methods), 1);
    ASSERT_EQ(methods.size(), 1u);
    EXPECT_EQ(methods[0].nLocateMethod, 0);
    // Records whether the method had its own CQuelbyInfo element, which the engine values alone do
    // not tell.
    EXPECT_FALSE(methods[0].bHaveQuelby);
    EXPECT_EQ(methods[0].quelbyInfo.quelbyMainType, 1);
    EXPECT_EQ(methods[0].quelbyInfo.nRecogType, -1);
    EXPECT_EQ(methods[0].quelbyInfo.nRecogImgeType, -1);
    Load(xml, R"(<vecCLocateMethod><CLocateMethod><CQuelbyInfo><vecCharRatio><CCharRatio/></vecCharRatio>
                 </CQuelbyInfo></CLocateMethod></vecCLocateMethod>)");
    ASSERT_EQ(CLocateMethod::ReadAllInfo(xml, methods), 1);
    ASSERT_EQ(methods.size(), 1u);
    EXPECT_TRUE(methods[0].bHaveQuelby);
    // Now the element is present but has no attributes, so the built 1 and -1 are replaced by 0.
    EXPECT_EQ(methods[0].quelbyInfo.quelbyMainType, 0);
    EXPECT_EQ(methods[0].quelbyInfo.nRecogType, 0);
    // An empty CCharRatio element still makes a list entry, with its numbers at 0.
    ASSERT_EQ(methods[0].quelbyInfo.vecCharRatio.size(), 1u);
    EXPECT_EQ(methods[0].quelbyInfo.vecCharRatio[0].charType, 0);

    // Regions and lines: the numbers read 0; a first line without CReconvertInfo keeps the ratio 92.
    Load(xml, R"(<vecRegion><CRegion><CLocateLine/><vecLine><CLine/></vecLine></CRegion></vecRegion>)");
    // CLocateLine stands before vecLine in this document. The reader looks for them in that order,
    // and the cursor does not go back.
    std::vector<CRegion> regions;
    ASSERT_EQ(CRegion::ReadAllRegionInfo(xml, regions), 1);
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0].nIndex, 0);
    EXPECT_EQ(regions[0].nRegionType, 0);
    EXPECT_EQ(regions[0].nProcessOrder, 0);
    ASSERT_EQ(regions[0].vecLine.size(), 1u);
    EXPECT_EQ(regions[0].vecLine[0].nIndex, 0);
    EXPECT_EQ(regions[0].vecLine[0].reconvertInfo.nWHRatio, 92);

    // Anchors and key words: the positions a search writes stay unset; key-word sizes are conditional.
    Load(xml, R"(<vecAnchor><CAnchor/></vecAnchor>)");
    std::vector<CAnchor> anchors;
    ASSERT_EQ(CAnchor::ReadAllAnchors(xml, anchors), 1);
    ASSERT_EQ(anchors.size(), 1u);
    EXPECT_EQ(anchors[0].nIndex, 0);
    EXPECT_EQ(anchors[0].nMinPos, 0);
    EXPECT_EQ(anchors[0].nMaxPos, 0);
    // This member is not read from the template, so it keeps its built -1 while nMinPos and
    // nMaxPos read 0.
    EXPECT_EQ(anchors[0].nKeyWordPos, -1);
    Load(xml, R"(<vecLineKeyWord><CKeyWord content="X"/></vecLineKeyWord>)");
    std::vector<CKeyWord> keyWords;
    ASSERT_EQ(CKeyWord::ReadAllKeyWord(xml, keyWords), 1);
    ASSERT_EQ(keyWords.size(), 1u);
    // The sizes are stored only when above 0. The absent attribute counts as 0 and leaves -1 in
    // place.
    EXPECT_EQ(keyWords[0].nWidth, -1);
    EXPECT_EQ(keyWords[0].nHeight, -1);
    EXPECT_EQ(keyWords[0].nKeyWordPos, -1);
    Load(xml, R"(<vecCLocateAnchor><CLocateAnchor/></vecCLocateAnchor>)");
    std::vector<CLocateAnchor> enables;
    ASSERT_EQ(CLocateAnchor::ReadAllLocateAnchors(xml, enables), 1);
    ASSERT_EQ(enables.size(), 1u);
    EXPECT_EQ(enables[0].nAnchorIndex, 0);
    Load(xml, R"(<vecAnchorLocateInfo><CAnchorLocateInfo/></vecAnchorLocateInfo>)");
    std::vector<CAnchorLocateInfo> references;
    ASSERT_EQ(CAnchorLocateInfo::ReadAllAnchorLocateInfo(xml, references), 1);
    ASSERT_EQ(references.size(), 1u);
    EXPECT_EQ(references[0].nAnchorIndex, 0);

    // Output fields are output and located unless post-processing says otherwise; the recognition type reads 0.
    Load(xml, R"(<vecOutPutResult><COutPutResult/></vecOutPutResult>)");
    std::vector<COutPutResult> fields;
    ASSERT_EQ(COutPutResult::ReadALLOutPutResult(xml, fields), 1);
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].nIndex, 0);
    EXPECT_EQ(fields[0].cellRecogType, 0);
    // The threshold is stored only when above 0, so the built 30 stays, while cellRecogType
    // follows the plain integer rule and becomes 0.
    EXPECT_EQ(fields[0].nRejectThresh, 30);
    EXPECT_TRUE(fields[0].bOutput);
    EXPECT_EQ(fields[0].nAttribute, 1);

    // A merge rule's bMeet and bSynchronous are integers too: absent, both read 0.
    Load(xml, R"(<vecMergeUnit><CMergeUnit/></vecMergeUnit>)");
    std::vector<CMergeUnit> merges;
    ASSERT_EQ(CMergeUnit::ReadAllInfo(xml, merges), 1);
    ASSERT_EQ(merges.size(), 1u);
    EXPECT_EQ(merges[0].bMeet, 0);
    EXPECT_EQ(merges[0].bSynchronous, 0);
}

// The reader works on one record that it does not reset between items, so a unit shows what it did
// not set itself as the unit before it had it. Values can pass through several units: the third
// gets its vecQuelby from the first by way of the second.
TEST(TemplateRecords, RecognitionUnitsCarryOverWhatAnItemDoesNotSet)
{
    CMarkup xml;
    Load(xml, R"(<L><vecRecogUnit>
        <CRecogUnit nIndex="1" bRecog="1" bLocate="1">
          <CLocateRecogUnit nStartIndexInChar="2"><vecAnchorLocateInfo><CAnchorLocateInfo nAnchorIndex="0" anchorType="1"/></vecAnchorLocateInfo></CLocateRecogUnit>
          <CRecogInfo charOrder="A" nWordFreqType="0"><CLocateInfo nMaxElementNum="9" nSmooth="4"/><vecQuelby><CQuelbyInfo nQuelbySubType="7"><vecCharRatio><CCharRatio nWHRatio="50"/></vecCharRatio></CQuelbyInfo></vecQuelby></CRecogInfo>
          <vecCInsertChar><CInsertChar nInsertType="1" strInsert="-"/></vecCInsertChar>
        </CRecogUnit>
        <CRecogUnit nIndex="2">
          <CRecogInfo charOrder="B"/>
        </CRecogUnit>
        <CRecogUnit nIndex="3" bRecog="1">
          <CRecogInfo charOrder="C" nWordFreqType="5"><CLocateInfo nMaxElementNum="4" nSmooth="0"/></CRecogInfo>
        </CRecogUnit>
      </vecRecogUnit></L>)");
    ASSERT_TRUE(xml.FindElem(L"L"));
    // The list is not the root here, so the cursor has to stand inside L before the reader looks
    // for vecRecogUnit.
    xml.IntoElem();
    std::vector<CRecogUnit> units;
    ASSERT_EQ(CRecogUnit::ReadALLRecogUnit(xml, units), 1);
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units[0].recogInfo.charOrder, L"A");
    // The attribute is present, but 0 fails the "above 0" condition, so the built value stays.
    EXPECT_EQ(units[0].recogInfo.nWordFreqType, -1); // 0 is not stored
    EXPECT_EQ(units[0].locateRecogUnit.nStartIndexInChar, 2);
    ASSERT_EQ(units[0].recogInfo.vecQuelby.size(), 1u);
    EXPECT_EQ(units[0].recogInfo.vecQuelby[0].vecCharRatio.size(), 1u);
    ASSERT_EQ(units[0].vecCInsertChar.size(), 1u);
    // bRecog absent: the unit's CRecogInfo element is skipped and the previous settings stay.
    EXPECT_EQ(units[1].recogInfo.charOrder, L"A");
    // This list is the exception to carrying over: it is emptied for each unit, so the first
    // unit's "-" insert does not reach the second.
    EXPECT_TRUE(units[1].vecCInsertChar.empty()); // cleared first
    // The second unit has no CLocateRecogUnit element, so it keeps the first one's list with its
    // one entry.
    EXPECT_EQ(units[1].locateRecogUnit.vecAnchorLocateInfo.size(), 1u);
    EXPECT_EQ(units[2].recogInfo.charOrder, L"C");
    EXPECT_EQ(units[2].recogInfo.nWordFreqType, 5);
    // This unit has bRecog="1", so its CRecogInfo is read. nMaxElementNum follows the integer rule
    // and its 4 replaces the 9 of the first unit.
    EXPECT_EQ(units[2].recogInfo.locateInfo.nMaxElementNum, 4);
    EXPECT_EQ(units[2].recogInfo.locateInfo.nSmooth, 4); // conditional: kept
    EXPECT_EQ(units[2].recogInfo.vecQuelby.size(), 1u);  // no vecQuelby: kept
}

// The second region leaves out most of its children, so its values show what comes from the first.
// Its vecLine is placed too early on purpose.
TEST(TemplateRecords, LinesRegionsAndKeyWordsCarryOverInDocumentedOrder)
{
    CMarkup xml;
    Load(xml, R"(<T><vecRegion>
        <CRegion nIndex="1" nProcessOrder="2">
          <vecImageLightType><LIGHTTYPE>2</LIGHTTYPE><LIGHTTYPE>4</LIGHTTYPE></vecImageLightType>
          <CLocateRegion bAccurateLocate="1"><RECT Left="10" Right="20"/></CLocateRegion>
          <CLocateLine><RECT Left="1" Top="2" Right="3" Bottom="4"/><RECT Left="5" Top="6" Right="7" Bottom="8"/>
            <CLocateInfo nMinSpace="100"/><positionPlus nLeftPlus="-3" nTopPlus="4"/></CLocateLine>
          <vecLine>
            <CLine nIndex="0" bExist="2"><RECT Left="0" Top="0" Right="100" Bottom="50"/>
              <CReconvertInfo nThreshold="1" strContent="AB"/>
              <vecLineKeyWord><CKeyWord content="X"/><CKeyWord content="Y" nWidth="5"/><CKeyWord content="Z" nWidth="0"/></vecLineKeyWord>
            </CLine>
            <CLine nIndex="1"/>
          </vecLine>
        </CRegion>
        <CRegion nIndex="2" nProcessOrder="1">
          <vecLine><CLine nIndex="9"/></vecLine>
          <CLocateLine><RECT Left="11" Top="12" Right="13" Bottom="14"/></CLocateLine>
        </CRegion>
      </vecRegion></T>)");
    ASSERT_TRUE(xml.FindElem(L"T"));
    xml.IntoElem();
    std::vector<CRegion> regions;
    ASSERT_EQ(CRegion::ReadAllRegionInfo(xml, regions), 1);
    ASSERT_EQ(regions.size(), 2u);
    const CRegion& first = regions[0];
    // The numbers 2 and 4 in the LIGHTTYPE elements become the infrared and ultraviolet constants,
    // in document order.
    EXPECT_EQ(first.vecImageLightType, (LightTypeList{LIGHT_INFRARED, LIGHT_ULTRAVIOLET}));
    EXPECT_TRUE(first.locateRegion.bAccurateLocate);
    EXPECT_EQ(first.locateRegion.rect.left, 10);
    EXPECT_EQ(first.locateRegion.rect.top, 0); // RECT without Top
    // The template does not give this value. Reading a CLocateLine sets it to 1, which later makes
    // Convert scale by the image height.
    EXPECT_EQ(first.locateLine.locateInfo.nLocateType, 1);
    EXPECT_EQ(first.locateLine.nLeftPlus, -3);
    // positionPlus is present without nRightPlus, so the integer rule gives 0. A region without
    // positionPlus keeps all the earlier offsets.
    EXPECT_EQ(first.locateLine.nRightPlus, 0);
    ASSERT_EQ(first.vecLine.size(), 2u);
    // bExist="2" counts as true, so this flag follows the non-zero rule.
    EXPECT_TRUE(first.vecLine[0].bExist);
    EXPECT_EQ(first.vecLine[0].reconvertInfo.nWHRatio, 0); // present without nWHRatio: 0, not 92
    const std::vector<CKeyWord>& keyWords = first.vecLine[0].vecLineKeyWord;
    ASSERT_EQ(keyWords.size(), 3u);
    // X has no nWidth and nothing was stored before it, so the built -1 remains.
    EXPECT_EQ(keyWords[0].nWidth, -1);
    EXPECT_EQ(keyWords[1].nWidth, 5);
    // Z asks for 0, which is not stored, so it shows the 5 carried over from Y.
    EXPECT_EQ(keyWords[2].nWidth, 5);
    // The second line has no RECT and no CReconvertInfo: both are the first line's.
    EXPECT_EQ(first.vecLine[1].rect.right, 100);
    EXPECT_EQ(first.vecLine[1].reconvertInfo.strContent, L"AB");
    // Key words are emptied for each line, unlike the rectangle and the conversion settings.
    EXPECT_TRUE(first.vecLine[1].vecLineKeyWord.empty());

    const CRegion& second = regions[1];
    // vecLine before CLocateLine: the search is forward only, so the lines are not seen.
    EXPECT_TRUE(second.vecLine.empty());
    // The first RECT of a CLocateLine is the horizontal one and the second the vertical one; they
    // are told apart by position alone.
    EXPECT_EQ(second.locateLine.rectHorizontal.left, 11);
    EXPECT_EQ(second.locateLine.rectVertical.left, 5); // one RECT only: the second is the previous region's
    // No positionPlus in this region, so the first region's offset stays.
    EXPECT_EQ(second.locateLine.nLeftPlus, -3);
    EXPECT_EQ(second.vecImageLightType, first.vecImageLightType);
    // Without a CLocateRegion element the whole record is the previous region's.
    EXPECT_EQ(second.locateRegion.rect.left, 10);
}

// CFormatInfo is read only with bFormatResult set, and COand0Classify only with bRecogOand0 equal
// to 1. An element without its flag is passed over without an error, so the record keeps its empty
// strings.
TEST(TemplateRecords, OutputFieldChildrenAreReadOnlyWhenFlagged)
{
    struct Case
    {
        const char* xml;
        // Whether the CFormatInfo child, including its list of replacements, must have been read.
        bool format;
        // Whether the COand0Classify child must have been read. A bRecogOand0 of 2 does not count
        // as set.
        bool oand0;
    } const cases[] = {
        {R"(<COutPutResult><CFormatInfo strOutFormat="F"/></COutPutResult>)", false, false},
        {R"(<COutPutResult bRecogOand0="1"><CFormatInfo strOutFormat="F"/><COand0Classify strAllIndex="1,2"/></COutPutResult>)",
         false, true},
        {R"(<COutPutResult bRecogOand0="2"><COand0Classify strAllIndex="1,2"/></COutPutResult>)", false, false},
        {R"(<COutPutResult bFormatResult="1" bRecogOand0="1"><COand0Classify strAllIndex="1,2"/><CFormatInfo strOutFormat="F"><vecCReplaceChar><CReplaceChar oldChar="O" newChar="0"/></vecCReplaceChar></CFormatInfo></COutPutResult>)",
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        CMarkup xml;
        Load(xml, c.xml);
        COutPutResult field;
        // A new field for each case, so nothing carried over from an earlier case can hide a
        // skipped child.
        ASSERT_EQ(field.Read(xml), 1);
        EXPECT_EQ(field.formatInfo.strOutFormat, c.format ? L"F" : L"");
        EXPECT_EQ(field.oand0Classify.strAllIndex, c.oand0 ? L"1,2" : L"");
        EXPECT_EQ(field.formatInfo.vecCReplaceChar.size(), c.format ? 1u : 0u);
        // None of the cases sets the threshold, so the built value is expected each time.
        EXPECT_EQ(field.nRejectThresh, 30);
    }
    CMarkup xml;
    Load(xml, R"(<vecOutPutResult><COutPutResult nIndex="1" nRejectThresh="50" outPutFormat="9"/>
                 <COutPutResult nIndex="2"/></vecOutPutResult>)");
    std::vector<COutPutResult> fields;
    ASSERT_EQ(COutPutResult::ReadALLOutPutResult(xml, fields), 1);
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].nRejectThresh, 50);
    EXPECT_EQ(fields[1].nRejectThresh, 50); // conditional: carried over
    EXPECT_EQ(fields[1].cellRecogType, 0);  // integer rule: absent reads 0
}

// Template positions are ten-thousandths of the image, given to Convert as width and height. Which
// side is used depends on the record's type, so most checks use unequal sizes that give different
// results for the two.
TEST(TemplateRecords, ConversionToPixels)
{
    CAnchor anchor;
    anchor.nMinPos = 2000;
    anchor.nMaxPos = -1;
    anchor.anchorType = 5;
    CAnchor::Convert(anchor, 1000, 600);
    // Type 5 scales by the height: 2000 * 600 / 10000 = 120.
    EXPECT_EQ(anchor.nMinPos, 120);
    // The unset mark -1 has to be left alone. Scaled, it would truncate to 0 and look like a real
    // position.
    EXPECT_EQ(anchor.nMaxPos, -1);
    // Convert changes the record in place, so the template value has to be put back before the
    // next type is tried.
    anchor.nMinPos = 2000;
    anchor.anchorType = 6;
    CAnchor::Convert(anchor, 1000, 600);
    // Type 6 scales by the width: 2000 * 1000 / 10000 = 200.
    EXPECT_EQ(anchor.nMinPos, 200);
    anchor.nMinPos = 2000;
    anchor.anchorType = 0;
    CAnchor::Convert(anchor, 1000, 600);
    // Type 0 names no side to scale by, so the value stays in template units.
    EXPECT_EQ(anchor.nMinPos, 2000);

    CAnchorLocateInfo reference;
    reference.nDisToAnchor = 500;
    reference.Convert(1000, 600); // type 0: unchanged
    EXPECT_EQ(reference.nDisToAnchor, 500);
    reference.anchorType = 4;
    reference.Convert(1000, 600);
    // Type 4 goes by the height: 500 * 600 / 10000 = 30.
    EXPECT_EQ(reference.nDisToAnchor, 30);

    CLocateInfo line, unit;
    // Type 1 is set on one of two otherwise equal records, so the difference below comes from the
    // type alone.
    line.SetLocateType(1);
    line.nMinSpace = unit.nMinSpace = 100;
    line.Convert(1200, 800);
    unit.Convert(1200, 800);
    // The line type scales by the height, 100 * 800 / 10000 = 8; the other record scales by the
    // width, 100 * 1200 / 10000 = 12.
    EXPECT_EQ(line.nMinSpace, 8);
    EXPECT_EQ(unit.nMinSpace, 12);
    line.SetLocateType(2);
    // A type of 2 is not kept; it is stored as 0, which replaces the 1 set before.
    EXPECT_EQ(line.nLocateType, 0);

    CLine empty;
    // An empty width stops the conversion of all four sides. Bottom keeps its 200 and does not
    // become 20, although the height is not empty.
    empty.rect = {300, 100, 300, 200}; // left == right: stays as read
    empty.Convert(1000, 1000);
    EXPECT_EQ(empty.rect.left, 300);
    EXPECT_EQ(empty.rect.bottom, 200);
    CLine full;
    full.rect = {1000, 1000, 5000, 5000};
    full.Convert(2000, 1000);
    // Left is 1000 * 2000 / 10000 = 200 by the width, and bottom is 5000 * 1000 / 10000 = 500 by
    // the height.
    EXPECT_EQ(full.rect.left, 200);
    EXPECT_EQ(full.rect.bottom, 500);

    CInsertChar insert;
    insert.nMinSpace = 100;
    insert.nMaxSpce = -100;
    insert.Convert(1500, 10);
    // The width of 1500 is used: 100 * 1500 / 10000 = 15. The height of 10 would give 0.
    EXPECT_EQ(insert.nMinSpace, 15);
    EXPECT_EQ(insert.nMaxSpce, -15); // truncation toward zero

    // Absurd values saturate instead of overflowing.
    EXPECT_EQ(xmlvalue::Scale(INT_MAX, INT_MAX), INT_MAX);
    EXPECT_EQ(xmlvalue::Scale(INT_MIN, INT_MAX), INT_MIN);
}

// Covers the search itself first, then GetContent with given positions, and last GetContent with
// searches that supply those positions.
TEST(TemplateRecords, DerivedFieldSearches)
{
    const CStdStringW text = L"abc-efg-ijk"; // hyphens at 3 and 7
    CDeriveUnit unit;
    struct Case
    {
        // 0 looks for the flag text itself and 1 for a character class, where \D finds digits and
        // \C letters. The other value tried, 2, finds nothing.
        int findType;
        const wchar_t* flag;
        // True searches from the front, false from the end backwards. The answer is counted from
        // the front in both directions.
        bool start;
        // Characters to skip on the side where the search begins. Backwards with 5 in a text of
        // 11, the search starts at index 5 and meets the hyphen at 3. Skipping 11 leaves nothing
        // to search, and -1 is refused.
        int startIndex;
        // Which hit to take, counted from 1; 0 finds nothing. With too few hits a text search
        // gives -1, but a class search gives the last hit: the fifth digit of "AB12" is answered
        // with index 3.
        int num;
        // Added to the index of a hit. For the second hyphen from the end that is 3 + 1 = 4. A
        // failed search stays at -1 and is not shifted to 0.
        int plus;
        const wchar_t* in;
        int expected;
    } const cases[] = {
        {0, L"-", true, 0, 2, 0, text.c_str(), 7},   {0, L"-", true, 0, 3, 0, text.c_str(), -1},
        {0, L"-", true, 0, 0, 0, text.c_str(), -1},  {0, L"-", true, 11, 1, 0, text.c_str(), -1},
        {0, L"-", true, -1, 1, 0, text.c_str(), -1}, {0, L"-", false, 0, 1, 0, text.c_str(), 7},
        {0, L"-", false, 5, 1, 0, text.c_str(), 3},  {0, L"-", false, 11, 1, 0, text.c_str(), -1},
        {0, L"-", false, 0, 2, 1, text.c_str(), 4},  {0, L"x", true, 0, 1, 1, text.c_str(), -1},
        {1, L"\\D", true, 0, 2, 0, L"AB12", 3},      {1, L"\\D", true, 0, 5, 0, L"AB12", 3},
        {1, L"\\C", false, 0, 1, 0, L"AB12", 1},     {1, L"\\X", true, 0, 1, 0, L"AB12", -1},
        {2, L"-", true, 0, 1, 0, text.c_str(), -1},  {0, L"", true, 0, 1, 0, text.c_str(), -1},
    };
    for (const Case& c : cases) {
        CFlagFind search;
        search.nFindType = c.findType;
        search.strFlag = c.flag;
        search.bStart = c.start;
        search.nStartIndex = c.startIndex;
        search.nNum = c.num;
        search.nIndexPlus = c.plus;
        EXPECT_EQ(unit.FindIndex(CStdStringW(c.in), search), c.expected)
            << "type " << c.findType << " start " << c.start << " from " << c.startIndex << " num " << c.num;
    }

    unit.nStartCharIndex = 4;
    unit.nEndCharIndex = 6;
    // Both positions are included, so 4 to 6 gives three characters.
    EXPECT_EQ(unit.GetContent(text), 0);
    EXPECT_EQ(unit.strContent, L"efg");
    // The last valid index is 10. An end of 11 makes the call answer 1 and clears the earlier
    // "efg", so a caller cannot take the old content for a new result.
    unit.nEndCharIndex = 11;
    EXPECT_EQ(unit.GetContent(text), 1);
    EXPECT_TRUE(unit.strContent.empty());

    // Searches fill the positions once: start after the first hyphen, end before the second.
    CDeriveUnit found;
    // The value -1 marks a position as not yet known, which is what makes GetContent run the
    // searches.
    found.nStartCharIndex = found.nEndCharIndex = -1;
    CFlagFind from, to;
    from.strFlag = to.strFlag = L"-";
    from.bStart = to.bStart = true;
    from.nNum = to.nNum = 1;
    // Moves past the hyphen itself: 3 + 1 = 4 is the first character wanted.
    from.nIndexPlus = 1;
    // Overrides the 1 set for both searches above. The second hyphen is at 7, and the offset of -1
    // gives 6 as the last character wanted.
    to.nNum = 2;
    to.nIndexPlus = -1;
    // Position type 1 makes this search fill the end position; the other one, left at its default,
    // fills the start.
    to.nPosType = 1;
    found.vecFlagFind = {from, to};
    EXPECT_EQ(found.GetContent(text), 0);
    EXPECT_EQ(found.strContent, L"efg");
    EXPECT_EQ(found.GetContent(L"zz"), 1); // the found positions stay and do not fit a shorter text
}

// strRecogResult is built from vecResult and strRawResult from vecSavedResult, one character per
// entry taken from the first code of that entry.
TEST(TemplateRecords, RecognisedTextFromFirstCandidates)
{
    CRecogUnit unit;
    // With no results at all the call answers 1 and leaves both strings empty.
    EXPECT_EQ(unit.GetRecogString(), 1);
    EXPECT_TRUE(unit.strRecogResult.empty());
    EXPECT_TRUE(unit.strRawResult.empty());
    // The braces set all members to zero, so the first code written below is the only one that is
    // not 0.
    OCR_RESULT a{}, b{}, empty{};
    a.wCode[0] = L'A';
    b.wCode[0] = L'8';
    // 0xFFFF stands for no character here. In the text it becomes U+FFFD, the Unicode replacement
    // character, so the entry keeps its place and the result still has three characters.
    empty.wCode[0] = 0xFFFF;
    unit.recogInfo.vecResult = {a, b, empty};
    // A different length and content from vecResult, so a mix-up of the two lists would show in
    // either string.
    unit.recogInfo.vecSavedResult = {a, a};
    unit.GetRecogString();
    EXPECT_EQ(unit.strRecogResult, (std::wstring{L'A', L'8', static_cast<wchar_t>(0xFFFD)}));
    EXPECT_EQ(unit.strRawResult, L"AA");
}
