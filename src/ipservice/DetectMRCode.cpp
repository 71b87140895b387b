/*
 * Recognises a machine-readable zone by counting evenly spaced characters. DetectCode binarises
 * the search rectangle with a border, keeps the connected blocks of character size and hands them
 * to JudgeType, which gathers them into text rows, splits the rows into runs with CalCurLineNCC
 * and compares the run lengths. Boxes, rows and runs are in crop coordinates until DetectCode adds
 * the crop's origin to the zone.
 */
#include "ipservice/DetectMRCode.h"

#include "image/ConnectAnalyzer.h"
#include "ipservice/EvaluateBinary.h"
#include "ipservice/GreyCopy.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

int CDetectMRCode::DetectCode(CRawImage& image, tagRECT S, tagRECT& zone, float& angle)
{
    // Set first, so that each early return below leaves the search rectangle and a zero angle.
    zone = S;
    angle = 0;
    tagRECT crop{S.left - 20, S.top - 20, S.right + 20, S.bottom + 20};
    CRawImage grey;
    if (!ClipToImage(crop, image.m_nWidth, image.m_nHeight) || !ipservice::GreyCopy(image, grey))
        return kNone;
    CRawImage part, binary;
    grey.Crop(&part, crop);
    if (part.IsEmpty())
        return kNone;
    part.GrayToBinary(&binary, 6);
    if (binary.m_nBitCount != 1 || binary.IsEmpty())
        return kNone;

    std::vector<tagRECT> chars;
    CConnectAnalyzer analyzer(&binary);
    analyzer.Analyse(nullptr);
    for (int i = 0; i < analyzer.GetBlockCount(); ++i) {
        const CBlockConnect& b = analyzer.GetBlock(i);
        const int h = b.bottom - b.top, w = b.right - b.left;
        const int area = h * w;
        // The width test must come before the division. h / w is a whole-number quotient, so a box
        // 19 high and 5 wide gives 3 and passes, while 20 by 5 gives 4 and is dropped.
        if (h > 9 && w > 0 && area >= 30 && area <= 2000 && h / w < 4)
            chars.push_back(tagRECT{b.left, b.top, b.right, b.bottom});
    }
    tagRECT found = zone;
    const int code = JudgeType(binary, chars, S, found, angle);
    if (code == kNone)
        return kNone; // the zone stays the search rectangle
    // JudgeType has already widened the zone; another 20 pixels are added here to the left and
    // right only.
    zone.left = std::max(crop.left + found.left - 20, 0);
    zone.top = found.top + crop.top;
    zone.right = std::min(crop.left + found.right + 20, image.m_nWidth);
    zone.bottom = found.bottom + crop.top;
    return code;
}

int CDetectMRCode::JudgeType(CRawImage& crop, std::vector<tagRECT>& chars, tagRECT /*S*/, tagRECT& zone, float& angle)
{
    std::vector<tagRECT> rows;
    CalWordLinePos(crop, chars, rows);
    std::vector<VECNNC> runs;
    for (const tagRECT& row : rows)
        CalCurLineNCC(row, chars, runs);
    // Measured before the run count is checked, so a single long run still yields an angle
    // although no layout is returned.
    CalAngle(crop, runs, angle);
    if (runs.size() < 2)
        return kNone;
    const VECNNC& F = runs.front();
    const VECNNC& L = runs.back();
    const int left = std::min(F.front().left, L.front().left);
    zone.left = left < 40 ? 0 : left - 40;
    const int top = std::min(F.front().top, F.back().top);
    zone.top = top < 20 ? 0 : top - 20;
    zone.right = std::min(std::max(L.back().right, F.back().right) + 40, crop.m_nWidth);
    zone.bottom = std::min(std::max(L.front().bottom, L.back().bottom) + 20, crop.m_nHeight);

    const int c1 = static_cast<int>(runs[0].size()), c2 = static_cast<int>(runs[1].size());
    if (runs.size() == 3) {
        const int c3 = static_cast<int>(runs[2].size());
        // The middle row must have exactly 30 characters and the first and last may differ from
        // the first count by one: 30, 30, 29 passes, 30, 29, 30 does not.
        return std::abs(c1 - c2) <= 1 && std::abs(c1 - c3) <= 1 && c2 == 30 ? kThreeRows30 : kNone;
    }
    if (runs.size() == 2 && std::abs(c1 - c2) <= 1) {
        // The first row decides: 44 and 43 characters pass, 43 and 44 do not.
        if (c1 == 44)
            return kTwoRows44;
        if (c1 == 36)
            return kTwoRows36;
    }
    return kNone;
}

int CDetectMRCode::CalWordLinePos(CRawImage& crop, std::vector<tagRECT>& chars, std::vector<tagRECT>& rows)
{
    return CEvaluateBinary::CalWordLinePos(crop, chars, rows);
}

int CDetectMRCode::CalWordLinePos(double* profile, int height, int width, std::vector<tagRECT>& rows)
{
    return CEvaluateBinary::CalWordLinePos(profile, height, width, rows);
}

// The character that breaks a run starts the next one.
int CDetectMRCode::CalCurLineNCC(tagRECT row, std::vector<tagRECT>& chars, std::vector<VECNNC>& runs)
{
    VECNNC on;
    for (const tagRECT& c : chars)
        if (std::max(c.left, row.left) < std::min(c.right, row.right) &&
            std::max(c.top, row.top) < std::min(c.bottom, row.bottom))
            on.push_back(c);
    if (on.empty())
        return 0;
    // IsValidNNC compares neighbours, so the boxes must be in reading order first.
    std::stable_sort(on.begin(), on.end(), sort_x);
    size_t start = 0;
    while (start < on.size()) {
        size_t end = start + 1;
        while (end < on.size() && IsValidNNC(on[end - 1], on[end]))
            ++end;
        // A row of 44 characters with a wide gap after the 30th gives runs of 30 and 14; the
        // second is too short and is dropped.
        if (end - start >= kMinRunLength)
            runs.emplace_back(on.begin() + static_cast<std::ptrdiff_t>(start),
                              on.begin() + static_cast<std::ptrdiff_t>(end));
        start = end;
    }
    return 1;
}

bool CDetectMRCode::IsValidNNC(const tagRECT& a, const tagRECT& b)
{
    const int ha = a.bottom - a.top, hb = b.bottom - b.top;
    // For heights 20 and 16 half is 8: the heights may differ by up to 7, the centres by up to 8,
    // and the gap may be up to 23 pixels. Overlapping boxes have a negative gap and pass.
    const int half = std::min(hb / 2, ha / 2);
    if (std::abs(ha - hb) >= half)
        return false;
    const int centres = std::abs((b.top + b.bottom) / 2 - (a.top + a.bottom) / 2);
    return centres <= half && b.left - a.right < static_cast<int>(1.2 * ha);
}

bool CDetectMRCode::sort_x(const tagRECT& a, const tagRECT& b)
{
    return a.left < b.left;
}

int CDetectMRCode::mid(int a, int b, int c)
{
    return CEvaluateBinary::mid(a, b, c);
}

int CDetectMRCode::CalAngle(CRawImage& /*crop*/, std::vector<VECNNC>& runs, float& angle)
{
    if (runs.empty() || runs.front().size() < 5)
        return 0;
    std::vector<double> slopes;
    for (size_t i = 0; i < runs.size() && i < 3; ++i) {
        const tagRECT& first = runs[i].front();
        const tagRECT& last = runs[i].back();
        double run = (last.left + last.right) / 2.0 - (first.left + first.right) / 2.0;
        // Keeps the division below defined when the first and last centres coincide.
        if (!(run > 0))
            run = 1;
        // Rows count downwards, so a positive slope means that the last character stands higher
        // than the first.
        slopes.push_back((first.bottom - last.bottom) / run);
    }
    std::sort(slopes.begin(), slopes.end());
    // With two slopes the index is 1, which picks the larger one.
    angle = static_cast<float>(std::atan(slopes[slopes.size() / 2]));
    return 1;
}
