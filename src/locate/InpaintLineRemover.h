// CInpaintLineRemover: the ruled-line remover segmentation uses by default, over CInpaint_: EraseLine goes to the
// grey inpainting (inpaintGrayImage, dots per the caller's flag), EraseLineInBinImage to the line erasure
// (eraseLines with mode = the setting's bInpaintLine).
#pragma once

#include "locate/Inpaint.h"
#include "locate/LocateChar.h"

class CInpaintLineRemover : public CLineRemover
{
public:
    int InpaintGrey(CRawImage& grey, CRawImage& binary, CRawImage& outGrey, CRawImage& outBinary, bool dots) override
    {
        return m_inpaint.inpaintGrayImage(grey, binary, outGrey, outBinary, dots);
    }
    int EraseLines(CRawImage& grey, CRawImage& binary, CRawImage& outGrey, CRawImage& outBinary, int mode,
                   bool dots) override
    {
        return m_inpaint.eraseLines(grey, binary, outGrey, outBinary, mode, dots);
    }

private:
    libIDCardQuelby::CInpaint_ m_inpaint;
};
