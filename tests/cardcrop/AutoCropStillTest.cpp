// The text-based crops on the generator's still photos, through the service's auto-crop export (which scales large
// photos first): regions against the bounding box of the true corners, directions against the turn. A few photos
// per document type run every time; the full measure over many photos is a disabled test that prints its figures.
#include "AutoCropFixtures.h"
#include "MatImage.h"
#include "StillPhoto.h"
#include "cardcrop/ConfirmIDCardCorners.h"
#include "cardcrop/ServiceSources.h"
#include "service/IPExports.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <vector>

namespace {

using namespace croptest;
using cardgen::StillKind;

struct Outcome
{
    int docs = 0, found = 0, iou90 = 0, decided = 0, directionRight = 0;
    std::vector<double> skewError; // per found document: |reported skew - skew of the true quadrilateral|
};

// The skew of a document from cv::minAreaRect of its true corners, in radians, positive when its text rises to the
// right (the image's y runs down), folded into -45..45 degrees.
double TrueSkew(const cardgen::StillTruth& t)
{
    std::vector<cv::Point2f> quad;
    for (const cv::Point2d& c : t.corners)
        quad.emplace_back(static_cast<float>(c.x), static_cast<float>(c.y));
    double a = cv::minAreaRect(quad).angle;
    while (a > 45.0)
        a -= 90.0;
    while (a <= -45.0)
        a += 90.0;
    return -a * CV_PI / 180.0;
}

CRawImage ImageOf(const cardgen::StillPhoto& p, int bits)
{
    return bits == 1 ? matimage::BinaryFromMat(p.image) : matimage::FromMat(p.image);
}

// One photo through the export: for every true document the best region's overlap and its code.
void CropPhoto(const cardgen::StillPhoto& photo, int bits, int type, Outcome& out)
{
    CRawImage image = ImageOf(photo, bits);
    std::vector<unsigned char*> rows(static_cast<size_t>(image.m_nHeight));
    for (int y = 0; y < image.m_nHeight; ++y)
        rows[static_cast<size_t>(y)] = image.Row(y);
    int count = 0;
    bool flag = false;
    IPAutoCropImage(rows.data(), image.m_nWidth, image.m_nHeight, bits, type, count, flag);
    for (const cardgen::StillTruth& t : photo.docs) {
        ++out.docs;
        double best = 0.0;
        int code = -1;
        float skew = 0.0f;
        for (int i = 0; i < count; ++i) {
            int l, tp, r, b, c;
            float a;
            if (IPGetCropRegion(i, l, tp, r, b, c, a) != 0)
                continue;
            const double iou = IoU(tagRECT{l, tp, r, b}, t.box);
            if (iou > best) {
                best = iou;
                code = c;
                skew = a;
            }
        }
        if (best > 0.5) {
            ++out.found;
            out.skewError.push_back(std::fabs(skew - TrueSkew(t)));
        }
        if (best >= 0.9)
            ++out.iou90;
        if (code > 0) {
            ++out.decided;
            out.directionRight += code == t.direction ? 1 : 0;
        }
    }
}

cardgen::StillOptions Options(StillKind kind, int turns, double angle, int bits, cv::Size size, uint32_t seed)
{
    cardgen::StillOptions o;
    o.kind = kind;
    o.quarterTurns = turns;
    o.angleDegrees = angle;
    o.bits = bits;
    o.photo = size;
    o.seed = seed;
    return o;
}

// Upright and half-turned ID cards, alone and in pairs, in each bit depth: found, placed and directed.
TEST(AutoCropStill, IdentityCards)
{
    IPResetInit();
    struct Case
    {
        StillKind kind;
        int turns, bits;
    } cases[] = {{StillKind::kIDFront, 0, 8},
                 {StillKind::kIDFront, 2, 24},
                 {StillKind::kIDFront, 0, 1},
                 {StillKind::kIDBack, 0, 8},
                 {StillKind::kIDPair, 0, 8}};
    for (const Case& c : cases) {
        const cardgen::StillPhoto photo =
            cardgen::MakeStillPhoto(Options(c.kind, c.turns, 1.0, c.bits, {1600, 1200}, 3));
        Outcome o;
        CropPhoto(photo, c.bits, 0, o);
        EXPECT_EQ(o.found, o.docs) << static_cast<int>(c.kind) << " " << c.turns << " " << c.bits;
        EXPECT_EQ(o.directionRight, o.decided) << static_cast<int>(c.kind) << " " << c.turns << " " << c.bits;
        if (c.kind == StillKind::kIDFront) {
            for (double e : o.skewError)
                EXPECT_LT(e, 0.006) << c.turns << " " << c.bits; // the 1-degree turn measured within a third
        }
    }
    IPResetInit();
}

// Every other type on one upright photo: one region over the document.
TEST(AutoCropStill, OtherDocuments)
{
    IPResetInit();
    for (StillKind kind : {StillKind::kTitleCard, StillKind::kHealthCard, StillKind::kLicence, StillKind::kPassport,
                           StillKind::kCertificate}) {
        const cardgen::StillPhoto photo = cardgen::MakeStillPhoto(Options(kind, 0, 0.5, 24, {1600, 1200}, 5));
        Outcome o;
        CropPhoto(photo, 24, cardgen::AutoCropType(kind), o);
        EXPECT_EQ(o.found, 1) << static_cast<int>(kind);
        EXPECT_EQ(o.directionRight, o.decided) << static_cast<int>(kind);
    }
    IPResetInit();
}

// The figures of the closing note: per type over random turns, tilts to 3 degrees, mild perspective, 1 to 12
// megapixels and the three bit depths.
TEST(AutoCropStill, DISABLED_Measure)
{
    IPResetInit();
    std::mt19937 rng(11);
    const cv::Size sizes[] = {{1200, 900}, {1600, 1200}, {2400, 1800}, {3264, 2448}, {4000, 3000}};
    const int bitsOf[] = {1, 8, 24};
    std::map<int, Outcome> byKind;
    for (StillKind kind :
         {StillKind::kIDFront, StillKind::kIDBack, StillKind::kIDPair, StillKind::kTitleCard, StillKind::kHealthCard,
          StillKind::kLicence, StillKind::kPassport, StillKind::kCertificate}) {
        Outcome& o = byKind[static_cast<int>(kind)];
        for (int n = 0; n < 40; ++n) {
            cardgen::StillOptions opt =
                Options(kind, static_cast<int>(rng() % 4), std::uniform_real_distribution<double>(-3, 3)(rng),
                        bitsOf[rng() % 3], sizes[rng() % 5], rng());
            opt.tilt = std::uniform_real_distribution<double>(0, 0.05)(rng);
            const cardgen::StillPhoto photo = cardgen::MakeStillPhoto(opt);
            CropPhoto(photo, opt.bits, cardgen::AutoCropType(kind), o);
        }
        int skewWithin = 0; // found documents whose skew is within 0.01 rad (0.57 degrees)
        for (double e : o.skewError)
            skewWithin += e < 0.01 ? 1 : 0;
        std::printf("kind %d: docs %d found %d IoU>=0.9 %d decided %d direction right %d skew within 0.01 %d\n",
                    static_cast<int>(kind), o.docs, o.found, o.iou90, o.decided, o.directionRight, skewWithin);
    }
    // Passport corners by the zone: within 1.5 % of the page diagonal.
    int pages = 0, within = 0, rectified = 0;
    for (int n = 0; n < 40; ++n) {
        cardgen::StillOptions opt =
            Options(StillKind::kPassport, static_cast<int>(rng() % 4),
                    std::uniform_real_distribution<double>(-3, 3)(rng), rng() % 2 ? 8 : 24, sizes[rng() % 5], rng());
        opt.tilt = std::uniform_real_distribution<double>(0, 0.05)(rng);
        const cardgen::StillPhoto photo = cardgen::MakeStillPhoto(opt);
        CRawImage image = ImageOf(photo, opt.bits);
        CQZLineSource lines;
        CConfirmIDCardCorners finder;
        finder.SetLineSource(&lines);
        ++pages;
        if (finder.FindCornersCloudOrMBPassport(image, 1000, 704) != 0)
            continue;
        ++rectified;
        if (finder.m_vecCorners.size() != 4)
            continue;
        const cardgen::StillTruth& t = photo.docs[0];
        const double diagonal = cv::norm(t.corners[0] - t.corners[3]);
        bool ok = true;
        for (size_t i = 0; i < 4; ++i)
            ok = ok && cv::norm(cv::Point2d(finder.m_vecCorners[i].x, finder.m_vecCorners[i].y) - t.corners[i]) <
                           0.015 * diagonal;
        within += ok ? 1 : 0;
    }
    std::printf("passport corners: pages %d rectified %d within 1.5%% %d\n", pages, rectified, within);
    IPResetInit();
}

} // namespace
