// Connected components of 1-bit images: CConnectAnalyzer labels the 8-connected sets of black pixels in one pass
// over the rows and keeps one CBlockConnect per component; it also erases a component by flood fill, follows an
// outline and measures how straight and slanted a thin component is. ConnectRC is the same labelling over a bare
// row table.
#pragma once

#include "image/ImageProcessor.h"
#include "image/SimpleArrayLocal.h"

#include <cstdint>

// State bytes of the component records.
enum {
    kBlockLabelling = 0, // while the rows are scanned
    kBlockFound = 6,     // every record that the labelling returns
    kBlockMerged = 7,    // merged into an earlier record; removed before the labelling returns
};

// One connected component. Right and bottom are exclusive; the seed is the first pixel found (the leftmost pixel of
// the component's first run in row order), always black.
struct CBlockConnect
{
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    int32_t count; // black pixels
    uint8_t state;
    int32_t seedX;
    int32_t seedY;
    int32_t value; // free for the users of the records; the labelling sets 0
};

// Non-zero when pixel (x, y) of a 1-bit image is black; 0 when it is white or on the outermost rows or columns, so
// that outline walks never step onto or across the border.
int ISBLACK(CRawImage* image, int x, int y);

class CConnectAnalyzer : public CImageAnalyzer
{
public:
    // Per-pixel callback of the region walks: (running index, x, y, user data).
    using PointCallback = int (*)(int index, int x, int y, void* user);

    explicit CConnectAnalyzer(CRawImage* source);
    ~CConnectAnalyzer() override;

    // Labels the source; the argument is not used. Records of an earlier Analyse stay in front of the new ones.
    // 1 on success; 0 for a source without pixels or not 1-bit, or when the work buffers cannot be had.
    int Analyse(void* result) override;
    // Frees the records; count and capacity become 0.
    void Destroy();
    // Removes every record whose state equals state, keeping the order of the rest.
    static void RemoveBlock(CSimpleArrayLocal<CBlockConnect>* array, int state);
    // Erases component index from the source image (8-connected flood fill from its seed); 1, or 0 for an index
    // that names no record.
    int EraseBlock(int index);
    // Whitens the black region through seed (8-connected when eightConnected is non-zero, else 4-connected), calling
    // callback for every pixel, run by run from left to right. 0 when the source has no pixels, the seed lies outside
    // or is white; else 1.
    int ForEachPtInConnectRgn(tagPOINT seed, int eightConnected, PointCallback callback, void* user);
    // Follows the outline from the topmost black pixel above start, calling callback for every outline point, the
    // first point again at the end. 0 when the start is outside or not black by ISBLACK; else 1.
    int ForEachPtInConnectRgnEdge(tagPOINT start, int unused, PointCallback callback, void* user);
    // Paints pixels from .. to - 1 of a row black (colour 1) or white (colour 0); 0 when the row is outside the
    // image or nothing is left after clamping the columns.
    int SetBin2LineColor(int row, int from, int to, int colour);
    // Slope of the midline of thin component index, from its outline; 1 with slope set when the component is at
    // most a tenth of its width thick and the fit's relative residual is within limit, else 0.
    int GetObliquity(int index, double& slope, double limit);

    int GetBlockCount() const { return m_blocks.GetSize(); }
    CBlockConnect& GetBlock(int index) { return m_blocks[index]; }
    CSimpleArrayLocal<CBlockConnect>& Blocks() { return m_blocks; }

    // The scan window, exclusive at right and bottom: the whole image.
    int m_nLeft = 0;
    int m_nTop = 0;
    int m_nRight = 0;
    int m_nBottom = 0;
    CSimpleArrayLocal<CBlockConnect> m_blocks{1, 1};
};

// One component found by ConnectRC.
struct CBlock
{
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    int32_t count;
    uint8_t state;
    int32_t seedX;
    int32_t seedY;
};

// The labelling over a bare row table of a 1-bit image; the caller sets the table and the window (exclusive at right
// and bottom) before use.
class ConnectRC
{
public:
    ConnectRC() = default;

    // Labels the window into m_blocks; merged records are removed and the rest get state 6. Returns 1, or 0 when
    // the table or the window is unusable.
    int CalcConnectComponent();
    // 1 as soon as a component holds more than limit black pixels (the records are then freed), else 0.
    int IsHaveBigBlock(int limit);
    // Clears the box of every component smaller than size in both directions (mode 0) or larger than size in either
    // (mode 1) and drops those records; returns 1.
    int DeleteNoise(int size, int mode);
    // Clears the box of block, left .. right - 1 by top .. bottom - 1, in the row table (within the window).
    void SetBlock(CBlock block, unsigned char state);
    static void RemoveBlock(CSimpleArrayLocal<CBlock>* array, int state);
    void Destroy();
    void DeleteBlackEdge(unsigned char** /*rows*/, tagRECT /*rect*/) {}
    int CheckReverse(CSimpleArrayLocal<CBlock>& /*blocks*/, unsigned char** /*rows*/) { return 1; }
    int CalcConnectComponentForReverse(tagRECT& /*rect*/, unsigned char** /*rows*/) { return 1; }

    unsigned char** m_pRows = nullptr;
    int m_nLeft = 0;
    int m_nTop = 0;
    int m_nRight = 0;
    int m_nBottom = 0;
    CSimpleArrayLocal<CBlock> m_blocks{1, 1};
};
