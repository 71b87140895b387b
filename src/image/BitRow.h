// Pixels of a 1-bit row: packed most significant bit first, a set bit is black. Every reader and writer of 1-bit
// rows goes through these, so the bit order is decided here alone.
#pragma once

#include <algorithm>
#include <array>
#include <cstring>

namespace bitrow {

using ByteTable = std::array<unsigned char, 256>;

namespace detail {

// Clear bits before the first set bit, counted from the most significant end (0 for byte 0).
constexpr int LeadingWhite(int v)
{
    int n = 0;
    while (v != 0 && !(v & (0x80 >> n)))
        ++n;
    return n;
}

// Clear bits after the last set bit (0 for byte 0).
constexpr int TrailingWhite(int v)
{
    int n = 0;
    while (v != 0 && !(v & (1 << n)))
        ++n;
    return n;
}

constexpr int SetBits(int v)
{
    int n = 0;
    for (int b = 0; b < 8; ++b)
        n += (v >> b) & 1;
    return n;
}

template <class Count> constexpr ByteTable MakeByteTable(Count count)
{
    ByteTable table{};
    for (int v = 0; v < 256; ++v)
        table[static_cast<size_t>(v)] = static_cast<unsigned char>(count(v));
    return table;
}

} // namespace detail

// Tables indexed by one byte of a row, constant from the start: white pixels before its first black one, white
// pixels after its last black one (both 0 for an all-white byte), and its black pixels.
inline constexpr ByteTable kLeftBlank = detail::MakeByteTable(detail::LeadingWhite);
inline constexpr ByteTable kRightBlank = detail::MakeByteTable(detail::TrailingWhite);
inline constexpr ByteTable kBlackCount = detail::MakeByteTable(detail::SetBits);

// Masks of the pixels from position i of a byte to its end, and of the pixels before position i.
inline constexpr unsigned char kMaskFrom[8] = {0xFF, 0x7F, 0x3F, 0x1F, 0x0F, 0x07, 0x03, 0x01};
inline constexpr unsigned char kMaskBefore[8] = {0x00, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE};

// Mask of pixel x inside its byte.
inline unsigned char Mask(int x)
{
    return static_cast<unsigned char>(0x80u >> (x & 7));
}

// True when pixel x of the row is black.
inline bool IsBlack(const unsigned char* row, int x)
{
    return (row[x >> 3] & Mask(x)) != 0;
}

// Sets pixel x to black.
inline void SetBlack(unsigned char* row, int x)
{
    row[x >> 3] |= Mask(x);
}

// Sets pixel x to white.
inline void SetWhite(unsigned char* row, int x)
{
    row[x >> 3] &= static_cast<unsigned char>(~Mask(x));
}

// Sets pixel x to black or white.
inline void Set(unsigned char* row, int x, bool black)
{
    if (black)
        SetBlack(row, x);
    else
        SetWhite(row, x);
}

// Fills the pixels [x0, x1) with black or white; an empty or reversed run writes nothing. Whole bytes inside the
// run are written at once.
inline void FillRun(unsigned char* row, int x0, int x1, bool black)
{
    if (x0 >= x1)
        return;
    const int firstByte = x0 >> 3;
    const int lastByte = (x1 - 1) >> 3;
    const unsigned char head = static_cast<unsigned char>(0xFFu >> (x0 & 7));
    const unsigned char tail = static_cast<unsigned char>(0xFFu << (7 - ((x1 - 1) & 7)));
    auto apply = [&](int index, unsigned char mask) {
        if (black)
            row[index] |= mask;
        else
            row[index] &= static_cast<unsigned char>(~mask);
    };
    if (firstByte == lastByte) {
        apply(firstByte, static_cast<unsigned char>(head & tail));
        return;
    }
    apply(firstByte, head);
    if (lastByte - firstByte > 1)
        std::memset(row + firstByte + 1, black ? 0xFF : 0x00, static_cast<size_t>(lastByte - firstByte - 1));
    apply(lastByte, tail);
}

// Counts the black pixels in [x0, x1); a run starting left of pixel 0 counts from pixel 0. The bytes of the run
// are counted whole, the first and the last through the masks of the run's ends, as FillRun writes them.
inline int CountBlack(const unsigned char* row, int x0, int x1)
{
    x0 = std::max(x0, 0);
    if (x0 >= x1)
        return 0;
    const int firstByte = x0 >> 3;
    const int lastByte = (x1 - 1) >> 3;
    const unsigned char head = static_cast<unsigned char>(0xFFu >> (x0 & 7));
    const unsigned char tail = static_cast<unsigned char>(0xFFu << (7 - ((x1 - 1) & 7)));
    if (firstByte == lastByte)
        return __builtin_popcount(row[firstByte] & head & tail);
    int count = __builtin_popcount(row[firstByte] & head) + __builtin_popcount(row[lastByte] & tail);
    for (int i = firstByte + 1; i < lastByte; ++i)
        count += __builtin_popcount(row[i]);
    return count;
}

} // namespace bitrow
