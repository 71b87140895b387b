// corner-baseline IMAGE: the plain OpenCV document finder the corner searches are measured beside: the largest
// contour of the Canny edges (dilated once) that approximates to four points, printed as
// "corners x1 y1 x2 y2 x3 y3 x4 y4" (top-left, top-right, bottom-left, bottom-right as the points lie in the
// photo); nothing and exit 2 when no contour of four points covers a twentieth of the photo.
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "corner-baseline IMAGE\n");
        return 1;
    }
    cv::Mat grey = cv::imread(argv[1], cv::IMREAD_GRAYSCALE);
    if (grey.empty())
        return 1;
    // Worked at about 800 pixels on the long side, as such finders are.
    const double scale = std::min(1.0, 800.0 / std::max(grey.cols, grey.rows));
    cv::Mat small;
    cv::resize(grey, small, cv::Size(), scale, scale, cv::INTER_AREA);
    cv::GaussianBlur(small, small, cv::Size(5, 5), 0);
    cv::Mat edges;
    cv::Canny(small, edges, 50, 150);
    cv::dilate(edges, edges, cv::Mat());
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(edges, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
    double best = 0.05 * small.cols * small.rows;
    std::vector<cv::Point> quad;
    for (const auto& c : contours) {
        std::vector<cv::Point> approx;
        cv::approxPolyDP(c, approx, 0.02 * cv::arcLength(c, true), true);
        const double area = std::fabs(cv::contourArea(approx));
        if (approx.size() == 4 && cv::isContourConvex(approx) && area > best) {
            best = area;
            quad = approx;
        }
    }
    if (quad.empty())
        return 2;
    // Top two by y, each pair ordered by x.
    std::array<cv::Point2d, 4> p;
    for (int i = 0; i < 4; ++i)
        p[i] = cv::Point2d(quad[i].x / scale, quad[i].y / scale);
    std::sort(p.begin(), p.end(), [](const cv::Point2d& a, const cv::Point2d& b) { return a.y < b.y; });
    if (p[0].x > p[1].x)
        std::swap(p[0], p[1]);
    if (p[2].x > p[3].x)
        std::swap(p[2], p[3]);
    std::printf("corners %d %d %d %d %d %d %d %d\n", cvRound(p[0].x), cvRound(p[0].y), cvRound(p[1].x), cvRound(p[1].y),
                cvRound(p[2].x), cvRound(p[2].y), cvRound(p[3].x), cvRound(p[3].y));
    return 0;
}
