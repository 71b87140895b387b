// The phone-photo generator's truth: the document warped back from its true corners is the canvas it laid, in
// every scene, turned and in perspective; photos without a document say so.
#include "PhonePhoto.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <random>

namespace {

// Correlation of two grey images of one size.
double Correlation(const cv::Mat& a, const cv::Mat& b)
{
    cv::Mat fa, fb;
    a.convertTo(fa, CV_64F);
    b.convertTo(fb, CV_64F);
    fa -= cv::mean(fa)[0];
    fb -= cv::mean(fb)[0];
    return fa.dot(fb) / std::sqrt(fa.dot(fa) * fb.dot(fb));
}

} // namespace

TEST(PhonePhoto, TrueCornersWarpBackToTheCanvas)
{
    const std::vector<cardgen::PhoneDocument> documents = cardgen::RenderedDocuments(3, 5);
    cardgen::PhoneRanges ranges;
    ranges.photo = {800, 600};
    ranges.emptyShare = 0.0;
    std::mt19937 rng(17);
    int checked = 0;
    for (int n = 0; n < 12; ++n) {
        const cardgen::PhonePhoto photo = cardgen::MakePhonePhoto(documents, ranges, rng);
        ASSERT_FALSE(photo.docs.empty()) << n;
        cv::Mat grey;
        cv::cvtColor(photo.bgr, grey, cv::COLOR_BGR2GRAY);
        for (const cardgen::PhoneTruth& doc : photo.docs) {
            const cardgen::PhoneDocument* laid = nullptr;
            for (const cardgen::PhoneDocument& d : documents)
                if (d.kind == doc.kind)
                    laid = &d; // one canvas of each kind
            ASSERT_NE(laid, nullptr);
            const float w = static_cast<float>(laid->canvas.cols), h = static_cast<float>(laid->canvas.rows);
            std::vector<cv::Point2f> from, to{{0, 0}, {w, 0}, {0, h}, {w, h}};
            for (const cv::Point2d& c : doc.corners)
                from.emplace_back(static_cast<float>(c.x), static_cast<float>(c.y));
            cv::Mat canvas;
            cv::cvtColor(laid->canvas, canvas, cv::COLOR_BGR2GRAY);
            const auto likeness = [&](float dx) {
                std::vector<cv::Point2f> moved = from;
                for (cv::Point2f& p : moved)
                    p.x += dx;
                cv::Mat back;
                cv::warpPerspective(grey, back, cv::getPerspectiveTransform(moved, to), laid->canvas.size());
                return Correlation(back, canvas);
            };
            // Light, blur and noise change the grey levels, not where the print lies: the true corners fit the
            // canvas, and better than corners two per cent of the side beside them.
            const float side = static_cast<float>(cv::norm(from[1] - from[0]));
            const double fit = likeness(0.0f);
            EXPECT_GT(fit, 0.45) << n << " " << doc.kind << " scene " << photo.scene;
            EXPECT_GT(fit, likeness(0.02f * side)) << n << " " << doc.kind;
            ++checked;
        }
    }
    EXPECT_GT(checked, 12);
}

TEST(PhonePhoto, EmptyPhotosHoldNoDocument)
{
    const std::vector<cardgen::PhoneDocument> documents = cardgen::RenderedDocuments(3, 5);
    cardgen::PhoneRanges ranges;
    ranges.photo = {400, 300};
    ranges.emptyShare = 1.0;
    std::mt19937 rng(5);
    const cardgen::PhonePhoto photo = cardgen::MakePhonePhoto(documents, ranges, rng);
    EXPECT_TRUE(photo.docs.empty());
    EXPECT_EQ(photo.bgr.size(), cv::Size(400, 300).height == photo.bgr.rows ? cv::Size(400, 300) : cv::Size(300, 400));
    EXPECT_NE(cardgen::PhoneTruthRows("a.jpg", photo).find("a.jpg\tscene\t"), std::string::npos);
}
