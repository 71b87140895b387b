// CDib: the raster image record that owns the pixels of every image the library holds.
//
// Pixel formats (storage kind 1 unless stated), rows top-down, row 0 the top row:
//   1-bit  packed bits, most significant bit first, a set bit is black; line length ((w + 31) / 32) * 4
//   8-bit  grey level 0 (black) .. 255 (white), no palette;               line length ((w + 3) / 4) * 4
//   24-bit blue, green, red;                                               line length ((3w + 3) / 4) * 4
//   YUY2   storage kind 2, bit count 16, Y0 U Y1 V per pixel pair;         line length 2w, rows unpadded
#pragma once

#include "base/Export.h"
#include "image/ImageTypes.h"

#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

class CDibReaderWriter;

// The allocator of pixel blocks: growing a block leaves the new bytes unset instead of clearing them, so that an
// operator that writes every pixel does not pay for a fill of the whole block first. A block that needs a defined
// background is cleared explicitly (AllocateBlock with zeroFill, Init).
template <class T> struct UnsetBlockAllocator : std::allocator<T>
{
    template <class U> struct rebind
    {
        using other = UnsetBlockAllocator<U>;
    };
    UnsetBlockAllocator() noexcept = default;
    template <class U> UnsetBlockAllocator(const UnsetBlockAllocator<U>&) noexcept {}
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... Args> void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
using PixelBlock = std::vector<unsigned char, UnsetBlockAllocator<unsigned char>>;

class IDCARD_API CDib
{
public:
    enum {
        kPathLength = 256, // wide characters of the path field, terminator included
        kStoreNormal = 1,
        kStoreYUY2 = 2,
        kDefaultResolution = 300,
    };

    CDib();
    CDib(const CDib& source);
    // A move takes over the source's pixel block and row table without copying; the source is left empty (no
    // pixels, zero geometry) with its own reader/writer.
    CDib(CDib&& source) noexcept;
    virtual ~CDib();

    CDib& operator=(const CDib& source);
    CDib& operator=(CDib&& source) noexcept;

    // Deep copy of pixels, geometry, resolutions and light type; the path stays. 0 (and unloaded) for an empty
    // source, else 1.
    int Copy(CDib* source);

    // Allocates a zero-filled image of the given format; 1 on success, 0 for an unsupported bit count, a size
    // that cannot be held, or an allocation failure.
    int Init(int width, int height, int bitCount, int resolution);
    // As Init, for a caller that then writes every pixel: a new block's pixels are left unset and an image already
    // of that geometry keeps its block as it is. The bytes after the last pixel of each row of a new block, and the
    // byte holding the last pixels of each 1-bit row, are cleared, so that the block is wholly defined (and equal
    // to what Init and the writes give) once the pixels are written.
    int InitForWriting(int width, int height, int bitCount, int resolution);
    // Allocates a zero-filled packed YUY2 image; 1 on success, 0 on failure.
    int InitYUY2(int width, int height, int bitCount);
    // Releases the pixels; storage kind, resolutions, light type, path and flag stay.
    void Unload();
    // 1 when the image holds no pixels.
    int IsEmpty() const;

    // Copies rect of the source (same bit count) into this image with its top-left corner at (x, y), clipped to
    // this image. 1-bit pixels are OR-ed into the destination.
    void CopyRegionFrom(CDib& source, tagRECT rect, int x, int y);

    // Image files and encoded memory blocks. The loaders return 0 when the image was loaded and 1 when not.
    int Load(const wchar_t* path);
    int Load(const char* path);
    int Load(const unsigned char* data, int length, int type);
    // Format 0 JPEG, 2 PNG. The wide form answers 1 whatever the writer reports; the reader/writer's own Save
    // tells whether the file was written.
    int Save(const wchar_t* path, int format);
    int Save(const char* path, int format);
    static int GetPageCount(const wchar_t* path);
    int LoadThumbnail(const wchar_t* path, int width, int height);
    static int ReadImageInfo(const wchar_t* path, int& a, int& b, int& c, int& d, int& e, int& f);

    // Row y of the picture; the caller keeps y inside 0 .. height - 1.
    unsigned char* Row(int y) const { return m_lpLine[static_cast<size_t>(y)]; }
    unsigned char** Rows() { return m_lpLine.empty() ? nullptr : m_lpLine.data(); }
    unsigned char* Bits() { return m_lpBits.empty() ? nullptr : m_lpBits.data(); }
    const unsigned char* Bits() const { return m_lpBits.empty() ? nullptr : m_lpBits.data(); }
    // Bytes of the pixel block.
    size_t BlockSize() const { return m_lpBits.size(); }
    // Bytes the block holds after its last row (a loader may leave some there).
    size_t BytesAfterRows() const
    {
        const size_t height = m_nHeight > 0 ? static_cast<size_t>(m_nHeight) : 0;
        const size_t rows = height * (m_nLineLength > 0 ? static_cast<size_t>(m_nLineLength) : 0);
        return m_lpBits.size() > rows ? m_lpBits.size() - rows : 0;
    }
    // The image's file reader/writer; null only when memory runs out.
    CDibReaderWriter* ReaderWriter();

    // Line length of a row of the given format, or -1 for an unsupported bit count or a row that overflows 32 bits.
    static int64_t LineLengthFor(int width, int bitCount);

    // Allocates the zero-filled pixel block of height rows of lineLength bytes (plus extraBytes after the last
    // row) and points the row table into it; false, and the image empty, when the size is refused or cannot be had.
    // Without zeroFill the block is not cleared (a block already of that size keeps its bytes, a new one is left
    // unset): the caller then writes every byte itself.
    bool AllocateBlock(int height, int64_t lineLength, int64_t extraBytes = 0, bool zeroFill = true);

    // A pixel block a decoder fills row by row, so that a picture whose data ends early costs only the rows it
    // delivered and no block is filled before the decoder writes it. BeginRows refuses a size as AllocateBlock
    // does, keeps a block already of that size (it is then written in place) and otherwise empties the block,
    // reserving the whole of it when reserve (the caller knows the data can hold it); GrowRows makes the first
    // rows usable and answers the block's start, which moves when the block grows past its reservation (null when
    // memory runs out); EndRows completes the block and points the row table into it. The image stays empty of
    // rows until EndRows.
    bool BeginRows(int height, int64_t lineLength, int64_t extraBytes, bool reserve);
    unsigned char* GrowRows(int rows, int64_t lineLength);
    bool EndRows(int height, int64_t lineLength, int64_t extraBytes);

    // The largest pixel block an image may hold; larger declared sizes are refused before allocation.
    static constexpr int64_t kMaxBlockBytes = INT32_MAX;

    wchar_t m_szPath[kPathLength];
    std::vector<unsigned char*> m_lpLine;
    PixelBlock m_lpBits;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    int32_t m_nBitCount = 0;
    int32_t m_nLineLength = 0;
    int32_t m_nStoreType = kStoreNormal;
    int32_t m_bResolutionFromFile = 0;
    int32_t m_nResolutionX = kDefaultResolution;
    int32_t m_nResolutionY = kDefaultResolution;
    int32_t m_nLightType = 1;

private:
    // Takes over source's pixels and fields; source keeps its reader/writer and is left empty.
    void TakeFrom(CDib& source) noexcept;
    // Empties the image and gives it a new block of the given format (cleared with zeroFill); false, with the
    // requested width, height and bit count in the fields, when the format or the size is refused.
    bool Allocate(int width, int height, int bitCount, int resolution, bool zeroFill);

    std::unique_ptr<CDibReaderWriter> m_pReaderWriter;
};
