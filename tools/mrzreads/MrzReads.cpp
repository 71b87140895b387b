// Prints what the engine reads from the machine-readable zones of the document photos listed in a mrz.tsv table,
// through the flat API of libidcard.so as a device host calls it: per photo the answer and the lines of the zone
// recogniser of the photo's format, for passports also those of the passport template, then the tallies against
// the table's lines. Two builds given the same engine directory must print the same text.
//
//     mrzreads ENGINE_DIR PHOTO_DIR
#include "api/IDCardAPI.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Photo
{
    std::string file, format;
    std::vector<std::string> lines;
};

std::vector<Photo> ReadTable(const std::string& path)
{
    std::vector<Photo> out;
    std::ifstream table(path);
    std::string row;
    std::getline(table, row); // the header
    while (std::getline(table, row)) {
        std::stringstream cells(row);
        Photo p;
        std::string line;
        std::getline(cells, p.file, '\t');
        std::getline(cells, p.format, '\t');
        for (int i = 0; i < 3 && std::getline(cells, line, '\t'); ++i)
            if (!line.empty())
                p.lines.push_back(line);
        if (!p.file.empty())
            out.push_back(p);
    }
    return out;
}

std::wstring Wide(const std::string& s)
{
    return std::wstring(s.begin(), s.end()); // paths and MRZ text are ASCII
}

// The field as UTF-8; characters outside ASCII are written as \u escapes so that the output stays plain.
std::string Field(int index)
{
    wchar_t buf[128] = {};
    int len = 128;
    if (GetRecogResult(index, buf, &len) != 0)
        return "(none)";
    std::string out;
    for (const wchar_t* c = buf; *c; ++c) {
        if (*c >= 0x20 && *c < 0x7F) {
            out += static_cast<char>(*c);
        } else {
            char esc[16];
            std::snprintf(esc, sizeof esc, "\\u%04X", static_cast<unsigned>(*c));
            out += esc;
        }
    }
    return out;
}

struct Tally
{
    int lines = 0, exactLines = 0, docs = 0, exactDocs = 0;
};

// Prints the answer and the fields from firstField on, and scores them against the photo's lines.
void Report(const char* how, const Photo& p, int answer, int firstField, Tally& t)
{
    std::printf("%s %s answer %d\n", p.file.c_str(), how, answer);
    bool all = answer > 0;
    for (size_t i = 0; i < p.lines.size(); ++i) {
        const std::string read = answer > 0 ? Field(firstField + static_cast<int>(i)) : "(none)";
        std::printf("  %s\n", read.c_str());
        ++t.lines;
        t.exactLines += read == p.lines[i] ? 1 : 0;
        all = all && read == p.lines[i];
    }
    ++t.docs;
    t.exactDocs += all ? 1 : 0;
}

int Answer(const std::wstring& path, int (*recognise)())
{
    const int loaded = LoadImageToMemory(path.c_str(), 1);
    return loaded == 0 ? recognise() : -1000 + loaded;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: mrzreads ENGINE_DIR PHOTO_DIR\n");
        return 2;
    }
    const std::string photoDir = std::string(argv[2]) + "/";
    const std::vector<Photo> photos = ReadTable(photoDir + "mrz.tsv");
    if (photos.empty()) {
        std::printf("no photos\n");
        return 0;
    }
    const std::wstring engineDir = Wide(std::string(argv[1]) + "/");
    if (InitIDCard(nullptr, 1, engineDir.c_str()) != 0) {
        std::fprintf(stderr, "the engine did not start on %s\n", argv[1]);
        return 1;
    }

    Tally zone;
    for (const Photo& p : photos) {
        int (*recognise)() = p.format == "TD1" ? RecogThreeLinesMRZ : p.format == "TD2" ? RecogTwoLines36MRZ : RecogMRZEx;
        Report("zone", p, Answer(Wide(photoDir + p.file), recognise), 0, zone);
    }

    Tally passport;
    int sub[] = {0};
    if (SetIDCardID(13, sub, 1) != 0) {
        std::fprintf(stderr, "the passport template did not load\n");
        FreeIDCard();
        return 1;
    }
    for (const Photo& p : photos)
        if (p.format == "TD3")
            Report("passport", p, Answer(Wide(photoDir + p.file), RecogIDCard), 10, passport);
    FreeIDCard();

    std::printf("zone recognisers: %d of %d lines exact, %d of %d documents\n", zone.exactLines, zone.lines,
                zone.exactDocs, zone.docs);
    std::printf("passport template: %d of %d lines exact, %d of %d documents\n", passport.exactLines,
                passport.lines, passport.exactDocs, passport.docs);
    return 0;
}
