// CDibRWGeneral, the reader/writer every CDib owns, and the CDib operations that load and save through it.
#include "image/DibReaderWriter.h"

#include "base/CommanfuncIDCard.h"
#include "image/BmpReader.h"
#include "image/Dib.h"
#include "image/JpegCodec.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

enum {
    kFormatJpeg = 0,
    kFormatBmp = 1,
    kFormatPng = 2,
};

// UTF-8 buffer for the file paths of the readers and writers, terminator included; a longer path is refused.
constexpr int kNarrowPathBytes = 260;

bool EndsWith(const wchar_t* path, size_t length, const wchar_t* ending)
{
    return std::wcscmp(path + length - 3, ending) == 0;
}

// The last three characters decide ("jpg", "bmp", "png", all lower or all upper case); any other ending, or a path
// shorter than three characters, leaves it to the format argument. -1 for an unknown format.
int FormatOf(const wchar_t* path, unsigned long format)
{
    size_t length = std::wcslen(path);
    if (length >= 3) {
        if (EndsWith(path, length, L"jpg") || EndsWith(path, length, L"JPG"))
            return kFormatJpeg;
        if (EndsWith(path, length, L"bmp") || EndsWith(path, length, L"BMP"))
            return kFormatBmp;
        if (EndsWith(path, length, L"png") || EndsWith(path, length, L"PNG"))
            return kFormatPng;
    }
    return format <= kFormatPng ? static_cast<int>(format) : -1;
}

// Reads the whole of an open file; false when it cannot be read or held.
bool ReadWholeFile(std::FILE* file, std::vector<unsigned char>& data)
{
    if (std::fseek(file, 0, SEEK_END) != 0)
        return false;
    long length = std::ftell(file);
    if (length < 0 || std::fseek(file, 0, SEEK_SET) != 0)
        return false;
    try {
        data.assign(static_cast<size_t>(length) + 1, 0);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    size_t got = std::fread(data.data(), 1, static_cast<size_t>(length), file);
    if (got != static_cast<size_t>(length))
        return false;
    data.resize(got);
    return true;
}

bool LoadBmpFile(CDib& dib, std::FILE* file)
{
    std::vector<unsigned char> data;
    return ReadWholeFile(file, data) && bmpreader::Read(dib, data.data(), data.size(), true);
}

// The writers take 8-bit grey and 24-bit images only; anything else is refused before the file is created, so that
// an existing file is not emptied by a save that cannot succeed.
bool Writable(const CDib& dib)
{
    return !dib.IsEmpty() && dib.m_nStoreType == CDib::kStoreNormal && (dib.m_nBitCount == 8 || dib.m_nBitCount == 24);
}

} // namespace

int CDibRWGeneral::LoadPage(CDib*, const wchar_t*, int)
{
    return 1;
}

namespace {

// The format the file's first bytes announce (JPEG FF D8 FF, the PNG signature, BMP "BM"), or -1 when they are
// none of these or the file does not open. The head is read through a stream of its own, so that the decoders get
// theirs fresh (the JPEG reader makes its stream unbuffered before any read).
int FormatOfBytes(const wchar_t* path)
{
    std::FILE* file = CCommanfuncIDCard::Lfopen(path, L"rb", kNarrowPathBytes);
    if (file == nullptr)
        return -1;
    unsigned char head[8] = {};
    const size_t got = std::fread(head, 1, sizeof(head), file);
    std::fclose(file);
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (got >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF)
        return kFormatJpeg;
    if (got == sizeof(head) && std::memcmp(head, kPng, sizeof(kPng)) == 0)
        return kFormatPng;
    if (got >= 2 && head[0] == 'B' && head[1] == 'M')
        return kFormatBmp;
    return -1;
}

} // namespace

// Loads a JPEG, BMP or PNG file: 1 on success, 0 on failure (the image is then left empty). The file's bytes name
// its format, whatever its name says (photos are often saved as PNG under a ".jpg" name); a file whose bytes are
// none of the three is read by its extension, else by the format argument.
int CDibRWGeneral::Load(CDib* dib, const wchar_t* path, unsigned long format)
{
    if (dib == nullptr || path == nullptr)
        return 0;
    int kind = FormatOfBytes(path);
    if (kind < 0)
        kind = FormatOf(path, format);
    if (kind < 0)
        return 0;
    std::FILE* file = CCommanfuncIDCard::Lfopen(path, L"rb", kNarrowPathBytes);
    if (file == nullptr)
        return 0;
    bool ok = false;
    switch (kind) {
    case kFormatJpeg:
        ok = jpegcodec::DecodeFile(*dib, file);
        std::fclose(file);
        break;
    case kFormatBmp:
        ok = LoadBmpFile(*dib, file);
        std::fclose(file);
        break;
    default:
        ok = read_png_file(dib, file) == 0;
        break; // closes the file
    }
    if (!ok)
        dib->Unload();
    return ok ? 1 : 0;
}

// Loads a JPEG (type 0) or BMP (type 1) held in memory: 1 on success, 0 on failure (the image then empty).
int CDibRWGeneral::Load(CDib* dib, const unsigned char* data, int length, int type)
{
    if (dib == nullptr || data == nullptr || length < 0)
        return 0;
    bool ok = false;
    if (type == kFormatJpeg)
        ok = jpegcodec::DecodeMemory(*dib, data, static_cast<size_t>(length));
    else if (type == kFormatBmp)
        ok = bmpreader::Read(*dib, data, static_cast<size_t>(length), false);
    else
        return 0;
    if (!ok)
        dib->Unload();
    return ok ? 1 : 0;
}

// Saves as JPEG (format 0, quality 80) or PNG (format 2): 1 when the file was written, else 0.
int CDibRWGeneral::Save(CDib* dib, const wchar_t* path, unsigned long format)
{
    if (dib == nullptr || path == nullptr || (format != kFormatJpeg && format != kFormatPng) || !Writable(*dib))
        return 0;
    std::FILE* file = CCommanfuncIDCard::Lfopen(path, L"wb", kNarrowPathBytes);
    if (file == nullptr)
        return 0;
    if (format == kFormatJpeg) {
        bool ok = jpegcodec::EncodeFile(*dib, file);
        std::fclose(file);
        return ok ? 1 : 0;
    }
    if (save_pnt_file(dib, file) == 0) // closes the file on success
        return 1;
    std::fclose(file);
    return 0;
}

int CDibRWGeneral::ReadImageInfo(const wchar_t*, int&, int&, int&, int&, int&, int&)
{
    return 1;
}

int CDibRWGeneral::LoadThumbnail(CDib*, const wchar_t*, int, int)
{
    return 1;
}

int CDibRWGeneral::GetPageCount(const wchar_t*)
{
    return 0;
}

namespace {

// Empties the image as Unload does, but lets the pixel block keep its memory: loading a picture of the same size
// again (frame after frame) then reuses it instead of going back to the system for fresh pages.
// The image reads as empty while it loads; the pixel block stays allocated so that a decoder loading an image of
// the same size can reuse it (a failed load releases it).
void EmptyForLoad(CDib& dib)
{
    dib.m_lpLine.clear();
    dib.m_nWidth = 0;
    dib.m_nHeight = 0;
    dib.m_nBitCount = 0;
    dib.m_nLineLength = 0;
}

// A loaded image whose horizontal resolution lies outside 75 .. 1200 dots per inch gets 300 x 300.
void NormaliseResolution(CDib& dib)
{
    if (dib.m_nResolutionX < 75 || dib.m_nResolutionX > 1200) {
        dib.m_nResolutionX = CDib::kDefaultResolution;
        dib.m_nResolutionY = CDib::kDefaultResolution;
    }
}

// UTF-8 path as a wide path; false when it cannot be converted.
bool WidePath(const char* path, std::vector<wchar_t>& wide)
{
    if (path == nullptr)
        return false;
    wide.assign(std::strlen(path) + 1, 0);
    return CCommanfuncIDCard::UTF8CharToWChar(wide.data(), path, static_cast<int>(wide.size())) == 0;
}

} // namespace

// Loads an image file, the format chosen by the path's extension (JPEG when it has none of the known ones). The
// path is kept (at most 255 characters) also when loading fails. 0 when loaded, 1 when not.
int CDib::Load(const wchar_t* path)
{
    EmptyForLoad(*this);
    CDibReaderWriter* reader = ReaderWriter();
    int ok = path && reader ? reader->Load(this, path, kFormatJpeg) : 0;
    size_t n = path ? std::min(std::wcslen(path), static_cast<size_t>(kPathLength - 1)) : 0;
    if (n > 0)
        std::wmemcpy(m_szPath, path, n);
    m_szPath[n] = 0;
    NormaliseResolution(*this);
    return ok == 1 ? 0 : 1;
}

int CDib::Load(const char* path)
{
    try {
        std::vector<wchar_t> wide;
        if (!WidePath(path, wide))
            return 1;
        return Load(wide.data());
    } catch (const std::bad_alloc&) {
        return 1;
    }
}

// Loads a JPEG (type 0) or BMP (type 1) held in memory: 0 when loaded, 1 when not.
int CDib::Load(const unsigned char* data, int length, int type)
{
    EmptyForLoad(*this);
    CDibReaderWriter* reader = ReaderWriter();
    int ok = reader ? reader->Load(this, data, length, type) : 0;
    NormaliseResolution(*this);
    return ok == 1 ? 0 : 1;
}

// Saves as JPEG (0) or PNG (2). Answers 1 whatever the writer reports; the reader/writer's Save tells.
int CDib::Save(const wchar_t* path, int format)
{
    if (CDibReaderWriter* writer = ReaderWriter())
        writer->Save(this, path, static_cast<unsigned long>(format));
    return 1;
}

int CDib::Save(const char* path, int format)
{
    try {
        std::vector<wchar_t> wide;
        if (!WidePath(path, wide))
            return 0;
        return Save(wide.data(), format);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int CDib::GetPageCount(const wchar_t*)
{
    return 0;
}

int CDib::LoadThumbnail(const wchar_t*, int, int)
{
    return 1;
}

int CDib::ReadImageInfo(const wchar_t*, int&, int&, int&, int&, int&, int&)
{
    return 1;
}
