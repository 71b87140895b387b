// The layer check of scripts/check-layers.sh: it passes on the sources of this tree, and on a small source folder
// it refuses each include that goes up or past a flat header, names the file and line, and lets the allowed ones
// through. The rows it prints for the build run from the bottom up.
#include "TestData.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Outcome
{
    int code = -1;
    std::string output;
};

// Runs the layer check on a source folder; its exit code and everything it printed.
Outcome CheckLayers(const std::string& argument)
{
    Outcome outcome;
    const std::string command = std::string(IDCARD_SOURCE_DIR) + "/scripts/check-layers.sh '" + argument + "' 2>&1";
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
        {"templates/units/Crop.cpp", "templates/units/AutoProcessService.h", true},
        {"templates/units/Direct.cpp", "engine/QuelbyTypes.h", true},
        {"templates/units/Engine.cpp", "engine/Quelby.h", false},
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
        {"service/Bindings.cpp", "multidoc/MultiDocSeams.h", true},
        {"base/Text.cpp", "image/RawImage.h", false},
        {"align/Compare.cpp", "base/StdStr.h", true},
        {"align/Match.cpp", "locate/ImageTool.h", false},
        {"postprocess/Check.cpp", "align/TextMatch.h", true},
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

// Two folders that include each other: only the include that goes up is refused, so the cycle cannot close.
TEST(CheckLayers, RefusesTheUpperHalfOfACycle)
{
    namespace fs = std::filesystem;
    const std::string root = testdata::ScratchDir() + "/layers-cycle";
    fs::remove_all(root);
    const struct
    {
        const char* file;
        const char* include;
    } files[] = {
        {"image/Loop.cpp", "templates/Region.h"},
        {"templates/Loop.cpp", "image/RawImage.h"},
    };
    for (const auto& f : files) {
        const fs::path file = fs::path(root) / f.file;
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "#include \"" << f.include << "\"\n";
    }
    const Outcome outcome = CheckLayers(root);
    EXPECT_EQ(outcome.code, 1) << outcome.output;
    EXPECT_NE(outcome.output.find("image/Loop.cpp:1: image/ may not include \"templates/Region.h\""), std::string::npos)
        << outcome.output;
    EXPECT_EQ(outcome.output.find("templates/Loop.cpp"), std::string::npos) << outcome.output;
    fs::remove_all(root);
}

// The rows the build links by: every folder once, bottom first, each linking only folders on earlier rows; a
// single-header allowance links that header's folder.
TEST(CheckLayers, PrintsTheLinkRowsBottomUp)
{
    const Outcome outcome = CheckLayers("--libraries");
    ASSERT_EQ(outcome.code, 0) << outcome.output;
    std::map<std::string, std::set<std::string>> rows;
    std::vector<std::string> order;
    std::istringstream lines(outcome.output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string folder;
        words >> folder;
        ASSERT_EQ(rows.count(folder), 0u) << folder << " twice";
        std::set<std::string>& linked = rows[folder];
        for (std::string below; words >> below;) {
            EXPECT_EQ(rows.count(below), 1u) << folder << " links " << below << ", which is not below it";
            linked.insert(below);
        }
        order.push_back(folder);
    }
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.front(), "base");
    EXPECT_EQ(order.back(), "api");
    EXPECT_TRUE(rows["image"] == std::set<std::string>{"base"});
    // templates names engine/QuelbyTypes.h only, postprocess locate/ImageTool.h and locate/LocateChar.h.
    EXPECT_EQ(rows["templates"].count("engine"), 1u);
    EXPECT_EQ(rows["postprocess"].count("locate"), 1u);
    EXPECT_EQ(rows["templates"].count("locate"), 0u);
}
