// Fast-marching inpainting against OpenCV's Telea inpainting, and its edge cases.
#include "locate/Inpaint.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <cmath>
#include <random>

using libIDCardQuelby::CInpaint_;
using libIDCardQuelby::CPriorityQueueFloat_;

namespace {

// Compares the inpainter with cv::inpaint on the same image and mask, then checks its limits, its
// priority queue and its small matrix helpers. Inpaint carries a cv::Mat pair through FromMat into
// the project's image type, runs process and copies the result back, so both fills can be compared
// pixel by pixel. A non-zero mask pixel marks a hole, and a result of 0 means that nothing was
// inpainted.
CImgDataIDCard<unsigned char> FromMat(const cv::Mat& m)
{
    CImgDataIDCard<unsigned char> d;
    // Create takes the width first, while at takes the row first; mixing them up would go
    // unnoticed on square images only.
    d.Create(m.cols, m.rows);
    for (int y = 0; y < m.rows; ++y)
        for (int x = 0; x < m.cols; ++x)
            d.at(y, x) = m.at<unsigned char>(y, x);
    return d;
}

cv::Mat Inpaint(const cv::Mat& image, const cv::Mat& mask, int radius, int* result = nullptr)
{
    CImgDataIDCard<unsigned char> in = FromMat(image);
    CImgDataIDCard<unsigned char> m = FromMat(mask);
    // Starting from a copy of the input gives out the right size and the known pixels before
    // process runs.
    CImgDataIDCard<unsigned char> out = in;
    CInpaint_ inpaint;
    const int r = inpaint.process(in, m, out, radius);
    if (result != nullptr)
        *result = r;
    cv::Mat o(image.size(), CV_8UC1);
    for (int y = 0; y < image.rows; ++y)
        for (int x = 0; x < image.cols; ++x)
            o.at<unsigned char>(y, x) = out.at(y, x);
    return o;
}

// A textured field: a grey gradient with noise and dark strokes.
cv::Mat Texture(int width, int height, unsigned seed)
{
    // A fixed seed repeats the picture from run to run, but normal_distribution may yield other
    // values in another standard library. The tests therefore compare against a reference computed
    // from the same picture, not against stored pixels.
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 6.0);
    cv::Mat m(height, width, CV_8UC1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            m.at<unsigned char>(y, x) = cv::saturate_cast<unsigned char>(120 + 0.2 * x - 0.5 * y + noise(rng));
    // The stroke and the ring are drawn after the noise, and holes in the cases below cut through
    // them, so the fill also has to cope with sharp edges.
    cv::line(m, {20, 10}, {60, height - 10}, cv::Scalar(20), 3);
    cv::circle(m, {width / 2, height / 2}, 15, cv::Scalar(230), 4);
    return m;
}

// The march matches OpenCV's Telea inpainting: equal almost everywhere, within one grey level where the final
// rounding differs (we add 0.5 twice and truncate, OpenCV rounds half to even after adding 0.5 once).
TEST(Inpaint, MatchesOpenCvTelea)
{
    // Between them the holes touch all four image borders, where part of the neighbourhood is
    // missing; in the last case two of them overlap in the bottom right corner.
    const struct
    {
        int width, height;
        std::vector<cv::Rect> holes;
    } cases[] = {
        {200, 80, {cv::Rect(0, 40, 200, 3)}},
        {200, 80, {cv::Rect(10, 0, 150, 2), cv::Rect(50, 20, 2, 40)}},
        {120, 60, {cv::Rect(30, 25, 60, 4), cv::Rect(0, 58, 120, 2), cv::Rect(118, 0, 2, 60)}},
    };
    int index = 0;
    for (const auto& c : cases) {
        const cv::Mat image = Texture(c.width, c.height, 3u + static_cast<unsigned>(index));
        cv::Mat mask = cv::Mat::zeros(image.size(), CV_8UC1);
        for (const cv::Rect& r : c.holes)
            mask(r).setTo(255);
        int result = 0;
        const cv::Mat ours = Inpaint(image, mask, 3, &result);
        ASSERT_NE(result, 0);
        cv::Mat theirs;
        cv::inpaint(image, mask, theirs, 3, cv::INPAINT_TELEA);
        cv::Mat diff;
        cv::absdiff(ours, theirs, diff);
        double worst = 0;
        cv::minMaxLoc(diff, nullptr, &worst);
        const int differing = cv::countNonZero(diff);
        EXPECT_LE(worst, 1.0) << "case " << index;
        // The first case has 200 * 3 = 600 hole pixels, so at most 60 may differ.
        EXPECT_LE(differing, cv::countNonZero(mask) / 10) << "case " << index;
        EXPECT_EQ(cv::countNonZero(diff & (mask == 0)), 0) << "known pixels stay";
        RecordProperty("differing_" + std::to_string(index), differing);
        ++index;
    }
}

TEST(Inpaint, EdgeCases)
{
    // Starts at 1 so that the expected 0 can only come from the call.
    int result = 1;
    const cv::Mat flat0 = cv::Mat::zeros(20, 20, CV_8UC1);
    cv::Mat none = cv::Mat::zeros(20, 20, CV_8UC1);
    Inpaint(flat0, none, 3, &result);
    EXPECT_EQ(result, 0) << "empty mask";

    cv::Mat hole = cv::Mat::zeros(20, 20, CV_8UC1);
    hole.at<unsigned char>(10, 10) = 255;
    cv::Mat withInk = flat0.clone();
    // The 77 lies inside the hole and must not influence the fill.
    withInk.at<unsigned char>(10, 10) = 77;
    EXPECT_EQ(Inpaint(withInk, hole, 3).at<unsigned char>(10, 10), 1) << "flat black: 0 + 0.5 + 0.5 truncates to 1";
    cv::Mat reference;
    cv::inpaint(withInk, hole, reference, 3, cv::INPAINT_TELEA);
    EXPECT_EQ(reference.at<unsigned char>(10, 10), 0) << "OpenCV rounds 0.5 to even: the one place the two differ";
    const cv::Mat flat255(20, 20, CV_8UC1, cv::Scalar(255));
    // With the same rounding, 255 + 0.5 + 0.5 is 256, which would wrap to 0 in a byte if it were
    // not limited first.
    EXPECT_EQ(Inpaint(flat255, hole, 3).at<unsigned char>(10, 10), 255);

    // A hole in a white area beside a dark band: the gradient term pushes the value up, never past 255.
    cv::Mat edge(20, 20, CV_8UC1, cv::Scalar(255));
    edge(cv::Rect(0, 0, 9, 20)).setTo(0);
    cv::Mat edgeHole = cv::Mat::zeros(20, 20, CV_8UC1);
    // The hole starts at column 11 and the dark band ends at column 8, just within radius 3. A
    // value that overshot 255 and wrapped would come out small and fail the bound of 200.
    edgeHole(cv::Rect(11, 5, 3, 10)).setTo(255);
    const cv::Mat filled = Inpaint(edge, edgeHole, 3);
    for (int y = 5; y < 15; ++y)
        for (int x = 11; x < 14; ++x)
            EXPECT_GE(filled.at<unsigned char>(y, x), 200) << x << "," << y;

    // Radius 0 works as 1, 500 as 100.
    const cv::Mat image = Texture(60, 40, 9);
    cv::Mat mask = cv::Mat::zeros(image.size(), CV_8UC1);
    mask(cv::Rect(10, 18, 40, 3)).setTo(255);
    EXPECT_EQ(cv::countNonZero(Inpaint(image, mask, 0) != Inpaint(image, mask, 1)), 0);
    EXPECT_EQ(cv::countNonZero(Inpaint(image, mask, 500) != Inpaint(image, mask, 100)), 0);

    // One row or one column: refused, nothing read outside.
    const cv::Mat row(1, 30, CV_8UC1, cv::Scalar(100));
    cv::Mat rowMask = cv::Mat::zeros(1, 30, CV_8UC1);
    rowMask.at<unsigned char>(0, 10) = 255;
    Inpaint(row, rowMask, 3, &result);
    EXPECT_EQ(result, 0);
    // The transposed strip is 30 rows by one column, so each dimension is tested at 1.
    Inpaint(row.t(), rowMask.t(), 3, &result);
    EXPECT_EQ(result, 0);
}

// Ties need a fixed order because the march fills pixels from ones already filled, so another
// order among equal distances could change the grey values.
TEST(Inpaint, QueueKeepsPushOrderAmongEqualPriorities)
{
    CImgDataIDCard<unsigned char> cells;
    cells.Create(5, 1);
    cells.setValue(1);
    CPriorityQueueFloat_ queue;
    ASSERT_EQ(queue.Init(&cells), 1);
    ASSERT_EQ(queue.Push(0, 0, 2.0f), 1);
    ASSERT_EQ(queue.Push(0, 1, 1.0f), 1);
    ASSERT_EQ(queue.Push(0, 2, 2.0f), 1);
    ASSERT_EQ(queue.Push(0, 3, 1.0f), 1);
    ASSERT_EQ(queue.Push(0, 4, 0.5f), 1);
    // The five cells set to 1 give room for five entries. The sixth push is refused although its
    // priority is the lowest; it does not displace an entry.
    EXPECT_EQ(queue.Push(0, 5, 0.0f), 0) << "full";
    // Column 4 has priority 0.5, columns 1 and 3 have 1.0, and columns 0 and 2 have 2.0; equal
    // ones leave in the order they were pushed.
    const int expected[] = {4, 1, 3, 0, 2};
    for (int e : expected) {
        int r = -1;
        int c = -1;
        ASSERT_EQ(queue.Pop(&r, &c), 1);
        EXPECT_EQ(c, e);
    }
    EXPECT_EQ(queue.Pop(nullptr, nullptr), 0);
    CImgDataIDCard<unsigned char> empty;
    empty.Create(3, 3);
    // No cell was set in this image, so there is nothing to reserve room for and Init fails.
    EXPECT_EQ(queue.Init(&empty), 0);
}

TEST(Inpaint, MatrixHelpers)
{
    CImgDataIDCard<int> element;
    element.Create(3, 3);
    // A reach of 3 around the centre (1, 1) does not fit into 3 by 3 cells. A reach of 1 does: the
    // side cells are at distance 1 and are set, the corners at about 1.41 are not.
    EXPECT_EQ(CInpaint_::setStructuringElement(element, 1, 1, 3), 0);
    ASSERT_EQ(CInpaint_::setStructuringElement(element, 1, 1, 1), 1);
    EXPECT_EQ(element.at(0, 0), 0);
    EXPECT_EQ(element.at(0, 1), 1);
    EXPECT_EQ(element.at(1, 0), 1);
    CImgDataIDCard<unsigned char> a, b, r;
    a.Create(2, 2);
    b.Create(2, 2);
    r.Create(3, 2);
    EXPECT_EQ(CInpaint_::subMat(a, b, r), 0);
    EXPECT_EQ(CImgDataIDCard<unsigned char>().Create(0, 5), 0);
    EXPECT_EQ(CInpaint_::mid(3, 9, 5), 5);
    // The arguments are in descending order here, so the middle value is found without sorted
    // input.
    EXPECT_EQ(CInpaint_::mid(9, 3, 1), 3);
}

} // namespace
