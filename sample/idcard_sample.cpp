// Sample host: starts the engine through the flat API on the engine directory, loads an image and reads the
// machine-readable zone of a passport, visa or identity card without being told its format: the two-line zone of
// 44 characters, then of 36, then the three-line zone of 30 are tried in turn. Every field is printed with its
// name and confidence, and each MRZ line whole on a line of its own; the portrait and the card are saved when an
// output stem is given.
//
//   idcard-sample [--type ID|auto] [--tsv] [image] [output-stem] [engine-directory]
//
// With --type ID the photo is read as that main type (sub types all) instead of by the MRZ routes; with --type auto
// the MRZ routes run first, and a photo in which they read no zone is read as the identity card side the engine
// classifies it as. With --tsv every field is printed as one
// line, name TAB value TAB confidence, and nothing else goes to the standard output.
//
// Without arguments it reads the committed sample data/samples/passport-td3.jpg.
//
// The camera mode runs a host's preview loop over a folder of frames, in name order: image files (JPEG, PNG, BMP)
// or raw NV21 frames (".nv21" or ".yuv", of the width and height given). Each frame goes through the per-frame
// calls and its signals, side-line and corner answers, tracked corners, clarity and glare are printed; the frame on
// which the presence signal fires is recognised as the main id given (2, the identity card front, by default) over
// the box of its tracked corners, and its fields are printed.
//
//   idcard-sample --frames folder [main-id] [width height] [engine-directory]
//
// The corner mode prints the corners of the document the still-photo corner search finds in the photo, as
// "corners x1 y1 x2 y2 x3 y3 x4 y4" (top-left, top-right, bottom-left, bottom-right, photo pixels); nothing when it
// finds none (exit 2).
//
//   idcard-sample --corners image [engine-directory]
#include "api/IDCardAPI.h"
#include "base/CommanfuncIDCard.h"

#include "ZoneChecks.h"
#include "image/RawImage.h"
#include "service/IPExports.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifndef IDCARD_SAMPLE_ENGINE
#define IDCARD_SAMPLE_ENGINE "engine"
#endif
#ifndef IDCARD_SAMPLE_IMAGE
#define IDCARD_SAMPLE_IMAGE "data/samples/passport-td3.jpg"
#endif

namespace {

std::string Text(const wchar_t* text)
{
    return CCommanfuncIDCard::ws2s(text);
}

// Calls visit(index, name, value, code) for each field of the current reading, code being GetRecogResult's.
template <typename Visit> void ForEachField(Visit visit)
{
    for (int index = 0; index < 64; ++index) {
        wchar_t name[300] = {}, value[300] = {};
        int capacity = 300;
        if (GetFieldName(index, name, &capacity) != 0)
            break;
        capacity = 300;
        const int code = GetRecogResult(index, value, &capacity);
        visit(index, Text(name), Text(value), code);
    }
}

// The zone lines of the current reading: the values of the fields "MRZ1", "MRZ2", "MRZ3" in field order (the
// field "MRZ", where a template has it, holds the whole zone).
std::vector<std::string> ZoneLines()
{
    std::vector<std::string> lines;
    ForEachField([&](int, const std::string& field, const std::string& value, int) {
        if (field.size() == 4 && field.rfind("MRZ", 0) == 0 && field[3] >= '1' && field[3] <= '3' && !value.empty())
            lines.push_back(value);
    });
    return lines;
}

void PrintFields()
{
    ForEachField([](int, const std::string& field, const std::string& value, int) {
        std::printf("  %-20s %s\n", field.c_str(), value.c_str());
    });
}

// One frame as NV21 bytes: a raw file as it is, an image file as its grey picture with neutral chroma.
bool ReadFrame(const std::filesystem::path& file, int& width, int& height, std::vector<unsigned char>& frame)
{
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".nv21" || ext == ".yuv") {
        std::ifstream in(file, std::ios::binary);
        frame.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return width > 0 && height > 0 && frame.size() >= static_cast<size_t>(width) * height * 3 / 2;
    }
    if (ext != ".jpg" && ext != ".jpeg" && ext != ".png" && ext != ".bmp")
        return false;
    CRawImage image;
    if (image.Load(CCommanfuncIDCard::s2ws(file.string()).c_str()) != 0 || image.IsEmpty())
        return false;
    if (image.m_nBitCount == 24)
        image.TrueColorToGray(nullptr, 0);
    if (image.m_nBitCount != 8)
        return false;
    width = image.m_nWidth & ~1;
    height = image.m_nHeight & ~1;
    frame.assign(static_cast<size_t>(width) * height * 3 / 2, 128);
    for (int y = 0; y < height; ++y)
        std::copy_n(image.Row(y), width, frame.data() + static_cast<size_t>(y) * width);
    return true;
}

// The camera mode: the preview loop over a folder of frames.
int RunFrames(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "idcard-sample --frames folder [main-id] [width height] [engine-directory]\n");
        return 1;
    }
    const std::filesystem::path folder = argv[2];
    const int mainId = argc > 3 ? std::atoi(argv[3]) : 2;
    const int rawWidth = argc > 5 ? std::atoi(argv[4]) : 0, rawHeight = argc > 5 ? std::atoi(argv[5]) : 0;
    const std::string engine = argc > 6 ? argv[6] : IDCARD_SAMPLE_ENGINE;
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    const int init = InitIDCard(L"", 1, (CCommanfuncIDCard::s2ws(engine) + L"/").c_str());
    if (init != 0) {
        std::fprintf(stderr, "InitIDCard(1, %s) = %d\n", engine.c_str(), init);
        return 1;
    }
    int any[] = {0};
    SetIDCardID(mainId, any, 1);
    SetParameter(1, mainId);
    SetVideoStreamCropTypeEx(1);
    int result = 2;
    bool roiSet = false;
    for (const auto& file : files) {
        int width = rawWidth, height = rawHeight;
        std::vector<unsigned char> frame;
        if (!ReadFrame(file, width, height, frame))
            continue;
        if (!roiSet) {
            SetROI(0, 0, width, height);
            roiSet = true;
        }
        const int load = LoadBufferImageEx(frame.data(), width, height, 24, 0);
        const int signal = GetAcquireSignalType(frame.data(), width, height);
        float a1 = 0, a2 = 0, a3 = 0, angle = 0;
        const int side = ConfirmSideLine(frame.data(), width, height, 8, &a1, &a2, &a3, &angle);
        const int search = ConfirmSideLineEx(0);
        int c[8] = {};
        const int tracked = GetRealTimeFourConersEx(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7]);
        const int clear = CheckPicIsClear(frame.data(), width, height, 8);
        const int glare = DetectLightspot();
        std::printf("%s: load %d signal %d side %d search %d corners %d (%d,%d %d,%d %d,%d %d,%d) clear %d glare %d\n",
                    file.filename().string().c_str(), load, signal, side, search, tracked, c[0], c[1], c[2], c[3], c[4],
                    c[5], c[6], c[7], clear, glare);
        if (signal != 1)
            continue;
        int left = 0, top = 0, right = width, bottom = height;
        if (tracked == 1) {
            left = std::max(std::min({c[0], c[2], c[4], c[6]}), 0);
            top = std::max(std::min({c[1], c[3], c[5], c[7]}), 0);
            right = std::min(std::max({c[0], c[2], c[4], c[6]}) + 1, width);
            bottom = std::min(std::max({c[1], c[3], c[5], c[7]}) + 1, height);
        }
        const int code = RecogNV21ImageEx(frame.data(), width, height, left, right, top, bottom, 0, mainId, 0);
        std::printf("%s: recognised (%d, %d, %d, %d) as %d: %d\n", file.filename().string().c_str(), left, top, right,
                    bottom, mainId, code);
        if (code > 0) {
            PrintFields();
            result = 0;
        }
        break;
    }
    FreeIDCard();
    return result;
}

// The corner mode: the general-document corner search of the image-analysis service on the photo.
int RunCorners(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "idcard-sample --corners image [engine-directory]\n");
        return 1;
    }
    const std::string input = argv[2];
    const std::string engine = argc > 3 ? argv[3] : IDCARD_SAMPLE_ENGINE;
    const int init = InitIDCard(L"", 1, (CCommanfuncIDCard::s2ws(engine) + L"/").c_str());
    if (init != 0) {
        std::fprintf(stderr, "InitIDCard(1, %s) = %d\n", engine.c_str(), init);
        return 1;
    }
    CRawImage photo;
    if (photo.Load(CCommanfuncIDCard::s2ws(input).c_str()) != 0 || photo.IsEmpty()) {
        std::fprintf(stderr, "cannot read %s\n", input.c_str());
        FreeIDCard();
        return 1;
    }
    if (photo.m_nBitCount == 8)
        photo.GrayToTrueColor(nullptr);
    // The search takes the photo's rows one after the other at the line length.
    const size_t line = static_cast<size_t>(photo.m_nLineLength);
    std::vector<unsigned char> rows(line * static_cast<size_t>(photo.m_nHeight));
    for (int y = 0; y < photo.m_nHeight; ++y)
        std::copy_n(photo.Row(y), line, rows.data() + line * static_cast<size_t>(y));
    constexpr int kAnyDocument = 1; // handed back as the answer when corners are found
    int c[8] = {};
    const int found = IPHCPCloud(rows.data(), photo.m_nWidth, photo.m_nHeight, photo.m_nBitCount, kAnyDocument, c[0],
                                 c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
    FreeIDCard();
    if (found != kAnyDocument)
        return 2;
    std::printf("corners %d %d %d %d %d %d %d %d\n", c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--frames")
        return RunFrames(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "--corners")
        return RunCorners(argc, argv);
    bool tsv = false;
    std::string type;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--tsv") {
            tsv = true;
        } else if (a == "--type" && i + 1 < argc) {
            type = argv[++i];
        } else if (a == "--type") {
            std::fprintf(stderr, "idcard-sample: --type needs a main type id or auto\n");
            return 1;
        } else {
            args.push_back(a);
        }
    }
    const std::string input = args.size() > 0 ? args[0] : IDCARD_SAMPLE_IMAGE;
    const std::string stem = args.size() > 1 ? args[1] : "";
    const std::string engine = args.size() > 2 ? args[2] : IDCARD_SAMPLE_ENGINE;
    if (!type.empty() && type != "auto" && type.find_first_not_of("0123456789") != std::string::npos) {
        std::fprintf(stderr, "idcard-sample: --type %s is neither a main type id nor auto\n", type.c_str());
        return 1;
    }
    // The fields of the reading: as --tsv prints them, or with their names and confidences, each MRZ line also
    // whole on a line of its own.
    const auto printFields = [tsv] {
        ForEachField([tsv](int index, const std::string& field, const std::string& value, int code) {
            if (tsv) {
                std::printf("%s\t%s\t%d\n", field.c_str(), value.c_str(), GetFieldConf(index));
                return;
            }
            if (field.rfind("MRZ", 0) == 0)
                std::printf("%s\n", value.c_str());
            std::printf("  %-20s %-46s confidence %d%s\n", field.c_str(), value.c_str(), GetFieldConf(index),
                        code == 2 ? " (not output)" : "");
        });
    };

    const std::wstring engineDir = CCommanfuncIDCard::s2ws(engine) + L"/";
    const std::wstring imagePath = CCommanfuncIDCard::s2ws(input);
    const int init = InitIDCard(L"", 1, engineDir.c_str());
    if (init != 0) {
        std::fprintf(stderr, "InitIDCard(1, %s) = %d\n", engine.c_str(), init);
        return 1;
    }
    SetLanguage(1); // English field names
    const int load = LoadImageToMemory(imagePath.c_str(), 1);
    if (load != 0) {
        std::fprintf(stderr, "LoadImageToMemory(%s) = %d\n", input.c_str(), load);
        FreeIDCard();
        return 1;
    }

    // The photo read as a main type (its sub types all), or, for a photo without a zone, as one of the sides of the
    // identity card the engine classifies it as: false when nothing is read. Reloads the photo first when asked.
    const auto readAsType = [&](const std::vector<int>& types, bool reloadFirst) {
        if (reloadFirst && LoadImageToMemory(imagePath.c_str(), 1) != 0)
            return false;
        int any[] = {0};
        SetIDCardID(types[0], any, 1);
        for (size_t i = 1; i < types.size(); ++i)
            AddIDCardID(types[i], any, 1);
        const int read = RecogIDCard();
        if (read <= 0) {
            if (!tsv)
                std::printf("%s: not read as %s (%d)\n", input.c_str(), type.c_str(), read);
            return false;
        }
        if (!tsv)
            std::printf("%s: read as %d\n", input.c_str(), read);
        printFields();
        return true;
    };
    if (!type.empty() && type != "auto") {
        const bool read = readAsType({std::atoi(type.c_str())}, false);
        FreeIDCard();
        return read ? 0 : 2;
    }

    // A reading is taken when it was recognised and its first field holds text; otherwise -10.
    const auto taken = [](int result) {
        wchar_t first[300] = {};
        int capacity = 300;
        return result > 0 && GetRecogResult(0, first, &capacity) == 0 && first[0] != 0 ? result : -10;
    };
    // A zone recogniser that found a zone crops the loaded images to it, also when it then reads nothing: every
    // further route starts again from the photo.
    bool fresh = true;
    const auto reload = [&] {
        const bool ok = fresh || LoadImageToMemory(imagePath.c_str(), 1) == 0;
        fresh = false;
        return ok;
    };
    // The routes in turn: the zone recognisers, which look for level zone lines; then the passport template, which
    // finds the page's zone itself after turning, levelling and scaling the page; then the whole-card variant of the
    // three-line template, which looks for the zone of an identity card in the lower part of the photo. The first
    // reading whose check digits all hold is taken; when none holds, the first reading of all (documents are
    // printed with wrong digits too).
    struct Route
    {
        std::string what;
        int (*recognise)();
        int mainId, subId;
    };
    const Route routes[] = {{"MRZ of two lines of 44", &RecogMRZEx, 0, 0},
                            {"MRZ of two lines of 36", &RecogTwoLines36MRZ, 0, 0},
                            {"MRZ of three lines of 30", &RecogThreeLinesMRZ, 0, 0},
                            {"passport page", nullptr, 13, 0},
                            {"identity card", nullptr, 1033, 2}};
    const auto run = [&](const Route& r) {
        if (!reload())
            return -10;
        if (r.recognise != nullptr)
            return taken(r.recognise());
        int sub[] = {r.subId};
        SetIDCardID(r.mainId, sub, 1);
        return taken(RecogIDCard());
    };
    int result = -10;
    const Route* chosen = nullptr;
    const Route* first = nullptr;
    const Route* last = nullptr;
    bool confirmed = false;
    for (const Route& r : routes) {
        const int read = run(r);
        last = &r;
        if (read <= 0)
            continue;
        if (first == nullptr) {
            first = &r;
            result = read;
        }
        if (sample::ZoneChecksHold(ZoneLines())) {
            chosen = &r;
            result = read;
            confirmed = true;
            break;
        }
    }
    if (chosen == nullptr && first != nullptr) {
        chosen = first;
        // The engine holds the last route's reading: the first one is read again.
        if (last != first)
            result = run(*first);
    }
    if (chosen != nullptr && result > 0 && !tsv)
        std::printf("%s: %s (template %d)%s\n", input.c_str(), chosen->what.c_str(), result,
                    confirmed ? "" : ", check digits fail");
    if (result <= 0) {
        // --type auto: a photo no route read is classified among the shipped document types.
        const bool read = type == "auto" && readAsType({2, 3, 13}, true);
        if (!read && !tsv && type != "auto")
            std::printf("%s: no MRZ read (%d)\n", input.c_str(), result);
        FreeIDCard();
        return read ? 0 : 2;
    }

    printFields();
    if (!stem.empty() && !tsv) {
        std::printf("SaveHeadImage = %d, SaveImage = %d\n",
                    SaveHeadImage(CCommanfuncIDCard::s2ws(stem + "-portrait.jpg").c_str()),
                    SaveImage(CCommanfuncIDCard::s2ws(stem + "-card.jpg").c_str()));
    }
    FreeIDCard();
    return 0;
}
