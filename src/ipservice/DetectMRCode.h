// CDetectMRCode looks for the machine-readable zone of a travel document inside a search rectangle of a camera
// frame and tells its layout: 1033 three rows of 30 characters, 1034 two rows of 44, 1036 two rows of 36, 0 none.
// Characters of MRZ size are gathered into text rows by their vertical profile, each row into runs of evenly
// spaced characters of similar height; the long runs decide the layout.
#pragma once

#include "image/RawImage.h"

#include <vector>

typedef std::vector<tagRECT> VECNNC;

class CDetectMRCode
{
public:
    enum {
        kNone = 0,
        kThreeRows30 = 1033,
        kTwoRows44 = 1034,
        kTwoRows36 = 1036,
        kMinRunLength = 29,
    };

    // The layout code; zone receives the zone in image coordinates (S itself when no layout was recognised) and
    // angle its slope in radians (0 when none was measured).
    int DetectCode(CRawImage& image, tagRECT S, tagRECT& zone, float& angle);
    // The layout of the character boxes of a binarised crop; zone (in crop coordinates) is set when at least two
    // runs were found.
    int JudgeType(CRawImage& crop, std::vector<tagRECT>& chars, tagRECT S, tagRECT& zone, float& angle);
    static int CalWordLinePos(CRawImage& crop, std::vector<tagRECT>& chars, std::vector<tagRECT>& rows);
    static int CalWordLinePos(double* profile, int height, int width, std::vector<tagRECT>& rows);
    // Appends the runs of at least 29 characters of row; 1 when the row had a character, else 0.
    int CalCurLineNCC(tagRECT row, std::vector<tagRECT>& chars, std::vector<VECNNC>& runs);
    // b may follow a in a run: similar height, similar vertical centre, a gap below 1.2 character heights.
    static bool IsValidNNC(const tagRECT& a, const tagRECT& b);
    static bool sort_x(const tagRECT& a, const tagRECT& b);
    static int mid(int a, int b, int c);
    // The median slope of the first three runs; 1 when measured, 0 (angle untouched) otherwise.
    int CalAngle(CRawImage& crop, std::vector<VECNNC>& runs, float& angle);
};
