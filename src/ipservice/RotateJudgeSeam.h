// The card cropper's orientation judge (CIPRotateImage) as the orientation judges of this folder reach it: the
// 180-degree decisions, their character boxes, and the component and text-line routines of the layout judge. The
// card cropper sits above this folder, so the judges take a maker of judges from their caller; each decision gets a
// fresh judge, as the cropper's own callers build one per call. CIPRotateJudgeAdapter binds any class with the
// cropper's member names.
#pragma once

#include "image/RawImage.h"

#include <functional>
#include <memory>
#include <vector>

class IIPRotateJudge
{
public:
    virtual ~IIPRotateJudge() = default;
    // The judge's two switches: decide by single components only (off after construction), and count '<' read as
    // '>' after the half turn (on after construction).
    virtual void SetOnlyCCN(bool on) = 0;
    virtual void SetCountAngleBracket(bool on) = 0;
    // True when the image lies upside down; greyTurned is grey turned by a half turn.
    virtual bool Auto180Judge(CRawImage& image, CRawImage& grey, CRawImage& greyTurned, CRawImage& binary) = 0;
    virtual bool Auto180Judge2017(CRawImage& image, CRawImage& grey, CRawImage& greyTurned, CRawImage& binary,
                                  int subType) = 0;
    // The boxes of the characters that voted upright and upside down in the last decision.
    virtual void GetRecogUpDownRect(std::vector<tagRECT>& up, std::vector<tagRECT>& down) = 0;
    // Character-sized components of a 1-bit image appended to boxes, extent widened to hold them; the rejected
    // components are erased from binary.
    virtual void CalculateCCNEx(CRawImage& binary, std::vector<tagRECT>& boxes, tagRECT& extent) = 0;
    virtual void MergeCharVertical(std::vector<tagRECT>& boxes) = 0;
    // Text lines (boxes left to right) appended to lines, longest first.
    virtual void GenerateTextLines(CRawImage& binary, std::vector<tagRECT>& boxes,
                                   std::vector<std::vector<tagRECT>>& lines) = 0;
    // Turns the image upright in place: -1, or bit 0 a quarter turn clockwise, bit 1 a half turn.
    virtual int AutoRotate(CRawImage& image, int type) = 0;
};

// Builds the judge of one decision; an empty maker, or one that returns null, gives no judge.
using IPRotateJudgeMaker = std::function<std::unique_ptr<IIPRotateJudge>()>;

// A judge of class J (default-constructed per decision) behind the seam.
template <class J> class CIPRotateJudgeAdapter : public IIPRotateJudge
{
public:
    void SetOnlyCCN(bool on) override { m_judge.m_bOnlyCCN = on; }
    void SetCountAngleBracket(bool on) override { m_judge.m_bCountAngleBracket = on; }
    bool Auto180Judge(CRawImage& image, CRawImage& grey, CRawImage& greyTurned, CRawImage& binary) override
    {
        return m_judge.Auto180Judge(image, grey, greyTurned, binary);
    }
    bool Auto180Judge2017(CRawImage& image, CRawImage& grey, CRawImage& greyTurned, CRawImage& binary,
                          int subType) override
    {
        return m_judge.Auto180Judge2017(image, grey, greyTurned, binary, subType);
    }
    void GetRecogUpDownRect(std::vector<tagRECT>& up, std::vector<tagRECT>& down) override
    {
        m_judge.GetRecogUpDownRect(up, down);
    }
    void CalculateCCNEx(CRawImage& binary, std::vector<tagRECT>& boxes, tagRECT& extent) override
    {
        m_judge.CalculateCCNEx(binary, boxes, extent);
    }
    void MergeCharVertical(std::vector<tagRECT>& boxes) override { m_judge.MergeCharVertical(boxes); }
    void GenerateTextLines(CRawImage& binary, std::vector<tagRECT>& boxes,
                           std::vector<std::vector<tagRECT>>& lines) override
    {
        m_judge.GenerateTextLines(binary, boxes, lines);
    }
    int AutoRotate(CRawImage& image, int type) override { return m_judge.AutoRotate(image, type); }

    J m_judge;
};

// The maker of adapters over J.
template <class J> IPRotateJudgeMaker MakeRotateJudges()
{
    return []() -> std::unique_ptr<IIPRotateJudge> { return std::make_unique<CIPRotateJudgeAdapter<J>>(); };
}
