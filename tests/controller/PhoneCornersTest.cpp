// The still-photo corner search on phone photos of our documents leaning by 12 to 25 degrees, beyond the ten of
// its level side search: the document is found with every corner within 3 per cent of its longer side (the level
// search alone finds five of these eight).
#include "PhonePhoto.h"
#include "api/IDCardAPI.h"
#include "base/CommanfuncIDCard.h"
#include "service/IPExports.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <vector>

namespace {

std::wstring EngineDir()
{
    return CCommanfuncIDCard::s2ws((std::filesystem::path(IDCARD_BINARY_DIR) / "engine").string() + "/");
}

// Whether the corners found are the document's, in some quarter turn of its order.
bool Found(const int (&c)[8], const cardgen::PhoneTruth& doc)
{
    const std::array<cv::Point2d, 4>& t = doc.corners; // TL, TR, BL, BR
    const double side = std::max(cv::norm(t[1] - t[0]), cv::norm(t[2] - t[0]));
    const int turns[4][4] = {{0, 1, 2, 3}, {2, 0, 3, 1}, {3, 2, 1, 0}, {1, 3, 0, 2}};
    for (const auto& order : turns) {
        bool all = true;
        for (int i = 0; i < 4; ++i)
            all = all && std::hypot(c[2 * i] - t[order[i]].x, c[2 * i + 1] - t[order[i]].y) <= 0.03 * side;
        if (all)
            return true;
    }
    return false;
}

} // namespace

TEST(PhoneCorners, LeaningDocumentsAreFound)
{
    ASSERT_EQ(InitIDCard(L"", 1, EngineDir().c_str()), 0);
    const std::vector<cardgen::PhoneDocument> documents = cardgen::RenderedDocuments(41, 10);
    cardgen::PhoneRanges ranges;
    ranges.photo = {1600, 1200};
    ranges.minTurnDegrees = 12;
    ranges.maxTurnDegrees = 25;
    ranges.maxPerspectiveDegrees = 6;
    ranges.quarterTurnShare = 0;
    ranges.pairShare = 0;
    ranges.emptyShare = 0;
    std::mt19937 rng(2027);
    int leaning = 0, found = 0;
    for (int n = 0; n < 8; ++n) {
        const cardgen::PhonePhoto photo = cardgen::MakePhonePhoto(documents, ranges, rng);
        ++leaning;
        cv::Mat bgr = photo.bgr.clone(); // rows of 3 x 960 or 3 x 720 bytes: the line length
        int c[8] = {};
        const int answer =
            IPHCPCloud(bgr.data, bgr.cols, bgr.rows, 24, 1, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
        found += answer == 1 && Found(c, photo.docs[0]) ? 1 : 0;
    }
    FreeIDCard();
    EXPECT_GE(found, 7) << found << " of " << leaning;
}
