// The pieces every specimen page renderer draws its texts with: their printed forms (Unicode code points,
// two-digit numbers), the engine's UTF-16 list files, the ink a text takes at a cap height and the face a
// variation draws it in.
#pragma once

#include "IdCardGen.h"

#include <random>
#include <string>
#include <vector>

namespace idcardgen {

std::u32string U32(const std::wstring& s);

// A number printed with at least two digits: "05".
std::wstring Two(int n);

// Lines of a UTF-16LE text file with its byte-order mark, empty lines left out; `dropSpaces` takes the spaces out
// of every line. Empty when the file does not open.
std::vector<std::wstring> Utf16Lines(const std::string& path, bool dropSpaces = false);

// Width of a text's ink drawn at a cap height (pixels), measured on the face's "H" as docpages draws it.
double InkWidth(dictgen::GlyphRenderer& font, const std::u32string& text, double capHeight);

// The size an item is drawn at: its cap height, or, when it has a right end and would run past it, the width
// from its x to that end (toWidth set).
double FitSize(dictgen::GlyphRenderer& font, const PageItem& item, bool& toWidth);

// The face a variation's choice names: Drawn takes one of the three from rng (the design's without one); a face
// that did not load falls back to the design's.
dictgen::GlyphRenderer& PickFace(Variation::Face face, std::mt19937* rng, dictgen::GlyphRenderer& design,
                                 dictgen::GlyphRenderer& ming, dictgen::GlyphRenderer& zenhei);

} // namespace idcardgen
