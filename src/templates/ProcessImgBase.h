// The base of every preprocessing unit and the record of one captured image with its processed copy.
#pragma once

#include "image/ImageTypes.h"
#include "image/RawImage.h"
#include "templates/Markup.h"

#include <cstdint>
#include <memory>
#include <vector>

// One captured image of a request: its light, the image as loaded, the copy the units process (empty until the
// first unit runs over it), the resolution the loader gave and the load flag tested by the nEnable rule (1 for
// images loaded by path, the caller's value for raw pixels, 0 otherwise).
class CRawImagePlus
{
public:
    LIGHTTYPE lightType = static_cast<LIGHTTYPE>(0);
    CRawImage srcImage;
    CRawImage dstImage;
    int32_t nResolutionX = 0;
    int32_t nResolutionY = 0;
    int32_t nLoadFlag = 0;
};

// A configurable preprocessing unit, built by type code and owned by the step records CProcessImage and
// CAutoProcess. A unit that processes the images of a request keeps the indices it has processed (or decided to
// skip), so running it again over the same vector changes nothing.
class CProcessImgBase
{
public:
    CProcessImgBase() = default;
    CProcessImgBase(const CProcessImgBase&) = default;
    CProcessImgBase& operator=(const CProcessImgBase&) = default;
    virtual ~CProcessImgBase() = default;

    // Finds the unit's own element among the following siblings and reads its settings; 1 found, 0 not.
    virtual int Read(CMarkup& xml) = 0;
    // Templates are never written: 1, nothing written.
    virtual int Save(CMarkup& xml) = 0;
    // Process rectangle from 1/10000 of the image to pixels, in place; 1.
    virtual int Convert(int width, int height);
    // Processes one image in place.
    virtual int Process(CRawImage& image) = 0;
    // Processes the processed images of a request; reference is the index of the image that decides.
    virtual int ProcessImageALL(std::vector<CRawImagePlus>& images, int reference) = 0;
    virtual void SetProcessType(int a, int b);
    virtual void SetCropInfo(tagRECT rect, bool flag, float value);
    virtual void GetAutoProcessInfo(int& a, bool& b, bool& c);
    virtual void GetAutoProcessScaleInfo(int& a, int& b);
    virtual void SetFourConers(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    // Forgets which images were processed.
    virtual void RemoveTemporaryData();
    virtual int IsHaveProcessed(int index);
    // Maps a point of the processed image back to the image before this unit; the base leaves it, 1.
    virtual int InverseMappingPoint(std::vector<CRawImagePlus>& images, tagPOINT& point);
    // A new unit of the same kind with all settings and state copied (what copying a step does).
    virtual std::unique_ptr<CProcessImgBase> Clone() const = 0;

    // Enters the current element, reads its first RECT child into the process rectangle and leaves.
    void GetProcessRect(CMarkup& xml);
    int SetResolution(int x, int y);
    int GetRatio() const { return m_nRatio; }
    // The nEnable rule against the load flag of the reference image: 3 runs, 1 runs only for flag 0, 2 only for
    // flag 1, anything else never. When the unit does not run, every image index not yet processed is marked, so
    // that the rest of ProcessImageALL touches nothing. True when the unit runs.
    bool Check(std::vector<CRawImagePlus>& images, int reference);

    tagRECT m_rcProcess;
    int32_t m_nResolutionX = 0;
    int32_t m_nResolutionY = 0;
    int32_t m_nRatio = 0;
    int32_t nEnable = 3;
    std::vector<int32_t> m_vecProcessed;

protected:
    // The processed image of image i becomes a copy of its source when it has no pixel rows.
    static void PrepareImage(std::vector<CRawImagePlus>& images, size_t i);
    void MarkImage(size_t i) { m_vecProcessed.push_back(static_cast<int32_t>(i)); }
    bool IsMarked(size_t i) const;

    // The ProcessImageALL variants shared by the units. Each returns 1 at once when reference is not an index of
    // images.
    // Each unprocessed image: prepare, Process the processed image, mark; returns result.
    int ProcessEach(std::vector<CRawImagePlus>& images, int reference, int result);
    // Each unprocessed image: prepare; only a 24-bit processed image is processed and marked; returns 0.
    int ProcessColourOnly(std::vector<CRawImagePlus>& images, int reference);
    // Each unprocessed image: prepare, Process, the source becomes a copy of the processed image, mark. With
    // stopOnFailure a result other than 0 from Process ends the loop and is returned; otherwise 0.
    int ProcessEachReplacingSource(std::vector<CRawImagePlus>& images, int reference, bool stopOnFailure);
};

// The Clone of a unit class, written once.
template <typename Unit> class CProcessUnit : public CProcessImgBase
{
public:
    std::unique_ptr<CProcessImgBase> Clone() const override
    {
        return std::make_unique<Unit>(static_cast<const Unit&>(*this));
    }
};
