// The process-unit base: the unit's images and their choice by light type.
#include "locate/Base.h"

#include <gtest/gtest.h>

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
