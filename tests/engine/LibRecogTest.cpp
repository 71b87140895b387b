// librecog.so, the text-line recogniser the engine loads at run time, opened from the build tree as the engine does
// and fed with text lines rendered by ImageMagick.
#include "engine/librecog/RecogApi.h"
#include "engine/librecog/Utf16.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

const char* const kLibrary = IDCARD_BINARY_DIR "/lib/librecog.so";
const char* const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kOcrB = "/usr/share/fonts/opentype/ocr-b/OCRB.otf";
const char* const kChinese = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

struct GreyLine
{
    int width = 0, height = 0;
    std::vector<unsigned char> pixels; // rows without padding
};

struct Box
{
    int left, top, right, bottom;
};

// What one call left in the record.
struct ReadLine
{
    std::u16string text;
    std::vector<Box> boxes;
};

ReadLine Contents(const RECOG_HANDLE& record)
{
    ReadLine line;
    for (int k = 0; k < record.nCount; ++k) {
        line.text += static_cast<char16_t>(record.pCodes[k]);
        line.boxes.push_back({record.pLeft[k], record.pTop[k], record.pRight[k], record.pBottom[k]});
    }
    return line;
}

std::string Utf8(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Runs ImageMagick without a shell (MRZ text holds "<") to render one black-on-white text line with a white margin.
bool RenderLine(const std::string& text, const char* font, int pointSize, const std::string& path)
{
    std::vector<std::string> args = {"convert",      "-font", font,      "-pointsize", std::to_string(pointSize),
                                     "-bordercolor", "white", "-border", "12",         "label:" + text,
                                     "-depth",       "8",     path};
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "convert", nullptr, nullptr, argv.data(), environ) != 0) {
        return false;
    }
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

GreyLine LoadGrey(const std::string& path)
{
    GreyLine line;
    cv::Mat m = cv::imread(path, cv::IMREAD_GRAYSCALE);
    if (m.empty()) {
        return line;
    }
    line.width = m.cols;
    line.height = m.rows;
    for (int y = 0; y < m.rows; ++y) {
        line.pixels.insert(line.pixels.end(), m.ptr<unsigned char>(y), m.ptr<unsigned char>(y) + m.cols);
    }
    return line;
}

// Sends stderr to a file for its lifetime; Text() gives what was written.
class StderrCapture
{
public:
    StderrCapture() : m_file(std::tmpfile())
    {
        std::fflush(stderr);
        m_saved = dup(2);
        dup2(fileno(m_file), 2);
    }
    ~StderrCapture() { Restore(); }
    std::string Text()
    {
        Restore();
        std::string text;
        std::rewind(m_file);
        for (int c; (c = std::fgetc(m_file)) != EOF;) {
            text += static_cast<char>(c);
        }
        return text;
    }

private:
    void Restore()
    {
        if (m_saved >= 0) {
            std::fflush(stderr);
            dup2(m_saved, 2);
            close(m_saved);
            m_saved = -1;
        }
    }
    std::FILE* m_file;
    int m_saved = -1;
};

// One Latin and one Chinese recogniser for the whole suite: starting Tesseract costs about half a second each.
class LibRecog : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_library = dlopen(kLibrary, RTLD_NOW);
        ASSERT_NE(s_library, nullptr) << kLibrary;
        s_init = reinterpret_cast<InitRecogFn>(dlsym(s_library, "InitRecog"));
        s_recog = reinterpret_cast<TextLineRecogFn>(dlsym(s_library, "TextLineRecog"));
        s_release = reinterpret_cast<ReleaseRecogFn>(dlsym(s_library, "ReleaseRecog"));
        ASSERT_TRUE(s_init && s_recog && s_release);

        char dirTemplate[] = "/tmp/librecog-test-XXXXXX";
        ASSERT_NE(mkdtemp(dirTemplate), nullptr);
        s_dir = dirTemplate;

        StderrCapture capture;
        // The Latin record comes from calloc, as the engine hands it in; the folder holds no model, so the system's
        // is read. The Chinese record is left to the library to allocate.
        s_latinRecord = static_cast<RECOG_HANDLE*>(std::calloc(1, sizeof(RECOG_HANDLE)));
        s_latin = s_latinRecord;
        s_initLatin = s_init(&s_latin, RECOG_LANGUAGE_LATIN, s_dir.c_str());
        s_initChinese = s_init(&s_chinese, RECOG_LANGUAGE_CHINESE, nullptr);
        s_initStderr = capture.Text();
    }

    static void TearDownTestSuite()
    {
        // Both records now belong to the library, which frees them: the leak checker sees any it keeps.
        if (s_release != nullptr) {
            s_release(s_chinese, RECOG_LANGUAGE_CHINESE);
            s_release(s_latin, RECOG_LANGUAGE_LATIN);
        }
        if (s_initLatin != 1) {
            std::free(s_latinRecord); // a failed start leaves the record the caller's
        }
        s_latinRecord = s_latin = s_chinese = nullptr;
        if (s_library != nullptr) {
            dlclose(s_library);
            s_library = nullptr;
        }
        if (!s_dir.empty()) {
            std::filesystem::remove_all(s_dir);
        }
    }

    void SetUp() override
    {
        ASSERT_EQ(s_initLatin, 1);
        ASSERT_EQ(s_initChinese, 1);
    }

    static GreyLine Render(const std::string& text, const char* font, int pointSize)
    {
        const std::string path = s_dir + "/line.png";
        if (!RenderLine(text, font, pointSize, path)) {
            ADD_FAILURE() << "convert failed for " << text;
            return {};
        }
        return LoadGrey(path);
    }

    static RECOG_HANDLE*& Record(int language) { return language == RECOG_LANGUAGE_CHINESE ? s_chinese : s_latin; }

    static inline void* s_library = nullptr;
    static inline InitRecogFn s_init = nullptr;
    static inline TextLineRecogFn s_recog = nullptr;
    static inline ReleaseRecogFn s_release = nullptr;
    static inline std::string s_dir;
    static inline RECOG_HANDLE* s_latinRecord = nullptr;
    static inline RECOG_HANDLE* s_latin = nullptr;
    static inline RECOG_HANDLE* s_chinese = nullptr;
    static inline int s_initLatin = 0, s_initChinese = 0;
    static inline std::string s_initStderr;
};

TEST_F(LibRecog, StartsWithoutWritingToStderr)
{
    EXPECT_EQ(s_initStderr, "");
    // The caller's record is kept, the library's own one is handed out in the slot.
    EXPECT_EQ(s_latin, s_latinRecord);
    EXPECT_NE(s_chinese, nullptr);
    EXPECT_EQ(s_latin->nCount, 0);
}

// Clean rendered lines read exactly, with one blank between words (none between Chinese characters), and every
// box lies in the image, runs left to right and covers ink; blanks span the gap between their neighbours.
TEST_F(LibRecog, ReadsCleanLinesWithPlausibleBoxes)
{
    struct Case
    {
        const char* text;
        const char* font;
        int pointSize;
        int language;
        std::u16string expected;
    } cases[] = {
        {"TEXT 123", kSans, 32, RECOG_LANGUAGE_LATIN, u"TEXT 123"},
        {"Hello World, it is 2024-05-17.", kSans, 32, RECOG_LANGUAGE_LATIN, u"Hello World, it is 2024-05-17."},
        {"Date of birth 07 MAR 1990", kSans, 14, RECOG_LANGUAGE_LATIN, u"Date of birth 07 MAR 1990"},
        {"L898902C36UTA7408122F1204159ZE184226B<<<<<10", kOcrB, 32, RECOG_LANGUAGE_LATIN,
         u"L898902C36UTA7408122F1204159ZE184226B<<<<<10"},
        {"中华人民共和国居民身份证", kChinese, 32, RECOG_LANGUAGE_CHINESE, u"中华人民共和国居民身份证"},
        {"公民身份号码 110101199003078515", kChinese, 32, RECOG_LANGUAGE_CHINESE, u"公民身份号码 110101199003078515"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const GreyLine image = Render(c.text, c.font, c.pointSize);
        ASSERT_GT(image.width, 0);
        StderrCapture capture;
        ASSERT_EQ(s_recog(const_cast<unsigned char*>(image.pixels.data()), image.width, image.height,
                          &Record(c.language), c.language),
                  1);
        EXPECT_EQ(capture.Text(), "");
        const ReadLine line = Contents(*Record(c.language));
        EXPECT_EQ(Utf8(line.text), Utf8(c.expected));
        ASSERT_EQ(line.boxes.size(), line.text.size());

        // Ink extent of the line, to place the first and last boxes.
        int inkLeft = image.width, inkRight = 0;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                if (image.pixels[size_t(y) * image.width + x] < 128) {
                    inkLeft = std::min(inkLeft, x);
                    inkRight = std::max(inkRight, x + 1);
                }
            }
        }
        for (size_t k = 0; k < line.boxes.size(); ++k) {
            const Box& b = line.boxes[k];
            SCOPED_TRACE(k);
            EXPECT_LE(0, b.left);
            EXPECT_LE(b.left, b.right);
            EXPECT_LE(b.right, image.width);
            EXPECT_LE(0, b.top);
            EXPECT_LT(b.top, b.bottom);
            EXPECT_LE(b.bottom, image.height);
            if (k > 0) {
                EXPECT_LE(line.boxes[k - 1].left, b.left);
            }
            if (line.text[k] == u' ') {
                ASSERT_GT(k, 0u);
                ASSERT_LT(k + 1, line.boxes.size());
                EXPECT_EQ(b.left, line.boxes[k - 1].right);
                EXPECT_EQ(b.right, std::max(b.left, line.boxes[k + 1].left));
                continue;
            }
            int ink = 0;
            for (int y = b.top; y < b.bottom; ++y) {
                for (int x = b.left; x < b.right; ++x) {
                    ink += image.pixels[size_t(y) * image.width + x] < 128;
                }
            }
            EXPECT_GT(ink, 0);
        }
        ASSERT_FALSE(line.boxes.empty());
        EXPECT_NEAR(line.boxes.front().left, inkLeft, 4);
        EXPECT_GE(line.boxes.back().right, inkRight - 4);
    }
}

// Threads of this process, from /proc.
size_t ThreadCount()
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

// Reading lines runs on the caller's thread: Tesseract's parallel network layers start no thread pool.
TEST_F(LibRecog, ReadsOnTheCallersThreadAlone)
{
    const GreyLine image = Render("Hello World, it is 2024-05-17.", kSans, 32);
    ASSERT_GT(image.width, 0);
    const size_t before = ThreadCount();
    for (int k = 0; k < 3; ++k)
        ASSERT_EQ(s_recog(const_cast<unsigned char*>(image.pixels.data()), image.width, image.height, &s_latin,
                          RECOG_LANGUAGE_LATIN),
                  1);
    EXPECT_EQ(ThreadCount(), before);
}

// Input that cannot be a line image is refused before a pixel is read; tiny, blank and black blocks are read
// without harm. Each call starts after a line was read, so a stale result would show as characters left over.
TEST_F(LibRecog, RefusesBadInputAndClearsTheLastLine)
{
    const GreyLine good = Render("TEXT 123", kSans, 32);
    ASSERT_GT(good.width, 0);
    std::vector<unsigned char> small(16, 255);
    std::vector<unsigned char> white(200 * 40, 255), black(200 * 40, 0);
    struct Case
    {
        const char* what;
        unsigned char* pixels;
        int width, height;
        int result;
    } cases[] = {
        {"null pixels", nullptr, 100, 30, 0},
        {"zero width", small.data(), 0, 4, 0},
        {"zero height", small.data(), 4, 0, 0},
        {"negative width", small.data(), -4, 4, 0},
        {"negative height", small.data(), 4, -4, 0},
        {"width above 16 bits", small.data(), 65536, 1, 0},
        {"height above 16 bits", small.data(), 1, 65536, 0},
        {"too many pixels", small.data(), 65535, 65535, 0},
        {"just over the pixel cap", small.data(), 4097, 1024, 0},
        {"overflowing product", small.data(), INT_MAX, INT_MAX, 0},
        {"one pixel", small.data(), 1, 1, 1},
        {"one row", small.data(), 16, 1, 1},
        {"one column", small.data(), 1, 16, 1},
        {"blank", white.data(), 200, 40, 1},
    };
    RECOG_HANDLE*& record = Record(RECOG_LANGUAGE_LATIN);
    StderrCapture capture;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(s_recog(const_cast<unsigned char*>(good.pixels.data()), good.width, good.height, &record, 0), 1);
        ASSERT_GT(record->nCount, 0);
        EXPECT_EQ(s_recog(c.pixels, c.width, c.height, &record, 0), c.result);
        EXPECT_EQ(record->nCount, 0);
    }
    // An all-black block may read as anything, but every box stays inside it.
    EXPECT_EQ(s_recog(black.data(), 200, 40, &record, 0), 1);
    const ReadLine line = Contents(*record);
    for (const Box& b : line.boxes) {
        EXPECT_TRUE(b.left >= 0 && b.left <= b.right && b.right <= 200 && b.top >= 0 && b.top <= b.bottom &&
                    b.bottom <= 40);
    }
    EXPECT_EQ(capture.Text(), "");
}

// Records the library does not know, and a missing slot, are refused and left alone.
TEST_F(LibRecog, RefusesUnknownRecords)
{
    unsigned char pixel = 255;
    RECOG_HANDLE stranger{};
    stranger.nCount = 7;
    RECOG_HANDLE* strangerSlot = &stranger;
    RECOG_HANDLE* nullSlot = nullptr;
    EXPECT_EQ(s_recog(&pixel, 1, 1, nullptr, 0), 0);
    EXPECT_EQ(s_recog(&pixel, 1, 1, &nullSlot, 0), 0);
    EXPECT_EQ(s_recog(&pixel, 1, 1, &strangerSlot, 0), 0);
    EXPECT_EQ(stranger.nCount, 7);
    s_release(nullptr, 0);
    s_release(&stranger, 0);
    EXPECT_EQ(stranger.nCount, 7);
    EXPECT_EQ(s_init(nullptr, 0, nullptr), 0);
}

// A host's process-wide recogniser object made before the library is opened (as libidcard.so's is) is destroyed
// after the library's statics at exit; its release then must end quietly instead of reading the freed list.
TEST(LibRecogExit, ReleaseAfterTheLibrarysStaticsEndsQuietly)
{
    // A fresh process, so that the library is opened after the host object is made, whatever ran before.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            struct LateRelease
            {
                ReleaseRecogFn release = nullptr;
                RECOG_HANDLE* record = nullptr;
                ~LateRelease()
                {
                    if (release != nullptr)
                        release(record, RECOG_LANGUAGE_LATIN);
                }
            };
            static LateRelease late;
            void* library = dlopen(kLibrary, RTLD_NOW);
            auto init = library ? reinterpret_cast<InitRecogFn>(dlsym(library, "InitRecog")) : nullptr;
            late.release = library ? reinterpret_cast<ReleaseRecogFn>(dlsym(library, "ReleaseRecog")) : nullptr;
            if (init == nullptr || late.release == nullptr || init(&late.record, RECOG_LANGUAGE_LATIN, nullptr) != 1)
                std::_Exit(3);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A model in the engine directory comes before the system's: a broken one fails the start instead of being
// passed over, leaves the slot as it was and writes nothing to stderr.
TEST_F(LibRecog, ReadsTheModelFromTheEngineDirectory)
{
    const std::string dir = s_dir + "/broken";
    std::filesystem::create_directory(dir);
    std::ofstream(dir + "/eng.traineddata") << "not a model";
    RECOG_HANDLE own{};
    for (const std::string& directory : {dir, dir + "/"}) {
        SCOPED_TRACE(directory);
        RECOG_HANDLE* slot = nullptr;
        RECOG_HANDLE* ownSlot = &own;
        StderrCapture capture;
        EXPECT_EQ(s_init(&slot, RECOG_LANGUAGE_LATIN, directory.c_str()), 0);
        EXPECT_EQ(s_init(&ownSlot, RECOG_LANGUAGE_LATIN, directory.c_str()), 0);
        EXPECT_EQ(capture.Text(), "");
        EXPECT_EQ(slot, nullptr);
        EXPECT_EQ(ownSlot, &own);
    }
    // The record of a failed start is unknown to the library.
    unsigned char pixel = 255;
    RECOG_HANDLE* ownSlot = &own;
    EXPECT_EQ(s_recog(&pixel, 1, 1, &ownSlot, 0), 0);
}

TEST(LibRecogUtf16, CodePointsToUnits)
{
    struct Case
    {
        char32_t code;
        std::vector<uint16_t> units;
    } cases[] = {
        {U'A', {0x41}},
        {U'<', {0x3C}},
        {0x4E2D, {0x4E2D}},
        {0xFFFD, {0xFFFD}},
        {0x10000, {0xD800, 0xDC00}},
        {0x1F600, {0xD83D, 0xDE00}},
        {0x20000, {0xD840, 0xDC00}},
        {0x10FFFF, {0xDBFF, 0xDFFF}},
        // No character of a result: NUL, the empty-candidate mark, lone surrogates, beyond Unicode.
        {0, {}},
        {0xFFFF, {}},
        {0xD800, {}},
        {0xDFFF, {}},
        {0x110000, {}},
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> units = {0x7};
        SCOPED_TRACE(uint32_t(c.code));
        EXPECT_EQ(librecog::AppendUtf16(c.code, units), int(c.units.size()));
        ASSERT_EQ(units.front(), 0x7);
        EXPECT_EQ(std::vector<uint16_t>(units.begin() + 1, units.end()), c.units);
    }
}

} // namespace
