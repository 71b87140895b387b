// Row and column projections of 1-bit images agree with a pixel-by-pixel count for spans that start and end
// inside a byte, on byte edges and at the end of a row whose width is not a multiple of 8, and for column
// projections whose rows reach beyond the rectangle.
#include "image/Projection.h"
#include "image/BitRow.h"
#include "image/RawImage.h"

#include <gtest/gtest.h>

#include <random>
#include <tuple>
#include <vector>

namespace {

using Entry = std::tuple<int, int, int>;

Entry Of(const KV_PROJINFO& e)
{
    return {e.nCount, e.nStart, e.nEnd};
}

// Black count, first black x and one past the last, or (0, left, left).
Entry ModelRow(const CRawImage& image, int y, int left, int right)
{
    int count = 0, first = left, last = left;
    for (int x = left; x < right; ++x)
        if (bitrow::IsBlack(image.Row(y), x)) {
            if (count++ == 0)
                first = x;
            last = x + 1;
        }
    return {count, first, last};
}

// Black count, first and last black y of rows firstRow..lastRow, or (0, top, top).
Entry ModelColumn(const CRawImage& image, int x, int firstRow, int lastRow, int top)
{
    int count = 0, first = top, last = top;
    for (int y = firstRow; y <= lastRow; ++y)
        if (bitrow::IsBlack(image.Row(y), x)) {
            if (count++ == 0)
                first = y;
            last = y;
        }
    return {count, first, last};
}

// 21 x 6: the third byte of a row holds 5 pixels, and the bits after pixel 20 are set so that a count past the
// row's end would show.
CRawImage Fixture()
{
    CRawImage image;
    EXPECT_EQ(image.Init(21, 6, 1, 300), 1);
    const std::vector<std::pair<int, int>> black = {{0, 0},  {3, 0}, {5, 0},  {7, 1},  {8, 1},  {15, 1}, {16, 1},
                                                    {20, 1}, {9, 2}, {10, 3}, {11, 3}, {12, 3}, {0, 5},  {20, 5}};
    for (const auto& [x, y] : black)
        bitrow::SetBlack(image.Row(y), x);
    for (int y = 0; y < image.m_nHeight; ++y)
        bitrow::FillRun(image.Row(y), 21, 24, true);
    return image;
}

} // namespace

TEST(Projection, RowsCountOnlyThePixelsOfTheSpan)
{
    const CRawImage image = Fixture();
    struct Case
    {
        const char* what;
        tagRECT rect;
    } const cases[] = {
        {"inside one byte", {2, 0, 7, 1}},     {"across bytes", {6, 1, 17, 2}},
        {"ends on a byte edge", {0, 0, 8, 6}}, {"starts on a byte edge", {8, 0, 16, 6}},
        {"to the row's end", {13, 0, 21, 6}},  {"one pixel", {20, 1, 21, 2}},
        {"empty span", {5, 0, 5, 3}},          {"whole image", {0, 0, 21, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<KV_PROJINFO> out(static_cast<size_t>(c.rect.bottom - c.rect.top), KV_PROJINFO{7, 7, 7});
        projection::Rows(image.m_lpLine.data(), c.rect, out.data());
        for (int y = c.rect.top; y < c.rect.bottom; ++y)
            EXPECT_EQ(Of(out[static_cast<size_t>(y - c.rect.top)]), ModelRow(image, y, c.rect.left, c.rect.right))
                << "row " << y;
    }
}

TEST(Projection, ColumnsCountTheRowsAskedForAndDefaultToTheTop)
{
    const CRawImage image = Fixture();
    struct Case
    {
        const char* what;
        tagRECT rect;
        int firstRow, lastRow;
    } const cases[] = {
        {"rows of the rectangle", {0, 1, 21, 4}, 1, 3},
        {"one row beyond each side", {0, 1, 21, 4}, 0, 4},
        {"clipped at the image's edges", {0, 0, 21, 6}, 0, 5},
        {"no rows", {0, 2, 21, 2}, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<KV_PROJINFO> out(static_cast<size_t>(c.rect.right - c.rect.left), KV_PROJINFO{7, 7, 7});
        projection::Columns(image.m_lpLine.data(), c.rect, c.firstRow, c.lastRow, out.data());
        for (int x = c.rect.left; x < c.rect.right; ++x)
            EXPECT_EQ(Of(out[static_cast<size_t>(x - c.rect.left)]),
                      ModelColumn(image, x, c.firstRow, c.lastRow, c.rect.top))
                << "column " << x;
    }
}

TEST(Projection, AgreeWithThePixelCountOnRandomRectangles)
{
    std::mt19937 rng(11);
    CRawImage image;
    ASSERT_EQ(image.Init(45, 17, 1, 300), 1);
    for (int y = 0; y < image.m_nHeight; ++y)
        for (int i = 0; i < image.m_nLineLength; ++i)
            image.Row(y)[i] = static_cast<unsigned char>(rng() & rng() & 0xFF);
    for (int round = 0; round < 200; ++round) {
        const int left = static_cast<int>(rng() % 46), right = left + static_cast<int>(rng() % (46 - left));
        const int top = static_cast<int>(rng() % 18), bottom = top + static_cast<int>(rng() % (18 - top));
        const tagRECT rect{left, top, right, bottom};
        SCOPED_TRACE(testing::Message() << left << "," << top << "," << right << "," << bottom);
        std::vector<KV_PROJINFO> rows(static_cast<size_t>(bottom - top));
        projection::Rows(image.m_lpLine.data(), rect, rows.data());
        for (int y = top; y < bottom; ++y)
            ASSERT_EQ(Of(rows[static_cast<size_t>(y - top)]), ModelRow(image, y, left, right)) << "row " << y;
        std::vector<KV_PROJINFO> columns(static_cast<size_t>(right - left));
        projection::Columns(image.m_lpLine.data(), rect, top, bottom - 1, columns.data());
        for (int x = left; x < right; ++x)
            ASSERT_EQ(Of(columns[static_cast<size_t>(x - left)]), ModelColumn(image, x, top, bottom - 1, top))
                << "column " << x;
    }
}
