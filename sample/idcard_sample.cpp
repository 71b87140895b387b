// Sample host: starts the engine through the flat API on the engine directory, loads an image and reads the
// machine-readable zone of a passport, visa or identity card without being told its format: the two-line zone of
// 44 characters, then of 36, then the three-line zone of 30 are tried in turn. Every field is printed with its
// name and confidence, and each MRZ line whole on a line of its own; the portrait and the card are saved when an
// output stem is given.
//
//   idcard-sample [image] [output-stem] [engine-directory]
//
// Without arguments it reads the committed sample data/samples/passport-td3.jpg.
#include "api/IDCardAPI.h"
#include "controller/CommanfuncIDCard.h"

#include <cstdio>
#include <string>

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

} // namespace

int main(int argc, char** argv)
{
    const std::string input = argc > 1 ? argv[1] : IDCARD_SAMPLE_IMAGE;
    const std::string stem = argc > 2 ? argv[2] : "";
    const std::string engine = argc > 3 ? argv[3] : IDCARD_SAMPLE_ENGINE;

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

    const struct
    {
        const char* format;
        int (*recognise)();
    } recognisers[] = {{"two lines of 44", &RecogMRZEx},
                       {"two lines of 36", &RecogTwoLines36MRZ},
                       {"three lines of 30", &RecogThreeLinesMRZ}};
    int result = -10;
    for (const auto& r : recognisers) {
        result = r.recognise();
        // A zone is taken when it was recognised and its first line holds text.
        wchar_t first[300] = {};
        int capacity = 300;
        if (result > 0 && (GetRecogResult(0, first, &capacity) != 0 || first[0] == 0))
            result = -10;
        if (result > 0) {
            std::printf("%s: MRZ of %s (template %d)\n", input.c_str(), r.format, result);
            break;
        }
    }
    if (result <= 0) {
        std::printf("%s: no MRZ read (%d)\n", input.c_str(), result);
        FreeIDCard();
        return 2;
    }

    for (int index = 0; index < 64; ++index) {
        wchar_t name[300] = {}, value[300] = {};
        int capacity = 300;
        if (GetFieldName(index, name, &capacity) != 0)
            break;
        capacity = 300;
        const int code = GetRecogResult(index, value, &capacity);
        const std::string fieldName = Text(name);
        if (fieldName.rfind("MRZ", 0) == 0)
            std::printf("%s\n", Text(value).c_str());
        std::printf("  %-20s %-46s confidence %d%s\n", fieldName.c_str(), Text(value).c_str(), GetFieldConf(index),
                    code == 2 ? " (not output)" : "");
    }
    if (!stem.empty()) {
        std::printf("SaveHeadImage = %d, SaveImage = %d\n",
                    SaveHeadImage(CCommanfuncIDCard::s2ws(stem + "-portrait.jpg").c_str()),
                    SaveImage(CCommanfuncIDCard::s2ws(stem + "-card.jpg").c_str()));
    }
    FreeIDCard();
    return 0;
}
