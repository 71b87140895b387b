#include "ipservice/DetectMRCode.h"
#include "service/ImageProcess.h"

#include "GlyphRender.h"
#include "MatImage.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <string>

namespace {

std::u32string U32(const std::string& s)
{
    return std::u32string(s.begin(), s.end());
}

// A card frame of 1000 x 640 with the MRZ rows rendered in OCR-B near its bottom, pixelSize pixels high, then
// tilted by angle degrees about the centre. zone receives the rows' ink box before the tilt.
cv::Mat RenderCard(const std::vector<std::string>& rows, double angle, cv::Rect& zone, int pixelSize = 26)
{
    static dictgen::GlyphRenderer renderer(dictgen::OcrBFont());
    cv::Mat card(640, 1000, CV_8UC1, cv::Scalar(225));
    // Some printed matter above the zone: a photo block and a few words.
    card(cv::Rect(60, 60, 180, 220)).setTo(110);
    dictgen::GreyImage words;
    std::vector<dictgen::Box> boxes;
    renderer.RenderLine(U32("SURNAME GIVEN NAMES"), 22, words, boxes);
    cv::Mat w(words.height, words.width, CV_8UC1, words.pixels.data());
    w.copyTo(card(cv::Rect(300, 80, w.cols, w.rows)));
    int top = 640 - 40 - static_cast<int>(rows.size()) * (pixelSize + 12);
    zone = cv::Rect();
    for (const std::string& text : rows) {
        dictgen::GreyImage line;
        renderer.RenderLine(U32(text), pixelSize, line, boxes);
        cv::Mat l(line.height, line.width, CV_8UC1, line.pixels.data());
        const int left = (1000 - l.cols) / 2;
        const int y = top - pixelSize / 2;
        cv::Mat target = card(cv::Rect(left, y, l.cols, l.rows));
        cv::min(target, l, target);
        for (const auto& b : boxes)
            zone |= cv::Rect(left + b.left, y + b.top, b.right - b.left, b.bottom - b.top);
        top += pixelSize + 12;
    }
    if (angle != 0) {
        cv::Mat turn = cv::getRotationMatrix2D(cv::Point2f(500, 320), angle, 1.0), out;
        cv::warpAffine(card, out, turn, card.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        card = out;
    }
    return card;
}

const std::string kTD3a = "P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<";
const std::string kTD3b = "L898902C36UTO7408122F1204159ZE184226B<<<<<10";
const std::string kTD2a = "I<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<";
const std::string kTD2b = "D231458907UTO7408122F1204159<<<<<<<6";
const std::string kTD1a = "I<UTOD231458907<<<<<<<<<<<<<<<";
const std::string kTD1b = "7408122F1204159UTO<<<<<<<<<<<6";
const std::string kTD1c = "ERIKSSON<<ANNA<MARIA<<<<<<<<<<";

} // namespace

TEST(DetectMRCode, RecognisesTheThreeLayouts)
{
    const struct
    {
        std::vector<std::string> rows;
        double angle;
        int code;
    } cases[] = {
        {{kTD3a, kTD3b}, 0, CDetectMRCode::kTwoRows44},
        {{kTD3a, kTD3b}, 0.8, CDetectMRCode::kTwoRows44},
        {{kTD2a, kTD2b}, 0, CDetectMRCode::kTwoRows36},
        {{kTD2a, kTD2b}, -1.5, CDetectMRCode::kTwoRows36},
        {{kTD1a, kTD1b, kTD1c}, 0, CDetectMRCode::kThreeRows30},
        {{kTD1a, kTD1b, kTD1c}, 1.0, CDetectMRCode::kThreeRows30},
        {{kTD3a, kTD3b.substr(0, 43)}, 0, CDetectMRCode::kTwoRows44}, // 44 and 43 still match
        {{kTD3a, kTD3b.substr(0, 42)}, 0, CDetectMRCode::kNone},      // 44 and 42 do not
        {{kTD1a.substr(0, 29), kTD1b, kTD1c}, 0, CDetectMRCode::kThreeRows30},
        {{kTD1a, kTD1b + "<", kTD1c}, 0, CDetectMRCode::kNone}, // the middle row must hold 30
    };
    CDetectMRCode detector;
    for (const auto& c : cases) {
        cv::Rect ink;
        cv::Mat card = RenderCard(c.rows, c.angle, ink);
        CRawImage image = matimage::FromMat(card);
        const tagRECT S{40, 360, 960, 630};
        tagRECT zone{};
        float angle = 5;
        const int code = detector.DetectCode(image, S, zone, angle);
        EXPECT_EQ(code, c.code) << c.rows[0].size() << " rows " << c.rows.size() << " angle " << c.angle;
        if (code == CDetectMRCode::kNone) {
            EXPECT_EQ(zone.left, S.left); // a miss leaves the search rectangle
            EXPECT_EQ(zone.bottom, S.bottom);
            continue;
        }
        if (c.angle == 0) {
            // 60 extra pixels left and right, 20 above and below.
            EXPECT_NEAR(zone.left, ink.x - 60, 3);
            EXPECT_NEAR(zone.right, ink.x + ink.width + 60, 3);
            EXPECT_NEAR(zone.top, ink.y - 20, 3);
            EXPECT_NEAR(zone.bottom, ink.y + ink.height + 20, 3);
            EXPECT_NEAR(angle, 0.0f, 0.01f);
        } else {
            // warpAffine turns counter-clockwise for a positive angle: text rising to the right.
            EXPECT_NEAR(angle, c.angle * M_PI / 180.0, 0.01) << c.angle;
        }
    }
}

TEST(DetectMRCode, FramesWithoutAZone)
{
    CDetectMRCode detector;
    cv::Rect ink;
    cv::Mat card = RenderCard({"THE QUICK BROWN FOX", "JUMPS OVER THE DOG"}, 0, ink);
    CRawImage image = matimage::FromMat(card);
    tagRECT zone{};
    float angle = 3;
    EXPECT_EQ(detector.DetectCode(image, tagRECT{40, 360, 960, 630}, zone, angle), 0);
    EXPECT_EQ(zone.left, 40);
    EXPECT_EQ(angle, 0.0f);
    // A search rectangle past the frame is limited to it; one wholly outside finds nothing.
    EXPECT_EQ(detector.DetectCode(image, tagRECT{-500, -500, 5000, 5000}, zone, angle), 0);
    EXPECT_EQ(detector.DetectCode(image, tagRECT{3000, 3000, 4000, 4000}, zone, angle), 0);
    EXPECT_EQ(zone.left, 3000);
}

TEST(DetectMRCode, AStrayBlobBeforeARowStartsNoRun)
{
    cv::Rect ink;
    cv::Mat card = RenderCard({kTD3a, kTD3b}, 0, ink);
    // A blot of character size just left of the first row, too far for the spacing test.
    cv::rectangle(card, cv::Rect(ink.x - 60, ink.y, 14, 20), cv::Scalar(0), cv::FILLED);
    CRawImage image = matimage::FromMat(card);
    CDetectMRCode detector;
    tagRECT zone{};
    float angle = 0;
    EXPECT_EQ(detector.DetectCode(image, tagRECT{20, 360, 980, 630}, zone, angle), CDetectMRCode::kTwoRows44);
}

TEST(DetectMRCode, SpacingRunsAndSlopes)
{
    const struct
    {
        tagRECT a, b;
        bool valid;
    } pairs[] = {
        {{0, 0, 10, 20}, {12, 0, 22, 20}, true},   // even spacing
        {{0, 0, 10, 20}, {34, 0, 44, 20}, false},  // gap 24 is not below int(1.2 x 20)
        {{0, 0, 10, 20}, {33, 0, 43, 20}, true},   // gap 23
        {{0, 0, 10, 20}, {12, 0, 22, 30}, false},  // heights 20 and 30: difference 10, half 10
        {{0, 0, 10, 20}, {12, 0, 22, 24}, true},   // heights 20 and 24, centres 10 and 12
        {{0, 0, 10, 20}, {12, 11, 22, 31}, false}, // centre 11 lower than half (10)
    };
    for (const auto& c : pairs)
        EXPECT_EQ(CDetectMRCode::IsValidNNC(c.a, c.b), c.valid) << c.b.left << "," << c.b.top;

    // A row of 29 evenly spaced characters broken by a far one, then 30 more: the breaking character starts
    // the second run.
    std::vector<tagRECT> chars;
    for (int i = 0; i < 29; ++i)
        chars.push_back(tagRECT{i * 14, 10, i * 14 + 10, 30});
    for (int i = 0; i < 30; ++i)
        chars.push_back(tagRECT{1000 + i * 14, 10, 1000 + i * 14 + 10, 30});
    CDetectMRCode detector;
    std::vector<VECNNC> runs;
    EXPECT_EQ(detector.CalCurLineNCC(tagRECT{0, 5, 2000, 35}, chars, runs), 1);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].size(), 29u);
    EXPECT_EQ(runs[1].size(), 30u);
    EXPECT_EQ(runs[1].front().left, 1000);
    EXPECT_EQ(detector.CalCurLineNCC(tagRECT{0, 100, 2000, 120}, chars, runs), 0);

    // Slope: the last character 10 pixels higher over 400 pixels.
    VECNNC tilted;
    for (int i = 0; i <= 40; ++i) {
        const int rise = i * 10 / 40;
        tilted.push_back(tagRECT{i * 10, 100 - rise, i * 10 + 8, 120 - rise});
    }
    std::vector<VECNNC> three = {tilted, tilted, tilted};
    CRawImage crop;
    float angle = 0;
    EXPECT_EQ(detector.CalAngle(crop, three, angle), 1);
    EXPECT_NEAR(angle, std::atan(10.0 / 400.0), 1e-4);
    std::vector<VECNNC> shortRun = {VECNNC(tilted.begin(), tilted.begin() + 4)};
    angle = 7;
    EXPECT_EQ(detector.CalAngle(crop, shortRun, angle), 0);
    EXPECT_EQ(angle, 7.0f);
    EXPECT_EQ(CDetectMRCode::mid(3, 9, 5), 5);
}

TEST(DetectMRCode, MachineReadableZoneConfirmsTheLoadedFrame)
{
    cv::Rect ink;
    cv::Mat card = RenderCard({kTD3a, kTD3b}, 0, ink);
    CRawImage frame = matimage::FromMat(card);
    CImageProcess service;
    float angle = 0;
    EXPECT_EQ(service.ConfirmSideLine(1, angle), 0); // nothing loaded
    ASSERT_EQ(service.LoadImageData(frame.Bits(), frame.m_nWidth, frame.m_nHeight, 8), 1);
    service.SetROI(40, 360, 960, 630);
    service.SetDetectSideLineMethod(5);
    EXPECT_EQ(service.ConfirmSideLine(1, angle), CDetectMRCode::kTwoRows44);
    EXPECT_NEAR(service.m_rcConfirm.left, ink.x - 60, 3);
}
