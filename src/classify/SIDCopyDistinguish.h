// CSIDCopy_Distinguish: tells a black-and-white photocopy from a genuine colour card by the colour content of an
// 8 x 8 grid of blocks, classified by a LIBSVM model ("SIDcopymodel.txt" of the engine directory).
#pragma once

#include "base/StdStr.h"
#include "image/RawImage.h"

#include <memory>
#include <vector>

struct svm_model;

namespace libIDCardQuelby {

// One pixel's colour components as passed to RGB2HSV.
struct BGR_CORLOR
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
};

struct HSV_VALUE
{
    float h = 0.0f; // degrees, 0 to below 360
    float s = 0.0f; // 0 to 0.99
    float v = 0.0f; // 0 to 0.99
};

class CSIDCopy_Distinguish
{
public:
    CSIDCopy_Distinguish() = default;
    ~CSIDCopy_Distinguish() { FreeModel(); }
    CSIDCopy_Distinguish(const CSIDCopy_Distinguish&) = delete;
    CSIDCopy_Distinguish& operator=(const CSIDCopy_Distinguish&) = delete;

    // The model's label; -3 when the model cannot be loaded (tried again next call); 1 at once for an 8-bit
    // picture, -1 for a picture that is neither 8- nor 24-bit. Works on a copy: the caller's picture is unchanged.
    int Predict(CRawImage& image, CStdStr<wchar_t>& engineDir);
    // Releases any model, then loads the path; 1 when a model was loaded.
    int LoadModel(const wchar_t* path);
    void FreeModel();
    bool IsModelLoaded() const { return m_model != nullptr; }
    // Scales so that both sides reach at least width x height (the larger factor), bilinear with the last row and
    // column repeated; 0, or -1 for depths other than 8 and 24 (image unchanged).
    static int ResizeImage(CRawImage& image, int width, int height);
    static HSV_VALUE RGB2HSV(BGR_CORLOR colour);
    // The 128 features of a 24-bit picture in block order: colourfulness, then bin presence, for each block.
    static std::vector<double> Features(const CRawImage& image);

private:
    struct ModelDeleter
    {
        void operator()(svm_model* model) const;
    };
    std::unique_ptr<svm_model, ModelDeleter> m_model;
};

} // namespace libIDCardQuelby
