// Grey and run morphology against OpenCV with the same structuring element, despeckling and gamma correction.
#include "MatImage.h"
#include "image/BitRow.h"
#include "image/GammaCorrection.h"
#include "image/GrayMorphology.h"
#include "image/MorphoProcessor.h"
#include "image/RawImage.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// The same seed gives the same image, so a failing case can be rerun alone. The Mat is freshly
// allocated and therefore has no gaps between rows, which lets callers pass its data pointer as a
// packed width x height buffer.
cv::Mat RandomGrey(int width, int height, unsigned seed)
{
    cv::Mat m(height, width, CV_8UC1);
    cv::RNG rng(seed);
    // The upper bound is exclusive, so 256 lets the value 255 occur.
    rng.fill(m, cv::RNG::UNIFORM, 0, 256);
    return m;
}

// Black blobs (255 in the mask) of mixed run lengths, kept clear of a white margin so that the border rules of the
// two implementations do not come into play.
cv::Mat RandomBlobs(int width, int height, int margin, unsigned seed)
{
    cv::Mat mask(height, width, CV_8UC1, cv::Scalar(0));
    std::mt19937 rng(seed);
    for (int i = 0; i < 60; ++i) {
        // Sides run from 1 to 14 pixels, so the blobs fall on both sides of the element lengths 2,
        // 3, 5 and 8 used with them.
        const int w = 1 + static_cast<int>(rng() % 14);
        const int h = 1 + static_cast<int>(rng() % 14);
        // The modulus must stay positive, so the image has to be wider than two margins plus the
        // largest blob. With width 97, margin 10 and w = 14 it is 63, which puts the right edge at
        // 10 + 62 + 14 = 86 at most, inside the white margin.
        const int x = margin + static_cast<int>(rng() % static_cast<unsigned>(width - 2 * margin - w));
        const int y = margin + static_cast<int>(rng() % static_cast<unsigned>(height - 2 * margin - h));
        cv::rectangle(mask, cv::Rect(x, y, w, h), cv::Scalar(255), cv::FILLED);
    }
    // Single pixels add runs of length one and small bumps on the blobs, which rectangles alone
    // would seldom give.
    for (int i = 0; i < 300; ++i)
        mask.at<unsigned char>(margin + static_cast<int>(rng() % static_cast<unsigned>(height - 2 * margin)),
                               margin + static_cast<int>(rng() % static_cast<unsigned>(width - 2 * margin))) = 255;
    return mask;
}

// Counts differing bytes rather than pixels: reshape(1) spreads the channels out as columns,
// because countNonZero accepts a single channel only. Both Mats must have the same size and type.
int CountDifferences(const cv::Mat& a, const cv::Mat& b)
{
    cv::Mat diff;
    cv::compare(a.reshape(1), b.reshape(1), diff, cv::CMP_NE);
    return cv::countNonZero(diff);
}

// The window definition itself: the minimum or maximum of the (2r + 1)^2 square around each pixel, with rows and
// columns outside the image read at the nearest edge, taken as the extreme over the square's rows of each row's
// extreme over its 2r + 1 samples.
std::vector<unsigned char> SquareWindow(const cv::Mat& src, int r, bool maximum)
{
    // The indexing below uses y * w, so the rows of src must follow one another without padding.
    const int w = src.cols, h = src.rows;
    const auto pick = [maximum](unsigned char a, unsigned char b) { return maximum ? std::max(a, b) : std::min(a, b); };
    // The square window is separable: the first pass stores each row's extreme in rows, and the
    // second takes the extreme of those down the columns.
    std::vector<unsigned char> rows(src.total()), out(src.total());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char v = src.data[y * w + x];
            // The start value is the centre pixel, which belongs to the window, so no neutral
            // value is needed. Clamping repeats the edge sample: with w = 3, r = 5 and x = 1, wx
            // runs from -4 to 6 and reads columns 0 to 2.
            for (int wx = x - r; wx <= x + r; ++wx)
                v = pick(v, src.data[y * w + std::min(std::max(wx, 0), w - 1)]);
            rows[static_cast<size_t>(y) * w + x] = v;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char v = rows[static_cast<size_t>(y) * w + x];
            // This pass must read rows and not src, otherwise the result would cover a
            // cross-shaped column of the window instead of the whole square.
            for (int wy = y - r; wy <= y + r; ++wy)
                v = pick(v, rows[static_cast<size_t>(std::min(std::max(wy, 0), h - 1)) * w + x]);
            out[static_cast<size_t>(y) * w + x] = v;
        }
    return out;
}

} // namespace

TEST(GreyMorphology, MatchesOpenCvWithReplicatedBorder)
{
    struct Case
    {
        int width, height, r;
    };
    // Radii up to 5 take the window directly, larger ones by doubling; both with windows wider than the image.
    const Case cases[] = {{37, 23, 0},   {37, 23, 1}, {64, 48, 2}, {101, 57, 5}, {9, 7, 6},  {5, 4, 9},
                          {101, 57, 20}, {1, 13, 2},  {13, 1, 3},  {66, 41, 3},  {70, 9, 4}, {3, 2, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.width) + "x" + std::to_string(c.height) + " r " + std::to_string(c.r));
        const cv::Mat src = RandomGrey(c.width, c.height, 7u + c.r);
        // The side is 2r + 1, so r = 0 gives a 1 x 1 element and both operations must return the
        // source unchanged.
        const cv::Mat element = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * c.r + 1, 2 * c.r + 1));
        cv::Mat wantMin, wantMax;
        // The point (-1, -1) places the anchor at the element's centre, matching a window that
        // reaches r pixels to every side.
        cv::erode(src, wantMin, element, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
        cv::dilate(src, wantMax, element, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
        // The outputs are allocated here because the functions under test receive a bare pointer
        // and cannot size the buffer themselves.
        cv::Mat gotMin(c.height, c.width, CV_8UC1), gotMax(c.height, c.width, CV_8UC1);
        Erode_Grayscale(src.data, gotMin.data, c.width, c.height, c.r);
        unsigned char* out = gotMax.data;
        Dilat_Grayscale(src.data, out, c.width, c.height, c.r);
        EXPECT_EQ(CountDifferences(gotMin, wantMin), 0);
        EXPECT_EQ(CountDifferences(gotMax, wantMax), 0);
    }
}

// Every width up to 70 (below, at and across the 32-byte blocks, with a last block that overlaps the one before),
// heights that end on a partial group of rows, and radii of each route: the fixed windows up to 5, the longer
// windows built from pieces up to 16 and the doubling above. Nothing is written after the last pixel.
TEST(GreyMorphology, EverySizeMatchesTheWindowDefinition)
{
    const int radii[] = {1, 2, 3, 4, 5, 6, 7, 10, 16, 17, 20};
    const int heights[] = {1, 2, 3, 9, 17, 26};
    std::vector<int> widths;
    for (int w = 1; w <= 70; ++w)
        widths.push_back(w);
    // These widths lie around three 32-byte blocks and one pixel past four, where a last block has
    // to overlap its predecessor by 31 bytes at 97 and 129.
    for (int w : {95, 96, 97, 129})
        widths.push_back(w);
    constexpr size_t kGuard = 64;
    for (int r : radii)
        for (int h : heights)
            for (int w : widths) {
                // The seed is derived from the case itself, so the picture does not depend on
                // which cases ran before.
                const cv::Mat src = RandomGrey(w, h, static_cast<unsigned>(1000 * r + 100 * h + w));
                const size_t size = static_cast<size_t>(w) * h;
                for (const bool maximum : {false, true}) {
                    // The buffer is longer than the image by the guard, and the guard keeps its
                    // fill value unless something is written after the last pixel.
                    std::vector<unsigned char> got(size + kGuard, 0xA5);
                    unsigned char* out = got.data();
                    if (maximum)
                        Dilat_Grayscale(src.data, out, w, h, r);
                    else
                        Erode_Grayscale(src.data, out, w, h, r);
                    // The wanted vector holds exactly size bytes, so the comparison stops at the
                    // image's end and the guard is examined separately.
                    const std::vector<unsigned char> want = SquareWindow(src, r, maximum);
                    const bool same = std::equal(want.begin(), want.end(), got.begin());
                    const bool guarded = std::all_of(got.begin() + static_cast<std::ptrdiff_t>(size), got.end(),
                                                     [](unsigned char c) { return c == 0xA5; });
                    // One expectation per image keeps a failure to one message instead of one per
                    // pixel. If the pixels and the guard are both wrong, the message reports the
                    // differing pixels.
                    EXPECT_TRUE(same && guarded) << (maximum ? "dilation " : "erosion ") << w << "x" << h << " r " << r
                                                 << (same ? " writes past the image" : " differs");
                }
            }
}

TEST(GreyMorphology, DarkPixelWidensToTheWindow)
{
    // Erosion takes the minimum, so with r = 1 the value 10 spreads over rows and columns 3 to 5,
    // and the corner's 50 over rows 0 to 1 and columns 7 to 8. The two areas do not meet, so the
    // expected value of each pixel is unambiguous.
    cv::Mat src(9, 9, CV_8UC1, cv::Scalar(200));
    src.at<unsigned char>(4, 4) = 10;
    src.at<unsigned char>(0, 8) = 50; // corner pixel: the replicated border keeps it in play
    cv::Mat got(9, 9, CV_8UC1);
    Erode_Grayscale(src.data, got.data, 9, 9, 1);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) {
            const bool centre = std::abs(y - 4) <= 1 && std::abs(x - 4) <= 1;
            const bool corner = y <= 1 && x >= 7;
            EXPECT_EQ(got.at<unsigned char>(y, x), centre ? 10 : (corner ? 50 : 200)) << x << "," << y;
        }
}

// The one-dimensional operations are OpenCV's erosion and dilation with a 1 x n or n x 1 element whose anchor sits
// at the end the operation reaches from; the openings and closings are the true ones, which do not depend on the
// anchor, so OpenCV's centred element gives them for odd n.
TEST(RunMorphology, MatchesOpenCvWithTheSameElement)
{
    // The order matters: the values index names, the loop runs from the first to the last, and
    // everything from OpenH on counts as an opening or closing that needs an odd n.
    enum Op { ErodeH, DilateH, ErodeV, DilateV, OpenH, CloseH, OpenV, CloseV, OpenBoth, CloseBoth };
    const char* names[] = {"erodeH", "dilateH", "erodeV", "dilateV", "openH",
                           "closeH", "openV",   "closeV", "open3",   "close3"};
    for (int n : {2, 3, 5, 8}) {
        // The margin of 10 is wider than the longest reach, n - 1 = 7 pixels for n = 8, so no
        // result touches the image edge.
        const cv::Mat mask = RandomBlobs(97, 71, 10, 100u + n);
        for (int op = ErodeH; op <= CloseBoth; ++op) {
            const bool odd = n % 2 == 1;
            if (op >= OpenH && !odd)
                continue;
            SCOPED_TRACE(std::string(names[op]) + " n " + std::to_string(n));
            // The operations change the image in place, so each one starts from a fresh copy of
            // the mask.
            CRawImage image = matimage::BinaryFromMat(mask);
            CMorphoProcessor morpho(&image);
            cv::Mat want;
            const cv::Mat h = cv::Mat::ones(1, n, CV_8U);
            const cv::Mat v = cv::Mat::ones(n, 1, CV_8U);
            const cv::Mat square = cv::Mat::ones(n, n, CV_8U);
            int result = 0;
            switch (op) {
            case ErodeH:
                result = morpho.binErodeHorz(n);
                // With the anchor at n - 1, pixel x looks at columns x - n + 1 to x. It stays
                // black if all of them are black, which takes n - 1 pixels off a run's left end.
                cv::erode(mask, want, h, cv::Point(n - 1, 0));
                break;
            case DilateH:
                result = morpho.binDilateHorz(n);
                // With the anchor at 0, pixel x looks at columns x to x + n - 1, so a run grows by
                // n - 1 pixels to the left. This undoes the shift of the horizontal erosion.
                cv::dilate(mask, want, h, cv::Point(0, 0));
                break;
            case ErodeV:
                result = morpho.binErodeVert(n);
                cv::erode(mask, want, v, cv::Point(0, n - 1));
                break;
            case DilateV:
                result = morpho.binDilateVert(n);
                // Here the anchor is at the lower end, so a run grows downwards, while the
                // vertical erosion also trims from the top. Simply chaining the two would leave an
                // opened run n - 1 rows too low, which the OpenV and CloseV cases would catch.
                cv::dilate(mask, want, v, cv::Point(0, n - 1));
                break;
            case OpenH:
                // The second argument selects the direction: 2 is along rows, 1 along columns and
                // 3 both. With a null target the result is read back from the image itself.
                result = image.binOpen(nullptr, 2, n);
                cv::morphologyEx(mask, want, cv::MORPH_OPEN, h);
                break;
            case CloseH:
                result = image.binClose(nullptr, 2, n);
                cv::morphologyEx(mask, want, cv::MORPH_CLOSE, h);
                break;
            case OpenV:
                result = morpho.binOpenVert(n);
                cv::morphologyEx(mask, want, cv::MORPH_OPEN, v);
                break;
            case CloseV:
                result = image.binClose(nullptr, 1, n);
                cv::morphologyEx(mask, want, cv::MORPH_CLOSE, v);
                break;
            case OpenBoth:
                result = image.binOpen(nullptr, 3, n);
                // A square opening is not a row opening followed by a column opening. Take n = 3
                // and three rows with runs at columns 0-2, 1-3 and 2-4: opening rows and then
                // columns would keep column 2, but no 3 x 3 square fits, so the square opening
                // leaves nothing.
                cv::morphologyEx(mask, want, cv::MORPH_OPEN, square);
                break;
            case CloseBoth:
                result = image.binClose(nullptr, 3, n);
                cv::morphologyEx(mask, want, cv::MORPH_CLOSE, square);
                break;
            }
            EXPECT_EQ(result, 1);
            EXPECT_EQ(CountDifferences(matimage::ToMat(image), want), 0);
        }
    }
}

// Rows of every width around the 64-pixel words, runs touching both ends, windows shorter and longer than a word and
// than the row, and bits after the last pixel set: each run [s, e) becomes [s + n - 1, e) (a run from column 0 keeps
// its left end) or [max(0, s - n + 1), e), and the rest of the row's bytes come out clear.
TEST(RunMorphology, RowsOfEveryWordLayoutFollowTheRunRule)
{
    // One generator serves all cases, so the rows of a case depend on the cases before it;
    // changing the lists of widths or lengths changes the data of those that follow.
    std::mt19937 rng(7);
    for (int width : {1, 2, 7, 8, 9, 63, 64, 65, 127, 128, 129, 191, 200, 333}) {
        for (int n : {2, 3, 4, 7, 63, 64, 65, 129, 400}) {
            for (const bool erode : {true, false}) {
                SCOPED_TRACE("width " + std::to_string(width) + " n " + std::to_string(n) + (erode ? " erode" : " dilate"));
                const int height = 6;
                CRawImage image;
                ASSERT_TRUE(image.Init(width, height, 1, 300));
                std::vector<std::vector<int>> rows(height, std::vector<int>(static_cast<size_t>(width)));
                for (int y = 0; y < height; ++y) {
                    unsigned char* line = image.Row(y);
                    // The whole line is filled with noise first, and the pixel loop below then
                    // overwrites the first width bits. What remains after the row is junk that a
                    // leftward dilation would drag into the pixels if it were taken for part of
                    // the row.
                    for (int i = 0; i < image.m_nLineLength; ++i)
                        line[i] = static_cast<unsigned char>(rng());
                    // Long runs on some rows, single pixels on others; row 0 all black, row 1 all white.
                    int x = 0;
                    bool black = rng() % 2 == 0;
                    while (x < width) {
                        // Even rows get runs of 1 to 90 pixels, which can cross a 64-pixel word,
                        // and odd rows runs of 1 to 3. The inner loop also stops at the row's end,
                        // so the last run may be cut short.
                        const int run = 1 + static_cast<int>(rng() % (y % 2 == 0 ? 90u : 3u));
                        for (int k = 0; k < run && x < width; ++k, ++x)
                            rows[y][x] = y == 0 ? 1 : (y == 1 ? 0 : (black ? 1 : 0));
                        black = !black;
                    }
                    for (int i = 0; i < width; ++i)
                        bitrow::Set(line, i, rows[y][i] != 0);
                }
                CMorphoProcessor morpho(&image);
                ASSERT_EQ(erode ? morpho.binErodeHorz(n) : morpho.binDilateHorz(n), 1);
                for (int y = 0; y < height; ++y) {
                    std::vector<int> want(static_cast<size_t>(width), 0);
                    // The loop header has no step: a white pixel advances s by one, and a run
                    // moves it to its end.
                    for (int s = 0; s < width;) {
                        if (!rows[y][s]) {
                            ++s;
                            continue;
                        }
                        int e = s;
                        while (e < width && rows[y][e])
                            ++e;
                        // With n = 3 the run [4, 9) erodes to [6, 9) and dilates to [2, 9). If an
                        // eroded run is shorter than n, from reaches e or passes it and nothing is
                        // marked. Dilated runs may overlap, which merely sets the same pixels
                        // again.
                        const int from = erode ? (s == 0 ? 0 : s + n - 1) : std::max(0, s - n + 1);
                        for (int i = from; i < e; ++i)
                            want[i] = 1;
                        s = e;
                    }
                    const unsigned char* line = image.Row(y);
                    for (int i = 0; i < width; ++i)
                        ASSERT_EQ(bitrow::IsBlack(line, i) ? 1 : 0, want[i]) << "row " << y << " x " << i;
                    // The bits from width up to the full line length held noise before the call,
                    // so this shows that the operation cleared them.
                    for (int i = width; i < 8 * image.m_nLineLength; ++i)
                        ASSERT_FALSE(bitrow::IsBlack(line, i)) << "row " << y << " bit " << i << " after the row";
                }
            }
        }
    }
}

TEST(RunMorphology, RowAndColumnEdgeCases)
{
    struct Case
    {
        // The text rows use '#' for black and '.' for white. The operation is a plain function
        // pointer, which the lambdas convert to because they capture nothing.
        const char* name;
        std::vector<std::string> before;
        int (*run)(CMorphoProcessor&);
        std::vector<std::string> after;
    };
    // In the closing case the runs [4, 6), [7, 9), [11, 13) and [16, 18) dilate by two to the left
    // into [2, 13) and [14, 18), and erosion brings these back to [4, 13) and [16, 18). Gaps of
    // one and two pixels are filled, while the gap of three stays.
    const Case cases[] = {
        {"erode keeps the last three of five",
         {"..#####..."},
         [](CMorphoProcessor& m) { return m.binErodeHorz(3); },
         {"....###..."}},
        {"dilate reaches two to the left",
         {"..........#....."},
         [](CMorphoProcessor& m) { return m.binDilateHorz(3); },
         {"........###....."}},
        {"a run at the row start loses nothing",
         {"###..####."},
         [](CMorphoProcessor& m) { return m.binErodeHorz(3); },
         {"###....##."}},
        {"opening removes short runs away from the start",
         {"##..##..#####."},
         [](CMorphoProcessor& m) { return m.binOpenHorz(3); },
         {"##......#####."}},
        {"closing bridges gaps shorter than n",
         {"....##.##..##...##."},
         [](CMorphoProcessor& m) { return m.binCloseHorz(3); },
         {"....#########...##."}},
        {"n = 1 changes nothing", {"#.#..###"}, [](CMorphoProcessor& m) { return m.binErodeHorz(1); }, {"#.#..###"}},
        {"vertical opening keeps the surviving run in place",
         {".#", "##", "##", "##", "#.", "..", ".#", ".#", "..", "##"},
         [](CMorphoProcessor& m) { return m.binOpenVert(3); },
         {".#", "##", "##", "##", "#.", "..", "..", "..", "..", ".."}},
        {"vertical closing fills the gap without moving the runs",
         {"#.", "#.", "..", "#.", "#.", ".#", "..", "..", "#.", ".."},
         [](CMorphoProcessor& m) { return m.binCloseVert(3); },
         {"#.", "#.", "#.", "#.", "#.", ".#", "..", "..", "#.", ".."}},
        {"long vertical runs are removed, runs of n rows stay",
         {"#.#", "#.#", "#.#", "#..", "#..", "...", "..#"},
         [](CMorphoProcessor& m) { return m.binVertLineRemoval(3); },
         {"..#", "..#", "..#", "...", "...", "...", "..#"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRawImage image = matimage::BinaryFromText(c.before);
        CMorphoProcessor morpho(&image);
        EXPECT_EQ(c.run(morpho), 1);
        const CRawImage want = matimage::BinaryFromText(c.after);
        for (int y = 0; y < image.m_nHeight; ++y)
            for (int x = 0; x < image.m_nWidth; ++x)
                EXPECT_EQ(matimage::IsBlack(image, x, y), matimage::IsBlack(want, x, y)) << x << "," << y;
    }
}

TEST(RunMorphology, RefusesImagesThatAreNotOneBit)
{
    CRawImage grey;
    grey.Init(16, 4, 8, 300);
    CMorphoProcessor morpho(&grey);
    EXPECT_EQ(morpho.binErodeHorz(3), 0);
    EXPECT_EQ(morpho.binDilateVert(3), 0);
    EXPECT_EQ(morpho.binVertLineRemoval(3), 0);
    // An image that was never initialised has no pixels to work on and is refused in the same way
    // as a wrong bit depth.
    CRawImage empty;
    EXPECT_EQ(CMorphoProcessor(&empty).binDilateHorz(2), 0);
    EXPECT_EQ(grey.binDilate(nullptr, 2, 3), 0);
}

TEST(RunMorphology, DispatchWorksOnThisImageWhateverTheTarget)
{
    CRawImage image = matimage::BinaryFromText({"......#...", ".........."});
    CRawImage other = matimage::BinaryFromText({"#.........", ".........."});
    // The black pixel at column 6 grows to columns 4 to 6 in the image the method is called on,
    // although another image is passed as the target; that one keeps its single pixel at column 0.
    EXPECT_EQ(image.binDilate(&other, 2, 3), 1);
    EXPECT_TRUE(matimage::IsBlack(image, 4, 0));
    EXPECT_TRUE(matimage::IsBlack(image, 6, 0));
    EXPECT_FALSE(matimage::IsBlack(other, 4, 0));
    EXPECT_TRUE(matimage::IsBlack(other, 0, 0));

    // Directions 4 and 0 are outside the codes 1 to 3. Such calls report success and leave the
    // pixels as they were.
    const PixelBlock before = image.m_lpBits;
    EXPECT_EQ(image.binDilate(nullptr, 4, 3), 1);
    EXPECT_EQ(image.binOpen(nullptr, 0, 3), 1);
    EXPECT_EQ(image.m_lpBits, before);

    // Direction 1 with n = 2 reaches one row down, so the black pixel at column 6 of row 0 also
    // appears in row 1.
    EXPECT_EQ(image.binDilate(nullptr, 1, 2), 1);
    EXPECT_TRUE(matimage::IsBlack(image, 6, 1));
}

TEST(Gamma, TableValues)
{
    struct Case
    {
        float gamma;
        int level;
        int want;
    };
    // The wanted values fit 256 * ((level + 0.5) / 256)^gamma - 0.5 with the fraction cut off. For
    // gamma 0.5 and level 64 that is 128.499 - 0.5 = 127.999, hence 127 and not 128; for gamma 2
    // and level 255 it is about 254.5, hence 254.
    const Case cases[] = {{1.0f, 0, 0},     {1.0f, 77, 77},  {1.0f, 255, 255}, {0.5f, 0, 10}, {0.5f, 64, 127},
                          {0.5f, 255, 255}, {2.0f, 128, 64}, {2.0f, 255, 254}, {2.0f, 0, 0}};
    for (const Case& c : cases) {
        CRawImage image;
        CGammaCorrection gamma(&image);
        // The gamma has to be set before the table is built from it. The image can stay empty, as
        // the table does not depend on pixels.
        gamma.SetGamma(c.gamma);
        gamma.BuildTable();
        EXPECT_EQ(gamma.Table()[static_cast<size_t>(c.level)], c.want) << c.gamma << " " << c.level;
    }
    CRawImage image;
    CGammaCorrection identity(&image);
    identity.SetGamma(1.0f);
    identity.BuildTable();
    // A gamma of 1 must map every level to itself, so a rounding slip at a single level shows up
    // here.
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(identity.Table()[static_cast<size_t>(i)], i);
}

TEST(Gamma, MapsEveryByteIntoTheTargetOrInPlace)
{
    cv::Mat colour(5, 7, CV_8UC3);
    cv::RNG(3).fill(colour, cv::RNG::UNIFORM, 0, 256);
    CRawImage source = matimage::FromMat(colour);
    // A value other than the 300 used elsewhere shows that the target takes its resolution from
    // the source.
    source.m_nResolutionX = 200;
    CRawImage target;
    EXPECT_EQ(source.GammaCorrection(&target, 2.0f), 1);
    ASSERT_EQ(target.m_nBitCount, 24);
    EXPECT_EQ(target.m_nResolutionX, 200);
    // The reference table comes from the same class, so this test covers how the table is applied
    // to the bytes of all three channels; the table's values are covered by the test above.
    CGammaCorrection reference(&source);
    reference.SetGamma(2.0f);
    reference.BuildTable();
    const cv::Mat got = matimage::ToMat(target);
    const cv::Mat unchanged = matimage::ToMat(source);
    EXPECT_EQ(CountDifferences(unchanged, colour), 0);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7 * 3; ++x)
            EXPECT_EQ(got.ptr(y)[x], reference.Table()[colour.ptr(y)[x]]);

    // With no target the source itself is changed. It was still unmodified until now, so a single
    // pass must give the same pixels as the target received.
    EXPECT_EQ(source.GammaCorrection(nullptr, 2.0f), 1);
    EXPECT_EQ(CountDifferences(matimage::ToMat(source), got), 0);

    CRawImage binary;
    binary.Init(8, 8, 1, 300);
    CRawImage untouched;
    // A 1-bit image is refused, and the target must not have been allocated by then.
    EXPECT_EQ(CGammaCorrection(&binary).ProcessTo(&untouched), 0);
    EXPECT_TRUE(untouched.IsEmpty());
}

namespace {

// A 300-dpi page (unit 3) with a word of five 14 x 24 letters at x = 100 .. 189, rows 100 .. 123, and a 4 x 4 full
// stop two pixels after it on the baseline.
CRawImage SpeckPage()
{
    cv::Mat mask(300, 400, CV_8UC1, cv::Scalar(0));
    // The letters start at columns 100, 119, 138, 157 and 176, which leaves five white columns
    // between neighbours.
    for (int i = 0; i < 5; ++i)
        cv::rectangle(mask, cv::Rect(100 + i * 19, 100, 14, 24), cv::Scalar(255), cv::FILLED);
    cv::rectangle(mask, cv::Rect(192, 120, 4, 4), cv::Scalar(255), cv::FILLED);
    return matimage::BinaryFromMat(mask);
}

} // namespace

TEST(DeSpeckle, ErasesIsolatedDotsAndKeepsTextAndItsFullStop)
{
    CRawImage page = SpeckPage();
    // Two isolated specks far from any text, and a big blob that is kept for its size.
    for (int y = 250; y < 253; ++y)
        for (int x = 50; x < 53; ++x)
            page.Setpointcolor(y, x, true);
    // Leaving out every third diagonal keeps 6 of 9 pixels per row, 54 in all. The remaining
    // diagonal bands touch one another only at corners, so the speck is a ragged one rather than a
    // solid square.
    for (int y = 30; y < 39; ++y)
        for (int x = 300; x < 309; ++x)
            if ((x + y) % 3 != 0)
                page.Setpointcolor(y, x, true);
    // A line one pixel wide and 22 rows high has few pixels but a tall box, and it has to survive.
    for (int y = 200; y < 222; ++y)
        page.Setpointcolor(y, 350, true);
    const CRawImage original = page;

    CRawImage out;
    EXPECT_EQ(page.DeSpeckle(&out, 0), 1);
    EXPECT_EQ(page.m_lpBits, original.m_lpBits); // the source keeps its pixels
    const cv::Mat got = matimage::ToMat(out);
    EXPECT_EQ(cv::countNonZero(got(cv::Rect(50, 250, 3, 3))), 0);
    EXPECT_EQ(cv::countNonZero(got(cv::Rect(300, 30, 9, 9))), 0);
    // The rectangle covers columns 100 to 195, which takes in the five letters and the 16 pixels
    // of the full stop.
    EXPECT_EQ(cv::countNonZero(got(cv::Rect(100, 100, 96, 24))), 5 * 14 * 24 + 16);
    EXPECT_EQ(cv::countNonZero(got.col(350)), 22);
    // Nothing beyond the specks' own boxes is touched.
    EXPECT_EQ(cv::countNonZero(got), cv::countNonZero(matimage::ToMat(original)) - 9 - 54);

    // Working in place must give the same bits as writing to a separate target.
    EXPECT_EQ(page.DeSpeckle(nullptr, 0), 1);
    EXPECT_EQ(page.m_lpBits, out.m_lpBits);
}

TEST(DeSpeckle, RefusesImagesThatAreNotOneBitAndLeavesCleanPages)
{
    CRawImage grey;
    grey.Init(20, 20, 8, 300);
    EXPECT_EQ(grey.DeSpeckle(nullptr, 0), 0);
    CRawImage blank;
    blank.Init(20, 20, 1, 300);
    // A page with nothing to erase counts as success, not as a refusal.
    EXPECT_EQ(blank.DeSpeckle(nullptr, 0), 1);
    // This page holds just the word and its full stop, so despeckling must leave every bit alone.
    CRawImage page = SpeckPage();
    const PixelBlock before = page.m_lpBits;
    EXPECT_EQ(page.DeSpeckle(nullptr, 0), 1);
    EXPECT_EQ(page.m_lpBits, before);
}
