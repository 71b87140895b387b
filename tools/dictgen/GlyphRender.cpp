/*
 * Turns font outlines into the grey character samples used for training and evaluation. A
 * GlyphRenderer draws dark ink on white paper, Degrade spoils the picture, and CutInkBox trims it
 * to the ink as a segmenter would. MakeSample follows that path at the full pixel size, while
 * MakeSmallCaptureSample draws and degrades a tiny unhinted glyph, enlarges it and only then
 * binarises it. The caller's generator is passed through the whole chain, so adding, removing or
 * reordering a draw changes the samples that follow for the same seed. A glyph that can't be drawn
 * or leaves no ink is reported as false, not as an empty sample.
 */
#include "GlyphRender.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

namespace dictgen {

namespace {

// Splits "file#N" into the file and the face index N; a name without a numeric suffix is face 0.
std::pair<std::string, long> SplitFace(const std::string& name)
{
    const size_t hash = name.rfind('#');
    // Only digits after the last '#' count as a face index: "a.ttc#2" gives "a.ttc" and 2, while
    // "a#b.ttf" and "a.ttc#" stay whole with face 0.
    if (hash == std::string::npos || hash + 1 == name.size() ||
        name.find_first_not_of("0123456789", hash + 1) != std::string::npos)
        return {name, 0};
    return {name.substr(0, hash), std::strtol(name.c_str() + hash + 1, nullptr, 10)};
}

// Glyphs are always drawn from their outlines: some fonts (fonts-arphic-uming) carry 1-bit embedded bitmaps for small
// sizes, which are neither grey nor of the outline's shape.
constexpr FT_Int32 kLoadFlags = FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP;

// Rasterises the loaded glyph into an 8-bit coverage bitmap; false for any other result.
bool RenderLoaded(FT_GlyphSlot slot)
{
    return FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0 && slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY;
}

FT_Face Face(void* p)
{
    return static_cast<FT_Face>(p);
}

// The rendered coverage as dark ink on white paper, with margin pixels of paper on every side; false for an empty
// bitmap.
bool CopyInverted(const FT_Bitmap& bm, int margin, GreyImage& out)
{
    if (bm.width == 0 || bm.rows == 0)
        return false;
    out.width = static_cast<int>(bm.width) + 2 * margin;
    out.height = static_cast<int>(bm.rows) + 2 * margin;
    out.pixels.assign(static_cast<size_t>(out.width) * out.height, 255);
    for (unsigned y = 0; y < bm.rows; ++y)
        for (unsigned x = 0; x < bm.width; ++x) {
            // Rows are stepped by the pitch, not the width, because FreeType may pad them. Full
            // coverage 255 becomes ink 0, and no coverage stays 255.
            const uint8_t cover = bm.buffer[y * bm.pitch + x];
            out.pixels[static_cast<size_t>(y + margin) * out.width + x + margin] = static_cast<uint8_t>(255 - cover);
        }
    return true;
}

} // namespace

std::string FindFont(const std::string& fileName)
{
    const auto [file, face] = SplitFace(fileName);
    // The "#N" part is cut off for the file search and put back on the path found, so that the
    // GlyphRenderer constructor can split it again.
    const std::string suffix = file.size() == fileName.size() ? std::string() : fileName.substr(file.size());
    std::error_code ec;
    // The error code overloads keep a missing or unreadable directory from throwing; the search
    // stops at the first error and returns an empty string. With several files of the same name,
    // the first one met wins.
    for (auto it = std::filesystem::recursive_directory_iterator("/usr/share/fonts", ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->path().filename() == file)
            return it->path().string() + suffix;
    }
    return std::string();
}

std::string OcrBFont()
{
    return FindFont("OCRB.otf");
}

std::vector<std::string> DejaVuFonts()
{
    std::vector<std::string> fonts;
    // Fonts that are not installed are left out, so the list may be shorter than four or empty.
    for (const char* name : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf", "DejaVuSerif.ttf"}) {
        const std::string path = FindFont(name);
        if (!path.empty())
            fonts.push_back(path);
    }
    return fonts;
}

// Does not throw on failure: m_face is set only once the face is open, and each render method
// returns false without it. The library is stored before the face is tried, so that the destructor
// frees it even when the font can't be opened.
GlyphRenderer::GlyphRenderer(const std::string& fontPath)
{
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0)
        return;
    m_library = lib;
    FT_Face face = nullptr;
    const auto [file, index] = SplitFace(fontPath);
    if (file.empty() || FT_New_Face(lib, file.c_str(), index, &face) != 0)
        return;
    m_face = face;
}

GlyphRenderer::~GlyphRenderer()
{
    // The face must go first, because FT_Done_FreeType also destroys the faces still belonging to
    // the library.
    if (m_face)
        FT_Done_Face(Face(m_face));
    if (m_library)
        FT_Done_FreeType(static_cast<FT_Library>(m_library));
}

bool GlyphRenderer::RenderGlyph(uint32_t code, int pixelSize, GreyImage& out)
{
    if (!m_face)
        return false;
    FT_Face face = Face(m_face);
    if (FT_Set_Pixel_Sizes(face, 0, pixelSize) != 0)
        return false;
    const FT_UInt index = FT_Get_Char_Index(face, code);
    // Index 0 is the font's missing-glyph shape; accepting it would give a placeholder box as a
    // sample of this character.
    if (index == 0 || FT_Load_Glyph(face, index, kLoadFlags) != 0 || !RenderLoaded(face->glyph))
        return false;
    // The margin leaves room for the rotation and blur of Degrade, which keeps the image size and
    // loses what moves outside: 3 pixels at size 10, 12 at size 63.
    return CopyInverted(face->glyph->bitmap, std::max(3, pixelSize / 5), out);
}

// Draws the outline off the pixel grid, with the stroke made thicker or thinner by a fraction of a
// pixel. The order matters: the outline must be changed after loading and before rasterising, and
// hinting is off because it would snap the stems back to the grid.
bool GlyphRenderer::RenderGlyphUnhinted(uint32_t code, int pixelSize, double dx, double dy, double stroke,
                                        GreyImage& out)
{
    if (!m_face)
        return false;
    FT_Face face = Face(m_face);
    if (FT_Set_Pixel_Sizes(face, 0, pixelSize) != 0)
        return false;
    const FT_UInt index = FT_Get_Char_Index(face, code);
    if (index == 0 || FT_Load_Glyph(face, index, kLoadFlags | FT_LOAD_NO_HINTING) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;
    FT_Outline* outline = &face->glyph->outline;
    if (stroke != 0 && FT_Outline_Embolden(outline, static_cast<FT_Pos>(std::lround(stroke * 64))) != 0)
        return false;
    // FreeType outlines use 1/64 pixel units with y pointing up, hence the factor 64 and the
    // negated dy; dx = 0.5 moves the outline by 32 units. Only the fraction of the shift shows in
    // the result, since CopyInverted copies the bitmap without its position.
    FT_Outline_Translate(outline, static_cast<FT_Pos>(std::lround(dx * 64)),
                         static_cast<FT_Pos>(std::lround(-dy * 64)));
    if (!RenderLoaded(face->glyph))
        return false;
    // Room for a small rotation and the blur at the capture's size.
    return CopyInverted(face->glyph->bitmap, std::max(4, pixelSize / 4), out);
}

// Draws a line in two passes, since the image width is known only after all advances have been
// added up. On success boxes holds one half-open box per character, in text order. Unlike
// RenderGlyph, a character the font lacks is drawn as the font's missing-glyph shape.
bool GlyphRenderer::RenderLine(const std::u32string& text, int pixelSize, GreyImage& out, std::vector<Box>& boxes)
{
    if (!m_face)
        return false;
    FT_Face face = Face(m_face);
    if (FT_Set_Pixel_Sizes(face, 0, pixelSize) != 0)
        return false;
    const int margin = std::max(4, pixelSize / 2);
    const int ascent = static_cast<int>(face->size->metrics.ascender >> 6);
    const int descent = static_cast<int>(-(face->size->metrics.descender >> 6));
    // First pass: the pen positions.
    int pen = margin;
    std::vector<int> penAt;
    for (char32_t c : text) {
        penAt.push_back(pen);
        const FT_UInt index = FT_Get_Char_Index(face, c);
        if (FT_Load_Glyph(face, index, kLoadFlags) != 0)
            return false;
        pen += static_cast<int>(face->glyph->advance.x >> 6);
    }
    out.width = pen + margin;
    out.height = ascent + descent + 2 * margin;
    out.pixels.assign(static_cast<size_t>(out.width) * out.height, 255);
    boxes.clear();
    const int baseline = margin + ascent;
    for (size_t i = 0; i < text.size(); ++i) {
        const FT_UInt index = FT_Get_Char_Index(face, text[i]);
        if (FT_Load_Glyph(face, index, kLoadFlags) != 0 || !RenderLoaded(face->glyph))
            return false;
        const FT_GlyphSlot g = face->glyph;
        const FT_Bitmap& bm = g->bitmap;
        // bitmap_left counts from the pen position and bitmap_top upwards from the baseline to the
        // bitmap's first row, so the latter is subtracted.
        const int x0 = penAt[i] + g->bitmap_left, y0 = baseline - g->bitmap_top;
        Box b;
        if (bm.width == 0 || bm.rows == 0) {
            // A blank such as a space has no bitmap but still needs a box to keep boxes in step
            // with the text; it spans the advance and half the ascent above the baseline.
            b = {penAt[i], baseline - ascent / 2, penAt[i] + static_cast<int>(g->advance.x >> 6), baseline};
        } else {
            b = {x0, y0, x0 + static_cast<int>(bm.width), y0 + static_cast<int>(bm.rows)};
            for (unsigned y = 0; y < bm.rows; ++y)
                for (unsigned x = 0; x < bm.width; ++x) {
                    const int px = x0 + static_cast<int>(x), py = y0 + static_cast<int>(y);
                    if (px < 0 || py < 0 || px >= out.width || py >= out.height)
                        continue;
                    uint8_t& dst = out.pixels[static_cast<size_t>(py) * out.width + px];
                    // Keeps the darker value, so that the pale edge of one glyph does not erase a
                    // neighbour it overlaps.
                    dst = std::min<uint8_t>(dst, static_cast<uint8_t>(255 - bm.buffer[y * bm.pitch + x]));
                }
        }
        boxes.push_back(b);
    }
    return true;
}

// Draws one random set of flaws. Some draws happen only when an earlier one asks for them, so the
// number taken from the generator varies. Ink lies in 0 to 89 and paper in 170 to 254, which keeps
// them at least 81 apart.
Degradation RandomDegradation(std::mt19937& rng, int pixelSize, bool rotate)
{
    std::uniform_real_distribution<double> u(0.0, 1.0);
    Degradation d;
    d.angleDegrees = rotate ? (u(rng) * 6.0 - 3.0) : 0.0;
    // Small glyphs get less blur, so that they stay legible: the limit is 0.895 at 17 pixels and
    // reaches 1.4 from about 32 pixels.
    d.blurSigma = u(rng) < 0.7 ? u(rng) * std::min(1.4, 0.035 * pixelSize + 0.3) : 0.0;
    d.noiseSigma = u(rng) * 14.0;
    d.ink = static_cast<int>(u(rng) * 90);
    d.paper = 170 + static_cast<int>(u(rng) * 85);
    d.jpegQuality = u(rng) < 0.5 ? 35 + static_cast<int>(u(rng) * 55) : 0;
    if (u(rng) < 0.3)
        d.binarizeThreshold = (d.ink + d.paper) / 2 + static_cast<int>(u(rng) * 60 - 30);
    return d;
}

// Compresses and decompresses in memory to add JPEG artefacts; the result has the same size but
// not the same pixels.
GreyImage JpegRoundTrip(const GreyImage& image, int quality)
{
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    {
        jpeg_compress_struct c;
        jpeg_error_mgr err;
        c.err = jpeg_std_error(&err);
        jpeg_create_compress(&c);
        // With a null buffer and size 0, libjpeg allocates the output itself and leaves it to the
        // caller to free.
        jpeg_mem_dest(&c, &buffer, &size);
        c.image_width = image.width;
        c.image_height = image.height;
        c.input_components = 1;
        c.in_color_space = JCS_GRAYSCALE;
        // The defaults depend on in_color_space, so it must be set before this call, and the
        // quality after it.
        jpeg_set_defaults(&c);
        jpeg_set_quality(&c, quality, TRUE);
        jpeg_start_compress(&c, TRUE);
        while (c.next_scanline < c.image_height) {
            JSAMPROW row = const_cast<JSAMPROW>(&image.pixels[static_cast<size_t>(c.next_scanline) * image.width]);
            jpeg_write_scanlines(&c, &row, 1);
        }
        jpeg_finish_compress(&c);
        jpeg_destroy_compress(&c);
    }
    GreyImage out;
    {
        jpeg_decompress_struct d;
        jpeg_error_mgr err;
        d.err = jpeg_std_error(&err);
        jpeg_create_decompress(&d);
        jpeg_mem_src(&d, buffer, size);
        jpeg_read_header(&d, TRUE);
        d.out_color_space = JCS_GRAYSCALE;
        jpeg_start_decompress(&d);
        // The output dimensions are valid only after jpeg_start_decompress.
        out.width = d.output_width;
        out.height = d.output_height;
        out.pixels.resize(static_cast<size_t>(out.width) * out.height);
        while (d.output_scanline < d.output_height) {
            JSAMPROW row = &out.pixels[static_cast<size_t>(d.output_scanline) * out.width];
            jpeg_read_scanlines(&d, &row, 1);
        }
        jpeg_finish_decompress(&d);
        jpeg_destroy_decompress(&d);
    }
    // Freed only now, because the decompressor reads straight from this buffer.
    free(buffer);
    return out;
}

// Applies the flaws in a fixed order: contrast, rotation, blur, noise, JPEG, binarisation. Values
// stay in double until the noise is added, so rounding happens once. Binarisation comes last so
// that the result holds only 0 and 255; JPEG after it would bring greys back.
GreyImage Degrade(const GreyImage& image, const Degradation& d, std::mt19937& rng)
{
    const int W = image.width, H = image.height;
    std::vector<double> a(static_cast<size_t>(W) * H);
    // Contrast: coverage 0 .. 1 between paper and ink.
    for (size_t i = 0; i < a.size(); ++i) {
        const double cover = (255 - image.pixels[i]) / 255.0;
        // With ink 40 and paper 200, a source pixel of 0 becomes 40, 255 becomes 200 and 155
        // (cover 0.39) about 137.
        a[i] = d.paper + cover * (d.ink - d.paper);
    }
    // Rotation about the centre, bilinear, paper outside.
    if (d.angleDegrees != 0.0) {
        const double t = d.angleDegrees * M_PI / 180.0, cs = std::cos(t), sn = std::sin(t);
        const double cx = W / 2.0, cy = H / 2.0;
        std::vector<double> r(a.size(), d.paper);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // Works backwards, from each output pixel to the source point it shows, so the
                // turned image has no holes. With y pointing down, a positive angle turns the
                // glyph clockwise.
                const double sx = cs * (x - cx) + sn * (y - cy) + cx, sy = -sn * (x - cx) + cs * (y - cy) + cy;
                const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
                if (x0 < 0 || y0 < 0 || x0 + 1 >= W || y0 + 1 >= H)
                    continue;
                const double fx = sx - x0, fy = sy - y0;
                auto A = [&](int xx, int yy) { return a[static_cast<size_t>(yy) * W + xx]; };
                r[static_cast<size_t>(y) * W + x] = (1 - fy) * ((1 - fx) * A(x0, y0) + fx * A(x0 + 1, y0)) +
                                                    fy * ((1 - fx) * A(x0, y0 + 1) + fx * A(x0 + 1, y0 + 1));
            }
        a.swap(r);
    }
    // Separable Gaussian blur.
    if (d.blurSigma > 0.05) {
        // Three sigmas on each side hold nearly all of the weight: sigma 0.9 gives radius 3 and 7
        // weights. They are divided by their sum so that flat paper keeps its value.
        const int rad = std::max(1, static_cast<int>(std::ceil(3 * d.blurSigma)));
        std::vector<double> k(2 * rad + 1);
        double sum = 0;
        for (int i = -rad; i <= rad; ++i)
            sum += k[i + rad] = std::exp(-0.5 * i * i / (d.blurSigma * d.blurSigma));
        for (double& v : k)
            v /= sum;
        std::vector<double> tmp(a.size());
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                double s = 0;
                // Edge pixels are repeated outwards, which avoids a dark or light rim. The result
                // goes to tmp because the row's original values are still needed for the next
                // pixels.
                for (int i = -rad; i <= rad; ++i)
                    s += k[i + rad] * a[static_cast<size_t>(y) * W + std::clamp(x + i, 0, W - 1)];
                tmp[static_cast<size_t>(y) * W + x] = s;
            }
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                double s = 0;
                for (int i = -rad; i <= rad; ++i)
                    s += k[i + rad] * tmp[static_cast<size_t>(std::clamp(y + i, 0, H - 1)) * W + x];
                a[static_cast<size_t>(y) * W + x] = s;
            }
    }
    GreyImage out;
    out.width = W;
    out.height = H;
    out.pixels.resize(a.size());
    // normal_distribution requires a positive sigma, hence the floor; at noiseSigma 0 nothing is
    // drawn from the generator.
    std::normal_distribution<double> noise(0.0, std::max(d.noiseSigma, 1e-9));
    for (size_t i = 0; i < a.size(); ++i) {
        const double v = a[i] + (d.noiseSigma > 0 ? noise(rng) : 0.0);
        out.pixels[i] = static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
    }
    if (d.jpegQuality > 0)
        out = JpegRoundTrip(out, d.jpegQuality);
    // A negative threshold means no binarisation. A pixel equal to the threshold becomes paper.
    if (d.binarizeThreshold >= 0)
        for (uint8_t& v : out.pixels)
            v = v < d.binarizeThreshold ? 0 : 255;
    return out;
}

// Finds the smallest box around the pixels darker than threshold, with right and bottom exclusive:
// a single ink pixel at (5, 7) gives 5, 7, 6, 8. A search area given in within is clipped to the
// image first.
Box InkBox(const GreyImage& image, int threshold, const Box* within)
{
    Box area = within ? *within : Box{0, 0, image.width, image.height};
    area.left = std::max(area.left, 0);
    area.top = std::max(area.top, 0);
    area.right = std::min(area.right, image.width);
    area.bottom = std::min(area.bottom, image.height);
    // Starts inside out, so that the first ink pixel sets all four sides; if none is found the box
    // stays that way and Box{} is returned.
    Box b{area.right, area.bottom, area.left, area.top};
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (image.at(x, y) < threshold) {
                b.left = std::min(b.left, x);
                b.top = std::min(b.top, y);
                b.right = std::max(b.right, x + 1);
                b.bottom = std::max(b.bottom, y + 1);
            }
    if (b.left >= b.right || b.top >= b.bottom)
        return Box{};
    return b;
}

namespace {

// Cuts the ink box of a degraded image (ink darker than threshold), each side tight or loose by up to the given
// pixels; false when it shows no ink.
bool CutInkBox(const GreyImage& img, int threshold, std::mt19937& rng, int looseX, int looseY, GreyImage& sample)
{
    Box b = InkBox(img, threshold);
    if (b.right <= b.left)
        return false;
    // Each side tight or loose by up to the given pixels.
    std::uniform_int_distribution<int> padX(0, looseX), padY(0, looseY);
    // Each side draws its own padding, so the ink may sit off centre: ink 20 pixels wide with
    // looseX 1 gives a sample 20 to 22 wide. Clamping to the image keeps the copy below in bounds.
    b.left = std::max(b.left - padX(rng), 0);
    b.top = std::max(b.top - padY(rng), 0);
    b.right = std::min(b.right + padX(rng), img.width);
    b.bottom = std::min(b.bottom + padY(rng), img.height);
    sample.width = b.right - b.left;
    sample.height = b.bottom - b.top;
    sample.pixels.resize(static_cast<size_t>(sample.width) * sample.height);
    for (int y = 0; y < sample.height; ++y)
        for (int x = 0; x < sample.width; ++x)
            sample.pixels[static_cast<size_t>(y) * sample.width + x] = img.at(b.left + x, b.top + y);
    return true;
}

// Bilinear enlargement by an integer factor: output pixel x reads source x / factor and the pixel right of it.
GreyImage Enlarge(const GreyImage& image, int factor)
{
    GreyImage out;
    out.width = image.width * factor;
    out.height = image.height * factor;
    out.pixels.resize(static_cast<size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y) {
        // The last row and column have no further neighbour and are repeated.
        const int y0 = std::min(y / factor, image.height - 1), y1 = std::min(y0 + 1, image.height - 1);
        const double fy = static_cast<double>(y) / factor - y0;
        for (int x = 0; x < out.width; ++x) {
            const int x0 = std::min(x / factor, image.width - 1), x1 = std::min(x0 + 1, image.width - 1);
            // With factor 4, output x = 6 lies halfway between source pixels 1 and 2 (fx = 0.5),
            // and source pixel k lands exactly on output 4k.
            const double fx = static_cast<double>(x) / factor - x0;
            const double top = (1 - fx) * image.at(x0, y0) + fx * image.at(x1, y0);
            const double bottom = (1 - fx) * image.at(x0, y1) + fx * image.at(x1, y1);
            out.pixels[static_cast<size_t>(y) * out.width + x] =
                static_cast<uint8_t>(std::clamp(std::lround((1 - fy) * top + fy * bottom), 0L, 255L));
        }
    }
    return out;
}

} // namespace

bool MakeSample(GlyphRenderer& renderer, uint32_t code, int pixelSize, std::mt19937& rng, GreyImage& sample, int looseX,
                int looseY)
{
    GreyImage glyph;
    // Tested before anything is drawn, so a character the font lacks leaves the generator
    // untouched.
    if (!renderer.RenderGlyph(code, pixelSize, glyph))
        return false;
    const Degradation d = RandomDegradation(rng, pixelSize, true);
    const GreyImage img = Degrade(glyph, d, rng);
    // The box a segmenter finds: ink darker than the middle between ink and paper.
    return CutInkBox(img, (d.ink + d.paper) / 2, rng, looseX, looseY, sample);
}

// Draws the settings of one low-resolution capture: 7 to 14 pixels high, a stroke change of up to
// 0.35 pixel either way, a sub-pixel position and an enlargement of 3 to 6 times.
SmallCapture RandomSmallCapture(std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(0.0, 1.0);
    SmallCapture c;
    c.pixelSize = 7 + static_cast<int>(u(rng) * 8);
    c.stroke = u(rng) * 0.7 - 0.35;
    c.dx = u(rng);
    c.dy = u(rng);
    c.factor = 3 + static_cast<int>(u(rng) * 4);
    Degradation& d = c.degradation;
    d.angleDegrees = u(rng) * 4.0 - 2.0;
    d.blurSigma = 0.2 + u(rng) * 0.8;
    d.noiseSigma = u(rng) * 10.0;
    d.ink = static_cast<int>(u(rng) * 90);
    d.paper = 170 + static_cast<int>(u(rng) * 85);
    d.jpegQuality = u(rng) < 0.5 ? 40 + static_cast<int>(u(rng) * 50) : 0;
    // Kept apart from the degradation's own threshold, because here binarisation has to follow the
    // enlargement.
    c.binarize = u(rng) < 0.3;
    if (c.binarize)
        c.binarizeOffset = static_cast<int>(u(rng) * 40 - 20);
    return c;
}

bool RenderSmallCapture(GlyphRenderer& renderer, uint32_t code, const SmallCapture& capture, std::mt19937& rng,
                        GreyImage& image)
{
    GreyImage glyph;
    if (!renderer.RenderGlyphUnhinted(code, capture.pixelSize, capture.dx, capture.dy, capture.stroke, glyph))
        return false;
    // The threshold is switched off in a copy, so that Degrade leaves greys for Enlarge to
    // interpolate. Blur, noise and JPEG act at the small size and are enlarged with the glyph.
    Degradation atSize = capture.degradation;
    atSize.binarizeThreshold = -1;
    image = Enlarge(Degrade(glyph, atSize, rng), std::max(1, capture.factor));
    if (capture.binarize) {
        // Thin strokes may never reach the ink value at this size, so the threshold is taken from
        // the darkest pixel. With ink 40, paper 200 and a darkest pixel of 120 it is 160 before
        // the offset; the middle of ink and paper, 120, would lose the glyph.
        const int darkest = *std::min_element(image.pixels.begin(), image.pixels.end());
        const int threshold = (darkest + atSize.paper) / 2 + capture.binarizeOffset;
        for (uint8_t& v : image.pixels)
            v = v < threshold ? 0 : 255;
    }
    return true;
}

bool MakeSmallCaptureSample(GlyphRenderer& renderer, uint32_t code, std::mt19937& rng, GreyImage& sample, int looseX,
                            int looseY, SmallCapture* drawn)
{
    const SmallCapture c = RandomSmallCapture(rng);
    // Filled in before rendering, so the caller gets the settings even when the result is false.
    if (drawn)
        *drawn = c;
    GreyImage img;
    if (!RenderSmallCapture(renderer, code, c, rng, img))
        return false;
    const int darkest = *std::min_element(img.pixels.begin(), img.pixels.end());
    // Binarising has moved the paper to 255, whatever level was drawn for it.
    const int paper = c.binarize ? 255 : c.degradation.paper;
    // This also rejects a binarised image that came out all white, where the difference is 0.
    // Paper 200 with a darkest pixel of 180 is refused as well.
    if (paper - darkest < 24) // nothing a segmenter would take for ink
        return false;
    // Uses the middle of the levels actually present: 127 for a binarised image, 160 for paper 200
    // and a darkest pixel of 120.
    return CutInkBox(img, (darkest + paper) / 2, rng, looseX, looseY, sample);
}

} // namespace dictgen
