#include "IdCardGen.h"

#include "base/CommanfuncIDCard.h"
#include "postprocess/Address.h"
#include "postprocess/CharFrequency.h"
#include "postprocess/FieldDictionary.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace idcardgen {

namespace {

constexpr int kPaper = docpages::kPaper;
// Cap height of the address and the right end of its line (pixels).
constexpr double kAddressHeight = 28;
constexpr double kAddressEnd = 1170;

const wchar_t* const kNations[] = {L"汉", L"汉", L"汉", L"汉", L"回",   L"满",
                                   L"壮", L"苗", L"藏", L"彝", L"土家", L"蒙古"};

std::wstring Text(const DicEntry& e)
{
    return std::wstring(e.begin(), e.end());
}

std::u32string U32(const std::wstring& s)
{
    return std::u32string(s.begin(), s.end());
}

std::wstring Two(int n)
{
    return (n < 10 ? L"0" : L"") + std::to_wstring(n);
}

dictgen::GreyImage Blank()
{
    dictgen::GreyImage page;
    page.width = kCardWidth;
    page.height = kCardHeight;
    page.pixels.assign(static_cast<size_t>(kCardWidth) * kCardHeight, kPaper);
    return page;
}

// Lines of a UTF-16LE text file with its byte-order mark; empty when it does not open.
std::vector<std::wstring> Utf16Lines(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::wstring> lines(1);
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const wchar_t c =
            static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
        if (c == L'\n')
            lines.emplace_back();
        else if (c != L'\r')
            lines.back() += c;
    }
    lines.erase(std::remove(lines.begin(), lines.end(), std::wstring()), lines.end());
    return lines;
}

} // namespace

wchar_t CheckCharacter(const std::wstring& first17)
{
    int sum = 0, weight = 1;
    for (size_t i = first17.size(); i-- > 0;) {
        weight = weight * 2 % 11;
        sum += (first17[i] - L'0') * weight;
    }
    const int check = (12 - sum % 11) % 11;
    return check == 10 ? L'X' : static_cast<wchar_t>(L'0' + check);
}

CardRenderer::CardRenderer(const std::string& engineDir) : m_font(dictgen::FindFont("wqy-microhei.ttc"))
{
    m_authorities = Utf16Lines(engineDir + "SidIssueAuthority.txt");
    CFieldDictionaries dics;
    CAddress address;
    const CStdStr<wchar_t> path((CCommanfuncIDCard::s2ws(engineDir) + L"ProvName.txt").c_str());
    if (!address.EnsureTree(dics, path))
        return;
    for (const CGroupAddress& p : address.Tree().provinces)
        for (const CSecondAddress& c : p.vecSecond)
            for (const CThirdAddress& k : c.vecThird)
                m_places.push_back({Text(p.name), Text(c.name), Text(k.name)});
}

CardText CardRenderer::Draw(std::mt19937& rng) const
{
    CardText t;
    t.name = static_cast<wchar_t>(charfreq::kSurnameList[rng() % 60]);
    const int given = 1 + static_cast<int>(rng() % 2);
    for (int k = 0; k < given; ++k)
        t.name += static_cast<wchar_t>(charfreq::kGivenNameList[rng() % 300]);
    const bool male = rng() % 2 == 0;
    t.sex = male ? L"男" : L"女";
    t.nation = kNations[rng() % (sizeof(kNations) / sizeof(kNations[0]))];
    const int year = 1950 + static_cast<int>(rng() % 55), month = 1 + static_cast<int>(rng() % 12),
              day = 1 + static_cast<int>(rng() % 28);
    t.birth = std::to_wstring(year) + L"年" + std::to_wstring(month) + L"月" + std::to_wstring(day) + L"日";
    const Place& place = m_places[rng() % m_places.size()];
    const wchar_t* const streets[] = {L"人民路", L"解放路", L"中山路", L"建设街", L"和平路"};
    t.address =
        place.province + place.city + place.county + streets[rng() % 5] + std::to_wstring(1 + rng() % 200) + L"号";
    std::wstring number;
    for (int i = 0; i < 6; ++i)
        number += static_cast<wchar_t>(L'0' + (i == 0 ? 1 + rng() % 6 : rng() % 10));
    number += std::to_wstring(year) + Two(month) + Two(day);
    for (int i = 0; i < 2; ++i)
        number += static_cast<wchar_t>(L'0' + rng() % 10);
    number += static_cast<wchar_t>(L'0' + (male ? 1 + 2 * (rng() % 5) : 2 * (rng() % 5)));
    t.number = number + CheckCharacter(number);
    t.authority = m_authorities[rng() % m_authorities.size()];
    const int from = 2005 + static_cast<int>(rng() % 15);
    const std::wstring md = L"." + Two(month) + L"." + Two(day);
    t.validity = std::to_wstring(from) + md + L"-" + std::to_wstring(from + 20) + md;
    return t;
}

double CardRenderer::InkWidth(const std::u32string& text, double capHeight)
{
    dictgen::GreyImage probe;
    std::vector<dictgen::Box> boxes;
    if (!m_font.RenderLine(U"H", 100, probe, boxes) || boxes.empty() || boxes.front().bottom <= boxes.front().top)
        return 0;
    const double cap = boxes.front().bottom - boxes.front().top;
    if (!m_font.RenderLine(text, 100, probe, boxes) || boxes.empty())
        return 0;
    return (boxes.back().right - boxes.front().left) * capHeight / cap;
}

dictgen::GreyImage CardRenderer::Front(const CardText& t)
{
    dictgen::GreyImage page = Blank();
    using docpages::PageRenderer;
    const struct
    {
        const char32_t* label;
        double x, y;
    } labels[] = {{U"姓名", 70, 90},  {U"性别", 70, 200}, {U"民族", 450, 200},
                  {U"出生", 70, 310}, {U"住址", 70, 420}, {U"公民身份号码", 70, 682}};
    for (const auto& l : labels)
        PageRenderer::DrawText(page, m_font, l.label, l.x, l.y, 24, false);
    PageRenderer::DrawText(page, m_font, U32(t.name), 230, 84, 40, false);
    PageRenderer::DrawText(page, m_font, U32(t.sex), 230, 198, 30, false);
    PageRenderer::DrawText(page, m_font, U32(t.nation), 600, 198, 30, false);
    PageRenderer::DrawText(page, m_font, U32(t.birth), 230, 308, 30, false);
    // A real card wraps a long address onto further lines; this card's address field is one line, so an address
    // that would run past x = kAddressEnd at its usual cap height is printed smaller, to end there.
    const std::u32string address = U32(t.address);
    const double width = InkWidth(address, kAddressHeight);
    if (230 + width > kAddressEnd)
        PageRenderer::DrawText(page, m_font, address, 230, 418, kAddressEnd - 230, true);
    else
        PageRenderer::DrawText(page, m_font, address, 230, 418, kAddressHeight, false);
    PageRenderer::DrawText(page, m_font, U32(t.number), 430, 680, 36, false);
    return page;
}

dictgen::GreyImage CardRenderer::Back(const CardText& t)
{
    dictgen::GreyImage page = Blank();
    using docpages::PageRenderer;
    PageRenderer::DrawText(page, m_font, U"中华人民共和国", 380, 150, 50, false);
    PageRenderer::DrawText(page, m_font, U"居民身份证", 330, 300, 80, false);
    PageRenderer::DrawText(page, m_font, U"签发机关", 250, 562, 24, false);
    PageRenderer::DrawText(page, m_font, U"有效期限", 250, 682, 24, false);
    PageRenderer::DrawText(page, m_font, U32(t.authority), 480, 558, 30, false);
    PageRenderer::DrawText(page, m_font, U32(t.validity), 480, 680, 30, false);
    return page;
}

dictgen::GreyImage Shoot(const dictgen::GreyImage& page, bool mild, std::mt19937& rng)
{
    docpages::Shot shot = docpages::RandomShot(rng);
    if (mild) {
        shot.dx /= 4;
        shot.dy /= 4;
        shot.scale = 1.0 + (shot.scale - 1.0) / 4;
        shot.tiltDegrees /= 4;
    }
    return docpages::Photograph(page, shot, rng);
}

} // namespace idcardgen
