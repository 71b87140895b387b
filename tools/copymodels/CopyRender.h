// Drawn identity cards and copies of them, the samples of the copy models and of their tests: a genuine card in
// colour (pastel background, fine coloured wave print, a portrait, an emblem, dark text), a black-and-white copy
// (grey, slightly tinted, printed with a dot screen) and a colour reprint (shifted colours, each ink printed with its
// own dot screen). Every picture is 24-bit, blue, green, red, and follows from the random engine alone.
#pragma once

#include "image/RawImage.h"

#include <random>

namespace copyrender {

constexpr int kCardWidth = 896, kCardHeight = 569;

CRawImage GenuineCard(std::mt19937& rng, int width = kCardWidth, int height = kCardHeight);
CRawImage BlackWhiteCopy(const CRawImage& card, std::mt19937& rng);
CRawImage ColourReprint(const CRawImage& card, std::mt19937& rng);

} // namespace copyrender
