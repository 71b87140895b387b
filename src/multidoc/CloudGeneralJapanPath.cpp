// The Japanese licence card's paths: the main path straightens the photo by its text-row lines, turns it upright
// and cuts the card at the borders outside its text, falling back to the general line selection, the large-angle
// search or the whole photo; the recognition-based variant finds the card from its date and validity words.
#include "multidoc/CloudGeneralLicence.h"

#include "cardcrop/IPRotateImage.h"
#include "ipservice/DetectDirectNew.h"
#include "ipservice/ImageScale.h"
#include "multidoc/MultiDocConventions.h"

#include <algorithm>
#include <climits>

using libIPLayout::TextLineInfo;

namespace {

// Drives both ways of cutting the card. The main one turns the source, grey and binary images by
// the same skew and orientation, so that corners measured on one fit the others. The
// recognition-based one hands two member functions to a shared runner: the first finds the card's
// rectangle and fills m_vecKeyRects, the second cuts only if that list has entries. The order of
// the date words is part of the geometry, because a word's index tells how far the card extends to
// its left and right.
constexpr uint16_t kDateWords[4] = {0x5E74, 0x6708, 0x65E5, 0x6709}; // 年 月 日 有

} // namespace

// A failure code passes through unchanged. On success ReCheckImgTY is still applied to the output
// unless m_bPointDone was set during this run; ProcessJPDLTY resets the flag once the image is
// accepted.
int CCloudGeneral::ProcessJaPanVehicleLicense(std::vector<CRawImage>& out, CRawImage& image, int type, int height,
                                              int width)
{
    const int result = ProcessJPDLTY(out, image, type, height, width);
    if (result < 0) {
        return result;
    }
    if (!m_bPointDone) {
        ReCheckImgTY(out, -1);
    }
    return type;
}

int CCloudGeneral::ProcessJPDLTY(std::vector<CRawImage>& out, CRawImage& image, int type, int height, int width)
{
    if (image.m_nWidth < 50 || image.m_nHeight < 50 || image.m_nBitCount == 1) {
        return multidoc::kFailNoImage;
    }
    m_bPointDone = false;
    out.clear();
    m_imgSource = image;
    m_imgWork = image;
    m_nDstHeight = height;
    m_nDstWidth = width;
    m_nRotate = 0;
    bool scaled = false;
    float scale = 0.0f;
    if (PreProcess(scaled, scale) < 0) {
        return multidoc::kFailPrepare;
    }
    // The source shares the work image's frame, so corners need no scaling back.
    CImageScale::ResizeImage(m_imgSource, scale);
    CRawImage grey;
    CRawImage binary;
    GetGrayBinImg(grey, binary);

    float angle = 0.0f;
    // An unmeasured skew leaves all three images as they are; a measured one turns them together,
    // or corners found on grey and binary would miss the card in the source.
    if (GetJapDriveAngle(grey, binary, angle) == 0) {
        for (CRawImage* img : {&m_imgSource, &grey, &binary}) {
            img->RotateEx(nullptr, 0, angle, 1, 0, 0);
        }
    }
    CDetectDirectNew judge(MakeRotateJudges<CIPRotateImage>());
    m_nRotate = judge.CheckDirectNew(grey, binary, CheckRaito() == 0);
    std::vector<tagRECT> upBoxes;
    std::vector<tagRECT> downBoxes;
    judge.GetRecogUpDownRectEx(upBoxes, downBoxes);
    if (m_nRotate >= 1 && m_nRotate <= 3) {
        for (CRawImage* img : {&grey, &binary, &m_imgSource}) {
            img->RotateEx(nullptr, static_cast<unsigned long>(m_nRotate), 0.0, 0, 1, 0);
        }
    }
    m_imgWork = grey;
    m_nWorkWidth = grey.m_nWidth;
    m_nWorkHeight = grey.m_nHeight;

    // The reading the text rectangle is built from (the upright one for codes 0 and 1, the half-turned one for 2
    // and 3) already lies in the frame of the turned images.
    tagRECT area{};
    std::vector<tagRECT> boxes;
    GetProximateRect(area, boxes, upBoxes, downBoxes);
    // Fewer than five boxes or a flat area is no basis for choosing lines: 400 by 100 still
    // passes, 401 by 100 does not.
    const bool usable = boxes.size() >= 5 && Width(area) != 0 && Width(area) <= 4 * Height(area) && Height(area) != 0;

    std::vector<LIINE_INFO> vertical;
    std::vector<LIINE_INFO> horizontal;
    // A 0 here ends the run successfully with the straightened photo, uncut.
    if (DetectSideLine(grey, vertical, horizontal, 0.5f) == 0) {
        out.push_back(m_imgSource);
        return type;
    }
    std::vector<FOUR_POINTS> corners;
    // PtProcess runs only when corners were found, and a negative result from it drops through to
    // the choices below instead of ending the run.
    if (FindJapDriveFourCross(horizontal, vertical, binary, corners) == 0 &&
        PtProcess(out, m_imgSource, corners, 1.0f) >= 0) {
        return type;
    }
    int result = type;
    std::vector<FOUR_POINTS> corners2;
    if (usable) {
        if (SelectLineProcessForJPDL(area, boxes, vertical, horizontal, corners2) == 0) {
            out.push_back(m_imgSource);
        } else {
            const int r = PtProcess(out, m_imgSource, corners2, 1.0f);
            if (r < 0) {
                result = r;
            }
        }
    } else if (vertical.size() < 2 || horizontal.size() < 2) {
        out.push_back(m_imgSource);
    } else {
        CRawImage big;
        // The search starts from the caller's image, not from the turned source. With no result,
        // the not-found code is returned only if no earlier step has put an image into out.
        if (ToBigAngle(image, big, height, width) != 0 && !big.IsEmpty()) {
            out.push_back(big);
        } else if (out.empty()) {
            result = multidoc::kFailNotFound;
        } else {
            const int r = PtProcess(out, m_imgSource, corners2, 1.0f);
            if (r < 0) {
                result = r;
            }
        }
    }
    return result;
}

// Supplies settings and the two steps. Both belong to this object, because the rectangle step
// leaves its words in m_vecKeyRects for the cutting step.
int CCloudGeneral::ProcessJPDLCardFast(std::vector<CRawImage>& out, CRawImage& image, int type, int height, int width)
{
    multidoc::LicencePrep prep;
    prep.licenceGrey = false;
    prep.japanSkew = true;
    prep.orientationType = 21;
    return multidoc::RunLicenceFast(*this, out, image, type, height, width, prep, &CCloudGeneral::GetJPDLCardRectFast,
                                    &CCloudGeneral::GetJPDLCardDstRcFast);
}

// The card from its date and validity words inside the text area; only the first rectangle is kept.
int CCloudGeneral::GetJPDLCardRectFast(CRawImage grey, CRawImage binary, bool& single, std::vector<tagRECT>& rects)
{
    // Cleared before anything can fail, so words from an earlier photo cannot let the cutting step
    // run.
    m_vecKeyRects.clear();
    rects.clear();
    std::vector<TextLineInfo> lines;
    tagRECT U{};
    // The return value is 0 on every path; an empty rects is the sign that no card was found.
    if (!multidoc::LicenceTextLines(*this, binary, lines, U)) {
        return 0;
    }
    bool stacked = true;
    single = CheckIsSingle(U, lines, stacked);
    tagRECT first{};
    tagRECT second{};
    if (GetJPDLCardNameRect(grey, binary, U, first, second, single) && multidoc::NoZeroSide(first)) {
        rects.push_back(first);
    }
    return 0;
}

// 年 月 日 有 read inside U: the card around the word line of the entries as tall as the tallest one.
bool CCloudGeneral::GetJPDLCardNameRect(CRawImage& grey, CRawImage& binary, tagRECT U, tagRECT& first,
                                        tagRECT& /*second*/, bool /*single*/)
{
    KeyList keys;
    for (uint16_t code : kDateWords) {
        OCR_RESULT r{};
        r.wCode[0] = code;
        keys.emplace_back(r, 0);
    }
    bool any = false;
    for (const OCR_RESULT& r :
         multidoc::ReadKeyArea(grey, binary, U, false, 0.0f, multidoc::KeyOrder::kPixelsDown, 7, 3, 0)) {
        for (auto& key : keys) {
            if (key.first.wCode[0] == r.wCode[0]) {
                // The first reading of a word wins and later ones are ignored, so a repeated 日
                // cannot move the line.
                if (key.second == 0) {
                    key = {r, 1};
                    any = true;
                }
                break;
            }
        }
    }
    if (!any) {
        return false;
    }
    auto box = [&](size_t i) {
        return tagRECT{keys[i].first.left, keys[i].first.top, keys[i].first.right, keys[i].first.bottom};
    };
    size_t tallest = keys.size();
    // keys.size() stands for none yet; as at least one word was read, the loop replaces it. Equal
    // heights keep the earlier word.
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].second == 1 && (tallest == keys.size() || Height(box(i)) > Height(box(tallest)))) {
            tallest = i;
        }
    }
    const tagRECT T = box(tallest);
    int F = -1;
    int L = -1;
    long long heights = 0;
    long long bottoms = 0;
    int n = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        const tagRECT b = box(i);
        // Words off the tallest one's row by 10 pixels or more at top or bottom are left out. The
        // tallest passes its own test, so F and L are set and n is at least 1 for the divisions
        // below.
        if (keys[i].second != 1 || std::abs(b.top - T.top) >= 10 || std::abs(b.bottom - T.bottom) >= 10) {
            continue;
        }
        if (F < 0) {
            F = static_cast<int>(i);
        }
        L = static_cast<int>(i);
        heights += Height(b);
        bottoms += b.bottom;
        ++n;
    }
    const tagRECT fb = box(static_cast<size_t>(F));
    const tagRECT lb = box(static_cast<size_t>(L));
    const int m = (Width(fb) + Width(lb)) / 2;
    const int p = m + static_cast<int>(0.3 * m);
    // Each index step counts as three pitches, a pitch p being 1.3 mean word widths. With p = 26,
    // all four words give 104 to the left and 234 to the right; 月 alone gives 182 and 390. Adding
    // U moves the result from area to image coordinates.
    const tagRECT line{fb.left - p * (3 * F + 4) + U.left, std::min(fb.top, lb.top) + U.top,
                       lb.right + (18 - 3 * L) * p + U.left, std::max(fb.bottom, lb.bottom) + U.top};
    m_vecKeyRects.clear();
    m_vecKeyRects.push_back(line);
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].second == 1) {
            const tagRECT b = box(i);
            m_vecKeyRects.push_back({b.left + U.left, b.top + U.top, b.right + U.left, b.bottom + U.top});
        }
    }
    const int meanHeight = static_cast<int>(heights / n);
    const int meanBottom = static_cast<int>(bottoms / n);
    // Extends 5.5 mean heights up and 8 down from the mean bottom: height 20, bottom 300 and U.top
    // 50 give 240 to 510, then clamped inside the work image.
    first = {std::max(line.left, 1), std::max(meanBottom - (11 * meanHeight) / 2 + U.top, 1),
             std::min(line.right, m_nWorkWidth - 1), std::min(meanBottom + 8 * meanHeight + U.top, m_nWorkHeight - 1)};
    return first.left < first.right && first.top < first.bottom;
}

int CCloudGeneral::GetJPDLCardDstRcFast(std::vector<CRawImage>& out, CRawImage& grey, std::vector<tagRECT> rects,
                                        int type)
{
    return multidoc::ImagesFromRects(*this, out, grey, rects, type, 0.96f, &CCloudGeneral::GetDstImgJPDLCard);
}

// Only the first card, and only when its words were read, is cut by its lines.
int CCloudGeneral::GetDstImgJPDLCard(std::vector<CRawImage>& out, CRawImage& grey, std::vector<tagRECT>& rects,
                                     int type)
{
    out.clear();
    if (grey.IsEmpty()) {
        return multidoc::kFailNoImage;
    }
    if (!rects.empty() && !m_vecKeyRects.empty()) {
        std::vector<LIINE_INFO> top;
        std::vector<LIINE_INFO> bottom;
        std::vector<LIINE_INFO> left;
        std::vector<LIINE_INFO> right;
        // This call takes top and bottom first, the next one left and right first; all four lists
        // have one type, so a mix-up would compile.
        DetectLineIDCard(rects.front(), grey, 0.6f, top, bottom, left, right);
        SelectLineJPDLCard(rects.front(), left, right, top, bottom, out, true);
    }
    return type;
}

// Sets two rules for the shared line chooser and passes its answer on. GetDstImgJPDLCard ignores
// that answer, so the images in out tell the outcome.
bool CCloudGeneral::SelectLineJPDLCard(tagRECT rect, std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& right,
                                       std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& bottom,
                                       std::vector<CRawImage>& out, bool title)
{
    multidoc::CardLineRules rules;
    rules.titleReach = 10;
    rules.boundedBottom = true;
    return multidoc::SelectCardLines(*this, rules, rect, left, right, top, bottom, out, title);
}
