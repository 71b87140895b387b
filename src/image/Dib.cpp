#include "image/Dib.h"

#include "image/BitRow.h"

#include "image/DibReaderWriter.h"

#include <algorithm>
#include <cstring>
#include <new>

CDib::CDib() : m_pReaderWriter(std::make_unique<CDibRWGeneral>())
{
    m_szPath[0] = 0;
}

CDib::CDib(const CDib& source) : CDib()
{
    *this = source;
}

// The reader/writer is stateless: the new image takes over the source's, and the source makes itself another when
// it next loads or saves.
CDib::CDib(CDib&& source) noexcept : m_pReaderWriter(std::move(source.m_pReaderWriter))
{
    std::memcpy(m_szPath, source.m_szPath, sizeof(m_szPath));
    if (!source.IsEmpty())
        TakeFrom(source);
}

CDib::~CDib() = default;

// What the copy assignment gives, without copying the pixels: the path and the fields Copy takes over, the block
// and row table moved; an empty source is assigned as a copy is.
CDib& CDib::operator=(CDib&& source) noexcept
{
    if (&source == this)
        return *this;
    if (source.IsEmpty()) {
        std::memcpy(m_szPath, source.m_szPath, sizeof(m_szPath));
        if (!m_lpBits.empty())
            Unload();
        return *this;
    }
    std::memcpy(m_szPath, source.m_szPath, sizeof(m_szPath));
    TakeFrom(source);
    return *this;
}

void CDib::TakeFrom(CDib& source) noexcept
{
    m_lpBits = std::move(source.m_lpBits);
    m_lpLine = std::move(source.m_lpLine);
    m_nWidth = source.m_nWidth;
    m_nHeight = source.m_nHeight;
    m_nStoreType = source.m_nStoreType;
    m_nLineLength = source.m_nLineLength;
    m_nBitCount = source.m_nBitCount;
    m_nResolutionX = source.m_nResolutionX;
    m_nResolutionY = source.m_nResolutionY;
    m_nLightType = source.m_nLightType;
    source.m_lpBits.clear();
    source.m_lpLine.clear();
    source.m_nWidth = 0;
    source.m_nHeight = 0;
    source.m_nBitCount = 0;
    source.m_nLineLength = 0;
}

CDibReaderWriter* CDib::ReaderWriter()
{
    if (!m_pReaderWriter) {
        try {
            m_pReaderWriter = std::make_unique<CDibRWGeneral>();
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    return m_pReaderWriter.get();
}

int64_t CDib::LineLengthFor(int width, int bitCount)
{
    if (width <= 0)
        return -1;
    int64_t w = width;
    int64_t line;
    switch (bitCount) {
    case 1:
        line = (w + 31) / 32 * 4;
        break;
    case 8:
        line = (w + 3) / 4 * 4;
        break;
    case 24:
        line = (3 * w + 3) / 4 * 4;
        break;
    default:
        return -1;
    }
    return line > INT32_MAX ? -1 : line;
}

bool CDib::AllocateBlock(int height, int64_t lineLength, int64_t extraBytes, bool zeroFill)
{
    m_lpLine.clear();
    if (height <= 0 || lineLength <= 0 || extraBytes < 0) {
        m_lpBits.clear();
        return false;
    }
    int64_t bytes = static_cast<int64_t>(height) * lineLength + extraBytes;
    if (bytes > kMaxBlockBytes) {
        m_lpBits.clear();
        return false;
    }
    try {
        // A block of the same size is kept when the caller overwrites every byte itself (a decoder loading frame
        // after frame of one size); filling it first would only double the memory traffic.
        if (zeroFill) {
            m_lpBits.clear();
            m_lpBits.assign(static_cast<size_t>(bytes), 0);
        } else if (m_lpBits.size() != static_cast<size_t>(bytes)) {
            // A block of another size is dropped first, so that growing it copies nothing.
            if (m_lpBits.capacity() < static_cast<size_t>(bytes))
                m_lpBits.clear();
            m_lpBits.resize(static_cast<size_t>(bytes));
        }
        m_lpLine.resize(static_cast<size_t>(height));
    } catch (const std::bad_alloc&) {
        m_lpLine.clear();
        m_lpBits.clear();
        m_lpBits.shrink_to_fit();
        return false;
    }
    for (int i = 0; i < height; ++i)
        m_lpLine[static_cast<size_t>(i)] = m_lpBits.data() + static_cast<size_t>(i) * static_cast<size_t>(lineLength);
    return true;
}

bool CDib::BeginRows(int height, int64_t lineLength, int64_t extraBytes, bool reserve)
{
    m_lpLine.clear();
    if (height <= 0 || lineLength <= 0 || extraBytes < 0 ||
        static_cast<int64_t>(height) * lineLength + extraBytes > kMaxBlockBytes) {
        m_lpBits.clear();
        return false;
    }
    const size_t bytes =
        static_cast<size_t>(height) * static_cast<size_t>(lineLength) + static_cast<size_t>(extraBytes);
    if (m_lpBits.size() == bytes)
        return true;
    m_lpBits.clear();
    if (!reserve)
        return true;
    try {
        m_lpBits.reserve(bytes);
    } catch (const std::bad_alloc&) {
        m_lpBits.shrink_to_fit();
        return false;
    }
    return true;
}

unsigned char* CDib::GrowRows(int rows, int64_t lineLength)
{
    const size_t bytes = static_cast<size_t>(rows) * static_cast<size_t>(lineLength);
    try {
        if (m_lpBits.size() < bytes)
            m_lpBits.resize(bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return m_lpBits.data();
}

bool CDib::EndRows(int height, int64_t lineLength, int64_t extraBytes)
{
    const size_t bytes =
        static_cast<size_t>(height) * static_cast<size_t>(lineLength) + static_cast<size_t>(extraBytes);
    try {
        m_lpBits.resize(bytes);
    } catch (const std::bad_alloc&) {
        m_lpBits.clear();
        return false;
    }
    return AllocateBlock(height, lineLength, extraBytes, false);
}

// Allocates a zero-filled image. The same geometry as now only clears the pixels and keeps the resolutions; a
// failed Init leaves the image empty with the requested width, height and bit count in its fields.
int CDib::Init(int width, int height, int bitCount, int resolution)
{
    if (!IsEmpty() && width == m_nWidth && height == m_nHeight && bitCount == m_nBitCount) {
        std::fill(m_lpBits.begin(), m_lpBits.end(), 0);
        return 1;
    }
    return Allocate(width, height, bitCount, resolution, true) ? 1 : 0;
}

bool CDib::Allocate(int width, int height, int bitCount, int resolution, bool zeroFill)
{
    Unload();
    m_nStoreType = kStoreNormal;
    m_nWidth = width;
    m_nHeight = height;
    m_nBitCount = bitCount;
    int64_t line = LineLengthFor(width, bitCount);
    if (line < 0 || height <= 0)
        return false;
    if (!AllocateBlock(height, line, 0, zeroFill))
        return false;
    m_nLineLength = static_cast<int32_t>(line);
    m_nResolutionX = resolution;
    m_nResolutionY = resolution;
    return true;
}

int CDib::InitForWriting(int width, int height, int bitCount, int resolution)
{
    const bool same = !IsEmpty() && m_nStoreType == kStoreNormal && width == m_nWidth && height == m_nHeight &&
                      bitCount == m_nBitCount;
    if (!same) {
        if (!Allocate(width, height, bitCount, resolution, false))
            return 0;
    } else if (bitCount != 1) {
        return 1;
    }
    // The row tails: from the byte that holds the last pixel's bits (1-bit, whose writers may set single bits) or
    // the first byte after the last pixel. A kept byte block keeps its tails.
    const size_t tail = bitCount == 1 ? static_cast<size_t>(width - 1) / 8
                                      : static_cast<size_t>(width) * static_cast<size_t>(bitCount / 8);
    for (int y = 0; y < height; ++y)
        std::memset(Row(y) + tail, 0, static_cast<size_t>(m_nLineLength) - tail);
    return 1;
}

int CDib::InitYUY2(int width, int height, int bitCount)
{
    Unload();
    m_nStoreType = kStoreYUY2;
    m_nBitCount = bitCount;
    m_nWidth = width;
    m_nHeight = height;
    if (width <= 0 || height <= 0 || bitCount <= 0)
        return 0;
    int64_t line = static_cast<int64_t>(width) * (bitCount / 8);
    if (line <= 0 || line > INT32_MAX || !AllocateBlock(height, line))
        return 0;
    m_nLineLength = static_cast<int32_t>(line);
    return 1;
}

void CDib::Unload()
{
    m_lpLine.clear();
    m_lpLine.shrink_to_fit();
    m_lpBits.clear();
    m_lpBits.shrink_to_fit();
    m_nWidth = 0;
    m_nHeight = 0;
    m_nBitCount = 0;
    m_nLineLength = 0;
}

int CDib::IsEmpty() const
{
    return (m_lpLine.empty() || m_lpBits.empty()) ? 1 : 0;
}

CDib& CDib::operator=(const CDib& source)
{
    std::memcpy(m_szPath, source.m_szPath, sizeof(m_szPath));
    if (source.IsEmpty()) {
        if (!m_lpBits.empty())
            Unload();
        return *this;
    }
    if (&source == this)
        return *this;
    Copy(const_cast<CDib*>(&source));
    return *this;
}

int CDib::Copy(CDib* source)
{
    if (source == nullptr || source->IsEmpty()) {
        Unload();
        return 0;
    }
    if (source == this)
        return 1;
    // Every byte of the block is copied over below, so it is not cleared first.
    int ok = source->m_nStoreType == kStoreYUY2
                 ? InitYUY2(source->m_nWidth, source->m_nHeight, source->m_nBitCount)
                 : InitForWriting(source->m_nWidth, source->m_nHeight, source->m_nBitCount, source->m_nResolutionX);
    // The source may carry a longer block than its rows need (the JPEG memory reader's extra byte); copy what
    // both have, then take over the source's geometry. This block is never the longer one.
    if (!ok || m_nLineLength != source->m_nLineLength) {
        if (!AllocateBlock(source->m_nHeight, source->m_nLineLength, 0, false))
            return 0;
    }
    size_t bytes = std::min(m_lpBits.size(), source->m_lpBits.size());
    std::memcpy(m_lpBits.data(), source->m_lpBits.data(), bytes);
    // A kept block longer than the source's, or a source shorter than its rows: the rest reads as Init leaves it.
    if (bytes < m_lpBits.size())
        std::memset(m_lpBits.data() + bytes, 0, m_lpBits.size() - bytes);
    m_nWidth = source->m_nWidth;
    m_nHeight = source->m_nHeight;
    m_nStoreType = source->m_nStoreType;
    m_nLineLength = source->m_nLineLength;
    m_nBitCount = source->m_nBitCount;
    m_nResolutionX = source->m_nResolutionX;
    m_nResolutionY = source->m_nResolutionY;
    m_nLightType = source->m_nLightType;
    return 1;
}

// Copies rect of the source into this image at (x, y); rows and columns that land outside this image, or that
// lie outside the source, are dropped. 1-bit pixels are OR-ed in (the caller passes a white destination).
void CDib::CopyRegionFrom(CDib& source, tagRECT rect, int x, int y)
{
    if (IsEmpty() || source.IsEmpty() || source.m_nBitCount != m_nBitCount)
        return;
    // Clip the source rectangle to the source, moving the destination with it.
    if (rect.left < 0) {
        x -= rect.left;
        rect.left = 0;
    }
    if (rect.top < 0) {
        y -= rect.top;
        rect.top = 0;
    }
    rect.right = std::min(rect.right, source.m_nWidth);
    rect.bottom = std::min(rect.bottom, source.m_nHeight);
    // Then clip the destination to this image.
    if (x < 0) {
        rect.left -= x;
        x = 0;
    }
    if (y < 0) {
        rect.top -= y;
        y = 0;
    }
    rect.right = std::min(rect.right, rect.left + (m_nWidth - x));
    rect.bottom = std::min(rect.bottom, rect.top + (m_nHeight - y));
    if (rect.left >= rect.right || rect.top >= rect.bottom)
        return;
    int cols = rect.right - rect.left;
    for (int sy = rect.top; sy < rect.bottom; ++sy) {
        const unsigned char* src = source.Row(sy);
        unsigned char* dst = Row(y + sy - rect.top);
        switch (m_nBitCount) {
        case 8:
            std::memcpy(dst + x, src + rect.left, static_cast<size_t>(cols));
            break;
        case 24:
            std::memcpy(dst + 3 * x, src + 3 * rect.left, static_cast<size_t>(cols) * 3);
            break;
        case 1:
            for (int i = 0; i < cols; ++i) {
                if (bitrow::IsBlack(src, rect.left + i))
                    bitrow::SetBlack(dst, x + i);
            }
            break;
        default:
            return;
        }
    }
}
