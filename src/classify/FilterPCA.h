// CFilterPCA: the PCA filter (type 0x8) of the document-class classifier. The whole image, shrunk to the model's
// small grey sample, is projected into the model's discriminant space (CTraining) and compared with the class
// centres; a candidate template is kept when its classes come close enough.
//
// Distances: a template's distance is the smallest scaled distance of its classes, on the 0 to 10000 scale of
// EuclideanProcess (distance x 10000 / the model's distance scale, at most 10000), so "FilterThresh" is a share
// of the training spread: score = 1 - distance / 10000. In MQDF mode (ClustType 1) each class's scaled g takes
// the place of its Euclidean distance. A model that cannot carry MQDF (a class with under 8 eigenvalues or under
// 7 eigenvectors, which a model of under 9 classes always has, or a delta not above 1e-10) fails Init for
// ClustType 1; a distance scale of 0 fails Init whatever the type.
//
// A PCA template whose class list names no valid class (none, or only indexes outside the model) is handled like
// a template without PCA information: it keeps its place among the others.
//
// "Lib" names a file of the classifier directory: an absolute path or one with a ".." part fails Init.
#pragma once

#include "classify/ClsTemplate.h"
#include "classify/FilterBase.h"
#include "classify/ImgData.h"
#include "classify/Matrix.h"

#include <vector>

// One "Dictionary" entry of the filter element (stored, used for nothing).
struct TABLE_PCA
{
    CStdStr<wchar_t> strName;
    int nID = 0;
};

// The five best classes of the last Euclidean or MQDF pass; entries past the class count keep what they held.
struct CLS_RESULT
{
    struct Entry
    {
        int nClassId = 0;
        wchar_t szName[260] = {0};
        int nDist = 0;
        int nIndex = 0;
    };
    Entry entries[5];
};

class CFilterPCA : public CFilterBase
{
public:
    CFilterPCA() { m_fThresh = 0.7f; }

    bool Init(CMarkup* markup, CStdStr<wchar_t> directory) override;
    // 0 for an image that is not 8-bit or is empty, for no templates, or when the sample cannot be mapped; else 1
    // with the valid templates set. The resolutions are not used.
    int Filter(CRawImage& image, int xDpi, int yDpi, const std::vector<CTemplate*>& templates) override;

    // Reads the model file into the members: 1, or 0 when it cannot be opened or is not a sound model.
    int LoadLib(const wchar_t* path);
    // Normalises and projects a sample into m_matSample: 1, or 0 for an empty sample or feature vector.
    int Map(CImgData& sample);
    // The same for height rows of width grey pixels read where they lie (the page is not copied).
    int Map(const unsigned char* const* rows, int width, int height);

    // Smallest scaled distance (0 to 10000) of the listed classes by the filter's ClustType; 10000 when no listed
    // class is valid or the pass fails; 0 for an unknown ClustType.
    float CalculDist(const std::vector<int>& classes);
    float CalculEuclideanDist(const std::vector<int>& classes);
    // Scaled Euclidean / MQDF distance of every class into m_vecScaled, ranked into m_Result; 1, or 0 when the
    // sample or the model does not fit.
    int EuclideanProcess();
    int MQDFProcess();
    int IDCFilter();

    bool IsNeed(CTemplate* t) const;
    // The valid class indexes of the template's PCA information; false when it lists none.
    bool FindTpl(CTemplate* t, std::vector<int>& classes) const;
    void DistinguishTpls(const std::vector<CTemplate*>& all, std::vector<CTemplate*>& pca,
                         std::vector<CTemplate*>& others) const;
    void SetOutputTpls(const std::vector<CTemplate*>& all, const std::vector<CTemplate*>& matched,
                       const std::vector<CTemplate*>& others);

    int Classify(CImgData& sample) { return Map(sample) ? IDCFilter() : 0; }
    int ClassifyEx(CImgData&) { return 1; }
    void GetResult(CLS_RESULT* out) const
    {
        if (out != nullptr)
            *out = m_Result;
    }
    int QDFProcess(const CMatrix& x, const CMatrix& samples) const;
    double CalcuMahalanobisDist(const CMatrix& x, const CMatrix& samples) const;

    int32_t m_nOrder = 0;
    int m_nSampleWidth = 0;
    int m_nSampleHeight = 0;
    CMatrix m_matCenter;
    double m_dDistScale = 0.0;
    CLS_RESULT m_Result;
    CMatrix m_matMean;
    CMatrix m_matProjT;
    CMatrix m_matSample;
    std::vector<CClsTemplate> m_pClass;
    std::vector<CMatrix> m_vecEigenValue;
    std::vector<CMatrix> m_vecEigenVector;
    int m_nClassCount = 0;
    std::vector<TABLE_PCA> m_vecDict;
    CStdStr<wchar_t> m_strLib;
    int m_nTrunDim = 7;
    int m_nClustType = 0;
    float m_fDefaultThresh = 0.71f;
    int m_nOutputType = 0;

private:
    // Ranks the scaled distances of all classes into the first min(n, 5) entries of m_Result.
    void Rank();
    // The model carries MQDF: every class with 8 eigenvalues and 7 eigenvectors and a delta above 1e-10.
    bool CarriesMqdf() const;
    float MqdfDelta() const;

    std::vector<int> m_vecScaled;
};

extern const CFilterRegistrar kFilterPCARegistrar;
