// Post-processing speed: RecogResultProcess on a 19-field passport result (two MRZ lines, names, dates with their
// output formats, sex, authority, merge rules), the dictionaries loaded. The reference is the floor of the same
// work: copying the template's units into the fields once, as the driver must.
#include "postprocess/PostProcess.h"

#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Builds one recognised character at column x, 16 wide on an 18 pixel pitch. The true code is
// candidate 0 with the smallest distance, and the lower ranks are filler letters at growing
// distances. At x = 9 the box spans 202 to 218, and candidate 2 is C with distance 200 + 80 + 2 =
// 282.
OCR_RESULT Char(wchar_t code, int x)
{
    OCR_RESULT c{};
    c.left = 40 + x * 18;
    c.right = c.left + 16;
    c.top = 10;
    c.bottom = 40;
    for (int k = 0; k < kQuelbyCandidates; ++k) {
        c.wCode[k] = k == 0 ? static_cast<uint16_t>(code) : static_cast<uint16_t>(L'A' + k);
        c.wDistance[k] = static_cast<uint16_t>(200 + 40 * k + x % 7);
    }
    return c;
}

// The three lists in recogInfo grow together, so entry i of each belongs to character i of the
// text. The rectangles in vecCharRect start at 0, while the boxes from Char start at 40. Units lie
// 40 pixels apart and are 30 high: index 2 with CHN spans 40 to 94 across and 90 to 120 down.
CRecogUnit Unit(int index, const std::wstring& text)
{
    CRecogUnit u;
    u.nIndex = index;
    u.rect = {40, 10 + 40 * index, 40 + 18 * static_cast<int>(text.size()), 40 + 40 * index};
    for (size_t i = 0; i < text.size(); ++i) {
        u.recogInfo.vecResult.push_back(Char(text[i], static_cast<int>(i)));
        u.recogInfo.locateInfo.vecCharRect.push_back({static_cast<int>(18 * i), 0, static_cast<int>(18 * i + 16), 30});
        u.recogInfo.vecQuelbyIndex.emplace_back();
    }
    return u;
}

CIDCardTemplate PassportTemplate()
{
    struct Spec
    {
        int type;
        const wchar_t* text;
        const wchar_t* inFormat;
        const wchar_t* outFormat;
    };
    // A row's position, counted from 1, becomes the field's nIndex and the number the merge rules
    // use, so inserting a row shifts every later reference.
    const Spec specs[] = {
        {20, L"P", L"", L""},
        {20, L"CHN", L"", L""},
        {20, L"E12345678", L"", L""},
        {11, L"ZHANG", L"", L""},
        {11, L"SAN", L"", L""},
        {2, L"CHINESE", L"", L""},
        {1, L"M", L"", L""},
        {4, L"01JAN1980", L"DDMMMYYYY", L"YYYY-MM-DD"},
        {12, L"BEIJING", L"", L""},
        {3, L"01JAN2020", L"DDMMMYYYY", L"YYYY-MM-DD"},
        {13, L"BEIJING", L"", L""},
        {5, L"31DEC2029", L"DDMMMYYYY", L"YYYY-MM-DD"},
        {24, L"NATIONAL IMMIGRATION ADMINISTRATION", L"", L""},
        {10, L"P<CHNZHANG<<SAN<<<<<<<<<<<<<<<<<<<<<<<<<<<<<", L"", L""},
        {9, L"E123456786CHN8001014M2912314<<<<<<<<<<<<<<00", L"", L""},
        {20, L"ZHANG SAN", L"", L""},
        {20, L"110105198001010012", L"", L""},
        {11, L"ZHANG, SAN FENG", L"N", L"N"},
        {20, L"PEOPLE'S REPUBLIC OF CHINA", L"", L""},
    };
    CIDCardTemplate t;
    t.nMainDocumentID = 13;
    t.bVariableName = true;
    CRegion region;
    CLine line;
    int index = 1;
    for (const Spec& s : specs) {
        COutPutResult f;
        f.nIndex = index;
        f.cellRecogType = s.type;
        f.bCountryCode = index == 2;
        // An empty input format leaves the field's format settings at their defaults.
        if (*s.inFormat != 0) {
            f.bFormatResult = true;
            f.formatInfo.strInFormat = s.inFormat;
            f.formatInfo.strOutFormat = s.outFormat;
            CReplaceChar zero;
            zero.oldChar = L"O";
            zero.newChar = L"0";
            // In the date fields a letter O can only be a misread zero in the digits, whereas in a
            // name (type 11) it is a real letter, so the name gets no replacement.
            if (s.type != 11)
                f.formatInfo.vecCReplaceChar.push_back(zero);
        }
        t.vecOutPutResult.push_back(f);
        line.vecRecogUnit.push_back(Unit(index, s.text));
        ++index;
    }
    // The push copies the line, so it has to follow the loop that fills it. All units end up in
    // one line of one region, in field order, which BM_CopyUnitsOnly relies on.
    region.vecLine.push_back(line);
    t.vecRegion.push_back(region);
    auto rule = [](int code, int src, int dest, int pos = 0) {
        CMergeUnit u;
        u.nOperateType = code;
        u.nSrcUnitIndex = src;
        u.nSrcUnitType = 4;
        u.nDestUnitIndex = dest;
        u.nDestUnitType = 4;
        u.nProcessPos = pos;
        return u;
    };
    // Source and destination are field numbers: rule(2, 5, 16, -1) takes SAN in field 5 to ZHANG
    // SAN in field 16. Source 0 in the last rule matches no field, as numbering starts at 1.
    t.vecMergeUnit = {rule(8, 4, 4), rule(13, 19, 19), rule(14, 19, 19), rule(2, 5, 16, -1), rule(39, 0, 17)};
    // The character set belongs to the rule with code 39 and is reached through back(), so that
    // rule must stay last.
    t.vecMergeUnit.back().strDest = L"0123456789X";
    return t;
}

void BM_RecogResultProcess(benchmark::State& state)
{
    CIDCardTemplate t = PassportTemplate();
    CPostProcess pp;
    const CStdStr<wchar_t> dir = L"/nonexistent/";
    // One untimed run comes first, so the timed runs start from a template that has already been
    // processed and keep reusing it.
    pp.RecogResultProcess(t, dir, 0);
    for (auto _ : state) {
        pp.RecogResultProcess(t, dir, 0);
        benchmark::DoNotOptimize(t.vecOutPutResult.data());
    }
    state.counters["fields"] = static_cast<double>(t.vecOutPutResult.size());
}
BENCHMARK(BM_RecogResultProcess)->Unit(benchmark::kMicrosecond);

// The same on a template copied afresh before each run, as after a new classification.
void BM_RecogResultProcessFreshTemplate(benchmark::State& state)
{
    const CIDCardTemplate fresh = PassportTemplate();
    CPostProcess pp;
    const CStdStr<wchar_t> dir = L"/nonexistent/";
    std::optional<CIDCardTemplate> t;
    for (auto _ : state) {
        state.PauseTiming();
        // Destroying the old template and copying the new one both happen while the clock is
        // stopped, so only the processing call is measured.
        t.reset();
        t.emplace(fresh);
        state.ResumeTiming();
        pp.RecogResultProcess(*t, dir, 0);
        benchmark::DoNotOptimize(t->vecOutPutResult.data());
    }
}
BENCHMARK(BM_RecogResultProcessFreshTemplate)->Unit(benchmark::kMicrosecond);

// The floor: the units copied from the line into the template's list and into their fields.
void BM_CopyUnitsOnly(benchmark::State& state)
{
    CIDCardTemplate t = PassportTemplate();
    for (auto _ : state) {
        t.vecAllRecogUnit = t.vecRegion[0].vecLine[0].vecRecogUnit;
        // Unit i goes to field i, which holds because PassportTemplate adds one unit for each
        // field. Using assign with a count of 1 replaces the previous content, so the lists don't
        // grow from one iteration to the next.
        for (size_t i = 0; i < t.vecOutPutResult.size(); ++i)
            t.vecOutPutResult[i].vecRecogUnit.assign(1, t.vecAllRecogUnit[i]);
        benchmark::DoNotOptimize(t.vecOutPutResult.data());
    }
}
BENCHMARK(BM_CopyUnitsOnly)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
