// fieldmeasure [--type ID|auto] [--engine DIR] [--misreads] DIR[=ID] ...
// Recognises every photo of each folder's truth.tsv (written by idcard-render) through the engine in this one
// process and prints, per field name: the fields read exactly before the checks (the recognition units' raw text),
// exactly after the checks, and the right raw readings the checks spoil; then the mean time per document (loading
// and recognition, on the one core this process runs on). A folder's true main type is the one after "=", or the
// type given. With --type ID the photos are read as that type (1102 through the identity-number line recogniser);
// with --type auto they are classified among the shipped document types (the card descriptions marked for automatic
// classification whose template the list names), and the confusion table of true against recognised type is
// printed. --misreads prints every field that is not exact after the checks.
#include "RenderTypes.h"

#include "controller/Process.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kNumberLineMainId = 1102;
// The auto-processing mode of a template that finds the card in a still photo of a scene and rectifies it.
constexpr int kStillPhotoMode = 3;

struct Photo
{
    std::string file;
    std::vector<std::pair<std::wstring, std::wstring>> fields;
};

struct Folder
{
    fs::path dir;
    int trueType = 0;
    std::vector<Photo> photos;
};

struct Tally
{
    int total = 0, raw = 0, checked = 0, spoilt = 0;
};

// The photos of a folder's truth.tsv in file order; false when it does not open.
bool ReadTruth(Folder& folder)
{
    std::ifstream in(folder.dir / "truth.tsv", std::ios::binary);
    if (!in)
        return false;
    std::string line;
    std::getline(in, line); // header
    while (std::getline(in, line)) {
        const size_t a = line.find('\t'), b = a == std::string::npos ? a : line.find('\t', a + 1);
        if (b == std::string::npos)
            continue;
        const std::string file = line.substr(0, a);
        if (folder.photos.empty() || folder.photos.back().file != file)
            folder.photos.push_back({file, {}});
        folder.photos.back().fields.emplace_back(idcardrender::Wide(line.substr(a + 1, b - a - 1)),
                                                 idcardrender::Wide(line.substr(b + 1)));
    }
    return true;
}

// The shipped document types: template paths of the list whose card description is marked for automatic
// classification.
std::vector<int> ShippedTypes(CProcess& engine)
{
    std::vector<int> types;
    int mainId = 0, region = 0, size = 0;
    bool automatic = false;
    wchar_t name[256] = {}, regionName[256] = {};
    const int paths = engine.GetCardInfo(-1, name, 256, regionName, 256, mainId, region, automatic, size);
    for (int i = 0; i < paths; ++i) {
        automatic = false;
        mainId = 0;
        // -1 also when the card is described but its region is not: the card's values are written then.
        engine.GetCardInfo(i, name, 256, regionName, 256, mainId, region, automatic, size);
        if (automatic && mainId > 0)
            types.push_back(mainId);
    }
    return types;
}

// Recognises one photo as the type, or among the types when several: the recognised main id or a negative code.
int Recognise(CProcess& engine, const fs::path& file, const std::vector<int>& types)
{
    int any[] = {0};
    if (types.size() == 1 && types[0] == kNumberLineMainId) {
        if (engine.LoadImageToMemory(file.wstring().c_str(), 1) != 0)
            return -1000;
        return engine.RecogIDNumber();
    }
    // A photo of one asked type is read as a host reads a still photo: the template's still-photo auto-processing
    // cuts the card out of the scene first (a template without that mode runs nothing). Each type is added alone: a
    // request of the residence permit (31) through SetIDCardID would bring the identity card (2) with it, and the
    // classifier would read the permit as the card.
    engine.SetParameter(types.size() == 1 ? kStillPhotoMode : -1, types.size() == 1 ? types[0] : 0);
    engine.ResetIDCardID();
    for (int type : types)
        engine.AddIDCardID(type, any, 1);
    if (engine.LoadImageToMemory(file.wstring().c_str(), 1) != 0)
        return -1000;
    return engine.RecogIDCard();
}

// The output field of that name after the checks, and as the units read it before them.
void FieldTexts(CProcess& engine, const std::wstring& name, std::wstring& raw, std::wstring& checked)
{
    raw.clear();
    checked.clear();
    for (const COutPutResult& f : engine.CurrentTemplate().vecOutPutResult) {
        if (f.cellName.c_str() != name)
            continue;
        checked = f.strResult.c_str();
        for (const CRecogUnit& u : f.vecRecogUnit)
            raw += u.strRawResult.c_str();
        return;
    }
}

double Percent(int n, int total)
{
    return total > 0 ? 100.0 * n / total : 0.0;
}

} // namespace

int main(int argc, char** argv)
{
    std::string type, engineDir;
    bool misreads = false;
    std::vector<Folder> folders;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--type" && i + 1 < argc)
            type = argv[++i];
        else if (a == "--engine" && i + 1 < argc)
            engineDir = argv[++i];
        else if (a == "--misreads")
            misreads = true;
        else {
            Folder f;
            const std::string dir = a == "--dir" && i + 1 < argc ? argv[++i] : a;
            const size_t eq = dir.rfind('=');
            f.dir = dir.substr(0, eq);
            f.trueType = eq == std::string::npos ? 0 : std::atoi(dir.c_str() + eq + 1);
            folders.push_back(std::move(f));
        }
    }
    if (folders.empty() || type.empty()) {
        std::fprintf(stderr, "usage: fieldmeasure --type ID|auto [--engine DIR] [--misreads] DIR[=ID] ...\n");
        return 2;
    }
    if (engineDir.empty())
        engineDir = (fs::absolute(fs::path(argv[0])).parent_path().parent_path() / "engine").string();
    CProcess engine;
    if (engine.InitIDCard(nullptr, 1, idcardrender::Wide(engineDir + "/").c_str()) != 0) {
        std::fprintf(stderr, "fieldmeasure: the engine does not start on %s\n", engineDir.c_str());
        return 1;
    }
    const bool classify = type == "auto";
    const std::vector<int> types = classify ? ShippedTypes(engine) : std::vector<int>{std::atoi(type.c_str())};
    if (types.empty() || types[0] <= 0) {
        std::fprintf(stderr, "fieldmeasure: no type to read as\n");
        return 2;
    }
    if (classify) {
        std::printf("classifying among");
        for (int t : types)
            std::printf(" %d", t);
        std::printf("\n");
    }

    std::vector<std::wstring> order;
    std::map<std::wstring, Tally> tallies;
    std::map<int, std::map<int, int>> confusion;
    std::set<int> answers;
    double seconds = 0;
    int documents = 0;
    for (Folder& folder : folders) {
        if (!ReadTruth(folder)) {
            std::fprintf(stderr, "fieldmeasure: no %s\n", (folder.dir / "truth.tsv").string().c_str());
            return 1;
        }
        if (folder.trueType == 0 && !classify)
            folder.trueType = types[0];
        for (const Photo& photo : folder.photos) {
            const auto start = std::chrono::steady_clock::now();
            const int read = Recognise(engine, folder.dir / photo.file, types);
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            ++documents;
            const int answer = read > 0 ? read : 0;
            confusion[folder.trueType][answer] += 1;
            answers.insert(answer);
            const bool right = read > 0 && (folder.trueType == 0 || read == folder.trueType);
            for (const auto& [name, truth] : photo.fields) {
                if (tallies.find(name) == tallies.end())
                    order.push_back(name);
                Tally& t = tallies[name];
                ++t.total;
                std::wstring raw, checked;
                if (right)
                    FieldTexts(engine, name, raw, checked);
                t.raw += right && raw == truth ? 1 : 0;
                t.checked += right && checked == truth ? 1 : 0;
                t.spoilt += right && raw == truth && checked != truth ? 1 : 0;
                if (misreads && !(right && checked == truth))
                    std::printf("%s/%s %s: truth %s, raw %s, checked %s (answer %d)\n", folder.dir.string().c_str(),
                                photo.file.c_str(), idcardrender::Utf8(name).c_str(), idcardrender::Utf8(truth).c_str(),
                                idcardrender::Utf8(raw).c_str(), idcardrender::Utf8(checked).c_str(), read);
            }
        }
    }

    std::printf("%d documents\n", documents);
    std::printf("%-14s %18s %18s %8s\n", "field", "exact raw", "exact checked", "spoilt");
    for (const std::wstring& name : order) {
        const Tally& t = tallies[name];
        char raw[32], checked[32];
        std::snprintf(raw, sizeof(raw), "%d (%.1f%%)", t.raw, Percent(t.raw, t.total));
        std::snprintf(checked, sizeof(checked), "%d (%.1f%%)", t.checked, Percent(t.checked, t.total));
        // Chinese names are two columns wide per character: pad by characters, not bytes.
        const std::string label = idcardrender::Utf8(name);
        const int pad = std::max(0, 14 - 2 * static_cast<int>(name.size()));
        std::printf("%s%*s %18s %18s %8d   of %d\n", label.c_str(), pad, "", raw, checked, t.spoilt, t.total);
    }
    if (classify) {
        std::printf("confusion (rows true type, columns recognised type, 0 none):\n%8s", "");
        for (int a : answers)
            std::printf(" %7d", a);
        std::printf("\n");
        for (const auto& [truth, row] : confusion) {
            std::printf("%8d", truth);
            for (int a : answers) {
                const auto it = row.find(a);
                std::printf(" %7d", it == row.end() ? 0 : it->second);
            }
            std::printf("\n");
        }
    }
    std::printf("mean time per document %.1f ms\n", documents > 0 ? 1000.0 * seconds / documents : 0.0);
    return 0;
}
