// The identity-card path end to end on generated photos: fronts and backs alone or in pairs, level or tilted,
// through the service's own detectors, orientation judge and side check (with the glyph recogniser in place of
// the engine). Each crop is compared with the true face warped from the photo by OpenCV.
#include "multidoc/CloudGeneral.h"

#include "CardFixtures.h"
#include "GeneralFakes.h"
#include "MatImage.h"
#include "MultiDocFakes.h"
#include "PhotoOracle.h"
#include "service/IPExports.h"
#include "service/ImageProcess.h"
#include "service/ImageProcessBindings.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <array>
#include <cstring>
#include <random>
#include <tuple>

namespace {

constexpr int kOutW = 856;
constexpr int kOutH = 540;

// A 1600-pixel-wide frame of the front's width-to-height ratio.
cv::Size CardShaped()
{
    const cv::Size canvas = cardgen::CanvasSize(cardgen::CardKind::kIDFront);
    return {1600, static_cast<int>(1600.0 * canvas.height / canvas.width + 0.5)};
}

struct PhotoCase
{
    const char* what;
    std::vector<cardgen::CardKind> kinds;
    std::vector<cardgen::Placement> placements;
};

cardgen::Placement At(double share, double angle, double dx, double dy, int turns = 0, cv::Size frame = {1600, 1200})
{
    cardgen::Placement p;
    p.frame = frame;
    p.cardWidthShare = share;
    p.angleDegrees = angle;
    p.quarterTurns = turns;
    p.centreShift = {dx, dy};
    return p;
}

class PhotoPath : public ::testing::Test
{
protected:
    void SetUp() override { cardtest::GlyphRecogniser::Install(); }
    void TearDown() override { cardtest::GlyphRecogniser::Restore(); }

    // Runs the path; answers its result with the crops.
    static int Run(const cardgen::Photo& photo, std::vector<CRawImage>& out)
    {
        CIPCloudGeneralBinding binding;
        CRawImage image = matimage::FromMat(photo.bgr);
        return binding.ProcessAll(out, image, 0, kOutH, kOutW);
    }
};

TEST_F(PhotoPath, CardsComeOutFrontFirstMatchingTheirTrueFace)
{
    using cardgen::CardKind;
    const PhotoCase cases[] = {
        {"front", {CardKind::kIDFront}, {At(0.5, 0, 0, 0)}},
        {"back", {CardKind::kIDBack}, {At(0.5, 0, 0, 0)}},
        {"front tilted 12 degrees", {CardKind::kIDFront}, {At(0.5, 12, 0, 0)}},
        {"pair side by side", {CardKind::kIDBack, CardKind::kIDFront}, {At(0.4, 0, -384, 0), At(0.4, 0, 384, 0)}},
        {"pair stacked", {CardKind::kIDFront, CardKind::kIDBack}, {At(0.35, 0, 0, -288), At(0.35, 0, 0, 288)}},
        {"front upside down", {CardKind::kIDFront}, {At(0.5, 0, 0, 0, 2)}},
        {"front tilted 1.9 degrees", {CardKind::kIDFront}, {At(0.5, 1.9, 0, 0)}},
        {"back tilted 2 degrees", {CardKind::kIDBack}, {At(0.5, 2, 0, 0)}},
        {"front a quarter turn", {CardKind::kIDFront}, {At(0.5, 0, 0, 0, 1)}},
        {"front filling 90 percent of the width", {CardKind::kIDFront}, {At(0.9, 0, 0, 0)}},
        // A photo of the card's own shape, 97.5 % of it per side: the card covers 95 % of the photo, the
        // rectangle its number line gives about 77 %, so the card is cut along its edges rather than returned whole.
        {"front filling 95 percent of the photo", {CardKind::kIDFront}, {At(0.975, 0, 0, 0, 0, CardShaped())}},
        // Either side of the real-time search's limit. At this tilt neighbouring characters already step more
        // than a quarter of their height, no chain of five is measured and both photos go to that search.
        {"front tilted 20 degrees", {CardKind::kIDFront}, {At(0.45, 20, 0, 0)}},
        {"front tilted 20.1 degrees", {CardKind::kIDFront}, {At(0.45, 20.1, 0, 0)}},
    };
    std::mt19937 rng(7);
    for (const PhotoCase& c : cases) {
        std::vector<cardgen::Card> cards;
        for (size_t i = 0; i < c.kinds.size(); ++i) {
            cards.push_back(cardgen::RenderCard({c.kinds[i], false, static_cast<uint32_t>(3 + i)}));
        }
        cardgen::Degrade d;
        d.noiseSigma = 3;
        d.jpegQuality = 90;
        const cardgen::Photo photo = cardgen::MakePhoto(cards, c.placements, d, rng);
        std::vector<CRawImage> out;
        const int r = Run(photo, out);
        ASSERT_EQ(r, 0) << c.what;
        // Front first, then back; the truth in the same order.
        std::vector<const cardgen::FrameTruth*> truth;
        for (int side : {4, 5}) {
            for (const cardgen::FrameTruth& t : photo.cards) {
                if (t.side == side) {
                    truth.push_back(&t);
                }
            }
        }
        ASSERT_EQ(out.size(), truth.size()) << c.what;
        for (size_t i = 0; i < out.size(); ++i) {
            cv::Mat got = mdtest::CropGrey(out[i]);
            ASSERT_EQ(got.cols, kOutW) << c.what;
            ASSERT_EQ(got.rows, kOutH) << c.what;
            const cv::Mat want = mdtest::TrueFace(photo.grey, *truth[i], got.size());
            // The right card the right way up (a wrong side or a turned face puts corners half a diagonal off),
            // its corners near the true ones; the share within 1.5 % is measured over many photos by the benchmark.
            EXPECT_GT(mdtest::SmoothNcc(got, want), 0.4) << c.what << " crop " << i;
            EXPECT_LT(mdtest::CornerError(got, photo.grey, *truth[i]), 0.03) << c.what << " crop " << i;
        }
    }
}

// A text skew above 20 degrees leaves the text layout and hands the unturned photo to the real-time search; what
// it finds is rectified to the output size and side-checked like every other crop.
TEST_F(PhotoPath, StrongTiltGoesToTheRealTimeSearch)
{
    std::mt19937 rng(11);
    const cardgen::Card card = cardgen::RenderCard({cardgen::CardKind::kIDFront, false, 5});
    const cardgen::Photo photo = cardgen::MakePhoto({card}, {At(0.45, 35, 0, 0)}, cardgen::Degrade{}, rng);
    const cardgen::FrameTruth& t = photo.cards[0];
    const auto own = mdtest::OwnCorners(t);

    struct Search : mdtest::FakeServices
    {
        int RTFindFourConers(const CRawImage& photo, int width, int height, int c[8]) override
        {
            seenPhoto = photo.m_nWidth * 10000 + photo.m_nHeight;
            return FakeServices::RTFindFourConers(photo, width, height, c);
        }
        int seenPhoto = 0;
    } services;
    services.searchOutcome = 13;
    for (int i = 0; i < 4; ++i) {
        services.corners[2 * i] = static_cast<int>(own[i].x + 0.5);
        services.corners[2 * i + 1] = static_cast<int>(own[i].y + 0.5);
    }
    services.sideCheck = [](const CRawImage&, int side) { return side == 4 ? 1 : 0; };
    CIPCloudGeneralServices lines;
    CCloudGeneral cg;
    cg.m_pServices = &services;
    cg.m_pLineSource = &lines;
    CRawImage image = matimage::FromMat(photo.bgr);
    std::vector<CRawImage> out;
    ASSERT_EQ(cg.ProcessAll(out, image, 0, kOutH, kOutW), 0);
    EXPECT_TRUE(cg.m_bBigAngle);
    EXPECT_EQ(services.seenPhoto, 1600 * 10000 + 1200); // the caller's photo, not the scaled work image
    EXPECT_EQ(services.searchWidth, kOutW);
    EXPECT_EQ(services.searchHeight, kOutH);
    ASSERT_EQ(out.size(), 1u);
    const cv::Mat got = mdtest::CropGrey(out[0]);
    EXPECT_GT(mdtest::SmoothNcc(got, mdtest::TrueFace(photo.grey, t, got.size())), 0.9);
    EXPECT_LT(mdtest::CornerError(got, photo.grey, t), 0.005);

    services.searchOutcome = -2; // the search finds nothing: nothing else is tried
    EXPECT_EQ(cg.ProcessAll(out, image, 0, kOutH, kOutW), -5);
    EXPECT_TRUE(out.empty());
}

// The big-angle search runs on a service object of its own: a still photo gives the same answer whether or not
// preview frames of another card have left an outline in the live service, and the live service's next preview
// frame answers as if the still photo had never been searched.
TEST_F(PhotoPath, BigAngleSearchLeavesThePreviewStateAlone)
{
    std::mt19937 rng(5);
    const cardgen::Card other = cardgen::RenderCard({cardgen::CardKind::kIDBack, false, 2});
    cardgen::Placement preview;
    preview.frame = {1280, 720};
    const cardgen::Frame frame = cardgen::MakeFrame(other, preview, cardgen::Degrade{}, rng);
    CRawImage previewImage = matimage::FromMat(frame.bgr);
    const cardgen::Card card = cardgen::RenderCard({cardgen::CardKind::kIDFront, false, 3});
    const cardgen::Photo still = cardgen::MakePhoto({card}, {At(0.5, 25, 0, 0)}, cardgen::Degrade{}, rng);
    const CRawImage stillImage = matimage::FromMat(still.bgr);

    auto previewFrame = [&previewImage](CImageProcess& live, int c[8]) {
        live.LoadImageData(previewImage.Bits(), previewImage.m_nWidth, previewImage.m_nHeight, 24);
        return live.RTFindFourConers(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
    };
    int fresh[8] = {}, afterPreview[8] = {};
    CIPCloudGeneralServices services;
    const int a = services.RTFindFourConers(stillImage, kOutW, kOutH, fresh);
    CImageProcess live, twin;
    for (CImageProcess* s : {&live, &twin}) {
        s->SetVideoStreamDetectSideLineMethod(0);
        int c[8];
        for (int i = 0; i < 3; ++i) {
            previewFrame(*s, c);
        }
    }
    ASSERT_NE(live.m_pRTOutline, nullptr);
    const IIPFinderRecord* kept = live.m_pRTOutline.get();

    const int b = services.RTFindFourConers(stillImage, kOutW, kOutH, afterPreview);
    EXPECT_EQ(a, b);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(fresh[i], afterPreview[i]) << i;
    }
    EXPECT_EQ(live.m_pRTOutline.get(), kept);
    EXPECT_EQ(live.m_nPix1, twin.m_nPix1);
    EXPECT_EQ(live.m_nPixFalseNum, twin.m_nPixFalseNum);
    int c1[8], c2[8];
    EXPECT_EQ(previewFrame(live, c1), previewFrame(twin, c2));
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(c1[i], c2[i]) << i;
    }
}

// The truth of a photo's identity cards in the order the croppers give them: fronts, then backs.
std::vector<const cardgen::FrameTruth*> FrontsFirst(const cardgen::Photo& photo)
{
    std::vector<const cardgen::FrameTruth*> truth;
    for (int side : {4, 5})
        for (const cardgen::FrameTruth& t : photo.cards)
            if (t.side == side)
                truth.push_back(&t);
    return truth;
}

// The image-list entries on the global service with the croppers it binds at start-up. A front and a back side by
// side come out of the multi-document cropper through IPPTFindFourCorners front first, at the output size (X wide,
// Y high), every corner within 1.5 % of the card's diagonal, the caller's stale entries gone. The model entry sends
// the same photo to the identity-card cropper alone, which answers its count of crops, front first (on this photo
// its edge search finds the front only); types without a cropper answer -100 with the list emptied.
TEST_F(PhotoPath, ImageListEntriesRunTheBoundCroppers)
{
    m_gImageProcess.m_finders = CImageProcess::BoundFinders();
    std::mt19937 rng(17);
    cardgen::Degrade d;
    d.noiseSigma = 3;
    d.jpegQuality = 90;
    const cardgen::Photo photo = cardgen::MakePhoto({cardgen::RenderCard({cardgen::CardKind::kIDFront, false, 4}),
                                                     cardgen::RenderCard({cardgen::CardKind::kIDBack, false, 5})},
                                                    {At(0.4, 2, -384, 0), At(0.4, -1.5, 384, 0)}, d, rng);
    const std::vector<const cardgen::FrameTruth*> truth = FrontsFirst(photo);
    ASSERT_EQ(truth.size(), 2u);
    CRawImage image = matimage::FromMat(photo.bgr);

    std::vector<CRawImage> out(3);
    ASSERT_EQ(IPPTFindFourCorners(out, &image, 0, kOutW, kOutH), 2);
    ASSERT_EQ(out.size(), 2u);
    for (size_t i = 0; i < out.size(); ++i) {
        const cv::Mat got = mdtest::CropGrey(out[i]);
        ASSERT_EQ(got.cols, kOutW) << i;
        ASSERT_EQ(got.rows, kOutH) << i;
        EXPECT_GT(mdtest::SmoothNcc(got, mdtest::TrueFace(photo.grey, *truth[i], got.size())), 0.4) << i;
        EXPECT_LE(mdtest::CornerError(got, photo.grey, *truth[i]), 0.015) << i;
    }

    const struct
    {
        const char* what;
        int (*entry)(std::vector<CRawImage>&, CRawImage*, int, int, int);
        int type;
        int result;
    } unrouted[] = {
        {"a type no cropper takes", &IPPTFindFourCorners, 1, -100},
        {"a general type the model entry does not route", &IPPTFindFourCornersDLModel, 14, -100},
        {"the model cropper entry without a model cropper",
         [](std::vector<CRawImage>& o, CRawImage* im, int t, int x, int y) {
             return IPPTFindFourCornersDL(L"model", o, im, t, x, y);
         },
         0, -100},
    };
    for (const auto& c : unrouted) {
        out.assign(2, CRawImage());
        EXPECT_EQ(c.entry(out, &image, c.type, kOutW, kOutH), c.result) << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
    }

    out.assign(1, CRawImage());
    const int byIDCropper = IPPTFindFourCornersDLModel(out, &image, 0, kOutW, kOutH);
    ASSERT_GE(byIDCropper, 1);
    ASSERT_EQ(out.size(), static_cast<size_t>(byIDCropper));
    for (size_t i = 0; i < out.size(); ++i) {
        const cv::Mat got = mdtest::CropGrey(out[i]);
        ASSERT_EQ(got.cols, kOutW) << i;
        ASSERT_EQ(got.rows, kOutH) << i;
        EXPECT_LE(mdtest::CornerError(got, photo.grey, *truth[i]), 0.015) << i; // front first here too
    }
}

// The passport route of IPPTFindFourCorners with the bound croppers. A data page comes out of the multi-document
// cropper X wide and Y high (it is handed (Y, X)). A page without a zone is refused by it, and the passport finder,
// run on a copy, cuts the page by its text: one image of exactly X x Y, the caller's photo untouched.
TEST_F(PhotoPath, PassportRouteThroughBothFinders)
{
    m_gImageProcess.m_finders = CImageProcess::BoundFinders();
    std::mt19937 rng(19);
    const std::vector<cv::Point2f> quad{{180, 150}, {1190, 160}, {1200, 870}, {170, 860}}; // bounds 1030 x 720
    const cv::Mat passport = gentest::DrawPassportPage(8.0, false);
    const cv::Mat noZone = gentest::DrawPage(1000, 704, false, rng);
    const struct
    {
        const char* what;
        const cv::Mat& page;
        bool byCropper; // the multi-document cropper takes it
        int w, h, slack;
    } cases[] = {
        {"data page", passport, true, 880, 620, 0},
        {"page without a zone", noZone, false, 880, 620, 0},
    };
    for (const auto& c : cases) {
        CRawImage image = matimage::FromMat(gentest::PlacePage(c.page, 1400, 1000, quad, rng).photo);
        std::vector<CRawImage> alone;
        EXPECT_EQ(CIPCloudGeneralBinding().ProcessAll(alone, image, 13, 620, 880) == 13, c.byCropper) << c.what;
        std::vector<CRawImage> out(2);
        ASSERT_EQ(IPPTFindFourCorners(out, &image, 13, 880, 620), 1) << c.what;
        EXPECT_EQ(image.m_nWidth, 1400) << c.what;
        ASSERT_EQ(out.size(), 1u) << c.what;
        EXPECT_NEAR(out[0].m_nWidth, c.w, c.slack) << c.what;
        EXPECT_NEAR(out[0].m_nHeight, c.h, c.slack) << c.what;
        cv::Mat want, got = mdtest::CropGrey(out[0]);
        cv::cvtColor(c.page, want, cv::COLOR_BGR2GRAY);
        cv::resize(want, want, got.size(), 0, 0, cv::INTER_AREA);
        EXPECT_GT(mdtest::SmoothNcc(got, want), 0.8) << c.what; // the page itself, upright
    }
}

// A photo as a caller hands it to the single-document entries: packed rows of the line length (4-byte multiples).
std::vector<unsigned char> Packed(const cv::Mat& bgr)
{
    const size_t bytes = static_cast<size_t>(bgr.cols) * 3, line = (bytes + 3) / 4 * 4;
    std::vector<unsigned char> data(line * static_cast<size_t>(bgr.rows), 0);
    for (int y = 0; y < bgr.rows; ++y)
        std::memcpy(data.data() + line * static_cast<size_t>(y), bgr.ptr(y), bytes);
    return data;
}

// The single-document entries on the global service with the croppers it binds at start-up: a licence as a general
// document and a business card on a table and an invoice, each from a photo whose width leaves padding in its rows;
// the type as the result and the corners in photo pixels, top-left, top-right, bottom-left, bottom-right.
TEST_F(PhotoPath, SingleDocumentEntriesRunTheBoundCroppers)
{
    m_gImageProcess.m_finders = CImageProcess::BoundFinders();
    std::mt19937 rng(23);
    enum Entry { kHCP, kBC, kVAT };
    struct Case
    {
        const char* what;
        Entry entry;
        int type;
        cv::Mat photo;
        std::array<cv::Point2d, 4> truth;
    };
    std::vector<Case> cases;
    for (const auto& [what, entry, type, kind] :
         {std::tuple{"licence as a general document", kHCP, 99, cardgen::CardKind::kLicence},
          std::tuple{"business card", kBC, 7, cardgen::CardKind::kBusinessCard}}) {
        cardgen::Placement p = At(0.5, 0, 0, 0);
        p.frame = {1601, 1201};
        cardgen::Degrade d;
        d.noiseSigma = 2;
        const cardgen::Photo photo = cardgen::MakePhoto({cardgen::RenderCard({kind, false, 6})}, {p}, d, rng);
        cases.push_back({what, entry, type, photo.bgr, photo.cards[0].corners});
    }
    {
        const gentest::Invoice inv = gentest::DrawInvoice(1, 0, 0.7, rng);
        std::array<cv::Point2d, 4> truth;
        for (int i = 0; i < 4; ++i)
            truth[static_cast<size_t>(i)] = inv.page[i];
        cases.push_back({"invoice", kVAT, 1, inv.photo, truth});
    }
    for (Case& c : cases) {
        ASSERT_NE(c.photo.cols % 4, 0) << c.what; // rows padded to the line length
        std::vector<unsigned char> data = Packed(c.photo);
        int x[4] = {}, y[4] = {};
        bool flag = true;
        float value = 1.0f;
        int result = 0;
        switch (c.entry) {
        case kHCP:
            result = IPHCPCloud(data.data(), c.photo.cols, c.photo.rows, 24, c.type, x[0], y[0], x[1], y[1], x[2], y[2],
                                x[3], y[3]);
            break;
        case kBC:
            result = IPBCCloud(data.data(), c.photo.cols, c.photo.rows, 24, c.type, flag, value, x[0], y[0], x[1], y[1],
                               x[2], y[2], x[3], y[3]);
            EXPECT_FALSE(flag) << c.what; // a landscape card
            EXPECT_LT(std::fabs(value), 0.02f) << c.what;
            break;
        case kVAT:
            result = IPVATCloud(data.data(), c.photo.cols, c.photo.rows, 24, c.type, x[0], y[0], x[1], y[1], x[2], y[2],
                                x[3], y[3]);
            break;
        }
        ASSERT_EQ(result, c.type) << c.what;
        const double diagonal = std::hypot(c.truth[3].x - c.truth[0].x, c.truth[3].y - c.truth[0].y);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_LT(std::hypot(x[i] - c.truth[i].x, y[i] - c.truth[i].y), 0.015 * diagonal)
                << c.what << " corner " << i << " at " << x[i] << "," << y[i] << " want " << c.truth[i].x << ","
                << c.truth[i].y;
    }
}

} // namespace
