// CMRZ_O_0_Processor: decides the letter O against the digit 0 in machine-readable zones with a support-vector
// model. Each listed character read as "O" or "0" is cut out of the line's grey image, resampled to 33 x 42,
// smoothed, and described by 97 features (gradient-direction planes over a 3 x 3 grid, the box's aspect, the
// planes' totals and 16 rings of the smoothed image); the model "O_0_model.txt" of the engine directory chooses.
#pragma once

#include "base/StdStr.h"
#include "engine/QuelbyTypes.h"
#include "image/ImageTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

class CRawImage;
class CRecogInfo;
struct svm_model;

class CMRZ_O_0_Processor
{
public:
    static constexpr int kWidth = 33;
    static constexpr int kHeight = 42;
    static constexpr int kPlanes = 8;
    static constexpr int kFeatures = 97;
    static constexpr const wchar_t* kModelName = L"O_0_model.txt";

    CMRZ_O_0_Processor();
    ~CMRZ_O_0_Processor();
    // A copy starts without a model and loads it on first use.
    CMRZ_O_0_Processor(const CMRZ_O_0_Processor&);
    CMRZ_O_0_Processor& operator=(const CMRZ_O_0_Processor&);

    // Loads directory + "O_0_model.txt" when no model is loaded (0 when that fails: the results stay as they
    // were), then re-decides the listed positions; 1.
    int Predict(CStdStringW& indexText, CRecogInfo& setting, CStdStringW& directory);
    // Releases any model and loads the LIBSVM model file; 1 loaded, 0 not (also for a path longer than 1023 bytes
    // in UTF-8, or a file that is not a LIBSVM model).
    int LoadModel(const wchar_t* path);
    void FreeModel();
    bool IsModelLoaded() const { return m_model != nullptr; }
    // Re-decides every listed position whose first candidate is "O" or "0", then lets the document number's check
    // digit choose between the two (ChooseByDocumentNumberDigit); 0 for an empty index text, else 1.
    int ReClassifyOand0(CStdStringW& indexText, CRecogInfo& setting, const svm_model* model);
    // The document number of a zone line (positions 0-8 of a line of 44 or 36, 5-13 of a line of 30), whose check
    // digit follows it, with its listed characters read as "O" or "0": when the digit does not hold and exactly one
    // choice of changes to the other of the two, among each character's own candidates, makes it hold, that choice
    // is taken (the two candidates swap places with their distances). true when a choice was taken.
    static bool ChooseByDocumentNumberDigit(const std::vector<int>& positions, std::vector<OCR_RESULT>& line);

    // Positions named by an index text: tokens separated by ",", one digit or two digits (10 x first + second);
    // tokens of other lengths or with other characters name none.
    static std::vector<int> IndexPositions(const CStdStringW& indexText);
    // Bilinear resampling of an 8-bit image into the target's size (11-bit weights, source positions below 0 taken
    // as 0). 1, or 0 when either image is not an 8-bit image with pixels.
    static int resizeGrayImage(CRawImage& source, CRawImage& target);
    // Directional smoothing of an 8-bit image into the target (a zero border around the image): each pixel becomes
    // a quarter of the largest of 2v plus its two neighbours along the row, the column and the two diagonals.
    // 1, or 0 when the source is not an 8-bit image with pixels.
    static int smoothGrayImage(CRawImage& source, CRawImage& target);
    // Eight planes of kHeight x kWidth gradient magnitudes by direction, from the Scharr gradients (divided by 16)
    // of a smoothed kWidth x kHeight image; plane p at [p * kHeight * kWidth + y * kWidth + x].
    static void DirectionPlanes(CRawImage& smoothed, std::vector<uint32_t>& planes);
    // The 97 features of a character box of an 8-bit image; false when the box holds nothing of the image.
    static bool GetFeatures(CRawImage& image, tagRECT box, std::vector<double>& features);

private:
    struct ModelDeleter
    {
        void operator()(svm_model* model) const;
    };
    std::unique_ptr<svm_model, ModelDeleter> m_model;
};
