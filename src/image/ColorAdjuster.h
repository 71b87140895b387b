// CColorAdjuster: grey-level and colour adjustments of 8- and 24-bit images: automatic contrast stretch,
// brightness, contrast and mapping through a caller's table.
#pragma once

#include "image/ImageProcessor.h"

class CColorAdjuster : public CImageProcessor
{
public:
    explicit CColorAdjuster(CRawImage* source) : CImageProcessor(source) {}

    // Type 0 autoContrast, 1 BrightAdjust(amount), 2 ContrastAdjust(amount), 3 ZhiFangChartAdjust(table,
    // channel), other types nothing; always 1.
    int AdjustColor(CRawImage* target, int type, int amount, unsigned char* table, int channel);
    // Each takes a null target to mean in place; a target receives the adjusted source.
    int autoContrast(CRawImage* target);
    int BrightAdjust(CRawImage* target, int amount);
    int ContrastAdjust(CRawImage* target, int amount);
    // Channel 0 every byte, 1 red, 2 green, 3 blue (the last three on 24-bit images only).
    int ZhiFangChartAdjust(CRawImage* target, unsigned char* table, int channel);

    int ProcessTo(CRawImage*) override { return 0; }
    int Process() override { return 0; }

private:
    // The image to write: the source itself, or the target holding a copy of the source. Null when the copy fails.
    CRawImage* Output(CRawImage* target);
    // Maps the selected bytes of out through lut: channel -1 every byte, else byte offset channel of each
    // 24-bit pixel.
    static void Map(CRawImage& out, const unsigned char* lut, int byteOffset);
};
