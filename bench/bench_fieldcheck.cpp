// Dictionary field checks: the issuing-authority check of a 10-character field against the generated list of the
// engine directory, beside the reference scan that aligns the field with every entry by the general maximum match;
// and the repair rate of generated noisy fields (authorities, places, group names) with the count of clean fields
// the checks change, reported as counters.
#include "postprocess/BirthIssuePlace.h"
#include "postprocess/IssueAuthority.h"
#include "postprocess/Nation.h"
#include "align/TextMatch.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The engine directory the build writes beside bin/.
CStdStr<wchar_t> EngineDir()
{
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    std::string exe = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
    exe = exe.substr(0, exe.find_last_of('/'));
    exe = exe.substr(0, exe.find_last_of('/')) + "/engine/";
    return CStdStr<wchar_t>(std::wstring(exe.begin(), exe.end()));
}

OCR_RESULT Char(const std::vector<wchar_t>& candidates, int x, bool sure)
{
    OCR_RESULT c{};
    c.left = x * 20;
    c.right = c.left + 16;
    c.top = 10;
    c.bottom = 40;
    for (int k = 0; k < kQuelbyCandidates; ++k) {
        c.wCode[k] =
            static_cast<size_t>(k) < candidates.size() ? static_cast<uint16_t>(candidates[k]) : kQuelbyEmptyCode;
        c.wDistance[k] = static_cast<uint16_t>(sure ? 100 + 300 * k : 100 + 10 * k);
    }
    return c;
}

COutPutResult FieldOf(const std::vector<OCR_RESULT>& chars)
{
    COutPutResult f;
    CRecogUnit u;
    u.recogInfo.vecResult = chars;
    for (size_t i = 0; i < chars.size(); ++i) {
        u.recogInfo.locateInfo.vecCharRect.push_back({chars[i].left, chars[i].top, chars[i].right, chars[i].bottom});
        u.recogInfo.vecQuelbyIndex.emplace_back();
    }
    f.vecRecogUnit.push_back(u);
    return f;
}

std::wstring TextOf(const COutPutResult& f)
{
    std::wstring s;
    for (const CRecogUnit& u : f.vecRecogUnit)
        for (const OCR_RESULT& c : u.recogInfo.vecResult)
            s += static_cast<wchar_t>(c.wCode[0]);
    return s;
}

// A value read with `wrong` characters misread: each such character reads as a look-alike outside the list's
// alphabet (so that the misread spells no other entry), the right one among candidates 2 to 5 and the other
// candidates look-alikes too; the other characters read right and sure.
std::vector<OCR_RESULT> Noisy(const DicEntry& value, int wrong, const std::vector<wchar_t>& alphabet, std::mt19937& rng)
{
    std::vector<OCR_RESULT> chars;
    std::vector<size_t> positions(value.size());
    for (size_t i = 0; i < positions.size(); ++i)
        positions[i] = i;
    std::shuffle(positions.begin(), positions.end(), rng);
    positions.resize(std::min(positions.size(), static_cast<size_t>(wrong)));
    std::uniform_int_distribution<int> cjk(0x4E00, 0x9FA5);
    std::uniform_int_distribution<int> slot(1, 4);
    for (size_t i = 0; i < value.size(); ++i) {
        const bool misread = std::find(positions.begin(), positions.end(), i) != positions.end();
        std::vector<wchar_t> cands;
        if (misread) {
            cands = {0, 0, 0, 0, 0};
            for (wchar_t& c : cands) {
                do
                    c = static_cast<wchar_t>(cjk(rng));
                while (std::binary_search(alphabet.begin(), alphabet.end(), c));
            }
            cands[static_cast<size_t>(slot(rng))] = value[i];
        } else {
            cands = {value[i]};
        }
        chars.push_back(Char(cands, static_cast<int>(i), !misread));
    }
    return chars;
}

std::vector<wchar_t> Alphabet(const DicList& list)
{
    std::vector<wchar_t> a;
    for (const DicEntry& e : list)
        a.insert(a.end(), e.begin(), e.end());
    std::sort(a.begin(), a.end());
    a.erase(std::unique(a.begin(), a.end()), a.end());
    return a;
}

struct Loaded
{
    CFieldDictionaries dics;
    bool ok = false;
    Loaded()
    {
        const CStdStr<wchar_t> dir = EngineDir();
        ok = dics.LoadIssueAuthorityFile(dir + L"SidIssueAuthority.txt") == 1 &&
             dics.LoadPlaceFile(dir + L"IssueAndBirth.txt") == 1 && !dics.IssueAuthorities().empty();
    }
};

Loaded& Dictionaries()
{
    static Loaded loaded;
    return loaded;
}

std::vector<OCR_RESULT> TenCharacterField()
{
    // 郑州市公安局金水分局 with its 金 misread and unsure: the whole list is searched.
    const std::wstring text = L"郑州市公安局全水分局";
    std::vector<OCR_RESULT> chars;
    for (size_t i = 0; i < text.size(); ++i)
        chars.push_back(Char(i == 6 ? std::vector<wchar_t>{L'全', L'金'} : std::vector<wchar_t>{text[i]},
                             static_cast<int>(i), i != 6));
    return chars;
}

void BM_CheckIssueAuthority(benchmark::State& state)
{
    Loaded& d = Dictionaries();
    if (!d.ok) {
        state.SkipWithError("SidIssueAuthority.txt has not been generated");
        return;
    }
    const COutPutResult field = FieldOf(TenCharacterField());
    CIssueAuthority authority;
    for (auto _ : state) {
        COutPutResult f = field;
        authority.CheckIssueAuthority(f, L"", d.dics);
        benchmark::DoNotOptimize(f);
    }
    state.SetLabel(std::to_string(d.dics.IssueAuthorities().size()) + " entries");
}
BENCHMARK(BM_CheckIssueAuthority)->Unit(benchmark::kMicrosecond);

// Reference: the same field aligned with every entry by the general maximum match of the sequence alignment.
void BM_AuthorityScanByMaximumMatch(benchmark::State& state)
{
    Loaded& d = Dictionaries();
    if (!d.ok) {
        state.SkipWithError("SidIssueAuthority.txt has not been generated");
        return;
    }
    std::vector<wchar_t> text;
    for (const OCR_RESULT& c : TenCharacterField())
        text.push_back(static_cast<wchar_t>(c.wCode[0]));
    CTextMatch match;
    std::vector<CMatch> matches;
    for (auto _ : state) {
        int best = 0;
        for (const DicEntry& e : d.dics.IssueAuthorities())
            best = std::max(best, match.MatchChars(text, 0, e, matches));
        benchmark::DoNotOptimize(best);
    }
}
BENCHMARK(BM_AuthorityScanByMaximumMatch)->Unit(benchmark::kMicrosecond);

// Repair rate over generated fields; the time is that of the whole set.
void BM_NoisyFieldRepair(benchmark::State& state)
{
    Loaded& d = Dictionaries();
    if (!d.ok) {
        state.SkipWithError("the dictionaries have not been generated");
        return;
    }
    CNation nation;
    nation.InitData();
    const DicList& groups = nation.Names();
    const DicList& authorities = d.dics.IssueAuthorities();
    const DicList& places = d.dics.Places();
    CIssueAuthority authority;
    CBirthIssuePlace place;
    long noisy = 0, repaired = 0, clean = 0, changed = 0;
    for (auto _ : state) {
        noisy = repaired = clean = changed = 0;
        std::mt19937 rng(57);
        struct Kind
        {
            const DicList* list;
            int which;
        };
        for (const Kind& kind : {Kind{&authorities, 0}, Kind{&places, 1}, Kind{&groups, 2}}) {
            const std::vector<wchar_t> alphabet = Alphabet(*kind.list);
            const size_t step = std::max<size_t>(1, kind.list->size() / 300);
            for (size_t i = 0; i < kind.list->size(); i += step) {
                const DicEntry& value = (*kind.list)[i];
                const std::wstring want(value.begin(), value.end());
                for (int wrong = 0; wrong <= 2; ++wrong) {
                    if (wrong > 0 && static_cast<size_t>(wrong) >= value.size())
                        continue;
                    COutPutResult f = FieldOf(Noisy(value, wrong, alphabet, rng));
                    if (kind.which == 0)
                        authority.CheckIssueAuthority(f, L"", d.dics);
                    else if (kind.which == 1)
                        place.CheckPlace(f, L"", d.dics);
                    else
                        nation.CheckNation(L"", f);
                    const bool right = TextOf(f) == want;
                    if (wrong == 0) {
                        ++clean;
                        changed += !right;
                    } else {
                        ++noisy;
                        repaired += right;
                    }
                }
            }
        }
    }
    state.counters["noisy"] = static_cast<double>(noisy);
    state.counters["repaired_pct"] = noisy ? 100.0 * static_cast<double>(repaired) / static_cast<double>(noisy) : 0;
    state.counters["clean"] = static_cast<double>(clean);
    state.counters["clean_changed"] = static_cast<double>(changed);
}
BENCHMARK(BM_NoisyFieldRepair)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
