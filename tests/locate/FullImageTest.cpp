// The field-location driver over rendered machine-readable zones: TD3 zones set in OCR-B at several sizes, read
// with our fixed template 1034 through CFullImage::Process, line texts against the truth.
#include "RecogSupport.h"

#include "controller/CommanfuncIDCard.h"
#include "locate/FullImage.h"
#include "postprocess/MRZ.h"
#include "templates/IDCardTemplate.h"
#include "templates/units/FilterUnits.h"
#include "templates/units/GrayToBinaryEx.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace recogtest;

namespace {

[[maybe_unused]] const CTrueColorToGrayEx kLinkGrey;
[[maybe_unused]] const CGrayToBinaryEx kLinkBinary;

CIDCardTemplate FixedTemplate(const char* file, int mainId)
{
    const std::string dir = std::string(IDCARD_SOURCE_DIR) + "/data/engine/";
    CIDCardTemplate reader;
    reader.SetCurrentPath(CStdStringW(CCommanfuncIDCard::s2ws(dir).c_str()));
    std::vector<std::vector<CIDCardTemplate>> sets;
    std::vector<CProcessImage> globals;
    reader.ReadIDCardTemplate(CStdStringW(CCommanfuncIDCard::s2ws(dir + file).c_str()), sets, globals);
    for (auto& set : sets)
        if (!set.empty() && set[0].nMainDocumentID == mainId)
            return set[0];
    ADD_FAILURE() << "no template " << mainId;
    return CIDCardTemplate();
}

// The check digit of a text by the landed MRZ rule.
std::u32string Check(const std::u32string& text)
{
    std::vector<OCR_RESULT> codes;
    for (char32_t c : text) {
        OCR_RESULT r{};
        r.wCode[0] = static_cast<uint16_t>(c);
        codes.push_back(r);
    }
    return std::u32string(1,
                          static_cast<char32_t>(U'0' + CMRZ::CheckDigit(codes, 0, static_cast<int>(codes.size()) - 1)));
}

std::u32string Pad(std::u32string s, size_t n)
{
    s.resize(n, U'<');
    return s;
}

// A TD3 zone of random content with its check digits.
std::vector<std::u32string> Td3(std::mt19937& rng)
{
    auto pick = [&](const char* set, int n) {
        std::u32string s;
        const size_t len = std::strlen(set);
        for (int i = 0; i < n; ++i)
            s.push_back(static_cast<char32_t>(set[rng() % len]));
        return s;
    };
    const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const char* digits = "0123456789";
    std::u32string l1 = U"P<" + pick(letters, 3) + pick(letters, 7) + U"<<" + pick(letters, 5);
    l1 = Pad(l1, 44);
    const std::u32string number = pick(letters, 2) + pick(digits, 7);
    const std::u32string birth = pick(digits, 6), expiry = pick(digits, 6);
    const std::u32string personal = Pad(pick(digits, 8), 14);
    std::u32string l2 = number + Check(number) + pick(letters, 3) + birth + Check(birth) + (rng() % 2 ? U"F" : U"M") +
                        expiry + Check(expiry) + personal + Check(personal);
    l2 += Check(l2.substr(0, 10) + l2.substr(13, 7) + l2.substr(21, 22));
    return {l1, l2};
}

// The zone as a grey image as the MRZ finder crops it: each line's ink rows with a quarter of the size above and
// below, lines stacked, a quarter-size margin around.
CRawImage Zone(const std::vector<std::u32string>& lines, int size)
{
    std::vector<CRawImage> rendered(lines.size());
    std::vector<std::pair<int, int>> rows(lines.size());
    const int pad = size / 4;
    int w = 0, h = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::vector<tagRECT> boxes;
        EXPECT_TRUE(RenderLine(lines[i], size, rendered[i], boxes));
        int top = rendered[i].m_nHeight, bottom = 0;
        for (const tagRECT& b : boxes) {
            top = std::min(top, static_cast<int>(b.top));
            bottom = std::max(bottom, static_cast<int>(b.bottom));
        }
        top = std::max(top - pad, 0);
        bottom = std::min(bottom + pad, rendered[i].m_nHeight);
        rows[i] = {top, bottom};
        w = std::max(w, rendered[i].m_nWidth);
        h += bottom - top;
    }
    CRawImage zone;
    zone.Init(w + 2 * pad, h + 2 * pad, 8, 300);
    for (int y = 0; y < zone.m_nHeight; ++y)
        std::memset(zone.Row(y), 255, static_cast<size_t>(zone.m_nWidth));
    int y0 = pad;
    for (size_t i = 0; i < lines.size(); ++i) {
        for (int y = rows[i].first; y < rows[i].second; ++y)
            std::memcpy(zone.Row(y0 + y - rows[i].first) + pad, rendered[i].Row(y),
                        static_cast<size_t>(rendered[i].m_nWidth));
        y0 += rows[i].second - rows[i].first;
    }
    return zone;
}

std::u16string UnitText(const CIDCardTemplate& t, int index)
{
    for (const CRegion& region : t.vecRegion)
        for (const CLine& line : region.vecLine)
            for (const CRecogUnit& unit : line.vecRecogUnit)
                if (unit.nIndex == index)
                    return FirstCodes(unit.recogInfo.vecResult);
    return u"";
}

} // namespace

TEST(FullImage, RefusesAnEmptyRequestAndKnowsCardRatios)
{
    CFullImage driver;
    CIDCardTemplate t;
    std::vector<CRawImagePlus> none;
    EXPECT_EQ(1, driver.Process(t, none));
    EXPECT_EQ(1, driver.ClassifyMRZCard(t, none));
    EXPECT_EQ(1, CFullImage::ConfirmImageRatio(1, 1000, 685));
    EXPECT_EQ(0, CFullImage::ConfirmImageRatio(1, 1000, 720));
    EXPECT_EQ(1, CFullImage::ConfirmImageRatio(1, 1000, 719));
    EXPECT_EQ(0, CFullImage::ConfirmImageRatio(5, 1000, 685));
    EXPECT_EQ(0, CFullImage::ConfirmImageRatio(1, 0, 685));
    CRegion region;
    region.nRegionType = 1;
    EXPECT_EQ(0, driver.IsNeedProcess(region));
    driver.SetCurrentRegionType({2, 1});
    EXPECT_EQ(1, driver.IsNeedProcess(region));
}

TEST(FullImage, ReadsRenderedTd3Zones)
{
    UseEngineDir();
    std::mt19937 rng(1403);
    int lines = 0, exact = 0, chars = 0, right = 0;
    for (int size : {22, 26, 30, 34}) {
        for (int k = 0; k < 3; ++k) {
            const std::vector<std::u32string> truth = Td3(rng);
            CRawImagePlus plus;
            plus.lightType = static_cast<LIGHTTYPE>(1);
            plus.dstImage = Zone(truth, size);
            plus.srcImage = plus.dstImage;
            std::vector<CRawImagePlus> images{plus};
            CIDCardTemplate t = FixedTemplate("IDCMRZ2.xml", 1034);
            CFullImage driver;
            driver.SetCurrentRegionType({1});
            EXPECT_EQ(0, driver.Process(t, images));
            for (int u = 0; u < 2; ++u) {
                const std::u16string want(truth[static_cast<size_t>(u)].begin(), truth[static_cast<size_t>(u)].end());
                const std::u16string got = UnitText(t, u);
                ++lines;
                exact += got == want;
                for (size_t i = 0; i < want.size(); ++i) {
                    ++chars;
                    right += i < got.size() && got[i] == want[i];
                }
                EXPECT_EQ(want, got) << "size " << size;
            }
        }
    }
    RecordProperty("lines", lines);
    RecordProperty("exact", exact);
    printf("TD3 zones: %d of %d lines exact, %d of %d characters right\n", exact, lines, right, chars);
}
