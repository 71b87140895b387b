// Test fixtures of the card finders: a scripted frame-line source, side lines drawn from known corners, a small
// template recogniser that reads the generator's glyphs (upright well, turned badly), and a line source over
// OpenCV's segment detector for whole generated frames.
#pragma once

#include "CardGen.h"
#include "GlyphRender.h"
#include "MatImage.h"
#include "cardcrop/FrameLineSource.h"
#include "ipservice/IPRecog.h"

#include <opencv2/imgproc.hpp>

#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace cardtest {

// A rectangle as its four fields, left, top, right, bottom, for comparing with a list.
inline std::vector<int> Fields(const tagRECT& r)
{
    return {r.left, r.top, r.right, r.bottom};
}

// RNFA-style angle of a segment: 1..180 with 90 vertical.
inline int RnfaAngle(tagPOINT a, tagPOINT b)
{
    double deg = std::atan2(-(b.y - a.y), b.x - a.x) * 180.0 / CV_PI;
    while (deg < 0)
        deg += 180.0;
    while (deg >= 180.0)
        deg -= 180.0;
    int v = static_cast<int>(std::lround(deg));
    return v == 0 ? 180 : v;
}

inline LIINE_INFO Line(tagPOINT a, tagPOINT b)
{
    LIINE_INFO l;
    l.ptStart = a;
    l.ptEnd = b;
    l.nAngle = RnfaAngle(a, b);
    l.nLength = static_cast<int>(std::hypot(b.x - a.x, b.y - a.y));
    return l;
}

// The four side lines of corners TL, TR, BL, BR, each cut `inset` px short of its corners.
struct SideLines
{
    std::vector<LIINE_INFO> vertical, horizontal;
};
inline SideLines LinesOf(const std::array<tagPOINT, 4>& c, int inset = 4)
{
    const auto cut = [inset](tagPOINT a, tagPOINT b) {
        const double len = std::hypot(b.x - a.x, b.y - a.y);
        const double f = len > 0 ? inset / len : 0;
        return Line({static_cast<int>(std::lround(a.x + (b.x - a.x) * f)),
                     static_cast<int>(std::lround(a.y + (b.y - a.y) * f))},
                    {static_cast<int>(std::lround(b.x - (b.x - a.x) * f)),
                     static_cast<int>(std::lround(b.y - (b.y - a.y) * f))});
    };
    SideLines s;
    s.vertical = {cut(c[0], c[2]), cut(c[1], c[3])};
    s.horizontal = {cut(c[0], c[1]), cut(c[2], c[3])};
    return s;
}

// A frame-line source that hands out scripted lists.
class FakeLineSource : public IFrameLineSource
{
public:
    int RTqzDetectCardLineBaseRNFALines(CRawImage& image, std::vector<LIINE_INFO>& vertical,
                                        std::vector<LIINE_INFO>& horizontal) override
    {
        ++calls;
        vertical = lines.vertical;
        horizontal = lines.horizontal;
        return (!image.IsEmpty() && !vertical.empty() && !horizontal.empty()) ? 1 : 0;
    }
    int qzDetectLinesBaseEDNew(CRawImage&, double, int, int, std::vector<LIINE_INFO>& horizontal,
                               std::vector<LIINE_INFO>& vertical) override
    {
        horizontal = lines.horizontal;
        vertical = lines.vertical;
        return horizontal.empty() && vertical.empty() ? 0 : 1;
    }
    tagPOINT qzgetCrossPoint(tagPOINT p1, tagPOINT p2, tagPOINT p3, tagPOINT p4) override
    {
        const double a1 = p2.y - p1.y, b1 = p1.x - p2.x, c1 = a1 * p1.x + b1 * p1.y;
        const double a2 = p4.y - p3.y, b2 = p3.x - p4.x, c2 = a2 * p3.x + b2 * p3.y;
        const double det = a1 * b2 - a2 * b1;
        if (det == 0)
            return {-1, -1};
        return {static_cast<int>((c1 * b2 - c2 * b1) / det + 0.5), static_cast<int>((a1 * c2 - a2 * c1) / det + 0.5)};
    }
    SideLines lines;
    int calls = 0;
};

// Straight segments by OpenCV's line segment detector, split as the frame-line detector splits them (45..135
// degrees vertical, the rest horizontal).
class CvLineSource : public FakeLineSource
{
public:
    int RTqzDetectCardLineBaseRNFALines(CRawImage& image, std::vector<LIINE_INFO>& vertical,
                                        std::vector<LIINE_INFO>& horizontal) override
    {
        vertical.clear();
        horizontal.clear();
        if (image.IsEmpty() || image.m_nBitCount != 8)
            return 0;
        cv::Mat grey = matimage::ToMat(image);
        cv::Mat half;
        cv::resize(grey, half, cv::Size(), 0.5, 0.5, cv::INTER_AREA);
        std::vector<cv::Vec4f> segments;
        cv::createLineSegmentDetector(cv::LSD_REFINE_STD)->detect(half, segments);
        for (const cv::Vec4f& s : segments) {
            LIINE_INFO l = Line({static_cast<int>(s[0] * 2), static_cast<int>(s[1] * 2)},
                                {static_cast<int>(s[2] * 2), static_cast<int>(s[3] * 2)});
            if (l.nAngle >= 45 && l.nAngle <= 135) {
                l.nType = 2;
                vertical.push_back(l);
            } else {
                l.nType = 1;
                horizontal.push_back(l);
            }
        }
        return !vertical.empty() && !horizontal.empty() ? 1 : 0;
    }
};

// A template recogniser over the generator's fonts: each region's ink is matched against the rendered glyphs of
// a character set by normalised correlation; the distance of a candidate is (1 - correlation) x 10000.
class GlyphRecogniser
{
public:
    static GlyphRecogniser& Get()
    {
        static GlyphRecogniser instance;
        return instance;
    }
    // Installs it as the service's engine; Restore puts the real engine back.
    static void Install()
    {
        Get();
        CIPRecog::m_pEngine = &kEntries;
        CIPRecog::m_bInit = false;
        calls = 0;
    }
    static void Restore() { CIPRecog::m_pEngine = &CIPRecog::kQuelbyEntries; }

    static inline int calls = 0;

private:
    static constexpr int kSize = 24;
    struct Template
    {
        uint16_t code;
        cv::Mat shape;
    };

    GlyphRecogniser()
    {
        const std::u32string cjk =
            U"公民身份号码签发机关有效期限中华人共和国机动车行驶证姓名性别族汉出生年月日住址北京市东城区"
            U"居张红梅女公安局号牌所有注册";
        const std::u32string digits = U"0123456789X";
        const std::u32string latin = U"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz<";
        Add(cardgen::CjkFont(), cjk);
        Add(cardgen::DigitFont(), digits);
        Add(cardgen::LatinFont(), latin);
    }

    void Add(const std::string& font, const std::u32string& codes)
    {
        dictgen::GlyphRenderer r(font);
        if (!r.ok())
            return;
        for (char32_t c : codes) {
            dictgen::GreyImage g;
            if (!r.RenderGlyph(c, 48, g))
                continue;
            cv::Mat m(g.height, g.width, CV_8UC1, g.pixels.data());
            cv::Mat shape = Shape(m.clone());
            if (!shape.empty())
                m_templates.push_back({static_cast<uint16_t>(c), shape});
        }
    }

    // The ink box of a grey patch scaled to kSize x kSize, zero mean and unit norm; empty without ink.
    static cv::Mat Shape(const cv::Mat& grey)
    {
        cv::Mat bin;
        cv::threshold(grey, bin, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
        const cv::Rect ink = cv::boundingRect(bin);
        if (ink.width < 2 || ink.height < 2)
            return cv::Mat();
        // The ink centred in a square keeps its proportions (0 against o).
        const int side = std::max(ink.width, ink.height);
        cv::Mat square(side, side, CV_8UC1, cv::Scalar(0));
        cv::Mat inverted = 255 - grey(ink);
        inverted.copyTo(square(cv::Rect((side - ink.width) / 2, (side - ink.height) / 2, ink.width, ink.height)));
        cv::Mat f;
        cv::resize(square, f, cv::Size(kSize, kSize), 0, 0, cv::INTER_AREA);
        f.convertTo(f, CV_32F);
        f -= cv::mean(f)[0];
        const double n = cv::norm(f);
        if (n < 1e-6)
            return cv::Mat();
        return f / n;
    }

    static int Init(int, int, char*) { return 0; }
    static int Param(int, int, int, int) { return 0; }
    static int Recog(OCR_REGION* region, OCR_RESULT* result)
    {
        ++calls;
        if (region->ppImage == nullptr || region->nBitCount != 8)
            return 3;
        const cv::Rect r(region->left, region->top, region->right - region->left, region->bottom - region->top);
        if (r.width < 2 || r.height < 2 || r.x < 0 || r.y < 0 || r.x + r.width > region->nWidth ||
            r.y + r.height > region->nHeight)
            return 3;
        cv::Mat patch(r.height, r.width, CV_8UC1);
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x)
                patch.at<uint8_t>(y, x) = region->ppImage[r.y + y][r.x + x];
        const cv::Mat shape = Shape(patch);
        if (shape.empty())
            return 3;
        std::vector<std::pair<double, uint16_t>> scores;
        for (const Template& t : Get().m_templates)
            scores.emplace_back(shape.dot(t.shape), t.code);
        std::sort(scores.begin(), scores.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (int i = 0; i < kQuelbyCandidates; ++i) {
            const size_t k = std::min(static_cast<size_t>(i), scores.size() - 1);
            result->wCode[i] = scores[k].second;
            result->wDistance[i] = static_cast<uint16_t>(std::clamp((1.0 - scores[k].first) * 10000.0, 1.0, 60000.0));
        }
        return 0;
    }

    static inline const CIPRecog::EngineEntries kEntries = {&Init, &Param, &Recog};
    std::vector<Template> m_templates;
};

inline std::array<tagPOINT, 4> Rounded(const std::array<cv::Point2d, 4>& c)
{
    std::array<tagPOINT, 4> out;
    for (int i = 0; i < 4; ++i)
        out[static_cast<size_t>(i)] = {static_cast<int>(std::lround(c[static_cast<size_t>(i)].x)),
                                       static_cast<int>(std::lround(c[static_cast<size_t>(i)].y))};
    return out;
}

} // namespace cardtest
