// CTraining: learns, writes and reads the PCA filter's model. Samples (normalised grey images, one column each)
// grouped into classes are projected into a principal-component space refined by a discriminant projection;
// each class keeps its centre and the eigen-decomposition of its projected scatter.
//
// Model file: little-endian fields, no header. A matrix is columns (int32), rows (int32), then rows x columns
// float64 in row-major order. In order: sample width, height (int32); mean (W*H x 1); projection (W*H x d,
// unit columns); distance scale (float64, the largest distance between two projected training samples); class
// count n (int32); n class records (first column, last column, sample count, class id, name length L, all int32,
// then L bytes of UTF-8 without terminator); centres (d x n); eigenvalue count (int32, n) and that many 1 x k
// matrices (largest first); eigenvector count (int32, n) and that many d x k matrices of unit columns.
// A file whose sizes overflow, disagree (W*H rows, d, n, k) or run past its end fails the load. Names are
// decoded as UTF-8 without touching the process locale.
#pragma once

#include "base/StdStr.h"
#include "classify/ClassifierID.h"
#include "classify/ClsTemplate.h"
#include "classify/ImgData.h"
#include "classify/Matrix.h"

#include <vector>

// The feature vector of a sample as the PCA filter and its trainer see it: zoomed to width x height when its
// size differs, contrast-stretched, smoothed and normalised to mean 0 and deviation 1, then its bytes read as
// signed 8-bit values (the normalisation keeps its results modulo 256, so -1 is stored as 255), rows one after
// another in one column. Empty for an empty sample or a failed step.
CMatrix PcaFeatureVector(const CImgData& sample, int width, int height);
// The same of a sample of srcHeight rows of srcWidth grey pixels read where they lie; empty also for a null row
// table or a null row.
CMatrix PcaFeatureVector(const unsigned char* const* rows, int srcWidth, int srcHeight, int width, int height);
// The normalised bytes the feature vector is read from (width x height, each the low byte of its value); false
// and sample empty where PcaFeatureVector gives an empty vector.
bool PcaNormalisedSample(const unsigned char* const* rows, int srcWidth, int srcHeight, int width, int height,
                         CImgData& sample);

class CTraining
{
public:
    CTraining() = default;
    virtual ~CTraining() = default;

    // Reads the training configuration ("Size", "Pca", "Lda" and the repeated "Doc" children of the root); the
    // thresholds are decimals given to SetPcaThres and SetLdaThres. 0 when the file does not load, else 1.
    int Init(const wchar_t* path) { return ReadConfig(path); }
    int ReadConfig(const wchar_t* path);
    // 0 and nothing stored below 1, else 1.
    int SetResolution(int resolution);
    // Accept 0 < x <= 1 (1); else 0 and nothing stored.
    int SetPcaThres(double x);
    int SetLdaThres(double x);
    int AddOneIdClass(const CClassifierID& cls);
    // Appends the feature vector of the sample (PcaFeatureVector) to the sample matrix; 0 for an empty sample.
    int AddImgSample(const CImgData& sample);
    // Samples reach the trainer through AddImgSample: 1.
    int LoadTrainingData() { return LoadImages(); }
    int LoadImages() { return 1; }

    // Builds the projection, projects the samples and fills the distance scale, class centres and per-class
    // eigen-decompositions; 0 when the projection comes out empty.
    int Train();
    // W = (PCA basis) x (LDA basis), unit columns; empty when any step gives nothing.
    CMatrix GenerateOptimalSpace();

    // The model file; 0 when it cannot be opened (or, reading, is not a sound model), else 1.
    int SaveDataToFile(const wchar_t* path) const;
    int ReadDataFromFile(const wchar_t* path);

    // W^T (x - mean); empty for an empty x.
    CMatrix Map(const CMatrix& x) const;
    // Each column minus the row mean of X; empty for an empty X.
    static CMatrix Centralize(const CMatrix& x);
    // Within-class scatter of the projected samples A (one column each).
    CMatrix CalculSw(const CMatrix& a) const;
    // Between-class scatter: the total scatter of A minus Sw.
    static CMatrix CalculSb(const CMatrix& a, const CMatrix& sw);
    // sqrt(sum (a_i - b_i)^2) for two single columns of equal length, else 0.
    static double EuclideanDistance(const CMatrix& a, const CMatrix& b);
    // One row: the distance of y to each class centre / to each projected sample; empty for an empty y or one of
    // more than one column.
    CMatrix CalcuDistToClassCenter(const CMatrix& y) const;
    CMatrix CalculDist(const CMatrix& y) const;

    // Index of the first class whose columns hold column, else -1.
    int GetClassIndex(int column) const;
    int GetClassId(int index) const;
    CStdStr<wchar_t> GetClassDescrip(int index) const;
    CMatrix GetSampleProj(int index) const;
    CMatrix GetOriTrainData(int classId) const;
    // Each class's id and name (at most 259 characters) into consecutive entries of table (n entries).
    void GetTemplate(CClsTemplate* table) const;
    std::vector<CMatrix> GetClsEigenValue() const { return m_vecEigenValue; }
    std::vector<CMatrix> GetClsEigenVector() const { return m_vecEigenVector; }
    // Drops the first two characters and reads the rest as hexadecimal; characters that are not hex digits
    // count as 0.
    static int Str16ToInt(const CStdStr<wchar_t>& text);
    static int CharToInt(wchar_t c);
    static int Power16(int n);

    std::vector<CClassifierID> m_vecClass;
    int m_nResolution = 0;
    CMatrix m_matSamples;
    CMatrix m_matCentred;
    CMatrix m_matProj;
    CMatrix m_matMean;
    double m_dDistScale = 0.0;
    CMatrix m_matProjSamples;
    CMatrix m_matCenter;
    int m_nWidth = 128;
    int m_nHeight = 128;
    std::vector<CStdStr<wchar_t>> m_vecSamplePath;
    std::vector<CStdStr<wchar_t>> m_vecTemplateName;
    std::vector<CStdStr<wchar_t>> m_vecDocId;
    std::vector<CMatrix> m_vecEigenValue;
    std::vector<CMatrix> m_vecEigenVector;
    double m_dPcaThresh = 1.0;
    double m_dLdaThresh = 1.0;
};
