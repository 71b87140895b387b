#include "KernelCases.h"
#include "image/Cpu.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Every operation of the table on every image, hashed, with the vector kernels allowed or not.
std::map<std::string, uint64_t> HashAll(std::vector<kernelcases::Source>& sources, bool plain)
{
    imagecpu::ForcePlainPath(plain);
    std::map<std::string, uint64_t> hashes;
    for (kernelcases::Source& source : sources)
        for (const kernelcases::Operation& op : kernelcases::Operations()) {
            CRawImage copy;
            copy.Copy(&source.image);
            CRawImage target;
            const int answer = op.run(copy, target);
            hashes[source.name + " " + op.name] = kernelcases::Hash(target, answer);
        }
    imagecpu::ForcePlainPath(false);
    return hashes;
}

// The AVX2 kernels give exactly the pixels of the plain loops: rotations, turns, median, colour conversions,
// morphology, perspective and binarisation over images whose widths fall on and around the vector widths, and
// over the shared photos.
TEST(KernelPath, VectorKernelsMatchPlainLoops)
{
    if (!imagecpu::UseAvx2())
        GTEST_SKIP() << "no AVX2 kernels on this build or processor";
    std::vector<kernelcases::Source> sources = kernelcases::Sources(std::string(IDCARD_TESTDATA_DIR) + "/documents");
    const auto vector = HashAll(sources, false);
    imagecpu::ForcePlainPath(true);
    ASSERT_FALSE(imagecpu::UseAvx2()) << "the plain path cannot be forced";
    const auto plain = HashAll(sources, true);
    ASSERT_EQ(plain.size(), vector.size());
    for (const auto& [name, hash] : plain)
        EXPECT_EQ(hash, vector.at(name)) << name;
}

} // namespace
