/*
 * Exercises the engine object from start-up through template requests and image loading to frame
 * processing, mostly by its return codes and the state its accessors show. Start-up must succeed
 * before files, buffers or frames can be loaded; until then the loaders refuse and store nothing.
 * File, byte and frame loads replace the held image, whereas pixel data and path loads append one
 * record for each light. A camera frame is also kept as raw bytes, which the later colour
 * conversion reads together with the rotation, region and corner settings made on the engine.
 * Tests write their engine directories afresh below the scratch directory, so start-up can be
 * tried with files removed or broken.
 */
#include "controller/Process.h"
#include "ProcessFixture.h"
#include "TestData.h"
#include "base/CommanfuncIDCard.h"
#include "service/ImageProcess.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The source directory is a string literal macro joined to the path at compile time, so the sample
// is found whatever the working directory of the test run is.
const char* const kSampleImage = IDCARD_SOURCE_DIR "/data/samples/id-che.jpg";

// Removes what an earlier call with the same name left. The start-up test for broken files relies
// on this, since it calls with one name for each case and must not inherit the previous case's
// damage.
fs::path Scratch(const std::string& name)
{
    fs::path dir = fs::path(testdata::ScratchDir()) / "process" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Start-up takes wide paths. It also accepts a directory without the final slash, but with it the
// path is used unchanged.
std::wstring Wide(const fs::path& p)
{
    return p.wstring() + L"/";
}

// An engine started up on the fixture directory.
void PrepareRequests(CProcess& engine, const fs::path& dir)
{
    // An ASSERT inside a helper leaves only the helper. If start-up fails here the failure is
    // recorded and the calling test still runs on.
    ASSERT_EQ(engine.InitIDCard(nullptr, 1, Wide(dir).c_str()), 0);
}

// Keeps the order of the requests and any repeated id, so a comparison with a list checks order
// and duplicates as well as content.
std::vector<int> RequestedMainIds(const CProcess& engine)
{
    std::vector<int> ids;
    for (const auto& id : engine.Requests())
        ids.push_back(id.GetMainID());
    return ids;
}

} // namespace

TEST(ProcessStartUp, EngineTypesWithoutAClassifierAnswerTheClassifierCode)
{
    // Both template lists are written, so a type that expects the second list can't fail merely
    // because that file is absent, and the code 3 below is down to the classifier.
    fs::path dir = Scratch("types");
    processfixture::WriteEngineDirectory(dir);
    processfixture::WriteEngineDirectory(dir, "IDCARDV.xml");
    // Types 3 and 4 need the classifier library's "IDCLASSIFIERANDROID.xml", which this directory lacks; 5, 6 and
    // all others have no classifier.
    for (int type : {-1, 0, 3, 4, 5, 6, 9, 65536}) {
        // A new engine for each type, so that a refused start-up can't profit from classifiers
        // loaded for the type before.
        CProcess engine;
        EXPECT_EQ(engine.InitIDCard(nullptr, type, Wide(dir).c_str()), 3) << type;
        EXPECT_FALSE(engine.IsInitialised()) << type;
    }
    for (int type : {1, 2, 7, 8}) {
        CProcess engine;
        EXPECT_EQ(engine.InitIDCard(nullptr, type, Wide(dir).c_str()), 0) << type;
        EXPECT_TRUE(engine.IsInitialised()) << type;
        EXPECT_EQ(engine.EngineType(), type);
    }
}

TEST(ProcessStartUp, MissingOrBrokenFilesFailStartUp)
{
    struct Case
    {
        // The two classifier files answer 3 when missing or broken; the other files listed here,
        // among them the template list, the card and region tables and the MRZ files, answer 4.
        const char* file;
        bool remove; // else replaced by broken XML
        int expected;
    } cases[] = {
        {"IDCARDS.xml", true, 4},
        {"IDCARDS.xml", false, 4},
        {"CARDINFO.xml", true, 4},
        {"CARDINFO.xml", false, 4},
        {"COUNTRY_REGION_INFO.xml", true, 4},
        {"IDCMRZ2.xml", true, 4},
        {"IDCMRZ3.xml", false, 4},
        {"Judge2_31.xml", true, 4},
        {"ZEVClassifier.xml", true, 3},
        {"ZEVClassifierMRZ.xml", false, 3},
    };
    for (const auto& c : cases) {
        fs::path dir = Scratch("broken");
        processfixture::WriteEngineDirectory(dir);
        if (c.remove)
            fs::remove(dir / c.file);
        else
            processfixture::WriteFile(dir / c.file, "<IDCARD><CardInfo mainId=");
        // The engine is made after the damage is done and then used for both start-ups, because
        // the second one has to succeed on the very object whose first start-up failed.
        CProcess engine;
        int code = engine.InitIDCard(nullptr, 1, Wide(dir).c_str());
        EXPECT_FALSE(engine.IsInitialised()) << c.file;
        EXPECT_EQ(code, c.expected) << c.file;
        // A later start-up on a whole directory succeeds: the failed one left nothing in the way.
        processfixture::WriteEngineDirectory(dir);
        EXPECT_EQ(engine.InitIDCard(nullptr, 1, Wide(dir).c_str()), 0) << c.file;
    }
}

TEST(ProcessStartUp, TemplateListByEngineType)
{
    fs::path dir = Scratch("lists");
    processfixture::WriteEngineDirectory(dir, "IDCARDV.xml");
    CProcess engine;
    ASSERT_EQ(engine.InitIDCard(nullptr, 7, Wide(dir).c_str()), 0);
    // Start-up itself has already read three template lists, and the indices checked below count
    // on from there.
    size_t before = 3;
    ASSERT_EQ(engine.Templates().size(), before);
    // Each engine type reads its own list file. This directory was written with the list of type 7
    // only, so type 1 finds nothing.
    EXPECT_EQ(engine.LoadRecogTemplate(1), 4); // no IDCARDS.xml here
    EXPECT_EQ(engine.LoadRecogTemplate(7), 0);
    // Reading the list again appends templates instead of replacing them, 3 + 3 = 6, while the
    // path list holds three entries. The newly read ones therefore start at index 3.
    EXPECT_EQ(engine.TemplatePaths().size(), 3u);
    // The three fixed templates are read, no document template.
    ASSERT_EQ(engine.Templates().size(), before + 3);
    EXPECT_EQ(engine.Templates()[before].front().nMainDocumentID, 1034);
    EXPECT_EQ(engine.Templates()[before + 2].front().nMainDocumentID, 18006);
    EXPECT_EQ(engine.LoadRecogTemplate(5), 4); // IDCARDMS.xml missing
    EXPECT_EQ(engine.Language(), 0);
    // The language switch is a side effect that stays although the call fails with 4. Type 5,
    // which fails in the same way just before, leaves the language at 0.
    EXPECT_EQ(engine.LoadRecogTemplate(6), 4); // switches field names to English before reading the list
    EXPECT_EQ(engine.Language(), 1);
    EXPECT_EQ(engine.LoadRecogTemplate(0), 4);
}

TEST(ProcessStartUp, EngineDirectoryGetsOneSeparator)
{
    struct Case
    {
        // A slash or a backslash at the end counts as the separator already present; only a path
        // without either gets a slash added.
        const wchar_t* in;
        std::wstring out;
    } cases[] = {
        {L"/data/engine", L"/data/engine/"},
        {L"/data/engine/", L"/data/engine/"},
        {L"C:\\engine\\", L"C:\\engine\\"},
    };
    for (const auto& c : cases) {
        CStdStringW out;
        EXPECT_EQ(CProcess::GetRealDirectory(c.in, out), 0);
        EXPECT_EQ(std::wstring(out), c.out);
    }
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    std::wstring expected = std::wstring(cwd, cwd + std::strlen(cwd)) + L"/";
    // Null and the empty string both stand for the current working directory. The cast gives the
    // two list elements one common type, without which the loop's list couldn't be deduced.
    for (const wchar_t* empty : {static_cast<const wchar_t*>(nullptr), L""}) {
        CStdStringW out;
        EXPECT_EQ(CProcess::GetRealDirectory(empty, out), 0);
        EXPECT_EQ(std::wstring(out), expected);
    }
    // A long directory is kept whole.
    std::wstring longDir(5000, L'd');
    CStdStringW out;
    CProcess::GetRealDirectory(longDir.c_str(), out);
    // 5000 characters plus the added separator, so nothing was cut to a fixed buffer.
    EXPECT_EQ(out.size(), 5001u);
}

TEST(ProcessStartUp, VersionTextIsCutToTheBuffer)
{
    wchar_t small[12];
    // Two elements more than the size passed below are filled with a marker, so a write at index
    // 10, such as a terminator, would be noticed.
    std::wmemset(small, L'#', 12);
    EXPECT_EQ(CProcess::GetVersionInfo(small, 10), 1);
    // The ten characters fill the buffer and leave no room for a terminator, so the comparison
    // passes the length instead of reading up to a zero.
    EXPECT_EQ(std::wstring(small, 10), L"DIVIDE DIZ");
    EXPECT_EQ(small[10], L'#');
    wchar_t whole[300];
    EXPECT_EQ(CProcess::GetVersionInfo(whole, 300), 1);
    EXPECT_STREQ(whole, L"DIVIDE DIZ 6.7.5.5");
    // A null buffer or a negative size is answered with 1 as well, so the code doesn't tell
    // whether any text was delivered.
    EXPECT_EQ(CProcess::GetVersionInfo(nullptr, 300), 1);
    EXPECT_EQ(CProcess::GetVersionInfo(whole, -5), 1);
}

TEST(ProcessRequests, RequestListsAndTemplatesOnDemand)
{
    fs::path dir = Scratch("requests");
    processfixture::WriteEngineDirectory(dir);
    CProcess engine;
    PrepareRequests(engine, dir);
    // Counts what start-up read, so the checks below measure only the templates that requests add.
    size_t fixed = engine.Templates().size();

    int subs[] = {0};
    EXPECT_EQ(engine.SetIDCardID(2, subs, 1), 0);
    EXPECT_EQ(RequestedMainIds(engine), std::vector<int>({2}));
    EXPECT_EQ(engine.Templates().size(), fixed + 1); // read on demand
    // Three answers: 0 for templates already in memory, 1 for an id that can be read but hasn't
    // been yet, -1 for an unknown id.
    EXPECT_EQ(engine.CheckTemplateExist(2), 0);
    EXPECT_EQ(engine.CheckTemplateExist(5), 1);
    EXPECT_EQ(engine.CheckTemplateExist(77), -1);

    int three[] = {1, 2, 3};
    EXPECT_EQ(engine.AddIDCardID(5, three, 3), 0);
    // The repeated id answers 0 but doesn't touch the earlier request, which still has its three
    // sub ids afterwards.
    EXPECT_EQ(engine.AddIDCardID(5, subs, 1), 0); // already requested: not appended again
    ASSERT_EQ(RequestedMainIds(engine), std::vector<int>({2, 5}));
    EXPECT_EQ(engine.Requests()[1].GetCount(), 3);
    EXPECT_EQ(engine.Requests()[1].GetSubID(2), 3);
    EXPECT_EQ(engine.Templates().size(), fixed + 2);
    // An unknown id leaves the existing requests in place when added. When set, as further down,
    // it empties the list before failing.
    EXPECT_EQ(engine.AddIDCardID(77, subs, 1), -1);
    EXPECT_EQ(engine.Requests().size(), 2u);

    EXPECT_EQ(engine.SetIDCardID(77, subs, 1), -1);
    EXPECT_TRUE(engine.Requests().empty());
    // A count of 4 with a null pointer must not be believed: the request is made with no sub ids.
    EXPECT_EQ(engine.SetIDCardID(2, nullptr, 4), 0); // no sub ids to copy
    EXPECT_EQ(engine.Requests()[0].GetCount(), 0);
    // Main id 0 is accepted and merely clears the list, so success here doesn't mean there is a
    // request.
    EXPECT_EQ(engine.SetIDCardID(0, subs, 1), 0);
    EXPECT_TRUE(engine.Requests().empty());
    EXPECT_EQ(engine.SetIDCardID(31, subs, 1), 0);
    // Asking for 31 also brings in main id 2 behind it, so a single call can leave two requests.
    EXPECT_EQ(RequestedMainIds(engine), std::vector<int>({31, 2}));

    // The repeated 5 is dropped and the order of first appearance is kept, giving 5, 2.
    int ids[] = {5, 2, 5};
    EXPECT_EQ(engine.SetIDCardRecogID(ids, 3), 0);
    EXPECT_EQ(RequestedMainIds(engine), std::vector<int>({5, 2}));
    int bad[] = {2, 77};
    EXPECT_EQ(engine.SetIDCardRecogID(bad, 2), -1);
    EXPECT_EQ(engine.SetIDCardRecogID(nullptr, 2), -1);
    engine.ResetIDCardID();
    EXPECT_TRUE(engine.Requests().empty());
}

TEST(ProcessRequests, MaskRequests)
{
    struct Case
    {
        // One main id comes from a mask. Mask 0x6 has bits 1 and 2 set and gives 2, the id of the
        // lower bit. Bits 0 and 15 give 1 and 16, while bits 16 and 31 start a second range at
        // 1000 and give 1000 and 1015.
        int mask;
        int mainId; // 0: nothing appended
    } cases[] = {{1, 1}, {0x6, 2}, {1 << 15, 16}, {1 << 16, 1000}, {static_cast<int>(0x80000000u), 1015}, {0, 0}};
    // This engine is never started up: mask requests are built without looking at the templates,
    // unlike requests by card id.
    CProcess engine;
    for (const auto& c : cases) {
        int subs[] = {4};
        EXPECT_EQ(engine.SetRecogID(c.mask, subs, 1), 0);
        EXPECT_EQ(RequestedMainIds(engine), c.mainId ? std::vector<int>({c.mainId}) : std::vector<int>()) << c.mask;
    }
    // Setting replaces the list and adding extends it, so bit 0 and then bit 17 leave 1 and 1001
    // in that order.
    engine.SetRecogID(1, nullptr, 0);
    engine.AddRecogID(1 << 17, nullptr, 0);
    EXPECT_EQ(RequestedMainIds(engine), std::vector<int>({1, 1001}));
}

TEST(ProcessRequests, BrokenTemplateFileGivesFour)
{
    fs::path dir = Scratch("broken-template");
    processfixture::WriteEngineDirectory(dir);
    // The file is broken before start-up, yet start-up succeeds, because this template is read
    // only when it is requested.
    processfixture::WriteFile(dir / "5.xml", "<IDCARD><CIDCardTemplate");
    CProcess engine;
    PrepareRequests(engine, dir);
    int subs[] = {0};
    // The id is known but its file can't be parsed, which gives 4 and not the -1 of an unknown id,
    // and no request is left behind.
    EXPECT_EQ(engine.SetIDCardID(5, subs, 1), 4);
    EXPECT_TRUE(engine.Requests().empty());
}

TEST(ProcessRequests, ClassifyOrTakeTheTemplate)
{
    fs::path dir = Scratch("choice");
    processfixture::WriteEngineDirectory(dir);
    CProcess engine;
    PrepareRequests(engine, dir);
    int any[] = {0};
    ASSERT_EQ(engine.SetIDCardID(5, any, 1), 0);
    ASSERT_EQ(engine.AddIDCardID(2, any, 1), 0);
    // The last list read belongs to main id 2 and holds a single template. Main id 5 has several,
    // and the cases below depend on that difference.
    ASSERT_EQ(engine.Templates().back().size(), 1u);

    struct Case
    {
        int mainId;
        std::vector<int> subs;
        // 1 means a classifier has to decide, 0 that the template is settled, -1 that the request
        // fits nothing. Sub id 0 leaves the choice open: for main id 5 it gives 1, for main id 2,
        // with its single template, it gives 0. That single template is taken even for sub id 7.
        int expected;
        // Main id 5 with sub id 0 still needs classification but also delivers a template, sub id
        // 1, so an answer of 1 doesn't rule out a filled result.
        int subOut; // sub id of the chosen template, when one is taken
    } cases[] = {
        {5, {0}, 1, 1},  {5, {2}, 0, 2},      {5, {9}, -1, -1}, {2, {0}, 0, 1},    {2, {7}, 0, 1},
        {5, {}, -1, -1}, {5, {1, 2}, -1, -1}, {0, {0}, -1, -1}, {77, {0}, -1, -1}, {5, {-1}, -1, -1},
    };
    for (const auto& c : cases) {
        std::vector<CID> requests;
        requests.emplace_back(c.mainId, c.subs.data(), static_cast<int>(c.subs.size()));
        bool have = false;
        CIDCardTemplate out;
        EXPECT_EQ(engine.isNeedClassification(requests, have, out), c.expected) << c.mainId;
        if (c.subOut > 0) {
            EXPECT_TRUE(have);
            EXPECT_EQ(out.nSubID, c.subOut) << c.mainId;
        }
    }
    std::vector<CID> two = engine.Requests();
    // Starts as true so the call has to clear it: with two requests no single template can be
    // handed out.
    bool have = true;
    CIDCardTemplate out;
    EXPECT_EQ(engine.isNeedClassification(two, have, out), 1);
    EXPECT_FALSE(have);

    // Sub id 0 accepts the first template and is overwritten with the one found, so it has to be
    // set again before each further search. Sub id 4 matches nothing, and the answer is then 0.
    int mainId = 5, subId = 0;
    EXPECT_EQ(engine.findTemplate(mainId, subId, out), 1);
    EXPECT_EQ(subId, 1);
    subId = 3;
    EXPECT_EQ(engine.findTemplate(mainId, subId, out), 1);
    EXPECT_EQ(out.nSubID, 3);
    subId = 4;
    EXPECT_EQ(engine.findTemplate(mainId, subId, out), 0);
}

TEST(ProcessRequests, CardInfo)
{
    fs::path dir = Scratch("cardinfo");
    processfixture::WriteEngineDirectory(dir);
    CProcess engine;
    PrepareRequests(engine, dir);
    int mainId = 0, region = 0, size = 0;
    bool automatic = false;
    wchar_t name[256] = {}, regionName[256] = {};
    // The index counts the cards of the list from 0. It has three here, so -1 and 3 are the
    // nearest values outside on either side.
    EXPECT_EQ(engine.GetCardInfo(-1, name, 256, regionName, 256, mainId, region, automatic, size), 3);
    EXPECT_EQ(engine.GetCardInfo(3, name, 256, regionName, 256, mainId, region, automatic, size), 3);
    EXPECT_EQ(engine.GetCardInfo(0, name, 256, regionName, 256, mainId, region, automatic, size), 0);
    EXPECT_EQ(mainId, 2);
    EXPECT_EQ(region, 156);
    EXPECT_TRUE(automatic);
    EXPECT_EQ(size, 1);
    EXPECT_STREQ(name, L"\u8EAB\u4EFD\u8BC1");
    EXPECT_STREQ(regionName, L"\u4E2D\u56FD");
    engine.SetLanguage(1);
    // Clears the name from the call before, so the English name can't be confused with leftovers
    // of the other language.
    std::wmemset(name, 0, 256);
    engine.GetCardInfo(0, name, 256, regionName, 256, mainId, region, automatic, size);
    EXPECT_STREQ(name, L"Resident card");
    // Main id 5 has a card but no known region; 31 has no card.
    EXPECT_EQ(engine.GetCardInfo(1, name, 256, regionName, 256, mainId, region, automatic, size), -1);
    // The main id is filled in although the call answers -1, so the output values may change even
    // when the information is incomplete.
    EXPECT_EQ(mainId, 5);
    EXPECT_EQ(engine.GetCardInfo(2, name, 256, regionName, 256, mainId, region, automatic, size), -1);
    // A short buffer is never written past.
    wchar_t tiny[4] = {L'#', L'#', L'#', L'#'};
    engine.GetCardInfo(0, tiny, 3, regionName, 256, mainId, region, automatic, size);
    // Three characters fill the stated size with no terminator, and the fourth element keeps its
    // marker.
    EXPECT_EQ(std::wstring(tiny, 4), L"Res#");
}

TEST(ProcessImages, NotInitialisedLoadersChangeNothing)
{
    CProcess engine;
    // The buffer is real and large enough for the sizes passed, so the refusals come from the
    // missing start-up and not from bad arguments. The two frame loaders say so with -1, the
    // others with 1.
    unsigned char pixels[64 * 64] = {};
    EXPECT_EQ(engine.LoadImageToMemory(L"/nowhere.jpg", 1), 1);
    EXPECT_EQ(engine.LoadByteStream(pixels, 64, 1), 1);
    EXPECT_EQ(engine.LoadImagePath(L"/nowhere.jpg", 1), 1);
    EXPECT_EQ(engine.LoadImageData(pixels, 64, 64, 8, 1, 300, 300, 0), 1);
    EXPECT_EQ(engine.LoadBufferImageEx(pixels, 8, 8, 8, 0), -1);
    EXPECT_EQ(engine.LoadBufferImageMRZIOS(pixels, 8, 8, 8), -1);
    EXPECT_TRUE(engine.Images().empty());
}

TEST(ProcessImages, FileTypeColourAndRegionTypes)
{
    const unsigned char bmp[] = {'B', 'M'}, tiffI[] = {'I', 'I'}, tiffM[] = {'M', 'M'}, jpeg[] = {0xFF, 0xD8},
                        png[] = {0x89, 'P'};
    // The type is read from the first two bytes: 0 for JPEG, 1 for BMP and -1 for the rest,
    // including PNG and TIFF. One byte alone isn't enough to decide.
    EXPECT_EQ(CProcess::GetImageFileType(bmp, 2), 1);
    EXPECT_EQ(CProcess::GetImageFileType(tiffI, 2), -1);
    EXPECT_EQ(CProcess::GetImageFileType(tiffM, 2), -1);
    EXPECT_EQ(CProcess::GetImageFileType(jpeg, 2), 0);
    EXPECT_EQ(CProcess::GetImageFileType(png, 2), -1);
    EXPECT_EQ(CProcess::GetImageFileType(jpeg, 1), -1);
    EXPECT_EQ(CProcess::GetImageFileType(nullptr, 2), -1);

    struct Yuv
    {
        // U and V come in centred on 0. Luma 255 gives white and luma 0 black whatever the chroma.
        // In between, V raises red and lowers green: luma 100 with V = 100 gives 240, 28, 100.
        // Results are held to 0..255, as the last row shows at both ends.
        int y, u, v, r, g, b;
    } colours[] = {{255, 50, -50, 255, 255, 255},
                   {100, 0, 0, 100, 100, 100},
                   {100, 0, 100, 240, 28, 100},
                   {0, 100, 100, 0, 0, 0},
                   {128, -128, 127, 255, 81, 0}};
    for (const auto& c : colours) {
        unsigned char r, g, b;
        EXPECT_EQ(CProcess::ConvertYUVtoRGB(c.y, c.u, c.v, r, g, b), 0);
        EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({c.r, c.g, c.b})) << c.y << " " << c.u << " " << c.v;
    }

    CProcess engine;
    // The plain reset restores the five default region types, while the passport device's reset
    // leaves none until one is chosen.
    EXPECT_EQ(engine.ResetImageData(), 0);
    EXPECT_EQ(engine.RegionTypes(), std::vector<int>({0, 1, 2, 3, 4}));
    EXPECT_EQ(engine.ResetImageData2PassportDevice(), 0);
    EXPECT_TRUE(engine.RegionTypes().empty());
    EXPECT_EQ(engine.SetCurrentRegionType(1), 0);
    // The chosen type moves to the front and others follow as alternatives. Type 2 can't be chosen
    // and gives -101.
    EXPECT_EQ(engine.RegionTypes(), std::vector<int>({1, 0, 2, 3}));
    EXPECT_EQ(engine.SetCurrentRegionType(2), -101);
}

// Gives each test its own started engine, so images, frames and settings don't carry over from one
// test to the next.
class ProcessLoaders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = Scratch("loaders");
        processfixture::WriteEngineDirectory(dir);
        ASSERT_EQ(engine.InitIDCard(nullptr, 1, Wide(dir).c_str()), 0);
    }
    fs::path dir;
    CProcess engine;
};

TEST_F(ProcessLoaders, FilesAndEncodedBytes)
{
    EXPECT_EQ(engine.LoadImageToMemory(CCommanfuncIDCard::s2ws(kSampleImage).c_str(), 2), 0);
    ASSERT_EQ(engine.Images().size(), 1u);
    EXPECT_EQ(engine.Images()[0].lightType, 0); // infrared is stored as 0
    EXPECT_TRUE(engine.ImageLoaded());

    CRawImage small;
    // 19 pixels wide and 100 high: one short side is enough to have the picture refused with 5,
    // while the 40 x 40 picture below passes.
    ASSERT_EQ(small.Init(19, 100, 24, 300), 1);
    fs::path smallFile = dir / "small.png";
    small.Save(smallFile.wstring().c_str(), 2);
    CRawImage square;
    square.Init(40, 40, 8, 300);
    fs::path squareFile = dir / "square.png";
    square.Save(squareFile.wstring().c_str(), 2);
    struct Case
    {
        // A readable picture that is too small gives 5; a missing file, a file that is no picture,
        // an empty path and an overlong one all give 3.
        std::wstring path;
        int expected;
    } cases[] = {{smallFile.wstring(), 5},
                 {(dir / "missing.jpg").wstring(), 3},
                 {(dir / "IDCARDS.xml").wstring(), 3},
                 {squareFile.wstring(), 0},
                 {L"", 3},
                 {std::wstring(5000, L'x') + L".jpg", 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(engine.LoadImageToMemory(c.path.c_str(), 1), c.expected);
        // A failed load must also drop the image held before. The valid picture in the middle of
        // the list shows that loading recovers after failures and gives the later rows something
        // to drop.
        EXPECT_EQ(engine.Images().size(), c.expected == 0 ? 1u : 0u);
    }
    EXPECT_EQ(engine.LoadImageToMemory(nullptr, 1), 3);

    std::ifstream in(kSampleImage, std::ios::binary);
    // The parentheses around the first iterator are needed: without them the line would declare a
    // function instead of a vector.
    std::vector<unsigned char> jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<unsigned char> tiff = {'I', 'I', 42, 0}, broken = {0xFF, 0xD8, 0, 0, 0, 0};
    // The first 200 bytes of a real JPEG have a valid beginning but no complete picture, so the
    // decoder has to notice the early end.
    std::vector<unsigned char> truncated(jpeg.begin(), jpeg.begin() + 200);
    // Bytes of an unsupported type, or none at all, give 6. Bytes that start like a JPEG but can't
    // be decoded give 3.
    EXPECT_EQ(engine.LoadByteStream(tiff.data(), 4, 1), 6);
    EXPECT_EQ(engine.LoadByteStream(broken.data(), 6, 1), 3);
    EXPECT_EQ(engine.LoadByteStream(truncated.data(), 200, 1), 3);
    EXPECT_EQ(engine.LoadByteStream(nullptr, 0, 1), 6);
    EXPECT_TRUE(engine.Images().empty());
    EXPECT_EQ(engine.LoadByteStream(jpeg.data(), static_cast<int>(jpeg.size()), 4), 0);
    ASSERT_EQ(engine.Images().size(), 1u);
    EXPECT_EQ(engine.Images()[0].lightType, 4);
    EXPECT_EQ(engine.GetRequiredImageType(1), 2);
    EXPECT_EQ(engine.GetRequiredImageType(3), 1);
}

TEST_F(ProcessLoaders, SecondLoadReplacesTheFirst)
{
    EXPECT_EQ(engine.LoadImageToMemory(CCommanfuncIDCard::s2ws(kSampleImage).c_str(), 1), 0);
    int width = engine.Images()[0].srcImage.m_nWidth;
    // An NV21 frame is one luma byte per pixel followed by half as many chroma bytes: 64 * 48 * 3
    // / 2 = 4608.
    std::vector<unsigned char> frame(64 * 48 * 3 / 2, 77);
    EXPECT_EQ(engine.LoadBufferImageEx(frame.data(), 64, 48, 24, 0), 0);
    ASSERT_EQ(engine.Images().size(), 1u);
    EXPECT_NE(engine.Images()[0].srcImage.m_nWidth, width);
    EXPECT_EQ(engine.Images()[0].srcImage.m_nWidth, 64);
    // Although format 24 was asked for, the image holds just the 8-bit luma at first. Colour is
    // made later from the held copy of the frame.
    EXPECT_EQ(engine.Images()[0].srcImage.m_nBitCount, 8);
    EXPECT_EQ(engine.Images()[0].lightType, 0);
    EXPECT_TRUE(engine.FrameHeld());
    EXPECT_TRUE(engine.ServiceHoldsFrame());
    EXPECT_EQ(engine.FrameCopy().size(), frame.size());
    EXPECT_EQ(engine.LoadImageToMemory(CCommanfuncIDCard::s2ws(kSampleImage).c_str(), 1), 0);
    EXPECT_EQ(engine.Images()[0].srcImage.m_nWidth, width);
    // Loading a file must let go of the frame, or a later colour conversion could overwrite the
    // photo with an old camera picture.
    EXPECT_FALSE(engine.FrameHeld());
}

// Photo after photo the loaders decode into the block the previous request held: whatever the sizes and formats,
// each load must give what a fresh image loading the same data gives (pixels, padding, geometry, resolution, light
// type, path), and failed loads leave no image.
TEST_F(ProcessLoaders, PhotoAfterPhotoMatchesAFreshLoad)
{
    // Fills whole lines including the padding bytes. In the calls below format 0 goes with the
    // .jpg names and 2 with .png.
    auto picture = [&](const char* name, int width, int height, int bits, int format) {
        CRawImage image;
        EXPECT_EQ(image.Init(width, height, bits, 200), 1);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < image.m_nLineLength; ++x)
                image.Row(y)[x] = static_cast<unsigned char>((x * 7 + y * 13) & 0xFF);
        const fs::path file = dir / name;
        image.Save(file.wstring().c_str(), format);
        return file.wstring();
    };
    const std::wstring big = picture("big.jpg", 640, 480, 24, 0), small = picture("small.jpg", 123, 77, 24, 0);
    // The grey picture changes the bit count and line length, and the last one has exactly the
    // size of the big one, so reuse of the memory block is tried with and without a change of
    // geometry.
    const std::wstring grey = picture("grey.png", 301, 99, 8, 2), same = picture("same.jpg", 640, 480, 24, 0);
    // Returns nothing because ASSERT macros need a void function. A failure ends only this check,
    // and the loop around it goes on.
    auto expectFresh = [&](const std::wstring& path, const std::vector<unsigned char>* bytes, int light) {
        CRawImage fresh;
        if (bytes != nullptr)
            ASSERT_EQ(fresh.Load(bytes->data(), static_cast<int>(bytes->size()), 0), 0);
        else
            ASSERT_EQ(fresh.Load(path.c_str()), 0);
        // Loading from a path stamps the light type on the image, so the fresh copy gets it by
        // hand. For encoded bytes the fresh image's own value is compared as it is.
        if (bytes == nullptr)
            fresh.m_nLightType = light;
        ASSERT_EQ(engine.Images().size(), 1u);
        const CRawImage& got = engine.Images()[0].srcImage;
        ASSERT_EQ(got.m_nWidth, fresh.m_nWidth);
        ASSERT_EQ(got.m_nHeight, fresh.m_nHeight);
        ASSERT_EQ(got.m_nBitCount, fresh.m_nBitCount);
        // Must match before the rows are compared, since this length decides how many bytes are
        // read from both images.
        ASSERT_EQ(got.m_nLineLength, fresh.m_nLineLength);
        EXPECT_EQ(got.m_nResolutionX, fresh.m_nResolutionX);
        EXPECT_EQ(got.m_nLightType, fresh.m_nLightType);
        EXPECT_EQ(std::wstring(got.m_szPath), std::wstring(fresh.m_szPath));
        for (int y = 0; y < got.m_nHeight; ++y)
            ASSERT_EQ(std::memcmp(got.Row(y), fresh.Row(y), static_cast<size_t>(got.m_nLineLength)), 0) << y;
    };
    std::ifstream in(fs::path(small), std::ios::binary);
    const std::vector<unsigned char> smallBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The order makes the picture shrink, lose colour, grow, stay the same size and shrink again,
    // so stale bytes or an old geometry in the reused block would show.
    for (const std::wstring* path : {&big, &small, &grey, &big, &same, &small}) {
        ASSERT_EQ(engine.LoadImageToMemory(path->c_str(), 4), 0);
        expectFresh(*path, nullptr, 4);
    }
    ASSERT_EQ(engine.LoadByteStream(smallBytes.data(), static_cast<int>(smallBytes.size()), 1), 0);
    expectFresh(small, &smallBytes, 1);
    // Failing and then loading again checks that the engine isn't left with a block it has given
    // up or only half described.
    EXPECT_EQ(engine.LoadImageToMemory((dir / "missing.jpg").wstring().c_str(), 1), 3);
    EXPECT_TRUE(engine.Images().empty());
    ASSERT_EQ(engine.LoadImageToMemory(big.c_str(), 1), 0);
    expectFresh(big, nullptr, 1);
    engine.FreeIDCard();
    EXPECT_TRUE(engine.Images().empty());
}

TEST_F(ProcessLoaders, RawRowsAndFrames)
{
    std::vector<unsigned char> rows(30 * 20 * 3);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<unsigned char>(i);
    struct Case
    {
        int width, height, format, kind;
        // The length is checked against what size and kind need: 30 * 20 * 3 = 1800 bytes for
        // colour rows, 900 for a frame. One byte less gives -3, while a zero side gives -2
        // whatever the length.
        int64_t length;
        int expected;
        // An unknown kind answers -3 and still leaves one empty image, so after an error the image
        // list isn't necessarily empty.
        size_t images;
    } cases[] = {
        {30, 20, 24, 1, 30 * 20 * 3, 0, 1},      // raw colour rows
        {30, 20, 24, 1, 30 * 20 * 3 - 1, -3, 0}, // one byte short
        {30, 20, 8, 0, 30 * 20 * 3 / 2, 0, 1},   // NV21 frame
        {30, 20, 8, 0, 30 * 20, -3, 0},          // luma only: refused, not read past
        {30, 0, 8, 0, 0, -2, 0},
        {0, 20, 8, 1, 0, -2, 0},
        {30, 20, 7, 1, 30 * 20 * 3, -3, 0}, // no such bit count
        {30, 20, 8, 5, 30 * 20 * 3, -3, 1}, // other kind: empty image, refused by the service
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine.LoadBufferImageEx(rows.data(), c.width, c.height, c.format, c.kind, c.length), c.expected)
            << c.width << "x" << c.height << " kind " << c.kind << " length " << c.length;
        EXPECT_EQ(engine.Images().size(), c.images);
    }
    ASSERT_EQ(engine.LoadBufferImageEx(rows.data(), 30, 20, 24, 1, 30 * 20 * 3), 0);
    const CRawImage& image = engine.Images()[0].srcImage;
    // The second row starts at byte 30 * 3 = 90 of the input, so rows are taken from the top down
    // without padding in the source.
    EXPECT_EQ(image.Row(1)[0], rows[90]);
    EXPECT_EQ(engine.LoadBufferImageEx(nullptr, 30, 20, 8, 0, 0), -3);
    EXPECT_EQ(engine.LoadBufferImageMRZIOS(rows.data(), 30, 20, 8, 600), 0);
    // One byte short of 30 * 20 = 600 is refused; this loader reports it, like a null pointer, as
    // -1.
    EXPECT_EQ(engine.LoadBufferImageMRZIOS(rows.data(), 30, 20, 8, 599), -1);
    EXPECT_EQ(engine.LoadBufferImageMRZIOS(nullptr, 30, 20, 8), -1);
}

TEST_F(ProcessLoaders, HeldFrameToColour)
{
    // 4 x 2 frame: luma 100 everywhere, chroma pair (V, U) = (228, 128) for the left block, (128, 128) right.
    std::vector<unsigned char> frame = {100, 100, 100, 100, 100, 100, 100, 100, 228, 128, 128, 128};
    ASSERT_EQ(engine.LoadBufferImageEx(frame.data(), 4, 2, 8, 0, 12), 0);
    // Format 8 is remembered from the load and makes the conversion do nothing, so the same bytes
    // are loaded again with format 24 to get colour.
    engine.NV21toRGB(); // format 8: nothing to convert
    EXPECT_EQ(engine.Images()[0].srcImage.m_nBitCount, 8);
    ASSERT_EQ(engine.LoadBufferImageEx(frame.data(), 4, 2, 24, 0, 12), 0);
    engine.NV21toRGB();
    const CRawImage& image = engine.Images()[0].srcImage;
    ASSERT_EQ(image.m_nBitCount, 24);
    // Stored blue, green, red.
    EXPECT_EQ(std::vector<int>({image.Row(1)[3], image.Row(1)[4], image.Row(1)[5]}), std::vector<int>({100, 28, 240}));
    EXPECT_EQ(std::vector<int>({image.Row(0)[6], image.Row(0)[7], image.Row(0)[8]}), std::vector<int>({100, 100, 100}));
}

TEST_F(ProcessLoaders, PixelDataAppendsPerLight)
{
    std::vector<unsigned char> pixels(32 * 24, 9);
    // Pixel data is appended, not replaced, so a new set of lights starts with a reset.
    EXPECT_EQ(engine.ResetImageData(), 0);
    EXPECT_EQ(engine.LoadImageData(pixels.data(), 32, 24, 8, 1, 200, 210, 5), 0);
    EXPECT_EQ(engine.LoadImageData(pixels.data(), 32, 24, 8, 4, 300, 300, 0), 0);
    ASSERT_EQ(engine.Images().size(), 2u);
    EXPECT_EQ(engine.Images()[0].lightType, 1);
    EXPECT_EQ(engine.Images()[0].nResolutionY, 210);
    EXPECT_EQ(engine.Images()[0].nLoadFlag, 5);
    EXPECT_EQ(engine.Images()[1].lightType, 4);
    EXPECT_EQ(engine.GetRequiredImageType(1), 2);
    EXPECT_EQ(engine.LoadImageData(nullptr, 32, 24, 8, 1, 300, 300, 0), 3);
    EXPECT_EQ(engine.LoadImageData(pixels.data(), 0, 24, 8, 1, 300, 300, 0), 3);
    // The optional last argument is the number of bytes available; one less than 32 * 24 is
    // refused before anything is appended.
    EXPECT_EQ(engine.LoadImageData(pixels.data(), 32, 24, 8, 1, 300, 300, 0, 32 * 24 - 1), 3);
    EXPECT_EQ(engine.Images().size(), 2u); // argument errors change nothing
    EXPECT_EQ(engine.LoadImagePath(CCommanfuncIDCard::s2ws(kSampleImage).c_str(), 2), 0);
    ASSERT_EQ(engine.Images().size(), 3u);
    // Path loads append too and mark their record with load flag 1, while pixel data keeps the
    // flag passed in, 5 for the first record.
    EXPECT_EQ(engine.Images()[2].nLoadFlag, 1);
    EXPECT_EQ(engine.LoadImagePath((dir / "missing.jpg").wstring().c_str(), 2), 3);
}

TEST_F(ProcessLoaders, ShutdownLeavesLoadersNotInitialised)
{
    engine.FreeIDCard();
    EXPECT_FALSE(engine.IsInitialised());
    // After shutdown the loaders answer as on an engine that was never started, and requests and
    // templates are gone too, so a new start-up has to come first.
    EXPECT_EQ(engine.LoadImageToMemory(CCommanfuncIDCard::s2ws(kSampleImage).c_str(), 1), 1);
    EXPECT_TRUE(engine.Requests().empty());
    EXPECT_TRUE(engine.Templates().empty());
}

TEST(ProcessStartUp, BuildEngineDirectory)
{
    // The repository's engine directory as the build copies it: every engine type with a classifier starts up.
    fs::path dir = fs::path(IDCARD_BINARY_DIR) / "engine";
    for (int type : {1, 2, 7, 8, 3, 4}) {
        CProcess engine;
        EXPECT_EQ(engine.InitIDCard(L"", type, dir.wstring().c_str()), 0) << type;
        EXPECT_EQ(engine.LoadImageToMemory(CCommanfuncIDCard::s2ws(kSampleImage).c_str(), 1), 0);
        EXPECT_EQ(engine.Images().size(), 1u);
        int any[] = {0};
        // The passport template is read on demand; every list names it.
        EXPECT_EQ(engine.SetIDCardID(13, any, 1), 0) << type;
        // A fixed template is in memory after the start-up of the light-classifier types; types 3 and 4 read
        // templates only by their file stem.
        bool fixedLoaded = type != 3 && type != 4;
        EXPECT_EQ(engine.AddIDCardID(1034, any, 1), fixedLoaded ? 0 : -1) << type;
        EXPECT_EQ(engine.Requests().size(), 1u + (fixedLoaded ? 1u : 0u));
        engine.FreeIDCard();
    }
}

TEST(ProcessStartUp, LongEngineDirectoryIsNotCut)
{
    // An engine directory whose paths pass the file readers' 1024-byte limit: refused whole, never opened as a
    // shorter path, and kept whole as the engine directory.
    fs::path dir = Scratch("long");
    // Six names of 200 characters make more than 1200 in total, past the 1024-byte limit, while
    // each single name stays within what file systems usually allow.
    for (int i = 0; i < 6; ++i)
        dir /= std::string(200, static_cast<char>('a' + i));
    processfixture::WriteEngineDirectory(dir);
    CProcess engine;
    // The files do exist at the full path, so code 3 shows that the classifier wasn't opened
    // through a shortened one.
    EXPECT_EQ(engine.InitIDCard(nullptr, 1, dir.wstring().c_str()), 3);
    EXPECT_FALSE(engine.IsInitialised());
    EXPECT_EQ(std::wstring(engine.EngineDirectory()), dir.wstring() + L"/");
}

TEST_F(ProcessLoaders, FramesOfOddSizeAreReadWithinTheirBytes)
{
    // NV21 chroma rows cover pixel pairs, so an odd width or height needs more than width x height x 1.5 bytes.
    struct Case
    {
        int width, height;
        // Chroma rows start one width apart, and the last one must still hold its full pairs. For
        // 3 x 3 that is 9 luma bytes, 3 up to the second chroma row and 4 in it, 16 together,
        // where 3 * 3 * 3 / 2 would give 13.
        int64_t bytes;
    } cases[] = {{4, 2, 12}, {3, 3, 16}, {5, 1, 11}, {1, 1, 3}, {64, 48, 64 * 48 * 3 / 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(CProcess::NV21FrameBytes(c.width, c.height), c.bytes) << c.width << "x" << c.height;
        std::vector<unsigned char> frame(static_cast<size_t>(c.bytes), 128);
        // The exact size is the limit: one byte less is refused without leaving an image, and the
        // full size has to be enough for the conversion that follows.
        EXPECT_EQ(engine.LoadBufferImageEx(frame.data(), c.width, c.height, 24, 0, c.bytes - 1), -3);
        EXPECT_TRUE(engine.Images().empty());
        ASSERT_EQ(engine.LoadBufferImageEx(frame.data(), c.width, c.height, 24, 0, c.bytes), 0);
        engine.NV21toRGB();
        ASSERT_EQ(engine.Images().size(), 1u);
        EXPECT_EQ(engine.Images()[0].srcImage.m_nBitCount, 24);
        EXPECT_EQ(engine.Images()[0].srcImage.m_nWidth, c.width);
    }
    EXPECT_EQ(CProcess::NV21FrameBytes(0, 5), 0);
}

TEST_F(ProcessLoaders, RotateTypeTurnsFramesAndRows)
{
    std::vector<unsigned char> rows(30 * 20);
    rows[0] = 1; // top-left pixel
    struct Case
    {
        int rotateType;
        // Types 1 and 3 are quarter turns and swap the sides, 2 is a half turn, and values outside
        // 0..3 leave the picture unturned.
        int width, height;
    } cases[] = {{0, 30, 20}, {1, 20, 30}, {2, 30, 20}, {3, 20, 30}, {4, 30, 20}, {-1, 30, 20}};
    for (const auto& c : cases) {
        EXPECT_EQ(engine.SetRotateType(c.rotateType), 0);
        ASSERT_EQ(engine.LoadBufferImageEx(rows.data(), 30, 20, 8, 1, 30 * 20), 0) << c.rotateType;
        const CRawImage& image = engine.Images()[0].srcImage;
        EXPECT_EQ(image.m_nWidth, c.width) << c.rotateType;
        EXPECT_EQ(image.m_nHeight, c.height) << c.rotateType;
        // The image-analysis service gets the turned picture.
        EXPECT_EQ(m_gImageProcess.SourceImage().m_nWidth, c.width) << c.rotateType;
        if (c.rotateType == 2) {
            // The half turn keeps the size, so a single marked pixel has to prove it: top-left (0,
            // 0) ends up at the bottom-right, (29, 19).
            EXPECT_EQ(image.Row(19)[29], 1);
        }
    }
    engine.SetRotateType(0);
}

TEST_F(ProcessLoaders, ConfirmedRegionCutFromTheFrame)
{
    // 8 x 4 NV21 frame: luma 10 * x + y, chroma (V, U) = (228, 128) everywhere.
    const int width = 8, height = 4;
    std::vector<unsigned char> frame(width * height * 3 / 2, 0);
    ASSERT_EQ(CProcess::NV21FrameBytes(width, height), static_cast<int64_t>(frame.size()));
    // The luma starts at 100, so the pixel at (2, 1) is 100 + 20 + 1 = 121. Each pixel has a value
    // of its own, which tells where a crop began.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            frame[static_cast<size_t>(y * width + x)] = static_cast<unsigned char>(100 + 10 * x + y);
    // Chroma follows the luma as pairs with V first, so the two bytes are written in the order
    // 228, 128.
    for (size_t i = width * height; i + 1 < frame.size(); i += 2) {
        frame[i] = 228;
        frame[i + 1] = 128;
    }
    int64_t bytes = static_cast<int64_t>(frame.size());
    struct Case
    {
        // Right and bottom are exclusive: {2, 1, 6, 3} is 4 wide and 2 high. Clipping to the frame
        // turns {6, 2, 40, 90} into x 6..7 and y 2..3, starting at luma 162.
        tagRECT region;
        int bitCount, kind;
        int64_t length;
        int expected;
        int outWidth, outHeight; // -1: no image expected
        int firstLuma;           // grey value of the first pixel of an 8-bit result
    } cases[] = {
        {{2, 1, 6, 3}, 8, 0, bytes, 0, 4, 2, 121},
        {{2, 1, 6, 3}, 24, 0, bytes, 0, 4, 2, -1},
        {{2, 1, 6, 3}, 16, 0, bytes, 0, 0, 0, -1},    // no such bit count: an empty image
        {{0, 0, 0, 0}, 8, 0, bytes, -2, -1, -1, -1},  // no confirmed region
        {{5, 2, 5, 9}, 8, 0, bytes, -2, -1, -1, -1},  // no width
        {{6, 2, 40, 90}, 8, 0, bytes, 0, 2, 2, 162},  // clipped to the frame
        {{-5, -5, 2, 1}, 8, 0, bytes, 0, 2, 1, 100},  // clipped at the top-left corner
        {{9, 0, 20, 4}, 8, 0, bytes, -2, -1, -1, -1}, // wholly right of the frame
        {{2, 1, 6, 3}, 8, 0, bytes - 1, -2, -1, -1, -1},
        {{2, 1, 6, 3}, 8, 1, width * height, 0, 4, 2, 121}, // raw rows, cropped
        {{2, 1, 6, 3}, 8, 1, width * height - 1, -2, -1, -1, -1},
    };
    for (const auto& c : cases) {
        // The region is read during the load, so it has to be set before it.
        engine.SetConfirmedRegion(c.region, 0.0f);
        int code = engine.LoadBufferImage(frame.data(), width, height, c.bitCount, c.kind, c.length);
        EXPECT_EQ(code, c.expected) << c.region.left << "," << c.region.top << " bits " << c.bitCount;
        if (c.outWidth < 0) {
            EXPECT_TRUE(engine.Images().empty());
            // Refused loads leave no image, so the pixel checks below would have nothing to read.
            continue;
        }
        ASSERT_EQ(engine.Images().size(), 1u);
        const CRawImage& image = engine.Images()[0].srcImage;
        EXPECT_EQ(image.m_nWidth, c.outWidth);
        EXPECT_EQ(image.m_nHeight, c.outHeight);
        if (c.firstLuma >= 0) {
            EXPECT_EQ(image.Row(0)[0], c.firstLuma);
        }
        if (c.bitCount == 24 && c.outWidth > 0) {
            // Luma 121 with V - 128 = 100: blue, green, red = 121, 49, 255.
            EXPECT_EQ(std::vector<int>({image.Row(0)[0], image.Row(0)[1], image.Row(0)[2]}),
                      std::vector<int>({121, 49, 255}));
        }
    }
    // A small skew straightens the cut, keeping its size; a large one is left alone.
    for (float angle : {0.03f, -0.03f, 0.2f}) {
        engine.SetConfirmedRegion({0, 0, 8, 4}, angle);
        EXPECT_EQ(engine.LoadBufferImage(frame.data(), width, height, 8, 0, bytes), 0);
        // All three angles give the 8 x 4 size of the region, so the straightening must not
        // enlarge the picture to make room for the turned corners.
        EXPECT_EQ(engine.Images()[0].srcImage.m_nWidth, 8);
        EXPECT_EQ(engine.Images()[0].srcImage.m_nHeight, 4);
    }
    EXPECT_EQ(engine.LoadBufferImage(nullptr, width, height, 8, 0, 0), -2);
    engine.SetConfirmedRegion({0, 0, 0, 0}, 0.0f);
    engine.FreeIDCard();
    // The region is empty too, which alone would give -2; the answer -1 shows that a missing
    // start-up is checked first.
    EXPECT_EQ(engine.LoadBufferImage(frame.data(), width, height, 8, 0, bytes), -1);
}

namespace {

// 8 x 4 NV21 frame with luma 100 + 10 x + y and neutral chroma, so that each colour pixel is grey at its luma.
std::vector<unsigned char> GreyRampFrame()
{
    const int width = 8, height = 4;
    // Starts with 128 throughout, the neutral chroma value, and then overwrites just the luma
    // part. The luma runs from 100 to 173, so it never wraps in a byte.
    std::vector<unsigned char> frame(width * height * 3 / 2, 128);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            frame[static_cast<size_t>(y * width + x)] = static_cast<unsigned char>(100 + 10 * x + y);
    return frame;
}

} // namespace

TEST_F(ProcessLoaders, FrameProcessedForSaving)
{
    std::vector<unsigned char> frame = GreyRampFrame();
    const int64_t bytes = static_cast<int64_t>(frame.size());
    // Corners of the frame's block x 1..6, y 0..2, top-left, top-right, bottom-left, bottom-right.
    const int block[8] = {1, 0, 6, 0, 1, 2, 6, 2};
    struct Pixel
    {
        int x, y, value;
    };
    struct Case
    {
        const char* name;
        int format, rotateType;
        // With valid corners the block is rectified to 896 x 569 and the region is ignored;
        // without them the region is cropped. The second flag asks for a further half turn.
        bool cornersValid, turned;
        tagRECT region;
        int width, height, bitCount; // width 0: an empty image
        // Values follow from 100 + 10 x + y in frame coordinates. In the clockwise case the crop's
        // pixel (0, 0) is turned pixel (1, 2), which is frame pixel (2, 3 - 1) = (2, 2), so 122.
        std::vector<Pixel> pixels;   // first byte of each pixel
    } cases[] = {
        {"crop", 24, 0, false, false, {2, 1, 6, 3}, 4, 2, 24, {{0, 0, 121}, {3, 1, 152}}},
        {"half turn, then crop", 24, 2, false, false, {0, 0, 8, 4}, 8, 4, 24, {{0, 0, 173}, {7, 3, 100}}},
        // Clockwise: turned (x, y) is frame (y, 3 - x); the region lies in the turned 4 x 8 image.
        {"quarter turn clockwise", 24, 1, false, false, {1, 2, 3, 8}, 2, 6, 24, {{0, 0, 122}, {1, 5, 171}}},
        // Anticlockwise: turned (x, y) is frame (7 - y, x).
        {"quarter turn anticlockwise", 24, 3, false, false, {0, 0, 4, 8}, 4, 8, 24, {{0, 0, 170}, {3, 7, 103}}},
        {"rotate type out of range", 24, 5, false, false, {0, 0, 8, 4}, 8, 4, 24, {{0, 0, 100}}},
        {"region partly outside", 24, 0, false, false, {5, -3, 20, 2}, 3, 2, 24, {{0, 0, 150}, {2, 1, 171}}},
        {"region wholly outside", 24, 0, false, false, {9, 0, 20, 4}, 0, 0, 0, {}},
        {"region never set", 24, 0, false, false, {0, 0, 0, 0}, 0, 0, 0, {}},
        {"turned by recognition", 24, 0, false, true, {2, 1, 6, 3}, 4, 2, 24, {{0, 0, 152}, {3, 1, 121}}},
        // The luma image was turned by the loader already and is not turned a second time.
        {"grey frame, loader turned", 8, 1, false, false, {0, 0, 4, 8}, 4, 8, 8, {{0, 0, 103}, {3, 7, 170}}},
        // The output corners show the block corners in order: a swapped order would put 162, frame (6, 2), at the
        // bottom-left.
        {"corners", 24, 0, true, false, {2, 1, 6, 3}, 896, 569, 24, {{0, 0, 110}, {0, 568, 112}, {895, 0, 160}}},
        // Rectified in the half-turned frame, then turned back: the last pixel shows the block's top-left corner
        // of the turned frame, frame pixel (6, 3).
        {"corners after half turn", 24, 2, true, true, {0, 0, 0, 0}, 896, 569, 24, {{895, 568, 163}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the load, because a grey frame is turned while loading. A colour frame is
        // turned later, when the held bytes are converted.
        engine.SetRotateType(c.rotateType);
        ASSERT_EQ(engine.LoadBufferImageEx(frame.data(), 8, 4, c.format, 0, bytes), 0);
        engine.SetConfirmedRegion(c.region, 0.0f);
        engine.SetFrameCorners(block, c.cornersValid);
        engine.SetImageTurned(c.turned);
        engine.NV21toRGBProcess();
        EXPECT_TRUE(engine.FrameProcessed());
        // The request for a half turn is used up by the processing, so it can't turn the next
        // frame as well.
        EXPECT_FALSE(engine.ImageTurned());
        ASSERT_EQ(engine.Images().size(), 1u);
        const CRawImagePlus& record = engine.Images()[0];
        // Both pictures of the record must show the result, since later steps may read either one.
        for (const CRawImage* image : {&record.srcImage, &record.dstImage}) {
            if (c.width == 0) {
                EXPECT_TRUE(image->IsEmpty());
                continue;
            }
            ASSERT_EQ(image->m_nWidth, c.width);
            ASSERT_EQ(image->m_nHeight, c.height);
            ASSERT_EQ(image->m_nBitCount, c.bitCount);
            for (const auto& p : c.pixels) {
                // The byte offset is x * bits / 8, so pixel 3 is at byte 9 in colour and at byte 3
                // in grey. Crops and turns copy pixels exactly, while rectifying interpolates and
                // may be off by 1.
                EXPECT_NEAR(image->Row(p.y)[p.x * c.bitCount / 8], p.value, c.cornersValid ? 1 : 0)
                    << "pixel " << p.x << "," << p.y;
            }
        }
    }
    engine.SetRotateType(0);
    engine.SetFrameCorners(block, false);
}

TEST_F(ProcessLoaders, FrameIsProcessedOncePerLoad)
{
    std::vector<unsigned char> frame = GreyRampFrame();
    const int64_t bytes = static_cast<int64_t>(frame.size());
    ASSERT_EQ(engine.LoadBufferImageEx(frame.data(), 8, 4, 24, 0, bytes), 0);
    engine.SetConfirmedRegion({2, 1, 6, 3}, 0.0f);
    engine.NV21toRGBProcess();
    ASSERT_EQ(engine.Images()[0].srcImage.m_nWidth, 4);
    // A second call changes nothing, not even with new settings: no second crop, no half turn.
    engine.SetConfirmedRegion({0, 0, 1, 1}, 0.0f);
    // Stays set after the second call, which shows that the call returned before it looked at any
    // setting.
    engine.SetImageTurned(true);
    engine.NV21toRGBProcess();
    const CRawImage& image = engine.Images()[0].srcImage;
    EXPECT_EQ(image.m_nWidth, 4);
    EXPECT_EQ(image.m_nHeight, 2);
    EXPECT_EQ(image.Row(0)[0], 121);
    EXPECT_TRUE(engine.ImageTurned());
    // The next frame is processed again.
    ASSERT_EQ(engine.LoadBufferImageEx(frame.data(), 8, 4, 24, 0, bytes), 0);
    // Loading clears the processed mark, and this is what allows the next processing to run.
    EXPECT_FALSE(engine.FrameProcessed());
    engine.NV21toRGBProcess();
    // The settings made before the load survive it: the region {0, 0, 1, 1} gives a single pixel,
    // and the waiting half turn is now carried out and cleared.
    EXPECT_EQ(engine.Images()[0].srcImage.m_nWidth, 1);
    EXPECT_FALSE(engine.ImageTurned());
    engine.SetImageTurned(false);
}
