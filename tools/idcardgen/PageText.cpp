/*
 * Text helpers the page renderers share: they turn strings into code points, read UTF-16 list
 * files, and settle the size and face a text is drawn with. FitSize builds on InkWidth, which
 * renders a text once at 100 and scales the result by the height of the face's "H", so a size can
 * be chosen before anything is drawn on the page.
 */
#include "PageText.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace idcardgen {

std::u32string U32(const std::wstring& s)
{
    return std::u32string(s.begin(), s.end());
}

std::wstring Two(int n)
{
    return (n < 10 ? L"0" : L"") + std::to_wstring(n);
}

std::vector<std::wstring> Utf16Lines(const std::string& path, bool dropSpaces)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::wstring> lines(1);
    // Starts past the two bytes of the byte-order mark; the bound also drops an odd last byte.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const wchar_t c =
            static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
        if (c == L'\n')
            lines.emplace_back();
        else if (c != L'\r' && !(dropSpaces && c == L' '))
            lines.back() += c;
    }
    lines.erase(std::remove(lines.begin(), lines.end(), std::wstring()), lines.end());
    return lines;
}

double InkWidth(dictgen::GlyphRenderer& font, const std::u32string& text, double capHeight)
{
    dictgen::GreyImage probe;
    std::vector<dictgen::Box> boxes;
    if (!font.RenderLine(U"H", 100, probe, boxes) || boxes.empty() || boxes.front().bottom <= boxes.front().top)
        return 0;
    const double cap = boxes.front().bottom - boxes.front().top;
    if (!font.RenderLine(text, 100, probe, boxes) || boxes.empty())
        return 0;
    // With an "H" 70 high and ink 350 wide at 100, a cap height of 40 gives 200 pixels.
    return (boxes.back().right - boxes.front().left) * capHeight / cap;
}

double FitSize(dictgen::GlyphRenderer& font, const PageItem& item, bool& toWidth)
{
    toWidth = item.fit > 0 && item.x + InkWidth(font, item.text, item.cap) > item.fit;
    // The result changes meaning with toWidth: x 230 and fit 1170 give a width of 940, not a cap
    // height, so callers must hand both on together.
    return toWidth ? item.fit - item.x : item.cap;
}

dictgen::GlyphRenderer& PickFace(Variation::Face face, std::mt19937* rng, dictgen::GlyphRenderer& design,
                                 dictgen::GlyphRenderer& ming, dictgen::GlyphRenderer& zenhei)
{
    if (face == Variation::Drawn)
        face = rng != nullptr ? static_cast<Variation::Face>((*rng)() % 3) : Variation::Design;
    if (face == Variation::Ming && ming.ok())
        return ming;
    if (face == Variation::ZenHei && zenhei.ok())
        return zenhei;
    return design;
}

} // namespace idcardgen
