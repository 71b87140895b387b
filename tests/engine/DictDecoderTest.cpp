// Decoding dictionary images: the format's checks, the bounds checks against the file size, and the layout rules.
#include "EngineTestUtil.h"

#include "engine/TemplateSearch.h"

#include <gtest/gtest.h>

#include <functional>

using namespace libIDCardQuelby;
using enginetest::Get32;
using enginetest::Put16;
using enginetest::Put32;

namespace {

// Three templates of 8 projected values with the codes A, B and C, in the clusters {0, 1} and {2}.
// The byte positions that the tests below overwrite depend on these counts.
std::vector<uint8_t> ValidImage()
{
    const auto model = enginetest::SmallModel(8, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {'A', 'B', 'C'}, {{0, 1}, {2}});
    return dictgen::BuildDictionary(model);
}

// Header word k.
size_t W(int k)
{
    // Words are 4 bytes. Words 1 to 6 hold section offsets, 8 and 9 the start and end of the info
    // block. The 16-bit fields follow from byte 40: template count, gap, L and projected
    // dimension, then the matrix from byte 48.
    return 4 * static_cast<size_t>(k);
}

} // namespace

TEST(DictDecoder, ValidImageDecodes)
{
    const auto img = ValidImage();
    ClassifierContext ctx;
    ASSERT_EQ(DecodeDictionary(img.data(), img.size(), ctx), kDictOk);
    EXPECT_EQ(ctx.templateCount, 3);
    EXPECT_EQ(ctx.rawDimension, 392);
    EXPECT_EQ(ctx.projDimension, 8);
    EXPECT_EQ(ctx.featureType, kFeatureGrid39);
    EXPECT_EQ(ctx.projectionShift, kDictBaseShift);
    EXPECT_EQ(ctx.clusterCount, 2);
    // Cluster k owns the members from offset k up to, but not including, offset k + 1, so two
    // clusters have three offsets.
    EXPECT_EQ(ctx.MemberOffset(0), 0u);
    EXPECT_EQ(ctx.MemberOffset(1), 2u);
    EXPECT_EQ(ctx.MemberOffset(2), 3u);
    EXPECT_FALSE(ctx.classBits32);
    EXPECT_EQ(ReadU16(ctx.codes + 2), 'B');
    // The trainer's layout number puts the templates 64 bytes after the matrix.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(ctx.templates) - img.data(), 48 + 2 * 8 * 392 + 64);
    // Templates lie row by row, 8 values each: this is value 2 of template 1, from {4, 5, 6}.
    EXPECT_EQ(ctx.templates[1 * 8 + 2], 6);
}

TEST(DictDecoder, MalformedImagesAreRefused)
{
    struct Case
    {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> corrupt;
        int error;
    };
    // Each row damages a valid image in one way. In the info block the extra shift is at byte 10,
    // the flags at 12 and the feature type at 14. The cluster section is a 16-bit count, 16 bytes,
    // three 16-bit offsets and then the members, so + 4 is the last offset and + 6 the first
    // member. With the default shift of 8, an extra 30 makes 38 and -9 makes -1.
    const std::vector<Case> cases = {
        {"header size not 40", [](auto& b) { Put32(b, W(0), 41); }, kDictBadHeaderSize},
        {"table offset equals penalty offset", [](auto& b) { Put32(b, W(3), Get32(b, W(4))); }, kDictBadTableOrder},
        {"penalty offset equals further offset", [](auto& b) { Put32(b, W(4), Get32(b, W(5))); }, kDictBadPenaltyOrder},
        {"further offset equals user offset", [](auto& b) { Put32(b, W(5), Get32(b, W(6))); }, kDictBadFurtherOrder},
        {"info end equals info start", [](auto& b) { Put32(b, W(9), Get32(b, W(8))); }, kDictBadInfoOrder},
        {"file shorter than the header", [](auto& b) { b.resize(30); }, kDictShortFile},
        {"info block past the end", [](auto& b) { Put32(b, W(9), static_cast<uint32_t>(b.size() + 2)); },
         kDictShortFile},
        {"info block of four words", [](auto& b) { Put32(b, W(9), Get32(b, W(8)) + 8); }, kDictShortFile},
        {"unknown feature type", [](auto& b) { Put16(b, Get32(b, W(8)) + 14, 600); }, kDictBadFeatureType},
        {"feature type 513 with L = 200", [](auto& b) { Put16(b, 44, 200); }, kDictBadDimensions},
        {"no type and L = 300",
         [](auto& b) {
             // Type 0 leaves the type to be derived from L, and 300 matches no feature length.
             Put16(b, Get32(b, W(8)) + 14, 0);
             Put16(b, 44, 300);
         },
         kDictBadFeatureType},
        {"projected dimension 0", [](auto& b) { Put16(b, 46, 0); }, kDictBadDimensions},
        {"projected dimension above the work area", [](auto& b) { Put16(b, 46, 300); }, kDictBadDimensions},
        {"matrix past the end", [](auto& b) { Put16(b, 46, 200); }, kDictProjectionOutside},
        {"template count past the end", [](auto& b) { Put16(b, 40, 60000); }, kDictProjectionOutside},
        {"projection shift above 31", [](auto& b) { Put16(b, Get32(b, W(8)) + 10, 30); }, kDictBadShift},
        {"negative projection shift", [](auto& b) { Put16(b, Get32(b, W(8)) + 10, static_cast<uint16_t>(-9)); },
         kDictBadShift},
        {"cluster section past the end", [](auto& b) { Put32(b, W(1), static_cast<uint32_t>(b.size())); },
         kDictClustersOutside},
        {"negative cluster count", [](auto& b) { Put16(b, Get32(b, W(1)), static_cast<uint16_t>(-1)); },
         kDictClustersOutside},
        {"cluster count past the end", [](auto& b) { Put16(b, Get32(b, W(1)), 30000); }, kDictClustersOutside},
        {"member list past the end", [](auto& b) { Put16(b, Get32(b, W(1)) + 2 + 2 * 8 + 4, 60000); },
         kDictClustersOutside},
        {"member number not below T", [](auto& b) { Put16(b, Get32(b, W(1)) + 2 + 2 * 8 + 6, 3); }, kDictBadMembers},
        {"wrapped member count past the end",
         [](auto& b) {
             // Offsets 0, 50000, 2: the wrap makes the last one 65538 entries, far past the end.
             const size_t off = Get32(b, W(1)) + 2 + 2 * 8;
             Put16(b, off + 2, 50000);
             Put16(b, off + 4, 2);
         },
         kDictClustersOutside},
        {"code table past the end", [](auto& b) { Put32(b, W(2), static_cast<uint32_t>(b.size() - 4)); },
         kDictCodesOutside},
        {"distance table past the end",
         [](auto& b) {
             // The four offsets move together and keep rising, or an order check would answer
             // first.
             const uint32_t end = static_cast<uint32_t>(b.size());
             Put32(b, W(3), end - 200);
             Put32(b, W(4), end - 100);
             Put32(b, W(5), end - 50);
             Put32(b, W(6), end - 40);
         },
         kDictTableOutside},
        {"class bits past the end",
         [](auto& b) {
             const uint32_t end = static_cast<uint32_t>(b.size());
             Put32(b, W(4), end - 4);
             Put32(b, W(5), end - 2);
             Put32(b, W(6), end - 1);
         },
         kDictPenaltiesOutside},
        {"user section flagged past the end",
         [](auto& b) {
             // The flag announces a user section, and the offset then puts it 100 bytes past the
             // end.
             Put16(b, Get32(b, W(8)) + 12, kDictFlagUserSection);
             Put32(b, W(6), static_cast<uint32_t>(b.size() + 100));
         },
         kDictUserOutside},
    };
    for (const Case& c : cases) {
        // A fresh image for each row, so that damage does not add up.
        auto img = ValidImage();
        c.corrupt(img);
        ClassifierContext ctx;
        EXPECT_EQ(DecodeDictionary(img.data(), img.size(), ctx), c.error) << c.what;
    }
}

TEST(DictDecoder, InfoBlockOfFiveWordsTakesTheDefaults)
{
    // An info block of 10 bytes ends before the shift, the flags and the type. Their values stay
    // in the bytes behind it: reading them anyway would give a shift of 8 + 3 = 11 and 32-bit
    // class bits.
    auto img = ValidImage();
    Put16(img, Get32(img, W(8)) + 10, 3);                    // extra shift, not present any more
    Put16(img, Get32(img, W(8)) + 12, kDictFlagClassBits32); // flags, not present any more
    Put32(img, W(9), Get32(img, W(8)) + 10);
    ClassifierContext ctx;
    ASSERT_EQ(DecodeDictionary(img.data(), img.size(), ctx), kDictOk);
    EXPECT_EQ(ctx.projectionShift, 8);
    EXPECT_FALSE(ctx.classBits32);
    EXPECT_EQ(ctx.featureType, kFeatureGrid39); // derived from L = 392
}

TEST(DictDecoder, LayoutNumberPlacesTheTemplates)
{
    struct Case
    {
        int layout;
        int gapField;
        int gap;
    };
    // Layouts 1000 and 1023 take the gap from the header field at byte 42; 1024, 1050 and 1087 use
    // 66 and 1100 uses 64, not the field. 1023 and 1024 sit on the two sides of the change.
    for (const Case c : {Case{1000, 10, 10}, Case{1050, 10, 66}, Case{1100, 10, 64}, Case{1087, 0, 66},
                         Case{1024, 0, 66}, Case{1023, 6, 6}}) {
        auto img = ValidImage();
        Put16(img, Get32(img, W(8)) + 2, static_cast<uint16_t>(c.layout));
        Put16(img, 42, static_cast<uint16_t>(c.gapField));
        ClassifierContext ctx;
        ASSERT_EQ(DecodeDictionary(img.data(), img.size(), ctx), kDictOk) << c.layout;
        // Only the position is checked: the template bytes themselves are not moved along with the
        // gap.
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(ctx.templates) - img.data(), 48 + 2 * 8 * 392 + c.gap) << c.layout;
    }
}

TEST(DictDecoder, MemberOffsetsWrapPast65535)
{
    // Cluster 0 holds 40000 entries and cluster 1 28536: stored offsets 0, 40000, 3000.
    std::vector<std::vector<uint16_t>> clusters(2);
    clusters[0].assign(40000, 0);
    clusters[1].assign(28536, 1);
    const auto model = enginetest::SmallModel(8, {{1}, {2}}, {'A', 'B'}, clusters);
    const auto img = dictgen::BuildDictionary(model);
    ClassifierContext ctx;
    ASSERT_EQ(DecodeDictionary(img.data(), img.size(), ctx), kDictOk);
    // Offsets are stored in 16 bits, so 40000 + 28536 = 68536 becomes 68536 - 65536 = 3000. From
    // wrapIndex on, MemberOffset has to add the 65536 back.
    EXPECT_EQ(ReadU16(ctx.memberOffsets + 4), 3000);
    EXPECT_EQ(ctx.wrapIndex, 2);
    EXPECT_EQ(ctx.MemberOffset(1), 40000u);
    EXPECT_EQ(ctx.MemberOffset(2), 68536u); // cluster 1: entries 40000 to 68535
    // The last of the 68536 entries, so it belongs to cluster 1, whose members are all template 1.
    EXPECT_EQ(ReadU16(ctx.members + 2 * 68535), 1);
}

TEST(DictDecoder, ClassMaskFromRange)
{
    auto img = ValidImage();
    ClassifierContext ctx;
    ASSERT_EQ(DecodeDictionary(img.data(), img.size(), ctx), kDictOk);
    SetClassMask(ctx, 65535);
    EXPECT_EQ(ctx.classMask, 0xFFFFu);
    SetClassMask(ctx, 0x10003);
    EXPECT_EQ(ctx.classMask, 3u); // only the low 16 bits count
    Put16(img, Get32(img, W(8)) + 12, kDictFlagClassBits32);
    img.resize(img.size()); // 32-bit class bits still fit: the further section follows
    // The context is reused, so this decode must replace the class bit width left by the first
    // one.
    ASSERT_EQ(DecodeDictionary(img.data(), img.size(), ctx), kDictOk);
    // The same range as above now gives a different mask, because its width comes from the decoded
    // dictionary: the mask has to be set after decoding.
    SetClassMask(ctx, 65535);
    EXPECT_EQ(ctx.classMask, 0xFFFFFFFFu); // sign-extended: all 32 classes
}
