// The pages of the generator: a data page or card side with its zone drawn glyph by glyph at the zone's pitch, and
// the sides without a zone, on tinted paper with or without guilloche.
#include "Draw.h"

#include "DocPages.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace mrzgen {

namespace {

// Rounds to the nearest level and saturates, so 254.6 gives 255 and -3.2 gives 0. The limits are
// written as long because std::clamp needs one type and lround returns long.
uint8_t Clamp8(double v)
{
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// Each call advances the shared rng, so adding, removing or moving a draw changes what is drawn
// after it for the same seed.
double Uniform(std::mt19937& rng, double lo, double hi)
{
    return std::uniform_real_distribution<double>(lo, hi)(rng);
}

// Channels are in BGR order, as OpenCV stores them. White leaves the switch and takes the last
// return, so every path yields a colour.
cv::Vec3d PaperColour(Tint tint)
{
    switch (tint) {
    case Tint::Pink:
        return {218, 206, 240};
    case Tint::Green:
        return {206, 232, 212};
    case Tint::Blue:
        return {240, 222, 204};
    case Tint::White:
        break;
    }
    return {226, 234, 238};
}

// Paper of a tint with a faint mottle, and with `guilloche` the interlaced wave families of security printing in a
// deeper shade of the tint.
cv::Mat Paper(cv::Size size, Tint tint, bool guilloche, double ppmm, std::mt19937& rng)
{
    cv::Vec3d base = PaperColour(tint);
    // Each channel gets its own shift, so two pages of one tint differ slightly. With the present
    // tints the sum stays between 196 and 248, and the clamp binds only if a tint is changed.
    for (int k = 0; k < 3; ++k)
        base[k] = std::clamp(base[k] + Uniform(rng, -8, 8), 150.0, 250.0);
    cv::Mat paper(size, CV_8UC3, cv::Scalar(base[0], base[1], base[2]));
    // One random cell for about 24 pixels, enlarged below into soft patches. The 2 added cells
    // keep the grid from being empty on a small page.
    cv::Mat mottle(size.height / 24 + 2, size.width / 24 + 2, CV_8UC1), grey;
    // cv::randu draws from OpenCV's own generator, so its state is set from rng to keep the mottle
    // a function of the seed. The low bit is set because a zero state would make that generator
    // return only zeros.
    cv::theRNG().state = rng() | 1u;
    // The upper bound is exclusive, so the mottle darkens by 0 to 11 levels.
    cv::randu(mottle, 0, 12);
    cv::resize(mottle, grey, size, 0, 0, cv::INTER_LINEAR);
    // From here mottle holds the full-size pattern in three equal channels, so the subtraction
    // changes brightness by the same amount in blue, green and red.
    cv::cvtColor(grey, mottle, cv::COLOR_GRAY2BGR);
    paper -= mottle;
    const cv::Scalar shade(base[0] - Uniform(rng, 35, 70), base[1] - Uniform(rng, 35, 70),
                           base[2] - Uniform(rng, 35, 70));
    if (!guilloche) {
        // A few faint lines, as most printed documents carry.
        for (int k = 0; k < 6; ++k) {
            // The lines start at 15, 25 and so on to 65 percent of the height, and each falls by 4
            // mm across the page.
            const int y0 = static_cast<int>(size.height * (0.15 + 0.1 * k));
            cv::line(paper, {0, y0}, {size.width, y0 + static_cast<int>(4 * ppmm)},
                     cv::Scalar(base[0] - 14, base[1] - 14, base[2] - 14), 1, cv::LINE_AA);
        }
        return paper;
    }
    const int families = 2 + static_cast<int>(rng() % 2);
    for (int f = 0; f < families; ++f) {
        // Lengths are drawn in millimetres and scaled by ppmm, so the pattern keeps its printed
        // size at any resolution.
        const double wave = Uniform(rng, 6, 16) * ppmm, amplitude = Uniform(rng, 1.5, 5) * ppmm;
        const double gap = Uniform(rng, 0.8, 1.6) * ppmm, phase = Uniform(rng, 0, 6.3);
        const double slope = Uniform(rng, -0.3, 0.3);
        const cv::Scalar colour = f % 2 == 0 ? shade : cv::Scalar(shade[0] + 20, shade[1] + 10, shade[2] + 20);
        std::vector<std::vector<cv::Point>> curves;
        // The start heights reach 0.3 of the width beyond the top and bottom because the slope can
        // be as much as 0.3. On a page 1000 pixels wide, a curve that starts at -300 with slope
        // 0.3 gets down to 0 only at the right edge; without the margin a corner would stay bare.
        for (double y0 = -amplitude - size.width * 0.3; y0 < size.height + amplitude + size.width * 0.3; y0 += gap) {
            std::vector<cv::Point> curve;
            for (int x = 0; x <= size.width + 6; x += 6) {
                // The term y0 / (7 * gap) moves the phase by 1/7 radian from one curve to the
                // next, a full turn in about 44 curves. Neighbours are therefore not plain copies
                // of each other, and the gaps between them swell and narrow.
                const double y = y0 + slope * x + amplitude * std::sin(2 * M_PI * x / wave + phase + y0 / (7 * gap));
                curve.emplace_back(x, static_cast<int>(std::lround(y)));
            }
            curves.push_back(std::move(curve));
        }
        cv::polylines(paper, curves, false, colour, 1, cv::LINE_8);
    }
    // A rosette in one corner.
    const cv::Point centre(static_cast<int>(size.width * Uniform(rng, 0.55, 0.9)),
                           static_cast<int>(size.height * Uniform(rng, 0.15, 0.45)));
    const double radius = Uniform(rng, 8, 16) * ppmm;
    std::vector<cv::Point> rosette;
    // Half-degree steps, with i = 720 closing the turn at 2 pi. The cosine of 9t gives nine lobes,
    // whose distance from the centre runs between 0.4 and 1.0 of the radius.
    for (int i = 0; i <= 720; ++i) {
        const double t = i * M_PI / 360;
        const double r = radius * (0.7 + 0.3 * std::cos(9 * t));
        rosette.emplace_back(centre.x + static_cast<int>(r * std::cos(t)),
                             centre.y + static_cast<int>(r * std::sin(t)));
    }
    cv::polylines(paper, rosette, true, shade, 1, cv::LINE_AA);
    return paper;
}

// Ink drawn over the page where the grey mask holds it: coverage 255 - mask, times strength.
void Ink(cv::Mat& page, const dictgen::GreyImage& mask, cv::Vec3b ink, double strength)
{
    // The loops run over the page but index the mask by its own width, so the mask must be at
    // least as large as the page.
    for (int y = 0; y < page.rows; ++y) {
        cv::Vec3b* row = page.ptr<cv::Vec3b>(y);
        const uint8_t* m = &mask.pixels[static_cast<size_t>(y) * static_cast<size_t>(mask.width)];
        for (int x = 0; x < page.cols; ++x) {
            if (m[x] == 255)
                continue;
            // Linear mix of paper and ink. A mask value of 128 at strength 0.5 gives a = 0.5 * 127
            // / 255, about 0.25, so a quarter of the ink's colour goes over three quarters of the
            // paper's.
            const double a = strength * (255 - m[x]) / 255.0;
            for (int k = 0; k < 3; ++k)
                row[x][k] = Clamp8(row[x][k] * (1 - a) + ink[k] * a);
        }
    }
}

// 255 means no ink, the value that Ink() skips, so a fresh mask leaves the page as it is.
dictgen::GreyImage WhiteMask(cv::Size size)
{
    dictgen::GreyImage m;
    m.width = size.width;
    m.height = size.height;
    m.pixels.assign(static_cast<size_t>(m.width) * static_cast<size_t>(m.height), 255);
    return m;
}

// The portrait: a shaded block with a head and shoulders.
void Portrait(cv::Mat& page, cv::Rect r, std::mt19937& rng)
{
    const cv::Scalar back(Uniform(rng, 150, 210), Uniform(rng, 150, 210), Uniform(rng, 150, 210));
    cv::rectangle(page, r, back, cv::FILLED);
    const cv::Scalar skin(Uniform(rng, 80, 170), Uniform(rng, 110, 190), Uniform(rng, 150, 225));
    const cv::Scalar cloth(Uniform(rng, 20, 120), Uniform(rng, 20, 120), Uniform(rng, 20, 120));
    const cv::Point c(r.x + r.width / 2, r.y + r.height * 2 / 5);
    // Image y grows downwards, so the angles 180 to 360 are the upper half of the ellipse. Centred
    // on the block's lower edge, it gives shoulders that do not run below the block.
    cv::ellipse(page, {c.x, r.y + r.height}, {r.width * 9 / 20, r.height / 3}, 0, 180, 360, cloth, cv::FILLED,
                cv::LINE_AA);
    cv::ellipse(page, c, {r.width / 4, r.height / 4}, 0, 0, 360, skin, cv::FILLED, cv::LINE_AA);
    // The hair is drawn after the head because it must cover the top of it.
    cv::ellipse(page, {c.x, c.y - r.height / 8}, {r.width / 4 + 1, r.height / 7}, 0, 180, 360, cv::Scalar(40, 40, 50),
                cv::FILLED, cv::LINE_AA);
}

// Turns the zone's filler into spaces and trims the end: "ANNA<MARIA<<<" becomes "ANNA MARIA". A
// value made only of filler becomes empty.
std::string Spaced(std::string s)
{
    std::replace(s.begin(), s.end(), '<', ' ');
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// Turns a zone date into a printed one: "740812" becomes "12 AUG 74". A month that is not a
// number, such as "<<", is read as 0 and clamped to JAN, which keeps the table index in range. The
// string needs at least four characters, or substr throws.
std::string Readable(const std::string& yymmdd)
{
    static const char* kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    const int month = std::clamp(std::atoi(yymmdd.substr(2, 2).c_str()), 1, 12);
    return yymmdd.substr(4, 2) + " " + kMonths[month - 1] + " " + yymmdd.substr(0, 2);
}

// The visual zone's labels and values from x on, from y down.
void Fields(dictgen::GreyImage& mask, dictgen::GlyphRenderer& sans, const Holder& h, double x, double y, double ppmm,
            double bottom)
{
    // The values come from the same holder as the zone, without filler; an unstated sex is printed
    // as X.
    const std::pair<std::string, std::string> fields[] = {{"Surname / Nom", Spaced(h.surname)},
                                                          {"Given names / Prenoms", Spaced(h.given)},
                                                          {"Nationality", Spaced(h.nationality)},
                                                          {"Date of birth", Readable(h.birth)},
                                                          {"Sex", std::string(1, h.sex == '<' ? 'X' : h.sex)},
                                                          {"Date of expiry", Readable(h.expiry)},
                                                          {"Document no.", Spaced(h.number)}};
    for (const auto& f : fields) {
        // Fields are dropped from the end of the list once a row of 5 mm would pass bottom, so a
        // short page loses the last ones instead of printing over the zone.
        if (y + 5 * ppmm > bottom)
            break;
        docpages::PageRenderer::DrawText(mask, sans, f.first, x, y, 1.2 * ppmm, false);
        docpages::PageRenderer::DrawText(mask, sans, f.second, x, y + 2.0 * ppmm, 1.9 * ppmm, false);
        y += 5.2 * ppmm;
    }
}

} // namespace

// A face that is absent or failed to load is replaced by OCR-B. That entry must exist, because
// at() throws without it.
dictgen::GlyphRenderer& Generator::Fonts::Zone(Face face)
{
    auto it = zone.find(face);
    return it != zone.end() && it->second->ok() ? *it->second : *zone.at(Face::OcrB);
}

// Caches by the requested face, size and character. A face replaced in Zone() therefore has
// entries of its own that hold OCR-B glyphs. A glyph that could not be rendered is cached too, so
// it is not tried again.
const Glyph& Generator::Fonts::GlyphOf(Face face, int size, char c)
{
    const auto key = std::make_tuple(static_cast<int>(face), size, c);
    auto it = glyphs.find(key);
    if (it != glyphs.end())
        return it->second;
    Glyph g;
    std::vector<dictgen::Box> boxes;
    if (Zone(face).RenderLine(std::u32string(1, static_cast<char32_t>(c)), size, g.image, boxes) && !boxes.empty())
        g.box = boxes.front();
    // g is moved into the cache and the reference returned is to the cached entry, not to the
    // local.
    return glyphs.emplace(key, std::move(g)).first->second;
}

// The row of the glyph image where the ink of 'H' begins. DrawDataPage() subtracts it to put the
// tops of the capitals on a line's position.
int Generator::Fonts::CapTop(Face face, int size)
{
    const auto key = std::make_pair(static_cast<int>(face), size);
    auto it = capTop.find(key);
    if (it != capTop.end())
        return it->second;
    const int top = GlyphOf(face, size, 'H').box.top;
    capTop.emplace(key, top);
    return top;
}

int Generator::Fonts::PixelSizeFor(Face face, double capHeight)
{
    // Heights are rounded to a quarter pixel so that nearly equal requests share one entry and one
    // set of glyphs.
    const auto key = std::make_pair(static_cast<int>(face), std::round(capHeight * 4) / 4);
    auto it = pixelSize.find(key);
    if (it != pixelSize.end())
        return it->second;
    // The face is measured once at size 100 and scaled in proportion. If 'H' is 70 pixels tall
    // there, a cap height of 30 gives 100 * 30 / 70, rounded to 43.
    const Glyph& probe = GlyphOf(face, 100, 'H');
    // At least 1, so that a glyph without ink cannot cause a division by zero.
    const int measured = std::max(1, probe.box.bottom - probe.box.top);
    const int size = std::max(5, static_cast<int>(std::lround(100 * key.second / measured)));
    pixelSize.emplace(key, size);
    return size;
}

// Width and height in millimetres; times ppmm they give the page in pixels, so TD1 at 10 pixels
// per millimetre is 856 by 540.
cv::Size2d DocumentMm(ZoneKind kind)
{
    switch (kind) {
    case ZoneKind::TD1:
        return {85.6, 53.98};
    case ZoneKind::TD2:
    case ZoneKind::VisaB:
        return {105, 74};
    case ZoneKind::VisaA:
        return {120, 80};
    case ZoneKind::TD3:
        break;
    }
    return {125, 88};
}

// Works from the paper up: portrait, visual text, then the zone, whose print quality is applied to
// the zone alone. lines must hold at least Rows(c.kind) entries. The returned quad is in page
// pixels, before any photographing.
Canvas DrawDataPage(Generator::Fonts& fonts, const Case& c, const Holder& holder, const std::vector<std::string>& lines,
                    double ppmm, std::mt19937& rng)
{
    const cv::Size2d mm = DocumentMm(c.kind);
    const cv::Size size(static_cast<int>(std::lround(mm.width * ppmm)),
                        static_cast<int>(std::lround(mm.height * ppmm)));
    Canvas out;
    out.bgr = Paper(size, c.tint, c.guilloche, ppmm, rng);
    out.mask = cv::Mat(size, CV_8UC1, cv::Scalar(255));
    // The visual zone: a title, the portrait and the fields (the identity card's zone side carries a few lines).
    dictgen::GreyImage text = WhiteMask(size);
    const int columns = Columns(c.kind), rows = Rows(c.kind);
    const double linePitch = Uniform(rng, 4.0, 5.0) * ppmm;
    // The zone is placed from the bottom edge upwards. For a TD3 page at 10 pixels per millimetre
    // with a margin of 3.5 mm and a pitch of 4.5 mm, it starts at 880 - 35 - 2 * 45 = 755.
    const double zoneTop = size.height - Uniform(rng, 2.5, 4.5) * ppmm - rows * linePitch;
    // Without a sans face the visual text is left out, while the portrait and the zone are still
    // drawn.
    if (fonts.sans) {
        const char* title = c.kind == ZoneKind::TD3                                  ? "PASSPORT  PASSEPORT"
                            : c.kind == ZoneKind::VisaA || c.kind == ZoneKind::VisaB ? "VISA"
                            : c.kind == ZoneKind::TD2                                ? "TRAVEL DOCUMENT"
                                                                                     : "IDENTITY CARD";
        docpages::PageRenderer::DrawText(text, fonts.sansBold ? *fonts.sansBold : *fonts.sans, title, 6 * ppmm,
                                         3 * ppmm, 2.8 * ppmm, false);
        if (c.kind == ZoneKind::TD1) {
            docpages::PageRenderer::DrawText(text, *fonts.sans, "Place of birth / Lieu de naissance", 6 * ppmm,
                                             10 * ppmm, 1.3 * ppmm, false);
            docpages::PageRenderer::DrawText(text, *fonts.sans, Spaced(holder.issuer) + " CITY", 6 * ppmm, 12.5 * ppmm,
                                             1.9 * ppmm, false);
            docpages::PageRenderer::DrawText(text, *fonts.sans, "Authority " + Spaced(holder.issuer), 6 * ppmm,
                                             18 * ppmm, 1.6 * ppmm, false);
        } else {
            Fields(text, *fonts.sans, holder, 38 * ppmm, 9 * ppmm, ppmm, zoneTop - 1 * ppmm);
        }
    }
    // The portrait starts at 9 mm and its height is zoneTop less 13 mm, so it ends 4 mm above the
    // zone.
    if (c.kind != ZoneKind::TD1)
        Portrait(out.bgr,
                 cv::Rect(static_cast<int>(5 * ppmm), static_cast<int>(9 * ppmm), static_cast<int>(28 * ppmm),
                          std::max(4, static_cast<int>(zoneTop - 13 * ppmm))),
                 rng);
    const cv::Vec3b textInk(static_cast<uint8_t>(Uniform(rng, 50, 110)), static_cast<uint8_t>(Uniform(rng, 30, 70)),
                            static_cast<uint8_t>(Uniform(rng, 20, 60)));
    Ink(out.bgr, text, textInk, 1.0);

    // The zone, glyph by glyph at its pitch: 2.54 mm a character, or spread across the page.
    double pitch = 2.54 * ppmm;
    double cap = Uniform(rng, 2.3, 2.7) * ppmm;
    if (c.wideSpacing) {
        // The second limit leaves 1.5 mm at each side of the page. On TD3 it is (125 - 3) / 44,
        // about 2.77 mm, so a drawn pitch of 2.54 * 1.16 = 2.95 mm is cut to that.
        pitch = std::min(2.54 * Uniform(rng, 1.08, 1.16), (mm.width - 3) / columns) * ppmm;
        // Smaller letters on the wider pitch open the gaps further.
        cap = Uniform(rng, 2.0, 2.3) * ppmm;
    }
    const int pixelSize = fonts.PixelSizeFor(c.face, cap);
    const int capTop = fonts.CapTop(c.face, pixelSize);
    const double left = (size.width - columns * pitch) / 2 + Uniform(rng, -0.6, 0.6) * ppmm;
    dictgen::GreyImage zone = WhiteMask(size);
    // The bounds start inverted, so the first inked pixel sets all four. Right and bottom are
    // exclusive.
    int inkLeft = size.width, inkTop = size.height, inkRight = 0, inkBottom = 0;
    for (int row = 0; row < rows; ++row) {
        const int top = static_cast<int>(std::lround(zoneTop + row * linePitch)) - capTop;
        for (int col = 0; col < columns && col < static_cast<int>(lines[static_cast<size_t>(row)].size()); ++col) {
            const Glyph& g =
                fonts.GlyphOf(c.face, pixelSize, lines[static_cast<size_t>(row)][static_cast<size_t>(col)]);
            const double cell = left + col * pitch;
            // Centres the glyph's ink, not its image, in the cell. With a cell at 100, a pitch of
            // 25.4 and ink from column 3 to 19, the ink starts at 104.7, rounded to 105, and x0 is
            // 102.
            const int x0 = static_cast<int>(std::lround(cell + (pitch - (g.box.right - g.box.left)) / 2)) - g.box.left;
            for (int y = g.box.top; y < g.box.bottom; ++y)
                for (int x = g.box.left; x < g.box.right; ++x) {
                    const uint8_t v = g.image.at(x, y);
                    const int px = x0 + x, py = top + y;
                    if (v == 255 || px < 0 || py < 0 || px >= size.width || py >= size.height)
                        continue;
                    uint8_t& d = zone.pixels[static_cast<size_t>(py) * static_cast<size_t>(size.width) + px];
                    // The darker value wins where glyphs overlap, so the soft edge of one letter
                    // cannot lighten its neighbour.
                    d = std::min(d, v);
                    // Only pixels at least half covered count towards the quad, so soft edges do
                    // not widen it.
                    if (v < 128) {
                        inkLeft = std::min(inkLeft, px);
                        inkRight = std::max(inkRight, px + 1);
                        inkTop = std::min(inkTop, py);
                        inkBottom = std::max(inkBottom, py + 1);
                    }
                }
        }
    }
    // The print quality, worked on the zone's coverage.
    cv::Mat cover(size, CV_8UC1, zone.pixels.data());
    cv::Vec3b zoneInk(static_cast<uint8_t>(Uniform(rng, 15, 45)), static_cast<uint8_t>(Uniform(rng, 15, 40)),
                      static_cast<uint8_t>(Uniform(rng, 15, 40)));
    double strength = Uniform(rng, 0.9, 1.0);
    switch (c.quality) {
    case Quality::Clean:
        break;
    case Quality::Faint: {
        // Pale ink, and thin strokes where the resolution leaves a stroke to thin.
        strength = Uniform(rng, 0.45, 0.6);
        // Ink is dark in the mask, so dilating, which takes the brightest neighbour, thins the
        // strokes. Under about 8.3 pixels per millimetre k is 0 and only the pale ink remains.
        const int k = static_cast<int>(std::lround(0.06 * ppmm));
        if (k > 0)
            cv::dilate(cover, cover, cv::getStructuringElement(cv::MORPH_ELLIPSE, {2 * k + 1, 2 * k + 1}));
        break;
    }
    case Quality::Bold: {
        // Eroding takes the darkest neighbour and spreads the ink. At least one pixel, so that
        // bold print differs from clean at any resolution.
        const int k = std::max(1, static_cast<int>(std::lround(0.07 * ppmm)));
        cv::erode(cover, cover, cv::getStructuringElement(cv::MORPH_ELLIPSE, {2 * k + 1, 2 * k + 1}));
        break;
    }
    case Quality::Worn: {
        // Dots of a print head on a grid of about a quarter millimetre, and blotches where the ink wore off.
        const int dot = std::max(2, static_cast<int>(std::lround(0.28 * ppmm)));
        cv::Mat dots(size, CV_8UC1, cv::Scalar(255));
        for (int y = 0; y < size.height; ++y) {
            uint8_t* d = dots.ptr<uint8_t>(y);
            for (int x = 0; x < size.width; ++x) {
                const double fx = (x % dot) - (dot - 1) / 2.0, fy = (y % dot) - (dot - 1) / 2.0;
                // A dot's radius is about 0.55 of its cell. In a cell of 6 pixels the limit is
                // 10.8: the corner at (2.5, 2.5) gives 12.5 and stays white, while (2.5, 0.5)
                // gives 6.5 and prints. Cells of 4 pixels or fewer are solid.
                d[x] = fx * fx + fy * fy <= dot * dot * 0.3 ? 0 : 255;
            }
        }
        cv::Mat wear(size.height / 6 + 2, size.width / 6 + 2, CV_8UC1);
        cv::theRNG().state = rng() | 1u;
        cv::randu(wear, 0, 255);
        cv::resize(wear, wear, size, 0, 0, cv::INTER_LINEAR);
        // Only the peaks of the smoothed noise pass 232, which gives scattered blotches a few
        // pixels wide.
        cv::Mat worn = wear > 232;
        // The lighter value wins, so ink stays only where a stroke and a dot coincide.
        cv::max(cover, dots, cover);
        cover.setTo(255, worn);
        strength = Uniform(rng, 0.75, 0.95);
        break;
    }
    }
    Ink(out.bgr, zone, zoneInk, strength);
    // The bounds were taken before the quality step, so thinning, spreading or wear does not move
    // the quad. The order is top-left, top-right, bottom-left, bottom-right, as Photo::zone
    // expects.
    out.zone = {cv::Point2f(static_cast<float>(inkLeft), static_cast<float>(inkTop)),
                cv::Point2f(static_cast<float>(inkRight), static_cast<float>(inkTop)),
                cv::Point2f(static_cast<float>(inkLeft), static_cast<float>(inkBottom)),
                cv::Point2f(static_cast<float>(inkRight), static_cast<float>(inkBottom))};
    return out;
}

cv::Mat DrawOtherSide(Generator::Fonts& fonts, const Case& c, const Holder& holder, cv::Size size, double ppmm,
                      std::mt19937& rng)
{
    // The extra draw happens only when the case has no guilloche, so that flag also shifts the
    // draws that follow. About half of the plain cases still get a patterned other side.
    cv::Mat page = Paper(size, c.tint, c.guilloche || rng() % 2 == 0, ppmm, rng);
    dictgen::GreyImage text = WhiteMask(size);
    if (c.kind == ZoneKind::TD1) {
        // The card's front: title, portrait and fields.
        Portrait(page,
                 cv::Rect(static_cast<int>(4 * ppmm), static_cast<int>(10 * ppmm), static_cast<int>(24 * ppmm),
                          static_cast<int>(32 * ppmm)),
                 rng);
        if (fonts.sans) {
            docpages::PageRenderer::DrawText(text, fonts.sansBold ? *fonts.sansBold : *fonts.sans,
                                             "IDENTITY CARD " + Spaced(holder.issuer), 5 * ppmm, 3 * ppmm, 2.6 * ppmm,
                                             false);
            Fields(text, *fonts.sans, holder, 32 * ppmm, 10 * ppmm, ppmm, size.height - 2 * ppmm);
        }
    } else if (fonts.sans) {
        // The facing page of a booklet: a printed notice and a stamp.
        for (int k = 0; k < 7; ++k)
            docpages::PageRenderer::DrawText(text, *fonts.sans, "This page is reserved for official observations",
                                             10 * ppmm, (10 + 8 * k) * ppmm, 1.6 * ppmm, false);
        // The stamp goes straight onto the page while the text waits in its mask, so the notice is
        // printed over the stamp.
        cv::ellipse(page, {size.width * 2 / 3, size.height / 2},
                    {static_cast<int>(14 * ppmm), static_cast<int>(10 * ppmm)}, Uniform(rng, -30, 30), 0, 360,
                    cv::Scalar(150, 60, 60), std::max(1, static_cast<int>(0.5 * ppmm)), cv::LINE_AA);
    }
    Ink(page, text, cv::Vec3b(90, 50, 40), 1.0);
    return page;
}

} // namespace mrzgen
