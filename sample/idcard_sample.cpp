// Sample host: loads an image file, prints its size, bit count and resolution, and saves it as JPEG and PNG; then
// starts the engine through the flat API on the engine directory, loads the image into it and shuts it down,
// printing each return code.
//
//   idcard-sample [image] [output-stem] [engine-directory]
//
// Without arguments it reads the committed sample data/samples/id-che.jpg and writes next to the working
// directory as sample-out.jpg and sample-out.png.
#include "api/IDCardAPI.h"
#include "controller/CommanfuncIDCard.h"
#include "image/DibReaderWriter.h"
#include "image/RawImage.h"

#include <cstdio>
#include <string>

#ifndef IDCARD_SAMPLE_ENGINE
#define IDCARD_SAMPLE_ENGINE "engine"
#endif
#ifndef IDCARD_SAMPLE_IMAGE
#define IDCARD_SAMPLE_IMAGE "data/samples/id-che.jpg"
#endif

int main(int argc, char** argv)
{
    std::string input = argc > 1 ? argv[1] : IDCARD_SAMPLE_IMAGE;
    std::string stem = argc > 2 ? argv[2] : "sample-out";
    std::string engine = argc > 3 ? argv[3] : IDCARD_SAMPLE_ENGINE;

    CRawImage image;
    if (image.Load(input.c_str()) != 0) {
        std::fprintf(stderr, "cannot load %s\n", input.c_str());
        return 1;
    }
    std::printf("%s: %d x %d, %d bit, %d x %d dpi\n", input.c_str(), image.m_nWidth, image.m_nHeight,
                image.m_nBitCount, image.m_nResolutionX, image.m_nResolutionY);

    int status = 0;
    const struct
    {
        const char* extension;
        int format;
    } outputs[] = {{".jpg", 0}, {".png", 2}};
    for (const auto& out : outputs) {
        std::string path = stem + out.extension;
        std::wstring wide = CCommanfuncIDCard::s2ws(path);
        if (image.ReaderWriter()->Save(&image, wide.c_str(), static_cast<unsigned long>(out.format)) == 1) {
            std::printf("wrote %s\n", path.c_str());
        } else {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            status = 1;
        }
    }

    // The engine: engine type 1 (identity documents), the image under white light.
    std::wstring engineDir = CCommanfuncIDCard::s2ws(engine);
    std::wstring imagePath = CCommanfuncIDCard::s2ws(input);
    wchar_t version[300] = {};
    GetVersionInfo(version, 300);
    std::printf("engine version: %s\n", CCommanfuncIDCard::ws2s(version).c_str());
    int init = InitIDCard(L"", 1, engineDir.c_str());
    std::printf("InitIDCard(1, %s) = %d\n", engine.c_str(), init);
    int load = LoadImageToMemory(imagePath.c_str(), 1);
    std::printf("LoadImageToMemory(%s, 1) = %d\n", input.c_str(), load);
    FreeIDCard();
    std::printf("FreeIDCard done\n");
    return status;
}
