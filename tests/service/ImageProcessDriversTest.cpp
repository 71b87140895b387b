#include "service/IPExports.h"
#include "service/ImageProcess.h"

#include "FakeFinders.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<unsigned char> Packed(int w, int h, int bits, unsigned char value = 128)
{
    const int line = ((w * bits + 31) / 32) * 4;
    return std::vector<unsigned char>(static_cast<size_t>(line) * h, value);
}

std::vector<tagPOINT> Quad()
{
    return {tagPOINT{100, 60}, tagPOINT{500, 70}, tagPOINT{90, 330}, tagPOINT{510, 340}};
}

struct Rig
{
    explicit Rig(int w = 640, int h = 480, int bits = 24)
    {
        corners.log = &log;
        corners.corners = Quad();
        corners.rectified.Init(300, 200, 8, 300);
        service.m_finders.cardCorners = fakes::CardCorners(corners);
        service.m_pSharpness = &sharpness;
        std::vector<unsigned char> frame = Packed(w, h, bits);
        service.LoadImageData(frame.data(), w, h, bits);
    }
    int RT(int* v) { return service.RTFindFourConers(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]); }
    int VS(int* v) { return service.FindIDCardCorners(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]); }

    fakes::CallLog log;
    fakes::CornerScript corners;
    fakes::ScriptedSharpness sharpness;
    CImageProcess service;
};

} // namespace

// Five blurred frames and a sharp one with the clarity threshold 80: the fifth is judged against
// min(80, int(0.85 x 70)) = 59 and is blurred too; 60 is accepted and clears the history.
TEST(CornerSearches, BlurGateRemembersTheLastBlurredFrames)
{
    Rig rig;
    rig.sharpness.values = {50, 60, 70, 40, 55, 60};
    const struct
    {
        int result, pix1, pix2, pix3, count;
    } expected[] = {{-143, 50, 0, 0, 1},   {-143, 60, 50, 0, 2},  {-143, 70, 60, 50, 3},
                    {-143, 40, 70, 60, 4}, {-143, 55, 40, 70, 5}, {13, 0, 0, 0, 0}};
    int v[8];
    for (const auto& e : expected) {
        EXPECT_EQ(rig.RT(v), e.result);
        const CImageProcess& s = rig.service;
        EXPECT_EQ(s.m_nPix1, e.pix1);
        EXPECT_EQ(s.m_nPix2, e.pix2);
        EXPECT_EQ(s.m_nPix3, e.pix3);
        EXPECT_EQ(s.m_nPixFalseNum, e.count);
        if (e.result == -143) {
            EXPECT_EQ(v[0], 0); // a blurred card reports no corners
        }
    }
    EXPECT_EQ(rig.sharpness.width, 300); // the rectified card is measured
    EXPECT_EQ(rig.sharpness.last.right, 299);
    EXPECT_EQ(rig.sharpness.last.bottom, 199);
    EXPECT_EQ(v[0], 100);

    // The video-stream search measures the central half of the confirmed region in the loaded frame.
    Rig vs;
    vs.sharpness.values = {10};
    EXPECT_EQ(vs.VS(v), -143);
    EXPECT_EQ(v[0], 100); // the outputs keep the finder's corners
    EXPECT_EQ(vs.sharpness.width, 640);
    const tagRECT r = vs.service.m_rcConfirm; // (100, 70, 500, 330)
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 70);
    EXPECT_EQ(r.right, 500);
    EXPECT_EQ(r.bottom, 330);
    EXPECT_EQ(vs.sharpness.last.left, 200);
    EXPECT_EQ(vs.sharpness.last.top, 135);
    EXPECT_EQ(vs.sharpness.last.right, 400);
    EXPECT_EQ(vs.sharpness.last.bottom, 265);
}

TEST(CornerSearches, CornersReorderedByTheFinderDirection)
{
    const std::vector<tagPOINT> p = {tagPOINT{1, 11}, tagPOINT{2, 12}, tagPOINT{3, 13}, tagPOINT{4, 14}};
    const struct
    {
        int code;
        int order[4]; // 1-based finder corners, 0 for untouched
    } cases[] = {{0, {1, 2, 3, 4}}, {1, {3, 1, 4, 2}}, {2, {4, 3, 2, 1}},
                 {3, {2, 4, 1, 3}}, {7, {0, 0, 0, 0}}, {-1, {0, 0, 0, 0}}};
    for (const auto& c : cases) {
        int v[8] = {-5, -5, -5, -5, -5, -5, -5, -5};
        CImageProcess::RTGetRectCorners(c.code, p, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(v[2 * i], c.order[i] == 0 ? -5 : c.order[i]) << c.code;
            EXPECT_EQ(v[2 * i + 1], c.order[i] == 0 ? -5 : 10 + c.order[i]) << c.code;
        }
    }
    int v[8] = {-5, -5, -5, -5, -5, -5, -5, -5};
    CImageProcess::RTGetRectCorners(0, {tagPOINT{1, 1}}, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
    EXPECT_EQ(v[0], -5);
}

// A 1920 x 1080 frame is searched at 1280 x 720 with its region of interest scaled in a copy; the corners come
// back multiplied by 1.5, and the region stays as the host set it however often the search runs.
TEST(CornerSearches, VideoStreamSearchOfALargeFrame)
{
    Rig rig(1920, 1080, 24);
    rig.service.SetROI(300, 150, 1620, 930);
    rig.service.IsDetect180Rotate(true);
    rig.service.SetIDCardType(2);
    rig.corners.direction = 1;
    rig.corners.outcome = 4;
    int v[8];
    for (int call = 0; call < 3; ++call) {
        EXPECT_EQ(rig.VS(v), 2);
        EXPECT_EQ(rig.corners.width, 1280);
        EXPECT_EQ(rig.corners.height, 720);
        EXPECT_EQ(rig.corners.bits, 8);
        EXPECT_EQ(rig.corners.roi.left, 200);
        EXPECT_EQ(rig.corners.roi.bottom, 620);
        EXPECT_TRUE(rig.corners.try180);
        EXPECT_EQ(rig.corners.side, 5);
        EXPECT_EQ(rig.service.m_rcROI.left, 300);
        EXPECT_EQ(rig.service.m_rcROI.bottom, 930);
        EXPECT_EQ(rig.service.m_nVsDetectLineCount, (call + 1) % 4); // the searching object's counter
    }
    // Direction 1: the card's top-left is the frame's bottom-left corner, scaled by 1.5.
    EXPECT_EQ(v[0], 135);
    EXPECT_EQ(v[1], 495);
    EXPECT_EQ(v[2], 150);
    EXPECT_EQ(v[3], 90);
    EXPECT_EQ(rig.service.m_rcConfirm.left, 150); // from the outputs before the reorder: max(150, 135)
}

TEST(CornerSearches, VideoStreamKindsAndFailures)
{
    int v[8];
    for (int kind : {4, 5, 7, -1}) {
        Rig rig;
        rig.service.SetVideoStreamDetectSideLineMethod(kind);
        v[0] = 9;
        EXPECT_EQ(rig.VS(v), -1) << kind;
        EXPECT_EQ(v[0], 9);
        EXPECT_TRUE(rig.log.calls.empty());
    }
    Rig bc;
    bc.service.SetVideoStreamDetectSideLineMethod(2);
    for (const auto& c : {std::pair<int, int>{0, 0}, {1, 1}, {2, 0}, {3, 1}}) {
        bc.corners.direction = c.first;
        bc.VS(v);
        EXPECT_EQ(bc.service.m_nDirectCode, c.first);
        EXPECT_EQ(bc.service.m_nBCDirect, c.second);
    }
    Rig failed;
    failed.corners.outcome = -115;
    failed.service.m_rcConfirm = tagRECT{1, 1, 5, 5};
    EXPECT_EQ(failed.VS(v), -115);
    EXPECT_EQ(failed.service.m_rcConfirm.right, 0);
    EXPECT_EQ(v[0], 100);
    failed.corners.corners.resize(3);
    EXPECT_EQ(failed.VS(v), -115);
    EXPECT_EQ(v[0] + v[7], 0); // fewer than four corners: all outputs 0
    CImageProcess empty;
    EXPECT_EQ(empty.FindIDCardCorners(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]), -101);
}

TEST(CornerSearches, RealTimeSearch)
{
    int v[8];
    // A frame that is not reduced reaches the finder as it was loaded, colour included.
    Rig small;
    small.service.SetCardScale(40, 30);
    small.service.SetVideoStreamDetectSideLineMethod(2);
    small.service.SetBCRatio(0.3f);
    small.corners.bcDirect = 1;
    small.corners.outcome = 5;
    small.corners.direction = 2;
    EXPECT_EQ(small.RT(v), 3);
    EXPECT_EQ(small.corners.width, 640);
    EXPECT_EQ(small.corners.bits, 24);
    EXPECT_EQ(small.corners.ratioW, 40);
    EXPECT_FLOAT_EQ(small.corners.busRatio, 0.3f);
    EXPECT_EQ(small.service.m_nBCDirect, 1);
    EXPECT_EQ(v[0], 510); // direction 2: the card's top-left is the frame's bottom-right
    int d[8];
    EXPECT_EQ(small.service.GetDrawCorners(d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]), 1);
    EXPECT_EQ(d[0], 100); // drawn in the finder's order
    CRawImage card;
    int w = 0, h = 0, bits = 0;
    EXPECT_EQ(small.service.GetPerspectiveImgData(card, w, h, bits), 1);
    EXPECT_EQ(w, 300);

    // A large frame is made grey and reduced; its corners are scaled back. An outcome below 1 passes on.
    Rig large(1920, 1080, 24);
    large.corners.outcome = -202;
    EXPECT_EQ(large.RT(v), -202);
    EXPECT_EQ(large.corners.width, 1280);
    EXPECT_EQ(large.corners.bits, 8);
    EXPECT_EQ(v[0], 0);
    EXPECT_EQ(large.service.GetDrawCorners(d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]), 1);
    EXPECT_EQ(d[0], 150);
    EXPECT_EQ(d[7], 510);
    EXPECT_EQ(large.service.GetPerspectiveImgData(card, w, h, bits), -144); // nothing rectified yet
    EXPECT_EQ(large.sharpness.next, 0u);
}

// What the searches carry over belongs to the object that searches: a private object starts clean and leaves
// the global object's outline, blur history and counters as they were.
TEST(CornerSearches, CarriedStateBelongsToEachObject)
{
    fakes::CornerScript script;
    script.corners = Quad();
    script.rectified.Init(300, 200, 8, 300);
    fakes::ScriptedSharpness sharpness;
    sharpness.values = {10};
    CImageProcess& global = m_gImageProcess;
    const CIPFinders saved = global.m_finders;
    global.m_finders.cardCorners = fakes::CardCorners(script);
    global.m_pSharpness = &sharpness;
    std::vector<unsigned char> frame = Packed(640, 480, 8);
    ASSERT_EQ(IPLoadImageData(frame.data(), 640, 480, 8), 1);
    int v[8];
    EXPECT_EQ(IPGetFourCornersRT(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]), -143);
    EXPECT_EQ(script.outlineFrames, -1);
    EXPECT_EQ(IPGetFourCornersRT(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]), -143);
    EXPECT_EQ(script.outlineFrames, 1); // the global object kept the outline of the first frame
    EXPECT_EQ(global.m_nPixFalseNum, 2);

    {
        CImageProcess local;
        local.m_finders.cardCorners = fakes::CardCorners(script);
        fakes::ScriptedSharpness sharp;
        local.m_pSharpness = &sharp;
        local.SetPixClear(20);
        local.LoadImageData(frame.data(), 640, 480, 8);
        EXPECT_EQ(local.RTFindFourConers(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]), 13);
        EXPECT_EQ(script.outlineFrames, -1); // no outline of the preview
        EXPECT_EQ(local.FindIDCardCorners(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]), 13);
        EXPECT_EQ(local.m_nVsDetectLineCount, 1);
    }
    EXPECT_EQ(global.m_nPixFalseNum, 2);
    EXPECT_EQ(global.m_nPix1, 10);
    EXPECT_EQ(global.m_nVsDetectLineCount, 0);
    IPGetFourCornersRT(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
    EXPECT_EQ(script.outlineFrames, 2);
    // Reset drops the outline and the detector counter; the blur history lives on.
    global.m_nVsDetectLineCount = 3;
    IPResetInit();
    EXPECT_EQ(global.m_nVsDetectLineCount, 0);
    IPGetFourCornersRT(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
    EXPECT_EQ(script.outlineFrames, -1);
    EXPECT_EQ(global.m_nPixFalseNum, 4);
    global.m_finders = saved;
    global.m_pSharpness = nullptr;
    global.m_pRTOutline.reset();
    global.m_nPix1 = global.m_nPix2 = global.m_nPix3 = global.m_nPixFalseNum = 0;
    IPLoadImageData(nullptr, 0, 0, 8);
}

namespace {

struct CropRig
{
    CropRig()
    {
        crop.log = &log;
        fakes::BindCroppers(service, crop);
    }
    fakes::CallLog log;
    fakes::CropScript crop;
    CImageProcess service;
};

std::vector<unsigned char*> RowsOf(std::vector<unsigned char>& data, int h, size_t line)
{
    std::vector<unsigned char*> rows(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        rows[static_cast<size_t>(y)] = data.data() + static_cast<size_t>(y) * line;
    return rows;
}

} // namespace

// The pre-scale bands by document type and pixel count; the regions come back in the caller's pixels, left and
// top at least 1, right and bottom inside the image.
TEST(AutoCrop, BandsAndRegionsInCallerPixels)
{
    const struct
    {
        int type, w, h;
        double x;
    } cases[] = {{0, 5000, 3002, 0.25}, {3, 4000, 3000, 0.3}, {4, 3000, 2400, 0.4}, {5, 2600, 2000, 0.5},
                 {6, 2000, 1600, 0.6},  {0, 1800, 1200, 0.9}, {0, 1000, 800, 1.0},  {0, 800, 600, 1.5},
                 {1, 2600, 2000, 0.5},  {2, 1000, 1000, 1.0}, {2, 800, 600, 1.0},   {7, 2600, 2000, 1.0}};
    for (const auto& c : cases) {
        CropRig rig;
        rig.crop.result = 2;
        const int sw = static_cast<int>(c.w * c.x), sh = static_cast<int>(c.h * c.x);
        rig.crop.regions = {tagRECT{0, 0, sw, sh}, tagRECT{sw / 4, sh / 4, sw / 2, sh / 2}};
        rig.crop.codes = {0, 3};
        rig.crop.angles = {0.1f, -0.2f};
        rig.crop.flag = false;
        const size_t line = static_cast<size_t>((c.w + 7) / 8);
        std::vector<unsigned char> data(line * static_cast<size_t>(c.h), 0);
        std::vector<unsigned char*> rows = RowsOf(data, c.h, line);
        int count = -1;
        bool flag = true;
        EXPECT_EQ(rig.service.AutoCropImage(rows.data(), c.w, c.h, 1, c.type, count, flag), 2);
        EXPECT_NEAR(rig.crop.width, c.w * c.x, 1.0) << c.type << " " << c.w;
        EXPECT_EQ(rig.crop.type, c.type);
        EXPECT_EQ(count, 2);
        EXPECT_FALSE(flag);
        int l, t, r, b, code;
        float angle;
        ASSERT_EQ(rig.service.GetCropRegion(0, l, t, r, b, code, angle), 0);
        if (c.x != 1.0) {
            EXPECT_EQ(l, 1);
            EXPECT_EQ(t, 1);
            EXPECT_LE(r, c.w - 1);
            EXPECT_LE(b, c.h - 1);
            EXPECT_GE(r, c.w - 5);
        }
        ASSERT_EQ(rig.service.GetCropRegion(1, l, t, r, b, code, angle), 0);
        EXPECT_NEAR(l, c.w / 4, 5);
        EXPECT_EQ(code, 3);
        EXPECT_FLOAT_EQ(angle, -0.2f);
        // An index outside the regions writes nothing.
        l = 77;
        EXPECT_EQ(rig.service.GetCropRegion(2, l, t, r, b, code, angle), -1);
        EXPECT_EQ(rig.service.GetCropRegion(-1, l, t, r, b, code, angle), -1);
        EXPECT_EQ(l, 77);
    }
    CropRig rig;
    int count = 5;
    bool flag = false;
    EXPECT_EQ(rig.service.AutoCropImage(nullptr, 100, 100, 8, 0, count, flag), 0); // null rows
    EXPECT_EQ(rig.service.AutoCropImage(nullptr, 0, 100, 8, 0, count, flag), 0);
    EXPECT_EQ(count, 5);
    EXPECT_TRUE(rig.log.calls.empty());
}

// Caller rows hold only their pixels: rows of 101 bytes for an 8-bit image 101 wide. The straight-border detector
// is kept, so its direction getter reports the last detection.
TEST(AutoCrop, StraightBorderOnTheServiceDetector)
{
    CropRig rig;
    rig.service.SetExpandCardType(4, 5, 6);
    std::vector<std::vector<unsigned char>> lines(120, std::vector<unsigned char>(101, 7));
    lines.back().back() = 9;
    std::vector<unsigned char*> rows;
    for (auto& l : lines)
        rows.push_back(l.data());
    bool f1 = false, f2 = false;
    int v[8] = {};
    int direction = 0;
    float angle = 0;
    EXPECT_EQ(rig.service.GetProdDirectAngle(direction, angle), 1);
    EXPECT_EQ(direction, -1); // nothing detected yet
    EXPECT_EQ(rig.service.DetectCardBorder(rows.data(), 101, 120, 8, f1, f2, v[0], v[1], v[2], v[3], v[4], v[5], v[6],
                                           v[7], true, 0.5f, false),
              1);
    EXPECT_EQ(v[0], 7);
    EXPECT_EQ(v[7], 9);
    EXPECT_EQ(rig.crop.prod[2], 6);
    EXPECT_EQ(rig.service.GetProdDirectAngle(direction, angle), 1);
    EXPECT_EQ(direction, 3);
    EXPECT_EQ(rig.crop.made, 1);
    EXPECT_EQ(rig.service.DetectCardBorder(nullptr, 101, 120, 8, f1, f2, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7],
                                           true, 0.5f, false),
              0);
    rows[5] = nullptr;
    EXPECT_EQ(rig.service.DetectCardBorder(rows.data(), 101, 120, 8, f1, f2, v[0], v[1], v[2], v[3], v[4], v[5], v[6],
                                           v[7], true, 0.5f, false),
              0);
    EXPECT_EQ(rig.crop.borderCalls, 1);
}

TEST(AutoCrop, PhotoSideConfirmation)
{
    CropRig rig;
    std::vector<unsigned char> small = Packed(90, 300, 8);
    EXPECT_EQ(rig.service.ConfirmPhotoSide(small.data(), 90, 300, 8), -2);
    int l, t, r, b, code = 5;
    float angle = 1;
    EXPECT_EQ(rig.service.GetConfirmPhotoInfo(l, t, r, b, code, angle), 1);
    EXPECT_EQ(r, 90);
    EXPECT_EQ(b, 300);
    EXPECT_EQ(code + angle, 0.0f);
    EXPECT_EQ(rig.service.ConfirmPhotoSide(nullptr, 90, 300, 8), -1);
    EXPECT_EQ(rig.service.ConfirmPhotoSide(small.data(), 90, 300, 0), -1);
    EXPECT_EQ(rig.service.ConfirmPhotoSide(small.data(), 90, 0, 8), -1);

    // Only the business-card method crops; a frame above 3,009,999 pixels is halved first.
    std::vector<unsigned char> large = Packed(2000, 1600, 24);
    EXPECT_EQ(rig.service.ConfirmPhotoSide(large.data(), 2000, 1600, 24), 0);
    EXPECT_TRUE(rig.log.calls.empty());
    EXPECT_EQ(rig.service.GetConfirmPhotoInfo(l, t, r, b, code, angle), 0);
    rig.service.SetDetectSideLineMethod(3);
    rig.crop.result = 1;
    rig.crop.regions = {tagRECT{0, 10, 400, 300}, tagRECT{500, 400, 1000, 800}};
    rig.crop.codes = {7, 8};
    rig.crop.angles = {0.05f, 0.0f};
    rig.crop.flag = false;
    EXPECT_EQ(rig.service.ConfirmPhotoSide(large.data(), 2000, 1600, 24), 1);
    EXPECT_EQ(rig.log.Joined(), "AutoPhotoCrop");
    EXPECT_EQ(rig.crop.width, 1000);
    EXPECT_EQ(rig.crop.bits, 8);
    EXPECT_EQ(rig.crop.type, 0);
    EXPECT_EQ(rig.service.GetConfirmPhotoInfo(l, t, r, b, code, angle), 1);
    EXPECT_EQ(l, 1);
    EXPECT_EQ(t, 20);
    EXPECT_EQ(r, 800);
    EXPECT_EQ(code, 1); // the negated flag byte
    EXPECT_FLOAT_EQ(angle, 0.05f);
    EXPECT_EQ(rig.service.m_rcConfirm.right, 1999); // the last region, reaching the width
    EXPECT_EQ(rig.service.m_rcConfirm.bottom, 1599);
}
