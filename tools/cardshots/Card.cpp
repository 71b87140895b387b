#include "Card.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace cardshots {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A jitter of sd millimetres (or any unit), never beyond cap.
double Jitter(Rng& rng, double sd, double cap)
{
    return std::clamp(rng.Normal() * sd, -cap, cap);
}

// The canvas of one side with its scale.
struct Sheet
{
    cv::Mat bgr;
    double s = 1.0; // pixels per millimetre
    cv::Point2d P(double xMm, double yMm) const { return {xMm * s, yMm * s}; }
    cv::Point Pi(double xMm, double yMm) const
    {
        return {static_cast<int>(std::lround(xMm * s)), static_cast<int>(std::lround(yMm * s))};
    }
};

int PickWeighted(Rng& rng, const std::vector<double>& weights)
{
    double total = 0.0;
    for (double w : weights)
        total += w;
    double d = rng.Real(0.0, total);
    for (size_t i = 0; i < weights.size(); ++i) {
        if (d < weights[i])
            return static_cast<int>(i);
        d -= weights[i];
    }
    return static_cast<int>(weights.size()) - 1;
}

// A face of candidates (by weight) that has every character of text; fallback when none has.
int ChooseFace(Rng& rng, const Fonts& fonts, const std::vector<int>& candidates, std::vector<double> weights,
               const std::string& text, int fallback)
{
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (!fonts.Covers(candidates[i], text))
            weights[i] = 0.0;
    }
    double total = 0.0;
    for (double w : weights)
        total += w;
    if (total <= 0.0)
        return fallback;
    return candidates[static_cast<size_t>(PickWeighted(rng, weights))];
}

// Blends a coverage layer (CV_8U, 255 = full ink) into the sheet in one colour at the given opacity.
void BlendInk(cv::Mat& bgr, const cv::Mat& layer, const cv::Scalar& color, double opacity)
{
    for (int y = 0; y < bgr.rows; ++y) {
        auto* d = bgr.ptr<cv::Vec3b>(y);
        const uchar* a = layer.ptr<uchar>(y);
        for (int x = 0; x < bgr.cols; ++x) {
            if (a[x] == 0)
                continue;
            const double t = opacity * a[x] / 255.0;
            for (int k = 0; k < 3; ++k)
                d[x][k] = cv::saturate_cast<uchar>(d[x][k] * (1.0 - t) + color[k] * t);
        }
    }
}

int LineWidth(const Sheet& sh, double mm)
{
    return std::max(1, static_cast<int>(std::lround(mm * sh.s)));
}

// A family of wavy lines across the card: count lines from y0 (mm) spaced dy, each the sum of two sines.
void WaveFamily(Rng& rng, Sheet& sh, cv::Mat& layer, double y0, double dy, int count)
{
    const double amp1 = rng.Real(0.8, 3.0), len1 = rng.Real(9.0, 30.0), ph1 = rng.Real(0.0, 2 * kPi);
    const double amp2 = rng.Real(0.2, 1.2), len2 = rng.Real(2.5, 8.0), ph2 = rng.Real(0.0, 2 * kPi);
    const double shift = rng.Real(0.05, 0.6);
    const int width = LineWidth(sh, rng.Real(0.05, 0.12));
    for (int k = 0; k < count; ++k) {
        std::vector<cv::Point> pts;
        for (double x = -1.0; x <= kCardWidthMm + 1.0; x += 0.25) {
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
    const int lobes = rng.Int(6, 18);
    const double amp = radius * rng.Real(0.08, 0.3);
    const int width = LineWidth(sh, rng.Real(0.05, 0.1));
    for (int k = 0; k < count; ++k) {
        std::vector<cv::Point> pts;
        const double phase = 2 * kPi * k / count;
        const double r0 = radius * (0.55 + 0.45 * k / std::max(1, count - 1));
        for (double t = 0.0; t < 2 * kPi; t += 0.01) {
            const double r = r0 + amp * std::sin(lobes * t + phase);
            pts.push_back(sh.Pi(centreMm.x + r * std::cos(t), centreMm.y + r * std::sin(t)));
        }
        cv::polylines(layer, pts, true, cv::Scalar(255), width, cv::LINE_AA);
    }
}

cv::Scalar Tint(Rng& rng, cv::Scalar base, double spread)
{
    for (int k = 0; k < 3; ++k)
        base[k] = std::clamp(base[k] + rng.Real(-spread, spread), 0.0, 255.0);
    return base;
}

// The paper of a side: a pale tint with a soft gradient between two colours and fine print grain.
Sheet NewSheet(Rng& rng, double s, cv::Scalar top, cv::Scalar middle)
{
    Sheet sh;
    sh.s = s;
    const int w = static_cast<int>(std::lround(kCardWidthMm * s));
    const int h = static_cast<int>(std::lround(kCardHeightMm * s));
    sh.bgr.create(h, w, CV_8UC3);
    const double centre = rng.Real(0.35, 0.65);
    for (int y = 0; y < h; ++y) {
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
    sh.bgr.convertTo(base, CV_16SC3);
    cv::Mat noise(h, w, CV_16SC3);
    cv::randn(noise, cv::Scalar::all(0), cv::Scalar::all(2.0));
    base += noise;
    base.convertTo(sh.bgr, CV_8UC3);
    return sh;
}

// The security background: wave families and rosettes in two or three pale inks.
void SecurityBackground(Rng& rng, Sheet& sh, const std::vector<cv::Scalar>& inks, bool back)
{
    for (size_t i = 0; i < inks.size(); ++i) {
        cv::Mat layer = cv::Mat::zeros(sh.bgr.size(), CV_8U);
        const int families = rng.Int(1, 3);
        for (int f = 0; f < families; ++f) {
            const double y0 = rng.Real(-6.0, kCardHeightMm * 0.6);
            WaveFamily(rng, sh, layer, y0, rng.Real(0.5, 1.4), rng.Int(8, 30));
        }
        if (rng.Chance(back ? 0.8 : 0.6)) {
            const cv::Point2d c(rng.Real(20.0, 65.0), rng.Real(15.0, 40.0));
            Rosette(rng, sh, layer, c, rng.Real(10.0, 26.0), rng.Int(10, 28));
        }
        BlendInk(sh.bgr, layer, inks[i], rng.Real(0.18, 0.42));
    }
}

// The holder's photo: a plain light ground, shoulders, neck, head with hair and a face.
void Portrait(Rng& rng, Sheet& sh, cv::Rect2d boxMm)
{
    const cv::Rect box(sh.Pi(boxMm.x, boxMm.y), sh.Pi(boxMm.x + boxMm.width, boxMm.y + boxMm.height));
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
    cv::ellipse(p, pt(cx, fy + fh * 0.62), sz(fw * 0.3, fh * 0.07), 0, 0, 180, Tint(rng, cv::Scalar(90, 90, 170), 15),
                std::max(1, static_cast<int>(fh * 0.05)), cv::LINE_AA);
    cv::GaussianBlur(p, p, cv::Size(), std::max(0.5, 0.12 * sh.s));
    // The photo fades into the card over its last millimetre.
    const double fade = std::max(1.0, sh.s * rng.Real(0.4, 1.2));
    for (int y = inside.y; y < inside.y + inside.height; ++y) {
        auto* d = sh.bgr.ptr<cv::Vec3b>(y);
        const auto* s = p.ptr<cv::Vec3b>(y - box.y);
        for (int x = inside.x; x < inside.x + inside.width; ++x) {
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
            const double t = kPi / 2 + side * (0.25 + i * 0.17);
            const cv::Point2d q(c.x + radius * 0.88 * std::cos(t), c.y + radius * 0.88 * std::sin(t));
            cv::ellipse(sh.bgr, sh.Pi(q.x, q.y), cv::Size(px(radius * 0.16), px(radius * 0.07)),
                        (t + kPi / 2) * 180 / kPi + side * 25, 0, 360, gold, -1, cv::LINE_AA);
        }
    }
    cv::circle(sh.bgr, sh.Pi(c.x, c.y), px(radius * 0.72), red, -1, cv::LINE_AA);
    Star(sh, {c.x - radius * 0.28, c.y - radius * 0.36}, radius * 0.2, 0.0, gold);
    for (int i = 0; i < 4; ++i) {
        const double t = -1.1 + i * 0.55;
        Star(sh, {c.x - radius * 0.28 + radius * 0.45 * std::cos(t), c.y - radius * 0.36 + radius * 0.45 * std::sin(t)},
             radius * 0.08, t, gold);
    }
    // The gate: base, two roofs, five doors.
    cv::rectangle(sh.bgr, sh.Pi(c.x - radius * 0.5, c.y + radius * 0.12), sh.Pi(c.x + radius * 0.5, c.y + radius * 0.4),
                  gold, -1, cv::LINE_AA);
    for (int level = 0; level < 2; ++level) {
        const double y = c.y + radius * (0.12 - 0.14 * level);
        const double hw = radius * (0.56 - 0.1 * level);
        std::vector<cv::Point> roof = {sh.Pi(c.x - hw, y), sh.Pi(c.x + hw, y), sh.Pi(c.x + hw * 0.8, y - radius * 0.08),
                                       sh.Pi(c.x - hw * 0.8, y - radius * 0.08)};
        cv::fillPoly(sh.bgr, std::vector<std::vector<cv::Point>>{roof}, gold, cv::LINE_AA);
    }
    for (int i = -2; i <= 2; ++i)
        cv::rectangle(sh.bgr, sh.Pi(c.x + i * radius * 0.17 - radius * 0.04, c.y + radius * 0.24),
                      sh.Pi(c.x + i * radius * 0.17 + radius * 0.04, c.y + radius * 0.4), red, -1, cv::LINE_AA);
    cv::circle(sh.bgr, sh.Pi(c.x, c.y + radius * 0.85), px(radius * 0.16), gold, -1, cv::LINE_AA);
    cv::circle(sh.bgr, sh.Pi(c.x, c.y + radius * 0.85), px(radius * 0.06), red, -1, cv::LINE_AA);
}

// A pale wall with towers winding across the back.
void GreatWall(Rng& rng, Sheet& sh, const cv::Scalar& ink)
{
    cv::Mat layer = cv::Mat::zeros(sh.bgr.size(), CV_8U);
    const double base = rng.Real(26.0, 34.0), amp = rng.Real(2.0, 6.0), len = rng.Real(40.0, 90.0);
    const double ph = rng.Real(0.0, 2 * kPi);
    std::vector<cv::Point> outline;
    const double step = 1.2;
    int n = 0;
    for (double x = 0.0; x <= kCardWidthMm + step; x += step, ++n) {
        const double y = base + amp * std::sin(2 * kPi * x / len + ph);
        const double top = y - (n % 2 == 0 ? 1.6 : 1.0);
        outline.push_back(sh.Pi(x, top));
        outline.push_back(sh.Pi(x + step, top));
    }
    for (double x = kCardWidthMm + step; x >= 0.0; x -= step)
        outline.push_back(sh.Pi(x, base + amp * std::sin(2 * kPi * x / len + ph) + 2.5));
    cv::fillPoly(layer, std::vector<std::vector<cv::Point>>{outline}, cv::Scalar(150), cv::LINE_AA);
    for (int t = 0; t < 4; ++t) {
        const double x = rng.Real(8.0, 78.0);
        const double y = base + amp * std::sin(2 * kPi * x / len + ph);
        cv::rectangle(layer, sh.Pi(x - 1.8, y - 6.0), sh.Pi(x + 1.8, y + 2.0), cv::Scalar(200), -1, cv::LINE_AA);
    }
    BlendInk(sh.bgr, layer, ink, rng.Real(0.2, 0.35));
}

// The rounded corners of an ID-1 card (radius about 3.2 mm).
cv::Mat CornerMask(const Sheet& sh)
{
    cv::Mat a = cv::Mat::zeros(sh.bgr.size(), CV_8U);
    const int r = static_cast<int>(std::lround(3.18 * sh.s));
    const int w = a.cols, h = a.rows;
    cv::rectangle(a, cv::Point(r, 0), cv::Point(w - 1 - r, h - 1), cv::Scalar(255), -1);
    cv::rectangle(a, cv::Point(0, r), cv::Point(w - 1, h - 1 - r), cv::Scalar(255), -1);
    for (const cv::Point& c :
         {cv::Point(r, r), cv::Point(w - 1 - r, r), cv::Point(r, h - 1 - r), cv::Point(w - 1 - r, h - 1 - r)})
        cv::circle(a, c, r, cv::Scalar(255), -1, cv::LINE_AA);
    return a;
}

// Ink of the labels and of the values.
cv::Scalar LabelInk(Rng& rng, bool front)
{
    return front ? Tint(rng, cv::Scalar(190, 130, 60), 25) : Tint(rng, cv::Scalar(45, 40, 40), 15);
}

cv::Scalar ValueInk(Rng& rng)
{
    return Tint(rng, cv::Scalar(30, 28, 28), 14);
}

// Draws text of at most maxWidth pixels, condensing it when it is wider.
double DrawFitted(Fonts& fonts, Sheet& sh, TextStyle style, const std::string& text, double xMm, double topMm,
                  double maxWidthMm)
{
    const double w = fonts.Width(style, text);
    if (w > maxWidthMm * sh.s && w > 0)
        style.scaleX *= maxWidthMm * sh.s / w;
    return fonts.Draw(sh.bgr, style, text, xMm * sh.s, topMm * sh.s) / sh.s;
}

// Splits text into lines no wider than widthPx, at most maxLines (the last one condensed when text is longer).
std::vector<std::string> WrapLines(Fonts& fonts, const TextStyle& style, const std::string& text, double widthPx,
                                   size_t maxLines)
{
    std::vector<std::string> lines(1);
    for (const std::string& ch : SplitChars(text)) {
        const std::string candidate = lines.back() + ch;
        if (!lines.back().empty() && fonts.Width(style, candidate) > widthPx && lines.size() < maxLines)
            lines.push_back(ch);
        else
            lines.back() = candidate;
    }
    return lines;
}

} // namespace

bool FaceSet::Load()
{
    const std::string dir = "/usr/share/fonts/";
    const int zen = fonts.Load(dir + "truetype/wqy/wqy-zenhei.ttc", 0);
    const int zenSharp = fonts.Load(dir + "truetype/wqy/wqy-zenhei.ttc", 2);
    const int gothic = fonts.Load(dir + "opentype/ipafont-gothic/ipag.ttf", 0);
    const int mincho = fonts.Load(dir + "opentype/ipafont-mincho/ipam.ttf", 0);
    ming = fonts.Load(dir + "truetype/arphic/uming.ttc", 0);
    const int kai = fonts.Load(dir + "truetype/arphic-gkai00mp/gkai00mp.ttf", 0);
    for (int f : {zen, zenSharp, gothic})
        if (f >= 0)
            hei.push_back(f);
    // Values in the order of kValueWeights below.
    for (int f : {ming, mincho, gothic, zen, kai})
        values.push_back(f);
    for (const char* file : {"opentype/ocr-b/OCRB.otf", "truetype/dejavu/DejaVuSansMono.ttf",
                             "truetype/dejavu/DejaVuSans.ttf", "truetype/dejavu/DejaVuSansCondensed.ttf"})
        digits.push_back(fonts.Load(dir + file, 0));
    if (ming < 0)
        ming = zen;
    return ming >= 0 && !hei.empty();
}

namespace {
// How often each value face and digit face is taken (a face lacking a character of the card is passed over: the
// Japanese faces serve only cards whose values they hold whole).
const std::vector<double> kValueWeights = {0.38, 0.2, 0.14, 0.2, 0.04};
const std::vector<double> kDigitWeights = {0.5, 0.2, 0.15, 0.15};

std::vector<double> Weights(const std::vector<int>& faces, const std::vector<double>& weights)
{
    std::vector<double> w(faces.size(), 0.0);
    for (size_t i = 0; i < faces.size() && i < weights.size(); ++i)
        w[i] = faces[i] >= 0 ? weights[i] : 0.0;
    return w;
}

// The common parts of a side's label and value styles.
struct SideStyles
{
    TextStyle label, value;
};

SideStyles ChooseStyles(Rng& rng, FaceSet& faces, const std::string& labels, const std::string& values, double s,
                        bool front)
{
    SideStyles st;
    st.label.face =
        ChooseFace(rng, faces.fonts, faces.hei, std::vector<double>(faces.hei.size(), 1.0), labels, faces.hei.front());
    st.label.em = (2.55 + Jitter(rng, 0.12, 0.3)) * s;
    st.label.color = LabelInk(rng, front);
    st.label.embolden = rng.Real(0.0, 0.05) * s;
    st.value.face =
        ChooseFace(rng, faces.fonts, faces.values, Weights(faces.values, kValueWeights), values, faces.ming);
    st.value.em = (3.15 + Jitter(rng, 0.12, 0.3)) * s;
    st.value.color = ValueInk(rng);
    st.value.embolden = rng.Real(0.02, 0.09) * s;
    return st;
}

// A label spread over its width as the card prints it: two characters set apart.
void DrawLabel(Fonts& fonts, Sheet& sh, TextStyle style, const std::string& text, double xMm, double centreMm,
               double spreadEm)
{
    style.spacing = spreadEm * style.em;
    fonts.Draw(sh.bgr, style, text, xMm * sh.s, centreMm * sh.s - style.em * 0.5);
}

CardImage Finish(Rng& rng, Sheet& sh)
{
    // Print softness.
    cv::GaussianBlur(sh.bgr, sh.bgr, cv::Size(), std::max(0.3, sh.s * rng.Real(0.02, 0.05)));
    CardImage out;
    out.alpha = CornerMask(sh);
    out.bgr = sh.bgr;
    out.pxPerMm = sh.s;
    return out;
}

} // namespace

CardImage DrawFrontSide(Rng& rng, FaceSet& faces, const FrontContent& c, double s)
{
    Sheet sh = NewSheet(rng, s, Tint(rng, cv::Scalar(236, 242, 228), 8), Tint(rng, cv::Scalar(230, 236, 246), 8));
    SecurityBackground(rng, sh,
                       {Tint(rng, cv::Scalar(200, 190, 120), 25), Tint(rng, cv::Scalar(190, 160, 230), 25),
                        Tint(rng, cv::Scalar(170, 215, 160), 25)},
                       false);

    const std::string labels = "姓名性别民族出生住址公民身份号码";
    const std::string values = c.name + c.sex + c.ethnic + "年月日" + c.Address() + "0123456789";
    SideStyles st = ChooseStyles(rng, faces, labels, values, s, true);

    // The layout: a column of labels on the left, the values beside them, rows a little over 5 mm apart.
    const double dx = Jitter(rng, 0.5, 1.2), dy = Jitter(rng, 0.5, 1.2);
    const double labelX = 5.9 + dx + Jitter(rng, 0.3, 0.6);
    const double valueX = 16.4 + dx + Jitter(rng, 0.4, 1.0);
    const double pitch = 5.5 + Jitter(rng, 0.2, 0.4);
    const double row0 = 8.7 + dy + Jitter(rng, 0.3, 0.6);
    const double spread = rng.Real(0.3, 0.75);
    const double rowName = row0, rowSex = row0 + pitch, rowBirth = row0 + 2 * pitch, rowAddr = row0 + 3 * pitch;

    DrawLabel(faces.fonts, sh, st.label, "姓名", labelX, rowName, spread);
    DrawLabel(faces.fonts, sh, st.label, "性别", labelX, rowSex, spread);
    DrawLabel(faces.fonts, sh, st.label, "出生", labelX, rowBirth, spread);
    DrawLabel(faces.fonts, sh, st.label, "住址", labelX, rowAddr, spread);
    const double ethnicLabelX = valueX + 8.6 + Jitter(rng, 0.4, 1.0);
    DrawLabel(faces.fonts, sh, st.label, "民族", ethnicLabelX, rowSex, spread);

    const auto top = [&](double centre) { return centre - st.value.em / s * 0.5; };
    TextStyle name = st.value;
    name.spacing = rng.Chance(0.3) ? rng.Real(0.0, 0.15) * name.em : 0.0;
    DrawFitted(faces.fonts, sh, name, c.name, valueX, top(rowName), 32.0);
    faces.fonts.Draw(sh.bgr, st.value, c.sex, valueX * s, top(rowSex) * s);
    const double ethnicX = ethnicLabelX + 8.4 + Jitter(rng, 0.4, 1.0);
    DrawFitted(faces.fonts, sh, st.value, c.ethnic, ethnicX, top(rowSex), 50.0 - ethnicX);

    // Birth: year, 年, month, 月, day, 日 at places of their own, the numbers centred in their slots.
    TextStyle num = st.value;
    if (rng.Chance(0.3) && faces.digits[2] >= 0) {
        num.face = faces.digits[rng.Chance(0.5) ? 2 : 3];
        num.em *= 0.95;
    }
    const double yearEnd =
        faces.fonts.Draw(sh.bgr, num, std::to_string(c.birth.year), valueX * s, top(rowBirth) * s) / s;
    const double gap = 1.0 + Jitter(rng, 0.3, 0.6);
    const double nianX = yearEnd + gap;
    faces.fonts.Draw(sh.bgr, st.value, "年", nianX * s, top(rowBirth) * s);
    const double slot = 5.0 + Jitter(rng, 0.3, 0.6);
    const double charW = st.value.em / s;
    const auto slotted = [&](int v, double from) {
        const std::string t = std::to_string(v);
        const double w = faces.fonts.Width(num, t) / s;
        faces.fonts.Draw(sh.bgr, num, t, (from + (slot - w) * 0.5) * s, top(rowBirth) * s);
        return from + slot;
    };
    const double yueX = slotted(c.birth.month, nianX + charW);
    faces.fonts.Draw(sh.bgr, st.value, "月", yueX * s, top(rowBirth) * s);
    const double riX = slotted(c.birth.day, yueX + charW);
    faces.fonts.Draw(sh.bgr, st.value, "日", riX * s, top(rowBirth) * s);

    // The address over up to three lines, wrapping short of the photo.
    const double photoX = 52.0 + Jitter(rng, 0.5, 1.2);
    const double addrRight = photoX - 1.5 - rng.Real(0.0, 1.5);
    const double linePitch = 4.4 + Jitter(rng, 0.15, 0.35);
    const auto lines = WrapLines(faces.fonts, st.value, c.Address(), (addrRight - valueX) * s, 3);
    for (size_t i = 0; i < lines.size(); ++i)
        DrawFitted(faces.fonts, sh, st.value, lines[i], valueX, top(rowAddr + i * linePitch), addrRight - valueX);

    // The number line at the bottom.
    const double numRow = 47.3 + dy * 0.5 + Jitter(rng, 0.4, 0.9);
    TextStyle numberLabel = st.label;
    numberLabel.spacing = rng.Real(0.0, 0.12) * numberLabel.em;
    DrawLabel(faces.fonts, sh, numberLabel, "公民身份号码", labelX, numRow, numberLabel.spacing / numberLabel.em);
    TextStyle digits = st.value;
    digits.face =
        ChooseFace(rng, faces.fonts, faces.digits, Weights(faces.digits, kDigitWeights), c.number, faces.ming);
    digits.em = (3.7 + Jitter(rng, 0.15, 0.35)) * s;
    digits.embolden = rng.Real(0.03, 0.09) * s;
    digits.color = ValueInk(rng);
    const double numX = 28.0 + dx * 0.5 + Jitter(rng, 0.5, 1.2);
    const double numWidth = 49.5 + Jitter(rng, 1.0, 2.0);
    digits.spacing = 0.0;
    const double natural = faces.fonts.Width(digits, c.number);
    digits.spacing = std::max(0.0, (numWidth * s - natural) / 17.0);
    faces.fonts.Draw(sh.bgr, digits, c.number, numX * s, (numRow - digits.em / s * 0.55) * s);

    const double photoW = 26.0 + Jitter(rng, 0.4, 0.8), photoH = 32.0 + Jitter(rng, 0.4, 0.8);
    Portrait(rng, sh, cv::Rect2d(photoX, 5.6 + dy * 0.5 + Jitter(rng, 0.4, 0.8), photoW, photoH));
    return Finish(rng, sh);
}

CardImage DrawBackSide(Rng& rng, FaceSet& faces, const BackContent& c, double s)
{
    Sheet sh = NewSheet(rng, s, Tint(rng, cv::Scalar(232, 236, 240), 8), Tint(rng, cv::Scalar(222, 232, 244), 8));
    SecurityBackground(rng, sh, {Tint(rng, cv::Scalar(210, 180, 140), 25), Tint(rng, cv::Scalar(180, 170, 230), 25)},
                       true);
    GreatWall(rng, sh, Tint(rng, cv::Scalar(170, 150, 140), 20));

    const double dx = Jitter(rng, 0.5, 1.2), dy = Jitter(rng, 0.5, 1.2);
    Emblem(rng, sh, {13.2 + dx + Jitter(rng, 0.4, 0.8), 13.6 + dy + Jitter(rng, 0.4, 0.8)},
           7.4 + Jitter(rng, 0.3, 0.6));

    // The title in two lines, each spread over the width right of the emblem.
    TextStyle title;
    title.face = ChooseFace(rng, faces.fonts, faces.hei, std::vector<double>(faces.hei.size(), 1.0),
                            "中华人民共和国居民身份证", faces.hei.front());
    title.color = Tint(rng, cv::Scalar(35, 30, 30), 12);
    title.embolden = rng.Real(0.05, 0.15) * s;
    const double titleX = 27.5 + dx + Jitter(rng, 0.5, 1.0);
    const double titleRight = 79.0 + dx + Jitter(rng, 0.5, 1.0);
    title.em = (4.6 + Jitter(rng, 0.2, 0.4)) * s;
    const std::string line1 = "中华人民共和国";
    title.spacing = 0.0;
    title.spacing = std::max(0.0, ((titleRight - titleX) * s - faces.fonts.Width(title, line1)) / 6.0);
    faces.fonts.Draw(sh.bgr, title, line1, titleX * s, (7.6 + dy + Jitter(rng, 0.3, 0.6)) * s);
    TextStyle title2 = title;
    title2.em = (7.0 + Jitter(rng, 0.3, 0.5)) * s;
    if (rng.Chance(0.5))
        title2.face = faces.ming;
    const std::string line2 = "居民身份证";
    title2.spacing = 0.0;
    title2.spacing = std::max(0.0, ((titleRight - titleX) * s - faces.fonts.Width(title2, line2)) / 4.0);
    faces.fonts.Draw(sh.bgr, title2, line2, titleX * s, (16.0 + dy + Jitter(rng, 0.3, 0.6)) * s);

    const std::string values = c.authority + c.PeriodText();
    SideStyles st = ChooseStyles(rng, faces, "签发机关有效期限", values, s, false);
    const double labelX = 14.6 + dx + Jitter(rng, 0.4, 0.8);
    const double valueX = 29.0 + dx + Jitter(rng, 0.5, 1.0);
    const double rowAuth = 40.6 + dy + Jitter(rng, 0.4, 0.8);
    const double rowValid = rowAuth + 6.4 + Jitter(rng, 0.3, 0.6);
    const double spread = rng.Real(0.0, 0.3);
    DrawLabel(faces.fonts, sh, st.label, "签发机关", labelX, rowAuth, spread);
    DrawLabel(faces.fonts, sh, st.label, "有效期限", labelX, rowValid, spread);
    const auto top = [&](double centre) { return centre - st.value.em / s * 0.5; };
    DrawFitted(faces.fonts, sh, st.value, c.authority, valueX, top(rowAuth), 82.0 - valueX);
    TextStyle period = st.value;
    if (rng.Chance(0.25) && faces.digits[2] >= 0 && !c.longTerm)
        period.face = faces.digits[rng.Chance(0.5) ? 2 : 3];
    DrawFitted(faces.fonts, sh, period, c.PeriodText(), valueX, top(rowValid), 82.0 - valueX);
    return Finish(rng, sh);
}

} // namespace cardshots
