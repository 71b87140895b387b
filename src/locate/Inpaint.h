// CInpaint_: ruled-line and dotted-line removal from the 1-bit image of a field, and the repair of its grey image
// by fast-marching inpainting (Telea 2004): the missing pixels are visited in order of their distance from the
// known area, each taking a weighted mean of the known pixels within a radius, corrected by the grey gradient.
//
// Defined in Inpaint.cpp (the queue and the march) and InpaintLines.cpp (line and dot removal).
#pragma once

#include "image/ImageTypes.h"
#include "image/RawImage.h"
#include "locate/ImgDataIDCard.h"

#include <vector>

class CFrameLine;

namespace libIDCardQuelby {

// Sorted doubly linked list over one block: head sentinel, queued elements in ascending T (ties in push order),
// free elements, tail sentinel.
class CPriorityQueueFloat_
{
public:
    CPriorityQueueFloat_() = default;
    ~CPriorityQueueFloat_() = default;

    // Room for one push per non-zero cell. 0 when there is none or memory runs out, else 1.
    int Init(const CImgDataIDCard<unsigned char>* cells);
    int Push(int row, int column, float T);
    int Pop(int* row, int* column);
    // Pushes every non-zero cell with T = 0, row by row. 0 as soon as a push fails, else 1.
    int Add(const CImgDataIDCard<unsigned char>* cells);
    int Count() const { return m_nCount; }

private:
    struct Element
    {
        float T;
        int row;
        int column;
        int prev;
        int next;
    };
    void Unlink(int e);
    void InsertBefore(int e, int before);

    std::vector<Element> m_elements;
    int m_nHead = 0;
    int m_nTail = 0;
    int m_nFirstFree = 0;
    int m_nCount = 0;
};

struct InpaintScalar
{
    double val[4];
};

class CInpaint_
{
public:
    CInpaint_() = default;
    ~CInpaint_() = default;

    // --- Inpaint.cpp ---
    // Fills in out every pixel whose mask byte is non-zero; out holds a copy of image on entry and all three have
    // the same size. Non-zero on success, 0 when a queue cannot be made or the images are smaller than 2 x 2.
    int process(CImgDataIDCard<unsigned char>& image, CImgDataIDCard<unsigned char>& mask,
                CImgDataIDCard<unsigned char>& out, int radius);
    static int setBorder1Uchar(CImgDataIDCard<unsigned char>& matrix, unsigned char value);
    static int copyMaskBorder1Uchar(const CImgDataIDCard<unsigned char>& mask, CImgDataIDCard<unsigned char>& bordered);
    static int setStructuringElement(CImgDataIDCard<int>& element, int anchorX, int anchorY, int shape);
    static int dilate(const CImgDataIDCard<unsigned char>& source, CImgDataIDCard<unsigned char>& target,
                      const CImgDataIDCard<int>& element, const tagPOINT& anchor);
    static int subMat(const CImgDataIDCard<unsigned char>& a, const CImgDataIDCard<unsigned char>& b,
                      CImgDataIDCard<unsigned char>& result);
    static float fastMarching_solve(int i1, int j1, int i2, int j2, const CImgDataIDCard<unsigned char>& flags,
                                    const CImgDataIDCard<float>& T);
    static int calcFMM(CImgDataIDCard<unsigned char>& flags, CImgDataIDCard<float>& T, CPriorityQueueFloat_& queue,
                       bool negate);
    static int teleaInpaintFMM(CImgDataIDCard<unsigned char>& flags, CImgDataIDCard<float>& T,
                               CImgDataIDCard<unsigned char>& out, int radius, CPriorityQueueFloat_& queue);
    static int transRawimageToImgData(CRawImage& image, CImgDataIDCard<unsigned char>& matrix);
    static InpaintScalar initScalar(double a, double b, double c, double d);
    static int mid(int a, int b, int c);

    // --- InpaintLines.cpp ---
    // Removes ruled lines (and, with dots, dotted leaders) from the bilevel image and repairs the grey image where
    // pixels were removed. 1 when something was removed and repaired, else 0. The inputs stay unchanged.
    int inpaintGrayImage(CRawImage& grey, CRawImage& bilevel, CRawImage& outGrey, CRawImage& outBilevel, bool dots);
    // Cleans the bilevel output only (mode 2: name fields). 1 when something was removed.
    int eraseLines(CRawImage& grey, CRawImage& bilevel, CRawImage& outGrey, CRawImage& outBilevel, int mode, bool dots);
    int eraseNoiseInpaint(CRawImage& grey, CRawImage& noise, CRawImage& outGrey, CRawImage& outBilevel);
    // Components of the bilevel image (every size). 1; 0, with an empty list, when there are more than 2,048.
    int getComponent(CRawImage& bilevel, std::vector<tagRECT>& components);
    int getTextLines(CRawImage& bilevel, std::vector<tagRECT>& components, std::vector<tagRECT>& lines,
                     std::vector<std::vector<tagRECT>>& memberLists, int minimumHeight);
    int calTextLinePos(const double* profile, int rows, int width, std::vector<tagRECT>& lines);
    bool setEraseLine(CFrameLine& detector, std::vector<tagRECT>& lines,
                      std::vector<std::vector<tagRECT>>& memberLists);
    bool setEraseLineForDPName(CFrameLine& detector, tagRECT textLine, int minimumSpan);
    int eraseLineForDPName(CRawImage& grey, CRawImage& bilevel, CFrameLine& detector, std::vector<tagRECT>& components,
                           std::vector<tagRECT>& lines, std::vector<std::vector<tagRECT>>& memberLists);
    int getContour(CRawImage& grey, CRawImage& bilevel, tagRECT textLine, std::vector<tagRECT>& components);
    bool eraseSmallNoise(CRawImage& bilevel, std::vector<tagRECT>& components, tagRECT textLine);
    int EraseDotLine(CRawImage& bilevel, std::vector<tagRECT>& components,
                     std::vector<std::vector<tagRECT>>& memberLists, int maximumHalfHeight, int maximumHalfWidth);
    static void FilterGauss(std::vector<int>& out, const std::vector<int>& in, float sigma);
    static int makeLine(const std::vector<tagRECT>& boxes, float& orientation, float& intercept, float& slope);
    static bool sort_rect(const tagRECT& a, const tagRECT& b) { return a.left < b.left; }

    enum { kMaxComponents = 2048 };

private:
    bool Prepare(CRawImage& grey, CRawImage& bilevel, CRawImage& outGrey, CRawImage& outBilevel, bool dots,
                 int minimumHeight, CFrameLine& detector, bool& haveLines, std::vector<tagRECT>& components,
                 std::vector<tagRECT>& lines, std::vector<std::vector<tagRECT>>& memberLists);
    bool EraseRuledLines(CFrameLine& detector, std::vector<tagRECT>& lines,
                         std::vector<std::vector<tagRECT>>& memberLists);
    bool RepairGrey(CRawImage& grey, CImgDataIDCard<unsigned char>& mask, CImgDataIDCard<unsigned char>& output);
};

} // namespace libIDCardQuelby
