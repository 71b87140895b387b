// The driving- and vehicle-licence paths: the photo is turned upright and levelled by the slant of its text rows,
// the card rectangles come from the layout and the printed titles, and every card is cut from the source image.
#include "multidoc/CloudGeneralLicence.h"

#include "cardcrop/IPRotateImage.h"
#include "image/ConnectAnalyzer.h"
#include "image/GreyAndBinary.h"
#include "ipservice/DetectDirectNew.h"
#include "ipservice/ImageScale.h"
#include "multidoc/MultiDocConventions.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

using libIPLayout::TextLineInfo;

namespace {

constexpr int kMinInputSide = 50;

tagPOINT Centre(const tagRECT& r)
{
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

} // namespace

int CCloudGeneral::ProcessDrivingLicense(std::vector<CRawImage>& out, CRawImage& image, int type, int height, int width)
{
    ResetTemporary();
    const int result = ProcessDLCardFast(out, image, type, height, width);
    if (result < 0) {
        return result;
    }
    // Upright cut-outs and the whole photo are brought to the output width when they are far from it.
    for (CRawImage& img : out) {
        if (img.IsEmpty() || img.m_nWidth <= 0) {
            continue;
        }
        const float s = static_cast<float>(static_cast<double>(m_nDstWidth) / img.m_nWidth);
        if (s < 0.8f || s > 1.2f) {
            CImageScale::ResizeImage(img, s);
        }
    }
    return result;
}

int CCloudGeneral::ProcessVehicleLicense(std::vector<CRawImage>& out, CRawImage& image, int type, int height, int width)
{
    ResetTemporary();
    return ProcessVLCardFast(out, image, type, height, width);
}

// Work and source images, scale, grey and binary images, quarter turn and deskew; the work image follows the
// quarter turn whether or not the skew is levelled.
int multidoc::PrepareLicence(CCloudGeneral& cg, std::vector<CRawImage>& out, CRawImage& image, int height, int width,
                             CRawImage& grey, CRawImage& binary, const LicencePrep& prep)
{
    if (image.m_nWidth <= kMinInputSide || image.m_nHeight <= kMinInputSide) {
        return multidoc::kFailNoImage;
    }
    cg.m_bPointDone = false;
    cg.m_bBigAngle = false;
    cg.m_bDeskewed = false;
    out.clear();
    cg.m_vecKeyRects.clear();
    cg.m_imgSource = image;
    cg.m_imgWork = image;
    cg.m_nDstHeight = height;
    cg.m_nDstWidth = width;
    cg.m_nRotate = 0;
    cg.m_fScale = 1.0f;
    cg.m_fCharHeight = 10.0f;
    // The search runs on the scaled work image; the cuts go back to the full-resolution source through m_fScale.
    bool scaled = false;
    if (cg.PreProcess(scaled, cg.m_fScale) < 0) {
        return multidoc::kFailPrepare;
    }
    if (prep.licenceGrey) {
        cg.GetGrayBinImgDV(grey, binary);
    } else {
        cg.GetGrayBinImg(grey, binary);
    }
    float japanAngle = 0.0f;
    if (prep.japanSkew && cg.GetJapDriveAngle(grey, binary, japanAngle) == 0) {
        cg.m_bDeskewed = true;
        cg.m_fAngle = japanAngle;
        for (CRawImage* img : {&cg.m_imgSource, &grey, &binary}) {
            img->RotateEx(nullptr, 0, japanAngle, 1, 0, 0);
        }
    }
    CDetectDirectNew judge(MakeRotateJudges<CIPRotateImage>());
    cg.m_nRotate = judge.CheckDirect2017(grey, binary, true, prep.orientationType);
    if (cg.m_nRotate >= 1 && cg.m_nRotate <= 3) {
        const auto option = static_cast<unsigned long>(cg.m_nRotate);
        for (CRawImage* img : {&cg.m_imgSource, &grey, &binary}) {
            img->Rotate(nullptr, option, 0.0);
        }
    }
    if (!prep.japanSkew && cg.GetAngleDVCard(grey, binary) != 0) {
        cg.m_bDeskewed = true;
        for (CRawImage* img : {&cg.m_imgSource, &grey, &binary}) {
            img->RotateEx(nullptr, 0, cg.m_fAngle, 1, 0, 1);
        }
    }
    cg.m_imgWork = grey;
    cg.m_nWorkWidth = grey.m_nWidth;
    cg.m_nWorkHeight = grey.m_nHeight;
    return 0;
}

int multidoc::RunLicenceFast(CCloudGeneral& cg, std::vector<CRawImage>& out, CRawImage& image, int type, int height,
                             int width, const LicencePrep& prep, RectFinder findRects, ImageMaker makeImages)
{
    CRawImage grey;
    CRawImage binary;
    const int prepared = PrepareLicence(cg, out, image, height, width, grey, binary, prep);
    if (prepared != 0) {
        return prepared;
    }
    bool single = true;
    std::vector<tagRECT> rects;
    (cg.*findRects)(grey, binary, single, rects);
    return (cg.*makeImages)(out, grey, rects, type);
}

int CCloudGeneral::ProcessDLCardFast(std::vector<CRawImage>& out, CRawImage& image, int type, int height, int width)
{
    return multidoc::RunLicenceFast(*this, out, image, type, height, width, {}, &CCloudGeneral::GetDLCardRectFast,
                                    &CCloudGeneral::GetDVCardDstRcFast);
}

int CCloudGeneral::ProcessVLCardFast(std::vector<CRawImage>& out, CRawImage& image, int type, int height, int width)
{
    return multidoc::RunLicenceFast(*this, out, image, type, height, width, {}, &CCloudGeneral::GetVLCardRectFast,
                                    &CCloudGeneral::GetDVCardDstRcFast);
}

// The text lines of two boxes or more of the binary work image (horizontal layout) and their union; false for none.
bool multidoc::LicenceTextLines(CCloudGeneral& cg, CRawImage& binary, std::vector<TextLineInfo>& lines, tagRECT& U)
{
    libIPLayout::CAutoLayout layout;
    layout.SetLayoutAtttib(true, false);
    layout.Analyze(binary, tagRECT{0, 0, cg.m_nWorkWidth - 1, cg.m_nWorkHeight - 1}, 300);
    lines.clear();
    U = tagRECT{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (const TextLineInfo& line : layout.m_vecLines) {
        if (line.chars.size() >= 2) {
            lines.push_back(line);
            CCloudGeneral::GetOutOfRect(U, {U, line.rect});
        }
    }
    return !lines.empty();
}

bool multidoc::NoZeroSide(const tagRECT& r)
{
    return r.left != 0 && r.top != 0 && r.right != 0 && r.bottom != 0;
}

// Grey (colour filter 0) and block-binarised images of the work image.
void CCloudGeneral::GetGrayBinImgDV(CRawImage& grey, CRawImage& binary)
{
    if (m_imgWork.IsEmpty()) {
        return;
    }
    GreyAndBinary(m_imgWork, grey, binary, 0);
}

// Skew of the text rows from the character-sized components of the binary image; 1 with m_fAngle set.
int CCloudGeneral::GetAngleDVCard(const CRawImage& grey, const CRawImage& binary)
{
    CRawImage copy(binary);
    CConnectAnalyzer analyzer(&copy);
    std::vector<tagRECT> candidates;
    if (analyzer.Analyse(nullptr)) {
        for (int i = 0; i < analyzer.GetBlockCount(); ++i) {
            const CBlockConnect& b = analyzer.GetBlock(i);
            const int w = b.right - b.left;
            const int h = b.bottom - b.top;
            if (w > 6 && w < 100 && h > 6 && h < 100 && static_cast<float>(w) / h > 0.4f &&
                static_cast<float>(h) / w > 0.4f) {
                candidates.push_back({b.left, b.top, b.right, b.bottom});
            }
        }
    }
    std::vector<CharLine> lines;
    bool horizontal = true;
    GetValidHorTextLine(grey, candidates, lines, horizontal);
    if (lines.empty()) {
        return 0;
    }
    return CalDVCardAngle(lines, true, m_fAngle) ? 1 : 0;
}

void CCloudGeneral::GetValidHorTextLine(const CRawImage& /*grey*/, std::vector<tagRECT> candidates,
                                        std::vector<CharLine>& lines, bool& /*horizontal*/)
{
    GetHorText(std::move(candidates), lines);
    std::stable_sort(lines.begin(), lines.end(),
                     [](const CharLine& a, const CharLine& b) { return a.size() > b.size(); });
}

// Greedy rows: each candidate, by left edge, opens a row that takes every later free candidate following its last
// box. Rows of 4 boxes or more are kept.
void CCloudGeneral::GetHorText(std::vector<tagRECT> candidates, std::vector<CharLine>& lines)
{
    lines.clear();
    std::stable_sort(candidates.begin(), candidates.end(), sort_rcx);
    std::vector<bool> taken(candidates.size(), false);
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (taken[i]) {
            continue;
        }
        taken[i] = true;
        CharLine line{candidates[i]};
        for (size_t j = i + 1; j < candidates.size(); ++j) {
            if (!taken[j] && JudgeIsValidNNC(line.back(), candidates[j], true)) {
                line.push_back(candidates[j]);
                taken[j] = true;
            }
        }
        if (line.size() >= 4) {
            lines.push_back(std::move(line));
        }
    }
}

// Whether b may follow a in one text line: similar sizes, a small gap and aligned centres.
bool CCloudGeneral::JudgeIsValidNNC(const tagRECT& a, const tagRECT& b, bool horizontal)
{
    const int wa = Width(a);
    const int wb = Width(b);
    const int ha = Height(a);
    const int hb = Height(b);
    if (wa < 1 && wb < 1 && ha < 1 && hb < 1) {
        return false;
    }
    // A side of zero makes its ratio unbounded, which the 1.8 limit refuses.
    auto ratio = [](int p, int q) {
        const int lo = std::min(p, q);
        return lo <= 0 ? HUGE_VALF : static_cast<float>(std::max(p, q)) / lo;
    };
    if (ratio(ha, hb) > 1.8f || ratio(wa, wb) > 1.8f) {
        return false;
    }
    if (horizontal) {
        const int m = std::min(ha, hb);
        const int ca = (a.top + a.bottom) / 2;
        const int cb = (b.top + b.bottom) / 2;
        return std::abs(ha - hb) < 0.5 * m && b.left - a.right < static_cast<int>(0.6 * ha) &&
               std::abs(ca - cb) <= 0.8 * m;
    }
    const int m = std::min(wa, wb);
    const int ca = (a.left + a.right) / 2;
    const int cb = (b.left + b.right) / 2;
    return std::abs(wa - wb) < 0.5 * m && b.top - a.bottom < static_cast<int>(0.6 * wa) && std::abs(ca - cb) <= 0.8 * m;
}

// Median slope of the five longest lines, from the centres of their end boxes; positive when the text rises to the
// right. No line gives false with the angle 0.
bool CCloudGeneral::CalDVCardAngle(std::vector<CharLine> lines, bool horizontal, float& angle)
{
    angle = 0.0f;
    std::vector<float> angles;
    for (const CharLine& line : lines) {
        if (angles.size() == 5) {
            break;
        }
        if (line.empty()) {
            continue;
        }
        const tagPOINT f = Centre(line.front());
        const tagPOINT l = Centre(line.back());
        const double q = horizontal ? static_cast<double>(f.y - l.y) / std::max(l.x - f.x, 1)
                                    : static_cast<double>(l.x - f.x) / std::max(l.y - f.y, 1);
        angles.push_back(std::atan(static_cast<float>(q)));
    }
    if (angles.empty()) {
        return false;
    }
    std::sort(angles.begin(), angles.end());
    angle = angles[angles.size() / 2];
    const float halfPi = static_cast<float>(M_PI / 2);
    return angle > -halfPi && angle < halfPi;
}

// Card rectangles of the driving licence: from up to two printed titles inside the text area.
int CCloudGeneral::GetDLCardRectFast(CRawImage grey, CRawImage binary, bool& single, std::vector<tagRECT>& rects)
{
    m_vecKeyRects.clear();
    rects.clear();
    std::vector<TextLineInfo> lines;
    tagRECT U{};
    if (!multidoc::LicenceTextLines(*this, binary, lines, U)) {
        return 0;
    }
    bool stacked = true;
    single = CheckIsSingle(U, lines, stacked);
    tagRECT first{};
    tagRECT second{};
    if (GetDLCardNameRect(grey, binary, U, first, second, single)) {
        for (const tagRECT& r : {first, second}) {
            if (multidoc::NoZeroSide(r)) {
                rects.push_back(r);
            }
        }
    }
    return 0;
}
