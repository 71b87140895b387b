// CMoirePredictor: the screen-recapture (moire) test. The system ships no recapture model library, so the test
// loads nothing and answers -2 (predictor not available) for every picture.
#pragma once

#include "base/StdStr.h"
#include "image/RawImage.h"

namespace libIDCardQuelby {

class CMoirePredictor
{
public:
    // -2: the model library is not loaded.
    int Predict(CRawImage& image, CStdStr<wchar_t>& engineDir);
    // The library-loaded flag; nothing is loaded.
    int InitDLL(const wchar_t* path);
    // Without the library no model can be read: 0.
    int LoadModel(const wchar_t* path);
    void FreeModel() { m_bModelLoaded = false; }
    void FreeDLL() { m_bLibraryLoaded = false; }

private:
    bool m_bModelLoaded = false;
    bool m_bLibraryLoaded = false;
};

} // namespace libIDCardQuelby
