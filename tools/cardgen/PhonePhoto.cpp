/*
 * Paints synthetic phone photos and records exactly where each document lies in them. A background
 * is drawn as a float BGR image, each document is projected, fitted and blended into it, then
 * light, vignetting, blur and noise are applied before one conversion to 8 bits. The truth corners
 * come from the geometry and not from the pixels, so nothing after the blending may move the
 * image. The helpers share one generator passed by reference, so adding, dropping or reordering a
 * draw changes everything drawn after it.
 */
#include "PhonePhoto.h"

#include "StillPhoto.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

namespace cardgen {

namespace {

constexpr double kPi = 3.14159265358979323846;

double Uniform(std::mt19937& rng, double a, double b)
{
    return std::uniform_real_distribution<double>(a, b)(rng);
}

// Takes one draw whichever way it falls. A p of 0 never comes true, because the draw is never
// below 0.
bool Chance(std::mt19937& rng, double p)
{
    return Uniform(rng, 0.0, 1.0) < p;
}

// The x and y coordinates of every pixel of a size, as float images.
void Coordinates(cv::Size size, cv::Mat& x, cv::Mat& y)
{
    cv::Mat row(1, size.width, CV_32F), col(size.height, 1, CV_32F);
    for (int i = 0; i < size.width; ++i)
        row.at<float>(0, i) = static_cast<float>(i);
    for (int i = 0; i < size.height; ++i)
        col.at<float>(i, 0) = static_cast<float>(i);
    cv::repeat(row, size.height, 1, x);
    cv::repeat(col, 1, size.width, y);
}

// sin of every element.
cv::Mat Sin(const cv::Mat& angle)
{
    // With a magnitude of 1 the polar conversion's y part is the sine itself; angles are in
    // radians.
    cv::Mat ones(angle.size(), CV_32F, cv::Scalar(1.0f)), c, s;
    cv::polarToCart(ones, angle, c, s);
    return s;
}

// Spreads a one-channel mask over three channels, since an element-wise product with the BGR photo
// needs matching types.
cv::Mat Three(const cv::Mat& m)
{
    cv::Mat out;
    cv::merge(std::vector<cv::Mat>{m, m, m}, out);
    return out;
}

// Low-frequency texture of about +-1 (blurred white noise, normalised). A wide blur is made at a reduced size and
// enlarged, which looks the same and costs a fraction.
cv::Mat Texture(cv::Size size, double blur, std::mt19937& rng)
{
    // A blur of 40 gives a shrink of 20, so noise a twentieth of the size is blurred by 2 and
    // enlarged; a blur of 2 or less stays at full size.
    const double shrink = std::max(1.0, blur / 2.0);
    const cv::Size small(std::max(1, static_cast<int>(size.width / shrink)),
                         std::max(1, static_cast<int>(size.height / shrink)));
    cv::Mat noise(small, CV_32F);
    // Takes a single draw from the shared generator as the seed, so the texture's size does not
    // affect later draws.
    cv::RNG r(rng());
    r.fill(noise, cv::RNG::NORMAL, 0, 1);
    cv::GaussianBlur(noise, noise, cv::Size(0, 0), blur / shrink);
    if (small != size)
        cv::resize(noise, noise, size, 0, 0, cv::INTER_CUBIC);
    // Blurring and enlarging flatten the noise by an amount that depends on both, so it is
    // normalised last. The floor of 1e-6 avoids dividing by zero when the noise is flat, as in a 1
    // x 1 image.
    cv::Scalar mean, sd;
    cv::meanStdDev(noise, mean, sd);
    return (noise - mean[0]) / std::max(sd[0], 1e-6);
}

// A BGR float image of one colour plus a grain in each channel.
cv::Mat Plain(cv::Size size, cv::Scalar colour, double grain, double blur, std::mt19937& rng)
{
    // One texture serves all three channels, so the grain lightens and darkens but does not tint.
    // Its standard deviation is about grain grey levels.
    const cv::Mat t = Texture(size, blur, rng) * grain;
    cv::Mat channels[3];
    for (int c = 0; c < 3; ++c)
        channels[c] = t + colour[c];
    cv::Mat out;
    cv::merge(channels, 3, out);
    return out;
}

// Stripes from two sines along a slightly slanted direction, bent by a slow texture. The base is
// in BGR order with blue lowest and red highest, which makes it brown.
cv::Mat Wood(cv::Size size, std::mt19937& rng)
{
    const cv::Scalar base(Uniform(rng, 40, 90), Uniform(rng, 80, 130), Uniform(rng, 120, 180));
    const cv::Mat warp = Texture(size, 40, rng) * 6.0;
    const double period = Uniform(rng, 9, 25), angle = Uniform(rng, -0.3, 0.3);
    cv::Mat x, y;
    Coordinates(size, x, y);
    // The phase counted in stripe periods; the warp is multiplied by the period first, so it
    // shifts the stripes by about 6 periods whatever their width.
    const cv::Mat v = (y * std::cos(angle) + x * std::sin(angle) + warp * period) / period;
    // The first sine repeats every period and the second about every 1.19 (2 pi / 5.3), so they
    // drift in and out of step and the stripes look uneven. The sum stays within +-1, so a base of
    // 100 varies between 82 and 118.
    const cv::Mat grain = Sin(v * (2 * kPi)) * 0.6 + Sin(v * 5.3) * 0.4;
    cv::Mat channels[3];
    for (int c = 0; c < 3; ++c)
        channels[c] = grain * (base[c] * 0.18) + base[c];
    cv::Mat out;
    cv::merge(channels, 3, out);
    return out + Plain(size, cv::Scalar(0, 0, 0), 4, 1.2, rng);
}

cv::Mat Cloth(cv::Size size, std::mt19937& rng)
{
    const cv::Scalar a(Uniform(rng, 30, 220), Uniform(rng, 30, 220), Uniform(rng, 30, 220));
    const cv::Scalar b = a * Uniform(rng, 0.6, 0.9);
    const int period = static_cast<int>(Uniform(rng, 6, 40));
    // One tile of checks and threads (6 periods, a multiple of both), repeated.
    const int n = 6 * period;
    cv::Mat tile(n, n, CV_32FC3);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const bool stripe = ((x / period) + (y / period)) % 2 == 0;
            // True where exactly one of x and y is a multiple of 3, which darkens those pixels by
            // 6 per cent as a fine weave.
            const bool thread = (x % 3 == 0) != (y % 3 == 0);
            const cv::Scalar c = (stripe ? a : b) * (thread ? 0.94 : 1.0);
            tile.at<cv::Vec3f>(y, x) = cv::Vec3f(float(c[0]), float(c[1]), float(c[2]));
        }
    cv::Mat out;
    // The extra tile each way covers the remainder of the division: with a tile of 120 a width of
    // 1600 takes 14 tiles, 1680 pixels, cut back below.
    cv::repeat(tile, size.height / n + 1, size.width / n + 1, out);
    return out(cv::Rect(0, 0, size.width, size.height)) + Plain(size, cv::Scalar(0, 0, 0), 5, 1.0, rng);
}

// One factor scales all three channels, so the skin varies in brightness but keeps its hue.
cv::Scalar Skin(std::mt19937& rng)
{
    const double k = Uniform(rng, 0.55, 1.0);
    return cv::Scalar(120 * k, 150 * k, 205 * k);
}

// The camera's view of the document plane: the canvas turned by turn degrees in its plane, the plane leaning back
// by lean degrees about an axis of the given direction, seen from a camera whose focal length is the photo's
// diagonal. The projected corners (top-left, top-right, bottom-left, bottom-right of the canvas), centred on 0.
std::array<cv::Point2d, 4> Project(cv::Size canvas, double turn, double lean, double axis, double focal)
{
    const double w = canvas.width / 2.0, h = canvas.height / 2.0;
    const double px[4] = {-w, w, -w, w}, py[4] = {-h, -h, h, h};
    const double ct = std::cos(turn * kPi / 180), st = std::sin(turn * kPi / 180);
    const double ux = std::cos(axis), uy = std::sin(axis); // the lean axis in the image plane
    const double cl = std::cos(lean * kPi / 180), sl = std::sin(lean * kPi / 180);
    // Fit rescales the result, so the distance does not set the final size, only how strongly the
    // sides converge. It must exceed the nearest corner's rz: an 856 x 540 canvas has a half
    // diagonal of 506, which at 35 degrees moves a corner by at most 290, against a depth of 2400
    // for a focal length of 2000.
    const double depth = focal * 1.2;
    std::array<cv::Point2d, 4> out;
    for (int i = 0; i < 4; ++i) {
        // Anticlockwise on the screen (y down).
        const double x = px[i] * ct + py[i] * st, y = -px[i] * st + py[i] * ct;
        // Rodrigues' rotation about (ux, uy, 0).
        // Rodrigues' rotation about (ux, uy, 0): u x p has only a z part for p in the plane.
        const double d = x * ux + y * uy;
        const double rx = x * cl + ux * d * (1 - cl);
        const double ry = y * cl + uy * d * (1 - cl);
        // Positive is farther from the camera and so drawn smaller; points on the lean axis keep
        // their depth.
        const double rz = (ux * y - uy * x) * sl;
        const double z = depth + rz;
        out[i] = cv::Point2d(focal * rx / z, focal * ry / z);
    }
    return out;
}

// Places projected corners inside the box (a share of its longer side, shifted at random but inside a margin).
std::array<cv::Point2d, 4> Fit(const std::array<cv::Point2d, 4>& quad, cv::Rect2d box, double share, std::mt19937& rng)
{
    double minX = 1e18, maxX = -1e18, minY = 1e18, maxY = -1e18;
    for (const cv::Point2d& p : quad) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const double margin = 0.03 * std::max(box.width, box.height);
    // The smallest of the wanted size and the two sizes that still fit inside the margins. In a
    // 1600 x 1200 box with share 0.85, a quad 600 wide and 1000 high would become 1360 high, but
    // the margin of 48 holds it to 1104. One scale for both axes keeps the projected shape.
    const double scale =
        std::min({share * std::max(box.width, box.height) / std::max(maxX - minX, maxY - minY),
                  (box.width - 2 * margin) / (maxX - minX), (box.height - 2 * margin) / (maxY - minY)});
    const double w = (maxX - minX) * scale, h = (maxY - minY) * scale;
    // The slack can come out a hair below zero by rounding when the box limits the scale, hence
    // the floor at 0 for a valid range.
    const double left = box.x + margin + Uniform(rng, 0, std::max(0.0, box.width - 2 * margin - w));
    const double top = box.y + margin + Uniform(rng, 0, std::max(0.0, box.height - 2 * margin - h));
    std::array<cv::Point2d, 4> out;
    for (int i = 0; i < 4; ++i)
        out[i] = cv::Point2d(left + (quad[i].x - minX) * scale, top + (quad[i].y - minY) * scale);
    return out;
}

// Lays a canvas onto the float photo by the homography of its corners (a coverage mask keeps the edge smooth).
void Lay(cv::Mat& photo, const cv::Mat& canvas, const std::array<cv::Point2d, 4>& corners)
{
    const float w = static_cast<float>(canvas.cols), h = static_cast<float>(canvas.rows);
    const std::vector<cv::Point2f> src{{0, 0}, {w, 0}, {0, h}, {w, h}};
    std::vector<cv::Point2f> dst;
    for (const cv::Point2d& p : corners)
        dst.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y));
    const cv::Mat H = cv::getPerspectiveTransform(src, dst);
    cv::Mat canvasF, warped, cover;
    // The channel count is kept, so the canvas must have three channels like the photo it is added
    // to.
    canvas.convertTo(canvasF, CV_32FC3);
    cv::warpPerspective(canvasF, warped, H, photo.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT);
    cv::Mat ones(canvas.size(), CV_32F, cv::Scalar(1.0f));
    cv::warpPerspective(ones, cover, H, photo.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT);
    cv::Mat cover3;
    cv::merge(std::vector<cv::Mat>{cover, cover, cover}, cover3);
    // The warped canvas already fades to black at its rim by the same coverage, so it is added
    // without weighting it again. At coverage 0.25 a canvas of 200 over a background of 100 gives
    // 75 + 50 = 125.
    photo = photo.mul(cv::Scalar::all(1.0) - cover3) + warped;
}

// A soft shadow over a half plane through the photo, or a bright glare spot, as multipliers and additions.
void Light(cv::Mat& photo, std::mt19937& rng, bool shadow, bool glare, const std::array<cv::Point2d, 4>* onDoc)
{
    const cv::Size size = photo.size();
    if (shadow) {
        const double a = Uniform(rng, 0, 2 * kPi), nx = std::cos(a), ny = std::sin(a);
        // The shadow's edge crosses the photo between 30 and 70 per cent of its extent along the normal.
        const double low = std::min(0.0, nx * size.width) + std::min(0.0, ny * size.height);
        // low and high are the least and greatest projections of the photo's corners on the
        // normal, so the edge crosses the photo whatever the angle.
        const double high = std::max(0.0, nx * size.width) + std::max(0.0, ny * size.height);
        const double c = low + Uniform(rng, 0.3, 0.7) * (high - low);
        const double soft = Uniform(rng, 10, 80), depth = Uniform(rng, 0.5, 0.85);
        cv::Mat x, y, e;
        Coordinates(size, x, y);
        // A logistic step: t goes from 0 through 0.5 on the edge to 1 on the shadow side, over a
        // width set by soft.
        cv::exp((x * nx + y * ny - c) * (-1.0 / soft), e);
        cv::Mat t;
        cv::divide(1.0, e + 1.0, t);
        // depth is the brightness left in full shadow: at 0.6 the edge is multiplied by 0.8 and
        // the far side by 0.6.
        photo = photo.mul(Three(1.0 - (1.0 - depth) * t));
    }
    // Glare needs a document to sit on, so a photo without one gets none even when the flag is
    // set.
    if (glare && onDoc != nullptr) {
        const std::array<cv::Point2d, 4>& q = *onDoc;
        const double u = Uniform(rng, 0.2, 0.8), v = Uniform(rng, 0.2, 0.8);
        // Interpolates along the top and bottom edges, then between them, so the spot's centre
        // stays inside the quad however it is turned.
        const cv::Point2d top = q[0] + (q[1] - q[0]) * u, bottom = q[2] + (q[3] - q[2]) * u;
        const cv::Point2d at = top + (bottom - top) * v;
        const double side = cv::norm(q[1] - q[0]);
        const double sx = side * Uniform(rng, 0.05, 0.25), sy = side * Uniform(rng, 0.02, 0.08);
        const double amp = Uniform(rng, 60, 160), rot = Uniform(rng, 0, kPi);
        cv::Mat x, y;
        Coordinates(size, x, y);
        const cv::Mat dx = x - at.x, dy = y - at.y;
        const cv::Mat rx = dx * std::cos(rot) + dy * std::sin(rot), ry = dx * -std::sin(rot) + dy * std::cos(rot);
        cv::Mat g;
        // An elliptical Gaussian that adds amp at its centre and about 0.61 of it one sx or sy
        // away. Sums above 255 are kept here and clipped in the final conversion.
        cv::exp(-(rx.mul(rx) / (2 * sx * sx) + ry.mul(ry) / (2 * sy * sy)), g);
        photo += Three(g * amp);
    }
}

} // namespace

std::vector<PhoneDocument> RenderedDocuments(uint32_t seed, int count)
{
    const StillKind kinds[] = {StillKind::kIDFront, StillKind::kIDBack, StillKind::kPassport, StillKind::kLicence,
                               StillKind::kBusinessCard};
    const char* names[] = {"idfront", "idback", "passport", "licence", "business"};
    std::vector<PhoneDocument> out;
    for (int i = 0; i < count; ++i) {
        // Cycles through the kinds, with names in the same order as kinds; a new kind must go into
        // both arrays and into this 5. Each document has its own seed, so a count of 7 gives two
        // different identity card fronts.
        const int k = i % 5;
        out.push_back({RenderStillDocument(kinds[k], seed + static_cast<uint32_t>(i)), names[k]});
    }
    return out;
}

// The documents must not be empty, since one is picked by a remainder of their count. Painting
// order matters: background, hand, document, thumb, then the effects of light and camera.
PhonePhoto MakePhonePhoto(const std::vector<PhoneDocument>& documents, const PhoneRanges& ranges, std::mt19937& rng)
{
    PhonePhoto photo;
    cv::Size size = ranges.photo;
    // From here on only size holds the photo's real shape; ranges.photo may be the other way
    // round.
    if (Chance(rng, 0.3))
        std::swap(size.width, size.height); // held upright
    // Indexes scenes and selects the case below, so the two must stay in step; code 4, the default
    // case, also brings in the hand and thumb.
    const int sceneCode = static_cast<int>(rng() % 5);
    const char* scenes[] = {"desk", "wood", "dark", "cloth", "hand"};
    photo.scene = scenes[sceneCode];
    cv::Mat img;
    switch (sceneCode) {
    case 0: {
        const double g = Uniform(rng, 110, 215);
        img = Plain(size, cv::Scalar(g * Uniform(rng, 0.9, 1.05), g, g * Uniform(rng, 0.95, 1.1)), 5, 6, rng);
        break;
    }
    case 1:
        img = Wood(size, rng);
        break;
    case 2: {
        const double g = Uniform(rng, 15, 60);
        img = Plain(size, cv::Scalar(g, g, g * 1.05), 4, 10, rng);
        break;
    }
    case 3:
        img = Cloth(size, rng);
        break;
    default:
        img = Plain(size, cv::Scalar(Uniform(rng, 60, 200), Uniform(rng, 60, 200), Uniform(rng, 60, 200)), 8, 20, rng);
        break;
    }

    const bool empty = Chance(rng, ranges.emptyShare);
    // pairShare applies to the photos that are not empty: with the default ranges about 14 per
    // cent hold two documents and 81 per cent one.
    const int count = empty ? 0 : Chance(rng, ranges.pairShare) ? 2 : 1;
    const bool horizontal = size.width >= size.height;
    const double focal = std::hypot(size.width, size.height);
    for (int n = 0; n < count; ++n) {
        // Drawn with replacement, so a pair may show the same document twice.
        const PhoneDocument& doc = documents[rng() % documents.size()];
        cv::Rect2d box(0, 0, size.width, size.height);
        // Each document of a pair gets its own half, split across the longer side, and Fit keeps
        // it inside, so the two cannot overlap.
        if (count == 2) {
            if (horizontal)
                box = cv::Rect2d(n * size.width / 2.0, 0, size.width / 2.0, size.height);
            else
                box = cv::Rect2d(0, n * size.height / 2.0, size.width, size.height / 2.0);
        }
        double turn = 0.0;
        // With a minimum set, the size of the turn is drawn first and its sign after, so no angle
        // between -min and +min occurs; the minimum must not exceed the maximum.
        if (ranges.minTurnDegrees > 0.0) {
            turn = Uniform(rng, ranges.minTurnDegrees, ranges.maxTurnDegrees) * (Chance(rng, 0.5) ? -1.0 : 1.0);
        } else {
            turn = Uniform(rng, -ranges.maxTurnDegrees, ranges.maxTurnDegrees);
            if (Chance(rng, 0.5))
                turn *= 0.25; // most photos are taken nearly level
        }
        // Drawn for each document, so a pair may lie different ways round. It adds 90, 180 or 270
        // degrees to the small turn, so the recorded turn can reach 300 with the default ranges.
        if (Chance(rng, ranges.quarterTurnShare))
            turn += 90.0 * static_cast<double>(1 + rng() % 3);
        double lean = Uniform(rng, 0, ranges.maxPerspectiveDegrees);
        if (Chance(rng, 0.4))
            lean *= 0.3;
        const double axis = Uniform(rng, 0, kPi);
        // The share is of the box's longer side. For a pair in a 1600 x 1200 photo the box is 800
        // x 1200, so a wide level document asks for 720 pixels or more but is held to 728 by the
        // margins.
        const double share = count == 2 ? Uniform(rng, 0.6, 0.9) : Uniform(rng, 0.35, 0.85);
        const std::array<cv::Point2d, 4> corners =
            Fit(Project(doc.canvas.size(), turn, lean, axis, focal), box, share, rng);
        if (sceneCode == 4) {
            // The hand under the document, reaching out past one side.
            const cv::Point2d centre = (corners[0] + corners[3]) * 0.5;
            const cv::Point2d side = (corners[2] + corners[3]) * 0.5;
            // The hand's centre lies beyond the document's lower edge by 0.4 of the reach, and its
            // shorter half axis is 0.5 of it, so at any rotation it still runs under the document.
            // For a reach of 200 that is 80 out and at least 100 back.
            const cv::Point2d at = side + (side - centre) * 0.4;
            const double reach = cv::norm(side - centre);
            cv::ellipse(img, cv::Point(cvRound(at.x), cvRound(at.y)),
                        cv::Size(cvRound(reach * 0.9), cvRound(reach * 0.5)), Uniform(rng, 0, 180), 0, 360, Skin(rng),
                        cv::FILLED, cv::LINE_AA);
        }
        Lay(img, doc.canvas, corners);
        // Painted after the document so that it hides part of the edge. Its centre stays between
        // 35 and 65 per cent of that edge and it spans at most 5 per cent either way.
        if (sceneCode == 4) {
            // A thumb over the middle of the lower side, short of the corners.
            const cv::Point2d mid = corners[2] + (corners[3] - corners[2]) * Uniform(rng, 0.35, 0.65);
            const double side = cv::norm(corners[3] - corners[2]);
            cv::ellipse(img, cv::Point(cvRound(mid.x), cvRound(mid.y)),
                        cv::Size(cvRound(side * 0.05), cvRound(side * 0.035)), Uniform(rng, 0, 180), 0, 360, Skin(rng),
                        cv::FILLED, cv::LINE_AA);
        }
        // The lean and turn are stored as finally used, after any reduction or quarter turn. The
        // corners keep the canvas order, so the first is the document's own top-left even when it
        // lies upside down.
        PhoneTruth t;
        t.kind = doc.kind;
        t.corners = corners;
        t.turnDegrees = turn;
        t.perspectiveDegrees = lean;
        photo.docs.push_back(t);
    }
    // Glare falls on the first document only. The pointer reaches into photo.docs, so nothing may
    // be added to it before Light returns.
    const std::array<cv::Point2d, 4>* first = photo.docs.empty() ? nullptr : &photo.docs[0].corners;
    Light(img, rng, Chance(rng, 0.35), Chance(rng, 0.3), first);
    // Vignetting, defocus, sensor noise.
    const double strength = Uniform(rng, 0.0, 0.35);
    cv::Mat x, y;
    Coordinates(size, x, y);
    // Offsets run from -0.5 to 0.5, so the squared sum is 0.5 in a corner and doubling makes it 1:
    // a strength of 0.35 leaves 0.65 of the light there and all of it in the centre.
    const cv::Mat dx = (x - size.width / 2.0) / size.width, dy = (y - size.height / 2.0) / size.height;
    img = img.mul(Three(1.0 - strength * 2 * (dx.mul(dx) + dy.mul(dy))));
    const double blur = Chance(rng, 0.6) ? Uniform(rng, 0.3, 2.0) : 0.0;
    // With an automatic kernel size a sigma of 0 is invalid, so a sharp photo skips the call.
    if (blur > 0)
        cv::GaussianBlur(img, img, cv::Size(0, 0), blur);
    // Added after the blur, so the noise stays fine even in a defocused photo.
    const cv::Mat noise = Plain(size, cv::Scalar(0, 0, 0), Uniform(rng, 1, 7), 0.5, rng);
    img += noise;
    // Rounds and clips to 0..255, which turns strong glare into flat white.
    img.convertTo(photo.bgr, CV_8UC3);
    return photo;
}

// A photo without documents gives the scene row alone. Values are not escaped, so the file name
// and kinds must hold no tab or line break.
std::string PhoneTruthRows(const std::string& file, const PhonePhoto& photo)
{
    std::ostringstream out;
    out << file << "\tscene\t" << photo.scene << '\n';
    for (size_t n = 0; n < photo.docs.size(); ++n) {
        const PhoneTruth& d = photo.docs[n];
        const std::string doc = "doc" + std::to_string(n + 1);
        out << file << '\t' << doc << ".kind\t" << d.kind << '\n';
        out << file << '\t' << doc << ".corners\t";
        for (int i = 0; i < 4; ++i)
            out << (i ? " " : "") << cvRound(d.corners[i].x) << ' ' << cvRound(d.corners[i].y);
        out << '\n';
        out << file << '\t' << doc << ".turn\t" << cvRound(d.turnDegrees) << '\n';
        out << file << '\t' << doc << ".perspective\t" << cvRound(d.perspectiveDegrees) << '\n';
    }
    return out.str();
}

std::vector<PhoneDocument> FolderDocuments(const std::string& dir)
{
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // With the error code a missing folder gives an empty list instead of an exception. The
    // extension test is case-sensitive, so ".JPG" is passed over.
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        const std::string ext = entry.path().extension().string();
        if (ext == ".jpg" || ext == ".png")
            files.push_back(entry.path());
    }
    // Directory order is unspecified and documents are picked by index, so sorting is what lets a
    // seed pick the same files again.
    std::sort(files.begin(), files.end());
    std::vector<PhoneDocument> documents;
    for (const auto& file : files) {
        cv::Mat image = cv::imread(file.string(), cv::IMREAD_COLOR);
        if (image.empty())
            continue;
        // Never below 1, so large photos keep their size: 600 x 400 grows by 1.5 to 900 x 600,
        // while 1200 x 800 is left alone.
        const double grow = std::max(1.0, 900.0 / std::max(image.cols, image.rows));
        if (grow > 1.0)
            cv::resize(image, image, cv::Size(), grow, grow, cv::INTER_CUBIC);
        documents.push_back({image, file.filename().string()});
    }
    return documents;
}

} // namespace cardgen
