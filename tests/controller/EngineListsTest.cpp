// The engine directory's template lists: under every engine type each shipped document template can be requested,
// and the fixed templates read at start-up only under the engine types that read them.
#include "base/CommanfuncIDCard.h"
#include "controller/Process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string EngineDir()
{
    return (fs::path(IDCARD_BINARY_DIR) / "engine").string() + "/";
}

// Main ids of the template files of the repository's engine directory (files named by a number).
std::vector<int> ShippedTemplateIds()
{
    std::vector<int> ids;
    for (const auto& entry : fs::directory_iterator(fs::path(IDCARD_SOURCE_DIR) / "data" / "engine")) {
        const std::string stem = entry.path().stem().string();
        if (entry.path().extension() == ".xml" && !stem.empty() &&
            stem.find_first_not_of("0123456789") == std::string::npos)
            ids.push_back(std::stoi(stem));
    }
    return ids;
}

} // namespace

// A template file whose stem is its main id is found through the list of every engine type; the templates of the
// three fixed files (the zone templates and the number check) are in memory only under the engine types that read
// them at start-up (1, 2, 7, 8), and are not named by a file of their main id, so types 3 and 4 answer -1.
TEST(EngineLists, EveryShippedTypeIsRequestedUnderEveryEngineType)
{
    const std::vector<int> shipped = ShippedTemplateIds();
    ASSERT_FALSE(shipped.empty());
    const int fixed[] = {1020, 1033, 1034, 1036, 18006};
    for (int engineType : {1, 2, 3, 4, 7, 8}) {
        CProcess engine;
        ASSERT_EQ(engine.InitIDCard(nullptr, engineType, CCommanfuncIDCard::s2ws(EngineDir()).c_str()), 0)
            << engineType;
        int any[] = {0};
        for (int id : shipped)
            EXPECT_EQ(engine.SetIDCardID(id, any, 1), 0) << "engine type " << engineType << ", main id " << id;
        const bool readsFixed = engineType != 3 && engineType != 4;
        for (int id : fixed)
            EXPECT_EQ(engine.SetIDCardID(id, any, 1), readsFixed ? 0 : -1)
                << "engine type " << engineType << ", main id " << id;
        EXPECT_EQ(engine.SetIDCardID(9999, any, 1), -1) << engineType;
        // Every template the list names is a card the engine describes (card descriptions are read by 1, 2, 7, 8).
        if (readsFixed) {
            wchar_t name[256] = {}, region[256] = {};
            int mainId = 0, regionCode = 0, sizeType = 0;
            bool automatic = false;
            const int paths = engine.GetCardInfo(-1, name, 256, region, 256, mainId, regionCode, automatic, sizeType);
            EXPECT_GE(paths, static_cast<int>(shipped.size()));
            for (int id : shipped) {
                bool described = false;
                for (int i = 0; i < paths && !described; ++i) {
                    mainId = 0;
                    engine.GetCardInfo(i, name, 256, region, 256, mainId, regionCode, automatic, sizeType);
                    described = mainId == id;
                }
                EXPECT_TRUE(described) << "engine type " << engineType << ": no card description of " << id;
            }
        }
    }
}
