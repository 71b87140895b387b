// The step records of the preprocessing lists: CProcessImage (one step of a "vecProcessImage" list) and
// CAutoProcess (one step of an auto-processing mode), each building its unit from a type code and owning it.
//
// Unit families register their type codes from their own source files with a registrar object at namespace scope:
//     static const CProcessUnitRegistrar kBlur(PROCESS_BLUR_AVERAGE, &MakeUnit<CBlurAverage>);
//     static const CAutoUnitRegistrar kGrey(AUTO_TRUE_COLOR_TO_GRAY, &MakeUnit<CTrueColorToGrayEx>);
// A code that no family has registered (yet), and every code outside the tables below, gives a step without unit:
// reading goes on with the next sibling and the step does nothing when run. Registrars live in idcard_core; a
// binary that links the static library and builds units only by code links it whole (libidcard.so does).
#pragma once

#include "templates/ProcessImgBase.h"

#include <cstdint>
#include <memory>
#include <vector>

// Type codes of "vecProcessImage" steps. 4 and 5 build no unit.
enum PREPROCESSTYPE : int32_t {
    PROCESS_TRUE_COLOR_TO_GRAY = 1,
    PROCESS_GRAY_TO_BINARY = 2,
    PROCESS_ERASE_BLACK_BORDER = 3,
    PROCESS_BLUR_AVERAGE = 6,
    PROCESS_MEDIAN_FILTER = 7,
    PROCESS_TILT_CORRECTION = 8,
    PROCESS_CROP_IMAGE = 9,
    PROCESS_AUTO_CROP_IN_TEMPLATE = 10,
    PROCESS_CORRECT_IMG_SHAPE = 11,
    PROCESS_ROTATE_EX = 12,
    PROCESS_INVERT_IMAGE = 13,
    PROCESS_AUTO_CROP_IMAGE = 14,
    PROCESS_GAUSSIAN_FILTER = 15,
    PROCESS_ROTATE_IMAGE = 16,
    PROCESS_AUTO_ROTATE_IN_TEMPLATE = 17,
    PROCESS_HISTOGRAM_EQUALIZATION = 18,
    PROCESS_RESIZE_IMAGE = 19,
    PROCESS_OPTIMIZE_IMAGE_ON_CLAHE = 20,
    PROCESS_IDCARD_AUTO_PROCESS = 21,
    PROCESS_RESIZE_IMAGE_EX = 22,
    PROCESS_IMAGE_RESIZER = 23,
};

// Type codes of auto-processing steps; they share only 1 and 21 with the table above.
enum AUTOPROCESSTYPE : int32_t {
    AUTO_TRUE_COLOR_TO_GRAY = 1,
    AUTO_IDCARD_AUTO_PROCESS = 21,
    AUTO_IDCARD_AUTO_PROCESS_EX = 22,
    AUTO_IDCARD_AUTO_PROCESS_EX2 = 23,
    AUTO_PERSPECTIVE_TRANSFORM = 24,
    AUTO_PERSPECTIVE_TRANSFORM_EX = 25,
    AUTO_PERSPECTIVE_DL_MODEL = 26,
};

using ProcessUnitFactory = std::unique_ptr<CProcessImgBase> (*)();

template <typename Unit> std::unique_ptr<CProcessImgBase> MakeUnit()
{
    return std::make_unique<Unit>();
}

// Registers the factory of one "vecProcessImage" code for the registrar's lifetime; codes the table gives no unit
// (4, 5, and everything outside 1 to 23) are refused. A later registration of a code takes its place until that
// registrar ends, when the factory before it comes back.
class CProcessUnitRegistrar
{
public:
    CProcessUnitRegistrar(int code, ProcessUnitFactory factory);
    ~CProcessUnitRegistrar();
    CProcessUnitRegistrar(const CProcessUnitRegistrar&) = delete;
    CProcessUnitRegistrar& operator=(const CProcessUnitRegistrar&) = delete;
    bool Accepted() const { return m_bAccepted; }

private:
    int m_nCode;
    bool m_bAccepted;
    ProcessUnitFactory m_previous = nullptr;
};
// The same for the auto-processing codes 1 and 21 to 26.
class CAutoUnitRegistrar
{
public:
    CAutoUnitRegistrar(int code, ProcessUnitFactory factory);
    ~CAutoUnitRegistrar();
    CAutoUnitRegistrar(const CAutoUnitRegistrar&) = delete;
    CAutoUnitRegistrar& operator=(const CAutoUnitRegistrar&) = delete;
    bool Accepted() const { return m_bAccepted; }

private:
    int m_nCode;
    bool m_bAccepted;
    ProcessUnitFactory m_previous = nullptr;
};

class CProcessImage
{
public:
    CProcessImage() = default;
    CProcessImage(const CProcessImage& other);
    CProcessImage& operator=(const CProcessImage& other);
    CProcessImage(CProcessImage&&) noexcept = default;
    CProcessImage& operator=(CProcessImage&&) noexcept = default;
    ~CProcessImage() = default;

    // Reads the next "CProcessImage" element: type from "processType", the unit built, entered and read, its
    // nEnable set from "nEnable" only when that attribute is present. 0 when none follows, else 1 (also for a
    // code without unit).
    int Read(CMarkup& xml);
    int Save(CMarkup& xml);
    // Empties the list; 0 when no "vecProcessImage" follows; otherwise appends every step and returns 1.
    static int ReadAllProcessInfo(CMarkup& xml, std::vector<CProcessImage>& steps);
    static int SaveAllProcessInfo(CMarkup& xml, std::vector<CProcessImage>& steps);
    // A new unit for the code, or none.
    static std::unique_ptr<CProcessImgBase> CreateObject(PREPROCESSTYPE type);

    int Convert(int width, int height);
    // target := source, then the unit processes target; 0.
    int ProcessImage(CRawImage& source, CRawImage& target);
    // The unit's ProcessImageALL; 0 whatever the unit answered.
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int reference);
    int SetResolution(int x, int y);
    int GetRatio() const;
    int InverseMappingPoint(std::vector<CRawImagePlus>& images, tagPOINT& point);

    PREPROCESSTYPE processType = static_cast<PREPROCESSTYPE>(0);
    std::unique_ptr<CProcessImgBase> m_pProcess;
};

class CAutoProcess
{
public:
    // One auto-processing mode: its number and its steps in file order.
    struct AutoProcessMode
    {
        int32_t nMode = 0;
        std::vector<CAutoProcess> vecAutoProcess;
    };

    CAutoProcess() = default;
    CAutoProcess(const CAutoProcess& other);
    CAutoProcess& operator=(const CAutoProcess& other);
    CAutoProcess(CAutoProcess&&) noexcept = default;
    CAutoProcess& operator=(CAutoProcess&&) noexcept = default;
    ~CAutoProcess() = default;

    // Reads the next "CAutoProcess" element; 0 when none follows, else 1.
    int ReadAutoProcess(CMarkup& xml);
    // Reads the next "vecProcessMode" element ("nMode" and its steps) and appends the mode; 0 when none follows.
    static int ReadVecProcessMode(CMarkup& xml, std::vector<AutoProcessMode>& modes);
    // Empties the modes; 0 when no "vecAutoProcess" follows; otherwise reads every mode and returns 1.
    static int ReadVecAutoProcess(CMarkup& xml, std::vector<AutoProcessMode>& modes);
    int Save(CMarkup& xml);
    static std::unique_ptr<CProcessImgBase> CreateObject(AUTOPROCESSTYPE type);

    int Convert(int width, int height);
    int ProcessImage(CRawImage& source, CRawImage& target);
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int reference);
    int SetResolution(int x, int y);
    void SetProcessType(int a, int b);
    void SetCropInfo(tagRECT rect, bool flag, float value);
    void GetAutoProcessInfo(int& a, bool& b, bool& c);
    void GetAutoProcessScaleInfo(int& a, int& b);
    void SetFourConers(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void RemoveTemporaryData();

    AUTOPROCESSTYPE processType = static_cast<AUTOPROCESSTYPE>(0);
    std::unique_ptr<CProcessImgBase> m_pProcess;
};
