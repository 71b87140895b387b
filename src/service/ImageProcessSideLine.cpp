// Side-line confirmation: the card frame-line detector's search on a grey frame, the confirmed region from its
// corners, the identity-number side test and the region-validity test.
#include "ipservice/DetectMRCode.h"
#include "ipservice/GreyCopy.h"
#include "service/ImageProcess.h"
#include "service/ImageProcessBuffers.h"

#include <cstring>
#include <utility>

namespace {

constexpr double kLineScale = 0.4; // the working scale the confirmations hand the detector
constexpr int kMethodIDCard = 0;
constexpr int kMethodBusinessCard = 3;
constexpr int kMethodMRZ = 5;
constexpr int kRetryAfterMisses = 10;
constexpr float kPi = 3.14159265358979f;

float DegToRad(float degrees)
{
    return degrees * kPi / 180.0f;
}

float RadToDeg(float radians)
{
    return radians * 180.0f / kPi;
}

// A packed 8- or 24-bit frame as a grey image; false for null data, sizes below 1 or another depth.
bool FreshGreyFromPacked(const unsigned char* data, int w, int h, int bits, CRawImage& grey)
{
    if ((bits != 8 && bits != 24) || !ipservice::ImageFromPacked(data, w, h, bits, grey))
        return false;
    if (bits == 24)
        grey.TrueColorToGray(nullptr, 0);
    return grey.m_nBitCount == 8 && !grey.IsEmpty();
}

// What FreshGreyFromPacked gives on a new image, in grey: an 8-bit frame of the geometry grey holds, with every
// other field as a new image has it, is copied into grey's block, so that a preview loop does not allocate a block
// per frame; any other frame is made in a new image that then replaces grey.
bool GreyFromPacked(const unsigned char* data, int w, int h, int bits, CRawImage& grey)
{
    const CRawImage fresh;
    const bool keep = bits == 8 && data != nullptr && w >= 1 && h >= 1 && !grey.IsEmpty() && grey.m_nWidth == w &&
                      grey.m_nHeight == h && grey.m_nBitCount == 8 && grey.m_nStoreType == fresh.m_nStoreType &&
                      grey.BytesAfterRows() == 0 && grey.m_nResolutionX == CDib::kDefaultResolution &&
                      grey.m_nResolutionY == CDib::kDefaultResolution &&
                      grey.m_bResolutionFromFile == fresh.m_bResolutionFromFile &&
                      grey.m_nLightType == fresh.m_nLightType && grey.m_szPath[0] == 0;
    if (keep) {
        const size_t line = static_cast<size_t>(grey.m_nLineLength), bytes = static_cast<size_t>(w);
        for (int y = 0; y < h; ++y) {
            unsigned char* row = grey.Row(y);
            std::memcpy(row, data + static_cast<size_t>(y) * bytes, bytes);
            std::memset(row + bytes, 0, line - bytes);
        }
        return true;
    }
    CRawImage made;
    const bool ok = FreshGreyFromPacked(data, w, h, bits, made);
    grey = std::move(made);
    return ok;
}

// The four side inclinations of the last search, left, top, right, bottom, in radians (all 0 without a detector).
void ReadSideAngles(IIPFrameLineDetector* detector, float* const out[4])
{
    float degrees[4] = {0, 0, 0, 0};
    if (detector != nullptr)
        detector->qzgetLineAngle(degrees[0], degrees[1], degrees[2], degrees[3]);
    for (int i = 0; i < 4; ++i)
        *out[i] = DegToRad(degrees[i]);
}

} // namespace

namespace ipservice {

// One frame-line search by the confirmation method: 1, 2 the driving licence, 3 the business card, every other
// value the identity card. 0 without a detector.
int RunFrameLine(IIPFrameLineDetector* detector, CRawImage& grey, int method, tagRECT roi, int edgeMode, int* work,
                 LIINE_INFO* lines, ClockwiseCorners& corners)
{
    if (detector == nullptr)
        return 0;
    unsigned char** rows = grey.Rows();
    const int w = grey.m_nWidth, h = grey.m_nHeight;
    if (method == 1 || method == 2)
        return detector->qzdetectFrameLineDrivingLicense(rows, w, h, roi, kLineScale, edgeMode, work, lines,
                                                         corners.pt);
    if (method == kMethodBusinessCard)
        return detector->qzdetectFrameLineBusinessCard(rows, w, h, roi, kLineScale, edgeMode, work, lines, corners.pt);
    return detector->qzdetectFrameLine3(rows, w, h, roi, kLineScale, edgeMode, work, lines, corners.pt);
}

} // namespace ipservice

namespace {

// A detector configured with the service's minimum region, or null when none is bound.
std::unique_ptr<IIPFrameLineDetector> MakeDetector(const CImageProcess& s)
{
    std::unique_ptr<IIPFrameLineDetector> detector = s.m_finders.frameLines ? s.m_finders.frameLines() : nullptr;
    if (detector)
        detector->qzsetMinRegionInfo(s.m_nMinRegionWidth, s.m_nMinRegionHeight, s.m_dRegionRatio);
    return detector;
}

} // namespace

// Steps shared by both confirmations once the grey frame is made: the search, the side test of method 0 with
// the miss counter, the line lists, and the result. angles[3] also receives the side and validity tests' angle.
int CImageProcess::ConfirmOnGrey(CRawImage& grey, int edgeMode, float* const angles[4])
{
    m_rcConfirm = tagRECT{};
    std::unique_ptr<IIPFrameLineDetector> detector = MakeDetector(*this);
    m_bRotateConfirmRegion = false;
    int work[4] = {-1, 0, 0, 0};
    ClockwiseCorners corners = ClockwiseCorners::Unset();
    const int found =
        ipservice::RunFrameLine(detector.get(), grey, m_nSideLineMethod, m_rcROI, edgeMode, work, m_sideLines, corners);
    int outcome = 0;
    if (m_nSideLineMethod == kMethodIDCard) {
        if (found != 0) {
            m_rcConfirm = corners.Clipped();
            outcome = ConfirmSideByID(grey, m_bRotateConfirmRegion, *angles[3], edgeMode, false);
            m_nCount = 0;
        } else {
            ++m_nCount;
        }
        if (m_nCount == kRetryAfterMisses) {
            outcome = ConfirmSideByID(grey, m_bRotateConfirmRegion, *angles[3], edgeMode, true);
            m_nCount = 0;
        }
    }
    if (detector)
        detector->qzGetFrameLine(m_vecHorLines, m_vecVerLines);
    else {
        m_vecHorLines.clear();
        m_vecVerLines.clear();
    }

    if (outcome == 2) {
        *angles[0] = *angles[1] = *angles[2] = 0;
        return 1;
    }
    if (outcome == 1)
        return 0;
    if (found == 0) {
        ReadSideAngles(detector.get(), angles);
        return 0;
    }
    m_rcConfirm = corners.Clipped();
    ReadSideAngles(detector.get(), angles);
    if (!m_bDetectRegionValid)
        return 1;
    std::unique_ptr<IIPRegionValid> valid = m_finders.regionValid ? m_finders.regionValid() : nullptr;
    if (!valid)
        return 0;
    valid->SetRetry(m_bDetect180Rotate);
    float degrees = RadToDeg(*angles[3]);
    const int result = valid->DetectValid(grey, m_rcConfirm, m_nSideLineMethod, degrees, m_bRotateConfirmRegion);
    *angles[3] = DegToRad(degrees);
    return result;
}

int CImageProcess::ConfirmSideLine(unsigned char* data, int w, int h, int bits, float& a1, float& a2, float& a3,
                                   float& a4)
{
    // A grey frame is copied into the block kept from the frame before; a colour frame is converted in an image
    // of its own, which goes with the call, and no block is kept beside it.
    CRawImage colourGrey;
    if (bits != 8)
        m_imgSideLineGrey.Unload();
    CRawImage& grey = bits == 8 ? m_imgSideLineGrey : colourGrey;
    if (!GreyFromPacked(data, w, h, bits, grey))
        return 0;
    const int edgeMode = bits == 24 && m_nSideLineMethod != kMethodBusinessCard ? 16 : 8;
    a4 = 0;
    float* const angles[4] = {&a1, &a2, &a3, &a4};
    return ConfirmOnGrey(grey, edgeMode, angles);
}

// Method 5 looks for a machine-readable zone inside the region of interest; its layout code is the result and
// the zone the confirmed region. The caller's angle is not cleared.
int CImageProcess::ConfirmSideLine(int edgeMode, float& angle)
{
    CRawImage grey;
    if (m_imgSource.IsEmpty() || !ipservice::GreyCopy(m_imgSource, grey))
        return 0;
    const int mode = edgeMode == 1 && m_nSideLineMethod != kMethodBusinessCard ? 16 : 8;
    if (m_nSideLineMethod == kMethodMRZ) {
        m_rcConfirm = tagRECT{};
        m_bRotateConfirmRegion = false;
        CDetectMRCode detector;
        return detector.DetectCode(grey, m_rcROI, m_rcConfirm, angle);
    }
    float scratch[3] = {0, 0, 0};
    float* const angles[4] = {&scratch[0], &scratch[1], &scratch[2], &angle};
    return ConfirmOnGrey(grey, mode, angles);
}

int CImageProcess::ConfirmSideByID(unsigned char* data, int w, int h, int bits, float& angle)
{
    CRawImage grey;
    if (!GreyFromPacked(data, w, h, bits, grey))
        return 0;
    std::unique_ptr<IIPSideByID> checker = m_finders.sideByID ? m_finders.sideByID() : nullptr;
    if (!checker)
        return 0;
    ClockwiseCorners corners = ClockwiseCorners::Unset();
    if (checker->ConfirmSide(grey, m_rcROI, corners.pt, 8, angle) == 0)
        return 0;
    m_rcConfirm = corners.Averaged(w, h);
    return 1;
}

int CImageProcess::ConfirmSideByID(CRawImage& image, bool& rotated, float& angle, int edgeMode, bool retry)
{
    std::unique_ptr<IIPSideByID> checker = m_finders.sideByID ? m_finders.sideByID() : nullptr;
    if (!checker)
        return 0;
    checker->SetTurn(m_bDetect180Rotate);
    return checker->ConfirmSide(image, m_rcROI, edgeMode, m_rcConfirm, angle, rotated, retry);
}

namespace {

// The longest line of a side list (the first of equal lengths; never one of length 0), or null.
const LIINE_INFO* Longest(const std::vector<LIINE_INFO>& lines)
{
    const LIINE_INFO* best = nullptr;
    for (const LIINE_INFO& line : lines)
        if (line.nLength > 0 && (best == nullptr || line.nLength > best->nLength))
            best = &line;
    return best;
}

} // namespace

// The outputs run left, top, right, bottom, four values each: start x, start y, end x, end y.
int CImageProcess::GetSideLine(int& x1, int& y1, int& x2, int& y2, int& x3, int& y3, int& x4, int& y4, int& x5, int& y5,
                               int& x6, int& y6, int& x7, int& y7, int& x8, int& y8)
{
    int* const out[16] = {&x1, &y1, &x2, &y2, &x3, &y3, &x4, &y4, &x5, &y5, &x6, &y6, &x7, &y7, &x8, &y8};
    for (int* v : out)
        *v = -1;
    CRawImage grey;
    if (m_imgSource.IsEmpty() || !ipservice::GreyCopy(m_imgSource, grey))
        return 0;
    std::unique_ptr<IIPFrameLineDetector> detector = m_finders.frameLines ? m_finders.frameLines() : nullptr;
    if (!detector)
        return 0;
    std::vector<LIINE_INFO> sides[4];
    int flags[4] = {0, 0, 0, 0};
    detector->qzdetectIDCardLine(grey.Rows(), grey.m_nWidth, grey.m_nHeight, m_rcROI, kLineScale, sides[0], sides[1],
                                 sides[2], sides[3], flags);
    int result = 0;
    for (int s = 0; s < 4; ++s) {
        const LIINE_INFO* line = Longest(sides[s]);
        if (line == nullptr)
            continue;
        *out[4 * s] = line->ptStart.x;
        *out[4 * s + 1] = line->ptStart.y;
        *out[4 * s + 2] = line->ptEnd.x;
        *out[4 * s + 3] = line->ptEnd.y;
        result = 1;
    }
    return result;
}

int CImageProcess::ConfirmSideLine(unsigned char* data, int w, int h, float& a1, float& a2, float& a3, float& a4)
{
    CRawImage grey;
    if (data == nullptr || w < 1 || h < 1 || grey.Init(w, h, 8, CDib::kDefaultResolution) != 1)
        return 0;
    for (int y = 0; y < h; ++y)
        std::memcpy(grey.Row(y), data + static_cast<size_t>(y) * static_cast<size_t>(w), static_cast<size_t>(w));
    std::unique_ptr<IIPFrameLineDetector> detector = MakeDetector(*this);
    int work[4] = {-1, 0, 0, 0};
    ClockwiseCorners corners = ClockwiseCorners::Unset();
    const int method = m_nSideLineMethod == 1 || m_nSideLineMethod == 2 ? m_nSideLineMethod : kMethodIDCard;
    const int found = ipservice::RunFrameLine(detector.get(), grey, method, m_rcROI, 8, work, m_sideLines, corners);
    if (found != 0)
        m_rcConfirm = corners.Averaged(w, h);
    float* const angles[4] = {&a1, &a2, &a3, &a4};
    ReadSideAngles(detector.get(), angles);
    return found;
}

int CImageProcess::ConfirmSideLineEx(unsigned char** rows, int w, int h, int bits, float& a1, float& a2, float& a3,
                                     float& a4)
{
    CRawImage image, grey;
    if (!ipservice::ImageFromRows(rows, w, h, bits, image) || !ipservice::GreyCopy(image, grey))
        return 0;
    std::unique_ptr<IIPFrameLineDetector> detector = MakeDetector(*this);
    int work[4] = {-1, -1, -1, -1};
    ClockwiseCorners corners{{{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}}};
    const int method = m_nSideLineMethod == 1 || m_nSideLineMethod == 2 ? m_nSideLineMethod : kMethodIDCard;
    const int found = ipservice::RunFrameLine(detector.get(), grey, method, m_rcROI, 16, work, m_sideLines, corners);
    if (found != 0)
        m_rcConfirm = corners.Averaged(w, h);
    float* const angles[4] = {&a1, &a2, &a3, &a4};
    ReadSideAngles(detector.get(), angles);
    return found;
}

int CImageProcess::ConfirmPhotoSide(unsigned char* data, int w, int h, int bits, float& a1, float& a2, float& a3,
                                    float& a4)
{
    CRawImage grey;
    if (!GreyFromPacked(data, w, h, bits, grey))
        return 0;
    CRawImage source;
    ipservice::ImageFromPacked(data, w, h, bits, source);
    const int edgeMode = bits == 24 ? 16 : 8;
    std::unique_ptr<IIPFrameLineDetector> detector = MakeDetector(*this);
    int found = 0;
    if (m_nSideLineMethod == kMethodBusinessCard) {
        if (detector)
            found = detector->qzdetectFrameLineBusinessCardEx(grey, m_rcROI, 0.2, m_rcConfirm);
    } else {
        int work[4] = {-1, 0, 0, 0};
        ClockwiseCorners corners = ClockwiseCorners::Unset();
        const int method = m_nSideLineMethod == 1 || m_nSideLineMethod == 2 ? m_nSideLineMethod : kMethodIDCard;
        found = ipservice::RunFrameLine(detector.get(), grey, method, m_rcROI, edgeMode, work, m_sideLines, corners);
        if (found != 0)
            m_rcConfirm = corners.Averaged(w, h);
    }
    float* const angles[4] = {&a1, &a2, &a3, &a4};
    ReadSideAngles(detector.get(), angles);
    if (found == 0)
        return 0;
    tagRECT cut = m_rcConfirm;
    m_imgConfirm.Unload();
    if (ClipToImage(cut, w, h))
        source.Crop(&m_imgConfirm, cut);
    return found;
}

int CImageProcess::GetConfirmImage(unsigned char** rows, int& w, int& h, int& bits) const
{
    if (m_imgConfirm.IsEmpty())
        return 0;
    w = m_imgConfirm.m_nWidth;
    h = m_imgConfirm.m_nHeight;
    bits = m_imgConfirm.m_nBitCount;
    ipservice::CopyRowsOut(m_imgConfirm, rows);
    return 1;
}
