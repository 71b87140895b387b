// The records of the text-line layout analyser (libIPLayout): the lines it hands out (TextLineInfo), the rows of its
// row builder (CTextRowInfo), and the block and candidate-line records of its work arrays. Rectangles are tagRECT,
// exclusive at right and bottom; a box's width is right - left, its height bottom - top, its size the larger.
// Indices, gaps, offsets and coordinates are 32-bit, so pages with more than 32,767 blocks or coordinates above
// 32,767 link correctly.
#pragma once

#include "image/ImageTypes.h"

#include <cstdint>
#include <vector>

namespace libIPLayout {

// Block class codes.
enum : uint8_t {
    kClassDropped = 0,   // removed at the next compaction
    kClassLarge = 1,     // large block
    kClassSeparator = 2, // separator line
    kClassTable = 3,     // ruled-table part
    kClassChar = 6,      // character
    kClassSmall = 7,     // small piece; during labelling and reverse handling a deleted component
    kClassNarrow = 8,    // narrow piece
    kClassFlat = 9,      // flat piece
};

// Line attributes of TextLineInfo.
enum : uint8_t {
    kAttrDropped = 0,    // taken into a row by the row builder
    kAttrSeparator = 2,  // long side more than 50 times the short side
    kAttrHorizontal = 4, // horizontal text line
    kAttrVertical = 5,   // vertical text line
    kAttrSingle = 6,     // single block or not line-shaped
    kAttrTooSmall = 7,   // too small
};

// Directions of the links: 0 left, 1 top, 2 right, 3 bottom.
enum { kLeft = 0, kTop = 1, kRight = 2, kBottom = 3 };

// A link to the nearest block on one side. index -1 is none (values below -1 are read as none); gap is the free
// pixels between the two boxes, offset their misalignment across the link, score the link cost (smaller is closer).
struct NeighbourLink
{
    int32_t index;
    int32_t gap;
    int32_t offset;
    float score;
};

// One connected component or merged character block.
struct CBlock
{
    tagRECT rect;
    int32_t pixels; // black pixels
    uint8_t cls;    // class code
    int32_t conf;   // shape confidence 0..100
    NeighbourLink nb[4];
};

// A fresh block: the box, its pixels, class 0 and no links.
CBlock MakeBlock(const tagRECT& rect, int32_t pixels);

// One output line, copied by value. chars holds the boxes of the member blocks in the order they were collected
// and merged; conf is the candidate line's confidence (0 for a single block). The reserved tail is zeroed and
// copied along; nothing reads it.
struct TextLineInfo
{
    struct Reserved
    {
        uint32_t words[13];
        uint8_t area[1024];
    };

    tagRECT rect{};
    uint8_t attr = 0;
    std::vector<tagRECT> chars;
    float conf = 0.0f;
    Reserved reserved{};
};

// One text row of the row builder: its lines left to right, their bounding box, the height of the line that
// opened it (the larger when rows merge), flag 4 live or 0 dropped, and links to the neighbouring rows.
struct CTextRowInfo
{
    std::vector<TextLineInfo> lines;
    tagRECT rect{};
    int32_t height = 0;
    uint8_t flag = 4;
    NeighbourLink nb[4] = {{-1, -1, -1, -1.0f}, {-1, -1, -1, -1.0f}, {-1, -1, -1, -1.0f}, {-1, -1, -1, -1.0f}};
};

// Room of a candidate line's member array; a chain longer than this at creation gets room for all its members.
constexpr int kCandLineRoom = 2000;

// A candidate line under construction. members points into storage the analyser owns for the line stage; room
// is its length, count the members in use (0 flags a deleted line); conf -1 means not computed yet.
struct CCandLine
{
    tagRECT rect;
    int32_t* members;
    int32_t room;
    int32_t count;
    int32_t slot; // the analyser's storage slot of members
    float elongation;
    float meanSize;
    float gapRatio;
    float offsetRatio;
    float meanScore;
    float conf;
};

// The flat line list kept beside the output.
struct CLine
{
    tagRECT rect;
    uint8_t attr;
};

// One size class of a chain: the sum of its member sizes and their number.
struct CCharClass
{
    int32_t sum;
    int32_t count;
};

// Edge event of the neighbour search: block index, coordinate, kind (0 left or top edge, 1 right or bottom edge).
struct EdgeEvent
{
    int32_t block;
    int32_t coord;
    int32_t kind;
};

using CCN_LINE = std::vector<tagRECT>;   // member boxes of one word line (skew estimate)
using LINE_CELLS = std::vector<tagRECT>; // boxes of one chain of dots (content check)

} // namespace libIPLayout
