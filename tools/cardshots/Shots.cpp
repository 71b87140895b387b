/*
 * Turns a document type and a seed into a numbered run of photographs and a table of what each one
 * says. RenderShots checks the type, opens the faces and tables, then for each index seeds two
 * generators, lets MakeDocument draw the content and hands its drawing function to TakePhoto. The
 * rows of the same Document go to truth.tsv. The identity card's drawing function holds references
 * to the look generator and the faces, so both must still exist when the photo is taken.
 */
#include "Shots.h"

#include "Camera.h"
#include "Card.h"
#include "Content.h"
#include "Licence.h"
#include "Permit.h"
#include "Regional.h"

#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace cardshots {

namespace {

// Independent streams for the holder of card i and for its photo of a side.
uint64_t StreamSeed(uint64_t seed, int index, int stream)
{
    // The three inputs are folded into one seed and one output is drawn from it, so that
    // neighbouring cards do not start from neighbouring seeds. Unsigned overflow simply wraps.
    Rng mix(seed * 0x100000001B3ull + static_cast<uint64_t>(index) * 0x9E3779B1ull + static_cast<uint64_t>(stream));
    return mix.Next();
}

// The photo stream of each type (the numeric types their own number, so that the identity card's photos stay those
// of its first runs).
int LookStream(const std::string& type)
{
    // Names without digits cannot go through stoi, so they get numbers that no numeric type uses.
    // Stream 0 belongs to the holder and must not be given to a type.
    static const std::pair<const char*, int> named[] = {{"hk", 101}, {"mo", 102}, {"tw", 103}, {"th", 104}};
    for (const auto& n : named)
        if (type == n.first)
            return n.second;
    return std::stoi(type);
}

Document IdentityCard(bool back, Rng& holder, Rng& look, FaceSet& faces, const EngineTables& tables)
{
    const Division place = PickDivision(holder, tables.divisions);
    const FrontContent front = DrawFront(holder, place);
    // Both sides are drawn from the holder stream whichever one is wanted: the back needs the
    // birth date of the front, and the same order of draws gives types 2 and 3 the same holder for
    // one card index.
    const BackContent backContent = DrawBack(holder, place, front.birth);
    Document d;
    if (!back) {
        d.rows = {{"姓名", front.name},        {"性别", front.sex},       {"民族", front.ethnic},
                  {"出生", front.BirthText()}, {"住址", front.Address()}, {"公民身份号码", front.number}};
        d.draw = [front, &look, &faces](double s) { return DrawFrontSide(look, faces, front, s); };
    } else {
        d.rows = {{"签发机关", backContent.authority},
                  {"有效期限", backContent.PeriodText()},
                  {"签发日期", backContent.IssueText()},
                  {"有效期至", backContent.ExpiryText()}};
        d.draw = [backContent, &look, &faces](double s) { return DrawBackSide(look, faces, backContent, s); };
    }
    return d;
}

} // namespace

Document MakeDocument(const std::string& type, Rng& holder, Rng& look, FaceSet& faces, const EngineTables& tables)
{
    if (type == "2" || type == "3")
        return IdentityCard(type == "3", holder, look, faces, tables);
    if (type == "5")
        return DrivingLicence(holder, look, faces, tables);
    if (type == "31" || type == "3100")
        return ResidencePermit(type == "3100", holder, look, faces, tables);
    if (type == "14")
        return HongKongMacauPermit(holder, look, faces, tables);
    if (type == "25")
        return TaiwanPermit(holder, look, faces, tables);
    if (type == "hk")
        return HongKongCard(holder, look, faces, tables);
    if (type == "mo")
        return MacauCard(holder, look, faces, tables);
    if (type == "tw")
        return TaiwanCard(holder, look, faces, tables);
    if (type == "th")
        return ThaiCard(holder, look, faces, tables);
    // Type 6 ends here, as would an unknown name, which is why RenderShots compares the type with
    // ShotTypes() first.
    return VehicleLicence(holder, look, faces, tables);
}

void EngineTables::Load(const std::string& engineDir)
{
    divisions = LoadDivisions(engineDir);
    for (const std::string& line : ReadUtf16Lines(engineDir + "/BrandModel.txt"))
        if (line.find("牌") != std::string::npos)
            brands.push_back(line);
    for (const std::string& line : ReadUtf16Lines(engineDir + "/VehicleType.txt"))
        if (!line.empty())
            vehicleTypes.push_back(line);
    // "7115,陈,陳": the code, the simplified and the traditional character.
    for (const std::string& line : ReadUtf16Lines(engineDir + "/chinese_commercial_code.txt")) {
        const size_t a = line.find(','), b = line.find(',', a + 1);
        // The code must be exactly four bytes before the first comma. A line without a comma gives
        // npos for a and is dropped by the same test.
        if (a != 4 || b == std::string::npos)
            continue;
        const std::string code = line.substr(0, 4);
        codeOf.emplace(line.substr(a + 1, b - a - 1), code);
        codeOf.emplace(line.substr(b + 1), code);
    }
}

const std::vector<std::string>& ShotTypes()
{
    static const std::vector<std::string> types = {"2",  "3",  "5",  "6",  "31", "3100",
                                                   "14", "25", "hk", "mo", "tw", "th"};
    return types;
}

bool RenderShots(const std::string& type, int count, uint64_t seed, const std::string& outDir,
                 const std::string& engineDir, std::string& error)
{
    const auto& types = ShotTypes();
    if (std::find(types.begin(), types.end(), type) == types.end()) {
        error = "unknown type " + type;
        return false;
    }
    FaceSet faces;
    if (!faces.Load()) {
        error = "the Chinese font faces could not be opened";
        return false;
    }
    EngineTables tables;
    tables.Load(engineDir);
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    std::ofstream truth(outDir + "/truth.tsv", std::ios::binary);
    if (!truth) {
        error = "cannot write " + outDir + "/truth.tsv";
        return false;
    }
    truth << "file\tfield\tvalue\n";
    const int stream = LookStream(type);
    for (int i = 0; i < count; ++i) {
        // Fresh generators for each index keep the holder and look of photo i independent of count
        // and of the photos before it.
        Rng holder(StreamSeed(seed, i, 0));
        Rng look(StreamSeed(seed, i, stream));
        const Document doc = MakeDocument(type, holder, look, faces, tables);
        const Photo photo = TakePhoto(look, doc.draw, doc.sizeMm, doc.folder);
        char name[32];
        std::snprintf(name, sizeof name, "%04d.jpg", i);
        if (!cv::imwrite(outDir + "/" + name, photo.bgr, {cv::IMWRITE_JPEG_QUALITY, photo.jpegQuality})) {
            error = std::string("cannot write ") + outDir + "/" + name;
            return false;
        }
        for (const auto& row : doc.rows)
            truth << name << '\t' << row.first << '\t' << row.second << '\n';
    }
    // Buffered rows may fail only when they are written out, so the stream is flushed before its
    // state is tested.
    truth.flush();
    if (!truth) {
        error = "cannot write " + outDir + "/truth.tsv";
        return false;
    }
    return true;
}

} // namespace cardshots
