#include "controller/OcrEngine.h"

#include <gtest/gtest.h>

// The forwarding class answers what the character engine answers.
TEST(OcrEngine, ForwardsToTheCharacterEngine)
{
    COcrEngine engine;
    EXPECT_EQ(engine.Init(), 1);
    char directory[] = "/nowhere/";
    EXPECT_EQ(engine.LoadOneTovel(static_cast<QUELBYMAINTYPE>(2), 0, directory), 1); // no such main type
    EXPECT_EQ(engine.FreeOneTovel(static_cast<QUELBYMAINTYPE>(2), 0), 1);
    EXPECT_EQ(engine.FilterPlus(L"x"), 0);
    EXPECT_EQ(engine.SetParameter(QUELBY_CHAR_ENGINE, 7, 0, 0), 0);
    // An empty rectangle is refused without reading.
    OCR_REGION region;
    OCR_RESULT result{};
    EXPECT_EQ(engine.RecogOneChar(region, result), 1);
    EXPECT_EQ(engine.RecogOneRegion(region), 1); // the line recogniser is not started
    int count = -1;
    EXPECT_EQ(engine.GetRegionResult(nullptr, count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(engine.FreeQuelbyAll(), 0);
}
