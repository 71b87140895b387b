// CAssemble: joins two overlapping scans of one page into one image, one above the other or side by side. A
// textured window of the second scan is located in the first by sequential similarity tests on random samples,
// and the seam is put on the whitest row or column of the overlap.
#pragma once

#include "image/ImageProcessor.h"

#include <cstdint>
#include <random>

class CAssemble : public CImageProcessor
{
public:
    // Where the sample window of the second image lies in the first.
    struct MatchRecord
    {
        int32_t firstX = 0;
        int32_t firstY = 0;
        int32_t secondX = 0;
        int32_t secondY = 0;
        int32_t differing = 0; // pixels of the whole window that differ at the match
    };

    explicit CAssemble(CRawImage* source) : CImageProcessor(source) {}

    // The random windows and samples come from this operator's own generator; a given seed gives the same join.
    void SetSeed(uint64_t seed) { m_random.seed(seed); }

    int ProcessTo(CRawImage*) override { return 0; }
    int Process() override { return 0; }
    // Joins first and second into result (second below first when vertical is non-zero, else to its right). 0 for
    // differing or unsupported bit counts; 8-bit inputs leave the result untouched.
    virtual int ProcessImg(CRawImage* result, CRawImage* first, CRawImage* second, int vertical);

    // Locates the window on the grey work images; 1 when a match was found.
    int SSDA(CRawImage* first, CRawImage* second, int vertical);
    // Chooses the seam in the overlap of the work images at the matched displacement.
    int FindBlank(CRawImage* first, CRawImage* second, int vertical);
    int SealBinImage(CRawImage* result, CRawImage* first, CRawImage* second, int vertical);
    int SealGrayImage(CRawImage* result, CRawImage* first, CRawImage* second, int vertical);
    int SealTrueColorImage(CRawImage* result, CRawImage* first, CRawImage* second, int vertical);

    const MatchRecord& Match() const { return m_match; }
    int Seam() const { return m_nSeam; }

private:
    int Seal(CRawImage* result, CRawImage* first, CRawImage* second, int vertical);
    int Random(int lo, int hi); // uniform in lo .. hi inclusive

    MatchRecord m_match;
    int m_nSeam = 0; // row (vertical) or column of the first image where the second takes over
    std::mt19937_64 m_random{0x5eed5eedULL};
};
