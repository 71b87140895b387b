// The process-unit base: the unit's images and their choice by light type.
#include "locate/Base.h"

#include "templates/ProcessImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(Base, ImagesByLightType)
{
    CRawImage white, infrared, ultraviolet, white2;
    white.m_nLightType = LIGHT_WHITE;
    infrared.m_nLightType = LIGHT_INFRARED;
    ultraviolet.m_nLightType = static_cast<int32_t>(4);
    white2.m_nLightType = LIGHT_WHITE;
    CBase base;
    EXPECT_FALSE(base.m_bCardImage);
    EXPECT_EQ(1, base.SetFullImage({&infrared, &white, &ultraviolet, &white2}));

    struct Case
    {
        std::vector<LIGHTTYPE> lights;
        std::vector<int> indices;
    } cases[] = {
        {{LIGHT_WHITE}, {1}},                                  // the first image of the light
        {{static_cast<LIGHTTYPE>(4), LIGHT_INFRARED}, {2, 0}}, // in the order of the lights
        {{static_cast<LIGHTTYPE>(8), LIGHT_WHITE}, {1}},       // lights without an image add nothing
        {{static_cast<LIGHTTYPE>(8)}, {0, 1, 2, 3}},           // nothing found: every image
        {{}, {0, 1, 2, 3}},
    };
    for (Case& c : cases) {
        std::vector<int> indices{7, 7};
        base.GetProcessImageIndex(c.lights, indices);
        EXPECT_EQ(c.indices, indices);
    }

    // Without images nothing is listed; the list is cleared.
    EXPECT_EQ(1, base.SetFullImage({}));
    std::vector<LIGHTTYPE> lights{LIGHT_WHITE};
    std::vector<int> indices{3};
    base.GetProcessImageIndex(lights, indices);
    EXPECT_TRUE(indices.empty());
}

// A unit run where the image lies leaves what ProcessImage leaves from a copy of the image: the pixels the unit
// writes, the row tails it leaves and the bytes after the rows cleared as the copy over the image clears them. A
// step without a unit leaves the image as it is.
TEST(Base, UnitsRunInPlaceAsFromACopy)
{
    const PREPROCESSTYPE types[] = {PROCESS_TRUE_COLOR_TO_GRAY, PROCESS_MEDIAN_FILTER, PROCESS_INVERT_IMAGE,
                                    static_cast<PREPROCESSTYPE>(4)};
    for (int bits : {8, 24})
        for (int variant = 0; variant < 3; ++variant)
            for (PREPROCESSTYPE type : types) {
                SCOPED_TRACE(testing::Message() << "type " << type << ", " << bits << "-bit, variant " << variant);
                // 0: as Init leaves it; 1: a zero byte after the rows; 2: tails and two bytes after the rows set.
                CRawImage image;
                ASSERT_EQ(image.Init(11, 6, bits, 300), 1);
                if (variant > 0) {
                    ASSERT_TRUE(image.AllocateBlock(6, image.m_nLineLength, variant, true));
                }
                const size_t used = 11 * static_cast<size_t>(bits / 8);
                for (int y = 0; y < 6; ++y)
                    for (size_t i = 0; i < static_cast<size_t>(image.m_nLineLength); ++i)
                        image.Row(y)[i] = i < used ? static_cast<unsigned char>(29 * y + 13 * i) : variant == 2 ? 0x5A : 0;
                if (variant == 2)
                    std::memset(image.Bits() + 6 * static_cast<size_t>(image.m_nLineLength), 0xA5, 2);
                CProcessImage unit;
                unit.processType = type;
                unit.m_pProcess = CProcessImage::CreateObject(type);
                ASSERT_EQ(unit.m_pProcess == nullptr, type == static_cast<PREPROCESSTYPE>(4));

                CRawImage expected;
                expected.m_lpBits = image.m_lpBits;
                ASSERT_TRUE(expected.AllocateBlock(6, image.m_nLineLength, variant, false));
                expected.m_nWidth = image.m_nWidth;
                expected.m_nHeight = image.m_nHeight;
                expected.m_nBitCount = image.m_nBitCount;
                expected.m_nLineLength = image.m_nLineLength;
                CRawImage actual = expected;
                actual.m_lpBits = expected.m_lpBits;
                ASSERT_TRUE(actual.AllocateBlock(6, image.m_nLineLength, variant, false));
                CRawImage source(expected);
                unit.ProcessImage(source, expected);
                CBase::RunUnitInPlace(unit, actual);
                EXPECT_EQ(actual.m_lpBits, expected.m_lpBits);
                EXPECT_EQ(actual.m_nWidth, expected.m_nWidth);
                EXPECT_EQ(actual.m_nBitCount, expected.m_nBitCount);
                if (unit.m_pProcess == nullptr) {
                    EXPECT_EQ(actual.m_lpBits, image.m_lpBits);
                }
            }
}
