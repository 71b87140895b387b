// A whole template file as the controller reads it (expanded into sets, each region converted to pixels as a
// working copy is before use), the single-template reader, and the list, card and country readers over the same
// bytes.
#include "FuzzSupport.h"
#include "templates/IDCardTemplate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::wstring path = fuzzsupport::Wide(fuzzsupport::WriteScratch("input.xml", data, size));
    const CStdStringW file(path);
    CIDCardTemplate reader;
    reader.SetCurrentPath(CStdStringW(fuzzsupport::Wide(fuzzsupport::ScratchFolder())));
    std::vector<std::vector<CIDCardTemplate>> sets;
    std::vector<CProcessImage> globals;
    if (reader.ReadIDCardTemplate(file, sets, globals) == 0)
        for (std::vector<CIDCardTemplate>& set : sets)
            for (CIDCardTemplate& t : set) {
                CIDCardTemplate copy(t);
                for (CRegion& region : copy.vecRegion)
                    region.Convert(1200, 800);
                int r = 0, l = 0, u = 0;
                copy.GetLayerIndex(1, r, l, u);
                copy.GetOutputResultIndex(L"Name");
            }
    CIDCardTemplate single;
    single.LoadSingleTemplate(file);

    std::vector<CStdStringW> paths;
    reader.ReadTemplateList(file, globals, paths);
    reader.StoreMinorTemplatePath(file, paths);
    std::vector<CCardDescripInfo> cards;
    reader.ReadCardInfo(file, cards);
    std::vector<CCountryRegionInfo> regions;
    reader.ReadRegionInfo(file, regions);
    return 0;
}
