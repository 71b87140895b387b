/*
 * Turns template lines and their units into pixel rectangles, reads their characters and derives
 * anchors from them. Convert has to run once before the rest, because the template stores
 * positions relative to the image size. ProcessAllLine then reads the lines from both ends, moving
 * rectangles between lines when a reading fails, and Process fills each line's recogInfo and the
 * shared anchor list. Unit processing builds on both, so it belongs after the reading of its line.
 * The line records and the located boxes of the region are parallel lists, and removals have to
 * keep them in step.
 */
#include "locate/LineProcess.h"

#include "base/CommanfuncIDCard.h"

#include <algorithm>
#include <unistd.h>

namespace {

bool EmptyEitherWay(const tagRECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

// Template values are ten-thousandths of the image size: 2500 at a width of 856 gives 214. The
// product is formed in 64 bits so that it cannot overflow, and the fraction is cut off.
int Scale(int value, int size)
{
    return static_cast<int>(int64_t{value} * size / 10000);
}

} // namespace

// ---- CRecogUnitProcess

int CRecogUnitProcess::GetRealDirectory(const wchar_t* path, CStdStringW& out)
{
    if (path == nullptr || path[0] == L'\0') {
        char buffer[260];
        // getcwd fails when the path and its terminator do not fit the buffer; the result is then
        // 1 and out is unchanged.
        if (getcwd(buffer, sizeof(buffer)) == nullptr)
            return 1;
        out = CStdStringW(CCommanfuncIDCard::s2ws(buffer).c_str());
        out += L"/";
        return 0;
    }
    out = path;
    const wchar_t last = out[out.size() - 1];
    if (last != L'/' && last != L'\\')
        out += L"/";
    return 0;
}

int CRecogUnitProcess::Convert(CRecogUnit& unit, int width, int height)
{
    if (unit.bLocate || unit.bRecog) {
        for (CAnchorLocateInfo& e : unit.locateRecogUnit.vecAnchorLocateInfo)
            e.Convert(width, height);
        m_locateChar.Convert(unit.recogInfo, width, height);
    }
    for (CInsertChar& insert : unit.vecCInsertChar)
        insert.Convert(width, height);
    return 1;
}

// Each edge takes the first source that supplies it: enabled anchors, then character positions
// (left and right only), then fixed positions from unset anchors, then the line's own rectangle.
// The bottom is always the line's. Returns 1, with rect untouched, when the edges end up crossed.
int CRecogUnitProcess::ConfirmPos(CLine& line, CRecogUnit& unit, std::vector<CAnchor>& anchors, tagRECT& rect)
{
    int left = -1, top = -1, right = -1;
    const int bottom = line.rect.bottom;
    int fbLeft = -1, fbTop = -1, fbRight = -1;
    const CLocateRecogUnit& loc = unit.locateRecogUnit;
    for (const CAnchorLocateInfo& e : loc.vecAnchorLocateInfo) {
        if (e.nAnchorIndex < 0 || static_cast<size_t>(e.nAnchorIndex) >= anchors.size())
            continue;
        const CAnchor& a = anchors[static_cast<size_t>(e.nAnchorIndex)];
        if (a.bEnable) {
            const int v = a.anchorPos + e.nDisToAnchor;
            // The first usable reference for an edge wins. A right edge must lie beyond the left
            // edge known so far, so the order of the references matters.
            if (e.anchorType == ANCHOR_LEFT && left == -1)
                left = v;
            else if (e.anchorType == ANCHOR_RIGHT && right == -1 && v > left)
                right = v;
            else if (e.anchorType == ANCHOR_TOP && top == -1 && v < bottom)
                top = v;
        } else if (a.anchorType == 0) {
            // An anchor that was not set and has type 0 leaves the distance itself as an absolute
            // position, kept only as a fallback; here the last reference wins.
            if (e.anchorType == ANCHOR_LEFT)
                fbLeft = e.nDisToAnchor;
            else if (e.anchorType == ANCHOR_RIGHT)
                fbRight = e.nDisToAnchor;
            else if (e.anchorType == ANCHOR_TOP)
                fbTop = e.nDisToAnchor;
        }
        if (left != -1 && right != -1 && top != -1)
            break;
    }
    if (left == -1 || right == -1) {
        const std::vector<OCR_RESULT>& chars = line.recogInfo.vecResult;
        const int n = static_cast<int>(chars.size());
        int s = loc.nStartIndexInChar, t = loc.nEndIndexInChar;
        if (n < 1) {
            if (s == 0 && left == -1 && loc.bStart)
                left = line.recogInfo.lineRect.left;
            if (t == 0 && right == -1 && loc.bEnd)
                right = line.rect.right;
        } else {
            // Indices count from the front or the back of the line, with -1 for none. For 10
            // characters, an end index of 2 with bEnd becomes 7, and the right edge lies midway
            // between characters 7 and 8. The outermost characters use the line's edge instead.
            if (!loc.bStart && s != -1)
                s = n - 1 - s;
            if (loc.bEnd && t != -1)
                t = n - 1 - t;
            if (s >= 0 && s < n && left == -1)
                left = s == 0 ? line.rect.left : chars[static_cast<size_t>(s)].left;
            if (t >= 0 && t < n && right == -1)
                right = t == n - 1 ? line.rect.right
                                   : (chars[static_cast<size_t>(t)].right + chars[static_cast<size_t>(t + 1)].left) / 2;
        }
    }
    if (left == -1)
        left = fbLeft;
    if (right == -1)
        right = fbRight;
    if (top == -1)
        top = fbTop;
    if (right < 1)
        right = line.rect.right;
    if (top == -1)
        top = line.rect.top;
    // Clamping keeps the unit inside its line, even when an anchor lies outside it.
    left = std::max(left, line.rect.left);
    right = std::min(right, line.rect.right);
    top = std::max(top, line.rect.top);
    if (left == -1 || right == -1 || right < left || top > bottom)
        return 1;
    rect.left = left;
    rect.top = top;
    rect.right = right;
    rect.bottom = bottom;
    return 0;
}

int CRecogUnitProcess::Locate(CLine& line, CRecogUnit& unit, std::vector<CAnchor>& anchors)
{
    tagRECT rect;
    if (ConfirmPos(line, unit, anchors, rect) != 0)
        return 1;
    unit.rect = rect;
    if (!unit.bRecog) {
        const std::vector<OCR_RESULT>& chars = line.recogInfo.vecResult;
        const std::vector<tagRECT>& boxes = line.recogInfo.locateInfo.vecCharRect;
        unit.recogInfo.vecResult.clear();
        unit.recogInfo.locateInfo.vecCharRect.clear();
        // Only characters lying wholly between the edges are taken; one that straddles an edge is
        // left out. Results and boxes share their index, so both are copied together.
        for (size_t i = 0; i < chars.size(); ++i)
            if (chars[i].left >= rect.left && chars[i].right <= rect.right) {
                unit.recogInfo.vecResult.push_back(chars[i]);
                if (i < boxes.size())
                    unit.recogInfo.locateInfo.vecCharRect.push_back(boxes[i]);
            }
    }
    return 0;
}

int CRecogUnitProcess::Process(CLine& line, CRecogUnit& unit, std::vector<CAnchor>& anchors, int oIndex,
                               CStdStringW& strAllIndex)
{
    // A unit that cannot be placed is not read, yet the steps after the block still run on the
    // recogInfo it already has, and the result is 0. Only a failed reading of its own returns 1.
    bool placed = true;
    if (!unit.bLocate)
        unit.rect = line.rect;
    else
        placed = Locate(line, unit, anchors) == 0;
    if (placed) {
        if (!unit.bRecog) {
            if (!unit.bLocate)
                unit.recogInfo = line.recogInfo;
        } else {
            m_locateChar.SetFullImage(m_vecImage);
            m_locateChar.m_bCardImage = m_bCardImage;
            unit.recogInfo.locateInfo.searchRect = unit.rect;
            if (EmptyEitherWay(unit.rect) || m_locateChar.LocateChar(unit.recogInfo, false, false) != 0)
                return 1;
            m_recog.RecogAllChar(unit.recogInfo, true);
        }
    }
    // The letter O / digit 0 model is a file of the engine directory (the working directory only when none is set).
    if (unit.nIndex == oIndex &&
        GetRealDirectory(CCommanfuncIDCard::s2ws(CRecog::EngineDirectory()).c_str(), m_strModelDir) == 0)
        (m_pSharedOAnd0 != nullptr ? *m_pSharedOAnd0 : m_oAnd0Processor)
            .Predict(strAllIndex, unit.recogInfo, m_strModelDir);
    // The insertions come after this step, so they work on the processed characters.
    m_recog.ProcessRecogResult(unit.recogInfo);
    for (CInsertChar& insert : unit.vecCInsertChar)
        insert.InSertCharEx(unit.recogInfo);
    return 0;
}

// ---- CLineProcess

void CLineProcess::HandImages(CLocateChar& to) const
{
    to.SetFullImage(m_vecImage);
    to.m_bCardImage = m_bCardImage;
}

int CLineProcess::Convert(CLine& line, int width, int height)
{
    // A rectangle without extent means the template gives the line no position, and it is left as
    // it is.
    if (line.rect.left < line.rect.right && line.rect.top < line.rect.bottom) {
        line.rect.left = Scale(line.rect.left, width);
        line.rect.right = Scale(line.rect.right, width);
        line.rect.top = Scale(line.rect.top, height);
        line.rect.bottom = Scale(line.rect.bottom, height);
    }
    m_locateChar.Convert(line.recogInfo, width, height);
    for (CRecogUnit& unit : line.vecRecogUnit)
        m_recogUnitProcess.Convert(unit, width, height);
    for (CKeyWord& kw : line.vecLineKeyWord)
        m_keyWordProcess.Convert(kw, width, height);
    for (CLocateAnchor& ref : line.vecCLocateAnchor)
        m_locateAnchorProcess.Convert(ref, width, height);
    return 1;
}

// Measures from the located box with the same index, not from the line's rectangle. An anchor
// already enabled is not overwritten, so the first line to set it decides its position.
int CLineProcess::ConfirmLineAnchor(CRegion& region, int lineIndex, std::vector<CAnchor>& anchors)
{
    const std::vector<tagRECT>& located = region.locateLine.locateInfo.vecCharRect;
    if (lineIndex < 0 || static_cast<size_t>(lineIndex) >= region.vecLine.size() ||
        static_cast<size_t>(lineIndex) >= located.size())
        return 1;
    const tagRECT& ref = located[static_cast<size_t>(lineIndex)];
    for (const CLocateAnchor& r : region.vecLine[static_cast<size_t>(lineIndex)].vecCLocateAnchor) {
        int value = 0;
        if (!CLocateAnchorProcess::AnchorValue(ref, r.anchorType, value))
            continue; // a reference of an unknown type places nothing
        CAnchor* a = CLocateAnchorProcess::NamedAnchor(anchors, r.nAnchorIndex);
        const int v = value + r.nDisToAnchor;
        if (a == nullptr || a->bEnable || !CLocateAnchorProcess::InBounds(*a, v))
            continue;
        a->anchorPos = v;
        a->bEnable = true;
        a->anchorType = r.anchorType;
    }
    return 0;
}

// Locates characters without recognising them, which makes it a cheap probe for whether a
// rectangle holds text. A line that needs no reading reports success.
int CLineProcess::ProcessCharOnly(CRegion& region, int lineIndex, std::vector<CAnchor>& /*anchors*/)
{
    if (lineIndex < 0 || static_cast<size_t>(lineIndex) >= region.vecLine.size())
        return 1;
    CLine& line = region.vecLine[static_cast<size_t>(lineIndex)];
    if (!line.bNeedRecog)
        return 0;
    line.recogInfo.locateInfo.searchRect = line.rect;
    HandImages(m_locateChar);
    return m_locateChar.LocateChar(line.recogInfo, false, true) == 0 ? 0 : 1;
}

int CLineProcess::Process(CRegion& region, int lineIndex, std::vector<CAnchor>& anchors)
{
    if (lineIndex < 0 || static_cast<size_t>(lineIndex) >= region.vecLine.size())
        return 1;
    CLine& line = region.vecLine[static_cast<size_t>(lineIndex)];
    if (!line.bNeedRecog) {
        ConfirmLineAnchor(region, lineIndex, anchors);
        return 0;
    }
    line.recogInfo.locateInfo.searchRect = line.rect;
    if (EmptyEitherWay(line.rect))
        return 1;
    HandImages(m_locateChar);
    if (line.nCheckKeyWord == 1 && !line.vecLineKeyWord.empty()) {
        bool known = true;
        for (const CKeyWord& kw : line.vecLineKeyWord)
            for (const CLocateAnchor& ref : kw.vecCLocateAnchor) {
                const CAnchor* a = CLocateAnchorProcess::NamedAnchor(anchors, ref.nAnchorIndex);
                known = known && a != nullptr && a->bEnable;
            }
        // Every anchor the key words could place is already set, so the line is not read and its
        // recogInfo gets no new characters.
        if (known) {
            ConfirmLineAnchor(region, lineIndex, anchors);
            return 0;
        }
    }
    if (m_locateChar.LocateChar(line.recogInfo, false, false) != 0)
        return 1;
    m_recog.RecogAllChar(line.recogInfo, true);
    if (region.nRegionType == 2) {
        m_keyWordProcess.ActiveAnchor(region, lineIndex, anchors);
    } else {
        ConfirmLineAnchor(region, lineIndex, anchors);
        m_keyWordProcess.ConfirmKeyWordInfo(region.vecLine[static_cast<size_t>(lineIndex)], anchors);
    }
    return 0;
}

// k and at may differ: the record dropped is an optional line, while the box dropped is the one
// whose reading failed.
void CLineProcess::RemoveLine(CRegion& region, int k, int at)
{
    region.vecLine.erase(region.vecLine.begin() + k);
    std::vector<tagRECT>& located = region.locateLine.locateInfo.vecCharRect;
    if (at >= 0 && static_cast<size_t>(at) < located.size())
        located.erase(located.begin() + at);
}

int CLineProcess::ProcessAllLine(CRegion& region, std::vector<CAnchor>& anchors)
{
    std::vector<CLine>& lines = region.vecLine;
    const int minLines = region.locateLine.locateInfo.nMinElementNum;
    auto m = [&] { return static_cast<int>(lines.size()); };

    // From the bottom.
    int j = m() - 1;
    while (j >= 0 && !lines[static_cast<size_t>(j)].bStartOffset && lines[static_cast<size_t>(j)].bExist) {
        if (Process(region, j, anchors) == 0) {
            --j;
            continue;
        }
        if (m() <= minLines) {
            ConfirmLineAnchor(region, j, anchors);
            --j;
            continue;
        }
        // The lines from j up take the rectangles of the lines above them, up to the first optional line.
        int f = j - 1;
        while (f >= 0 && lines[static_cast<size_t>(f)].bExist)
            --f;
        const int stop = std::max(f, 0);
        for (int k = j; k > stop; --k)
            lines[static_cast<size_t>(k)].rect = lines[static_cast<size_t>(k - 1)].rect;
        if (f >= 0) {
            RemoveLine(region, f, j);
            j = std::min(j - 1, m() - 1); // the failed line moved up by one; read it with its new rectangle
        } else {
            --j;
        }
    }
    const int last = std::min(j, m() - 1);

    // From the top.
    for (int i = 0; i <= (last < 0 ? m() - 1 : last) && i < m();) {
        if (lines[static_cast<size_t>(i)].bEndOffset)
            break;
        if (Process(region, i, anchors) == 0) {
            ++i;
            continue;
        }
        if (m() <= minLines) {
            ConfirmLineAnchor(region, i, anchors);
            ++i;
            continue;
        }
        // A failed optional line goes together with its own box, so the lines below keep their
        // rectangles.
        if (!lines[static_cast<size_t>(i)].bExist) {
            RemoveLine(region, i, i);
            continue; // position i again
        }
        int f = i + 1;
        while (f < m() && lines[static_cast<size_t>(f)].bExist)
            ++f;
        const int stop = std::min(f, m() - 1);
        for (int k = i; k < stop; ++k)
            lines[static_cast<size_t>(k)].rect = lines[static_cast<size_t>(k + 1)].rect;
        if (f < m()) {
            RemoveLine(region, f, i);
            continue; // position i again, with the rectangle of the line below
        }
        ++i;
    }
    return 0;
}
