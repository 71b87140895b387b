// Template files: lists, card descriptions and countries with their return codes, template sets with sub-template
// expansion, copies, look-ups, and files that must not break the readers.
#include "templates/IDCardTemplate.h"
#include "TemplateTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

using templatetest::Wide;
using templatetest::WriteFile;

namespace {

// Writes the bytes as a file and returns its path in the wide form the readers take. The files
// land in the folder that Reader() uses as its directory, so a list can name them by their bare
// file name.
CStdStringW Path(const std::string& name, const std::string& bytes)
{
    return CStdStringW(Wide(WriteFile(name, bytes)));
}

// A template object with its directory set, which the list, card, region and template set readers
// need: without it the tests below get -2 even when the file itself exists.
CIDCardTemplate Reader()
{
    CIDCardTemplate reader;
    reader.SetCurrentPath(CStdStringW(Wide(templatetest::ScratchFolder())));
    return reader;
}

} // namespace

// Pins the return codes of the two list readers: 0 for success, -1 for a file that does not load,
// -2 for a reader without a directory. ReadTemplateList also gives -3 when the file loads but
// yields no path.
TEST(TemplateLists, TemplateListCodesAndPaths)
{
    // Five paths, of which two are taken. The one starting with .. and the absolute one are
    // dropped, and so is a/./5.xml, although it would stay inside the directory: a single dot
    // segment is enough to lose a path.
    CStdStringW list = Path("list.xml", R"(<IDCARD><vecProcessImage><CProcessImage processType="4"/></vecProcessImage>
        <TemplatePath>13.xml</TemplatePath><TemplatePath>sub/2.xml</TemplatePath>
        <TemplatePath>../outside/3.xml</TemplatePath><TemplatePath>/etc/4.xml</TemplatePath>
        <TemplatePath>a/./5.xml</TemplatePath></IDCARD>)");
    CIDCardTemplate reader = Reader();
    std::vector<CProcessImage> units;
    // Starts with one entry to show that the reader appends to the caller's vector: 1 kept plus 2
    // taken gives the 3 expected below.
    std::vector<CStdStringW> paths{L"kept"};
    ASSERT_EQ(reader.ReadTemplateList(list, units, paths), 0);
    // Paths that would leave the engine directory are not taken.
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(paths[0], L"kept");
    // The directory is put in front of the path as it stands, with no separator added, so it has
    // to end in one already.
    EXPECT_EQ(paths[1], CStdStringW(Wide(templatetest::ScratchFolder()) + L"13.xml"));
    EXPECT_EQ(paths[2], CStdStringW(Wide(templatetest::ScratchFolder()) + L"sub/2.xml"));
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0].m_pProcess, nullptr); // code 4 builds no unit

    // The second list reader applies the same path filter but returns the names as written in the
    // file, without the directory.
    std::vector<CStdStringW> names;
    EXPECT_EQ(reader.StoreMinorTemplatePath(list, names), 0);
    EXPECT_EQ(names, (std::vector<CStdStringW>{L"13.xml", L"sub/2.xml"}));

    paths.clear();
    CStdStringW before =
        Path("list-before.xml", R"(<IDCARD><TemplatePath>1.xml</TemplatePath><vecProcessImage/></IDCARD>)");
    EXPECT_EQ(reader.ReadTemplateList(before, units, paths), -3); // paths before vecProcessImage are not seen
    EXPECT_EQ(reader.ReadTemplateList(Path("list-root.xml", "<OTHER><TemplatePath>1.xml</TemplatePath></OTHER>"), units,
                                      paths),
              -3);
    // A foreign root element is no error here and gives 0, where ReadTemplateList answers -3 for
    // the same kind of file.
    EXPECT_EQ(reader.StoreMinorTemplatePath(Path("list-root.xml", "<OTHER/>"), names), 0);
    EXPECT_EQ(reader.ReadTemplateList(L"/no/such/list.xml", units, paths), -1);
    // A file that exists but is not well-formed gives the same -1 as a missing one, so callers
    // cannot tell the two apart by the code.
    EXPECT_EQ(reader.ReadTemplateList(Path("list-bad.xml", "<IDCARD><TemplatePath>"), units, paths), -1);
    // The same list was read with success above, so the -2 comes from the unset directory alone.
    CIDCardTemplate noDirectory;
    EXPECT_EQ(noDirectory.ReadTemplateList(list, units, paths), -2);
    EXPECT_EQ(noDirectory.StoreMinorTemplatePath(list, names), -2);
}

// Card and region files share the codes of the list reader: 0, -1 for a file that does not load,
// -2 without a directory, and -3 when no entry is found.
TEST(TemplateLists, CardsAndRegions)
{
    // The autoClass values probe a text comparison: exactly "1" switches it on, while "01" and "1
    // " with a trailing blank do not, though both would read as the number 1. The regionCode has
    // letters after its digits.
    CStdStringW cards = Path("cards.xml", R"(<IDCARD>
        <CardInfo chnName="A" engName="Card A" mainId="13" autoClass="1" regionCode="86xy" sizeType="3"/>
        <CardInfo mainId="2" autoClass="01"/><CardInfo autoClass="1 "/><CardInfo autoClass="2"/></IDCARD>)");
    CIDCardTemplate reader = Reader();
    std::vector<CCardDescripInfo> list;
    ASSERT_EQ(reader.ReadCardInfo(cards, list), 0);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].engName, L"Card A");
    EXPECT_EQ(list[0].mainId, 13);
    EXPECT_TRUE(list[0].autoClass);
    // Numbers are read up to the first character that does not fit, so "86xy" gives 86.
    EXPECT_EQ(list[0].regionCode, 86);
    EXPECT_EQ(list[0].sizeType, 3);
    EXPECT_FALSE(list[1].autoClass);
    EXPECT_FALSE(list[2].autoClass);
    EXPECT_FALSE(list[3].autoClass);
    // The reader does not clear the list: 4 cards and another 4 make 8. A caller that reloads a
    // file has to empty the vector first.
    EXPECT_EQ(reader.ReadCardInfo(cards, list), 0); // appended again
    EXPECT_EQ(list.size(), 8u);

    std::vector<CCardDescripInfo> none;
    EXPECT_EQ(reader.ReadCardInfo(Path("cards-empty.xml", "<IDCARD/>"), none), -3);
    EXPECT_EQ(reader.ReadCardInfo(L"/no/such.xml", none), -1);
    // The card file is given by its full path, yet the directory is still required.
    EXPECT_EQ(CIDCardTemplate().ReadCardInfo(cards, none), -2);

    std::vector<CCountryRegionInfo> regions;
    ASSERT_EQ(reader.ReadRegionInfo(Path("regions.xml", R"(<IDCARD><RegionInfo chnName="X" engName="China" code="86"/>
        <RegionInfo engName="Nowhere"/></IDCARD>)"),
                                    regions),
              0);
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_EQ(regions[0].engName, L"China");
    EXPECT_EQ(regions[0].code, 86);
    // The second region has no code attribute, and a missing number reads as 0.
    EXPECT_EQ(regions[1].code, 0);
    std::vector<CCountryRegionInfo> noRegions;
    // A RegionInfo under another root element is not picked up, so this counts as a file without
    // entries.
    EXPECT_EQ(reader.ReadRegionInfo(Path("regions-root.xml", "<OTHER><RegionInfo code=\"1\"/></OTHER>"), noRegions),
              -3);
}

namespace {

// Shared by the expansion and the copy tests, whose expected numbers all come from here. Template
// 13 has two regions with the same process order, two output fields with index 2 and a second
// sub-template that names region 2 twice. Templates 14 and 15 hold the same two lists in opposite
// order. Moving an element or changing an index changes the expected results.
const char* const kTemplateFile = R"(<IDCARD>
  <vecProcessImage><CProcessImage processType="0"/><CProcessImage processType="5"/></vecProcessImage>
  <CIDCardTemplate nMainDocumentID="13" chDocumentName="Main" engDocumentName="Main E" bVariableName="1" imageSizeType="2">
    <vecAutoProcess><vecProcessMode nMode="1"/><vecProcessMode nMode="1"><CAutoProcess processType="99"/></vecProcessMode></vecAutoProcess>
    <vecRegion>
      <CRegion nIndex="1" nRegionType="1" nProcessOrder="3"/>
      <CRegion nIndex="2" nRegionType="1" nProcessOrder="1"/>
      <CRegion nIndex="3" nRegionType="1" nProcessOrder="1"><vecLine><CLine><vecRecogUnit><CRecogUnit nIndex="7"/></vecRecogUnit></CLine></vecLine></CRegion>
    </vecRegion>
    <vecDeriveUnit><CDeriveUnit nIndex="50" nSrcRecogUnitIndex="1"/></vecDeriveUnit>
    <vecAnchor><CAnchor nIndex="0"/></vecAnchor>
    <vecOutPutResult><COutPutResult nIndex="1" cellName="Name"/><COutPutResult nIndex="2" cellName="Number"/><COutPutResult nIndex="2" cellName="Number2"/></vecOutPutResult>
    <vecMergeUnit><CMergeUnit nOperateType="1"/></vecMergeUnit>
    <vecSubTemplate>
      <CSubTemplate nSubID="1" engDocumentName="Ignored" bVariableName="0"/>
      <CSubTemplate nSubID="2" chDocumentName="Back" engDocumentName="" bVariableName="1">
        <vecRegion>
          <CRegion nIndex="2" nRegionType="5" nProcessOrder="9"/>
          <CRegion nIndex="2" nRegionType="6" nProcessOrder="0"/>
          <CRegion nIndex="4" nRegionType="7" nProcessOrder="2"/>
        </vecRegion>
        <vecAnchor><CAnchor nIndex="1"/></vecAnchor>
        <vecMergeUnit><CMergeUnit nOperateType="2"/></vecMergeUnit>
        <vecOutPutResult><COutPutResult nIndex="2" cellName="Back number"/><COutPutResult nIndex="8" cellName="Dropped"/></vecOutPutResult>
      </CSubTemplate>
    </vecSubTemplate>
  </CIDCardTemplate>
  <CIDCardTemplate nMainDocumentID="14">
    <vecOutPutResult><COutPutResult nIndex="1"/></vecOutPutResult>
    <vecMergeUnit><CMergeUnit/></vecMergeUnit>
  </CIDCardTemplate>
  <CIDCardTemplate nMainDocumentID="15">
    <vecMergeUnit><CMergeUnit/></vecMergeUnit>
    <vecOutPutResult><COutPutResult nIndex="1"/></vecOutPutResult>
  </CIDCardTemplate>
</IDCARD>)";

// Packs index and type of each region into one number, in vector order, so that one comparison
// checks both content and sorting: region 2 of type 5 becomes 25. This stays unambiguous while the
// types have one digit.
std::vector<int> RegionIndices(const CIDCardTemplate& t)
{
    std::vector<int> out;
    for (const CRegion& r : t.vecRegion)
        out.push_back(r.nIndex * 10 + r.nRegionType);
    return out;
}

} // namespace

// Each CIDCardTemplate element becomes one set, and each of its CSubTemplate elements becomes one
// complete template in that set: the main template's content with the changes of the sub-template
// laid over it.
TEST(TemplateFiles, SubTemplatesExpandIntoOneTemplateEach)
{
    CIDCardTemplate reader = Reader();
    std::vector<std::vector<CIDCardTemplate>> sets;
    // Three units beforehand tell replacing from appending: the file has two, so appending would
    // give 5.
    std::vector<CProcessImage> globals(3);
    ASSERT_EQ(reader.ReadIDCardTemplate(Path("13.xml", kTemplateFile), sets, globals), 0);
    EXPECT_EQ(globals.size(), 2u); // replaced by the file's, steps without unit included
    ASSERT_EQ(sets.size(), 3u);
    ASSERT_EQ(sets[0].size(), 2u);

    const CIDCardTemplate& front = sets[0][0];
    EXPECT_EQ(front.nMainDocumentID, 13);
    EXPECT_EQ(front.nSubID, 1);
    EXPECT_EQ(std::wstring(front.chDocumentName), L"Main"); // empty Chinese name: both names kept
    EXPECT_EQ(std::wstring(front.engDocumentName), L"Main E");
    // The main template says 1 and this sub-template 0; the value of the sub-template wins.
    EXPECT_FALSE(front.bVariableName);
    EXPECT_EQ(front.imageSizeType, 2);
    // The expanded template no longer holds the list it was expanded from.
    EXPECT_TRUE(front.vecSubTemplate.empty());
    ASSERT_EQ(front.vecAutoProcess.size(), 2u);
    EXPECT_TRUE(front.vecAutoProcess[0].vecAutoProcess.empty());
    // The step with process type 99 still takes its place in the list, so positions in the list
    // match those in the file.
    EXPECT_EQ(front.vecAutoProcess[1].vecAutoProcess.size(), 1u);
    // Regions sorted by process order; equal orders keep file order.
    EXPECT_EQ(RegionIndices(front), (std::vector<int>{21, 31, 11}));

    // The sub-template's regions are merged before sorting. Region 2 becomes type 5 with order 9,
    // then type 6 with order 0 and region 4 with order 2 are added to regions 1 and 3, which have
    // orders 3 and 1. Sorted by order 0, 1, 2, 3, 9 this gives 26, 31, 47, 11, 25.
    const CIDCardTemplate& back = sets[0][1];
    EXPECT_EQ(back.nSubID, 2);
    EXPECT_EQ(std::wstring(back.chDocumentName), L"Back");
    // The Chinese name decides for both names. It is not empty here, so the empty English name
    // replaces "Main E" as well.
    EXPECT_EQ(std::wstring(back.engDocumentName), L"");
    EXPECT_TRUE(back.bVariableName);
    // The first region 2 of the sub-template replaces region 2; the second one and region 4 are appended.
    EXPECT_EQ(RegionIndices(back), (std::vector<int>{26, 31, 47, 11, 25}));
    // Still the three fields of the main template: output fields of a sub-template overwrite those
    // with the same index and are not appended. Index 8 has no counterpart and is dropped, which
    // the look-up below confirms with -1.
    ASSERT_EQ(back.vecOutPutResult.size(), 3u);
    EXPECT_EQ(back.vecOutPutResult[1].cellName, L"Back number");
    EXPECT_EQ(back.vecOutPutResult[2].cellName, L"Back number"); // every field of that index
    EXPECT_EQ(back.GetOutputResultIndex(L"Dropped"), -1);
    // Unlike output fields, anchors and merge units add up: one from the main template and one
    // from the sub-template. The sub-template has no derive units, so the main template's single
    // one stays.
    EXPECT_EQ(back.vecAnchor.size(), 2u);
    EXPECT_EQ(back.vecMergeUnit.size(), 2u);
    EXPECT_EQ(back.vecDeriveUnit.size(), 1u);

    // Template 14 lists output fields before merge units and has both; 15 lists merge units first, which the
    // forward search no longer sees after its output fields. 14 has no bVariableName and keeps the value of the
    // last template expanded before it.
    ASSERT_EQ(sets[1].size(), 1u);
    EXPECT_EQ(sets[1][0].vecOutPutResult.size(), 1u);
    EXPECT_EQ(sets[1][0].vecMergeUnit.size(), 1u);
    // The last template expanded before 14 is the second variant of 13, whose bVariableName is 1.
    // Reordering the templates in the file can therefore change this value.
    EXPECT_TRUE(sets[1][0].bVariableName);
    EXPECT_TRUE(sets[2][0].vecMergeUnit.empty());
    EXPECT_EQ(sets[2][0].vecOutPutResult.size(), 1u);

    // The three results are positions in the vectors, not nIndex values. Recognition unit 7 sits
    // in region 3, which sorting has moved to position 1 of 21, 31, 11. The return value is 1 when
    // the unit is found and 0 when not.
    int region = -1, line = -1, unit = -1;
    EXPECT_EQ(front.GetLayerIndex(7, region, line, unit), 1);
    EXPECT_EQ(region, 1);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(unit, 0);
    EXPECT_EQ(front.GetLayerIndex(8, region, line, unit), 0);
    // Again a position: the field named Number has nIndex 2 but stands second in the vector.
    EXPECT_EQ(front.GetOutputResultIndex(L"Number"), 1);
}

// Inside a sub-template the order is the reverse of the main template's: merge units have to come
// before output fields. Here they come after, so the merge unit is read, the field named B is
// passed over, and the main template's A remains.
TEST(TemplateFiles, SubTemplateOutputFieldsBeforeMergeUnitsAreNotSeen)
{
    CIDCardTemplate reader = Reader();
    std::vector<std::vector<CIDCardTemplate>> sets;
    std::vector<CProcessImage> globals;
    ASSERT_EQ(reader.ReadIDCardTemplate(Path("sub-order.xml", R"(<IDCARD><CIDCardTemplate nMainDocumentID="5">
        <vecOutPutResult><COutPutResult nIndex="1" cellName="A"/></vecOutPutResult>
        <vecSubTemplate><CSubTemplate nSubID="3">
          <vecOutPutResult><COutPutResult nIndex="1" cellName="B"/></vecOutPutResult>
          <vecMergeUnit><CMergeUnit/></vecMergeUnit>
        </CSubTemplate></vecSubTemplate></CIDCardTemplate></IDCARD>)"),
                                        sets, globals),
              0);
    ASSERT_EQ(sets.size(), 1u);
    ASSERT_EQ(sets[0].size(), 1u);
    EXPECT_EQ(sets[0][0].nSubID, 3);
    EXPECT_EQ(sets[0][0].vecMergeUnit.size(), 1u);
    EXPECT_EQ(sets[0][0].vecOutPutResult[0].cellName, L"A");
}

// A copy owns its vectors, so changing it leaves the source alone, but it does not take over the
// directory. A copied template needs SetCurrentPath again before it can read lists or template
// sets.
TEST(TemplateFiles, CopiesAreDeepAndLeaveOutTheDirectory)
{
    CIDCardTemplate reader = Reader();
    std::vector<std::vector<CIDCardTemplate>> sets;
    std::vector<CProcessImage> globals;
    ASSERT_EQ(reader.ReadIDCardTemplate(Path("13.xml", kTemplateFile), sets, globals), 0);
    CIDCardTemplate copy(sets[0][1]);
    copy.m_strCurrentPath = L"dir/";
    copy.vecRegion[0].vecLine.emplace_back();
    copy.vecOutPutResult[0].cellName = L"changed";
    EXPECT_NE(sets[0][1].vecOutPutResult[0].cellName, L"changed");
    // The first region of the source has no lines, so after the insertion the sizes are 0 and 1.
    EXPECT_NE(sets[0][1].vecRegion[0].vecLine.size(), copy.vecRegion[0].vecLine.size());
    CIDCardTemplate second(copy);
    EXPECT_TRUE(second.m_strCurrentPath.empty());
    // Assigning an object to itself must leave it as it was, including the directory that copy
    // construction leaves out.
    copy = copy;
    EXPECT_EQ(copy.m_strCurrentPath, L"dir/");
    EXPECT_EQ(copy.vecOutPutResult[0].cellName, L"changed");
}

TEST(TemplateFiles, SingleTemplatesAndTemplateSetsFromAList)
{
    // Both template files are written before the list is read, because the list gives just their
    // names and the reader opens them from its directory.
    Path(
        "7.xml",
        R"(<IDCARD><CIDCardTemplate nMainDocumentID="7"><vecSubTemplate><CSubTemplate nSubID="2"/><CSubTemplate nSubID="4"/></vecSubTemplate></CIDCardTemplate></IDCARD>)");
    Path("8.xml", R"(<IDCARD><CIDCardTemplate nMainDocumentID="8"/></IDCARD>)");
    CStdStringW list =
        Path("list78.xml", "<IDCARD><TemplatePath>7.xml</TemplatePath><TemplatePath>8.xml</TemplatePath></IDCARD>");
    CIDCardTemplate reader = Reader();
    std::vector<std::vector<CIDCardTemplate>> sets;
    std::vector<CProcessImage> globals;
    ASSERT_EQ(reader.ReadIDCardTemplates(list, sets, globals, 0), 0);
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].size(), 2u);
    EXPECT_EQ(sets[0][1].nSubID, 4);
    // A template without sub-templates still yields a set of one, and its nSubID is 1.
    EXPECT_EQ(sets[1][0].nSubID, 1);

    // LoadSingleTemplate takes a full path and works without a directory. It reports every failure
    // tested here as 1: no template in the file, a foreign root element and a missing file.
    CIDCardTemplate single;
    EXPECT_EQ(single.LoadSingleTemplate(Path("8.xml", R"(<IDCARD><CIDCardTemplate nMainDocumentID="8"/></IDCARD>)")),
              0);
    EXPECT_EQ(single.nMainDocumentID, 8);
    EXPECT_EQ(single.LoadSingleTemplate(Path("none.xml", "<IDCARD/>")), 1);
    EXPECT_EQ(single.LoadSingleTemplate(Path("root.xml", "<X><CIDCardTemplate/></X>")), 1);
    EXPECT_EQ(single.LoadSingleTemplate(L"/no/such.xml"), 1);

    CIDCardTemplate failing = Reader();
    // The first file of the list exists and the second does not, so the reader fails after one set
    // has been added. A template file that fails gives 1, while a list that does not load gives
    // -1.
    CStdStringW bad = Path("list-missing.xml",
                           "<IDCARD><TemplatePath>8.xml</TemplatePath><TemplatePath>404.xml</TemplatePath></IDCARD>");
    sets.clear();
    EXPECT_EQ(failing.ReadIDCardTemplates(bad, sets, globals, 0), 1);
    EXPECT_EQ(sets.size(), 1u); // the sets read before the failure stay
    EXPECT_EQ(CIDCardTemplate().ReadIDCardTemplates(bad, sets, globals, 0), -2);
    EXPECT_EQ(failing.ReadIDCardTemplates(L"/no/such.xml", sets, globals, 0), -1);

    // The directory, the number and the extension are simply joined, so the directory must end in
    // a separator; a negative number keeps its sign.
    EXPECT_EQ(CIDCardTemplate::TemplateFileForMainId(L"/engine/", 1020), L"/engine/1020.xml");
    EXPECT_EQ(CIDCardTemplate::TemplateFileForMainId(L"/engine/", -3), L"/engine/-3.xml");
}

// A foreign root element is not an error for ReadIDCardTemplate: it returns 0 and adds no set, so
// callers have to look at the sets as well as the code. Unreadable numbers do not fail the file
// either.
TEST(TemplateFiles, BadFilesNeverBreakTheReader)
{
    struct Case
    {
        const char* name;
        const char* bytes;
        int result;
        size_t sets;
    } const cases[] = {
        {"bad-missing-root.xml", "<OTHER><CIDCardTemplate nMainDocumentID=\"1\"/></OTHER>", 0, 0},
        {"bad-unclosed.xml", "<IDCARD><CIDCardTemplate nMainDocumentID=\"1\">", -1, 0},
        {"bad-encoding.xml", "<?xml version=\"1.0\" encoding=\"NOPE-1\"?><IDCARD/>", -1, 0},
        {"bad-numbers.xml",
         R"(<IDCARD><CIDCardTemplate nMainDocumentID="x13" imageSizeType="99999999999999"><vecRegion><CRegion nIndex="" nProcessOrder="-99999999999"><vecImageLightType><LIGHTTYPE>77</LIGHTTYPE><LIGHTTYPE>abc</LIGHTTYPE></vecImageLightType></CRegion></vecRegion><vecSubTemplate><CSubTemplate nSubID="-1"/></vecSubTemplate></CIDCardTemplate></IDCARD>)",
         0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CIDCardTemplate reader = Reader();
        std::vector<std::vector<CIDCardTemplate>> sets;
        std::vector<CProcessImage> globals;
        EXPECT_EQ(reader.ReadIDCardTemplate(Path(c.name, c.bytes), sets, globals), c.result);
        EXPECT_EQ(sets.size(), c.sets);
    }
    // Reads the last case once more to look at its values; the index 3 below depends on the order
    // of the table.
    CIDCardTemplate reader = Reader();
    std::vector<std::vector<CIDCardTemplate>> sets;
    std::vector<CProcessImage> globals;
    ASSERT_EQ(reader.ReadIDCardTemplate(Path("bad-numbers.xml", cases[3].bytes), sets, globals), 0);
    const CIDCardTemplate& t = sets[0][0];
    // Text without leading digits reads as 0, and numbers beyond 32 bits stop at the nearest limit
    // instead of wrapping round. A negative nSubID is kept as it is.
    EXPECT_EQ(t.nMainDocumentID, 0);
    EXPECT_EQ(t.imageSizeType, INT32_MAX);
    EXPECT_EQ(t.nSubID, -1);
    EXPECT_EQ(t.vecRegion[0].nProcessOrder, INT32_MIN);
    // The number 77 is stored as it stands, and text that is no number becomes 0 but still takes
    // up an entry.
    EXPECT_EQ(t.vecRegion[0].vecImageLightType, (LightTypeList{static_cast<LIGHTTYPE>(77), static_cast<LIGHTTYPE>(0)}));

    // A name longer than the fixed arrays is cut to 254 characters and stays terminated.
    std::string longName(400, 'n');
    ASSERT_EQ(reader.ReadIDCardTemplate(
                  Path("long-name.xml", "<IDCARD><CIDCardTemplate chDocumentName=\"" + longName + "\"/></IDCARD>"),
                  sets, globals),
              0);
    // The reader appends to the sets, which already hold the one from the read above, so the new
    // template is the last.
    EXPECT_EQ(std::wstring(sets.back()[0].chDocumentName).size(), 254u);
}

TEST(TemplateFiles, TruncatedAndCorruptedFilesFailCleanly)
{
    std::ifstream in(std::string(IDCARD_SOURCE_DIR) + "/data/engine/IDCMRZ2.xml", std::ios::binary);
    std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A stream that failed to open gives an empty string without any error. The search for the
    // closing tag would then return npos, and the loop below would in effect not end.
    ASSERT_GT(original.size(), 1000u);
    std::vector<CProcessImage> globals;
    // Cut anywhere before the end of the root: not well-formed.
    size_t rootEnd = original.rfind("</IDCARD>");
    // The first cut is the empty file, followed by 499, 998 and so on. The limit is where the
    // closing tag starts, so no cut contains any part of it.
    for (size_t cut = 0; cut < rootEnd; cut += 499) {
        CIDCardTemplate reader = Reader();
        std::vector<std::vector<CIDCardTemplate>> sets;
        EXPECT_EQ(reader.ReadIDCardTemplate(Path("cut.xml", original.substr(0, cut)), sets, globals), -1) << cut;
        EXPECT_TRUE(sets.empty());
    }
    // Digits turned into letters and signs still parse; numbers read leniently and nothing breaks.
    struct Corruption
    {
        char from;
        const char* to;
    } const corruptions[] = {{'1', "x"}, {'0', "-"}, {'4', "99999999999"}, {'5', "-2147483649"}};
    // The replacement is made at each occurrence in the text, also inside longer numbers: with the
    // third pair 14 becomes 199999999999, far beyond 32 bits. The last pair turns a lone 5 into
    // the value just below INT32_MIN.
    for (const Corruption& c : corruptions) {
        std::string text;
        for (char ch : original)
            text += ch == c.from ? std::string(c.to) : std::string(1, ch);
        CIDCardTemplate reader = Reader();
        std::vector<std::vector<CIDCardTemplate>> sets;
        EXPECT_EQ(reader.ReadIDCardTemplate(Path("corrupt.xml", text), sets, globals), 0) << c.from;
        EXPECT_EQ(sets.size(), 3u) << c.from;
        // Regions may now hold extreme coordinates, and Convert has to compute with them. No
        // result is compared; the step passes if it runs through.
        for (auto& set : sets)
            for (CIDCardTemplate& t : set)
                for (CRegion& region : t.vecRegion)
                    region.Convert(4000, 3000); // saturating arithmetic, no overflow
    }
}

namespace {

// A template of one line with units units; the first unit names engines engines and every later one keeps them
// (a CRecogInfo without vecQuelby), and subs sub-templates each add one region.
std::string CarryingTemplate(int units, int engines, int subs)
{
    std::string xml = "<IDCARD><CIDCardTemplate nMainDocumentID=\"77\"><vecRegion><CRegion nIndex=\"1\"><vecLine>"
                      "<CLine nIndex=\"1\"><vecRecogUnit>";
    // The text grows with the sum of units, engines and sub-templates, the expanded result with
    // their product: 300 of each are 900 elements in the file but 300 * 300 * 300 engines in
    // memory.
    for (int u = 0; u < units; ++u) {
        xml += "<CRecogUnit nIndex=\"" + std::to_string(u) + "\" bRecog=\"1\"><CRecogInfo>";
        if (u == 0) {
            xml += "<vecQuelby>";
            for (int e = 0; e < engines; ++e)
                xml += "<CQuelbyInfo nQuelbySubType=\"" + std::to_string(e) + "\"/>";
            xml += "</vecQuelby>";
        }
        xml += "</CRecogInfo></CRecogUnit>";
    }
    xml += "</vecRecogUnit></CLine></vecLine></CRegion></vecRegion><vecSubTemplate>";
    // Region numbers start at 2, so none matches region 1 of the main template. Each sub-template
    // therefore appends its region instead of replacing the one that holds the long line, and
    // every variant keeps all units.
    for (int s = 0; s < subs; ++s)
        xml += "<CSubTemplate nSubID=\"" + std::to_string(s + 1) + "\"><vecRegion><CRegion nIndex=\"" +
               std::to_string(s + 2) + "\"/></vecRegion></CSubTemplate>";
    xml += "</vecSubTemplate></CIDCardTemplate></IDCARD>";
    return xml;
}

} // namespace

// Engines carried from unit to unit and sub-templates that copy the whole template multiply: a short file can ask
// for billions of records, or for gigabytes in a million large ones (the limit counts bytes). Such a file is refused
// like one that does not load, and quickly; a template of a real size still carries its engines into every unit of
// every variant.
TEST(TemplateFiles, TemplatesPastTheRecordLimitAreRefused)
{
    struct Case
    {
        // Zero sub-templates count as one variant. The first case expands to 40 * 4 * 6 = 960
        // engines. The last has no engines but 200 * 1200 = 240,000 units, and at 940 MB that is
        // about 3.9 KB a unit, which a limit on the number of records would miss.
        int units, engines, subs;
        int result;
    } const cases[] = {
        {40, 4, 6, 0},       // a real size
        {300, 300, 300, -1}, // 40 KB of units, engines and variants: 27 million engines once expanded
        {3000, 3000, 0, -1}, // the carried engines alone pass the limit while the line is read
        {200, 200, 0, 0},    // 40 thousand carried engines are well within it
        {200, 0, 1200, -1},  // 1200 variants of 200 units: few records, but 940 MB of units once expanded
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.units << " units, " << c.engines << " engines, " << c.subs << " subs");
        const CStdStringW path = Path("carry.xml", CarryingTemplate(c.units, c.engines, c.subs));
        CIDCardTemplate reader = Reader();
        // The empty set in front shows that a refused file leaves the vector as it was, and that a
        // successful read adds its set at position 1.
        std::vector<std::vector<CIDCardTemplate>> sets(1); // a set read before stays
        std::vector<CProcessImage> globals;
        ASSERT_EQ(reader.ReadIDCardTemplate(path, sets, globals), c.result);
        CIDCardTemplate single;
        // The single reader applies the same limit but reports the refusal with its own failure
        // code, 1.
        EXPECT_EQ(single.LoadSingleTemplate(path), c.result == 0 ? 0 : 1);
        if (c.result != 0) {
            EXPECT_EQ(sets.size(), 1u);
            continue;
        }
        ASSERT_EQ(sets.size(), 2u);
        ASSERT_EQ(sets[1].size(), static_cast<size_t>(std::max(c.subs, 1)));
        for (const CIDCardTemplate& t : sets[1]) {
            // No region here has an nProcessOrder, so sorting leaves them in place and the main
            // template's region stays at position 0, ahead of the one added by the sub-template.
            const std::vector<CRecogUnit>& units = t.vecRegion[0].vecLine[0].vecRecogUnit;
            ASSERT_EQ(units.size(), static_cast<size_t>(c.units));
            // The last unit is the furthest from the one that names the engines, so a full count
            // there means they were handed on along the whole line.
            EXPECT_EQ(units.back().recogInfo.vecQuelby.size(), static_cast<size_t>(c.engines));
            EXPECT_EQ(t.vecRegion.size(), c.subs > 0 ? 2u : 1u);
        }
    }
}
