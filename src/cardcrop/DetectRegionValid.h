// CDetectRegionValid: the text test behind side-line confirmation of preview frames. A region spanned by four
// side lines counts only when a third of it shows the expected card's text: for method 0 the identity card's
// back (two rows, each a short label, a gap and the value; the text angle comes out in degrees), for method 2 a
// machine-readable line of 40 to 50 characters; other methods pass. With the retry flag a failed test is repeated
// on the top third read the other way round, which reports the card as turned.
#pragma once

#include "image/RawImage.h"

#include <vector>

class CDetectRegionValid
{
public:
    bool DetectValid(CRawImage& grey, tagRECT region, int method, float& angle, bool& turned);
    bool IsIDCardBack(std::vector<tagRECT>& boxes, float& angle, int mode);
    bool IsHaveJiduma(std::vector<tagRECT>& boxes, int mode);
    bool IsHaveID(std::vector<tagRECT>& boxes);
    static float CalAngle(std::vector<tagRECT>& boxes);

    static bool CompareL(const tagRECT& a, const tagRECT& b) { return a.left < b.left; }
    static bool CompareR(const tagRECT& a, const tagRECT& b) { return a.right > b.right; }
    static bool CompareT(const tagRECT& a, const tagRECT& b) { return a.top < b.top; }

    bool m_bRetryTop = false;

private:
    static std::vector<tagRECT> Boxes(CRawImage& grey, const tagRECT& window, int method);
};
