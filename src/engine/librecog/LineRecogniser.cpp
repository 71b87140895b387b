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
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Boxes travel as 16-bit edges, so no side may exceed 65535; the pixel cap keeps one call's copy bounded.
constexpr int kMaxSide = 65535;
constexpr int64_t kMaxPixels = int64_t(1) << 26;
// Line images carry no resolution; a fixed one keeps Tesseract from guessing.
constexpr int kResolution = 300;

// One started recogniser and the arrays its record points into.
struct Recogniser
{
    RECOG_HANDLE* record = nullptr;
    bool ownsRecord = false;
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

// Every recogniser started and not yet released, found by its record.
std::vector<std::unique_ptr<Recogniser>>& Recognisers()
{
    static std::vector<std::unique_ptr<Recogniser>> list;
    return list;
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

// Fills the recogniser's arrays from the recognised line: one entry per UTF-16 unit of each symbol, with the
// symbol's box clamped to the image, and one blank before each word that Tesseract sees blanks before (none at the
// start), spanning the gap between its neighbours.
void CollectSymbols(Recogniser& rec, int width, int height)
{
    std::unique_ptr<tesseract::ResultIterator> it(rec.api.GetIterator());
    if (!it || it->Empty(tesseract::RIL_SYMBOL)) {
        return;
    }
    std::vector<uint16_t> units;
    bool wordBreak = false;
    do {
        if (it->IsAtBeginningOf(tesseract::RIL_WORD)) {
            // Tesseract splits Chinese text into one-character words without blanks between them.
            wordBreak = !rec.codes.empty() && it->BlanksBeforeWord() > 0;
        }
        int l = 0, t = 0, r = 0, b = 0;
        std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_SYMBOL));
        if (!text || !it->BoundingBox(tesseract::RIL_SYMBOL, &l, &t, &r, &b)) {
            continue;
        }
        units.clear();
        for (char32_t code : tesseract::UNICHAR::UTF8ToUTF32(text.get())) {
            if (code != U' ') {
                librecog::AppendUtf16(code, units);
            }
        }
        if (units.empty()) {
            continue;
        }
        if (rec.codes.size() + units.size() + (wordBreak ? 1 : 0) > UINT16_MAX) {
            return; // the count is 16-bit: the line ends here
        }
        l = std::clamp(l, 0, width);
        r = std::clamp(r, l, width);
        t = std::clamp(t, 0, height);
        b = std::clamp(b, t, height);
        if (wordBreak) {
            const size_t prev = rec.codes.size() - 1;
            const int gapLeft = rec.right[prev];
            rec.Add(32, gapLeft, std::min<int>(t, rec.top[prev]), std::max(gapLeft, l),
                    std::max<int>(b, rec.bottom[prev]));
            wordBreak = false;
        }
        for (uint16_t unit : units) {
            rec.Add(unit, l, t, r, b);
        }
    } while (it->Next(tesseract::RIL_SYMBOL));
}

} // namespace

extern "C" {

RECOG_API int InitRecog(RECOG_HANDLE** slot, int language, const char* directory)
{
    try {
        if (slot == nullptr) {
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

        RECOG_HANDLE* record = *slot;
        if (record != nullptr) {
            // A record started again gets the new recogniser; it stays the caller's.
            auto old = FindRecogniser(record);
            if (old != Recognisers().end()) {
                rec->ownsRecord = (*old)->ownsRecord;
                Recognisers().erase(old);
            }
        } else {
            record = static_cast<RECOG_HANDLE*>(std::calloc(1, sizeof(RECOG_HANDLE)));
            if (record == nullptr) {
                return 0;
            }
            rec->ownsRecord = true;
        }
        rec->record = record;
        *record = RECOG_HANDLE{};
        Recognisers().push_back(std::move(rec));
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
        if (slot == nullptr || *slot == nullptr) {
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
        const bool read = rec->api.Recognize(nullptr) == 0;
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
        if (handle == nullptr) {
            return;
        }
        auto found = FindRecogniser(handle);
        if (found == Recognisers().end()) {
            return;
        }
        const bool owns = (*found)->ownsRecord;
        Recognisers().erase(found);
        *handle = RECOG_HANDLE{};
        if (owns) {
            std::free(handle);
        }
    } catch (...) {
    }
}

} // extern "C"
