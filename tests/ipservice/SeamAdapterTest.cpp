/*
 * Checks that the adapters behind the judge and detector interfaces pass each call on to the class
 * they wrap, with arguments, results and output parameters intact. Two plain classes stand in for
 * the real ones and do no image work: they record what they were given or write easily recognised
 * values into their outputs. Each test builds an object through its factory, calls it through the
 * interface and compares what comes back. Where a call leaves its trace only inside the wrapped
 * object, the test reaches that object by casting to the adapter type.
 */
#include "ipservice/FrameLineSeam.h"
#include "ipservice/RotateJudgeSeam.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Plain classes with the member names of the card cropper's judge and of the frame-line detector, as the
// adapters bind them: each call leaves its name and arguments.
struct PlainJudge
{
    // Both flags start opposite to what the test sets and come back as return values of the two
    // judge calls, so a setter that is not forwarded, or reaches the wrong flag, shows up.
    bool m_bOnlyCCN = false;
    bool m_bCountAngleBracket = true;
    std::string last;
    bool Auto180Judge(CRawImage& image, CRawImage& grey, CRawImage&, CRawImage&)
    {
        // Comparing addresses shows that references are passed through: the text ends in 1 only
        // when both parameters are the same object, which a copy on the way would spoil.
        last = "180 " + std::to_string(&image == &grey);
        return m_bOnlyCCN;
    }
    bool Auto180Judge2017(CRawImage&, CRawImage&, CRawImage&, CRawImage&, int subType)
    {
        last = "2017 " + std::to_string(subType);
        return m_bCountAngleBracket;
    }
    void GetRecogUpDownRect(std::vector<tagRECT>& up, std::vector<tagRECT>& down)
    {
        up.assign(1, tagRECT{1, 2, 3, 4});
        down.clear();
    }
    void CalculateCCNEx(CRawImage&, std::vector<tagRECT>& boxes, tagRECT& extent)
    {
        // The box is stored before extent changes, so the list keeps the old left of 9 while the
        // caller sees 0.
        boxes.push_back(extent);
        extent.left = 0;
    }
    // The list must not be empty here, as pop_back on an empty vector is undefined.
    void MergeCharVertical(std::vector<tagRECT>& boxes) { boxes.pop_back(); }
    void GenerateTextLines(CRawImage&, std::vector<tagRECT>& boxes, std::vector<std::vector<tagRECT>>& lines)
    {
        lines.push_back(boxes);
    }
    int AutoRotate(CRawImage&, int type) { return type + 40; }
};

struct PlainDetector
{
    std::string last;
    void qzsetMinRegionInfo(int w, int h, double r) { last = std::to_string(w + h) + " " + std::to_string(r > 1); }
    int qzdetectFrameLine3(unsigned char**, int w, int h, tagRECT, double, int n, int* found, LIINE_INFO*,
                           int (*corners)[2])
    {
        // Writing into the third row checks that the two-dimensional array arrives with its layout
        // intact.
        corners[2][1] = w + h + n;
        found[0] = 1;
        return 3;
    }
    int qzdetectFrameLineDrivingLicense(unsigned char**, int, int, tagRECT, double, int, int*, LIINE_INFO*, int (*)[2])
    {
        return 4;
    }
    int qzdetectFrameLineBusinessCard(unsigned char**, int, int, tagRECT region, double, int, int*, LIINE_INFO* lines,
                                      int (*)[2])
    {
        // The caller's array needs at least four lines, since the last of them is written.
        lines[3].nLength = region.bottom;
        return 5;
    }
    int qzdetectFrameLineBusinessCardEx(CRawImage&, tagRECT region, double scale, tagRECT& result)
    {
        result = region;
        result.left = static_cast<int>(scale * 10);
        return 1;
    }
    int qzdetectIDCardLine(unsigned char**, int, int, tagRECT, double, std::vector<LIINE_INFO>& left,
                           std::vector<LIINE_INFO>&, std::vector<LIINE_INFO>&, std::vector<LIINE_INFO>& bottom, int*)
    {
        left.resize(1);
        bottom.resize(2);
        return 1;
    }
    void qzGetFrameLine(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver)
    {
        hor.resize(3);
        ver.clear();
    }
    int qzgetLineAngle(float& l, float&, float&, float& b)
    {
        // Only the first and the last angle are set, with different values, so exchanged arguments
        // would be noticed.
        l = 1.5f;
        b = -2.5f;
        return 0;
    }
};

} // namespace

TEST(SeamAdapters, RotateJudgeForwardsEveryCall)
{
    IPRotateJudgeMaker make = MakeRotateJudges<PlainJudge>();
    std::unique_ptr<IIPRotateJudge> judge = make();
    // The cast is valid because the factory builds exactly this adapter type, and the reference
    // lives only as long as judge does.
    auto& plain = static_cast<CIPRotateJudgeAdapter<PlainJudge>&>(*judge).m_judge;
    CRawImage a, b, c;
    judge->SetOnlyCCN(true);
    EXPECT_TRUE(judge->Auto180Judge(a, a, b, c));
    EXPECT_EQ(plain.last, "180 1");
    judge->SetCountAngleBracket(false);
    EXPECT_FALSE(judge->Auto180Judge2017(a, a, b, c, 12));
    EXPECT_EQ(plain.last, "2017 12");
    // down starts with two entries that the call must clear, leaving the single rectangle in up as
    // the total of 1.
    std::vector<tagRECT> up, down(2), boxes;
    judge->GetRecogUpDownRect(up, down);
    EXPECT_EQ(up.size() + down.size(), 1u);
    tagRECT extent{9, 9, 0, 0};
    judge->CalculateCCNEx(c, boxes, extent);
    EXPECT_EQ(extent.left, 0);
    // The added box has a left of 0 and is the one that MergeCharVertical drops, so the box with a
    // left of 9 remains for the text line.
    boxes.push_back(extent);
    judge->MergeCharVertical(boxes);
    std::vector<std::vector<tagRECT>> lines;
    judge->GenerateTextLines(c, boxes, lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0][0].left, 9);
    EXPECT_EQ(judge->AutoRotate(a, 2), 42);
    // The temporary judge lives until the end of the statement, so both objects exist at once and
    // cannot share an address.
    EXPECT_NE(make().get(), judge.get()); // a fresh judge per decision
}

TEST(SeamAdapters, FrameLineDetectorForwardsEveryCall)
{
    std::unique_ptr<IIPFrameLineDetector> d = MakeFrameLineDetectors<PlainDetector>()();
    auto& plain = static_cast<CIPFrameLineAdapter<PlainDetector>&>(*d).m_detector;
    d->qzsetMinRegionInfo(3, 4, 1.5);
    EXPECT_EQ(plain.last, "7 1");
    int found[4] = {};
    LIINE_INFO lines[4];
    int corners[4][2] = {};
    EXPECT_EQ(d->qzdetectFrameLine3(nullptr, 10, 20, tagRECT{}, 0.4, 8, found, lines, corners), 3);
    // The sum 10 + 20 + 8 shows that width, height and the count all arrived.
    EXPECT_EQ(corners[2][1], 38);
    EXPECT_EQ(found[0], 1);
    EXPECT_EQ(d->qzdetectFrameLineDrivingLicense(nullptr, 1, 1, tagRECT{}, 0.4, 8, found, lines, corners), 4);
    EXPECT_EQ(d->qzdetectFrameLineBusinessCard(nullptr, 1, 1, tagRECT{0, 0, 5, 77}, 0.4, 8, found, lines, corners), 5);
    EXPECT_EQ(lines[3].nLength, 77);
    CRawImage image;
    tagRECT result{};
    EXPECT_EQ(d->qzdetectFrameLineBusinessCardEx(image, tagRECT{1, 2, 3, 4}, 0.2, result), 1);
    EXPECT_EQ(result.left, 2);
    EXPECT_EQ(result.bottom, 4);
    std::vector<LIINE_INFO> l, t, r, b;
    EXPECT_EQ(d->qzdetectIDCardLine(nullptr, 1, 1, tagRECT{}, 0.4, l, t, r, b, found), 1);
    // The weight of 10 keeps the two lists apart: 1 + 10 * 2 = 21, whereas exchanged lists would
    // give 12.
    EXPECT_EQ(l.size() + 10 * b.size(), 21u);
    std::vector<LIINE_INFO> hor, ver(1);
    d->qzGetFrameLine(hor, ver);
    EXPECT_EQ(hor.size(), 3u);
    EXPECT_TRUE(ver.empty());
    float a[4] = {};
    d->qzgetLineAngle(a[0], a[1], a[2], a[3]);
    EXPECT_FLOAT_EQ(a[0], 1.5f);
    EXPECT_FLOAT_EQ(a[3], -2.5f);
}
