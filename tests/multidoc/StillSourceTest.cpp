// The identity-card path's source and work image: the work image made from a photo without copying it equals the
// grey-then-resize reduction in every scale band, and the caller's photo comes back as it was, turned or not.
#include "multidoc/CloudGeneral.h"

#include "MultiDocFakes.h"
#include "image/RawImage.h"
#include "ipservice/ImageScale.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Pixels that differ in every channel, with saturated red patches (the grey filter's red branch) and odd tails.
CRawImage Pattern(int w, int h, int bits)
{
    CRawImage image;
    image.Init(w, h, bits, 300);
    const int bytes = bits / 8;
    for (int y = 0; y < h; ++y) {
        unsigned char* row = image.Row(y);
        for (int x = 0; x < w; ++x) {
            const bool red = ((x / 37) + (y / 29)) % 5 == 0;
            const unsigned v[3] = {(x * 5u + y * 3u) & 255u, ((x * 3u) ^ (y * 7u)) & 255u,
                                   red ? 250u : (x * 11u + y * y) & 255u};
            for (int c = 0; c < bytes; ++c)
                row[x * bytes + c] = static_cast<unsigned char>(bytes == 1 ? (v[0] + v[2]) & 255u : v[c]);
        }
    }
    return image;
}

bool SamePixels(const CRawImage& a, const CRawImage& b)
{
    if (a.m_nWidth != b.m_nWidth || a.m_nHeight != b.m_nHeight || a.m_nBitCount != b.m_nBitCount)
        return false;
    const size_t used = static_cast<size_t>(a.m_nWidth) * (a.m_nBitCount / 8);
    for (int y = 0; y < a.m_nHeight; ++y)
        if (std::memcmp(a.Row(y), b.Row(y), used) != 0)
            return false;
    return true;
}

TEST(StillWorkImage, ReductionFromTheSourceMatchesGreyThenResize)
{
    struct Case
    {
        int w, h, bits;
        float scale;
    };
    const Case cases[] = {
        {4000, 3000, 24, 0.25f}, // whole pixels, sizes divisible by the step
        {4003, 2503, 24, 0.25f}, // rounded-up sizes: the last column and row near the source's edge
        {4001, 2999, 24, 0.25f}, {2999, 2001, 24, 0.5f}, {3001, 1999, 8, 0.5f}, // a grey source is resized as it is
        {3265, 2449, 24, 0.3f},                          // mixed pixels: the whole photo turns grey first
        {4801, 3201, 24, 0.2f},  {1601, 1201, 24, 1.0f}, // the middle band keeps the colour photo
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h) + "x" + std::to_string(c.bits);
        CRawImage photo = Pattern(c.w, c.h, c.bits);
        ASSERT_FLOAT_EQ(CCloudGeneral::ScaleForPixels(static_cast<long long>(c.w) * c.h), c.scale) << what;
        CRawImage want(photo);
        if (c.scale != 1.0f) {
            if (want.m_nBitCount == 24)
                want.TrueColorToGray(nullptr, 0);
            CImageScale::ResizeImage(want, c.scale);
        }

        CCloudGeneral fromSource;
        bool scaled = false;
        float scale = 0.0f;
        ASSERT_EQ(fromSource.PreProcessFrom(photo, scaled, scale, false), 0) << what;
        EXPECT_FLOAT_EQ(scale, c.scale) << what;
        EXPECT_EQ(scaled, c.scale != 1.0f) << what;
        EXPECT_TRUE(SamePixels(fromSource.m_imgWork, want)) << what;
        EXPECT_EQ(fromSource.m_nWorkWidth, want.m_nWidth) << what;
        EXPECT_EQ(fromSource.m_nWorkHeight, want.m_nHeight) << what;
        EXPECT_TRUE(SamePixels(photo, Pattern(c.w, c.h, c.bits))) << what; // the source is only read

        CCloudGeneral inPlace;
        inPlace.m_imgWork = photo;
        ASSERT_EQ(inPlace.PreProcess(scaled, scale), 0) << what;
        EXPECT_TRUE(SamePixels(inPlace.m_imgWork, want)) << what;
    }
}

// A photo that shows no text: the path turns it as the fake judge says, measures no skew and hands the photo to
// the real-time search, which answers four corners.
TEST(StillSourceLoan, ThePhotoComesBackAsItWasAndTheSourceIsTheTurnedPhoto)
{
    struct Search : mdtest::FakeServices
    {
        int RTFindFourConers(const CRawImage& photo, int width, int height, int c[8]) override
        {
            seen = photo;
            return FakeServices::RTFindFourConers(photo, width, height, c);
        }
        CRawImage seen;
    };
    struct Case
    {
        int rotate;
        bool photoIsSource; // the caller hands the cropper's own source member
    };
    const Case cases[] = {{0, false}, {1, false}, {2, false}, {3, false}, {1, true}};
    for (const Case& c : cases) {
        const std::string what = "turn " + std::to_string(c.rotate) + (c.photoIsSource ? " own source" : "");
        const CRawImage original = Pattern(901, 613, 24);
        Search services;
        services.rotate = c.rotate;
        services.searchOutcome = 1;
        services.corners = {100, 80, 700, 90, 110, 500, 690, 520};
        CCloudGeneral cg;
        cg.m_pServices = &services;
        CRawImage photo(original);
        CRawImage& given = c.photoIsSource ? cg.m_imgSource : photo;
        given = original;
        std::vector<CRawImage> out;
        ASSERT_EQ(cg.ProcessIDCardFast(out, given, 0, 540, 856), 0) << what;
        EXPECT_TRUE(cg.m_bBigAngle) << what;
        EXPECT_TRUE(SamePixels(services.seen, c.photoIsSource && c.rotate != 0 ? cg.m_imgSource : original)) << what;
        ASSERT_EQ(out.size(), 1u) << what;
        CRawImage wantCard;
        CRawImage(services.seen).PerspectiveTransform(&wantCard, 100, 80, 700, 90, 110, 500, 690, 520, 856, 540);
        EXPECT_TRUE(SamePixels(out[0], wantCard)) << what;
        if (c.rotate != 0) {
            CRawImage turned(original);
            turned.Rotate(nullptr, static_cast<unsigned long>(c.rotate), 0.0);
            EXPECT_TRUE(SamePixels(cg.m_imgSource, turned)) << what;
        }
        if (!c.photoIsSource) {
            EXPECT_TRUE(SamePixels(photo, original)) << what;
        }
    }
}

} // namespace
