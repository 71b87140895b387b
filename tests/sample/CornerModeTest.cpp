// The sample host's corner mode on generated phone photos: one page whose search parts it along a rule printed
// across it (the pieces share a side) stays one page, and two documents lying side by side stay two; a visa's top
// side reaches the page's border over the header strip printed along it. Each photo is drawn as `cardgen --phone`
// draws the measuring set of its seed and handed to the built sample.
#include "PhonePhoto.h"
#include "TestData.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The documents of a measuring set: our renders, and with shared the shared photos enlarged as the set does.
std::vector<cardgen::PhoneDocument> Documents(uint32_t seed, bool shared)
{
    std::vector<cardgen::PhoneDocument> documents = cardgen::RenderedDocuments(seed, 20);
    if (!shared)
        return documents;
    std::vector<cardgen::PhoneDocument> photos = cardgen::FolderDocuments(testdata::DocumentsDir());
    documents.insert(documents.end(), photos.begin(), photos.end());
    return documents;
}

// The "corners" lines the sample prints for the photo.
std::vector<std::array<int, 8>> SampleCorners(const std::string& file)
{
    std::vector<std::array<int, 8>> found;
    const std::string command = std::string(IDCARD_SAMPLE_BIN) + " --corners " + file + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return found;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        std::istringstream line(buffer);
        std::string word;
        std::array<int, 8> c{};
        if (line >> word && word == "corners" && (line >> c[0] >> c[1] >> c[2] >> c[3] >> c[4] >> c[5] >> c[6] >> c[7]))
            found.push_back(c);
    }
    pclose(pipe);
    return found;
}

// Whether the corners are the document's within 3 per cent of its longer side, in its own order.
bool Upright(const std::array<int, 8>& c, const cardgen::PhoneTruth& doc)
{
    const std::array<cv::Point2d, 4>& t = doc.corners;
    const double side = std::max(cv::norm(t[1] - t[0]), cv::norm(t[2] - t[0]));
    for (int i = 0; i < 4; ++i)
        if (std::hypot(c[2 * i] - t[i].x, c[2 * i + 1] - t[i].y) > 0.03 * side)
            return false;
    return true;
}

} // namespace

TEST(CornerMode, OnePageStaysOneAndTwoStayTwo)
{
    struct Case
    {
        const char* what;
        uint32_t seed;
        int photo;   // its number in the set
        bool shared; // the set holds the shared photos
    };
    const Case cases[] = {
        {"a licence whose halves part along its table's rule", 61002, 31, true},
        {"an identity card parted along its picture's frame", 61001, 2, false},
        {"two documents side by side", 61001, 4, false},
        // The visa's top side found on its header strip's lower edge, the strip's tone near the desk's.
        {"a visa under its header strip beside an identity card", 61002, 44, true},
        // The hand holding the card lies beyond its side as a strip would, but is no part of the card.
        {"a business card held on a hand beside a passport", 61004, 47, true},
    };
    for (const Case& c : cases) {
        if (c.shared && !std::filesystem::exists(testdata::DocumentsDir() + "/mrz.tsv"))
            continue; // the shared photos are not here
        const std::vector<cardgen::PhoneDocument> documents = Documents(c.seed, c.shared);
        const cardgen::PhoneRanges ranges;
        std::mt19937 rng(c.seed);
        cardgen::PhonePhoto photo;
        int quality = 0;
        for (int i = 0; i <= c.photo; ++i) {
            photo = cardgen::MakePhonePhoto(documents, ranges, rng);
            quality = 50 + static_cast<int>(rng() % 46);
        }
        const std::string file =
            (std::filesystem::temp_directory_path() / ("corner-mode-" + std::to_string(c.seed) + ".jpg")).string();
        ASSERT_TRUE(cv::imwrite(file, photo.bgr, {cv::IMWRITE_JPEG_QUALITY, quality}));
        const std::vector<std::array<int, 8>> found = SampleCorners(file);
        std::filesystem::remove(file);
        ASSERT_EQ(found.size(), photo.docs.size()) << c.what;
        for (const cardgen::PhoneTruth& doc : photo.docs)
            EXPECT_TRUE(
                std::any_of(found.begin(), found.end(), [&](const std::array<int, 8>& f) { return Upright(f, doc); }))
                << c.what << ": " << doc.kind;
    }
}
