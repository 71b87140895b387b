// Brand and model check on made-up brands: look-alikes of 牌, the brand rewritten from the list, a hyphen drawn in a
// gap (its box against OpenCV's connected components), a wide ideograph of the model split into two Latin
// characters, and the three parallel lists after every change.
#include "postprocess/BrandModel.h"
#include "CharsFixture.h"
#include "DictFiles.h"

#include "base/CommanfuncIDCard.h"
#include "image/BitRow.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

using fixture::Char;
using fixture::Text;

namespace {

const wchar_t* kBrands = L"飞鸿牌\r\n青岚牌\r\n金翎星牌\r\n";

CStdStr<wchar_t> BrandFile(const std::string& name)
{
    const std::string dir = dictfiles::Folder(name);
    dictfiles::Write(dir + "BrandModel.txt", kBrands);
    return dictfiles::WideDir(dir + "BrandModel.txt");
}

// Ideographs 30 wide, Latin characters 16 wide, all 32 high, 6 apart.
std::vector<OCR_RESULT> Chars(const std::wstring& text)
{
    std::vector<OCR_RESULT> out;
    int x = 10;
    for (wchar_t t : text) {
        OCR_RESULT c = Char(std::wstring(1, t), 0, 100);
        const int w = t > 0xFF ? 30 : 16;
        c.left = x;
        c.right = x + w;
        c.top = 10;
        c.bottom = 42;
        x += w + 6;
        out.push_back(c);
    }
    return out;
}

COutPutResult Field(const std::vector<OCR_RESULT>& chars)
{
    COutPutResult f;
    f.vecRecogUnit.push_back(fixture::UnitAtBoxes(chars));
    return f;
}

bool ListsInStep(const COutPutResult& f)
{
    for (const CRecogUnit& u : f.vecRecogUnit) {
        const CRecogInfo& i = u.recogInfo;
        if (i.locateInfo.vecCharRect.size() != i.vecResult.size() || i.vecQuelbyIndex.size() != i.vecResult.size())
            return false;
    }
    return true;
}

class SplitReader : public CCharReader
{
public:
    int middle = 0;
    int GetCharQuelby(CRecogInfo& info, int box, libIDCardQuelby::QUELBYINDEX& index, OCR_RESULT& result) override
    {
        const tagRECT& b = info.locateInfo.vecCharRect[static_cast<size_t>(box)];
        // The left piece reads an ideograph first and "7" second; the right piece reads "5".
        result = Char(b.left < middle ? L"丁7" : L"5", 0, 100);
        index.nQuelbyIndex = 3;
        index.nConfidence = 80;
        return 0;
    }
};

} // namespace

TEST(BrandModel, BrandsFromTheList)
{
    const CStdStr<wchar_t> path = BrandFile("brand-list");
    struct Case
    {
        const char* what;
        std::vector<OCR_RESULT> chars;
        std::wstring expect;
    };
    std::vector<Case> cases;
    cases.push_back({"as printed", Chars(L"飞鸿牌FH7150"), L"飞鸿牌FH7150"});
    {
        std::vector<OCR_RESULT> c = Chars(L"飞鸿碑FH7150");
        c[2].wCode[1] = L'石';
        cases.push_back({"牌 read as 碑", c, L"飞鸿牌FH7150"});
    }
    {
        std::vector<OCR_RESULT> c = Chars(L"飞洪牌FH7150");
        c[1].wCode[1] = L'鸿';
        cases.push_back({"a wrong character, right second", c, L"飞鸿牌FH7150"});
    }
    cases.push_back({"a wrong character", Chars(L"青风牌QL6480"), L"青岚牌QL6480"});
    cases.push_back({"a character lost", Chars(L"金星牌JX100"), L"金翎星牌JX100"});
    cases.push_back({"no brand of the list", Chars(L"某某牌AB12"), L"某某牌AB12"});
    for (Case& c : cases) {
        COutPutResult f = Field(c.chars);
        CFieldDictionaries dics;
        CBrandModel b;
        EXPECT_EQ(b.CheckModel(f, path, dics), 0) << c.what;
        EXPECT_EQ(Text(f.vecRecogUnit[0].recogInfo.vecResult), c.expect) << c.what;
        EXPECT_TRUE(ListsInStep(f)) << c.what;
    }
    // The model part of a later field does not start after an earlier field's brand.
    CFieldDictionaries dics;
    CBrandModel b;
    COutPutResult f = Field(Chars(L"金翎星牌JX100"));
    b.CheckModel(f, path, dics);
    EXPECT_EQ(b.BrandLength(), 4);
    f = Field(Chars(L"某某牌AB12"));
    b.CheckModel(f, path, dics);
    EXPECT_EQ(b.BrandLength(), 0);
    // Without the list nothing is matched.
    f = Field(Chars(L"青风牌QL6480"));
    CFieldDictionaries none;
    CBrandModel().CheckModel(f, L"/nonexistent/BrandModel.txt", none);
    EXPECT_EQ(Text(f.vecRecogUnit[0].recogInfo.vecResult), L"青风牌QL6480");
}

TEST(BrandModel, HyphenInAGap)
{
    // "FH7150-2": the hyphen lost by the segmenter, a flat blob in a wide gap.
    std::vector<OCR_RESULT> chars = Chars(L"飞鸿牌FH71502");
    chars.back().left += 30;
    chars.back().right += 30;
    COutPutResult f = Field(chars);
    CRecogInfo& info = f.vecRecogUnit[0].recogInfo;
    info.lineRect.left = 100;
    info.lineRect.top = 200;
    CRawImage& image = info.locateInfo.image;
    ASSERT_EQ(image.Init(300, 60, 1, 300), 1);
    const int gapLeft = chars[chars.size() - 2].right, gapRight = chars.back().left;
    cv::Mat mat(60, 300, CV_8U, cv::Scalar(0));
    for (int y = 24; y < 29; ++y)
        for (int x = gapLeft + 8; x < gapLeft + 26; ++x) {
            bitrow::SetBlack(image.Row(y), x);
            mat.at<uint8_t>(y, x) = 255;
        }
    // A speck in the same gap that is too small to be the hyphen.
    bitrow::SetBlack(image.Row(14), gapLeft + 2);
    mat.at<uint8_t>(14, gapLeft + 2) = 255;
    COutPutResult before = f;
    CBrandModel().CheckCharLinker(f);
    ASSERT_EQ(Text(info.vecResult), L"飞鸿牌FH7150-2");
    ASSERT_TRUE(ListsInStep(f));
    // The hyphen's box is OpenCV's box of the largest component in the strip, moved into the document.
    const cv::Rect strip(gapLeft, 10, gapRight - gapLeft, 32);
    cv::Mat labels, stats, centroids;
    const int n = cv::connectedComponentsWithStats(mat(strip), labels, stats, centroids, 8);
    int best = 1;
    for (int k = 2; k < n; ++k)
        if (stats.at<int>(k, cv::CC_STAT_AREA) > stats.at<int>(best, cv::CC_STAT_AREA))
            best = k;
    const size_t at = chars.size() - 1;
    const tagRECT r = info.locateInfo.vecCharRect[at];
    EXPECT_EQ(r.left, strip.x + stats.at<int>(best, cv::CC_STAT_LEFT));
    EXPECT_EQ(r.top, strip.y + stats.at<int>(best, cv::CC_STAT_TOP));
    EXPECT_EQ(r.right, r.left + stats.at<int>(best, cv::CC_STAT_WIDTH));
    EXPECT_EQ(r.bottom, r.top + stats.at<int>(best, cv::CC_STAT_HEIGHT));
    EXPECT_EQ(info.vecResult[at].left, r.left + 100);
    EXPECT_EQ(info.vecResult[at].top, r.top + 200);
    EXPECT_EQ(info.vecResult[at].wDistance[0], 100);
    EXPECT_EQ(info.vecResult[at].wCode[1], 0);
    EXPECT_EQ(info.vecQuelbyIndex[at].nQuelbyIndex, 0);
    EXPECT_EQ(info.vecQuelbyIndex.back().nQuelbyIndex, static_cast<int>(at)); // the "2" kept its engine
    // Without ink in the gap nothing is inserted.
    before.vecRecogUnit[0].recogInfo.locateInfo.image.Init(300, 60, 1, 300);
    CBrandModel().CheckCharLinker(before);
    EXPECT_EQ(Text(before.vecRecogUnit[0].recogInfo.vecResult), L"飞鸿牌FH71502");
}

TEST(BrandModel, WideIdeographOfTheModelIsSplit)
{
    // "青岚牌QL7548" with "75" in one box read as an ideograph.
    std::vector<OCR_RESULT> chars = Chars(L"青岚牌QL仉48");
    COutPutResult f = Field(chars);
    CRecogInfo& info = f.vecRecogUnit[0].recogInfo;
    CRawImage& image = info.locateInfo.image;
    ASSERT_EQ(image.Init(300, 60, 1, 300), 1);
    const OCR_RESULT& w = chars[5];
    for (int y = 12; y < 40; ++y) {
        bitrow::FillRun(image.Row(y), w.left + 2, w.left + 12, true);
        bitrow::FillRun(image.Row(y), w.left + 18, w.left + 28, true);
    }
    SplitReader reader;
    reader.middle = w.left + 15;
    CFieldDictionaries dics;
    CBrandModel(reader).CheckModel(f, BrandFile("brand-split"), dics);
    EXPECT_EQ(Text(info.vecResult), L"青岚牌QL7548");
    ASSERT_TRUE(ListsInStep(f));
    EXPECT_EQ(info.vecQuelbyIndex[5].nQuelbyIndex, 3);
    EXPECT_EQ(info.vecQuelbyIndex[6].nQuelbyIndex, 3);
    EXPECT_LE(info.locateInfo.vecCharRect[5].right, info.locateInfo.vecCharRect[6].left);
    // The swapped candidate keeps its own distance.
    EXPECT_EQ(info.vecResult[5].wDistance[0], 110);
}

TEST(BrandModel, SplitColumn)
{
    CRawImage image;
    ASSERT_EQ(image.Init(40, 20, 1, 300), 1);
    for (int y = 2; y < 18; ++y) {
        bitrow::FillRun(image.Row(y), 0, 12, true);
        bitrow::FillRun(image.Row(y), 16, 28, true);
    }
    std::vector<tagRECT> rects{{0, 0, 28, 20}};
    ASSERT_EQ(CBrandModel::SplitCcW(image, rects, 0), 1);
    ASSERT_EQ(rects.size(), 2u);
    // The cut is the first blank column; the second part starts after the blank run.
    EXPECT_EQ(rects[0].right, 12);
    EXPECT_EQ(rects[1].left, 16);
    std::vector<tagRECT> none;
    EXPECT_EQ(CBrandModel::SplitCcW(image, none, 0), 0);
}

// The engine directory's list (brands and the enterprise codes of model series): a misread brand or series code
// is mended, a right reading and a code of no listed series are left as read.
TEST(BrandModel, ShippedListMendsBrandsAndSeries)
{
    const CStdStr<wchar_t> path = dictfiles::WideDir(dictfiles::EngineDir() + "BrandModel.txt");
    const struct
    {
        const wchar_t* read;
        const wchar_t* expect;
    } cases[] = {
        {L"大众汽车牌FV7152", L"大众汽车牌FV7152"},
        {L"大众汽牛牌FV7152", L"大众汽车牌FV7152"},
        {L"丰田牌TW7250", L"丰田牌TV7250"},
        {L"比亚迪牌BYD7150", L"比亚迪牌BYD7150"},
        {L"别克牌SGN7158", L"别克牌SGM7158"},
        {L"奇瑞牌AB1234", L"奇瑞牌AB1234"},
        {L"解放牌CA1250", L"解放牌CA1250"},
        {L"五羊本田牌WH125", L"五羊本田牌WH125"},
        // A brand read whole keeps its model though another brand's series shares letters with it.
        {L"蔚来牌GAF4369CQ", L"蔚来牌GAF4369CQ"},
    };
    for (const auto& c : cases) {
        COutPutResult f = Field(Chars(c.read));
        CFieldDictionaries dics;
        CBrandModel b;
        b.CheckModel(f, path, dics);
        EXPECT_EQ(Text(f.vecRecogUnit[0].recogInfo.vecResult), c.expect) << CCommanfuncIDCard::ws2s(c.read);
    }
}
