// CClassifierLight: the light classifier of engine types 1, 2, 7 and 8. An XML classifier file in the engine
// directory describes a chain of filters (size and text) over a list of classification templates; a classification
// runs the chain over the templates of the requested document types and answers the first one left.
#pragma once

#include "classify/ID.h"
#include "classify/IDClassTemplate.h"
#include "classify/IDClassifierBase.h"
#include "base/StdStr.h"
#include "templates/Markup.h"
#include "templates/ProcessImgBase.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace libIDCardQuelby {

class CClassifierLight
{
public:
    CClassifierLight() = default;
    CClassifierLight(const CClassifierLight&) = delete;
    CClassifierLight& operator=(const CClassifierLight&) = delete;
    ~CClassifierLight() { Free(); }

    // Releases what was loaded, then reads engineDir + fileName: 0; -1 the file does not load as XML; -2 no
    // "Classifier" element; -3 the filters fail to read (none is kept); -4 no "TemplateList".
    int Init(const wchar_t* engineDir, const wchar_t* fileName, int engineType);

    // Chooses among the requested types: 0 with the ids written; -1 empty request list; -2 no result; or the
    // nonzero code of the filter that stopped the chain.
    int Classify(std::vector<CRawImagePlus>& images, CClassifierHost& controller, std::vector<CID> const& requested,
                 int& mainId, int& subId);
    int Classify(std::vector<CRawImagePlus>& images, CClassifierHost* controller, std::vector<CID> const& requested,
                 int& mainId, int& subId);
    // The same over all enabled templates, for machine-readable-zone documents; the answer must be requested.
    int ClassifyMRZCard(std::vector<CRawImagePlus>& images, CClassifierHost& controller,
                        std::vector<CID> const& requested, int& mainId, int& subId);
    int ClassifyMRZCard(std::vector<CRawImagePlus>& images, CClassifierHost* controller,
                        std::vector<CID> const& requested, int& mainId, int& subId);
    // The templates of size type 4, without a request list: -3 when there is none, else -4 (no filter of type 2).
    int ClassifyCCJR(std::vector<CRawImagePlus>& images, CClassifierHost& controller, int& mainId, int& subId);
    int ClassifyCCJR(std::vector<CRawImagePlus>& images, CClassifierHost* controller, int& mainId, int& subId);

    // Frees the filters and the templates.
    void Free();

    // 1 when the template's main id is the main id of a requested entry, else 0.
    int isHit(CIDClassTemplate* tpl, std::vector<CID> const& requested);
    int ReadFilters(CMarkup& xml, int engineType);
    int ReadTemplates(CMarkup& xml, int engineType);

    std::vector<std::unique_ptr<CIDClassifierBase>> m_vecFilters;
    std::vector<std::unique_ptr<CIDClassTemplate>> m_vecEnabledTemplates;
    std::vector<std::unique_ptr<CIDClassTemplate>> m_vecOtherTemplates;
    CStdStringW m_strEngineDir;
    // Image rotation of the last classification that ran a filter and found a result (1 or 2: upside down).
    int32_t m_nImageRoate = 0;

private:
    int ClassifyCCJRTemplates();
};

} // namespace libIDCardQuelby
