// CFullImage runs field location and reading of one document template over the images of one request: regions in
// process order are placed, their lines found and read (location pass), then their recognition units produced
// (recognition pass), and the portrait region cut out. Everything found is written into the template copy.
//
// Coordinates: every rectangle handed on is right/bottom exclusive, as in the raster record. The inclusive boxes
// of the ruled-line detector and the 1-based inclusive boxes of CImageTool::GetConnectedComponent are converted
// where they are read.
#pragma once

#include "image/ImageTypes.h"
#include "image/RawImage.h"
#include "locate/ImageTool.h"
#include "locate/RegionProcess.h"
#include "templates/IDCardTemplate.h"
#include "templates/ProcessImgBase.h"

#include <vector>

class CFullImage : public CImageTool
{
public:
    void SetCurrentRegionType(const std::vector<int>& types) { m_vecRegionType = types; }
    // Lets the recognition units use the caller's O/0 decision, whose model then stays loaded from one request to
    // the next; null returns to a decision of this driver's own. The processor must outlive the driver's calls.
    void SetOAnd0Processor(CMRZ_O_0_Processor* processor)
    {
        m_regionProcess.m_recogUnitProcess.m_pSharedOAnd0 = processor;
    }
    // 1 when the region's type is one to process.
    int IsNeedProcess(const CRegion& region) const;
    // 1 when width x height has the aspect of the card size type.
    static int ConfirmImageRatio(int sizeType, int width, int height);
    // Anchors to pixels. 1.
    int Convert(CIDCardTemplate& templ, int width, int height);
    // Locates and reads the template's regions. 0; 1 for an empty image list.
    int Process(CIDCardTemplate& templ, std::vector<CRawImagePlus>& images);
    // The same passes for the MRZ classification road. 0; 1 for an empty image list.
    int ClassifyMRZCard(CIDCardTemplate& templ, std::vector<CRawImagePlus>& images);
    // Re-derives the card's extent from a line of known content and re-cuts every image to it. 0.
    int reconvert(CIDCardTemplate& templ, int regionPos, std::vector<CRawImagePlus>& images, int w, int h);
    int GetHeadImage(CRawImage& image);
    void SetHeadImage(const CRawImage& image);
    int GetHeadImagePos(tagRECT& rect);
    // Per output field: its index, and the character rectangles of its units. 0.
    int GetAllRecogResultPos(CIDCardTemplate& templ, std::vector<std::vector<tagRECT>>& rects,
                             std::vector<int>& indices);

    CRawImage m_imgHead;
    tagRECT m_rcHead;
    CStdStringW m_strAllIndex;
    CRegionProcess m_regionProcess;
    std::vector<int> m_vecRegionType;

private:
    // The region's images of the request: copies prepared by its units, or the request images themselves where
    // the region has no unit and the image already carries its light type. The region process reads them.
    void PrepareImages(CRegion& region, std::vector<CRawImagePlus>& images, std::vector<CRawImage>& copies);
    int Run(CIDCardTemplate& templ, std::vector<CRawImagePlus>& images, bool mrzCard);
};
