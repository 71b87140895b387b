/*
 * Decodes a dictionary image into a context and finds the ten best character codes for a pixel
 * block. DecodeDictionary checks offsets, counts and member numbers once, which lets the searches
 * index the image without further tests; the image must outlive the context. RecogniseChar runs
 * the stages in order: compute the feature, project it to a byte query, pick up to six nearest
 * clusters, then compare the query with the templates of those clusters. Both searches share the
 * distance table and keep sorted lists whose last entry is the limit to beat.
 */
#include "engine/TemplateSearch.h"

#include "engine/CharFeature.h"
#include "engine/TemplateSearchAvx2.h"
#include "image/Cpu.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace libIDCardQuelby {

namespace {

// Cost of the difference between query byte q (1 .. 255) and a stored signed byte v: the table entry of
// difference d is at table + 2 d. memcpy keeps the unaligned little-endian read defined (every host this runs on
// is little-endian).
inline int Cost(const uint8_t* table, int q, int v)
{
    // The index stays inside the table for all inputs: the extremes are 1 - 127 = -126 and 255 +
    // 128 = 383. Negative indexes are meant, as the table pointer stands 544 bytes into its
    // section.
    uint16_t c;
    std::memcpy(&c, table + 2 * (q - v), 2);
    return c;
}

// Sum of the costs of components from .. to - 1. A full group of eight, the common case, is summed with a fixed
// count, which the compiler unrolls into independent loads.
inline int PartialDistance(const uint8_t* table, const uint8_t* q, const int8_t* v, int from, int to)
{
    int D = 0;
    if (to - from == kDictComponentStep) {
        for (int j = 0; j < kDictComponentStep; ++j)
            D += Cost(table, q[from + j], v[from + j]);
        return D;
    }
    for (int j = from; j < to; ++j)
        D += Cost(table, q[j], v[j]);
    return D;
}

// Whether the table costs every difference as the trainer's does.
bool IsTrainerTable(const uint8_t* table)
{
    // A single differing entry rules out the vector kernel, which is given no table and so cannot
    // follow other costs.
    for (int d = kDictTableMinIndex; d <= kDictTableMaxIndex; ++d) {
        uint16_t c;
        std::memcpy(&c, table + 2 * d, 2);
        if (c != DictDistanceCost(d))
            return false;
    }
    return true;
}

// Whether the searches sum whole vectors with the vector kernel. Costs are never negative, so a whole sum is at or
// above the worst kept distance exactly when a partial sum of the abandoning loops is: both keep the same entries.
bool WholeSums(const ClassifierContext& ctx)
{
#if IDCARD_AVX2_KERNELS
    return ctx.trainerTable && imagecpu::UseAvx2();
#else
    (void)ctx;
    return false;
#endif
}

// Sum of the costs of components 0 .. n - 1, sixteen at a time through the vector kernel (WholeSums).
inline int WholeDistance(const uint8_t* table, const uint8_t* q, const int8_t* v, int n)
{
    int D = 0;
    int j = 0;
#if IDCARD_AVX2_KERNELS
    // Rounds down to a multiple of 16: for n = 50 the kernel sums 48 components and the loop below
    // adds the last two from the table.
    j = n & ~15;
    if (j > 0)
        D = avx2::TrainerDistance(q, v, j);
#endif
    for (; j < n; ++j)
        D += Cost(table, q[j], v[j]);
    return D;
}

} // namespace

uint32_t ClassifierContext::MemberOffset(int i) const
{
    // Offsets are stored in 16 bits and may pass 65535 once. With stored values 60000, 65000, 3000
    // the wrap index is 2, and the third offset reads as 3000 + 65536 = 68536.
    const uint32_t v = ReadU16(memberOffsets + 2 * i);
    return i >= wrapIndex ? v + 65536u : v;
}

int DecodeDictionary(const uint8_t* data, size_t size, ClassifierContext& ctx)
{
    // Starts from a fresh context so that no pointer into an earlier image survives. A failure
    // further down leaves the context partly filled, so it may be used only after kDictOk.
    ctx = ClassifierContext();
    ctx.classMask = 512;
    ctx.coarseKept = 6;
    ctx.outputCount = 10;
    ctx.classBits32 = false;
    ctx.userSection = nullptr;
    if (data == nullptr || size < kDictHeaderSize)
        return kDictShortFile;
    // Held in 64 bits, like the sums compared with it, so that a large 32-bit offset plus a
    // section size cannot wrap round and pass a check.
    const uint64_t fileSize = size;

    uint32_t w[10];
    for (int k = 0; k < 10; ++k)
        w[k] = ReadU32(data + 4 * k);
    if (w[0] != kDictHeaderSize)
        return kDictBadHeaderSize;
    if (!(w[3] < w[4]))
        return kDictBadTableOrder;
    if (!(w[4] < w[5]))
        return kDictBadPenaltyOrder;
    if (!(w[5] < w[6]))
        return kDictBadFurtherOrder;
    if (!(w[8] < w[9]))
        return kDictBadInfoOrder;

    // Info block: at least the five words up to the 32-bit value.
    if (w[9] > fileSize)
        return kDictShortFile;
    // Counts the block's 16-bit words. Five are required and later ones are read only when
    // present: a 14-byte block has 7, so it gives shift and flags while the feature type is
    // derived from L.
    const uint32_t k = (w[9] - w[8]) / 2;
    if (k < 5)
        return kDictShortFile;
    const uint8_t* info = data + w[8];
    ctx.info = info;
    const int layout = ReadI16(info + 2);
    const uint16_t bitSet = ReadU16(info + 4);
    for (int b = 0; b < 16; ++b)
        ctx.setBitCount += (bitSet >> b) & 1;
    ctx.infoValue = (static_cast<uint32_t>(ReadU16(info + 8)) << 16) | ReadU16(info + 6);
    ctx.projectionShift = k > 5 ? kDictBaseShift + ReadI16(info + 10) : kDictBaseShift;
    if (ctx.projectionShift < 0 || ctx.projectionShift > kDictMaxShift)
        return kDictBadShift;
    int flags = 0;
    if (k > 6)
        flags = ReadI16(info + 12);
    ctx.classBits32 = (flags & kDictFlagClassBits32) != 0;
    int featureType = k > 7 ? ReadI16(info + 14) : 0;

    // Projection section.
    const uint64_t proj = w[0];
    if (proj + 8 > fileSize)
        return kDictProjectionOutside;
    ctx.templateCount = ReadU16(data + proj);
    const uint16_t gapOld = ReadU16(data + proj + 2);
    ctx.rawDimension = ReadI16(data + proj + 4);
    ctx.projDimension = ReadI16(data + proj + 6);
    const int T = ctx.templateCount, L = ctx.rawDimension, M = ctx.projDimension;
    // The upper limit on M matches the fixed query array in RecogniseChar; a larger M would write
    // past its end.
    if (L <= 0 || M <= 0 || M > kDictMaxComponents)
        return kDictBadDimensions;
    const uint64_t matrixEnd = proj + 8 + 2ull * M * L;
    if (matrixEnd > fileSize)
        return kDictProjectionOutside;
    ctx.matrix = data + proj + 8;
    // The stored gap counts only for layouts below 1024. Example: M = 64, L = 512 and layout 1100
    // put the matrix end at 48 + 65536 = 65584 and the templates at 65584 + 64 = 65648.
    uint64_t gap = gapOld;
    if (layout > 1087)
        gap = 64;
    else if (layout >= 1024)
        gap = 66;
    const uint64_t tmplStart = matrixEnd + gap;
    if (tmplStart + static_cast<uint64_t>(T) * M > fileSize)
        return kDictProjectionOutside;
    ctx.templates = reinterpret_cast<const int8_t*>(data + tmplStart);

    // Feature type, given or derived from L, and consistent with L.
    if (featureType == 0) {
        switch (L) {
        case 512:
            featureType = kFeature512;
            break;
        case 1416:
            featureType = kFeature1416;
            break;
        case 392:
            featureType = kFeatureGrid39;
            break;
        case 200:
            featureType = kFeatureGrid18;
            break;
        default:
            return kDictBadFeatureType;
        }
    }
    // A type given in the info block is held to the same length as a derived one, because
    // ProjectFeature reads L values from the feature.
    int expectedL = 0;
    switch (featureType) {
    case kFeature512:
        expectedL = 512;
        break;
    case kFeature1416:
        expectedL = 1416;
        break;
    case kFeatureGrid39:
        expectedL = 392;
        break;
    case kFeatureGrid18:
        expectedL = 200;
        break;
    default:
        return kDictBadFeatureType;
    }
    if (L != expectedL)
        return kDictBadDimensions;
    ctx.featureType = featureType;

    // Cluster section.
    const uint64_t cl = w[1];
    if (cl + 2 > fileSize)
        return kDictClustersOutside;
    const int C = ReadI16(data + cl);
    if (C < 0)
        return kDictClustersOutside;
    ctx.clusterCount = static_cast<int16_t>(C);
    const uint64_t centres = cl + 2;
    const uint64_t offsets = centres + static_cast<uint64_t>(C) * M;
    // There are C + 1 offsets, since cluster i runs from offset i to offset i + 1 and the last one
    // closes the final cluster. With C = 0 both searches find nothing.
    const uint64_t list = offsets + 2ull * (C + 1);
    if (list > fileSize)
        return kDictClustersOutside;
    ctx.centres = reinterpret_cast<const int8_t*>(data + centres);
    ctx.memberOffsets = data + offsets;
    // C + 1 stands for no wrap. The first decrease is taken as the passage over 65535, and this
    // must be settled before MemberOffset is called.
    ctx.wrapIndex = C + 1;
    for (int i = 1; i <= C; ++i) {
        if (ReadU16(ctx.memberOffsets + 2 * i) < ReadU16(ctx.memberOffsets + 2 * (i - 1))) {
            ctx.wrapIndex = i;
            break;
        }
    }
    // Catches a second decrease: stored 60000, 3000, 2000 read as 60000, 68536, 67536 and are
    // refused.
    for (int i = 1; i <= C; ++i)
        if (ctx.MemberOffset(i) < ctx.MemberOffset(i - 1))
            return kDictBadMembers;
    const uint64_t memberCount = ctx.MemberOffset(C);
    if (list + 2 * memberCount > fileSize)
        return kDictClustersOutside;
    ctx.members = data + list;
    // SearchTemplates uses member numbers as indexes into templates, codes, penalties and class
    // bits without testing them, so a number of T or more must be stopped here.
    for (uint32_t e = ctx.MemberOffset(0); e < memberCount; ++e)
        if (ReadU16(ctx.members + 2 * e) >= T)
            return kDictBadMembers;

    // Codes, distance table, penalties and class bits, user section.
    if (static_cast<uint64_t>(w[2]) + 2ull * T > fileSize)
        return kDictCodesOutside;
    ctx.codes = data + w[2];
    // The last entry ends 544 + 766 + 2 = 1312 bytes after the section start; the lowest begins at
    // 544 - 252 = 292, still inside the section.
    if (static_cast<uint64_t>(w[3]) + kDictTableOffset + 2ull * kDictTableMaxIndex + 2 > fileSize)
        return kDictTableOutside;
    ctx.distanceTable = data + w[3] + kDictTableOffset;
    ctx.trainerTable = IsTrainerTable(ctx.distanceTable);
    const uint64_t classWord = ctx.classBits32 ? 4 : 2;
    if (static_cast<uint64_t>(w[4]) + 2ull * T + classWord * T > fileSize)
        return kDictPenaltiesOutside;
    ctx.penalties = data + w[4];
    ctx.classBits = data + w[4] + 2ull * T;
    if (flags & kDictFlagUserSection) {
        if (w[6] > fileSize)
            return kDictUserOutside;
        ctx.userSection = data + w[6];
    }
    return kDictOk;
}

void SetClassMask(ClassifierContext& ctx, int range)
{
    // Range 65535 becomes -1 in 16 bits. For 32-bit class words it is sign-extended to all 32 bits
    // set, so it still selects every class; for 16-bit words it returns to 65535.
    const int16_t r = static_cast<int16_t>(range);
    if (ctx.classBits32)
        ctx.classMask = static_cast<uint32_t>(static_cast<int32_t>(r));
    else
        ctx.classMask = static_cast<uint16_t>(r);
}

void ProjectFeature(const ClassifierContext& ctx, const int16_t* feature, uint8_t* query)
{
    const int L = ctx.rawDimension, M = ctx.projDimension;
    for (int m = 0; m < M; ++m) {
        const uint8_t* row = ctx.matrix + 2ull * m * L;
        // 32-bit sum as the format defines it; unsigned so that a matrix that overflows it wraps instead of being
        // undefined.
        uint32_t acc = 0;
        for (int k = 0; k < L; ++k) {
            int16_t w;
            std::memcpy(&w, row + 2 * k, 2);
            acc += static_cast<uint32_t>(static_cast<int32_t>(feature[k]) * w);
        }
        // The sum is taken as signed again before shifting. Example: 1000000 with shift 8 gives
        // 3906, then 15, and is stored as 143. The clamp keeps the byte within 1 .. 255, on which
        // the table index in Cost depends.
        int64_t s = static_cast<int32_t>(acc);
        s = (s >> 8) >> ctx.projectionShift;
        query[m] = static_cast<uint8_t>(std::clamp<int64_t>(s, -127, 127) + 128);
    }
}

int SearchClusters(const ClassifierContext& ctx, const uint8_t* query, uint16_t clusterDist[6], int clusters[6])
{
    int dist[6];
    for (int k = 0; k < 6; ++k) {
        dist[k] = kQuelbyEmptyDistanceInt;
        clusters[k] = -1;
    }
    const int M = ctx.projDimension;
    const int comps = std::min(kDictCoarseComponents, M);
    const uint8_t* const table = ctx.distanceTable;
    const int8_t* const centres = ctx.centres;
    const bool whole = WholeSums(ctx);
    for (int m = 0; m < ctx.clusterCount; ++m) {
        const int8_t* centre = centres + static_cast<size_t>(m) * M;
        // The sixth best distance so far, 60000 while slots are free. Costs only add up, so a
        // partial sum that reaches it can be dropped without losing a cluster.
        const int worst = dist[5];
        int D = 0;
        if (whole)
            D = WholeDistance(table, query, centre, comps);
        else
            for (int j = 0; D < worst && j < comps; j += kDictComponentStep)
                D += PartialDistance(table, query, centre, j, std::min(j + kDictComponentStep, comps));
        if (D >= worst)
            continue;
        // Equal distances count as better, so on a tie the cluster met first keeps its place. D is
        // below the last entry here, so p ends at 5 at most.
        int p = 0;
        while (p < 6 && dist[p] <= D)
            ++p;
        for (int q = 5; q > p; --q) {
            dist[q] = dist[q - 1];
            clusters[q] = clusters[q - 1];
        }
        dist[p] = D;
        clusters[p] = m;
    }
    int used = 0;
    if (clusters[5] >= 0)
        used = 6;
    else
        for (int k = 0; k < 6; ++k)
            used += dist[k] < kQuelbyEmptyDistanceInt ? 1 : 0;
    for (int k = 0; k < 6; ++k)
        clusterDist[k] = static_cast<uint16_t>(std::min(dist[k], 65535));
    return used;
}

void SearchTemplates(const ClassifierContext& ctx, const uint8_t* query, const int* clusters, int used, uint16_t* codes,
                     uint16_t* distances)
{
    constexpr int n = 10;
    int dist[n];
    uint16_t code[n];
    uint16_t tmpl[n];
    for (int k = 0; k < n; ++k) {
        dist[k] = kQuelbyEmptyDistanceInt;
        code[k] = 65535;
        tmpl[k] = 0;
    }
    const int M = ctx.projDimension;
    const int first = std::min(kDictFirstFineComponents, M);
    const uint8_t* const table = ctx.distanceTable;
    const int8_t* const templates = ctx.templates;
    const bool whole = WholeSums(ctx);
    for (int g = 0; g < used; ++g) {
        const int m = clusters[g];
        if (m < 0)
            continue;
        const uint32_t from = ctx.MemberOffset(m), to = ctx.MemberOffset(m + 1);
        for (uint32_t e = from; e < to; ++e) {
            const int t = ReadU16(ctx.members + 2 * e);
            // Templates without a class bit in common with the mask drop out before any distance
            // is summed; mask 3 lets digits and capitals through.
            const uint32_t bits = ctx.classBits32 ? ReadU32(ctx.classBits + 4 * t) : ReadU16(ctx.classBits + 2 * t);
            if ((bits & ctx.classMask) == 0)
                continue;
            const int worst = dist[n - 1];
            const int8_t* v = templates + static_cast<size_t>(t) * M;
            // The first 24 components without a test between them, in groups of eight for the unrolled sum.
            int D = 0;
            if (whole) {
                D = WholeDistance(table, query, v, M);
            } else {
                for (int j = 0; j < first; j += kDictComponentStep)
                    D += PartialDistance(table, query, v, j, std::min(j + kDictComponentStep, first));
                for (int j = first; D < worst && j < M; j += kDictComponentStep)
                    D += PartialDistance(table, query, v, j, std::min(j + kDictComponentStep, M));
            }
            if (D >= worst)
                continue;
            const uint16_t c = ReadU16(ctx.codes + 2 * t);
            if (c == 0)
                continue;
            // p is the rank the new distance would take, behind equal ones.
            int p = 0;
            while (p < n - 1 && dist[p] <= D)
                ++p;
            // Finds the entry already holding this code; when there is none it stops at the last
            // slot, which is then the one to be overwritten.
            int e2 = 0;
            while (e2 < n - 1 && code[e2] != c)
                ++e2;
            // Keeps one entry per code. With A 100, B 200, C 300, a new B at 50 has p = 0 and e2 =
            // 1: A moves down over the old B and C stays. B at 150 has p = e2 and is replaced in
            // place; B at 250 has p = 2, beyond e2, and is ignored.
            if (p < e2) {
                for (int q = e2; q > p; --q) {
                    dist[q] = dist[q - 1];
                    code[q] = code[q - 1];
                    tmpl[q] = tmpl[q - 1];
                }
                dist[p] = D;
                code[p] = c;
                tmpl[p] = static_cast<uint16_t>(t);
            } else if (p == e2) {
                dist[p] = D;
                code[p] = c;
                tmpl[p] = static_cast<uint16_t>(t);
            }
        }
    }
    // Penalties of filled entries, then a stable exchange sort.
    for (int k = 0; k < n; ++k)
        if (dist[k] < kQuelbyEmptyDistanceInt)
            dist[k] = std::min(dist[k] + ReadU16(ctx.penalties + 2 * tmpl[k]), 65535);
    // Penalties can change the order: 100 + 50 must fall behind 120 + 0. The strict comparison
    // leaves equal distances in their order, and the template number moves along with its code.
    for (int a = 0; a < n - 1; ++a)
        for (int b = 0; b < n - 1 - a; ++b)
            if (dist[b] > dist[b + 1]) {
                std::swap(dist[b], dist[b + 1]);
                std::swap(code[b], code[b + 1]);
                std::swap(tmpl[b], tmpl[b + 1]);
            }
    for (int k = 0; k < n; ++k) {
        codes[k] = code[k];
        distances[k] = static_cast<uint16_t>(dist[k]);
    }
}

void RecogniseChar(const ClassifierContext& ctx, const uint8_t* pixels, int height, int width, int stride,
                   uint16_t* codes, uint16_t* distances)
{
    // The empty answer is written first, so that a feature that cannot be computed leaves ten
    // empty candidates and not the caller's old values.
    for (int k = 0; k < 10; ++k) {
        codes[k] = 65535;
        distances[k] = static_cast<uint16_t>(kQuelbyEmptyDistanceInt);
    }
    std::vector<int16_t> feature;
    try {
        if (!ComputeCharFeature(pixels, height, width, stride, ctx.featureType, feature))
            return;
    } catch (...) {
        return; // allocation failure: not recognised
    }
    uint8_t query[kDictMaxComponents];
    ProjectFeature(ctx, feature.data(), query);
    uint16_t clusterDist[6];
    int clusters[6];
    // Only the first used entries name clusters; with none, SearchTemplates writes ten empty
    // candidates.
    const int used = SearchClusters(ctx, query, clusterDist, clusters);
    SearchTemplates(ctx, query, clusters, used, codes, distances);
}

} // namespace libIDCardQuelby
