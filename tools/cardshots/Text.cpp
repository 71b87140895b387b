/*
 * Sets text with FreeType and blends it into a BGR image. Load opens faces and hands out indexes
 * into one list, which Covers, Width and Draw take as handles and check against its size. Width
 * and Draw both go through LoadGlyph, which sets size and transform again for each character, so
 * nothing carries over from an earlier style.
 */
#include "Text.h"

#include "Content.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>

namespace cardshots {

struct Fonts::Impl
{
    FT_Library library = nullptr;
    std::vector<FT_Face> faces;
};

// A failed start leaves the library null, and Load then returns -1 for each file instead of the
// constructor throwing.
Fonts::Fonts() : impl_(std::make_unique<Impl>())
{
    if (FT_Init_FreeType(&impl_->library) != 0)
        impl_->library = nullptr;
}

Fonts::~Fonts()
{
    // The faces go first: FT_Done_FreeType also releases the faces of its library, so closing them
    // afterwards would use freed memory.
    for (FT_Face f : impl_->faces)
        FT_Done_Face(f);
    if (impl_->library != nullptr)
        FT_Done_FreeType(impl_->library);
}

int Fonts::Load(const std::string& path, int faceIndex)
{
    if (impl_->library == nullptr)
        return -1;
    FT_Face face = nullptr;
    if (FT_New_Face(impl_->library, path.c_str(), faceIndex, &face) != 0)
        return -1;
    impl_->faces.push_back(face);
    return static_cast<int>(impl_->faces.size()) - 1;
}

bool Fonts::Covers(int face, const std::string& text) const
{
    if (face < 0 || face >= static_cast<int>(impl_->faces.size()))
        return false;
    for (const std::string& ch : SplitChars(text)) {
        // Index 0 is the missing-glyph entry of a font, so it means the character is not covered.
        if (ch != " " && FT_Get_Char_Index(impl_->faces[static_cast<size_t>(face)], DecodeChar(ch)) == 0)
            return false;
    }
    return true;
}

// Loads one glyph's outline at the style's size and scale, shifted by the pen's fraction of a pixel, widened when
// asked; returns false when the face cannot give it.
static bool LoadGlyph(FT_Face face, const TextStyle& style, uint32_t cp, double fraction)
{
    // FreeType sizes are in 1/64 point, and at 72 dpi a point is a pixel: an em of 20.5 becomes
    // 1312. The zero width means the same as the height.
    if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(style.em * 64.0)), 72, 72) != 0)
        return false;
    FT_Matrix m;
    // Transform factors are 16.16 fixed point, so 0.5 becomes 32768. The matrix scales the advance
    // as well, so condensed glyphs also move the pen less.
    m.xx = static_cast<FT_Fixed>(std::lround(style.scaleX * 65536.0));
    m.xy = 0;
    m.yx = 0;
    m.yy = 0x10000;
    FT_Vector delta;
    delta.x = static_cast<FT_Pos>(std::lround(fraction * 64.0));
    delta.y = 0;
    FT_Set_Transform(face, &m, &delta);
    const FT_UInt index = FT_Get_Char_Index(face, cp);
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0)
        return false;
    if (style.embolden > 0.0 && face->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
        FT_Outline_Embolden(&face->glyph->outline, static_cast<FT_Pos>(std::lround(style.embolden * 64.0)));
    return true;
}

double Fonts::Width(const TextStyle& style, const std::string& text)
{
    if (style.face < 0 || style.face >= static_cast<int>(impl_->faces.size()))
        return 0.0;
    FT_Face face = impl_->faces[static_cast<size_t>(style.face)];
    double w = 0.0;
    const auto chars = SplitChars(text);
    for (size_t i = 0; i < chars.size(); ++i) {
        if (LoadGlyph(face, style, DecodeChar(chars[i]), 0.0))
            w += face->glyph->advance.x / 64.0;
        if (i + 1 < chars.size())
            w += style.spacing;
    }
    return w;
}

double Fonts::Draw(cv::Mat& bgr, const TextStyle& style, const std::string& text, double x, double top)
{
    if (style.face < 0 || style.face >= static_cast<int>(impl_->faces.size()) || bgr.type() != CV_8UC3)
        return x;
    FT_Face face = impl_->faces[static_cast<size_t>(style.face)];
    // Ideographs fill their em box down to about an eighth of it below the baseline.
    const int baseline = static_cast<int>(std::lround(top + 0.88 * style.em));
    double pen = x;
    for (const std::string& ch : SplitChars(text)) {
        // The pen is split into whole pixels, which place the bitmap, and a fraction, which shifts
        // the outline: 10.25 gives column 10 and a shift of 16/64.
        const double whole = std::floor(pen);
        if (!LoadGlyph(face, style, DecodeChar(ch), pen - whole) ||
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
            pen += style.em * 0.5 + style.spacing;
            continue;
        }
        const FT_GlyphSlot g = face->glyph;
        const FT_Bitmap& bm = g->bitmap;
        const int ox = static_cast<int>(whole) + g->bitmap_left;
        const int oy = baseline - g->bitmap_top;
        for (int r = 0; r < static_cast<int>(bm.rows); ++r) {
            const int y = oy + r;
            if (y < 0 || y >= bgr.rows)
                continue;
            const unsigned char* src = bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch;
            auto* dst = bgr.ptr<cv::Vec3b>(y);
            for (int c = 0; c < static_cast<int>(bm.width); ++c) {
                const int xx = ox + c;
                if (xx < 0 || xx >= bgr.cols || src[c] == 0)
                    continue;
                const double a = src[c] / 255.0;
                for (int k = 0; k < 3; ++k)
                    dst[xx][k] = cv::saturate_cast<uchar>(dst[xx][k] * (1.0 - a) + style.color[k] * a);
            }
        }
        pen += g->advance.x / 64.0 + style.spacing;
    }
    // The loop adds spacing after the last character too; it is taken off to agree with Width.
    return pen - style.spacing;
}

} // namespace cardshots
