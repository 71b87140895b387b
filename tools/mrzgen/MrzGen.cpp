// The generator's photographs: the composition of pages (alone, two sides of a card, an open booklet upright or on
// its side), its placement by a homography (scale, in-plane tilt, an out-of-plane turn seen by a camera), the scene
// and the camera's degradations; and the mix of cases drawn from a seed.
#include "Draw.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace mrzgen {

namespace {

double Uniform(std::mt19937& rng, double lo, double hi)
{
    return std::uniform_real_distribution<double>(lo, hi)(rng);
}

const char* FontFile(Face face)
{
    switch (face) {
    case Face::OcrB:
        return "OCRB.otf";
    case Face::DejaVuMono:
        return "DejaVuSansMono.ttf";
    case Face::LiberationMono:
        return "LiberationMono-Regular.ttf";
    case Face::TlwgMono:
        return "TlwgMono.ttf";
    }
    return "OCRB.otf";
}

constexpr Face kFaces[] = {Face::OcrB, Face::DejaVuMono, Face::LiberationMono, Face::TlwgMono};

// Coverage of a card with rounded corners (ID-1 cards have corners of about 3 mm).
cv::Mat RoundedMask(cv::Size size, int radius)
{
    cv::Mat mask(size, CV_8UC1, cv::Scalar(0));
    const int r = std::max(1, std::min(radius, std::min(size.width, size.height) / 4));
    cv::rectangle(mask, cv::Rect(r, 0, size.width - 2 * r, size.height), 255, cv::FILLED);
    cv::rectangle(mask, cv::Rect(0, r, size.width, size.height - 2 * r), 255, cv::FILLED);
    for (cv::Point c : {cv::Point(r, r), cv::Point(size.width - 1 - r, r), cv::Point(r, size.height - 1 - r),
                        cv::Point(size.width - 1 - r, size.height - 1 - r)})
        cv::circle(mask, c, r, 255, cv::FILLED, cv::LINE_AA);
    return mask;
}

std::array<cv::Point2f, 4> Corners(cv::Size size)
{
    const float w = static_cast<float>(size.width), h = static_cast<float>(size.height);
    return {cv::Point2f(0, 0), cv::Point2f(w, 0), cv::Point2f(0, h), cv::Point2f(w, h)};
}

void Shift(std::array<cv::Point2f, 4>& quad, cv::Point2f by)
{
    for (cv::Point2f& p : quad)
        p += by;
}

// A point of an image of `size` after a clockwise quarter turn (`turns` of them).
cv::Point2f Turned(cv::Point2f p, cv::Size size, int turns)
{
    const float w = static_cast<float>(size.width), h = static_cast<float>(size.height);
    switch (((turns % 4) + 4) % 4) {
    case 1:
        return {h - p.y, p.x};
    case 2:
        return {w - p.x, h - p.y};
    case 3:
        return {p.y, w - p.x};
    default:
        return p;
    }
}

cv::Mat TurnImage(const cv::Mat& image, int turns)
{
    cv::Mat out;
    switch (((turns % 4) + 4) % 4) {
    case 1:
        cv::rotate(image, out, cv::ROTATE_90_CLOCKWISE);
        return out;
    case 2:
        cv::rotate(image, out, cv::ROTATE_180);
        return out;
    case 3:
        cv::rotate(image, out, cv::ROTATE_90_COUNTERCLOCKWISE);
        return out;
    default:
        return image;
    }
}

// The composition the case shows, in millimetres.
cv::Size2d CompositionMm(const Case& c)
{
    const cv::Size2d mm = DocumentMm(c.kind);
    switch (c.scene) {
    case Scene::TwoSides:
        return {2 * mm.width + 8, mm.height};
    case Scene::Booklet:
        return {mm.width + 6, 2 * mm.height + 6};
    case Scene::BookletSide:
        return {2 * mm.height + 6, mm.width + 6};
    default:
        return mm;
    }
}

// The photo's upright frame.
cv::Size Frame(const Case& c)
{
    const int longSide = std::clamp(c.size, 64, 8000);
    const int shortSide = std::max(32, static_cast<int>(std::lround(longSide * std::clamp(c.aspect, 0.3, 1.0))));
    return c.portrait ? cv::Size(shortSide, longSide) : cv::Size(longSide, shortSide);
}

// Photo pixels per millimetre of the document as the case places it (before perspective).
double PhotoPpmm(const Case& c)
{
    const cv::Size frame = Frame(c);
    const cv::Size2d mm = CompositionMm(c);
    return std::clamp(c.share, 0.1, 1.0) * std::min(frame.width / mm.width, frame.height / mm.height);
}

// The document's pages composed on one canvas, the zone's quad in its pixels; `turn` receives the quarter turn a
// booklet on its side adds.
Canvas Compose(Generator::Fonts& fonts, const Case& c, double ppmm, std::mt19937& rng, int& turn)
{
    const Holder holder = RandomHolder(c.kind, rng);
    const std::vector<std::string> lines = ZoneLines(c.kind, holder);
    Canvas page = DrawDataPage(fonts, c, holder, lines, ppmm, rng);
    const cv::Size size = page.bgr.size();
    const bool card = c.kind == ZoneKind::TD1 || c.kind == ZoneKind::TD2;
    turn = 0;
    if (c.scene == Scene::Table || c.scene == Scene::Hands) {
        page.mask = card ? RoundedMask(size, static_cast<int>(3.2 * ppmm)) : page.mask;
        return page;
    }
    if (c.scene == Scene::TwoSides) {
        const int gap = static_cast<int>(8 * ppmm);
        Canvas out;
        out.bgr = cv::Mat(size.height, 2 * size.width + gap, CV_8UC3, cv::Scalar(0, 0, 0));
        out.mask = cv::Mat(out.bgr.size(), CV_8UC1, cv::Scalar(0));
        const bool zoneFirst = rng() % 3 == 0;
        const cv::Rect first(0, 0, size.width, size.height), second(size.width + gap, 0, size.width, size.height);
        const cv::Mat other = DrawOtherSide(fonts, c, holder, size, ppmm, rng);
        page.bgr.copyTo(out.bgr(zoneFirst ? first : second));
        other.copyTo(out.bgr(zoneFirst ? second : first));
        const cv::Mat round = RoundedMask(size, static_cast<int>(3.2 * ppmm));
        round.copyTo(out.mask(first));
        round.copyTo(out.mask(second));
        out.zone = page.zone;
        if (!zoneFirst)
            Shift(out.zone, cv::Point2f(static_cast<float>(second.x), 0));
        return out;
    }
    // An open booklet: the facing page above the data page inside the cover's rim, a shadow along the fold.
    const int rim = static_cast<int>(3 * ppmm);
    const cv::Scalar covers[] = {{40, 30, 120}, {90, 40, 20}, {40, 70, 30}, {30, 30, 30}};
    Canvas out;
    out.bgr = cv::Mat(2 * size.height + 2 * rim, size.width + 2 * rim, CV_8UC3, covers[rng() % 4]);
    out.mask = RoundedMask(out.bgr.size(), rim);
    DrawOtherSide(fonts, c, holder, size, ppmm, rng).copyTo(out.bgr(cv::Rect(rim, rim, size.width, size.height)));
    page.bgr.copyTo(out.bgr(cv::Rect(rim, rim + size.height, size.width, size.height)));
    const int fold = rim + size.height, shadow = std::max(2, static_cast<int>(4 * ppmm));
    for (int y = fold - shadow; y < fold + shadow; ++y) {
        const double f = 0.55 + 0.45 * std::abs(y - fold) / static_cast<double>(shadow);
        cv::Mat row = out.bgr.row(y).colRange(rim, rim + size.width);
        row.convertTo(row, -1, f);
    }
    out.zone = page.zone;
    Shift(out.zone, cv::Point2f(static_cast<float>(rim), static_cast<float>(rim + size.height)));
    if (c.scene == Scene::BookletSide) {
        turn = rng() % 2 == 0 ? 1 : 3;
        const cv::Size before = out.bgr.size();
        out.bgr = TurnImage(out.bgr, turn);
        out.mask = TurnImage(out.mask, turn);
        for (cv::Point2f& p : out.zone)
            p = Turned(p, before, turn);
    }
    return out;
}

// The homography that lays the canvas in the frame: scaled by `scale` about its centre, turned in the plane by the
// tilt (text rising to the right for positive degrees), turned out of the plane about an axis at `axis` radians by
// the perspective and seen by a camera of focal length `focal`, its centre at `centre`.
cv::Matx33d Placement(cv::Size canvas, double scale, double tiltDegrees, double perspectiveDegrees, double axis,
                      double focal, cv::Point2d centre)
{
    const double t = tiltDegrees * M_PI / 180, p = perspectiveDegrees * M_PI / 180;
    // Rotation by p about the unit axis k = (cos axis, sin axis, 0): R = I + sin p K + (1 - cos p) K^2.
    const double kx = std::cos(axis), ky = std::sin(axis);
    const cv::Matx33d K(0, 0, ky, 0, 0, -kx, -ky, kx, 0);
    const cv::Matx33d rot = cv::Matx33d::eye() + std::sin(p) * K + (1 - std::cos(p)) * (K * K);
    std::vector<cv::Point2f> from, to;
    for (const cv::Point2f& q : Corners(canvas)) {
        const double x = (q.x - canvas.width / 2.0) * scale, y = (q.y - canvas.height / 2.0) * scale;
        const cv::Vec3d flat(x * std::cos(t) + y * std::sin(t), -x * std::sin(t) + y * std::cos(t), 0);
        const cv::Vec3d r = rot * flat;
        const double z = focal + r[2];
        from.push_back(q);
        to.emplace_back(static_cast<float>(centre.x + focal * r[0] / z),
                        static_cast<float>(centre.y + focal * r[1] / z));
    }
    return cv::Matx33d(cv::getPerspectiveTransform(from, to));
}

cv::Point2f Apply(const cv::Matx33d& h, cv::Point2f p)
{
    const cv::Vec3d q = h * cv::Vec3d(p.x, p.y, 1);
    return {static_cast<float>(q[0] / q[2]), static_cast<float>(q[1] / q[2])};
}

} // namespace

std::vector<Face> InstalledFaces()
{
    std::vector<Face> faces;
    for (Face f : kFaces)
        if (!dictgen::FindFont(FontFile(f)).empty())
            faces.push_back(f);
    return faces;
}

const char* Name(Scene scene)
{
    switch (scene) {
    case Scene::Table:
        return "table";
    case Scene::Hands:
        return "hands";
    case Scene::TwoSides:
        return "two-sides";
    case Scene::Booklet:
        return "booklet";
    case Scene::BookletSide:
        return "booklet-side";
    }
    return "table";
}

const char* Name(Quality quality)
{
    switch (quality) {
    case Quality::Clean:
        return "clean";
    case Quality::Faint:
        return "faint";
    case Quality::Bold:
        return "bold";
    case Quality::Worn:
        return "worn";
    }
    return "clean";
}

const char* Name(Face face)
{
    switch (face) {
    case Face::OcrB:
        return "ocr-b";
    case Face::DejaVuMono:
        return "dejavu-mono";
    case Face::LiberationMono:
        return "liberation-mono";
    case Face::TlwgMono:
        return "tlwg-mono";
    }
    return "ocr-b";
}

const char* Name(Tint tint)
{
    switch (tint) {
    case Tint::White:
        return "white";
    case Tint::Pink:
        return "pink";
    case Tint::Green:
        return "green";
    case Tint::Blue:
        return "blue";
    }
    return "white";
}

Generator::Generator() : m_fonts(std::make_unique<Fonts>())
{
    for (Face f : kFaces) {
        const std::string path = dictgen::FindFont(FontFile(f));
        if (!path.empty())
            m_fonts->zone.emplace(f, std::make_unique<dictgen::GlyphRenderer>(path));
    }
    const std::string sans = dictgen::FindFont("DejaVuSans.ttf"), bold = dictgen::FindFont("DejaVuSans-Bold.ttf");
    if (!sans.empty())
        m_fonts->sans = std::make_unique<dictgen::GlyphRenderer>(sans);
    if (!bold.empty())
        m_fonts->sansBold = std::make_unique<dictgen::GlyphRenderer>(bold);
}

Generator::~Generator() = default;

Photo Generator::Render(const Case& c)
{
    Photo photo;
    const auto ocrb = m_fonts->zone.find(Face::OcrB);
    if (ocrb == m_fonts->zone.end() || !ocrb->second->ok())
        return photo;
    std::mt19937 rng(c.seed * 2654435761u + 12345u);
    const cv::Size frame = Frame(c);
    // The page is drawn at the photo's resolution, kept between 4 and 14 pixels per millimetre; a smaller photo is
    // made at a whole multiple of its size and reduced, as a camera's sensor averages.
    const double photoPpmm = PhotoPpmm(c);
    const double ppmm = std::clamp(photoPpmm, 4.0, 14.0);
    const int ss = photoPpmm < ppmm ? std::min(6, static_cast<int>(std::ceil(ppmm / photoPpmm))) : 1;
    const cv::Size big(frame.width * ss, frame.height * ss);

    {
        // The zone's content comes first from the seed, so that it does not depend on the scene's draws.
        std::mt19937 content(c.seed);
        photo.lines = ZoneLines(c.kind, RandomHolder(c.kind, content));
    }
    int bookletTurn = 0;
    std::mt19937 pageRng(c.seed);
    Canvas canvas = Compose(*m_fonts, c, ppmm, pageRng, bookletTurn);

    // Placement: scaled to fill the share, then shrunk until the document lies inside the frame, and moved within
    // what is left of it.
    const double axis = Uniform(rng, 0, 2 * M_PI), focal = Uniform(rng, 1.0, 1.6) * std::max(big.width, big.height);
    const double fill = std::clamp(c.share, 0.1, 1.0) * std::min(big.width / static_cast<double>(canvas.bgr.cols),
                                                                 big.height / static_cast<double>(canvas.bgr.rows));
    const double shiftX = Uniform(rng, -1, 1), shiftY = Uniform(rng, -1, 1);
    cv::Matx33d h;
    std::array<cv::Point2f, 4> outline{};
    for (double scale = fill;; scale *= 0.93) {
        h = Placement(canvas.bgr.size(), scale, c.tilt, std::clamp(c.perspective, 0.0, 60.0), axis, focal,
                      {big.width / 2.0, big.height / 2.0});
        const std::array<cv::Point2f, 4> corners = Corners(canvas.bgr.size());
        float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
        for (int k = 0; k < 4; ++k) {
            outline[static_cast<size_t>(k)] = Apply(h, corners[static_cast<size_t>(k)]);
            minX = std::min(minX, outline[static_cast<size_t>(k)].x);
            maxX = std::max(maxX, outline[static_cast<size_t>(k)].x);
            minY = std::min(minY, outline[static_cast<size_t>(k)].y);
            maxY = std::max(maxY, outline[static_cast<size_t>(k)].y);
        }
        const float margin = 0.01f * static_cast<float>(std::max(big.width, big.height));
        if ((minX >= margin && minY >= margin && maxX <= big.width - margin && maxY <= big.height - margin) ||
            scale < fill * 0.2) {
            // Move the document within the slack.
            const double sx = std::max(0.0, (minX - margin + (big.width - margin - maxX)) / 2.0),
                         sy = std::max(0.0, (minY - margin + (big.height - margin - maxY)) / 2.0);
            const cv::Matx33d move(1, 0, shiftX * sx, 0, 1, shiftY * sy, 0, 0, 1);
            h = move * h;
            break;
        }
    }
    for (int k = 0; k < 4; ++k)
        outline[static_cast<size_t>(k)] = Apply(h, Corners(canvas.bgr.size())[static_cast<size_t>(k)]);

    cv::Mat scene = DrawBackground(big, rng);
    {
        // The document is warped into the box its outline covers only, and laid over the scene through its
        // coverage (soft at the edges and the rounded corners).
        std::vector<cv::Point2f> pts(outline.begin(), outline.end());
        const cv::Rect box = cv::boundingRect(pts) & cv::Rect(0, 0, big.width, big.height);
        if (!box.empty()) {
            const cv::Matx33d to = cv::Matx33d(1, 0, -box.x, 0, 1, -box.y, 0, 0, 1) * h;
            // Colour and coverage warped together as one four-channel image.
            cv::Mat bgra, warped;
            cv::merge(std::vector<cv::Mat>{canvas.bgr, canvas.mask}, bgra);
            cv::warpPerspective(bgra, warped, cv::Mat(to), box.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT);
            for (int y = 0; y < box.height; ++y) {
                cv::Vec3b* s = scene.ptr<cv::Vec3b>(y + box.y) + box.x;
                const cv::Vec4b* w = warped.ptr<cv::Vec4b>(y);
                for (int x = 0; x < box.width; ++x) {
                    const int a = w[x][3];
                    if (a == 0)
                        continue;
                    if (a == 255) {
                        s[x] = cv::Vec3b(w[x][0], w[x][1], w[x][2]);
                        continue;
                    }
                    for (int k = 0; k < 3; ++k)
                        s[x][k] = static_cast<uint8_t>((w[x][k] * a + s[x][k] * (255 - a) + 127) / 255);
                }
            }
        }
    }
    std::array<cv::Point2f, 4> zone{};
    for (int k = 0; k < 4; ++k)
        zone[static_cast<size_t>(k)] = Apply(h, canvas.zone[static_cast<size_t>(k)]);
    if (c.scene == Scene::Hands)
        DrawFingers(scene, outline, zone, rng);
    if (ss > 1) {
        cv::resize(scene, scene, frame, 0, 0, cv::INTER_AREA);
        for (cv::Point2f& p : zone)
            p *= 1.0f / static_cast<float>(ss);
        for (cv::Point2f& p : outline)
            p *= 1.0f / static_cast<float>(ss);
    }
    Light(scene, c.glare, outline, rng);
    if (c.blur > 0.05)
        cv::GaussianBlur(scene, scene, cv::Size(), c.blur);
    if (c.noise > 0.05) {
        // Sensor noise: a Gaussian tile of odd sides repeated from a random phase (drawing every pixel's own
        // sample costs more than the rest of the photo).
        cv::Mat tile(211, 223, CV_16SC3);
        cv::theRNG().state = rng() | 1u;
        cv::randn(tile, 0, c.noise);
        const int ox = static_cast<int>(rng() % static_cast<uint32_t>(tile.cols)),
                  oy = static_cast<int>(rng() % static_cast<uint32_t>(tile.rows));
        const int period = tile.cols * 3;
        for (int y = 0; y < scene.rows; ++y) {
            uint8_t* s = scene.ptr<uint8_t>(y);
            const int16_t* t = tile.ptr<int16_t>((y + oy) % tile.rows);
            // The row in runs of the tile's width, each a loop the compiler can vectorise.
            for (int x = 0, tx = ox * 3; x < scene.cols * 3; tx = 0) {
                const int run = std::min(period - tx, scene.cols * 3 - x);
                for (int i = 0; i < run; ++i)
                    s[x + i] = static_cast<uint8_t>(std::clamp(s[x + i] + t[tx + i], 0, 255));
                x += run;
            }
        }
    }
    photo.turn = ((c.turn + bookletTurn) % 4 + 4) % 4;
    const int turn = ((c.turn % 4) + 4) % 4;
    for (cv::Point2f& p : zone)
        p = Turned(p, scene.size(), turn);
    scene = TurnImage(scene, turn);
    photo.zone = zone;
    if (c.jpeg > 0) {
        cv::imencode(".jpg", scene, photo.file, {cv::IMWRITE_JPEG_QUALITY, std::clamp(c.jpeg, 1, 100)});
        photo.image = cv::imdecode(photo.file, cv::IMREAD_COLOR);
    } else {
        cv::imencode(".png", scene, photo.file, {cv::IMWRITE_PNG_COMPRESSION, 3});
        photo.image = scene;
    }
    photo.ok = !photo.image.empty();
    return photo;
}

Photo Render(const Case& c)
{
    Generator generator;
    return generator.Render(c);
}

Case DrawCase(std::mt19937& rng, const std::vector<ZoneKind>& kinds)
{
    std::uniform_real_distribution<double> u(0.0, 1.0);
    Case c;
    c.seed = static_cast<uint32_t>(rng());
    if (kinds.empty()) {
        const double k = u(rng);
        c.kind = k < 0.38   ? ZoneKind::TD3
                 : k < 0.63 ? ZoneKind::TD1
                 : k < 0.78 ? ZoneKind::TD2
                 : k < 0.92 ? ZoneKind::VisaA
                            : ZoneKind::VisaB;
    } else {
        c.kind = kinds[static_cast<size_t>(rng() % kinds.size())];
    }
    const bool card = c.kind == ZoneKind::TD1 || c.kind == ZoneKind::TD2;
    const bool booklet = c.kind == ZoneKind::TD3 || c.kind == ZoneKind::VisaA;
    // An ordinary photo: the page on a table or in hands, upright or slightly tilted, 800 to 3000 pixels, clean or
    // heavy print in OCR-B on white or lightly tinted paper, a little blur and noise, JPEG of a phone.
    c.scene = u(rng) < 0.8 ? Scene::Table : Scene::Hands;
    c.tilt = Uniform(rng, -3, 3);
    c.perspective = Uniform(rng, 0, 8);
    c.turn = 0;
    c.size = static_cast<int>(800 * std::pow(3000.0 / 800, u(rng)));
    const double a = u(rng);
    c.aspect = a < 0.7 ? 0.75 : a < 0.9 ? 0.5625 : Uniform(rng, 0.6, 1.0);
    c.portrait = u(rng) < 0.2;
    c.share = Uniform(rng, 0.5, 0.92);
    const double tint = u(rng);
    c.tint = tint < 0.7 ? Tint::White : tint < 0.8 ? Tint::Pink : tint < 0.9 ? Tint::Green : Tint::Blue;
    c.guilloche = u(rng) < 0.15;
    c.quality = u(rng) < 0.8 ? Quality::Clean : Quality::Bold;
    c.face = Face::OcrB;
    c.blur = Uniform(rng, 0, 0.8);
    c.noise = Uniform(rng, 0, 4);
    c.jpeg = u(rng) < 0.9 ? static_cast<int>(Uniform(rng, 65, 95)) : 0;
    // Half the photos carry one hard case or two, each of the kinds below about as often as the others.
    const double hard = u(rng);
    const int hardCases = hard < 0.5 ? 0 : hard < 0.85 ? 1 : 2;
    const std::vector<Face> faces = InstalledFaces();
    for (int i = 0; i < hardCases; ++i) {
        switch (rng() % 12) {
        case 0:
            c.tilt = (rng() % 2 == 0 ? 1 : -1) * (u(rng) < 0.5 ? Uniform(rng, 3, 10) : Uniform(rng, 10, 20));
            break;
        case 1:
            c.perspective = u(rng) < 0.5 ? Uniform(rng, 8, 20) : Uniform(rng, 20, 30);
            break;
        case 2:
            c.turn = 1 + static_cast<int>(rng() % 3);
            break;
        case 3:
            c.size = static_cast<int>(200 * std::pow(4.0, u(rng)));
            c.share = Uniform(rng, 0.8, 0.97);
            break;
        case 4:
            c.size = static_cast<int>(Uniform(rng, 3000, 4000));
            break;
        case 5:
            c.scene = card                        ? Scene::TwoSides
                      : booklet && rng() % 3 == 0 ? Scene::BookletSide
                      : booklet                   ? Scene::Booklet
                                                  : Scene::Hands;
            break;
        case 6:
            c.glare = true;
            break;
        case 7:
            c.guilloche = true;
            c.tint = static_cast<Tint>(1 + rng() % 3);
            break;
        case 8:
            c.quality = u(rng) < 0.5 ? Quality::Faint : Quality::Worn;
            break;
        case 9:
            if (faces.size() > 1)
                c.face = faces[1 + static_cast<size_t>(rng() % (faces.size() - 1))];
            c.wideSpacing = c.kind == ZoneKind::TD2 && u(rng) < 0.5;
            break;
        case 10:
            c.blur = Uniform(rng, 1.2, 2.2);
            break;
        default:
            c.noise = Uniform(rng, 4, 10);
            c.jpeg = static_cast<int>(Uniform(rng, 35, 55));
            break;
        }
    }
    MakeLegible(c);
    return c;
}

void MakeLegible(Case& c)
{
    const double pitch = 2.54 * PhotoPpmm(c);
    if (pitch < 5)
        c.size = static_cast<int>(std::ceil(c.size * 5 / pitch));
    c.blur = std::min(c.blur, 0.2 * 2.54 * PhotoPpmm(c));
}

} // namespace mrzgen
