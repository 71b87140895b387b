// The MRZ recognisers: the zone's text lines are found in the loaded image, the images are cut to the zone and
// recognised with a fixed MRZ template; the check-digit test of a passport's second line.
#include "controller/Process.h"

#include "controller/MrzZoneSearch.h"
#include "templates/units/GeometryUnits.h"

#include "locate/ImageTool.h"
#include "locate/KeyWordProcess.h"
#include "locate/LineProcess.h"
#include "locate/MRZ_O_0_Processor.h"
#include "locate/Recog.h"
#include "postprocess/MRZ.h"

#include <algorithm>
#include <cmath>

using namespace idcard;

namespace {

struct MrzLine
{
    tagRECT rect;
    size_t count;
};

// Text lines of a work image, one per band in band order, with their component counts; refined keeps only the
// components that pass the character test. A band that yields no chain (too low, or no box left in it) stays in
// the list with no components, so a line's neighbours are the bands next to it.
std::vector<MrzLine> TextLines(CRawImage& work, bool refined = false)
{
    CImageTool tool;
    std::vector<tagRECT> boxes;
    tool.GetConnectedComponentEx(work, tagRECT{0, 0, work.m_nWidth - 1, work.m_nHeight - 1}, boxes, false);
    if (refined)
        tool.GetAccurentVecPos(work, boxes);
    std::vector<tagRECT> bands;
    tool.CalWordLinePos(work, boxes, bands);
    std::vector<MrzLine> lines;
    for (tagRECT band : bands) {
        std::vector<std::vector<tagRECT>> chains;
        tool.CalCurTextLine(band, boxes, chains);
        lines.push_back(MrzLine{band, chains.empty() ? 0 : chains.back().size()});
    }
    return lines;
}

// The binary work image of a line search: the source reduced by factor, grey, binarised with method 0.
CRawImage BinaryWorkImage(const CRawImage& source, int factor)
{
    CRawImage work(source);
    if (factor > 1)
        work.ReduceImage(nullptr, factor);
    if (work.m_nBitCount == 24)
        work.TrueColorToGray(nullptr, 0);
    if (work.m_nBitCount == 8)
        work.GrayToBinary(nullptr, 0);
    return work;
}

// The box widened by 5 pixels each way inside a work image of w x h, then scaled by factor (when not 0).
tagRECT CropOfBox(const tagRECT& box, int w, int h, int factor)
{
    tagRECT crop{std::max(box.left - 5, 0), std::max(box.top - 5, 0), std::min(box.right + 5, w - 1),
                 std::min(box.bottom + 5, h - 1)};
    if (factor != 0)
        crop = tagRECT{crop.left * factor, crop.top * factor, crop.right * factor, crop.bottom * factor};
    return crop;
}

// The MRZ lines of the source reduced by factor: lines of more than threshold components spanning more than half
// the width; with neighbours, a single such line takes the lines above and below it of more than 20 components.
std::vector<tagRECT> FindMrzLines(const CRawImage& source, int factor, size_t threshold, bool neighbours,
                                  int& workWidth, int& workHeight)
{
    CRawImage work = BinaryWorkImage(source, factor);
    workWidth = work.m_nWidth;
    workHeight = work.m_nHeight;
    std::vector<tagRECT> found;
    if (work.m_nBitCount != 1 || work.IsEmpty())
        return found;
    const std::vector<MrzLine> lines = TextLines(work);
    std::vector<size_t> positions;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].count > threshold && lines[i].rect.right - lines[i].rect.left > work.m_nWidth / 2)
            positions.push_back(i);
    if (neighbours && positions.size() == 1) {
        const size_t k = positions.front();
        if (k > 1 && lines[k - 1].count > 20)
            positions.insert(positions.begin(), k - 1);
        if (positions.size() == 1 && k + 1 < lines.size() && lines[k + 1].count > 20)
            positions.push_back(k + 1);
    }
    for (size_t i : positions)
        found.push_back(lines[i].rect);
    return found;
}

// The zone a fixed zone template reads: its lines' character count and number.
mrzzone::Wanted WantedOf(int mainId)
{
    switch (mainId) {
    case 1033:
        return {30, 3};
    case 1036:
        return {36, 2};
    default:
        return {44, 2};
    }
}

} // namespace

// The line search shared by the MRZ recognisers: the zone's box in the work image and the crop rectangle in the
// source, with the factor of the work image (0 when it is the source itself). false when fewer than two lines are
// found even at half size and the wider search (MrzZoneSearch.h) finds no zone either. The wider search's zone
// comes with factor 0, its rectangles in source pixels, and how to level the page; it is also taken over the line
// search's lines when the page is tilted by kTiltedPage or more, or lies on its side, where the line search's level
// bands cut across the zone's lines.
bool CProcess::LocateMRZ(size_t threshold, size_t firstPassMinimum, bool neighbours, int mainId, tagRECT& box,
                         tagRECT& crop, int& factor, mrzzone::Levelling& level)
{
    CRawImage& source = m_vecImages[0].srcImage;
    level = mrzzone::Levelling{};
    factor = std::min(source.m_nWidth, source.m_nHeight) / 300;
    int w = 0, h = 0;
    std::vector<tagRECT> lines = FindMrzLines(source, factor, threshold, neighbours, w, h);
    if (lines.size() < firstPassMinimum) {
        factor = 2;
        lines = FindMrzLines(source, factor, threshold, neighbours, w, h);
    }
    const bool found = lines.size() >= 2;
    std::optional<mrzzone::Zone> zone = m_zoneSearch.Find(source, WantedOf(mainId));
    constexpr double kTiltedPage = 3.0 * 3.14159265358979323846 / 180.0;
    if (found && zone && zone->level.quarterTurn == 0 && std::fabs(zone->level.angle) < kTiltedPage)
        zone.reset();
    if (zone) {
        factor = 0;
        level = zone->level;
        box = zone->box;
        crop = zone->crop;
        if (!level.Turns()) {
            box = mrzzone::PlaceIn(level, box, source.m_nWidth, source.m_nHeight);
            crop = mrzzone::PlaceIn(level, crop, source.m_nWidth, source.m_nHeight);
        }
        return true;
    }
    if (!found)
        return false;
    box = lines.front();
    for (const tagRECT& r : lines) {
        box.left = std::min(box.left, r.left);
        box.top = std::min(box.top, r.top);
        box.right = std::max(box.right, r.right);
        box.bottom = std::max(box.bottom, r.bottom);
    }
    crop = CropOfBox(box, w, h, factor);
    return true;
}

namespace {

constexpr int kNumberLineTemplate = 1102; // the identity-number line: no check digits

// The zone lines a recognition left in a template: the texts of its output fields "MRZ1", "MRZ2" and "MRZ3", in
// that order, up to the first that is missing or empty.
std::vector<std::wstring> ZoneLinesOf(const CIDCardTemplate& tpl)
{
    std::vector<std::wstring> lines;
    for (const wchar_t* name : {L"MRZ1", L"MRZ2", L"MRZ3"}) {
        const int i = tpl.GetOutputResultIndex(name);
        if (i < 0 || tpl.vecOutPutResult[static_cast<size_t>(i)].strResult.empty())
            break;
        lines.push_back(tpl.vecOutPutResult[static_cast<size_t>(i)].strResult);
    }
    return lines;
}

} // namespace

// The images are cut to the zone for the recognition only: afterwards every image is the whole page again (the
// recognition images keep the zone), so a later recognition sees what was loaded. Each image is levelled first as
// asked and the crop placed in it; the crop is then enlarged as asked. A zone read whose check digits do not all
// hold (a line missing or of the wrong length among them) is not credible: its fields stay readable.
int CProcess::RecogCropped(const tagRECT& crop, int mainId, const mrzzone::Levelling& level)
{
    std::vector<CRawImage> sources;
    for (CRawImagePlus& plus : m_vecImages) {
        sources.push_back(plus.srcImage);
        tagRECT placed = crop;
        if (level.Turns()) {
            mrzzone::Level(plus.srcImage, level);
            placed = mrzzone::PlaceIn(level, crop, plus.srcImage.m_nWidth, plus.srcImage.m_nHeight);
        }
        plus.srcImage.Crop(nullptr, placed);
        if (level.enlarge > 1)
            CReSizeImage::ResizeImage(plus.srcImage, static_cast<float>(level.enlarge));
        plus.dstImage.Unload();
    }
    RemoveTemporaryUnitData();
    m_bTemplateUnitsLoaded = false;
    const int r = RecogIDCardEX(mainId, 1);
    for (size_t i = 0; i < m_vecImages.size() && i < sources.size(); ++i) {
        m_vecImages[i].srcImage = sources[i];
        m_vecImages[i].dstImage.Unload();
    }
    RemoveTemporaryUnitData();
    m_bTemplateUnitsLoaded = false;
    if (r > 0 && mainId != kNumberLineTemplate && CMRZ::CheckZone(ZoneLinesOf(m_CurrentTemplate)) != kOk)
        return kRecogNotCredible;
    return r;
}

int CProcess::RecogMRZ(int left, int top, int right, int bottom, bool locate)
{
    if (!m_bImageLoaded || m_vecImages.empty())
        return kRecogNoImageLoaded;
    tagRECT crop{left, top, right, bottom};
    tagRECT head{0, 0, 0, 0};
    mrzzone::Levelling level;
    CRawImage page(m_vecImages[0].srcImage);
    if (locate) {
        tagRECT box{};
        int factor = 0;
        if (!LocateMRZ(40, 2, true, 1020, box, crop, factor, level))
            return kRecogMrzNotFound;
        // The portrait is cut from the page levelled as the zone is.
        if (level.Turns()) {
            mrzzone::Level(page, level);
            box = mrzzone::PlaceIn(level, box, page.m_nWidth, page.m_nHeight);
        }
        const int l = box.left, t = box.top, r = box.right, b = box.bottom;
        const int width = page.m_nWidth, height = page.m_nHeight;
        head = tagRECT{std::max(0, l - (r - l) / 37), std::max(0, 7 * t - 6 * b),
                       std::min(l + 32 * (r - l) / 111, width - 1), std::max(0, t - 10 * (b - t) / 9)};
        if (factor != 0)
            head = tagRECT{head.left * factor, head.top * factor, head.right * factor, head.bottom * factor};
        ClipToImage(head, width, height);
    }
    const int result = RecogCropped(crop, 1020, level);
    if (head.left < head.right && head.top < head.bottom) {
        page.Crop(&m_HeadImage, head);
        m_rcHeadImage = head;
    }
    return result;
}

int CProcess::RecogMRZEx()
{
    return RecogLocatedMRZ(40, 2, true, 1034);
}

int CProcess::RecogThreeLinesMRZ()
{
    return RecogLocatedMRZ(26, 3, false, 1033);
}

int CProcess::RecogTwoLines36MRZ()
{
    return RecogLocatedMRZ(30, 2, false, 1036);
}

int CProcess::RecogLocatedMRZ(size_t threshold, size_t firstPassMinimum, bool neighbours, int mainId)
{
    if (!m_bImageLoaded || m_vecImages.empty())
        return kRecogNoImageLoaded;
    tagRECT box{}, crop{};
    int factor = 0;
    mrzzone::Levelling level;
    if (!LocateMRZ(threshold, firstPassMinimum, neighbours, mainId, box, crop, factor, level))
        return kRecogMrzNotFound;
    return RecogCropped(crop, mainId, level);
}

// The number line is the last text line of 16 to 19 components that pass the character test.
int CProcess::RecogIDNumber()
{
    if (!m_bImageLoaded || m_vecImages.empty())
        return kRecogNoImageLoaded;
    const CRawImage& source = m_vecImages[0].srcImage;
    const int factor = source.m_nHeight / 400;
    CRawImage work = BinaryWorkImage(source, factor);
    if (work.m_nBitCount != 1 || work.IsEmpty())
        return kRecogMrzNotFound;
    const std::vector<MrzLine> lines = TextLines(work, true);
    const MrzLine* number = nullptr;
    for (const MrzLine& line : lines)
        if (line.count >= 16 && line.count <= 19)
            number = &line;
    if (number == nullptr)
        return kRecogMrzNotFound;
    return RecogCropped(CropOfBox(number->rect, work.m_nWidth, work.m_nHeight, factor), kNumberLineTemplate);
}

// A recognition that fails after the classification succeeded is reported: the host learns that no fields were
// read.
int CProcess::DetectRecognizeMRZ(int& mainId, int& subId)
{
    if (ClassifyIDCardML(1, mainId, subId) != 0) {
        m_nTemplateUnitsMainId = -1;
        for (CRawImagePlus& plus : m_vecImages)
            if (plus.lightType == LIGHT_WHITE || plus.lightType == LIGHT_INFRARED)
                plus.dstImage.Unload();
        return kClassifyFailed;
    }
    IntegrateMRZ();
    m_nTemplateUnitsMainId = m_nClassifiedMainId;
    const int r = RecogIDCardEX(mainId, subId);
    return r > 0 ? kOk : r;
}

// Both templates were read over the same preprocessed images, so the MRZ reading's rectangles and character
// positions stand as they are in the current template.
int CProcess::IntegrateMRZ()
{
    CIDCardTemplate& from = m_MRZResultTemplate;
    CIDCardTemplate& to = m_CurrentTemplate;
    CLineProcess lines;
    CKeyWordProcess keyWords;
    CMRZ_O_0_Processor oAnd0;
    CRecog recog;
    for (const COutPutResult& field : from.vecOutPutResult) {
        const int target = to.GetOutputResultIndex(field.cellName);
        if (target < 0)
            continue;
        const COutPutResult& targetField = to.vecOutPutResult[static_cast<size_t>(target)];
        int r1 = 0, l1 = 0, u1 = 0, r2 = 0, l2 = 0, u2 = 0;
        if (from.GetLayerIndex(field.nIndex, r1, l1, u1) == 0 || to.GetLayerIndex(targetField.nIndex, r2, l2, u2) == 0)
            continue;
        const CRegion& srcRegion = from.vecRegion[static_cast<size_t>(r1)];
        const CLine& srcLine = srcRegion.vecLine[static_cast<size_t>(l1)];
        const CRecogUnit& srcUnit = srcLine.vecRecogUnit[static_cast<size_t>(u1)];
        CRegion& region = to.vecRegion[static_cast<size_t>(r2)];
        CLine& line = region.vecLine[static_cast<size_t>(l2)];
        CRecogUnit& unit = line.vecRecogUnit[static_cast<size_t>(u2)];

        region.bProcessed = true;
        region.rect = srcRegion.rect;
        line.rect = srcLine.rect;
        line.recogInfo.locateInfo.vecCharRect = srcLine.recogInfo.locateInfo.vecCharRect;
        unit.rect = srcUnit.rect;
        unit.recogInfo.lineRect = srcUnit.recogInfo.lineRect;
        unit.recogInfo.firstImage = srcUnit.recogInfo.firstImage;
        unit.recogInfo.secondImage = srcUnit.recogInfo.secondImage;
        unit.recogInfo.locateInfo.vecCharRect = srcUnit.recogInfo.locateInfo.vecCharRect;
        unit.recogInfo.vecResult = srcUnit.recogInfo.vecResult;
        unit.recogInfo.vecSavedResult = srcUnit.recogInfo.vecSavedResult;
        unit.recogInfo.vecQuelbyIndex = srcUnit.recogInfo.vecQuelbyIndex;
        unit.strRecogResult = srcUnit.strRecogResult;
        unit.strRawResult = srcUnit.strRawResult;

        if (!line.bNeedRecog) {
            lines.ConfirmLineAnchor(region, l2, to.vecAnchor);
            continue;
        }
        line.bExist = true;
        line.bPlaced = true;
        if (region.nRegionType == 2) {
            keyWords.ActiveAnchor(region, l2, to.vecAnchor);
        } else {
            lines.ConfirmLineAnchor(region, l2, to.vecAnchor);
            keyWords.ConfirmKeyWordInfo(line, to.vecAnchor);
        }
        if (targetField.bRecogOand0) {
            CStdStringW positions = targetField.oand0Classify.strAllIndex;
            oAnd0.Predict(positions, unit.recogInfo, m_strEngineDir);
        }
        recog.ProcessRecogResult(unit.recogInfo);
        for (CInsertChar& insert : unit.vecCInsertChar)
            insert.InSertCharEx(unit.recogInfo);
    }
    return 1;
}

namespace {

// Value of an MRZ character for the check digits: "<" 0, digits their value, letters 10 to 35; any other
// character takes the value of the one before it.
int MrzValue(const wchar_t* line, int i)
{
    for (; i >= 0; --i) {
        const wchar_t c = line[i];
        if (c == L'<')
            return 0;
        if (c >= L'0' && c <= L'9')
            return c - L'0';
        if (c >= L'A' && c <= L'Z')
            return c - L'A' + 10;
    }
    return 0;
}

int CheckDigit(const wchar_t* line, std::initializer_list<std::pair<int, int>> spans)
{
    static constexpr int kWeights[] = {7, 3, 1};
    int sum = 0, n = 0;
    for (const auto& [from, to] : spans)
        for (int i = from; i <= to; ++i)
            sum += MrzValue(line, i) * kWeights[n++ % 3];
    return sum % 10;
}

bool DigitIs(const wchar_t* line, int i, int digit)
{
    // wchar_t is unsigned on ARM: the difference is taken in int.
    return line[i] >= L'0' && line[i] <= L'9' && static_cast<int>(line[i] - L'0') == digit;
}

} // namespace

int CProcess::CheckMRZ(const wchar_t* line)
{
    if (line == nullptr || std::char_traits<wchar_t>::length(line) != 44)
        return kMrzNotALine;
    if (!DigitIs(line, 9, CheckDigit(line, {{0, 8}})))
        return kMrzDocumentNumberDigit;
    if (!DigitIs(line, 19, CheckDigit(line, {{13, 18}})))
        return kMrzBirthDateDigit;
    if (!DigitIs(line, 27, CheckDigit(line, {{21, 26}})))
        return kMrzExpiryDateDigit;
    if (MrzValue(line, 42) != CheckDigit(line, {{28, 41}}))
        return kMrzPersonalNumberDigit;
    if (!DigitIs(line, 43, CheckDigit(line, {{0, 9}, {13, 19}, {21, 42}})))
        return kMrzCompositeDigit;
    return kOk;
}
