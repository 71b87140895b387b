/*
 * Draws a flat document canvas with fixed sample text and pastes it onto a noisy desk through a
 * homography, recording where its corners land. MakeStillPhoto gets a canvas from
 * RenderStillDocument, warps it and a white mask with one matrix, and computes the corner truth
 * from that same matrix, so picture and truth agree. Work stays in three-channel BGR until the
 * end, where the bit depth is chosen. OpenCV's per-thread generator is reseeded before each noise
 * field, so paper and desk textures follow from the given seed and not from earlier calls.
 */
#include "StillPhoto.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <random>

namespace cardgen {

namespace {

// Repeats the grey value in three channels, because the canvas is later copied into a CV_8UC3 desk
// and must match its type.
cv::Mat ToBgr(const cv::Mat& grey)
{
    cv::Mat bgr;
    cv::cvtColor(grey, bgr, cv::COLOR_GRAY2BGR);
    return bgr;
}

// Text drawn on a grey copy and merged into the colour canvas where the ink fell.
void Text(cv::Mat& bgr, const std::u32string& text, const std::string& font, int height, cv::Point at)
{
    // The scratch image is white and as large as the canvas, so positions carry over unchanged and
    // a pixel below 128 can only be ink. The cut gives hard-edged strokes in one dark grey and
    // leaves rules, seals and paper grain outside the strokes as they were.
    cv::Mat grey(bgr.size(), CV_8UC1, cv::Scalar(255));
    DrawText(grey, text, font, height, at, 0);
    bgr.setTo(cv::Scalar(25, 25, 25), grey < 128);
}

cv::Mat Paper(cv::Size size, uint32_t seed)
{
    // The grain is a coarse grid of about one value per 20 pixels, enlarged to full size: 860 x
    // 540 takes 44 x 28 values. randu excludes its upper bound, so the grid holds 0 to 9 and the
    // paper stays near 223 to 232, far above the ink cut.
    cv::Mat grey(size, CV_8UC1, cv::Scalar(232));
    cv::Mat pattern(size.height / 20 + 1, size.width / 20 + 1, CV_8UC1);
    // The product wraps at 32 bits, which spreads neighbouring seeds apart. The added 1 gives seed
    // 0 the state 1, since a state of 0 would make this generator return zeros for good.
    cv::theRNG().state = seed * 2654435761u + 1;
    cv::randu(pattern, 0, 10);
    cv::resize(pattern, pattern, size, 0, 0, cv::INTER_CUBIC);
    grey -= pattern;
    return ToBgr(grey);
}

} // namespace

int AutoCropType(StillKind kind)
{
    // The two-sided kind shares code 0 with the single sides because each side is a document of
    // its own. There is no default label, so a compiler can warn when a new kind is left out; the
    // return after the switch covers values outside the enumeration.
    switch (kind) {
    case StillKind::kIDFront:
    case StillKind::kIDBack:
    case StillKind::kIDPair:
        return 0;
    case StillKind::kTitleCard:
        return 1;
    case StillKind::kHealthCard:
        return 2;
    case StillKind::kLicence:
        return 3;
    case StillKind::kPassport:
        return 5;
    case StillKind::kCertificate:
        return 6;
    case StillKind::kBusinessCard:
        return -1;
    }
    return -1;
}

cv::Mat RenderStillDocument(StillKind kind, uint32_t seed, bool back)
{
    const std::string cjk = CjkFont(), digits = DigitFont(), latin = LatinFont();
    switch (kind) {
    case StillKind::kIDFront:
    case StillKind::kIDBack:
    case StillKind::kIDPair: {
        CardOptions o;
        // The back argument matters only for the identity card kinds: kIDPair uses it to select
        // the side, while kIDBack gives the back whatever is passed.
        o.kind = back || kind == StillKind::kIDBack ? CardKind::kIDBack : CardKind::kIDFront;
        o.seed = seed;
        return ToBgr(RenderCard(o).canvas);
    }
    case StillKind::kBusinessCard: {
        CardOptions o;
        o.kind = CardKind::kBusinessCard;
        o.seed = seed;
        return ToBgr(RenderCard(o).canvas);
    }
    case StillKind::kTitleCard: {
        cv::Mat c = Paper({860, 540}, seed);
        cv::rectangle(c, cv::Rect(6, 6, 848, 528), cv::Scalar(90, 90, 90), 3);
        Text(c, U"中 華 民 國", cjk, 44, {90, 40});
        Text(c, U"姓名 陳美玲", cjk, 28, {60, 200});
        Text(c, U"出生 民國 79 年 5 月 12 日", cjk, 26, {60, 260});
        Text(c, U"發證日期 民國 99 年 1 月 1 日", cjk, 26, {60, 320});
        Text(c, U"A123456789", digits, 30, {420, 460});
        return c;
    }
    case StillKind::kHealthCard: {
        cv::Mat c = Paper({860, 540}, seed);
        cv::rectangle(c, cv::Rect(6, 6, 848, 528), cv::Scalar(90, 90, 90), 3);
        Text(c, U"全民健康保險", cjk, 40, {80, 40});
        Text(c, U"姓名 陳美玲", cjk, 28, {60, 180});
        Text(c, U"身分證號 A123456789", cjk, 26, {60, 250});
        Text(c, U"出生日期 79/05/12", cjk, 26, {60, 310});
        Text(c, U"0000 1234 5678", digits, 34, {300, 440});
        return c;
    }
    case StillKind::kLicence: {
        cv::Mat c = Paper({880, 600}, seed);
        cv::rectangle(c, cv::Rect(4, 4, 872, 592), cv::Scalar(60, 60, 60), 3);
        Text(c, U"中华人民共和国机动车驾驶证", cjk, 36, {150, 28});
        // The ruled table of the licence's fields.
        for (int y : {100, 170, 240, 310, 380, 450})
            cv::line(c, {30, y}, {850, y}, cv::Scalar(70, 70, 70), 2);
        // Three verticals close two columns: labels start at x 50, right of the rule at 30, and
        // values at 260, right of the rule at 230.
        for (int x : {30, 230, 850})
            cv::line(c, {x, 100}, {x, 450}, cv::Scalar(70, 70, 70), 2);
        const char32_t* labels[] = {U"证号", U"姓名", U"住址", U"出生日期", U"准驾车型"};
        const char32_t* values[] = {U"110105199005120021", U"张红梅", U"北京市东城区", U"1990-05-12", U"C1"};
        // Rows are 70 apart, like the rules, and text starts 20 below its rule: row 4 is drawn at
        // 400, between the rules at 380 and 450. Both arrays need one entry per row. The number
        // and the date, rows 0 and 3, take the digit font.
        for (int i = 0; i < 5; ++i) {
            Text(c, labels[i], cjk, 26, {50, 120 + 70 * i});
            Text(c, values[i], i == 0 || i == 3 ? digits : cjk, 26, {260, 120 + 70 * i});
        }
        Text(c, U"初次领证日期 2010-01-01", cjk, 26, {300, 500});
        // The red seal in the lower-left third.
        cv::circle(c, {150, 500}, 62, cv::Scalar(40, 40, 215), 5);
        // In grey this red is about 92, below the cut of 150 used for 1-bit photos, so the seal
        // turns into ink there.
        cv::circle(c, {150, 500}, 22, cv::Scalar(40, 40, 215), cv::FILLED);
        return c;
    }
    case StillKind::kPassport: {
        // A TD3 data page 125 x 88: text above, the two 44-character lines at the bottom.
        cv::Mat c = Paper({1000, 704}, seed);
        // The page is drawn at 8 pixels per unit (125 x 8 = 1000, 88 x 8 = 704). The portrait box
        // ends at x 280, clear of the text at 330, and its grey of 200 stays above the 1-bit cut.
        cv::rectangle(c, cv::Rect(40, 120, 240, 300), cv::Scalar(200, 200, 200), cv::FILLED);
        Text(c, U"PASSPORT", latin, 40, {330, 40});
        Text(c, U"Surname BAKER", latin, 26, {330, 140});
        Text(c, U"Given names ANNA MARIA", latin, 26, {330, 200});
        Text(c, U"Nationality UTOPIA", latin, 26, {330, 260});
        Text(c, U"Date of birth 12 MAY 1990", latin, 26, {330, 320});
        Text(c, U"Date of expiry 01 JAN 2030", latin, 26, {330, 380});
        // Characters 22 high: the page is 16 x (22 + 22) = 704 tall, the lower line ends 56 above its bottom and
        // the zone spans about 110 of its 125 units from 6 units in, as the page model of the zone search has it.
        Text(c, U"P<UTOBAKER<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<<<", digits, 22, {48, 586});
        Text(c, U"L898902C36UTO9005129F3001012<<<<<<<<<<<<<<06", digits, 22, {48, 626});
        return c;
    }
    case StillKind::kCertificate: {
        cv::Mat c = Paper({1100, 760}, seed);
        cv::rectangle(c, cv::Rect(8, 8, 1084, 744), cv::Scalar(60, 60, 60), 4);
        cv::rectangle(c, cv::Rect(30, 30, 1040, 700), cv::Scalar(90, 90, 90), 2);
        Text(c, U"组织机构代码证", cjk, 48, {370, 80});
        Text(c, U"机构名称 北京示例有限公司", cjk, 30, {120, 240});
        Text(c, U"机构类型 企业法人", cjk, 30, {120, 320});
        Text(c, U"地址 北京市东城区示例路一号", cjk, 30, {120, 400});
        Text(c, U"有效期 自 2015 年 1 月 1 日 至 2030 年 1 月 1 日", cjk, 30, {120, 480});
        Text(c, U"代码 12345678-9", cjk, 30, {120, 560});
        return c;
    }
    }
    return {};
}

StillPhoto MakeStillPhoto(const StillOptions& o)
{
    StillPhoto photo;
    std::mt19937 rng(o.seed);
    const bool pair = o.kind == StillKind::kIDPair;
    cv::Mat desk(o.photo, CV_8UC3, o.desk);
    {
        // One noise value per 40 pixels and channel, 0 to 7, gives slow colour patches instead of
        // a perfectly flat desk.
        cv::Mat noise(o.photo.height / 40 + 1, o.photo.width / 40 + 1, CV_8UC3);
        cv::theRNG().state = rng();
        cv::randu(noise, 0, 8);
        cv::resize(noise, noise, o.photo, 0, 0, cv::INTER_CUBIC);
        desk -= noise;
    }
    static const int kCodes[4] = {1, 4, 3, 2};
    for (int i = 0; i < (pair ? 2 : 1); ++i) {
        // The second pass exists only for a pair; it asks for the back and uses the next seed, so
        // the two sides have different paper.
        const cv::Mat canvas = RenderStillDocument(o.kind, o.seed + static_cast<uint32_t>(i), i == 1);
        Placement p;
        p.frame = o.photo;
        // Each half of a pair gets half the share: 0.6 becomes 0.3, or 480 pixels in a photo 1600
        // wide, with the centres moved 400 to either side.
        p.cardWidthShare = pair ? o.share / 2 : o.share;
        p.angleDegrees = o.angleDegrees;
        p.tilt = o.tilt;
        p.quarterTurns = o.quarterTurns;
        if (pair) {
            // Front and back along the photo's long side, front first in reading order.
            const double offset = o.photo.width * 0.25;
            p.centreShift = {i == 0 ? -offset : offset, 0};
        }
        const cv::Matx33d h = PlacementHomography(canvas.size(), p);
        cv::Mat warped, mask;
        cv::warpPerspective(canvas, warped, cv::Mat(h), o.photo, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
        // Nearest-neighbour sampling keeps the mask at 0 or 255. A smoothed mask would be non-zero
        // further out, where the warped canvas has already mixed with the black border.
        cv::warpPerspective(cv::Mat(canvas.size(), CV_8UC1, cv::Scalar(255)), mask, cv::Mat(h), o.photo,
                            cv::INTER_NEAREST, cv::BORDER_CONSTANT);
        warped.copyTo(desk, mask);
        StillTruth t;
        const double w = canvas.cols, hh = canvas.rows;
        // The far corners use the full width and height, the outer edge of the last pixel. The
        // order must match StillTruth::corners.
        const cv::Point2d own[4] = {{0, 0}, {w, 0}, {0, hh}, {w, hh}};
        std::vector<cv::Point2f> quad;
        for (int k = 0; k < 4; ++k) {
            const cv::Vec3d q = h * cv::Vec3d(own[k].x, own[k].y, 1.0);
            // Dividing by the third component applies the perspective; without it the corners
            // would be wrong as soon as tilt is not zero.
            t.corners[static_cast<size_t>(k)] = {q[0] / q[2], q[1] / q[2]};
            quad.emplace_back(static_cast<float>(q[0] / q[2]), static_cast<float>(q[1] / q[2]));
        }
        t.box = cv::boundingRect(quad);
        // Turns run anticlockwise and codes clockwise, hence the descending table. The double
        // remainder accepts negative turns: -1 becomes 3 and gives code 2, and 5 becomes 1 and
        // gives code 4.
        t.direction = kCodes[((o.quarterTurns % 4) + 4) % 4];
        // The skew of the top edge against the reading direction, as the small turn put it.
        t.skew = o.angleDegrees * CV_PI / 180.0;
        t.front = i == 0;
        photo.docs.push_back(t);
    }
    photo.colour = desk;
    // For 24 bits, image and colour share one pixel buffer, so writing to one changes the other;
    // clone before editing. Depths other than 24 and 1 give plain grey.
    if (o.bits == 24) {
        photo.image = desk;
    } else {
        cv::Mat grey;
        cv::cvtColor(desk, grey, cv::COLOR_BGR2GRAY);
        // The default desk is about 176 in grey and loses at most some 7 to noise, so it stays
        // background. A desk at 150 or darker would become ink as a whole.
        if (o.bits == 1)
            cv::threshold(grey, grey, 150, 255, cv::THRESH_BINARY_INV);
        photo.image = grey;
    }
    return photo;
}

} // namespace cardgen
