// The bits of a 1-bit row: pixel 0 is the most significant bit of byte 0 and a set bit is black; runs and counts
// agree with a pixel-by-pixel model for every run of a row several bytes long, and never touch a byte outside it.
#include "image/BitRow.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

constexpr int kRowBytes = 6;
constexpr int kRowPixels = 8 * kRowBytes;

// A row with a guard byte on each side, so that a write outside the row shows.
struct GuardedRow
{
    unsigned char bytes[kRowBytes + 2];
    unsigned char* row() { return bytes + 1; }
};

GuardedRow RandomRow(std::mt19937& rng)
{
    GuardedRow r;
    for (unsigned char& b : r.bytes)
        b = static_cast<unsigned char>(rng() & 0xFF);
    return r;
}

bool ModelBlack(const unsigned char* row, int x)
{
    return (row[x / 8] >> (7 - x % 8)) & 1;
}

} // namespace

TEST(BitRow, PixelZeroIsTheHighBitAndSetBitsAreBlack)
{
    struct Case
    {
        int x;
        int byte;
        unsigned char mask;
    } const cases[] = {{0, 0, 0x80}, {1, 0, 0x40}, {7, 0, 0x01}, {8, 1, 0x80}, {13, 1, 0x04}, {47, 5, 0x01}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(bitrow::Mask(c.x), c.mask);

        GuardedRow white{};
        bitrow::SetBlack(white.row(), c.x);
        for (int i = 0; i < kRowBytes + 2; ++i)
            EXPECT_EQ(white.bytes[i], i == c.byte + 1 ? c.mask : 0) << i;
        EXPECT_TRUE(bitrow::IsBlack(white.row(), c.x));
        EXPECT_EQ(bitrow::CountBlack(white.row(), 0, kRowPixels), 1);

        GuardedRow black;
        std::fill(std::begin(black.bytes), std::end(black.bytes), 0xFF);
        bitrow::SetWhite(black.row(), c.x);
        for (int i = 0; i < kRowBytes + 2; ++i)
            EXPECT_EQ(black.bytes[i], i == c.byte + 1 ? static_cast<unsigned char>(~c.mask) : 0xFF) << i;
        EXPECT_FALSE(bitrow::IsBlack(black.row(), c.x));

        bitrow::Set(black.row(), c.x, true);
        EXPECT_EQ(black.row()[c.byte], 0xFF);
        bitrow::Set(white.row(), c.x, false);
        EXPECT_EQ(white.row()[c.byte], 0x00);
    }
}

// Every run [x0, x1) of the row, both colours, over random contents: the run takes the colour, every other pixel
// and both guard bytes keep theirs; an empty or reversed run writes nothing.
TEST(BitRow, FillRunWritesExactlyItsPixels)
{
    std::mt19937 rng(11);
    for (int x0 = 0; x0 <= kRowPixels; ++x0) {
        for (int x1 = x0 - 2; x1 <= kRowPixels; ++x1) {
            for (bool black : {false, true}) {
                const GuardedRow before = RandomRow(rng);
                GuardedRow after = before;
                bitrow::FillRun(after.row(), x0, x1, black);
                ASSERT_EQ(after.bytes[0], before.bytes[0]) << x0 << ".." << x1;
                ASSERT_EQ(after.bytes[kRowBytes + 1], before.bytes[kRowBytes + 1]) << x0 << ".." << x1;
                for (int x = 0; x < kRowPixels; ++x) {
                    const bool inside = x >= x0 && x < x1;
                    const bool expect = inside ? black : ModelBlack(before.bytes + 1, x);
                    ASSERT_EQ(bitrow::IsBlack(after.row(), x), expect) << x0 << ".." << x1 << " at " << x;
                }
            }
        }
    }
}

// Counts of every range agree with the pixel model; a range starting left of the row counts from pixel 0.
TEST(BitRow, CountBlackAgreesWithThePixelModel)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 4; ++round) {
        GuardedRow r = RandomRow(rng);
        for (int x0 = -9; x0 <= kRowPixels; ++x0) {
            for (int x1 = x0 - 1; x1 <= kRowPixels; ++x1) {
                int expect = 0;
                for (int x = std::max(x0, 0); x < x1; ++x)
                    expect += ModelBlack(r.row(), x) ? 1 : 0;
                ASSERT_EQ(bitrow::CountBlack(r.row(), x0, x1), expect) << x0 << ".." << x1;
            }
        }
    }
}
