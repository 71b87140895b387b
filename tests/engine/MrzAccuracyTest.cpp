// Accuracy of the trained MRZ engine on held-out OCR-B glyphs: sizes and seeds the trainer never used, read
// through QuelbyRecogChar. Prints the confusion table of the pairs that matter in MRZ text. Sharp glyphs of every
// size, and small soft captures as low-resolution passport photos show them once the page template enlarges them.
#include "EngineTestUtil.h"
#include "GlyphRead.h"
#include "GlyphRender.h"

#include "engine/Quelby.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

const char kMrzSet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ<";

} // namespace

TEST(MrzAccuracy, HeldOutOcrBGlyphs)
{
    QuelbyFreeALL();
    std::string dir = enginetest::EngineDir();
    ASSERT_EQ(QuelbyInit(1, 6, dir.data()), 0) << "the build trains " << dir << "DRAVO_pspt.lib";
    QuelbySetParameter(1, 6, 0, 0);
    dictgen::GlyphRenderer renderer(dictgen::OcrBFont());
    ASSERT_TRUE(renderer.ok());

    std::mt19937 rng(20261221); // the trainer uses seed 1
    std::map<std::pair<char, char>, int> confusion;
    int total = 0, correct = 0;
    for (const char* c = kMrzSet; *c; ++c) {
        for (int size = 17; size <= 63; size += 2) { // the trainer renders even sizes
            for (int v = 0; v < 3; ++v) {
                dictgen::GreyImage s;
                if (!dictgen::MakeSample(renderer, static_cast<unsigned char>(*c), size, rng, s))
                    continue;
                std::vector<unsigned char*> rows;
                for (int y = 0; y < s.height; ++y)
                    rows.push_back(s.pixels.data() + static_cast<size_t>(y) * s.width);
                OCR_REGION reg;
                reg.left = 0;
                reg.top = 0;
                reg.right = s.width;
                reg.bottom = s.height;
                reg.ppImage = rows.data();
                reg.nWidth = s.width;
                reg.nHeight = s.height;
                OCR_RESULT res;
                ASSERT_EQ(QuelbyRecogChar(&reg, &res), 0);
                const char got = res.wCode[0] < 128 ? static_cast<char>(res.wCode[0]) : '?';
                ++total;
                correct += got == *c ? 1 : 0;
                ++confusion[{*c, got}];
            }
        }
    }
    const double accuracy = 100.0 * correct / total;
    std::printf("MRZ engine, held-out OCR-B glyphs: %d of %d read right, top-1 %.2f%%\n", correct, total, accuracy);
    std::printf("confusions (true -> read: count):\n");
    const std::pair<char, char> pairs[] = {{'O', '0'}, {'0', 'O'}, {'8', 'B'}, {'B', '8'}, {'5', 'S'},
                                           {'S', '5'}, {'1', 'I'}, {'I', '1'}, {'2', 'Z'}, {'Z', '2'}};
    for (const auto& p : pairs)
        std::printf("  %c -> %c: %d\n", p.first, p.second, confusion[p]);
    for (const auto& [key, count] : confusion) {
        const bool listed = std::find(std::begin(pairs), std::end(pairs), key) != std::end(pairs);
        if (key.first != key.second && count > 0 && !listed)
            std::printf("  other: %c -> %c: %d\n", key.first, key.second, count);
    }
    EXPECT_GE(accuracy, 99.5);
    QuelbyFreeALL();
    QuelbySetParameter(0, 0, 0, 0);
}

// Zone characters of a small, blurred photo: 5 to 10 pixels high, thicker or thinner, degraded at that size and
// enlarged 3 to 6 times, as the passport template enlarges such a page. The smallest are often unreadable even to
// a person (O and 0 are one blot), so each band of capture sizes has its own bar.
TEST(MrzAccuracy, SmallSoftCapturesEnlarged)
{
    QuelbyFreeALL();
    std::string dir = enginetest::EngineDir();
    ASSERT_EQ(QuelbyInit(1, 6, dir.data()), 0) << "the build trains " << dir << "DRAVO_pspt.lib";
    QuelbySetParameter(1, 6, 0, 0);
    dictgen::GlyphRenderer renderer(dictgen::OcrBFont());
    ASSERT_TRUE(renderer.ok());

    struct Band
    {
        int smallest, largest; // capture pixel sizes
        double bar;            // top-1 at least, in per cent
        int total = 0, right = 0;
    };
    Band bands[] = {{7, 8, 60}, {9, 11, 88}, {12, 14, 95}};
    std::mt19937 rng(20261228); // the trainer draws from seed 1
    for (const char* c = kMrzSet; *c; ++c)
        for (int v = 0; v < 60; ++v) {
            dictgen::GreyImage s;
            dictgen::SmallCapture drawn;
            if (!dictgen::MakeSmallCaptureSample(renderer, static_cast<unsigned char>(*c), rng, s, 2, 3, &drawn))
                continue;
            OCR_RESULT res;
            ASSERT_EQ(dictgen::ReadGlyph(s, res), 0);
            for (Band& b : bands)
                if (drawn.pixelSize >= b.smallest && drawn.pixelSize <= b.largest) {
                    ++b.total;
                    b.right += res.wCode[0] == static_cast<unsigned char>(*c) ? 1 : 0;
                }
        }
    for (const Band& b : bands) {
        ASSERT_GT(b.total, 0);
        const double accuracy = 100.0 * b.right / b.total;
        std::printf("small captures of %d to %d px: %d of %d read right, top-1 %.2f%%\n", b.smallest, b.largest,
                    b.right, b.total, accuracy);
        EXPECT_GE(accuracy, b.bar) << "captures of " << b.smallest << " to " << b.largest << " px";
    }
    QuelbyFreeALL();
    QuelbySetParameter(0, 0, 0, 0);
}
