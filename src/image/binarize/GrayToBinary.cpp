/*
 * Checks that the source is an 8-bit image, prepares a 1-bit target of the same size and lets the
 * binariser chosen by the method number fill its rows. The binariser lives only for the call and
 * works directly on the row pointers of both images. In-place conversion takes a detour through a
 * temporary copy, which re-enters ProcessTo with two distinct images.
 */
#include "image/binarize/GrayToBinary.h"

#include "image/binarize/AutoBright.h"
#include "image/binarize/BlockBinary.h"
#include "image/binarize/ConThld.h"
#include "image/binarize/Fuzz.h"
#include "image/binarize/ImgPro.h"
#include "image/binarize/Niblack.h"
#include "image/binarize/Otsu.h"
#include "image/binarize/Sauvola.h"
#include "image/binarize/Willner.h"

namespace {

// Works for any class with these two setters, so the binarisers need no common base; CConThld
// names its setters differently and is wired up by hand.
template <class T> void SetBuffers(T& binariser, int width, int height, unsigned char** grey, unsigned char** bits)
{
    binariser.SetGrayImgBuf(width, height, grey);
    binariser.SetBzImgBuf(width, height, bits);
}

} // namespace

int CGrayToBinary::ProcessTo(CRawImage* target)
{
    CRawImage* source = m_pSource;
    if (source == nullptr || source->IsEmpty() || source->m_nBitCount != 8)
        return 0;
    // A call without a separate target becomes an in-place one. It can't loop, because Process
    // comes back with its temporary as source and the old source as target.
    if (target == nullptr || target == source)
        return Process();
    const int w = source->m_nWidth, h = source->m_nHeight;
    // Otsu (7) and Sauvola (8) write every pixel of the target, the other methods are given a white one.
    const bool writesAll = m_nMethod == 7 || m_nMethod == 8;
    if ((writesAll ? target->InitForWriting(w, h, 1, source->m_nResolutionX)
                   : target->Init(w, h, 1, source->m_nResolutionX)) == 0)
        return 0;
    // Rows are fetched after the target has been initialised, so they belong to its new size and
    // depth.
    unsigned char** grey = source->Rows();
    unsigned char** bits = target->Rows();

    switch (m_nMethod) {
    case 0: {
        CAutoBright b;
        SetBuffers(b, w, h, grey, bits);
        b.Binarize1();
        return 1;
    }
    case 1: {
        CConThld b;
        b.SetInImgBuf(w, h, grey);
        b.SetOutImgBuf(w, h, bits);
        b.SetProMode(0);
        b.Binarize();
        return 1;
    }
    case 2: {
        CImgPro b;
        SetBuffers(b, w, h, grey, bits);
        b.SetProMode(0);
        b.Binarize(4, 20.0f);
        return 1;
    }
    case 3: {
        CNiblackBinary b;
        SetBuffers(b, w, h, grey, bits);
        b.SetThreshold();
        b.Binarize();
        return 1;
    }
    // Nothing is drawn: the white target from Init is already the result.
    case 4:
        return 1;
    case 5: {
        CFuzz b;
        SetBuffers(b, w, h, grey, bits);
        b.Binarize();
        return 1;
    }
    case 6: {
        CBlockBinary b;
        SetBuffers(b, w, h, grey, bits);
        return b.Binarize() != 0 ? 1 : 0;
    }
    case 7: {
        COtsu b;
        SetBuffers(b, w, h, grey, bits);
        b.SetThreshold();
        b.Binarize();
        return 1;
    }
    case 8: {
        CSauvolaBinary b;
        SetBuffers(b, w, h, grey, bits);
        return b.Binarize();
    }
    case 9: {
        CNiblackBinaryLab b;
        SetBuffers(b, w, h, grey, bits);
        b.Binarize();
        return 1;
    }
    case 10: {
        CNiblackBinaryLayout b;
        SetBuffers(b, w, h, grey, bits);
        b.Binarize();
        return 1;
    }
    case 11: {
        CWillnerBinary b;
        SetBuffers(b, w, h, grey, bits);
        b.Binarize();
        return 1;
    }
    // Also reached by -1, the value before SetMethod is called; the target has been initialised by
    // then.
    default:
        return 0;
    }
}

// The source is copied into a temporary and binarised from it back into the source. A source that is not an
// 8-bit image is left as it is and the answer is 0, as for a target.
int CGrayToBinary::Process()
{
    CRawImage* source = m_pSource;
    if (source == nullptr || source->IsEmpty() || source->m_nBitCount != 8)
        return 0;
    // The copy preserves the grey levels, since initialising the source as a 1-bit target comes
    // before the binariser reads them.
    CRawImage temporary;
    temporary.Copy(source);
    return temporary.GrayToBinary(source, m_nMethod);
}

int CRawImage::GrayToBinary(CRawImage* target, int method)
{
    CGrayToBinary op(this);
    op.SetMethod(method);
    return target != nullptr ? op.ProcessTo(target) : op.Process();
}
