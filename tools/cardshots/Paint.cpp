/*
 * Draws the pieces of a card side onto a Sheet: positions come in millimetres and the sheet's
 * scale turns them into pixels. NewSheet makes the paper, the painters then change its pixels in
 * place, and Finish softens the result and adds the corner mask, so it comes last. Line patterns
 * and seals are first gathered as 8-bit coverage in a layer of their own, which BlendInk lays over
 * the print in one colour. FaceSet::Load has to succeed before styles are chosen, since the choice
 * relies on its face lists and fallback. Random values come from the Rng passed along, so adding
 * or moving a draw changes what is drawn after it.
 */
#include "Paint.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace cardshots {

// A value beyond the cap lands on the cap instead of being drawn again, so a call takes one normal
// draw. With sd 0.12 and cap 0.3 the limit is met at a draw of 2.5. The cap must not be negative,
// because std::clamp needs its low bound at or below its high one.
double Jitter(Rng& rng, double sd, double cap)
{
    return std::clamp(rng.Normal() * sd, -cap, cap);
}

// The canvas of one side with its scale.

int PickWeighted(Rng& rng, const std::vector<double>& weights)
{
    // The draw is scaled to the sum, so weights need not add up to 1; kValueWeights, for one, add
    // up to 0.96.
    double total = 0.0;
    for (double w : weights)
        total += w;
    double d = rng.Real(0.0, total);
    for (size_t i = 0; i < weights.size(); ++i) {
        // With weights 0.5, 0.2, 0.15, 0.15 and a draw of 0.6, the first is passed, 0.1 remains,
        // and index 1 is taken. The strict comparison keeps an entry of weight zero from being
        // taken here, even at a draw of 0.
        if (d < weights[i])
            return static_cast<int>(i);
        d -= weights[i];
    }
    // Reached when the draw equals the total or rounding leaves a remainder past the last weight.
    // An empty list gives -1, which is no usable index.
    return static_cast<int>(weights.size()) - 1;
}

int ChooseFace(Rng& rng, const Fonts& fonts, const std::vector<int>& candidates, std::vector<double> weights,
               const std::string& text, int fallback)
{
    // weights is a copy, so zeroing entries leaves the caller's list as it was. It needs at least
    // as many entries as candidates, being indexed by the same position.
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (!fonts.Covers(candidates[i], text))
            weights[i] = 0.0;
    }
    double total = 0.0;
    for (double w : weights)
        total += w;
    // Without this exit PickWeighted would return the last candidate although no face qualifies.
    // The fallback path takes no random draw.
    if (total <= 0.0)
        return fallback;
    return candidates[static_cast<size_t>(PickWeighted(rng, weights))];
}

// The layer must be CV_8U and at least as large as bgr, since rows and columns are read at the
// same positions in both.
void BlendInk(cv::Mat& bgr, const cv::Mat& layer, const cv::Scalar& color, double opacity)
{
    for (int y = 0; y < bgr.rows; ++y) {
        auto* d = bgr.ptr<cv::Vec3b>(y);
        const uchar* a = layer.ptr<uchar>(y);
        for (int x = 0; x < bgr.cols; ++x) {
            if (a[x] == 0)
                continue;
            // Coverage and opacity multiply: at opacity 0.4 and coverage 128, t is about 0.2, so a
            // paper value of 240 under an ink value of 100 becomes 212.
            const double t = opacity * a[x] / 255.0;
            for (int k = 0; k < 3; ++k)
                d[x][k] = cv::saturate_cast<uchar>(d[x][k] * (1.0 - t) + color[k] * t);
        }
    }
}

namespace {

// Thin lines are kept at one pixel or more: 0.05 mm at 8 pixels per millimetre is 0.4, which
// rounds to 0 and is raised to 1.
int LineWidth(const Sheet& sh, double mm)
{
    return std::max(1, static_cast<int>(std::lround(mm * sh.s)));
}

} // namespace

// A family of wavy lines across the card: count lines from y0 (mm) spaced dy, each the sum of two sines.
void WaveFamily(Rng& rng, Sheet& sh, cv::Mat& layer, double y0, double dy, int count)
{
    const double amp1 = rng.Real(0.8, 3.0), len1 = rng.Real(9.0, 30.0), ph1 = rng.Real(0.0, 2 * kPi);
    const double amp2 = rng.Real(0.2, 1.2), len2 = rng.Real(2.5, 8.0), ph2 = rng.Real(0.0, 2 * kPi);
    // Phase step from one line to the next. The long wave moves one way and the short wave the
    // other at 0.7 of the rate, so neighbouring lines drift apart and together instead of running
    // parallel.
    const double shift = rng.Real(0.05, 0.6);
    const int width = LineWidth(sh, rng.Real(0.05, 0.12));
    for (int k = 0; k < count; ++k) {
        std::vector<cv::Point> pts;
        // Runs from 1 mm left of the sheet to 1 mm right of it, so that no line ends show inside
        // the card. The 0.25 mm step gives the shortest wave, 2.5 mm, ten points a period.
        for (double x = -1.0; x <= sh.wMm + 1.0; x += 0.25) {
            const double y = y0 + k * dy + amp1 * std::sin(2 * kPi * x / len1 + ph1 + k * shift) +
                             amp2 * std::sin(2 * kPi * x / len2 + ph2 - k * shift * 0.7);
            pts.push_back(sh.Pi(x, y));
        }
        cv::polylines(layer, pts, false, cv::Scalar(255), width, cv::LINE_AA);
    }
}

// A rosette: count closed curves r(t) = R + a sin(n t + phase k) around a centre.
void Rosette(Rng& rng, Sheet& sh, cv::Mat& layer, cv::Point2d centreMm, double radius, int count)
{
    // A whole number of lobes makes the curve meet itself after a full turn.
    const int lobes = rng.Int(6, 18);
    const double amp = radius * rng.Real(0.08, 0.3);
    const int width = LineWidth(sh, rng.Real(0.05, 0.1));
    for (int k = 0; k < count; ++k) {
        std::vector<cv::Point> pts;
        const double phase = 2 * kPi * k / count;
        // Base radii grow evenly from 0.55 of the radius to the full radius; with ten curves the
        // step is 0.05. The lobes add up to 0.3 of the radius beyond that. The max avoids dividing
        // by zero for a single curve, which then sits at 0.55.
        const double r0 = radius * (0.55 + 0.45 * k / std::max(1, count - 1));
        for (double t = 0.0; t < 2 * kPi; t += 0.01) {
            const double r = r0 + amp * std::sin(lobes * t + phase);
            pts.push_back(sh.Pi(centreMm.x + r * std::cos(t), centreMm.y + r * std::sin(t)));
        }
        // The samples stop just short of a full turn; the closed flag joins the last to the first.
        cv::polylines(layer, pts, true, cv::Scalar(255), width, cv::LINE_AA);
    }
}

// The three channels move independently, so the hue shifts along with the brightness. Clamping
// keeps a base near 0 or 255 within the byte range.
cv::Scalar Tint(Rng& rng, cv::Scalar base, double spread)
{
    for (int k = 0; k < 3; ++k)
        base[k] = std::clamp(base[k] + rng.Real(-spread, spread), 0.0, 255.0);
    return base;
}

Sheet NewSheet(Rng& rng, double s, cv::Scalar top, cv::Scalar middle, double wMm, double hMm)
{
    Sheet sh;
    sh.s = s;
    sh.wMm = wMm;
    sh.hMm = hMm;
    // Pixel size is rounded from millimetres: 85.6 by 54 mm at 10 pixels per millimetre gives 856
    // by 540.
    const int w = static_cast<int>(std::lround(wMm * s));
    const int h = static_cast<int>(std::lround(hMm * s));
    sh.bgr.create(h, w, CV_8UC3);
    const double centre = rng.Real(0.35, 0.65);
    for (int y = 0; y < h; ++y) {
        // t is 0 on the centre row and 1 half a sheet height away. With the centre at 0.35 the
        // bottom edge would reach 1.3, hence the cap, which leaves the plain top colour there.
        const double t = std::min(1.0, std::abs(static_cast<double>(y) / h - centre) / 0.5);
        cv::Vec3b c;
        for (int k = 0; k < 3; ++k)
            c[k] = cv::saturate_cast<uchar>(middle[k] * (1.0 - t) + top[k] * t);
        auto* row = sh.bgr.ptr<cv::Vec3b>(y);
        for (int x = 0; x < w; ++x)
            row[x] = c;
    }
    // OpenCV's generator drawn from the card's own stream, so that a card does not depend on the ones before it.
    cv::theRNG().state = rng.Next();
    cv::Mat base;
    // Signed 16-bit values hold the negative half of the noise; in 8 bits it would be cut to zero
    // and the grain would only brighten. The conversion back saturates to 0-255.
    sh.bgr.convertTo(base, CV_16SC3);
    cv::Mat noise(h, w, CV_16SC3);
    cv::randn(noise, cv::Scalar::all(0), cv::Scalar::all(2.0));
    base += noise;
    base.convertTo(sh.bgr, CV_8UC3);
    return sh;
}

void SecurityBackground(Rng& rng, Sheet& sh, const std::vector<cv::Scalar>& inks, bool back)
{
    for (size_t i = 0; i < inks.size(); ++i) {
        // A fresh layer for each ink: where strokes of one ink cross, coverage stays at full
        // instead of adding up, while later inks blend over earlier ones.
        cv::Mat layer = cv::Mat::zeros(sh.bgr.size(), CV_8U);
        const int families = rng.Int(1, 3);
        for (int f = 0; f < families; ++f) {
            // Families may begin up to 6 mm above the sheet, so the pattern can run off the top
            // edge.
            const double y0 = rng.Real(-6.0, sh.hMm * 0.6);
            WaveFamily(rng, sh, layer, y0, rng.Real(0.5, 1.4), rng.Int(8, 30));
        }
        if (rng.Chance(back ? 0.8 : 0.6)) {
            const cv::Point2d c(rng.Real(20.0, 65.0), rng.Real(15.0, 40.0));
            Rosette(rng, sh, layer, c, rng.Real(10.0, 26.0), rng.Int(10, 28));
        }
        BlendInk(sh.bgr, layer, inks[i], rng.Real(0.18, 0.42));
    }
}

void Portrait(Rng& rng, Sheet& sh, cv::Rect2d boxMm)
{
    const cv::Rect box(sh.Pi(boxMm.x, boxMm.y), sh.Pi(boxMm.x + boxMm.width, boxMm.y + boxMm.height));
    // The box may hang over the sheet's edge. The photo is painted whole in its own image and just
    // the overlap is copied; with no overlap nothing is drawn and no random value is used.
    const cv::Rect inside = box & cv::Rect(0, 0, sh.bgr.cols, sh.bgr.rows);
    if (inside.area() <= 0)
        return;
    cv::Mat p(box.size(), CV_8UC3);
    const double w = box.width, h = box.height;
    const cv::Scalar ground =
        rng.Chance(0.6) ? Tint(rng, cv::Scalar(246, 246, 246), 6) : Tint(rng, cv::Scalar(235, 215, 190), 12);
    p.setTo(ground);
    const cv::Scalar skin = Tint(rng, cv::Scalar(150, 175, 215), 22);
    const cv::Scalar hair = Tint(rng, cv::Scalar(30, 30, 35), 15);
    static const cv::Scalar clothes[] = {{40, 40, 40}, {110, 60, 30}, {235, 235, 235}, {60, 60, 130}, {90, 100, 60}};
    const cv::Scalar cloth = Tint(rng, clothes[rng.Int(0, 4)], 15);
    const double cx = w * rng.Real(0.46, 0.54);
    const double fy = h * rng.Real(0.38, 0.45);
    const double fw = w * rng.Real(0.19, 0.24), fh = h * rng.Real(0.22, 0.27);
    const auto pt = [](double x, double y) { return cv::Point(static_cast<int>(x), static_cast<int>(y)); };
    const auto sz = [](double a, double b) {
        return cv::Size(std::max(1, static_cast<int>(a)), std::max(1, static_cast<int>(b)));
    };
    // Painted from back to front: shoulders, neck, hair, ears, face, fringe, then features. The
    // face ellipse covers the middle of the hair and leaves a rim, so changing the order would
    // hide parts.
    cv::ellipse(p, pt(cx, h * 1.02), sz(w * rng.Real(0.42, 0.52), h * 0.26), 0, 0, 360, cloth, -1, cv::LINE_AA);
    cv::rectangle(p, pt(cx - fw * 0.45, fy + fh * 0.6), pt(cx + fw * 0.45, h * 0.85), skin * 0.92, -1, cv::LINE_AA);
    cv::ellipse(p, pt(cx, fy - fh * 0.12), sz(fw * rng.Real(1.08, 1.25), fh * rng.Real(1.0, 1.15)), 0, 0, 360, hair, -1,
                cv::LINE_AA);
    cv::ellipse(p, pt(cx - fw, fy + fh * 0.05), sz(fw * 0.16, fh * 0.2), 0, 0, 360, skin * 0.95, -1, cv::LINE_AA);
    cv::ellipse(p, pt(cx + fw, fy + fh * 0.05), sz(fw * 0.16, fh * 0.2), 0, 0, 360, skin * 0.95, -1, cv::LINE_AA);
    cv::ellipse(p, pt(cx, fy + fh * 0.08), sz(fw, fh * 0.95), 0, 0, 360, skin, -1, cv::LINE_AA);
    // The fringe over the forehead.
    cv::ellipse(p, pt(cx, fy - fh * 0.62), sz(fw * 1.02, fh * rng.Real(0.28, 0.45)), 0, 0, 360, hair, -1, cv::LINE_AA);
    const double eyeY = fy + fh * 0.02, eyeDx = fw * 0.42;
    for (int side = -1; side <= 1; side += 2) {
        cv::ellipse(p, pt(cx + side * eyeDx, eyeY), sz(fw * 0.16, fh * 0.06), 0, 0, 360, cv::Scalar(245, 245, 245), -1,
                    cv::LINE_AA);
        cv::circle(p, pt(cx + side * eyeDx, eyeY), std::max(1, static_cast<int>(fw * 0.07)), cv::Scalar(25, 20, 20), -1,
                   cv::LINE_AA);
        cv::line(p, pt(cx + side * eyeDx - fw * 0.2, eyeY - fh * 0.16),
                 pt(cx + side * eyeDx + fw * 0.2, eyeY - fh * 0.18), hair, std::max(1, static_cast<int>(fh * 0.05)),
                 cv::LINE_AA);
    }
    cv::line(p, pt(cx, eyeY + fh * 0.05), pt(cx - fw * 0.08, eyeY + fh * 0.38), skin * 0.75,
             std::max(1, static_cast<int>(fw * 0.04)), cv::LINE_AA);
    // Image y grows downwards, so the arc from 0 to 180 degrees is the lower half of the ellipse,
    // a slight smile.
    cv::ellipse(p, pt(cx, fy + fh * 0.62), sz(fw * 0.3, fh * 0.07), 0, 0, 180, Tint(rng, cv::Scalar(90, 90, 170), 15),
                std::max(1, static_cast<int>(fh * 0.05)), cv::LINE_AA);
    // The empty size lets OpenCV derive the kernel from sigma, which is 1.2 pixels at 10 pixels
    // per millimetre.
    cv::GaussianBlur(p, p, cv::Size(), std::max(0.5, 0.12 * sh.s));
    // The photo fades into the card over its last millimetre.
    const double fade = std::max(1.0, sh.s * rng.Real(0.4, 1.2));
    for (int y = inside.y; y < inside.y + inside.height; ++y) {
        auto* d = sh.bgr.ptr<cv::Vec3b>(y);
        // p starts at the box's corner, not the sheet's, so the box offset is taken off both row
        // and column.
        const auto* s = p.ptr<cv::Vec3b>(y - box.y);
        for (int x = inside.x; x < inside.x + inside.width; ++x) {
            // Distance in pixels to the nearest side of the box, counted so that the outermost
            // pixel on any side has 1. With a fade of 8, that pixel gets 1/8 of 0.95, about 0.12;
            // from 8 pixels inwards the photo covers 0.95 and a little of the background shows
            // through.
            const double edge = std::min({x - box.x + 1.0, box.x + w - x, y - box.y + 1.0, box.y + h - y});
            const double a = std::clamp(edge / fade, 0.0, 1.0) * 0.95;
            for (int k = 0; k < 3; ++k)
                d[x][k] = cv::saturate_cast<uchar>(d[x][k] * (1.0 - a) + s[x - box.x][k] * a);
        }
    }
}

void Star(Sheet& sh, cv::Point2d c, double r, double turn, const cv::Scalar& color)
{
    std::vector<cv::Point> pts;
    for (int i = 0; i < 10; ++i) {
        const double rr = i % 2 == 0 ? r : r * 0.38;
        // Ten corners 36 degrees apart, alternating outer and inner radius. The quarter turn back
        // puts the first point straight up when turn is 0, as y grows downwards.
        const double t = turn - kPi / 2 + i * kPi / 5;
        pts.push_back(sh.Pi(c.x + rr * std::cos(t), c.y + rr * std::sin(t)));
    }
    cv::fillPoly(sh.bgr, std::vector<std::vector<cv::Point>>{pts}, color, cv::LINE_AA);
}

// The national emblem as a small print: a ring of grain ears around a red field with five stars over a gate, a
// cog wheel below.
void Emblem(Rng& rng, Sheet& sh, cv::Point2d c, double radius)
{
    const cv::Scalar red = Tint(rng, cv::Scalar(40, 35, 200), 15);
    const cv::Scalar gold = Tint(rng, cv::Scalar(40, 170, 225), 15);
    const auto px = [&](double mm) { return std::max(1, static_cast<int>(std::lround(mm * sh.s))); };
    for (int side = -1; side <= 1; side += 2) {
        for (int i = 0; i < 16; ++i) {
            // Angles run from straight down up both sides, from 0.25 to 2.8 radians, which leaves
            // a gap at the bottom and another at the top of the wreath.
            const double t = kPi / 2 + side * (0.25 + i * 0.17);
            const cv::Point2d q(c.x + radius * 0.88 * std::cos(t), c.y + radius * 0.88 * std::sin(t));
            // cv::ellipse takes degrees, while t is in radians. The quarter turn lays the grain
            // along the ring and the 25 degrees tilt it, mirrored between the two sides.
            cv::ellipse(sh.bgr, sh.Pi(q.x, q.y), cv::Size(px(radius * 0.16), px(radius * 0.07)),
                        (t + kPi / 2) * 180 / kPi + side * 25, 0, 360, gold, -1, cv::LINE_AA);
        }
    }
    // The field goes over the wreath's inner ends, and the gold stars and gate go over the field,
    // so it has to be drawn between them.
    cv::circle(sh.bgr, sh.Pi(c.x, c.y), px(radius * 0.72), red, -1, cv::LINE_AA);
    Star(sh, {c.x - radius * 0.28, c.y - radius * 0.36}, radius * 0.2, 0.0, gold);
    for (int i = 0; i < 4; ++i) {
        // The small stars fan out on the right of the large one at -1.1, -0.55, 0 and 0.55
        // radians, each turned by its own angle.
        const double t = -1.1 + i * 0.55;
        Star(sh, {c.x - radius * 0.28 + radius * 0.45 * std::cos(t), c.y - radius * 0.36 + radius * 0.45 * std::sin(t)},
             radius * 0.08, t, gold);
    }
    // The gate: base, two roofs, five doors.
    cv::rectangle(sh.bgr, sh.Pi(c.x - radius * 0.5, c.y + radius * 0.12), sh.Pi(c.x + radius * 0.5, c.y + radius * 0.4),
                  gold, -1, cv::LINE_AA);
    for (int level = 0; level < 2; ++level) {
        // The lower roof sits at 0.12 of the radius below the centre with half width 0.56; the
        // upper at 0.02 above it with half width 0.46.
        const double y = c.y + radius * (0.12 - 0.14 * level);
        const double hw = radius * (0.56 - 0.1 * level);
        std::vector<cv::Point> roof = {sh.Pi(c.x - hw, y), sh.Pi(c.x + hw, y), sh.Pi(c.x + hw * 0.8, y - radius * 0.08),
                                       sh.Pi(c.x - hw * 0.8, y - radius * 0.08)};
        cv::fillPoly(sh.bgr, std::vector<std::vector<cv::Point>>{roof}, gold, cv::LINE_AA);
    }
    // The doors are cut by painting red over the gold base, so they must follow it.
    for (int i = -2; i <= 2; ++i)
        cv::rectangle(sh.bgr, sh.Pi(c.x + i * radius * 0.17 - radius * 0.04, c.y + radius * 0.24),
                      sh.Pi(c.x + i * radius * 0.17 + radius * 0.04, c.y + radius * 0.4), red, -1, cv::LINE_AA);
    cv::circle(sh.bgr, sh.Pi(c.x, c.y + radius * 0.85), px(radius * 0.16), gold, -1, cv::LINE_AA);
    cv::circle(sh.bgr, sh.Pi(c.x, c.y + radius * 0.85), px(radius * 0.06), red, -1, cv::LINE_AA);
}

namespace {

// The rounded corners of a sheet (an ID-1 card's radius is about 3.2 mm).
cv::Mat CornerMask(const Sheet& sh, double radiusMm)
{
    cv::Mat a = cv::Mat::zeros(sh.bgr.size(), CV_8U);
    const int r = std::max(1, static_cast<int>(std::lround(radiusMm * sh.s)));
    const int w = a.cols, h = a.rows;
    // Two crossing bars fill all but the four corner squares, and a disc in each square rounds it
    // off. Only the discs are antialiased, so partial coverage occurs just along the curves.
    cv::rectangle(a, cv::Point(r, 0), cv::Point(w - 1 - r, h - 1), cv::Scalar(255), -1);
    cv::rectangle(a, cv::Point(0, r), cv::Point(w - 1, h - 1 - r), cv::Scalar(255), -1);
    for (const cv::Point& c :
         {cv::Point(r, r), cv::Point(w - 1 - r, r), cv::Point(r, h - 1 - r), cv::Point(w - 1 - r, h - 1 - r)})
        cv::circle(a, c, r, cv::Scalar(255), -1, cv::LINE_AA);
    return a;
}

} // namespace

// Ink of the labels and of the values.
cv::Scalar LabelInk(Rng& rng, bool front)
{
    // Colours are in BGR order: the front's labels are a medium blue, the back's nearly black.
    return front ? Tint(rng, cv::Scalar(190, 130, 60), 25) : Tint(rng, cv::Scalar(45, 40, 40), 15);
}

cv::Scalar ValueInk(Rng& rng)
{
    return Tint(rng, cv::Scalar(30, 28, 28), 14);
}

double DrawFitted(Fonts& fonts, Sheet& sh, TextStyle style, const std::string& text, double xMm, double topMm,
                  double maxWidthMm)
{
    // The width is measured in pixels, the limit given in millimetres. Text 60 pixels wide with
    // room for 5 mm at 10 pixels per millimetre is narrowed to 50/60 of its scale; shorter text is
    // never stretched.
    const double w = fonts.Width(style, text);
    if (w > maxWidthMm * sh.s && w > 0)
        style.scaleX *= maxWidthMm * sh.s / w;
    return fonts.Draw(sh.bgr, style, text, xMm * sh.s, topMm * sh.s) / sh.s;
}

std::vector<std::string> WrapLines(Fonts& fonts, const TextStyle& style, const std::string& text, double widthPx,
                                   size_t maxLines)
{
    // Starting with one empty line keeps back() valid and makes empty text return a single empty
    // line.
    std::vector<std::string> lines(1);
    for (const std::string& ch : SplitChars(text)) {
        const std::string candidate = lines.back() + ch;
        // Breaks fall between characters, not words. A character wider than the limit still gets a
        // place on an empty line, and once maxLines is reached the rest piles onto the last line,
        // which may then exceed widthPx; DrawFitted can condense it when drawn.
        if (!lines.back().empty() && fonts.Width(style, candidate) > widthPx && lines.size() < maxLines)
            lines.push_back(ch);
        else
            lines.back() = candidate;
    }
    return lines;
}

// Lists are appended to, so a second call would add the faces again. A negative index marks a face
// that did not open.
bool FaceSet::Load()
{
    const std::string dir = "/usr/share/fonts/";
    const int zen = fonts.Load(dir + "truetype/wqy/wqy-zenhei.ttc", 0);
    const int zenSharp = fonts.Load(dir + "truetype/wqy/wqy-zenhei.ttc", 2);
    const int gothic = fonts.Load(dir + "opentype/ipafont-gothic/ipag.ttf", 0);
    const int mincho = fonts.Load(dir + "opentype/ipafont-mincho/ipam.ttf", 0);
    ming = fonts.Load(dir + "truetype/arphic/uming.ttc", 0);
    kai = fonts.Load(dir + "truetype/arphic-gkai00mp/gkai00mp.ttf", 0);
    // Failed faces are left out here, whereas values and digits keep them, because their positions
    // must match the weight tables.
    for (int f : {zen, zenSharp, gothic})
        if (f >= 0)
            hei.push_back(f);
    // Values in the order of kValueWeights below.
    for (int f : {ming, mincho, gothic, zen, kai})
        values.push_back(f);
    for (const char* file : {"opentype/ocr-b/OCRB.otf", "truetype/dejavu/DejaVuSansMono.ttf",
                             "truetype/dejavu/DejaVuSans.ttf", "truetype/dejavu/DejaVuSansCondensed.ttf"})
        digits.push_back(fonts.Load(dir + file, 0));
    // Traditional glyphs: the Taiwan and Hong Kong cuts of UMing, and Zen Hei, which draws both sets.
    for (int index : {2, 1})
        traditional.push_back(fonts.Load(dir + "truetype/arphic/uming.ttc", index));
    traditional.push_back(zen);
    for (const char* file :
         {"DejaVuSans.ttf", "DejaVuSansCondensed.ttf", "DejaVuSerif.ttf", "DejaVuSerifCondensed.ttf"})
        latin.push_back(fonts.Load(dir + "truetype/dejavu/" + file, 0));
    for (const char* file : {"DejaVuSans-Bold.ttf", "DejaVuSansCondensed-Bold.ttf", "DejaVuSerif-Bold.ttf"})
        latinBold.push_back(fonts.Load(dir + "truetype/dejavu/" + file, 0));
    for (const char* file : {"Garuda.ttf", "Loma.ttf", "Norasi.ttf", "Kinnari.ttf", "Waree.ttf", "Sawasdee.ttf"})
        thai.push_back(fonts.Load(dir + "truetype/tlwg/" + file, 0));
    // values already holds the failed index, which Weights sets to zero; the replacement serves as
    // the fallback face.
    if (ming < 0)
        ming = zen;
    // ChooseStyles takes hei.front(), so an empty label list has to count as failure.
    return ming >= 0 && !hei.empty();
}

namespace {
// How often each value face and digit face is taken (a face lacking a character of the card is passed over: the
// Japanese faces serve only cards whose values they hold whole).
const std::vector<double> kValueWeights = {0.38, 0.2, 0.14, 0.2, 0.04};
} // namespace
// Matched by position to FaceSet::digits. When a face is missing its share spreads over the
// others: without the first, the rest are taken at 40, 30 and 30 percent.
const std::vector<double> kDigitWeights = {0.5, 0.2, 0.15, 0.15};

std::vector<double> Weights(const std::vector<int>& faces, const std::vector<double>& weights)
{
    std::vector<double> w(faces.size(), 0.0);
    // The result is as long as faces; a face with no matching weight keeps 0 and is not taken by
    // weight.
    for (size_t i = 0; i < faces.size() && i < weights.size(); ++i)
        w[i] = faces[i] >= 0 ? weights[i] : 0.0;
    return w;
}

int AnyFace(Rng& rng, const Fonts& fonts, const std::vector<int>& candidates, const std::string& text, int fallback)
{
    std::vector<double> w(candidates.size(), 1.0);
    for (size_t i = 0; i < candidates.size(); ++i)
        if (candidates[i] < 0)
            w[i] = 0.0;
    return ChooseFace(rng, fonts, candidates, w, text, fallback);
}

SideStyles ChooseStyles(Rng& rng, FaceSet& faces, const std::string& labels, const std::string& values, double s,
                        bool front)
{
    SideStyles st;
    st.label.face =
        ChooseFace(rng, faces.fonts, faces.hei, std::vector<double>(faces.hei.size(), 1.0), labels, faces.hei.front());
    // The em stays within 2.25 to 2.85 mm, and that of values within 2.85 to 3.45 mm, so labels
    // never come out larger than values.
    st.label.em = (2.55 + Jitter(rng, 0.12, 0.3)) * s;
    st.label.color = LabelInk(rng, front);
    st.label.embolden = rng.Real(0.0, 0.05) * s;
    // The face is chosen against the text of all values together, so a side does not mix faces;
    // when no face covers it, ming is used.
    st.value.face =
        ChooseFace(rng, faces.fonts, faces.values, Weights(faces.values, kValueWeights), values, faces.ming);
    st.value.em = (3.15 + Jitter(rng, 0.12, 0.3)) * s;
    st.value.color = ValueInk(rng);
    st.value.embolden = rng.Real(0.02, 0.09) * s;
    return st;
}

void DrawLabel(Fonts& fonts, Sheet& sh, TextStyle style, const std::string& text, double xMm, double centreMm,
               double spreadEm)
{
    style.spacing = spreadEm * style.em;
    // The caller gives the middle of the line, Draw takes the top: an em of 25 pixels centred at
    // 10 mm and 10 pixels per millimetre starts at 87.5.
    fonts.Draw(sh.bgr, style, text, xMm * sh.s, centreMm * sh.s - style.em * 0.5);
}

CardImage Finish(Rng& rng, Sheet& sh, double cornerMm)
{
    // Print softness.
    cv::GaussianBlur(sh.bgr, sh.bgr, cv::Size(), std::max(0.3, sh.s * rng.Real(0.02, 0.05)));
    CardImage out;
    out.alpha = CornerMask(sh, cornerMm);
    // Copying a cv::Mat shares its pixels, so drawing on the sheet after this would also change
    // the returned image.
    out.bgr = sh.bgr;
    out.pxPerMm = sh.s;
    return out;
}

void RoundSeal(Rng& rng, FaceSet& faces, Sheet& sh, cv::Point2d c, double radius, const std::string& text)
{
    cv::Mat layer = cv::Mat::zeros(sh.bgr.size(), CV_8U);
    const auto px = [&](double mm) { return std::max(1, static_cast<int>(std::lround(mm * sh.s))); };
    cv::circle(layer, sh.Pi(c.x, c.y), px(radius), cv::Scalar(255), px(radius * 0.07), cv::LINE_AA);
    if (rng.Chance(0.5))
        cv::circle(layer, sh.Pi(c.x, c.y), px(radius * 0.9), cv::Scalar(255), px(radius * 0.02), cv::LINE_AA);
    // The star, drawn on the layer through a scratch sheet of the same size.
    {
        Sheet star = sh;
        // The copied sheet still shares the card's pixels; giving it a new black image keeps the
        // star off the card itself.
        star.bgr = cv::Mat(sh.bgr.size(), CV_8UC3, cv::Scalar::all(0));
        Star(star, c, radius * 0.3, 0.0, cv::Scalar(255, 255, 255));
        cv::Mat grey;
        cv::cvtColor(star.bgr, grey, cv::COLOR_BGR2GRAY);
        // Taking the maximum merges shapes without adding their coverage, so overlaps stay at full
        // ink.
        cv::max(layer, grey, layer);
    }
    // The characters around the upper arc, each turned to face the centre.
    const auto chars = SplitChars(text);
    const double em = radius * rng.Real(0.26, 0.32) * sh.s;
    const double arc = rng.Real(3.6, 4.4); // radians the text spans
    TextStyle style;
    style.face = AnyFace(rng, faces.fonts, faces.hei, text, faces.ming);
    style.em = em;
    style.color = cv::Scalar(255, 255, 255);
    // The cell leaves over a quarter em around the em box, room for strokes that reach outside it.
    const int cell = static_cast<int>(std::ceil(em * 1.5)) + 2;
    for (size_t i = 0; i < chars.size(); ++i) {
        // Five characters over 4 radians stand at -2, -1, 0, 1 and 2. A lone character goes to the
        // top, which also avoids dividing by zero.
        const double t = chars.size() > 1 ? -arc / 2 + arc * i / (chars.size() - 1) : 0.0; // 0 = straight up
        cv::Mat glyph = cv::Mat::zeros(cell, cell, CV_8UC3);
        faces.fonts.Draw(glyph, style, chars[i], (cell - em) / 2.0, (cell - em) / 2.0);
        cv::Mat g1;
        cv::cvtColor(glyph, g1, cv::COLOR_BGR2GRAY);
        const double rr = (radius * 0.72) * sh.s;
        const cv::Point2d at(c.x * sh.s + rr * std::sin(t), c.y * sh.s - rr * std::cos(t));
        // OpenCV turns counterclockwise for positive angles, so a character right of the top, with
        // positive t, needs the minus sign to lean clockwise.
        cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(cell / 2.f, cell / 2.f), -t * 180.0 / kPi, 1.0);
        // The rotation keeps the cell's centre fixed; these offsets then carry that centre to its
        // place on the arc.
        m.at<double>(0, 2) += at.x - cell / 2.0;
        m.at<double>(1, 2) += at.y - cell / 2.0;
        cv::Mat placed;
        cv::warpAffine(g1, placed, m, layer.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT);
        cv::max(layer, placed, layer);
    }
    // Stamped ink: uneven, a little short of full cover.
    cv::Mat patchy;
    layer.convertTo(patchy, CV_32F, 1.0 / 255.0);
    cv::Mat coarse(6, 6, CV_32F);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            coarse.at<float>(y, x) = static_cast<float>(rng.Real(0.55, 1.0));
    // Enlarging a 6 by 6 grid gives broad, smooth patches of strong and weak ink. Cubic
    // interpolation can overshoot 1, which the saturating conversion to bytes below cuts off.
    cv::resize(coarse, coarse, layer.size(), 0, 0, cv::INTER_CUBIC);
    patchy = patchy.mul(coarse);
    patchy.convertTo(layer, CV_8U, 255.0);
    BlendInk(sh.bgr, layer, Tint(rng, cv::Scalar(60, 40, 200), 20), rng.Real(0.45, 0.75));
}

} // namespace cardshots
