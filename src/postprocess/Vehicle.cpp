/*
 * Scores a recognised text against each entry of a loaded list and answers with the best one, or
 * with the last entry as the catch-all when no score is good enough.
 */
#include "postprocess/Vehicle.h"

#include "align/TextMatch.h"

#include <algorithm>

int CVehicle::LoadVehicleType(const CStdStr<wchar_t>& path)
{
    return m_dic.LoadVehicleType(path);
}

CStdStr<wchar_t> CVehicle::GetMaxMatchVehicleType(const CStdStr<wchar_t>& text, int threshold, int* score) const
{
    const DicList& types = m_dic.VehicleTypes();
    if (score != nullptr)
        *score = 0;
    if (types.empty())
        return CStdStr<wchar_t>();
    CTextMatch match;
    int best = 0;
    size_t chosen = types.size() - 1;
    for (size_t i = 0; i < types.size(); ++i) {
        const CStdStr<wchar_t> t = dicfile::EntryText(types[i]);
        const long n = t.GetLength(), m = text.GetLength();
        // The divisor is held at 1 or more for an empty text. Five equal characters with a total
        // of 500 give 500 * 10 / 25 = 200.
        const long s = static_cast<long>(match.MatchTString(text, t)) * (n + m) / std::max(1L, n * m);
        if (s > best) {
            best = static_cast<int>(s);
            chosen = i;
        }
    }
    if (score != nullptr)
        *score = best;
    if (best <= 0 || best < threshold)
        chosen = types.size() - 1;
    return dicfile::EntryText(types[chosen]);
}

void CVehicle::Free()
{
    m_dic.Free();
}
