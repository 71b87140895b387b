// CRawImage: the image handed between all subsystems. It adds no data to CDib, only the pixel accessors, the YUY2
// conversions and the image operations. Each operation builds one single-purpose operator on this image, runs it
// and returns its answer. An operation with a target writes into the target and leaves this image unchanged; a
// null target means in place (this image is replaced by the result).
#pragma once

#include "base/Export.h"
#include "image/Dib.h"
#include "image/ImageTypes.h"

class IDCARD_API CRawImage : public CDib
{
public:
    CRawImage() = default;
    // An empty image; the path is neither loaded nor stored.
    explicit CRawImage(const wchar_t* path);
    CRawImage(const CRawImage& source);
    // Moves take over the pixel block without copying it (see CDib).
    CRawImage(CRawImage&& source) noexcept = default;
    ~CRawImage() override = default;
    CRawImage& operator=(const CRawImage& source);
    CRawImage& operator=(CRawImage&& source) noexcept = default;
    CRawImage& operator=(const CDib& source);

    // Pixel access. GetBincolor takes the column first, Setpointcolor the row first.
    int GetBincolor(int x, int y, bool* black) const;
    int GetBincolor(unsigned char** rows, int x, int y, bool* black) const;
    // Colour packs red in bits 0..7, green in 8..15, blue in 16..23.
    int Setpointcolor(int row, int column, unsigned long colour);
    int Setpointcolor(int row, int column, bool black);

    // YUY2 conversions: 1 on success, 0 when this image is not in the YUY2 form.
    int ConVertYUY2ToGray(CRawImage* target);
    int ConVertYUY2ToRGB888(CRawImage* target);

    // Rotation, flipping, inversion and shape correction.
    int Rotate(CRawImage* target, unsigned long option, double angle);
    // angle in radians.
    int RotateEx(CRawImage* target, unsigned long option, double angle, int interpolation, int keepSize,
                 int background);
    int RotateSmallAngle(CRawImage* target, double angle, bool flag);
    int ShapeCorrect(CRawImage* target, int mode, tagPOINT p0, tagPOINT p1, tagPOINT p2, tagPOINT p3);
    int FlipHori(CRawImage* target);
    int FlipVert(CRawImage* target);
    int Invert(CRawImage* target, tagRECT rect);
    int EraseBlackHole(CRawImage* target, int a, int b, int c);

    // Skew.
    double CalculateSkew();
    double CalculateSkewEx(int method, int t0, int t1, int t2, int t3, int t4, int t5);
    double DetectSkew();

    // Connected components.
    int GetConnectedComponent(int minCount, tagRECT* rects, int& count);
    int GetMaxCon(int& largest);

    // Grey conversion, filters and page measures.
    int TrueColorToGray(CRawImage* target, int filter);
    int GrayToBinaryBlock(CRawImage* target, int a, int b);
    int MedianFilter(CRawImage* target);
    int Enhancement(CRawImage* target, int a, int b);
    int EnhancementEx(CRawImage* target, int a, int b, int p);
    int DescreenRect(tagRECT& rect, int scale, CRawImage* target);
    int Assemble(CRawImage* first, CRawImage* second, int vertical);
    int LayerRedBlack(CRawImage* red, CRawImage* black);
    int GetBlackCount(int& a, int& b);
    int IsBlankPage(int a, int b, int c);

    // Binarisation (method numbers 0 .. 11) and grey-level corrections.
    int GrayToBinary(CRawImage* target, int method);
    int GammaCorrection(CRawImage* target, float gamma);
    int DeSpeckle(CRawImage* target, int option);

    // One-dimensional run morphology of 1-bit images; direction 1 vertical, 2 horizontal, 3 both. These work on
    // this image whatever the target.
    int binDilate(CRawImage* target, int direction, int n);
    int binErode(CRawImage* target, int direction, int n);
    int binOpen(CRawImage* target, int direction, int n);
    int binClose(CRawImage* target, int direction, int n);

    // Cropping, perspective and pasting.
    int Crop(CRawImage* target, tagRECT rect);
    int PerspectiveTransform(CRawImage* target, int x0, int y0, int x1, int y1, int x2, int y2, int x3, int y3,
                             int width, int height);
    int PerspectiveTransformEx(CRawImage* target, int x0, int y0, int x1, int y1, int x2, int y2, int x3, int y3,
                               int X0, int Y0, int X1, int Y1, int X2, int Y2, int X3, int Y3, int width, int height);
    int Paste(CRawImage* piece, tagPOINT point);
    int Combinate(CRawImage* second, CRawImage* target, int mode);
    int CreatThumbImage(CRawImage* target, tagSIZE size);

    // Erasing, border removal, filling and rectangle fitting.
    int EraseBlackBorder(CRawImage* target, int unused);
    int EraseRect(CRawImage* target, tagRECT rect, unsigned long colour, int side);
    int FillBin2BlockColor(tagPOINT point, int a, int b);
    int AdjustRect(tagRECT& rect);

    // Colour conversions, colour measures and grey filters.
    int BinToGray(CRawImage* target);
    int BinToTrueColor(CRawImage* target);
    int GrayToTrueColor(CRawImage* target);
    int GrayEdgeExtract(CRawImage* target, int unused);
    int coBlurAverage_c(CRawImage* target, int mode);
    int AdjustColor(CRawImage* target, int type, int amount, unsigned char* table, int channel);
    int ExtractTextColor(tagRECT rect, unsigned long& background, unsigned long& ink);
    int GetColumnRGB(int& red, int& green, int& blue, int column);
    int GetLineRGB(int& red, int& green, int& blue, int row);

    // Operations carried out by the image itself.
    void ReduceImage(CRawImage* target, int factor);
    int PastImage(CRawImage& piece, tagPOINT centre);
    int BinPastImage(CRawImage& piece, tagPOINT centre);
    // The process-wide point transform: (xi, yi) maps to (Xi, Yi).
    static void SetPTParams(int x0, int y0, int x1, int y1, int x2, int y2, int x3, int y3, int X0, int Y0, int X1,
                            int Y1, int X2, int Y2, int X3, int Y3);
    static void transformPoint(int x, int y, int& X, int& Y);
};
