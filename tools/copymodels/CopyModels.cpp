// copymodels --out DIR --count N --seed S
// Writes the training pictures of the copy models as uncompressed BMP files: DIR/bw/0 genuine colour cards and DIR/bw/1
// their black-and-white copies, DIR/colour/0 genuine cards and DIR/colour/1 colour reprints, N of each.
#include "CopyRender.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

void Put16(std::vector<unsigned char>& out, unsigned v)
{
    // Low byte first, as BMP wants: 0x1234 is stored as 34 12.
    out.push_back(static_cast<unsigned char>(v & 255));
    out.push_back(static_cast<unsigned char>((v >> 8) & 255));
}

void Put32(std::vector<unsigned char>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// A 24-bit picture as a BMP file (bottom-up rows padded to four bytes): fast to write and read back exactly.
bool WriteBmp(const CRawImage& image, const std::string& path)
{
    const int w = image.m_nWidth, h = image.m_nHeight;
    // Rows are padded up to a multiple of four bytes: 85 pixels take 255 bytes and a stride of
    // 256.
    const uint32_t stride = static_cast<uint32_t>((3 * w + 3) / 4 * 4), bits = stride * static_cast<uint32_t>(h);
    std::vector<unsigned char> out;
    out.push_back('B');
    out.push_back('M');
    // The file header takes 14 bytes and the info header 40, so the pixels start at byte 54; the
    // total size includes both.
    Put32(out, 54 + bits);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(w));
    Put32(out, static_cast<uint32_t>(h));
    Put16(out, 1);
    Put16(out, 24);
    // The rest of the info header: no compression, the size of the pixel data, the resolution
    // across and down in pixels per metre, and two palette counts left at zero.
    for (uint32_t v : {0u, bits, 11811u, 11811u, 0u, 0u})
        Put32(out, v);
    // A positive height in the header means that the bottom row is stored first.
    for (int y = h - 1; y >= 0; --y) {
        const unsigned char* row = image.Row(y);
        out.insert(out.end(), row, row + 3 * w);
        out.resize(out.size() + (stride - 3 * static_cast<uint32_t>(w)), 0);
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // fclose comes first so that the file is closed even after a short write, and its result
    // counts because buffered data may fail only then.
    return std::fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char** argv)
{
    std::string out;
    int count = 0;
    unsigned seed = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--out") == 0)
            out = argv[i + 1];
        else if (std::strcmp(argv[i], "--count") == 0)
            count = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--seed") == 0)
            seed = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
    }
    if (out.empty() || count <= 0) {
        std::fprintf(stderr, "usage: copymodels --out DIR --count N --seed S\n");
        return 2;
    }
    // One generator feeds all the pictures, so an added or moved draw changes the ones that
    // follow.
    std::mt19937 rng(seed);
    for (const char* set : {"bw", "colour"})
        for (const char* label : {"0", "1"}) {
            std::error_code ec;
            fs::create_directories(fs::path(out) / set / label, ec);
        }
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%04d.bmp", i);
        // The black-and-white copy is made from the genuine card saved under the same name, so
        // that pair differs by the copying and not by the design. The colour pair works the same
        // way with a second card.
        CRawImage genuine = copyrender::GenuineCard(rng);
        CRawImage bw = copyrender::BlackWhiteCopy(genuine, rng);
        CRawImage other = copyrender::GenuineCard(rng);
        CRawImage reprint = copyrender::ColourReprint(other, rng);
        const struct
        {
            CRawImage* image;
            const char* set;
            const char* label;
        } files[] = {{&genuine, "bw", "0"}, {&bw, "bw", "1"}, {&other, "colour", "0"}, {&reprint, "colour", "1"}};
        for (const auto& f : files) {
            const std::string path = (fs::path(out) / f.set / f.label / name).string();
            if (!WriteBmp(*f.image, path)) {
                std::fprintf(stderr, "copymodels: cannot write %s\n", path.c_str());
                return 1;
            }
        }
    }
    return 0;
}
