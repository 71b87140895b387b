// The copy models the build trains into the engine directory, on drawn cards the training never saw: genuine cards
// against black-and-white copies ("SIDcopymodel.txt") and against colour reprints ("ColorIDCopyPredict.model" with
// "ColorIDCopynormal.txt").
#include "CopyRender.h"
#include "classify/FeatureExtract.h"
#include "classify/SIDCopyDistinguish.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using libIDCardQuelby::CFeatureExtract;
using libIDCardQuelby::CSIDCopy_Distinguish;

namespace {

CStdStr<wchar_t> EngineFile(const char* name)
{
    const std::string path = std::string(IDCARD_BINARY_DIR) + "/engine/" + name;
    return CStdStr<wchar_t>(std::wstring(path.begin(), path.end()).c_str());
}

constexpr int kHeldOut = 12; // of each kind; the build trains on other seeds

} // namespace

TEST(CopyModels, BlackWhiteCopiesOfUnseenCards)
{
    CSIDCopy_Distinguish predictor;
    CStdStr<wchar_t> dir = EngineFile("");
    std::mt19937 rng(901);
    int genuineRight = 0, copyRight = 0;
    for (int i = 0; i < kHeldOut; ++i) {
        CRawImage card = copyrender::GenuineCard(rng);
        CRawImage copy = copyrender::BlackWhiteCopy(card, rng);
        genuineRight += predictor.Predict(card, dir) == 0;
        copyRight += predictor.Predict(copy, dir) == 1;
    }
    ASSERT_TRUE(predictor.IsModelLoaded());
    EXPECT_EQ(kHeldOut, genuineRight) << "genuine cards taken for copies";
    EXPECT_GE(copyRight, kHeldOut - 1) << "copies taken for genuine cards";
}

TEST(CopyModels, ColourReprintsOfUnseenCards)
{
    CFeatureExtract predictor;
    CStdStr<wchar_t> model = EngineFile("ColorIDCopyPredict.model"), range = EngineFile("ColorIDCopynormal.txt");
    std::mt19937 rng(902);
    int genuineRight = 0, copyRight = 0;
    for (int i = 0; i < kHeldOut; ++i) {
        CRawImage card = copyrender::GenuineCard(rng);
        CRawImage reprint = copyrender::ColourReprint(copyrender::GenuineCard(rng), rng);
        genuineRight += predictor.Predict(card, model, range) == 0;
        copyRight += predictor.Predict(reprint, model, range) == 1;
    }
    EXPECT_EQ(kHeldOut, genuineRight) << "genuine cards taken for reprints";
    EXPECT_GE(copyRight, kHeldOut - 2) << "reprints taken for genuine cards";
}
