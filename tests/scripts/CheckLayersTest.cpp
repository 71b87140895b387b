// The layer check of scripts/check-layers.sh: it passes on the sources of this tree, and on a small source folder
// it refuses each include that goes up or past a flat header, names the file and line, and lets the allowed ones
// through.
#include "TestData.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct Outcome
{
    int code = -1;
    std::string output;
};

// Runs the layer check on a source folder; its exit code and everything it printed.
Outcome CheckLayers(const std::string& folder)
{
    Outcome outcome;
    const std::string command = std::string(IDCARD_SOURCE_DIR) + "/scripts/check-layers.sh '" + folder + "' 2>&1";
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr)
        return outcome;
    char buf[512];
    while (std::fgets(buf, sizeof(buf), p))
        outcome.output += buf;
    const int status = pclose(p);
    outcome.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

} // namespace

TEST(CheckLayers, TheTreeKeepsToTheTable)
{
    const Outcome outcome = CheckLayers(std::string(IDCARD_SOURCE_DIR) + "/src");
    EXPECT_EQ(outcome.code, 0) << outcome.output;
}

// One file of a fixture folder with one include each: refused or let through by the table.
TEST(CheckLayers, RefusesIncludesTheTableDoesNotAllow)
{
    struct Case
    {
        const char* file;
        const char* include;
        bool allowed;
    } const cases[] = {
        {"image/Up.cpp", "controller/Process.h", false},
        {"image/binarize/Deep.cpp", "templates/Region.h", false},
        {"image/Base.cpp", "base/StdStr.h", true},
        {"image/Guard.h", "base/Export.h", true},
        {"image/Same.cpp", "image/Dib.h", true},
        {"templates/units/Crop.cpp", "service/IPExports.h", false},
        {"templates/units/Service.cpp", "service/ImageProcess.h", false},
        {"templates/units/Location.cpp", "locate/ImageTool.h", false},
        {"locate/Read.cpp", "engine/Quelby.h", true},
        {"locate/Registry.cpp", "engine/GeneralRecog.h", false},
        {"classify/Host.cpp", "controller/Process.h", false},
        {"classify/Align.cpp", "align/Compare.h", true},
        {"classify/Results.cpp", "postprocess/PostProcess.h", false},
        {"service/ImageProcess.cpp", "cardcrop/Corners.h", true},
        {"ipservice/LineDetector.cpp", "cardcrop/Corners.h", false},
        {"ipservice/Frames.cpp", "locate/FrameLine.h", true},
        {"ipservice/Fields.cpp", "locate/Base.h", false},
        {"multidoc/Crop.cpp", "service/ImageProcess.h", false},
        {"multidoc/Select.cpp", "cardcrop/CardGeometry.h", true},
        {"cardcrop/Side.cpp", "multidoc/CloudGeneral.h", false},
        {"controller/Drive.cpp", "multidoc/Crop.h", true},
        {"controller/Host.cpp", "api/IDCardAPI.h", false},
        {"api/Exports.cpp", "controller/Process.h", true},
    };
    namespace fs = std::filesystem;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " includes " + c.include);
        const std::string root = testdata::ScratchDir() + "/layers";
        fs::remove_all(root);
        const fs::path file = fs::path(root) / c.file;
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "// fixture\n#include <vector>\n#include \"" << c.include << "\"\n";
        const Outcome outcome = CheckLayers(root);
        if (c.allowed) {
            EXPECT_EQ(outcome.code, 0) << outcome.output;
        } else {
            EXPECT_EQ(outcome.code, 1) << outcome.output;
            EXPECT_NE(outcome.output.find(std::string(c.file) + ":3:"), std::string::npos) << outcome.output;
        }
        fs::remove_all(root);
    }
}
