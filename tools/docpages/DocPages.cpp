/*
 * Draws invented identity documents as 8-bit grey images and turns them into imitation
 * photographs. Render lays a page out in millimetres, scales that by the dpi and takes the
 * machine-readable lines from Zone; Photograph then resamples, relights and degrades the page,
 * while Framed and CutAtSide set it whole or cut short on a plain background through Window. Image
 * rows are packed without padding, which At and SavePng both rely on. The steps share the caller's
 * random engine, so adding or reordering draws changes what follows for the same seed.
 */
#include "DocPages.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace docpages {

namespace {

constexpr int kPattern = 224; // the faint lines across the page
constexpr int kPortrait = 128;
// Grey level of a fully inked text pixel; DrawText blends towards it.
constexpr int kInk = 20;

std::string FirstDejaVu()
{
    const auto fonts = dictgen::DejaVuFonts();
    return fonts.empty() ? std::string() : fonts.front();
}

// Both bounds are inclusive, so 2 and 2 gives exactly two letters.
std::string RandomWord(std::mt19937& rng, int shortest, int longest)
{
    std::uniform_int_distribution<int> length(shortest, longest), letter(0, 25);
    std::string word;
    for (int n = length(rng); n > 0; --n)
        word += static_cast<char>('A' + letter(rng));
    return word;
}

std::string RandomDigits(std::mt19937& rng, int n)
{
    std::uniform_int_distribution<int> digit(0, 9);
    std::string text;
    for (; n > 0; --n)
        text += static_cast<char>('0' + digit(rng));
    return text;
}

// Pads with the filler or cuts, so a zone line keeps its exact length whatever the names: a
// passport's second line is built from 42 characters and gains two fillers.
std::string Fit(std::string text, size_t length)
{
    text.resize(length, '<');
    return text;
}

// The zone's lines in the layout of the kind.
std::vector<std::string> Zone(Kind kind, const std::string& surname, const std::string& given, std::mt19937& rng)
{
    const std::string names = surname + "<<" + given;
    // Two letters and seven digits fill the nine places of the number. With one digit, UTO and the
    // 15 characters of dates after it, the second line of a two-line zone has 28 characters before
    // its kind-specific tail.
    const std::string number = RandomWord(rng, 2, 2) + RandomDigits(rng, 7);
    const std::string dates = RandomDigits(rng, 7) + "M" + RandomDigits(rng, 7);
    switch (kind) {
    case Kind::Passport:
        return {Fit("P<UTO" + names, 44), Fit(number + "0UTO" + dates + RandomDigits(rng, 14), 44)};
    case Kind::Visa:
        return {Fit("V<UTO" + names, 44), Fit(number + "1UTO" + dates + "<<<<<<<<<<<<<<<<", 44)};
    case Kind::TD2:
        return {Fit("I<UTO" + names, 36), Fit(number + "2UTO" + dates + "<<<<<<<8", 36)};
    default:
        // The same fields spread over three lines: the number moves up to the first and the names
        // get the last. Card would land here too, but Render asks for no zone for it.
        return {Fit("I<UTO" + number + "3<<<<<<<<<<<<<<<", 30), Fit(dates + "UTO<<<<<<<<<<<4", 30), Fit(names, 30)};
    }
}

// Does no bounds check; callers must clip x and y first.
uint8_t* At(dictgen::GreyImage& image, int x, int y)
{
    return &image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)];
}

// A one-pixel line from (x0, y0) to (x1, y1), one pixel per column of the longer axis.
void DrawLine(dictgen::GreyImage& page, int x0, int y0, int x1, int y1, int grey)
{
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= steps; ++i) {
        // When both ends coincide there are no steps, and the division would be 0 / 0.
        const double t = steps == 0 ? 0.0 : static_cast<double>(i) / steps;
        const int x = static_cast<int>(std::lround(x0 + t * (x1 - x0))),
                  y = static_cast<int>(std::lround(y0 + t * (y1 - y0)));
        // Clipping each pixel lets the ends lie off the page: Render passes page.width as x1, one
        // column past the last.
        if (x >= 0 && y >= 0 && x < page.width && y < page.height)
            *At(page, x, y) = static_cast<uint8_t>(grey);
    }
}

void FillRect(dictgen::GreyImage& page, int left, int top, int width, int height, int grey)
{
    for (int y = std::max(top, 0); y < std::min(top + height, page.height); ++y)
        for (int x = std::max(left, 0); x < std::min(left + width, page.width); ++x)
            *At(page, x, y) = static_cast<uint8_t>(grey);
}

// Bilinear sample of the page at (x, y); the background outside it.
double Sample(const dictgen::GreyImage& page, double x, double y, int background)
{
    // Rounding down rather than towards zero matters left of and above the page: -0.5 must become
    // -1, outside, and not 0.
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    // Four neighbours are needed, so a point in the last column or row already counts as outside.
    if (x0 < 0 || y0 < 0 || x0 + 1 >= page.width || y0 + 1 >= page.height)
        return background;
    const double fx = x - x0, fy = y - y0;
    auto p = [&](int xx, int yy) { return static_cast<double>(page.at(xx, yy)); };
    // Nearer pixels weigh more: at x = 10.25 column 10 counts 0.75 and column 11 counts 0.25.
    return (1 - fy) * ((1 - fx) * p(x0, y0) + fx * p(x0 + 1, y0)) +
           fy * ((1 - fx) * p(x0, y0 + 1) + fx * p(x0 + 1, y0 + 1));
}

// The part [left, right) x [top, bottom) of a canvas that shows the page with `border` pixels of background around
// it.
dictgen::GreyImage Window(const dictgen::GreyImage& page, int border, int background, int left, int top, int right,
                          int bottom)
{
    dictgen::GreyImage out;
    out.width = right - left;
    out.height = bottom - top;
    out.pixels.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height),
                      static_cast<uint8_t>(background));
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            // Canvas to page coordinates: with left = 220 and border = 20, output column 0 shows
            // page column 200.
            const int px = x + left - border, py = y + top - border;
            if (px >= 0 && py >= 0 && px < page.width && py < page.height)
                *At(out, x, y) = page.at(px, py);
        }
    return out;
}

} // namespace

int ExpectedMainId(Kind kind)
{
    switch (kind) {
    case Kind::Passport:
        return 13;
    case Kind::Visa:
        return 1034;
    case Kind::TD2:
        return 1036;
    case Kind::TD1:
        return 1033;
    // Card, and any kind added without a case of its own, ends up here; Name and SizeMm fall back
    // to the card in the same way.
    default:
        return 18006;
    }
}

const char* Name(Kind kind)
{
    switch (kind) {
    case Kind::Passport:
        return "passport";
    case Kind::Visa:
        return "visa";
    case Kind::TD2:
        return "TD2";
    case Kind::TD1:
        return "TD1";
    default:
        return "ID-1 card";
    }
}

void SizeMm(Kind kind, double& width, double& height)
{
    width = 85.6;
    height = 53.98;
    if (kind == Kind::Passport || kind == Kind::Visa) {
        width = 125;
        height = 88;
    } else if (kind == Kind::TD2) {
        width = 105;
        height = 74;
    }
}

PageRenderer::PageRenderer() : m_ocrb(dictgen::OcrBFont()), m_sans(FirstDejaVu()) {}

dictgen::GreyImage PageRenderer::Render(Kind kind, int dpi, std::mt19937& rng)
{
    double wmm = 0, hmm = 0;
    SizeMm(kind, wmm, hmm);
    // Pixels per millimetre. At 254 dpi it is 10, so a passport page measures 1250 x 880 pixels.
    const double px = dpi / 25.4;
    dictgen::GreyImage page;
    page.width = static_cast<int>(wmm * px + 0.5);
    page.height = static_cast<int>(hmm * px + 0.5);
    page.pixels.assign(static_cast<size_t>(page.width) * static_cast<size_t>(page.height), kPaper);
    // A faint pattern and a portrait block, as on printed documents.
    for (int k = 0; k < 6; ++k)
        DrawLine(page, 0, static_cast<int>((10 + 7 * k) * px), page.width, static_cast<int>((14 + 7 * k) * px),
                 kPattern);
    const bool zoneAtBottom = kind != Kind::Card;
    // The ID-1 card with a zone is drawn from its back: the zone and a line of text, no portrait.
    if (kind != Kind::TD1) {
        const double photoTop = kind == Kind::Card ? 12 : 16;
        // Drawn after the lines so that the block covers them.
        FillRect(page, static_cast<int>(5 * px), static_cast<int>(photoTop * px), static_cast<int>(22 * px),
                 static_cast<int>(28 * px), kPortrait);
    }
    const char* title = kind == Kind::Passport ? "PASSPORT" : kind == Kind::Visa ? "VISA" : "IDENTITY CARD";
    DrawText(page, m_sans, title, 8 * px, 2.5 * px, 3.5 * px, false);
    // Drawn once for both uses, so the printed names agree with those in the zone. TD1 shows them
    // in its zone only.
    const std::string surname = RandomWord(rng, 4, 9), given = RandomWord(rng, 3, 8);
    const double textLeft = 30 * px;
    if (kind != Kind::TD1) {
        DrawText(page, m_sans, "Surname " + surname, textLeft, 16 * px, 1.8 * px, false);
        DrawText(page, m_sans, "Given names " + given, textLeft, 21 * px, 1.8 * px, false);
        DrawText(page, m_sans, "Date of birth 12 MAR 1985", textLeft, 26 * px, 1.8 * px, false);
    } else {
        DrawText(page, m_sans, "Place of birth UTOPIA", 8 * px, 16 * px, 1.8 * px, false);
    }
    if (kind == Kind::Card)
        DrawText(page, m_sans, "No. " + RandomDigits(rng, 12), textLeft, 40 * px, 2.2 * px, false);
    if (zoneAtBottom) {
        const std::vector<std::string> zone = Zone(kind, surname, given, rng);
        const int columns = static_cast<int>(zone.front().size());
        const double pitch = 4.23 * px;
        const double top = hmm * px - (zone.size() * pitch + 2.5 * px);
        // Centres the zone: 44 columns of 2.54 mm take 111.76 mm, leaving 6.62 mm on each side of
        // a 125 mm page.
        const double left = (wmm * px - columns * 2.54 * px) / 2;
        for (size_t i = 0; i < zone.size(); ++i)
            DrawText(page, m_ocrb, zone[i], left, top + i * pitch, columns * 2.54 * px, true);
    }
    return page;
}

void PageRenderer::DrawText(dictgen::GreyImage& page, dictgen::GlyphRenderer& font, const std::string& text, double x,
                            double y, double size, bool width)
{
    // Each byte becomes one code point, so this overload suits plain ASCII only.
    DrawText(page, font, std::u32string(text.begin(), text.end()), x, y, size, width);
}

// Renders the line twice: first at a reference size to measure it, then at the size that gives the
// wanted height or width. If either rendering fails, the page stays untouched and the caller gets
// no sign of it.
void PageRenderer::DrawText(dictgen::GreyImage& page, dictgen::GlyphRenderer& font, const std::u32string& wide,
                            double x, double y, double size, bool width)
{
    dictgen::GreyImage probe;
    std::vector<dictgen::Box> boxes;
    const int reference = 100;
    if (!font.RenderLine(width ? wide : U"H", reference, probe, boxes) || boxes.empty())
        return;
    const double measured = width ? boxes.back().right - boxes.front().left : boxes.front().bottom - boxes.front().top;
    // Scales in proportion: if H is 70 pixels tall at 100 and 14 are wanted, the size is 20. Below
    // 6 it is not reduced further, so tiny text comes out larger than asked.
    const int pixelSize = std::max(6, static_cast<int>(reference * size / measured + 0.5));
    dictgen::GreyImage line;
    if (!font.RenderLine(wide, pixelSize, line, boxes))
        return;
    // Find the top left corner of the ink, so that x and y place the ink itself and not the margin
    // of the rendered line. Boxes without width are ignored.
    int inkTop = line.height, inkLeft = line.width;
    for (const dictgen::Box& b : boxes)
        if (b.right > b.left) {
            inkTop = std::min(inkTop, b.top);
            inkLeft = std::min(inkLeft, b.left);
        }
    for (int r = 0; r < line.height; ++r)
        for (int c = 0; c < line.width; ++c) {
            const int py = static_cast<int>(y) + r - inkTop, px = static_cast<int>(x) + c - inkLeft;
            if (py < 0 || px < 0 || py >= page.height || px >= page.width)
                continue;
            // The line is dark on white, so 255 means no ink. Blending keeps soft glyph edges and
            // whatever lies beneath: a line pixel of 127 turns paper of 237 into 128.
            const double ink = 1.0 - line.at(c, r) / 255.0;
            if (ink <= 0)
                continue;
            uint8_t* p = At(page, px, py);
            *p = static_cast<uint8_t>(*p * (1 - ink) + kInk * ink);
        }
}

Shot RandomShot(std::mt19937& rng)
{
    std::uniform_real_distribution<double> unit(-1.0, 1.0), chance(0.0, 1.0);
    Shot s;
    s.dx = 0.02 * unit(rng);
    s.dy = 0.02 * unit(rng);
    s.scale = 1.0 + 0.03 * unit(rng);
    s.tiltDegrees = 2.0 * unit(rng);
    // From 60 to 119, darker than the paper, so the page's edge shows.
    s.background = 60 + static_cast<int>(60 * chance(rng));
    s.gain = 1.0 + 0.15 * unit(rng);
    s.offset = 20.0 * unit(rng);
    s.ramp = 30.0 * unit(rng);
    // About 70 per cent of shots get blur. The strength is drawn only when the first draw passes,
    // so the number of draws varies from shot to shot; noise and JPEG work alike.
    s.blurSigma = chance(rng) < 0.7 ? 1.2 * chance(rng) : 0.0;
    s.noiseSigma = chance(rng) < 0.7 ? 8.0 * chance(rng) : 0.0;
    s.jpegQuality = chance(rng) < 0.7 ? 55 + static_cast<int>(40 * chance(rng)) : 0;
    return s;
}

// Walks over the output pixels and looks up where each came from, which leaves no holes as moving
// page pixels forward would.
dictgen::GreyImage Photograph(const dictgen::GreyImage& page, const Shot& shot, std::mt19937& rng)
{
    const int W = page.width, H = page.height;
    const double t = shot.tiltDegrees * M_PI / 180.0, cs = std::cos(t), sn = std::sin(t);
    const double cx = W / 2.0, cy = H / 2.0, mx = shot.dx * W, my = shot.dy * H;
    dictgen::GreyImage lit;
    lit.width = W;
    lit.height = H;
    lit.pixels.resize(page.pixels.size());
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // The page point that lands on (x, y): undo the shift, the scale and the turn about the centre.
            const double u = (x - cx - mx) / shot.scale, v = (y - cy - my) / shot.scale;
            // With W = 1000, dx = 0.02 and no scale or tilt, output column 520 reads page column
            // 500.
            const double value = Sample(page, cs * u + sn * v + cx, -sn * u + cs * v + cy, shot.background);
            // The ramp is zero at the middle: a ramp of 30 takes 15 off at the left edge and adds
            // almost 15 at the right. Bright paper can pass 255, hence the clamp before the cast,
            // which would otherwise wrap.
            const double light = value * shot.gain + shot.offset + shot.ramp * (static_cast<double>(x) / W - 0.5);
            *At(lit, x, y) = static_cast<uint8_t>(std::clamp(std::lround(light), 0L, 255L));
        }
    dictgen::Degradation d;
    d.blurSigma = shot.blurSigma;
    d.noiseSigma = shot.noiseSigma;
    d.jpegQuality = shot.jpegQuality;
    return dictgen::Degrade(lit, d, rng);
}

dictgen::GreyImage Framed(const dictgen::GreyImage& page, int background, std::mt19937& rng)
{
    std::uniform_real_distribution<double> share(0.01, 0.04);
    // One border serves all four sides, taken from the longer side of the page: 1250 x 880 with a
    // share of 0.02 gives 25 pixels and a frame of 1300 x 930. At least 2 pixels remain on tiny
    // pages.
    const int border = std::max(2, static_cast<int>(share(rng) * std::max(page.width, page.height)));
    return Window(page, border, background, 0, 0, page.width + 2 * border, page.height + 2 * border);
}

dictgen::GreyImage CutAtSide(const dictgen::GreyImage& page, int background, std::mt19937& rng)
{
    std::uniform_real_distribution<double> share(0.01, 0.04), cut(0.12, 0.35);
    std::uniform_int_distribution<int> side(0, 3);
    const int border = std::max(2, static_cast<int>(share(rng) * std::max(page.width, page.height)));
    // Starts from the whole frame, as Framed has it; the switch then moves one edge inside the
    // page, and the other three keep their border.
    int left = 0, top = 0, right = page.width + 2 * border, bottom = page.height + 2 * border;
    const double c = cut(rng);
    switch (side(rng)) {
    case 0:
        left = border + static_cast<int>(c * page.width);
        break;
    case 1:
        top = border + static_cast<int>(c * page.height);
        break;
    case 2:
        right = border + page.width - static_cast<int>(c * page.width);
        break;
    default:
        bottom = border + page.height - static_cast<int>(c * page.height);
        break;
    }
    return Window(page, border, background, left, top, right, bottom);
}

// The folder must already exist, as only the file is created.
bool SavePng(const dictgen::GreyImage& image, const std::string& path)
{
    png_image out{};
    out.version = PNG_IMAGE_VERSION;
    out.width = static_cast<png_uint_32>(image.width);
    out.height = static_cast<png_uint_32>(image.height);
    out.format = PNG_FORMAT_GRAY;
    // The row stride is the width because rows are packed. The result is taken before
    // png_image_free releases what libpng may still hold.
    const bool ok = png_image_write_to_file(&out, path.c_str(), 0, image.pixels.data(), image.width, nullptr) != 0;
    png_image_free(&out);
    return ok;
}

} // namespace docpages
