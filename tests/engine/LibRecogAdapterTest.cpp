// librecog.so behind the engine's own adapter: the record, its ownership and the boxes must agree on both sides.
#include "engine/Tesseract400.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Renders one text line with ImageMagick (no shell) and loads it as 8-bit grey.
cv::Mat RenderLine(const std::string& text, const std::string& path)
{
    std::vector<std::string> args = {"convert",
                                     "-font",
                                     "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                     "-pointsize",
                                     "32",
                                     "-bordercolor",
                                     "white",
                                     "-border",
                                     "12",
                                     "label:" + text,
                                     "-depth",
                                     "8",
                                     path};
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    int status = 0;
    if (posix_spawnp(&pid, "convert", nullptr, nullptr, argv.data(), environ) != 0 || waitpid(pid, &status, 0) != pid ||
        !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return cv::Mat();
    }
    return cv::imread(path, cv::IMREAD_GRAYSCALE);
}

// A line pasted into a larger page and read through a region: the adapter gets the text with one blank and every box
// in page coordinates inside the region.
TEST(LibRecogAdapter, ReadsARegionOfAPage)
{
    char dirTemplate[] = "/tmp/librecog-adapter-XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    const std::string dir = dirTemplate;
    const cv::Mat line = RenderLine("TEXT 123", dir + "/line.png");
    std::remove((dir + "/line.png").c_str());
    rmdir(dir.c_str());
    ASSERT_FALSE(line.empty());

    const int offsetX = 57, offsetY = 31;
    cv::Mat page(line.rows + 2 * offsetY, line.cols + 2 * offsetX, CV_8UC1, cv::Scalar(255));
    line.copyTo(page(cv::Rect(offsetX, offsetY, line.cols, line.rows)));
    std::vector<unsigned char*> rows(page.rows);
    for (int y = 0; y < page.rows; ++y) {
        rows[y] = page.ptr<unsigned char>(y);
    }
    OCR_REGION region;
    region.left = offsetX;
    region.top = offsetY;
    region.right = offsetX + line.cols;
    region.bottom = offsetY + line.rows;
    region.ppImage = rows.data();
    region.nBitCount = 8;
    region.nWidth = page.cols;
    region.nHeight = page.rows;

    libIDCardQuelby::CTesseract400 adapter;
    adapter.SetLibraryName(IDCARD_BINARY_DIR "/lib/librecog.so");
    ASSERT_EQ(adapter.Init("", 0, 0), 0);
    std::vector<OCR_RESULT> results;
    ASSERT_EQ(adapter.RecogSingleLine(region, 0, results), 0);
    std::string text;
    for (const OCR_RESULT& r : results) {
        text += static_cast<char>(r.wCode[0]);
        EXPECT_GE(r.left, region.left);
        EXPECT_LE(r.left, r.right);
        EXPECT_LE(r.right, region.right);
        EXPECT_GE(r.top, region.top);
        EXPECT_LT(r.top, r.bottom);
        EXPECT_LE(r.bottom, region.bottom);
    }
    EXPECT_EQ(text, "TEXT 123");
    ASSERT_FALSE(results.empty());
    // The first glyph starts right after the line's white margin.
    EXPECT_NEAR(results.front().left, offsetX + 12, 4);
    EXPECT_EQ(adapter.Free(), 0);
}

// The path of the loaded object whose file name is `name`, from the process's memory map; empty when none is loaded.
std::string LoadedPath(const std::string& name)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const size_t slash = line.find('/');
        if (slash != std::string::npos && line.size() > name.size() &&
            line.compare(line.size() - name.size() - 1, name.size() + 1, "/" + name) == 0)
            return line.substr(slash);
    }
    return std::string();
}

// The shared library's own adapter, left with its default library name, finds librecog.so in the folder that holds
// libidcard.so, although that folder is not on the loader's search path.
TEST(LibRecogAdapter, SharedLibraryLoadsTheRecogniserBesideItself)
{
    const char* searchPath = std::getenv("LD_LIBRARY_PATH");
    ASSERT_TRUE(searchPath == nullptr || std::string(searchPath).find(IDCARD_BINARY_DIR "/lib") == std::string::npos);
    ASSERT_TRUE(LoadedPath("librecog.so").empty()) << "loaded before the test";
    void* library = dlopen(IDCARD_BINARY_DIR "/lib/libidcard.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    using Init = int (*)(int, int, char*);
    using Free = int (*)(int, int);
    auto init = reinterpret_cast<Init>(dlsym(library, "QuelbyInit"));
    auto release = reinterpret_cast<Free>(dlsym(library, "QuelbyFree"));
    ASSERT_TRUE(init && release);
    std::string dir = IDCARD_BINARY_DIR "/engine/";
    EXPECT_EQ(init(4, 0, dir.data()), 0);
    EXPECT_EQ(LoadedPath("librecog.so"), std::string(IDCARD_BINARY_DIR) + "/lib/librecog.so");
    EXPECT_EQ(release(4, 0), 0);
    EXPECT_TRUE(LoadedPath("librecog.so").empty());
    dlclose(library);
}

} // namespace
