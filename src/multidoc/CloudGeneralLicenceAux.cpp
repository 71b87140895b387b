// Further licence operations of the cropper: a vehicle-licence crop that leaves the card search to the auto-crop
// and then sets the card upright, its text-direction judge and dark-background test, and three text-region
// operations for licence cards.
#include "multidoc/CloudGeneralLicence.h"

#include "cardcrop/AutoCrop.h"
#include "cardcrop/ConfirmIDCardCorners.h"
#include "cardcrop/IPRotateImage.h"
#include "image/GreyAndBinary.h"
#include "ipservice/DetectDirectNew.h"
#include "ipservice/ImageScale.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// The auto-crop's direction code (2 top edge right, 3 upside down, 4 top edge left) as the turn that sets the
// card upright; 0 for upright or undecided.
unsigned long AutoCropTurn(int direction)
{
    switch (direction) {
    case 2:
        return 3;
    case 3:
        return 2;
    case 4:
        return 1;
    default:
        return 0;
    }
}

// An image of w x h at the given depth whose rows are copied from the caller's rows (or packed data).
bool ImageFromRows(CRawImage& img, int w, int h, int bits, unsigned char* const* rows, const unsigned char* packed)
{
    if (img.Init(w, h, bits, CDib::kDefaultResolution) == 0) {
        return false;
    }
    const size_t line = static_cast<size_t>(img.m_nLineLength);
    for (int y = 0; y < h; ++y) {
        const unsigned char* src = rows != nullptr ? rows[y] : packed + line * static_cast<size_t>(y);
        if (src == nullptr) {
            return false;
        }
        std::memcpy(img.Row(y), src, line);
    }
    return true;
}

} // namespace

float CCloudGeneral::PreScale(int type, long long n)
{
    if (type == 1 || type == 2) {
        return n > 5009999 ? 0.5f : 1.0f;
    }
    if (type < 0 || type > 6) {
        return 1.0f;
    }
    if (n > 15009999) {
        return 0.25f;
    }
    if (n > 10009999) {
        return 0.3f;
    }
    if (n > 7009999) {
        return 0.4f;
    }
    if (n > 5009999) {
        return 0.5f;
    }
    if (n > 3009999) {
        return 0.6f;
    }
    if (n > 2009999) {
        return 0.9f;
    }
    return n > 799999 ? 1.0f : 1.5f;
}

// The first card the auto-crop finds, cut from the caller's image at its own size and set upright; 1 when it was
// appended. An auto-crop that succeeds with no direction or skew for its region gives 0.
int CCloudGeneral::CropVLCardByAutoCrop(unsigned char** rows, int w, int h, int bits, int type,
                                        std::vector<CRawImage>& out)
{
    if (w < 1 || h < 1 || rows == nullptr) {
        return 0;
    }
    CRawImage input;
    if (!ImageFromRows(input, w, h, bits, rows, nullptr)) {
        return 0;
    }
    const float s = PreScale(type, static_cast<long long>(w) * h);
    CRawImage scaled(input);
    if (s != 1.0f && CImageScale::ImageScale(input, scaled, s, s, 1) == 0) {
        return 0;
    }
    CAutoCrop crop;
    if (crop.AutoCrop(scaled, type) == 0 || crop.m_vecRegion.empty() || crop.m_vecDirect.empty() ||
        crop.m_vecAngle.empty()) {
        return 0;
    }
    std::vector<tagRECT> regions = crop.m_vecRegion;
    if (std::fabs(s - 1.0f) > 0.000001f) {
        for (tagRECT& r : regions) {
            r.left = std::max(static_cast<int>(r.left / s), 1);
            r.top = std::max(static_cast<int>(r.top / s), 1);
            r.right = static_cast<int>(r.right / s);
            r.bottom = static_cast<int>(r.bottom / s);
            if (r.right >= w) {
                r.right = w - 1;
            }
            if (r.bottom >= h) {
                r.bottom = h - 1;
            }
        }
    }
    CRawImage cut;
    tagRECT first = regions.front();
    if (!ClipToImage(first, w, h) || input.Crop(&cut, first) == 0 || cut.IsEmpty()) {
        return 0;
    }
    multidoc::TurnAutoCropCut(*this, cut, crop.m_vecDirect.front(), crop.m_vecAngle.front(), crop.m_bHorText);
    out.push_back(cut);
    return 1;
}

// Undecided cuts are judged by their text (mode 2 for horizontal text, else 1); decided ones turned by their code;
// a skew of 0.017 to 0.3 radians either way is levelled inside the cut's own size.
void multidoc::TurnAutoCropCut(CCloudGeneral& cg, CRawImage& cut, int d, float a, bool horText)
{
    if (d == 0) {
        int direction = 0;
        if (cg.JudgeTextDirect(cut.Bits(), cut.m_nWidth, cut.m_nHeight, cut.m_nBitCount, horText ? 2 : 1, direction) !=
                0 &&
            direction >= 1 && direction <= 3) {
            cut.Rotate(nullptr, static_cast<unsigned long>(direction), 0.0);
        }
    } else if (const unsigned long turn = AutoCropTurn(d)) {
        cut.Rotate(nullptr, turn, 0.0);
    }
    const float m = std::fabs(a);
    if (m >= 0.017f && m <= 0.3f) {
        cut.RotateEx(nullptr, 0, a, 1, 1, 1);
    }
}

// Which way the text of packed rows lies (row length of an image of that size and depth): mode 1 and 2 with the
// dark-background test and sub type 12, mode 3 with sub type 7. A mode outside 1..3 answers 1 with direction 0.
int CCloudGeneral::JudgeTextDirect(unsigned char* data, int w, int h, int bits, int mode, int& direction)
{
    direction = 0;
    if (w < 1 || data == nullptr || bits < 1 || h < 1) {
        return 0;
    }
    if (mode < 1 || mode > 3) {
        return 1;
    }
    CRawImage img;
    if (!ImageFromRows(img, w, h, bits, nullptr, data)) {
        return 0;
    }
    if (img.m_nBitCount == 24) {
        img.TrueColorToGray(nullptr, 0);
    }
    if (mode != 3) {
        IsBlackImageEx(img);
    }
    CRawImage grey;
    CRawImage binary;
    GreyAndBinary(img, grey, binary, 0);
    CDetectDirectNew judge(MakeRotateJudges<CIPRotateImage>());
    direction = judge.CheckDirect2017(grey, binary, false, mode == 3 ? 7 : 12);
    return 1;
}

// Light text on a dark ground: the image becomes its negative when that shows more characters.
bool CCloudGeneral::IsBlackImageEx(CRawImage& image)
{
    return CConfirmIDCardCorners::IsBlackImageEx(image);
}

// The text region from the first boxes, grown by the second boxes that straddle the column ten character widths
// right of their centre and lie wholly above the row eight character heights below it.
void CCloudGeneral::GetProximateRectForDV(tagRECT& region, std::vector<tagRECT>& kept, std::vector<tagRECT>& first,
                                          std::vector<tagRECT>& second)
{
    kept = first;
    region = {m_nWorkWidth - 1, m_nWorkHeight - 1, 1, 1};
    if (first.empty()) {
        return;
    }
    auto grow = [&region](const tagRECT& b) {
        region.left = std::min(region.left, b.left);
        region.top = std::min(region.top, b.top);
        region.right = std::max(region.right, b.right);
        region.bottom = std::max(region.bottom, b.bottom);
    };
    long long h = 0, w = 0, cx = 0, cy = 0;
    for (const tagRECT& b : first) {
        grow(b);
        h += Height(b);
        w += Width(b);
        cx += (b.left + b.right) / 2;
        cy += (b.top + b.bottom) / 2;
    }
    const long long n = static_cast<long long>(first.size());
    if (second.empty()) {
        return;
    }
    const long long x = cx / n + 10 * (w / n);
    const long long y = cy / n + 8 * (h / n);
    std::vector<tagRECT> kept2;
    for (const tagRECT& b : second) {
        if (b.left <= x && x <= b.right && b.top <= y && b.bottom <= y) {
            kept2.push_back(b);
            grow(b);
        }
    }
    second = kept2;
}

// The region of the text rows (long boxes and boxes that overlap another), refined to the first outline the line
// selectors find around it; false when no outline was found.
bool CCloudGeneral::CalVLTextLineRegion(CRawImage& image, std::vector<tagRECT>& boxes, tagRECT& region, bool horizontal)
{
    if (boxes.empty()) {
        return false;
    }
    long long sh = 0, sw = 0;
    for (const tagRECT& b : boxes) {
        sh += Height(b);
        sw += Width(b);
    }
    const int mh = static_cast<int>(sh / static_cast<long long>(boxes.size()));
    const int mw = static_cast<int>(sw / static_cast<long long>(boxes.size()));
    std::vector<tagRECT> taken;
    for (size_t i = 0; i < boxes.size(); ++i) {
        const tagRECT& b = boxes[i];
        const bool candidate =
            horizontal ? (Height(b) >= 8 && Width(b) >= mw / 2) : (Width(b) >= 8 && Height(b) >= mh / 3);
        if (!candidate) {
            continue;
        }
        bool take = (horizontal ? Width(b) : Height(b)) > 1.5 * mw;
        for (size_t j = 0; !take && j < boxes.size(); ++j) {
            const tagRECT& o = boxes[j];
            take = j != i && (std::max(b.top, o.top) < std::min(b.bottom, o.bottom) ||
                              std::max(b.left, o.left) < std::min(b.right, o.right));
        }
        if (take) {
            taken.push_back(b);
        }
    }
    if (taken.empty()) {
        return false;
    }
    region = taken.front();
    tagRECT r{taken.front().right, taken.front().bottom, 0, 0};
    for (const tagRECT& b : taken) {
        if (horizontal ? 3 * Height(b) < mh : 3 * Width(b) < mw) {
            continue;
        }
        r.left = std::min(r.left, b.left);
        r.top = std::min(r.top, b.top);
        r.right = std::max(r.right, b.right);
        r.bottom = std::max(r.bottom, b.bottom);
    }
    if (r.left < r.right && r.top < r.bottom) {
        region = r;
    }
    std::vector<LIINE_INFO> vertical;
    std::vector<LIINE_INFO> horizontalLines;
    if (DetectSideLine(image, vertical, horizontalLines, 0.5f) == 0 || vertical.size() < 2 ||
        horizontalLines.size() < 2) {
        return false;
    }
    std::vector<FOUR_POINTS> corners;
    if (SelectLinesNew(vertical, horizontalLines, corners, boxes, true, 70, 90) == 0) {
        FilterLines(region, vertical, horizontalLines);
        if (SelectLines(region, vertical, horizontalLines, corners, boxes) == 0 &&
            SelectLinesEx(region, vertical, horizontalLines, corners) == 0) {
            return false;
        }
    }
    if (corners.empty()) {
        return false;
    }
    region = {corners.front().ptLT.x, corners.front().ptLT.y, corners.front().ptRB.x, corners.front().ptRB.y};
    return true;
}

int CCloudGeneral::SelectLineProcessForDV(tagRECT cardRect, std::vector<tagRECT> boxes,
                                          std::vector<LIINE_INFO>& vertical, std::vector<LIINE_INFO>& horizontal,
                                          std::vector<FOUR_POINTS>& out)
{
    return SelectLineProcess(cardRect, boxes, vertical, horizontal, out);
}
