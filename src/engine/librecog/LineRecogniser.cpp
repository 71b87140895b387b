// librecog.so: one text line read by Tesseract (LSTM engine, single-line page mode) into the record of RecogApi.h.

#include "RecogApi.h"
#include "Utf16.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>
#include <tesseract/unichar.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <omp.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Boxes travel as 16-bit edges, so no side may exceed 65535. Tesseract's time grows faster than the area on cluttered
// blocks (five seconds for 1000 x 1000 pixels of noise, minutes for 3000 x 3000): 2^22 pixels still hold a 65535 x 64
// line and an MRZ line cut from a 50-megapixel photo.
constexpr int kMaxSide = 65535;
constexpr int64_t kMaxPixels = int64_t(1) << 22;
// Line images carry no resolution; a fixed one keeps Tesseract from guessing.
constexpr int kResolution = 300;

// One started recogniser and the arrays its record points into.
struct Recogniser
{
    RECOG_HANDLE* record = nullptr; // from malloc; freed on release
    tesseract::TessBaseAPI api;
    std::vector<uint16_t> codes, left, top, right, bottom;

    // Points the record at the arrays (which must not change size before the next call).
    void Publish()
    {
        record->pCodes = codes.data();
        record->pLeft = left.data();
        record->pTop = top.data();
        record->pRight = right.data();
        record->pBottom = bottom.data();
        record->nCount = static_cast<uint16_t>(codes.size());
    }

    void ClearLine()
    {
        for (auto* v : {&codes, &left, &top, &right, &bottom}) {
            v->clear();
        }
        Publish();
    }

    void Add(uint16_t code, int l, int t, int r, int b)
    {
        codes.push_back(code);
        left.push_back(static_cast<uint16_t>(l));
        top.push_back(static_cast<uint16_t>(t));
        right.push_back(static_cast<uint16_t>(r));
        bottom.push_back(static_cast<uint16_t>(b));
    }
};

// Every recogniser started and not yet released, found by its record. The list goes with this library's statics
// at exit, ending its recognisers; a host object destroyed after them (one made before the library was opened)
// may still release its record then, and must find the list gone rather than read freed memory: the flag, which
// has no destructor, tells.
bool g_recognisersGone = false;

struct RecogniserList
{
    std::vector<std::unique_ptr<Recogniser>> list;
    // The records belong to the library from their start on, so they go with their recognisers.
    ~RecogniserList()
    {
        g_recognisersGone = true;
        for (auto& r : list)
            std::free(r->record);
    }
};

std::vector<std::unique_ptr<Recogniser>>& Recognisers()
{
    static RecogniserList recognisers;
    return recognisers.list;
}

std::vector<std::unique_ptr<Recogniser>>::iterator FindRecogniser(const RECOG_HANDLE* record)
{
    auto& list = Recognisers();
    return std::find_if(list.begin(), list.end(), [record](const auto& r) { return r->record == record; });
}

bool IsFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The folder to read "<lang>.traineddata" from: the caller's directory when it holds the model, else the system's
// data folder; empty when neither does.
std::string ModelFolder(const char* directory, const std::string& lang)
{
    if (directory != nullptr && directory[0] != '\0') {
        std::string folder(directory);
        if (folder.back() != '/') {
            folder += '/';
        }
        if (IsFile(folder + lang + ".traineddata")) {
            return folder;
        }
    }
    const std::string system = RECOG_SYSTEM_TESSDATA "/";
    return IsFile(system + lang + ".traineddata") ? system : std::string();
}

// Frees a Leptonica image when it goes out of scope.
struct PixDeleter
{
    void operator()(Pix* pix) const { pixDestroy(&pix); }
};
using PixPtr = std::unique_ptr<Pix, PixDeleter>;

// True when Tesseract's own binary image of the line has a black pixel inside the current word's box. In single-line
// mode the LSTM reads something out of any block, also a blank one; a word without ink is not text.
bool WordHasInk(const tesseract::ResultIterator& it, Pix* binary)
{
    int l = 0, t = 0, r = 0, b = 0;
    if (binary == nullptr || !it.BoundingBox(tesseract::RIL_WORD, &l, &t, &r, &b) || r <= l || b <= t) {
        return false;
    }
    std::unique_ptr<Box, void (*)(Box*)> box(boxCreate(l, t, r - l, b - t), [](Box* p) { boxDestroy(&p); });
    l_int32 count = 0;
    return box && pixCountPixelsInRect(binary, box.get(), &count, nullptr) == 0 && count > 0;
}

// Appends the current symbol to the arrays: one entry per UTF-16 unit with the symbol's box clamped to the image,
// after a blank spanning the gap to the previous character when the symbol opens a word that follows blanks.
// The blank is spent once a unit was added. Returns false when the 16-bit count would overflow.
bool AddSymbol(Recogniser& rec, const tesseract::ResultIterator& it, bool& blankBefore, int width, int height)
{
    int l = 0, t = 0, r = 0, b = 0;
    std::unique_ptr<char[]> text(it.GetUTF8Text(tesseract::RIL_SYMBOL));
    if (!text || !it.BoundingBox(tesseract::RIL_SYMBOL, &l, &t, &r, &b)) {
        return true;
    }
    std::vector<uint16_t> units;
    for (char32_t code : tesseract::UNICHAR::UTF8ToUTF32(text.get())) {
        if (code != U' ') {
            librecog::AppendUtf16(code, units);
        }
    }
    if (units.empty()) {
        return true;
    }
    const bool blank = blankBefore && !rec.codes.empty();
    if (rec.codes.size() + units.size() + (blank ? 1 : 0) > UINT16_MAX) {
        return false;
    }
    blankBefore = false;
    l = std::clamp(l, 0, width);
    r = std::clamp(r, l, width);
    t = std::clamp(t, 0, height);
    b = std::clamp(b, t, height);
    if (blank) {
        const size_t prev = rec.codes.size() - 1;
        const int gapLeft = rec.right[prev];
        rec.Add(32, gapLeft, std::min<int>(t, rec.top[prev]), std::max(gapLeft, l), std::max<int>(b, rec.bottom[prev]));
    }
    for (uint16_t unit : units) {
        rec.Add(unit, l, t, r, b);
    }
    return true;
}

// Fills the recogniser's arrays from the recognised line, symbol by symbol, leaving out words without ink. Tesseract
// splits Chinese text into one-character words with no blanks between them, so a blank goes only before a word
// that Tesseract counts blanks before.
void CollectSymbols(Recogniser& rec, int width, int height)
{
    std::unique_ptr<tesseract::ResultIterator> it(rec.api.GetIterator());
    if (!it || it->Empty(tesseract::RIL_SYMBOL)) {
        return;
    }
    const PixPtr binary(rec.api.GetThresholdedImage());
    bool more = true;
    bool blankBefore = false;
    while (more) {
        if (it->IsAtBeginningOf(tesseract::RIL_WORD)) {
            if (!WordHasInk(*it, binary.get())) {
                more = it->Next(tesseract::RIL_WORD);
                continue;
            }
            blankBefore = it->BlanksBeforeWord() > 0;
        }
        if (!AddSymbol(rec, *it, blankBefore, width, height)) {
            return;
        }
        more = it->Next(tesseract::RIL_SYMBOL);
    }
}

} // namespace

extern "C" {

RECOG_API int InitRecog(RECOG_HANDLE** slot, int language, const char* directory)
{
    try {
        if (slot == nullptr || g_recognisersGone) {
            return 0;
        }
        // Leptonica and Tesseract would otherwise report to stderr; the recogniser writes nothing.
        setMsgSeverity(L_SEVERITY_NONE);
        auto rec = std::make_unique<Recogniser>();
        rec->api.SetVariable("debug_file", "/dev/null");
        const std::string lang = language == RECOG_LANGUAGE_CHINESE ? "chi_sim" : "eng";
        const std::string folder = ModelFolder(directory, lang);
        if (folder.empty() || rec->api.Init(folder.c_str(), lang.c_str(), tesseract::OEM_LSTM_ONLY) != 0) {
            return 0;
        }
        rec->api.SetPageSegMode(tesseract::PSM_SINGLE_LINE);

        auto& list = Recognisers();
        list.reserve(list.size() + 1);
        RECOG_HANDLE* record = *slot;
        if (record != nullptr) {
            // A record started again keeps only the new recogniser.
            auto old = FindRecogniser(record);
            if (old != list.end()) {
                list.erase(old);
            }
        } else {
            record = static_cast<RECOG_HANDLE*>(std::calloc(1, sizeof(RECOG_HANDLE)));
            if (record == nullptr) {
                return 0;
            }
        }
        rec->record = record;
        *record = RECOG_HANDLE{};
        list.push_back(std::move(rec));
        *slot = record;
        return 1;
    } catch (...) {
        return 0;
    }
}

RECOG_API int TextLineRecog(unsigned char* pixels, int width, int height, RECOG_HANDLE** slot, int /*language*/)
{
    Recogniser* rec = nullptr;
    try {
        if (slot == nullptr || *slot == nullptr || g_recognisersGone) {
            return 0;
        }
        auto found = FindRecogniser(*slot);
        if (found == Recognisers().end()) {
            return 0;
        }
        rec = found->get();
        rec->ClearLine();
        if (pixels == nullptr || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide ||
            int64_t(width) * height > kMaxPixels) {
            return 0;
        }
        rec->api.SetImage(pixels, width, height, 1, width);
        rec->api.SetSourceResolution(kResolution);
        // Tesseract's network layers open OpenMP teams of their own; with no active parallel level allowed they run
        // on the caller's thread alone, so that reading a line starts no threads. The caller's setting is restored.
        const int levels = omp_get_max_active_levels();
        omp_set_max_active_levels(0);
        const bool read = rec->api.Recognize(nullptr) == 0;
        omp_set_max_active_levels(levels);
        if (read) {
            CollectSymbols(*rec, width, height);
        }
        rec->api.Clear();
        rec->Publish();
        return read ? 1 : 0;
    } catch (...) {
        if (rec != nullptr) {
            rec->ClearLine();
        }
        return 0;
    }
}

RECOG_API void ReleaseRecog(RECOG_HANDLE* handle, int /*language*/)
{
    try {
        if (handle == nullptr || g_recognisersGone) {
            return;
        }
        auto found = FindRecogniser(handle);
        if (found == Recognisers().end()) {
            return;
        }
        Recognisers().erase(found);
        std::free(handle);
    } catch (...) {
    }
}

} // extern "C"
