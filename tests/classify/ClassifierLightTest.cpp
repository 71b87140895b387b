// Light classifier: CID copies, classifier file reading (good, broken, missing), the size filter's decisions, the
// text filter's class choice and candidate order, and the template choice of the classification routes.
#include "classify/ClassifierLight.h"
#include "base/CommanfuncIDCard.h"
#include "controller/Process.h"

#include "TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace libIDCardQuelby;

namespace {

// Widens each byte to one character, so the text must be ASCII. A UTF-8 sequence of several bytes
// would come out as several wrong characters.
std::wstring Wide(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

// Folder of the classifier fixtures the tests write, with a trailing slash.
std::string FixtureDir()
{
    // The slash at the end matters: WriteFixture appends the file name straight to this text, and
    // Init gets the folder and the name as two separate arguments.
    const std::string dir = testdata::ScratchDir() + "/classify/";
    // An existing folder is no error here, so the helper can be called again for each file and
    // each path.
    std::filesystem::create_directories(dir);
    return dir;
}

// Writes a fixture file and answers its name.
std::wstring WriteFixture(const std::string& name, const std::string& xml)
{
    // The stream is a temporary that is destroyed at the end of this statement, so the file is
    // flushed and closed before an Init call can open it. Binary mode keeps the bytes as given,
    // and an empty text leaves an empty file.
    std::ofstream(FixtureDir() + name, std::ios::binary) << xml;
    return Wide(name);
}

// Writes the text and loads it at once, answering Init's own code, so a test can check failures as
// well as success. The engine type is 1 throughout; ShippedFilesLoad alone tries others.
int InitFrom(CClassifierLight& classifier, const std::string& name, const std::string& xml)
{
    const std::wstring file = WriteFixture(name, xml);
    return classifier.Init(Wide(FixtureDir()).c_str(), file.c_str(), 1);
}

// Main ids in list order, so a comparison with an expected list checks the order of the templates
// as well as which ones are there. This form takes the lists a classifier owns, the other one the
// candidate lists the filters shorten.
std::vector<int> MainIds(const std::vector<std::unique_ptr<CIDClassTemplate>>& templates)
{
    std::vector<int> ids;
    for (const auto& t : templates)
        ids.push_back(t->nMainID);
    return ids;
}

std::vector<int> MainIds(const std::vector<CIDClassTemplate*>& templates)
{
    std::vector<int> ids;
    for (const auto* t : templates)
        ids.push_back(t->nMainID);
    return ids;
}

// Requests as a caller would make them, one CID for each main id with the single sub id 0. The
// fixture templates have other sub ids and are still found, so the answer's sub id comes from the
// template and not from the request.
std::vector<CID> Requests(const std::vector<int>& mainIds)
{
    std::vector<CID> ids;
    for (int id : mainIds) {
        const int sub = 0;
        // The address of a local is enough because CID copies the array, which
        // ConstructionCopiesTheSubIds checks.
        ids.emplace_back(id, &sub, 1);
    }
    return ids;
}

// One white-light image whose processed copy is width x height pixels, the source recording the resolution.
std::vector<CRawImagePlus> Image(int width, int height, int dpiX, int dpiY)
{
    std::vector<CRawImagePlus> images(1);
    images[0].lightType = static_cast<LIGHTTYPE>(1);
    // With a width or height of 0 neither picture is initialised, which gives the tests an image
    // without pixels. The resolution below is still recorded on it.
    if (width > 0 && height > 0) {
        images[0].srcImage.Init(width, height, 8, 300);
        images[0].dstImage.Init(width, height, 8, 300);
    }
    // Set after Init, so that the values of the test and not the 300 passed above are what the
    // source records. The processed copy is left alone: the size filter cases work out only if the
    // pixels are measured with the source's resolution.
    images[0].srcImage.m_nResolutionX = dpiX;
    images[0].srcImage.m_nResolutionY = dpiY;
    return images;
}

// Images of an ID-1 card (85.60 x 53.98 mm) and a passport page (125 x 88 mm) at 100 dpi.
std::vector<CRawImagePlus> CardImage()
{
    // 85.60 mm / 25.4 x 100 dpi = 337 pixels and 53.98 mm / 25.4 x 100 = 212.5, cut to 212. In the
    // thousandths of an inch the size nodes use this is 3370 x 2120, next to the card node's 3370
    // x 2125.
    return Image(337, 212, 100, 100);
}
std::vector<CRawImagePlus> PassportImage()
{
    // 125 mm / 25.4 x 100 dpi = 492 pixels and 88 mm gives 346, that is 4920 x 3460 thousandths of
    // an inch against the passport node's 4921 x 3465.
    return Image(492, 346, 100, 100);
}

// One recognised character with a single candidate. The other nine codes are 0xFFFF, which fits no
// pattern, and the distances all stay at 60000, so the scores expected in these tests come from
// the code and its rank alone.
OCR_RESULT Char(uint16_t code)
{
    OCR_RESULT r{};
    for (int i = 0; i < 10; ++i) {
        r.wCode[i] = 0xFFFF;
        r.wDistance[i] = 60000;
    }
    r.wCode[0] = code;
    return r;
}

// Recognised lines whose best candidates spell the texts, with the pointer and count lists the filters take.
struct Lines
{
    // Takes the pointers in a second pass, once all the characters are in store. They stay good as
    // long as this object lives and store is not changed; a copy of the object would carry
    // pointers into the original's characters.
    explicit Lines(std::initializer_list<std::wstring> texts)
    {
        for (const auto& text : texts) {
            std::vector<OCR_RESULT> line;
            for (wchar_t c : text)
                line.push_back(Char(static_cast<uint16_t>(c)));
            // Each code was cut to 16 bits on the way in, so the texts must stay within the basic
            // plane, as all the titles below do.
            store.push_back(std::move(line));
        }
        for (auto& line : store) {
            ptrs.push_back(line.data());
            counts.push_back(static_cast<int>(line.size()));
        }
    }
    std::vector<std::vector<OCR_RESULT>> store;
    // Parallel to counts: entry i points at the first character of line i and counts[i] says how
    // many follow from there. An empty text gives a count of 0.
    std::vector<OCR_RESULT*> ptrs;
    std::vector<int> counts;
};

// A template with one text feature of a filter index: its class type and groups of patterns.
std::unique_ptr<CIDClassTemplate> TextTemplate(int mainId, bool isBase, int filterIndex, int classType,
                                               std::vector<std::vector<std::wstring>> groups)
{
    // Builds what the reader makes of a Template element with one FilterInfo of type 3, without
    // going through a file. The size type is left alone, since the tests hand these templates to
    // the text filter directly.
    auto tpl = std::make_unique<CIDClassTemplate>();
    tpl->nMainID = mainId;
    tpl->nSubID = 1;
    tpl->bIsBase = isBase;
    tpl->bEnable = true;
    auto feature = std::make_unique<CTextInfoFeature>();
    // Ties the feature to a filter: a text filter takes notice of a template only if one of its
    // features has the filter's own index. The tests use index 9 for a feature that the filter
    // under test must ignore.
    feature->nIndex = filterIndex;
    feature->nType = 3;
    feature->nClassType = classType;
    // Outer list: alternatives, of which the best one counts. Inner list: the patterns for the
    // successive lines of one alternative.
    feature->vecTextGroups = std::move(groups);
    tpl->AddClassFeature(std::move(feature));
    return tpl;
}

// Covers each element the reader knows, and some values it must not take at face value:
// IsBase="true" and Enable="yes" are not "1" and read as false, and template 40 has no SubID.
// FilterInfo 5 belongs to no filter of the list and is kept all the same. In the raw string the
// backslashes of the patterns reach the reader as written.
const char* const kGoodFile = R"(<?xml version="1.0" encoding="UTF-8"?>
<Classifier>
  <FilterList>
    <Filter Index="1" Type="1" ValidThresh="500">
      <SizeInfoList>
        <SizeInfo Type="2" Width="3370" Height="2125"/>
        <SizeInfo Type="3" Width="4921" Height="3465"/>
      </SizeInfoList>
    </Filter>
    <Filter Index="2" Type="3" ValidThresh="7">
      <RecogInfo MainID="18006" SubID="1">
        <ValidFieldIndex>0</ValidFieldIndex>
        <ValidFieldIndex>3</ValidFieldIndex>
      </RecogInfo>
      <ClassInfoList>
        <ClassInfo Type="31"><TextLine>8[123]\D{15}[\DX]</TextLine></ClassInfo>
        <ClassInfo Type="2"><TextLine>[123456]\D{16}[\DX]</TextLine><TextLine>\S{2}</TextLine></ClassInfo>
      </ClassInfoList>
    </Filter>
  </FilterList>
  <TemplateList>
    <Template MainID="2" SubID="1" Name="居民身份证" IsBase="1" Enable="1" SizeType="2">
      <FilterInfoList>
        <FilterInfo Index="2" Type="3">
          <ClassInfo Type="2">
            <TextInfo><TextLine>[123456]\D{16}[\DX]</TextLine></TextInfo>
            <TextInfo><TextLine>A</TextLine><TextLine>B</TextLine></TextInfo>
          </ClassInfo>
        </FilterInfo>
        <FilterInfo Index="5" Type="2"><SvmInfo Type="9"/></FilterInfo>
      </FilterInfoList>
    </Template>
    <Template MainID="31" SubID="2" Name="Permit" Enable="1" SizeType="2"/>
    <Template MainID="13" SubID="1" Name="Passport" IsBase="true" Enable="0" SizeType="3"/>
    <Template MainID="40" Name="Card" Enable="yes" SizeType="4"/>
  </TemplateList>
</Classifier>
)";

// Size and no text filter, so that every route runs without recognition.
const char* const kRoutesFile = R"(<Classifier>
  <FilterList>
    <Filter Index="1" Type="1" ValidThresh="500">
      <SizeInfoList>
        <SizeInfo Type="2" Width="3370" Height="2125"/>
        <SizeInfo Type="3" Width="4921" Height="3465"/>
      </SizeInfoList>
    </Filter>
  </FilterList>
  <TemplateList>
    <Template MainID="2" SubID="1" Enable="1" SizeType="2"/>
    <Template MainID="31" SubID="1" Enable="1" SizeType="2"/>
    <Template MainID="13" SubID="1" Enable="1" SizeType="3"/>
    <Template MainID="13" SubID="2" Enable="1" SizeType="3"/>
    <Template MainID="50" SubID="3" Enable="0" SizeType="2"/>
    <Template MainID="60" SubID="1" Enable="0" SizeType="2"/>
    <Template MainID="60" SubID="2" Enable="0" SizeType="2"/>
    <Template MainID="70" SubID="1" Enable="1" SizeType="4"/>
    <Template MainID="71" SubID="1" Enable="0" SizeType="4"/>
  </TemplateList>
</Classifier>
)";

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// CID

TEST(ClassifierLightID, ConstructionCopiesTheSubIds)
{
    // Count is given apart from the sub ids so that it can disagree with them, and nullArray
    // passes no array at all whatever the count says.
    struct Case
    {
        std::vector<int> subs;
        int count;
        bool nullArray;
        int expectedCount;
    };
    // A count below the array's length takes the first ids, so {4, 5, 6} with 2 gives 4 and 5. A
    // count of 0 or below gives no ids, and a null array with a count of 2 must end with 0 ids and
    // not be read.
    const Case cases[] = {
        {{4, 5, 6}, 3, false, 3}, {{4, 5, 6}, 2, false, 2}, {{4}, 0, false, 0}, {{4}, -3, false, 0}, {{}, 2, true, 0},
    };
    for (const Case& c : cases) {
        // Works on a copy, as the array handed to the CID is overwritten with 99 below and the
        // table must keep the values to compare with.
        std::vector<int> subs = c.subs;
        CID id(7, c.nullArray ? nullptr : subs.data(), c.count);
        EXPECT_EQ(id.GetMainID(), 7);
        ASSERT_EQ(id.GetCount(), c.expectedCount);
        // Without ids there is no array: the pointer is null exactly when the count is 0.
        EXPECT_EQ(id.GetSubIDs() == nullptr, c.expectedCount == 0);
        for (int i = 0; i < c.expectedCount; ++i)
            EXPECT_EQ(id.GetSubID(i), c.subs[static_cast<size_t>(i)]);
        // The CID holds its own array: the caller's array may change.
        for (int& s : subs)
            s = 99;
        for (int i = 0; i < c.expectedCount; ++i)
            EXPECT_EQ(id.GetSubID(i), c.subs[static_cast<size_t>(i)]);
        // The index equal to the count is the first one out of range. It gives -1 unless the
        // caller names another default, as the next call does with 42 for a negative index.
        EXPECT_EQ(id.GetSubID(c.expectedCount), -1);
        EXPECT_EQ(id.GetSubID(-1, 42), 42);
    }
    CID none;
    EXPECT_EQ(none.GetMainID(), 0);
    EXPECT_EQ(none.GetCount(), 0);
    EXPECT_EQ(none.GetSubIDs(), nullptr);
}

// A CID owns its array, so copying, assigning and moving must leave two objects that never share
// one. The checks write through one object and read through the other.
TEST(ClassifierLightID, CopiesAreDeep)
{
    const int subs[] = {1, 2};
    CID original(13, subs, 2);

    CID copy(original);
    ASSERT_TRUE(copy.SetSubID(0, 8));
    EXPECT_EQ(original.GetSubID(0), 1);
    EXPECT_NE(copy.GetSubIDs(), original.GetSubIDs());

    // Starts with one id so that the assignment has to replace the array: writing the two ids of
    // the original into the old one would run past its end.
    CID assigned(5, subs, 1);
    assigned = original;
    EXPECT_EQ(assigned.GetMainID(), 13);
    EXPECT_EQ(assigned.GetCount(), 2);
    // Index 1 exists only after the assignment, so this success also shows that the array has
    // grown.
    ASSERT_TRUE(assigned.SetSubID(1, 9));
    EXPECT_EQ(original.GetSubID(1), 2);

    // Assigning a CID without sub ids releases the array and keeps the main id.
    CID empty(7, subs, 0);
    assigned = empty;
    EXPECT_EQ(assigned.GetMainID(), 7);
    EXPECT_EQ(assigned.GetCount(), 0);
    EXPECT_EQ(assigned.GetSubIDs(), nullptr);
    CID emptyCopy(empty);
    EXPECT_EQ(emptyCopy.GetMainID(), 7);
    EXPECT_EQ(emptyCopy.GetCount(), 0);

    // Self-assignment through a reference. If the old array were released before the ids are read,
    // nothing would be left to copy, hence the check of both the count and the last id.
    CID& self = original;
    original = self;
    EXPECT_EQ(original.GetCount(), 2);
    EXPECT_EQ(original.GetSubID(1), 2);

    // A vector of requests that grows keeps every entry's ids.
    std::vector<CID> list;
    // Twenty appends make the vector reallocate several times, and at each step the entries are
    // moved or copied into new storage while the old ones are destroyed.
    for (int i = 0; i < 20; ++i)
        list.emplace_back(i, subs, 2);
    std::vector<CID> listCopy = list;
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(listCopy[static_cast<size_t>(i)].GetMainID(), i);
        EXPECT_EQ(listCopy[static_cast<size_t>(i)].GetSubID(1), 2);
    }

    // The ids pass to the new object: the 8 set on the copy near the start is found here, and the
    // source is left as an empty CID that refuses writes.
    CID moved(std::move(copy));
    EXPECT_EQ(moved.GetSubID(0), 8);
    EXPECT_EQ(copy.GetCount(), 0); // NOLINT(bugprone-use-after-move): the moved-from state is defined
    EXPECT_EQ(copy.GetSubID(0), -1);
    EXPECT_FALSE(copy.SetSubID(0, 1));
}

// ---------------------------------------------------------------------------------------------------------------
// Reading the classifier file

TEST(ClassifierLightFile, ReadsFiltersAndTemplates)
{
    CClassifierLight classifier;
    // The good file is checked field by field from here on. The assertion stops the test if
    // loading fails, as the code below indexes into the lists.
    ASSERT_EQ(InitFrom(classifier, "good.xml", kGoodFile), 0);

    ASSERT_EQ(classifier.m_vecFilters.size(), 2u);
    // The Type attribute decides the class of the filter: 1 makes a size filter, 3 a text filter.
    // A failed cast would mean that the wrong one was built.
    auto* size = dynamic_cast<CSizeClassifier*>(classifier.m_vecFilters[0].get());
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->GetIndex(), 1);
    EXPECT_EQ(size->GetType(), 1);
    EXPECT_EQ(size->m_nValidThresh, 500);
    ASSERT_EQ(size->m_vecSizeInfo.size(), 2u);
    EXPECT_EQ(size->m_vecSizeInfo[1].nType, 3);
    EXPECT_EQ(size->m_vecSizeInfo[1].nWidth, 4921);
    EXPECT_EQ(size->m_vecSizeInfo[1].nHeight, 3465);

    auto* text = dynamic_cast<CTextClassifier*>(classifier.m_vecFilters[1].get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetIndex(), 2);
    EXPECT_EQ(text->GetType(), 3);
    EXPECT_EQ(text->m_nValidThresh, 7);
    EXPECT_EQ(text->m_nRecogMainID, 18006);
    EXPECT_EQ(text->m_nRecogSubID, 1);
    // Repeated elements are gathered in file order. The order of the fields matters, since it
    // settles which recognised line meets which pattern of a group.
    EXPECT_EQ(text->m_vecValidFieldIndex, (std::vector<int32_t>{0, 3}));
    ASSERT_EQ(text->m_vecClassInfo.size(), 2u);
    EXPECT_EQ(text->m_vecClassInfo[0].nType, 31);
    EXPECT_EQ(text->m_vecClassInfo[0].vecTextLines, (std::vector<std::wstring>{L"8[123]\\D{15}[\\DX]"}));
    EXPECT_EQ(text->m_vecClassInfo[1].vecTextLines, (std::vector<std::wstring>{L"[123456]\\D{16}[\\DX]", L"\\S{2}"}));

    // Enable splits the templates into two lists, each in file order, and that order later decides
    // between templates that are equally good. Template 40 lands in the second list because "yes"
    // does not count as enabled.
    EXPECT_EQ(MainIds(classifier.m_vecEnabledTemplates), (std::vector<int>{2, 31}));
    EXPECT_EQ(MainIds(classifier.m_vecOtherTemplates), (std::vector<int>{13, 40}));

    const CIDClassTemplate& id = *classifier.m_vecEnabledTemplates[0];
    EXPECT_EQ(id.nSubID, 1);
    EXPECT_EQ(id.strName, L"居民身份证");
    EXPECT_TRUE(id.bIsBase);
    EXPECT_TRUE(id.bEnable);
    EXPECT_EQ(id.nSizeType, 2);
    ASSERT_EQ(id.vecFeatures.size(), 2u);
    // Answers by filter index: 1 if the template has a feature for it and 0 if not. Index 5 is a
    // hit although the file has no such filter, while filter 1, the size filter, needs no feature
    // because it goes by the template's size type.
    EXPECT_EQ(id.IsHit(2), 1);
    EXPECT_EQ(id.IsHit(5), 1);
    EXPECT_EQ(id.IsHit(1), 0);
    EXPECT_EQ(id.GetClassFeature(1), nullptr);
    auto* feature = dynamic_cast<CTextInfoFeature*>(id.GetClassFeature(2));
    ASSERT_NE(feature, nullptr);
    EXPECT_EQ(feature->nType, 3);
    EXPECT_EQ(feature->nClassType, 2);
    // Each TextInfo becomes one group and each TextLine one pattern in it, so the second group
    // holds A and B for two lines.
    ASSERT_EQ(feature->vecTextGroups.size(), 2u);
    EXPECT_EQ(feature->vecTextGroups[1], (std::vector<std::wstring>{L"A", L"B"}));
    auto* ml = dynamic_cast<CMLInfoFeature*>(id.GetClassFeature(5));
    ASSERT_NE(ml, nullptr);
    EXPECT_EQ(ml->nType, 2);
    EXPECT_EQ(ml->nSvmType, 9);

    // Flags are true only for the text "1"; missing attributes read as 0.
    const CIDClassTemplate& passport = *classifier.m_vecOtherTemplates[0];
    EXPECT_FALSE(passport.bIsBase);
    EXPECT_FALSE(passport.bEnable);
    const CIDClassTemplate& card = *classifier.m_vecOtherTemplates[1];
    EXPECT_EQ(card.nSubID, 0);
    EXPECT_FALSE(card.bIsBase);
    EXPECT_EQ(card.nSizeType, 4);
    EXPECT_TRUE(card.vecFeatures.empty());
}

// Feeds Init one faulty file after another and checks the code together with what stays loaded. A
// fault among the filters fails the whole load, while a fault in a template's features ends the
// template list early and still counts as success.
TEST(ClassifierLightFile, FailureCodes)
{
    struct Case
    {
        const char* name;
        const char* xml; // null: no file
        int expected;
        size_t filters;
        size_t templates; // enabled and other
    };
    // An empty SizeInfoList is enough for the filter to load; without the list element the filter
    // is refused, as sizeWithoutList shows.
    const char* sizeFilter = R"(<Filter Index="1" Type="1" ValidThresh="0"><SizeInfoList/></Filter>)";
    const std::string withSize = std::string("<Classifier><FilterList>") + sizeFilter + "</FilterList>";
    // Left open on purpose, with one good template read, so that the next texts can append a
    // faulty one and close the elements.
    const std::string t2 = withSize + R"(<TemplateList><Template MainID="1" Enable="1"/>)";
    // Feature type 5 is unknown. Template 2 is dropped, and template 3 is not read either although
    // nothing is wrong with it: one template is expected, with code 0.
    const std::string afterBadType = t2 + R"(<Template MainID="2" Enable="1"><FilterInfoList>
        <FilterInfo Index="1" Type="5"/></FilterInfoList></Template><Template MainID="3" Enable="1"/>
        </TemplateList></Classifier>)";
    // A feature of type 2 must have an SvmInfo child. Without it the template is dropped and
    // template 1 stays.
    const std::string noSvm = t2 + R"(<Template MainID="2" Enable="1"><FilterInfoList>
        <FilterInfo Index="1" Type="2"/></FilterInfoList></Template></TemplateList></Classifier>)";
    // A TextInfo outside a ClassInfo is not found. This template is not enabled, so the case shows
    // that the reading stops in the same way whichever list the template would have joined.
    const std::string noClassInfo = t2 + R"(<Template MainID="2"><FilterInfoList>
        <FilterInfo Index="1" Type="3"><TextInfo/></FilterInfo></FilterInfoList></Template>
        <Template MainID="3"/></TemplateList></Classifier>)";
    // The first filter is good and the second has no usable type. The case expects 0 filters:
    // after a fault in the filter list the good ones are not kept.
    const std::string typeZeroAfterGood = std::string("<Classifier><FilterList>") + sizeFilter +
                                          R"(<Filter Index="2" Type="0"/></FilterList><TemplateList/></Classifier>)";
    const std::string sizeWithoutList = R"(<Classifier><FilterList><Filter Index="1" Type="1"><SizeInfo/></Filter>
        </FilterList><TemplateList/></Classifier>)";
    // A text filter needs both parts: RecogInfo, which says what to recognise, and ClassInfoList.
    // This text lacks the first and the next one the second.
    const std::string textWithoutRecog = R"(<Classifier><FilterList><Filter Index="1" Type="3"><ClassInfoList/>
        </Filter></FilterList><TemplateList/></Classifier>)";
    const std::string textWithoutClasses = R"(<Classifier><FilterList><Filter Index="1" Type="3">
        <RecogInfo MainID="5" SubID="1"/></Filter></FilterList><TemplateList/></Classifier>)";
    // Children are looked up in order: a template list before the filter list is not found.
    const std::string sizeOnly = withSize + "</Classifier>";
    const std::string listsSwapped = "<Classifier><TemplateList/><FilterList/></Classifier>";

    // The codes in short: -1 the file is missing or is not XML, -2 the root is another element, -3
    // the filter list is missing or one of its filters is faulty, -4 no template list was found.
    // With -4 the filters read before stay loaded, one in "notemplateskeep.xml". Both lists may be
    // empty, as in "bare.xml".
    const Case cases[] = {
        {"absent.xml", nullptr, -1, 0, 0},
        {"empty.xml", "", -1, 0, 0},
        {"malformed.xml", "<Classifier><FilterList>", -1, 0, 0},
        {"text.xml", "not xml at all", -1, 0, 0},
        {"otherroot.xml", "<Other><FilterList/><TemplateList/></Other>", -2, 0, 0},
        {"nofilterlist.xml", "<Classifier><TemplateList/></Classifier>", -3, 0, 0},
        {"type2.xml",
         R"(<Classifier><FilterList><Filter Index="1" Type="2"/></FilterList><TemplateList/></Classifier>)", -3, 0, 0},
        {"type0.xml", typeZeroAfterGood.c_str(), -3, 0, 0},
        {"sizenolist.xml", sizeWithoutList.c_str(), -3, 0, 0},
        {"textnorecog.xml", textWithoutRecog.c_str(), -3, 0, 0},
        {"textnoclass.xml", textWithoutClasses.c_str(), -3, 0, 0},
        {"notemplates.xml", "<Classifier><FilterList/></Classifier>", -4, 0, 0},
        {"notemplateskeep.xml", sizeOnly.c_str(), -4, 1, 0},
        {"swapped.xml", listsSwapped.c_str(), -4, 0, 0},
        {"badfeature.xml", afterBadType.c_str(), 0, 1, 1},
        {"nosvm.xml", noSvm.c_str(), 0, 1, 1},
        {"noclassinfo.xml", noClassInfo.c_str(), 0, 1, 1},
        {"bare.xml", "<Classifier><FilterList/><TemplateList/></Classifier>", 0, 0, 0},
    };
    for (const Case& c : cases) {
        CClassifierLight classifier;
        // Something loaded before: every Init starts from nothing.
        ASSERT_EQ(InitFrom(classifier, "before.xml", kGoodFile), 0);
        int code;
        if (c.xml) {
            code = InitFrom(classifier, c.name, c.xml);
        } else {
            // Removes what an earlier run may have left in the scratch folder, so that the file is
            // missing for certain.
            std::filesystem::remove(FixtureDir() + c.name);
            code = classifier.Init(Wide(FixtureDir()).c_str(), Wide(c.name).c_str(), 1);
        }
        EXPECT_EQ(code, c.expected) << c.name;
        EXPECT_EQ(classifier.m_vecFilters.size(), c.filters) << c.name;
        // Adds up both lists, because the cases use enabled and other templates and the number
        // read is what counts here.
        EXPECT_EQ(classifier.m_vecEnabledTemplates.size() + classifier.m_vecOtherTemplates.size(), c.templates)
            << c.name;
    }
}

TEST(ClassifierLightFile, PathsAndAbsurdValues)
{
    CClassifierLight classifier;
    // The file exists and loads through the last of the three calls below, so the same object must
    // recover after two refused paths.
    WriteFixture("plain.xml", kRoutesFile);
    // A directory path longer than the reader takes is refused, not cut short.
    const std::wstring longDir = Wide(FixtureDir()) + std::wstring(1100, L'x') + L"/";
    EXPECT_EQ(classifier.Init(longDir.c_str(), L"plain.xml", 1), -1);
    EXPECT_EQ(classifier.Init(Wide(FixtureDir()).c_str(), nullptr, 1), -1);
    EXPECT_EQ(classifier.Init(Wide(FixtureDir()).c_str(), L"plain.xml", 1), 0);

    // Numbers beyond 32 bits saturate, sizes of 0 or below and absurd thresholds classify without harm.
    const char* absurd = R"(<Classifier><FilterList>
        <Filter Index="99999999999" Type="1" ValidThresh="-5">
          <SizeInfoList>
            <SizeInfo Type="2" Width="0" Height="0"/>
            <SizeInfo Type="2" Width="-3370" Height="2125"/>
            <SizeInfo Type="3" Width="99999999999" Height="-99999999999"/>
            <SizeInfo Type="3" Width="abc"/>
          </SizeInfoList>
        </Filter></FilterList>
        <TemplateList>
          <Template MainID="2" SubID="-7" Enable="1" SizeType="2"/>
          <Template MainID="13" SubID="1" Enable="1" SizeType="3"/>
        </TemplateList></Classifier>)";
    ASSERT_EQ(InitFrom(classifier, "absurd.xml", absurd), 0);
    auto* size = dynamic_cast<CSizeClassifier*>(classifier.m_vecFilters[0].get());
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->GetIndex(), 2147483647);
    EXPECT_EQ(size->m_vecSizeInfo[2].nWidth, 2147483647);
    // Written as a difference because 2147483648 does not fit an int, so the smallest value cannot
    // be written as one negated int literal.
    EXPECT_EQ(size->m_vecSizeInfo[2].nHeight, -2147483647 - 1);
    // Text that is not a number reads as 0, as does the Height that this node leaves out.
    EXPECT_EQ(size->m_vecSizeInfo[3].nWidth, 0);
    int mainId = -1;
    int subId = -1;
    // Each image is a copy that Classify can work on. The last two have no pixels and a negative
    // resolution. The file's threshold is -5, which a score of 0 would pass, so the expected -2
    // rests on the rule that a score of 0 never wins.
    for (auto images : {CardImage(), PassportImage(), Image(0, 0, 0, 0), Image(5, 5, -300, 0)}) {
        // Every node scores 0, so there is no winner and no candidate is left.
        EXPECT_EQ(classifier.Classify(images, MainProcess, Requests({2, 13}), mainId, subId), -2);
    }
    // A failed classification leaves the output as the caller set it.
    EXPECT_EQ(mainId, -1);
}

TEST(ClassifierLightFile, ShippedFilesLoad)
{
    const std::wstring dir = Wide(std::string(IDCARD_SOURCE_DIR) + "/data/engine/");
    // Just the loading is repeated for the other engine types; the contents are checked below for
    // type 1.
    for (int engineType : {1, 2, 7, 8}) {
        CClassifierLight general;
        CClassifierLight mrz;
        EXPECT_EQ(general.Init(dir.c_str(), L"ZEVClassifier.xml", engineType), 0);
        EXPECT_EQ(mrz.Init(dir.c_str(), L"ZEVClassifierMRZ.xml", engineType), 0);
    }

    CClassifierLight general;
    ASSERT_EQ(general.Init(dir.c_str(), L"ZEVClassifier.xml", 1), 0);
    ASSERT_EQ(general.m_vecFilters.size(), 2u);
    EXPECT_EQ(general.m_vecFilters[0]->GetType(), 1);
    auto* title = dynamic_cast<CTextClassifier*>(general.m_vecFilters[1].get());
    ASSERT_NE(title, nullptr);
    // Every card-sized type has its title words, so a template that failed to read would show as a missing type.
    const std::vector<int> cardSized = {2, 3, 31, 31002, 14, 25, 5, 28, 6, 30, 2021, 2022, 1031};
    // Sorted on both sides, since this check is about which types are present. The order of the
    // general file's templates plays no part in it.
    std::vector<int> enabled = MainIds(general.m_vecEnabledTemplates);
    std::sort(enabled.begin(), enabled.end());
    std::vector<int> expected = cardSized;
    // Type 13 is enabled too but is not card-sized, so it is added here and is missing again from
    // the list kept for a card image below.
    expected.push_back(13);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(enabled, expected);
    int mainId = 0;
    int subId = 0;
    auto passport = PassportImage();
    // The two requested types differ in size, so the size filter settles it. A result of 0 also
    // shows that the text filter had nothing left to read: an attempt to recognise the image would
    // fail in this test.
    EXPECT_EQ(general.Classify(passport, MainProcess, Requests({13, 2}), mainId, subId), 0);
    EXPECT_EQ(mainId, 13);
    EXPECT_EQ(subId, 1);
    // A card-sized image keeps the card-sized types for the text filter.
    auto card = CardImage();
    std::vector<CIDClassTemplate*> sized;
    for (const auto& t : general.m_vecEnabledTemplates)
        sized.push_back(t.get());
    // Calls the size filter alone. Classify would go on to the text filter with these candidates,
    // and that one needs a recognition that is not available here.
    EXPECT_EQ(general.m_vecFilters[0]->Process(sized, card, MainProcess), 0);
    std::vector<int> kept = MainIds(sized);
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<int>{2, 3, 5, 6, 14, 25, 28, 30, 31, 1031, 2021, 2022, 31002}));

    // The title words tell each card-sized type from the others on the fields the classification template reads
    // (the title band, the band below it, the title band in traditional characters), read right and with the
    // misreadings the engine makes of the titles it reads worst.
    struct TitleCase
    {
        std::wstring title;
        std::wstring subtitle;
        std::wstring traditional;
        int expected;
    };
    const TitleCase titles[] = {
        {L"姓名于惠", L"性别男民族汉出生1988年7月18日", L"姓名于惠", 2},
        {L"中华人民共和国", L"居民身份证", L"中華人民共和國", 3},
        {L"中华人虽共和国", L"居民身份证", L"中牛人民共和囤", 3},
        {L"中华人民共和国", L"台湾居民居住证", L"中華人民共和國", 31002},
        {L"中华人昌共孔国", L"港澳居昌居住证", L"中牛人民共和囤", 31002},
        {L"港澳居民来往内地通行证", L"姓名杨婷", L"港澳居民來往內地通行證", 14},
        {L"台湾居民来往大陆通行证", L"姓名杨婷", L"臺灣居民來往大陸通行證", 25},
        {L"中华人民共和国机动车驾驶证证号555754198403193317", L"姓名唐守惠性别男国籍中国", L"中華人民共和國", 5},
        {L"中华人民共和国机动车驾驶证副页证号555754198403193317", L"档案编号481046919772", L"中華人民共和國", 28},
        {L"中华人属共糠国机动车驾驶证副证号60995819880808852", L"档案编号484", L"中牛人民共和固", 28},
        {L"中华人民共和国机动车行驶证号牌号码黑A33035", L"所有人崔开住址黑龙江省", L"中牛人民共和國祝劫午行駛怔", 6},
        {L"中午入离普鹏刚半车酱驶证", L"所看人明兰贵州省", L"中牛入暑賠袒目祉勁事行駛怔", 6},
        {L"号牌号码黑A33035档案编号260382334327核定载人数5人", L"整备质量1900kg", L"號牌號碼", 30},
        // The identity card's back in a scene: its name in big characters read split into pieces, "国" of the
        // title no longer a nationality's.
        {L"中华人昌共和国", L"瓢久屡障郧鼎巳哉奉寡7脚醴骑冈厚凛裴止", L"山陪人雕廿千渝爾", 3},
        // The permit's back with its name read split: its region's first character, or the label under the name.
        {L"中华人民共和国曾驻曲中加中失尧咕十", L"港7奥店靠店1凸止", L"中牛人民共和國", 31002},
        {L"中华人虽共燎国7溃修士臣中肖稀更", L"贯7肯沾骂沾1王耻签发机关鞭葬本嘛", L"中牛人民共和國", 31002},
        // The second page with 副页 misread: its record number label, which the licence does not print.
        {L"中华人晃共燎国机动车驾驶证菲证号498627195809", L"档案编号898256489312擒", L"中牛人民共和國祝劫牢彎怔丹", 28},
        // The vehicle licence whose title is read as the driving licence's but the owner's label under it.
        {L"中华农属苫斟筒蠡翘车着驶证", L"所看人河北省保定市南市区中山路糊号使用性质韭鞠云晶牌型号凯迪拉克牌",
         L"中牛入暑賠租橙行陞", 6},
        // The driving licence read only by the traditional engine's title, its number on the first line.
        {L"324668199103127311", L"麒何土擦疼审市勘平路卿亏", L"中牛人民共和團祝祚年駕駛怔", 5},
        // A truck's second page: the record number label is the vehicle licence's too, the load label its own.
        {L"号牌号码黑骤83035档案编号247460882884总质量2195稚", L"核定载质量外廓尺寸491贩1850丽氟庸准牵引总质量",
         L"房牌房碼黑八33035楷案編房247460382334息廣量2195大8", 30},
        {L"香冶永久性居扁身份瞪", L"出生日期", L"香港永久性居民身份證", 2021},
        {L"澳胆特别行座永久性居虽身份瞪", L"姓名何康玉", L"澳門特別行政區永久性居民身份證", 2022},
        {L"中华民国国民身分证姓名吴康德", L"出生年月日", L"中華民國國民身分證", 1031},
    };
    // Each title starts with all the card-sized templates as candidates, as the size filter would
    // leave them, and calls the text selection directly, with the texts standing in for the
    // recognised fields.
    for (const TitleCase& c : titles) {
        std::vector<CIDClassTemplate*> candidates;
        for (const auto& t : general.m_vecEnabledTemplates)
            if (t->nSizeType == 2)
                candidates.push_back(t.get());
        Lines lines{c.title, c.subtitle, c.traditional};
        title->SelectByText(candidates, lines.ptrs, lines.counts);
        ASSERT_FALSE(candidates.empty()) << c.expected;
        // Just the first candidate is compared. Others may stay behind it, but the classification
        // answers with the first.
        EXPECT_EQ(candidates[0]->nMainID, c.expected) << CCommanfuncIDCard::ws2s(c.title);
    }

    CClassifierLight mrz;
    ASSERT_EQ(mrz.Init(dir.c_str(), L"ZEVClassifierMRZ.xml", 1), 0);
    // Compared without sorting: the order of the file is part of the expectation, because it
    // decides between templates that are otherwise equal.
    EXPECT_EQ(MainIds(mrz.m_vecEnabledTemplates), (std::vector<int>{13, 1034, 1036, 1033}));
    EXPECT_EQ(MainIds(mrz.m_vecOtherTemplates), (std::vector<int>{1020}));
    ASSERT_EQ(mrz.m_vecFilters.size(), 1u);
    auto* text = dynamic_cast<CTextClassifier*>(mrz.m_vecFilters[0].get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->m_nRecogMainID, 1034);
    EXPECT_EQ(text->m_vecValidFieldIndex, (std::vector<int32_t>{0, 1}));

    // Every document type of both files, and the template the MRZ filter reads, is a card the engine describes.
    CMarkup cards;
    ASSERT_TRUE(cards.Load((dir + L"CARDINFO.xml").c_str()));
    ASSERT_TRUE(cards.FindElem(L"IDCARD"));
    // Steps into the root, so that the FindElem calls of the loop go through its children.
    cards.IntoElem();
    std::vector<int> described;
    // Each call moves on to the next CardInfo. An entry without a mainId would make stoi throw and
    // so fail the test.
    while (cards.FindElem(L"CardInfo"))
        described.push_back(std::stoi(cards.GetAttrib(L"mainId")));
    std::vector<int> used = {text->m_nRecogMainID};
    // Goes through the classifiers and their lists by address, since lists that own their
    // templates through unique_ptr cannot be copied.
    for (const CClassifierLight* c : {&general, &mrz})
        for (const auto* list : {&c->m_vecEnabledTemplates, &c->m_vecOtherTemplates})
            for (const auto& t : *list)
                used.push_back(t->nMainID);
    for (int id : used)
        EXPECT_NE(std::find(described.begin(), described.end(), id), described.end()) << id;

    // The MRZ patterns tell the three formats apart on the lines of the published specimens.
    struct MrzCase
    {
        std::wstring line1;
        std::wstring line2;
        int expectedFirst;
        size_t expectedCount;
    };
    // The lines of the three cases are 44, 36 and 30 characters long, one length for each format.
    // In the first case two templates stay, and the passport's must come first.
    const MrzCase cases[] = {
        {L"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<", L"L898902C36UTO7408122F1204159ZE184226B<<<<<10", 13, 2},
        {L"I<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<", L"D231458907UTO7408122F1204159<<<<<<<6", 1036, 1},
        {L"I<UTOD231458907<<<<<<<<<<<<<<<", L"7408122F1204159UTO<<<<<<<<<<<6", 1033, 1},
    };
    for (const MrzCase& c : cases) {
        std::vector<CIDClassTemplate*> candidates;
        for (const auto& t : mrz.m_vecEnabledTemplates)
            candidates.push_back(t.get());
        Lines lines{c.line1, c.line2};
        text->SelectByText(candidates, lines.ptrs, lines.counts);
        ASSERT_EQ(candidates.size(), c.expectedCount);
        EXPECT_EQ(candidates[0]->nMainID, c.expectedFirst);
        // 1000 is the full score, so both lines fit their patterns at each place.
        EXPECT_EQ(candidates[0]->nScore, 1000);
    }
    // Only 1020 requested: the template that is not enabled is the answer without reading anything.
    EXPECT_EQ(mrz.ClassifyMRZCard(card, MainProcess, Requests({1020}), mainId, subId), 0);
    EXPECT_EQ(mainId, 1020);
    // Otherwise the zone must be read, which the engine cannot do here.
    EXPECT_EQ(mrz.ClassifyMRZCard(card, MainProcess, Requests({13}), mainId, subId), -1);
}

// ---------------------------------------------------------------------------------------------------------------
// Size filter

TEST(ClassifierLightSize, Decisions)
{
    // Candidates are made from sizeTypes alone, with the position as main id. An expected {1, 3}
    // therefore means that the first and third candidates stay, in their old order.
    struct Case
    {
        const char* what;
        std::vector<SIZE_INFO_NODE> nodes;
        int threshold;
        int width, height, dpiX, dpiY;
        std::vector<int> sizeTypes; // one candidate per entry, main id = position + 1
        std::vector<int> expected;  // main ids left
    };
    // Sizes in thousandths of an inch: pixels x 1000 / dpi, so 337 pixels at 100 dpi make 3370.
    const std::vector<SIZE_INFO_NODE> cardAndPassport = {{2, 3370, 2125}, {3, 4921, 3465}};
    // Scores end at 1000, so a threshold of 1001 empties the list whenever a comparison takes
    // place; the two "nothing changes" cases use it to show that fewer than two matching nodes
    // mean no comparison. Per axis: 337 at 100 dpi is 3370 and 424 at 200 dpi is 2120, again a
    // card. Without a resolution, 1011 and 637 pixels at 300 dpi give 3370 and 2123. A score of 0
    // wins nothing, even with a threshold of 0.
    const Case cases[] = {
        {"card image keeps the card candidates in order", cardAndPassport, 500, 337, 212, 100, 100, {2, 3, 2}, {1, 3}},
        {"passport image", cardAndPassport, 500, 492, 346, 100, 100, {2, 3, 2}, {2}},
        {"resolutions per axis", cardAndPassport, 500, 337, 424, 100, 200, {2, 3}, {1}},
        {"resolution 0 measures at 300 dpi", cardAndPassport, 500, 1011, 637, 0, 0, {3, 2}, {2}},
        {"one matching node: nothing changes", cardAndPassport, 1001, 10, 900, 100, 100, {2, 2}, {1, 2}},
        {"no matching node: nothing changes", cardAndPassport, 1001, 10, 900, 100, 100, {7, 8}, {1, 2}},
        {"best score below the threshold empties", cardAndPassport, 1001, 337, 212, 100, 100, {2, 3}, {}},
        // W = 1250, H = 500 against 1000 x 500: ew = 0.25, eh = 0, ea = 0.25: (1 - 0.175) x 1000
        {"score at the threshold keeps", {{1, 1000, 500}, {2, 100, 100}}, 825, 1250, 500, 1000, 1000, {1, 2}, {1}},
        {"score one below the threshold empties",
         {{1, 1000, 500}, {2, 100, 100}},
         826,
         1250,
         500,
         1000,
         1000,
         {1, 2},
         {}},
        {"equal scores: the first node wins", {{2, 3370, 2125}, {5, 3370, 2125}}, 0, 337, 212, 100, 100, {5, 2}, {2}},
        {"equal scores, other order", {{5, 3370, 2125}, {2, 3370, 2125}}, 0, 337, 212, 100, 100, {5, 2}, {1}},
        {"nodes of other size types do not count",
         {{2, 3370, 2125}, {3, 4921, 3465}, {7, 100, 9000}},
         0,
         10,
         900,
         1000,
         1000,
         {2, 3},
         {1}},
        {"an empty image scores 0 everywhere", cardAndPassport, 0, 0, 0, 300, 300, {2, 3}, {}},
        {"sizes of 0 or below never win",
         {{2, 0, 2125}, {3, -4921, 3465}, {4, 3370, 2125}},
         0,
         337,
         212,
         100,
         100,
         {2, 3, 4},
         {3}},
    };
    for (const Case& c : cases) {
        CSizeClassifier filter;
        // Index, type and threshold, in this order. The nodes are set directly, in place of a
        // SizeInfoList read from a file.
        filter.SetBaseParams(1, 1, c.threshold);
        filter.m_vecSizeInfo = c.nodes;
        std::vector<std::unique_ptr<CIDClassTemplate>> templates;
        std::vector<CIDClassTemplate*> candidates;
        for (size_t i = 0; i < c.sizeTypes.size(); ++i) {
            templates.push_back(std::make_unique<CIDClassTemplate>());
            templates.back()->nMainID = static_cast<int>(i) + 1;
            templates.back()->nSizeType = c.sizeTypes[i];
            // templates owns the objects and candidates points at them, so what the filter removes
            // from the candidates is still alive until the case ends.
            candidates.push_back(templates.back().get());
        }
        auto images = Image(c.width, c.height, c.dpiX, c.dpiY);
        // The filter answers 0 even when it empties the list. Turning an empty list into the code
        // -2 is left to Classify.
        EXPECT_EQ(filter.Process(candidates, images, MainProcess), 0) << c.what;
        EXPECT_EQ(MainIds(candidates), c.expected) << c.what;
    }

    // Without candidates or without an image nothing changes.
    CSizeClassifier filter;
    filter.m_vecSizeInfo = cardAndPassport;
    // With this threshold a comparison would empty the list, so the two candidates that survive
    // below show that none was made. They have different size types, so both nodes would match and
    // the missing image is the one reason left.
    filter.SetBaseParams(1, 1, 1001);
    std::vector<CIDClassTemplate*> none;
    auto images = CardImage();
    EXPECT_EQ(filter.Process(none, images, MainProcess), 0);
    CIDClassTemplate a;
    a.nSizeType = 2;
    CIDClassTemplate b;
    b.nSizeType = 3;
    std::vector<CIDClassTemplate*> two = {&a, &b};
    std::vector<CRawImagePlus> noImages;
    EXPECT_EQ(filter.Process(two, noImages, MainProcess), 0);
    EXPECT_EQ(two.size(), 2u);
}

// ---------------------------------------------------------------------------------------------------------------
// Text filter

TEST(ClassifierLightText, ClassChoiceScoresAndOrder)
{
    CTextClassifier filter;
    filter.SetBaseParams(2, 3, 0);
    // Two classes whose patterns both describe 18 characters. An identity number misses the
    // permit's pattern at its first place, and a permit number starts with 8, which the identity
    // pattern does not allow, so the right class wins with 18 places of 18 against 17.
    filter.m_vecClassInfo = {{31, {L"8[123]\\D{15}[\\DX]"}}, {2, {L"[123456]\\D{16}[\\DX]"}}};
    const std::vector<std::vector<std::wstring>> idGroups = {{L"[123456]\\D{16}[\\DX]"}};
    const std::vector<std::vector<std::wstring>> permitGroups = {{L"8[123]\\D{15}[\\DX]"}};

    auto id = TextTemplate(2, true, 2, 2, idGroups);
    auto permit = TextTemplate(31, false, 2, 31, permitGroups);
    auto plain = std::make_unique<CIDClassTemplate>();
    plain->nMainID = 5;
    // Carries class 2 and the identity patterns but belongs to filter 9. It must drop out even
    // when class 2 wins.
    auto otherIndex = TextTemplate(6, false, 9, 2, idGroups);

    struct Case
    {
        std::wstring line;
        std::vector<int> expected;
    };
    const Case cases[] = {
        // the class decides which candidates stay
        {L"110101199001011234", {2}},
        {L"81000019900101123X", {31}},
        // no class fits: every candidate with a text feature of this filter stays; the base template (2) gives
        // first place to the equally scored permit
        {L"\u4E2D\u6587", {31, 2}},
    };
    for (const Case& c : cases) {
        // The base template stands before the permit, so {31, 2} in the last case can only come
        // from the base rule and not from the order given here.
        std::vector<CIDClassTemplate*> candidates = {plain.get(), id.get(), otherIndex.get(), permit.get()};
        Lines lines{c.line};
        filter.SelectByText(candidates, lines.ptrs, lines.counts);
        EXPECT_EQ(MainIds(candidates), c.expected) << testing::PrintToString(c.line);
    }
    // The scores left by the last case: its text fits neither pattern, so both templates are equal
    // at 0, and the base rule applies to such a tie as well.
    EXPECT_EQ(id->nScore, 0);
    EXPECT_EQ(permit->nScore, 0);

    // A winning class that no candidate carries leaves no candidate.
    std::vector<CIDClassTemplate*> onlyPlain = {plain.get(), otherIndex.get()};
    Lines idLine{L"110101199001011234"};
    filter.SelectByText(onlyPlain, idLine.ptrs, idLine.counts);
    EXPECT_TRUE(onlyPlain.empty());

    // No candidate with a text feature and no class: the list stays as it was.
    CTextClassifier noClasses;
    // No classes are set, so there is no winner to filter by; and with no feature for index 2
    // there is nothing to score or sort either.
    noClasses.SetBaseParams(2, 3, 0);
    std::vector<CIDClassTemplate*> keep = {plain.get(), otherIndex.get()};
    noClasses.SelectByText(keep, idLine.ptrs, idLine.counts);
    EXPECT_EQ(MainIds(keep), (std::vector<int>{5, 6}));
}

TEST(ClassifierLightText, OrderByScoreAndBaseRule)
{
    CTextClassifier filter;
    // The filter gets no classes, so each candidate with a feature of index 1 stays and the cases
    // test nothing but scoring and order.
    filter.SetBaseParams(1, 3, 0);
    // Against the line "1234": "\D{4}" 1000, "\D{2}" 750, "\D{8}" 750, "\U{4}" 0.
    struct Spec
    {
        int mainId;
        bool isBase;
        std::vector<std::vector<std::wstring>> groups;
    };
    // Both expected and scores follow the order after sorting, so scores[i] belongs to the
    // template expected[i].
    struct Case
    {
        const char* what;
        std::vector<Spec> templates;
        std::vector<int> expected;
        std::vector<int> scores;
    };
    // The base rule swaps two places and does not shift the rest: with four equal templates, 1 and
    // 2 being base, the first non-base one, 3, changes places with 1, giving 3, 2, 1, 4. The
    // search goes no further than the top score, so a non-base template at 0 cannot pass two base
    // ones at 750.
    const Case cases[] = {
        {"highest score first, the best group counts",
         {{1, false, {{L"\\U{4}"}}}, {2, false, {{L"\\D{2}"}, {L"\\D{4}"}}}, {3, false, {{L"\\D{8}"}}}},
         {2, 3, 1},
         {1000, 750, 0}},
        {"a base template with the highest score stays first",
         {{1, true, {{L"\\D{4}"}}}, {2, false, {{L"\\D{2}"}}}},
         {1, 2},
         {1000, 750}},
        {"a base template gives way to the first equal one that is not a base template",
         {{1, true, {{L"\\D{4}"}}}, {2, true, {{L"\\D{4}"}}}, {3, false, {{L"\\D{4}"}}}, {4, false, {{L"\\D{4}"}}}},
         {3, 2, 1, 4},
         {1000, 1000, 1000, 1000}},
        {"a lower score ends the search",
         {{1, true, {{L"\\D{2}"}}}, {2, true, {{L"\\D{8}"}}}, {3, false, {{L"\\U{4}"}}}},
         {1, 2, 3},
         {750, 750, 0}},
        {"a template without groups scores 0", {{1, false, {}}, {2, false, {{L"\\D{2}"}}}}, {2, 1}, {750, 0}},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<CIDClassTemplate>> templates;
        std::vector<CIDClassTemplate*> candidates;
        for (const Spec& s : c.templates) {
            templates.push_back(TextTemplate(s.mainId, s.isBase, 1, 0, s.groups));
            candidates.push_back(templates.back().get());
        }
        // Four digits are worth 400. Two digit elements fit 200 of them: 200 x 1000 x (200 + 400)
        // / (2 x 200 x 400) = 750. Eight elements fit all four characters: 400 x 1000 x (800 +
        // 400) / (2 x 800 x 400) = 750 again, so the tie comes from patterns that miss in opposite
        // ways.
        Lines lines{L"1234"};
        filter.SelectByText(candidates, lines.ptrs, lines.counts);
        EXPECT_EQ(MainIds(candidates), c.expected) << c.what;
        std::vector<int> scores;
        for (auto* t : candidates)
            scores.push_back(t->nScore);
        EXPECT_EQ(scores, c.scores) << c.what;
    }

    // A null template scores 0 and is not looked into.
    EXPECT_EQ(filter.CalcSimilarity(nullptr, {}, {}), 0);
    CIDClassTemplate high;
    high.nScore = 5;
    CIDClassTemplate low;
    low.nScore = 4;
    EXPECT_TRUE(CTextClassifier::CompareConf(&high, &low));
    EXPECT_FALSE(CTextClassifier::CompareConf(&low, &high));
    // Equal scores must answer false both ways: a sort needs a strict order, and a comparison that
    // is true for equal elements makes its behaviour undefined.
    EXPECT_FALSE(CTextClassifier::CompareConf(&high, &high));
}

TEST(ClassifierLightText, RecognitionPaths)
{
    CTextClassifier filter;
    filter.SetBaseParams(2, 3, 0);
    // Names a classification template that cannot be recognised in this test. Whether Process
    // answers 0 or -1 thus tells whether it tried.
    filter.m_nRecogMainID = 18006;
    filter.m_nRecogSubID = 1;
    filter.m_vecValidFieldIndex = {0};
    auto images = CardImage();

    // No candidate with a feature of this filter: nothing is recognised and nothing changes.
    auto plain = std::make_unique<CIDClassTemplate>();
    auto otherIndex = TextTemplate(6, false, 9, 2, {{L"\\D"}});
    std::vector<CIDClassTemplate*> candidates = {plain.get(), otherIndex.get()};
    EXPECT_EQ(filter.Process(candidates, images, MainProcess), 0);
    EXPECT_EQ(candidates.size(), 2u);
    std::vector<CIDClassTemplate*> none;
    EXPECT_EQ(filter.Process(none, images, MainProcess), 0);

    // A candidate with a feature needs the classification template read; when that fails the list is emptied.
    auto id = TextTemplate(2, false, 2, 2, {{L"\\D"}});
    candidates = {plain.get(), id.get()};
    // The list is emptied along with the error, so that a caller cannot take a candidate that was
    // never checked against the text.
    EXPECT_EQ(filter.Process(candidates, images, MainProcess), -1);
    EXPECT_TRUE(candidates.empty());

    // Clears what was to be recognised and the classes, leaving a filter that holds nothing of the
    // earlier file.
    filter.Free();
    EXPECT_EQ(filter.m_nRecogMainID, 0);
    EXPECT_EQ(filter.m_nRecogSubID, 0);
    EXPECT_TRUE(filter.m_vecValidFieldIndex.empty());
    EXPECT_TRUE(filter.m_vecClassInfo.empty());

    // Through the classifier: the filter's code is the classification's result.
    CClassifierLight classifier;
    ASSERT_EQ(InitFrom(classifier, "good.xml", kGoodFile), 0);
    int mainId = -1;
    int subId = -1;
    // Both templates have the card's size type, so the size filter is passed over, and template 2
    // has a feature for the text filter. That filter tries to read and fails, and its -1 comes out
    // unchanged.
    EXPECT_EQ(classifier.Classify(images, MainProcess, Requests({2, 31}), mainId, subId), -1);
    EXPECT_EQ(mainId, -1);
    // Without a text feature among the candidates the text filter lets the size filter's answer through.
    EXPECT_EQ(classifier.Classify(images, MainProcess, Requests({31}), mainId, subId), 0);
    EXPECT_EQ(mainId, 31);
    EXPECT_EQ(subId, 2);
}

// ---------------------------------------------------------------------------------------------------------------
// Classification routes

TEST(ClassifierLightRoutes, Classify)
{
    CClassifierLight classifier;
    ASSERT_EQ(InitFrom(classifier, "routes.xml", kRoutesFile), 0);
    auto card = CardImage();
    auto passport = PassportImage();
    auto blank = Image(0, 0, 300, 300); // would leave no candidate if the size filter ran

    // The images are held by pointer because several cases share them. Ids of -9 stand for outputs
    // that were not written.
    struct Case
    {
        const char* what;
        std::vector<int> requested;
        std::vector<CRawImagePlus>* images;
        int code, mainId, subId;
    };
    // -1 is an empty request and -2 means that no single answer was found. A template that is not
    // enabled is taken just when the request has no candidate and exactly one such template
    // matches: 50 is, 60 with its two sub-templates is not. The blank image shows where the size
    // filter is skipped, since there it would leave nothing.
    const Case cases[] = {
        {"empty request", {}, &card, -1, -9, -9},
        {"nothing of the request", {99}, &card, -2, -9, -9},
        {"one template not enabled: taken without filters", {50}, &blank, 0, 50, 3},
        {"two templates not enabled", {60}, &card, -2, -9, -9},
        {"size type 4 is never a candidate", {70}, &card, -2, -9, -9},
        {"nor a fallback", {71}, &card, -2, -9, -9},
        {"card image", {2, 13}, &card, 0, 2, 1},
        {"file order, not request order", {13, 2}, &card, 0, 2, 1},
        {"passport image: first sub-template", {2, 13}, &passport, 0, 13, 1},
        {"equal size: file order", {31, 2}, &card, 0, 2, 1},
        {"the size filter empties the list", {2, 13}, &blank, -2, -9, -9},
        {"one size type: the size filter is skipped", {2}, &passport, 0, 2, 1},
        {"with candidates the fallback plays no part", {2, 50}, &blank, 0, 2, 1},
    };
    for (const Case& c : cases) {
        std::vector<CID> requested;
        // These requests have no sub ids at all, and the answer still carries the sub id of the
        // template that was found.
        for (int id : c.requested)
            requested.emplace_back(id, nullptr, 0);
        std::vector<CRawImagePlus>& images = *c.images;
        // -9 is neither a template id nor a result code here, so an output that was not written
        // can be told from any answer.
        int mainId = -9;
        int subId = -9;
        EXPECT_EQ(classifier.Classify(images, MainProcess, requested, mainId, subId), c.code) << c.what;
        EXPECT_EQ(mainId, c.mainId) << c.what;
        EXPECT_EQ(subId, c.subId) << c.what;
        // The controller passes itself by address.
        mainId = subId = -9;
        EXPECT_EQ(classifier.Classify(images, &MainProcess, requested, mainId, subId), c.code) << c.what;
        EXPECT_EQ(mainId, c.mainId) << c.what;
    }
    EXPECT_EQ(classifier.m_nImageRoate, 0);

    auto images = CardImage();
    int mainId = -9;
    int subId = -9;
    // The empty request is checked before the controller: a null controller gives -2 with a
    // request and -1 without one.
    EXPECT_EQ(classifier.Classify(images, nullptr, Requests({2}), mainId, subId), -2);
    EXPECT_EQ(classifier.Classify(images, nullptr, {}, mainId, subId), -1);
    EXPECT_EQ(mainId, -9);

    // Without filters the first candidate in file order is the answer.
    CClassifierLight bare;
    ASSERT_EQ(InitFrom(bare, "bare.xml",
                       R"(<Classifier><FilterList/><TemplateList><Template MainID="4" SubID="2" Enable="1"/>
                          <Template MainID="3" SubID="1" Enable="1"/></TemplateList></Classifier>)"),
              0);
    // Asks for 3 before 4 and gets 4, the first in the file. The templates have no SizeType, which
    // reads as 0 and so does not shut them out as size type 4 would.
    EXPECT_EQ(bare.Classify(images, MainProcess, Requests({3, 4}), mainId, subId), 0);
    EXPECT_EQ(mainId, 4);
    EXPECT_EQ(subId, 2);
}

// Unlike Classify, this route lets all enabled templates compete and only then asks whether the
// first one left was requested. An image of a document nobody asked for is therefore refused and
// not forced into a requested type.
TEST(ClassifierLightRoutes, ClassifyMRZCardAndCCJR)
{
    CClassifierLight classifier;
    ASSERT_EQ(InitFrom(classifier, "routes.xml", kRoutesFile), 0);
    auto card = CardImage();
    auto passport = PassportImage();

    struct Case
    {
        const char* what;
        std::vector<int> requested;
        std::vector<CRawImagePlus>* images;
        int code, mainId, subId;
    };
    // With the card image templates 2 and 31 are left and 2 comes first, so a request for 31 fails
    // although it fits in size. Template 70 is enabled and gets past the first check of the
    // request, yet the card image still leads to 2. A request met by a single template that is not
    // enabled gets it without a competition, as 50 shows.
    const Case cases[] = {
        {"empty request", {}, &card, -1, -9, -9},
        {"passport requested and shown", {13}, &passport, 0, 13, 1},
        {"all enabled templates compete: the card is not requested", {13}, &card, -2, -9, -9},
        {"card requested and shown", {2}, &card, 0, 2, 1},
        {"the first left must be requested", {31}, &card, -2, -9, -9},
        {"a size type 4 template is a hit, the answer must still be requested", {70}, &card, -2, -9, -9},
        {"one template not enabled", {50}, &card, 0, 50, 3},
        {"two templates not enabled", {60}, &card, -2, -9, -9},
        {"nothing of the request", {99}, &card, -2, -9, -9},
    };
    for (const Case& c : cases) {
        std::vector<CRawImagePlus>& images = *c.images;
        int mainId = -9;
        int subId = -9;
        EXPECT_EQ(classifier.ClassifyMRZCard(images, MainProcess, Requests(c.requested), mainId, subId), c.code)
            << c.what;
        EXPECT_EQ(mainId, c.mainId) << c.what;
        EXPECT_EQ(subId, c.subId) << c.what;
        // Puts the markers back before the form that takes the controller by address; of that call
        // the code is compared.
        mainId = subId = -9;
        EXPECT_EQ(classifier.ClassifyMRZCard(images, &MainProcess, Requests(c.requested), mainId, subId), c.code)
            << c.what;
    }

    auto images = CardImage();
    int mainId = -9;
    int subId = -9;
    EXPECT_EQ(classifier.ClassifyMRZCard(images, nullptr, Requests({2}), mainId, subId), -2);
    // Enabled templates of size type 4 exist, but no filter tells them apart.
    EXPECT_EQ(classifier.ClassifyCCJR(images, MainProcess, mainId, subId), -4);
    // The same code without a controller, so this outcome is settled before the controller is
    // needed.
    EXPECT_EQ(classifier.ClassifyCCJR(images, nullptr, mainId, subId), -4);
    EXPECT_EQ(mainId, -9);

    // Only a template of size type 4 that is not enabled: none.
    CClassifierLight other;
    ASSERT_EQ(InitFrom(other, "ccjr.xml",
                       R"(<Classifier><FilterList/><TemplateList><Template MainID="2" Enable="1" SizeType="2"/>
                          <Template MainID="71" Enable="0" SizeType="4"/></TemplateList></Classifier>)"),
              0);
    // -3 says that there is no enabled template of size type 4, where -4 above says that there are
    // some but they cannot be told apart.
    EXPECT_EQ(other.ClassifyCCJR(images, MainProcess, mainId, subId), -3);
    // After Free both calls find no template and answer with their usual codes, so a freed
    // classifier can still be asked. The list of templates that are not enabled is emptied as
    // well.
    other.Free();
    EXPECT_EQ(other.ClassifyCCJR(images, MainProcess, mainId, subId), -3);
    EXPECT_EQ(other.Classify(images, MainProcess, Requests({2}), mainId, subId), -2);
    EXPECT_TRUE(other.m_vecOtherTemplates.empty());
}
