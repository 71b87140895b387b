// Cases of the MRZ read: each photo read by the sample host's routes in turn (the three zone recognisers, the
// passport template, the whole-card variant of the three-line template), each route from the file afresh, with
// every field, confidence, rectangle and character the route leaves, the portrait and the recognition images;
// the wider zone search's zone for each zone format; the images of the line search's steps (reduction, grey, the
// binarisations the zone searches use); and the local thresholds and enlargements on small images of odd sizes.
#include "OpHashes.h"

#include "base/CommanfuncIDCard.h"
#include "controller/MrzZoneSearch.h"
#include "controller/Process.h"
#include "templates/units/GeometryUnits.h"

#include <climits>
#include <fstream>
#include <memory>
#include <set>

namespace {

// The documents folder the tool reads: its last argument that is not an option or the filter's text.
std::string DocumentsDir()
{
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> args;
    for (std::string arg; std::getline(cmdline, arg, '\0');)
        args.push_back(arg);
    std::string documents = std::string(OPHASHES_TESTDATA_DIR) + "/documents";
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--filter")
            ++i;
        else if (args[i].rfind("--", 0) != 0)
            documents = args[i];
    }
    return documents + "/";
}

// Everything a reading leaves readable: the result, then for each field its name, text, confidence, rectangle and
// characters, the portrait and its rectangle, and the recognition images.
void HashReading(CProcess& engine, int result, ophashes::Hasher& h)
{
    h.Value(result);
    for (int i = 0; i < 200; ++i) {
        wchar_t name[256] = {};
        const int named = engine.GetFieldName(i, name, 256);
        h.Value(named);
        if (named == 3)
            break;
        h.Add(name, sizeof(name));
        wchar_t text[512] = {};
        h.Value(engine.GetRecogResult(i, text, 512));
        h.Add(text, sizeof(text));
        h.Value(engine.GetFieldConf(i));
        h.Value(engine.GetFieldAttribute(i));
        int box[4] = {};
        h.Value(engine.GetRecogFieldPos(i, box[0], box[1], box[2], box[3]));
        h.Value(box);
        std::vector<OCR_RESULT> chars;
        h.Value(engine.GetOcrResult(i, chars));
        for (const OCR_RESULT& c : chars)
            h.Value(c);
    }
    int head[4] = {};
    h.Value(engine.GetHeadImagePos(head[0], head[1], head[2], head[3]));
    h.Value(head);
    CRawImage portrait;
    engine.GetHeadImage(portrait);
    h.Image(portrait);
    for (const CRawImagePlus& plus : engine.RecogImages()) {
        h.Image(plus.srcImage);
        h.Image(plus.dstImage);
    }
}

// The five routes of the sample host over one photo, in one engine started for the case.
uint64_t SampleRoutes(const std::string& path)
{
    ophashes::Hasher h;
    auto engine = std::make_unique<CProcess>();
    const std::wstring dir = CCommanfuncIDCard::s2ws(ophashes::EngineDir());
    h.Value(engine->InitIDCard(nullptr, 1, dir.c_str()));
    engine->SetLanguage(1);
    const std::wstring file = CCommanfuncIDCard::s2ws(path);
    int page[] = {0}, wholeCard[] = {2};
    for (int route = 0; route < 5; ++route) {
        const int loaded = engine->LoadImageToMemory(file.c_str(), 1);
        h.Value(loaded);
        if (loaded != 0)
            continue;
        int result = 0;
        switch (route) {
        case 0:
            result = engine->RecogMRZEx();
            break;
        case 1:
            result = engine->RecogTwoLines36MRZ();
            break;
        case 2:
            result = engine->RecogThreeLinesMRZ();
            break;
        case 3:
            result = engine->SetIDCardID(13, page, 1) == 0 ? engine->RecogIDCard() : INT_MIN;
            break;
        default:
            result = engine->SetIDCardID(1033, wholeCard, 1) == 0 ? engine->RecogIDCard() : INT_MIN;
            break;
        }
        HashReading(*engine, result, h);
    }
    engine->FreeIDCard();
    return h.Result();
}

uint64_t ZoneOf(const ophashes::Source& source, const mrzzone::Wanted& wanted)
{
    CRawImage colour;
    ophashes::CopyOf(source, colour);
    ophashes::Hasher h;
    const std::optional<mrzzone::Zone> zone = mrzzone::FindZone(colour, wanted);
    h.Value(zone.has_value());
    if (zone) {
        h.Value(zone->level.quarterTurn);
        h.Value(zone->level.angle);
        h.Value(zone->level.enlarge);
        h.Value(zone->box);
        h.Value(zone->crop);
        h.Value(zone->lines);
    }
    h.Image(colour);
    return h.Result();
}

// The line search's work image: the photo reduced by factor, grey, then binarised by method.
uint64_t WorkImage(const ophashes::Source& source, int factor, int method)
{
    CRawImage work;
    ophashes::CopyOf(source, work);
    ophashes::Hasher h;
    if (factor > 1)
        work.ReduceImage(nullptr, factor);
    h.Image(work);
    h.Value(work.TrueColorToGray(nullptr, 0));
    CRawImage binary;
    h.Value(work.GrayToBinary(&binary, method));
    h.Image(work);
    h.Image(binary);
    return h.Result();
}

// A grey or colour image of noise with flat runs, of any size, for the loop tails of the steps.
CRawImage Noise(int width, int height, int bits, uint32_t seed)
{
    CRawImage image;
    image.Init(width, height, bits, 300);
    const size_t used = (static_cast<size_t>(width) * static_cast<size_t>(bits) + 7) / 8;
    for (int y = 0; y < height; ++y)
        for (size_t i = 0; i < used; ++i) {
            seed = seed * 1664525u + 1013904223u;
            image.Row(y)[i] =
                static_cast<unsigned char>((i / 29 + static_cast<size_t>(y) / 7) % 3 == 0 ? 250 : seed >> 24);
        }
    return image;
}

// The steps on small images of odd sizes: the local thresholds and the enlargements by 2, 3 and 4.
uint64_t OddSize(int width, int height, int bits)
{
    ophashes::Hasher h;
    CRawImage grey = Noise(width, height, bits, static_cast<uint32_t>(width * 131 + height));
    for (const int method : {6, 8}) {
        CRawImage source = grey, binary;
        if (source.m_nBitCount == 24)
            source.TrueColorToGray(nullptr, 0);
        h.Value(source.GrayToBinary(&binary, method));
        h.Image(binary);
    }
    for (const float factor : {2.0f, 3.0f, 4.0f}) {
        CRawImage enlarged = grey;
        h.Value(CReSizeImage::ResizeImage(enlarged, factor));
        h.Image(enlarged);
    }
    return h.Result();
}

const ophashes::Registrar kMrzOddSizes([](const std::vector<ophashes::Source>&, std::vector<ophashes::Case>& cases) {
    for (const auto& [w, h] : {std::pair{1, 1}, std::pair{3, 2}, std::pair{7, 9}, std::pair{15, 17}, std::pair{33, 31},
                               std::pair{65, 3}, std::pair{301, 302}, std::pair{1031, 305}})
        for (const int bits : {8, 24})
            cases.push_back({"mrz odd size " + std::to_string(w) + "x" + std::to_string(h) + "x" + std::to_string(bits),
                             [w = w, h = h, bits] { return OddSize(w, h, bits); }});
});

const ophashes::Registrar kMrz([](const std::vector<ophashes::Source>& sources, std::vector<ophashes::Case>& cases) {
    const std::string documents = DocumentsDir();
    for (const ophashes::Source& source : sources) {
        cases.push_back(
            {source.name + " mrz routes", [&source, documents] { return SampleRoutes(documents + source.name); }});
        for (const mrzzone::Wanted wanted : {mrzzone::Wanted{44, 2}, mrzzone::Wanted{36, 2}, mrzzone::Wanted{30, 3}})
            cases.push_back({source.name + " mrz zone " + std::to_string(wanted.characters),
                             [&source, wanted] { return ZoneOf(source, wanted); }});
        const int shorter = std::min(source.image.m_nWidth, source.image.m_nHeight);
        const int longer = std::max(source.image.m_nWidth, source.image.m_nHeight);
        for (const int factor : std::set<int>{1, 2, shorter / 300, (longer + 1499) / 1500})
            for (const int method : {0, 6, 8})
                cases.push_back({source.name + " mrz work " + std::to_string(factor) + " " + std::to_string(method),
                                 [&source, factor, method] { return WorkImage(source, factor, method); }});
    }
});

} // namespace
