// The character engine's flat functions: QuelbyRecogChar with each built dictionary, QuelbyRecogRegion with the line
// recogniser, and QuelbyInit on a dictionary file from the input. An input is a header of 11 bytes (the function,
// the dictionary, the class filter, the bit count, the image's width and height, the rectangle's left, top, right
// and bottom, the width of a small source picture) and a payload: the source picture, scaled up to the image, or
// for QuelbyInit the dictionary file, followed by nothing else.
#include "FuzzSupport.h"

#include "engine/GeneralRecog.h"
#include "engine/Quelby.h"
#include "engine/Tesseract400.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The sub types that have a dictionary, in the order the header's second byte picks them.
constexpr int kSubTypes[] = {6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 21, 22};
constexpr int kSubTypeCount = static_cast<int>(sizeof(kSubTypes) / sizeof(kSubTypes[0]));
constexpr size_t kHeader = 11;

std::string g_engine;

// Reads the region with the character engine, the dictionary of subType and the class filter.
void ReadRegion(OCR_REGION& region, int subType, int filter)
{
    QuelbySetParameter(QUELBY_CHAR_ENGINE, subType, filter, 0);
    OCR_RESULT result;
    std::memset(&result, 0, sizeof(result));
    QuelbyRecogChar(&region, &result);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_engine = fuzzsupport::BuiltEngineFolder("DRAVO_pspt.lib");
    for (int subType : kSubTypes)
        QuelbyInit(QUELBY_CHAR_ENGINE, subType, g_engine.data());
    libIDCardQuelby::LineRecognizer().SetLibraryName(IDCARD_RECOG_LIBRARY);
    if (QuelbyInit(QUELBY_LINE_ENGINE, 0, g_engine.data()) != 0) {
        std::fprintf(stderr, "the line recogniser %s does not start\n", IDCARD_RECOG_LIBRARY);
        std::exit(1);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kHeader)
        return 0;
    const int function = data[0] % 3;
    const int subType = kSubTypes[data[1] % kSubTypeCount];
    const int filter = data[2] % 4;
    const int bits = data[3] % 4 == 0 ? 1 : data[3] % 4 == 3 ? 24 : 8;
    const int width = 1 + data[4];
    const int height = 1 + data[5];
    const int sourceWidth = 1 + data[10] % 64;
    const std::vector<uint8_t> payload(data + kHeader, data + size);

    if (function == 2) {
        // The payload as the dictionary of sub type 6, which is then read with; the built one is put back after.
        const std::string dir = fuzzsupport::ScratchFolder();
        fuzzsupport::WriteScratch(libIDCardQuelby::CGeneralRecog::DictionaryName(6), payload.data(), payload.size());
        QuelbyFree(QUELBY_CHAR_ENGINE, 6);
        if (QuelbyInit(QUELBY_CHAR_ENGINE, 6, const_cast<char*>(dir.c_str())) == 0) {
            static const std::vector<uint8_t> bar = {255, 0, 0, 255, 255, 0, 255, 255, 0, 0, 255, 255};
            fuzzsupport::Picture picture = fuzzsupport::DrawPicture(bar, 3, 24, 32, 8, 24);
            OCR_REGION region;
            region.right = 24;
            region.bottom = 32;
            region.ppImage = picture.rows.data();
            region.nWidth = 24;
            region.nHeight = 32;
            ReadRegion(region, 6, filter);
        }
        QuelbyFree(QUELBY_CHAR_ENGINE, 6);
        QuelbyInit(QUELBY_CHAR_ENGINE, 6, g_engine.data());
        return 0;
    }

    // A bit count the engine does not read gets rows as long as 8-bit ones.
    const int drawBits = bits == 24 ? 8 : bits;
    fuzzsupport::Picture picture = fuzzsupport::DrawPicture(payload, sourceWidth, width, height, drawBits,
                                                            fuzzsupport::PackedRow(width, drawBits));
    OCR_REGION region;
    region.left = data[6] - 8;
    region.top = data[7] - 8;
    region.right = data[8] - 8;
    region.bottom = data[9] - 8;
    region.ppImage = picture.rows.data();
    region.nBitCount = bits;
    region.nWidth = width;
    region.nHeight = height;
    if (function == 0) {
        ReadRegion(region, subType, filter);
    } else {
        QuelbySetParameter(QUELBY_LINE_ENGINE, 0, filter, 0);
        if (QuelbyRecogRegion(&region) == 0) {
            int count = 0;
            QuelbyGetRegionResult(nullptr, &count);
            std::vector<OCR_RESULT> results(static_cast<size_t>(count));
            QuelbyGetRegionResult(results.data(), &count);
        }
    }
    return 0;
}
