// The sample host's check-digit judgement of a zone reading, on the shared photos' true zones (two of which are
// printed with wrong digits) and on readings one character off.
#include "../../sample/ZoneChecks.h"

#include "TestData.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// An empty cell between separators is kept, which holds the columns in place when a zone has no
// third line. An empty cell at the very end is dropped.
std::vector<std::string> Split(const std::string& line, char sep)
{
    std::vector<std::string> out;
    std::stringstream in(line);
    for (std::string cell; std::getline(in, cell, sep);)
        out.push_back(cell);
    return out;
}

} // namespace

TEST(ZoneChecks, TrueZonesOfTheSharedPhotos)
{
    std::ifstream in(testdata::DocumentsDir() + "/mrz.tsv");
    if (!in)
        GTEST_SKIP() << "the shared photos are not here";
    std::string line;
    std::getline(in, line); // file format line1 line2 line3 checks notes
    int zones = 0;
    while (std::getline(in, line)) {
        const std::vector<std::string> cells = Split(line, '\t');
        // Six cells reach as far as the checks column. The notes may be empty, in which case Split
        // returns no seventh cell.
        ASSERT_GE(cells.size(), 6u) << line;
        std::vector<std::string> lines;
        for (int i = 2; i <= 4; ++i)
            if (!cells[static_cast<size_t>(i)].empty())
                lines.push_back(cells[static_cast<size_t>(i)]);
        const bool printedRight = cells[5] == "ok";
        EXPECT_EQ(sample::ZoneChecksHold(lines), printedRight) << cells[0];
        if (!printedRight)
            continue;
        // One misread digit of the second line spoils the reading.
        std::vector<std::string> misread = lines;
        std::string& second = misread[1];
        const size_t at = second.find_first_of("0123456789");
        ASSERT_NE(at, std::string::npos) << cells[0];
        // The new digit always differs from the old. Check digits weigh characters by 7, 3 and 1
        // modulo 10, so a single changed digit shows: 8 to 3 is a change of 5, and 5 * 7, 5 * 3
        // and 5 * 1 all leave 5.
        second[at] = second[at] == '8' ? '3' : '8';
        EXPECT_FALSE(sample::ZoneChecksHold(misread)) << cells[0];
        ++zones;
    }
    // Guards against a table with no correctly printed zone, on which the loop would prove nothing
    // about misreadings.
    EXPECT_GT(zones, 0);
}

TEST(ZoneChecks, ShapesAndFillers)
{
    // Fillers count as 0, so a field of fillers has check digit 0 and may carry a filler in its
    // place. In the last case O stands where L898902C3 needs its 6 (weighted sum 316).
    struct Case
    {
        const char* what;
        std::vector<std::string> lines;
        bool holds;
    } const cases[] = {
        {"the specimen passport", {"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<", "L898902C36UTO7408122F1204159ZE184226B<<<<<10"},
         true},
        {"a personal number of fillers with a filler digit",
         {"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<", "L898902C36UTO7408122F1204159<<<<<<<<<<<<<<<8"}, true},
        {"lines of unequal length", {"P<UTO", "L898902C36UTO7408122F1204159ZE184226B<<<<<10"}, false},
        {"one line", {"L898902C36UTO7408122F1204159ZE184226B<<<<<10"}, false},
        {"a letter where a check digit stands",
         {"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<", "L898902C3OUTO7408122F1204159ZE184226B<<<<<10"}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sample::ZoneChecksHold(c.lines), c.holds) << c.what;
}
