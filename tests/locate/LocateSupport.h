// Small fixtures of the location tests: rectangles, drawn 1-bit images and anchor references.
#pragma once

#include "base/CommanfuncIDCard.h"
#include "image/BitRow.h"
#include "image/RawImage.h"
#include "templates/Anchor.h"
#include "templates/IDCardTemplate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace locatetest {

inline tagRECT Rect(int l, int t, int r, int b)
{
    tagRECT rc;
    rc.left = l;
    rc.top = t;
    rc.right = r;
    rc.bottom = b;
    return rc;
}

inline bool Same(const tagRECT& a, const tagRECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A white 1-bit image with black rectangles (right/bottom exclusive).
inline CRawImage Bits(int w, int h, const std::vector<tagRECT>& ink)
{
    CRawImage image;
    image.Init(w, h, 1, 300);
    for (int y = 0; y < h; ++y)
        bitrow::FillRun(image.Row(y), 0, w, false);
    for (const tagRECT& r : ink)
        for (int y = r.top; y < r.bottom; ++y)
            bitrow::FillRun(image.Row(y), r.left, r.right, true);
    return image;
}

// A reference placing anchor `index` at `dis` from a rectangle's side of `type`.
inline CLocateAnchor Ref(int index, int type, int dis)
{
    CLocateAnchor r;
    r.nAnchorIndex = index;
    r.anchorType = type;
    r.nDisToAnchor = dis;
    return r;
}

// An entry placing a region's or unit's side of `type` at `dis` from anchor `anchor`.
inline CAnchorLocateInfo Side(int anchor, int type, int dis)
{
    CAnchorLocateInfo e;
    e.nAnchorIndex = anchor;
    e.anchorType = type;
    e.nDisToAnchor = dis;
    return e;
}

// A fixed template of data/engine by file and main id (an empty template, and a test failure, when absent).
inline CIDCardTemplate FixedTemplate(const char* file, int mainId)
{
    const std::string dir = std::string(IDCARD_SOURCE_DIR) + "/data/engine/";
    CIDCardTemplate reader;
    reader.SetCurrentPath(CStdStringW(CCommanfuncIDCard::s2ws(dir).c_str()));
    std::vector<std::vector<CIDCardTemplate>> sets;
    std::vector<CProcessImage> globals;
    reader.ReadIDCardTemplate(CStdStringW(CCommanfuncIDCard::s2ws(dir + file).c_str()), sets, globals);
    for (auto& set : sets)
        if (!set.empty() && set[0].nMainDocumentID == mainId)
            return set[0];
    ADD_FAILURE() << "no template " << mainId;
    return CIDCardTemplate();
}

} // namespace locatetest
