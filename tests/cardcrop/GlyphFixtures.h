// Test fixtures that put the glyph recogniser in as the service's engine for the length of each test.
#pragma once

#include "CardFixtures.h"
#include "service/IPExports.h"

#include <gtest/gtest.h>

namespace cardtest {

// The glyph recogniser reads the characters of each test; the real engine is put back after it.
class GlyphTest : public ::testing::Test
{
protected:
    void SetUp() override { GlyphRecogniser::Install(); }
    void TearDown() override { GlyphRecogniser::Restore(); }
};

// The same around the process-wide service: its recogniser and model cropper are reset before and after each
// test, so that no test starts from an engine another one initialised.
class GlobalServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GlyphRecogniser::Install();
        IPResetInit();
    }
    void TearDown() override
    {
        IPResetInit();
        GlyphRecogniser::Restore();
    }
};

} // namespace cardtest
