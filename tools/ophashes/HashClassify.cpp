// Cases of the whole-image SVM classifier and of a recognition through the flat API: the 288 features, the label
// and probability of each engine model on each photo in colour and in grey, the classifier's answers on odd sizes,
// and the return code and fields of a zone reading and of a card-side classification of each photo. The models and
// templates are read from the engine directory beside the binary (build/engine for build/bin/ophashes).
#include "OpHashes.h"

#include "api/IDCardAPI.h"
#include "base/CommanfuncIDCard.h"
#include "classify/FeatureExtract.h"

#include <cstdint>
#include <memory>
#include <string>

namespace {

using libIDCardQuelby::CFeatureExtract;

struct Model
{
    const char* name;
    const char* model;
    const char* range;
};

const Model kModels[] = {
    {"complete", "CompleteDetect.model", "CompleteDetectnormal.txt"},
    {"colourcopy", "ColorIDCopyPredict.model", "ColorIDCopynormal.txt"},
    {"side2_3", "CloudClassify/2_3.model", "CloudClassify/2_3normal.txt"},
    {"side5_28", "CloudClassify/5_28.model", "CloudClassify/5_28normal.txt"},
    {"side6_30", "CloudClassify/6_30.model", "CloudClassify/6_30normal.txt"},
    {"side14", "CloudClassify/14.model", "CloudClassify/14normal.txt"},
    {"thaiturn", "ThaiIDDirect.model", "ThaiIDDirectnormal.txt"},
};

// Predict's answer and, where features can be had, the features, label and probability of the model.
uint64_t HashPrediction(const Model& m, CRawImage& image)
{
    CFeatureExtract svm;
    CStdStr<wchar_t> model(CCommanfuncIDCard::s2ws(ophashes::EngineDir() + m.model).c_str());
    CStdStr<wchar_t> range(CCommanfuncIDCard::s2ws(ophashes::EngineDir() + m.range).c_str());
    ophashes::Hasher h;
    h.Value(svm.Predict(image, model, range));
    h.Image(image); // Predict leaves its image as it was
    if (image.m_nBitCount == 8 && image.Rows() != nullptr) {
        unsigned short features[libIDCardQuelby::kSvmFeatures] = {0};
        h.Value(svm.extract_feat(image.Rows(), image.m_nWidth, image.m_nHeight, features));
        h.Add(features, sizeof(features));
        int label = 0;
        double probability = 0.0;
        h.Value(svm.svm_classify(image.Rows(), image.m_nWidth, image.m_nHeight, label, probability));
        h.Value(label);
        h.Value(probability);
    }
    return h.Result();
}

// Field names and values of the current reading.
void HashFields(ophashes::Hasher& h)
{
    for (int index = 0; index < 64; ++index) {
        wchar_t name[300] = {}, value[300] = {};
        int capacity = 300;
        if (GetFieldName(index, name, &capacity) != 0)
            break;
        capacity = 300;
        h.Value(GetRecogResult(index, value, &capacity));
        h.Add(name, sizeof(name));
        h.Add(value, sizeof(value));
    }
}

bool Started()
{
    static const bool started = InitIDCard(L"", 1, CCommanfuncIDCard::s2ws(ophashes::EngineDir()).c_str()) == 0;
    return started;
}

const ophashes::Registrar kClassify([](const std::vector<ophashes::Source>& sources,
                                       std::vector<ophashes::Case>& cases) {
    for (const ophashes::Source& source : sources)
        for (const Model& m : kModels) {
            cases.push_back({source.name + " svm " + m.name + " colour", [&source, &m] {
                                 CRawImage colour;
                                 ophashes::CopyOf(source, colour);
                                 return HashPrediction(m, colour);
                             }});
            cases.push_back({source.name + " svm " + m.name + " grey", [&source, &m] {
                                 CRawImage colour, grey;
                                 ophashes::CopyOf(source, colour);
                                 colour.TrueColorToGray(&grey, 0);
                                 return HashPrediction(m, grey);
                             }});
        }
    // Sizes below the classifier's 2 x 2, around its 192 x 192 picture and with odd widths; a 1-bit picture is
    // refused.
    const int sizes[][3] = {{1, 1, 8},     {1, 5, 24},     {2, 2, 8},      {2, 2, 24},    {3, 7, 24},
                            {191, 193, 8}, {192, 192, 24}, {193, 191, 24}, {37, 1001, 8}, {1001, 37, 24},
                            {640, 480, 8}, {333, 221, 24}, {64, 64, 1}};
    for (const auto& s : sizes)
        cases.push_back({"synthetic " + std::to_string(s[0]) + "x" + std::to_string(s[1]) + "x" + std::to_string(s[2]) +
                             " svm side2_3",
                         [s] {
                             CRawImage image;
                             ophashes::Synthetic(image, s[0], s[1], s[2]);
                             return HashPrediction(kModels[2], image);
                         }});
    cases.push_back({"empty svm side2_3", [] {
                         CRawImage image;
                         return HashPrediction(kModels[2], image);
                     }});

    // Readings through the flat API: the two-line zone of 44, the three-line zone of 30, and the identity card's
    // sides (told apart by the card-side model).
    for (const ophashes::Source& source : sources) {
        const std::string path = std::string(OPHASHES_TESTDATA_DIR) + "/documents/" + source.name;
        for (const auto& zone : {std::make_pair("44", &RecogMRZEx), std::make_pair("30", &RecogThreeLinesMRZ)})
            cases.push_back({source.name + " recog mrz" + zone.first, [path, read = zone.second] {
                                 ophashes::Hasher h;
                                 h.Value(Started());
                                 h.Value(LoadImageToMemory(CCommanfuncIDCard::s2ws(path).c_str(), 1));
                                 h.Value(read());
                                 HashFields(h);
                                 return h.Result();
                             }});
        cases.push_back({source.name + " recog card side", [path] {
                             ophashes::Hasher h;
                             h.Value(Started());
                             h.Value(LoadImageToMemory(CCommanfuncIDCard::s2ws(path).c_str(), 1));
                             int any[] = {0};
                             ResetIDCardID();
                             AddIDCardID(2, any, 1);
                             AddIDCardID(3, any, 1);
                             h.Value(RecogIDCard());
                             h.Value(GetSubID());
                             HashFields(h);
                             return h.Result();
                         }});
    }
});

} // namespace
