// Character segmentation of a text line: the locate methods are tried in order on each page image of the line's
// light types until the box count fits the setting. The line image (a crop of the page at the search rectangle)
// is prepared by each method's own preprocessing units; boxes are in line-image coordinates, right and bottom
// exclusive.
#include "locate/InpaintLineRemover.h"
#include "locate/LocateChar.h"
#include "locate/LocateCharBoxes.h"

#include <algorithm>
#include <cmath>

using namespace locatechar;

namespace {

constexpr int kMethodRecogniser = 0;
constexpr int kMethodComponents = 1;
constexpr int kMethodProjection = 2;
constexpr int kMethodReuse = 4;

bool EmptyRect(const tagRECT& r)
{
    return r.left == r.right || r.top == r.bottom;
}

void ClearFound(CRecogInfo& setting)
{
    setting.locateInfo.vecCharRect.clear();
    setting.vecResult.clear();
    setting.vecQuelbyIndex.clear();
}

// The count rule: nNumType 0 a range, any other type exactly the minimum or the maximum.
bool CountFits(const CLocateInfo& info, int n)
{
    if (info.nNumType == 0)
        return info.nMinElementNum <= n && (info.nMaxElementNum == -1 || n <= info.nMaxElementNum);
    return n == info.nMinElementNum || n == info.nMaxElementNum;
}

// Runs a method's units on work in turn; grey stages go to the first image, 1-bit ones (with ruled lines
// removed when the setting asks) to the second.
void RunUnits(CLocateChar& lc, CLocateMethod& method, CRecogInfo& setting, CRawImage& work, bool inpaintGrey)
{
    for (CProcessImage& unit : method.vecProcessImage) {
        CBase::RunUnitInPlace(unit, work);
        if (work.m_nBitCount == 8) {
            setting.firstImage = work;
        } else if (work.m_nBitCount == 1) {
            if (inpaintGrey)
                lc.EraseLine(setting.firstImage, work, false);
            else if (setting.locateInfo.bInpaintLine > 0)
                lc.EraseLineInBinImage(setting.firstImage, work, setting.locateInfo.bInpaintLine, true);
            setting.secondImage = work;
        }
    }
}

} // namespace

CLocateChar::CLocateChar() : m_pLineRemover(std::make_shared<CInpaintLineRemover>()) {}

int CLocateChar::Convert(CRecogInfo& setting, int width, int height)
{
    setting.nMaxPointWidth = static_cast<int32_t>(int64_t{setting.nMaxPointWidth} * width / 10000);
    setting.nMaxPointHeight = static_cast<int32_t>(int64_t{setting.nMaxPointHeight} * height / 10000);
    setting.locateInfo.Convert(width, height);
    return 1;
}

bool CLocateChar::EraseLine(CRawImage& grey, CRawImage& binary, bool dots)
{
    if (grey.m_nBitCount != 8 || binary.m_nBitCount != 1 || grey.m_nWidth != binary.m_nWidth ||
        grey.m_nHeight != binary.m_nHeight || grey.m_lpBits.empty())
        return false;
    if (m_pLineRemover == nullptr)
        return true;
    CRawImage outGrey, outBinary;
    if (m_pLineRemover->InpaintGrey(grey, binary, outGrey, outBinary, dots) == 1) {
        grey = std::move(outGrey);
        binary = std::move(outBinary);
    }
    return true;
}

bool CLocateChar::EraseLineInBinImage(CRawImage& grey, CRawImage& binary, int mode, bool dots)
{
    if (grey.m_nBitCount != 8 || binary.m_nBitCount != 1 || grey.m_nWidth != binary.m_nWidth ||
        grey.m_nHeight != binary.m_nHeight || grey.m_lpBits.empty())
        return false;
    if (m_pLineRemover == nullptr)
        return true;
    CRawImage outGrey, outBinary;
    if (m_pLineRemover->EraseLines(grey, binary, outGrey, outBinary, mode, dots) == 1)
        binary = std::move(outBinary);
    return true;
}

int CLocateChar::DetectLinePos(CRawImage& page, tagRECT line, tagRECT& out, int lift)
{
    CRawImage crop;
    if (page.Crop(&crop, line) == 0 || crop.m_lpBits.empty())
        return 0;
    if (crop.m_nBitCount == 24) {
        CRawImage grey;
        crop.TrueColorToGray(&grey, 0);
        crop = std::move(grey);
    }
    if (crop.m_nBitCount == 8) {
        CRawImage bin;
        crop.GrayToBinary(&bin, 6);
        crop = std::move(bin);
    }
    if (crop.m_nBitCount != 1)
        return 0;
    std::vector<tagRECT> comps(100);
    int count = static_cast<int>(comps.size());
    crop.GetConnectedComponent(10, comps.data(), count);
    count = std::min(count, static_cast<int>(comps.size()));
    if (count <= 0)
        return 0;
    int widest = 0;
    int64_t sumH = 0;
    for (int i = 0; i < count; ++i) {
        sumH += Height(comps[static_cast<size_t>(i)]);
        if (Width(comps[static_cast<size_t>(i)]) > Width(comps[static_cast<size_t>(widest)]))
            widest = i;
    }
    const tagRECT& u = comps[static_cast<size_t>(widest)];
    const double meanH = static_cast<double>(sumH) / count;
    if (3 * Width(u) <= Width(line) || Height(u) < meanH)
        return 0;
    int above = 0;
    for (int i = 0; i < count; ++i)
        if (comps[static_cast<size_t>(i)].bottom <= u.bottom + 5)
            ++above;
    if (above * 10 <= count * 8)
        return 0;
    out = line;
    out.bottom = std::max(line.top, line.top + u.bottom - lift);
    return 1;
}

int CLocateChar::ConfirmCharPosByProject(const tagRECT& box, CRawImage& binary, std::vector<tagRECT>& out)
{
    if (binary.m_nBitCount != 1 || Width(box) <= 0 || Height(box) <= 0)
        return 1;
    const int h = Height(box);
    std::vector<KV_PROJINFO> rows(static_cast<size_t>(h));
    if (m_imageTool.HGetProjInfo(binary, rows.data(), box) == 0)
        return 1;
    int64_t total = 0;
    for (const KV_PROJINFO& r : rows)
        total += r.nCount;
    const double mean = static_cast<double>(total) / h;
    if (mean <= 1)
        return 1;
    int first = -1;
    for (int y = 0; y < h; ++y) {
        const bool ink = rows[static_cast<size_t>(y)].nCount >= 0.6 * mean;
        if (ink && first < 0)
            first = y;
        // A thin row or the last row closes an open run (the last row is not joined).
        if (first >= 0 && (!ink || y == h - 1)) {
            const int last = y - 1;
            if (last - first > 0)
                out.push_back(tagRECT{box.left, box.top + first, box.right, box.top + last + 1});
            first = -1;
        }
    }
    return 0;
}

int CLocateChar::LocateCharByProject(CLocateInfo& info, CRawImage& binary, tagRECT area)
{
    if (binary.m_nBitCount != 1 || binary.m_lpBits.empty())
        return 1;
    area.right = std::min(area.right, binary.m_nWidth);
    area.bottom = std::min(area.bottom, binary.m_nHeight);
    area.left = std::min(std::max(area.left, 0), area.right);
    area.top = std::min(std::max(area.top, 0), area.bottom);
    const int w = Width(area);
    if (w <= 0 || Height(area) <= 0)
        return 1;
    std::vector<KV_PROJINFO> cols(static_cast<size_t>(w));
    m_imageTool.VGetProjInfo(binary.Rows(), binary.m_nWidth, binary.m_nHeight, cols.data(), area);
    int64_t sum = 0;
    int counted = 0;
    for (const KV_PROJINFO& c : cols)
        if (c.nCount >= 6) {
            sum += c.nCount;
            ++counted;
        }
    if (counted == 0)
        return 1;
    const double m = static_cast<double>(sum) / counted;
    if (m <= 7)
        return 1;
    std::vector<tagRECT>& boxes = info.vecCharRect;
    int first = -1;
    for (int x = 0; x <= w; ++x) {
        const bool ink = x < w && cols[static_cast<size_t>(x)].nCount >= m / 2;
        if (ink && first < 0)
            first = x;
        if (!ink && first >= 0) {
            const int last = x - 1;
            if (last - first > 1)
                boxes.push_back(tagRECT{area.left + first, area.top, area.left + last + 1, area.bottom});
            first = -1;
        }
    }
    std::vector<tagRECT> bands;
    for (const tagRECT& b : boxes)
        ConfirmCharPosByProject(b, binary, bands);
    if (static_cast<int>(bands.size()) >= info.nMinElementNum) {
        boxes = std::move(bands);
        return 0;
    }
    return 1;
}

int CLocateChar::LocateChar(CRecogInfo& setting, bool /*flag1*/, bool deleteFirst)
{
    CLocateInfo& info = setting.locateInfo;
    if (EmptyRect(info.searchRect) || info.vecCLocateMethod.empty()) {
        info.vecCharRect.clear();
        setting.vecResult.clear();
        return 3;
    }
    std::vector<LIGHTTYPE> lights(info.vecImageLightType.begin(), info.vecImageLightType.end());
    std::vector<int> pages;
    GetProcessImageIndex(lights, pages);
    const tagRECT R0 = info.searchRect;
    bool found = false;
    for (int pageIndex : pages) {
        const CRawImage* page = m_vecImage[static_cast<size_t>(pageIndex)];
        if (page == nullptr || page->m_lpBits.empty())
            continue;
        tagRECT R = R0;
        tagRECT U = R;
        const bool underline = setting.bDetectLine && DetectLinePos(const_cast<CRawImage&>(*page), R, U, 6) == 1;
        CRawImage crop;
        if (const_cast<CRawImage*>(page)->Crop(&crop, R) == 0 || crop.m_lpBits.empty())
            continue;
        ClearFound(setting);
        bool fits = false;
        for (size_t k = 0; k < info.vecCLocateMethod.size() && !fits; ++k) {
            CLocateMethod& method = info.vecCLocateMethod[k];
            CRawImage work(crop);
            RunUnits(*this, method, setting, work, false);
            setting.lineRect = R;
            if (method.nLocateMethod == kMethodReuse)
                work = setting.secondImage;
            bool finish = false;
            if (method.nLocateMethod == kMethodRecogniser) {
                if (m_recog.RecogRegion(setting, method.quelbyInfo) == 0)
                    setting.vecResult.clear();
                finish = true;
            } else if ((method.nLocateMethod == kMethodComponents || method.nLocateMethod == kMethodProjection ||
                        method.nLocateMethod == kMethodReuse) &&
                       work.m_nBitCount == 1 && !work.m_lpBits.empty()) {
                tagRECT area{0, 0, work.m_nWidth, work.m_nHeight};
                if (underline) {
                    area.right = std::min(area.right, Width(U));
                    area.bottom = std::min(area.bottom, Height(U));
                }
                bool next = false;
                if (method.nLocateMethod == kMethodComponents) {
                    bool noSort = false;
                    m_imageTool.GetConnectedComponent(info, work, area, noSort, 2);
                    // The tool's boxes are 1-based and inclusive, relative to the area.
                    for (tagRECT& b : info.vecCharRect) {
                        b.left += area.left - 1;
                        b.top += area.top - 1;
                        b.right += area.left;
                        b.bottom += area.top;
                    }
                    if (static_cast<int>(info.vecCharRect.size()) > std::max(4 * info.nMaxElementNum, 140)) {
                        info.vecCharRect.clear();
                        next = true;
                    }
                } else if (method.nLocateMethod == kMethodProjection) {
                    LocateCharByProject(info, work, area);
                }
                if (!next) {
                    if (setting.bIgnorePoint) {
                        int pw = setting.nMaxPointWidth, ph = setting.nMaxPointHeight;
                        if (setting.bConfirmParams) {
                            pw = std::min(pw, 5);
                            ph = std::min(ph, 5);
                        }
                        auto& boxes = info.vecCharRect;
                        boxes.erase(std::remove_if(boxes.begin(), boxes.end(),
                                                   [&](const tagRECT& b) { return Width(b) <= pw && Height(b) <= ph; }),
                                    boxes.end());
                    }
                    finish = MergeAndSpliteChar(work, setting) != 0;
                }
            }
            if (!finish)
                continue;
            ProcessCharInfo(work, setting, deleteFirst);
            if (underline)
                for (tagRECT& b : info.vecCharRect)
                    b.bottom = std::min(b.bottom + 4, work.m_nHeight);
            processSmallAngle(*page, setting, static_cast<int>(k));
            R = setting.lineRect;
            fits = CountFits(info, static_cast<int>(info.vecCharRect.size()));
        }
        if (!fits && info.nMaxElementNum != -1 && static_cast<int>(info.vecCharRect.size()) > info.nMaxElementNum)
            fits = true; // the surplus is cut below
        if (fits) {
            std::vector<tagRECT>& boxes = info.vecCharRect;
            while (info.nMaxElementNum != -1 && static_cast<int>(boxes.size()) > info.nMaxElementNum) {
                const size_t at = info.bEraseStart ? 0 : boxes.size() - 1;
                EraseAligned(setting.vecQuelbyIndex, boxes.size(), at);
                EraseAligned(setting.vecResult, boxes.size(), at);
                boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(at));
            }
            found = true;
            // The grey image comes from the light the setting itself asks for first.
            std::vector<LIGHTTYPE> own(setting.vecImageLightType.begin(), setting.vecImageLightType.end());
            std::vector<int> ownPages;
            GetProcessImageIndex(own, ownPages);
            if (!ownPages.empty() && ownPages[0] != pageIndex && !info.vecCLocateMethod.empty()) {
                const CRawImage* first = m_vecImage[static_cast<size_t>(ownPages[0])];
                CRawImage grey;
                if (first != nullptr && const_cast<CRawImage*>(first)->Crop(&grey, setting.lineRect) != 0) {
                    for (CProcessImage& unit : info.vecCLocateMethod.back().vecProcessImage) {
                        if (grey.m_nBitCount == 8)
                            break;
                        RunUnitInPlace(unit, grey);
                    }
                    if (grey.m_nBitCount == 8)
                        setting.firstImage = std::move(grey);
                }
            }
            break;
        }
        ClearFound(setting);
    }
    if (!found) {
        ClearFound(setting);
        return 3;
    }
    return 0;
}

int CLocateChar::processSmallAngle(const CRawImage& page, CRecogInfo& setting, int method)
{
    CLocateInfo& info = setting.locateInfo;
    std::vector<tagRECT>& boxes = info.vecCharRect;
    if (!info.bAngleCorrection || boxes.size() < 5)
        return 0;
    const tagRECT rect = setting.lineRect;
    std::vector<tagRECT> paged = boxes;
    for (tagRECT& b : paged) {
        b.left += rect.left;
        b.right += rect.left;
        b.top += rect.top;
        b.bottom += rect.top;
    }
    // The steps of the line: boxes where the top or bottom changes.
    std::vector<tagRECT> steps{paged[0]};
    int rising = 0, falling = 0;
    for (size_t i = 1; i < paged.size(); ++i) {
        const tagRECT& p = paged[i - 1];
        const tagRECT& b = paged[i];
        if ((b.top == p.top && b.bottom == p.bottom) || !(p.bottom <= b.bottom || p.top >= b.top))
            continue;
        steps.push_back(b);
        rising += (b.bottom < p.bottom) + (b.top < p.top);
        falling += (b.bottom > p.bottom) + (b.top > p.top);
    }
    if (steps.size() < 5)
        return 0;
    const bool bottoms = rising > falling;
    float isFunctionOfX = 0, intercept = 0, slope = 0;
    if (makeLine(steps, bottoms ? 1 : 0, isFunctionOfX, intercept, slope) == 0 || isFunctionOfX == 0 ||
        (slope > -0.01f && slope < 0.01f))
        return 0;
    auto lineAt = [&](const tagRECT& b) {
        return static_cast<int>(intercept + slope * static_cast<float>((b.left + b.right) / 2));
    };
    int64_t sumH = 0;
    for (const tagRECT& b : paged)
        sumH += Height(b);
    const int a = std::max(static_cast<int>(sumH / static_cast<int64_t>(paged.size())), 18);
    int64_t sumT = 0;
    int countT = 0;
    for (size_t i = 0; i < 5; ++i)
        if (Height(paged[i]) > a) {
            sumT += Height(paged[i]);
            ++countT;
        }
    if (countT == 0)
        return 0;
    const int t = static_cast<int>(sumT / countT);
    int sumR = 0;
    const size_t nr = std::min<size_t>(3, paged.size());
    for (size_t i = 0; i < nr; ++i)
        sumR += lineAt(paged[i]);
    const int r = sumR / static_cast<int>(nr);
    for (size_t i = 4; i < paged.size(); ++i) {
        tagRECT& b = paged[i];
        const int L = lineAt(b);
        const int H = std::max(Height(paged[i - 1]), t);
        if (bottoms) {
            if (b.top - 1 <= rect.top && std::min(b.bottom, L) - b.top < H) {
                b.top = std::max(b.top - (r - L), L - H);
                b.bottom = std::min(b.bottom, L);
            }
        } else if (rect.bottom <= b.bottom + 1 && b.bottom - std::max(b.top, L) < H) {
            b.bottom = std::min(b.bottom + (L - r), L + H);
            b.top = std::max(b.top, L);
        }
    }
    tagRECT moved = rect;
    if (bottoms) {
        int top = paged[0].top;
        for (const tagRECT& b : paged)
            top = std::min(top, b.top);
        moved.top = std::max(top, 0);
    } else {
        int bottom = paged[0].bottom;
        for (const tagRECT& b : paged)
            bottom = std::max(bottom, b.bottom);
        moved.bottom = std::min(bottom, page.m_nHeight - 1);
    }
    if (moved.bottom <= moved.top || method < 0 || static_cast<size_t>(method) >= info.vecCLocateMethod.size())
        return 0;
    CRawImage crop;
    if (const_cast<CRawImage&>(page).Crop(&crop, moved) == 0 || crop.m_lpBits.empty())
        return 0;
    RunUnits(*this, info.vecCLocateMethod[static_cast<size_t>(method)], setting, crop, info.bInpaintLine != 0);
    setting.lineRect = moved;
    info.searchRect = moved;
    const int h = Height(moved);
    for (size_t i = 0; i < boxes.size(); ++i) {
        boxes[i].top = std::clamp(paged[i].top - moved.top, 0, h);
        boxes[i].bottom = std::clamp(paged[i].bottom - moved.top, 0, h);
    }
    ConfirmMergeResult(crop, setting);
    return 1;
}
