// The nationality, issuing-authority and place checks on units built here, and the generated dictionaries: made the
// same way twice, read alike by our reader and by Python, and holding what the checks expect.
#include "CharsFixture.h"
#include "DictFiles.h"
#include "PythonRunner.h"
#include "postprocess/BirthIssuePlace.h"
#include "postprocess/FieldCheckers.h"
#include "postprocess/IssueAuthority.h"
#include "postprocess/Nation.h"
#include "postprocess/RecogType.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

using namespace fixture;

namespace {

// A character read as candidates, sure of itself (second distance far above the first), at slot x.
OCR_RESULT Sure(const std::wstring& candidates, int x)
{
    OCR_RESULT c = Char(candidates, x);
    // The margin between best and second candidate is 300 here. Tests that need a doubtful
    // character lower the second distance afterwards.
    c.wDistance[0] = 100;
    c.wDistance[1] = 400;
    return c;
}

// One sure character per entry of reads (each entry: the candidates of one character, best first).
std::vector<OCR_RESULT> Reads(const std::vector<std::wstring>& reads)
{
    // The slot equals the index in reads, so characters run from left to right and an origin can
    // be compared directly with a position.
    std::vector<OCR_RESULT> out;
    for (size_t i = 0; i < reads.size(); ++i)
        out.push_back(Sure(reads[i], static_cast<int>(i)));
    return out;
}

// Turns each character of a text into a read with a single candidate: 北京 becomes two characters
// with nothing to fall back on.
std::vector<OCR_RESULT> Plain(const std::wstring& text)
{
    std::vector<std::wstring> reads;
    // The pair (1, c) selects the string constructor that takes a count and a character, giving a
    // text of length one.
    for (wchar_t c : text)
        reads.emplace_back(1, c);
    return Reads(reads);
}

// Builds one recognition unit per inner list, in order. Unit numbers start at 1 while the
// positions in vecRecogUnit start at 0.
COutPutResult FieldOf(std::vector<std::vector<OCR_RESULT>> units)
{
    COutPutResult f;
    for (size_t u = 0; u < units.size(); ++u)
        f.vecRecogUnit.push_back(Unit(units[u], static_cast<int>(u) + 1));
    return f;
}

// The unit must exist, since the index is not checked; tests that may lose units assert the count
// first.
std::wstring UnitText(const COutPutResult& f, size_t u = 0)
{
    return Text(f.vecRecogUnit[u].recogInfo.vecResult);
}

std::string Narrow(const std::wstring& w)
{
    std::string s;
    for (wchar_t c : w)
        s += c < 128 ? static_cast<char>(c) : '?';
    return s;
}

// Characters of one unit and the text the check leaves.
struct CheckCase
{
    const char* what;
    std::vector<OCR_RESULT> chars;
    std::wstring text;
};

// Writes the three small lists the checks run against and returns their folder. The folder name
// carries the process id, so tests in one process write the same contents to the same place and do
// not disturb one another.
std::string Lists()
{
    const std::string dir = dictfiles::Folder("checklists");
    // 杞县 and 祀县 differ in one character, so a candidate has to decide between them. The entry 中牟
    // 县公安局 has a space inside and must still equal a text read without it.
    dictfiles::Write(dir + "SidIssueAuthority.txt", L"北京市公安局海淀分局\r\n郑州市公安局金水分局\r\n杞县公安局\r\n"
                                                    L"祀县公安局\r\n南昌铁路公安局\r\n中牟 县公安局\r\n");
    dictfiles::Write(dir + "ITSIssueAuthority.txt", L"交通运输部\r\n海事局\r\n");
    // Entries may carry a roman form after the slash, which the check must leave out of the
    // comparison; 山东 has none. 广东 stands before 广西, which settles the tie between them.
    dictfiles::Write(dir + "IssueAndBirth.txt",
                     L"北京/BEIJING\r\n广东/GUANGDONG\r\n广西/GUANGXI\r\n内蒙古/NEI MONGOL\r\n山东\r\n");
    return dir;
}

} // namespace

TEST(NationCheck, BuiltInNames)
{
    CNation nation;
    // Names is read directly here, so the list has to be filled first. The cases below call
    // CheckNation on a new object without this step.
    nation.InitData();
    // An assertion, because the accesses to positions 0, 38 and 56 that follow need the full list.
    ASSERT_EQ(nation.Names().size(), 57u);
    EXPECT_EQ(nation.Names().front(), std::vector<wchar_t>({L'乌', L'孜', L'别', L'克'}));
    EXPECT_EQ(nation.Names()[38], std::vector<wchar_t>({L'汉'}));
    EXPECT_EQ(nation.Names().back(), std::vector<wchar_t>({L'京'}));
}

TEST(NationCheck, Cases)
{
    struct Case
    {
        const char* what;
        // The nesting is units, then characters, then the candidates of one character, best first.
        // In 布, 郎朗, 族 the middle character was read as 郎 with 朗 second, and taking the second
        // gives 布朗族.
        std::vector<std::vector<std::wstring>> units;
        // 0 means a group was named, 1 that none was found and the text stayed as read.
        int result;
        std::wstring text;
    };
    const std::vector<Case> cases = {
        {"汉族 as read", {{L"汉", L"族"}}, 0, L"汉族"},
        {"up to the first 族 goes", {{L"民", L"族", L"汉", L"族"}}, 0, L"汉族"},
        {"舍 read for 畲", {{L"舍", L"族"}}, 0, L"畲族"},
        {"合 read for 畲", {{L"合"}}, 0, L"畲"},
        {"second candidate makes one name", {{L"布", L"郎朗", L"族"}}, 0, L"布朗族"},
        {"first candidate of a later character", {{L"蒲满", L"族"}}, 0, L"满族"},
        {"a missing character is added", {{L"维", L"吾", L"族"}}, 0, L"维吾尔族"},
        {"a surplus character goes", {{L"苗", L"苗", L"苗"}}, 0, L"苗"},
        {"族 among the candidates", {{L"回", L"旅族"}}, 0, L"回族"},
        {"no name stays as read", {{L"A", L"B", L"C"}}, 1, L"ABC"},
        {"a single unknown character stays", {{L"口"}}, 1, L"口"},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<OCR_RESULT>> units;
        for (const auto& u : c.units)
            units.push_back(Reads(u));
        COutPutResult f = FieldOf(units);
        CNation nation;
        // The test creates no file at this path, so the names that match are the ones built into
        // CNation.
        EXPECT_EQ(nation.CheckNation(L"/x/Nation.txt", f), c.result) << c.what;
        ASSERT_EQ(f.vecRecogUnit.size(), 1u) << c.what;
        EXPECT_EQ(UnitText(f), c.text) << c.what;
        const std::vector<int> origins = Origins(f.vecRecogUnit[0]);
        EXPECT_EQ(std::count(origins.begin(), origins.end(), -2), 0) << c.what;
    }
    // The first unit that names a group is kept alone; one that names none before it goes.
    COutPutResult f = FieldOf({Plain(L"XYZ"), Plain(L"壮族"), Plain(L"藏族")});
    EXPECT_EQ(CNation().CheckNation(L"", f), 0);
    ASSERT_EQ(f.vecRecogUnit.size(), 1u);
    EXPECT_EQ(UnitText(f), L"壮族");
    // A field matching no group keeps every unit.
    f = FieldOf({Plain(L"XYZ"), Plain(L"W")});
    EXPECT_EQ(CNation().CheckNation(L"", f), 1);
    EXPECT_EQ(f.vecRecogUnit.size(), 2u);
    // Characters, rectangles and engine indexes move together: the added 尔 copies the character before it.
    f = FieldOf({Reads({L"维", L"吾", L"族"})});
    CNation().CheckNation(L"", f);
    // Three reads make the four characters of 维吾尔族: the first two keep origins 0 and 1, and the
    // last two share origin 2, so the parallel lists still have equal lengths.
    EXPECT_EQ(Origins(f.vecRecogUnit[0]), (std::vector<int>{0, 1, 2, 2}));
}

TEST(IssueAuthorityCheck, Cases)
{
    const std::string dir = Lists();
    const CStdStr<wchar_t> path = dictfiles::WideDir(dir + "SidIssueAuthority.txt");
    std::vector<OCR_RESULT> unsure = Plain(L"南吕铁路公安局");
    // The second distance falls from 400 to 110, just 10 above the first. That doubt about 吕 is
    // the one difference from the first case.
    unsure[1].wDistance[1] = 110;
    std::vector<OCR_RESULT> gap = Plain(L"南吕铁路公安局");
    // Moving the characters from index 4 on by 40 widens the space between 路 and 公 and leaves the
    // other spacing even. The distances stay sure, so the gap alone has to trigger the matching.
    for (size_t i = 4; i < gap.size(); ++i) {
        gap[i].left += 40;
        gap[i].right += 40;
    }
    // The first three rows hold the same text, 南吕铁路公安局. It is corrected to 南昌 when a character is
    // unsure or the spacing uneven, and otherwise kept, although the list has a closer name.
    const std::vector<CheckCase> cases = {
        {"sure and even is left as read", Plain(L"南吕铁路公安局"), L"南吕铁路公安局"},
        {"an unsure character is matched", unsure, L"南昌铁路公安局"},
        {"a wide gap is matched", gap, L"南昌铁路公安局"},
        {"a place character is matched", Plain(L"郑州市公安局金水分居"), L"郑州市公安局金水分局"},
        {"four characters are matched and completed", Plain(L"杞县公安"), L"杞县公安局"},
        {"an equal entry", Plain(L"中牟县公安局"), L"中牟县公安局"},
        {"a candidate decides between two entries", Reads({L"口杞", L"县", L"公", L"安", L"局"}), L"杞县公安局"},
        {"short and unmatched is emptied", Plain(L"ABCD"), L""},
        {"no ending is emptied", Plain(L"ABCDEFG"), L""},
    };
    CFieldDictionaries dics;
    CIssueAuthority authority;
    for (const CheckCase& c : cases) {
        COutPutResult f = FieldOf({c.chars});
        // The return value says that the field was gone through, not that an entry matched: ABCD
        // also returns 1 and ends up empty.
        EXPECT_EQ(authority.CheckIssueAuthority(f, path, dics), 1) << c.what;
        EXPECT_EQ(UnitText(f), c.text) << c.what;
        // Kept characters keep their boxes and engine indexes.
        const std::vector<int> origins = Origins(f.vecRecogUnit[0]);
        // The loop stops at the shorter of the two lengths. 杞县公安 gains a fifth character that was
        // never read, and an emptied unit has no characters to compare.
        for (size_t i = 0; i < std::min(origins.size(), c.chars.size()); ++i)
            EXPECT_EQ(origins[i], static_cast<int>(i)) << c.what;
    }
    // A unit without characters stops the walk; a list that cannot be read leaves the field alone.
    COutPutResult f = FieldOf({{}, Plain(L"杞县公安")});
    // The second unit would be completed to 杞县公安局 if it were reached. That it keeps four
    // characters shows the walk ended at the empty unit before it.
    EXPECT_EQ(authority.CheckIssueAuthority(f, path, dics), 0);
    EXPECT_EQ(UnitText(f, 1), L"杞县公安");
    // A new dictionaries object, so that no list loaded for the cases above can answer in place of
    // the unreadable one.
    CFieldDictionaries none;
    f = FieldOf({Plain(L"杞县公安")});
    EXPECT_EQ(authority.CheckIssueAuthority(f, L"/nonexistent/SidIssueAuthority.txt", none), 0);
    EXPECT_EQ(UnitText(f), L"杞县公安");

    // The second list: a text matching no entry keeps its characters.
    const CStdStr<wchar_t> its = dictfiles::WideDir(dir + "ITSIssueAuthority.txt");
    f = FieldOf({Plain(L"交通运输郎")});
    EXPECT_EQ(authority.GetMaxMatchAuthority4ITS(f, its, dics), 1);
    EXPECT_EQ(UnitText(f), L"交通运输部");
    // The same text is emptied by CheckIssueAuthority; here it has to survive with the same return
    // value of 1.
    f = FieldOf({Plain(L"ABCDEFG")});
    EXPECT_EQ(authority.GetMaxMatchAuthority4ITS(f, its, dics), 1);
    EXPECT_EQ(UnitText(f), L"ABCDEFG");
    f = FieldOf({Plain(L"A")});
    // A single character checks the shortest input; the return value is what counts here, and the
    // text is not compared.
    EXPECT_EQ(authority.GetMaxMatchAuthority4ITS(f, its, dics), 1);
}

TEST(PlaceCheck, Cases)
{
    const CStdStr<wchar_t> path = dictfiles::WideDir(Lists() + "IssueAndBirth.txt");
    // 广口 agrees with 广东 and 广西 in one character of two, so the earlier entry wins. With 西 as
    // second candidate the tie goes to 广西 instead. 口口口 agrees with no entry at all and stays.
    const std::vector<CheckCase> cases = {
        {"an equal entry", Plain(L"北京"), L"北京"},
        {"a candidate decides between two entries", Reads({L"广", L"口西"}), L"广西"},
        {"no candidate: the first entry found", Plain(L"广口"), L"广东"},
        {"a longer entry is completed", Plain(L"内蒙"), L"内蒙古"},
        {"a surplus character goes", Plain(L"山东省"), L"山东"},
        {"the roman form takes no part", Plain(L"BEIJING"), L"BEIJING"},
        {"below half stays as read", Plain(L"口口口"), L"口口口"},
    };
    CFieldDictionaries dics;
    CBirthIssuePlace place;
    for (const CheckCase& c : cases) {
        COutPutResult f = FieldOf({c.chars});
        EXPECT_EQ(place.CheckPlace(f, path, dics), 1) << c.what;
        EXPECT_EQ(UnitText(f), c.text) << c.what;
    }
    CFieldDictionaries none;
    // With a list loaded, one matching character of two would be enough to turn this into 北京, as
    // 广口 becomes 广东 above. The text staying as read shows that no matching took place.
    COutPutResult f = FieldOf({Plain(L"北亰")});
    EXPECT_EQ(place.CheckPlace(f, L"/nonexistent/IssueAndBirth.txt", none), 0);
    EXPECT_EQ(UnitText(f), L"北亰");
}

TEST(DictionaryChecks, RegisteredByRecognitionType)
{
    // The tests above call the checks directly. This one makes sure that a lookup by recognition
    // type also reaches a checker for each of these five types.
    for (int type :
         {RECOG_NATIONALITY, RECOG_BIRTH_PLACE, RECOG_ISSUE_PLACE, RECOG_ISSUE_AUTHORITY, RECOG_ISSUE_AUTHORITY2})
        EXPECT_NE(CFieldCheckers::Find(type), nullptr) << type;
}

TEST(GeneratedDictionaries, RebuiltTheSameAndReadAlikeByPython)
{
    const std::string engine = dictfiles::EngineDir();
    const std::vector<std::string> names = {"AdminDiv.txt",
                                            "AdminDivCode.txt",
                                            "SidIssueAuthority.txt",
                                            "IssueAndBirth.txt",
                                            "chinese_commercial_code.txt",
                                            "VehicleType.txt"};
    // The comparison needs the files of the build, so one missing file skips the whole test
    // instead of failing it.
    for (const std::string& n : names)
        if (!std::filesystem::exists(engine + n))
            GTEST_SKIP() << n << " has not been generated";
    // The second run writes to a scratch folder, which leaves the engine directory as the build
    // made it.
    const std::string again = dictfiles::Folder("regenerated");
    const std::string tool = std::string(IDCARD_SOURCE_DIR) + "/tools/fielddicts/";
    const std::string cmd = "python3 " + tool + "fielddicts.py /usr/lib/python3/dist-packages/stdnum/cn/loc.dat " +
                            "/usr/share/unicode " + tool + "vehicle_types.txt " + again;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // Reads in binary mode, so that byte-order marks and line ends take part in the comparison.
    auto bytes = [](const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    };
    // Prints the line count and a checksum for each file named in the list file. The checksum adds
    // the character codes and the length of every line, so a file with the one line AB prints 1
    // and 65 + 66 + 2 = 133. The last piece of the split is the empty text after the final line
    // end and is dropped. A failed assertion ends the script early, which the count of output
    // lines reveals.
    const char* script = R"(import sys
for name in open(sys.argv[1]):
    data = open(name.rstrip('\n'), 'rb').read()
    assert data[:2] == b'\xff\xfe' and data.endswith('\r\n'.encode('utf-16-le'))
    lines = data[2:].decode('utf-16-le').split('\r\n')[:-1]
    print(len(lines), sum(sum(map(ord, l)) + len(l) for l in lines))
)";
    std::vector<std::string> paths;
    for (const std::string& n : names) {
        EXPECT_EQ(bytes(engine + n), bytes(again + n)) << n;
        // Python is given the engine files alone, since the regenerated ones are compared with
        // them byte for byte.
        paths.push_back(engine + n);
    }
    const std::vector<std::string> python = pytest::RunPython("python3", script, paths);
    ASSERT_EQ(python.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        std::vector<uint16_t> units;
        ASSERT_TRUE(dicfile::ReadUnits(dictfiles::WideDir(paths[i]), units));
        // With default rules the reader should split exactly as Python does: an entry dropped or
        // trimmed would change the count or the sum.
        const DicList lines = dicfile::SplitFlat(units, dicfile::FlatRules{});
        long long sum = 0;
        for (const DicEntry& e : lines) {
            // This follows the script's formula, length plus character codes, so both sides
            // produce the same text for a file.
            sum += static_cast<long long>(e.size());
            for (wchar_t c : e)
                sum += c;
        }
        EXPECT_EQ(python[i], std::to_string(lines.size()) + " " + std::to_string(sum)) << names[i];
    }

    // Every authority is a county bureau or a district branch.
    CFieldDictionaries dics;
    ASSERT_EQ(dics.LoadIssueAuthorityFile(dictfiles::WideDir(engine + "SidIssueAuthority.txt")), 1);
    // A lower bound instead of an exact number, so the list may change size when its source data
    // does.
    EXPECT_GT(dics.IssueAuthorities().size(), 2000u);
    for (const DicEntry& e : dics.IssueAuthorities()) {
        const std::wstring t(e.begin(), e.end());
        // The length test comes first because it keeps size minus 3 from wrapping around. It also
        // asks for at least one character before 公安局, so the bare ending is not accepted as a
        // name.
        const bool bureau = t.size() > 3 && t.compare(t.size() - 3, 3, L"公安局") == 0;
        const bool branch = t.size() > 2 && t.compare(t.size() - 2, 2, L"分局") == 0;
        EXPECT_TRUE(bureau || branch) << Narrow(t);
    }
    // The places are the 34 provincial units with their printed forms, then the cities, each once.
    ASSERT_EQ(dics.LoadPlaceFile(dictfiles::WideDir(engine + "IssueAndBirth.txt")), 1);
    // The bound also covers the fixed positions up to 34 that are read next.
    ASSERT_GT(dics.Places().size(), 34u + 250u);
    const auto placeText = [&](size_t i) { return std::wstring(dics.Places()[i].begin(), dics.Places()[i].end()); };
    // Positions 0 and 33 are the two ends of the provincial block, and 34 is the first city after
    // it.
    EXPECT_EQ(placeText(0), L"北京");
    EXPECT_EQ(placeText(33), L"澳门");
    EXPECT_EQ(placeText(34), L"石家庄");
    std::set<std::wstring> seen;
    // insert reports false for a text already in the set, so a repeated place fails at its second
    // position.
    for (size_t i = 0; i < dics.Places().size(); ++i)
        EXPECT_TRUE(seen.insert(placeText(i)).second) << Narrow(placeText(i));
    // A city read right keeps its name: it is not taken for the province or the city it shares a character with
    // (广州 for 广东, 厦门 for 澳门, 福州 for 福建); a province read with a character wrong is still mended.
    const CStdStr<wchar_t> placePath = dictfiles::WideDir(engine + "IssueAndBirth.txt");
    const struct
    {
        const wchar_t* read;
        const wchar_t* checked;
    } placeCases[] = {
        {L"广州", L"广州"}, {L"厦门", L"厦门"}, {L"福州", L"福州"}, {L"福建", L"福建"}, {L"浙口", L"浙江"}};
    CBirthIssuePlace place;
    // The check runs on the lists loaded above. 广州 agrees with 广东 in one character of two and 广东
    // comes earlier, so the equal entry has to win over the first near one. 浙口 has no equal entry
    // and is mended to 浙江.
    for (const auto& c : placeCases) {
        COutPutResult f = FieldOf({Plain(c.read)});
        EXPECT_EQ(place.CheckPlace(f, placePath, dics), 1) << Narrow(c.read);
        EXPECT_EQ(UnitText(f), c.checked) << Narrow(c.read);
    }
}
