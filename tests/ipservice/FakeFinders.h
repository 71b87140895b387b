// Recording fakes of the finders behind the service's seams. Each fake reads its answers from, and writes what it
// was called with to, a script the test owns; the makers hand a fresh fake over that script to every call.
#pragma once

#include "ipservice/ImageProcess.h"

#include <memory>
#include <string>
#include <vector>

namespace fakes {

// Everything the fakes were asked, in call order ("Line3", "ConfirmSide", "ProcessAll", ...).
struct CallLog
{
    // Entries stay in call order, so comparing the joined text checks the sequence as well as the
    // calls.
    std::vector<std::string> calls;
    // Entries are separated by single blanks with none at either end, so {"Line3", "ConfirmSide"}
    // gives "Line3 ConfirmSide" and an empty log gives an empty string.
    std::string Joined() const
    {
        std::string s;
        for (const std::string& c : calls)
            s += (s.empty() ? "" : " ") + c;
        return s;
    }
};

// Holds both the answers a test sets and the values the judge writes back. Judges keep a reference
// to it, so it must outlive them and the maker.
struct RotateScript
{
    // May stay null; the judge then records its arguments here but no call names.
    CallLog* log = nullptr;
    bool upsideDown = false;
    int autoRotate = 0;
    // Seen by the last decision.
    bool onlyCCN = false, countAngleBracket = true;
    // Only Auto180Judge2017 writes this, so -1 means that this variant has not been called.
    int subType = -1;
    int greyWidth = 0, greyHeight = 0, turnedWidth = 0, binaryBits = 0, meanGrey = -1;
    bool turnedIsHalfTurn = false;
    std::vector<tagRECT> up, down;
    // Component routines for the layout judge: the boxes each CalculateCCNEx call appends, the lines per call.
    std::vector<std::vector<tagRECT>> components;
    // A call past the end of this list yields no lines, just as one past the end of components
    // adds no boxes.
    std::vector<int> lineCounts;
    // The counters live in the script and not in the judge, because each judge from the maker is
    // new; the indexes into the lists above therefore run on across judges.
    int ccnCalls = 0, lineCalls = 0;
    int ccnWidth = 0, ccnHeight = 0;
    std::vector<tagRECT> extentsIn;
};

class FakeRotateJudge : public IIPRotateJudge
{
public:
    explicit FakeRotateJudge(RotateScript& s) : m_s(s) {}
    void SetOnlyCCN(bool on) override { m_onlyCCN = on; }
    void SetCountAngleBracket(bool on) override { m_angle = on; }
    bool Auto180Judge(CRawImage& image, CRawImage& grey, CRawImage& greyTurned, CRawImage& binary) override
    {
        Record("Auto180Judge", image, grey, greyTurned, binary);
        return m_s.upsideDown;
    }
    bool Auto180Judge2017(CRawImage& image, CRawImage& grey, CRawImage& greyTurned, CRawImage& binary,
                          int subType) override
    {
        m_s.subType = subType;
        Record("Auto180Judge2017", image, grey, greyTurned, binary);
        return m_s.upsideDown;
    }
    void GetRecogUpDownRect(std::vector<tagRECT>& up, std::vector<tagRECT>& down) override
    {
        up = m_s.up;
        down = m_s.down;
    }
    // Records the extent as the caller passed it in, then appends the boxes scripted for this call
    // and widens the extent around them. The extent only grows: {100, 100, 0, 0} with a box {10,
    // 20, 30, 40} becomes {10, 20, 30, 40}, while a start of {0, 0, 0, 0} would keep left and top
    // at 0.
    void CalculateCCNEx(CRawImage& binary, std::vector<tagRECT>& boxes, tagRECT& extent) override
    {
        m_s.ccnWidth = binary.m_nWidth;
        m_s.ccnHeight = binary.m_nHeight;
        m_s.extentsIn.push_back(extent);
        const size_t call = static_cast<size_t>(m_s.ccnCalls++);
        if (call < m_s.components.size())
            for (const tagRECT& r : m_s.components[call]) {
                boxes.push_back(r);
                extent.left = std::min(extent.left, r.left);
                extent.top = std::min(extent.top, r.top);
                extent.right = std::max(extent.right, r.right);
                extent.bottom = std::max(extent.bottom, r.bottom);
            }
    }
    // Leaves the boxes as scripted, so a test's components reach the line step unmerged.
    void MergeCharVertical(std::vector<tagRECT>&) override {}
    void GenerateTextLines(CRawImage&, std::vector<tagRECT>& boxes, std::vector<std::vector<tagRECT>>& lines) override
    {
        const size_t call = static_cast<size_t>(m_s.lineCalls++);
        const int n = call < m_s.lineCounts.size() ? m_s.lineCounts[call] : 0;
        // Each line is a copy of the whole box list; only the number of lines is scripted.
        for (int i = 0; i < n; ++i)
            lines.push_back(boxes);
    }
    // The type becomes part of the logged name, so type 3 is logged as "AutoRotate3".
    int AutoRotate(CRawImage& image, int type) override
    {
        if (m_s.log != nullptr)
            m_s.log->calls.push_back("AutoRotate" + std::to_string(type));
        // Only answers with bit value 2 set, such as 2 or 3, really turn the image; an answer of 1
        // is returned with the pixels untouched.
        if (m_s.autoRotate & 2)
            image.Rotate(nullptr, 2, 0.0);
        return m_s.autoRotate;
    }

private:
    void Record(const char* name, CRawImage& image, CRawImage& grey, CRawImage& greyTurned, CRawImage& binary)
    {
        if (m_s.log != nullptr)
            m_s.log->calls.push_back(name);
        // Copied at the moment of the decision, so the script shows the switches in force then,
        // including defaults no one has set.
        m_s.onlyCCN = m_onlyCCN;
        m_s.countAngleBracket = m_angle;
        m_s.greyWidth = grey.m_nWidth;
        m_s.greyHeight = grey.m_nHeight;
        m_s.turnedWidth = greyTurned.m_nWidth;
        m_s.binaryBits = binary.m_nBitCount;
        // Compares one pixel: the first of the turned image against the last of the grey one. A
        // test needs a page whose corners differ for this to tell a half turn from a plain copy.
        // The address comparison also demands that the caller passes the same object as image and
        // grey.
        m_s.turnedIsHalfTurn = &image == &grey && greyTurned.m_nWidth == grey.m_nWidth &&
                               greyTurned.m_nHeight == grey.m_nHeight && grey.m_nWidth > 0 &&
                               greyTurned.Row(0)[0] == grey.Row(grey.m_nHeight - 1)[grey.m_nWidth - 1];
        long long sum = 0;
        for (int y = 0; y < grey.m_nHeight; ++y)
            for (int x = 0; x < grey.m_nWidth; ++x)
                sum += grey.Row(y)[x];
        const long long n = static_cast<long long>(grey.m_nWidth) * grey.m_nHeight;
        // Integer division drops the fraction; -1 marks an image without pixels.
        m_s.meanGrey = n > 0 ? static_cast<int>(sum / n) : -1;
    }

    RotateScript& m_s;
    bool m_onlyCCN = false, m_angle = true;
};

// The maker captures the script by reference. Each call builds a new judge whose switches are back
// at their defaults, while the script keeps its recorded values and counters.
inline IPRotateJudgeMaker RotateJudges(RotateScript& s)
{
    return [&s]() -> std::unique_ptr<IIPRotateJudge> { return std::make_unique<FakeRotateJudge>(s); };
}

} // namespace fakes
