// The card and multi-document croppers as the service's border, auto-crop and image-list drivers run them: the
// auto-cropper (document regions, photo side, straight borders), the identity-card cloud cropper, the
// multi-document cropper and the invoice frame finder. One cropper per call, except the straight-border detector,
// which the service keeps for its direction getter.
//
// Auto-crop regions are image pixels with one auto-crop code and one skew (radians, positive when the text rises
// to the right) each. Output sizes reach the image-list croppers as (height, width). Corners run top-left,
// top-right, bottom-left, bottom-right.
#pragma once

#include "image/RawImage.h"
#include "ipservice/SIDDLCrop.h"

#include <functional>
#include <memory>
#include <vector>

class IIPAutoCrop
{
public:
    virtual ~IIPAutoCrop() = default;
    virtual int AutoCrop(CRawImage& image, int type) = 0;
    virtual int AutoPhotoCrop(CRawImage& image, int type) = 0;
    // The regions, codes, skews and flag byte of the last crop.
    virtual const std::vector<tagRECT>& Regions() const = 0;
    virtual const std::vector<int>& Codes() const = 0;
    virtual const std::vector<float>& Angles() const = 0;
    virtual bool Flag() const = 0;
    virtual void SetProdCardType(int a, int b, int c) = 0;
    // 1 found, 2 angle too large, 0 empty or small, -301 to -304 the failing stage.
    virtual int ProdDetectCardBorder(CRawImage& image, bool& f1, bool& f2, int& x1, int& y1, int& x2, int& y2, int& x3,
                                     int& y3, int& x4, int& y4, bool opt1, float opt2, bool opt3) = 0;
    virtual int ProdGetDirectAngle(int& direction, float& angle) = 0;
};

class IIPCloudIDCard
{
public:
    virtual ~IIPCloudIDCard() = default;
    // 1 when cards were found and rectified to height x width, else 0.
    virtual int Process(int type, CRawImage* image, int height, int width) = 0;
    // The crops, front first; their number.
    virtual int GetPTResult(std::vector<CRawImage>& out) = 0;
};

class IIPCloudGeneral
{
public:
    virtual ~IIPCloudGeneral() = default;
    // The type on success with out filled, else a negative code.
    virtual int ProcessAll(std::vector<CRawImage>& out, CRawImage& image, int type, int height, int width) = 0;
    virtual int ProcessAllDL(CSIDDLCrop& slot, std::vector<CRawImage>& out, CRawImage& image, int type, int height,
                             int width) = 0;
    virtual int HCPProcess(CRawImage& image, int type, int& x1, int& y1, int& x2, int& y2, int& x3, int& y3, int& x4,
                           int& y4) = 0;
    virtual int BCProcess(CRawImage& image, int type, bool& flag, float& value, int& x1, int& y1, int& x2, int& y2,
                          int& x3, int& y3, int& x4, int& y4) = 0;
};

class IIPCloudVAT
{
public:
    virtual ~IIPCloudVAT() = default;
    virtual int Process(CRawImage& image, int type, int& x1, int& y1, int& x2, int& y2, int& x3, int& y3, int& x4,
                        int& y4) = 0;
};

using IPAutoCropMaker = std::function<std::unique_ptr<IIPAutoCrop>()>;
using IPCloudIDCardMaker = std::function<std::unique_ptr<IIPCloudIDCard>()>;
using IPCloudGeneralMaker = std::function<std::unique_ptr<IIPCloudGeneral>()>;
using IPCloudVATMaker = std::function<std::unique_ptr<IIPCloudVAT>()>;
