// Synthetic field images for the ruled-line tests: text rendered with FreeType from DejaVu Sans or OCR-B, with
// straight lines drawn at known positions.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace fieldfixture {

inline const char* DejaVu()
{
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

inline const char* OcrB()
{
    return "/usr/share/fonts/opentype/ocr-b/OCRB.otf";
}

// Draws text in black on an 8-bit image with its baseline at y, starting at x; returns the pen's end x, or -1
// when the font cannot be read.
inline int DrawText(cv::Mat& page, const char* font, const std::string& text, int pixelSize, int x, int y)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return -1;
    if (FT_New_Face(library, font, 0, &face) != 0) {
        FT_Done_FreeType(library);
        return -1;
    }
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
    int pen = x;
    for (char ch : text) {
        if (FT_Load_Char(face, static_cast<FT_ULong>(static_cast<unsigned char>(ch)), FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot g = face->glyph;
        for (unsigned int r = 0; r < g->bitmap.rows; ++r)
            for (unsigned int c = 0; c < g->bitmap.width; ++c) {
                const int px = pen + g->bitmap_left + static_cast<int>(c);
                const int py = y - g->bitmap_top + static_cast<int>(r);
                if (px < 0 || py < 0 || px >= page.cols || py >= page.rows)
                    continue;
                const unsigned char ink = g->bitmap.buffer[r * static_cast<unsigned int>(g->bitmap.pitch) + c];
                unsigned char& p = page.at<unsigned char>(py, px);
                p = static_cast<unsigned char>(std::min<int>(p, 255 - ink));
            }
        pen += static_cast<int>(g->advance.x >> 6);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return pen;
}

// A straight line of the given thickness (pixels) between two points, drawn as a filled band so that its extent
// across is exactly the thickness.
inline void DrawBand(cv::Mat& page, cv::Point2d a, cv::Point2d b, int thickness, unsigned char value = 0)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double len = std::sqrt(dx * dx + dy * dy);
    const double nx = -dy / len * thickness / 2.0;
    const double ny = dx / len * thickness / 2.0;
    std::vector<cv::Point> poly = {cv::Point(cvRound((a.x + nx) * 16), cvRound((a.y + ny) * 16)),
                                   cv::Point(cvRound((b.x + nx) * 16), cvRound((b.y + ny) * 16)),
                                   cv::Point(cvRound((b.x - nx) * 16), cvRound((b.y - ny) * 16)),
                                   cv::Point(cvRound((a.x - nx) * 16), cvRound((a.y - ny) * 16))};
    cv::fillConvexPoly(page, poly, cv::Scalar(value), cv::LINE_8, 4);
}

} // namespace fieldfixture
