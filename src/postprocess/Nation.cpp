/*
 * Corrects a recognised ethnic-group text by aligning it with a fixed list of names and writing
 * the winner back over the characters. CheckNation hands the units to MatchNation in order until
 * one yields a name. MatchNation builds the list on first use, handles the word 族, then swaps one
 * character at a time for its other candidates and lets FindMaxMatchNation score the result. A tie
 * between names settles nothing, so the search moves on to the next candidate.
 */
#include "postprocess/Nation.h"

#include "postprocess/DictionaryMatch.h"
#include "align/TextMatch.h"

#include <algorithm>

namespace {

// The 57 group names, longest first: their lengths, then their characters in the same order.
const int32_t kNationLengths[57] = {4, 4, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2,
                                    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
                                    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
const wchar_t kNationChars[] = L"乌孜别克柯尔克孜达斡尔哈萨克维吾尔俄罗斯塔吉克塔塔尔鄂伦春鄂温克穿青人"
                               L"蒙古普米哈尼傈僳阿昌独龙布依仫佬门巴德昂朝鲜锡伯高山拉祜纳西景颇布朗赫哲"
                               L"保安裕固基诺土家仡佬撒拉东乡毛南珞巴"
                               L"汉苗瑶满佤畲水羌回藏白土傣黎怒彝壮侗京";

constexpr wchar_t kZu = L'族';
constexpr wchar_t kShe = L'畲';

bool HasZu(const OCR_RESULT& c)
{
    for (int k = 0; k < 3; ++k)
        if (c.wCode[k] == kZu)
            return true;
    return false;
}

} // namespace

int CNation::InitData()
{
    if (m_bInit)
        return 0;
    m_vecNation.clear();
    size_t at = 0;
    // Both tables are walked in step, the offset advancing by the length just used, so a new name
    // must be inserted at the same rank in both.
    for (int32_t len : kNationLengths) {
        m_vecNation.emplace_back(kNationChars + at, kNationChars + at + len);
        at += static_cast<size_t>(len);
    }
    m_bInit = true;
    return 0;
}

int CNation::MatchChars(const std::vector<wchar_t>& text, const std::vector<wchar_t>& name,
                        std::vector<CMatch>& matches)
{
    return CTextMatch().MatchChars(text, 0, name, matches);
}

int CNation::FindMaxMatchNation(const std::vector<wchar_t>& text, const std::vector<std::vector<wchar_t>>& names,
                                std::vector<std::vector<wchar_t>>& found)
{
    found.clear();
    int best = 0, bestPer = 0;
    for (const std::vector<wchar_t>& name : names) {
        const int s = dictmatch::AlignmentScore(text, name);
        // At 100 points per aligned character, the text 土 gives 土家 100, or 50 per character, and
        // then 土 takes over with 100 per character. The text 土家 gives 200 first, and 土 with 100 is
        // skipped here.
        if (s == 0 || s < best)
            continue;
        const int per = s / std::max(static_cast<int>(name.size()), 1);
        if (per > bestPer || s > best) {
            found.assign(1, name);
            best = s;
            bestPer = per;
        } else if (per == bestPer) {
            found.push_back(name);
        }
    }
    return best;
}

int CNation::MatchNation(CUnitChars& chars)
{
    InitData();
    // A 族 among the first three candidates: at the end it is set aside, elsewhere it and all before it go.
    bool zu = false;
    for (size_t i = 0; i < chars.size();) {
        if (!HasZu(chars[i].ch)) {
            ++i;
        } else if (i + 1 == chars.size()) {
            zu = true;
            break;
        } else {
            // 民族汉族 loses 民族 here. The scan restarts at 0 because the positions have moved, and the
            // remaining 族 is then the last character.
            chars.erase(chars.begin(), chars.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            i = 0;
        }
    }
    std::vector<wchar_t> text = dictmatch::FirstCandidates(chars);
    if (zu)
        text.pop_back();

    const std::vector<wchar_t>* taken = nullptr;
    int takenScore = 0;
    std::vector<std::vector<wchar_t>> found;
    for (size_t i = 0; i < text.size() && taken == nullptr; ++i) {
        const wchar_t read = text[i];
        for (int k = 0; k < 5; ++k) {
            wchar_t c = static_cast<wchar_t>(CandidateCode(chars[i].ch, k));
            if (c == static_cast<wchar_t>(kQuelbyEmptyCode))
                continue;
            if (c == L'舍' || c == L'合')
                c = kShe;
            text[i] = c;
            const int score = FindMaxMatchNation(text, m_vecNation, found);
            if (found.size() == 1) {
                auto it = std::find(m_vecNation.begin(), m_vecNation.end(), found.front());
                taken = &*it;
                takenScore = score;
                break;
            }
            // Puts the first reading back, so that one character at a time differs from the text
            // as read.
            text[i] = read;
        }
    }
    if (taken == nullptr)
        return 0;
    const size_t len = taken->size();
    // A three-character name needs 150 points, thus two aligned characters. Below the limit the
    // codes keep their reading, but 1 is still returned and CheckNation keeps the unit.
    if (takenScore >= 50 * static_cast<int>(len) && !chars.empty()) {
        const size_t want = len + (zu ? 1 : 0);
        // 蒙族 matched to 蒙古 grows to three characters by copying the last one; the codes 蒙, 古 and 族
        // are then written over them.
        while (chars.size() < want)
            chars.push_back(chars.back());
        chars.resize(want);
        for (size_t i = 0; i < len; ++i)
            chars[i].ch.wCode[0] = static_cast<uint16_t>((*taken)[i]);
        if (zu)
            chars.back().ch.wCode[0] = static_cast<uint16_t>(kZu);
    }
    return 1;
}

int CNation::CheckNation(const CStdStr<wchar_t>& path, COutPutResult& field)
{
    m_strPath = path;
    for (size_t u = 0; u < field.vecRecogUnit.size(); ++u) {
        CRecogInfo& info = field.vecRecogUnit[u].recogInfo;
        CUnitChars chars = MakeUnitChars(info.vecResult);
        if (MatchNation(chars) == 1) {
            StoreUnitChars(info, chars);
            // Copied after the store, so it carries the corrected characters, and because assign
            // must not read from an element that it is replacing.
            CRecogUnit keep = field.vecRecogUnit[u];
            field.vecRecogUnit.assign(1, keep);
            return 0;
        }
    }
    return 1;
}
