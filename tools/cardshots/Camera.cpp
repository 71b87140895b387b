/*
 * Simulates a photo of a flat card lying on a surface, together with the exact place of its
 * corners. TakePhoto projects the card's corners first, because their size in pixels decides the
 * resolution requested from the draw callback, and the resulting homography then places the card,
 * the hand and the folder alike. Layers are painted from back to front: ground, palm, folder,
 * shadow, card, thumb. Light, blur and noise follow in that order on float BGR pixels, which may
 * exceed 255 until the last step rounds them to 8 bits. Randomness comes from the one Rng passed
 * along, so an added or removed draw alters what is drawn after it.
 */
#include "Camera.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace cardshots {

namespace {

// Smooth random field in [-1, 1] of the given size: a coarse grid of random values interpolated.
cv::Mat SmoothNoise(Rng& rng, cv::Size size, int cellsX, int cellsY)
{
    // The number of cells sets the size of the patches: 3 x 3 gives a slow drift over the photo,
    // 40 x 30 a visible grain. Cubic interpolation can pass slightly beyond the grid's own values.
    cv::Mat coarse(cellsY, cellsX, CV_32F);
    for (int y = 0; y < cellsY; ++y)
        for (int x = 0; x < cellsX; ++x)
            coarse.at<float>(y, x) = static_cast<float>(rng.Real(-1.0, 1.0));
    cv::Mat out;
    cv::resize(coarse, out, size, 0, 0, cv::INTER_CUBIC);
    return out;
}

// Shifts each channel by its own amount, so the hue changes as well as the brightness, and clamps
// to 0-255. A base of 120 with spread 100 lands between 20 and 220.
cv::Vec3f Colour(Rng& rng, cv::Vec3f base, float spread)
{
    for (int k = 0; k < 3; ++k)
        base[k] = std::clamp(base[k] + static_cast<float>(rng.Real(-spread, spread)), 0.f, 255.f);
    return base;
}

// Wood: grain lines bent by a smooth field, in a brown, grey or white finish.
cv::Mat Desk(Rng& rng, cv::Size size)
{
    static const cv::Vec3f finishes[] = {
        {60, 100, 150}, {40, 70, 110}, {150, 160, 165}, {200, 205, 210}, {90, 130, 175}};
    const cv::Vec3f base = Colour(rng, finishes[rng.Int(0, 4)], 15);
    const cv::Mat bend = SmoothNoise(rng, size, 6, 4);
    // The grain runs within 0.3 radians of one of the photo's axes, either of them equally likely.
    const double angle = rng.Real(-0.3, 0.3) + (rng.Chance(0.5) ? 0.0 : kPi / 2);
    // Tied to the photo's width so that the grain looks alike at any resolution: 8 to 30 pixels
    // for a width of 2000.
    const double period = size.width * rng.Real(0.004, 0.015);
    const double depth = rng.Real(0.05, 0.2);
    const double ca = std::cos(angle), sa = std::sin(angle);
    cv::Mat out(size, CV_32FC3);
    for (int y = 0; y < size.height; ++y) {
        const float* b = bend.ptr<float>(y);
        auto* o = out.ptr<cv::Vec3f>(y);
        for (int x = 0; x < size.width; ++x) {
            // u counts grain lines across the surface; the bend field moves them by up to about
            // four lines, which makes the waviness.
            const double u = (x * ca + y * sa) / period + 4.0 * b[x];
            // The slower sine varies the contrast of the lines between 0.2 and 1 over about 17
            // lines, so the pattern does not look like an even grating. The gain stays within 1
            // plus or minus depth.
            const double g = 1.0 + depth * std::sin(2 * kPi * u) * (0.6 + 0.4 * std::sin(0.37 * u));
            o[x] = base * static_cast<float>(g);
        }
    }
    return out;
}

// Cloth: a fine weave with a slow colour drift.
cv::Mat Cloth(Rng& rng, cv::Size size)
{
    const cv::Vec3f base = Colour(rng, cv::Vec3f(120, 120, 120), 100);
    // The floor keeps a thread above two pixels, below which the weave would alias into false
    // patterns. It acts only on photos narrower than 1250 pixels.
    const double period = std::max(2.5, size.width * rng.Real(0.002, 0.005));
    const cv::Mat drift = SmoothNoise(rng, size, 5, 4);
    cv::Mat out(size, CV_32FC3);
    for (int y = 0; y < size.height; ++y) {
        const float* d = drift.ptr<float>(y);
        auto* o = out.ptr<cv::Vec3f>(y);
        for (int x = 0; x < size.width; ++x) {
            // The two sines average to -1 to 1, so the weave changes the brightness by at most 8%.
            const double w = 0.5 * (std::sin(2 * kPi * x / period) + std::sin(2 * kPi * y / period));
            o[x] = base * static_cast<float>(1.0 + 0.08 * w + 0.12 * d[x]);
        }
    }
    return out;
}

// Paper or a plain table: nearly flat light grey with a drift.
cv::Mat Plain(Rng& rng, cv::Size size)
{
    const cv::Vec3f base = Colour(rng, cv::Vec3f(200, 200, 200), 40);
    const cv::Mat drift = SmoothNoise(rng, size, 3, 3);
    cv::Mat out(size, CV_32FC3);
    for (int y = 0; y < size.height; ++y) {
        const float* d = drift.ptr<float>(y);
        auto* o = out.ptr<cv::Vec3f>(y);
        for (int x = 0; x < size.width; ++x)
            o[x] = base * static_cast<float>(1.0 + 0.1 * d[x]);
    }
    return out;
}

cv::Vec3f SkinColour(Rng& rng)
{
    return Colour(rng, cv::Vec3f(120, 150, 200), 25);
}

// Fills a polygon (photo coordinates) with a skin tone lit from its upper part.
void Skin(cv::Mat& img, const std::vector<cv::Point>& poly, cv::Vec3f skin)
{
    cv::Mat mask = cv::Mat::zeros(img.size(), CV_8U);
    cv::fillPoly(mask, std::vector<std::vector<cv::Point>>{poly}, cv::Scalar(255), cv::LINE_AA);
    // Clipped to the image, because a hand may reach past the photo's edge and the loops below
    // index rows directly. A polygon wholly outside gives an empty box and paints nothing.
    const cv::Rect box = cv::boundingRect(poly) & cv::Rect(0, 0, img.cols, img.rows);
    // The floor of 1 prevents a division by zero for an empty box.
    const double diag = std::max(1.0, std::hypot(box.width, box.height));
    const cv::Point2d light(box.x + 0.35 * box.width, box.y + 0.3 * box.height);
    for (int y = box.y; y < box.y + box.height; ++y) {
        const uchar* m = mask.ptr<uchar>(y);
        auto* o = img.ptr<cv::Vec3f>(y);
        for (int x = box.x; x < box.x + box.width; ++x) {
            if (m[x] == 0)
                continue;
            // Brightest at the light point with 1.05, falling by 0.3 per box diagonal: half a
            // diagonal away the factor is 0.9.
            const double shade = std::clamp(1.05 - 0.3 * std::hypot(x - light.x, y - light.y) / diag, 0.75, 1.05);
            // The antialiased mask serves as opacity, so the outline blends into what lies
            // beneath.
            const float a = m[x] / 255.f;
            o[x] = o[x] * (1.f - a) + skin * static_cast<float>(shade) * a;
        }
    }
}

// An ellipse in card millimetres (centre, semi-axes), mapped into the photo by the card's homography.
std::vector<cv::Point> MappedEllipse(const cv::Matx33d& mmToPhoto, cv::Point2d c, double ax, double ay, double turn)
{
    // Takes a point every 5 degrees, turns it by turn radians about the centre and projects it.
    // Mapping the outline point by point gives the shape the same perspective as the card, which
    // scaling the axes could not do.
    std::vector<cv::Point> pts;
    for (int i = 0; i < 72; ++i) {
        const double t = 2 * kPi * i / 72;
        const double ex = ax * std::cos(t), ey = ay * std::sin(t);
        const cv::Vec3d p = mmToPhoto * cv::Vec3d(c.x + ex * std::cos(turn) - ey * std::sin(turn),
                                                  c.y + ex * std::sin(turn) + ey * std::cos(turn), 1.0);
        pts.emplace_back(static_cast<int>(p[0] / p[2]), static_cast<int>(p[1] / p[2]));
    }
    return pts;
}

// The licence's folder under the card: its open cover, a few millimetres wider than the card, and the facing
// half beside it, in a dark grained plastic.
void Folder(Rng& rng, cv::Mat& bg, const cv::Matx33d& mmToPhoto, double w, double h)
{
    static const cv::Vec3f covers[] = {{30, 30, 32}, {25, 35, 70}, {60, 35, 25}, {35, 45, 40}};
    const cv::Vec3f cover = Colour(rng, covers[rng.Int(0, 3)], 10);
    // m is the cover's margin around the card in millimetres; the other distances are multiples of
    // it.
    const double m = rng.Real(2.0, 6.0);
    const double side = rng.Chance(0.5) ? -1.0 : 1.0;
    // The facing half lies left or right of the card. For a card 85 wide with m = 4 and the half
    // on the right, the folder runs from -4 to 182 and the fold sits at 91, outside the card, so
    // the card does not hide it.
    const double x0 = side < 0 ? -w - 3 * m : -m, x1 = side < 0 ? w + m : 2 * w + 3 * m;
    std::vector<cv::Point> poly;
    for (const cv::Point2d q :
         {cv::Point2d(x0, -m), cv::Point2d(x1, -m), cv::Point2d(x1, h + m), cv::Point2d(x0, h + m)}) {
        const cv::Vec3d p = mmToPhoto * cv::Vec3d(q.x, q.y, 1.0);
        poly.emplace_back(static_cast<int>(p[0] / p[2]), static_cast<int>(p[1] / p[2]));
    }
    cv::Mat mask = cv::Mat::zeros(bg.size(), CV_8U);
    cv::fillPoly(mask, std::vector<std::vector<cv::Point>>{poly}, cv::Scalar(255), cv::LINE_AA);
    // Drawn over the whole photo and not just the folder; the mask below confines it, and the
    // grain varies the cover by about 15%.
    const cv::Mat grain = SmoothNoise(rng, bg.size(), 40, 30);
    // The fold between the halves.
    const double fx = side < 0 ? -1.5 * m : w + 1.5 * m;
    const cv::Vec3d f0 = mmToPhoto * cv::Vec3d(fx, -m, 1.0), f1 = mmToPhoto * cv::Vec3d(fx, h + m, 1.0);
    for (int y = 0; y < bg.rows; ++y) {
        const uchar* a = mask.ptr<uchar>(y);
        const float* g = grain.ptr<float>(y);
        auto* o = bg.ptr<cv::Vec3f>(y);
        for (int x = 0; x < bg.cols; ++x) {
            if (a[x] == 0)
                continue;
            const float t = a[x] / 255.f;
            o[x] = o[x] * (1.f - t) + cover * (1.f + 0.15f * g[x]) * t;
        }
    }
    // The fold is the cover at half brightness. Its width grows with the photo: 2 pixels at 1280,
    // 5 at 3000.
    cv::line(bg, cv::Point(static_cast<int>(f0[0] / f0[2]), static_cast<int>(f0[1] / f0[2])),
             cv::Point(static_cast<int>(f1[0] / f1[2]), static_cast<int>(f1[1] / f1[2])),
             cv::Scalar(cover[0] * 0.5, cover[1] * 0.5, cover[2] * 0.5), std::max(1, bg.cols / 600), cv::LINE_AA);
}

// Angles are in radians. Applied to a column vector, the product turns about z first, while the
// card still lies in its own plane, and tilts it afterwards; another order would give a different
// pose.
cv::Matx33d Rotation(double ax, double ay, double az)
{
    const cv::Matx33d rx(1, 0, 0, 0, std::cos(ax), -std::sin(ax), 0, std::sin(ax), std::cos(ax));
    const cv::Matx33d ry(std::cos(ay), 0, std::sin(ay), 0, 1, 0, -std::sin(ay), 0, std::cos(ay));
    const cv::Matx33d rz(std::cos(az), -std::sin(az), 0, std::sin(az), std::cos(az), 0, 0, 0, 1);
    return rx * ry * rz;
}

} // namespace

// Calls draw once, with the pixels per millimetre it needs, and expects back a colour image, an
// alpha of the same size and the scale really used. sizeMm is the card's size in millimetres, and
// folder only allows a folder, which then appears in 6 of 10 photos. The corners are returned as
// top-left, top-right, bottom-left, bottom-right of the card, whatever its pose.
Photo TakePhoto(Rng& rng, const DrawSide& draw, cv::Size2d sizeMm, bool folder)
{
    const double W = sizeMm.width, H = sizeMm.height;
    Photo photo;
    static const double aspects[] = {4.0 / 3.0, 3.0 / 2.0, 16.0 / 9.0};
    const int width = rng.Int(1280, 3000);
    const int height = static_cast<int>(std::lround(width / aspects[rng.Int(0, 2)]));
    const cv::Size size(width, height);

    // The pose: a tilt of up to 20 degrees in any direction, a turn in the card's plane of up to 10 degrees, seen
    // through a lens of focal length about the photo's width.
    const double tilt = 20.0 * std::sqrt(rng.Real(0.0, 1.0)) * kPi / 180.0;
    // Direction and tilt form a point in a disc, and the square root above spreads such points
    // evenly over its area instead of crowding them at the centre: a draw of 0.25 gives a tilt of
    // 10 degrees.
    const double towards = rng.Real(0.0, 2 * kPi);
    const double turn = rng.Real(-10.0, 10.0) * kPi / 180.0;
    const cv::Matx33d r = Rotation(tilt * std::cos(towards), tilt * std::sin(towards), turn);
    const double focal = width * rng.Real(0.75, 1.3);
    // The distance at which an untilted card would fill 60% of the width, 1.25 to 2.17 card widths
    // away. The size is reset below, so this only sets how strong the perspective is, and it keeps
    // the tilted corners well in front of the lens.
    const double distance = focal * W / (0.6 * width);
    const cv::Point2d mmCorners[4] = {{0, 0}, {W, 0}, {0, H}, {W, H}};
    cv::Point2d img[4];
    for (int i = 0; i < 4; ++i) {
        // Measured from the card's middle, so that it tilts and turns about its centre.
        const cv::Vec3d p = r * cv::Vec3d(mmCorners[i].x - W / 2, mmCorners[i].y - H / 2, 0.0);
        const double z = distance + p[2];
        img[i] = {focal * p[0] / z, focal * p[1] / z};
    }
    // Scale the projection so that the card spans 40-85% of the photo's width (and fits its height), then place it.
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (const auto& p : img) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    const double margin = 0.03 * width;
    double k = rng.Real(0.40, 0.85) * width / (maxX - minX);
    // The height can be the tighter limit. A photo of 2000 x 1125 has a margin of 60, so the card
    // may be at most 1005 high, whatever width was drawn.
    k = std::min(k, (height - 2 * margin) / (maxY - minY));
    // The card and its margins take at most 91% of the width, so this range is never empty. When
    // the height limit has just been applied, the vertical range shrinks to a point, and the max
    // below keeps rounding from turning its bounds around.
    const double offX = rng.Real(margin - k * minX, width - margin - k * maxX);
    const double offY = rng.Real(margin - k * minY, std::max(margin - k * minY, height - margin - k * maxY));
    for (int i = 0; i < 4; ++i) {
        img[i] = {offX + k * img[i].x, offY + k * img[i].y};
        photo.corners[i] = cv::Point2f(static_cast<float>(img[i].x), static_cast<float>(img[i].y));
    }

    // The card is drawn at a quarter more pixels per millimetre than its nearest edge shows.
    double scale = 0.0;
    scale = std::max(scale, cv::norm(img[1] - img[0]) / W);
    scale = std::max(scale, cv::norm(img[3] - img[2]) / W);
    scale = std::max(scale, cv::norm(img[2] - img[0]) / H);
    scale = std::max(scale, cv::norm(img[3] - img[1]) / H);
    // An edge of 1200 pixels over 85 mm is 14.1 pixels per millimetre, so about 17.6 are
    // requested. The clamp bounds the size of the drawing for tiny and huge cards.
    const CardImage card = draw(std::clamp(1.25 * scale, 6.0, 40.0));
    // These must be listed in the order of photo.corners, or the card would be mirrored or
    // twisted.
    const cv::Point2f src[4] = {{0.f, 0.f},
                                {static_cast<float>(card.bgr.cols), 0.f},
                                {0.f, static_cast<float>(card.bgr.rows)},
                                {static_cast<float>(card.bgr.cols), static_cast<float>(card.bgr.rows)}};
    const cv::Mat h = cv::getPerspectiveTransform(src, photo.corners);
    const cv::Matx33d cardToPhoto(h);
    // Uses the scale the card reports, not the one requested. With it, hand and folder can be
    // given in millimetres from the card's top-left corner and still follow its pose.
    const cv::Matx33d mmToCard(card.pxPerMm, 0, 0, 0, card.pxPerMm, 0, 0, 0, 1);
    const cv::Matx33d mmToPhoto = cardToPhoto * mmToCard;

    // What lies behind the card.
    const int ground = rng.Int(0, 9);
    // 0 to 3 give wood, 4 and 5 cloth, the rest a plain surface. A hand needs 8 or more, so it
    // appears only over the plain one.
    cv::Mat bg = ground < 4 ? Desk(rng, size) : ground < 6 ? Cloth(rng, size) : Plain(rng, size);
    const bool hand = ground >= 8;
    // Chosen once, so that palm and thumb match.
    const cv::Vec3f skin = SkinColour(rng);
    if (hand) {
        // The palm under the card, reaching out past one side.
        const double side = rng.Chance(0.5) ? -1.0 : 1.0;
        // For a card 85 wide with the hand on the right, the palm is centred at 72.5 and shows
        // about 31 mm beyond the edge; the card covers the rest when it is laid on top.
        Skin(bg, MappedEllipse(mmToPhoto, {W / 2 + side * 30.0, H * 0.7}, 45.0, 32.0, 0.3 * side), skin);
    }

    // Painted after the palm and before the card, so the folder lies between them. Without the
    // folder flag no chance is drawn.
    if (folder && rng.Chance(0.6))
        Folder(rng, bg, mmToPhoto, W, H);

    cv::Mat cardF, alpha, alphaF;
    cv::warpPerspective(card.bgr, cardF, h, size, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
    cv::warpPerspective(card.alpha, alpha, h, size, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
    cardF.convertTo(cardF, CV_32FC3);
    // Opacity from 0 to 1, used three times: for the shadow's shape, for laying the card down and
    // for keeping the glare on it.
    alpha.convertTo(alphaF, CV_32F, 1.0 / 255.0);

    // A soft shadow beside the card.
    {
        cv::Mat shadow;
        const double sigma = width * rng.Real(0.004, 0.02);
        const cv::Matx23d shift(1, 0, width * rng.Real(-0.015, 0.015), 0, 1, width * rng.Real(-0.015, 0.015));
        // The shadow is the card's own outline, moved by up to 1.5% of the width and blurred. It
        // darkens bg before the card is laid down, so the card does not receive its own shadow.
        cv::warpAffine(alphaF, shadow, shift, size);
        cv::GaussianBlur(shadow, shadow, cv::Size(), sigma);
        const float strength = static_cast<float>(rng.Real(0.15, 0.5));
        for (int y = 0; y < height; ++y) {
            auto* o = bg.ptr<cv::Vec3f>(y);
            const float* s = shadow.ptr<float>(y);
            for (int x = 0; x < width; ++x)
                o[x] *= 1.f - strength * s[x];
        }
    }
    // From here on bg holds the whole picture and no longer just the background.
    for (int y = 0; y < height; ++y) {
        auto* o = bg.ptr<cv::Vec3f>(y);
        const auto* c = cardF.ptr<cv::Vec3f>(y);
        const float* a = alphaF.ptr<float>(y);
        for (int x = 0; x < width; ++x)
            o[x] = o[x] * (1.f - a[x]) + c[x] * a[x];
    }
    if (hand) {
        // A thumb over one long side's margin, short of the printing.
        const bool left = rng.Chance(0.5);
        const double reach = rng.Real(1.5, 3.0);
        const double y = rng.Real(16.0 * H / 54.0, 40.0 * H / 54.0);
        // The ellipse reaches 7 mm sideways, so its centre sits 7 mm back from the wanted reach: a
        // reach of 2 puts it at -5 on the left, or at W + 5 on the right. A turned thumb reaches a
        // fraction of a millimetre further.
        const double cx = left ? reach - 7.0 : W - reach + 7.0;
        Skin(bg, MappedEllipse(mmToPhoto, {cx, y}, 7.0, 10.0, rng.Real(-0.3, 0.3)), skin);
    }

    // Light: a slope across the photo, a brighter spot, the lens's fall-off towards the corners, a colour cast, and
    // now and then a glare on the laminate.
    const double exposure = rng.Real(0.8, 1.12);
    const double gx = rng.Real(-0.35, 0.35), gy = rng.Real(-0.35, 0.35);
    const cv::Point2d spot(rng.Real(0.0, width), rng.Real(0.0, height));
    const double spotR = width * rng.Real(0.2, 0.6), spotA = rng.Real(0.0, 0.3);
    const double vignette = rng.Real(0.1, 0.45);
    const cv::Vec3f cast(static_cast<float>(rng.Real(0.86, 1.12)), static_cast<float>(rng.Real(0.95, 1.05)),
                         static_cast<float>(rng.Real(0.86, 1.12)));
    const bool glare = rng.Chance(0.2);
    // Lies between the top-left and bottom-right corners, so that the glare falls on or near the
    // card.
    const cv::Point2d glareAt(rng.Real(img[0].x, img[3].x), rng.Real(img[0].y, img[3].y));
    const double glareR = width * rng.Real(0.04, 0.12), glareA = rng.Real(15.0, 45.0);
    const double halfDiag = std::hypot(width / 2.0, height / 2.0);
    for (int y = 0; y < height; ++y) {
        auto* o = bg.ptr<cv::Vec3f>(y);
        const float* a = alphaF.ptr<float>(y);
        for (int x = 0; x < width; ++x) {
            const double rr = std::hypot(x - width / 2.0, y - height / 2.0) / halfDiag;
            // rr is 0 in the middle and 1 in the corners. A vignette of 0.45 leaves 0.55 squared,
            // about 30% of the light, in a corner; 0.1 leaves 81%.
            const double fall = std::pow(1.0 - vignette * rr * rr, 2.0);
            // Each axis adds at most 0.175 at the photo's edge, so the factor stays between 0.65
            // and 1.35 and cannot turn negative.
            const double slope = 1.0 + gx * (x - width / 2.0) / width + gy * (y - height / 2.0) / height;
            const double d2 = (x - spot.x) * (x - spot.x) + (y - spot.y) * (y - spot.y);
            const double light = exposure * fall * slope * (1.0 + spotA * std::exp(-d2 / (2 * spotR * spotR)));
            cv::Vec3f v = o[x] * static_cast<float>(light);
            for (int k2 = 0; k2 < 3; ++k2)
                v[k2] *= cast[k2];
            // Added after the colour cast, so the glare is neutral white, and weighted by the
            // card's opacity, so the surface around the card gets none.
            if (glare && a[x] > 0.f) {
                const double g2 = (x - glareAt.x) * (x - glareAt.x) + (y - glareAt.y) * (y - glareAt.y);
                v += cv::Vec3f::all(static_cast<float>(a[x] * glareA * std::exp(-g2 / (2 * glareR * glareR))));
            }
            o[x] = v;
        }
    }

    // Focus and motion.
    const double unit = std::max(1.0, width / 1800.0);
    const double defocus = rng.Real(0.2, 1.4) * unit;
    cv::GaussianBlur(bg, bg, cv::Size(), defocus);
    if (rng.Chance(0.3)) {
        const int len = std::max(2, static_cast<int>(std::lround(rng.Real(2.0, 7.0) * unit)));
        // Half a circle is enough, because a stroke smears the same in both directions.
        const double a = rng.Real(0.0, kPi);
        // The stroke passes through the centre of an odd-sized kernel, so the blur does not shift
        // the picture against the corners. A length of 6 gives 13 x 13 with a stroke from column 3
        // to 9 at angle 0.
        cv::Mat kernel = cv::Mat::zeros(2 * len + 1, 2 * len + 1, CV_32F);
        cv::line(kernel,
                 cv::Point(len - static_cast<int>(std::lround(len * std::cos(a) / 2)),
                           len - static_cast<int>(std::lround(len * std::sin(a) / 2))),
                 cv::Point(len + static_cast<int>(std::lround(len * std::cos(a) / 2)),
                           len + static_cast<int>(std::lround(len * std::sin(a) / 2))),
                 cv::Scalar(1.0), 1, cv::LINE_AA);
        // Weights that sum to 1 keep the brightness unchanged.
        kernel /= cv::sum(kernel)[0];
        cv::filter2D(bg, bg, -1, kernel);
    }

    // Sensor noise: read noise and shot noise growing with the signal, a little stronger in blue.
    const double read = rng.Real(1.5, 6.0), shot = rng.Real(0.1, 0.45);
    cv::Mat n1(size, CV_32FC3), n2(size, CV_32FC3);
    // Seeds OpenCV's per-thread generator from rng, so the noise repeats with the photo's other
    // choices. The two fields must be independent for their variances to add.
    cv::theRNG().state = rng.Next();
    cv::randn(n1, cv::Scalar::all(0), cv::Scalar::all(1));
    cv::randn(n2, cv::Scalar::all(0), cv::Scalar::all(1));
    photo.bgr.create(size, CV_8UC3);
    for (int y = 0; y < height; ++y) {
        const auto* o = bg.ptr<cv::Vec3f>(y);
        const auto* a = n1.ptr<cv::Vec3f>(y);
        const auto* b = n2.ptr<cv::Vec3f>(y);
        auto* d = photo.bgr.ptr<cv::Vec3b>(y);
        for (int x = 0; x < width; ++x) {
            for (int k2 = 0; k2 < 3; ++k2) {
                // Keeps the square root below defined.
                const double v = std::max(0.f, o[x][k2]);
                const double gain = k2 == 0 ? 1.25 : 1.0;
                // With read 4, shot 0.3 and a value of 100, the parts are 4 and 3 levels, together
                // 5, or 6.25 in blue. The cast rounds and clips to 0-255, the first point at which
                // bright areas lose their excess.
                d[x][k2] = cv::saturate_cast<uchar>(v + gain * (read * a[x][k2] + shot * std::sqrt(v) * b[x][k2]));
            }
        }
    }
    // Only stored with the photo; the pixels returned here are uncompressed.
    photo.jpegQuality = rng.Int(60, 95);
    return photo;
}

} // namespace cardshots
