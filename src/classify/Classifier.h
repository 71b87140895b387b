// CClassifier: the document-class classifier behind the classifier library's exported functions. One XML file
// lists its filters, its classification templates, the character engines the filters read with and the image
// preparation. A classification prepares the image and passes the valid templates through the selected filters
// in file order, each narrowing and ranking the candidates; the first remaining candidate is the result.
#pragma once

#include "classify/ClassifierOcr.h"
#include "classify/FilterBase.h"
#include "classify/Template.h"
#include "base/StdStr.h"
#include "image/RawImage.h"

#include <cstdint>
#include <memory>
#include <vector>

// One character engine of the "OCRTovel" section.
struct OCR_TOVEL_TYPE
{
    int32_t nMainType = 0;
    int32_t nSubType = 0;
    // "LibPath": kept; engines load from the configuration directory.
    CStdStringW strLibPath;
    bool bLoaded = false;
};

class CClassifier
{
public:
    CClassifier() = default;
    CClassifier(const CClassifier&) = delete;
    CClassifier& operator=(const CClassifier&) = delete;
    virtual ~CClassifier();

    // Reads the configuration: 0 success; 1 the file does not load as XML; 2 no filter could be set up; 3 no
    // template. When already initialised it only selects all filters again (0).
    int Init(const wchar_t* configPath);
    // 1 when a decision was reached (the result may still be null), 0 otherwise.
    int Classify(CRawImage& image, int xDpi, int yDpi);
    // The result of the last classification, or null (also when not initialised).
    CTemplate* GetResult() const { return m_bInit ? m_pResult : nullptr; }
    // 0 when not initialised; else 1 with the result's ids and name (at most 259 characters and a terminator), or
    // -1, -1 and "Undefined" without a result.
    int GetResult(int& mainId, int& subId, wchar_t* name) const;
    // Valid templates and filters; 1 when not initialised, else the codes of the exported functions.
    int SetValidTpls(int mainId);
    int AddValidTpl(int mainId, const int* subIds, int count);
    void ClearValidTpls() { m_vecValidTpls.clear(); }
    int SetValidFilters(int mask);
    // Releases filters, templates and the engine list; clears the flag.
    void Free();

    // The character reader of the engines and of the filters that read text (the controller's by default).
    void SetOcr(CClassifierOcr* ocr);
    bool IsInit() const { return m_bInit; }
    const CStdStringW& ConfigDirectory() const { return m_strConfigDir; }

    // Image preparation: a grey working image, optionally without its black border and levelled.
    bool PreprocessImage(CRawImage& src, CRawImage& work);
    int EraseBlackBorder(CRawImage& src, CRawImage& dst);
    int TiltCorrection(CRawImage& image);

    std::vector<std::unique_ptr<CFilterBase>> m_vecFilters;
    std::vector<int32_t> m_vecValidFilters;
    std::vector<OCR_TOVEL_TYPE> m_vecOcrTovel;
    CStdStringW m_strDllPath;
    bool m_bEraseBlackBorder = false;
    int32_t m_nEraseBlackBorderMethod = 1;
    bool m_bTiltCorrection = false;
    float m_fTiltThresh = 0.000001f;
    float m_fEraseBlackBorderThresh = 0.7f;
    // 1 keeps a best guess when the filters reject every candidate.
    int32_t m_nOutputType = 0;
    std::vector<std::unique_ptr<CMainTemplate>> m_vecMainTpls;
    std::vector<CTemplate*> m_vecValidTpls;
    int32_t m_nTplCount = 0;

private:
    bool LoadFilter(CMarkup& xml);
    std::unique_ptr<CFilterBase> CreateFilter(int typeId);
    bool LoadTemplate(CMarkup& xml);
    void LoadOcrTovelTpl(CMarkup& xml);
    void LoadImgPreprocess(CMarkup& xml);
    void LoadOcrLib();
    void FreeFilters();
    void FreeTpls();
    void FreeOcrLib() { m_vecOcrTovel.clear(); }
    // Puts the reader at the section of that name below the document element, searched from the document's
    // start; false when there is none.
    static bool FindSection(CMarkup& xml, const wchar_t* name);

    CTemplate* m_pResult = nullptr;
    bool m_bInit = false;
    CStdStringW m_strConfigDir;
    CClassifierOcr* m_pOcr = &DefaultClassifierOcr();
};
