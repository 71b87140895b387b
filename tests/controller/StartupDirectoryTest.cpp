// Start-up gives every reader the engine directory: an engine started from another working directory turns an
// upside-down card upright before any recognition, since the orientation judge reads its characters.
#include "IdCardGen.h"
#include "TestData.h"
#include "controller/Process.h"
#include "locate/Recog.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace fs = std::filesystem;

namespace {

// Mean absolute difference between the first image of the engine and a grey page of the same size; -1 when the
// sizes differ.
double MeanDifference(const CProcess& engine, const dictgen::GreyImage& page)
{
    const CRawImage& image = engine.Images()[0].srcImage;
    if (image.m_nWidth != page.width || image.m_nHeight != page.height || image.m_nBitCount != 8)
        return -1.0;
    double sum = 0.0;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            sum += std::abs(image.Row(y)[x] - page.pixels[static_cast<size_t>(y) * page.width + x]);
    return sum / (static_cast<double>(page.width) * page.height);
}

} // namespace

TEST(StartupDirectory, OrientationReadsCharactersFromAnotherWorkingDirectory)
{
    const fs::path engineDir = fs::path(IDCARD_BINARY_DIR) / "engine";
    const fs::path elsewhere = fs::path(testdata::ScratchDir()) / "startup-elsewhere";
    fs::create_directories(elsewhere);
    idcardgen::CardRenderer renderer(engineDir.string() + "/");
    ASSERT_TRUE(renderer.ok());
    std::mt19937 rng(44);
    const dictgen::GreyImage upright = renderer.Front(renderer.Draw(rng));
    dictgen::GreyImage turned = upright;
    std::reverse(turned.pixels.begin(), turned.pixels.end()); // a half turn
    const fs::path file = elsewhere / "upside-down.png";
    ASSERT_TRUE(docpages::SavePng(turned, file.string()));

    const fs::path before = fs::current_path();
    fs::current_path(elsewhere);
    CRecog::SetEngineDirectory(nullptr); // as in a process that has recognised nothing yet
    {
        CProcess engine;
        ASSERT_EQ(engine.InitIDCard(nullptr, 1, (engineDir.wstring() + L"/").c_str()), 0);
        ASSERT_EQ(engine.LoadImageToMemory(file.wstring().c_str(), 1), 0);
        ASSERT_GT(MeanDifference(engine, upright), 5.0); // loaded upside down
        EXPECT_EQ(engine.AutoRotateImage(3), 1);
        EXPECT_LT(MeanDifference(engine, upright), 1.0);
        EXPECT_GE(MeanDifference(engine, upright), 0.0);
    }
    fs::current_path(before);
}
