// Fakes and drawn photos for the general-document, corner-point and passport tests: an upright judge that reports
// the character boxes of the images it is shown, a frame-line source over OpenCV's LSD, a scripted recogniser and
// photos of drawn documents with their true corners.
#pragma once

#include "MatImage.h"
#include "MultiDocFixtures.h"
#include "ipservice/IPRecog.h"
#include "ipservice/RotateJudgeSeam.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <map>
#include <memory>
#include <random>

namespace gentest {

// Character-sized components of a 1-bit image (the boxes a character judge would read).
inline std::vector<tagRECT> CharBoxes(const CRawImage& binary)
{
    std::vector<tagRECT> boxes;
    if (binary.m_nBitCount != 1 || binary.IsEmpty())
        return boxes;
    cv::Mat mask = matimage::ToMat(binary), labels, stats, centroids;
    const int n = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8);
    for (int i = 1; i < n; ++i) {
        const int x = stats.at<int>(i, cv::CC_STAT_LEFT), y = stats.at<int>(i, cv::CC_STAT_TOP);
        const int w = stats.at<int>(i, cv::CC_STAT_WIDTH), h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
        if (h >= 12 && h <= 120 && w > 4 && w <= 1.5 * h)
            boxes.push_back(tagRECT{x, y, x + w, y + h});
    }
    return boxes;
}

// An upright judge whose verdict the test sets; its boxes are the character components of the image it judged
// (upright reading) and of that image's half turn (upside-down reading), each in its own frame. With firstOnly
// the verdict holds for the first decision only (the photo); later ones (the righted crops) say upright. With
// laterOnly it is the other way round: the photo reads upright, the crops as the verdict says.
class BoxJudge : public IIPRotateJudge
{
public:
    static inline bool upsideDown = false;
    static inline bool firstOnly = true;
    static inline bool laterOnly = false;
    static inline int calls = 0;
    static inline std::vector<tagRECT> scripted; // when set, the boxes of both readings
    static void Reset(bool down, bool first = true, bool later = false)
    {
        upsideDown = down;
        firstOnly = first;
        laterOnly = later;
        calls = 0;
        scripted.clear();
    }
    void SetOnlyCCN(bool) override {}
    void SetCountAngleBracket(bool) override {}
    bool Auto180Judge(CRawImage&, CRawImage&, CRawImage&, CRawImage& binary) override
    {
        const bool verdict = upsideDown && (laterOnly ? calls > 0 : !firstOnly || calls == 0);
        ++calls;
        m_up = scripted.empty() ? CharBoxes(binary) : scripted;
        m_down = scripted;
        CRawImage turned;
        if (scripted.empty() && !binary.IsEmpty()) {
            binary.Rotate(&turned, 2, 0.0);
            m_down = CharBoxes(turned);
        }
        return verdict;
    }
    bool Auto180Judge2017(CRawImage& image, CRawImage& grey, CRawImage& greyTurned, CRawImage& binary, int) override
    {
        return Auto180Judge(image, grey, greyTurned, binary);
    }
    void GetRecogUpDownRect(std::vector<tagRECT>& up, std::vector<tagRECT>& down) override
    {
        up = m_up;
        down = m_down;
    }
    void CalculateCCNEx(CRawImage&, std::vector<tagRECT>&, tagRECT&) override {}
    void MergeCharVertical(std::vector<tagRECT>&) override {}
    void GenerateTextLines(CRawImage&, std::vector<tagRECT>&, std::vector<std::vector<tagRECT>>&) override {}
    int AutoRotate(CRawImage&, int) override { return -1; }

private:
    std::vector<tagRECT> m_up, m_down;
};

inline IPRotateJudgeMaker BoxJudges()
{
    return []() -> std::unique_ptr<IIPRotateJudge> { return std::make_unique<BoxJudge>(); };
}

// Frame lines of an 8-bit image by OpenCV's LSD: segments of 60 px or more within 30 degrees of an axis, angles
// directed 0..359 with y up.
class LsdLines : public ICGLineSource
{
public:
    int qzlsdFrameLineForCG(unsigned char** rows, int width, int height, double, std::vector<LIINE_INFO>& horizontal,
                            std::vector<LIINE_INFO>& vertical) override
    {
        horizontal.clear();
        vertical.clear();
        cv::Mat grey(height, width, CV_8U);
        for (int y = 0; y < height; ++y)
            std::memcpy(grey.ptr(y), rows[y], static_cast<size_t>(width));
        std::vector<cv::Vec4f> segs;
        cv::createLineSegmentDetector()->detect(grey, segs);
        for (const cv::Vec4f& v : segs) {
            LIINE_INFO l = mdtest::Line(int(v[0]), int(v[1]), int(v[2]), int(v[3]));
            if (l.nLength < 60)
                continue;
            double deg = std::atan2(-(v[3] - v[1]), v[2] - v[0]) * 180.0 / 3.141592653589793;
            if (deg < 0)
                deg += 360;
            l.nAngle = static_cast<int>(deg);
            const int a = l.nAngle % 180;
            if (a <= 30 || a >= 150)
                horizontal.push_back(l);
            else if (a >= 60 && a <= 120)
                vertical.push_back(l);
        }
        return 0;
    }
    // The Edge Drawing lines the ID-card path adds to its bands: none here (the paths under test pass method 1).
    int qzDetectLinesBaseED4ID(CRawImage& image, double, int, int, std::vector<LIINE_INFO>& horizontal,
                               std::vector<LIINE_INFO>& vertical)
    {
        horizontal.clear();
        vertical.clear();
        return image.IsEmpty() ? 0 : 1;
    }
};

// A recogniser that reads what the test wrote at each box's left edge.
struct ScriptedRecogniser
{
    static inline std::map<int, uint16_t> script; // left -> code
    static int Init(int, int, char*) { return 0; }
    static int SetParameter(int, int, int, int) { return 0; }
    static int Recog(OCR_REGION* region, OCR_RESULT* result)
    {
        const auto it = script.find(region->left);
        if (it == script.end())
            return 3;
        result->wCode[0] = it->second;
        result->wDistance[0] = 100;
        return 0;
    }
    static inline const CIPRecog::EngineEntries kEntries{&Init, &SetParameter, &Recog};
};

// A photo of one drawn document and where its upright corners lie in the photo.
struct DocPhoto
{
    cv::Mat photo;
    cv::Point2f corners[4]; // the document's own TL, TR, BL, BR
};

// Rows of character blobs on a light page (or light blobs on a dark card).
inline cv::Mat DrawPage(int w, int h, bool whiteOnDark, std::mt19937& rng, int charH = 26)
{
    const cv::Scalar paper = whiteOnDark ? cv::Scalar(40, 30, 30) : cv::Scalar(232, 236, 235);
    const cv::Scalar ink = whiteOnDark ? cv::Scalar(235, 235, 235) : cv::Scalar(25, 25, 25);
    cv::Mat page(h, w, CV_8UC3, paper);
    std::uniform_int_distribution<int> words(0, 3);
    const int charW = charH * 3 / 4, pitch = charW + charH / 3;
    const int left = w / 10, right = w - w / 10;
    for (int y = h / 8; y + charH < h - h / 8; y += charH * 2) {
        int x = left;
        while (x + charW < right) {
            cv::rectangle(page, cv::Rect(x, y, charW, charH), ink, cv::FILLED);
            x += pitch;
            if (words(rng) == 0)
                x += pitch;
        }
    }
    return page;
}

// The page set on a textured background of the photo size (dark, or light for a dark card), its upright corners
// taken to quad (TL, TR, BR, BL).
inline DocPhoto PlacePage(const cv::Mat& page, int photoW, int photoH, const std::vector<cv::Point2f>& quad,
                          std::mt19937& rng, int bits = 24, bool lightBackground = false)
{
    DocPhoto d;
    cv::Mat background(photoH, photoW, CV_8UC3);
    if (lightBackground)
        cv::randu(background, cv::Scalar(180, 190, 195), cv::Scalar(205, 212, 215));
    else
        cv::randu(background, cv::Scalar(50, 45, 40), cv::Scalar(80, 75, 70));
    cv::GaussianBlur(background, background, {5, 5}, 0);
    const std::vector<cv::Point2f> src{
        {0, 0}, {float(page.cols), 0}, {float(page.cols), float(page.rows)}, {0, float(page.rows)}};
    const cv::Mat h = cv::getPerspectiveTransform(src, quad);
    cv::Mat warped, mask;
    cv::warpPerspective(page, warped, h, background.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT);
    cv::warpPerspective(cv::Mat(page.size(), CV_8U, cv::Scalar(255)), mask, h, background.size(), cv::INTER_NEAREST);
    warped.copyTo(background, mask);
    (void)rng;
    d.corners[0] = quad[0];
    d.corners[1] = quad[1];
    d.corners[2] = quad[3];
    d.corners[3] = quad[2];
    if (bits == 8)
        cv::cvtColor(background, d.photo, cv::COLOR_BGR2GRAY);
    else
        d.photo = background;
    return d;
}

// The document's upright corners when the drawn photo is turned by k quarter turns anticlockwise (the Rotate
// option that undoes it is k: 1 turns clockwise back).
inline DocPhoto TurnPhoto(const DocPhoto& d, int k)
{
    DocPhoto t = d;
    const int w = d.photo.cols, h = d.photo.rows;
    auto turn = [&](cv::Point2f p) -> cv::Point2f {
        switch (k) {
        case 1:
            return {p.y, float(w - 1) - p.x};
        case 2:
            return {float(w - 1) - p.x, float(h - 1) - p.y};
        case 3:
            return {float(h - 1) - p.y, p.x};
        default:
            return p;
        }
    };
    if (k == 1)
        cv::rotate(d.photo, t.photo, cv::ROTATE_90_COUNTERCLOCKWISE);
    else if (k == 2)
        cv::rotate(d.photo, t.photo, cv::ROTATE_180);
    else if (k == 3)
        cv::rotate(d.photo, t.photo, cv::ROTATE_90_CLOCKWISE);
    for (int i = 0; i < 4; ++i)
        t.corners[i] = turn(d.corners[i]);
    return t;
}

struct Invoice
{
    cv::Mat photo;
    cv::Point2f page[4]; // the page's own TL, TR, BL, BR in the photo
};

// A type 1 or 4 invoice drawn in page units scaled by k, its ruled frame at the reference place, text rows above,
// inside and below it; turned to the direction (the turn that rights it) and set on a dark photo.
inline Invoice DrawInvoice(int type, int direction, double k, std::mt19937& rng)
{
    const bool vat = type == 1;
    const int pw = vat ? 2390 : 2500, ph = vat ? 1400 : 1830;
    const int fl = 200, ft = vat ? 300 : 350, fr = vat ? 2200 : 2300, fb = vat ? 1250 : 1700;
    cv::Mat page(static_cast<int>(ph * k), static_cast<int>(pw * k), CV_8UC3, cv::Scalar(235, 240, 238));
    auto P = [k](double x, double y) { return cv::Point(static_cast<int>(x * k), static_cast<int>(y * k)); };
    const int thick = std::max(2, static_cast<int>(4 * k));
    cv::rectangle(page, P(fl, ft), P(fr, fb), cv::Scalar(40, 40, 140), thick);
    for (int i = 1; i < 4; ++i)
        cv::line(page, P(fl, ft + (fb - ft) * i / 4), P(fr, ft + (fb - ft) * i / 4), cv::Scalar(40, 40, 140), thick);
    for (int i = 1; i < 3; ++i)
        cv::line(page, P(fl + (fr - fl) * i / 3, ft), P(fl + (fr - fl) * i / 3, fb), cv::Scalar(40, 40, 140), thick);
    std::uniform_int_distribution<int> len(8, 16);
    auto row = [&](double x, double y, int n) {
        for (int i = 0; i < n; ++i)
            cv::rectangle(page, P(x + i * 44, y), P(x + i * 44 + 30, y + 40), cv::Scalar(30, 30, 30), cv::FILLED);
    };
    row(700, 120, 14);
    row(200, 220, len(rng));
    row(1500, 220, len(rng));
    for (int cell = 0; cell < 4; ++cell) {
        const double y = ft + (fb - ft) * cell / 4.0 + 50;
        row(fl + 40, y, len(rng));
        row(fl + (fr - fl) / 3.0 + 40, y, len(rng));
    }
    row(200, fb + 40, 12);
    cv::Point2f corners[4] = {
        {0, 0}, {float(page.cols), 0}, {0, float(page.rows)}, {float(page.cols), float(page.rows)}};
    // Turn the page so that the given Rotate option rights it.
    cv::Mat turned;
    auto turn = [&](cv::Point2f p) -> cv::Point2f {
        switch (direction) {
        case 1:
            return {p.y, float(page.cols) - p.x}; // turned anticlockwise: top at the left
        case 2:
            return {float(page.cols) - p.x, float(page.rows) - p.y};
        case 3:
            return {float(page.rows) - p.y, p.x}; // turned clockwise: top at the right
        default:
            return p;
        }
    };
    if (direction == 1)
        cv::rotate(page, turned, cv::ROTATE_90_COUNTERCLOCKWISE);
    else if (direction == 2)
        cv::rotate(page, turned, cv::ROTATE_180);
    else if (direction == 3)
        cv::rotate(page, turned, cv::ROTATE_90_CLOCKWISE);
    else
        turned = page;
    Invoice inv;
    const int margin = static_cast<int>(std::max(turned.cols, turned.rows) * 0.08);
    inv.photo = cv::Mat(turned.rows + 2 * margin, turned.cols + 2 * margin, CV_8UC3, cv::Scalar(60, 55, 50));
    turned.copyTo(inv.photo(cv::Rect(margin, margin, turned.cols, turned.rows)));
    for (int i = 0; i < 4; ++i)
        inv.page[i] = turn(corners[i]) + cv::Point2f(float(margin), float(margin));
    return inv;
}

// A 125 x 88 data page drawn at k px/mm: photo box, short text lines and a two-line zone of 44 characters.
inline cv::Mat DrawPassportPage(double k, bool brokenZone)
{
    const int w = static_cast<int>(125 * k), h = static_cast<int>(88 * k);
    cv::Mat page(h, w, CV_8UC3, cv::Scalar(225, 232, 228));
    cv::rectangle(page, cv::Rect(int(6 * k), int(14 * k), int(32 * k), int(42 * k)), cv::Scalar(120, 110, 105),
                  cv::FILLED);
    const int ch = static_cast<int>(2.6 * k), cw = static_cast<int>(1.6 * k);
    for (int row = 0; row < 6; ++row)
        for (int i = 0; i < 10 + row % 3; ++i)
            cv::rectangle(page, cv::Rect(int(45 * k) + i * int(2.4 * k), int((16 + row * 7) * k), cw, ch),
                          cv::Scalar(40, 40, 40), cv::FILLED);
    const double pitch = (117.0 - 6.0) / 44.0 * k;
    for (int line = 0; line < 2; ++line) {
        const int y = static_cast<int>((81 - 2.7 - (1 - line) * 4.2) * k);
        for (int i = 0; i < 44; ++i) {
            const int x = static_cast<int>(6 * k + i * pitch) + (brokenZone && i >= 22 ? int(2.5 * k) : 0);
            cv::rectangle(page, cv::Rect(x, y, int(pitch * 0.62), int(2.7 * k)), cv::Scalar(20, 20, 20), cv::FILLED);
        }
    }
    return page;
}

} // namespace gentest
