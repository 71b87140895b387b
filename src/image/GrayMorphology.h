// Grey-level erosion and dilation of a contiguous block of width x height bytes (row stride = width) over the
// (2r + 1) x (2r + 1) square anchored at its centre; positions outside the image read the nearest edge pixel.
#pragma once

// dst(y, x) = minimum of src over rows y - r .. y + r and columns x - r .. x + r. src and dst are distinct blocks.
void Erode_Grayscale(const unsigned char* src, unsigned char* dst, int width, int height, int r);
// dst(y, x) = maximum over the same window.
void Dilat_Grayscale(const unsigned char* src, unsigned char*& dst, int width, int height, int r);
