// The document template: one document type (main and sub type id) with its preprocessing, regions, derived
// fields, anchors, output fields and merge rules, and the readers of the template files, the template lists, the
// card descriptions and the country list. A template element with sub-templates is expanded into one complete
// template per sub-template; the templates of one element form a set.
#pragma once

#include "base/StdStr.h"
#include "templates/Anchor.h"
#include "templates/CardInfo.h"
#include "templates/Markup.h"
#include "templates/OutPutResult.h"
#include "templates/ProcessImage.h"
#include "templates/Region.h"

#include <cstdint>
#include <vector>

enum {
    kDocumentNameLength = 255, // wide characters of a document name, terminator included
};

// Bytes of records one template file may make, every expanded template counted whole (RecordWeight). A real
// template of a few dozen regions and a hundred units with their engines, in a dozen variants, takes some five
// megabytes (a recognition unit alone is nearly 4 KB); a file past this limit is refused as one that does not load,
// before the memory is taken.
constexpr uint64_t kTemplateByteLimit = uint64_t{64} << 20;

// One variant of a template, as a set of changes to it.
class CSubTemplate
{
public:
    CSubTemplate();
    // Finds the next "CSubTemplate"; 0 when none; else reads its attributes and lists; 1.
    int ReadSubTemplate(CMarkup& xml);
    // List "vecSubTemplate" over one working sub-template, cleared first; 1 also when absent.
    static int ReadAllSubTemplate(CMarkup& xml, std::vector<CSubTemplate>& list);
    int Read(CMarkup& xml) { return ReadSubTemplate(xml); }

    int32_t nSubID = 0;
    wchar_t chDocumentName[kDocumentNameLength];
    wchar_t engDocumentName[kDocumentNameLength];
    std::vector<CRegion> vecRegion;
    std::vector<CDeriveUnit> vecDeriveUnit;
    std::vector<CAnchor> vecAnchor;
    std::vector<CMergeUnit> vecMergeUnit;
    std::vector<COutPutResult> vecOutPutResult;
    bool bVariableName = false;
};

class CIDCardTemplate
{
public:
    CIDCardTemplate();
    // Copies leave out the engine directory and the path list.
    CIDCardTemplate(const CIDCardTemplate& other);
    CIDCardTemplate& operator=(const CIDCardTemplate& other);
    ~CIDCardTemplate() = default;

    // ---- files that are not templates (all return 0 on success)
    int SetCurrentPath(const CStdStringW& directory);
    // Global units replaced by the file's; each TemplatePath text, prefixed with the directory, appended. -1 the
    // file does not load, -2 no directory, -3 no template paths afterwards.
    int ReadTemplateList(const CStdStringW& path, std::vector<CProcessImage>& globalUnits,
                         std::vector<CStdStringW>& templatePaths);
    // The bare TemplatePath texts appended. -1, -2, else 0.
    int StoreMinorTemplatePath(const CStdStringW& path, std::vector<CStdStringW>& names);
    // One record per CardInfo appended. -1, -2, -3 when the vector is empty afterwards.
    int ReadCardInfo(const CStdStringW& path, std::vector<CCardDescripInfo>& cards);
    // One record per RegionInfo appended. -1, -2, -3.
    int ReadRegionInfo(const CStdStringW& path, std::vector<CCountryRegionInfo>& regions);

    // ---- template files
    // Reads one template file: global units replaced, one expanded set appended per template element. -1 the
    // file does not load or makes more than kTemplateByteLimit bytes of records (then no set of it is kept); 0
    // otherwise (also without an "IDCARD" root, then nothing is read).
    int ReadIDCardTemplate(const CStdStringW& path, std::vector<std::vector<CIDCardTemplate>>& sets,
                           std::vector<CProcessImage>& globalUnits);
    // Finds the next "CIDCardTemplate" and reads it into this object; 0 when none, else 1.
    int ReadSingleTemplate(CMarkup& xml);
    // Each sub-template into a fresh record; 1.
    int ReadAllSubTemplate(CMarkup& xml);
    // The first template of a file into this object, not expanded; 0 read, 1 not (also when reading or expanding
    // it would pass kTemplateByteLimit).
    int LoadSingleTemplate(const CStdStringW& path);
    // Reads the files of a list (single 0) or one file (single non-zero) through LoadSingleTemplate. -1 and -2 for
    // the list as ReadTemplateList, 1 at the first file that fails, 0 when all were read.
    int ReadIDCardTemplates(const CStdStringW& path, std::vector<std::vector<CIDCardTemplate>>& sets,
                            std::vector<CProcessImage>& globalUnits, int single);
    // Expands this template, as read, into its set: one template per sub-template, or itself with sub id 1.
    // This object is left as the last template of the set.
    void ExpandTemplate(std::vector<CIDCardTemplate>& set);
    static bool CompareRegionOrder(const CRegion& a, const CRegion& b);
    void SortRegions();
    // Position of the first output field whose cellName equals name, or -1.
    int GetOutputResultIndex(const CStdStringW& name) const;
    // First recognition unit with that nIndex in region, line and unit order: 1 with its positions, else 0.
    int GetLayerIndex(int unitIndex, int& region, int& line, int& unit) const;
    int SaveSingleTemplate(CMarkup& xml);

    // Path of the template file of a main id: the engine directory and the number with ".xml", nothing else of the
    // caller's text, so the file stays inside the directory.
    static CStdStringW TemplateFileForMainId(const CStdStringW& directory, int mainId);

    int32_t nMainDocumentID = 0;
    int32_t nSubID = 0;
    wchar_t chDocumentName[kDocumentNameLength];
    wchar_t engDocumentName[kDocumentNameLength];
    int32_t imageSizeType = 0;
    bool bReconverted = false;      // the images were re-cut to a line of known content
    bool bReconvertedImage = false; // set together with bReconverted
    std::vector<CProcessImage> vecProcessImage;
    std::vector<CAutoProcess::AutoProcessMode> vecAutoProcess;
    std::vector<CRegion> vecRegion;
    std::vector<CDeriveUnit> vecDeriveUnit;
    std::vector<CAnchor> vecAnchor;
    std::vector<COutPutResult> vecOutPutResult;
    std::vector<CSubTemplate> vecSubTemplate;
    std::vector<CMergeUnit> vecMergeUnit;
    std::vector<CRecogUnit> vecAllRecogUnit; // filled by post-processing
    CStdStringW m_strCurrentPath;
    std::vector<CStdStringW> m_vecTemplatePath;
    bool bVariableName = false;

private:
    void CopyContent(const CIDCardTemplate& other);
    // Records ExpandTemplate makes from this template as read.
    uint64_t ExpansionWeight() const;
    // Opens a file given to a reader; false when it does not load.
    static bool LoadFile(CMarkup& xml, const CStdStringW& path);
    // Loads a list file and runs read inside its IDCARD root (nothing without one): -1 the file does not load, -2
    // no directory, else 0.
    template <class Read> int ReadListFile(const CStdStringW& path, Read read) const;
    // Appends the TemplatePath texts at the current level.
    void ReadTemplatePaths(CMarkup& xml, std::vector<CStdStringW>& out, bool prefix) const;
};

// Templates are never written: 1.
int SaveIDCardTemplate(const CStdStringW& path, std::vector<CIDCardTemplate>& templates);
