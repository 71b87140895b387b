// Generated document pages for the classifier tests and benchmark: the rendered pages of our documents (passport
// and visa data pages, ID-2 cards with two lines of 36, ID-1 cards with three lines of 30 and without a zone) as BGR
// matrices, degraded like photographs with OpenCV (tilt, blur, noise, JPEG).
#pragma once

#include "DocPages.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <random>
#include <vector>

namespace pages {

using Kind = docpages::Kind;
using docpages::ExpectedMainId;
using docpages::Name;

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
    bool ok() const { return m_pages.ok(); }

    // A 24-bit BGR page of the document's size at the options' resolution.
    cv::Mat Render(Kind kind, const Options& o)
    {
        std::mt19937 rng(o.seed);
        dictgen::GreyImage grey = m_pages.Render(kind, o.dpi, rng);
        cv::Mat page;
        cv::cvtColor(cv::Mat(grey.height, grey.width, CV_8UC1, grey.pixels.data()), page, cv::COLOR_GRAY2BGR);
        return Degrade(page, o);
    }

private:
    static cv::Mat Degrade(const cv::Mat& page, const Options& o)
    {
        cv::Mat out = page.clone();
        if (o.tiltDegrees != 0) {
            const cv::Mat turn =
                cv::getRotationMatrix2D(cv::Point2f(out.cols / 2.0f, out.rows / 2.0f), o.tiltDegrees, 1.0);
            cv::warpAffine(page, out, turn, page.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                           cv::Scalar::all(docpages::kPaper));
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
        return out;
    }

    docpages::PageRenderer m_pages;
};

} // namespace pages
