// CLocateLineProcess finds the text lines inside a located region and writes them into the template's lines.
// Lines and boxes are right/bottom exclusive; the region's located-element list
// (region.locateLine.locateInfo.vecCharRect) holds the found lines in image coordinates.
#pragma once

#include "locate/Base.h"
#include "locate/TextLineExtractor.h"
#include "templates/Region.h"

#include <vector>

class CLocateLineProcess : public CBase
{
public:
    // 0 when lines were found and placed, 1 otherwise.
    int LocateLine(CRegion& region, std::vector<CAnchor>& anchors);
    // Settings and margins to pixels (the bands stay in percent). 1.
    int Convert(CLocateLine& locateLine, int width, int height);
    // Lines from connected components placed on the template's lines: 0 placed, 1 none extracted, 2 too few pass
    // the size tests, 3 too few fit the template lines.
    int LocateLineByCc(CRegion& region, CRawImage& grey);
    // With more lines than nMinElementNum, cuts the list before the first gap of at least nMaxSpace. 0, or 1 with
    // the list untouched.
    int CheckLineSpace(CLocateInfo& settings);
    // 1 when a line is taller than 1.32 x nStandardHeight.
    int CheckHeight(CLocateInfo& settings);
    // Drops candidates that do not look like a line of characters (too many wide boxes, wide gaps, no boxes), when
    // there are more than nMinElementNum. 0.
    int RemoveInvalidLine(CRegion& region);

    // Line finders: they fill the located-element list (working-image coordinates). 0 found, else the failed step.
    int LocateLinebyGrayChange(CLocateLine& locateLine);
    int LocateLineByProject(CLocateLine& locateLine);
    int LocateLineByProjectAndGray(CLocateLine& locateLine, CRawImage& grey);
    // Line rows from grey row means and spreads in the search rectangle. 0, or 1 (list empty) when too few.
    int LocateLineGrayVertical(CLocateInfo& settings);
    // Each line's left and right from grey block statistics in the search rectangle. 0.
    int LocateLineGrayHorizontal(CLocateInfo& settings);
    // Widens the rows top .. bottom of a line while the edge rows are dark and varied. 0.
    int ConfirmLineEdge(int maxHeight, int minHeight, const std::vector<float>& spread, const std::vector<float>& mean,
                        double avgSpread, double avgMean, int w, int count, int& top, int& bottom);
    // Line rows from the row projection of the 1-bit working image (mode 3: components filled first and close
    // runs joined). 0, or 1 (list empty) when too few.
    int LocateLineProjectVertical(CLocateInfo& settings, int mode);
    // Each line's left and right from the column projection; lines without a clear run are removed. 0.
    int LocateLineProjectHorizontal(CLocateInfo& settings);
    int LocateLineGrayHorizontalEx(CLocateInfo& settings);

    // Acceptance: widens the candidates by the margins, drops surplus ones, checks lines of known content and
    // assigns the candidates to the template's lines. 0 accepted, 1 not; the list holds the candidates afterwards.
    int PostProcessLinePos(CRegion& region, std::vector<CAnchor>& anchors, bool cardImage);
    // 0 when a line of known content was read in one of the rectangles (or no line has known content), else the
    // number of lines of known content read in none.
    int CheckKeywords(CRegion& region, std::vector<CAnchor>& anchors, std::vector<tagRECT>& rects);
    // Positions of the candidates forming a chain of gaps nMinSpace .. nMaxSpace, from the top or the bottom. 0, or
    // 1 with keep empty for fewer than 3 candidates.
    int GetRevomeLineInfo(CLocateInfo& settings, bool fromTop, std::vector<int>& keep);
    // Assigns the candidates to the lines from the top and from the bottom, inserting records for surplus ones and
    // removing lines that got none. 1 when at least nMinElementNum lines hold a rectangle, else 0.
    int ConfirmLinePos(std::vector<CLine>& lines, CLocateInfo& settings, bool cardImage);
    // Assigns the candidates to the lines that have a rectangle by the order-keeping assignment of largest total
    // vertical overlap; a line left without one keeps its distance to the nearest assigned line. lineMatches gets
    // each line's candidate, candidateMatches each candidate's line (-1: none). 1.
    int MatchLines(std::vector<CLine>& lines, CLocateInfo& settings, std::vector<int>& lineMatches,
                   std::vector<int>& candidateMatches);

private:
    // Left and right of every line from column runs; grey: the looser variant without the fill tests.
    int ProjectHorizontal(CLocateInfo& settings, bool grey);
    // The filters after a finder, the move into the region and the acceptance; true when the lines were placed.
    bool AcceptFound(CRegion& region, std::vector<CAnchor>& anchors);
    CTextLineExtractor m_extractor;
};
