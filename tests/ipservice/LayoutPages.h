// Rendered 1-bit test pages for the layout analyser: rows of text drawn with FreeType at known places (optionally
// tilted), with the ink box of every glyph, and the check that each row comes out as exactly one line.
#pragma once

#include "GlyphRender.h"
#include "MatImage.h"
#include "ipservice/AutoLayout.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace layoutpages {

// Glyph ink boxes of one text row, in page coordinates.
struct PageRow
{
    std::vector<cv::Rect> glyphs;
};

inline std::string WqyFont()
{
    for (const char* path : {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"})
        if (FILE* f = std::fopen(path, "rb")) {
            std::fclose(f);
            return path;
        }
    return {};
}

// Words without the glyphs too thin to pass the character filter (i, j, l, f, t, I, 1, r); with words 1 a run of
// length characters.
inline std::u32string RandomWords(std::mt19937& rng, int words, bool cjk, int length = 0)
{
    static const std::u32string latin = U"ABCDEFGHKMNOPQRSUVWXYZ023456789abcdeghkmnopqsuvwxyz";
    static const std::u32string han = U"中国人民大学生日本文字天地山水火土金木明月星云雨风电家国年";
    const std::u32string& set = cjk ? han : latin;
    std::u32string text;
    for (int w = 0; w < words; ++w) {
        if (w > 0)
            text += U' ';
        const int len = length > 0 ? length : cjk ? 2 + static_cast<int>(rng() % 3) : 3 + static_cast<int>(rng() % 5);
        for (int k = 0; k < len; ++k)
            text += set[rng() % set.size()];
    }
    return text;
}

class PageBuilder
{
public:
    PageBuilder(int width, int height) : grey(height, width, CV_8U, cv::Scalar(255)) {}

    // Draws text with its top-left line corner at (x, y); the glyph boxes become a new row. Returns the line
    // image's height (0 when the font cannot render the text).
    int AddText(dictgen::GlyphRenderer& renderer, const std::u32string& text, int pixelSize, int x, int y)
    {
        dictgen::GreyImage line;
        std::vector<dictgen::Box> boxes;
        if (!renderer.RenderLine(text, pixelSize, line, boxes))
            return 0;
        for (int yy = 0; yy < line.height; ++yy)
            for (int xx = 0; xx < line.width; ++xx) {
                const int px = x + xx, py = y + yy;
                if (px < 0 || py < 0 || px >= grey.cols || py >= grey.rows)
                    continue;
                uint8_t& dst = grey.at<uint8_t>(py, px);
                dst = std::min(dst, line.at(xx, yy));
            }
        PageRow row;
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] != U' ')
                row.glyphs.emplace_back(x + boxes[i].left, y + boxes[i].top, boxes[i].right - boxes[i].left,
                                        boxes[i].bottom - boxes[i].top);
        rows.push_back(row);
        return line.height;
    }

    void Invert(const cv::Rect& r)
    {
        cv::Mat part = grey(r);
        cv::bitwise_not(part, part);
    }

    // The page tilted by angle degrees (text rising to the right for a positive angle) and binarised at 128; the
    // glyph boxes are moved along.
    CRawImage Binary(double angleDegrees, std::vector<PageRow>& moved) const
    {
        cv::Mat page = grey;
        moved = rows;
        if (angleDegrees != 0.0) {
            const cv::Point2f centre(grey.cols / 2.0f, grey.rows / 2.0f);
            const cv::Mat m = cv::getRotationMatrix2D(centre, angleDegrees, 1.0);
            cv::warpAffine(grey, page, m, grey.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(255));
            for (PageRow& row : moved)
                for (cv::Rect& g : row.glyphs) {
                    std::vector<cv::Point2f> corners = {cv::Point2f(g.x, g.y), cv::Point2f(g.x + g.width, g.y),
                                                        cv::Point2f(g.x, g.y + g.height),
                                                        cv::Point2f(g.x + g.width, g.y + g.height)};
                    cv::transform(corners, corners, m);
                    g = cv::boundingRect(corners);
                }
        }
        cv::Mat ink = page < 128;
        return matimage::BinaryFromMat(ink);
    }

    cv::Mat grey;
    std::vector<PageRow> rows;
};

// How the rows of a page came out.
struct RowTally
{
    int rows = 0;
    int whole = 0;  // exactly one attr-4 line holding every glyph of the row and none of another row
    int split = 0;  // glyphs spread over several lines, or some in no line
    int merged = 0; // the row's line also holds another row's glyphs
};

// The line whose boxes overlap a glyph most, -1 when none does.
inline int LineOfGlyph(const std::vector<libIPLayout::TextLineInfo>& lines, const cv::Rect& glyph)
{
    int best = -1, bestArea = 0;
    for (size_t i = 0; i < lines.size(); ++i)
        for (const tagRECT& c : lines[i].chars) {
            const cv::Rect box(c.left, c.top, c.right - c.left, c.bottom - c.top);
            const int area = (box & glyph).area();
            if (area > bestArea) {
                bestArea = area;
                best = static_cast<int>(i);
            }
        }
    return best;
}

inline RowTally TallyRows(const std::vector<libIPLayout::TextLineInfo>& lines, const std::vector<PageRow>& rows)
{
    RowTally tally;
    std::vector<int> lineOfRow(rows.size(), -1);
    std::vector<int> owners(lines.size(), 0);
    std::vector<bool> single(rows.size(), false);
    for (size_t r = 0; r < rows.size(); ++r) {
        int line = -2;
        bool one = !rows[r].glyphs.empty();
        for (const cv::Rect& g : rows[r].glyphs) {
            const int l = LineOfGlyph(lines, g);
            if (l < 0 || (line != -2 && l != line))
                one = false;
            line = l;
        }
        single[r] = one && line >= 0 && lines[static_cast<size_t>(line)].attr == libIPLayout::kAttrHorizontal;
        if (one && line >= 0) {
            lineOfRow[r] = line;
            ++owners[static_cast<size_t>(line)];
        }
    }
    for (size_t r = 0; r < rows.size(); ++r) {
        ++tally.rows;
        if (lineOfRow[r] < 0)
            ++tally.split;
        else if (owners[static_cast<size_t>(lineOfRow[r])] > 1)
            ++tally.merged;
        else if (single[r])
            ++tally.whole;
    }
    return tally;
}

} // namespace layoutpages
