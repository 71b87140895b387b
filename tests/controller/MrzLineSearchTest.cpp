// The MRZ recognisers' line search and the wider zone search behind it on drawn pages (rows of character-sized
// boxes stand for text lines, and the answer -10 tells that no zone was found), the chains and the tilt measure of
// the wider search, and the fixed zone templates on a shared photo whose zone the first binarisation of the
// templates does not read.
#include "ProcessFixture.h"
#include "TestData.h"
#include "controller/MrzZoneSearch.h"
#include "controller/Process.h"
#include "image/BitRow.h"
#include "image/RawImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// A box of a drawn page: left, top, width, height.
struct Box
{
    int x, y, w, h;
};

// A white 1-bit image of width x height with the boxes in black.
CRawImage BinaryPage(int width, int height, const std::vector<Box>& boxes)
{
    CRawImage image;
    image.Init(width, height, 1, 300);
    for (const Box& b : boxes)
        for (int y = b.y; y < b.y + b.h; ++y)
            for (int x = b.x; x < b.x + b.w; ++x)
                if (x >= 0 && y >= 0 && x < width && y < height)
                    bitrow::SetBlack(image.Row(y), x);
    return image;
}

// A grey page of width x height (white, the boxes black), as a host hands one over.
std::vector<unsigned char> GreyPage(int width, int height, const std::vector<Box>& boxes)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height, 255);
    for (const Box& b : boxes)
        for (int y = b.y; y < b.y + b.h; ++y)
            for (int x = b.x; x < b.x + b.w; ++x)
                if (x >= 0 && y >= 0 && x < width && y < height)
                    pixels[static_cast<size_t>(y) * width + x] = 0;
    return pixels;
}

// A line of n character boxes w x h from (x, y), pitch apart, rising to the right by degrees (the boxes stay
// upright; only their places follow the slope).
std::vector<Box> LineOfBoxes(int n, int x, int y, int w, int h, int pitch, double degrees = 0.0)
{
    std::vector<Box> row;
    const double slope = std::tan(degrees * 3.14159265358979 / 180.0);
    for (int i = 0; i < n; ++i)
        row.push_back(Box{x + i * pitch, y - static_cast<int>(std::lround(i * pitch * slope)), w, h});
    return row;
}

std::vector<Box> Join(std::vector<std::vector<Box>> parts)
{
    std::vector<Box> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

} // namespace

// The chains of the wider zone search: one chain a line, in reading order. A speck between two characters, a
// filler lower than the letters and letters spaced up to twice their height apart keep the line one chain; a gap
// wider than that (two words of a printed line) cuts it.
TEST(MrzZoneChains, SpecksFillersAndWideSpacingKeepOneChain)
{
    const struct
    {
        const char* name;
        std::vector<Box> boxes;
        std::vector<size_t> chains; // sizes of the chains of more than 2 boxes, left to right
    } cases[] = {
        {"plain line", LineOfBoxes(44, 20, 50, 7, 12, 11), {44}},
        {"speck between two letters", Join({LineOfBoxes(44, 20, 50, 7, 12, 11), {{20 + 11 * 20 + 8, 55, 2, 2}}}), {44}},
        {"speck at the foot of the line",
         Join({LineOfBoxes(44, 20, 50, 7, 12, 11), {{20 + 11 * 30 + 8, 61, 2, 1}}}),
         {44}},
        {"fillers lower than the letters",
         Join({LineOfBoxes(20, 20, 50, 7, 12, 11), LineOfBoxes(24, 240, 53, 6, 6, 11)}),
         {44}},
        {"letters spaced 1.8 heights apart", LineOfBoxes(30, 20, 50, 7, 12, 7 + 21), {30}},
        {"a gap of three heights",
         Join({LineOfBoxes(20, 20, 50, 7, 12, 11), LineOfBoxes(20, 20 + 19 * 11 + 7 + 36, 50, 7, 12, 11)}),
         {20, 20}},
    };
    for (const auto& c : cases) {
        CRawImage page = BinaryPage(1000, 120, c.boxes);
        std::vector<size_t> sizes;
        for (const auto& chain : mrzzone::TextChains(page))
            if (chain.size() > 2)
                sizes.push_back(chain.size());
        std::sort(sizes.begin(), sizes.end());
        EXPECT_EQ(c.chains, sizes) << c.name;
    }
}

// The tilt of a page from the alignment of its character boxes: three lines of 30 boxes drawn rising (positive)
// or falling to the right are measured within the half-degree step of the search, with the sign that levels them.
TEST(MrzZoneChains, TiltOfTheLinesIsMeasuredWithItsSign)
{
    for (double degrees : {-20.0, -12.0, -5.0, 0.0, 3.0, 8.0, 15.0, 20.0}) {
        std::vector<tagRECT> boxes;
        for (int line = 0; line < 3; ++line)
            for (const Box& b : LineOfBoxes(30, 60, 300 + 30 * line, 8, 12, 13, degrees))
                boxes.push_back(tagRECT{b.x, b.y, b.x + b.w, b.y + b.h});
        const double measured = mrzzone::ChainAngle(boxes) * 180.0 / 3.14159265358979;
        EXPECT_NEAR(degrees, measured, 0.6) << degrees;
    }
}

// Zones the line search of the fixed templates does not find and the wider search does, on drawn pages whose
// rows of boxes stand for zone lines (the answer -10 tells that no zone was found): a zone under half the width of
// the page, the same beside a border whose dots line up with its lines (they are not counted as its characters), a
// zone whose first line a speck cuts for the line search, a zone tilted by 10 degrees, a zone of three
// lines of 30 for the three-line recogniser; and pages with no zone of the recogniser's kind.
TEST(MrzLineSearch, WiderSearchFindsZonesTheLineSearchMisses)
{
    const fs::path dir = fs::path(testdata::ScratchDir()) / "mrz-wider-search";
    fs::remove_all(dir);
    processfixture::WriteEngineDirectory(dir);
    CProcess engine;
    ASSERT_EQ(0, engine.InitIDCard(nullptr, 1, (dir.wstring() + L"/").c_str()));
    enum Recogniser { TwoLines44, ThreeLines30 };
    const struct
    {
        const char* name;
        std::vector<Box> boxes;
        Recogniser recogniser;
        bool found;
    } cases[] = {
        {"zone a third of the page wide",
         Join({LineOfBoxes(44, 150, 300, 3, 6, 5), LineOfBoxes(44, 150, 311, 3, 6, 5)}), TwoLines44, true},
        {"zone beside a border of three dotted rules",
         Join({LineOfBoxes(44, 150, 300, 3, 6, 5), LineOfBoxes(44, 150, 311, 3, 6, 5),
               LineOfBoxes(3, 376, 300, 2, 5, 8), LineOfBoxes(3, 376, 311, 2, 5, 8)}),
         TwoLines44, true},
        {"speck cutting the first line",
         Join(
             {LineOfBoxes(44, 40, 300, 4, 6, 13), LineOfBoxes(44, 40, 312, 4, 6, 13), {{40 + 13 * 22 + 9, 301, 3, 4}}}),
         TwoLines44, true},
        {"zone tilted by 10 degrees",
         Join({LineOfBoxes(44, 60, 330, 6, 10, 10, 10.0), LineOfBoxes(44, 60, 348, 6, 10, 10, 10.0)}), TwoLines44,
         true},
        {"three lines of 30 a third of the page wide",
         Join({LineOfBoxes(30, 200, 280, 4, 6, 7), LineOfBoxes(30, 200, 291, 4, 6, 7),
               LineOfBoxes(30, 200, 302, 4, 6, 7)}),
         ThreeLines30, true},
        {"one line of 44", LineOfBoxes(44, 60, 300, 6, 10, 10), TwoLines44, false},
        {"two lines of 30 for the 44-character zone",
         Join({LineOfBoxes(30, 80, 280, 8, 12, 13), LineOfBoxes(30, 80, 302, 8, 12, 13)}), TwoLines44, false},
    };
    constexpr int kPageWidth = 800, kPageHeight = 500;
    for (const auto& c : cases) {
        const std::vector<unsigned char> page = GreyPage(kPageWidth, kPageHeight, c.boxes);
        engine.ResetImageData();
        ASSERT_EQ(0, engine.LoadImageData(page.data(), kPageWidth, kPageHeight, 8, 1, 300, 300, 0)) << c.name;
        const int r = c.recogniser == TwoLines44 ? engine.RecogMRZEx() : engine.RecogThreeLinesMRZ();
        EXPECT_EQ(c.found, r != -10) << c.name;
    }
}

// A search that keeps its work from one call to the next answers what a fresh search answers: asked for the
// other zone formats of the same page (tilted, so that the levelled and the level chains both serve), and for
// pages that differ from the one before in a single line or in a few pixels, whose work it must not reuse.
TEST(MrzZoneSearch, KeptWorkGivesTheAnswersOfAFreshSearch)
{
    constexpr int kPageWidth = 800, kPageHeight = 500;
    const auto grey = [&](const std::vector<Box>& boxes) {
        const std::vector<unsigned char> pixels = GreyPage(kPageWidth, kPageHeight, boxes);
        CRawImage image;
        image.Init(kPageWidth, kPageHeight, 8, 300);
        for (int y = 0; y < kPageHeight; ++y)
            std::copy_n(pixels.data() + static_cast<size_t>(y) * kPageWidth, kPageWidth, image.Row(y));
        return image;
    };
    const std::vector<Box> tilted =
        Join({LineOfBoxes(44, 60, 330, 6, 10, 10, 10.0), LineOfBoxes(44, 60, 348, 6, 10, 10, 10.0)});
    const std::vector<Box> oneLine = LineOfBoxes(44, 150, 300, 3, 6, 5);
    const std::vector<Box> twoLines = Join({oneLine, LineOfBoxes(44, 150, 311, 3, 6, 5)});
    const std::vector<Box> threeLines = Join(
        {LineOfBoxes(30, 200, 280, 4, 6, 7), LineOfBoxes(30, 200, 291, 4, 6, 7), LineOfBoxes(30, 200, 302, 4, 6, 7)});
    const mrzzone::Wanted td3{44, 2}, td2{36, 2}, td1{30, 3};
    const struct
    {
        const char* name;
        CRawImage page;
        mrzzone::Wanted wanted;
        bool found;
    } calls[] = {
        {"tilted zone of 44", grey(tilted), td3, true},
        {"the same page for 30", grey(tilted), td1, false},
        {"the same page for 36", grey(tilted), td2, false},
        {"one line of 44", grey(oneLine), td3, false},
        {"a second line added", grey(twoLines), td3, true},
        {"three lines of 30", grey(threeLines), td1, true},
        {"the three lines as a 1-bit page", BinaryPage(kPageWidth, kPageHeight, threeLines), td1, true},
        {"the tilted page again", grey(tilted), td3, true},
    };
    mrzzone::ZoneSearch kept;
    for (const auto& c : calls) {
        CRawImage page = c.page, fresh = c.page;
        const std::optional<mrzzone::Zone> zone = kept.Find(page, c.wanted);
        const std::optional<mrzzone::Zone> expected = mrzzone::FindZone(fresh, c.wanted);
        EXPECT_EQ(c.found, zone.has_value()) << c.name;
        ASSERT_EQ(expected.has_value(), zone.has_value()) << c.name;
        if (!zone)
            continue;
        EXPECT_EQ(expected->level.quarterTurn, zone->level.quarterTurn) << c.name;
        EXPECT_EQ(expected->level.angle, zone->level.angle) << c.name;
        EXPECT_EQ(expected->level.enlarge, zone->level.enlarge) << c.name;
        for (const auto& [a, b] : {std::pair{expected->box, zone->box}, std::pair{expected->crop, zone->crop}}) {
            EXPECT_EQ(a.left, b.left) << c.name;
            EXPECT_EQ(a.top, b.top) << c.name;
            EXPECT_EQ(a.right, b.right) << c.name;
            EXPECT_EQ(a.bottom, b.bottom) << c.name;
        }
    }
}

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
