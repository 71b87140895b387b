/*
 * Keeps what the image service remembers between calls: settings, the loaded frame and the results
 * of earlier searches, along with small rules for sizes, codes and regions. Setters mostly just
 * store values for later calls, and getters copy stored results out, several of them telling by
 * their code whether there was anything to copy. The engine directory, the platform and the
 * recogniser's type also go to CIPRecog, outside this object. The region ratios need both a region
 * and a loaded frame, because they divide by the frame's size.
 */
#include "service/ImageProcess.h"

#include "ipservice/IPCommanfunc.h"
#include "ipservice/IPRecog.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <unistd.h>

// Constructed during static initialisation, whose order between source files is not fixed, so its
// constructor must not depend on globals of other files that need construction.
CImageProcess m_gImageProcess;

CImageProcess::CImageProcess() : m_finders(BoundFinders()) {}

CImageProcess::~CImageProcess() = default;

// Start-up also forgets what the corner searches carried over from an earlier session.
int CImageProcess::SetQuelbyDirectory(const wchar_t* directory)
{
    const wchar_t* text = directory != nullptr ? directory : L"";
    // Tried before anything is stored: when the engine refuses the directory, the old directory,
    // platform and outline all stay in force. A null directory counts as an empty text.
    if (CIPRecog::SetEngineDirectory(text) != 0)
        return -1;
    m_pQuelbyDir = text;
    // Puts the recogniser back on the card platform, so another platform has to be chosen after
    // this call, not before it.
    CIPRecog::SetPlatform(kPlatformCard);
    m_pRTOutline.reset();
    m_nVsDetectLineCount = 0;
    return 0;
}

// Resets the engine, unloads the crop model and forgets the outline and line count. The settings,
// directory and frame held in this object are not cleared here.
void CImageProcess::ResetInit()
{
    CIPRecog recog;
    recog.ReInit();
    m_dlCrop.UnloadDL();
    m_pRTOutline.reset();
    m_nVsDetectLineCount = 0;
}

// Created on first use and then kept. The result is null when no factory is bound, so callers have
// to test it; the object stays owned here.
IIPAutoCrop* CImageProcess::StraightBorder()
{
    if (!m_autoCrop && m_finders.autoCrop)
        m_autoCrop = m_finders.autoCrop();
    return m_autoCrop.get();
}

ClockwiseCorners ClockwiseCorners::Unset()
{
    // The -1 in the first x sets this value apart from four corners that really lie at the origin.
    return ClockwiseCorners{{{-1, 0}, {0, 0}, {0, 0}, {0, 0}}};
}

// Takes the inner one of each pair of edges. Corners (10,20), (110,24), (108,90), (12,88),
// clockwise from the top left, give left 12, top 24, right 108, bottom 88.
tagRECT ClockwiseCorners::Clipped() const
{
    const tagPOINT tl = TopLeft(), tr = TopRight(), br = BottomRight(), bl = BottomLeft();
    return tagRECT{std::max(tl.x, bl.x), std::max(tl.y, tr.y), std::min(tr.x, br.x), std::min(br.y, bl.y)};
}

// Takes the middle of each side, with right and bottom held 5 pixels inside the image. The corners
// of the example above give 11, 22, 109, 89 in a large image; with w = 112 the right side becomes
// 107.
tagRECT ClockwiseCorners::Averaged(int w, int h) const
{
    const tagPOINT tl = TopLeft(), tr = TopRight(), br = BottomRight(), bl = BottomLeft();
    return tagRECT{(tl.x + bl.x) / 2, (tl.y + tr.y) / 2, std::min((tr.x + br.x) / 2, w - 5),
                   std::min((br.y + bl.y) / 2, h - 5)};
}

int CImageProcess::SetCardOrBCPlatform(int platform)
{
    // The platform is kept in two places, here and in the recogniser, and both have to change
    // together.
    m_nPlatform = platform;
    CIPRecog::SetPlatform(platform);
    return 0;
}

int CImageProcess::SetROI(int left, int top, int right, int bottom)
{
    m_rcROI = tagRECT{left, top, right, bottom};
    // Tells the ratio methods that the rectangle was set; without it they refuse to work.
    m_bROISet = true;
    return 0;
}

int CImageProcess::SetMinRegionInfo(int minWidth, int minHeight, double ratio)
{
    m_nMinRegionWidth = minWidth;
    m_nMinRegionHeight = minHeight;
    m_dRegionRatio = ratio;
    return 0;
}

int CImageProcess::SetIDCardType(int type)
{
    // The argument is not the stored code: 1 becomes 4, 2 becomes 5, and any other value, 4 and 5
    // included, becomes 0.
    m_nIDCardType = type == 1 ? 4 : type == 2 ? 5 : 0;
    return 0;
}

int CImageProcess::SetDetectSideLineMethod(int method)
{
    m_nSideLineMethod = method;
    return 0;
}

int CImageProcess::SetVideoStreamDetectSideLineMethod(int method)
{
    // Stored whichever answer follows. 4 and 5 fall in the gap of the list and give -1, like
    // values outside 0 to 6.
    m_nVideoStreamMethod = method;
    switch (method) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 6:
        return 0;
    default:
        return -1;
    }
}

int CImageProcess::IsDetectRegionValid(bool on)
{
    m_bDetectRegionValid = on;
    return 0;
}

int CImageProcess::IsDetect180Rotate(bool on)
{
    m_bDetect180Rotate = on;
    return 0;
}

void CImageProcess::SetPixClear(int threshold)
{
    m_nPixClear = threshold;
}

void CImageProcess::SetCardScale(int w, int h)
{
    m_nCardScaleW = w;
    m_nCardScaleH = h;
}

void CImageProcess::SetBCRatio(float ratio)
{
    m_fBCRatio = ratio;
}

int CImageProcess::SetGradientRegion(int left, int top, int right, int bottom)
{
    m_rcGradient = tagRECT{left, top, right, bottom};
    return 0;
}

int CImageProcess::SetTiltCorrectionInfo(float minAngle, float maxAngle, int p1, int p2)
{
    m_fMinTiltAngle = minAngle;
    m_fMaxTiltAngle = maxAngle;
    m_nTiltParam1 = p1;
    m_nTiltParam2 = p2;
    return 0;
}

void CImageProcess::SetExpandCardType(int a, int b, int c)
{
    m_nExpandCardType[0] = a;
    m_nExpandCardType[1] = b;
    m_nExpandCardType[2] = c;
}

int CImageProcess::LoadImageData(const unsigned char* data, int w, int h, int bits)
{
    if (data == nullptr || w <= 0 || h <= 0) {
        // Drops the previous frame, so that later calls do not work on an old picture after a
        // refused one.
        m_imgSource.Unload();
        return 0;
    }
    // Whole lines are copied in, so the block is not cleared first; a held block of the frame's geometry (the
    // previous frame of a preview loop) is written over instead of being released and allocated again.
    const bool keep = m_imgSource.m_nWidth == w && m_imgSource.m_nHeight == h && m_imgSource.m_nBitCount == bits &&
                      m_imgSource.m_nResolutionX == CDib::kDefaultResolution &&
                      m_imgSource.m_nResolutionY == CDib::kDefaultResolution && m_imgSource.BytesAfterRows() == 0;
    if (!keep)
        m_imgSource.Unload();
    if (m_imgSource.InitForWriting(w, h, bits, CDib::kDefaultResolution) != 1) {
        m_imgSource.Unload();
        return 0;
    }
    // The caller's rows must have the image's own line length. A frame of 5 x 10 pixels at 24 bits
    // has lines of 16 bytes, so 160 bytes are read, not 150.
    const size_t line = static_cast<size_t>(m_imgSource.m_nLineLength);
    for (int y = 0; y < h; ++y)
        std::memcpy(m_imgSource.Row(y), data + static_cast<size_t>(y) * line, line);
    return 1;
}

// Turns a search outcome into the public code; other values, such as negative failures, pass
// unchanged. It must be applied once: outcome 4 becomes 2, and a second pass would turn that 2
// into 1010.
int CImageProcess::RTGetRet(int outcome)
{
    switch (outcome) {
    case 1:
        return 13;
    case 2:
        return 1010;
    case 3:
        return 1013;
    case 4:
        return 2;
    case 5:
        return 3;
    default:
        return outcome;
    }
}

// Negative sizes are rejected with the small ones; the area is taken in 64 bits, so that 46341 x 46341 does not
// wrap below 40,000.
int CImageProcess::JudgeInputImg(int w, int h)
{
    // 1 means too small. Both sides must reach 100 and the area 40,000: 150 x 200 is refused with
    // 30,000, while 200 x 200 just passes.
    if (w < 100 || h < 100)
        return 1;
    return static_cast<long long>(w) * h < 40000 ? 1 : 0;
}

// Each setter first builds and drops an empty recogniser, as the recognising callers do.
void CImageProcess::SetSubQuelbyTypeTY(int type)
{
    CIPRecog recog;
    // Type 4 has its own value here, whereas SetSubQuelbyTypeCloud treats it like the rest and
    // SetSubQuelbyTypeVS gives its kind 4 the value 18.
    recog.SetType(type == 0 ? 18 : type == 4 ? 17 : 7);
}

void CImageProcess::SetSubQuelbyTypeVS(int kind)
{
    CIPRecog recog;
    // The default holds for the kinds not named below, such as 1 and 3.
    int sub = 7;
    if (kind == 0 || kind == 4 || kind == 5)
        sub = 18;
    else if (kind == 2)
        sub = 12;
    else if (kind == 6)
        sub = 17;
    recog.SetType(sub);
}

void CImageProcess::SetSubQuelbyTypeCloud(int type)
{
    CIPRecog recog;
    recog.SetType(type == 0 ? 18 : 7);
}

// Hands the engine a directory that ends in a separator, taking the working directory when none is
// stored. The stored text is not changed. Returns 1 on success, the reverse of SetEngineDirectory,
// which reports success as 0.
int CImageProcess::SetQuelbyPath()
{
    std::wstring directory(m_pQuelbyDir.c_str());
    if (directory.empty()) {
        // The working directory, read whole however long it is.
        std::string cwd(256, '\0');
        while (getcwd(&cwd[0], cwd.size()) == nullptr) {
            // ERANGE means that the buffer is too short, so it is doubled and tried again; another
            // error ends the search. Growth stops after a failed try above 1 MiB, which makes 2
            // MiB the largest buffer.
            if (errno != ERANGE || cwd.size() > (1u << 20))
                return 0;
            cwd.resize(cwd.size() * 2);
        }
        // Cuts the buffer at the terminator; otherwise the unused zeros would end up inside the
        // path, ahead of the slash.
        cwd.resize(std::strlen(cwd.c_str()));
        directory = CIPCommanfunc::s2ws(cwd);
        directory += L'/';
    } else if (directory.back() != L'/' && directory.back() != L'\\') {
        directory += L'/';
    }
    return CIPRecog::SetEngineDirectory(directory.c_str()) == 0 ? 1 : 0;
}

int CImageProcess::SetROI_Ratio(double l, double t, double r, double b)
{
    // Stored without bounds, unlike the minimum and maximum regions below.
    m_dROIRatio[0] = l;
    m_dROIRatio[1] = t;
    m_dROIRatio[2] = r;
    m_dROIRatio[3] = b;
    return 1;
}

namespace {

void StoreBounded(double* to, double l, double t, double r, double b)
{
    to[0] = l > 0 ? l : 0;
    to[1] = t > 0 ? t : 0;
    to[2] = r < 1.0 ? r : 1.0;
    to[3] = b < 1.0 ? b : 1.0;
}

// Single-precision constants widened to double, as the ratios were always computed.
constexpr double F(float v)
{
    // 0.11f widened is not the same double as 0.11, so dropping the suffix would shift the ratios
    // slightly.
    return static_cast<double>(v);
}

} // namespace

int CImageProcess::SetMinROI_Ratio(double l, double t, double r, double b)
{
    StoreBounded(m_dMinROIRatio, l, t, r, b);
    return 1;
}

int CImageProcess::SetMaxROI_Ratio(double l, double t, double r, double b)
{
    StoreBounded(m_dMaxROIRatio, l, t, r, b);
    return 1;
}

// Without a loaded frame there is nothing to divide by: the ratios are not touched.
int CImageProcess::SetCardNormalMinMaxROI_Ratio()
{
    if (!m_bROISet || m_imgSource.IsEmpty() || m_imgSource.m_nWidth <= 0 || m_imgSource.m_nHeight <= 0)
        return 0;
    // Doubles on purpose: dividing the integer coordinates by integer sizes would cut the ratios
    // down to whole numbers.
    const double W = m_imgSource.m_nWidth, H = m_imgSource.m_nHeight;
    const double l = m_rcROI.left / W, t = m_rcROI.top / H, r = m_rcROI.right / W, b = m_rcROI.bottom / H;
    int ok = SetROI_Ratio(l, t, r, b);
    // The minimum region lies inside the set one and the maximum outside it. A left of 192 in a
    // width of 1920 is 0.1, giving 0.21 for the minimum and 0.03 for the maximum.
    ok &= SetMinROI_Ratio(l + F(0.11f), t + F(0.10f), r - F(0.14f), b - F(0.15f));
    ok &= SetMaxROI_Ratio(l - F(0.07f), t - F(0.06f), r + F(0.04f), b + F(0.06f));
    return ok;
}

int CImageProcess::SetBussinessCardNormalMinMaxROI_Ratio()
{
    if (!m_bROISet || m_imgSource.IsEmpty() || m_imgSource.m_nWidth <= 0 || m_imgSource.m_nHeight <= 0)
        return 0;
    const double W = m_imgSource.m_nWidth, H = m_imgSource.m_nHeight;
    const double l = m_rcROI.left / W, t = m_rcROI.top / H, r = m_rcROI.right / W, b = m_rcROI.bottom / H;
    int ok = SetROI_Ratio(l, t, r, b);
    // Frames of exactly this size get wider margins: a left of 0.1 gives 0.225 and 0.02 here,
    // against 0.20 and 0.06 for other sizes.
    if (m_imgSource.m_nWidth == 1920 && m_imgSource.m_nHeight == 1080) {
        ok &= SetMinROI_Ratio(l + F(0.125f), t + F(0.10f), r - F(0.125f), b - F(0.10f));
        ok &= SetMaxROI_Ratio(l - F(0.08f), t - F(0.08f), r + F(0.08f), b + F(0.08f));
    } else {
        ok &= SetMinROI_Ratio(l + F(0.10f), t + F(0.10f), r - F(0.10f), b - F(0.10f));
        ok &= SetMaxROI_Ratio(l - F(0.04f), t - F(0.04f), r + F(0.06f), b + F(0.06f));
    }
    return ok;
}

void CImageProcess::GetFourLine(LIINE_INFO* lines) const
{
    // A null target is ignored; any other must have room for four lines.
    if (lines == nullptr)
        return;
    for (int i = 0; i < 4; ++i)
        lines[i] = m_sideLines[i];
}

void CImageProcess::GetFrameLine(std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical) const
{
    horizontal = m_vecHorLines;
    vertical = m_vecVerLines;
}

void CImageProcess::SetEvaluateInfo(int a, int b, int c, int d, int e, int f)
{
    // The arguments are stored rotated: c to f come first, and a and b take the last two places.
    // Readers of the array must use this order.
    m_nEvaluateInfo[0] = c;
    m_nEvaluateInfo[1] = d;
    m_nEvaluateInfo[2] = e;
    m_nEvaluateInfo[3] = f;
    m_nEvaluateInfo[4] = a;
    m_nEvaluateInfo[5] = b;
}

int CImageProcess::GetConfirmRegion(int& left, int& top, int& right, int& bottom) const
{
    left = m_rcConfirm.left;
    top = m_rcConfirm.top;
    right = m_rcConfirm.right;
    bottom = m_rcConfirm.bottom;
    return 0;
}

int CImageProcess::IsRotateConfirmRegion(bool& rotated) const
{
    rotated = m_bRotateConfirmRegion;
    return 0;
}

int CImageProcess::GetConfirmPhotoInfo(int& left, int& top, int& right, int& bottom, int& code, float& angle) const
{
    if (m_vecCropRects.empty())
        return 0;
    left = m_vecCropRects[0].left;
    top = m_vecCropRects[0].top;
    right = m_vecCropRects[0].right;
    bottom = m_vecCropRects[0].bottom;
    // The code and angle lists may be shorter than the rectangle list; a missing entry reads as 0.
    code = m_vecCropCodes.empty() ? 0 : m_vecCropCodes[0];
    angle = m_vecCropAngles.empty() ? 0.0f : m_vecCropAngles[0];
    return 1;
}

int CImageProcess::GetDrawCorners(int& x1, int& y1, int& x2, int& y2, int& x3, int& y3, int& x4, int& y4) const
{
    // Cleared before the test, so without exactly four stored corners the caller gets zeros, not
    // its old values.
    x1 = y1 = x2 = y2 = x3 = y3 = x4 = y4 = 0;
    if (m_vecDrawCorners.size() != 4)
        return 0;
    x1 = m_vecDrawCorners[0].x;
    y1 = m_vecDrawCorners[0].y;
    x2 = m_vecDrawCorners[1].x;
    y2 = m_vecDrawCorners[1].y;
    x3 = m_vecDrawCorners[2].x;
    y3 = m_vecDrawCorners[2].y;
    x4 = m_vecDrawCorners[3].x;
    y4 = m_vecDrawCorners[3].y;
    return 1;
}

int CImageProcess::GetPerspectiveImgData(CRawImage& out, int& w, int& h, int& bits) const
{
    // Without an image the sizes are 0, but bits and out keep what the caller had.
    w = 0;
    h = 0;
    if (m_imgPerspective.IsEmpty())
        return -144;
    out = m_imgPerspective;
    w = m_imgPerspective.m_nWidth;
    h = m_imgPerspective.m_nHeight;
    bits = m_imgPerspective.m_nBitCount;
    return 1;
}

int CImageProcess::GetCropRegion(int i, int& left, int& top, int& right, int& bottom, int& code, float& angle) const
{
    // A refused index leaves the outputs alone. Success is 0 here, while GetConfirmPhotoInfo
    // answers 1.
    if (i < 0 || static_cast<size_t>(i) >= m_vecCropRects.size())
        return -1;
    const size_t k = static_cast<size_t>(i);
    left = m_vecCropRects[k].left;
    top = m_vecCropRects[k].top;
    right = m_vecCropRects[k].right;
    bottom = m_vecCropRects[k].bottom;
    code = k < m_vecCropCodes.size() ? m_vecCropCodes[k] : 0;
    angle = k < m_vecCropAngles.size() ? m_vecCropAngles[k] : 0.0f;
    return 0;
}

int CImageProcess::GetPTFourCorners(int& x1, int& y1, int& x2, int& y2, int& x3, int& y3, int& x4, int& y4) const
{
    // Unlike GetDrawCorners, this leaves the outputs unchanged on failure.
    if (m_vecPTCorners.size() != 4)
        return 0;
    x1 = m_vecPTCorners[0].x;
    y1 = m_vecPTCorners[0].y;
    x2 = m_vecPTCorners[1].x;
    y2 = m_vecPTCorners[1].y;
    x3 = m_vecPTCorners[2].x;
    y3 = m_vecPTCorners[2].y;
    x4 = m_vecPTCorners[3].x;
    y4 = m_vecPTCorners[3].y;
    return 1;
}

void CImageProcess::DLGet4Points(int& x1, int& y1, int& x2, int& y2, int& x3, int& y3, int& x4, int& y4) const
{
    // The array holds x and y in turn, so corner k, counted from 0, sits at 2k and 2k + 1.
    x1 = m_nDLCorners[0];
    y1 = m_nDLCorners[1];
    x2 = m_nDLCorners[2];
    y2 = m_nDLCorners[3];
    x3 = m_nDLCorners[4];
    y3 = m_nDLCorners[5];
    x4 = m_nDLCorners[6];
    y4 = m_nDLCorners[7];
}
