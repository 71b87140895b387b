// The LIBSVM model check: the engine's built models pass; files LIBSVM would misread (a short vector line, fewer
// lines than total_sv, counts that do not add up, a precomputed kernel) are refused, and the model loaders that
// hand files to LIBSVM refuse them instead of crashing.
#include "base/SvmModelFile.h"

#include "TestData.h"
#include "classify/FeatureExtract.h"
#include "classify/SIDCopyDistinguish.h"
#include "locate/MRZ_O_0_Processor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

const char kHeader[] = "svm_type c_svc\nkernel_type rbf\ngamma 0.5\nnr_class 2\ntotal_sv 2\nrho 0.1\nlabel 0 1\n"
                       "nr_sv 1 1\nSV\n";

std::string Write(const std::string& name, const std::string& text)
{
    const std::string path = testdata::ScratchDir() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

} // namespace

TEST(SvmModelFile, RefusesFilesLibsvmWouldMisread)
{
    struct Case
    {
        const char* what;
        std::string text;
        bool sound;
    } const cases[] = {
        {"two vectors", std::string(kHeader) + "0.5 1:0.25 3:-1\n-0.5 2:1e-3\n", true},
        {"a vector without features", std::string(kHeader) + "0.5\n-0.5 2:1\n", true},
        {"a vector line without its coefficient", std::string(kHeader) + "0.5 1:0.25\n\n", false},
        {"fewer vector lines than total_sv", std::string(kHeader) + "0.5 1:0.25\n", false},
        {"a feature of two colons", std::string(kHeader) + "0.5 1:2:3\n-0.5 2:1\n", false},
        {"a feature without a value", std::string(kHeader) + "0.5 1:\n-0.5 2:1\n", false},
        {"a coefficient that is not a number", std::string(kHeader) + "x 1:1\n-0.5 2:1\n", false},
        {"nr_sv not adding up",
         "svm_type c_svc\nkernel_type linear\nnr_class 2\ntotal_sv 2\nrho 0\nlabel 0 1\nnr_sv 2 1\nSV\n1 1:1\n-1 1:1\n",
         false},
        {"three classes with one rho",
         "svm_type c_svc\nkernel_type linear\nnr_class 3\ntotal_sv 3\nrho 0\nlabel 0 1 2\nnr_sv 1 1 1\nSV\n"
         "1 1 1:1\n1 1 1:1\n1 1 1:1\n",
         false},
        {"one class", "svm_type c_svc\nkernel_type linear\nnr_class 1\ntotal_sv 1\nrho\nlabel 0\nnr_sv 1\nSV\n1 1:1\n",
         false},
        {"a classifier without labels",
         "svm_type c_svc\nkernel_type linear\nnr_class 2\ntotal_sv 1\nrho 0\nnr_sv 1 0\nSV\n1 1:1\n", false},
        {"a precomputed kernel",
         "svm_type c_svc\nkernel_type precomputed\nnr_class 2\ntotal_sv 1\nrho 0\nlabel 0 1\nnr_sv 1 0\nSV\n1 0:9\n",
         false},
        {"an unknown key", std::string("weights 1 2\n") + kHeader + "0.5 1:1\n-0.5 2:1\n", false},
        {"no SV line", "svm_type c_svc\nkernel_type linear\nnr_class 2\ntotal_sv 1\nrho 0\n", false},
        {"an empty file", "", false},
        {"a one-class model",
         "svm_type one_class\nkernel_type rbf\ngamma 1\nnr_class 2\ntotal_sv 2\nrho 0.3\nSV\n1 1:1\n0.5 2:1\n", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(idcard::SvmModelFileIsSound(Write("model.txt", c.text).c_str()), c.sound) << c.what;
    EXPECT_FALSE(idcard::SvmModelFileIsSound(nullptr));
    EXPECT_FALSE(idcard::SvmModelFileIsSound((testdata::ScratchDir() + "/missing.model").c_str()));
}

// Every LIBSVM model the build makes passes the check.
TEST(SvmModelFile, BuiltModelsPass)
{
    const std::filesystem::path engine = std::filesystem::path(IDCARD_BINARY_DIR) / "engine";
    int checked = 0;
    for (const char* name : {"ColorIDCopyPredict.model", "CompleteDetect.model", "CloudClassify/2_3.model",
                             "O_0_model.txt", "SIDcopymodel.txt"}) {
        const std::filesystem::path path = engine / name;
        if (!std::filesystem::exists(path))
            continue;
        EXPECT_TRUE(idcard::SvmModelFileIsSound(path.string().c_str())) << name;
        ++checked;
    }
    if (checked == 0)
        GTEST_SKIP() << "no engine directory built";
}

// A vector line that ends before its coefficient made LIBSVM read a null token when the loaders handed it over.
TEST(SvmModelFile, LoadersRefuseAModelLibsvmWouldMisread)
{
    const std::string model = Write("short.model", std::string(kHeader) + "0.5 1:0.25\n\n");
    const std::string range = Write("short.range", "x\n-1 1\n1 0 1\n");
    const std::wstring wide(model.begin(), model.end());
    CMRZ_O_0_Processor o0;
    EXPECT_EQ(o0.LoadModel(wide.c_str()), 0);
    libIDCardQuelby::CSIDCopy_Distinguish copy;
    EXPECT_EQ(copy.LoadModel(wide.c_str()), 0);
    libIDCardQuelby::CFeatureExtract features;
    EXPECT_EQ(features.svm_init(model.c_str(), range.c_str()), 0);
    // The same range file with a sound model loads, so the refusal above is the model's.
    const std::string sound = Write("sound.model", std::string(kHeader) + "0.5 1:0.25\n-0.5 2:1\n");
    EXPECT_EQ(features.svm_init(sound.c_str(), range.c_str()), 1);
}
