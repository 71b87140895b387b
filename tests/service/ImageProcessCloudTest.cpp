#include "service/IPExports.h"
#include "service/ImageProcess.h"

#include "FakeFinders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct CloudRig
{
    CloudRig()
    {
        crop.log = &log;
        corners.log = &log;
        fakes::BindCroppers(service, crop);
        service.m_finders.cardCorners = fakes::CardCorners(corners);
        service.m_finders.rotateJudges = fakes::RotateJudges(judge);
        judge.log = &log;
        photo.Init(400, 300, 8, 300);
    }
    fakes::CallLog log;
    fakes::CropScript crop;
    fakes::CornerScript corners;
    fakes::RotateScript judge;
    CImageProcess service;
    CRawImage photo;
};

} // namespace

// Routing by document type through both image-list entries: the croppers in order, the output size order,
// the output cleared before a fallback, and the result.
TEST(ImageLists, RoutingByDocumentType)
{
    const int X = 30, Y = 20;
    const struct
    {
        bool dlModel;
        int type, general, idCard, passport;
        const char* calls;
        int result;
        size_t images;
    } cases[] = {
        {false, 0, 0, 1, 0, "ProcessAll", 2, 2},
        {false, 0, -5, 1, 0, "ProcessAll CloudPTIDCard", 3, 3},
        {false, 2, -5, 0, 0, "ProcessAll CloudPTIDCard", 0, 0},
        {false, 3, 7, 1, 0, "ProcessAll CloudPTIDCard", 3, 3}, // only the type counts as success
        {false, 1, 0, 1, 0, "", -100, 0},
        {false, 4, 0, 1, 0, "", -100, 0},
        {false, 5, -5, 1, 0, "ProcessAll", -5, 2},
        {false, 6, 0, 1, 0, "ProcessAll", 2, 2},
        {false, 7, 0, 1, 0, "", -100, 0},
        {false, 13, 0, 1, 0, "ProcessAll", 2, 2},
        {false, 13, -5, 1, 0, "ProcessAll Passport", 1, 1},
        {false, 13, -5, 1, -120, "ProcessAll Passport", -120, 0},
        {false, 14, 0, 1, 0, "ProcessAll", 2, 2},
        {false, 25, -3, 1, 0, "ProcessAll", -3, 2},
        {false, 99, 0, 1, 0, "ProcessAll", 2, 2},
        {false, 2051, 0, 1, 0, "ProcessAll", 2, 2},
        {true, 0, 0, 1, 0, "CloudPTIDCard", 3, 3},
        {true, 3, 0, 0, 0, "CloudPTIDCard", 0, 0},
        {true, 5, 0, 1, 0, "ProcessAll", 2, 2},
        {true, 13, -5, 1, 0, "ProcessAll Passport", 1, 1},
        {true, 14, 0, 1, 0, "", -100, 0},
        {true, 25, 0, 1, 0, "", -100, 0},
        {true, 99, 0, 1, 0, "ProcessAll", 2, 2},
        {true, 2051, 0, 1, 0, "ProcessAll", 2, 2},
    };
    for (const auto& c : cases) {
        CloudRig rig;
        rig.crop.general = c.general;
        rig.crop.idCard = c.idCard;
        rig.corners.passport = c.passport;
        std::vector<CRawImage> out(4);
        const int result = c.dlModel ? rig.service.CloudPTFindCorners(rig.service, out, &rig.photo, c.type, X, Y)
                                     : rig.service.CloudPTFindCorners(out, &rig.photo, c.type, X, Y);
        const std::string where = std::to_string(c.type) + (c.dlModel ? " model" : "");
        EXPECT_EQ(result, c.result) << where;
        EXPECT_EQ(rig.log.Joined(), c.calls) << where;
        EXPECT_EQ(out.size(), c.images) << where;
        if (rig.crop.outOnEntry != 99) { // a cropper that fills out found it empty
            EXPECT_EQ(rig.crop.outOnEntry, 0u) << where;
        }
        if (!rig.log.calls.empty() && rig.log.calls.back() != "Passport") {
            EXPECT_EQ(rig.crop.sizeA, Y) << where; // (Y, X) to the croppers
            EXPECT_EQ(rig.crop.sizeB, X) << where;
        }
        if (!rig.log.calls.empty() && rig.log.calls.back() == "Passport") {
            EXPECT_EQ(rig.corners.passportX, X) << where; // (X, Y) to the passport finder
            EXPECT_EQ(rig.corners.passportY, Y) << where;
        }
        EXPECT_EQ(rig.photo.m_nWidth, 400) << where; // the fallbacks work on copies
    }
}

TEST(ImageLists, OpeningChecksAndTheModelCropper)
{
    CloudRig rig;
    std::vector<CRawImage> out(2);
    EXPECT_EQ(rig.service.CloudPTFindCorners(out, nullptr, 0, 30, 20), -101);
    EXPECT_EQ(rig.service.CloudPTFindCorners(out, &rig.photo, 0, 0, 20), -101);
    EXPECT_EQ(rig.service.CloudPTFindCorners(rig.service, out, &rig.photo, 0, 30, -1), -101);
    CRawImage empty;
    EXPECT_EQ(rig.service.CloudPTFindCorners(out, &empty, 0, 30, 20), -101);
    CRawImage narrow;
    narrow.Init(99, 500, 8, 300);
    EXPECT_EQ(rig.service.CloudPTFindCorners(out, &narrow, 0, 30, 20), -140);
    EXPECT_EQ(rig.service.CloudPTFindCornersDL(L"model", out, &narrow, 0, 30, 20), -140);
    EXPECT_EQ(out.size(), 2u); // refused before the output is touched
    EXPECT_EQ(rig.service.CloudPTFindCornersDL(L"model", out, &rig.photo, 0, 30, 20), -100); // no model cropper
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(rig.service.CloudPTFindCornersDL(L"model", out, &rig.photo, 5, 30, 20), -100);
    EXPECT_TRUE(rig.log.calls.empty());
    // Through the flat functions, on the global object.
    EXPECT_EQ(IPPTFindFourCornersDL(L"model", out, &rig.photo, 0, 30, 20), -100);
    EXPECT_EQ(IPPTFindFourCorners(out, nullptr, 0, 30, 20), -101);
}

// The croppers hand back cut regions of their own sizes (a card cut along its box, the whole photo taken as the
// card); every image of the list comes back at the size asked, through every route that yields images.
TEST(ImageLists, EveryImageHasTheAskedSize)
{
    const int X = 856, Y = 540;
    const struct
    {
        bool dlModel;
        int type, general;
        size_t images;
    } cases[] = {
        {false, 0, 0, 2}, {false, 2, -5, 3}, {false, 5, 0, 2}, {false, 13, 0, 2}, {true, 3, 0, 3}, {true, 6, 0, 2},
    };
    for (const auto& c : cases) {
        CloudRig rig;
        rig.crop.general = c.general;
        rig.crop.cutWidth = 549;
        rig.crop.cutHeight = 378;
        std::vector<CRawImage> out;
        const int result = c.dlModel ? rig.service.CloudPTFindCorners(rig.service, out, &rig.photo, c.type, X, Y)
                                     : rig.service.CloudPTFindCorners(out, &rig.photo, c.type, X, Y);
        const std::string where = std::to_string(c.type) + (c.dlModel ? " model" : "");
        EXPECT_EQ(result, static_cast<int>(c.images)) << where;
        ASSERT_EQ(out.size(), c.images) << where;
        for (const CRawImage& image : out) {
            EXPECT_EQ(image.m_nWidth, X) << where;
            EXPECT_EQ(image.m_nHeight, Y) << where;
        }
    }
}

TEST(SingleDocuments, SizesTypesAndResults)
{
    CloudRig rig;
    std::vector<unsigned char> tall(400 * 1000, 50); // 8-bit rows of 400 bytes
    int v[8] = {};
    EXPECT_EQ(rig.service.VATCloud(tall.data(), 399, 1000, 8, 1, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]), -140);
    EXPECT_EQ(
        rig.service.CloudHCPFindCorners(tall.data(), 399, 1000, 8, 1, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]),
        1);
    EXPECT_EQ(v[0], 399);
    EXPECT_EQ(
        rig.service.CloudHCPFindCorners(tall.data(), 99, 1000, 8, 1, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]),
        -140);
    EXPECT_EQ(rig.service.VATCloud(tall.data(), 400, 1000, 8, 4, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]), 4);
    rig.crop.vat = -3;
    EXPECT_EQ(rig.service.VATCloud(tall.data(), 400, 1000, 8, 1, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]), -3);
    bool flag = false;
    float value = 0;
    EXPECT_EQ(rig.service.CloudBCFindCorners(tall.data(), 400, 1000, 8, 0, flag, value, v[0], v[1], v[2], v[3], v[4],
                                             v[5], v[6], v[7]),
              0);
    EXPECT_TRUE(flag);
    EXPECT_FLOAT_EQ(value, 0.25f);
    EXPECT_EQ(rig.log.Joined(), "HCPProcess CloudVAT CloudVAT BCProcess");
    // Null data, a negative type (its success would read as a failure) and a depth the image cannot hold.
    rig.log.calls.clear();
    EXPECT_EQ(rig.service.VATCloud(nullptr, 400, 1000, 8, 1, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]), -1);
    EXPECT_EQ(
        rig.service.CloudHCPFindCorners(tall.data(), 400, 1000, 8, -2, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]),
        -1);
    EXPECT_EQ(rig.service.CloudBCFindCorners(tall.data(), 400, 1000, 12, 0, flag, value, v[0], v[1], v[2], v[3], v[4],
                                             v[5], v[6], v[7]),
              -1);
    EXPECT_TRUE(rig.log.calls.empty());
}

namespace {

// A 200 x 100 grey photo with a dark stripe, so that turns and tilts show.
CRawImage StripedPhoto()
{
    CRawImage photo;
    photo.Init(200, 100, 8, 300);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            photo.Row(y)[x] = (y / 10) % 2 == 0 ? 30 : 220;
    return photo;
}

bool Same(const CRawImage& a, const CRawImage& b)
{
    if (a.m_nWidth != b.m_nWidth || a.m_nHeight != b.m_nHeight)
        return false;
    for (int y = 0; y < a.m_nHeight; ++y)
        for (int x = 0; x < a.m_nWidth; ++x)
            if (a.Row(y)[x] != b.Row(y)[x])
                return false;
    return true;
}

} // namespace

TEST(CropPostProcessors, TurnsTiltsAndCounts)
{
    CloudRig rig;
    CRawImage photo = StripedPhoto();
    CImageProcess& s = rig.service;
    s.m_vecCropRects = {tagRECT{0, 0, 60, 40}, tagRECT{0, 0, 60, 40}, tagRECT{0, 0, 60, 40},
                        tagRECT{0, 0, 60, 40}, tagRECT{0, 0, 60, 40}, tagRECT{150, 50, 260, 120}};
    s.m_vecCropCodes = {0, 1, 2, 3, 4, 9};
    s.m_vecCropAngles = {0.0f, 0.3f, 0.6f, 0.0f, 0.0f, 0.2f};
    s.CropPostProcess(photo, false);
    ASSERT_EQ(s.m_vecCropImages.size(), 6u);
    EXPECT_EQ(s.m_nIDCount, 1);
    EXPECT_EQ(rig.log.Joined(), "AutoRotate2");
    CRawImage plain;
    photo.Crop(&plain, tagRECT{0, 0, 60, 40});
    const struct
    {
        int w, h;
        bool unchanged;
    } expected[] = {{40, 60, false}, // identity card: a quarter turn back, upright by the judge
                    {60, 40, false}, // tilted: 0.3 lies in the tilt range
                    {40, 60, false}, // code 2: turned by code 3; 0.6 is outside the range
                    {60, 40, false}, // code 3: a half turn
                    {40, 60, false}, // code 4: a quarter turn clockwise
                    {50, 50, true}}; // another code: cut only (clipped to the photo)
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(s.m_vecCropImages[i].m_nWidth, expected[i].w) << i;
        EXPECT_EQ(s.m_vecCropImages[i].m_nHeight, expected[i].h) << i;
    }
    CRawImage turned;
    plain.Rotate(&turned, 3, 0.0);
    EXPECT_TRUE(Same(s.m_vecCropImages[2], turned)); // no tilt outside the range
    EXPECT_FALSE(Same(s.m_vecCropImages[1], plain));
    s.CropPostProcess(photo, true);
    EXPECT_EQ(s.m_nIDCount, 2);
    EXPECT_EQ(s.m_vecCropImages[0].m_nWidth, 60); // upright: no quarter turn

    // Image i with its code flag; an index outside writes nothing; null rows get the size only.
    int w = 0, h = 0, bits = 0, nonZero = -1;
    EXPECT_EQ(s.GetCropImage(6, nullptr, w, h, bits, nonZero), -1);
    EXPECT_EQ(s.GetCropImage(-1, nullptr, w, h, bits, nonZero), -1);
    EXPECT_EQ(w + h + bits, 0);
    EXPECT_EQ(s.GetCropImage(3, nullptr, w, h, bits, nonZero), 0);
    EXPECT_EQ(w, 60);
    EXPECT_EQ(nonZero, 1);
    std::vector<unsigned char> out(60 * 40, 0);
    std::vector<unsigned char*> rows(40);
    for (int y = 0; y < 40; ++y)
        rows[static_cast<size_t>(y)] = out.data() + static_cast<size_t>(y) * 60;
    EXPECT_EQ(s.GetCropImage(3, rows.data(), w, h, bits, nonZero), 0);
    EXPECT_EQ(out[0], s.m_vecCropImages[3].Row(0)[0]);
    EXPECT_EQ(s.GetCropImage(0, nullptr, w, h, bits, nonZero), 0);
    EXPECT_EQ(nonZero, 0);

    // The licence form turns every region alike and tilts by the first angle.
    s.m_vecCropAngles = {0.3f, 0.0f};
    rig.log.calls.clear();
    s.CropPostProcessForDVL(photo, false);
    EXPECT_EQ(s.m_vecCropImages.size(), 6u);
    EXPECT_EQ(s.m_vecCropImages[5].m_nWidth, 50);
    EXPECT_EQ(s.m_vecCropImages[5].m_nHeight, 50);
    EXPECT_EQ(rig.log.calls.size(), 6u);
}

TEST(CropPostProcessors, PhotoSideByType)
{
    CloudRig rig;
    CRawImage photo = StripedPhoto();
    CImageProcess& s = rig.service;
    s.PhotoCropPostProcess(photo, false, 0);
    EXPECT_TRUE(s.m_imgConfirm.IsEmpty()); // no region
    s.m_vecCropRects = {tagRECT{10, 10, 90, 50}};
    s.m_vecCropAngles = {0.0f};
    const struct
    {
        int type;
        bool upright;
        const char* calls;
        int width;
    } cases[] = {{0, false, "", 80},           {1, false, "AutoRotate2", 40},
                 {1, true, "AutoRotate2", 80}, {2, true, "AutoRotate2", 80},
                 {2, false, "", 80},           {3, false, "AutoRotate2", 40}};
    for (const auto& c : cases) {
        rig.log.calls.clear();
        s.m_imgConfirm.Unload();
        s.PhotoCropPostProcess(photo, c.upright, c.type);
        EXPECT_EQ(rig.log.Joined(), c.calls) << c.type;
        EXPECT_EQ(s.m_imgConfirm.m_nWidth, c.width) << c.type;
    }
    s.m_imgConfirm.Unload();
    s.PhotoCropPostProcess(photo, false, 4);
    EXPECT_TRUE(s.m_imgConfirm.IsEmpty());
}
