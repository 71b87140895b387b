#include "postprocess/MRZ.h"

#include "base/ResultCodes.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

// Every ISO 3166-1 alpha-3 code; the codes for special British nationals, the United Nations and its agencies,
// stateless persons and refugees, the European Union and other organisations, Germany's "D", Kosovo; and codes
// still found on older documents.
const CStdStr<wchar_t> CMRZ::strCountryCode =
    L"ABW,AFG,AGO,AIA,ALA,ALB,AND,ARE,ARG,ARM,ASM,ATA,ATF,ATG,AUS,AUT,AZE,BDI,BEL,BEN,BES,BFA,BGD,BGR,BHR,BHS,BIH,"
    L"BLM,BLR,BLZ,BMU,BOL,BRA,BRB,BRN,BTN,BVT,BWA,CAF,CAN,CCK,CHE,CHL,CHN,CIV,CMR,COD,COG,COK,COL,COM,CPV,CRI,CUB,"
    L"CUW,CXR,CYM,CYP,CZE,DEU,DJI,DMA,DNK,DOM,DZA,ECU,EGY,ERI,ESH,ESP,EST,ETH,FIN,FJI,FLK,FRA,FRO,FSM,GAB,GBR,GEO,"
    L"GGY,GHA,GIB,GIN,GLP,GMB,GNB,GNQ,GRC,GRD,GRL,GTM,GUF,GUM,GUY,HKG,HMD,HND,HRV,HTI,HUN,IDN,IMN,IND,IOT,IRL,IRN,"
    L"IRQ,ISL,ISR,ITA,JAM,JEY,JOR,JPN,KAZ,KEN,KGZ,KHM,KIR,KNA,KOR,KWT,LAO,LBN,LBR,LBY,LCA,LIE,LKA,LSO,LTU,LUX,LVA,"
    L"MAC,MAF,MAR,MCO,MDA,MDG,MDV,MEX,MHL,MKD,MLI,MLT,MMR,MNE,MNG,MNP,MOZ,MRT,MSR,MTQ,MUS,MWI,MYS,MYT,NAM,NCL,NER,"
    L"NFK,NGA,NIC,NIU,NLD,NOR,NPL,NRU,NZL,OMN,PAK,PAN,PCN,PER,PHL,PLW,PNG,POL,PRI,PRK,PRT,PRY,PSE,PYF,QAT,REU,ROU,"
    L"RUS,RWA,SAU,SDN,SEN,SGP,SGS,SHN,SJM,SLB,SLE,SLV,SMR,SOM,SPM,SRB,SSD,STP,SUR,SVK,SVN,SWE,SWZ,SXM,SYC,SYR,TCA,"
    L"TCD,TGO,THA,TJK,TKL,TKM,TLS,TON,TTO,TUN,TUR,TUV,TWN,TZA,UGA,UKR,UMI,URY,USA,UZB,VAT,VCT,VEN,VGB,VIR,VNM,VUT,"
    L"WLF,WSM,YEM,ZAF,ZMB,ZWE,"
    L"D<<,GBD,GBN,GBO,GBP,GBS,RKS,XXK,UNO,UNA,UNK,EUE,XBA,XIM,XCC,XCE,XCO,XEC,XPO,XES,XOM,XDC,XXA,XXB,XXC,XXX,"
    L"ANT,EAC,GDQ,NTZ,PPK,ROM,TMP,USR,UTO,UYG,YUG";

namespace {

bool IsCap(uint16_t c)
{
    return c >= L'A' && c <= L'Z';
}

bool IsDigitCode(uint16_t c)
{
    return c >= L'0' && c <= L'9';
}

// A visa's last character ends its optional data, but the zone's reading insists on a digit there, where a
// passport or a card has its composite: the nearest of its candidates is taken instead.
void TakeNearestCandidate(OCR_RESULT& c)
{
    int nearest = 0;
    for (int k = 1; k < kQuelbyCandidates; ++k)
        if (c.wCode[k] != kQuelbyEmptyCode && c.wDistance[k] < c.wDistance[nearest])
            nearest = k;
    std::swap(c.wCode[0], c.wCode[nearest]);
    std::swap(c.wDistance[0], c.wDistance[nearest]);
}

const std::set<std::wstring>& CountrySet()
{
    static const std::set<std::wstring> codes = [] {
        std::set<std::wstring> s;
        const std::wstring& all = CMRZ::strCountryCode;
        size_t start = 0;
        while (start <= all.size()) {
            size_t comma = all.find(L',', start);
            if (comma == std::wstring::npos)
                comma = all.size();
            if (comma > start)
                s.insert(all.substr(start, comma - start));
            start = comma + 1;
        }
        return s;
    }();
    return codes;
}

std::vector<OCR_RESULT> Results(const CUnitChars& chars)
{
    return UnitCharResults(chars);
}

CStdStr<wchar_t> CodesAt(const CUnitChars& line, int first, int count)
{
    CStdStr<wchar_t> s;
    for (int i = first; i < first + count; ++i)
        s += static_cast<wchar_t>(CodeAt(line, i));
    return s;
}

void SetCode(CUnitChars& line, int i, wchar_t c)
{
    if (i >= 0 && static_cast<size_t>(i) < line.size())
        line[static_cast<size_t>(i)].ch.wCode[0] = static_cast<uint16_t>(c);
}

// Values of a whole line; a code without a value takes the value of the character before it (0 at the start).
std::vector<int> LineValues(const std::vector<OCR_RESULT>& line)
{
    std::vector<int> v(line.size(), 0);
    int previous = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        int x = CMRZ::CharValue(static_cast<wchar_t>(line[i].wCode[0]));
        v[i] = x < 0 ? previous : x;
        previous = v[i];
    }
    return v;
}

int WeightedSum(const std::vector<int>& values, int first, int last, int& weightIndex)
{
    static const int kWeights[3] = {7, 3, 1};
    int sum = 0;
    for (int i = first; i <= last; ++i)
        sum += values[static_cast<size_t>(i)] * kWeights[weightIndex++ % 3];
    return sum;
}

} // namespace

bool CMRZ::IsKnownCountry(const CStdStr<wchar_t>& code)
{
    return code.size() == 3 && CountrySet().count(code) != 0;
}

int CMRZ::CharValue(wchar_t c)
{
    if (c == L'<')
        return 0;
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'A' && c <= L'Z')
        return c - L'A' + 10;
    return -1;
}

int CMRZ::CheckDigit(const std::vector<OCR_RESULT>& line, int first, int last)
{
    if (first < 0 || last < first || static_cast<size_t>(last) >= line.size())
        return -1;
    std::vector<int> values = LineValues(line);
    int w = 0;
    return WeightedSum(values, first, last, w) % 10;
}

namespace {

// Value of a zone character for the check digits; any other character takes the value of the one before it.
int ZoneValue(const std::wstring& line, size_t i)
{
    for (size_t k = i + 1; k-- > 0;) {
        const int v = CMRZ::CharValue(line[k]);
        if (v >= 0)
            return v;
    }
    return 0;
}

// Whether the digit at position at of line is the check digit of the spans (line, first, count) in order.
bool ZoneDigitHolds(const std::vector<std::wstring>& lines, size_t line, size_t at,
                    std::initializer_list<std::array<size_t, 3>> spans)
{
    static const int kWeights[3] = {7, 3, 1};
    int sum = 0, n = 0;
    for (const auto& [l, first, count] : spans)
        for (size_t i = first; i < first + count; ++i)
            sum += ZoneValue(lines[l], i) * kWeights[n++ % 3];
    const wchar_t c = lines[line][at];
    return c >= L'0' && c <= L'9' && static_cast<int>(c - L'0') == sum % 10;
}

} // namespace

int CMRZ::CheckZone(const std::vector<std::wstring>& lines)
{
    using namespace idcard;
    const size_t n = lines.empty() ? 0 : lines[0].size();
    for (const std::wstring& l : lines)
        if (l.size() != n)
            return kMrzNotALine;
    if (lines.size() == 2 && (n == 44 || n == 36)) {
        const std::wstring& l = lines[1];
        const bool visa = lines[0][0] == L'V';
        if (!ZoneDigitHolds(lines, 1, 9, {{1, 0, 9}}))
            return kMrzDocumentNumberDigit;
        if (!ZoneDigitHolds(lines, 1, 19, {{1, 13, 6}}))
            return kMrzBirthDateDigit;
        if (!ZoneDigitHolds(lines, 1, 27, {{1, 21, 6}}))
            return kMrzExpiryDateDigit;
        if (visa)
            return kOk;
        if (n == 36)
            return ZoneDigitHolds(lines, 1, 35, {{1, 0, 10}, {1, 13, 7}, {1, 21, 14}}) ? kOk : kMrzCompositeDigit;
        const bool noPersonal = l.compare(28, 15, std::wstring(15, L'<')) == 0;
        if (!noPersonal && !ZoneDigitHolds(lines, 1, 42, {{1, 28, 14}}))
            return kMrzPersonalNumberDigit;
        return ZoneDigitHolds(lines, 1, 43, {{1, 0, 10}, {1, 13, 7}, {1, 21, 22}}) ? kOk : kMrzCompositeDigit;
    }
    if (lines.size() == 3 && n == 30) {
        const std::wstring& a = lines[0];
        bool number = ZoneDigitHolds(lines, 0, 14, {{0, 5, 9}});
        if (!number && a[14] == L'<') {
            const size_t end = a.find(L'<', 15);
            number = end != std::wstring::npos && end > 16 &&
                     ZoneDigitHolds(lines, 0, end - 1, {{0, 5, 9}, {0, 15, end - 16}});
        }
        if (!number)
            return kMrzDocumentNumberDigit;
        if (!ZoneDigitHolds(lines, 1, 6, {{1, 0, 6}}))
            return kMrzBirthDateDigit;
        if (!ZoneDigitHolds(lines, 1, 14, {{1, 8, 6}}))
            return kMrzExpiryDateDigit;
        return ZoneDigitHolds(lines, 1, 29, {{0, 5, 25}, {1, 0, 7}, {1, 8, 7}, {1, 18, 11}}) ? kOk : kMrzCompositeDigit;
    }
    return kMrzNotALine;
}

// ---- line 2 checks ----

int CMRZ::CheckPPMRZ2(std::vector<OCR_RESULT>& line2)
{
    if (line2.size() < 44)
        return 7;
    const std::vector<int> v = LineValues(line2);
    auto digitMatches = [&](int pos, int sum) { return line2[static_cast<size_t>(pos)].wCode[0] == L'0' + sum % 10; };
    int w = 0;
    if (!digitMatches(9, WeightedSum(v, 0, 8, w)))
        return 1;
    w = 0;
    if (!digitMatches(19, WeightedSum(v, 13, 18, w)))
        return 2;
    w = 0;
    if (!digitMatches(27, WeightedSum(v, 21, 26, w)))
        return 3;
    w = 0;
    if (v[42] != WeightedSum(v, 28, 41, w) % 10)
        return 4;
    w = 0;
    int composite = WeightedSum(v, 0, 9, w) + WeightedSum(v, 13, 19, w) + WeightedSum(v, 21, 42, w);
    if (digitMatches(43, composite))
        return 0;
    std::wstring nationality;
    for (int i = 10; i <= 12; ++i)
        nationality += static_cast<wchar_t>(line2[static_cast<size_t>(i)].wCode[0]);
    if (nationality != L"ISR" && nationality != L"IRN")
        line2[43].wCode[0] = static_cast<uint16_t>(L'0' + composite % 10);
    return 5;
}

int CMRZ::GetMRZ2NumCharInfo(std::vector<CCharInfo>& rules, CStdStr<wchar_t> country, int kind)
{
    rules.clear();
    const bool doc = kind == 1 || kind == 3, personal = kind == 2 || kind == 3;
    auto add = [&](int s, int e, int t) { rules.push_back({s, e, t}); };
    if (doc) {
        if (country == L"CHN") {
            add(1, 8, 0);
        } else if (country == L"FRA") {
            add(0, 1, 0);
            add(2, 3, 1);
            add(4, 8, 0);
        } else if (country == L"CAN" || country == L"JPN") {
            add(2, 7, 0);
            add(0, 1, 1);
        } else if (country == L"RUS") {
            add(0, 8, 0);
        } else if (country == L"ESP") {
            add(2, 6, 0);
        } else if (country == L"THA" || country == L"ISL") {
            add(0, 0, 1);
        }
    }
    if (personal && country == L"ESP")
        add(28, 28, 1);
    return 0;
}

void CMRZ::CheckMRZCHAR(std::vector<OCR_RESULT>& line, CCharInfo rule)
{
    if (rule.start < 0 || rule.start > rule.end || static_cast<size_t>(rule.end) >= line.size())
        return;
    for (int i = rule.start; i <= rule.end; ++i) {
        OCR_RESULT& c = line[static_cast<size_t>(i)];
        if (rule.type == 2) {
            c.wCode[0] = L'<';
            continue;
        }
        for (int k = 0; k < 5; ++k) {
            uint16_t cand = CandidateCode(c, k);
            if ((rule.type == 0 && IsDigitCode(cand)) || (rule.type == 1 && IsCap(cand))) {
                c.wCode[0] = cand;
                break;
            }
        }
    }
}

void CMRZ::CheckMRZ2CHARNumInfo(std::vector<OCR_RESULT>& line2, CStdStr<wchar_t> country, int kind)
{
    if (line2.size() < 44)
        return;
    std::vector<CCharInfo> rules;
    GetMRZ2NumCharInfo(rules, country, kind);
    for (const CCharInfo& rule : rules)
        CheckMRZCHAR(line2, rule);
}

int CMRZ::ModifyPPMRZ2(std::vector<OCR_RESULT>& line2, CStdStr<wchar_t> country)
{
    return RepairLine2(line2, country, false);
}

// A visa's second line of 44 carries optional data at 28-43, covered by no digit: it is neither filled nor given a
// composite digit, its last character is the nearest of its candidates (the passport's reading insists on a digit
// there), and only the document number and the dates are repaired by their digits.
int CMRZ::RepairLine2(std::vector<OCR_RESULT>& line2, const CStdStr<wchar_t>& country, bool visa)
{
    if (line2.size() != 44)
        return 0;
    const auto check = [&] {
        if (!visa)
            return CheckPPMRZ2(line2);
        std::vector<OCR_RESULT> copy = line2; // the check rewrites a failing composite digit
        const int r = CheckPPMRZ2(copy);
        return r == 4 || r == 5 ? 0 : r;
    };
    if (visa)
        TakeNearestCandidate(line2[43]); // the passport's reading insists on a digit there
    uint16_t& sex = line2[20].wCode[0];
    if (sex != L'M' && sex != L'F' && sex != L'<')
        sex = L'<';
    int fillers = 0;
    for (int i = 28; i <= 41; ++i)
        fillers += line2[static_cast<size_t>(i)].wCode[0] == L'<';
    if (fillers > 10 && !visa) {
        for (int i = 28; i <= 41; ++i)
            line2[static_cast<size_t>(i)].wCode[0] = L'<';
        if (line2[42].wCode[0] != L'<')
            line2[42].wCode[0] = L'0';
    }

    int r = check();
    for (;;) {
        if (r == 0)
            return 1;
        if (r == 5)
            return 5;
        if (r < 1 || r > 4)
            return 0;
        if (r == 2 || r == 3) {
            const int first = r == 2 ? 13 : 21, last = r == 2 ? 19 : 27;
            const wchar_t pairs[2][2] = {{L'7', L'1'}, {L'1', L'7'}};
            bool changed = false;
            for (int pr = 0; pr < 2 && !changed; ++pr)
                for (int pos = first; pos <= last && !changed; ++pos) {
                    uint16_t& code = line2[static_cast<size_t>(pos)].wCode[0];
                    if (code != pairs[pr][0])
                        continue;
                    code = static_cast<uint16_t>(pairs[pr][1]);
                    int again = check();
                    if (again != r) {
                        r = again;
                        changed = true;
                    } else {
                        code = static_cast<uint16_t>(pairs[pr][0]);
                    }
                }
            if (!changed)
                return 0;
            continue;
        }
        // A field whose check the repairs do not mend is given back as it was read: a letter of a visa's optional
        // data or of a document number is not turned into a digit on no evidence.
        const int first = r == 1 ? 0 : 28, last = r == 1 ? 9 : 42;
        std::vector<uint16_t> read;
        for (int pos = first; pos <= last; ++pos)
            read.push_back(line2[static_cast<size_t>(pos)].wCode[0]);
        for (int pos = first; pos <= last; ++pos) {
            uint16_t& code = line2[static_cast<size_t>(pos)].wCode[0];
            if (code == L'O')
                code = L'0';
            else if (code == L'I')
                code = L'1';
        }
        int again = check();
        if (again == r) {
            CheckMRZ2CHARNumInfo(line2, country, r == 1 ? 1 : 2);
            again = check();
            if (again == r) {
                for (int pos = first; pos <= last; ++pos)
                    line2[static_cast<size_t>(pos)].wCode[0] = read[static_cast<size_t>(pos - first)];
                return 0;
            }
        }
        r = again;
    }
}

// ---- line 1 and both lines ----

void CMRZ::CheckCountryCode(std::vector<OCR_RESULT>& line1, std::vector<OCR_RESULT>& line2)
{
    CUnitChars a = MakeUnitChars(line1), b = MakeUnitChars(line2);
    CheckCountryCode(a, b);
    line1 = Results(a);
    line2 = Results(b);
}

namespace {

// Whether the three-character code at first is read cleanly: letters followed by fillers only ("D<<"), each
// character's first candidate nearer than four fifths of the distance of the next candidate that could stand in a
// code (a letter or a filler). Such a code is kept as printed even when the list of codes does not hold it.
bool CodeReadCleanly(const CUnitChars& line, int first)
{
    bool filler = false;
    for (int i = first; i < first + 3; ++i) {
        if (i < 0 || static_cast<size_t>(i) >= line.size())
            return false;
        const OCR_RESULT& c = line[static_cast<size_t>(i)].ch;
        const uint16_t code = c.wCode[0];
        if (code == L'<') {
            if (i == first)
                return false;
            filler = true;
        } else if (!IsCap(code) || filler) {
            return false;
        }
        for (int k = 1; k < kQuelbyCandidates; ++k) {
            const uint16_t other = CandidateCode(c, k);
            if (other == code || (!IsCap(other) && other != L'<'))
                continue;
            if (5 * static_cast<int>(c.wDistance[0]) > 4 * static_cast<int>(CandidateDistance(c, k)))
                return false;
            break;
        }
    }
    return true;
}

} // namespace

// A code not in the list takes the other line's known code, unless it was read cleanly: codes are printed that the
// list does not hold, and a clean reading of one is not a misreading.
void CMRZ::CheckCountryCode(CUnitChars& line1, CUnitChars& line2)
{
    if (line1.size() < 36 || line2.size() < 36)
        return;
    if (CodesAt(line1, 2, 3) == CodesAt(line2, 10, 3))
        return;
    const bool clean1 = CodeReadCleanly(line1, 2), clean2 = CodeReadCleanly(line2, 10);
    for (int i = 0; i < 3; ++i) {
        if (CodeAt(line1, 2 + i) == L'6')
            SetCode(line1, 2 + i, L'G');
        if (CodeAt(line2, 10 + i) == L'6')
            SetCode(line2, 10 + i, L'G');
    }
    const bool known1 = IsKnownCountry(CodesAt(line1, 2, 3)), known2 = IsKnownCountry(CodesAt(line2, 10, 3));
    for (int i = 0; i < 3; ++i) {
        if (!known2 && known1 && !clean2)
            SetCode(line2, 10 + i, static_cast<wchar_t>(CodeAt(line1, 2 + i)));
        else if (known2 && !known1 && !clean1)
            SetCode(line1, 2 + i, static_cast<wchar_t>(CodeAt(line2, 10 + i)));
    }
}

int CMRZ::ModifyPPMRZ1(std::vector<OCR_RESULT>& line1, bool flag)
{
    CUnitChars a = MakeUnitChars(line1);
    int r = ModifyPPMRZ1(a, flag);
    line1 = Results(a);
    return r;
}

int CMRZ::ModifyPPMRZ1(CUnitChars& line1, bool flag)
{
    int n = static_cast<int>(line1.size());
    if (n < 41)
        return 0;
    if (n > 44) {
        line1.resize(44);
        n = 44;
    }
    const int limit = flag ? 41 : 45;
    auto code = [&](int i) { return CodeAt(line1, i); };
    if (CodesAt(line1, 2, 3) == L"LBN") {
        for (int i = 12; i <= n - 2; ++i)
            if (code(i - 1) == L'<' && code(i) != L'<' && code(i + 1) == L'<')
                SetCode(line1, i, L'<');
        if (n == 44 && code(41) == L'<' && code(42) == L'<' && code(43) != L'<')
            SetCode(line1, 43, L'<');
        return 1;
    }
    int i = -1;
    for (int k = 12; k <= n - 2; ++k)
        if (code(k - 1) == L'<' && code(k) == L'<' && code(k + 1) == L'<') {
            i = k;
            break;
        }
    if (i < 0)
        return 1;
    int p = i + 2;
    while (p < n - 1 && IsCap(code(p)) && IsCap(code(p + 1)))
        ++p;
    const int e = p > i + 2 ? p : i;
    if (e + 1 < n && n < 44) {
        CUnitChar copy = line1[static_cast<size_t>(e + 1)];
        line1.insert(line1.begin() + (e + 1), static_cast<size_t>(44 - n), copy);
        n = 44;
    }
    for (int k = e + 2; k < std::min(limit, n); ++k)
        SetCode(line1, k, L'<');
    return 1;
}

int CMRZ::ModifyPPMRZ(std::vector<OCR_RESULT>& line1, std::vector<OCR_RESULT>& line2, bool flag)
{
    CUnitChars a = MakeUnitChars(line1), b = MakeUnitChars(line2);
    ModifyPPMRZ(a, b, flag);
    line1 = Results(a);
    line2 = Results(b);
    return 1;
}

int CMRZ::ModifyPPMRZ(CRecogInfo& line1, CRecogInfo& line2, bool flag)
{
    CUnitChars a = MakeUnitChars(line1.vecResult), b = MakeUnitChars(line2.vecResult);
    ModifyPPMRZ(a, b, flag);
    StoreUnitChars(line1, a);
    StoreUnitChars(line2, b);
    return 1;
}

int CMRZ::ModifyPPMRZ(CUnitChars& line1, CUnitChars& line2, bool flag)
{
    const size_t line1Entry = line1.size();
    CheckCountryCode(line1, line2);

    // Characters far below the line's middle in an over-long line 2.
    if (line2.size() > 44) {
        const size_t n0 = line2.size();
        long sum = 0;
        for (const CUnitChar& c : line2)
            sum += (c.ch.top + c.ch.bottom) / 2;
        const long m = sum / static_cast<long>(n0);
        std::vector<size_t> low;
        for (size_t i = 0; i < n0; ++i)
            if ((line2[i].ch.top + line2[i].ch.bottom) / 2 > m + 20)
                low.push_back(i);
        for (size_t pos : low) {
            if (line2.empty())
                break;
            if (pos > n0 / 2)
                line2.pop_back();
            else
                line2.erase(line2.begin());
        }
    }

    // A gap wider than two mean character widths means the line is not one MRZ line.
    if (line2.size() == 44) {
        long widths = 0;
        for (const CUnitChar& c : line2)
            widths += c.ch.right - c.ch.left;
        const long w = widths / 44;
        for (size_t j = 0; j + 1 < line2.size(); ++j)
            if (line2[j + 1].ch.left - line2[j].ch.right > 2 * w) {
                line2.clear();
                break;
            }
    }

    CStdStr<wchar_t> country;
    if (line1Entry < 40 && line2.size() == 44)
        country = CodesAt(line2, 10, 3);
    else if (line1Entry >= 40)
        country = CodesAt(line1, 2, 3);

    ModifyPPMRZ1(line1, flag);
    if (!country.IsEmpty()) {
        std::vector<OCR_RESULT> codes = Results(line2);
        RepairLine2(codes, country, CodeAt(line1, 0) == L'V');
        for (size_t i = 0; i < codes.size() && i < line2.size(); ++i)
            line2[i].ch = codes[i];
    }
    return 1;
}

// ---- visas ----

int CMRZ::ModifyVSMRZ(std::vector<OCR_RESULT>& line1, std::vector<OCR_RESULT>& line2, bool)
{
    CUnitChars a = MakeUnitChars(line1), b = MakeUnitChars(line2);
    ModifyVSMRZ(a, b);
    line1 = Results(a);
    line2 = Results(b);
    return 1;
}

int CMRZ::ModifyVSMRZ(CRecogInfo& line1, CRecogInfo& line2, bool)
{
    CUnitChars a = MakeUnitChars(line1.vecResult), b = MakeUnitChars(line2.vecResult);
    ModifyVSMRZ(a, b);
    StoreUnitChars(line1, a);
    StoreUnitChars(line2, b);
    return 1;
}

int CMRZ::ModifyVSMRZ(CUnitChars& line1, CUnitChars& line2)
{
    if (line1.size() >= 37 && line1.size() <= 39)
        line1.resize(36);
    const int n = static_cast<int>(line2.size());
    if (n >= 37 && n <= 39) {
        long gaps = 0;
        for (int j = 0; j + 1 < n; ++j)
            gaps += line2[static_cast<size_t>(j + 1)].ch.left - line2[static_cast<size_t>(j)].ch.right;
        const long g = gaps / (n - 1);
        int wide = -1;
        for (int j = 0; j + 1 < n; ++j)
            if (line2[static_cast<size_t>(j + 1)].ch.left - line2[static_cast<size_t>(j)].ch.right > 2 * g)
                wide = j;
        if (wide >= 0) {
            if (wide > n / 2)
                line2.resize(36);
            else
                line2.erase(line2.begin(), line2.begin() + (n - 36));
        }
    }
    if (line2.size() == 36 && CodeAt(line1, 0) == L'V')
        TakeNearestCandidate(line2[35].ch);
    ChooseOptionalOAnd0(line1, line2);
    return 1;
}

namespace {

// Candidate k of a character that is the other of O and 0 than its first; -1 when none is.
int OtherOf0AndO(const OCR_RESULT& c)
{
    const uint16_t other = c.wCode[0] == L'O' ? L'0' : c.wCode[0] == L'0' ? L'O' : 0;
    for (int k = 1; other != 0 && k < kQuelbyCandidates; ++k)
        if (c.wCode[k] == other)
            return k;
    return -1;
}

} // namespace

// The optional data of a card of two lines of 36 (positions 28-34 of line 2) is covered by the composite digit
// alone. When every other digit holds and the composite does not, and exactly one choice of O and 0 among the
// optional characters' own candidates makes it hold, that choice is taken (the two candidates swap places with
// their distances). Visas carry no composite.
void CMRZ::ChooseOptionalOAnd0(const CUnitChars& line1, CUnitChars& line2)
{
    if (line1.size() != 36 || line2.size() != 36 || CodeAt(line1, 0) == L'V')
        return;
    const auto zone = [&] {
        std::wstring a, b;
        for (const CUnitChar& c : line1)
            a += static_cast<wchar_t>(c.ch.wCode[0]);
        for (const CUnitChar& c : line2)
            b += static_cast<wchar_t>(c.ch.wCode[0]);
        return CheckZone({a, b});
    };
    if (zone() != idcard::kMrzCompositeDigit)
        return;
    std::vector<size_t> open;
    for (size_t i = 28; i <= 34; ++i)
        if (OtherOf0AndO(line2[i].ch) > 0)
            open.push_back(i);
    const auto flip = [&](unsigned mask) {
        for (size_t b = 0; b < open.size(); ++b)
            if (mask & (1u << b)) {
                OCR_RESULT& c = line2[open[b]].ch;
                const int k = OtherOf0AndO(c);
                std::swap(c.wCode[0], c.wCode[k]);
                std::swap(c.wDistance[0], c.wDistance[k]);
            }
    };
    unsigned found = 0;
    int count = 0;
    for (unsigned mask = 1; mask < (1u << open.size()) && count < 2; ++mask) {
        flip(mask);
        if (zone() == idcard::kOk) {
            found = mask;
            ++count;
        }
        flip(mask); // a swap is its own inverse
    }
    if (count == 1)
        flip(found);
}
