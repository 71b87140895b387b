// CEnhancement: evens out uneven lighting of a colour photograph by dividing its brightness by an estimate of the
// paper's brightness around each pixel.
#pragma once

#include "image/ImageProcessor.h"

#include <vector>

class CEnhancement : public CImageProcessor
{
public:
    explicit CEnhancement(CRawImage* source) : CImageProcessor(source) {}

    // Strength of the white level: the factor is p + 193 for p in 0 .. 100, and 293 otherwise.
    void SetParams(int p) { m_nParam = p; }

    // 24-bit source; the target takes the source's geometry. 1 on success, 0 for a source without pixels, not
    // 24-bit, a null target or a target that cannot be initialised. The source is left as it was.
    int ProcessTo(CRawImage* target) override;
    int Process() override;

    // 1 when the mean grey level (filter 0) is below 141.
    static int IsBlackImage(CRawImage& image);
    // Whole-image conversions between blue-green-red bytes (byte 0 as the first channel) and H, S, V in 0 .. 255.
    static void RGB2HSV(const CRawImage& image, std::vector<float>& hue, std::vector<float>& sat,
                        std::vector<float>& val);
    static void HSV2RGB(const std::vector<float>& hue, const std::vector<float>& sat, const std::vector<float>& val,
                        CRawImage& image);
    static void rgbToHsv_pix(float r, float g, float b, float& h, float& s, float& v);
    static void hsvToRgb_pix(float h, float s, float v, float& r, float& g, float& b);
    static float threeway_max(float a, float b, float c);
    static float threeway_min(float a, float b, float c);
    // V truncated to bytes.
    static void getUcharV(const std::vector<float>& val, std::vector<unsigned char>& bytes);
    // V' = k V / E, 0 where E is 0.
    void whiteAdjusted(std::vector<float>& val, const std::vector<unsigned char>& paper) const;

private:
    int m_nParam = 100;
};
