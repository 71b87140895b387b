// CTesseract400: the adapter of the outside text-line recogniser "librecog.so", loaded at run time. It keeps one
// recogniser handle per language (0 and 1), hands a line to the library as a plain grey block and turns the
// characters it reports into OCR_RESULT records.
#pragma once

#include "engine/QuelbyTypes.h"
// The record exchanged with the outside library (RECOG_HANDLE) and the types of its three functions.
#include "engine/librecog/RecogApi.h"

#include <cstdint>
#include <string>
#include <vector>

namespace libIDCardQuelby {

class CTesseract400
{
public:
    CTesseract400() = default;
    virtual ~CTesseract400();
    CTesseract400(const CTesseract400&) = delete;
    CTesseract400& operator=(const CTesseract400&) = delete;

    // Opens the library and finds its three functions: 1 when all are found, else 0 (nothing stays open).
    int LoadInterface();
    // Current language: the argument when it is 0 or 1, else 0.
    void set_lang(int language);
    // Starts the recogniser of a language with the engine directory: 0 ready, 1 library or a function missing
    // (or the directory does not fit), 2 the recogniser refused to start. The filter is not used.
    int Init(const char* directory, int language, int filter);
    // Reads the region as one text line with the current language into results: 0 done, 1 no recogniser ready,
    // 2 bit count neither 8 nor 1, no rows, or nothing of the rectangle inside the image.
    int RecogSingleLine(const OCR_REGION& region, int language, std::vector<OCR_RESULT>& results);
    // Releases both recognisers and closes the library; answers 0.
    int Free();

    // Where the library is looked for first (the folder of the loaded libidcard.so or test binary) and by which
    // file name; tests point these elsewhere to reach the failure paths.
    void SetLibraryName(const std::string& name) { m_libraryName = name; }
    bool IsLoaded() const { return m_hLibrary != nullptr; }
    int Language() const { return m_nLanguage; }
    bool IsReady(int language) const { return (language == 0 || language == 1) && m_bReady[language]; }

private:
    void* m_hLibrary = nullptr;
    InitRecogFn m_pInit = nullptr;
    TextLineRecogFn m_pRecog = nullptr;
    ReleaseRecogFn m_pRelease = nullptr;
    int32_t m_nLanguage = 3;
    bool m_bReady[2] = {false, false};
    // Records of the started recognisers. The adapter allocates each zero-filled with calloc before InitRecog; from a
    // successful start on it belongs to the library, which frees it in ReleaseRecog.
    RECOG_HANDLE* m_pHandle[2] = {nullptr, nullptr};
    std::string m_libraryName = "librecog.so";
};

} // namespace libIDCardQuelby
