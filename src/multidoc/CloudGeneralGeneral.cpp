// The general-document path: one document per photo, returned whole when the photo already is the document,
// rectified when four boundary lines are found, cut to a rebuilt rectangle when only some are, and handed to the
// real-time search when the text layout is unusable. Results that were not rectified are deskewed once more.
#include "multidoc/CloudGeneral.h"
#include "multidoc/MultiDocConventions.h"

#include "cardcrop/IPRotateImage.h"
#include "image/ConnectAnalyzer.h"
#include "image/GreyAndBinary.h"
#include "ipservice/DetectDirectNew.h"
#include "ipservice/ImageScale.h"

#include <cmath>

IPRotateJudgeMaker CCloudGeneral::Judges() const
{
    return m_makeJudge ? m_makeJudge : MakeRotateJudges<CIPRotateImage>();
}

int CCloudGeneral::ProcessGeneral(std::vector<CRawImage>& out, CRawImage& image, int type, int height, int width)
{
    const int result = ProcessTY(out, image, type, height, width);
    if (result < 0)
        return result;
    if (!m_bPointDone)
        ReCheckImgTY(out, type);
    return type;
}

namespace {

// Turns each image in place by a quarter-turn code (RotateEx options 1 to 3; 0 leaves them).
void TurnAll(int rotate, std::initializer_list<CRawImage*> images)
{
    if (rotate == 0)
        return;
    for (CRawImage* image : images)
        if (!image->IsEmpty())
            image->RotateEx(nullptr, static_cast<unsigned long>(rotate), 0.0, 0, 1, 0);
}

} // namespace

int CCloudGeneral::ProcessTY(std::vector<CRawImage>& out, CRawImage& image, int type, int height, int width)
{
    m_bPointDone = false;
    float scale = 1.0f;
    if (const int refused = StartPath(out, image, height, width, scale))
        return refused;
    CImageScale::ResizeImage(m_imgSource, scale);
    CRawImage grey, binary;
    GetGrayBinImg(grey, binary);

    CDetectDirectNew direct(Judges());
    m_nRotate = direct.CheckDirectNew(grey, binary, CheckRaito() != 1);
    std::vector<tagRECT> up, down;
    direct.GetRecogUpDownRectEx(up, down);
    TurnAll(m_nRotate, {&grey, &binary, &m_imgSource});
    m_imgWork = grey;
    m_nWorkWidth = m_imgWork.m_nWidth;
    m_nWorkHeight = m_imgWork.m_nHeight;

    tagRECT textRect{};
    std::vector<tagRECT> kept;
    GetProximateRect(textRect, kept, up, down);
    tagRECT predicted{};
    if (predCropPos(binary, grey, type, predicted) == 1) {
        textRect.left = std::min(textRect.left, predicted.left + 30);
        textRect.top = std::min(textRect.top, predicted.top + 30);
        textRect.right = std::max(textRect.right, predicted.right - 30);
        textRect.bottom = std::max(textRect.bottom, predicted.bottom - 30);
    } else if (CheckIsCropedRect(textRect, kept, type) == 1) {
        out.push_back(m_imgSource);
        return type;
    }
    const bool selectable = kept.size() >= 5 && Width(textRect) != 0 && Height(textRect) != 0 &&
                            Width(textRect) <= 4 * static_cast<long long>(Height(textRect));
    std::vector<LIINE_INFO> vertical, horizontal;
    if (DetectSideLine(grey, vertical, horizontal, 0.5f) == 0) {
        out.push_back(m_imgSource);
        return type;
    }
    if (selectable) {
        std::vector<FOUR_POINTS> corners;
        if (SelectLineProcess(textRect, kept, vertical, horizontal, corners) == 1) {
            const int rectified = PtProcess(out, m_imgSource, corners, 1.0f);
            return rectified < 0 ? rectified : type;
        }
        out.push_back(m_imgSource);
        return type;
    }
    if (vertical.size() < 2 || horizontal.size() < 2) {
        out.push_back(m_imgSource);
        return type;
    }
    CRawImage turned;
    if (ToBigAngle(image, turned, height, width) != 0 && !turned.IsEmpty()) {
        out.push_back(turned);
        return type;
    }
    return multidoc::kFailNotFound;
}

int CCloudGeneral::StartPath(std::vector<CRawImage>& out, CRawImage& image, int height, int width, float& scale)
{
    if (image.m_nHeight < 50 || image.m_nWidth < 50 || image.m_nBitCount == 1 || image.IsEmpty())
        return multidoc::kFailNoImage;
    out.clear();
    m_imgSource = image;
    m_imgWork = m_imgSource;
    m_nDstHeight = height;
    m_nDstWidth = width;
    m_nRotate = 0;
    bool scaled = false;
    return PreProcess(scaled, scale) < 0 ? multidoc::kFailPrepare : 0;
}

void CCloudGeneral::ClampCorners(FOUR_POINTS& c, int maxX, int maxY)
{
    c.ptLT.x = std::max(c.ptLT.x, 0), c.ptLT.y = std::max(c.ptLT.y, 0);
    c.ptRT.x = std::min(c.ptRT.x, maxX), c.ptRT.y = std::max(c.ptRT.y, 0);
    c.ptLB.x = std::max(c.ptLB.x, 0), c.ptLB.y = std::min(c.ptLB.y, maxY);
    c.ptRB.x = std::min(c.ptRB.x, maxX), c.ptRB.y = std::min(c.ptRB.y, maxY);
}

void CCloudGeneral::ReCheckImgTY(std::vector<CRawImage>& out, int type)
{
    for (CRawImage& image : out) {
        CRawImage grey, binary;
        GreyAndBinary(image, grey, binary, 0);
        m_fAngle = 0.0f;
        if (!GetAngle(grey, binary))
            continue;
        image.RotateEx(nullptr, 0, m_fAngle, 1, 0, 0);
        tagRECT rect{};
        if (predCropPos(image, image, type, rect) == 1) {
            CRawImage cut;
            if (ClipToImage(rect, image.m_nWidth, image.m_nHeight) && image.Crop(&cut, rect) != 0 && !cut.IsEmpty())
                image = std::move(cut);
        }
    }
}

// Rectifies the first corner set (clamped to the work image, divided by the scale) to the output size and turns
// the result upright; 0 appended, -5 failed.
int CCloudGeneral::PtProcess(std::vector<CRawImage>& out, CRawImage image, std::vector<FOUR_POINTS>& corners,
                             float scale)
{
    if (corners.empty() || image.IsEmpty() || std::fabs(scale) < 1e-6f)
        return multidoc::kFailNotFound;
    out.clear();
    FOUR_POINTS c = corners.front();
    ClampCorners(c, m_nWorkWidth - 1, m_nWorkHeight - 1);
    for (tagPOINT* p : {&c.ptLT, &c.ptRT, &c.ptLB, &c.ptRB}) {
        p->x = static_cast<int>(p->x / scale);
        p->y = static_cast<int>(p->y / scale);
    }
    CRawImage result;
    image.PerspectiveTransform(&result, c.ptLT.x, c.ptLT.y, c.ptRT.x, c.ptRT.y, c.ptLB.x, c.ptLB.y, c.ptRB.x, c.ptRB.y,
                               m_nDstWidth, m_nDstHeight);
    CRawImage grey, binary, greyTurned;
    if (result.m_nBitCount == 24 || result.m_nBitCount == 8) {
        GreyAndBinary(result, grey, binary, 0);
        grey.Rotate(&greyTurned, 2, 0.0);
    }
    if (std::unique_ptr<IIPRotateJudge> judge = Judges()()) {
        if (judge->Auto180Judge(result, grey, greyTurned, binary))
            result.Rotate(nullptr, 2, 0.0);
    }
    if (result.IsEmpty())
        return multidoc::kFailNotFound;
    out.push_back(std::move(result));
    m_bPointDone = true;
    return 0;
}

int CCloudGeneral::CheckRaito()
{
    if (m_imgSource.IsEmpty() || m_imgSource.m_nHeight == 0 || m_nDstHeight == 0)
        return 0;
    const double target = static_cast<double>(m_nDstWidth) / m_nDstHeight;
    const double source = static_cast<double>(m_imgSource.m_nWidth) / m_imgSource.m_nHeight;
    return std::fabs(static_cast<float>(target - source)) < 0.1f ? 1 : 0;
}

// The photo already is the document: its aspect matches the output (for types other than the travel permits) and
// its text fills it. An aspect match alone is not enough: a 3:4 photo of a page would come back whole.
int CCloudGeneral::CheckIsCropedRect(tagRECT textRect, std::vector<tagRECT>& boxes, int type)
{
    if (type != 14 && type != 25 && CheckRaito() != 1)
        return 0;
    const int w = Width(textRect), h = Height(textRect);
    if (w < 10 || h < 10 || boxes.size() < 4 || m_nWorkWidth <= 0 || m_nWorkHeight <= 0)
        return 0;
    const float fill = static_cast<float>(static_cast<double>(w) * h / m_nWorkWidth / m_nWorkHeight);
    const float aspect = static_cast<float>(static_cast<double>(m_nWorkWidth) / m_nWorkHeight);
    return fill >= 0.6f && std::fabs(aspect - m_fDstRatio) < 0.3f ? 1 : 0;
}

// The slanted variant: four lines of any tilt on the work image, no orientation step and no fall-back.
int CCloudGeneral::ProcessEx(std::vector<CRawImage>& out, CRawImage& image, int type, int height, int width)
{
    m_bPointDone = false;
    float scale = 1.0f;
    if (const int refused = StartPath(out, image, height, width, scale))
        return refused;
    CRawImage grey, binary;
    GetGrayBinImg(grey, binary);
    std::vector<LIINE_INFO> vertical, horizontal;
    if (DetectSideLine(grey, vertical, horizontal, 0.6f) == 0)
        return -3;
    std::vector<FOUR_POINTS> corners;
    if (SlantSelectLines(vertical, horizontal, corners) == 0)
        return multidoc::kFailNotFound;
    const int rectified = PtProcess(out, grey, corners, 1.0f);
    return rectified < 0 ? rectified : type;
}

// Character-shaped components (sides 11..99, near square) in the region decide whether a keyword region holds
// enough print: above 10 for the driving licence, above 10 (flag) or 4 for the vehicle licence.
int CCloudGeneral::JudgeKeyWordIsValid(CRawImage& image, tagRECT& region, int type, bool flag)
{
    tagRECT r = region;
    CRawImage cut;
    int count = 0;
    if (ClipToImage(r, image.m_nWidth, image.m_nHeight) && image.Crop(&cut, r) != 0 && !cut.IsEmpty()) {
        CConnectAnalyzer analyzer(&cut);
        analyzer.Analyse(nullptr);
        for (int i = 0; i < analyzer.GetBlockCount(); ++i) {
            const CBlockConnect& b = analyzer.GetBlock(i);
            const int w = b.right - b.left, h = b.bottom - b.top;
            if (w < 11 || w > 99 || h < 11 || h > 99)
                continue;
            const double wh = static_cast<double>(w) / h, hw = static_cast<double>(h) / w;
            if (wh > 0.6 && wh < 1.5 && hw > 0.6 && hw < 1.5)
                ++count;
        }
    }
    if (type == 5)
        return count > 10 ? 1 : 0;
    if (type == 6)
        return count > (flag ? 10 : 4) ? 1 : 0;
    return 1;
}
