// CAutoCrop: finds documents in a still photo by their printed text and reports one rectangle per document with a
// direction code and a skew value.
//
// Direction codes: 0 undecided (found by frame lines only), 1 upright, 2 the card's top edge faces the image's
// right side, 3 upside down, 4 the top edge faces the image's left side. Skews are radians with RotateEx's sign.
//
// Decided here:
// - Every AutoCrop call starts the text-analysis members (m_bHorText, m_nTextPos, the two line averages,
//   m_vecIDRects, m_vecTextLine, m_fAngle, m_bBackFound) from their defaults, so an object kept for several calls
//   answers like a fresh one. The straight-border settings are kept.
// - The line averages are the mean height and width of the lines one analysis took (0 when it took none); they are
//   never mixed with the sums of an earlier analysis.
//
// The members are grouped by the file that defines them: AutoCrop.cpp (object, dispatcher, orderings) and
// AutoCropIDText.cpp (ID-card text analysis, line skew), AutoCropIDBack.cpp (card-back locator),
// AutoCropRefine.cpp (text region, front and back refinement, number-line placement) and AutoCropResize.cpp (edge
// completion).
#pragma once

#include "cardcrop/CardGeometry.h"
#include "cardcrop/FrameLineSource.h"
#include "image/RawImage.h"
#include "ipservice/LiineInfo.h"
#include "ipservice/TextLineInfo.h"

#include <vector>

using libIPLayout::TextLineInfo;

class CAutoCrop
{
public:
    CAutoCrop();
    ~CAutoCrop();

    // Empties the results, stores the type and runs that type's crop (0 ID card, 1 Taiwan ID card, 2 health card,
    // 3 driving licence, 4 vehicle licence, 5 passport, 6 organisation certificate). The image is not changed.
    // Any other type returns 0 with empty results.
    int AutoCrop(CRawImage& image, int type);
    // The citizen-number line's rectangle; false (and zeros) when no such line was found.
    bool GetIDRegion(tagRECT& rect);
    void GetRegion(std::vector<tagRECT>& regions);

    // The frame-line detector the crops use; without one they find no frame line.
    void SetLineSource(IFrameLineSource* source) { m_lineSource = source; }

    // ---- AutoCropIDCard.cpp ---------------------------------------------------------------------------------
    // Front and back of an ID card, alone or in pairs, front first; always 1.
    int AutoCropIDCard(CRawImage& image);
    bool IsSingleEx(std::vector<tagRECT>& rects, tagRECT& region, bool horText, bool& splitRows);
    bool IsSingle(std::vector<tagRECT>& rects, tagRECT& region, bool horText, bool& splitRows);
    bool IsCrossCorner(std::vector<tagRECT>& rects, tagRECT& region, bool& splitRows);
    bool IsRegionValid(std::vector<tagRECT>& rects, tagRECT& region, bool splitRows);
    void PostProcessByRegion(bool firstIsFront, bool secondIsFront);
    // Frame lines of a grey image, level ones sorted by y, upright ones by x.
    void DetectLine(CRawImage& grey, std::vector<LIINE_INFO>& hLines, std::vector<LIINE_INFO>& vLines, double scale);

    // ---- AutoCropIDText.cpp ---------------------------------------------------------------------------------
    // Text lines of a 1-bit image: accepted line rectangles into rects, their direction into horText, the
    // citizen-number line into m_vecIDRects, the line averages and the text angle. flag is not read.
    void JudgeTextDirection_IDCard(CRawImage& image, std::vector<tagRECT>& rects, bool& horText, bool flag);
    // The same over lines a layout analysis already found in image.
    void JudgeTextLines_IDCard(CRawImage& image, const std::vector<TextLineInfo>& layout, std::vector<tagRECT>& rects,
                               bool& horText);
    // The card back by its two stacked label lines or its spaced title; 1 with backRect and backDirect set.
    int FindCardBackRegion(CRawImage& image, tagRECT region, bool horText, tagRECT& backRect, int& backDirect);
    // Card rectangle and direction projected from the label pair; backRect holds the text region on entry.
    void CardBackResizeRegion(tagRECT first, tagRECT second, bool horText, int& backDirect, tagRECT& backRect);
    // Card rectangle and direction projected from the title line.
    void CardBackResizeRegion(tagRECT title, bool horText, int& backDirect, tagRECT& backRect);
    // Longest chain of neighbouring boxes and its angle in radians; returns the chain length.
    int CalTextAngle(std::vector<tagRECT>& boxes, bool horText, float& angle);
    // Whether b continues a's line.
    bool IsValidNNC(const tagRECT& a, const tagRECT& b, bool horText);
    // Mean of the angles; 0 when either list is empty.
    float CalAngle(std::vector<int>& counts, std::vector<float>& angles);

    // ---- AutoCropRefine.cpp, AutoCropResize.cpp ---------------------------------------------------------------
    // Narrows region to the text lines and sets m_nTextPos.
    void CalTextLineRegion(std::vector<tagRECT>& rects, tagRECT& region, bool horText, bool strict);
    // Bounding box of the text boxes centred in search, clipped to it; out unchanged when none qualifies.
    void CalRegionPos(std::vector<tagRECT>& rects, tagRECT& search, bool horText, tagRECT& out);
    // Front refinement: appends one region (unless its frame box is too small); true when placed by the
    // citizen-number line. Modes: 0 the nearest frame line, 1 the longest.
    bool AccurateCrop(CRawImage& image, std::vector<tagRECT>& rects, tagRECT& region, std::vector<LIINE_INFO>& hLines,
                      std::vector<LIINE_INFO>& vLines, bool horText, bool isSingle, int modeH, int modeV);
    // Back refinement: always appends one region with direction direct; returns 0.
    int AccurateCropBackCard(CRawImage& image, tagRECT region, std::vector<LIINE_INFO>& hLines,
                             std::vector<LIINE_INFO>& vLines, int direct, int modeH, int modeV);
    void ResizeRegionByID(bool horText, tagRECT& box, int& direct, float& angle);
    int CalIDRegionElem(int& maxHeight, int& maxWidth, int& avgWidth, int& avgHeight);
    void CalIDAngle(bool horText, int avgWidth, int avgHeight, float& angle);
    void ResizeRegionByLine(std::vector<LIINE_INFO>& hLines, std::vector<LIINE_INFO>& vLines, tagRECT& box);
    void ResizeRegion(bool leftFound, bool topFound, bool rightFound, bool bottomFound, bool isSingle, bool horText,
                      double ratio, tagRECT& region, tagRECT& box);
    void ResizeRegionByHealthID(bool horText, tagRECT& box);
    void ResizeRegionByCandidateLine(std::vector<LIINE_INFO>& hCand, std::vector<LIINE_INFO>& vCand, bool horText,
                                     double ratio, tagRECT& region, tagRECT& box, bool clampToRegion);
    void ResizeRegionByRatio(bool leftFound, bool topFound, bool rightFound, bool bottomFound, bool horText,
                             double ratio, tagRECT& region, tagRECT& box);
    // Intersection of a and b; false when it is empty (rectangles sharing an edge overlap).
    bool CalOverLapRegion(tagRECT& a, tagRECT& b, tagRECT& out);
    // Length of a line, in single precision, truncated.
    int GetLineLength(LIINE_INFO& line);
    // Median of three.
    int mid(int first, int second, int third);

    // ---- AutoCropLines.cpp: text-line steps the other crops share ----------------------------------------------
    // Text lines of a 1-bit image: the card type's key line into m_vecIDRects (kept when none is found), the text
    // direction, the lines shaped like it into rects and m_vecTextLine, their mean size and the skew. relaxed also
    // takes thin lines that are long or lie in the middle of the image.
    void JudgeTextDirection(CRawImage& binary, std::vector<tagRECT>& rects, bool& horText, bool relaxed);
    // The same over lines a layout analysis already found in binary.
    void JudgeTextLines(CRawImage& binary, const std::vector<TextLineInfo>& layout, std::vector<tagRECT>& rects,
                        bool& horText, bool relaxed);
    // Joins collinear frame-line pieces; only the end points change.
    void MergeLine(std::vector<LIINE_INFO>& hLines, std::vector<LIINE_INFO>& vLines);
    // One 18-character line candidate; false when its blocks are too small to count at all. touchingSplits: two
    // components that touch count as two characters.
    bool TryIDNumberLine(CRawImage& image, const TextLineInfo& line, int& best, bool touchingSplits);
    // One title candidate of the Taiwan and health cards.
    void TryTitleKeyLine(const TextLineInfo& line);
    // CalTextLineRegion that tells whether any rectangle was accepted.
    bool TextLineRegion(std::vector<tagRECT>& rects, tagRECT& region, bool horText, bool strict);
    // Grey and binary work images of a 1-, 8- or 24-bit photo (binarisation method for 8 and 24 bits) and the
    // work size; false for other depths.
    bool PrepareWork(CRawImage& image, int method, CRawImage& grey, CRawImage& binary);
    bool PrepareWork(CRawImage& image, int colourMethod, int greyMethod, CRawImage& grey, CRawImage& binary);

    // ---- AutoCropLicence.cpp: driving and vehicle licences -----------------------------------------------------
    // Each appends one region, directed by the seal; true when it did.
    bool AutoCropDrivingLicense(CRawImage& image);
    bool AutoCropVehicleLicense(CRawImage& image);
    bool AutoCropLicence(CRawImage& image);
    // The text region bounded by the frame lines near it.
    void CalVLTextLineRegion(std::vector<LIINE_INFO>& hLines, std::vector<LIINE_INFO>& vLines,
                             std::vector<tagRECT>& rects, tagRECT& region, bool horText, bool strict);
    // A strip of text completed to the licence's shape.
    void CalSingleRegion(CRawImage& image, std::vector<tagRECT>& rects, tagRECT& region, bool horText);
    // Drops the ruled lines along the text inside the region.
    void RemoveInRegionLine(std::vector<tagRECT>& rects, std::vector<LIINE_INFO>& hLines,
                            std::vector<LIINE_INFO>& vLines, bool horText, tagRECT region);
    // Refinements of the text region; each appends exactly one region. Modes: 0 the nearest line, 1 the longest.
    void AccurateCropVehicleLicense(CRawImage& binary, std::vector<tagRECT>& rects, tagRECT& region,
                                    std::vector<LIINE_INFO>& hLines, std::vector<LIINE_INFO>& vLines, bool horText,
                                    int modeH, int modeV);
    void AccurateCropDrivingLicense(CRawImage& binary, std::vector<tagRECT>& rects, tagRECT& region,
                                    std::vector<LIINE_INFO>& hLines, std::vector<LIINE_INFO>& vLines, bool horText,
                                    int modeH, int modeV);
    void RefineLicence(CRawImage& binary, std::vector<tagRECT>& rects, tagRECT& region, std::vector<LIINE_INFO>& hLines,
                       std::vector<LIINE_INFO>& vLines, bool horText, int modeH, int modeV, bool driving);
    void ResizeLeft(std::vector<tagRECT>& rects, float ratio, tagRECT& region, tagRECT& box);
    // Direction code from the red seal; 0 when undecided.
    int CalDVLDirect(CRawImage& image, tagRECT region, bool horText);
    // Red pixels of a window of a 24-bit image (0 for other depths).
    void ExtractRedColor(CRawImage& image, tagRECT rect, int& count);

    // ---- AutoCropPassport.cpp: passport page and organisation certificate ---------------------------------------
    // Each appends one region; true when it did.
    bool AutoCropPassport(CRawImage& image);
    bool AutoCropOrganization(CRawImage& image);
    void AccurateCropPassport(CRawImage& binary, std::vector<tagRECT>& rects, tagRECT& region,
                              std::vector<LIINE_INFO>& hLines, std::vector<LIINE_INFO>& vLines, bool horText, int modeH,
                              int modeV);
    void AccurateCropOrganization(CRawImage& binary, std::vector<tagRECT>& rects, tagRECT& region,
                                  std::vector<LIINE_INFO>& hLines, std::vector<LIINE_INFO>& vLines, bool horText,
                                  int modeH, int modeV);
    // The page placed from the machine-readable line, its direction and skew.
    void ResizeRegionByJiduma(bool horText, tagRECT& box, int& direct, float& angle);
    // Sides of box moved back out to outer where text lies between them; whichSide 0 all, 1 top, 2 right,
    // 3 bottom, 4 left.
    void ResizeSide(std::vector<tagRECT>& rects, tagRECT outer, tagRECT& box, bool horText, int whichSide);
    // Whether the rectangles meet; touching counts.
    bool BeIntersection(tagRECT a, tagRECT b);
    // The rectangle the frame lines enclose; region holds the image frame on entry. Always 1.
    int CalLineRegion(std::vector<LIINE_INFO>& hLines, std::vector<LIINE_INFO>& vLines, tagRECT& region);
    // The text region or the frame rectangle.
    void CalBSRegion(std::vector<tagRECT>& rects, tagRECT textRegion, tagRECT lineRegion, tagRECT& region);
    void ResizeByTextLine(std::vector<tagRECT>& rects, tagRECT textRegion, tagRECT lineRegion, tagRECT& region);
    // The certificate's box from region R and the frame lines (steps shared with the photo-side refinement).
    tagRECT OrganizationBox(const tagRECT& R, std::vector<LIINE_INFO>& hLines, std::vector<LIINE_INFO>& vLines,
                            int modeH, int modeV);

    // ---- AutoCropTaiwan.cpp: Taiwan ID card and health card ----------------------------------------------------
    // Each crops one card of ratio 5/3; true when a region was appended.
    bool AutoCropTaiWanIDCard(CRawImage& image);
    bool AutoCropHealthCard(CRawImage& image);
    // Mode 1 places the card from its title line (CalTaiWanIDRegion); 0 for other modes or no lines.
    int FindRegion(std::vector<TextLineInfo> const& lines, tagRECT& rect, int mode);
    // rect holds the full image on entry; 1 when the card was placed from the title line.
    int CalTaiWanIDRegion(std::vector<TextLineInfo> const& lines, tagRECT& rect);
    // 1 when y > 0 and some line starts at or below y.
    int FindTaiWanTextLine_x(std::vector<TextLineInfo> const& lines, int y);

    // ---- AutoCropPhoto.cpp: photo side, vehicle-licence back, text-line merge ------------------------------------
    // Empties the results, starts the text analysis afresh, stores the type and runs its crop: 0 the photo side,
    // 1 to 5 the document crops of those types; 0 for any other type.
    int AutoPhotoCrop(CRawImage& image, int type);
    bool AutoPhotoCropBSCard(CRawImage& image);
    // Appends one region; always 0. flag is not read.
    int AccuratePhotoCropBSCard(CRawImage& binary, std::vector<tagRECT>& rects, tagRECT& region,
                                std::vector<LIINE_INFO>& hLines, std::vector<LIINE_INFO>& vLines, bool horText,
                                bool flag, int modeH, int modeV);
    // Sides moved out to frame lines just beyond them.
    void ResizeBSCardSide(std::vector<LIINE_INFO>& hLines, std::vector<LIINE_INFO>& vLines, bool horText, tagRECT& box);
    // The first region reaches out to a further frame line when the strip in between holds text.
    void ResizeRegionByGradient(CRawImage& grey, std::vector<LIINE_INFO>& hLines, std::vector<LIINE_INFO>& vLines,
                                bool horText);
    // Whether the text lines of a strip look like part of a w x h card.
    bool StripHasText(const std::vector<TextLineInfo>& lines, int w, int h, bool horText);
    // An 8-bit image of grey's size: 255 minus grey inside rect (edges included), 255 elsewhere.
    void CalGradientImage(CRawImage& grey, CRawImage& out, tagRECT rect);
    // The text region of a vehicle licence's back page from its text rectangles; 1 when estimated.
    int AutoCalVLCardBackRect(CRawImage& grey, std::vector<tagRECT>& rects, tagRECT& rect);
    // Joins text lines of one row whose pieces lie close; 0 for an empty list, else 1.
    int MergeHorLine(std::vector<TextLineInfo>& lines);
    double CalLineAllBlockAverWidth(const TextLineInfo& line);
    double CalLineAllBlockAverHeight(const TextLineInfo& line);
    double CalLineAllBlockAverSpace(const TextLineInfo& line);
    // The lines of a run that join a neighbour, in index order.
    void MergeSingleLine(std::vector<TextLineInfo>& lines, const std::vector<int>& run, std::vector<int>& joined);
    // The bounding rectangle of the listed lines.
    void GetAppointLineInfo(const std::vector<TextLineInfo>& lines, const std::vector<int>& joined, tagRECT& rect);
    // The character boxes of the other listed lines appended to the first one's.
    void MergeLineAllBlock(std::vector<TextLineInfo>& lines, const std::vector<int>& joined);

    // ---- Orderings (strict weak orders) ------------------------------------------------------------------------
    static bool sort_text_top(const TextLineInfo& a, const TextLineInfo& b) { return a.rect.top < b.rect.top; }
    static bool sort_text_left(const TextLineInfo& a, const TextLineInfo& b) { return a.rect.left < b.rect.left; }
    static bool sort_x(const tagRECT& a, const tagRECT& b) { return a.left < b.left; }
    static bool sort_y(const tagRECT& a, const tagRECT& b) { return a.top < b.top; }
    static bool sort_score(const FOUR_LIINES& a, const FOUR_LIINES& b) { return a.fScore > b.fScore; }
    static bool sort_text_line_width_reverse(const TextLineInfo& a, const TextLineInfo& b);
    static bool sort_text_line_width(const TextLineInfo& a, const TextLineInfo& b);
    static bool sort_text_line_height(const TextLineInfo& a, const TextLineInfo& b);
    static bool sort_f_valid(float a, float b) { return a < b; }
    static bool sort_text_long(const std::vector<tagRECT>& a, const std::vector<tagRECT>& b)
    {
        return a.size() > b.size();
    }
    static bool sort_by_Lx(const LIINE_INFO& a, const LIINE_INFO& b) { return a.ptStart.x < b.ptStart.x; }
    static bool sort_by_Ly(const LIINE_INFO& a, const LIINE_INFO& b) { return a.ptStart.y < b.ptStart.y; }
    static bool sort_by_LyMax(const LIINE_INFO& a, const LIINE_INFO& b) { return a.ptStart.y > b.ptStart.y; }
    static bool sort_by_Len(const LIINE_INFO& a, const LIINE_INFO& b) { return a.nLength > b.nLength; }

    std::vector<tagRECT> m_vecRegion;
    std::vector<int> m_vecDirect;
    std::vector<float> m_vecAngle;
    int m_nTextPos = 0;
    int m_nAvgLineHeight = 0;
    int m_nAvgLineWidth = 0;
    int m_nMinCardWidth = 300;
    int m_nMinCardHeight = 200;
    int m_nProdDirect = 0;
    bool m_bProdJudgeDirect = true;
    FOUR_POINTS m_nProdCorner{};
    bool m_bProdQuadCorner = false;
    int m_nImgWidth = 0;
    int m_nImgHeight = 0;
    std::vector<tagRECT> m_vecIDRects;
    bool m_bHorText = true;
    int m_nCardType = 0;
    float m_fAngle = 0.0f;
    float m_fProdScale = 1.0f;
    std::vector<TextLineInfo> m_vecTextLine;
    int m_nProdSrcWidth = 0;
    CRawImage m_imgWork;
    bool m_bBackFound = false;
    int m_nProdCardType = 0;
    int m_nProdCardHeight = 0;
    int m_nProdCardWidth = 0;
    bool m_bProdSpecialCard = false;

private:
    IFrameLineSource* m_lineSource = nullptr;
    // One pass of the ID-card crop: binarisation 6 and the first-pass rules, or 8 and the second-pass rules.
    void AutoCropIDCardPass(CRawImage& image, bool firstPass);
    // The frame lines picked around a region and the box they bound.
    struct EdgeLines
    {
        tagRECT box{};
        bool left = false, top = false, right = false, bottom = false;
        std::vector<LIINE_INFO> hCand, vCand;
    };
    EdgeLines PickEdgeLines(const tagRECT& region, std::vector<LIINE_INFO>& hLines, std::vector<LIINE_INFO>& vLines,
                            int modeH, int modeV, bool front);
    // Left and top at least 1, right and bottom inside the work image.
    void ClampBox(tagRECT& box) const;
    // The text-analysis members back to their defaults.
    void ResetTextState();
    // The citizen-number line among the layout lines, into m_vecIDRects.
    void FindIDNumberLine(CRawImage& image, const std::vector<TextLineInfo>& layout);
};
