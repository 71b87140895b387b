// The sample host's reading of a zone for a person: fields and check digits of each format from a table, the
// centuries of dates, and the fields of the shared photos' true zones compared with the npm package "mrz".
#include "../../sample/ZoneChecks.h"

#include "RefScript.h"
#include "TestData.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A fixed day keeps the expected centuries from shifting with the clock of the machine that runs
// the tests.
const sample::Date kToday{2026, 6, 15};

// Indexes the reading by field name. If a name occurred twice the later value would win, so the
// comparison relies on names being unique within a reading.
std::map<std::string, std::string> Fields(const sample::ZoneReading& z)
{
    std::map<std::string, std::string> out;
    for (const sample::ZoneField& f : z.fields)
        out[f.name] = f.value;
    return out;
}

// Writes the checks in the reading's own order, + for one that holds and - for one that fails, as
// in "document number+,composite-". One string compare then covers which checks exist, their order
// and their results.
std::string Checks(const sample::ZoneReading& z)
{
    std::string out;
    for (const sample::ZoneCheck& c : z.checks)
        out += (out.empty() ? "" : ",") + c.field + (c.holds ? "+" : "-");
    return out;
}

// getline yields no cell after a final separator: "a|b|" gives two cells, while "a||b" gives
// three. Callers that need an empty last cell must add a separator of their own.
std::vector<std::string> Split(const std::string& line, char sep)
{
    std::vector<std::string> out;
    std::stringstream in(line);
    for (std::string cell; std::getline(in, cell, sep);)
        out.push_back(cell);
    return out;
}

} // namespace

TEST(ZoneFields, EachFormatsFieldsAndCheckDigits)
{
    struct Case
    {
        const char* what;
        // A document number too long for its nine places has a filler where its check digit would
        // stand and goes on in the optional data. In D23145890<7349 the number is D23145890
        // followed by 734, and the last 9 is the check digit.
        std::vector<std::string> lines;
        const char* format;
        // Fields not listed are not compared, so an empty map tests the format and checks alone.
        // An empty value is different: it demands that the field is present and blank.
        std::map<std::string, std::string> fields; // a subset of the reading's fields
        // The complete list in order, unlike the fields. A format without a composite or personal
        // number digit must not report one, so a surplus check fails the case as well.
        const char* checks;
    } const cases[] = {
        {"passport",
         {"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<", "L898902C36UTO7408122F1204159ZE184226B<<<<<10"},
         "TD3",
         {{"surname", "ERIKSSON"},
          {"given names", "ANNA MARIA"},
          {"document number", "L898902C3"},
          {"issuing state", "UTO"},
          {"nationality", "UTO"},
          {"date of birth", "1974-08-12 (740812)"},
          {"date of expiry", "2012-04-15 (120415)"},
          {"sex", "F"},
          {"personal number", "ZE184226B"}},
         "document number+,date of birth+,date of expiry+,personal number+,composite+"},
        {"passport with a misread composite digit",
         {"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<", "L898902C36UTO7408122F1204159ZE184226B<<<<<11"},
         "TD3",
         {},
         "document number+,date of birth+,date of expiry+,personal number+,composite-"},
        {"passport with an O read for the 0 of the document number",
         {"P<CZESPECIMEN<<VZOR<<<<<<<<<<<<<<<<<<<<<<<<<", "99OO3853<1CZE1101018M1207046110101111<<<<<94"},
         "TD3",
         {{"document number", "99OO3853"}},
         "document number-,date of birth+,date of expiry+,personal number+,composite-"},
        {"passport without a personal number, a filler for its digit",
         {"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<", "L898902C36UTO7408122F1204159<<<<<<<<<<<<<<<8"},
         "TD3",
         {{"personal number", ""}},
         "document number+,date of birth+,date of expiry+,personal number+,composite+"},
        {"visa of two lines of 44: no personal number digit, no composite",
         {"VIUSATRAVELER<<HAPPYPERSON<<<<<<<<<<<<<<<<<<", "555123ABC6GBR6502056F0412236IFLND00AMS803085"},
         "MRV-A",
         {{"document code", "VI"}, {"optional data", "IFLND00AMS803085"}, {"surname", "TRAVELER"}},
         "document number+,date of birth+,date of expiry+"},
        {"card of two lines of 36",
         {"I<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<", "D231458907UTO7408122F1204159<<<<<<<6"},
         "TD2",
         {{"document code", "I"}, {"document number", "D23145890"}, {"optional data", ""}},
         "document number+,date of birth+,date of expiry+,composite+"},
        {"visa of two lines of 36: no composite",
         {"V<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<", "L8988901C4XXX4009078F9612109<<<<<<<<"},
         "MRV-B",
         {{"nationality", "XXX"}, {"date of expiry", "1996-12-10 (961210)"}},
         "document number+,date of birth+,date of expiry+"},
        {"card of three lines of 30, the composite over the data of both first lines",
         {"IDD<<T220001293<<<<<<<<<<<<<<<", "6408125<2010315D<<<<<<<<<<<<<4", "MUSTERMANN<<ERIKA<<<<<<<<<<<<<"},
         "TD1",
         {{"issuing state", "D"},
          {"nationality", "D"},
          {"sex", "unspecified"},
          {"document number", "T22000129"},
          {"surname", "MUSTERMANN"},
          {"given names", "ERIKA"}},
         "document number+,date of birth+,date of expiry+,composite+"},
        {"card of three lines whose optional data of line 1 is misread: only the composite sees it",
         {"I<UTOD231458907<<<<<<<<<B<<<<<", "7408122F1204159UTO<<<<<<<<<<<6", "ERIKSSON<<ANNA<MARIA<<<<<<<<<<"},
         "TD1",
         {{"optional data", "B"}, {"document number", "D23145890"}},
         "document number+,date of birth+,date of expiry+,composite-"},
        {"card of three lines with a document number of more than nine characters",
         {"I<UTOD23145890<7349<<<<<<<<<<<", "3407127M9507122UTO<<<<<<<<<<<2", "STEVENSON<<PETER<JOHN<<<<<<<<<"},
         "TD1",
         {{"document number", "D23145890734"}, {"optional data", ""}, {"given names", "PETER JOHN"}},
         "document number+,date of birth+,date of expiry+,composite+"},
        {"card printed with wrong digits, the name with a single filler",
         {"IDESPAAA1000014<00000023T<<<<<", "7212018F1101236ESP<<<<<<<<<<<8", "ESPANOLA<ESPANOLA<CARMEN<<<<<<"},
         "TD1",
         {{"surname", "ESPANOLA ESPANOLA CARMEN"}, {"given names", ""}, {"optional data", "00000023T"}},
         "document number-,date of birth-,date of expiry+,composite-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<sample::ZoneReading> z = sample::ReadZone(c.lines, kToday);
        // Stops the test here if the zone was not recognised, since the lines below dereference
        // the optional.
        ASSERT_TRUE(z.has_value());
        EXPECT_EQ(z->format, c.format);
        const std::map<std::string, std::string> fields = Fields(*z);
        for (const auto& [name, value] : c.fields) {
            // Tells a missing field from one with a wrong value, and keeps at() below from
            // throwing on an unknown name.
            ASSERT_EQ(fields.count(name), 1u) << name;
            EXPECT_EQ(fields.at(name), value) << name;
        }
        EXPECT_EQ(Checks(*z), c.checks);
        // No check's name contains a hyphen, so a '-' in the expected string can only mark a
        // failed check. The reading as a whole must hold exactly when there is none.
        EXPECT_EQ(z->Holds(), std::string(c.checks).find('-') == std::string::npos);
        // The plain yes-or-no judgement must agree with the detailed reading on the same lines, so
        // the two entry points cannot drift apart.
        EXPECT_EQ(sample::ZoneChecksHold(c.lines), z->Holds());
    }
    // Lines of other shapes are no zone.
    for (const std::vector<std::string>& lines :
         {std::vector<std::string>{"P<UTO", "L898902C36UTO7408122F1204159ZE184226B<<<<<10"},
          std::vector<std::string>{std::string(44, '<'), std::string(36, '<')},
          std::vector<std::string>{std::string(30, '<'), std::string(30, '<')}, std::vector<std::string>{}})
        EXPECT_FALSE(sample::ReadZone(lines, kToday).has_value());
}

TEST(ZoneFields, DatesTakeTheirCenturyFromToday)
{
    // A birth takes the latest century that does not put it after today, so 260615 is 2026 but
    // 260616 is 1926. An expiry may lie ahead, but less than 50 years. Days are checked against
    // the calendar: 2000 has a 29 February and 2001 has none. Text that gives no date is shown as
    // read, with a remark.
    const struct
    {
        const char* digits;
        bool birth;
        const char* text;
    } cases[] = {
        {"740812", true, "1974-08-12 (740812)"},  {"260615", true, "2026-06-15 (260615)"}, // born today
        {"260616", true, "1926-06-16 (260616)"}, // tomorrow would be in the future
        {"000229", true, "2000-02-29 (000229)"},  {"010229", true, "010229 (not a date)"},
        {"991301", true, "991301 (not a date)"},  {"7408I2", true, "7408I2 (not a date)"},
        {"120415", false, "2012-04-15 (120415)"}, {"351231", false, "2035-12-31 (351231)"},
        {"750101", false, "2075-01-01 (750101)"}, // less than 50 years ahead
        {"761231", false, "1976-12-31 (761231)"}, // 50 years ahead is too far: expired half a century ago
        {"000431", false, "000431 (not a date)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sample::DateText(c.digits, c.birth, kToday), c.text) << c.digits;
    // Across a turn of the century the window follows today.
    EXPECT_EQ(sample::DateText("050101", false, sample::Date{2098, 1, 1}), "2105-01-01 (050101)");
    // 2199 would lie after today, so the birth falls back to 2099, although today's own century is
    // the 2100s. The expiry above goes the other way, from 2098 forward to 2105.
    EXPECT_EQ(sample::DateText("990101", true, sample::Date{2101, 1, 1}), "2099-01-01 (990101)");
}

// The names, numbers, codes, raw dates and sex of the shared photos' true zones and of the published examples are
// the ones the npm package "mrz" parses from them.
TEST(ZoneFields, FieldsMatchTheMrzPackage)
{
    if (!refscript::Available("node --version"))
        GTEST_SKIP() << "node is not installed";
    const std::string module = std::string(IDCARD_NPM_DIR) + "/node_modules/mrz/lib/index.js";
    if (!std::ifstream(module))
        GTEST_SKIP() << "the npm package mrz is not installed";
    // These three are compared even without the shared photos: if the table cannot be opened, the
    // loop below adds nothing. They cover a card with a long document number, a card of two lines
    // and a visa of two lines of 36.
    std::vector<std::string> docs = {
        "I<UTOD23145890<7349<<<<<<<<<<<|3407127M9507122UTO<<<<<<<<<<<2|STEVENSON<<PETER<JOHN<<<<<<<<<",
        "I<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<|D231458907UTO7408122F1204159<<<<<<<6",
        "V<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<|L8988901C4XXX4009078F9612109<<<<<<<<",
    };
    std::ifstream table(testdata::DocumentsDir() + "/mrz.tsv");
    std::string row;
    std::getline(table, row);
    while (std::getline(table, row)) {
        const std::vector<std::string> cells = Split(row, '\t');
        // Five cells reach as far as the third line, which may itself be empty. The two bytes are
        // the UTF-8 form of the letter named here.
        if (cells.size() < 5 || row.find("\xC3\x91") != std::string::npos) // Ñ is outside the zone's set
            continue;
        // The lines are joined with a bar, which is not in a zone's character set, so the script
        // and this test can both split them again. An empty third line is left out, or it would
        // count as a line of its own.
        docs.push_back(cells[2] + "|" + cells[3] + (cells[4].empty() ? "" : "|" + cells[4]));
    }
    // Per document: surname|given names|document number|birth|sex|expiry|personal number or optional data. The
    // package reads a visa of two lines of 44 as a passport, keeps a leading filler as a space (its values are
    // trimmed) and keeps a long document number's end in the optional data: those optional data are not compared.
    const char* script = R"(import * as mrz from 'MODULE';
import { readFileSync } from 'fs';
for (const doc of readFileSync(process.argv[2], 'utf8').split('\n').filter(Boolean)) {
  const f = mrz.parse(doc.split('|')).fields;
  const sex = { male: 'M', female: 'F', nonspecified: 'unspecified' }[f.sex] ?? f.sex;
  const extra = f.personalNumber ?? f.optional1 ?? f.optional ?? '';
  console.log([f.lastName, f.firstName, f.documentNumber, f.birthDate, sex, f.expirationDate, extra]
                  .map(x => (x ?? '').trim()).join('|'));
}
)";
    std::string code = script;
    // Replaces the first occurrence, the one in the import line, and 6 is the length of the
    // placeholder. Renaming it in the script means changing both here.
    code.replace(code.find("MODULE"), 6, module);
    const std::vector<std::string> answers = refscript::Run("node", "zone-fields", ".mjs", code, docs, true);
    // Answers are matched to documents by position, so a missing or extra line would shift the
    // later comparisons. The first answer is shown, if there is one, to help find the cause.
    ASSERT_EQ(answers.size(), docs.size()) << (answers.empty() ? "" : answers[0]);
    // The zone's six digits of a date as the reading prints it.
    const auto digits = [](const std::string& date) {
        // In "1974-08-12 (740812)" the length is 19, so the six digits start at 12, just after the
        // bracket.
        return date.back() == ')' ? date.substr(date.size() - 7, 6) : date.substr(0, 6);
    };
    for (size_t d = 0; d < docs.size(); ++d) {
        SCOPED_TRACE(docs[d]);
        // With the last value empty the answer ends in a bar, and Split alone would return six
        // cells. The added bar brings back the seventh, and it adds none when the last value is
        // there.
        const std::vector<std::string> theirs = Split(answers[d] + "|", '|');
        ASSERT_GE(theirs.size(), 7u) << answers[d];
        const std::optional<sample::ZoneReading> z = sample::ReadZone(Split(docs[d], '|'), kToday);
        ASSERT_TRUE(z.has_value());
        // Not const, because operator[] inserts an empty string for a field the reading lacks.
        // That matches the script, which prints an absent value as empty.
        std::map<std::string, std::string> f = Fields(*z);
        EXPECT_EQ(f["surname"], theirs[0]);
        EXPECT_EQ(f["given names"], theirs[1]);
        EXPECT_EQ(f["document number"], theirs[2]);
        EXPECT_EQ(digits(f["date of birth"]), theirs[3]);
        EXPECT_EQ(f["sex"], theirs[4]);
        EXPECT_EQ(digits(f["date of expiry"]), theirs[5]);
        // The seventh value means different things by format, so it is compared only where both
        // sides speak of the same field: here the personal number of a passport.
        if (z->format == "TD3") {
            EXPECT_EQ(f["personal number"], theirs[6]);
        } else if (z->format == "TD2" || (z->format == "TD1" && f["document number"].size() <= 9)) {
            // Reached by cards of two lines, and by cards of three lines whose number fits its
            // nine places. D23145890734 has twelve characters and is passed over, as are both visa
            // formats.
            EXPECT_EQ(f["optional data"], theirs[6]);
        }
    }
}
