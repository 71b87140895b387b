// CUVFibre: finds the short luminous security fibres an identity document shows under ultraviolet light. Thin
// bright structures of the colour-value channel are paired with thin closed edge pairs of a Canny edge map; places
// where the second picture of the card shows dark print are rejected. Keeps its parameter set and the last boxes.
#pragma once

#include "image/ImageTypes.h"
#include "image/RawImage.h"

#include <list>
#include <vector>

namespace libIDCardQuelby {

class CUVFibre
{
public:
    CUVFibre();

    // The number of fibres found (at least the set's minimum), 0 when fewer were found (no boxes kept) or the
    // pictures cannot be searched (under 41 x 121 pixels, of unequal sizes, 1-bit), -2 for a set other than 1, 2.
    int IsExistFibre(CRawImage uvImage, CRawImage visibleImage, int parameterSet);
    // The box of found fibre index; nothing is written for an index outside the list.
    void GetFibrePos(int index, int& left, int& top, int& right, int& bottom) const;
    // 1 and nothing changes when a set was already chosen; set 1 or 2 installs that set and gives 1; else 0.
    int InitParameters(int set);

    // The tests of the search, each on a copy of its picture.
    void GetCCFromVChannel(CRawImage uv, std::vector<tagRECT>& boxes, int set);
    bool FilterCCFromVChannel(CRawImage piece, tagRECT box);
    bool IsAvailableRect(CRawImage piece);
    bool DiagonalDensity(CRawImage piece);
    bool TextCheck(CRawImage visibleGrey, tagRECT box);

    int FibreCount() const { return static_cast<int>(m_lstFibres.size()); }

private:
    // Installs a row of the parameter table: false for a set other than 1 and 2.
    bool ApplySet(int set);

    std::list<tagRECT> m_lstFibres;
    int m_nMinCount = 2;
    int m_nCannyLow = 62;
    int m_nCannyHigh = 78;
    int m_nMaxInnerWidth = 6;
    int m_nPrintThreshold = 120;
    float m_fBrightFactor = 1.7f;
    float m_fMaxDensity = 8.52f;
    bool m_bParametersChosen = false;
};

} // namespace libIDCardQuelby
