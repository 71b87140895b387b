/*
 * Answers each request with a fixed failure code, as no method sets m_bLibraryLoaded to true:
 * Predict gives -2, InitDLL and LoadModel 0.
 */
#include "classify/MoirePredictor.h"

namespace libIDCardQuelby {

int CMoirePredictor::Predict(CRawImage& /*image*/, CStdStr<wchar_t>& /*engineDir*/)
{
    if (!m_bLibraryLoaded)
        return -2;
    return -2;
}

int CMoirePredictor::InitDLL(const wchar_t* /*path*/)
{
    return m_bLibraryLoaded ? 1 : 0;
}

int CMoirePredictor::LoadModel(const wchar_t* /*path*/)
{
    m_bModelLoaded = false;
    return 0;
}

} // namespace libIDCardQuelby
