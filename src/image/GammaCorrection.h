// Gamma correction of 8- and 24-bit images through a 256-level lookup table.
#pragma once

#include "image/ImageProcessor.h"

#include <vector>

class CGammaCorrection : public CImageProcessor
{
public:
    explicit CGammaCorrection(CRawImage* source) : CImageProcessor(source), m_table(256, 0) {}

    void SetGamma(float gamma) { m_fGamma = gamma; }
    // table[i] = powf((i + 0.5) / 256, gamma) * 256 - 0.5, truncated to a byte (negative values give 0).
    void BuildTable();
    // Maps every byte of an 8- or 24-bit source through the table into the target. 0 when the source has no pixels
    // or is 1-bit, or the target cannot be initialised; else 1 (other bit counts are left unwritten).
    int ProcessTo(CRawImage* target) override;
    // Replaces the source by its corrected copy; 1.
    int Process() override;

    const std::vector<unsigned char>& Table() const { return m_table; }

private:
    std::vector<unsigned char> m_table;
    float m_fGamma = 1.0f;
};
