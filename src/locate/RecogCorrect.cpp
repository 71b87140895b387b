// The recogniser's corrections of a read line: hyphen against U+4E00, and candidates forced or swapped until the
// first candidates match the unit's regular expression.
#include "locate/Recog.h"

#include "align/CharFind.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr uint16_t kHyphen = 45;
constexpr uint16_t kIdeographOne = 19968; // U+4E00
// Only the head of an expression is searched for the ideograph class and the hyphen.
constexpr int kSearchedLength = 300;

// Whether the expression holds "\S" and a hyphen that does not start the "-1" of a count.
bool NeedsHyphenDecision(const CStdStringW& expression)
{
    const int len = std::min(static_cast<int>(expression.size()), kSearchedLength);
    const wchar_t* text = expression.c_str();
    CCharFind find;
    if (find.FindChars(text, len, L"\\S", 2, 0) < 0)
        return false;
    int from = 0;
    while (from < len) {
        const int at = find.FindChars(text, len, L"-", 1, from);
        if (at < 0)
            return false;
        if (find.FindChars(text, len, L"-1", 2, at) != at)
            return true;
        from = at + 1;
    }
    return false;
}

} // namespace

int CRecog::ConFirmSpecialChar(CRecogInfo& setting)
{
    if (!NeedsHyphenDecision(setting.charOrder))
        return 0;
    std::vector<OCR_RESULT>& results = setting.vecResult;
    int64_t latinSum = 0, latinCount = 0, cjkSum = 0, cjkCount = 0;
    for (const OCR_RESULT& r : results) {
        const uint16_t c = r.wCode[0];
        const int64_t w = static_cast<int64_t>(r.right) - r.left;
        if (c < 255 && c != kHyphen) {
            latinSum += w;
            ++latinCount;
        } else if (c >= 256 && c != kIdeographOne) {
            cjkSum += w;
            ++cjkCount;
        }
    }
    const double wLatin = latinCount ? static_cast<double>(latinSum) / latinCount : 0.0;
    const double wCjk = cjkCount ? static_cast<double>(cjkSum) / cjkCount : 0.0;
    const size_t n = results.size();
    for (size_t i = 0; i < n; ++i) {
        OCR_RESULT& r = results[i];
        if (r.wCode[0] != kHyphen && r.wCode[0] != kIdeographOne)
            continue;
        const bool edge = i == 0 || i + 1 == n;
        if (!edge && results[i - 1].wCode[0] <= 254 && results[i + 1].wCode[0] <= 254) {
            r.wCode[0] = kHyphen;
            continue;
        }
        const double w = static_cast<double>(r.right) - r.left;
        if (wLatin > 0 && wCjk > 0)
            r.wCode[0] = std::fabs(w - wCjk) < std::fabs(w - wLatin) ? kIdeographOne : kHyphen;
        else if (wCjk > 0)
            r.wCode[0] = std::fabs(w - wCjk) > wCjk / 3 ? kHyphen : kIdeographOne;
        else if (wLatin > 0)
            r.wCode[0] = std::fabs(w - wLatin) > wLatin / 3 ? kIdeographOne : kHyphen;
    }
    return 0;
}

// Forces the one acceptable character, or swaps in the first of candidates 1 to 4 the automaton takes, at the first
// failing position, until the line matches or a position fails twice. A line that is only too short is left alone:
// each of its characters was accepted, and changing one cannot make it longer.
int CRecog::ProcessRecogResult(CRecogInfo& setting)
{
    if (static_cast<uint32_t>(setting.vecResult.size()) < static_cast<uint32_t>(setting.locateInfo.nMinElementNum))
        return 0;
    setting.vecSavedResult = setting.vecResult;
    ConFirmSpecialChar(setting);
    if (!setting.bMatchRegExp)
        return 0;
    int last = -1;
    std::vector<wchar_t> labels;
    std::vector<int> states, next;
    while (!m_regExp.MatchRegExpress(setting, 0)) {
        int p = -1;
        if (!m_regExp.GetNFANoMatchInfo(labels, states, p) || p == last || p < 0 ||
            p >= static_cast<int>(setting.vecResult.size()) || m_regExp.FailedAtEnd())
            break;
        OCR_RESULT& r = setting.vecResult[static_cast<size_t>(p)];
        if (labels.size() == 1 && labels[0] >= 32) {
            r.wCode[0] = static_cast<uint16_t>(labels[0]);
        } else if (!labels.empty()) {
            for (int i = 1; i <= 4; ++i)
                if (m_regExp.TransitNFA(states, r.wCode[i], next)) {
                    std::swap(r.wCode[0], r.wCode[i]);
                    std::swap(r.wDistance[0], r.wDistance[i]);
                    break;
                }
        }
        last = p;
    }
    return 0;
}
