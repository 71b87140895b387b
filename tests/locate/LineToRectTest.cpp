// The text box along a given line: found around a rendered line, written to a file, refused outside the image and
// when the file cannot be written; light plate characters on a dark ground found by the vehicle variant.
#include "RecogSupport.h"

#include "locate/LineToRect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

using namespace recogtest;

namespace {

// A 400 x 200 grey page with an OCR-B line at (40, 80); `dark` puts light text on a dark plate.
CRawImage Page(bool dark, tagRECT& ink)
{
    CRawImage line;
    std::vector<tagRECT> boxes;
    EXPECT_TRUE(RenderLine(U"AB12CD34", 28, line, boxes));
    CRawImage page;
    page.Init(400, 200, 8, 300);
    for (int y = 0; y < 200; ++y)
        std::memset(page.Row(y), dark ? 30 : 255, 400);
    ink = tagRECT{400, 200, 0, 0};
    for (int y = 0; y < line.m_nHeight; ++y)
        for (int x = 0; x < line.m_nWidth; ++x) {
            const unsigned char v = line.Row(y)[x];
            page.Row(80 + y)[40 + x] = dark ? static_cast<unsigned char>(255 - v + 30 > 255 ? 255 : 255 - v + 30) : v;
        }
    for (const tagRECT& b : boxes) {
        ink.left = std::min(ink.left, b.left + 40);
        ink.top = std::min(ink.top, b.top + 80);
        ink.right = std::max(ink.right, b.right + 40);
        ink.bottom = std::max(ink.bottom, b.bottom + 80);
    }
    return page;
}

std::wstring Out(const char* name)
{
    const std::string p = testdata::ScratchDir() + "/" + name;
    std::filesystem::remove(p);
    return std::wstring(p.begin(), p.end());
}

} // namespace

TEST(LineToRect, BoxAroundTheLineIsWritten)
{
    tagRECT ink;
    CRawImage page = Page(false, ink);
    const int mid = (ink.top + ink.bottom) / 2;
    const int xa = ink.left + 2, xb = ink.right - 2;
    int x1 = xa, y1 = mid, x2 = xb, y2 = mid;
    CLineToRect finder;
    const std::wstring path = Out("linebox.png");
    ASSERT_EQ(0, finder.GetRectPos(page, x1, y1, x2, y2, 0, path.c_str()));
    EXPECT_TRUE(std::filesystem::exists(std::string(path.begin(), path.end())));
    // The box holds the ink rows (blank rows above and below end it) and at least the given span of columns.
    EXPECT_LE(y1, ink.top);
    EXPECT_GE(y2, ink.bottom - 1);
    EXPECT_LE(x1, xa);
    EXPECT_GE(x2, xb);
    CRawImage written;
    ASSERT_EQ(0, written.Load(path.c_str()));
    EXPECT_GT(written.m_nHeight, 10);
}

TEST(LineToRect, RefusesPointsOutsideAndFailedSaves)
{
    tagRECT ink;
    CRawImage page = Page(false, ink);
    CLineToRect finder;
    struct Case
    {
        int x1, y1, x2, y2;
    } outside[] = {{-1, 90, 200, 90}, {50, -5, 200, 90}, {50, 90, 400, 90}, {50, 90, 200, 200}};
    for (const Case& c : outside) {
        int x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
        const std::wstring path = Out("outside.png");
        EXPECT_EQ(1, finder.GetRectPos(page, x1, y1, x2, y2, 0, path.c_str()));
        EXPECT_FALSE(std::filesystem::exists(std::string(path.begin(), path.end())));
        EXPECT_EQ(1, finder.GetRectPosVehicleNum(page, x1, y1, x2, y2, 0, path.c_str()));
    }
    int x1 = ink.left + 20, y1 = (ink.top + ink.bottom) / 2, x2 = ink.right - 20, y2 = y1;
    EXPECT_EQ(1, finder.GetRectPos(page, x1, y1, x2, y2, 0, L"/nonexistent-dir/box.png"));
    // The measuring search wants an 8-bit image.
    CRawImage bits;
    bits.Init(50, 50, 1, 300);
    tagRECT rect{1, 1, 1, 1};
    int a = 1, b = 1, c = 10, d = 1;
    EXPECT_EQ(1, finder.GetRectPosFromLine(bits, a, b, c, d, 0, rect));
    EXPECT_EQ(0, rect.right);
    // Black counts include both ends.
    CRawImage tiny;
    tiny.Init(5, 5, 8, 300);
    for (int y = 0; y < 5; ++y)
        std::memset(tiny.Row(y), 255, 5);
    tiny.Row(2)[1] = tiny.Row(2)[3] = tiny.Row(4)[3] = 0;
    EXPECT_EQ(2, finder.CalculateBlackPoint(tiny, 1, 3, 2, true));
    EXPECT_EQ(1, finder.CalculateBlackPoint(tiny, 1, 2, 2, true));
    EXPECT_EQ(2, finder.CalculateBlackPoint(tiny, 2, 4, 3, false));
}

TEST(LineToRect, VehicleNumberLightOnDark)
{
    tagRECT ink;
    CRawImage page = Page(true, ink);
    const int mid = (ink.top + ink.bottom) / 2;
    int x1 = ink.left + 20, y1 = mid, x2 = ink.right - 20, y2 = mid;
    CLineToRect finder;
    const std::wstring path = Out("plate.jpg");
    ASSERT_EQ(0, finder.GetRectPosVehicleNum(page, x1, y1, x2, y2, 0, path.c_str()));
    EXPECT_TRUE(std::filesystem::exists(std::string(path.begin(), path.end())));
    // Window-relative: the window starts 100 left and 150 above the points (0 when that passes the edge).
    EXPECT_LE(y1, ink.top);
    EXPECT_GT(y2 - y1, 10);
}
