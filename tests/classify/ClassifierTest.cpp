// The document-class classifier: configuration reading, valid templates and filters, the filter chain, the
// library's exported functions, the controller's front (CClassify), start-up of engine types 3 and 4, and a lint
// of our engine directory's configuration.
#include "TestData.h"

#include "classify/Classifier.h"
#include "classify/ClassifierExports.h"
#include "classify/Classify.h"
#include "classify/IDClassifierApp.h"
#include "classify/Tool.h"
#include "base/CommanfuncIDCard.h"
#include "controller/Process.h"
#include "templates/IDCardTemplate.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A filter of type 0x8 for the chain tests: keeps the candidates whose main ids its "Keep" attribute lists
// ("none" keeps nothing), or fails the classification with "Fail"; counts its calls.
int g_fakeFilterCalls = 0;

class CFakeFilter : public CFilterBase
{
public:
    bool Init(CMarkup* xml, CStdStr<wchar_t>) override
    {
        m_nTypeID = 0x8;
        m_strKeep = xml->GetAttrib(L"Keep");
        // A non-empty "Broken" attribute makes reading fail, which lets a test reach the
        // classifier's error path for a filter that rejects its own settings.
        return xml->GetAttrib(L"Broken").empty();
    }
    int Filter(CRawImage&, int, int, const std::vector<CTemplate*>& candidates) override
    {
        // Counted before the "Fail" exit, so a failing call is included.
        ++g_fakeFilterCalls;
        if (m_strKeep == L"Fail")
            return 0;
        // One filter object serves several classifications, so the survivors of the previous call
        // must go first. The loop below then keeps the candidates' order, which decides the result
        // when several survive.
        m_vecValidTpls.clear();
        std::vector<int> keep;
        CTool::str2IntArray(m_strKeep, keep);
        for (CTemplate* t : candidates)
            if (std::find(keep.begin(), keep.end(), t->mainId) != keep.end())
                m_vecValidTpls.push_back(t);
        return 1;
    }
    CStdStringW m_strKeep;
};

// A reader that loads nothing and reads nothing.
class CSilentOcr : public CClassifierOcr
{
public:
    // Reports success without opening a model, so the configuration's engine list can be loaded
    // without the trained files.
    int LoadOneTovel(QUELBYMAINTYPE, int, char*) override { return 1; }
    int SetParameter(QUELBYMAINTYPE, int, int, int) override { return 0; }
    int RecogOneChar(const OCR_REGION&, OCR_RESULT&) override { return 1; }
};

std::string Scratch()
{
    // The trailing slash matters: callers append file names directly, and the directory test
    // compares this string with ConfigDirectory.
    const std::string dir = testdata::ScratchDir() + "/classify-lib/";
    fs::create_directories(dir);
    return dir;
}

std::wstring Wide(const std::string& s)
{
    return CCommanfuncIDCard::s2ws(s);
}

std::wstring Write(const std::string& name, const std::string& text)
{
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is returned. A second call with the same name replaces the content, which the
    // table-driven tests rely on.
    std::ofstream(Scratch() + name, std::ios::binary) << text;
    return Wide(Scratch() + name);
}

// Six templates under three main ids: 13 (0xd) with one, 2 with four, 31 (0x1f) with one. Sub ids
// 5 and 6 share order 4 to exercise the duplicate-order rule. The size records differ on purpose:
// with "SID", without "SID", and no record at all. Many expected values below depend on this
// table.
const char kTemplates[] = R"(<TemplateSet>
    <Template MainID="0xd" SubID="0x1" Order="1" Name="Passport" Width="125" Height="88"/>
    <Template MainID="0x2" SubID="0x1" Order="2" Name="Card one" Width="85.6" Height="53.98">
      <Classifier><Filter TypeID="0x1" Index="1" SID="1"/></Classifier></Template>
    <Template MainID="0x2" SubID="0x2" Order="3" Name="Card two"/>
    <Template MainID="0x2" SubID="0x5" Order="4" Name="Card five"/>
    <Template MainID="0x2" SubID="0x6" Order="4" Name="Card six, same order as five"/>
    <Template MainID="0x1f" SubID="0x1" Order="6" Name="Permit">
      <Classifier><Filter TypeID="0x1" Index="1"/></Classifier></Template>
  </TemplateSet>)";

// The output type goes on the Classifier element, so it governs the whole chain and not a single
// filter.
std::string Config(const std::string& filters, const std::string& templates = kTemplates, int outputType = 0)
{
    return "<?xml version=\"1.0\"?><Root>" + templates + "<Classifier OutputType=\"" + std::to_string(outputType) +
           "\">" + filters + "</Classifier></Root>";
}

std::vector<int> Ids(const std::vector<CTemplate*>& list)
{
    std::vector<int> ids;
    // Packs both ids into one number for short comparisons: main id 13, sub id 1 gives 1301. This
    // stays unambiguous while sub ids are below 100.
    for (const CTemplate* t : list)
        ids.push_back(t->mainId * 100 + t->subId);
    return ids;
}

// The pixels do not matter to the fake filter, which ignores the image; size, 8 bits and
// resolution are what the calls need.
CRawImage GreyPage(int width = 64, int height = 40)
{
    CRawImage image;
    image.Init(width, height, 8, 300);
    return image;
}

} // namespace

TEST(ClassifierConfig, LoadCodes)
{
    // The type must be registered before Init reads a filter 0x8, because Init rejects types it
    // does not know.
    CFilterRegistrar fake(0x8, &MakeFilter<CFakeFilter>);
    // The codes tell the stages apart: 1 for a file that cannot be read or parsed, 2 for a missing
    // Classifier section or a rejected filter, 3 for a missing or empty TemplateSet, 0 for
    // success.
    struct Case
    {
        const char* what;
        std::string xml;
        int code;
    } const cases[] = {
        {"good", Config(R"(<Filter TypeID="0x8" Keep="2"/>)"), 0},
        {"sections in any order",
         "<Root><Classifier><Filter TypeID=\"0x8\"/></Classifier>" + std::string(kTemplates) + "</Root>", 0},
        {"no TemplateSet", "<Root><Classifier><Filter TypeID=\"0x8\"/></Classifier></Root>", 3},
        {"no template", Config(R"(<Filter TypeID="0x8"/>)", "<TemplateSet/>"), 3},
        {"no Classifier", "<Root>" + std::string(kTemplates) + "</Root>", 2},
        {"unknown type 0x3", Config(R"(<Filter TypeID="0x3"/>)"), 2},
        {"type written 0X8", Config(R"(<Filter TypeID="0X8"/>)"), 2},
        {"filter that fails to read", Config(R"(<Filter TypeID="0x8" Broken="1"/>)"), 2},
        {"size filter without Order", Config(R"(<Filter TypeID="0x1"/>)"), 2},
        {"size dictionary without Height",
         Config(R"(<Filter TypeID="0x1" Order="1"><Dictionary ID="1" Width="85.6"/></Filter>)"), 2},
        {"not XML", "<Root><Classifier>", 1},
    };
    for (const Case& c : cases) {
        CClassifier classifier;
        classifier.SetOcr(nullptr);
        EXPECT_EQ(classifier.Init(Write("load.xml", c.xml).c_str()), c.code) << c.what;
        EXPECT_EQ(classifier.IsInit(), c.code == 0) << c.what;
        // A failed Init must leave nothing half loaded. In the unknown-type case the template set
        // itself is complete, and still neither filters nor templates may remain.
        if (c.code != 0) {
            EXPECT_TRUE(classifier.m_vecFilters.empty()) << c.what;
            EXPECT_TRUE(classifier.m_vecMainTpls.empty()) << c.what;
        }
    }
    CClassifier missing;
    // The same object is tried twice: a failed Init does not block another attempt, and a null
    // path is answered like a missing file.
    EXPECT_EQ(missing.Init(Wide(Scratch() + "nothing-here.xml").c_str()), 1);
    EXPECT_EQ(missing.Init(nullptr), 1);
}

TEST(ClassifierConfig, TemplatesAndDirectory)
{
    CFilterRegistrar fake(0x8, &MakeFilter<CFakeFilter>);
    CClassifier classifier;
    ASSERT_EQ(classifier.Init(Write("templates.xml", Config(R"(<Filter TypeID="0x8"/>)")).c_str()), 0);
    EXPECT_EQ(classifier.ConfigDirectory(), CStdStringW(Wide(Scratch())));
    ASSERT_EQ(classifier.m_vecMainTpls.size(), 3u);
    // Templates are grouped by main id in file order, so index 1 is main id 2 with its four sub
    // ids, while the template count covers all six.
    EXPECT_EQ(classifier.m_vecMainTpls[1]->Count(), 4);
    EXPECT_EQ(classifier.m_nTplCount, 6);
    const CTemplate* card = classifier.m_vecMainTpls[1]->At(0);
    EXPECT_FLOAT_EQ(card->width, 85.6f);
    EXPECT_EQ(card->GetTplSizeType(1), 1);
    // A size record without "SID" answers -1, as does a template without one.
    EXPECT_EQ(classifier.m_vecMainTpls[2]->At(0)->GetTplSizeType(1), -1);
    EXPECT_EQ(classifier.m_vecMainTpls[0]->At(0)->GetTplSizeType(1), -1);
    // An index past the end of the group, 9 with four templates, answers null.
    EXPECT_EQ(classifier.m_vecMainTpls[1]->At(9), nullptr);

    // "MainID" without "0x" reads 0.
    CClassifier plain;
    ASSERT_EQ(
        plain.Init(Write("plain.xml", Config(R"(<Filter TypeID="0x8"/>)",
                                             "<TemplateSet><Template MainID=\"13\" SubID=\"0x1\"/></TemplateSet>"))
                       .c_str()),
        0);
    EXPECT_EQ(plain.m_vecMainTpls[0]->mainId, 0);

    // Directories: "\" separates too; a bare file name lies in the current directory.
    char cwd[4096];
    // The working directory belongs to the whole process, so it is saved here and restored at the
    // end of the test.
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(Scratch().c_str()), 0);
    CClassifier bare;
    // Reads the file this test wrote above, now reached through the changed working directory.
    EXPECT_EQ(bare.Init(L"templates.xml"), 0);
    EXPECT_EQ(bare.ConfigDirectory(), CStdStringW(L"./"));
    // On Linux a backslash is an ordinary character in a file name, so this creates one directory
    // called "sub\dir" and not two nested ones.
    fs::create_directories(Scratch() + "sub\\dir");
    std::ofstream(Scratch() + "sub\\dir/c.xml") << Config(R"(<Filter TypeID="0x8"/>)");
    CClassifier backslash;
    EXPECT_EQ(backslash.Init(L"sub\\dir/c.xml"), 0);
    // The directory ends with the last separator, here the slash. The backslash before it stays as
    // written and is not converted.
    EXPECT_EQ(backslash.ConfigDirectory(), CStdStringW(L"sub\\dir/"));
    ASSERT_EQ(chdir(cwd), 0);
}

TEST(ClassifierConfig, ValidTemplatesAndFilters)
{
    CFilterRegistrar fake(0x8, &MakeFilter<CFakeFilter>);
    CClassifier classifier;
    // The initialisation check comes before the argument check: null ids and count 0 would give 3
    // on a loaded classifier, but give 1 here.
    EXPECT_EQ(classifier.AddValidTpl(2, nullptr, 0), 1); // not initialised
    EXPECT_EQ(classifier.SetValidFilters(0), 1);
    ASSERT_EQ(classifier.Init(
                  Write("valid.xml", Config(R"(<Filter TypeID="0x8"/><Filter TypeID="0x1" Order="1"/>)")).c_str()),
              0);
    // Init makes the whole set valid in file order, including 205 and 206, although they share an
    // order. The duplicate-order rule applies to AddValidTpl, not to this first filling.
    EXPECT_EQ(Ids(classifier.m_vecValidTpls), std::vector<int>({1301, 201, 202, 205, 206, 3101}));
    // The whole set is already valid: nothing is added.
    const int all[] = {0};
    EXPECT_EQ(classifier.AddValidTpl(2, all, 1), 0);
    EXPECT_EQ(classifier.m_vecValidTpls.size(), 6u);

    classifier.ClearValidTpls();
    const int some[] = {2, 5};
    EXPECT_EQ(classifier.AddValidTpl(2, some, 2), 0);
    EXPECT_EQ(Ids(classifier.m_vecValidTpls), std::vector<int>({202, 205}));
    // Sub id 0 adds the rest of the main id, but never a second template of the same order.
    EXPECT_EQ(classifier.AddValidTpl(2, all, 1), 0);
    // 202 and 205 are already valid, so sub id 0 can add only 201 and 206. 201 has order 2, which
    // is free, and is appended; 206 has order 4, taken by 205, and stays out.
    EXPECT_EQ(Ids(classifier.m_vecValidTpls), std::vector<int>({202, 205, 201}));
    EXPECT_EQ(classifier.AddValidTpl(2, some, 0), 3);
    EXPECT_EQ(classifier.AddValidTpl(2, nullptr, 1), 3);
    // An unknown main id is no error for AddValidTpl, unlike an empty or null id list, which gives
    // 3.
    EXPECT_EQ(classifier.AddValidTpl(77, all, 1), 0);
    EXPECT_EQ(classifier.SetValidTpls(0), 2);
    // SetValidTpls replaces the valid set where AddValidTpl extends it: 202, 205 and 201 are gone
    // afterwards. Main id 0 is refused with 2.
    EXPECT_EQ(classifier.SetValidTpls(31), 0);
    EXPECT_EQ(Ids(classifier.m_vecValidTpls), std::vector<int>({3101}));

    // The list holds positions in the filter list, not type ids: 0 is the 0x8 filter and 1 the 0x1
    // filter. SetValidFilters takes type bits, so 0x9 (0x8 + 0x1) selects both.
    EXPECT_EQ(classifier.m_vecValidFilters, std::vector<int32_t>({0, 1}));
    EXPECT_EQ(classifier.SetValidFilters(0x1), 0);
    EXPECT_EQ(classifier.m_vecValidFilters, std::vector<int32_t>({1}));
    EXPECT_EQ(classifier.SetValidFilters(0x4), 3);
    // A mask that fits no filter returns 3 and leaves the previous selection in force.
    EXPECT_EQ(classifier.m_vecValidFilters, std::vector<int32_t>({1}));
    EXPECT_EQ(classifier.SetValidFilters(0x9), 0);
    EXPECT_EQ(classifier.m_vecValidFilters, std::vector<int32_t>({0, 1}));
}

TEST(ClassifierConfig, SortOutputTemplatesKeepsPlaces)
{
    CTemplate t[4];
    for (int i = 0; i < 4; ++i)
        t[i].mainId = i + 1;
    CFakeFilter filter;
    // The arguments are the candidates, the matched templates and the ones kept without a match.
    // Kept templates 1 and 3 hold their places; the places of 2 and 4 are refilled with the
    // matched ones in match order, 4 before 2. So 1, 2, 3, 4 becomes 1, 4, 3, 2.
    filter.SortOutputTpls({&t[0], &t[1], &t[2], &t[3]}, {&t[3], &t[1]}, {&t[0], &t[2]});
    std::vector<int> ids;
    for (const CTemplate* p : filter.m_vecValidTpls)
        ids.push_back(p->mainId);
    EXPECT_EQ(ids, std::vector<int>({1, 4, 3, 2}));
    CFakeFilter none, onlyMatched, empty;
    // Without a match nothing is dropped: both candidates stay, although the third list names only
    // the first.
    none.SortOutputTpls({&t[0], &t[1]}, {}, {&t[0]});
    EXPECT_EQ(none.m_vecValidTpls.size(), 2u);
    onlyMatched.SortOutputTpls({&t[0], &t[1]}, {&t[1]}, {});
    EXPECT_EQ(onlyMatched.m_vecValidTpls, std::vector<CTemplate*>({&t[1]}));
    // The output is drawn from the candidates, so a match without candidates yields nothing.
    empty.SortOutputTpls({}, {&t[1]}, {});
    EXPECT_TRUE(empty.m_vecValidTpls.empty());
}

TEST(ClassifierConfig, FilterChain)
{
    CFilterRegistrar fake(0x8, &MakeFilter<CFakeFilter>);
    // When several templates survive, the result is the first of them: keeping main id 2 leaves
    // four templates and 201 wins. Output type 1 falls back to the list from before the filter
    // that emptied it, whose first entry is 1301.
    struct Case
    {
        const char* what;
        int outputType;
        const char* keep;
        int valid;  // main id made valid (0: all)
        int code;   // Classify
        int result; // main id * 100 + sub id, -1 none
        int calls;
    } const cases[] = {
        {"one valid template runs no filter", 0, "none", 31, 1, 3101, 0},
        {"the filter keeps the card", 0, "2", 0, 1, 201, 1},
        {"output type 0: emptied candidates leave no result", 0, "none", 0, 1, -1, 1},
        {"output type 1: the first candidate before the filter", 1, "none", 0, 1, 1301, 1},
        {"a failing filter fails the classification", 0, "Fail", 0, 0, -1, 1},
    };
    for (const Case& c : cases) {
        CClassifier classifier;
        const std::string filter = std::string("<Filter TypeID=\"0x8\" Keep=\"") + c.keep + "\"/>";
        ASSERT_EQ(classifier.Init(Write("chain.xml", Config(filter, kTemplates, c.outputType)).c_str()), 0);
        // Called after Init, which makes the whole set valid again. With 31 one template is left,
        // so it is the result without a filter call, even though "none" would have removed it.
        if (c.valid != 0)
            classifier.SetValidTpls(c.valid);
        // The counter is shared by the filter objects of all tests, so it is reset just before the
        // classification it measures.
        g_fakeFilterCalls = 0;
        CRawImage page = GreyPage();
        EXPECT_EQ(classifier.Classify(page, 300, 300), c.code) << c.what;
        const CTemplate* result = classifier.GetResult();
        EXPECT_EQ(result ? result->mainId * 100 + result->subId : -1, c.result) << c.what;
        EXPECT_EQ(g_fakeFilterCalls, c.calls) << c.what;
    }
    // A 24-bit image is classified on its grey copy; a black-border method other than 1 or 2 fails every
    // classification of several templates.
    CClassifier classifier;
    ASSERT_EQ(classifier.Init(Write("chain.xml", Config(R"(<Filter TypeID="0x8" Keep="2"/>)")).c_str()), 0);
    CRawImage colour;
    colour.Init(64, 40, 24, 300);
    CRawImage work;
    EXPECT_TRUE(classifier.PreprocessImage(colour, work));
    EXPECT_EQ(work.m_nBitCount, 8);
    classifier.m_bEraseBlackBorder = true;
    classifier.m_nEraseBlackBorderMethod = 3;
    EXPECT_EQ(classifier.Classify(colour, 300, 300), 0);
}

TEST(ClassifierExports, CallsBeforeAndAfterInitialisation)
{
    CFilterRegistrar fake(0x8, &MakeFilter<CFakeFilter>);
    // The exported functions work on one global application object, which an earlier test in the
    // same process may have left loaded. The "before" column needs it empty.
    FreeClassifier();
    int mainId = 7, subId = 7;
    int ids[] = {1};
    wchar_t name[260];
    std::vector<unsigned char> pixels(64 * 40, 255);
    // Classify takes one pointer per row, top row first; the rows here are 64 bytes apart, one
    // byte per pixel.
    std::vector<unsigned char*> rows(40);
    for (int y = 0; y < 40; ++y)
        rows[static_cast<size_t>(y)] = pixels.data() + y * 64;
    CRawImage page = GreyPage();
    CRawImage bilevel;
    bilevel.Init(64, 40, 1, 300);
    // The exported functions have their own codes: 0 is success, 1 not initialised, 2 a bad
    // argument, 3 an empty id list or no matching filter. CClassifier::Classify, in contrast,
    // returns 1 on success. The two trainer functions answer 0 in both states.
    struct Call
    {
        const char* name;
        std::function<int()> call;
        int before;
        int after;
    } const calls[] = {
        {"Classify", [&] { return Classify(rows.data(), 64, 40, 8, 300, 300); }, 1, 0},
        {"Classify 32 bits", [&] { return Classify(rows.data(), 64, 40, 32, 300, 300); }, 1, 2},
        {"Classify null rows", [&] { return Classify(nullptr, 64, 40, 8, 300, 300); }, 1, 2},
        {"Classify null row",
         [&] {
             // Works on a copy, since the other calls in the table share the row pointers.
             std::vector<unsigned char*> holes = rows;
             holes[5] = nullptr;
             return Classify(holes.data(), 64, 40, 8, 300, 300);
         },
         1, 2},
        {"Classify no height", [&] { return Classify(rows.data(), 64, 0, 8, 300, 300); }, 1, 2},
        {"ClassifyImg", [&] { return ClassifyImg(&page, 300, 300); }, 1, 0},
        {"ClassifyImg 1-bit", [&] { return ClassifyImg(&bilevel, 300, 300); }, 1, 2},
        {"ClassifyImg null", [&] { return ClassifyImg(nullptr, 300, 300); }, 1, 2},
        {"GetResult", [&] { return GetResult(&mainId, &subId); }, 1, 0},
        {"GetResultEx", [&] { return GetResultEx(&mainId, &subId, name); }, 1, 0},
        {"SetTemplates", [&] { return SetTemplates(2); }, 1, 0},
        {"SetTemplates 0", [&] { return SetTemplates(0); }, 1, 2},
        {"AddTemplate", [&] { return AddTemplate(13, ids, 1); }, 1, 0},
        {"AddTemplate -1", [&] { return AddTemplate(-1, ids, 1); }, 1, 2},
        {"AddTemplate no count", [&] { return AddTemplate(13, ids, 0); }, 1, 3},
        {"ClearTemplates", [&] { return ClearTemplates(); }, 1, 0},
        {"SetFilters", [&] { return SetFilters(0); }, 1, 0},
        {"SetFilters none", [&] { return SetFilters(0x4); }, 1, 3},
        {"InitTrainer", [&] { return InitTrainer(); }, 0, 0},
        {"Train", [&] { return Train(); }, 0, 0},
    };
    // Calls with bad arguments give 1 here too, so the missing initialisation is reported before
    // the arguments are looked at.
    for (const Call& c : calls)
        EXPECT_EQ(c.call(), c.before) << c.name << " before";
    const std::wstring path = Write("exports.xml", Config(R"(<Filter TypeID="0x8" Keep="2"/>)"));
    ASSERT_EQ(InitClassifier(path.c_str()), 0);
    // A second call reads nothing: it succeeds even when the file is gone.
    fs::remove(CCommanfuncIDCard::ws2s(path));
    EXPECT_EQ(InitClassifier(path.c_str()), 0);
    for (const Call& c : calls) {
        // Several calls in the table change the valid templates, ClearTemplates and AddTemplate
        // among them. Resetting the set before each call keeps the expected codes independent of
        // the order of the table.
        SetTemplates(2);
        EXPECT_EQ(c.call(), c.after) << c.name << " after";
    }

    // Results: the last decision, -1 and -1 without one; AddTemplate(-1) leaves the valid set alone.
    ClearTemplates();
    EXPECT_EQ(AddTemplate(2, ids, 1), 0);
    EXPECT_EQ(AddTemplate(13, ids, 1), 0);
    EXPECT_EQ(AddTemplate(-1, ids, 1), 2);
    // The valid set keeps the order of the AddTemplate calls, not that of the file: 201 comes
    // before 1301 here, while Init would put 1301 first.
    EXPECT_EQ(Ids(theApp.m_Classifier.m_vecValidTpls), std::vector<int>({201, 1301}));
    ASSERT_EQ(Classify(rows.data(), 64, 40, 8, 300, 300), 0);
    // Filling the buffer first makes a missing terminator or an unwritten name show up in the
    // comparison.
    std::fill(std::begin(name), std::end(name), L'x');
    EXPECT_EQ(GetResultEx(&mainId, &subId, name), 0);
    EXPECT_EQ(mainId * 100 + subId, 201);
    EXPECT_STREQ(name, L"Card one");
    ClearTemplates();
    // Neither 13 nor 31 is in the filter's "Keep" list. Two templates are needed, because a single
    // one would be decided without running the filter.
    AddTemplate(13, ids, 1);
    AddTemplate(31, ids, 1);
    ASSERT_EQ(Classify(rows.data(), 64, 40, 8, 300, 300), 0); // decided on nothing
    EXPECT_EQ(GetResult(&mainId, &subId), 0);
    EXPECT_EQ(mainId, -1);
    EXPECT_EQ(subId, -1);
    FreeClassifier();
    EXPECT_EQ(ClearTemplates(), 1);

    // A long template name is cut to 259 characters and a terminator.
    const std::string longName(300, 'n');
    // One template is enough to obtain a result here: no filter runs, so the missing "Keep"
    // attribute has no effect.
    ASSERT_EQ(InitClassifier(Write("long.xml", Config(R"(<Filter TypeID="0x8"/>)",
                                                      "<TemplateSet><Template MainID=\"0x5\" SubID=\"0x1\" Name=\"" +
                                                          longName + "\"/></TemplateSet>"))
                                 .c_str()),
              0);
    ASSERT_EQ(Classify(rows.data(), 64, 40, 8, 300, 300), 0);
    std::vector<wchar_t> buffer(400, L'x');
    EXPECT_EQ(GetResultEx(&mainId, &subId, buffer.data()), 0);
    EXPECT_EQ(std::wstring(buffer.data()), std::wstring(259, L'n'));
    // 259 characters and the terminator fill indexes 0 to 259, so index 260 must be untouched.
    // Callers therefore have to provide room for 260 wide characters.
    EXPECT_EQ(buffer[260], L'x');
    FreeClassifier();
}

TEST(ClassifierFront, ClassifyIDCardEx)
{
    CFilterRegistrar fake(0x8, &MakeFilter<CFakeFilter>);
    libIDCardQuelby::CClassify front;
    EXPECT_EQ(front.InitIDCardClassifierEx(Wide(Scratch() + "none.xml").c_str(), nullptr, 0), 1);
    EXPECT_FALSE(front.IsInitialised());
    ASSERT_EQ(front.InitIDCardClassifierEx(Write("front.xml", Config(R"(<Filter TypeID="0x8" Keep="2"/>)")).c_str(),
                                           nullptr, 0),
              0);
    // Initialisation is checked before the path, so even a null path succeeds once the
    // configuration is loaded.
    EXPECT_EQ(front.InitIDCardClassifierEx(nullptr, nullptr, 0), 0); // already initialised

    // Builds a page whose only varying property is its light type, so the tests below show how
    // images are selected by light.
    auto image = [](int light) {
        CRawImagePlus plus;
        plus.lightType = static_cast<LIGHTTYPE>(light);
        plus.srcImage = GreyPage();
        plus.nResolutionX = plus.nResolutionY = 300;
        return plus;
    };
    const int any[] = {0}, two[] = {2};
    int mainId = 9, subId = 9;
    std::vector<CRawImagePlus> uv = {image(4)};
    // With nothing but an image of light type 4 there is no page to classify and the call returns
    // 1. The next list adds types 2 and 1 and succeeds.
    EXPECT_EQ(front.ClassifyIDCardEx({libIDCardQuelby::CID(2, any, 1)}, uv, mainId, subId), 1);
    std::vector<CRawImagePlus> images = {image(2), image(4), image(1)};
    // A request without sub ids stands for sub id 1.
    EXPECT_EQ(front.ClassifyIDCardEx({libIDCardQuelby::CID(2, nullptr, 0), libIDCardQuelby::CID(13, any, 1)}, images,
                                     mainId, subId),
              0);
    EXPECT_EQ(mainId * 100 + subId, 201);
    EXPECT_EQ(front.ClassifyIDCardEx({libIDCardQuelby::CID(2, two, 1), libIDCardQuelby::CID(13, any, 1)}, images,
                                     mainId, subId),
              0);
    // The valid set is rebuilt from each request: 201 from the previous call would otherwise still
    // be valid and come first.
    EXPECT_EQ(mainId * 100 + subId, 202);
    // No template decided: 1, so the controller does not take -1 as a document type.
    EXPECT_EQ(front.ClassifyIDCardEx({libIDCardQuelby::CID(13, any, 1), libIDCardQuelby::CID(31, any, 1)}, images,
                                     mainId, subId),
              1);
    EXPECT_EQ(front.ClassifyIDCardInGrabDeviceEx({}, images[0].srcImage, mainId, subId), 1);
    front.FreeIDCardClassifierEx();
    // The front holds no classifier of its own here; freeing it releases the global one that the
    // exported functions use.
    EXPECT_FALSE(theApp.m_bInit);
}

TEST(ClassifierFront, EngineTypesThreeAndFourStartUp)
{
    const fs::path dir = fs::path(Scratch()) / "engine";
    // Removes what an earlier run left behind. The test damages files, so it works on a copy and
    // leaves the built engine directory intact.
    fs::remove_all(dir);
    fs::copy(fs::path(IDCARD_BINARY_DIR) / "engine", dir, fs::copy_options::recursive);
    const std::wstring engine = dir.wstring() + L"/";
    struct Case
    {
        const char* what;
        const char* file;
        bool remove; // else broken
        int code;
    } const cases[] = {
        {"whole directory", nullptr, false, 0},
        {"configuration missing", "IDCLASSIFIERANDROID.xml", true, 3},
        {"configuration broken", "IDCLASSIFIERANDROID.xml", false, 3},
        {"template list missing", "IDCARDMS.xml", true, 4},
    };
    for (const Case& c : cases) {
        // Copying again with overwrite undoes the damage of the previous case: a removed file
        // comes back and a broken one is replaced.
        fs::copy(fs::path(IDCARD_BINARY_DIR) / "engine", dir,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        // The other branch truncates the file and writes XML with unclosed elements, so the file
        // exists but does not parse.
        if (c.file != nullptr && c.remove)
            fs::remove(dir / c.file);
        else if (c.file != nullptr)
            std::ofstream(dir / c.file) << "<IDClassifier><Classifier>";
        for (int type : {3, 4}) {
            CProcess process;
            EXPECT_EQ(process.InitIDCard(nullptr, type, engine.c_str()), c.code) << c.what << " " << type;
            EXPECT_EQ(process.IsInitialised(), c.code == 0) << c.what;
            // With code 4 the classifier is already loaded when the template list fails, so it
            // stays initialised although start-up failed. FreeIDCard is thus needed after a failed
            // InitIDCard as well, and the check after it proves that it cleans up.
            EXPECT_EQ(theApp.m_bInit, c.code == 0 || c.code == 4) << c.what;
            process.FreeIDCard();
            EXPECT_FALSE(theApp.m_bInit) << c.what;
        }
    }
}

namespace {

std::set<int> EngineTemplateIds()
{
    std::set<int> ids;
    const std::string dir = std::string(IDCARD_SOURCE_DIR) + "/data/engine/";
    // Tries each entry of the directory as a template file. Those the reader refuses, such as
    // other configuration files, are skipped, so no list of file names has to be kept here.
    for (const auto& entry : fs::directory_iterator(dir)) {
        CIDCardTemplate reader;
        reader.SetCurrentPath(CStdStringW(Wide(dir)));
        std::vector<std::vector<CIDCardTemplate>> sets;
        std::vector<CProcessImage> globals;
        if (reader.ReadIDCardTemplate(CStdStringW(Wide(entry.path().string())), sets, globals) != 0)
            continue;
        for (const auto& set : sets)
            for (const CIDCardTemplate& t : set)
                ids.insert(t.nMainDocumentID);
    }
    return ids;
}

bool LowerHex(const pugi::xml_attribute& a)
{
    const std::string v = a.value();
    // Only the prefix has to be lower case: "0xd" and "0xD" pass, "0XD", "13" and a bare "0x" do
    // not. The classifier reads a main id without "0x" as 0 and rejects a filter type written
    // "0X8", so such spellings have to be caught here.
    return v.size() > 2 && v.compare(0, 2, "0x") == 0 &&
           v.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos;
}

} // namespace

TEST(ClassifierData, OurConfigurationLints)
{
    const std::string path = std::string(IDCARD_SOURCE_DIR) + "/data/engine/IDCLASSIFIERANDROID.xml";
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(path.c_str()));
    // Faults are gathered and reported together at the end, so one run shows all that were found
    // instead of stopping at the first.
    std::vector<std::string> faults;
    auto need = [&](const pugi::xml_node& n, std::initializer_list<const char*> names, const std::string& where) {
        for (const char* name : names)
            if (!n.attribute(name))
                faults.push_back(where + ": attribute " + name + " missing");
    };
    const pugi::xml_node root = doc.document_element();
    // Keyed by order, because the templates' own Filter records refer to a filter by that number
    // in their "Index" attribute.
    std::map<int, pugi::xml_node> filters; // by Order
    for (const pugi::xml_node& f : root.child("Classifier").children("Filter")) {
        const std::string where = std::string("filter ") + f.attribute("Name").value();
        need(f, {"TypeID", "Order", "Name"}, where);
        if (!LowerHex(f.attribute("TypeID")))
            faults.push_back(where + ": TypeID not written 0x...");
        // emplace leaves the map unchanged when the key exists, so the first filter of an order
        // stays and the later one is reported.
        if (!filters.emplace(f.attribute("Order").as_int(), f).second)
            faults.push_back(where + ": Order used twice");
        const std::string type = f.attribute("TypeID").value();
        if (type == "0x2")
            need(f, {"FilterThresh", "OutputType", "MatchType"}, where);
        if (type == "0x1")
            for (const pugi::xml_node& d : f.children("Dictionary"))
                need(d, {"ID", "Width", "Height"}, where);
        if (type == "0x4") {
            const pugi::xml_node size = f.child("SizeMatch");
            if (std::string(size.attribute("Status").value()) == "1" &&
                !(f.attribute("Width").as_int() > 0 && f.attribute("Height").as_int() > 0))
                faults.push_back(where + ": SizeMatch on without both sizes");
            // pugixml returns a null node for a missing child, and reading from it gives empty
            // values. A missing Region is therefore reported as missing attributes, without a
            // separate null test.
            const pugi::xml_node region = f.child("Region");
            need(region, {"Left", "Right", "Top", "Bottom"}, where);
            need(region.child("CharInfo"), {"CharH", "CharW", "Blank", "LineBlank"}, where);
            need(region.child("OrcEngine"), {"OcrMainType", "OcrSubType", "FilterType", "FillingMethod", "ImgType"},
                 where);
            if (!region.child("MRZLINE"))
                faults.push_back(where + ": no MRZLINE");
            for (const pugi::xml_node& line : region.children("MRZLINE")) {
                need(line, {"Charset", "CharNum", "MatchRatio", "LineWidth"}, where);
                // as_int gives 0 for a missing or non-numeric value, so this test covers those
                // cases besides zero and negative numbers.
                if (line.attribute("CharNum").as_int() <= 0)
                    faults.push_back(where + ": MRZLINE CharNum not above 0");
            }
        }
    }
    const std::set<int> engineIds = EngineTemplateIds();
    std::set<int> orders;
    for (const pugi::xml_node& t : root.child("TemplateSet").children("Template")) {
        const std::string where = std::string("template ") + t.attribute("Name").value();
        need(t, {"MainID", "SubID", "Order", "Name", "Width", "Height"}, where);
        if (!LowerHex(t.attribute("MainID")) || !LowerHex(t.attribute("SubID")))
            faults.push_back(where + ": MainID or SubID not written 0x...");
        if (!orders.insert(t.attribute("Order").as_int()).second)
            faults.push_back(where + ": Order used twice");
        // Base 16 accepts the "0x" prefix: "0xd" gives 13. The id must exist among the engine's
        // templates, or the classifier could decide on a document type the engine has no template
        // for.
        const int mainId = static_cast<int>(std::stol(t.attribute("MainID").value(), nullptr, 16));
        if (engineIds.count(mainId) == 0)
            faults.push_back(where + ": main id " + std::to_string(mainId) + " is no template of data/engine");
        for (const pugi::xml_node& info : t.child("Classifier").children("Filter")) {
            need(info, {"TypeID", "Index"}, where);
            auto served = filters.find(info.attribute("Index").as_int());
            // The end test comes first and protects the access to the found filter. Both order and
            // type must agree; otherwise the record is reported and skipped, as the checks below
            // read the filter it belongs to.
            if (served == filters.end() ||
                std::string(served->second.attribute("TypeID").value()) != info.attribute("TypeID").value()) {
                faults.push_back(where + ": information for no filter of its type and order");
                continue;
            }
            const std::string type = info.attribute("TypeID").value();
            if (type == "0x1")
                need(info, {"SID"}, where);
            if (type == "0x2")
                for (const pugi::xml_node& r : info.children("Region")) {
                    need(r.child("KeyWords"), {"Content", "CharNum", "CharH", "CharW", "Blank"}, where);
                    if (r.child("KeyWords").attribute("CharNum").as_int() <= 0)
                        faults.push_back(where + ": KeyWords CharNum not above 0");
                }
            if (type == "0x4") {
                // The lines are put in a vector so that they can be addressed by position: the
                // first RULE is compared with the first MRZLINE, the second with the second.
                std::vector<pugi::xml_node> lines;
                for (const pugi::xml_node& l : served->second.child("Region").children("MRZLINE"))
                    lines.push_back(l);
                size_t k = 0;
                for (const pugi::xml_node& rule : info.children("RULE")) {
                    need(rule, {"CharNum", "MrzLineIndex", "FlagPos", "Flag"}, where);
                    std::vector<int> positions;
                    CTool::str2IntArray(CStdStringW(Wide(rule.attribute("FlagPos").value())), positions);
                    // Each character of "Flag" belongs to one position in "FlagPos", so a
                    // two-character flag needs two positions.
                    if (positions.size() != std::string(rule.attribute("Flag").value()).size())
                        faults.push_back(where + ": Flag and FlagPos differ in length");
                    if (rule.attribute("CharNum").as_int() <= 0 ||
                        (k < lines.size() &&
                         rule.attribute("CharNum").as_int() != lines[k].attribute("CharNum").as_int()))
                        faults.push_back(where + ": RULE CharNum not that of its line");
                    ++k;
                }
                if (k != lines.size())
                    faults.push_back(where + ": one RULE per MRZ line is needed");
            }
        }
    }
    for (const pugi::xml_node& tovel : root.child("OCRTovel").children("Tovel")) {
        const int sub = tovel.attribute("SubType").as_int();
        if (sub != 6 && sub != 11)
            faults.push_back("engine sub type " + std::to_string(sub) + " has no dictionary of ours");
    }
    // ADD_FAILURE does not end the test, so each fault gets its own message and the loading check
    // below still runs.
    for (const std::string& fault : faults)
        ADD_FAILURE() << fault;

    // The configuration loads from the engine directory the build assembled, where its PCA model lies.
    CClassifier classifier;
    CSilentOcr silent;
    // Must come before Init, which loads the listed engines through this reader.
    classifier.SetOcr(&silent);
    const std::string built = std::string(IDCARD_BINARY_DIR) + "/engine/IDCLASSIFIERANDROID.xml";
    EXPECT_EQ(classifier.Init(Wide(built).c_str()), 0);
    // The map holds one entry per order, so equal sizes show that Init dropped no filter of the
    // linted file.
    EXPECT_EQ(classifier.m_vecFilters.size(), filters.size());
    EXPECT_EQ(classifier.m_vecOcrTovel.size(), 2u);
}
