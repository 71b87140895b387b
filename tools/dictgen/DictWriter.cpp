/*
 * Builds a dictionary image by appending its sections to one growing byte buffer and noting the
 * buffer's length as each section begins. Those lengths become the offsets in the header, which is
 * reserved as zeros first and filled in last, so a section's offset must be taken after the
 * padding before it and before its first byte. The model's arrays are expected to agree on T, M, L
 * and C, since the counts come from the codes, the members and the two dimensions. WriteFile then
 * stores the finished bytes unchanged.
 */
#include "DictWriter.h"

#include "engine/DictFormat.h"

#include <algorithm>
#include <cstdio>

namespace dictgen {

namespace {

// Numbers are split into bytes low byte first, so the image does not depend on the host's byte
// order: u16(1100), 0x044C, appends 4C 04.
struct Writer
{
    std::vector<uint8_t> b;
    void u8(uint8_t v) { b.push_back(v); }
    void u16(uint16_t v)
    {
        b.push_back(static_cast<uint8_t>(v & 0xFF));
        b.push_back(static_cast<uint8_t>(v >> 8));
    }
    void u32(uint32_t v)
    {
        u16(static_cast<uint16_t>(v & 0xFFFF));
        u16(static_cast<uint16_t>(v >> 16));
    }
    // Overwrites four bytes that must already be in the buffer; it never extends it.
    void put32(size_t at, uint32_t v)
    {
        for (int k = 0; k < 4; ++k)
            b[at + k] = static_cast<uint8_t>(v >> (8 * k));
    }
    void align4()
    {
        while (b.size() % 4)
            b.push_back(0);
    }
};

} // namespace

std::vector<uint8_t> BuildDictionary(const DictModel& m)
{
    using namespace libIDCardQuelby;
    const int T = static_cast<int>(m.codes.size());
    const int M = m.projDimension, L = m.rawDimension;
    const int C = static_cast<int>(m.members.size());
    Writer w;
    w.b.assign(kDictHeaderSize, 0);
    // Projection section: T, template gap (unused with layout 1100), L, M, matrix, 64-byte gap, templates.
    w.u16(static_cast<uint16_t>(T));
    w.u16(0);
    w.u16(static_cast<uint16_t>(L));
    w.u16(static_cast<uint16_t>(M));
    for (int16_t v : m.matrix)
        w.u16(static_cast<uint16_t>(v));
    for (int k = 0; k < 64; ++k)
        w.u8(0);
    for (int8_t v : m.templates)
        w.u8(static_cast<uint8_t>(v));
    w.align4();
    // Cluster section.
    const uint32_t w1 = static_cast<uint32_t>(w.b.size());
    w.u16(static_cast<uint16_t>(C));
    for (int8_t v : m.centres)
        w.u8(static_cast<uint8_t>(v));
    // Running ends with a leading 0: list c occupies entries offset[c] to offset[c + 1] of the
    // numbers that follow. Lists of 3 and 2 members give 0, 3, 5.
    uint32_t offset = 0;
    w.u16(0);
    for (int c = 0; c < C; ++c) {
        offset += static_cast<uint32_t>(m.members[c].size());
        w.u16(static_cast<uint16_t>(offset & 0xFFFF));
    }
    for (const auto& list : m.members)
        for (uint16_t t : list)
            w.u16(t);
    w.align4();
    // Template codes.
    const uint32_t w2 = static_cast<uint32_t>(w.b.size());
    for (uint16_t c : m.codes)
        w.u16(c);
    w.align4();
    // Table section: unread bytes, then the distance table for differences -126 .. 383.
    const uint32_t w3 = static_cast<uint32_t>(w.b.size());
    const size_t tableZero = w3 + kDictTableOffset;
    // Sized so that the entry of kDictTableMaxIndex is the last one; entries of negative d lie
    // before tableZero, inside the kDictTableOffset bytes.
    w.b.resize(tableZero + 2 * (kDictTableMaxIndex + 1), 0);
    for (int d = kDictTableMinIndex; d <= kDictTableMaxIndex; ++d) {
        // A difference of 128 costs nothing. With maxCost 900, d = 138 costs 100 and everything
        // from d = 158 up or d = 98 down costs 900.
        const int delta = d - 128;
        const uint16_t cost = static_cast<uint16_t>(std::min(delta * delta, m.maxCost));
        w.b[tableZero + 2 * d] = static_cast<uint8_t>(cost & 0xFF);
        w.b[tableZero + 2 * d + 1] = static_cast<uint8_t>(cost >> 8);
    }
    w.align4();
    // Penalties and 16-bit class bits.
    const uint32_t w4 = static_cast<uint32_t>(w.b.size());
    for (int t = 0; t < T; ++t)
        w.u16(t < static_cast<int>(m.penalties.size()) ? m.penalties[t] : 0);
    // Penalties may be fewer than T and default to 0, but classBits must hold T entries.
    for (int t = 0; t < T; ++t)
        w.u16(m.classBits[t]);
    w.align4();
    // A further section and an empty user section (not flagged).
    const uint32_t w5 = static_cast<uint32_t>(w.b.size());
    w.u32(0);
    const uint32_t w6 = static_cast<uint32_t>(w.b.size());
    w.u32(0);
    // Info block: 8 words.
    const uint32_t w8 = static_cast<uint32_t>(w.b.size());
    uint16_t classSet = 0;
    for (uint16_t c : m.classBits)
        classSet |= c;
    w.u16(0);
    w.u16(static_cast<uint16_t>(kDictLayoutTrainer));
    w.u16(classSet);
    w.u16(static_cast<uint16_t>(T));
    w.u16(0);
    w.u16(static_cast<uint16_t>(static_cast<int16_t>(m.extraShift)));
    w.u16(0);
    w.u16(static_cast<uint16_t>(m.featureType));
    const uint32_t w9 = static_cast<uint32_t>(w.b.size());
    const uint32_t header[10] = {kDictHeaderSize, w1, w2, w3, w4, w5, w6, 0, w8, w9};
    for (int k = 0; k < 10; ++k)
        w.put32(4 * k, header[k]);
    return w.b;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed even after a short write, and the close must succeed too, because
    // buffered bytes may only reach the disk then.
    return std::fclose(f) == 0 && ok;
}

} // namespace dictgen
