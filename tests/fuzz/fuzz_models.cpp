// The model and range files of the classifiers, each used on a small picture once it loads: the PCA model of the
// document classifier (projection, Euclidean and MQDF distances), and, as a LIBSVM model, the O-0 model of the
// machine-readable zones, the copy model of identity cards (read only) and the whole-image models of the predictors,
// these with a fixed range file. An input starting with "x" is a range file instead (the predictors' svm-scale ranges),
// used to scale the features of the picture. The same bytes go to every reader of their kind, so that a built
// model file is a seed as it is.
#include "FuzzSupport.h"

#include "classify/FeatureExtract.h"
#include "classify/FilterPCA.h"
#include "classify/ImgData.h"
#include "classify/SIDCopyDistinguish.h"
#include "locate/MRZ_O_0_Processor.h"

#include <svm.h>

#include <string>
#include <vector>

using namespace libIDCardQuelby;

namespace {

// A picture with a dark frame and a few bars at bitCount 8 or 24, the same for every input.
CRawImage SamplePicture(int width, int height, int bitCount)
{
    std::vector<uint8_t> source(static_cast<size_t>(12 * 8 * (bitCount == 24 ? 3 : 1)), 230);
    for (size_t i = 0; i < source.size(); ++i)
        if (i % 7 == 0 || i % 11 == 3)
            source[i] = static_cast<uint8_t>(20 + i % 50);
    const fuzzsupport::Picture p =
        fuzzsupport::DrawPicture(source, 12, width, height, bitCount, fuzzsupport::PackedRow(width, bitCount));
    CRawImage image;
    image.Init(width, height, bitCount, 300);
    if (image.Rows() != nullptr)
        for (int y = 0; y < height; ++y)
            std::copy(p.rows[static_cast<size_t>(y)], p.rows[static_cast<size_t>(y)] + p.stride, image.Rows()[y]);
    return image;
}

// A range file that keeps every feature of the predictors' models, for the models read from the input.
const std::string& FixedRangeFile()
{
    static const std::string path = [] {
        std::string text = "x\n-1 1\n";
        for (int i = 1; i <= kSvmFeatures; ++i)
            text += std::to_string(i) + " 0 " + std::to_string(64 + i) + "\n";
        return fuzzsupport::WriteScratch("range-fixed.txt", reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CRawImage grey = SamplePicture(64, 40, 8);
    const std::string path = fuzzsupport::WriteScratch("model.bin", data, size);
    const std::wstring wide = fuzzsupport::Wide(path);

    if (size > 0 && data[0] == 'x') {
        CFeatureExtract ranges;
        if (ranges.svm_load_normpara(path.c_str()) == 1) {
            unsigned short features[kSvmFeatures] = {0};
            if (ranges.extract_feat(grey.Rows(), grey.m_nWidth, grey.m_nHeight, features) == 0)
                ranges.ScaleFeatures(features);
        }
        return 0;
    }

    CFilterPCA pca;
    if (pca.LoadLib(wide.c_str()) == 1) {
        CImgData sample(grey.Rows(), grey.m_nWidth, grey.m_nHeight);
        if (pca.Map(sample) == 1) {
            pca.EuclideanProcess();
            pca.MQDFProcess();
        }
    }

    CMRZ_O_0_Processor letters;
    letters.LoadModel(wide.c_str());

    // Only read: the copy check scales every picture to 896 x 569 first, seconds under the sanitizers.
    CSIDCopy_Distinguish copies;
    copies.LoadModel(wide.c_str());

    CFeatureExtract predictor;
    if (predictor.svm_init(path.c_str(), FixedRangeFile().c_str()) == 1) {
        int label = 0;
        double probability = 0.0;
        predictor.svm_classify(grey.Rows(), grey.m_nWidth, grey.m_nHeight, label, probability);
    }
    return 0;
}
