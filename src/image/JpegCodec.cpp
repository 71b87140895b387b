#include "image/JpegCodec.h"

#include "image/Dib.h"
#include "image/DibReaderWriter.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <exception>
#include <vector>

// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

namespace jpegcodec {
namespace {

// Error manager: fatal errors jump back to the caller's setjmp; messages are never printed. Warnings that mean
// picture data is missing or garbled are fatal too while rows are still being decoded: an entropy segment that
// ends before its data (the sign of data cut short), a bad entropy code, a lost restart. The data ending
// before the image's first row is fatal as well (a cut header, or a multi-scan picture, which is read whole
// before its first row); later it may only be the decoder reading ahead past the last entropy bytes, and the
// segment warning tells whether anything was missing. An arithmetic-coded scan reads its data only as it needs
// it and warns of nothing when it runs short, so for it the data ending before the last row is fatal too. Once the
// last row is out nothing matters any more.
struct ErrorManager
{
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    bool outputStarted;
    bool rowsComplete;
    bool arithmetic;
};

bool IsDataLossWarning(int code)
{
    switch (code) {
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
#if JPEG_LIB_VERSION >= 70 || defined(C_ARITH_CODING_SUPPORTED) || defined(D_ARITH_CODING_SUPPORTED)
    case JWRN_ARITH_BAD_CODE:
#endif
    case JWRN_MUST_RESYNC:
        return true;
    default:
        return false;
    }
}

[[noreturn]] void OnErrorExit(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

void OnEmitMessage(j_common_ptr cinfo, int level)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (level >= 0)
        return; // trace messages
    err->pub.num_warnings++;
    if (err->rowsComplete)
        return;
    if (IsDataLossWarning(err->pub.msg_code) ||
        (err->pub.msg_code == JWRN_JPEG_EOF && (!err->outputStarted || err->arithmetic)))
        std::longjmp(err->jump, 1);
}

void OnOutputMessage(j_common_ptr) {}

void InstallErrorManager(ErrorManager& err)
{
    jpeg_std_error(&err.pub);
    err.pub.error_exit = OnErrorExit;
    err.pub.emit_message = OnEmitMessage;
    err.pub.output_message = OnOutputMessage;
    err.outputStarted = false;
    err.rowsComplete = false;
    err.arithmetic = false;
}

// Memory the decoder may take for its own buffers (a multi-scan picture keeps every coefficient of the image: two
// bytes a sample, 300 MB for 50 megapixels of full-resolution colour). Past it the decoder fails instead of
// reaching for a backing store.
constexpr long kDecoderMemory = 512L << 20;

// Whether the data can hold a picture of the declared size. Every coding, sequential or progressive, Huffman or
// arithmetic, keeps to the readers' decoded-size rule on its samples (a byte each); a Huffman-coded picture also
// costs at least one bit of entropy-coded data for every 8 x 8 block of every component. Arithmetic coding has
// no such floor: a flat picture of any size fits a few hundred bytes, so the rule alone bounds it.
bool DataCanHoldPicture(const jpeg_decompress_struct& cinfo, size_t length)
{
    const uint64_t samples = static_cast<uint64_t>(cinfo.image_width) * cinfo.image_height *
                             static_cast<uint64_t>(std::max(cinfo.num_components, 1));
    if (!DecodedSizeFits(samples, length))
        return false;
    if (cinfo.arith_code)
        return true;
    uint64_t blocks = 0;
    for (int c = 0; c < cinfo.num_components; ++c)
        blocks += static_cast<uint64_t>(cinfo.comp_info[c].width_in_blocks) * cinfo.comp_info[c].height_in_blocks;
    return blocks <= static_cast<uint64_t>(length) * 8;
}

// Data source over a memory block. The block is handed to the decoder as it is, in one piece (the decoder's fast
// entropy path needs long runs of input; copying it through a small buffer would halve its speed). When the data
// runs out after the start it delivers an end-of-image marker with the "premature end" warning; an empty block is
// the fatal "empty input" error.
struct MemorySource
{
    jpeg_source_mgr pub;
    const JOCTET* data;
    size_t position;
    size_t length;
    JOCTET endMarker[2];
    boolean startOfData;
};

void InitMemorySource(j_decompress_ptr cinfo)
{
    reinterpret_cast<MemorySource*>(cinfo->src)->startOfData = TRUE;
}

boolean FillMemorySource(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<MemorySource*>(cinfo->src);
    size_t n = src->length - src->position;
    if (n == 0) {
        if (src->startOfData)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->endMarker[0] = 0xFF;
        src->endMarker[1] = JPEG_EOI;
        src->pub.next_input_byte = src->endMarker;
        src->pub.bytes_in_buffer = 2;
    } else {
        src->pub.next_input_byte = src->data + src->position;
        src->pub.bytes_in_buffer = n;
        src->position = src->length;
    }
    src->startOfData = FALSE;
    return TRUE;
}

void SkipMemorySource(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    auto* src = reinterpret_cast<MemorySource*>(cinfo->src);
    size_t n = static_cast<size_t>(count);
    while (n > src->pub.bytes_in_buffer) {
        n -= src->pub.bytes_in_buffer;
        FillMemorySource(cinfo);
    }
    src->pub.next_input_byte += n;
    src->pub.bytes_in_buffer -= n;
}

void TermMemorySource(j_decompress_ptr) {}

void InstallMemorySource(j_decompress_ptr cinfo, const unsigned char* data, size_t length)
{
    auto* src = static_cast<MemorySource*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(MemorySource)));
    src->pub.init_source = InitMemorySource;
    src->pub.fill_input_buffer = FillMemorySource;
    src->pub.skip_input_data = SkipMemorySource;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = TermMemorySource;
    src->pub.next_input_byte = nullptr;
    src->pub.bytes_in_buffer = 0;
    src->data = data;
    src->position = 0;
    src->length = length;
    src->startOfData = TRUE;
    cinfo->src = &src->pub;
}

unsigned char ClampByte(double value)
{
    int v = static_cast<int>(value);
    return static_cast<unsigned char>(std::clamp(v, 0, 255));
}

// Y, Cb, Cr (the first three bytes of each four-byte pixel) to blue, green, red by BT.601.
void YccRowToBgr(const JSAMPLE* in, unsigned char* out, int width)
{
    for (int x = 0; x < width; ++x, in += 4, out += 3) {
        double y = 1.164 * (in[0] - 16), cb = in[1] - 128.0, cr = in[2] - 128.0;
        out[0] = ClampByte(y + 2.017 * cb);
        out[1] = ClampByte(y - 0.813 * cr - 0.392 * cb);
        out[2] = ClampByte(y + 1.596 * cr);
    }
}

// C, M, Y, K (four bytes a pixel, as the decoder gives them for CMYK and YCCK pictures) to blue, green, red. Adobe's
// pictures, the ones that carry its marker, store the inks inverted (255 is no ink): red = C x K / 255; others
// store them as they are: red = (255 - C) x (255 - K) / 255. Rounded to the nearest.
void CmykRowToBgr(const JSAMPLE* in, unsigned char* out, int width, bool inverted)
{
    for (int x = 0; x < width; ++x, in += 4, out += 3) {
        const int k = inverted ? in[3] : 255 - in[3];
        for (int c = 0; c < 3; ++c) {
            const int ink = inverted ? in[c] : 255 - in[c];
            out[2 - c] = static_cast<unsigned char>((ink * k + 127) / 255);
        }
    }
}

// The bytes to decode, and whether the file reader's rules apply (no byte after the last row; four-component
// pictures turned to colour through their inks) or the memory reader's (one byte after the last row; four-component
// pictures taken as Y, Cb, Cr and a fourth byte).
struct Input
{
    const unsigned char* data;
    size_t length;
    bool fileRules;
};

// Decodes from a file or a memory block. Holds no object with a destructor, so that the error manager's jump
// leaves nothing behind but the decoder, which the jump target destroys.
bool Decode(CDib& dib, const Input& input)
{
    jpeg_decompress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    ErrorManager err;
    InstallErrorManager(err);
    cinfo.err = &err.pub;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = kDecoderMemory;
    const bool memory = !input.fileRules;
    InstallMemorySource(&cinfo, input.data, input.length);
    jpeg_read_header(&cinfo, TRUE);
    err.arithmetic = cinfo.arith_code != FALSE;
    if (!DataCanHoldPicture(cinfo, input.length))
        longjmp(err.jump, 1);

    // The output format is chosen, and the image allocated, before the decoder sets up its own buffers: declared
    // sizes that cannot be held are refused here.
    const int components = cinfo.num_components;
    const bool ycck = memory && components == 4;
    const bool cmyk =
        !memory && components == 4 && (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK);
    if (components == 3)
        cinfo.out_color_space = JCS_EXT_BGR;
    else if (ycck)
        cinfo.out_color_space = cinfo.jpeg_color_space; // raw samples, converted below
    else if (cmyk)
        cinfo.out_color_space = JCS_CMYK; // the decoder turns YCCK back into inks; converted below
    else if (components != 1)
        longjmp(err.jump, 1);
    const int width = static_cast<int>(cinfo.image_width);
    const int height = static_cast<int>(cinfo.image_height);
    const int bitCount = components == 1 ? 8 : 24;
    const int64_t line = CDib::LineLengthFor(width, bitCount);
    if (width <= 0 || height <= 0 || line < 0)
        longjmp(err.jump, 1);
    // The block grows as decoded rows arrive (reserved whole when the data can hold the picture), so that data
    // ending early costs only the rows it gave; a block of the same size is written in place.
    const int64_t extra = memory ? 1 : 0;
    if (!dib.BeginRows(height, line, extra, !err.arithmetic))
        longjmp(err.jump, 1);
    const size_t pixelBytes = static_cast<size_t>(width) * static_cast<size_t>(bitCount / 8);
    dib.m_nStoreType = CDib::kStoreNormal;
    dib.m_nWidth = width;
    dib.m_nHeight = height;
    dib.m_nBitCount = bitCount;
    dib.m_nLineLength = static_cast<int32_t>(line);
    dib.m_nResolutionX = cinfo.X_density;
    dib.m_nResolutionY = cinfo.Y_density;
    dib.m_bResolutionFromFile = (cinfo.X_density != 0 || cinfo.Y_density != 0) ? 1 : 0;

    jpeg_start_decompress(&cinfo);
    err.outputStarted = true;
    if (static_cast<int>(cinfo.output_width) != width || static_cast<int>(cinfo.output_height) != height ||
        cinfo.output_components != (ycck || cmyk ? 4 : components))
        longjmp(err.jump, 1);

    // Rows go straight into the block, several per call; the bytes past the pixels of each row are cleared once
    // the row is out. The decoder may deliver fewer rows than asked for (two a call for smoothly upsampled 2 x 2
    // chroma), so nothing is done for a row before it comes.
    const size_t padBytes = static_cast<size_t>(line) - pixelBytes;
    const bool fourBytes = ycck || cmyk;
    JSAMPARRAY scratch = nullptr;
    if (fourBytes)
        scratch = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                             static_cast<JDIMENSION>(width) * 4, 1);
    constexpr int kBatch = 16;
    JSAMPROW rows[kBatch];
    while (cinfo.output_scanline < cinfo.output_height) {
        const int first = static_cast<int>(cinfo.output_scanline);
        const int count = fourBytes ? 1 : std::min(kBatch, height - first);
        unsigned char* block = dib.GrowRows(first + count, line);
        if (block == nullptr)
            longjmp(err.jump, 1);
        for (int i = 0; i < count; ++i)
            rows[i] = block + static_cast<size_t>(first + i) * static_cast<size_t>(line);
        int delivered = 1;
        if (fourBytes) {
            if (jpeg_read_scanlines(&cinfo, scratch, 1) != 1)
                longjmp(err.jump, 1);
            if (ycck)
                YccRowToBgr(scratch[0], rows[0], width);
            else
                CmykRowToBgr(scratch[0], rows[0], width, cinfo.saw_Adobe_marker != FALSE);
        } else {
            delivered = static_cast<int>(jpeg_read_scanlines(&cinfo, rows, static_cast<JDIMENSION>(count)));
            if (delivered == 0)
                longjmp(err.jump, 1);
        }
        if (padBytes != 0)
            for (int i = 0; i < delivered; ++i)
                std::memset(rows[i] + pixelBytes, 0, padBytes);
    }
    if (!dib.EndRows(height, line, extra))
        longjmp(err.jump, 1);
    if (memory)
        dib.m_lpBits.back() = 0;
    err.rowsComplete = true;
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

} // namespace

// The file is read whole and decoded from memory: the decoder's fast path then runs over the whole of it. The
// stream is made unbuffered first, so that finding its size reads nothing and the bytes come in one read straight
// into a buffer that is not cleared before.
bool DecodeFile(CDib& dib, std::FILE* file)
{
    if (file == nullptr || std::setvbuf(file, nullptr, _IONBF, 0) != 0 || std::fseek(file, 0, SEEK_END) != 0)
        return false;
    long length = std::ftell(file);
    if (length < 0 || std::fseek(file, 0, SEEK_SET) != 0)
        return false;
    PixelBlock bytes;
    try {
        bytes.resize(static_cast<size_t>(length));
    } catch (const std::exception&) {
        return false;
    }
    if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
        return false;
    return Decode(dib, Input{bytes.data(), bytes.size(), true});
}

bool DecodeMemory(CDib& dib, const unsigned char* data, size_t length)
{
    if (data == nullptr && length != 0)
        return false;
    return Decode(dib, Input{data, length, false});
}

// Baseline JPEG, quality 80, all tables written; 8-bit images as one grey component, 24-bit ones as three
// components fed in blue, green, red order. No resolution is written.
bool EncodeFile(const CDib& dib, std::FILE* file)
{
    if (file == nullptr || dib.IsEmpty() || (dib.m_nBitCount != 8 && dib.m_nBitCount != 24))
        return false;
    jpeg_compress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    ErrorManager err;
    InstallErrorManager(err);
    cinfo.err = &err.pub;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = static_cast<JDIMENSION>(dib.m_nWidth);
    cinfo.image_height = static_cast<JDIMENSION>(dib.m_nHeight);
    if (dib.m_nBitCount == 8) {
        cinfo.input_components = 1;
        cinfo.in_color_space = JCS_GRAYSCALE;
    } else {
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_EXT_BGR;
    }
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 80, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    constexpr int kBatch = 16;
    JSAMPROW rows[kBatch];
    while (cinfo.next_scanline < cinfo.image_height) {
        int first = static_cast<int>(cinfo.next_scanline);
        int count = std::min(kBatch, dib.m_nHeight - first);
        for (int i = 0; i < count; ++i)
            rows[i] = dib.Row(first + i);
        jpeg_write_scanlines(&cinfo, rows, static_cast<JDIMENSION>(count));
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

} // namespace jpegcodec
