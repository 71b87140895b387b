#include "controller/Process.h"

#include <string>

namespace {

// One row of the SVM classification table: the main ids it serves, its model's file stem in "CloudClassify", and
// how a prediction becomes the classified ids.
struct SvmClassRow
{
    int first;
    int second;
    const wchar_t* stem;
    // 0 the classified main id is first when the prediction is non-zero, else second, with sub id 1;
    // 1 main id first and sub id the prediction.
    int use;
};

constexpr SvmClassRow kSvmRows[] = {
    {2, 3, L"2_3", 0},  {5, 28, L"5_28", 0},      {6, 30, L"6_30", 0},      {14, 14, L"14", 1},
    {15, 15, L"15", 1}, {1005, 1005, L"1005", 1}, {2012, 2012, L"2012", 1}, {2013, 2013, L"2013", 1},
};

constexpr int kThaiMainId = 2011;

} // namespace

int CProcess::classifyCurrImagebysvm(const std::vector<CID>& requests, CRawImage& image)
{
    if (requests.empty())
        return 1;
    const int mainId = requests.front().GetMainID();
    for (size_t row = 0; row < std::size(kSvmRows); ++row) {
        const SvmClassRow& r = kSvmRows[row];
        if (mainId != r.first && mainId != r.second)
            continue;
        CStdStr<wchar_t> model = m_strEngineDir + L"CloudClassify/" + r.stem + L".model";
        CStdStr<wchar_t> range = m_strEngineDir + L"CloudClassify/" + r.stem + L"normal.txt";
        const int prediction = m_svmClassify[row].Predict(image, model, range);
        if (prediction < 0)
            return 0;
        if (r.use == 0) {
            m_nClassifiedMainId = prediction != 0 ? r.first : r.second;
            // The pairs 2/3 take sub id 1; the others the prediction.
            m_nClassifiedSubId = r.first == 2 ? 1 : prediction;
        } else {
            m_nClassifiedMainId = r.first;
            m_nClassifiedSubId = prediction;
        }
        return 1;
    }
    return 0;
}

bool CProcess::TurnUprightByOrientationModel(const std::vector<CID>& requests, int autoProcessMode,
                                             CRawImagePlus& image)
{
    bool turned = false;
    if (!requests.empty() && requests.front().GetMainID() == kThaiMainId && autoProcessMode == 1) {
        CStdStr<wchar_t> model = m_strEngineDir + L"ThaiIDDirect.model";
        CStdStr<wchar_t> range = m_strEngineDir + L"ThaiIDDirectnormal.txt";
        if (m_svmClassify.back().Predict(image.srcImage, model, range) == 1) {
            image.srcImage.Rotate(nullptr, 2, 0.0);
            if (!image.dstImage.IsEmpty())
                image.dstImage.Rotate(nullptr, 2, 0.0);
            m_bImageTurned = true;
            turned = true;
        }
    }
    if (image.dstImage.IsEmpty())
        image.dstImage = image.srcImage;
    return turned;
}
