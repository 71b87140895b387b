/*
 * Works out which turn brings a document image upright, in two stages. A text-line layout of the
 * binary image votes for horizontal or vertical lines, and the vote picks mode 2 or 3; the judge
 * then weighs the grey image against its half turn. DirectionOf combines both results into one
 * code. The 2017 path and the older path share this shape but differ in their guards and judge
 * settings, and only the older one changes the stored box lists.
 */
#include "ipservice/DetectDirectNew.h"

#include "ipservice/AutoLayout.h"

#include <utility>

CDetectDirectNew::CDetectDirectNew(IPRotateJudgeMaker judges) : m_makeJudge(std::move(judges)) {}

int CDetectDirectNew::FullImageNew(CRawImage& image, libIPLayout::CAutoLayout& layout)
{
    layout.SetLayoutAtttib(true, true);
    // The analysed box leaves out the outermost pixels, so an image 2 pixels wide or high has no
    // area left; Analyze is then skipped and the vote sees only what the layout already holds.
    if (image.m_nWidth - 1 > 1 && image.m_nHeight - 1 > 1)
        layout.Analyze(image, tagRECT{1, 1, image.m_nWidth - 1, image.m_nHeight - 1}, 300);
    return 0;
}

// Lines of four or more characters vote: a line at least five times wider than high counts 2 for horizontal,
// three to five times 1; a line narrower than three heights counts 2 for vertical when it is at least five times
// higher than wide, 1 when three to five times.
int CDetectDirectNew::JudgetCardHorOrVer(libIPLayout::CAutoLayout& layout)
{
    // The tests run from wide to tall with the stricter ratio first, so a line scores at most
    // once: 200 x 30 gives horizontal 2, 100 x 30 gives 1 and 60 x 30 gives nothing.
    int horizontal = 0, vertical = 0;
    for (const libIPLayout::TextLineInfo& line : layout.m_vecLines) {
        if (line.chars.size() < 4)
            continue;
        const long long w = line.rect.right - line.rect.left;
        const long long h = line.rect.bottom - line.rect.top;
        if (w >= 5 * h)
            horizontal += 2;
        else if (w >= 3 * h)
            horizontal += 1;
        else if (h >= 5 * w)
            vertical += 2;
        else if (h >= 3 * w)
            vertical += 1;
    }
    // A tie, including no votes at all, falls to horizontal.
    return horizontal < vertical ? 1 : 0;
}

int CDetectDirectNew::CheckIsHorNew(CRawImage image)
{
    if (image.m_nBitCount != 1 || image.IsEmpty())
        return 0;
    libIPLayout::CAutoLayout layout;
    FullImageNew(image, layout);
    return JudgetCardHorOrVer(layout);
}

int CDetectDirectNew::CheckDirectNew(CRawImage grey, CRawImage binary, bool flag)
{
    if (binary.m_nBitCount != 1 || grey.m_nBitCount != 8)
        return 0;
    if (binary.m_nWidth < 50 || binary.m_nHeight < 50 || grey.m_nWidth < 50 || grey.m_nHeight < 50)
        return 0;
    // Cleared before the layout runs, so that the -1 return for an empty image cannot leave boxes
    // of an earlier call behind.
    m_vecUpRect.clear();
    m_vecDownRect.clear();
    int layoutMode = 0;
    if (!binary.IsEmpty()) {
        libIPLayout::CAutoLayout layout;
        FullImageNew(binary, layout);
        layoutMode = JudgetCardHorOrVer(layout);
    }
    return JudgetCardUpOrDown(grey, binary, layoutMode, flag);
}

int CDetectDirectNew::JudgetCardUpOrDown(CRawImage& grey, CRawImage& binary, int horOrVer, bool flag)
{
    if (grey.IsEmpty() || binary.IsEmpty())
        return -1;
    if (horOrVer != 0 && horOrVer != 1)
        return horOrVer;
    return JudgeDirect(grey, binary, horOrVer == 1 ? 3 : 2, flag);
}

namespace {

// The result of an upright test: 2 plus the quarter turn when upside down, else 1 for a quarter turn (or mode 1).
int DirectionOf(bool upsideDown, bool turned, int mode)
{
    // The codes add up: a quarter turn is 1 and a half turn 2, so vertical text upside down gives
    // 3. Mode 1 reports a quarter turn only in the upright case, since TurnForMode turns nothing
    // for it.
    if (upsideDown)
        return 2 + (turned ? 1 : 0);
    return mode == 1 || turned ? 1 : 0;
}

// Mode 3 turns both images a quarter clockwise first (true when it did); halfTurn becomes grey turned by a half.
bool TurnForMode(CRawImage& grey, CRawImage& binary, int mode, CRawImage& halfTurn)
{
    const bool turned = mode == 3;
    if (turned) {
        grey.Rotate(nullptr, 1, 0.0);
        binary.Rotate(nullptr, 1, 0.0);
    }
    // The half turn is made after the quarter turn, so that the two grey images handed to the
    // judge differ by exactly 180 degrees.
    grey.Rotate(&halfTurn, 2, 0.0);
    return turned;
}

} // namespace

int CDetectDirectNew::JudgeDirect(CRawImage& grey, CRawImage& binary, int mode, bool flag)
{
    if (grey.IsEmpty() || binary.IsEmpty())
        return 0;
    CRawImage halfTurn;
    const bool turned = TurnForMode(grey, binary, mode, halfTurn);
    bool upsideDown = false;
    m_vecUpRect.clear();
    m_vecDownRect.clear();
    if (std::unique_ptr<IIPRotateJudge> judge = m_makeJudge ? m_makeJudge() : nullptr) {
        judge->SetOnlyCCN(flag);
        upsideDown = judge->Auto180Judge(grey, grey, halfTurn, binary);
        // The boxes are fetched after the decision that produces them; without a judge both lists
        // stay empty and the result follows from the mode alone.
        judge->GetRecogUpDownRect(m_vecUpRect, m_vecDownRect);
    }
    return DirectionOf(upsideDown, turned, mode);
}

int CDetectDirectNew::CheckDirect2017(CRawImage grey, CRawImage binary, bool flag, int subType)
{
    // Unlike CheckDirectNew there is no minimum size, and an empty image gives 0 rather than -1.
    if (binary.m_nBitCount != 1 || grey.m_nBitCount != 8)
        return 0;
    int layoutMode = 0;
    if (!binary.IsEmpty()) {
        libIPLayout::CAutoLayout layout;
        FullImageNew(binary, layout);
        layoutMode = JudgetCardHorOrVer(layout);
    }
    return JudgeDirect2017(grey, binary, layoutMode == 1 ? 3 : 2, flag, subType);
}

int CDetectDirectNew::JudgeDirect2017(CRawImage grey, CRawImage binary, int mode, bool flag, int subType)
{
    // Both images come by value, so the quarter turn of mode 3 is applied to the parameters, not
    // to the caller's objects as in JudgeDirect.
    if (grey.IsEmpty() || binary.IsEmpty())
        return 0;
    CRawImage halfTurn;
    const bool turned = TurnForMode(grey, binary, mode, halfTurn);
    bool upsideDown = false;
    if (std::unique_ptr<IIPRotateJudge> judge = m_makeJudge ? m_makeJudge() : nullptr) {
        judge->SetCountAngleBracket(flag);
        upsideDown = judge->Auto180Judge2017(grey, grey, halfTurn, binary, subType);
    }
    return DirectionOf(upsideDown, turned, mode);
}

void CDetectDirectNew::GetRecogUpDownRectEx(std::vector<tagRECT>& up, std::vector<tagRECT>& down) const
{
    up = m_vecUpRect;
    down = m_vecDownRect;
}
