/*
 * Paints made-up cards and imitates two ways of copying them. GenuineCard lays down a colour
 * gradient with fine waves, then a band, an emblem, a portrait and bars in place of words.
 * BlackWhiteCopy and ColourReprint reduce a card to two levels through a DotScreen, the first on
 * one grey value and the second on each channel by itself, then sometimes blur it. All three end
 * with AddNoise. Pixels are 24-bit in blue, green, red order, and random values come from the
 * caller's generator, so the order of the draws decides the picture.
 */
#include "CopyRender.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace copyrender {

namespace {

struct Colour
{
    double b, g, r;
};

double Uniform(std::mt19937& rng, double lo, double hi)
{
    return std::uniform_real_distribution<double>(lo, hi)(rng);
}

int UniformInt(std::mt19937& rng, int lo, int hi)
{
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}

unsigned char Clamp(double v)
{
    // Adding a half before the cast rounds to nearest: 99.6 becomes 100.1 and is cut to 100.
    // Values outside the range stop at 0 or 255.
    return static_cast<unsigned char>(std::clamp(v + 0.5, 0.0, 255.0));
}

// sin(a) from a table of 4096 steps per turn.
double FastSin(double a)
{
    static const std::vector<double> table = [] {
        std::vector<double> t(4096);
        for (size_t i = 0; i < t.size(); ++i)
            t[i] = std::sin(6.283185307179586 * double(i) / 4096.0);
        return t;
    }();
    const long step = std::lround(a * (4096.0 / 6.283185307179586));
    // The mask wraps the step into one turn for negative angles too: -1 becomes 4095, the last
    // entry.
    return table[static_cast<size_t>(step & 4095)];
}

// Hue in degrees, saturation and value in 0 .. 1.
Colour FromHsv(double h, double s, double v)
{
    // For h 90, s 0.5 and v 0.8, c is 0.4, hp 1.5 and x 0.2, so red is 0.2 and green 0.4; adding
    // m, 0.4, gives 153, 204 and 102 for red, green and blue. Hues past 360 wrap round.
    const double c = v * s, hp = std::fmod(h, 360.0) / 60.0, x = c * (1 - std::fabs(std::fmod(hp, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    if (hp < 1)
        r = c, g = x;
    else if (hp < 2)
        r = x, g = c;
    else if (hp < 3)
        g = c, b = x;
    else if (hp < 4)
        g = x, b = c;
    else if (hp < 5)
        r = x, b = c;
    else
        r = c, b = x;
    const double m = v - c;
    return Colour{255 * (b + m), 255 * (g + m), 255 * (r + m)};
}

void Put(CRawImage& image, int x, int y, const Colour& c)
{
    // Points outside the picture are dropped, so shapes may run over its edge.
    if (x < 0 || y < 0 || x >= image.m_nWidth || y >= image.m_nHeight)
        return;
    unsigned char* p = image.Row(y) + 3 * x;
    p[0] = Clamp(c.b);
    p[1] = Clamp(c.g);
    p[2] = Clamp(c.r);
}

void FillRect(CRawImage& image, int left, int top, int right, int bottom, const Colour& c)
{
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            Put(image, x, y, c);
}

void FillEllipse(CRawImage& image, int cx, int cy, int rx, int ry, const Colour& c)
{
    for (int y = cy - ry; y <= cy + ry; ++y)
        for (int x = cx - rx; x <= cx + rx; ++x) {
            const double dx = double(x - cx) / rx, dy = double(y - cy) / ry;
            if (dx * dx + dy * dy <= 1.0)
                Put(image, x, y, c);
        }
}

// Sensor or paper noise: the sum of four uniform steps per byte (near normal), scaled to about sigma.
void AddNoise(CRawImage& image, std::mt19937& rng, double sigma)
{
    // A byte drawn evenly from 0 to 255 has a variance of (256 * 256 - 1) / 12; four of them add
    // up to 21845, a deviation of about 147.8. For a sigma of 3 the scale is about 0.0203.
    const double scale = sigma / std::sqrt(4 * (256.0 * 256.0 - 1) / 12.0);
    for (int y = 0; y < image.m_nHeight; ++y) {
        unsigned char* row = image.Row(y);
        for (int i = 0; i < 3 * image.m_nWidth; ++i) {
            const uint32_t r = rng();
            // One 32-bit draw supplies all four bytes; 510 is the mean of their sum, four times
            // 127.5, and taking it off centres the noise on zero.
            const int sum = int(r & 255) + int((r >> 8) & 255) + int((r >> 16) & 255) + int(r >> 24) - 510;
            row[i] = Clamp(row[i] + sum * scale);
        }
    }
}

// A 3 x 3 mean, the spread of toner or ink on paper (the border rows and columns stay).
void Spread(CRawImage& image)
{
    // The means are read from source because the row above in image has already been averaged.
    const CRawImage source = image;
    const int w = image.m_nWidth, h = image.m_nHeight;
    for (int y = 1; y + 1 < h; ++y) {
        const unsigned char *up = source.Row(y - 1), *mid = source.Row(y), *down = source.Row(y + 1);
        unsigned char* out = image.Row(y);
        // i counts bytes, so a step of 3 reaches the same channel of the next pixel; starting at 3
        // and ending before the last pixel keeps the neighbours inside the row.
        for (int i = 3; i < 3 * (w - 1); ++i) {
            const int sum =
                up[i - 3] + up[i] + up[i + 3] + mid[i - 3] + mid[i] + mid[i + 3] + down[i - 3] + down[i] + down[i + 3];
            out[i] = static_cast<unsigned char>(sum / 9);
        }
    }
}

// The thresholds of a clustered dot screen of the given pitch, 0 .. 1, low at the dot centres; (x, y) reads
// entry ((y + phaseY) % pitch) * pitch + (x + phaseX) % pitch.
std::vector<double> DotScreen(int pitch)
{
    std::vector<double> screen(static_cast<size_t>(pitch) * pitch);
    for (int y = 0; y < pitch; ++y)
        for (int x = 0; x < pitch; ++x) {
            const double cx = (x + 0.5) / pitch - 0.5, cy = (y + 0.5) / pitch - 0.5;
            // With pitch 4, an inner cell lies 0.125 from the centre both ways and gets about
            // 0.35, while a corner lies 0.375 away, gives 1.06 and is capped at 1.
            screen[static_cast<size_t>(y) * pitch + x] = std::min(1.0, 2.0 * std::sqrt(cx * cx + cy * cy));
        }
    return screen;
}

} // namespace

CRawImage GenuineCard(std::mt19937& rng, int width, int height)
{
    CRawImage card;
    card.Init(width, height, 24, CDib::kDefaultResolution);
    const double hue = Uniform(rng, 0, 360);
    const Colour top = FromHsv(hue, Uniform(rng, 0.12, 0.35), Uniform(rng, 0.85, 0.97));
    const Colour bottom = FromHsv(hue + Uniform(rng, -60, 60), Uniform(rng, 0.12, 0.35), Uniform(rng, 0.85, 0.97));
    const Colour wave = FromHsv(hue + Uniform(rng, 90, 270), Uniform(rng, 0.4, 0.8), Uniform(rng, 0.5, 0.9));
    const double fx = Uniform(rng, 0.03, 0.09), fy = Uniform(rng, 0.02, 0.06), bend = Uniform(rng, 2, 6);
    const double strength = Uniform(rng, 0.15, 0.35);
    for (int y = 0; y < height; ++y) {
        const double t = double(y) / height;
        for (int x = 0; x < width; ++x) {
            // The inner sine bends the stripes. s runs from 0 to 1, and its fourth power leaves
            // narrow lines: at s 0.5 the wave colour has only a sixteenth of its full strength.
            const double s = 0.5 + 0.5 * FastSin(fx * x + fy * y + bend * FastSin(0.011 * x + 0.017 * y));
            const double a = strength * s * s * s * s;
            const Colour base{top.b + (bottom.b - top.b) * t, top.g + (bottom.g - top.g) * t,
                              top.r + (bottom.r - top.r) * t};
            Put(card, x, y,
                Colour{base.b + (wave.b - base.b) * a, base.g + (wave.g - base.g) * a, base.r + (wave.r - base.r) * a});
        }
    }
    // A coloured band along the top, the emblem and the portrait with its face and hair.
    FillRect(card, 0, 0, width, height / 12, FromHsv(Uniform(rng, 0, 360), Uniform(rng, 0.5, 0.9), 0.7));
    FillEllipse(card, width / 10, height / 5, width / 22, width / 22,
                FromHsv(Uniform(rng, 20, 60), Uniform(rng, 0.6, 0.9), Uniform(rng, 0.6, 0.9)));
    const int px = width * 7 / 10, py = height * 3 / 10, pw = width / 5, ph = height / 2;
    FillRect(card, px, py, px + pw, py + ph, FromHsv(Uniform(rng, 180, 240), Uniform(rng, 0.1, 0.3), 0.85));
    FillEllipse(card, px + pw / 2, py + ph * 2 / 5, pw / 3, ph / 4,
                FromHsv(Uniform(rng, 15, 35), Uniform(rng, 0.3, 0.6), Uniform(rng, 0.6, 0.9)));
    // Painted after the face so that the hair covers its upper part.
    FillEllipse(card, px + pw / 2, py + ph / 5, pw / 3, ph / 9, FromHsv(0, 0, Uniform(rng, 0.05, 0.3)));
    FillRect(card, px + pw / 8, py + ph * 3 / 4, px + pw * 7 / 8, py + ph,
             FromHsv(Uniform(rng, 0, 360), Uniform(rng, 0.3, 0.8), Uniform(rng, 0.3, 0.7)));
    // Lines of dark words.
    const Colour ink = FromHsv(Uniform(rng, 200, 240), Uniform(rng, 0.0, 0.6), Uniform(rng, 0.05, 0.3));
    for (int line = 0; line < 7; ++line) {
        const int y = height / 4 + line * height / 10, h = UniformInt(rng, 10, 16);
        for (int x = width / 5; x < width * 2 / 3;) {
            const int w = UniformInt(rng, 15, 80);
            FillRect(card, x, y, std::min(x + w, width * 2 / 3), y + h, ink);
            x += w + UniformInt(rng, 8, 20);
        }
    }
    AddNoise(card, rng, Uniform(rng, 1.5, 4.0));
    return card;
}

CRawImage BlackWhiteCopy(const CRawImage& card, std::mt19937& rng)
{
    CRawImage copy = card;
    const double contrast = Uniform(rng, 1.05, 1.4), shift = Uniform(rng, -15, 15);
    const double paper = Uniform(rng, 225, 250), toner = Uniform(rng, 15, 60);
    const int pitch = UniformInt(rng, 3, 5), phaseX = UniformInt(rng, 0, 4), phaseY = UniformInt(rng, 0, 4);
    const Colour tint{Uniform(rng, -8, 8), Uniform(rng, -8, 8), Uniform(rng, -8, 8)};
    const std::vector<double> screen = DotScreen(pitch);
    for (int y = 0; y < copy.m_nHeight; ++y) {
        unsigned char* row = copy.Row(y);
        const double* line = screen.data() + static_cast<size_t>((y + phaseY) % pitch) * pitch;
        for (int x = 0; x < copy.m_nWidth; ++x) {
            unsigned char* p = row + 3 * x;
            const double grey = 0.114 * p[0] + 0.587 * p[1] + 0.299 * p[2];
            // Contrast turns about mid grey: a grey of 200 with contrast 1.2 and shift 10 becomes
            // 224.4, a level of 0.88.
            const double level = std::clamp(((grey - 128) * contrast + 128 + shift) / 255.0, 0.0, 1.0);
            // Low thresholds sit at the dot centres, so paper opens there first and grows outward
            // as the card gets lighter.
            const double v = level > line[(x + phaseX) % pitch] ? paper : toner;
            p[0] = Clamp(v + tint.b);
            p[1] = Clamp(v + tint.g);
            p[2] = Clamp(v + tint.r);
        }
    }
    // About half of the copies are blurred, and before the noise, since the mean would otherwise
    // smooth that too.
    if (rng() % 2)
        Spread(copy);
    AddNoise(copy, rng, Uniform(rng, 1.5, 4.0));
    return copy;
}

CRawImage ColourReprint(const CRawImage& card, std::mt19937& rng)
{
    CRawImage copy = card;
    double gain[3], offset[3];
    int phaseX[3], phaseY[3];
    // Each channel has its own gain, offset and screen phase, so the dots of the three need not
    // coincide and a grey area can break into coloured specks.
    for (int k = 0; k < 3; ++k) {
        gain[k] = Uniform(rng, 0.8, 1.2);
        offset[k] = Uniform(rng, -20, 20);
        phaseX[k] = UniformInt(rng, 0, 4);
        phaseY[k] = UniformInt(rng, 0, 4);
    }
    const int pitch = UniformInt(rng, 3, 7);
    const double paper = Uniform(rng, 230, 252), inkDepth = Uniform(rng, 0.0, 60);
    const std::vector<double> screen = DotScreen(pitch);
    for (int y = 0; y < copy.m_nHeight; ++y) {
        unsigned char* row = copy.Row(y);
        for (int k = 0; k < 3; ++k) {
            const double* line = screen.data() + static_cast<size_t>((y + phaseY[k]) % pitch) * pitch;
            for (int x = 0; x < copy.m_nWidth; ++x) {
                const double level = std::clamp((row[3 * x + k] * gain[k] + offset[k]) / 255.0, 0.0, 1.0);
                // Each byte depends on its own old value alone, so the channel can be rewritten in
                // place.
                row[3 * x + k] = Clamp(level > line[(x + phaseX[k]) % pitch] ? paper : inkDepth);
            }
        }
    }
    if (rng() % 2)
        Spread(copy);
    AddNoise(copy, rng, Uniform(rng, 1.5, 4.0));
    return copy;
}

} // namespace copyrender
