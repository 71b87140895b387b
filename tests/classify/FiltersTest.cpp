// The size, keyword and MRZ filters of the classifier library on small fixtures, with a scripted reader in place
// of the character engine: each engine sub type reads the characters of its own script, one per box.
#include "align/TextMatch.h"
#include "classify/FilterKeyWord.h"
#include "classify/FilterMRZ.h"
#include "classify/FilterSize.h"
#include "image/BitRow.h"
#include "templates/Markup.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Reads, for the sub type last set, the next character of that sub type's script (nothing when it is used up);
// counts the reads of every sub type.
class CScriptedOcr : public CClassifierOcr
{
public:
    int LoadOneTovel(QUELBYMAINTYPE, int, char*) override { return 0; }
    // Setting a sub type rewinds its script, so a later pass with the same sub type reads from the
    // first character again. The region test depends on this when it reads the page a second time
    // and still expects ABCDE.
    int SetParameter(QUELBYMAINTYPE, int subType, int, int) override
    {
        m_nSubType = subType;
        m_next[subType] = 0;
        return 0;
    }
    // Returns 0 with a filled result, or 1 once the script is used up, in which case the caller's
    // result is left untouched.
    int RecogOneChar(const OCR_REGION& region, OCR_RESULT& result) override
    {
        // Counted before the check for the end of the script, so a request that yields nothing
        // still counts. A template whose script is too short therefore shows as many reads as it
        // had boxes.
        ++reads[m_nSubType];
        requests.push_back({region.left, region.top, region.right, region.bottom});
        const std::wstring& script = scripts[m_nSubType];
        size_t& at = m_next[m_nSubType];
        if (at >= script.size())
            return 1;
        result = {};
        result.wCode[0] = static_cast<uint16_t>(script[at]);
        // The distance grows by one per character: the first of a script gets 100, the fifth 104.
        // The first candidate stays the nearest because the others start at 1000.
        result.wDistance[0] = static_cast<uint16_t>(100 + at);
        for (int c = 1; c < kQuelbyCandidates; ++c) {
            result.wCode[c] = static_cast<uint16_t>(L'0' + c);
            result.wDistance[c] = static_cast<uint16_t>(1000 * c);
        }
        ++at;
        return 0;
    }
    // All three maps are keyed by sub type. An entry in reads appears only with a first request,
    // so an empty map proves that the reader was not called.
    std::map<int, std::wstring> scripts;
    std::map<int, int> reads;
    std::vector<tagRECT> requests;

private:
    int m_nSubType = 0;
    std::map<int, size_t> m_next;
};

// A grey page with `count` dark squares in a row: the boxes the layout analysis finds.
CRawImage Squares(int count)
{
    CRawImage image;
    // Each square takes a 20 pixel cell: 10 wide, 14 tall, with 10 white columns before the next.
    // For 5 squares the page is 120 wide and the last square covers columns 92 to 101, so no
    // square touches an edge or its neighbour.
    image.Init(20 * count + 20, 60, 8, 300);
    for (int y = 0; y < 60; ++y)
        std::fill(image.Row(y), image.Row(y) + image.m_nWidth, 255);
    for (int k = 0; k < count; ++k)
        for (int y = 20; y < 34; ++y)
            std::fill(image.Row(y) + 12 + 20 * k, image.Row(y) + 22 + 20 * k, 0);
    return image;
}

// Builds a template with one keyword region that spans the image height and runs from `left` to
// the right edge, given as fractions of the image. Its index 5 pairs with the m_nOrder of 5 that
// the keyword tests give their filter; with another number the filter would not find this
// information.
std::unique_ptr<CTemplate> KeywordTemplate(int mainId, int subType, const wchar_t* content, int charNum,
                                           float checkThresh, float left = 0.0f)
{
    auto t = std::make_unique<CTemplate>();
    t->mainId = mainId;
    t->subId = 1;
    auto info = std::make_unique<CClsKeyWordInfo>();
    info->typeId = 2;
    info->index = 5;
    info->fCheckThresh = checkThresh;
    KEY_WORD_INFO region;
    region.strContent = content;
    region.nCharNum = charNum;
    region.nOcrMainType = 1;
    region.nOcrSubType = subType;
    region.nImgType = 8;
    region.nBinarization = 7;
    region.fLeft = left;
    region.fRight = 1.0f;
    region.fTop = 0.0f;
    region.fBottom = 1.0f;
    info->vecRegions.push_back(region);
    t->infos.push_back(std::move(info));
    return t;
}

std::vector<int> MainIds(const std::vector<CTemplate*>& list)
{
    std::vector<int> ids;
    for (const CTemplate* t : list)
        ids.push_back(t->mainId);
    return ids;
}

// Keeps the first `right` characters and turns the rest into '#', which no keyword here contains.
// The length stays the same, so each box still gets a read: with 20 keywords and `right` 18 the
// rate is 18 / 20 = 0.9.
std::wstring Script(const std::wstring& keywords, size_t right)
{
    std::wstring text = keywords;
    for (size_t i = right; i < text.size(); ++i)
        text[i] = L'#';
    return text;
}

// A random text of 1 to `longest` letters from the first `letters` of the alphabet.
std::wstring RandomText(std::mt19937& rng, int letters, int longest)
{
    // The length starts at 1, so callers may divide by it; empty texts have to be tested by hand.
    std::uniform_int_distribution<int> letter(0, letters - 1), length(1, longest);
    std::wstring text;
    for (int n = length(rng); n > 0; --n)
        text += static_cast<wchar_t>(L'A' + letter(rng));
    return text;
}

} // namespace

TEST(SizeFilter, Numbers)
{
    // The sizes are millimetres: at 300 dpi the card's 100 x 50 becomes 1181 x 591 pixels and the
    // passport's 125 x 88 becomes 1476 x 1039. The plain template gets no size information and
    // serves as the candidate that has nothing to compare.
    CTemplate card, passport, plain;
    card.width = 100;
    card.height = 50;
    passport.width = 125;
    passport.height = 88;
    // The type and index have to agree with the filter, whose m_nOrder is 1 below. The size type
    // matters as well: when the candidates share a single one, there is nothing to tell apart and
    // they pass whatever the image measures.
    auto sized = [](CTemplate& t, int sid) {
        auto info = std::make_unique<CClsSizeInfo>();
        info->typeId = 1;
        info->index = 1;
        info->sizeType = sid;
        t.infos.push_back(std::move(info));
    };
    sized(card, 1);
    sized(passport, 3);
    // The scores fall with the square of the deviation: 10% too large gives 1 - 0.01 = 0.99, 30%
    // gives 1 - 0.09 = 0.91. In the ranking case 1323 x 803 is 10% and 23% below the passport but
    // 12% and 36% above the card, so the passport leads although it is listed second.
    struct Case
    {
        const char* what;
        int width, height, dpi, outputType;
        std::vector<CTemplate*> candidates;
        std::vector<CTemplate*> valid;
    } const cases[] = {
        {"exact size scores 1", 1181, 591, 300, 0, {&plain, &card}, {&card}},
        {"10% larger scores 0.99", 1299, 650, 300, 0, {&plain, &card}, {&card}},
        {"30% larger scores 0.91 and fails", 1535, 768, 300, 0, {&plain, &card}, {}},
        {"the closer size ranks first", 1323, 803, 300, 0, {&card, &passport}, {&passport, &card}},
        {"resolution 0 passes everything", 1535, 768, 0, 0, {&passport, &card}, {&passport, &card}},
        {"one shared size type passes everything", 10, 10, 300, 0, {&card, &card}, {&card, &card}},
        {"without size information too", 10, 10, 300, 0, {&plain, &plain}, {&plain, &plain}},
        {"output type 2 keeps nothing", 1181, 591, 300, 2, {&passport, &card}, {}},
        {"the dictionary picks the size type", 1476, 1039, 300, 1, {&card, &passport}, {&passport}},
    };
    for (const Case& c : cases) {
        CFilterSize filter;
        filter.m_nOrder = 1;
        filter.m_nOutputType = c.outputType;
        // Size type, width and height in millimetres. Output type 1 goes by these entries: 1476 x
        // 1039 pixels are 125 x 88, which is type 3 and so the passport.
        filter.m_vecDictionary = {{1, 85.6f, 53.98f}, {3, 125.0f, 88.0f}};
        CRawImage image;
        // The image carries 300 dpi in each case, while the filter is handed the resolution of the
        // case. The case with resolution 0 shows that the argument counts and not the image.
        image.Init(c.width, c.height, 8, 300);
        // A return of 1 means that the filter ran, not that something was left: the cases with an
        // empty valid list return 1 too.
        EXPECT_EQ(filter.Filter(image, c.dpi, c.dpi, c.candidates), 1) << c.what;
        EXPECT_EQ(filter.m_vecValidTpls, c.valid) << c.what;
    }
    CFilterSize filter;
    // Similarity is called directly here, without Filter and its resolution arguments, so the
    // resolutions must be set first or the pixel sizes could not be compared with millimetres.
    filter.m_nXDpi = filter.m_nYDpi = 300;
    CRawImage image;
    image.Init(1299, 650, 8, 300);
    EXPECT_NEAR(filter.Similarity(image, 100, 50), 0.99f, 0.001f);
    image.Init(1535, 768, 8, 300);
    EXPECT_NEAR(filter.Similarity(image, 100, 50), 0.91f, 0.001f);
    // No candidates, or an image without pixels, is refused with 0, unlike a run that keeps
    // nothing.
    EXPECT_EQ(filter.Filter(image, 300, 300, {}), 0);
    CRawImage empty;
    EXPECT_EQ(filter.Filter(empty, 300, 300, {&card}), 0);
}

TEST(KeywordFilter, FirstAcceptanceAndRanking)
{
    const std::wstring keys = L"ABCDEFGHIJKLMNOPQRST";
    // With 20 keywords, 10 right give 0.5, 14 give 0.7 and 18 give 0.9. In the first case template
    // 2 passes 0.8, so template 3 is not read although its 0.95 would be better; thirdReads of 0
    // shows the early stop and 20 a full traversal. With match type 1 the rate is the plain count,
    // so 5 passes a threshold of 4.5.
    struct Case
    {
        const char* what;
        int outputType, matchType;
        std::vector<size_t> right; // characters read right per template (sub types 1, 2, 3)
        std::vector<float> thresholds;
        std::vector<int> valid;
        int thirdReads;
    } const cases[] = {
        {"the first to reach its threshold ends the traversal", 0, 0, {10, 18, 19}, {0.8f, 0.8f, 0.8f}, {2}, 0},
        {"below every threshold the rated ones are ranked", 0, 0, {10, 14, 0}, {0.8f, 0.8f, 0.8f}, {2, 1}, 20},
        {"nothing read: every candidate", 0, 0, {0, 0, 0}, {0.8f, 0.8f, 0.8f}, {1, 2, 3, 99}, 20},
        {"matched counts: five characters rate 5", 0, 1, {5, 0, 0}, {4.5f, 4.5f, 4.5f}, {1}, 0},
        {"ranking mode: the accepted fill their places by rank", 1, 0, {12, 18, 2}, {0, 0, 0}, {2, 1, 99}, 20},
    };
    for (const Case& c : cases) {
        CScriptedOcr ocr;
        // The candidate list holds bare pointers, so the templates must be kept alive here until
        // the valid list has been compared.
        std::vector<std::unique_ptr<CTemplate>> owned;
        std::vector<CTemplate*> candidates;
        for (int k = 0; k < 3; ++k) {
            // Template k + 1 uses sub type k + 1 and thus its own script. The keywords are the
            // same for all three, so only the number of characters read right sets them apart, and
            // the reads of sub type 3 belong to the third template alone.
            ocr.scripts[k + 1] = Script(keys, c.right[static_cast<size_t>(k)]);
            owned.push_back(KeywordTemplate(k + 1, k + 1, keys.c_str(), 20, c.thresholds[static_cast<size_t>(k)]));
            candidates.push_back(owned.back().get());
        }
        // This candidate has no keyword information and cannot be rated. It stays when nothing was
        // read and in ranking mode, there behind the rated ones, but drops out once a template is
        // accepted or rated under output type 0.
        CTemplate other;
        other.mainId = 99;
        candidates.push_back(&other);
        CFilterKeyWord filter;
        filter.SetOcr(&ocr);
        filter.m_nOrder = 5;
        filter.m_nOutputType = c.outputType;
        filter.m_nMatchType = c.matchType;
        // In the ranking case the templates' own thresholds are 0, yet the third, with 2 of 20 or
        // 0.1, is expected to be missing, while 0.6 and 0.9 stay.
        filter.m_fThresh = 0.5f;
        // One square per keyword character, so a full read of a template costs 20 requests.
        CRawImage page = Squares(20);
        ASSERT_EQ(filter.Filter(page, 300, 300, candidates), 1) << c.what;
        EXPECT_EQ(MainIds(filter.m_vecValidTpls), c.valid) << c.what;
        EXPECT_EQ(ocr.reads[3], c.thirdReads) << c.what;
    }
}

// The steps share one filter and one reader: the text read last stays in m_strRecog and is what
// the rating further down works on, so their order matters.
TEST(KeywordFilter, RegionsAndDegenerateTemplates)
{
    CScriptedOcr ocr;
    ocr.scripts[1] = L"ABCDE";
    CFilterKeyWord filter;
    filter.SetOcr(&ocr);
    filter.m_nOrder = 5;
    CRawImage page = Squares(5);
    // A region left of 1.2 lies beyond the image: nothing is read and the template rates 0.
    auto beyond = KeywordTemplate(1, 1, L"ABCDE", 5, 0.5f, 1.2f);
    filter.GetRecogInfo(page, *beyond);
    EXPECT_TRUE(filter.m_strRecog.empty());
    EXPECT_EQ(ocr.reads[1], 0);
    // Every box is read in reading order.
    auto inside = KeywordTemplate(1, 1, L"ABCDE", 5, 0.5f);
    filter.GetRecogInfo(page, *inside);
    EXPECT_EQ(std::wstring(filter.m_strRecog), L"ABCDE");
    // Regions and boxes end at the image's width and height: a character in the corner is read whole.
    CRawImage corner;
    // The dark block covers columns 45 to 59 and rows 10 to 29, flush with the right and bottom
    // edges. The second loop whitens the 45 columns to its left.
    corner.Init(60, 30, 8, 300);
    for (int y = 0; y < 30; ++y)
        std::fill(corner.Row(y), corner.Row(y) + 60, y >= 10 ? 0 : 255);
    for (int y = 10; y < 30; ++y)
        std::fill(corner.Row(y), corner.Row(y) + 45, 255);
    // Drops the five boxes of the previous read, so that the count below concerns the corner image
    // alone.
    ocr.requests.clear();
    filter.GetRecogInfo(corner, *inside);
    ASSERT_EQ(ocr.requests.size(), 1u);
    // The right and bottom edges are exclusive: 60 and 30 equal the image's width and height. A
    // box cut one pixel short would give 59 or 29.
    EXPECT_EQ(std::make_tuple(ocr.requests[0].left, ocr.requests[0].top, ocr.requests[0].right, ocr.requests[0].bottom),
              std::make_tuple(45, 10, 60, 30));
    // "CharNum" adding up to 0 rates 0, not infinity.
    filter.GetRecogInfo(page, *inside);
    auto uncounted = KeywordTemplate(1, 1, L"ABCDE", 0, 0.5f);
    // GetMatchRate takes its input from the filter's fields, so the page must have been read and
    // the keywords gathered before it is called.
    filter.GetTplKeyWords(*uncounted);
    int matched = 0;
    EXPECT_EQ(filter.GetMatchRate(matched), 0.0f);
    EXPECT_EQ(matched, 5);
    // Match type 1 returns the count itself without dividing, so a total of 0 does no harm.
    filter.m_nMatchType = 1;
    EXPECT_EQ(filter.GetMatchRate(matched), 5.0f);
    // No candidate needs the filter: with output type 0 they all stay.
    CTemplate a, b;
    filter.m_nOutputType = 0;
    ASSERT_EQ(filter.Filter(page, 300, 300, {&a, &b}), 1);
    EXPECT_EQ(filter.m_vecValidTpls, std::vector<CTemplate*>({&a, &b}));
    CRawImage empty;
    EXPECT_EQ(filter.Filter(empty, 300, 300, {&a}), 0);
    EXPECT_EQ(filter.Filter(page, 300, 300, {}), 0);
}

// The two results with 5 matches come first, and their scores break the tie: 0.6 before 0.4. The
// score of 0.95 comes last since it has only 2 matches. SetValidTpl sorts the list in place, and
// the index keeps each result's old position.
TEST(KeywordFilter, MatchTypeTwoRanksByCountThenScore)
{
    CFilterKeyWord filter;
    filter.m_nMatchType = 2;
    std::vector<CFilterResult> results(4);
    const int numbers[] = {3, 5, 5, 2};
    const float scores[] = {0.9f, 0.4f, 0.6f, 0.95f};
    for (int i = 0; i < 4; ++i) {
        results[static_cast<size_t>(i)].index = i;
        results[static_cast<size_t>(i)].number = numbers[i];
        results[static_cast<size_t>(i)].score = scores[i];
    }
    filter.SetValidTpl(results);
    std::vector<int> order;
    for (const CFilterResult& r : results)
        order.push_back(r.index);
    EXPECT_EQ(order, std::vector<int>({2, 1, 0, 3}));
}

// Compares the filter's count with a plain table on random pairs. The longest common subsequence
// keeps the order but allows gaps: ABCA and ACBA share 3 characters, as in ABA. The fixed seed
// repeats the same pairs on each run.
TEST(KeywordFilter, MatchedCountIsTheLongestCommonSubsequence)
{
    std::mt19937 rng(11);
    for (int round = 0; round < 300; ++round) {
        // Four letters over up to 14 places force many repeats, where a greedy match would go
        // wrong.
        const std::wstring a = RandomText(rng, 4, 14), b = RandomText(rng, 4, 14);
        // Row 0 and column 0 stand for empty prefixes and stay 0, so the recurrence needs no
        // special case at the edges.
        std::vector<std::vector<int>> lcs(a.size() + 1, std::vector<int>(b.size() + 1, 0));
        for (size_t i = 1; i <= a.size(); ++i)
            for (size_t j = 1; j <= b.size(); ++j)
                lcs[i][j] = a[i - 1] == b[j - 1] ? lcs[i - 1][j - 1] + 1 : std::max(lcs[i - 1][j], lcs[i][j - 1]);
        CFilterKeyWord filter;
        filter.m_strRecog = a;
        filter.m_strKeyWords = b;
        filter.m_nKeyCharTotal = static_cast<int>(b.size());
        int matched = 0;
        // Only the count is checked; the returned rate is ignored.
        filter.GetMatchRate(matched);
        EXPECT_EQ(matched, lcs[a.size()][b.size()]) << CStdStringA(std::string(a.begin(), a.end()));
    }
}

TEST(MrzFilter, PeaksOfTheProjection)
{
    // A peak must lie above the threshold, so 5 against 5 gives none. A plateau counts once, at
    // its middle rounded up: indices 1 and 2 give 2, indices 2 to 4 give 3. A run that starts at
    // its highest value, as in 4, 3, 2, has no rise before it and is no peak.
    struct Case
    {
        std::vector<float> values;
        double threshold;
        std::vector<int> peaks;
    } const cases[] = {
        {{0, 5, 0}, 0, {1}},
        {{0, 5, 0}, 5, {}},
        {{0, 5, 5, 0}, 1, {2}},
        {{0, 2, 5, 5, 5, 1, 0}, 1, {3}},
        {{0, 3, 0, 6, 6, 0}, 1, {1, 4}},
        {{4, 3, 2}, 0, {}},
    };
    for (const Case& c : cases) {
        std::vector<int> peaks;
        EXPECT_EQ(CFilterMRZ::GetPeaks(c.values, static_cast<int>(c.values.size()), c.threshold, peaks),
                  static_cast<int>(c.peaks.size()));
        EXPECT_EQ(peaks, c.peaks);
    }
    // With the ends 0 and 10 and the top at 5, position 2 lies on the rising side at 2 / 5 = 0.4
    // and position 9 on the falling side at (10 - 9) / 5 = 0.2. Beyond the ends the value is 0.
    EXPECT_FLOAT_EQ(CFilterMRZ::Map_Trapezoidal(0, 10, 5, 5), 1.0f);
    EXPECT_FLOAT_EQ(CFilterMRZ::Map_Trapezoidal(0, 10, 5, 2), 0.4f);
    EXPECT_FLOAT_EQ(CFilterMRZ::Map_Trapezoidal(0, 10, 5, 9), 0.2f);
    EXPECT_FLOAT_EQ(CFilterMRZ::Map_Trapezoidal(0, 10, 5, 11), 0.0f);
}

// Despite its name the function returns a likeness in percent: the longer length less the edits,
// over the longer length. PU and PUT differ by one edit, so (3 - 1) * 100 / 3. Two empty texts
// count as equal and give 100 instead of a division by zero.
TEST(MrzFilter, EditDistanceAgainstPlainLevenshtein)
{
    EXPECT_FLOAT_EQ(CFilterMRZ::GetEditDistance(L"PUTO", L"PUTO"), 100.0f);
    EXPECT_FLOAT_EQ(CFilterMRZ::GetEditDistance(L"", L"P"), 0.0f);
    EXPECT_FLOAT_EQ(CFilterMRZ::GetEditDistance(L"", L""), 100.0f);
    EXPECT_FLOAT_EQ(CFilterMRZ::GetEditDistance(L"PU", L"PUT"), 200.0f / 3.0f);
    std::mt19937 rng(3);
    for (int round = 0; round < 300; ++round) {
        const std::wstring a = RandomText(rng, 3, 9), b = RandomText(rng, 3, 9);
        // The borders hold the cost of building a prefix from nothing, one edit per character;
        // each inner cell takes the cheapest of deletion, insertion and replacement.
        std::vector<std::vector<int>> d(a.size() + 1, std::vector<int>(b.size() + 1));
        for (size_t i = 0; i <= a.size(); ++i)
            d[i][0] = static_cast<int>(i);
        for (size_t j = 0; j <= b.size(); ++j)
            d[0][j] = static_cast<int>(j);
        for (size_t i = 1; i <= a.size(); ++i)
            for (size_t j = 1; j <= b.size(); ++j)
                d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
        const float m = static_cast<float>(std::max(a.size(), b.size()));
        EXPECT_FLOAT_EQ(CFilterMRZ::GetEditDistance(a, b), (m - static_cast<float>(d[a.size()][b.size()])) * 100 / m);
    }
}

TEST(MrzFilter, CountryCodes)
{
    // Both lines are 44 characters long. The code stands at index 2 of the first line and at index
    // 10 of the second, after nine digits and a filler.
    CStdStringW line1 = L"P<D6D" + std::wstring(39, L'<');
    CStdStringW line2 = L"123456789<CHN" + std::wstring(31, L'<');
    // The first line is corrected in place. D6D gives no known code even with the 6 read as G, so
    // the code of the second line takes over.
    CFilterMRZ::CheckCountryCode(line1, line2);
    EXPECT_EQ(std::wstring(line1.substr(0, 5)), L"P<CHN");
    CStdStringW known = L"P<6BR" + std::wstring(39, L'<');
    // Here 6BR becomes GBR, a known code, and that wins over the CHN in the second line.
    CFilterMRZ::CheckCountryCode(known, line2);
    EXPECT_EQ(std::wstring(known.substr(0, 5)), L"P<GBR");
    CStdStringW utopia = L"P<UTO" + std::wstring(39, L'<');
    CStdStringW utopian = L"123456789<UTO" + std::wstring(31, L'<');
    // When both lines carry the same unlisted code there is nothing better to put in, and the text
    // stays.
    CFilterMRZ::CheckCountryCode(utopia, utopian);
    EXPECT_EQ(std::wstring(utopia.substr(0, 5)), L"P<UTO");

    // The set: the alpha-3 codes of iso-codes without the fourteen, with the eleven MRZ codes.
    const char* json = "/usr/share/iso-codes/json/iso_3166-1.json";
    // Skipping ends the test at this point, so the extra codes below go unchecked too; the
    // corrections above have already been tested.
    if (!std::filesystem::exists(json))
        GTEST_SKIP() << "iso-codes is not installed";
    std::ifstream in(json);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::set<std::string> dropped = {"ALA", "BES", "CUW", "GGY", "IMN", "JEY", "MNE",
                                           "ROU", "BLM", "MAF", "SRB", "SXM", "SSD", "TLS"};
    int members = 0, codes = 0;
    // Scans the text for the key without a JSON parser: the first quote after the colon opens the
    // value and the next three characters are the code. Going on from at + 1 keeps the search from
    // finding the same key again.
    for (size_t at = text.find("\"alpha_3\""); at != std::string::npos; at = text.find("\"alpha_3\"", at + 1)) {
        const size_t quote = text.find('"', text.find(':', at) + 1);
        const std::string code = text.substr(quote + 1, 3);
        ++codes;
        const bool in = CFilterMRZ::IsCountryCode(CStdStringW(std::wstring(code.begin(), code.end())));
        EXPECT_EQ(in, dropped.count(code) == 0) << code;
        members += in ? 1 : 0;
    }
    // Guards the scan and the list alike: too few hits would make the loop's checks hollow, and a
    // table with another number of countries fails here.
    EXPECT_EQ(codes, 249);
    for (const wchar_t* extra :
         {L"TMP", L"ANT", L"ROM", L"YUG", L"UNO", L"UNA", L"UNK", L"XXA", L"XXB", L"XXC", L"XXX"})
        EXPECT_TRUE(CFilterMRZ::IsCountryCode(extra));
    // 249 codes less the 14 dropped leave 235, and the 11 extra ones make 246.
    EXPECT_EQ(members + 11, 246);
}

// The page holds three squares and no MRZ. Type 0 then keeps nothing, types 1 and 2 keep the
// template that has no MRZ information, and type 3 keeps both.
TEST(MrzFilter, OutputTypesWithoutAZone)
{
    CScriptedOcr ocr;
    CTemplate withZone, plain;
    auto info = std::make_unique<CClsMRZInfo>();
    // The index 2 pairs with the m_nOrder of the filters in the loop. The last filter has 7, so
    // for it this template counts as one without MRZ information.
    info->typeId = 4;
    info->index = 2;
    info->vecRules.resize(2);
    withZone.infos.push_back(std::move(info));
    CRawImage page = Squares(3);
    const std::vector<CTemplate*> all = {&withZone, &plain};
    struct Case
    {
        int outputType;
        std::vector<CTemplate*> valid;
    } const cases[] = {{0, {}}, {1, {&plain}}, {2, {&plain}}, {3, all}};
    for (const Case& c : cases) {
        CFilterMRZ filter;
        filter.SetOcr(&ocr);
        filter.m_nOrder = 2;
        filter.m_nOutputType = c.outputType;
        filter.m_vecMrzLine.resize(2);
        filter.m_vecMrzLine[0].CharNum = filter.m_vecMrzLine[1].CharNum = 44;
        filter.m_fRight = filter.m_fBottom = 1.0f;
        filter.m_nBinarization = 7;
        ASSERT_EQ(filter.Filter(page, 300, 300, all), 1);
        EXPECT_EQ(filter.m_vecValidTpls, c.valid) << c.outputType;
    }
    // Templates without MRZ information for this filter pass unread under the default output type; an image
    // without size returns 0 and keeps the previous answer.
    CFilterMRZ filter;
    filter.SetOcr(&ocr);
    filter.m_nOrder = 7;
    ASSERT_EQ(filter.Filter(page, 300, 300, all), 1);
    EXPECT_EQ(filter.m_vecValidTpls, all);
    // The reader is shared by the whole test, so this also shows that the four runs in the loop
    // asked for no character.
    EXPECT_TRUE(ocr.reads.empty());
    CRawImage empty;
    EXPECT_EQ(filter.Filter(empty, 300, 300, {&plain}), 0);
    EXPECT_EQ(filter.m_vecValidTpls, all);
}

TEST(MrzFilter, ReadsKeepTextAndResultsInStep)
{
    // One found line of three boxes; the second read is outside the charset and leaves text and results alike.
    CScriptedOcr ocr;
    ocr.scripts[6] = L"PxU";
    CFilterMRZ filter;
    filter.SetOcr(&ocr);
    // Has to be the sub type whose script was filled above, or the reader would return nothing.
    filter.m_nOcrSubType = 6;
    filter.m_nImgType = 8;
    filter.m_vecMrzLine.resize(1);
    filter.m_vecMrzLine[0].Charset = L"PU<";
    CTextLine line;
    line.chars = {{0, 0, 10, 10}, {10, 0, 20, 10}, {20, 0, 40, 10}};
    // Set by hand in place of the line search, so that only the reading is tested.
    filter.m_vecFoundLine = {line};
    // The region is 60 x 60 pixels and contains the three boxes. They lie on white, which does not
    // matter since the scripted reader ignores the pixels.
    CRawImage region = Squares(2);
    filter.GetMrzContent(region);
    ASSERT_EQ(filter.m_vecLineText.size(), 1u);
    EXPECT_EQ(std::wstring(filter.m_vecLineText[0]), L"PU");
    ASSERT_EQ(filter.m_vecLineOcr[0].size(), 2u);
    // Index 1 must hold the U: had the result of the rejected x stayed, the text and the results
    // would be shifted against each other from here on.
    EXPECT_EQ(filter.m_vecLineOcr[0][1].wCode[0], L'U');
    EXPECT_EQ(filter.m_vecCharCount, std::vector<int32_t>({2}));

    // Flags of a rule read the line its MrzLineIndex names, for the text, the window and the distances alike.
    filter.m_nMatchType = 1;
    filter.m_vecLineText = {L"AAAA", L"PUTO"};
    OCR_RESULT r = {};
    std::vector<OCR_RESULT> first(4, r), second(4, r);
    for (int i = 0; i < 4; ++i) {
        second[static_cast<size_t>(i)].wCode[0] = static_cast<uint16_t>(L"PUTO"[i]);
        second[static_cast<size_t>(i)].wDistance[0] = static_cast<uint16_t>(10 * (i + 1));
    }
    filter.m_vecLineOcr = {first, second};
    CTemplate t;
    auto info = std::make_unique<CClsMRZInfo>();
    info->typeId = 4;
    info->index = 0;
    RULE_MRZ_LINE rule;
    rule.nMrzLineIndex = 1;
    rule.nCharNum = 4;
    // Positions count from 0: in PUTO, 1 and 2 are U and T. Both agree, which gives the number 2
    // below.
    rule.strFlagPos = L"1,2";
    rule.strFlag = L"UT";
    // Names a line that does not exist and has no flags, so it must neither fail the match nor add
    // to the number.
    RULE_MRZ_LINE outside = rule;
    outside.nMrzLineIndex = 5;
    outside.strFlagPos = L"";
    outside.strFlag = L"";
    info->vecRules = {rule, outside};
    t.infos.push_back(std::move(info));
    int number = 0;
    ASSERT_TRUE(filter.CmpWithTpl(t, number));
    EXPECT_EQ(number, 2);
    ASSERT_EQ(filter.m_vecMatchPos.size(), 2u);
    float distance = 0;
    // Uses the positions that CmpWithTpl has left in m_vecMatchPos, so it has to run after it. The
    // distances at positions 1 and 2 are 20 and 30, on average 25.
    ASSERT_TRUE(filter.CmpWithOcrResult(t, distance, filter.m_vecMatchPos));
    EXPECT_FLOAT_EQ(distance, (20.0f + 30.0f) / 2.0f);
}

// Engine and line attributes read as decimals and truncated: values past the int range give its nearest end and
// text that is no number 0, so that nothing out of range reaches the conversion (the float-cast check of the
// sanitizer build stops the test otherwise).
TEST(MrzFilter, TruncatedAttributesStayInRange)
{
    // 1e400 is too large even for a double and becomes infinity. Truncation goes toward zero, so
    // -7.5 gives -7 and not -8. The largest int itself is included because a float would round it
    // up to 2147483648, one past the range.
    const struct
    {
        const char* text;
        int value;
    } cases[] = {{"1e10", INT_MAX}, {"3e9", INT_MAX}, {"-5e12", INT_MIN}, {"1e400", INT_MAX},
                 {"nan", 0},        {"42.9", 42},     {"-7.5", -7},       {"2147483647", INT_MAX}};
    for (const auto& c : cases) {
        // The same text goes into three attributes, two of the engine and one of the line, so that
        // each case covers both places where they are read.
        const std::string element =
            std::string("<Filter TypeID=\"0x4\" Order=\"1\"><Region><OrcEngine FillingMethod=\"") + c.text +
            "\" ImgType=\"" + c.text + "\"/><MRZLINE CharNum=\"44\" LineWidth=\"" + c.text + "\"/></Region></Filter>";
        CMarkup xml;
        // FindElem moves to the Filter element, which Init expects as the current one.
        ASSERT_TRUE(xml.SetDoc(element) && xml.FindElem()) << element;
        CFilterMRZ filter;
        ASSERT_TRUE(filter.Init(&xml, L""));
        EXPECT_EQ(filter.m_nFillingMethod, c.value) << c.text;
        EXPECT_EQ(filter.m_nImgType, c.value) << c.text;
        ASSERT_EQ(filter.m_vecMrzLine.size(), 1u);
        EXPECT_EQ(filter.m_vecMrzLine[0].LineWidth, c.value) << c.text;
    }
}
