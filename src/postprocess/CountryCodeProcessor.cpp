/*
 * Loads the country names into three parallel vectors, where one index stands for one country, and
 * finds a name by scanning the codes in file order. A successful load is kept until Free.
 */
#include "postprocess/CountryCodeProcessor.h"

#include "postprocess/FieldDictionary.h"

int CCountryCodeProcessor::ReadDicFile(const CStdStr<wchar_t>& dir)
{
    if (m_bLoaded)
        return 1;
    Free();
    std::vector<uint16_t> units;
    // A failed open leaves the loaded flag false, so a later call tries again.
    if (!dicfile::ReadUnits(dir + L"country_names.txt", units))
        return 0;
    for (const DicEntry& e : dicfile::SplitFlat(units, dicfile::FlatRules{})) {
        CStdStr<wchar_t> line = dicfile::EntryText(e);
        const int first = line.Find(L'|');
        if (first < 0 || first >= 4)
            continue;
        const int second = line.Find(L'|', first + 1);
        if (second < 0)
            continue;
        m_vecCode.push_back(line.Left(first));
        m_vecEnglish.push_back(line.Mid(first + 1, second - first - 1));
        // All three vectors grow together, only after both separators were found; a further bar
        // stays in the Chinese name.
        m_vecChinese.push_back(line.Mid(second + 1));
    }
    m_bLoaded = true;
    return 1;
}

int CCountryCodeProcessor::GetCountryName(const CStdStr<wchar_t>& code, bool english, CStdStr<wchar_t>& name) const
{
    if (!m_bLoaded)
        return 1;
    for (size_t i = 0; i < m_vecCode.size(); ++i)
        if (m_vecCode[i] == code) {
            name = english ? m_vecEnglish[i] : m_vecChinese[i];
            return 0;
        }
    return 2;
}

void CCountryCodeProcessor::Free()
{
    m_vecCode.clear();
    m_vecEnglish.clear();
    m_vecChinese.clear();
    m_bLoaded = false;
}
