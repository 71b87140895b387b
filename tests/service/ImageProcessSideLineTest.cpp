#include "service/ImageProcess.h"

#include "FakeFinders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr float kRad = 3.14159265358979f / 180.0f;

// A packed frame of w x h at bits with rows of the line length, mid grey.
std::vector<unsigned char> Packed(int w, int h, int bits)
{
    const int line = ((w * bits + 31) / 32) * 4;
    return std::vector<unsigned char>(static_cast<size_t>(line) * h, 128);
}

// A service over recording fakes of the frame-line detector and the side checks.
struct Rig
{
    Rig()
    {
        lines.log = &log;
        side.log = &log;
        service.m_finders.frameLines = fakes::FrameLines(lines);
        service.m_finders.sideByID = fakes::SideByID(side);
        service.m_finders.regionValid = fakes::RegionValid(side);
        service.SetROI(20, 30, 380, 270);
        service.SetMinRegionInfo(200, 120, 1.58);
    }
    int Packed(int bits, float* a)
    {
        std::vector<unsigned char> frame = ::Packed(400, 300, bits);
        return service.ConfirmSideLine(frame.data(), 400, 300, bits, a[0], a[1], a[2], a[3]);
    }

    fakes::CallLog log;
    fakes::FrameLineScript lines;
    fakes::SideScript side;
    CImageProcess service;
};

// A skewed quadrilateral, clockwise from the top-left.
void SetSkewedCorners(int (&c)[4][2])
{
    const int quad[4][2] = {{12, 20}, {300, 10}, {310, 200}, {5, 210}};
    for (int i = 0; i < 4; ++i) {
        c[i][0] = quad[i][0];
        c[i][1] = quad[i][1];
    }
}

} // namespace

// Which detector runs and with which edge mode: 16 for colour input or edge mode 1, except the business card.
TEST(SideLineConfirmation, MethodsAndEdgeModes)
{
    const struct
    {
        bool loaded; // the loaded-frame entry with edgeArg, else a packed frame of bits
        int bits, method, edgeArg;
        const char* detector;
        int divisor;
    } cases[] = {
        {false, 24, 0, 0, "Line3", 16},          {false, 24, 3, 0, "BusinessCard", 8},  {false, 8, 0, 0, "Line3", 8},
        {false, 24, 1, 0, "DrivingLicense", 16}, {false, 8, 2, 0, "DrivingLicense", 8}, {false, 24, 7, 0, "Line3", 16},
        {true, 24, 0, 1, "Line3", 16},           {true, 8, 3, 1, "BusinessCard", 8},    {true, 24, 0, 0, "Line3", 8},
        {true, 1, 1, 1, "DrivingLicense", 16},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.service.SetDetectSideLineMethod(c.method);
        float a[4] = {5, 5, 5, 5};
        if (c.loaded) {
            std::vector<unsigned char> frame = Packed(400, 300, c.bits);
            ASSERT_EQ(rig.service.LoadImageData(frame.data(), 400, 300, c.bits), 1);
            rig.service.ConfirmSideLine(c.edgeArg, a[3]);
        } else {
            rig.Packed(c.bits, a);
        }
        EXPECT_EQ(rig.log.calls.front(), c.detector) << c.method << " " << c.bits;
        EXPECT_EQ(rig.lines.nDivisor, c.divisor) << c.method << " " << c.bits;
        EXPECT_EQ(rig.lines.width, 400);
        EXPECT_DOUBLE_EQ(rig.lines.scale, 0.4);
        EXPECT_EQ(rig.lines.region.right, 380);
        EXPECT_EQ(rig.lines.workIn[0], -1);
        EXPECT_EQ(rig.lines.workIn[1], 0);
        EXPECT_EQ(rig.lines.cornerIn[0], -1);
        EXPECT_EQ(rig.lines.cornerIn[1], 0);
        EXPECT_EQ(rig.lines.minWidth, 200);
        EXPECT_DOUBLE_EQ(rig.lines.ratio, 1.58);
    }
}

// Null data, sizes below 1 and depths other than 8 and 24 are refused before the detector is made.
TEST(SideLineConfirmation, RefusesBadFramesBeforeAnyWork)
{
    Rig rig;
    rig.service.m_rcConfirm = tagRECT{1, 2, 3, 4};
    std::vector<unsigned char> frame = Packed(400, 300, 24);
    float a[4] = {5, 5, 5, 5};
    const struct
    {
        unsigned char* data;
        int w, h, bits;
    } cases[] = {{nullptr, 400, 300, 8},       {frame.data(), 0, 300, 8},   {frame.data(), 400, -3, 8},
                 {frame.data(), 400, 300, 16}, {frame.data(), 400, 300, 1}, {frame.data(), 400, 300, 32}};
    for (const auto& c : cases) {
        EXPECT_EQ(rig.service.ConfirmSideLine(c.data, c.w, c.h, c.bits, a[0], a[1], a[2], a[3]), 0);
        EXPECT_EQ(rig.service.ConfirmSideByID(c.data, c.w, c.h, c.bits, a[0]), 0);
    }
    EXPECT_EQ(rig.lines.made, 0);
    EXPECT_EQ(a[3], 5.0f);
    EXPECT_EQ(rig.service.m_rcConfirm.right, 3);
    EXPECT_EQ(rig.service.m_nCount, 0);
}

// Ten method-0 frames without a card: the tenth runs the side test in retry mode, and its answer 2 confirms the
// frame with a1..a3 = 0. Both entries count the same misses; another object counts its own.
TEST(SideLineConfirmation, TenMissesThenTheRetry)
{
    Rig rig;
    rig.side.outcomes = {2};
    rig.side.replaced = tagRECT{40, 50, 360, 250};
    std::vector<unsigned char> frame = Packed(400, 300, 8);
    ASSERT_EQ(rig.service.LoadImageData(frame.data(), 400, 300, 8), 1);
    float a[4] = {5, 5, 5, 5};
    for (int i = 1; i <= 9; ++i) {
        const int result = i % 2 == 1 ? rig.Packed(8, a) : rig.service.ConfirmSideLine(0, a[3]);
        EXPECT_EQ(result, 0) << i;
        EXPECT_EQ(rig.service.m_nCount, i);
    }
    EXPECT_EQ(rig.log.Joined().find("ConfirmSide"), std::string::npos);
    CImageProcess other;
    EXPECT_EQ(other.m_nCount, 0);
    a[0] = a[1] = a[2] = 5;
    EXPECT_EQ(rig.Packed(8, a), 1);
    EXPECT_TRUE(rig.side.retry);
    EXPECT_EQ(a[0] + a[1] + a[2], 0.0f);
    EXPECT_FLOAT_EQ(a[3], 0.02f); // the checker's skew, radians
    EXPECT_EQ(rig.service.m_nCount, 0);
    EXPECT_EQ(rig.service.m_rcConfirm.left, 40); // the region the number line implies
    EXPECT_EQ(rig.side.edge, 8);

    // A retry that finds nothing leaves the frame unconfirmed and restarts the count.
    rig.side.outcomes = {0};
    rig.side.next = 0;
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(rig.Packed(8, a), 0);
    EXPECT_EQ(rig.service.m_nCount, 0);
    // Other methods neither count nor test the side.
    rig.service.SetDetectSideLineMethod(1);
    rig.log.calls.clear();
    for (int i = 1; i <= 12; ++i)
        rig.Packed(8, a);
    EXPECT_EQ(rig.service.m_nCount, 0);
    EXPECT_EQ(rig.log.Joined().find("ConfirmSide"), std::string::npos);
}

TEST(SideLineConfirmation, FoundCardThroughTheSideAndValidityTests)
{
    const struct
    {
        int outcome;
        bool validity;
        int valid, result;
        bool anglesReported;
    } cases[] = {{0, false, 1, 1, true},
                 {1, false, 1, 0, false},
                 {2, false, 1, 1, false},
                 {0, true, 1, 1, true},
                 {0, true, 0, 0, true}};
    for (const auto& c : cases) {
        Rig rig;
        rig.lines.found = 1;
        SetSkewedCorners(rig.lines.corners);
        rig.lines.angles[0] = 88.0f;
        rig.lines.angles[1] = 2.0f;
        rig.lines.angles[2] = -89.0f;
        rig.lines.angles[3] = 1.5f;
        rig.lines.hor.resize(3);
        rig.side.outcomes = {c.outcome};
        rig.service.IsDetectRegionValid(c.validity);
        rig.service.IsDetect180Rotate(true);
        rig.side.valid = c.valid;
        float a[4] = {7, 7, 7, 7};
        EXPECT_EQ(rig.Packed(24, a), c.result) << c.outcome << c.validity;
        EXPECT_EQ(rig.service.m_vecHorLines.size(), 3u);
        EXPECT_EQ(rig.side.edge, 16);
        EXPECT_TRUE(rig.side.turn); // the checker's turn switch follows the 180-degree setting
        // The clipped region of the skewed quadrilateral.
        const tagRECT r = rig.service.m_rcConfirm;
        if (c.outcome != 2) {
            EXPECT_EQ(r.left, 12);
            EXPECT_EQ(r.top, 20);
            EXPECT_EQ(r.right, 300);
            EXPECT_EQ(r.bottom, 200);
        }
        if (c.anglesReported) {
            EXPECT_FLOAT_EQ(a[0], 88.0f * kRad);
            EXPECT_FLOAT_EQ(a[2], -89.0f * kRad);
        } else {
            EXPECT_EQ(a[0], c.outcome == 2 ? 0.0f : 7.0f);
        }
        if (c.validity) {
            EXPECT_EQ(rig.side.validType, 0);
            EXPECT_EQ(rig.side.validRegion.right, 300);
            EXPECT_TRUE(rig.side.retrySwitch);
            EXPECT_NEAR(rig.side.validAngleIn, 1.5f, 1e-4); // degrees in, radians out
            EXPECT_FLOAT_EQ(a[3], 3.0f * kRad);
            EXPECT_TRUE(rig.service.m_bRotateConfirmRegion);
        } else if (c.outcome == 0) {
            EXPECT_FLOAT_EQ(a[3], 1.5f * kRad);
        }
    }
}

TEST(SideLineConfirmation, ClippedAndAveragedRegions)
{
    ClockwiseCorners c = ClockwiseCorners::Unset();
    EXPECT_EQ(c.pt[0][0], -1);
    EXPECT_EQ(c.pt[0][1] + c.pt[3][0], 0);
    SetSkewedCorners(c.pt);
    const tagRECT clipped = c.Clipped();
    EXPECT_EQ(clipped.left, 12);
    EXPECT_EQ(clipped.top, 20);
    EXPECT_EQ(clipped.right, 300);
    EXPECT_EQ(clipped.bottom, 200);
    const tagRECT averaged = c.Averaged(400, 300);
    EXPECT_EQ(averaged.left, 8);
    EXPECT_EQ(averaged.top, 15);
    EXPECT_EQ(averaged.right, 305);
    EXPECT_EQ(averaged.bottom, 205);
    const tagRECT inside = c.Averaged(306, 208); // right and bottom kept 5 pixels inside
    EXPECT_EQ(inside.right, 301);
    EXPECT_EQ(inside.bottom, 203);

    // The identity-number entry takes the averaged form of the checker's corners.
    Rig rig;
    SetSkewedCorners(rig.side.corners);
    rig.side.outcomes = {0, 1};
    std::vector<unsigned char> frame = Packed(400, 300, 24);
    float angle = 0;
    rig.service.m_rcConfirm = tagRECT{};
    EXPECT_EQ(rig.service.ConfirmSideByID(frame.data(), 400, 300, 24, angle), 0);
    EXPECT_EQ(rig.service.m_rcConfirm.right, 0);
    EXPECT_EQ(rig.service.ConfirmSideByID(frame.data(), 400, 300, 24, angle), 1);
    EXPECT_EQ(rig.service.m_rcConfirm.right, 305);
    EXPECT_EQ(rig.side.edge, 8);
    EXPECT_FLOAT_EQ(angle, 0.02f);
}

// The loaded frame's zone search: no line detector, the line lists of the last frame kept.
TEST(SideLineConfirmation, MachineReadableZoneMethod)
{
    Rig rig;
    rig.service.SetDetectSideLineMethod(5);
    rig.service.m_vecHorLines.resize(2);
    float angle = 0.7f;
    EXPECT_EQ(rig.service.ConfirmSideLine(0, angle), 0); // nothing loaded
    std::vector<unsigned char> frame = Packed(400, 300, 8);
    ASSERT_EQ(rig.service.LoadImageData(frame.data(), 400, 300, 8), 1);
    EXPECT_EQ(rig.service.ConfirmSideLine(1, angle), 0); // a blank frame holds no zone
    EXPECT_EQ(rig.lines.made, 0);
    EXPECT_EQ(rig.service.m_vecHorLines.size(), 2u);
}

TEST(SideLineConfirmation, LongestLineOfEachSide)
{
    Rig rig;
    auto line = [](int x1, int y1, int x2, int y2, int length) {
        LIINE_INFO l;
        l.ptStart = tagPOINT{x1, y1};
        l.ptEnd = tagPOINT{x2, y2};
        l.nLength = length;
        return l;
    };
    rig.lines.sides[0] = {line(1, 1, 1, 1, 0), line(10, 20, 12, 200, 5), line(30, 20, 32, 200, 5)};
    rig.lines.sides[2] = {line(0, 0, 0, 0, 0)}; // a line of length 0 is never chosen
    rig.lines.sides[3] = {line(5, 250, 350, 252, 3), line(6, 251, 351, 253, 9)};
    int v[16];
    EXPECT_EQ(rig.service.GetSideLine(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12],
                                      v[13], v[14], v[15]),
              0); // no frame loaded
    std::vector<unsigned char> frame = Packed(400, 300, 24);
    ASSERT_EQ(rig.service.LoadImageData(frame.data(), 400, 300, 24), 1);
    EXPECT_EQ(rig.service.GetSideLine(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12],
                                      v[13], v[14], v[15]),
              1);
    const int expected[16] = {10, 20, 12, 200, -1, -1, -1, -1, -1, -1, -1, -1, 6, 251, 351, 253};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(v[i], expected[i]) << i;
    EXPECT_DOUBLE_EQ(rig.lines.scale, 0.4);
    EXPECT_EQ(rig.lines.region.top, 30);
}

// The variants no entry reaches.
TEST(SideLineConfirmation, UnreachedVariants)
{
    Rig rig;
    rig.lines.found = 1;
    SetSkewedCorners(rig.lines.corners);
    rig.lines.angles[3] = 2.0f;
    float a[4] = {};
    // Rows of exactly w bytes: 101 x 300 bytes, nothing beyond is read.
    std::vector<unsigned char> grey(101 * 300, 90);
    rig.service.SetDetectSideLineMethod(2);
    EXPECT_EQ(rig.service.ConfirmSideLine(grey.data(), 101, 300, a[0], a[1], a[2], a[3]), 1);
    EXPECT_EQ(rig.log.calls.back(), "DrivingLicense");
    EXPECT_EQ(rig.lines.nDivisor, 8);
    EXPECT_EQ(rig.service.m_rcConfirm.left, 8);   // averaged
    EXPECT_EQ(rig.service.m_rcConfirm.right, 96); // 101 - 5
    EXPECT_FLOAT_EQ(a[3], 2.0f * kRad);

    rig.service.SetDetectSideLineMethod(3); // no business-card search in this variant
    CRawImage binary;
    binary.Init(400, 300, 1, 300);
    EXPECT_EQ(rig.service.ConfirmSideLineEx(binary.Rows(), 400, 300, 1, a[0], a[1], a[2], a[3]), 1);
    EXPECT_EQ(rig.log.calls.back(), "Line3");
    EXPECT_EQ(rig.lines.nDivisor, 16);
    EXPECT_EQ(rig.lines.workIn[1], -1);
    EXPECT_EQ(rig.lines.cornerIn[1], -1);
    EXPECT_EQ(rig.service.ConfirmSideLineEx(nullptr, 400, 300, 1, a[0], a[1], a[2], a[3]), 0);

    // The photo side cuts the confirmed region out of the source.
    std::vector<unsigned char> colour = Packed(400, 300, 24);
    rig.lines.corners[0][0] = 50;
    rig.lines.corners[0][1] = 40;
    rig.lines.corners[2][0] = 250;
    rig.lines.corners[2][1] = 160;
    EXPECT_EQ(rig.service.ConfirmPhotoSide(colour.data(), 400, 300, 24, a[0], a[1], a[2], a[3]), 1);
    EXPECT_EQ(rig.log.calls.back(), "BusinessCardEx");
    EXPECT_DOUBLE_EQ(rig.lines.scale, 0.2);
    int w = 0, h = 0, bits = 0;
    EXPECT_EQ(rig.service.GetConfirmImage(nullptr, w, h, bits), 1); // null rows: the size only
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 120);
    EXPECT_EQ(bits, 24);
    std::vector<unsigned char> out(600 * 120, 0);
    std::vector<unsigned char*> rows(120);
    for (int y = 0; y < 120; ++y)
        rows[static_cast<size_t>(y)] = out.data() + static_cast<size_t>(y) * 600;
    EXPECT_EQ(rig.service.GetConfirmImage(rows.data(), w, h, bits), 1);
    EXPECT_EQ(out[599], 128);
    rig.lines.found = 0;
    rig.service.SetDetectSideLineMethod(0);
    EXPECT_EQ(rig.service.ConfirmPhotoSide(colour.data(), 400, 300, 24, a[0], a[1], a[2], a[3]), 0);
    CImageProcess fresh;
    EXPECT_EQ(fresh.GetConfirmImage(nullptr, w, h, bits), 0);
}
