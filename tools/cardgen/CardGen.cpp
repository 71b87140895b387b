/*
 * Draws synthetic cards and sets them into simulated camera pictures whose exact geometry is
 * known. RenderCard builds a flat grey canvas and records a box for each drawn glyph. MakeFrame,
 * for one card, and MakePhoto, for several, then make a background, warp the canvas in through
 * PlacementHomography and degrade the whole picture. The same homography carries the card corners
 * and glyph boxes into frame coordinates, so the truth is computed and not measured from pixels.
 * Random choices in a picture come from the caller's generator, directly or by seeding OpenCV's
 * own, so the order of the steps decides the result.
 */
#include "CardGen.h"

#include "GlyphRender.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace cardgen {

std::string CjkFont()
{
    return dictgen::FindFont("wqy-microhei.ttc");
}

std::string DigitFont()
{
    return dictgen::OcrBFont();
}

// Takes the first DejaVu font reported, or an empty path when there is none; DrawText gives back
// no glyphs if its renderer is not ok with the path.
std::string LatinFont()
{
    const std::vector<std::string> fonts = dictgen::DejaVuFonts();
    return fonts.empty() ? std::string() : fonts.front();
}

// RenderCard places its text at fixed pixel positions made for these sizes, so a change here means
// moving the text as well.
cv::Size CanvasSize(CardKind kind)
{
    if (kind == CardKind::kLicence)
        return cv::Size(880, 600);
    return kind == CardKind::kPoliceCard ? cv::Size(540, 856) : cv::Size(856, 540);
}

namespace {

// Tallest ink box of a rendered line.
int InkHeight(const std::vector<dictgen::Box>& boxes)
{
    // Stays 0 when there are no boxes or all are flat, and DrawText then keeps its first size.
    int h = 0;
    for (const dictgen::Box& b : boxes)
        h = std::max(h, b.bottom - b.top);
    return h;
}

} // namespace

// Draws one line so that its ink, not its baseline or advance box, starts at the point given, and
// returns a canvas box for each character except spaces. The line is rendered once to measure it
// and, if the height is off, once more at a corrected size. With no usable font, empty text, a
// height below 2 or a failed render it returns an empty list and leaves the canvas alone.
std::vector<GlyphTruth> DrawText(cv::Mat& grey, const std::u32string& text, const std::string& fontPath, int inkHeight,
                                 cv::Point at, uint8_t ink)
{
    std::vector<GlyphTruth> out;
    dictgen::GlyphRenderer renderer(fontPath);
    if (!renderer.ok() || text.empty() || inkHeight < 2)
        return out;
    dictgen::GreyImage line;
    std::vector<dictgen::Box> boxes;
    // A first guess only: a height of 28 gives size 39. If the ink then measures 30, the size
    // becomes 39 * 28 / 30 = 36. The second render is not measured again, so rounding can leave
    // the height slightly off.
    int size = inkHeight * 14 / 10;
    if (!renderer.RenderLine(text, size, line, boxes))
        return out;
    const int measured = InkHeight(boxes);
    if (measured > 0 && measured != inkHeight) {
        size = std::max(4, size * inkHeight / measured);
        if (!renderer.RenderLine(text, size, line, boxes))
            return out;
    }
    // Spaces are left out because they have no ink to align to. Boxes are matched to characters by
    // index, so the renderer must give one box per character, spaces included.
    int minLeft = line.width, minTop = line.height;
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (text[i] == U' ')
            continue;
        minLeft = std::min(minLeft, boxes[i].left);
        minTop = std::min(minTop, boxes[i].top);
    }
    const int ox = at.x - minLeft, oy = at.y - minTop;
    for (int y = 0; y < line.height; ++y) {
        const int gy = y + oy;
        // Pixels off the canvas are dropped, but the boxes returned below are not clipped, so text
        // running over the edge still reports its full extent.
        if (gy < 0 || gy >= grey.rows)
            continue;
        uint8_t* row = grey.ptr<uint8_t>(gy);
        for (int x = 0; x < line.width; ++x) {
            const int gx = x + ox;
            if (gx < 0 || gx >= grey.cols)
                continue;
            // The rendered line is dark on white: 255 means no ink and 0 full ink. A value of 51
            // gives cover 0.8, so paper 232 under ink 20 becomes 232 * 0.2 + 20 * 0.8 = 62.
            const double cover = 1.0 - line.at(x, y) / 255.0;
            if (cover <= 0.0)
                continue;
            row[gx] = static_cast<uint8_t>(std::lround(row[gx] * (1.0 - cover) + ink * cover));
        }
    }
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (text[i] == U' ')
            continue;
        const dictgen::Box& b = boxes[i];
        out.push_back({text[i], cv::Rect(b.left + ox, b.top + oy, b.right - b.left, b.bottom - b.top)});
    }
    return out;
}

namespace {

void Add(std::vector<GlyphTruth>& all, const std::vector<GlyphTruth>& more)
{
    all.insert(all.end(), more.begin(), more.end());
}

} // namespace

// The wording and layout depend only on the kind; the seed changes just the paper pattern, and
// lightOnDark swaps the paper and ink shades. Glyphs are listed in the order of the DrawText
// calls.
Card RenderCard(const CardOptions& options)
{
    Card card;
    card.kind = options.kind;
    const cv::Size size = CanvasSize(options.kind);
    std::mt19937 rng(options.seed);
    const bool dark = options.lightOnDark;
    const uint8_t paper = dark ? 45 : 232;
    const uint8_t ink = dark ? 235 : 20;
    card.canvas = cv::Mat(size, CV_8UC1, cv::Scalar(paper));
    // A faint paper pattern.
    cv::Mat pattern(size.height / 20 + 1, size.width / 20 + 1, CV_8UC1);
    // randu draws from OpenCV's default generator, so it is seeded here to make the pattern follow
    // options.seed. That generator stays changed after the call.
    cv::theRNG().state = rng();
    // The upper bound is exclusive, so the values are 0 to 11, one for about every 20 pixels,
    // smoothed by the cubic resize. An 856 by 540 card starts from a grid of 43 by 28.
    cv::randu(pattern, 0, 12);
    cv::resize(pattern, pattern, size, 0, 0, cv::INTER_CUBIC);
    // The pattern shifts the paper towards the ink shade, and must be applied before the text so
    // that the ink itself keeps an even tone.
    if (dark)
        card.canvas += pattern;
    else
        card.canvas -= pattern;
    const std::string cjk = CjkFont(), digits = DigitFont(), latin = LatinFont();
    auto& g = card.glyphs;
    cv::Mat& c = card.canvas;
    switch (options.kind) {
    case CardKind::kIDFront:
        Add(g, DrawText(c, U"姓名 张红梅", cjk, 28, {60, 60}, ink));
        Add(g, DrawText(c, U"性别 女 民族 汉", cjk, 26, {60, 125}, ink));
        Add(g, DrawText(c, U"出生 1990 年 5 月 12 日", cjk, 26, {60, 190}, ink));
        Add(g, DrawText(c, U"住址 北京市东城区", cjk, 26, {60, 255}, ink));
        // Filled blocks and other shapes get no glyph entry, and their grey is the same on light
        // and dark paper.
        cv::rectangle(c, cv::Rect(610, 70, 190, 240), cv::Scalar(205), cv::FILLED);
        Add(g, DrawText(c, U"公民身份号码", cjk, 26, {40, 446}, ink));
        // DrawText takes one font per call, so the number is drawn apart from its label and
        // positioned beside it by hand.
        Add(g, DrawText(c, U"11010519900512002X", digits, 29, {302, 442}, ink));
        break;
    case CardKind::kIDBack:
        cv::circle(c, {120, 130}, 62, cv::Scalar(150), 4);
        Add(g, DrawText(c, U"中华人民共和国", cjk, 40, {300, 70}, ink));
        Add(g, DrawText(c, U"居民身份证", cjk, 48, {330, 150}, ink));
        Add(g, DrawText(c, U"签发机关", cjk, 27, {194, 386}, ink));
        Add(g, DrawText(c, U"北京市公安局", cjk, 27, {345, 386}, ink));
        Add(g, DrawText(c, U"有效期限", cjk, 27, {194, 446}, ink));
        Add(g, DrawText(c, U"2010.01.01-2030.01.01", digits, 25, {345, 447}, ink));
        break;
    case CardKind::kLicence:
        Add(g, DrawText(c, U"中华人民共和国机动车行驶证", cjk, 40, {120, 30}, ink));
        Add(g, DrawText(c, U"号牌号码 京A12345", cjk, 28, {60, 130}, ink));
        Add(g, DrawText(c, U"所有人 张红梅", cjk, 28, {60, 200}, ink));
        Add(g, DrawText(c, U"住址 北京市东城区", cjk, 28, {60, 270}, ink));
        Add(g, DrawText(c, U"注册日期 2015-03-01", cjk, 28, {60, 520}, ink));
        Add(g, DrawText(c, U"发证日期", cjk, 30, {520, 520}, ink));
        break;
    case CardKind::kBusinessCard:
        Add(g, DrawText(c, U"JOHN SMITH", latin, 44, {60, 80}, ink));
        Add(g, DrawText(c, U"Senior Engineer", latin, 28, {60, 150}, ink));
        Add(g, DrawText(c, U"Phone 010 2345 6789", latin, 26, {60, 380}, ink));
        Add(g, DrawText(c, U"mail@example.com", latin, 26, {60, 430}, ink));
        Add(g, DrawText(c, U"Example Company Ltd", latin, 26, {60, 480}, ink));
        break;
    case CardKind::kInnerFrame:
        // Only this kind sets innerFrame, which is what makes CardTruth fill the inner corners. On
        // an 856 by 540 canvas it spans x 40 to 816 and y 40 to 500.
        card.innerFrame = cv::Rect(40, 40, size.width - 80, size.height - 80);
        cv::rectangle(c, card.innerFrame, cv::Scalar(ink), 4);
        Add(g, DrawText(c, U"MEMBER CARD", latin, 44, {120, 120}, ink));
        Add(g, DrawText(c, U"Number 4821 7730", latin, 30, {120, 260}, ink));
        Add(g, DrawText(c, U"Valid thru 12 2030", latin, 30, {120, 340}, ink));
        break;
    case CardKind::kLatinCard:
        Add(g, DrawText(c, U"IDENTITY CARD", latin, 40, {60, 50}, ink));
        Add(g, DrawText(c, U"Surname BAKER", latin, 28, {60, 150}, ink));
        Add(g, DrawText(c, U"Given names ANNA MARIA", latin, 28, {60, 220}, ink));
        Add(g, DrawText(c, U"Date of birth 12 05 1990", latin, 28, {60, 290}, ink));
        Add(g, DrawText(c, U"Document KX4821773", latin, 28, {60, 430}, ink));
        break;
    case CardKind::kMilitaryCard:
        Add(g, DrawText(c, U"中华人民共和国", cjk, 40, {240, 40}, ink));
        Add(g, DrawText(c, U"姓名 张红梅", cjk, 28, {60, 140}, ink));
        Add(g, DrawText(c, U"性别 女 民族 汉", cjk, 28, {60, 210}, ink));
        Add(g, DrawText(c, U"出生 1990 年 5 月 12 日", cjk, 28, {60, 280}, ink));
        Add(g, DrawText(c, U"发证机关 北京市", cjk, 28, {60, 350}, ink));
        Add(g, DrawText(c, U"号码 0123456789", cjk, 28, {60, 440}, ink));
        cv::rectangle(c, cv::Rect(620, 130, 180, 230), cv::Scalar(205), cv::FILLED);
        break;
    case CardKind::kPoliceCard:
        // This canvas is upright and only 540 wide, so the block sits above the text lines and not
        // beside them.
        Add(g, DrawText(c, U"公安局", cjk, 48, {170, 50}, ink));
        cv::rectangle(c, cv::Rect(170, 150, 200, 250), cv::Scalar(205), cv::FILLED);
        Add(g, DrawText(c, U"姓名 张红梅", cjk, 28, {60, 460}, ink));
        Add(g, DrawText(c, U"性别 女", cjk, 28, {60, 530}, ink));
        Add(g, DrawText(c, U"住址 北京市东城区", cjk, 28, {60, 600}, ink));
        Add(g, DrawText(c, U"注册 2015 年 3 月", cjk, 28, {60, 670}, ink));
        Add(g, DrawText(c, U"号码 012345", cjk, 28, {60, 760}, ink));
        break;
    }
    return card;
}

// Maps canvas pixels to frame pixels. The requested width share is an upper wish: the scale is cut
// when the turned card would not fit. The fit is worked out before tilt and centreShift, so either
// of these can still push a corner past the margin or out of the frame.
cv::Matx33d PlacementHomography(cv::Size canvas, const Placement& p)
{
    const double cw = canvas.width, ch = canvas.height;
    const double theta = (p.quarterTurns * 90.0 + p.angleDegrees) * CV_PI / 180.0;
    double s = p.cardWidthShare * p.frame.width / cw;
    // The turned card must fit the frame with a margin.
    const double bw = std::fabs(cw * std::cos(theta)) + std::fabs(ch * std::sin(theta));
    const double bh = std::fabs(cw * std::sin(theta)) + std::fabs(ch * std::cos(theta));
    // For an 856 by 540 card turned by 90 degrees in a 1280 by 720 frame with share 0.8, the wish
    // is 1024 / 856 = 1.196, but the turned height of 856 allows only 648 / 856 = 0.757, which
    // wins.
    s = std::min({s, 0.9 * p.frame.width / bw, 0.9 * p.frame.height / bh});
    const cv::Matx33d centre(1, 0, -cw / 2, 0, 1, -ch / 2, 0, 0, 1);
    // The bottom row makes the divisor vary over the card, which gives the perspective. With the
    // origin at the card's centre, a tilt of 0.2 gives divisors from 0.85 to 1.15 at the corners
    // and 1 at the centre, so the centre does not move.
    const cv::Matx33d tilt(1, 0, 0, 0, 1, 0, p.tilt / cw, 0.5 * p.tilt / ch, 1);
    const cv::Matx33d scale(s, 0, 0, 0, s, 0, 0, 0, 1);
    // Anticlockwise on screen (y down): x' = x cos + y sin, y' = -x sin + y cos.
    const double co = std::cos(theta), si = std::sin(theta);
    const cv::Matx33d rotate(co, si, 0, -si, co, 0, 0, 0, 1);
    const cv::Matx33d place(1, 0, p.frame.width / 2.0 + p.centreShift.x, 0, 1, p.frame.height / 2.0 + p.centreShift.y,
                            0, 0, 1);
    // Applied from right to left: the card is centred first so that tilt, scale and turn act about
    // its middle, and tilt precedes scale because its terms are in canvas pixels.
    return place * rotate * scale * tilt * centre;
}

namespace {

cv::Point2d Map(const cv::Matx33d& h, double x, double y)
{
    // The division by the third component is what applies the perspective; without it tilted
    // points would land in the wrong place.
    const cv::Vec3d v = h * cv::Vec3d(x, y, 1.0);
    return {v[0] / v[2], v[1] / v[2]};
}

// The bounding box of points, widened to whole pixels.
cv::Rect Bounds(const cv::Point2d* p, int n)
{
    double l = 1e9, t = 1e9, r = -1e9, b = -1e9;
    for (int i = 0; i < n; ++i) {
        l = std::min(l, p[i].x), t = std::min(t, p[i].y), r = std::max(r, p[i].x), b = std::max(b, p[i].y);
    }
    // Low sides round down and high sides up, with right and bottom exclusive: 10.2 to 20.7
    // becomes 10 to 21, width 11. Nothing is clipped to the frame.
    return cv::Rect(cv::Point(static_cast<int>(std::floor(l)), static_cast<int>(std::floor(t))),
                    cv::Point(static_cast<int>(std::ceil(r)), static_cast<int>(std::ceil(b))));
}

// How many numbers are drawn from rng depends on texture and strayEdges, so changing either also
// changes the noise that DegradePicture later seeds from the same generator.
cv::Mat Background(cv::Size size, const Degrade& d, std::mt19937& rng)
{
    cv::Mat bg(size, CV_8UC3);
    std::uniform_int_distribution<int> base(70, 130);
    if (!d.texture) {
        bg.setTo(cv::Scalar(100, 100, 100));
    } else {
        // One random colour for about every 40 pixels, enlarged to soft blotches; the base shade
        // and the fine grain are added on top.
        cv::Mat coarse(size.height / 40 + 2, size.width / 40 + 2, CV_8UC3);
        cv::theRNG().state = rng();
        cv::randu(coarse, 0, 60);
        cv::resize(coarse, bg, size, 0, 0, cv::INTER_CUBIC);
        bg += cv::Scalar(base(rng), base(rng), base(rng));
        cv::Mat fine(size, CV_8UC3);
        cv::randu(fine, 0, 14);
        bg += fine;
    }
    std::uniform_int_distribution<int> px(0, size.width - 1), py(0, size.height - 1), shade(20, 230), thick(1, 4);
    // The lines have random ends and are drawn before any card is pasted, so a card covers those
    // that run beneath it.
    for (int i = 0; i < d.strayEdges; ++i) {
        const int v = shade(rng);
        cv::line(bg, {px(rng), py(rng)}, {px(rng), py(rng)}, cv::Scalar(v, v, v), thick(rng));
    }
    return bg;
}

// The stored (frame) corners TL, TR, BL, BR from the card's own corners for a direction code.
std::array<cv::Point2d, 4> StoredCorners(const std::array<cv::Point2d, 4>& own, int d)
{
    // The input order is top-left, top-right, bottom-left, bottom-right. After one anticlockwise
    // quarter turn the card's own top-right sits at the frame's top-left, hence own[1] comes first
    // in case 1. Masking with 3 also wraps negative turns: -1 becomes 3.
    switch (d & 3) {
    case 1:
        return {own[1], own[3], own[0], own[2]};
    case 2:
        return {own[3], own[2], own[1], own[0]};
    case 3:
        return {own[2], own[0], own[3], own[1]};
    default:
        return own;
    }
}

} // namespace

namespace {

// Pastes a card into the picture by h, its paper a little warmer than grey.
void PasteCard(cv::Mat& bgr, const Card& card, const cv::Matx33d& h)
{
    const cv::Size frame = bgr.size();
    cv::Mat cardBgr;
    cv::cvtColor(card.canvas, cardBgr, cv::COLOR_GRAY2BGR);
    // Channel 0 is blue in OpenCV's order, so taking 6 off it turns paper 232 into 226, 232, 232.
    cardBgr.forEach<cv::Vec3b>([](cv::Vec3b& p, const int*) { p[0] = cv::saturate_cast<uint8_t>(p[0] - 6); });
    cv::Mat warped, mask;
    cv::warpPerspective(cardBgr, warped, cv::Mat(h), frame, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
    // A sheet of ones warped by the same matrix tells where the card landed: 1 inside, 0 outside,
    // and values between along the edge. Outside pixels keep the background, or whatever card was
    // pasted earlier.
    cv::Mat ones(card.canvas.size(), CV_32FC1, cv::Scalar(1.0f));
    cv::warpPerspective(ones, mask, cv::Mat(h), frame, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
    for (int y = 0; y < frame.height; ++y) {
        cv::Vec3b* out = bgr.ptr<cv::Vec3b>(y);
        const cv::Vec3b* in = warped.ptr<cv::Vec3b>(y);
        const float* m = mask.ptr<float>(y);
        for (int x = 0; x < frame.width; ++x)
            if (m[x] > 0.0f)
                for (int k = 0; k < 3; ++k)
                    out[x][k] = cv::saturate_cast<uint8_t>(out[x][k] * (1.0f - m[x]) + in[x][k] * m[x]);
    }
}

// Light gradient, blur, noise and the JPEG round trip of a camera picture.
void DegradePicture(cv::Mat& bgr, const Degrade& degrade, std::mt19937& rng)
{
    // Each effect is skipped when its setting is zero. Noise follows the blur so that it stays
    // sharp, and JPEG comes last so that it compresses the noise too. None of them moves the
    // picture, so the truth from the homography still holds.
    const cv::Size frame = bgr.size();
    if (degrade.lighting > 0.0) {
        for (int y = 0; y < frame.height; ++y) {
            cv::Vec3b* row = bgr.ptr<cv::Vec3b>(y);
            for (int x = 0; x < frame.width; ++x) {
                // The gain falls from 1 at the top-left to about 1 - lighting at the bottom-right;
                // with lighting 0.4 the middle of the picture gets 0.8.
                const double gain = 1.0 - degrade.lighting * (0.5 * x / frame.width + 0.5 * y / frame.height);
                for (int k = 0; k < 3; ++k)
                    row[x][k] = cv::saturate_cast<uint8_t>(row[x][k] * gain);
            }
        }
    }
    // The empty size lets OpenCV choose the kernel from sigma.
    if (degrade.blurSigma > 0.0)
        cv::GaussianBlur(bgr, bgr, cv::Size(), degrade.blurSigma);
    if (degrade.noiseSigma > 0.0) {
        // Signed 16-bit values are needed because half the noise is negative; the conversion back
        // clamps sums to 0 to 255.
        cv::Mat noise(frame, CV_16SC3);
        cv::theRNG().state = rng();
        cv::randn(noise, 0, degrade.noiseSigma);
        cv::Mat wide;
        bgr.convertTo(wide, CV_16SC3);
        wide += noise;
        wide.convertTo(bgr, CV_8UC3);
    }
    if (degrade.jpegQuality > 0) {
        std::vector<uint8_t> bytes;
        cv::imencode(".jpg", bgr, bytes, {cv::IMWRITE_JPEG_QUALITY, degrade.jpegQuality});
        // Decoding gives bgr a new buffer, so a Mat header copied before this call would still
        // show the picture without the JPEG step.
        bgr = cv::imdecode(bytes, cv::IMREAD_COLOR);
    }
}

FrameTruth CardTruth(const Card& card, const Placement& placement, const cv::Matx33d& h)
{
    FrameTruth t;
    t.homography = h;
    const double cw = card.canvas.cols, ch = card.canvas.rows;
    const std::array<cv::Point2d, 4> own = {Map(h, 0, 0), Map(h, cw, 0), Map(h, 0, ch), Map(h, cw, ch)};
    // Only whole quarter turns count; angleDegrees tilts the corners but never changes the
    // direction code or the corner order.
    t.direction = placement.quarterTurns & 3;
    t.corners = StoredCorners(own, t.direction);
    if (!card.innerFrame.empty()) {
        const cv::Rect& in = card.innerFrame;
        const double l = in.x, tp = in.y, r = in.x + in.width, b = in.y + in.height;
        t.innerCorners = StoredCorners({Map(h, l, tp), Map(h, r, tp), Map(h, l, b), Map(h, r, b)}, t.direction);
    }
    t.side = card.kind == CardKind::kIDFront ? 4 : card.kind == CardKind::kIDBack ? 5 : 0;
    // The box is not cut to the frame, so a card partly outside gives a region with coordinates
    // beyond it.
    t.roi = Bounds(own.data(), 4);
    for (const GlyphTruth& gt : card.glyphs) {
        const cv::Rect& bx = gt.box;
        // All four corners are mapped because a turned or tilted box is no longer upright; the
        // truth keeps the upright box around them. Each glyph keeps its place in the list, even
        // when it falls outside the picture.
        const cv::Point2d q[4] = {Map(h, bx.x, bx.y), Map(h, bx.x + bx.width, bx.y), Map(h, bx.x, bx.y + bx.height),
                                  Map(h, bx.x + bx.width, bx.y + bx.height)};
        t.glyphs.push_back({gt.code, Bounds(q, 4)});
    }
    return t;
}

} // namespace

Frame MakeFrame(const Card& card, const Placement& placement, const Degrade& degrade, std::mt19937& rng)
{
    Frame f;
    const cv::Size frame = placement.frame;
    const cv::Matx33d h = PlacementHomography(card.canvas.size(), placement);
    cv::Mat bgr = Background(frame, degrade, rng);
    PasteCard(bgr, card, h);
    DegradePicture(bgr, degrade, rng);
    f.bgr = bgr;
    // With nv21 set, the grey image is the luma plane of that very buffer, so both outputs agree
    // pixel for pixel.
    if (degrade.nv21) {
        f.nv21 = BgrToNv21(bgr);
        f.grey = Nv21ToGrey(f.nv21, frame.width, frame.height);
    } else {
        cv::cvtColor(bgr, f.grey, cv::COLOR_BGR2GRAY);
    }
    f.truth = CardTruth(card, placement, h);
    return f;
}

// Pairs cards with placements up to the shorter list, and returns an empty Photo without touching
// rng when either is empty. Later cards are pasted over earlier ones, but the truth of a covered
// card is not reduced. Degradation runs once, after the last card, and the nv21 setting has no
// effect here.
Photo MakePhoto(const std::vector<Card>& cards, const std::vector<Placement>& placements, const Degrade& degrade,
                std::mt19937& rng)
{
    Photo p;
    const size_t n = std::min(cards.size(), placements.size());
    if (n == 0)
        return p;
    const cv::Size frame = placements[0].frame;
    p.bgr = Background(frame, degrade, rng);
    for (size_t i = 0; i < n; ++i) {
        Placement placement = placements[i];
        // All cards share the first placement's frame size; the copy is changed so that the scale
        // and centre are worked out for the picture really drawn.
        placement.frame = frame;
        const cv::Matx33d h = PlacementHomography(cards[i].canvas.size(), placement);
        PasteCard(p.bgr, cards[i], h);
        p.cards.push_back(CardTruth(cards[i], placement, h));
    }
    DegradePicture(p.bgr, degrade, rng);
    cv::cvtColor(p.bgr, p.grey, cv::COLOR_BGR2GRAY);
    return p;
}

std::vector<uint8_t> BgrToNv21(const cv::Mat& bgr)
{
    const int w = bgr.cols, h = bgr.rows;
    // The luma plane is followed by one V and U pair per 2 by 2 block, with odd sizes rounded up:
    // 5 by 3 pixels need 15 + 2 * 3 * 2 = 27 bytes.
    std::vector<uint8_t> out(static_cast<size_t>(w) * h + 2 * static_cast<size_t>((w + 1) / 2) * ((h + 1) / 2));
    for (int y = 0; y < h; ++y) {
        const cv::Vec3b* row = bgr.ptr<cv::Vec3b>(y);
        for (int x = 0; x < w; ++x) {
            const double b = row[x][0], g = row[x][1], r = row[x][2];
            out[static_cast<size_t>(y) * w + x] = cv::saturate_cast<uint8_t>(0.299 * r + 0.587 * g + 0.114 * b);
        }
    }
    uint8_t* vu = out.data() + static_cast<size_t>(w) * h;
    for (int y = 0; y < h; y += 2)
        for (int x = 0; x < w; x += 2) {
            // Colour is taken from the block's top-left pixel, without averaging, which also keeps
            // odd widths and heights inside the image.
            const cv::Vec3b p = bgr.at<cv::Vec3b>(y, x);
            const double b = p[0], g = p[1], r = p[2];
            // For width 5, the pixel at x 4, y 2 gives 1 * 3 * 2 + 2 * 2 = 10, the last pair of
            // the 12 colour bytes.
            const size_t i = static_cast<size_t>(y / 2) * ((w + 1) / 2) * 2 + static_cast<size_t>(x / 2) * 2;
            // NV21 stores V before U. The weights of each sum to zero, so a grey pixel gives 128
            // in both.
            vu[i] = cv::saturate_cast<uint8_t>(0.5 * r - 0.4187 * g - 0.0813 * b + 128);
            vu[i + 1] = cv::saturate_cast<uint8_t>(-0.1687 * r - 0.3313 * g + 0.5 * b + 128);
        }
    return out;
}

cv::Mat Nv21ToGrey(const std::vector<uint8_t>& nv21, int width, int height)
{
    cv::Mat grey(height, width, CV_8UC1);
    // A buffer too short for the luma plane yields an empty Mat. The colour bytes are neither
    // needed nor read.
    if (nv21.size() < static_cast<size_t>(width) * height)
        return cv::Mat();
    for (int y = 0; y < height; ++y)
        std::copy_n(nv21.data() + static_cast<size_t>(y) * width, width, grey.ptr<uint8_t>(y));
    return grey;
}

// The region is printed as left, top, right, bottom, with the last two exclusive. Corners use the
// stream's default six significant digits, so 1234.5678 appears as 1234.57. Inner corners and the
// homography are not printed.
std::string TruthLine(const FrameTruth& t)
{
    std::ostringstream s;
    s << "corners";
    for (const cv::Point2d& p : t.corners)
        s << ' ' << p.x << ' ' << p.y;
    s << " side " << t.side << " dir " << t.direction << " roi " << t.roi.x << ' ' << t.roi.y << ' '
      << t.roi.x + t.roi.width << ' ' << t.roi.y + t.roi.height << " glyphs " << t.glyphs.size();
    return s.str();
}

} // namespace cardgen
