// The MRZ recognisers' line search on drawn pages (rows of character-sized boxes stand for text lines, and the
// answer -10 tells that the search found fewer than two zone lines), and the fixed zone templates on a shared photo
// whose zone the first binarisation of the templates does not read.
#include "ProcessFixture.h"
#include "TestData.h"
#include "controller/Process.h"
#include "image/RawImage.h"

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
// one row apart, which make a text line only 2 pixels high there. The rows lie outside the binariser's interior
// (100 pixels in from every side) at full size and fill less than a thirty-third of it at half size, so the
// threshold stays just below white and the ink is black at both sizes.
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

// The Finnish passport's zone is printed thin and light: the Otsu threshold of the zone templates breaks its
// characters apart, and only the block binariser tried after it gives the 44 characters of each line. Read from a
// rectangle upright (the passport zone template) and found by the search on the page turned by a half turn (the
// template of two lines of 44, which turns the zone back).
TEST(MrzZoneTemplates, FaintZoneIsReadOverTheBlockBinariser)
{
    const std::string path = testdata::Document("pass-fin.png");
    if (path.empty())
        GTEST_SKIP() << "shared photos not present";
    const std::wstring lines[] = {L"P<FINVIRTANEN<<MARIA<OLIVIA<<<<<<<<<<<<<<<<<",
                                  L"XP82716024FIN7112214F1108213211271<426U<<<04"};
    CProcess engine;
    ASSERT_EQ(0, engine.InitIDCard(nullptr, 1, ((fs::path(IDCARD_BINARY_DIR) / "engine").wstring() + L"/").c_str()));
    const auto expectLines = [&](const char* how) {
        for (int i = 0; i < 2; ++i) {
            wchar_t buf[128] = {};
            ASSERT_EQ(0, engine.GetRecogResult(i, buf, 128)) << how << " line " << i;
            EXPECT_EQ(lines[i], buf) << how << " line " << i;
        }
    };
    CRawImage photo;
    ASSERT_EQ(0, photo.Load(path.c_str()));
    engine.ResetImageData();
    ASSERT_EQ(0, engine.LoadImageData(photo.Bits(), photo.m_nWidth, photo.m_nHeight, 24, 1, 300, 300, 0));
    ASSERT_EQ(1020, engine.RecogMRZ(21, 334, 571, 398, false));
    expectLines("upright rectangle");

    CRawImage turned(photo);
    turned.FlipHori(nullptr);
    turned.FlipVert(nullptr);
    engine.ResetImageData();
    ASSERT_EQ(0, engine.LoadImageData(turned.Bits(), turned.m_nWidth, turned.m_nHeight, 24, 1, 300, 300, 0));
    ASSERT_EQ(1034, engine.RecogMRZEx());
    expectLines("turned page");
}
