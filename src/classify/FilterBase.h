// The filter interface of the document-class classifier: CFilterBase (a filter narrows and ranks the candidate
// templates of a classification) with its result record CFilterResult, and the registry through which each filter
// type makes itself known by its type id.
#pragma once

#include "classify/ClassifierOcr.h"
#include "classify/Template.h"
#include "base/StdStr.h"
#include "image/RawImage.h"
#include "templates/Markup.h"

#include <cstdint>
#include <memory>
#include <vector>

class CFilterBase
{
public:
    virtual ~CFilterBase() = default;
    // Reads the filter's element (the reader's current element) and its children; false on failure.
    virtual bool Init(CMarkup* xml, CStdStr<wchar_t> configDir) = 0;
    // Fills the valid templates, best first; 0 means the classification fails.
    virtual int Filter(CRawImage& image, int xDpi, int yDpi, const std::vector<CTemplate*>& candidates) = 0;

    // Appends the valid templates to out.
    void GetValidTemplates(std::vector<CTemplate*>& out) const;
    // Appends to the valid templates: all when matched is empty, matched when others is empty; otherwise the
    // templates of all in order, those of others where they stand, each one of matched replaced by the next of
    // matched in matched's order, the rest dropped.
    void SortOutputTpls(const std::vector<CTemplate*>& all, const std::vector<CTemplate*>& matched,
                        const std::vector<CTemplate*>& others);
    // The character reader of the filters that read text.
    void SetOcr(CClassifierOcr* ocr) { m_pOcr = ocr != nullptr ? ocr : &DefaultClassifierOcr(); }
    CClassifierOcr& Ocr() const { return *m_pOcr; }
    // Reads the character in box of the read image, a copy of a region of width x height pixels in the depth the
    // engine reads: the box is clipped to the region first. 0 with the result filled, else nonzero (also for a box
    // with nothing left or an empty image).
    int ReadBox(CRawImage& read, tagRECT box, int width, int height, OCR_RESULT& result) const;
    // Reads the "TypeID" (hexadecimal) and "Order" every filter element carries into m_nTypeID and order; false
    // when either is missing.
    bool ReadTypeAndOrder(CMarkup& xml, int32_t& order);

    std::vector<CTemplate*> m_vecValidTpls;
    float m_fThresh = 0.0f;
    int32_t m_nTypeID = 0;
    CStdStringW m_strName;

private:
    CClassifierOcr* m_pOcr = &DefaultClassifierOcr();
};

class CFilterResult
{
public:
    virtual ~CFilterResult() = default;

    static bool Up(const CFilterResult& a, const CFilterResult& b) { return a.score < b.score; }
    static bool Down(const CFilterResult& a, const CFilterResult& b) { return a.score > b.score; }
    static bool NumUp(const CFilterResult& a, const CFilterResult& b) { return a.number < b.number; }
    static bool NumDown(const CFilterResult& a, const CFilterResult& b) { return a.number > b.number; }
    static bool RecogDistUp(const CFilterResult& a, const CFilterResult& b) { return a.distance < b.distance; }

    float score = 0.0f;
    // Position of the template in the list the filter scored.
    int32_t index = 0;
    int32_t number = 0;
    float distance = 0.0f;
    std::vector<int32_t> matchPos;
};

using FilterFactory = std::unique_ptr<CFilterBase> (*)();

template <typename Filter> std::unique_ptr<CFilterBase> MakeFilter()
{
    return std::make_unique<Filter>();
}

// Registers the filter of one type id (0x1, 0x2, 0x4 or 0x8; others are refused) for the registrar's lifetime.
class CFilterRegistrar
{
public:
    CFilterRegistrar(int typeId, FilterFactory factory);
    ~CFilterRegistrar();
    CFilterRegistrar(const CFilterRegistrar&) = delete;
    CFilterRegistrar& operator=(const CFilterRegistrar&) = delete;
    bool Accepted() const { return m_bAccepted; }

private:
    int m_nTypeId;
    bool m_bAccepted;
    FilterFactory m_previous = nullptr;
};

// A new filter of that type id, or null when no filter of that type is built.
std::unique_ptr<CFilterBase> CreateFilterOfType(int typeId);
