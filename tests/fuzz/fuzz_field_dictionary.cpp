// The field dictionary files: the same bytes read as every flat list, the commercial codes, the misspelling pairs,
// the nested province and division trees, the merge rules' lists and the country names.
#include "FuzzSupport.h"

#include "postprocess/CountryCodeProcessor.h"
#include "postprocess/FieldDictionary.h"
#include "postprocess/OutputOptimizationProcess.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Wide;
    using fuzzsupport::WriteScratch;
    const std::string dir = fuzzsupport::ScratchFolder();
    const CStdStr<wchar_t> path(Wide(WriteScratch("dictionary.txt", data, size)));
    WriteScratch("AdminDiv.txt", data, size);
    WriteScratch("AdminDivCode.txt", data, size);
    WriteScratch("country_names.txt", data, size);

    CFieldDictionaries dictionaries;
    dictionaries.LoadIssueAuthorityFile(path);
    dictionaries.LoadCondidateAuthority4ITS(path);
    dictionaries.LoadModelFile(path);
    dictionaries.LoadVehicleType(path);
    dictionaries.LoadPlaceFile(path);
    dictionaries.loadData(path);
    dictionaries.LoadSpecialAddressFile(path);
    dictionaries.LoadProvinceFile(path);
    dictionaries.LoadAdminDivFiles(CStdStr<wchar_t>(Wide(dir)));
    dictionaries.Free();

    std::vector<CStdStr<wchar_t>> list;
    COutputOptimizationProcess::ReadDictionaryFile(path, list);

    CCountryCodeProcessor countries;
    if (countries.ReadDicFile(CStdStr<wchar_t>(Wide(dir))) == 1) {
        CStdStr<wchar_t> name;
        countries.GetCountryName(CStdStr<wchar_t>(L"CHN"), true, name);
    }
    return 0;
}
