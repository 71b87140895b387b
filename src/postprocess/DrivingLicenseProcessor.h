// CDrivingLicenseProcessor: the holder's name and the licence class of Chinese driving licences, both on the first
// recognition unit of their field. The name is checked as a Chinese name, characters the segmenter split in two are
// joined and read again, and bright flat boxes are removed; the class keeps the published class tokens.
#pragma once

#include "image/RawImage.h"
#include "postprocess/CharReader.h"
#include "postprocess/NameCH.h"
#include "templates/IDCardTemplate.h"

#include <vector>

class CDrivingLicenseProcessor
{
public:
    explicit CDrivingLicenseProcessor(CCharReader& reader = CLocateCharReader::Instance()) : m_pReader(&reader) {}

    // A field without units is left alone by both.
    void ProcessName(CIDCardTemplate& tpl, std::vector<COutPutResult>& fields, int index);
    // Keeps the class tokens A1-A3, B1-B2, C1-C6, D, E, F, M, N and P, read from the first five candidates.
    void ProcessClass(CIDCardTemplate& tpl, std::vector<COutPutResult>& fields, int index);
    void mergeOversegment(CIDCardTemplate& tpl, std::vector<COutPutResult>& fields, int index);
    void postprocessName(CIDCardTemplate& tpl, std::vector<COutPutResult>& fields, int index);
    // Bilinear resampling of an 8-bit image to the target's size.
    static void resizeGrayImage(CRawImage& source, CRawImage& target);

private:
    CCharReader* m_pReader;
    CNameCH m_NameCH;
};
