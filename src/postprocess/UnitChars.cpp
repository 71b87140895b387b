/*
 * Turns a unit's result list into editable characters and writes the edited list back together
 * with its parallel lists. An edit starts with MakeUnitChars, moves, drops or adds characters, and
 * ends with StoreUnitChars, which finds each old rectangle and engine index through the
 * character's origin. The origins refer to the lists as they were at the start, so these must not
 * change between the two calls.
 */
#include "postprocess/UnitChars.h"

#include <algorithm>

CUnitChars MakeUnitChars(const std::vector<OCR_RESULT>& chars)
{
    CUnitChars out(chars.size());
    for (size_t i = 0; i < chars.size(); ++i)
        out[i] = {chars[i], static_cast<int>(i)};
    return out;
}

std::vector<OCR_RESULT> UnitCharResults(const CUnitChars& chars)
{
    std::vector<OCR_RESULT> out;
    out.reserve(chars.size());
    for (const CUnitChar& c : chars)
        out.push_back(c.ch);
    return out;
}

void StoreUnitChars(CRecogInfo& info, const CUnitChars& chars)
{
    // Only lists that ran parallel to the result list are rebuilt; others are left as they were.
    const bool rectsInStep = info.locateInfo.vecCharRect.size() == info.vecResult.size();
    // Both comparisons have to come before vecResult is replaced below, since an edit can change
    // its length.
    const bool indexesInStep = info.vecQuelbyIndex.size() == info.vecResult.size();
    const std::vector<tagRECT> oldRects = info.locateInfo.vecCharRect;
    const std::vector<libIDCardQuelby::QUELBYINDEX> oldIndexes = info.vecQuelbyIndex;
    std::vector<tagRECT> rects;
    std::vector<libIDCardQuelby::QUELBYINDEX> indexes;
    for (const CUnitChar& c : chars) {
        if (c.origin >= 0 && static_cast<size_t>(c.origin) < oldRects.size()) {
            rects.push_back(oldRects[static_cast<size_t>(c.origin)]);
        } else {
            // Result boxes are in document coordinates and the rectangle list is relative to the
            // unit's image: with lineRect.left at 100, a left edge of 120 becomes 20 and one of 95
            // is held at 0.
            tagRECT r;
            r.left = std::max(0, c.ch.left - info.lineRect.left);
            r.top = std::max(0, c.ch.top - info.lineRect.top);
            r.right = std::max(0, c.ch.right - info.lineRect.left);
            r.bottom = std::max(0, c.ch.bottom - info.lineRect.top);
            rects.push_back(r);
        }
        if (c.origin >= 0 && static_cast<size_t>(c.origin) < oldIndexes.size())
            indexes.push_back(oldIndexes[static_cast<size_t>(c.origin)]);
        else if (c.hasIndex)
            indexes.push_back(c.index);
        else
            indexes.push_back(libIDCardQuelby::QUELBYINDEX());
    }
    info.vecResult = UnitCharResults(chars);
    if (rectsInStep)
        info.locateInfo.vecCharRect = std::move(rects);
    if (indexesInStep)
        info.vecQuelbyIndex = std::move(indexes);
}

void ReplaceFrontWithCopies(CUnitChars& chars, int last, const std::vector<wchar_t>& text)
{
    if (chars.empty() || text.empty())
        return;
    last = std::min(std::max(last, 0), static_cast<int>(chars.size()) - 1);
    // Copied before the erase, because last may cover the whole list and the tail would go with
    // it.
    const CUnitChar tail = chars.back();
    const int left = chars.front().ch.left;
    int right = chars[static_cast<size_t>(last)].ch.right;
    int top = chars.front().ch.top, bottom = chars.front().ch.bottom;
    for (int i = 0; i <= last; ++i) {
        top = std::min(top, chars[static_cast<size_t>(i)].ch.top);
        bottom = std::max(bottom, chars[static_cast<size_t>(i)].ch.bottom);
    }
    right = std::max(right, left);
    chars.erase(chars.begin(), chars.begin() + last + 1);
    const int n = static_cast<int>(text.size());
    CUnitChars copies;
    for (int j = 0; j < n; ++j) {
        CUnitChar c;
        c.ch = tail.ch;
        c.ch.wCode[0] = static_cast<uint16_t>(text[static_cast<size_t>(j)]);
        // Multiplying before dividing makes neighbours share an edge and the last copy end exactly
        // at right: a span from 100 to 130 for two characters gives 100 to 115 and 115 to 130.
        c.ch.left = left + (right - left) * j / n;
        c.ch.right = left + (right - left) * (j + 1) / n;
        c.ch.top = top;
        c.ch.bottom = bottom;
        copies.push_back(c);
    }
    chars.insert(chars.begin(), copies.begin(), copies.end());
}

void ReplaceWithPieces(CRecogInfo& info, int i, const std::vector<tagRECT>& pieces,
                       const std::vector<OCR_RESULT>& readings,
                       const std::vector<libIDCardQuelby::QUELBYINDEX>& indexes)
{
    // Needs a valid i and at least two entries in each of the three lists. The lineRect offset
    // added to the boxes here is taken off again by StoreUnitChars for the rectangle list, while
    // the result list keeps document coordinates.
    CUnitChars chars = MakeUnitChars(info.vecResult);
    CUnitChar parts[2];
    for (size_t p = 0; p < 2; ++p) {
        parts[p].ch = readings[p];
        parts[p].ch.left = pieces[p].left + info.lineRect.left;
        parts[p].ch.right = pieces[p].right + info.lineRect.left;
        parts[p].ch.top = pieces[p].top + info.lineRect.top;
        parts[p].ch.bottom = pieces[p].bottom + info.lineRect.top;
        parts[p].hasIndex = true;
        parts[p].index = indexes[p];
    }
    chars[static_cast<size_t>(i)] = parts[0];
    chars.insert(chars.begin() + i + 1, parts[1]);
    StoreUnitChars(info, chars);
}
