// A rendered identity card and a template of our own that reads it: three labelled fields (name, date of birth,
// number) set in DejaVu Sans, slightly spaced, right of a portrait, on a light guilloche paper. The template's text
// region (type 2) hangs on the card's first anchor; each line's label is a key word that places the anchor its field
// starts from. Used by the location tests and the field-location benchmark.
#pragma once

#include "GlyphRender.h"

#include "base/CommanfuncIDCard.h"
#include "image/RawImage.h"
#include "templates/IDCardTemplate.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace cardfixture {

constexpr int kWidth = 1000;
constexpr int kHeight = 685; // the ID-1 aspect
constexpr int kTextSize = 34;
constexpr int kTracking = 4; // extra pixels between characters
constexpr int kLabelLeft = 330;
constexpr int kValueLeft = 480;
constexpr int kLineTop[] = {200, 300, 400};
// The key-word anchors sit this far right of their label; the field starts there.
constexpr int kLabelGap = 20;

struct Field
{
    std::u32string label;
    std::u32string value;
    tagRECT valueInk{0, 0, 0, 0}; // where the value's ink was put (exclusive)
    tagRECT labelInk{0, 0, 0, 0};
};

struct Card
{
    CRawImage image;
    std::vector<Field> fields;
    bool ok = false;
};

inline std::u16string Without(const std::u32string& text, char32_t c)
{
    std::u16string out;
    for (char32_t x : text)
        if (x != c)
            out.push_back(static_cast<char16_t>(x));
    return out;
}

// Sets text with `tracking` extra pixels after every character, the rendered lines' top row at y, darkening only;
// returns the box of the ink it put down.
inline tagRECT Set(CRawImage& page, dictgen::GlyphRenderer& face, const std::u32string& text, int size, int tracking,
                   int x, int y)
{
    tagRECT ink{page.m_nWidth, page.m_nHeight, 0, 0};
    int pen = x;
    for (char32_t c : text) {
        dictgen::GreyImage g;
        std::vector<dictgen::Box> boxes;
        if (!face.RenderLine(std::u32string(1, c), size, g, boxes) || boxes.empty())
            return tagRECT{0, 0, 0, 0};
        const int margin = boxes[0].left > 0 ? std::max(4, size / 2) : 0;
        for (int r = 0; r < g.height; ++r)
            for (int col = 0; col < g.width; ++col) {
                const int px = pen + col - margin, py = y + r;
                const uint8_t v = g.pixels[static_cast<size_t>(r) * g.width + col];
                if (v == 255 || px < 0 || py < 0 || px >= page.m_nWidth || py >= page.m_nHeight)
                    continue;
                uint8_t& p = page.Row(py)[px];
                p = std::min<uint8_t>(p, static_cast<uint8_t>(25 + v * 230 / 255));
                if (v < 128) {
                    ink.left = std::min(ink.left, px);
                    ink.top = std::min(ink.top, py);
                    ink.right = std::max(ink.right, px + 1);
                    ink.bottom = std::max(ink.bottom, py + 1);
                }
            }
        pen += g.width - 2 * margin + tracking;
    }
    return ink;
}

// The card: paper with two soft waves, a portrait block on the left, a title, and the three fields.
inline Card Render()
{
    Card card;
    card.fields = {{U"NAME", U"MARTA LARSEN"}, {U"BORN", U"12 08 1974"}, {U"NO", U"P4829157"}};
    card.image.Init(kWidth, kHeight, 8, 300);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double wave = 6.0 * (std::sin(0.05 * x + 0.03 * y) + std::cos(0.04 * y - 0.02 * x));
            card.image.Row(y)[x] = static_cast<uint8_t>(std::clamp(236 + static_cast<int>(wave), 0, 255));
        }
    for (int y = 170; y < 500; ++y)
        for (int x = 50; x < 290; ++x)
            card.image.Row(y)[x] = static_cast<uint8_t>(110 + (x + y) % 40);
    const std::string title = dictgen::FindFont("DejaVuSans-Bold.ttf"), face = dictgen::FindFont("DejaVuSans.ttf");
    if (title.empty() || face.empty())
        return card;
    dictgen::GlyphRenderer bold(title), sans(face);
    if (!bold.ok() || !sans.ok() || Set(card.image, bold, U"IDENTITY CARD", 44, 2, 320, 40).right == 0)
        return card;
    for (size_t i = 0; i < card.fields.size(); ++i) {
        Field& f = card.fields[i];
        // Labels and values share one baseline: labels of capitals, values without descenders.
        f.labelInk = Set(card.image, sans, f.label, kTextSize, kTracking, kLabelLeft, kLineTop[i]);
        f.valueInk = Set(card.image, sans, f.value, kTextSize, kTracking, kValueLeft, kLineTop[i]);
        if (f.labelInk.right == 0 || f.valueInk.right == 0)
            return card;
    }
    card.ok = true;
    return card;
}

// Template units are 1/10000 of the card's width or height.
inline int X(int px)
{
    return px * 10000 / kWidth;
}
inline int Y(int px)
{
    return px * 10000 / kHeight;
}

// Counts, sizes and the largest gap of a location setting, the smallest gap 0.
inline void Limits(CLocateInfo& info, int minCount, int maxCount, int minWidth, int maxWidth, int minHeight,
                   int maxHeight, int maxSpace)
{
    info.nMinElementNum = minCount;
    info.nMaxElementNum = maxCount;
    info.nMinWidth = minWidth;
    info.nMaxWidth = maxWidth;
    info.nMinHeight = minHeight;
    info.nMaxHeight = maxHeight;
    info.nMinSpace = 0;
    info.nMaxSpace = maxSpace;
}

// Our card template (main id 9001), built on the location and reading settings of the passport template 13 read
// from `engineSource` (the data/engine folder): the methods' preprocessing units and the character settings of its
// zone lines, with the Latin engine (sub type 11) for capitals and digits.
inline CIDCardTemplate Template(const std::string& engineSource)
{
    CIDCardTemplate reader;
    reader.SetCurrentPath(CStdStringW(CCommanfuncIDCard::s2ws(engineSource).c_str()));
    std::vector<std::vector<CIDCardTemplate>> sets;
    std::vector<CProcessImage> globals;
    reader.ReadIDCardTemplate(CStdStringW(CCommanfuncIDCard::s2ws(engineSource + "13.xml").c_str()), sets, globals);
    const CIDCardTemplate* passport = nullptr;
    for (const auto& set : sets)
        if (!set.empty() && set[0].nMainDocumentID == 13)
            passport = &set[0];
    CIDCardTemplate t;
    const CRegion* found = nullptr;
    if (passport != nullptr)
        for (const CRegion& r : passport->vecRegion)
            if (r.nRegionType == 1 && !r.vecLine.empty())
                found = &r;
    if (found == nullptr)
        return t;
    const CRegion& zone = *found;
    t.nMainDocumentID = 9001;
    t.imageSizeType = 1;

    // Anchor 0 is the card itself (enabled by the card's aspect); 1 to 3 are placed by the labels.
    t.vecAnchor.resize(4);
    for (int i = 0; i < 4; ++i)
        t.vecAnchor[static_cast<size_t>(i)].nIndex = i;

    CRegion region;
    region.nIndex = 0;
    region.nRegionType = 2;
    region.nProcessOrder = 1;
    region.vecImageLightType = zone.vecImageLightType;
    CLocateRegion& lr = region.locateRegion;
    lr.vecImageLightType = zone.locateRegion.vecImageLightType;
    lr.rect = tagRECT{X(320), Y(170), X(970), Y(520)};
    const int sides[4][2] = {
        {ANCHOR_LEFT, X(320)}, {ANCHOR_RIGHT, X(970)}, {ANCHOR_TOP, Y(170)}, {ANCHOR_BOTTOM, Y(520)}};
    for (const auto& s : sides) {
        CAnchorLocateInfo e;
        e.nAnchorIndex = 0;
        e.anchorType = s[0];
        e.nDisToAnchor = s[1];
        lr.vecAnchorLocateInfo.push_back(e);
    }
    CLocateLine& ll = region.locateLine;
    ll = zone.locateLine;
    // The card's lines are found by the row projection first, which widens them by the margins below; the zone's
    // component finder only after it.
    std::stable_partition(ll.locateInfo.vecCLocateMethod.begin(), ll.locateInfo.vecCLocateMethod.end(),
                          [](const CLocateMethod& m) { return m.nLocateMethod == 1; });
    // Three lines of 100 to 650 by 18 to 60 pixels, at most 120 apart.
    Limits(ll.locateInfo, 3, 3, X(100), X(650), Y(18), Y(60), Y(120));
    // Found lines are widened a little, so that the first and last characters keep their margins.
    ll.nLeftPlus = -X(6);
    ll.nRightPlus = X(6);
    ll.nTopPlus = -Y(4);
    ll.nBottomPlus = Y(4);

    // The zone line's reading settings: its own when it is read whole, else those of its unit read on its own.
    const CLine& model = zone.vecLine[0];
    const CRecogInfo& modelInfo = !model.bNeedRecog && !model.vecRecogUnit.empty() && model.vecRecogUnit[0].bRecog
                                      ? model.vecRecogUnit[0].recogInfo
                                      : model.recogInfo;
    for (int i = 0; i < 3; ++i) {
        CLine line;
        line.nIndex = i;
        line.bExist = true;
        line.bNeedRecog = true;
        line.bStartOffset = true;
        line.rect = tagRECT{X(320), Y(kLineTop[i] - 10), X(970), Y(kLineTop[i] + 45)};
        line.recogInfo = modelInfo;
        CRecogInfo& ri = line.recogInfo;
        ri.bMatchRegExp = false;
        ri.charOrder = L"";
        CLocateInfo& ci = ri.locateInfo;
        // 3 to 30 characters of 2 to 34 by 15 to 42 pixels, at most 150 apart.
        Limits(ci, 3, 30, X(2), X(34), Y(15), Y(42), X(150));
        ci.nMinWHRatio = 5;
        ci.nMaxWHRatio = 300;
        ci.bSplit = false;
        ci.bAngleCorrection = false;
        for (CQuelbyInfo& q : ri.vecQuelby) {
            q.nQuelbySubType = 11;
            q.nFilterType = 3;
            q.vecCharRatio.resize(
                std::min<size_t>(q.vecCharRatio.size(), 1)); // one ratio: no character forced by shape
        }
        // The label: found in the read text, it places the anchor right of itself.
        CKeyWord label;
        label.nConfirmType = 1;
        static const char* const kLabels[] = {"NAME", "BORN", "NO"};
        label.content = CStdStringW(CCommanfuncIDCard::s2ws(kLabels[i]).c_str());
        CLocateAnchor ref;
        ref.nAnchorIndex = i + 1;
        ref.anchorType = ANCHOR_RIGHT;
        ref.nDisToAnchor = X(kLabelGap);
        label.vecCLocateAnchor.push_back(ref);
        line.vecLineKeyWord.push_back(label);
        // The field: from the label's anchor to the end of the line, taking the line's characters there.
        CRecogUnit unit;
        unit.nIndex = i;
        unit.bLocate = true;
        unit.bRecog = false;
        unit.locateRecogUnit.bEnd = true;
        unit.locateRecogUnit.nEndIndexInChar = 0;
        CAnchorLocateInfo from;
        from.nAnchorIndex = i + 1;
        from.anchorType = ANCHOR_LEFT;
        from.nDisToAnchor = 0;
        unit.locateRecogUnit.vecAnchorLocateInfo.push_back(from);
        line.vecRecogUnit.push_back(unit);
        region.vecLine.push_back(line);
    }
    // The name line is of known content: its label must be read in one of the found lines.
    region.vecLine[0].reconvertInfo.strContent = L"NAME";
    region.vecLine[0].reconvertInfo.nThreshold = 75;
    t.vecRegion.push_back(region);
    return t;
}

} // namespace cardfixture
