// A small engine directory written into a scratch folder: template list, card and region descriptions, the three
// fixed templates and three document templates (main id 2 with one sub-template, 5 with three, 31). The light
// classifier files are copied from the repository's data/engine.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace processfixture {

inline void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline std::string Template(int mainId, const std::string& subTemplates = "")
{
    std::string body = "<CIDCardTemplate nMainDocumentID=\"" + std::to_string(mainId) +
                       "\" chDocumentName=\"doc\" engDocumentName=\"doc\">";
    if (!subTemplates.empty())
        body += "<vecSubTemplate>" + subTemplates + "</vecSubTemplate>";
    return body + "</CIDCardTemplate>";
}

inline std::string TemplateFile(const std::string& templates)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<IDCARD>" + templates + "</IDCARD>\n";
}

// Writes the engine directory; list names the template list file ("IDCARDS.xml" or "IDCARDV.xml").
inline void WriteEngineDirectory(const std::filesystem::path& dir, const std::string& list = "IDCARDS.xml")
{
    namespace fs = std::filesystem;
    fs::create_directories(dir);
    WriteFile(dir / list, TemplateFile("<TemplatePath>2.xml</TemplatePath><TemplatePath>5.xml</TemplatePath>"
                                       "<TemplatePath>31.xml</TemplatePath>"));
    WriteFile(dir / "CARDINFO.xml",
              TemplateFile("<CardInfo chnName=\"\xE8\xBA\xAB\xE4\xBB\xBD\xE8\xAF\x81\" engName=\"Resident card\" "
                           "mainId=\"2\" regionCode=\"156\" autoClass=\"1\" sizeType=\"1\"/>"
                           "<CardInfo chnName=\"x\" engName=\"Permit\" mainId=\"5\" regionCode=\"999\"/>"));
    WriteFile(dir / "COUNTRY_REGION_INFO.xml",
              TemplateFile("<RegionInfo chnName=\"\xE4\xB8\xAD\xE5\x9B\xBD\" engName=\"China\" code=\"156\"/>"));
    WriteFile(dir / "IDCMRZ2.xml", TemplateFile(Template(1034)));
    WriteFile(dir / "IDCMRZ3.xml", TemplateFile(Template(1033)));
    WriteFile(dir / "Judge2_31.xml", TemplateFile(Template(18006)));
    WriteFile(dir / "2.xml", TemplateFile(Template(2)));
    WriteFile(dir / "5.xml", TemplateFile(Template(5, "<CSubTemplate nSubID=\"1\"/><CSubTemplate nSubID=\"2\"/>"
                                                      "<CSubTemplate nSubID=\"3\"/>")));
    WriteFile(dir / "31.xml", TemplateFile(Template(31)));
    fs::path classifiers = fs::path(IDCARD_SOURCE_DIR) / "data" / "engine";
    for (const char* name : {"ZEVClassifier.xml", "ZEVClassifierMRZ.xml"})
        fs::copy_file(classifiers / name, dir / name, fs::copy_options::overwrite_existing);
}

} // namespace processfixture
