#include "Shots.h"

#include "Camera.h"
#include "Card.h"
#include "Content.h"

#include <opencv2/imgcodecs.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace cardshots {

namespace {

// Independent streams for the holder of card i and for its photo of a side.
uint64_t StreamSeed(uint64_t seed, int index, int stream)
{
    Rng mix(seed * 0x100000001B3ull + static_cast<uint64_t>(index) * 0x9E3779B1ull + static_cast<uint64_t>(stream));
    return mix.Next();
}

} // namespace

bool RenderShots(int type, int count, uint64_t seed, const std::string& outDir, const std::string& engineDir,
                 std::string& error)
{
    if (type != 2 && type != 3) {
        error = "type must be 2 (front) or 3 (back)";
        return false;
    }
    FaceSet faces;
    if (!faces.Load()) {
        error = "the Chinese font faces could not be opened";
        return false;
    }
    const std::vector<Division> divisions = LoadDivisions(engineDir);
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    std::ofstream truth(outDir + "/truth.tsv", std::ios::binary);
    if (!truth) {
        error = "cannot write " + outDir + "/truth.tsv";
        return false;
    }
    truth << "file\tfield\tvalue\n";
    for (int i = 0; i < count; ++i) {
        Rng holder(StreamSeed(seed, i, 0));
        const Division place = PickDivision(holder, divisions);
        const FrontContent front = DrawFront(holder, place);
        const BackContent back = DrawBack(holder, place, front.birth);

        Rng look(StreamSeed(seed, i, type));
        TruthRows rows;
        DrawSide draw;
        if (type == 2) {
            rows = {{"姓名", front.name},        {"性别", front.sex},       {"民族", front.ethnic},
                    {"出生", front.BirthText()}, {"住址", front.Address()}, {"公民身份号码", front.number}};
            draw = [&](double s) { return DrawFrontSide(look, faces, front, s); };
        } else {
            rows = {{"签发机关", back.authority},
                    {"有效期限", back.PeriodText()},
                    {"签发日期", back.IssueText()},
                    {"有效期至", back.ExpiryText()}};
            draw = [&](double s) { return DrawBackSide(look, faces, back, s); };
        }
        const Photo photo = TakePhoto(look, draw);
        char name[32];
        std::snprintf(name, sizeof name, "%04d.jpg", i);
        if (!cv::imwrite(outDir + "/" + name, photo.bgr, {cv::IMWRITE_JPEG_QUALITY, photo.jpegQuality})) {
            error = std::string("cannot write ") + outDir + "/" + name;
            return false;
        }
        for (const auto& row : rows)
            truth << name << '\t' << row.first << '\t' << row.second << '\n';
    }
    truth.flush();
    if (!truth) {
        error = "cannot write " + outDir + "/truth.tsv";
        return false;
    }
    return true;
}

} // namespace cardshots
