/*
 * Drives the image service through its methods, its public fields and the flat IP functions, and
 * checks result codes, output arguments and the state held afterwards. Where a search is needed,
 * scripted finders and a scripted sharpness measure are put into the service first; they give set
 * answers and record the settings they were handed. Output arguments are often filled with odd
 * values beforehand, so that a written zero can be told from an untouched variable. The flat
 * functions work on one process-wide object and CIPRecog keeps its settings in static members, so
 * what one test writes there is still there for the next.
 */
#include "service/ImageProcess.h"
#include "ipservice/IPRecog.h"
#include "service/IPExports.h"

#include "FakeFinders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

TEST(ImageProcessService, LoadImageDataCopiesRowsOfTheLineLength)
{
    CImageProcess service;
    // 5 x 3 grey: rows padded to 8 bytes; the buffer ends in sentinels that must not be read into the image.
    std::vector<unsigned char> pixels(8 * 3 + 16, 0xEE);
    // The three rows hold 10 to 33, so pixel x of row y is 10 + 8y + x: the last pixel of row 2 is
    // 30. None of these equals the sentinel 0xEE (238).
    for (size_t i = 0; i < 8 * 3; ++i)
        pixels[i] = static_cast<unsigned char>(10 + i);

    // Each entry spoils one argument of the good call: no data, zero width, negative height, or a
    // depth of 7 bits.
    struct Case
    {
        const unsigned char* data;
        int width, height, bitCount;
    } refused[] = {{nullptr, 5, 3, 8}, {pixels.data(), 0, 3, 8}, {pixels.data(), 5, -1, 8}, {pixels.data(), 5, 3, 7}};
    for (const auto& c : refused) {
        // The good frame is loaded again for each case, so an empty image afterwards comes from
        // this refusal and not from the one before.
        ASSERT_EQ(service.LoadImageData(pixels.data(), 5, 3, 8), 1);
        const CRawImage& image = service.SourceImage();
        EXPECT_EQ(image.m_nWidth, 5);
        EXPECT_EQ(image.m_nHeight, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(image.Row(y)[x], pixels[static_cast<size_t>(y) * 8 + x]);
        // A refused frame releases the one before it.
        EXPECT_EQ(service.LoadImageData(c.data, c.width, c.height, c.bitCount), 0);
        EXPECT_TRUE(service.SourceImage().IsEmpty());
    }
    // Four pixels of 24 bits take 12 bytes, already a multiple of 4, so these rows have no
    // padding.
    std::vector<unsigned char> colour(12 * 2, 200);
    ASSERT_EQ(service.LoadImageData(colour.data(), 4, 2, 24), 1);
    EXPECT_EQ(service.SourceImage().m_nBitCount, 24);
    // The reset concerns the recogniser and the model cropper, not the frame.
    service.ResetInit();
    EXPECT_EQ(service.SourceImage().m_nWidth, 4);
}

// Frame after frame into one service, as a preview loop loads them: each held image is byte for byte (padding
// included) and field for field what a fresh service holds after that frame alone, whether the frame before had
// the same geometry, another size or another depth.
TEST(ImageProcessService, EachFrameIsHeldAsIfLoadedAlone)
{
    // The order matters. 5 x 3 and 6 x 3 grey both take 3 rows of 8 bytes, so that step changes
    // the width while the data size stays at 24 bytes. 6 x 3 in 24 bits takes rows of 20 bytes, so
    // the next steps change the size upwards and back down.
    struct Frame
    {
        int width, height, bitCount, seed;
    } const frames[] = {{5, 3, 8, 1}, {5, 3, 8, 2}, {6, 3, 8, 3}, {6, 3, 24, 4}, {6, 3, 24, 5},
                        {6, 3, 8, 6}, {5, 3, 8, 7}, {7, 4, 8, 8}, {7, 4, 8, 9}};
    CImageProcess loop;
    for (const Frame& f : frames) {
        // Bytes in a row rounded up to a multiple of 4: width 5 in grey gives (5 + 3) / 4 * 4 = 8,
        // width 6 in 24 bits gives (18 + 3) / 4 * 4 = 20.
        const int line = (f.width * f.bitCount / 8 + 3) / 4 * 4;
        std::vector<unsigned char> data(static_cast<size_t>(line) * f.height);
        // The seed shifts each byte by 17 per step, modulo 256. Two frames of one geometry
        // therefore differ at each position, and a byte left over from the frame before would
        // show.
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<unsigned char>(i * 31 + f.seed * 17);
        ASSERT_EQ(loop.LoadImageData(data.data(), f.width, f.height, f.bitCount), 1);
        CImageProcess alone;
        ASSERT_EQ(alone.LoadImageData(data.data(), f.width, f.height, f.bitCount), 1);
        const CRawImage& a = loop.SourceImage();
        const CRawImage& b = alone.SourceImage();
        // Must hold before the bytes are compared, because std::equal reads as many bytes from b
        // as a has.
        ASSERT_EQ(a.BlockSize(), b.BlockSize()) << f.seed;
        EXPECT_TRUE(std::equal(a.Bits(), a.Bits() + a.BlockSize(), b.Bits())) << f.seed;
        EXPECT_EQ(std::vector<int>({a.m_nWidth, a.m_nHeight, a.m_nBitCount, a.m_nLineLength, a.m_nResolutionX,
                                    a.m_nResolutionY, a.m_nLightType}),
                  std::vector<int>({b.m_nWidth, b.m_nHeight, b.m_nBitCount, b.m_nLineLength, b.m_nResolutionX,
                                    b.m_nResolutionY, b.m_nLightType}))
            << f.seed;
    }
}

// Before any search a fresh object reports no result: every getter answers its "nothing yet" code and writes
// only what it says it writes; the region ratios need a region of interest first, and the sharpness measure a
// region set by the host.
TEST(ImageProcessService, FreshObjectReportsNoResults)
{
    CImageProcess s;
    // A variable that still holds -9 after a call was not written; one that the getter cleared
    // holds 0.
    int l = -9, t = -9, r = -9, b = -9, code = -9;
    float angle = -9;
    EXPECT_EQ(s.GetConfirmRegion(l, t, r, b), 0);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(b, 0);
    bool turned = true;
    EXPECT_EQ(s.IsRotateConfirmRegion(turned), 0);
    EXPECT_FALSE(turned);
    // The region getter has just cleared l, so it is marked again; code still has its mark from
    // the declaration.
    l = -9;
    EXPECT_EQ(s.GetConfirmPhotoInfo(l, t, r, b, code, angle), 0);
    EXPECT_EQ(l, -9);
    EXPECT_EQ(code, -9);

    int x[8];
    std::fill(std::begin(x), std::end(x), 9);
    EXPECT_EQ(s.GetDrawCorners(x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7]), 0);
    for (int v : x)
        EXPECT_EQ(v, 0);
    // Marked again because GetDrawCorners zeroes its outputs even without a result, whereas
    // GetPTFourCorners must leave them alone.
    std::fill(std::begin(x), std::end(x), 9);
    EXPECT_EQ(s.GetPTFourCorners(x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7]), 0);
    for (int v : x)
        EXPECT_EQ(v, 9);
    // The eight values are still 9 here, so the zeros checked next were written by this call.
    s.DLGet4Points(x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7]);
    for (int v : x)
        EXPECT_EQ(v, 0);
    CRawImage card;
    int w = 5, h = 5, bits = 99;
    EXPECT_EQ(s.GetPerspectiveImgData(card, w, h, bits), -144);
    EXPECT_EQ(bits, 99);
    EXPECT_EQ(s.GetBCDirect(), 0);
    EXPECT_EQ(s.SetCardNormalMinMaxROI_Ratio(), 0);
    EXPECT_EQ(s.SetBussinessCardNormalMinMaxROI_Ratio(), 0);

    // A textured frame measures 0 until the host sets a sharpness region.
    std::vector<unsigned char> frame(200 * 100);
    // Vertical stripes four pixels wide, 20 and 230 in turn: columns 0 to 3 are dark, 4 to 7
    // bright. The strong edges make sure that a zero measure is due to the unset region and not to
    // a flat picture.
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<unsigned char>((i % 200) / 4 % 2 == 0 ? 20 : 230);
    ASSERT_EQ(s.LoadImageData(frame.data(), 200, 100, 8), 1);
    EXPECT_EQ(s.GetRegionGradient(0), 0);
    s.SetGradientRegion(10, 10, 190, 90);
    EXPECT_GT(s.GetRegionGradient(0), 0);
}

// A fresh object searches with the settings it was built with: the identity-card frame lines with the side test,
// no minimum card size, ratio 1, an all-zero region of interest, no validity test and no 180-degree retry.
TEST(ImageProcessService, FreshObjectConfirmsSideLinesAsAnIdentityCard)
{
    fakes::CallLog log;
    fakes::FrameLineScript lines;
    fakes::SideScript side;
    // Both scripts write into one log, which makes the order of calls across the two finders
    // visible.
    lines.log = &log;
    side.log = &log;
    lines.found = 1;
    const int quad[4][2] = {{12, 20}, {300, 10}, {310, 200}, {5, 210}};
    for (int i = 0; i < 4; ++i) {
        lines.corners[i][0] = quad[i][0];
        lines.corners[i][1] = quad[i][1];
    }
    // Starts away from zero, so the zeros checked below show that the service handed its own
    // region over.
    lines.region = tagRECT{9, 9, 9, 9};
    side.outcomes = {0};
    side.turn = true; // overwritten by the service's 180-degree setting
    side.valid = 0;   // a validity test would refuse the card
    CImageProcess s;
    s.m_finders.frameLines = fakes::FrameLines(lines);
    s.m_finders.sideByID = fakes::SideByID(side);
    s.m_finders.regionValid = fakes::RegionValid(side);

    std::vector<unsigned char> frame(400 * 300, 128);
    float a[4] = {5, 5, 5, 5};
    EXPECT_EQ(s.ConfirmSideLine(frame.data(), 400, 300, 8, a[0], a[1], a[2], a[3]), 1);
    // The whole log is compared, so an additional logged call or a changed order fails here.
    EXPECT_EQ(log.Joined(), "Line3 ConfirmSide");
    EXPECT_EQ(lines.minWidth, 0);
    EXPECT_EQ(lines.minHeight, 0);
    EXPECT_DOUBLE_EQ(lines.ratio, 1.0);
    EXPECT_EQ(lines.region.left, 0);
    EXPECT_EQ(lines.region.top, 0);
    EXPECT_EQ(lines.region.right, 0);
    EXPECT_EQ(lines.region.bottom, 0);
    EXPECT_FALSE(side.turn);
    EXPECT_EQ(side.validType, -1);
    // Preset to the opposite of the expected answer, to prove that the call writes it.
    bool turned = true;
    s.IsRotateConfirmRegion(turned);
    EXPECT_FALSE(turned);
}

// A fresh object's real-time search asks for an identity card of either side, without the half turn and with
// card scale 0 x 0; its blur gate holds the clarity 80 with no history, so 80 is blurred and 81 sharp. Only a
// business-card search hands over the area tolerance, 0.15 until the host sets another.
TEST(ImageProcessService, FreshObjectSearchesCornersWithItsDefaults)
{
    fakes::CornerScript corners;
    // The points run top-left, top-right, bottom-left, bottom-right, row by row and not around the
    // card.
    corners.corners = {tagPOINT{100, 60}, tagPOINT{500, 70}, tagPOINT{90, 330}, tagPOINT{510, 340}};
    corners.rectified.Init(300, 200, 8, 300);
    // Set to true so that the false expected below can only come from the service's own setting.
    corners.try180 = true;
    fakes::ScriptedSharpness sharpness;
    // One value for each of the first two searches: 80 goes to the first and is refused as
    // blurred, 81 goes to the second and passes.
    sharpness.values = {80, 81};
    std::vector<unsigned char> frame(640 * 480, 128);
    int v[8];

    CImageProcess s;
    s.m_finders.cardCorners = fakes::CardCorners(corners);
    s.m_pSharpness = &sharpness;
    ASSERT_EQ(s.LoadImageData(frame.data(), 640, 480, 8), 1);
    // The corner finder has been called although the answer is -143, since try180 is found
    // overwritten afterwards. Its corners are held back by the sharpness gate.
    EXPECT_EQ(s.RTFindFourConers(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]), -143);
    EXPECT_EQ(corners.kind, 0);
    EXPECT_EQ(corners.side, 0);
    EXPECT_FALSE(corners.try180);
    EXPECT_EQ(corners.ratioW, 0);
    EXPECT_EQ(corners.ratioH, 0);
    EXPECT_FLOAT_EQ(corners.busRatio, -1.0f);
    // 13 is also what RTGetRet makes of a result of 1. The first output is the x of the first
    // scripted corner.
    EXPECT_EQ(s.RTFindFourConers(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]), 13);
    EXPECT_EQ(v[0], 100);

    CImageProcess business;
    business.m_finders.cardCorners = fakes::CardCorners(corners);
    business.m_pSharpness = &sharpness;
    ASSERT_EQ(business.LoadImageData(frame.data(), 640, 480, 8), 1);
    business.SetVideoStreamDetectSideLineMethod(2);
    // The result is not looked at; this search only has to show which kind and which area
    // tolerance reach the finder.
    business.RTFindFourConers(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
    EXPECT_EQ(corners.kind, 2);
    EXPECT_FLOAT_EQ(corners.busRatio, 0.15f);

    // The straight-border detector gets the product type 0, 0, 0.
    fakes::CropScript crop;
    CImageProcess border;
    fakes::BindCroppers(border, crop);
    // DetectCardBorder takes a table of row pointers. They point into frame without copying it, so
    // frame must stay alive and must not be resized while they are in use.
    std::vector<unsigned char*> rows(480);
    for (int y = 0; y < 480; ++y)
        rows[static_cast<size_t>(y)] = frame.data() + static_cast<size_t>(y) * 640;
    bool f1 = false, f2 = false;
    EXPECT_EQ(border.DetectCardBorder(rows.data(), 640, 480, 8, f1, f2, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7],
                                      false, 0.0f, false),
              1);
    EXPECT_EQ(crop.prod[0], 0);
    EXPECT_EQ(crop.prod[1], 0);
    EXPECT_EQ(crop.prod[2], 0);
}

// A fresh object turns a crop by its skew only when the skew's size lies in 0.01 .. 0.5 (both ends included), as
// the fine rotation with the tilt parameters 1 and 1 turns it.
TEST(ImageProcessService, FreshObjectTiltsCropsInsideItsTiltRange)
{
    CRawImage photo;
    photo.Init(60, 40, 8, 300);
    // Blocks of 6 x 5 pixels, 30 and 220 in turn, so that even a small turn changes some pixels.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            photo.Row(y)[x] = (x / 6 + y / 5) % 2 == 0 ? 30 : 220;
    // Compares the size first, because the pixel loops use a's size for both images. Only real
    // pixels are compared, not the padding at the row ends.
    auto same = [](const CRawImage& a, const CRawImage& b) {
        if (a.m_nWidth != b.m_nWidth || a.m_nHeight != b.m_nHeight)
            return false;
        for (int y = 0; y < a.m_nHeight; ++y)
            for (int x = 0; x < a.m_nWidth; ++x)
                if (a.Row(y)[x] != b.Row(y)[x])
                    return false;
        return true;
    };
    // Values just inside and just outside each end. The sign does not count towards the limit:
    // -0.3 is turned like 0.3, and -0.6 is left alone because its size is above 0.5.
    const struct
    {
        float angle;
        bool turned;
    } cases[] = {{0.0f, false}, {0.009f, false}, {0.01f, true},  {0.3f, true},
                 {-0.3f, true}, {0.5f, true},    {0.51f, false}, {-0.6f, false}};
    const CImageProcess s;
    for (const auto& c : cases) {
        CRawImage crop = photo;
        s.Tilt(crop, c.angle);
        CRawImage rotated = photo;
        // The expected picture is made by the same rotation called directly, so the test fixes
        // when a crop is turned and with which parameters, not how good the rotation is.
        rotated.RotateEx(nullptr, 0, c.angle, 1, 1, 1);
        EXPECT_TRUE(same(crop, c.turned ? rotated : photo)) << c.angle;
        // At angle 0 there is no turn to tell from the untouched photo, so this control is left
        // out.
        if (c.angle != 0.0f) {
            EXPECT_FALSE(same(rotated, photo)) << c.angle; // the case tells a turned crop from an untouched one
        }
    }
}

TEST(ImageProcessService, FrameToFrameStateBelongsToEachObject)
{
    // The first object is changed before the second is built. If the counters were shared, the
    // second would start with 3, 50, 2 and 7; the last check shows that building the second did
    // not reset the first.
    CImageProcess first;
    first.m_nCount = 3;
    first.m_nPix1 = 50;
    first.m_nPixFalseNum = 2;
    first.m_nIDCount = 7;
    CImageProcess second;
    EXPECT_EQ(second.m_nCount, 0);
    EXPECT_EQ(second.m_nPix1, 0);
    EXPECT_EQ(second.m_nPixFalseNum, 0);
    EXPECT_EQ(second.m_nIDCount, 0);
    EXPECT_EQ(first.m_nCount, 3);
}

TEST(ImageProcessService, MappingTables)
{
    // Only 1 to 5 are translated. Other codes, such as 0, 6 and the error -202, come back as they
    // went in.
    const struct
    {
        int in, out;
    } results[] = {{1, 13}, {2, 1010}, {3, 1013}, {4, 2}, {5, 3}, {0, 0}, {6, 6}, {-202, -202}};
    for (const auto& c : results)
        EXPECT_EQ(CImageProcess::RTGetRet(c.in), c.out) << c.in;

    // The cases fit two limits: no side under 100 and an area of at least 40,000. So 99 x 500
    // fails by its side, 100 x 399 = 39,900 fails by its area, and 100 x 400 just passes. 46341
    // squared is 2,147,488,281, just above INT_MAX, so the area must not be computed in a 32-bit
    // int.
    const struct
    {
        int w, h, rejected;
    } sizes[] = {{99, 500, 1}, {150, 250, 1}, {200, 200, 0},     {100, 400, 0},         {100, 399, 1},
                 {-5, 500, 1}, {500, -5, 1},  {46341, 46341, 0}, {INT_MAX, INT_MAX, 0}, {INT_MIN, 200, 1}};
    for (const auto& c : sizes)
        EXPECT_EQ(CImageProcess::JudgeInputImg(c.w, c.h), c.rejected) << c.w << " x " << c.h;

    CImageProcess s;
    // Only 1 and 2 have a stored form, 4 and 5. Other inputs store 0, and the call still answers
    // 0, so the return value does not tell that a type was unknown.
    const struct
    {
        int in, stored;
    } types[] = {{1, 4}, {2, 5}, {0, 0}, {3, 0}, {-1, 0}};
    for (const auto& c : types) {
        EXPECT_EQ(s.SetIDCardType(c.in), 0);
        EXPECT_EQ(s.m_nIDCardType, c.stored);
    }
    const struct
    {
        int method, result;
    } methods[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {6, 0}, {4, -1}, {5, -1}, {7, -1}, {-1, -1}};
    for (const auto& c : methods) {
        EXPECT_EQ(s.SetVideoStreamDetectSideLineMethod(c.method), c.result);
        EXPECT_EQ(s.m_nVideoStreamMethod, c.method); // stored also when refused
    }
}

TEST(ImageProcessService, SubTypeSetters)
{
    CImageProcess s;
    // The three setters translate one input differently: 4 becomes 17, 18 and 7. An input without
    // an entry of its own, such as -1, gives 7.
    const struct
    {
        int in, ty, vs, cloud;
    } cases[] = {{0, 18, 18, 18}, {1, 7, 7, 7},  {2, 7, 12, 7}, {3, 7, 7, 7},
                 {4, 17, 18, 7},  {5, 7, 18, 7}, {6, 7, 17, 7}, {-1, 7, 7, 7}};
    for (const auto& c : cases) {
        s.SetSubQuelbyTypeTY(c.in);
        // The three setters write the same static member, so each value is checked before the next
        // setter overwrites it.
        EXPECT_EQ(CIPRecog::m_nQuelbySubType, c.ty) << c.in;
        s.SetSubQuelbyTypeVS(c.in);
        EXPECT_EQ(CIPRecog::m_nQuelbySubType, c.vs) << c.in;
        s.SetSubQuelbyTypeCloud(c.in);
        EXPECT_EQ(CIPRecog::m_nQuelbySubType, c.cloud) << c.in;
    }
    EXPECT_EQ(s.SetQuelbyType(3, 4), 1);
}

TEST(ImageProcessService, EnginePathKeepsItsOwnCopyWithASeparator)
{
    CImageProcess s;
    // A separator is added only where none is present, and a backslash at the end counts as one.
    const struct
    {
        const wchar_t* given;
        const char* handed;
    } cases[] = {{L"/engine", "/engine/"}, {L"/engine/", "/engine/"}, {L"C:\\engine\\", "C:\\engine\\"}};
    for (const auto& c : cases) {
        std::wstring caller(c.given);
        ASSERT_EQ(s.SetQuelbyDirectory(caller.c_str()), 0);
        // Overwrites the caller's string between the two calls. A service that had kept only the
        // pointer would no longer hand over the directory it was given.
        caller.assign(L"changed");
        EXPECT_EQ(s.SetQuelbyPath(), 1);
        EXPECT_STREQ(CIPRecog::lpInstallDir, c.handed);
        // The stored directory stays as given; the separator is added only to the form handed to
        // the recogniser.
        EXPECT_EQ(std::wstring(s.QuelbyDirectory()), c.given);
    }
    // Without a directory the working directory is used, whole.
    ASSERT_EQ(s.SetQuelbyDirectory(L""), 0);
    EXPECT_EQ(s.SetQuelbyPath(), 1);
    std::string handed(CIPRecog::lpInstallDir);
    ASSERT_FALSE(handed.empty());
    EXPECT_EQ(handed.back(), '/');

    // A directory whose UTF-8 form does not fit is refused, never cut.
    ASSERT_EQ(s.SetQuelbyDirectory(L"/kept"), 0);
    std::wstring longDir = L"/" + std::wstring(1022, L'a'); // 1,023 bytes: fits with its terminator
    EXPECT_EQ(s.SetQuelbyDirectory(longDir.c_str()), 0);
    std::wstring tooLong = L"/" + std::wstring(1023, L'a'); // 1,024 bytes
    EXPECT_EQ(IPSetQuelbyDirectory(tooLong.c_str()), -1);
    // Only 401 characters, but each of the 400 takes three bytes in UTF-8: 1 + 400 * 3 = 1,201.
    // The limit counts bytes, not characters.
    std::wstring wide = L"/" + std::wstring(400, L'\x4e2d'); // 1,201 bytes
    EXPECT_EQ(s.SetQuelbyDirectory(wide.c_str()), -1);
    // The refused directory leaves the last accepted one in place.
    EXPECT_EQ(std::wstring(s.QuelbyDirectory()), longDir);
}

TEST(ImageProcessService, RegionRatios)
{
    CImageProcess s;
    EXPECT_EQ(s.SetCardNormalMinMaxROI_Ratio(), 0); // no region of interest set
    EXPECT_EQ(s.SetROI_Ratio(0.1, 0.2, 0.3, 0.4), 1);
    EXPECT_DOUBLE_EQ(s.m_dROIRatio[3], 0.4);
    // Values outside 0 to 1 are cut to the nearest end: -0.1 becomes 0 and 1.5 becomes 1.
    EXPECT_EQ(s.SetMinROI_Ratio(-0.1, 0.0, 1.0, 1.5), 1);
    const double bounded[4] = {0, 0, 1.0, 1.0};
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(s.m_dMinROIRatio[i], bounded[i]);
    EXPECT_EQ(s.SetMaxROI_Ratio(0.2, 0.3, 0.9, 0.8), 1);
    EXPECT_DOUBLE_EQ(s.m_dMaxROIRatio[0], 0.2);

    // The region is given in pixels and divided by the size of the loaded frame, so a frame is
    // needed first: 200 / 1000 and 100 / 500 both give 0.2, 800 / 1000 and 400 / 500 both give
    // 0.8.
    std::vector<unsigned char> frame(1000 * 500, 128);
    ASSERT_EQ(s.LoadImageData(frame.data(), 1000, 500, 8), 1);
    s.SetROI(200, 100, 800, 400);
    EXPECT_EQ(s.SetCardNormalMinMaxROI_Ratio(), 1);
    EXPECT_DOUBLE_EQ(s.m_dROIRatio[0], 0.2);
    // The smallest region lies inside the region of interest and the largest outside it: the left
    // edge moves in to 0.31, the top edge out to 0.14. The margins are floats widened to double; a
    // plain 0.11 would differ by more than EXPECT_DOUBLE_EQ allows.
    EXPECT_DOUBLE_EQ(s.m_dMinROIRatio[0], 0.2 + static_cast<double>(0.11f));
    EXPECT_DOUBLE_EQ(s.m_dMinROIRatio[3], 0.8 - static_cast<double>(0.15f));
    EXPECT_DOUBLE_EQ(s.m_dMaxROIRatio[1], 0.2 - static_cast<double>(0.06f));
    EXPECT_DOUBLE_EQ(s.m_dMaxROIRatio[2], 0.8 + static_cast<double>(0.04f));
    EXPECT_EQ(s.SetBussinessCardNormalMinMaxROI_Ratio(), 1);
    EXPECT_DOUBLE_EQ(s.m_dMinROIRatio[0], 0.2 + static_cast<double>(0.10f));
    EXPECT_DOUBLE_EQ(s.m_dMaxROIRatio[2], 0.8 + static_cast<double>(0.06f));

    std::vector<unsigned char> hd(1920 * 1080, 128);
    ASSERT_EQ(s.LoadImageData(hd.data(), 1920, 1080, 8), 1);
    // The region again leaves a tenth on each side, 192 / 1920 and 108 / 1080. The business card's
    // left margin is now 0.125 where the smaller frame had 0.10, so the margins are not the same
    // for each frame.
    s.SetROI(192, 108, 1728, 972);
    EXPECT_EQ(s.SetBussinessCardNormalMinMaxROI_Ratio(), 1);
    EXPECT_DOUBLE_EQ(s.m_dMinROIRatio[0], 0.1 + static_cast<double>(0.125f));
    EXPECT_DOUBLE_EQ(s.m_dMaxROIRatio[3], 0.9 + static_cast<double>(0.08f));

    s.SetEvaluateInfo(1, 2, 3, 4, 5, 6);
    // The first two arguments are stored last, behind the other four.
    const int info[6] = {3, 4, 5, 6, 1, 2};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(s.m_nEvaluateInfo[i], info[i]);
    LIINE_INFO lines[4];
    s.m_sideLines[2].nLength = 77;
    s.GetFourLine(lines);
    EXPECT_EQ(lines[2].nLength, 77);
    // The three entries put in beforehand must be gone afterwards: the call replaces the caller's
    // lists and does not append to them.
    std::vector<LIINE_INFO> horizontal(3), vertical(3);
    s.m_vecVerLines.resize(1);
    s.GetFrameLine(horizontal, vertical);
    EXPECT_TRUE(horizontal.empty());
    EXPECT_EQ(vertical.size(), 1u);
}

TEST(ImageProcessService, FlatSettingsReachTheProcessWideObject)
{
    CImageProcess& g = m_gImageProcess;
    EXPECT_EQ(IPSetROI(1, 2, 3, 4), 0);
    EXPECT_TRUE(g.m_bROISet);
    EXPECT_EQ(g.m_rcROI.bottom, 4);
    EXPECT_EQ(IPSetMinRegionInfo(300, 200, 1.58), 0);
    EXPECT_DOUBLE_EQ(g.m_dRegionRatio, 1.58);
    EXPECT_EQ(IPSetDetectSideLineMethod(3), 0);
    EXPECT_EQ(g.m_nSideLineMethod, 3);
    EXPECT_EQ(IPIsDetectRegionValid(true), 0);
    EXPECT_EQ(IPIsDetect180Rotate(true), 0);
    EXPECT_TRUE(g.m_bDetectRegionValid && g.m_bDetect180Rotate);
    IPSetPixClear(20);
    IPSetCardScale(856, 540);
    IPSetBCRatio(0.3f);
    IPSetExpandCardType(1, 2, 3);
    EXPECT_EQ(g.m_nPixClear, 20);
    EXPECT_EQ(g.m_nCardScaleH, 540);
    EXPECT_FLOAT_EQ(g.m_fBCRatio, 0.3f);
    EXPECT_EQ(g.m_nExpandCardType[2], 3);
    EXPECT_EQ(IPSetGradientRegion(5, 6, 7, 8), 0);
    EXPECT_EQ(g.m_rcGradient.left, 5);
    EXPECT_EQ(IPSetTiltCorrectionInfo(0.02f, 0.4f, 2, 3), 0);
    EXPECT_EQ(g.m_nTiltParam2, 3);
    // The code reports the refusal, yet the method is stored, as the next check shows.
    EXPECT_EQ(IPSetVideoStreamDetectSideLineMethod(7), -1);
    EXPECT_EQ(g.m_nVideoStreamMethod, 7);
    EXPECT_EQ(IPSetCardOrBCPlatform(1), 0);
    EXPECT_EQ(CIPRecog::m_currPlatform, 1);
    EXPECT_EQ(IPSetCardOrBCPlatform(2), 0);
    EXPECT_EQ(g.m_nPlatform, 2);
    EXPECT_EQ(CIPRecog::m_currPlatform, 1); // the recogniser ignores other values
    EXPECT_EQ(IPSetQuelbyDirectory(L"/engine/"), 0);
    // Setting the directory also puts the recogniser's platform back, here from 1 to 0.
    EXPECT_EQ(CIPRecog::m_currPlatform, 0);
    // A null directory is accepted and clears the stored one.
    EXPECT_EQ(IPSetQuelbyDirectory(nullptr), 0);
    EXPECT_TRUE(g.QuelbyDirectory().empty());
    EXPECT_EQ(IPSetIDCardType(2), 0);
    EXPECT_EQ(g.m_nIDCardType, 5);

    unsigned char pixels[8 * 2] = {};
    EXPECT_EQ(IPLoadImageData(pixels, 8, 2, 8), 1);
    EXPECT_EQ(g.SourceImage().m_nWidth, 8);
    EXPECT_EQ(IPLoadImageData(nullptr, 8, 2, 8), 0);
    EXPECT_TRUE(g.SourceImage().IsEmpty());
    // Set by hand so that the reset has something to clear.
    CIPRecog::m_bInit = true;
    IPResetInit();
    EXPECT_FALSE(CIPRecog::m_bInit);
}

TEST(ImageProcessService, GettersOfTheLastResults)
{
    CImageProcess& g = m_gImageProcess;
    // Results are written straight into the fields, so the getters are checked without running a
    // search.
    g.m_rcConfirm = tagRECT{10, 20, 30, 40};
    int l = 0, t = 0, r = 0, b = 0, code = 0;
    float angle = 0;
    EXPECT_EQ(IPGetConfirmRegion(l, t, r, b), 0);
    EXPECT_EQ(l + t + r + b, 100);
    bool turned = true;
    EXPECT_EQ(IPIsRotateConfirmRegion(turned), 0);
    EXPECT_FALSE(turned);

    // No crop yet: every index is refused and nothing is written.
    g.m_vecCropRects.clear();
    l = -7;
    EXPECT_EQ(IPGetConfirmPhotoInfo(l, t, r, b, code, angle), 0);
    EXPECT_EQ(IPGetCropRegion(0, l, t, r, b, code, angle), -1);
    EXPECT_EQ(l, -7);
    // Three lists side by side: the rectangle, code and angle of one crop share an index and must
    // have the same length.
    g.m_vecCropRects = {tagRECT{1, 2, 3, 4}, tagRECT{5, 6, 7, 8}};
    g.m_vecCropCodes = {9, 10};
    g.m_vecCropAngles = {0.5f, 1.5f};
    // Index 1 reads left 5 and code 10. Index 2 is one past the end and, like -1, is refused with
    // the outputs still at -7.
    const struct
    {
        int i, result, left, code;
    } crops[] = {{0, 0, 1, 9}, {1, 0, 5, 10}, {2, -1, -7, -7}, {-1, -1, -7, -7}};
    for (const auto& c : crops) {
        l = -7;
        code = -7;
        EXPECT_EQ(IPGetCropRegion(c.i, l, t, r, b, code, angle), c.result) << c.i;
        EXPECT_EQ(l, c.left);
        EXPECT_EQ(code, c.code);
    }
    // Answers with the first crop. The refused case before it left code at -7, so the 9 comes from
    // this call.
    EXPECT_EQ(IPGetConfirmPhotoInfo(l, t, r, b, code, angle), 1);
    EXPECT_EQ(code, 9);
    EXPECT_FLOAT_EQ(angle, 0.5f);

    int x[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    // Three corners do not make a quadrilateral, so the getter answers 0 and clears the outputs,
    // as it does with none.
    g.m_vecDrawCorners.assign(3, tagPOINT{});
    EXPECT_EQ(IPGetDrawCorners(x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7]), 0);
    for (int v : x)
        EXPECT_EQ(v, 0);
    g.m_vecDrawCorners = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
    EXPECT_EQ(IPGetDrawCorners(x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7]), 1);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(x[i], i + 1);

    CRawImage out;
    int w = 5, h = 5, bits = 99;
    g.m_imgPerspective.Unload();
    EXPECT_EQ(IPGetPerspectiveImgData(out, w, h, bits), -144);
    // Without an image the width and height are cleared but the bit count is left as it was.
    EXPECT_EQ(w + h, 0);
    EXPECT_EQ(bits, 99);
    g.m_imgPerspective.Init(6, 4, 24, 300);
    EXPECT_EQ(IPGetPerspectiveImgData(out, w, h, bits), 1);
    EXPECT_EQ(out.m_nWidth, 6);
    EXPECT_EQ(bits, 24);

    int pt[8] = {-3, -3, -3, -3, -3, -3, -3, -3};
    EXPECT_EQ(IPGetPTFourCorners(pt[0], pt[1], pt[2], pt[3], pt[4], pt[5], pt[6], pt[7]), 0);
    EXPECT_EQ(pt[0], -3);
    IPDLGet4Points(pt[0], pt[1], pt[2], pt[3], pt[4], pt[5], pt[6], pt[7]);
    EXPECT_EQ(pt[7], 0);
    std::vector<CRawImage> images(2);
    EXPECT_EQ(IPGetPTImgResult(images), 1);
    // The caller's two images are still counted although the call answers 1.
    EXPECT_EQ(images.size(), 2u);
    g.m_nBCDirect = 1;
    EXPECT_EQ(IPGetBCDirect(), 1);
}

// A finder family without a maker answers as a finder that found nothing.
TEST(ImageProcessService, DriversOfUnboundFindersAnswerNothingFound)
{
    CImageProcess service;
    // Replaces the finders bound at construction with an empty set, so that each driver below
    // meets a family without a maker.
    service.m_finders = CIPFinders{};
    std::vector<unsigned char> frame(400 * 300, 200);
    std::vector<unsigned char*> rows(300);
    for (int y = 0; y < 300; ++y)
        rows[static_cast<size_t>(y)] = frame.data() + static_cast<size_t>(y) * 400;
    ASSERT_EQ(service.LoadImageData(frame.data(), 400, 300, 8), 1);
    int x[16];
    // 5 is neither of the two values that the drivers write when nothing is found: GetSideLine
    // fills with -1, the corner search with 0.
    for (int& v : x)
        v = 5;
    EXPECT_EQ(service.GetSideLine(x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7], x[8], x[9], x[10], x[11], x[12],
                                  x[13], x[14], x[15]),
              0);
    for (int v : x)
        EXPECT_EQ(v, -1);
    EXPECT_EQ(service.RTFindFourConers(x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7]), -101);
    EXPECT_EQ(x[0], 0);
    EXPECT_EQ(service.FindIDCardCorners(x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7]), -101);
    // Both start opposite to what is expected: the count must drop to 0 and the flag must become
    // true even though no crop was made.
    int count = 4;
    bool flag = false;
    EXPECT_EQ(service.AutoCropImage(rows.data(), 400, 300, 8, 0, count, flag), 0);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(flag);
    bool f1 = false, f2 = false;
    EXPECT_EQ(service.DetectCardBorder(rows.data(), 400, 300, 8, f1, f2, x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7],
                                       false, 0.0f, false),
              0);
    // Starts with one image, so the empty list checked after the three calls shows that an old
    // result is not passed on.
    std::vector<CRawImage> out(1);
    CRawImage image;
    image.Init(400, 300, 8, 300);
    EXPECT_EQ(service.CloudPTFindCornersDL(L"model", out, &image, 0, 10, 10), -100);
    EXPECT_EQ(service.CloudPTFindCorners(out, &image, 0, 10, 10), 0); // no cropper, no identity-card crop
    EXPECT_EQ(service.CloudPTFindCorners(out, &image, 13, 10, 10), -101);
    EXPECT_TRUE(out.empty());
    std::vector<unsigned char> page(400 * 400, 200);
    EXPECT_EQ(service.VATCloud(page.data(), 400, 400, 8, 1, x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7]), -100);
    float a[4] = {1, 1, 1, 1};
    EXPECT_EQ(service.ConfirmSideLine(frame.data(), 400, 300, 8, a[0], a[1], a[2], a[3]), 0);
    EXPECT_EQ(a[0] + a[1] + a[2] + a[3], 0.0f);
    float angle = 0;
    EXPECT_EQ(service.ConfirmSideByID(frame.data(), 400, 300, 8, angle), 0);
    int direction = 5;
    EXPECT_EQ(service.JudgeTextDirect(frame.data(), 400, 300, 8, 1, direction), 0);
}
