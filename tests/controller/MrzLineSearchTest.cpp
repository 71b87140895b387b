// The MRZ recognisers' line search on drawn pages: rows of character-sized boxes stand for text lines, and the
// answer -10 tells that the search found fewer than two zone lines.
#include "ProcessFixture.h"
#include "TestData.h"
#include "controller/Process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 600;
constexpr int kHeight = 400;

struct Row
{
    int top;
    int boxes; // boxes of 6 x 10 pixels, 4 pixels apart, from x = 40
};

// A white page with the rows of boxes in black and, when thinBandTop is not negative, two boxes of 5 x 2 pixels
// one row apart, which make a text line only 2 pixels high there. Nothing lies in the binariser's interior (100
// pixels in from every side) but that line, so the page's threshold is the one of a blank page and the ink is
// black at full and at half size.
std::vector<unsigned char> Page(const std::vector<Row>& rows, int thinBandTop)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight, 255);
    auto fill = [&](int left, int top, int w, int h) {
        for (int y = top; y < top + h; ++y)
            for (int x = left; x < left + w; ++x)
                pixels[static_cast<size_t>(y) * kWidth + x] = 0;
    };
    for (const Row& r : rows)
        for (int i = 0; i < r.boxes; ++i)
            fill(40 + 10 * i, r.top, 6, 10);
    if (thinBandTop >= 0) {
        fill(200, thinBandTop, 5, 2);
        fill(210, thinBandTop + 1, 5, 2);
    }
    return pixels;
}

} // namespace

// One zone line of 45 boxes with a line of 25 above it: the recognisers that take a neighbouring line find a zone
// of two lines, the one of the 36-character zone (no neighbours) does not. The neighbour is the line just above in
// the order of the page's text lines, and a line too low to hold a character is one of them: above the line of 25
// it does not stand in the way, and the line of 25 is then the second line of the page, which may be taken.
TEST(MrzLineSearch, LineAboveTheZoneLineIsTakenAsItsNeighbour)
{
    const fs::path dir = fs::path(testdata::ScratchDir()) / "mrz-line-search";
    fs::remove_all(dir);
    processfixture::WriteEngineDirectory(dir);
    CProcess engine;
    ASSERT_EQ(0, engine.InitIDCard(nullptr, 1, (dir.wstring() + L"/").c_str()));
    const struct
    {
        const char* name;
        std::vector<Row> rows;
        int thinBandTop;
        bool zoneWithNeighbour;
    } cases[] = {
        {"short line first", {{40, 10}, {310, 25}, {340, 45}}, -1, true},
        {"line 2 pixels high first", {{310, 25}, {340, 45}}, 40, true},
        {"no line above", {{340, 45}}, -1, false},
    };
    for (const auto& c : cases) {
        const std::vector<unsigned char> page = Page(c.rows, c.thinBandTop);
        // The page is the only image: a loaded image is added to those before it.
        const auto load = [&] {
            engine.ResetImageData();
            return engine.LoadImageData(page.data(), kWidth, kHeight, 8, 1, 300, 300, 0);
        };
        ASSERT_EQ(0, load()) << c.name;
        EXPECT_EQ(c.zoneWithNeighbour, engine.RecogMRZEx() != -10) << c.name;
        ASSERT_EQ(0, load()) << c.name;
        EXPECT_EQ(c.zoneWithNeighbour, engine.RecogMRZ(0, 0, 0, 0, true) != -10) << c.name;
        ASSERT_EQ(0, load()) << c.name;
        EXPECT_EQ(-10, engine.RecogTwoLines36MRZ()) << c.name;
    }
}
