// Writes the two tables of CGb2unicode as definitions for its source file to include:
//   Unicode_GB2312: every two-byte EUC-CN code with its Unicode character, sorted by Unicode;
//   gbk_to_unicode: every two-byte GBK code with its Unicode character, sorted by GBK code.
// Both come from the C library's iconv converters ("EUC-CN" and "GBK"); a byte pair that iconv rejects or maps
// outside the Basic Multilingual Plane is not a table entry. Exit status 1 on any failure.
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

// Converts one two-byte code with an open converter to UCS-4; 0 when it is not one character of the BMP.
uint32_t ConvertPair(iconv_t cd, unsigned hi, unsigned lo)
{
    char in[2] = {static_cast<char>(hi), static_cast<char>(lo)};
    unsigned char out[8] = {};
    char* pin = in;
    char* pout = reinterpret_cast<char*>(out);
    size_t inLeft = 2, outLeft = sizeof(out);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &pin, &inLeft, &pout, &outLeft) == static_cast<size_t>(-1) || inLeft != 0 ||
        sizeof(out) - outLeft != 4)
        return 0;
    uint32_t u = (uint32_t(out[0]) << 24) | (uint32_t(out[1]) << 16) | (uint32_t(out[2]) << 8) | out[3];
    return u > 0xFFFF ? 0 : u;
}

bool Collect(const char* charset, unsigned hiFirst, unsigned loFirst, std::vector<std::pair<uint32_t, uint32_t>>& out)
{
    iconv_t cd = iconv_open("UCS-4BE", charset);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    for (unsigned hi = hiFirst; hi <= 0xFE; ++hi)
        for (unsigned lo = loFirst; lo <= 0xFE; ++lo) {
            if (lo == 0x7F)
                continue;
            uint32_t u = ConvertPair(cd, hi, lo);
            if (u != 0)
                out.emplace_back((hi << 8) | lo, u);
        }
    iconv_close(cd);
    return true;
}

void WriteTable(FILE* f, const char* name, const std::vector<std::pair<uint32_t, uint32_t>>& rows)
{
    std::fprintf(f, "const unsigned short %s[%zu][2] = {\n", name, rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        std::fprintf(f, "{0x%04X,0x%04X},%s", unsigned(rows[i].first), unsigned(rows[i].second),
                     (i % 6 == 5) ? "\n" : "");
    std::fprintf(f, "\n};\n");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s output.inc\n", argv[0]);
        return 1;
    }
    std::vector<std::pair<uint32_t, uint32_t>> gb, gbk;
    if (!Collect("EUC-CN", 0xA1, 0xA1, gb) || !Collect("GBK", 0x81, 0x40, gbk)) {
        std::fprintf(stderr, "iconv has no EUC-CN or GBK converter\n");
        return 1;
    }
    // GB2312 table: (Unicode, GB code), sorted by Unicode.
    for (auto& p : gb)
        std::swap(p.first, p.second);
    std::sort(gb.begin(), gb.end());
    std::sort(gbk.begin(), gbk.end());

    FILE* f = std::fopen(argv[1], "w");
    if (f == nullptr)
        return 1;
    std::fprintf(f, "// Generated from the C library's iconv (EUC-CN and GBK) at build time. Do not edit.\n");
    WriteTable(f, "CGb2unicode::Unicode_GB2312", gb);
    WriteTable(f, "CGb2unicode::gbk_to_unicode", gbk);
    bool ok = std::fclose(f) == 0;
    return ok ? 0 : 1;
}
