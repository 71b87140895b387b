// CConnComponentAnalysis: connected components of a 1-bit image (set bits black) as CConnBlock records, either of
// the black pixels or of the white ones. Boxes are right and bottom exclusive.
#pragma once

#include "image/ImageTypes.h"
#include "image/RawImage.h"

#include <cstdint>
#include <vector>

// One component.
class CConnBlock
{
public:
    virtual ~CConnBlock() = default;

    tagRECT rect;
    int32_t pixels = 0;
    // 1 when created; 3 rule-like, 4 too large, 5 removed (by classification or merged into another block).
    uint8_t cls = 1;
    int32_t reserved1 = 0;
    int32_t reserved2 = 0;
    // Passed to a line created from this block as its line number.
    int32_t line = -1;
};

class CConnComponentAnalysis
{
public:
    virtual ~CConnComponentAnalysis() = default;

    // Chooses the target pixels: true black (set bits), false white.
    void SetConnBlockColor(bool black) { m_bTargetBlack = black; }
    // Labels the target pixels of height rows of width pixels into out (appended): 1, or 0 for null rows or a
    // size below 1.
    int ConnComponentsAnalysis(unsigned char** rows, int width, int height, std::vector<CConnBlock>& out);
    // The same on a 1-bit image; 0 for an empty image or another depth.
    int ConnComponentsAnalysisEx(CRawImage& image, std::vector<CConnBlock>& out);
    // True when the masked value of a pixel (0 or not) counts as target.
    bool IsTargetElement(unsigned char bit) const { return (bit != 0) == m_bTargetBlack; }

    // One pass of 8-connected runs with one label per column of the previous row. A component merged into
    // another stays in the list with class 5. An isolated run of at most 2 pixels starts no component unless the
    // next row holds a target pixel beside or below it.
    int AnalysisBaseRegionMerging(unsigned char** rows, int width, int height, std::vector<CConnBlock>& out);
    // Breadth-first growth over the 4 neighbours of every unvisited target pixel.
    int AnalysisBaseSeedGrowth(unsigned char** rows, int width, int height, std::vector<CConnBlock>& out);

private:
    bool m_bTargetBlack = true;
    // 1 seed growth, any other value region merging; there is no setter.
    int32_t m_nMethod = 2;
};
