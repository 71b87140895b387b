/*
 * Bridges the engine to a text-line recogniser in a shared library that is opened at run time.
 * Init opens the library, resolves its entry points and starts one language; RecogSingleLine then
 * copies the clipped region into a tight grey block, passes it over and maps the reported boxes
 * back to image coordinates. Both work through the current language, which set_lang chooses, and
 * the ready flag of a language guards its handle. Free must run before the library goes away,
 * because the handles belong to it.
 */
#include "engine/Tesseract400.h"

#include "image/BitRow.h"
#include "image/ImageTypes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace libIDCardQuelby {

namespace {

// The folder (with a trailing '/') of the shared object or program that holds this code; empty when unknown.
std::string OwnFolder()
{
    Dl_info info;
    // The address of this very function makes dladdr report the object that contains it, whichever
    // program loaded it.
    if (dladdr(reinterpret_cast<void*>(&OwnFolder), &info) == 0 || info.dli_fname == nullptr)
        return std::string();
    const std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    // The slash is kept, so "/a/b/x.so" gives "/a/b/" and a file name can be appended directly.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

CTesseract400::~CTesseract400()
{
    Free();
}

int CTesseract400::LoadInterface()
{
    // With the library already open, as when a second language starts, only the function lookups
    // are repeated. A name that contains a slash is taken as a path and skips the folder step.
    if (m_hLibrary == nullptr) {
        // Beside libidcard.so first, then by name through the loader's search path.
        if (m_libraryName.find('/') == std::string::npos) {
            const std::string folder = OwnFolder();
            if (!folder.empty())
                m_hLibrary = dlopen((folder + m_libraryName).c_str(), RTLD_NOW);
        }
        if (m_hLibrary == nullptr)
            m_hLibrary = dlopen(m_libraryName.c_str(), RTLD_NOW);
        if (m_hLibrary == nullptr)
            return 0;
    }
    m_pInit = reinterpret_cast<InitRecogFn>(dlsym(m_hLibrary, "InitRecog"));
    m_pRecog = reinterpret_cast<TextLineRecogFn>(dlsym(m_hLibrary, "TextLineRecog"));
    m_pRelease = reinterpret_cast<ReleaseRecogFn>(dlsym(m_hLibrary, "ReleaseRecog"));
    if (m_pInit != nullptr && m_pRecog != nullptr && m_pRelease != nullptr)
        return 1;
    // All members are reset together, so IsLoaded answers false and a later call starts again from
    // dlopen.
    dlclose(m_hLibrary);
    m_hLibrary = nullptr;
    m_pInit = nullptr;
    m_pRecog = nullptr;
    m_pRelease = nullptr;
    return 0;
}

void CTesseract400::set_lang(int language)
{
    // The result is always a valid index into the two-entry arrays. Until the first call the
    // member holds 3, which RecogSingleLine rejects.
    m_nLanguage = (language == 0 || language == 1) ? language : 0;
}

int CTesseract400::Init(const char* directory, int language, int /*filter*/)
{
    char dir[512] = {0};
    if (directory != nullptr) {
        const size_t n = std::strlen(directory);
        // At most 511 characters fit, which leaves the last zero byte as terminator. A null
        // directory is passed on as an empty string.
        if (n >= sizeof(dir))
            return 1;
        std::memcpy(dir, directory, n);
    }
    // The language switches here even if the start below fails; a directory that is too long
    // returns earlier and leaves it unchanged.
    set_lang(language);
    const int lang = m_nLanguage;
    // A language that is already running is kept, and the directory of this call has no effect on
    // it.
    if (m_bReady[lang])
        return 0;
    if (LoadInterface() == 0)
        return 1;
    RECOG_HANDLE* handle = static_cast<RECOG_HANDLE*>(std::calloc(1, sizeof(RECOG_HANDLE)));
    if (handle == nullptr)
        return 2;
    RECOG_HANDLE* slot = handle;
    // InitRecog gets the address of a local pointer, so the member arrays change only after a
    // successful start.
    if (m_pInit(&slot, lang, dir) == 0) {
        if (slot == handle)
            std::free(handle);
        return 2;
    }
    // A record that InitRecog put in place of ours leaves ours unused.
    if (slot != handle)
        std::free(handle);
    m_pHandle[lang] = slot;
    m_bReady[lang] = true;
    return 0;
}

int CTesseract400::RecogSingleLine(const OCR_REGION& region, int /*language*/, std::vector<OCR_RESULT>& results)
{
    // The language argument is ignored; the choice made by the last set_lang or Init decides.
    const int lang = m_nLanguage;
    if (!m_bReady[0] && !m_bReady[1])
        return 1;
    if (region.nBitCount != 8 && region.nBitCount != 1)
        return 2;
    // The current language may be one whose start failed while the other is ready.
    if ((lang != 0 && lang != 1) || !m_bReady[lang])
        return 1;
    if (region.ppImage == nullptr)
        return 2;
    // Only the part of the rectangle inside the caller's image is read.
    tagRECT r;
    r.left = region.left;
    r.top = region.top;
    r.right = region.right;
    r.bottom = region.bottom;
    if (!ClipToImage(r, region.nWidth, region.nHeight))
        return 2;
    const int w = r.right - r.left, h = r.bottom - r.top;
    std::vector<unsigned char> pixels;
    try {
        // An allocation failure becomes answer 2 instead of an exception reaching the caller.
        pixels.resize(static_cast<size_t>(w) * h);
    } catch (...) {
        return 2;
    }
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = region.ppImage[r.top + y];
        if (row == nullptr)
            return 2;
        unsigned char* out = pixels.data() + static_cast<size_t>(y) * w;
        if (region.nBitCount == 8) {
            std::memcpy(out, row + r.left, w);
        } else {
            // One-bit rows are widened to bytes, black to 0 and the rest to 255, so the recogniser
            // sees grey input in both cases.
            for (int x = 0; x < w; ++x)
                out[x] = bitrow::IsBlack(row, r.left + x) ? 0 : 255;
        }
    }

    // Every failure answer comes before this point, so a failed call leaves the caller's earlier
    // results untouched.
    results.clear();
    // The return value is not used: when the library rejects a block as too large it publishes a
    // count of zero, which ends as empty results with answer 0.
    m_pRecog(pixels.data(), w, h, &m_pHandle[lang], lang);
    const RECOG_HANDLE* hd = m_pHandle[lang];
    std::vector<OCR_RESULT> raw;
    if (hd != nullptr && hd->nCount > 0 && hd->pCodes != nullptr && hd->pLeft != nullptr && hd->pTop != nullptr &&
        hd->pRight != nullptr && hd->pBottom != nullptr) {
        raw.reserve(hd->nCount);
        for (int k = 0; k < hd->nCount; ++k) {
            OCR_RESULT res;
            // Boxes are relative to the clipped block: with r.left at 100, a reported left edge of
            // 12 becomes 112.
            res.left = r.left + hd->pLeft[k];
            res.right = r.left + hd->pRight[k];
            res.top = r.top + hd->pTop[k];
            res.bottom = r.top + hd->pBottom[k];
            // The line text never carries NUL or U+FFFF.
            const uint16_t code = QuelbyTextCode(hd->pCodes[k]);
            // There is one reading per character, so every candidate repeats its code, with
            // distances rising 50, 100, 150 and so on.
            for (int c = 0; c < kQuelbyCandidates; ++c) {
                res.wCode[c] = code;
                res.wDistance[c] = static_cast<uint16_t>(50 * (c + 1));
            }
            raw.push_back(res);
        }
    }
    // Blanks at either end are dropped; an inner blank spans the gap between its neighbours.
    const int n = static_cast<int>(raw.size());
    for (int k = 0; k < n; ++k) {
        OCR_RESULT res = raw[k];
        if (res.wCode[0] == 32) {
            if (k == 0 || k == n - 1)
                continue;
            const OCR_RESULT& prev = raw[k - 1];
            const OCR_RESULT& next = raw[k + 1];
            // Neighbours come from the unfiltered list, so k - 1 and k + 1 exist here. Between a
            // character ending at 40 and one starting at 52, the blank covers 40 to 52.
            res.left = prev.right;
            res.right = next.left;
            res.top = std::min(prev.top, next.top);
            res.bottom = std::max(prev.bottom, next.bottom);
        }
        results.push_back(res);
    }
    return 0;
}

int CTesseract400::Free()
{
    // Handles are released before dlclose, since ReleaseRecog is code inside that library. Cleared
    // flags and pointers make a second call harmless, so the destructor can follow an explicit
    // Free.
    for (int lang = 0; lang < 2; ++lang) {
        // ReleaseRecog releases the recogniser together with its handle.
        if (m_bReady[lang] && m_pRelease != nullptr)
            m_pRelease(m_pHandle[lang], lang);
        m_bReady[lang] = false;
        m_pHandle[lang] = nullptr;
    }
    if (m_hLibrary != nullptr) {
        dlclose(m_hLibrary);
        m_hLibrary = nullptr;
    }
    m_pInit = nullptr;
    m_pRecog = nullptr;
    m_pRelease = nullptr;
    return 0;
}

} // namespace libIDCardQuelby
