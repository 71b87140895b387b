// Projection and the two-stage template search on small hand-made dictionaries.
#include "EngineTestUtil.h"

#include "engine/TemplateSearch.h"
#include "image/Cpu.h"

#include <gtest/gtest.h>

#include <random>

using namespace libIDCardQuelby;

namespace {

// A query whose components are all `value` except component 0.
std::vector<uint8_t> Query(int M, int first)
{
    std::vector<uint8_t> q(M, 128);
    q[0] = static_cast<uint8_t>(first + 128);
    return q;
}

struct Decoded
{
    std::vector<uint8_t> image;
    ClassifierContext ctx;
};

Decoded Decode(const dictgen::DictModel& m)
{
    Decoded d;
    d.image = dictgen::BuildDictionary(m);
    EXPECT_EQ(DecodeDictionary(d.image.data(), d.image.size(), d.ctx), kDictOk);
    SetClassMask(d.ctx, 65535);
    return d;
}

} // namespace

TEST(TemplateSearch, EachCodeOnceBestFirst)
{
    // Distances to the query: t0 A 100, t1 A 4, t2 B 25, t3 C 400, t4 code 0 (never listed).
    auto model = enginetest::SmallModel(24, {{10}, {2}, {5}, {20}, {0}}, {'A', 'A', 'B', 'C', 0}, {{0, 2, 1, 3, 4}});
    struct Case
    {
        const char* what;
        uint16_t penaltyOfT1;
        uint32_t mask;
        std::vector<uint16_t> codes;
        std::vector<uint16_t> distances;
    };
    const Case cases[] = {
        {"a later better template moves its code up", 0, 0xFFFF, {'A', 'B', 'C'}, {4, 25, 400}},
        {"penalty is added, then sorted", 50, 0xFFFF, {'B', 'A', 'C'}, {25, 54, 400}},
        {"class mask without a match", 0, kClassPunct, {}, {}},
    };
    for (const Case& c : cases) {
        model.penalties[1] = c.penaltyOfT1;
        Decoded d = Decode(model);
        d.ctx.classMask = c.mask;
        const auto q = Query(24, 0);
        const int clusters[1] = {0};
        uint16_t codes[10], dist[10];
        SearchTemplates(d.ctx, q.data(), clusters, 1, codes, dist);
        for (size_t k = 0; k < 10; ++k) {
            if (k < c.codes.size()) {
                EXPECT_EQ(codes[k], c.codes[k]) << c.what << " #" << k;
                EXPECT_EQ(dist[k], c.distances[k]) << c.what << " #" << k;
            } else {
                EXPECT_EQ(codes[k], 65535) << c.what << " #" << k;
                EXPECT_EQ(dist[k], 60000) << c.what << " #" << k;
            }
        }
    }
}

TEST(TemplateSearch, ClassBitsSelectTemplates)
{
    auto model = enginetest::SmallModel(24, {{1}, {2}}, {'7', 'T'}, {{0, 1}});
    model.classBits = {kClassDigit, kClassCapital};
    Decoded d = Decode(model);
    const auto q = Query(24, 2);
    const int clusters[1] = {0};
    uint16_t codes[10], dist[10];
    for (const auto& [mask, first] :
         {std::pair<uint32_t, uint16_t>{kClassDigit, '7'}, {kClassCapital, 'T'}, {kClassDigit | kClassCapital, 'T'}}) {
        d.ctx.classMask = mask;
        SearchTemplates(d.ctx, q.data(), clusters, 1, codes, dist);
        EXPECT_EQ(codes[0], first) << mask;
    }
}

TEST(TemplateSearch, CoarseSearchKeepsTheSixNearestClusters)
{
    // Seven single-template clusters at component-0 values 0, 1, ... 6 times 5; the query sits at 12.
    std::vector<std::vector<int>> tmpl;
    std::vector<uint16_t> codes;
    std::vector<std::vector<uint16_t>> clusters;
    for (int k = 0; k < 7; ++k) {
        tmpl.push_back({5 * k});
        codes.push_back(static_cast<uint16_t>('a' + k));
        clusters.push_back({static_cast<uint16_t>(k)});
    }
    Decoded d = Decode(enginetest::SmallModel(48, tmpl, codes, clusters));
    const auto q = Query(48, 12);
    uint16_t cd[6];
    int cl[6];
    ASSERT_EQ(SearchClusters(d.ctx, q.data(), cd, cl), 6);
    // Distances 4 (10), 9 (15), 49 (5), 64 (20), 144 (0), 169 (25); 30 at 324 drops out.
    const int expected[6] = {2, 3, 1, 4, 0, 5};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(cl[k], expected[k]) << k;
    EXPECT_EQ(cd[0], 4);
    EXPECT_EQ(cd[5], 169);

    // With fewer clusters than six, only the filled entries are used.
    Decoded two = Decode(enginetest::SmallModel(48, {{0}, {9}}, {'x', 'y'}, {{0}, {1}}));
    EXPECT_EQ(SearchClusters(two.ctx, q.data(), cd, cl), 2);
    EXPECT_EQ(cl[0], 1);
    EXPECT_EQ(cl[2], -1);
}

TEST(TemplateSearch, ProjectionShiftsClampsAndOffsets)
{
    // Row j weighs feature j by w; the component is (f * w) >> 8 >> (8 + s), clamped, plus 128.
    auto model = enginetest::SmallModel(24, {{0}}, {'A'}, {{0}});
    model.matrix[0] = 256 * 4;      // f0 * 4 >> 8
    model.matrix[392 + 1] = -32767; // strongly negative: clamps at -127
    model.matrix[2 * 392 + 2] = 32767;
    model.extraShift = -6; // total shift 8 + 2 = 10
    Decoded d = Decode(model);
    std::vector<int16_t> f(392, 0);
    f[0] = 100;
    f[1] = 200;
    f[2] = 1;
    uint8_t q[24];
    ProjectFeature(d.ctx, f.data(), q);
    EXPECT_EQ(q[0], 128 + (100 * 1024 >> 10));
    EXPECT_EQ(q[1], 1);
    EXPECT_EQ(q[2], 128 + (32767 >> 10));
    EXPECT_EQ(q[3], 128);
}

// The searches sum whole vectors through the vector kernel where the table is the trainer's, and abandon partial
// sums otherwise: on random dictionaries of every trained dimension (tails of 0 to 15 components past the kernel's
// blocks, differences beyond the cost's cap and at the extremes of the bytes) both paths keep the same clusters,
// codes and distances. A table that differs from the trainer's in one entry is read through the table.
TEST(TemplateSearch, WholeSumsKeepTheAbandoningSearchResults)
{
    std::mt19937 rng(7);
    const auto value = [&rng] {
        const int r = static_cast<int>(rng() % 8);
        return r == 0 ? -127 : r == 1 ? 127 : static_cast<int>(rng() % 255) - 127;
    };
    for (const int M : {16, 24, 30, 35, 36, 48, 51, 64}) {
        for (const bool patched : {false, true}) {
            SCOPED_TRACE(testing::Message() << "M " << M << (patched ? " patched table" : ""));
            std::vector<std::vector<int>> templates(300, std::vector<int>(static_cast<size_t>(M)));
            std::vector<uint16_t> codes;
            for (size_t t = 0; t < templates.size(); ++t) {
                for (int& v : templates[t])
                    v = value();
                codes.push_back(static_cast<uint16_t>('A' + t % 26));
            }
            std::vector<std::vector<uint16_t>> clusters(12);
            for (size_t t = 0; t < templates.size(); ++t)
                clusters[t % clusters.size()].push_back(static_cast<uint16_t>(t));
            Decoded d;
            d.image = dictgen::BuildDictionary(enginetest::SmallModel(M, templates, codes, clusters));
            if (patched)
                enginetest::Put16(d.image, enginetest::Get32(d.image, 12) + kDictTableOffset + 2 * 140, 143);
            ASSERT_EQ(DecodeDictionary(d.image.data(), d.image.size(), d.ctx), kDictOk);
            EXPECT_EQ(d.ctx.trainerTable, !patched);
            SetClassMask(d.ctx, 65535);
            for (int n = 0; n < 40; ++n) {
                std::vector<uint8_t> q(static_cast<size_t>(M));
                for (uint8_t& b : q)
                    b = static_cast<uint8_t>(value() + 128);
                uint16_t clusterDist[2][6], found[2][10], dist[2][10];
                int chosen[2][6];
                for (const bool plain : {false, true}) {
                    imagecpu::ForcePlainPath(plain);
                    const int used = SearchClusters(d.ctx, q.data(), clusterDist[plain], chosen[plain]);
                    SearchTemplates(d.ctx, q.data(), chosen[plain], used, found[plain], dist[plain]);
                }
                imagecpu::ForcePlainPath(false);
                for (int k = 0; k < 6; ++k) {
                    EXPECT_EQ(chosen[0][k], chosen[1][k]) << n;
                    EXPECT_EQ(clusterDist[0][k], clusterDist[1][k]) << n;
                }
                for (int k = 0; k < 10; ++k) {
                    EXPECT_EQ(found[0][k], found[1][k]) << n;
                    EXPECT_EQ(dist[0][k], dist[1][k]) << n;
                }
            }
        }
    }
}
