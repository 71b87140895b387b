// The image-analysis service as the auto-processing units and the template auto-cropper reach it: the card
// cropper, the text-direction judge and the four-corner finders. The service sits above the templates, so it
// installs its flat functions here itself (service/AutoProcessBinding.cpp); a test puts a recording fake in their
// place for the registrar's lifetime.
#pragma once

#include "image/RawImage.h"

#include <vector>

class IAutoProcessService
{
public:
    virtual ~IAutoProcessService() = default;
    virtual int AutoCropImage(unsigned char** rows, int width, int height, int bitCount, int cropType, int& count,
                              bool& flag) = 0;
    virtual int GetCropRegion(int index, int& left, int& top, int& right, int& bottom, int& direction,
                              float& angle) = 0;
    virtual int JudgeTextDirect(unsigned char* pixels, int width, int height, int bitCount, int mode,
                                int& direction) = 0;
    virtual int PTFindFourCorners(std::vector<CRawImage>& results, CRawImage* image, int type, int width,
                                  int height) = 0;
    virtual int PTFindFourCornersDL(const wchar_t* directory, std::vector<CRawImage>& results, CRawImage* image,
                                    int type, int width, int height) = 0;
};

// The service the units call now: the registered one, else the library's own (the image-analysis service's flat
// functions, which service/ installs when it is linked in), else one that finds nothing.
IAutoProcessService& AutoProcessService();

// Installs the library's own service; the image-analysis service calls it once, before the first unit runs.
void SetLibraryAutoProcessService(IAutoProcessService* service);

// Puts a service in place of the library's for its lifetime; the one before it comes back at its end.
class CAutoProcessServiceRegistrar
{
public:
    explicit CAutoProcessServiceRegistrar(IAutoProcessService& service);
    ~CAutoProcessServiceRegistrar();
    CAutoProcessServiceRegistrar(const CAutoProcessServiceRegistrar&) = delete;
    CAutoProcessServiceRegistrar& operator=(const CAutoProcessServiceRegistrar&) = delete;

private:
    IAutoProcessService* m_previous;
};
