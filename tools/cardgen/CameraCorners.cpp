// camera-corners MODE KIND IMAGE [ENGINE]: the camera path's corner searches of the image-analysis service on one
// photo, printed as "corners x1 y1 x2 y2 x3 y3 x4 y4" (the document's own top-left, top-right, bottom-left,
// bottom-right) for tools/cardgen/measure_corners.py, and on stderr the service's code as "code N" and the time
// of the search calls as "search T ms".
//   rt: the real-time search (IPGetFourCornersRT) with card kind KIND, the photo given as three frames in a row,
//       so that its outline stays put from one to the next.
//   vs: the video-stream search (IPGetFourCorners) with card kind KIND inside a region of interest: the box of the
//       photo's first document in IMAGE's folder truth.tsv, grown by a twentieth on each side, as a host's guide
//       frame the holder fills; the whole photo when the photo holds no document.
#include "service/IPExports.h"

#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The box of the first document of file in truth.tsv, or false.
bool TruthBox(const std::filesystem::path& image, int w, int h, int box[4])
{
    std::ifstream in(image.parent_path() / "truth.tsv");
    const std::string file = image.filename().string();
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream row(line);
        std::string name, field, value;
        std::getline(row, name, '\t');
        std::getline(row, field, '\t');
        std::getline(row, value);
        if (name != file || field != "doc1.corners")
            continue;
        std::istringstream v(value);
        int x[4], y[4];
        for (int i = 0; i < 4; ++i)
            v >> x[i] >> y[i];
        const int l = *std::min_element(x, x + 4), r = *std::max_element(x, x + 4);
        const int t = *std::min_element(y, y + 4), b = *std::max_element(y, y + 4);
        const int gx = (r - l) / 20, gy = (b - t) / 20;
        box[0] = std::max(0, l - gx), box[1] = std::max(0, t - gy);
        box[2] = std::min(w - 1, r + gx), box[3] = std::min(h - 1, b + gy);
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "camera-corners rt|vs KIND IMAGE [ENGINE]\n");
        return 1;
    }
    const std::string mode = argv[1];
    const int kind = std::atoi(argv[2]);
    cv::Mat bgr = cv::imread(argv[3], cv::IMREAD_COLOR);
    if (bgr.empty() || (mode != "rt" && mode != "vs"))
        return 1;
    const std::string engine = argc > 4 ? argv[4] : IDCARD_ENGINE_DIR;
    const std::wstring wide(engine.begin(), engine.end());
    IPSetQuelbyDirectory(wide.c_str());
    IPSetVideoStreamDetectSideLineMethod(kind);
    IPSetIDCardType(0);
    IPIsDetect180Rotate(true);
    IPSetPixClear(20);
    if (IPLoadImageData(bgr.data, bgr.cols, bgr.rows, 24) != 1)
        return 1;
    int c[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int code = 0;
    const auto start = std::chrono::steady_clock::now();
    if (mode == "rt") {
        for (int frame = 0; frame < 3; ++frame) {
            code = IPGetFourCornersRT(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
            if (code >= 1 || (code != -201 && code != -202))
                break;
        }
    } else {
        int box[4] = {0, 0, bgr.cols - 1, bgr.rows - 1};
        TruthBox(argv[3], bgr.cols, bgr.rows, box);
        IPSetROI(box[0], box[1], box[2], box[3]);
        code = IPGetFourCorners(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "code %d\nsearch %.1f ms\n", code, ms);
    if (code < 1)
        return 2;
    std::printf("corners %d %d %d %d %d %d %d %d\n", c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
    return 0;
}
