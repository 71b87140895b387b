// CloudVAT: finds the printed table frame of an invoice in a photo by its straight lines and extends it to the
// whole page by the known layout of two invoice kinds (1 the value-added-tax invoice, 4 the motor-vehicle sales
// invoice). The text layout tells whether the text runs across or down the image; the upright judge gives the
// page's direction (the Rotate option that turns it upright, 0..3).
//
// Corner orders: frames and reference frames run top-left, top-right, bottom-right, bottom-left (the homography's
// order); the working corner array and the outputs run top-left, top-right, bottom-left, bottom-right. The outputs
// are the page's own corners in input pixels: (x1, y1) is the page's top-left whatever its direction.
// Lines after ReSetLines: a horizontal line runs left to right, a vertical one top to bottom.
#pragma once

#include "cardcrop/CardGeometry.h"
#include "image/RawImage.h"
#include "ipservice/LiineInfo.h"
#include "ipservice/RotateJudgeSeam.h"
#include "ipservice/TextLineInfo.h"

#include <vector>

namespace libIPLayout {
class CAutoLayout;
}

class CloudVAT
{
public:
    // Invoice types with a page layout.
    static constexpr int kTypeVAT = 1;
    static constexpr int kTypeVehicleSale = 4;

    // The upright judge is the card cropper's character judge.
    CloudVAT();
    // A cropper over another judge (tests).
    explicit CloudVAT(IPRotateJudgeMaker judges);

    // The page corners of an invoice of the given type: the type, or -1 (no pixels, longer side 400 or less),
    // -2 (bit depth), -3 (text), -4 (lines), -5 (no frame). The outputs are 0 on every failure.
    int Process(CRawImage& image, int type, int& x1, int& y1, int& x2, int& y2, int& x3, int& y3, int& x4, int& y4);

    // Steps of Process.
    bool PreScale(bool& scaled, float& scale);
    bool PreImg(CRawImage& grey, CRawImage& binary);
    bool AutoLayout(CRawImage binary, libIPLayout::CAutoLayout& layout, tagRECT& textRect);
    bool DetectLines(CRawImage grey, std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical);
    bool SelectProcess(libIPLayout::CAutoLayout& layout, std::vector<LIINE_INFO>& horizontal,
                       std::vector<LIINE_INFO>& vertical, tagRECT textRect, int& x1, int& y1, int& x2, int& y2, int& x3,
                       int& y3, int& x4, int& y4);
    // The frame search of SelectProcess over a ready list of text lines (the layout's lines).
    bool SelectFrame(const std::vector<libIPLayout::TextLineInfo>& layoutLines, std::vector<LIINE_INFO>& horizontal,
                     std::vector<LIINE_INFO>& vertical, tagRECT textRect, int corners[4][2]);

    static void ReSetLines(std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical);
    void GetVerTextLine(const std::vector<libIPLayout::TextLineInfo>& layoutLines,
                        std::vector<libIPLayout::TextLineInfo>& out) const;

    bool FindLeftLineHor(std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical, LIINE_INFO& out);
    bool FindRightLineHor(std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical, LIINE_INFO& out);
    bool FindTopLineVer(std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical, LIINE_INFO& out);
    bool FindBotLineVer(std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical, LIINE_INFO& out);
    bool FindTopBotLineHor(std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical, LIINE_INFO left,
                           LIINE_INFO right, LIINE_INFO& top, LIINE_INFO& bottom);
    bool FindLeftRightLineVer(std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical, LIINE_INFO& left,
                              LIINE_INFO& right, LIINE_INFO top, LIINE_INFO bottom);

    using TextLines = std::vector<libIPLayout::TextLineInfo>;
    bool ReFindRightLineHor(const TextLines& textLines, std::vector<LIINE_INFO>& horizontal,
                            std::vector<LIINE_INFO>& vertical, const LIINE_INFO& known, LIINE_INFO& out,
                            tagRECT textRect);
    bool ReFindLeftLineHor(const TextLines& textLines, std::vector<LIINE_INFO>& horizontal,
                           std::vector<LIINE_INFO>& vertical, const LIINE_INFO& known, LIINE_INFO& out,
                           tagRECT textRect);
    bool ReFindBotLineVer(const TextLines& textLines, std::vector<LIINE_INFO>& horizontal,
                          std::vector<LIINE_INFO>& vertical, const LIINE_INFO& known, LIINE_INFO& out,
                          tagRECT textRect);
    bool ReFindTopLineVer(const TextLines& textLines, std::vector<LIINE_INFO>& horizontal,
                          std::vector<LIINE_INFO>& vertical, const LIINE_INFO& known, LIINE_INFO& out,
                          tagRECT textRect);

    // Crossings left x top, right x top, left x bottom, right x bottom.
    void GetCorners(LIINE_INFO left, LIINE_INFO right, LIINE_INFO top, LIINE_INFO bottom, int corners[4][2]) const;
    // Page corners from the frame corners (in place): 0; the solve's code with the frame corners kept when the
    // frame is degenerate; -5 when a page corner maps to infinity.
    int Get4CornersVat(int corners[4][2]);
    int Get4CornersJDC(int corners[4][2]);

    // Further frame searches (CloudVATFrames.cpp); Process does not use them. A missing line is a zero record.
    int SelectLinesEx(CRawImage& out, libIPLayout::CAutoLayout& layout, std::vector<LIINE_INFO>& horizontal,
                      std::vector<LIINE_INFO>& vertical, tagRECT textRect);
    bool qzfindLeftVerline(std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical, LIINE_INFO& out);
    bool qzfindRightVerline(std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical, LIINE_INFO& out);
    bool qzfindTopHorline(std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical, int frameWidth,
                          LIINE_INFO& out);
    bool qzfindBottomHorline(std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical, int frameWidth,
                             LIINE_INFO& out);
    // Corners top-left, top-right, bottom-right, bottom-left; 1 written, 0 not.
    int qzfindFramelineCornersEx(std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical,
                                 LIINE_INFO left, LIINE_INFO right, LIINE_INFO top, LIINE_INFO bottom,
                                 int corners[4][2]);
    int SelectLines(CRawImage& out, libIPLayout::CAutoLayout& layout, std::vector<LIINE_INFO>& horizontal,
                    std::vector<LIINE_INFO>& vertical, tagRECT& textRect);
    int GetFirstParaLine(PARALLEL_2LINES& pair, bool& first, bool& second, const TextLines& textLines,
                         std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical, tagRECT& textRect);
    int ExpFirstParaLine(CRawImage& out, PARALLEL_2LINES& pair, bool first, bool second, const TextLines& textLines,
                         std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical, tagRECT& textRect);
    void GetSecondParaLine(PARALLEL_2LINES& first, PARALLEL_2LINES& second, bool& firstFound, bool& secondFound,
                           const TextLines& textLines, std::vector<LIINE_INFO>& horizontal,
                           std::vector<LIINE_INFO>& vertical, tagRECT& textRect);

    // (x, y) through m; false (outputs unchanged) when the point maps to infinity.
    static bool transformPoint(double x, double y, double& u, double& v, const double m[3][3]);

    static bool sort_LineScore(const LIINE_INFO& a, const LIINE_INFO& b) { return a.nAux1 > b.nAux1; }
    static bool sort_Para_Score(const PARALLEL_2LINES& a, const PARALLEL_2LINES& b) { return a.nScore > b.nScore; }
    static bool sort_x(const LIINE_INFO& a, const LIINE_INFO& b);
    static bool sort_y(const LIINE_INFO& a, const LIINE_INFO& b);

    CRawImage m_image;
    int m_nHeight = 0;
    int m_nWidth = 0;
    bool m_bHorLayout = true;
    int m_nDirect = 0;
    int m_nType = 0;

    struct Reference;

private:
    int Get4Corners(const Reference* table, int corners[4][2]);

    IPRotateJudgeMaker m_makeJudge;
};
