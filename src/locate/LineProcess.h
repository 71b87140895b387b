// CLineProcess reads the located lines of a region: segments each line's characters, reads them, drops lines that
// cannot be read while the region allows fewer lines, and places the anchors the line and its key words define.
// CRecogUnitProcess produces a line's recognition units: cut from the line by anchors or character positions, or
// read on their own, with the O/0 decision, the expression checks and the character insertions.
//
// The region's located-element list (region.locateLine.locateInfo.vecCharRect) holds the lines as found, one per
// template line; rectangles are right/bottom exclusive.
#pragma once

#include "locate/Base.h"
#include "locate/KeyWordProcess.h"
#include "locate/LocateAnchorProcess.h"
#include "locate/LocateChar.h"
#include "locate/MRZ_O_0_Processor.h"
#include "locate/Recog.h"
#include "templates/Region.h"

#include <vector>

class CRecogUnitProcess : public CBase
{
public:
    // Produces the unit. 0, or 1 when a unit read on its own cannot be segmented.
    int Process(CLine& line, CRecogUnit& unit, std::vector<CAnchor>& anchors, int oIndex, CStdStringW& strAllIndex);
    // 0 when the unit got a rectangle (and, without its own reading, the line's characters inside it), else 1.
    int Locate(CLine& line, CRecogUnit& unit, std::vector<CAnchor>& anchors);
    // The unit's rectangle inside the line from its anchors and character positions. 0, 1 when none results.
    int ConfirmPos(CLine& line, CRecogUnit& unit, std::vector<CAnchor>& anchors, tagRECT& rect);
    // Template 1/10000 values to pixels. 1.
    int Convert(CRecogUnit& unit, int width, int height);
    // path with "/" appended unless it ends in "/" or "\\"; no path: the working directory and "/". 0, 1 when the
    // working directory cannot be read (out unchanged).
    static int GetRealDirectory(const wchar_t* path, CStdStringW& out);

    CLocateChar m_locateChar;
    CRecog m_recog;
    CStdStringW m_strModelDir;
    CMRZ_O_0_Processor m_oAnd0Processor;
    // The O/0 decision of the engine's owner, kept loaded across requests; null: the unit's own, loaded on its
    // first use.
    CMRZ_O_0_Processor* m_pSharedOAnd0 = nullptr;
};

class CLineProcess : public CBase
{
public:
    // Reads all lines of the region from the bottom and from the top. 0.
    int ProcessAllLine(CRegion& region, std::vector<CAnchor>& anchors);
    // Reads one line: 0 on success or when it needs no reading, 1 when its characters cannot be located.
    int Process(CRegion& region, int lineIndex, std::vector<CAnchor>& anchors);
    // Segments the line without reading it. 0 done or not needed, 1 not located.
    int ProcessCharOnly(CRegion& region, int lineIndex, std::vector<CAnchor>& anchors);
    // Places the anchors the line references from its located rectangle. 1 when the line has none, else 0.
    int ConfirmLineAnchor(CRegion& region, int lineIndex, std::vector<CAnchor>& anchors);
    // Template 1/10000 values to pixels. 1.
    int Convert(CLine& line, int width, int height);

    CLocateChar m_locateChar;
    CRecog m_recog;
    CRecogUnitProcess m_recogUnitProcess;
    CKeyWordProcess m_keyWordProcess;
    CLocateAnchorProcess m_locateAnchorProcess;

private:
    void HandImages(CLocateChar& to) const;
    // Removes line k and the located rectangle at position `at`.
    static void RemoveLine(CRegion& region, int k, int at);
};
