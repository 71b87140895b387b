// Generated document pages for the classifier tests and benchmark: passport and visa data pages (ID-3 with a zone
// of two lines of 44), ID-2 cards with two lines of 36, ID-1 cards with three lines of 30 and ID-1 cards without
// a zone, drawn at their physical size in millimetres at a given resolution with OCR-B and DejaVu glyphs, and
// degraded like photographs (tilt, blur, noise, JPEG).
#pragma once

#include "GlyphRender.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace pages {

enum class Kind {
    Passport, // TD3, main id 13
    Visa,     // two lines of 44 starting with "V", main id 1034
    TD2,      // two lines of 36, main id 1036
    TD1,      // three lines of 30, main id 1033
    Card,     // ID-1 card without a zone, main id 18006
};

inline int ExpectedMainId(Kind kind)
{
    switch (kind) {
    case Kind::Passport:
        return 13;
    case Kind::Visa:
        return 1034;
    case Kind::TD2:
        return 1036;
    case Kind::TD1:
        return 1033;
    default:
        return 18006;
    }
}

inline const char* Name(Kind kind)
{
    switch (kind) {
    case Kind::Passport:
        return "passport";
    case Kind::Visa:
        return "visa";
    case Kind::TD2:
        return "TD2";
    case Kind::TD1:
        return "TD1";
    default:
        return "ID-1 card";
    }
}

struct Options
{
    int dpi = 300;
    double tiltDegrees = 0;
    double blurSigma = 0;
    double noiseSigma = 0;
    int jpegQuality = 0; // 0: none
    unsigned seed = 1;
};

class PageRenderer
{
public:
    PageRenderer() : m_ocrb(dictgen::OcrBFont()), m_sans(FirstDejaVu()) {}
    bool ok() const { return m_ocrb.ok() && m_sans.ok(); }

    // A 24-bit BGR page of the document's size at the options' resolution.
    cv::Mat Render(Kind kind, const Options& o)
    {
        std::mt19937 rng(o.seed);
        double wmm = 85.6, hmm = 53.98;
        if (kind == Kind::Passport || kind == Kind::Visa) {
            wmm = 125;
            hmm = 88;
        } else if (kind == Kind::TD2) {
            wmm = 105;
            hmm = 74;
        }
        const double px = o.dpi / 25.4;
        cv::Mat page(static_cast<int>(hmm * px + 0.5), static_cast<int>(wmm * px + 0.5), CV_8UC3,
                     cv::Scalar(228, 236, 242));
        // A faint pattern and a portrait block, as on printed documents.
        for (int k = 0; k < 6; ++k)
            cv::line(page, cv::Point(0, static_cast<int>((10 + 7 * k) * px)),
                     cv::Point(page.cols, static_cast<int>((14 + 7 * k) * px)), cv::Scalar(210, 222, 232), 1);
        const bool zoneAtBottom = kind != Kind::Card;
        // The ID-1 card with a zone is drawn from its back: the zone and a line of text, no portrait.
        if (kind != Kind::TD1) {
            const double photoTop = kind == Kind::Card ? 12 : 16;
            cv::rectangle(page,
                          cv::Rect(static_cast<int>(5 * px), static_cast<int>(photoTop * px), static_cast<int>(22 * px),
                                   static_cast<int>(28 * px)),
                          cv::Scalar(120, 125, 135), cv::FILLED);
        }
        const char* title = kind == Kind::Passport ? "PASSPORT" : kind == Kind::Visa ? "VISA" : "IDENTITY CARD";
        DrawText(page, m_sans, title, 8 * px, 2.5 * px, 3.5 * px, false);
        const std::string surname = RandomWord(rng, 4, 9), given = RandomWord(rng, 3, 8);
        const double textLeft = 30 * px;
        if (kind != Kind::TD1) {
            DrawText(page, m_sans, "Surname " + surname, textLeft, 16 * px, 1.8 * px, false);
            DrawText(page, m_sans, "Given names " + given, textLeft, 21 * px, 1.8 * px, false);
            DrawText(page, m_sans, "Date of birth 12 MAR 1985", textLeft, 26 * px, 1.8 * px, false);
        } else {
            DrawText(page, m_sans, "Place of birth UTOPIA", 8 * px, 16 * px, 1.8 * px, false);
        }
        if (kind == Kind::Card)
            DrawText(page, m_sans, "No. " + RandomDigits(rng, 12), textLeft, 40 * px, 2.2 * px, false);
        if (zoneAtBottom) {
            const std::vector<std::string> zone = Zone(kind, surname, given, rng);
            const int columns = static_cast<int>(zone.front().size());
            const double pitch = 4.23 * px;
            const double top = hmm * px - (zone.size() * pitch + 2.5 * px);
            const double left = (wmm * px - columns * 2.54 * px) / 2;
            for (size_t i = 0; i < zone.size(); ++i)
                DrawText(page, m_ocrb, zone[i], left, top + i * pitch, columns * 2.54 * px, true);
        }
        return Degrade(page, o, rng);
    }

    // Draws text with its ink top at y; size is the cap height, or with `width` the width of the whole line.
    void DrawText(cv::Mat& page, dictgen::GlyphRenderer& font, const std::string& text, double x, double y, double size,
                  bool width)
    {
        std::u32string wide(text.begin(), text.end());
        dictgen::GreyImage probe;
        std::vector<dictgen::Box> boxes;
        const int reference = 100;
        font.RenderLine(width ? wide : U"H", reference, probe, boxes);
        const double measured =
            width ? boxes.back().right - boxes.front().left : boxes.front().bottom - boxes.front().top;
        const int pixelSize = std::max(6, static_cast<int>(reference * size / measured + 0.5));
        dictgen::GreyImage line;
        if (!font.RenderLine(wide, pixelSize, line, boxes))
            return;
        int inkTop = line.height, inkLeft = line.width;
        for (const dictgen::Box& b : boxes)
            if (b.right > b.left) {
                inkTop = std::min(inkTop, b.top);
                inkLeft = std::min(inkLeft, b.left);
            }
        for (int r = 0; r < line.height; ++r)
            for (int c = 0; c < line.width; ++c) {
                const int py = static_cast<int>(y) + r - inkTop, px = static_cast<int>(x) + c - inkLeft;
                if (py < 0 || px < 0 || py >= page.rows || px >= page.cols)
                    continue;
                const double ink = 1.0 - line.at(c, r) / 255.0;
                if (ink <= 0)
                    continue;
                cv::Vec3b& p = page.at<cv::Vec3b>(py, px);
                for (int ch = 0; ch < 3; ++ch)
                    p[ch] = static_cast<unsigned char>(p[ch] * (1 - ink) + 20 * ink);
            }
    }

private:
    static std::string FirstDejaVu()
    {
        const auto fonts = dictgen::DejaVuFonts();
        return fonts.empty() ? std::string() : fonts.front();
    }

    static std::string RandomWord(std::mt19937& rng, int shortest, int longest)
    {
        std::uniform_int_distribution<int> length(shortest, longest), letter(0, 25);
        std::string word;
        for (int n = length(rng); n > 0; --n)
            word += static_cast<char>('A' + letter(rng));
        return word;
    }

    static std::string RandomDigits(std::mt19937& rng, int n)
    {
        std::uniform_int_distribution<int> digit(0, 9);
        std::string text;
        for (; n > 0; --n)
            text += static_cast<char>('0' + digit(rng));
        return text;
    }

    static std::string Fit(std::string text, size_t length)
    {
        text.resize(length, '<');
        return text;
    }

    // The zone's lines in the layout of the kind.
    static std::vector<std::string> Zone(Kind kind, const std::string& surname, const std::string& given,
                                         std::mt19937& rng)
    {
        const std::string names = surname + "<<" + given;
        const std::string number = RandomWord(rng, 2, 2) + RandomDigits(rng, 7);
        const std::string dates = RandomDigits(rng, 7) + "M" + RandomDigits(rng, 7);
        switch (kind) {
        case Kind::Passport:
            return {Fit("P<UTO" + names, 44), Fit(number + "0UTO" + dates + RandomDigits(rng, 14), 44)};
        case Kind::Visa:
            return {Fit("V<UTO" + names, 44), Fit(number + "1UTO" + dates + "<<<<<<<<<<<<<<<<", 44)};
        case Kind::TD2:
            return {Fit("I<UTO" + names, 36), Fit(number + "2UTO" + dates + "<<<<<<<8", 36)};
        default:
            return {Fit("I<UTO" + number + "3<<<<<<<<<<<<<<<", 30), Fit(dates + "UTO<<<<<<<<<<<4", 30), Fit(names, 30)};
        }
    }

    static cv::Mat Degrade(const cv::Mat& page, const Options& o, std::mt19937& rng)
    {
        cv::Mat out = page.clone();
        if (o.tiltDegrees != 0) {
            const cv::Mat turn =
                cv::getRotationMatrix2D(cv::Point2f(out.cols / 2.0f, out.rows / 2.0f), o.tiltDegrees, 1.0);
            cv::warpAffine(page, out, turn, page.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                           cv::Scalar(228, 236, 242));
        }
        if (o.blurSigma > 0)
            cv::GaussianBlur(out, out, cv::Size(0, 0), o.blurSigma);
        if (o.noiseSigma > 0) {
            cv::Mat noise(out.size(), CV_16SC3);
            cv::RNG noiseRng(o.seed); // OpenCV's global generator would tie the page to the tests run before
            noiseRng.fill(noise, cv::RNG::NORMAL, 0, o.noiseSigma);
            cv::Mat wide;
            out.convertTo(wide, CV_16SC3);
            wide += noise;
            wide.convertTo(out, CV_8UC3);
        }
        if (o.jpegQuality > 0) {
            std::vector<unsigned char> bytes;
            cv::imencode(".jpg", out, bytes, {cv::IMWRITE_JPEG_QUALITY, o.jpegQuality});
            out = cv::imdecode(bytes, cv::IMREAD_COLOR);
        }
        static_cast<void>(rng);
        return out;
    }

    dictgen::GlyphRenderer m_ocrb;
    dictgen::GlyphRenderer m_sans;
};

} // namespace pages
