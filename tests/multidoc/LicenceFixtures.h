// Builders shared by the licence and Japanese-licence tests: 1-bit images with filled boxes, a recogniser that
// reads what the test scripted at each box's left edge, and a frame-line source that hands out fixed lines.
#pragma once

#include "MultiDocFixtures.h"

#include "image/BitRow.h"
#include "ipservice/IPRecog.h"

#include <map>
#include <vector>

namespace mdtest {

// A white 1-bit image of w x h with every box filled black.
inline CRawImage BinaryWithBoxes(int w, int h, const std::vector<tagRECT>& boxes)
{
    CRawImage img;
    img.Init(w, h, 1, 300);
    for (int y = 0; y < h; ++y) {
        bitrow::FillRun(img.Row(y), 0, w, false);
    }
    for (const tagRECT& r : boxes) {
        for (int y = r.top; y < r.bottom; ++y) {
            bitrow::FillRun(img.Row(y), r.left, r.right, true);
        }
    }
    return img;
}

// A white 8-bit image of w x h.
inline CRawImage WhiteGrey(int w, int h)
{
    CRawImage img;
    img.Init(w, h, 8, 300);
    for (int y = 0; y < h; ++y) {
        std::fill(img.Row(y), img.Row(y) + w, static_cast<unsigned char>(255));
    }
    return img;
}

// A grey photo of w x h: white with every box filled black.
inline CRawImage GreyWithBoxes(int w, int h, const std::vector<tagRECT>& boxes)
{
    CRawImage img = WhiteGrey(w, h);
    for (const tagRECT& r : boxes) {
        for (int y = r.top; y < r.bottom; ++y) {
            std::fill(img.Row(y) + r.left, img.Row(y) + r.right, static_cast<unsigned char>(0));
        }
    }
    return img;
}

// A row of n boxes of w x h starting at (x0, y), pitch apart.
inline std::vector<tagRECT> BoxRow(int x0, int y, int n, int w, int h, int pitch)
{
    std::vector<tagRECT> row;
    for (int i = 0; i < n; ++i) {
        row.push_back({x0 + i * pitch, y, x0 + i * pitch + w, y + h});
    }
    return row;
}

// Reads the code scripted for a box's top-left corner (region coordinates), else the code scripted for its width;
// other boxes fail.
struct ScriptedReader
{
    static inline std::map<std::pair<int, int>, std::pair<uint16_t, uint16_t>> script; // (left, top) -> code, distance
    static inline std::map<int, uint16_t> byWidth;                                     // width -> code

    static int Init(int, int, char*) { return 0; }
    static int SetParameter(int, int, int, int) { return 0; }
    static int Recog(OCR_REGION* region, OCR_RESULT* result)
    {
        const auto it = script.find({region->left, region->top});
        if (it == script.end()) {
            const auto w = byWidth.find(region->right - region->left);
            if (w == byWidth.end()) {
                return 3;
            }
            result->wCode[0] = w->second;
            result->wDistance[0] = 100;
            return 0;
        }
        result->wCode[0] = it->second.first;
        result->wDistance[0] = it->second.second;
        return 0;
    }
    static inline const CIPRecog::EngineEntries kEntries{&Init, &SetParameter, &Recog};
};

// Installs the scripted reader for one test.
struct ScriptedReaderScope
{
    ScriptedReaderScope()
    {
        ScriptedReader::script.clear();
        ScriptedReader::byWidth.clear();
        CIPRecog::m_pEngine = &ScriptedReader::kEntries;
    }
    ~ScriptedReaderScope() { CIPRecog::m_pEngine = &CIPRecog::kQuelbyEntries; }
    ScriptedReaderScope(const ScriptedReaderScope&) = delete;
    ScriptedReaderScope& operator=(const ScriptedReaderScope&) = delete;
};

// Hands out the same lines for every image.
struct FixedLines : ICGLineSource
{
    std::vector<LIINE_INFO> horizontal;
    std::vector<LIINE_INFO> vertical;
    int calls = 0;
    int qzlsdFrameLineForCG(unsigned char**, int, int, double, std::vector<LIINE_INFO>& h,
                            std::vector<LIINE_INFO>& v) override
    {
        ++calls;
        h = horizontal;
        v = vertical;
        return 0;
    }
    // The service's Edge Drawing query of the same source: no further line.
    int qzDetectLinesBaseED4ID(CRawImage& image, double, int, int, std::vector<LIINE_INFO>& h,
                               std::vector<LIINE_INFO>& v)
    {
        h.clear();
        v.clear();
        return image.IsEmpty() ? 0 : 1;
    }
};

// A key-list entry in state 1 with the given box and distance.
inline std::pair<OCR_RESULT, int> Key(uint16_t code, tagRECT box, int state = 1, uint16_t distance = 100)
{
    OCR_RESULT r{};
    r.wCode[0] = code;
    r.wDistance[0] = distance;
    r.left = box.left;
    r.top = box.top;
    r.right = box.right;
    r.bottom = box.bottom;
    return {r, state};
}

} // namespace mdtest
