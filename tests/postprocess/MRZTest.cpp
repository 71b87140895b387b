// MRZ checks: the country list against ISO 3166 (iso-codes) and the states of the npm package "mrz", check digits
// and fields of the shared specimen lines, check-digit validity of TD1, TD2 and TD3 lines (digit by digit and for
// the whole zone) compared with "mrz", and the repair rules.
#include "postprocess/MRZ.h"
#include "CharsFixture.h"
#include "RefScript.h"
#include "TestData.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using fixture::Char;
using fixture::Chars;
using fixture::Text;

namespace {

std::vector<OCR_RESULT> Line(const std::string& s)
{
    return Chars(std::wstring(s.begin(), s.end()));
}

std::string Narrow(const std::wstring& s)
{
    return std::string(s.begin(), s.end());
}

bool HaveNode()
{
    return refscript::Available("node --version");
}

std::string MrzModule()
{
    return std::string(IDCARD_NPM_DIR) + "/node_modules/mrz/lib/index.js";
}

// Runs a Node.js module script with the input file as argument; one output line per entry.
std::vector<std::string> RunNode(const std::string& script, const std::vector<std::string>& input)
{
    return refscript::Run("node", "mrz-oracle", ".mjs", "import * as mrz from '" + MrzModule() + "';\n" + script, input,
                          true);
}

struct Specimen
{
    std::string file, format, line1, line2, line3, checks;
};

std::vector<Specimen> ReadSpecimens()
{
    std::vector<Specimen> out;
    std::ifstream f(testdata::DocumentsDir() + "/mrz.tsv");
    std::string row;
    std::getline(f, row); // header
    while (std::getline(f, row)) {
        std::vector<std::string> cells;
        std::stringstream ss(row);
        std::string cell;
        while (std::getline(ss, cell, '\t'))
            cells.push_back(cell);
        if (cells.size() >= 6)
            out.push_back({cells[0], cells[1], cells[2], cells[3], cells[4], cells[5]});
    }
    return out;
}

// Our check digit over the concatenation of line ranges [start, end).
int OurDigit(const std::vector<std::string>& lines, const std::vector<std::array<int, 3>>& ranges)
{
    std::string data;
    for (const auto& r : ranges)
        data += lines[static_cast<size_t>(r[0])].substr(static_cast<size_t>(r[1]), static_cast<size_t>(r[2] - r[1]));
    return CMRZ::CheckDigit(Line(data), 0, static_cast<int>(data.size()) - 1);
}

} // namespace

TEST(MRZ, CountryListHoldsIsoAndIcaoCodes)
{
    // Organisations, special nationalities and Germany's one-letter code with fillers.
    for (const wchar_t* code : {L"D<<", L"EUE", L"UNO", L"UNA", L"UNK", L"XXA", L"XXB", L"XXC", L"XXX", L"GBD",
                                L"GBN", L"GBO", L"GBP", L"GBS", L"RKS", L"XPO", L"XOM", L"UTO", L"DEU", L"CHN"})
        EXPECT_TRUE(CMRZ::IsKnownCountry(code)) << code;
    for (const wchar_t* code : {L"UTG", L"D", L"D<", L"DE", L"XYZ", L"K,M", L"ABWA", L""})
        EXPECT_FALSE(CMRZ::IsKnownCountry(code)) << code;

    std::ifstream iso("/usr/share/iso-codes/json/iso_3166-1.json");
    if (!iso)
        GTEST_SKIP() << "iso-codes is not installed";
    std::stringstream text;
    text << iso.rdbuf();
    const std::string json = text.str();
    int count = 0;
    const std::string key = "\"alpha_3\": \"";
    for (size_t at = json.find(key); at != std::string::npos; at = json.find(key, at + 1)) {
        std::string code = json.substr(at + key.size(), 3);
        EXPECT_TRUE(CMRZ::IsKnownCountry(CStdStr<wchar_t>(std::wstring(code.begin(), code.end())))) << code;
        ++count;
    }
    EXPECT_GE(count, 249);
}

TEST(MRZ, CountryListHoldsEveryStateOfTheMrzPackage)
{
    if (!HaveNode())
        GTEST_SKIP() << "node is not installed";
    std::vector<std::string> states = RunNode("for (const k of Object.keys(mrz.states)) console.log(k);\n", {});
    ASSERT_GT(states.size(), 250u) << (states.empty() ? "" : states[0]);
    for (std::string code : states) {
        code.resize(3, '<');
        EXPECT_TRUE(CMRZ::IsKnownCountry(CStdStr<wchar_t>(std::wstring(code.begin(), code.end())))) << code;
    }
}

TEST(MRZ, SpecimenLinesCheckDigitsAndFields)
{
    std::vector<Specimen> specimens = ReadSpecimens();
    if (specimens.empty())
        GTEST_SKIP() << "shared mrz.tsv missing";
    CMRZ mrz;
    for (const Specimen& s : specimens) {
        SCOPED_TRACE(s.file);
        if (s.format == "TD3" && s.line1[0] == 'P') {
            ASSERT_EQ(s.line2.size(), 44u);
            std::vector<OCR_RESULT> line2 = Line(s.line2);
            EXPECT_EQ(mrz.CheckPPMRZ2(line2), s.checks == "ok" ? 0 : -1);
            // A valid specimen goes through every repair unchanged, its country taken from line 1.
            std::vector<OCR_RESULT> l1 = Line(s.line1), l2 = Line(s.line2);
            EXPECT_EQ(mrz.ModifyPPMRZ(l1, l2, false), 1);
            EXPECT_EQ(Narrow(Text(l1)), s.line1);
            EXPECT_EQ(Narrow(Text(l2)), s.line2);
            EXPECT_TRUE(CMRZ::IsKnownCountry(CStdStr<wchar_t>(Text(Line(s.line2.substr(10, 3))))));
            EXPECT_EQ(s.line1.substr(2, 3), s.line2.substr(10, 3));
        } else if (s.format == "TD1") {
            std::vector<std::string> lines = {s.line1, s.line2, s.line3};
            ASSERT_EQ(s.line1.size(), 30u);
            // Document number 5-13 (check 14), birth 0-5 (6), expiry 8-13 (14), composite (line 2 position 29).
            struct Field
            {
                const char* name;
                std::vector<std::array<int, 3>> ranges;
                int line, pos;
            } fields[] = {
                {"docno", {{0, 5, 14}}, 0, 14},
                {"dob", {{1, 0, 6}}, 1, 6},
                {"expiry", {{1, 8, 14}}, 1, 14},
                {"composite", {{0, 5, 30}, {1, 0, 7}, {1, 8, 15}, {1, 18, 29}}, 1, 29},
            };
            for (const Field& f : fields) {
                int ours = OurDigit(lines, f.ranges);
                char printed = lines[static_cast<size_t>(f.line)][static_cast<size_t>(f.pos)];
                std::string note = std::string(f.name) + " printed " + printed + " computed ";
                size_t at = s.checks.find(note);
                if (at != std::string::npos)
                    EXPECT_EQ(ours, s.checks[at + note.size()] - '0') << f.name;
                else
                    EXPECT_EQ(ours, printed - '0') << f.name;
            }
            // Issuing state and nationality (with fillers for one-letter codes) are known codes.
            if (s.checks != "ok")
                continue;
            EXPECT_TRUE(CMRZ::IsKnownCountry(CStdStr<wchar_t>(Text(Line(s.line1.substr(2, 3))))));
            EXPECT_TRUE(CMRZ::IsKnownCountry(CStdStr<wchar_t>(Text(Line(s.line2.substr(15, 3))))));
        }
    }
}

TEST(MRZ, CheckDigitValidityMatchesTheMrzPackage)
{
    if (!HaveNode())
        GTEST_SKIP() << "node is not installed";
    // Documents, lines separated by '|': the published examples and the shared specimens, then variants with one
    // character of each protected field changed.
    std::vector<std::string> docs = {
        "I<UTOD23145890<1233<<<<<<<<<<<|7408122F1204159UTO<<<<<<<<<<<2|ERIKSSON<<ANNA<MARIA<<<<<<<<<<",
        "I<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<|D231458907UTO7408122F1204159<<<<<<<6",
        "P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<|L898902C36UTO7408122F1204159ZE184226B<<<<<10",
    };
    for (const Specimen& s : ReadSpecimens())
        if (s.line1[0] != 'V')
            docs.push_back(s.line1 + "|" + s.line2 + (s.line3.empty() ? "" : "|" + s.line3));
    const size_t base = docs.size();
    for (size_t d = 0; d < base; ++d)
        for (int shift = 1; shift <= 3; ++shift) {
            std::string v = docs[d];
            size_t bar = v.find('|');
            // One digit of line 2 changed at a position that moves with the shift, and once in line 1.
            for (size_t i = bar + 1 + static_cast<size_t>(shift) * 5; i < v.size(); ++i)
                if (std::isdigit(static_cast<unsigned char>(v[i]))) {
                    v[i] = static_cast<char>('0' + (v[i] - '0' + shift) % 10);
                    break;
                }
            if (shift == 2)
                for (size_t i = 5; i < bar; ++i)
                    if (std::isdigit(static_cast<unsigned char>(v[i]))) {
                        v[i] = static_cast<char>('0' + (v[i] - '0' + 5) % 10);
                        break;
                    }
            docs.push_back(v);
        }

    // For each document: its format, then per check digit "field valid line,start,end;line,start,end;...".
    const char* script = R"(import { readFileSync } from 'fs';
for (const doc of readFileSync(process.argv[2], 'utf8').split('\n').filter(Boolean)) {
  try {
    const r = mrz.parse(doc.split('|'));
    const parts = [r.format];
    for (const d of r.details)
      if (d.field && d.field.endsWith('CheckDigit'))
        parts.push(d.field + ' ' + (d.valid ? 1 : 0) + ' ' + d.line + ',' + d.start + ' ' + d.ranges.map(x => [x.line, x.start, x.end].join(',')).join(';'));
    console.log(parts.join('|'));
  } catch (e) { console.log('error ' + e.message); }
}
)";
    std::vector<std::string> answers = RunNode(script, docs);
    ASSERT_EQ(answers.size(), docs.size()) << (answers.empty() ? "" : answers[0]);
    CMRZ mrz;
    int compared = 0;
    for (size_t d = 0; d < docs.size(); ++d) {
        SCOPED_TRACE(docs[d]);
        std::vector<std::string> lines, parts;
        std::stringstream ls(docs[d]), ps(answers[d]);
        for (std::string l; std::getline(ls, l, '|');)
            lines.push_back(l);
        for (std::string p; std::getline(ps, p, '|');)
            parts.push_back(p);
        ASSERT_FALSE(parts.empty());
        ASSERT_NE(parts[0].rfind("error", 0), 0u) << parts[0];
        int firstInvalid = 0; // TD3 only: 1-5 in the order of our passport line check
        bool everyValid = true;
        const char* order[] = {"documentNumberCheckDigit", "birthDateCheckDigit", "expirationDateCheckDigit",
                               "personalNumberCheckDigit", "compositeCheckDigit"};
        for (size_t i = 1; i < parts.size(); ++i) {
            std::stringstream fs(parts[i]);
            std::string field, at, ranges;
            int valid = 0;
            fs >> field >> valid >> at >> ranges;
            int atLine = 0, atPos = 0;
            std::sscanf(at.c_str(), "%d,%d", &atLine, &atPos);
            std::vector<std::array<int, 3>> rs;
            std::stringstream rss(ranges);
            for (std::string r; std::getline(rss, r, ';');) {
                std::array<int, 3> a{};
                std::sscanf(r.c_str(), "%d,%d,%d", &a[0], &a[1], &a[2]);
                rs.push_back(a);
            }
            ASSERT_GE(rs.size(), 2u);
            // The first range is the check digit's usual place; the data follow. A long TD1 document number has
            // a filler there and continues in the optional field up to its check digit.
            std::vector<std::array<int, 3>> data(rs.begin() + 1, rs.end());
            if (atLine != rs[0][0] || atPos != rs[0][1])
                data = {rs[1], {atLine, rs[0][1] + 1, atPos}};
            const char printed = lines[static_cast<size_t>(atLine)][static_cast<size_t>(atPos)];
            const int ours = OurDigit(lines, data);
            const int oursValid = (printed == '<' ? 0 : printed - '0') == ours ? 1 : 0;
            EXPECT_EQ(oursValid, valid) << field;
            everyValid = everyValid && valid != 0;
            ++compared;
            for (int k = 0; k < 5; ++k)
                if (field == order[k] && !valid && firstInvalid == 0)
                    firstInvalid = k + 1;
        }
        if (parts[0] == "TD3") {
            std::vector<OCR_RESULT> line2 = Line(lines[1]);
            EXPECT_EQ(mrz.CheckPPMRZ2(line2), firstInvalid);
        }
        // The whole-zone check holds exactly when every digit the package checks is valid.
        std::vector<std::wstring> wide;
        for (const std::string& l : lines)
            wide.emplace_back(l.begin(), l.end());
        EXPECT_EQ(CMRZ::CheckZone(wide) == 0, everyValid);
    }
    EXPECT_GE(compared, 4 * static_cast<int>(docs.size()));
}

TEST(MRZ, LineTwoRepairs)
{
    CMRZ mrz;
    const std::string valid = "L898902C36UTO7408122F1204159ZE184226B<<<<<10";
    // A 1 read for the 7 of the birth date: the first 1 whose change makes the birth check pass is changed.
    std::string bad = valid;
    bad[13] = '1';
    std::vector<OCR_RESULT> line2 = Line(bad);
    EXPECT_EQ(mrz.ModifyPPMRZ2(line2, L"UTO"), 1);
    EXPECT_EQ(Narrow(Text(line2)), valid);

    // A wrong composite digit is rewritten, except for ISR and IRN.
    bad = valid;
    bad[43] = '9';
    line2 = Line(bad);
    EXPECT_EQ(mrz.ModifyPPMRZ2(line2, L"UTO"), 5);
    EXPECT_EQ(Narrow(Text(line2)), valid);
    std::string isr = bad;
    isr.replace(10, 3, "ISR");
    line2 = Line(isr);
    mrz.ModifyPPMRZ2(line2, L"ISR");
    EXPECT_EQ(line2[43].wCode[0], L'9');

    // A document number beginning with a letter O fails; the O becomes 0 first. For FRA positions 2-3 are then
    // taken back to the first letter among their candidates.
    std::string fra = "12AB34567" + std::to_string(CMRZ::CheckDigit(Line("12AB34567"), 0, 8)) + "FRA7408122F1204159" +
                      std::string(14, '<') + "00";
    std::vector<OCR_RESULT> reference = Line(fra);
    mrz.CheckPPMRZ2(reference); // writes the composite digit
    ASSERT_EQ(mrz.CheckPPMRZ2(reference), 0);
    const std::string full = Narrow(Text(reference));
    line2 = Line(full);
    line2[0] = Char(L"I1"); // I becomes 1
    line2[2] = Char(L"0A"); // A read as 0, the letter second
    line2[3] = Char(L"8B");
    EXPECT_EQ(mrz.ModifyPPMRZ2(line2, L"FRA"), 1);
    EXPECT_EQ(Narrow(Text(line2)), full);
    // Without the country's rule the digits stay and the check fails.
    line2 = Line(full);
    line2[3] = Char(L"8B");
    EXPECT_EQ(mrz.ModifyPPMRZ2(line2, L"UTO"), 0);
    EXPECT_EQ(line2[3].wCode[0], L'8');

    // An I read for the 1 of the personal number is mended; a visa's optional data, which no check digit covers,
    // keeps its letters when turning them into digits does not mend the check.
    const struct
    {
        std::string read, expected;
        int answer;
    } personalRows[] = {
        {valid.substr(0, 30) + "I" + valid.substr(31), valid, 1},
        {"555123ABC6GBR6502056F0412236IFLND00AMS803085", "555123ABC6GBR6502056F0412236IFLND00AMS803085", 0},
        {valid.substr(0, 28) + "ZEIO4226B<<<<<" + valid.substr(42),
         valid.substr(0, 28) + "ZEIO4226B<<<<<" + valid.substr(42), 0}};
    for (const auto& row : personalRows) {
        line2 = Line(row.read);
        EXPECT_EQ(mrz.ModifyPPMRZ2(line2, L"UTO"), row.answer) << row.read;
        EXPECT_EQ(Narrow(Text(line2)), row.expected) << row.read;
    }

    // Twelve fillers in the personal number: all fourteen become fillers and the check digit 0.
    std::string personal = valid.substr(0, 28) + "AB<<<<<<<<<<<<" + "7" + valid[43];
    line2 = Line(personal);
    mrz.ModifyPPMRZ2(line2, L"UTO");
    EXPECT_EQ(Narrow(Text(line2)).substr(28, 15), "<<<<<<<<<<<<<<0");
    // A sex code outside M, F and < becomes <.
    std::string sex = valid;
    sex[20] = 'X';
    line2 = Line(sex);
    mrz.ModifyPPMRZ2(line2, L"UTO");
    EXPECT_EQ(line2[20].wCode[0], L'<');

    std::vector<OCR_RESULT> shortLine = Line(valid.substr(0, 43));
    EXPECT_EQ(mrz.ModifyPPMRZ2(shortLine, L"UTO"), 0);
    EXPECT_EQ(mrz.CheckPPMRZ2(shortLine), 7);

    // Country rules: out-of-range rules do nothing.
    std::vector<CCharInfo> rules;
    EXPECT_EQ(mrz.GetMRZ2NumCharInfo(rules, L"ESP", 3), 0);
    EXPECT_EQ(rules.size(), 2u);
    mrz.GetMRZ2NumCharInfo(rules, L"UTO", 3);
    EXPECT_TRUE(rules.empty());
    std::vector<OCR_RESULT> tiny = Line("AB");
    mrz.CheckMRZCHAR(tiny, {0, 5, 2});
    EXPECT_EQ(Narrow(Text(tiny)), "AB");
    mrz.CheckMRZCHAR(tiny, {1, 1, 2});
    EXPECT_EQ(Narrow(Text(tiny)), "A<");
}

TEST(MRZ, CountryCodesAndLineOneRepairs)
{
    CMRZ mrz;
    const std::string line1 = "P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<";
    const std::string line2 = "L898902C36UTO7408122F1204159ZE184226B<<<<<10";
    std::vector<OCR_RESULT> l1 = Line("P<UT6" + line1.substr(5)), l2 = Line(line2);
    mrz.CheckCountryCode(l1, l2);
    EXPECT_EQ(Narrow(Text(l1)), line1);
    l1 = Line(line1);
    l2 = Line(line2.substr(0, 10) + "U7O" + line2.substr(13));
    mrz.CheckCountryCode(l1, l2);
    EXPECT_EQ(Narrow(Text(l2)), line2);

    // Given name after the first "<<<", then stray letters: cleared from two after the name up to the limit.
    const std::string name = "P<UTOERIKSSON<<<ANA"; // the name ends at position 18
    std::string stray = name + std::string(22, '<') + "K<X";
    stray[30] = 'Q';
    ASSERT_EQ(stray.size(), 44u);
    std::vector<OCR_RESULT> s = Line(stray);
    EXPECT_EQ(mrz.ModifyPPMRZ1(s, false), 1);
    EXPECT_EQ(Narrow(Text(s)), name + std::string(25, '<'));
    s = Line(stray);
    mrz.ModifyPPMRZ1(s, true); // positions 41-43 keep their codes
    EXPECT_EQ(Narrow(Text(s)), name + std::string(22, '<') + "K<X");
    // A 42-character line is padded to 44 by copies of the character after the name before the fill.
    std::vector<OCR_RESULT> padded = Line(name + std::string(23, '<'));
    EXPECT_EQ(mrz.ModifyPPMRZ1(padded, false), 1);
    EXPECT_EQ(Narrow(Text(padded)), name + std::string(25, '<'));
    std::vector<OCR_RESULT> tooShort = Line(line1.substr(0, 40));
    EXPECT_EQ(mrz.ModifyPPMRZ1(tooShort, false), 0);
    // LBN: single letters between fillers become fillers.
    std::string lbnLine = "P<LBNHADDAD<<RAMI" + std::string(27, '<');
    lbnLine[29] = 'X';
    lbnLine[43] = 'Q';
    std::vector<OCR_RESULT> lbn = Line(lbnLine);
    mrz.ModifyPPMRZ1(lbn, false);
    EXPECT_EQ(Narrow(Text(lbn)), "P<LBNHADDAD<<RAMI" + std::string(27, '<'));
}

TEST(MRZ, GeometryRepairsKeepTheUnitListsInStep)
{
    CMRZ mrz;
    const std::string line1 = "P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<";
    const std::string line2 = "L898902C36UTO7408122F1204159ZE184226B<<<<<10";
    // A 45-character line 2 with a low character near its end: the last character goes.
    std::vector<OCR_RESULT> l2 = Line(line2 + "<");
    l2[43].top += 25;
    l2[43].bottom += 25;
    CRecogUnit u1 = fixture::Unit(Line(line1)), u2 = fixture::Unit(l2);
    EXPECT_EQ(mrz.ModifyPPMRZ(u1.recogInfo, u2.recogInfo, false), 1);
    EXPECT_EQ(Narrow(Text(u2.recogInfo.vecResult)), line2.substr(0, 43) + "0");
    std::vector<int> origins;
    for (int i = 0; i < 44; ++i)
        origins.push_back(i);
    EXPECT_EQ(fixture::Origins(u2), origins);

    // A wide gap in a 44-character line 2 empties it.
    l2 = Line(line2);
    for (size_t i = 30; i < l2.size(); ++i) {
        l2[i].left += 200;
        l2[i].right += 200;
    }
    std::vector<OCR_RESULT> l1 = Line(line1);
    mrz.ModifyPPMRZ(l1, l2, false);
    EXPECT_TRUE(l2.empty());

    // Visa line 2 of 38 characters with a wide gap after position 5: the first two characters go.
    const std::string visa2 = "L898902C<3UTO6908061F9406236ZE184226";
    std::vector<OCR_RESULT> v2 = Line("XY" + visa2);
    for (size_t i = 6; i < v2.size(); ++i) {
        v2[i].left += 100;
        v2[i].right += 100;
    }
    CRecogUnit vu1 = fixture::Unit(Line("V<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<")), vu2 = fixture::Unit(v2);
    EXPECT_EQ(mrz.ModifyVSMRZ(vu1.recogInfo, vu2.recogInfo, false), 1);
    EXPECT_EQ(vu1.recogInfo.vecResult.size(), 36u);
    EXPECT_EQ(Narrow(Text(vu2.recogInfo.vecResult)), visa2);
    std::vector<int> visaOrigins;
    for (int i = 2; i < 38; ++i)
        visaOrigins.push_back(i);
    EXPECT_EQ(fixture::Origins(vu2), visaOrigins);
}

// An issuing state or nationality read cleanly is kept as printed even when the list of codes lacks it; a code
// whose characters are not clean letters, or whose first candidates are barely ahead of another letter, takes the
// other line's known code.
TEST(MRZ, CodeReadCleanlyIsKeptAsPrinted)
{
    const std::string tail1 = "MUELLER<<HANS<<<<<<<<<<<<<<<<<<<<<<<<<<";
    const std::string valid2 = "C01X00T478D<<6408125M2702283<<<<<<<<<<<<<<<4";
    // Candidates of the three code characters (first candidate first); distances start at `distance`, ten apart.
    const struct
    {
        const char* what;
        std::wstring code1[3];
        int distance1;
        std::string nationality;
        std::string line1Code, line2Code; // after the check
    } cases[] = {
        {"a printed code outside the list", {L"B", L"D", L"R"}, 100, "D<<", "BDR", "D<<"},
        {"the same with close letter candidates read far ahead", {L"BE", L"DO", L"RP"}, 30, "D<<", "BDR", "D<<"},
        {"a letter barely ahead of another", {L"BE", L"D", L"R"}, 100, "D<<", "D<<", "D<<"},
        {"a digit read in the code", {L"U", L"T", L"6"}, 100, "UTO", "UTO", "UTO"},
        {"a filler before a letter", {L"<", L"D", L"R"}, 100, "D<<", "D<<", "D<<"},
        {"a known code on line 1, a clean unknown one on line 2", {L"U", L"T", L"O"}, 100, "XYZ", "UTO", "XYZ"},
        {"a known code on line 1, a digit in line 2's", {L"U", L"T", L"O"}, 100, "UT0", "UTO", "UTO"},
    };
    CMRZ mrz;
    for (const auto& c : cases) {
        std::vector<OCR_RESULT> l1 = Line("P<" + std::string(3, 'X') + tail1);
        for (int i = 0; i < 3; ++i)
            l1[static_cast<size_t>(2 + i)] = Char(c.code1[i], 2 + i, c.distance1);
        std::string line2 = valid2;
        line2.replace(10, 3, c.nationality);
        std::vector<OCR_RESULT> l2 = Line(line2);
        mrz.CheckCountryCode(l1, l2);
        EXPECT_EQ(Narrow(Text(l1)).substr(2, 3), c.line1Code) << c.what;
        EXPECT_EQ(Narrow(Text(l2)).substr(10, 3), c.line2Code) << c.what;
    }
    // Through every repair of the zone the printed code stays.
    std::vector<OCR_RESULT> l1 = Line("P<BDR" + tail1), l2 = Line(valid2);
    mrz.ModifyPPMRZ(l1, l2, false);
    EXPECT_EQ(Narrow(Text(l1)), "P<BDR" + tail1);
}

// On a card of two lines of 36 the composite digit alone covers the optional data: when it alone fails, it chooses
// between O and 0 there among the characters' candidates, when exactly one choice makes it hold. A visa has no
// composite: its last character is the nearest of its candidates.
TEST(MRZ, CompositeChoosesBetweenOAnd0InACardsOptionalData)
{
    const std::string card1 = "I<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<";
    const std::string opt = "D231458907UTO7408122F1204159K00L<<<3";
    const std::string two = "D231458907UTO7408122F12041590<<O<<<4";
    const struct
    {
        const char* what;
        std::string line1, read;
        std::vector<std::pair<int, std::wstring>> candidates; // positions of line 2 with several candidates
        std::string expected;
    } cases[] = {
        {"two zeros read as O", card1, "D231458907UTO7408122F1204159KOOL<<<3", {{29, L"O0"}, {30, L"O0"}}, opt},
        {"the other code is no candidate",
         card1,
         "D231458907UTO7408122F1204159KOOL<<<3",
         {{29, L"OQ"}, {30, L"O0"}},
         "D231458907UTO7408122F1204159KOOL<<<3"},
        // A zero at 28 and a letter O at 31 weigh alike: turning either O into 0 makes the digit hold.
        {"two choices",
         card1,
         "D231458907UTO7408122F1204159O<<O<<<4",
         {{28, L"O0"}, {31, L"O0"}},
         "D231458907UTO7408122F1204159O<<O<<<4"},
        {"a visa has no composite",
         "V" + card1.substr(1),
         "D231458907UTO7408122F1204159KOOL<<<3",
         {{29, L"O0"}, {30, L"O0"}},
         "D231458907UTO7408122F1204159KOOL<<<3"},
        {"another digit fails as well",
         card1,
         "D231458907UTO7408121F1204159KOOL<<<3",
         {{29, L"O0"}, {30, L"O0"}},
         "D231458907UTO7408121F1204159KOOL<<<3"},
        // A visa ends its optional data where a card has its composite: the nearest candidate stands there, a
        // card's first candidate stays.
        {"a visa's last character",
         "V" + card1.substr(1),
         "L8988901C4XXX4009078F9612109<<<<<<<9",
         {{35, L"9<"}},
         "L8988901C4XXX4009078F9612109<<<<<<<<"},
        {"a card's composite digit",
         card1,
         "D231458907UTO7408122F1204159<<<<<<<6",
         {{35, L"6<"}},
         "D231458907UTO7408122F1204159<<<<<<<6"},
    };
    ASSERT_EQ(CMRZ::CheckZone({std::wstring(card1.begin(), card1.end()), std::wstring(two.begin(), two.end())}), 0);
    CMRZ mrz;
    for (const auto& c : cases) {
        std::vector<OCR_RESULT> l1 = Line(c.line1), l2 = Line(c.read);
        for (const auto& [at, codes] : c.candidates)
            l2[static_cast<size_t>(at)] = Char(codes, at);
        if (c.candidates.size() == 1) { // the last character read as a digit far from its glyph, a filler nearer
            l2[35].wDistance[0] = 9800;
            l2[35].wDistance[1] = 850;
        }
        EXPECT_EQ(mrz.ModifyVSMRZ(l1, l2, false), 1) << c.what;
        EXPECT_EQ(Narrow(Text(l2)), c.expected) << c.what;
    }
}

// A visa's second line of 44 holds optional data at 28-43, which no digit covers: the passport repairs neither fill
// it nor write a composite digit into it, and still mend the document number and the dates by their digits.
TEST(MRZ, VisaOptionalDataIsNotTakenForCheckDigits)
{
    const std::string visa1 = "VIUSATRAVELER<<HAPPYPERSON<<<<<<<<<<<<<<<<<<";
    const struct
    {
        const char* what;
        std::string read, expected;
    } cases[] = {
        {"optional data of letters and digits", "555123ABC6GBR6502056F0412236IFLND00AMS803085",
         "555123ABC6GBR6502056F0412236IFLND00AMS803085"},
        {"optional data of fillers", "ZT518505<8POL4703273F3910065<<<<<<<<<<<<<<<<",
         "ZT518505<8POL4703273F3910065<<<<<<<<<<<<<<<<"},
        {"a few letters among fillers", "ZT518505<8POL4703273F3910065AB<<<<<<<<<<<<<K",
         "ZT518505<8POL4703273F3910065AB<<<<<<<<<<<<<K"},
        {"a 1 read for the 7 of the birth date", "555123ABC6GBR1408122F0412236IFLND00AMS803085",
         "555123ABC6GBR7408122F0412236IFLND00AMS803085"},
    };
    CMRZ mrz;
    for (const auto& c : cases) {
        std::vector<OCR_RESULT> l1 = Line(visa1), l2 = Line(c.read);
        mrz.ModifyPPMRZ(l1, l2, false);
        EXPECT_EQ(Narrow(Text(l2)), c.expected) << c.what;
    }
    // The last character read as a digit far from its glyph, a filler among its candidates much nearer: the
    // filler. A passport's composite digit is rewritten there by the check.
    const std::string fillers = "ZT518505<8POL4703273F3910065<<<<<<<<<<<<<<<<";
    for (const bool visa : {true, false}) {
        std::vector<OCR_RESULT> l1 = Line((visa ? "V" : "P") + visa1.substr(1)), l2 = Line(fillers);
        l2[43] = Char(L"9<Q", 43);
        l2[43].wDistance[0] = 9800;
        l2[43].wDistance[1] = 850;
        l2[43].wDistance[2] = 9900;
        mrz.ModifyPPMRZ(l1, l2, false);
        EXPECT_EQ(static_cast<char>(l2[43].wCode[0]), visa ? '<' : '4');
    }
}
