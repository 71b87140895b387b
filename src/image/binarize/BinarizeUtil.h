// Helpers shared by the binarisers: bit writing in the 1-bit row format, grey histograms, the private padded copy
// of a grey image and the bright-background clamp.
#pragma once

#include "image/BitRow.h"

#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace binarize {

// Pixel writes of the 1-bit row format, as every 1-bit writer makes them.
using bitrow::SetBlack;
using bitrow::SetWhite;

// Writes one 1-bit row from a grey row: black where grey < threshold, white elsewhere. Bits after the last pixel
// of the last byte are left as they were.
void PackBelow(const unsigned char* grey, int width, int threshold, unsigned char* out);

// Writes one 1-bit row of width pixels from per-pixel levels: pixel x is black where levels[x] < limits[x / 8], so
// the eight pixels of each output byte share one limit. Every bit of the (width + 7) / 8 bytes is written, those
// after the last pixel white.
void PackBelowByteLimits(const int16_t* levels, const int16_t* limits, int width, unsigned char* out);

// Writes the 1-bit row of a grey row read through the clamp (levels above clamp read as fill), as PackBelow does.
void PackClampedBelow(const unsigned char* grey, int width, int clamp, unsigned char fill, int threshold,
                      unsigned char* out);

// Sets (never clears) the bits of the pixels whose grey level is below threshold.
void OrBelow(const unsigned char* grey, int width, int threshold, unsigned char* out);

// Clears the first (width + 7) / 8 bytes of every row.
void ClearRows(unsigned char** rows, int width, int height);

// Adds the grey levels of a width x height image into hist (256 counts).
void AddHistogram(unsigned char* const* rows, int width, int height, uint64_t hist[256]);

// An allocator whose vectors leave new elements uninitialised, for blocks that are overwritten at once.
template <class T> struct UninitAllocator : std::allocator<T>
{
    template <class U> struct rebind
    {
        using other = UninitAllocator<U>;
    };
    UninitAllocator() = default;
    template <class U> UninitAllocator(const UninitAllocator<U>&) noexcept {}
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... Args> void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// A private copy of a grey image: one block holding every row padded to a multiple of 4 bytes and its own
// row-pointer table.
class CGreyCopy
{
public:
    // Replaces any earlier copy by a copy of width bytes of each source row; the padding is zero.
    void Assign(int width, int height, unsigned char* const* rows);
    void Free();
    bool Empty() const { return m_rows.empty(); }
    unsigned char** Rows() { return m_rows.empty() ? nullptr : m_rows.data(); }

private:
    std::vector<unsigned char, UninitAllocator<unsigned char>> m_block;
    std::vector<unsigned char*> m_rows;
};

// Clamp of the bright background on a grey copy: from the histogram a dark reference e and a bright reference m
// give a threshold T (at least 128); every pixel above T is set to m. Returns T. When clampedHist is not null it
// receives the histogram of the clamped image. When fillLevel is not null the pixels are not written: fillLevel
// receives m (as a grey level) and the caller applies the clamp itself.
int ClampBrightBackground(unsigned char** rows, int width, int height, uint64_t* clampedHist = nullptr,
                          int* fillLevel = nullptr);

} // namespace binarize
