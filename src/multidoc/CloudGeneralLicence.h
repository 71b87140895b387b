// What the driving-licence path shares with the Japanese licence's recognition-based variant: the preparation of
// the work images and the choice of a card's four boundary lines, each with the rules that differ between them.
#pragma once

#include "multidoc/CloudGeneral.h"

namespace multidoc {

// Preparation of a licence photo up to the card search.
struct LicencePrep
{
    bool licenceGrey = true;  // GetGrayBinImgDV (colour filter 0); else GetGrayBinImg
    bool japanSkew = false;   // the skew from text-row lines before the orientation check; else the text skew after
    int orientationType = 17; // recogniser sub type of the orientation check
};

// Steps 1 to 6 of a licence fast path: 0 with the grey and binary work images ready, or the path's failure code.
int PrepareLicence(CCloudGeneral& cg, std::vector<CRawImage>& out, CRawImage& image, int height, int width,
                   CRawImage& grey, CRawImage& binary, const LicencePrep& prep);

// A licence fast path: the preparation, the card rectangles, the images from them.
using RectFinder = int (CCloudGeneral::*)(CRawImage, CRawImage, bool&, std::vector<tagRECT>&);
using ImageMaker = int (CCloudGeneral::*)(std::vector<CRawImage>&, CRawImage&, std::vector<tagRECT>, int);
int RunLicenceFast(CCloudGeneral& cg, std::vector<CRawImage>& out, CRawImage& image, int type, int height, int width,
                   const LicencePrep& prep, RectFinder findRects, ImageMaker makeImages);

// The text lines of two boxes or more of the binary work image and their union; false for none.
bool LicenceTextLines(CCloudGeneral& cg, CRawImage& binary, std::vector<libIPLayout::TextLineInfo>& lines, tagRECT& U);
// None of the four coordinates is 0.
bool NoZeroSide(const tagRECT& r);

// The card-line rules that differ between the licences.
struct CardLineRules
{
    int titleReach = 2;         // a titled top line may not lie wholly this many character heights above the title
    bool boundedBottom = false; // bottom lines longer than 0.8 w and at most 1.2 w
};

// One image per card from its four boundary lines, or an upright cut; true when an image was appended.
bool SelectCardLines(CCloudGeneral& cg, const CardLineRules& rules, tagRECT rect, std::vector<LIINE_INFO>& left,
                     std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& bottom,
                     std::vector<CRawImage>& out, bool title);

// The card rectangle with each side that has no border line of a quarter of its length in its list (`missing`,
// indexed by kSideLeft ... kSideBottom) moved to where the longest found borders crossing it end, a sixteenth of
// the card beyond them; false when no side moved.
bool RefitMissingSides(const tagRECT& rect, const std::vector<LIINE_INFO>& top, const std::vector<LIINE_INFO>& bottom,
                       const std::vector<LIINE_INFO>& left, const std::vector<LIINE_INFO>& right, tagRECT& refit,
                       bool missing[4]);

// A licence's images from its card rectangles: -5 for none; the whole source image when one rectangle covers at
// least wholeShare of the work image; otherwise the per-card cut, -5 when it gave nothing.
using CardCutter = int (CCloudGeneral::*)(std::vector<CRawImage>&, CRawImage&, std::vector<tagRECT>&, int);
int ImagesFromRects(CCloudGeneral& cg, std::vector<CRawImage>& out, CRawImage& grey, std::vector<tagRECT>& rects,
                    int type, float wholeShare, CardCutter cut);

// Candidate order of a key-word reading: top edge ascending, bottom edge descending, black pixels descending.
enum class KeyOrder { kTopUp, kBottomDown, kPixelsDown };

std::vector<OCR_RESULT> ReadKeyArea(CRawImage& grey, CRawImage& binary, const tagRECT& area, bool aspectTest,
                                    float aspectMax, KeyOrder order, int subType, int a, int b);

// The auto-crop's first cut set upright by its direction code (0 undecided, 1 upright, 2 top edge right, 3 upside
// down, 4 top edge left) and levelled by its skew a (radians).
void TurnAutoCropCut(CCloudGeneral& cg, CRawImage& cut, int d, float a, bool horText);

} // namespace multidoc
