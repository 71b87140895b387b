// Segmentation of text lines into character boxes: the projection and count rules on drawn fixtures, and rendered
// OCR-B MRZ lines cut and read with the line settings of our fixed template 1034.
#include "LocateSupport.h"
#include "RecogSupport.h"

#include "base/CommanfuncIDCard.h"
#include "image/BitRow.h"
#include "locate/LocateChar.h"
#include "templates/IDCardTemplate.h"
#include "templates/units/FilterUnits.h"
#include "templates/units/GrayToBinaryEx.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace recogtest;

constexpr auto Rc = locatetest::Rect;
using locatetest::Bits;

namespace {

// The test binary links the units the fixed templates name (their registrations live in their own objects).
[[maybe_unused]] const CTrueColorToGrayEx kLinkGrey;
[[maybe_unused]] const CGrayToBinaryEx kLinkBinary;

// The settings of line `line` of a fixed template's first region.
CRecogInfo FixedLineSetting(const char* file, int mainId, int line)
{
    CIDCardTemplate t = locatetest::FixedTemplate(file, mainId);
    if (t.vecRegion.empty() || static_cast<size_t>(line) >= t.vecRegion[0].vecLine.size())
        return CRecogInfo();
    return t.vecRegion[0].vecLine[static_cast<size_t>(line)].recogInfo;
}

// A grey page holding one rendered line at (margin, margin), twice the line's height.
CRawImage Page(const std::u32string& text, int size, std::vector<tagRECT>& boxes, int margin = 12)
{
    CRawImage line;
    EXPECT_TRUE(RenderLine(text, size, line, boxes));
    CRawImage page;
    page.Init(line.m_nWidth + 2 * margin, 2 * (line.m_nHeight + 2 * margin), 8, 300);
    for (int y = 0; y < page.m_nHeight; ++y)
        std::memset(page.Row(y), 255, static_cast<size_t>(page.m_nWidth));
    for (int y = 0; y < line.m_nHeight; ++y)
        std::memcpy(page.Row(y + margin) + margin, line.Row(y), static_cast<size_t>(line.m_nWidth));
    for (tagRECT& b : boxes) {
        b.left += margin;
        b.right += margin;
        b.top += margin;
        b.bottom += margin;
    }
    return page;
}

} // namespace

TEST(LocateCharSegment, ProjectionBands)
{
    CLocateChar lc;
    // Three columns of ink 6 wide, 20 high, each broken into two row bands by a white row.
    std::vector<tagRECT> ink;
    for (int i = 0; i < 3; ++i) {
        ink.push_back(Rc(10 + 12 * i, 5, 16 + 12 * i, 14));
        ink.push_back(Rc(10 + 12 * i, 15, 16 + 12 * i, 25));
    }
    CRawImage image = Bits(60, 30, ink);
    CLocateInfo info;
    info.nMinElementNum = 6;
    EXPECT_EQ(0, lc.LocateCharByProject(info, image, Rc(0, 0, 60, 30)));
    ASSERT_EQ(6u, info.vecCharRect.size());
    // Column band x 10 .. 15, its upper row band rows 5 .. 13 (exclusive boxes).
    EXPECT_EQ(10, info.vecCharRect[0].left);
    EXPECT_EQ(16, info.vecCharRect[0].right);
    EXPECT_EQ(5, info.vecCharRect[0].top);
    EXPECT_EQ(14, info.vecCharRect[0].bottom);
    // Too few bands: the column bands stay.
    info.vecCharRect.clear();
    info.nMinElementNum = 7;
    EXPECT_EQ(1, lc.LocateCharByProject(info, image, Rc(0, 0, 60, 30)));
    EXPECT_EQ(3u, info.vecCharRect.size());
    // Thin ink (mean count 7 or less) and non 1-bit images find nothing.
    CRawImage thin = Bits(60, 30, {Rc(10, 5, 16, 12)});
    info.vecCharRect.clear();
    EXPECT_EQ(1, lc.LocateCharByProject(info, thin, Rc(0, 0, 60, 30)));
    CRawImage grey;
    grey.Init(10, 10, 8, 300);
    EXPECT_EQ(1, lc.LocateCharByProject(info, grey, Rc(0, 0, 10, 10)));
    std::vector<tagRECT> out;
    EXPECT_EQ(1, lc.ConfirmCharPosByProject(Rc(0, 0, 10, 10), grey, out));
    EXPECT_EQ(1, lc.ConfirmCharPosByProject(Rc(3, 0, 3, 10), image, out));
}

TEST(LocateCharSegment, MakeLineAndClusters)
{
    CLocateChar lc;
    float f = 0, b = 0, k = 0;
    EXPECT_EQ(0, lc.makeLine({Rc(0, 0, 10, 10), Rc(20, 2, 30, 12)}, 1, f, b, k));
    EXPECT_EQ(1, lc.makeLine({Rc(0, 0, 10, 10), Rc(20, 2, 30, 12), Rc(40, 4, 50, 14)}, 1, f, b, k));
    EXPECT_EQ(1.0f, f);
    EXPECT_NEAR(0.1f, k, 1e-6);
    EXPECT_NEAR(9.5f, b, 1e-5); // bottoms 10, 12, 14 at centres 5, 25, 45
    // All at one x: x as a function of y.
    EXPECT_EQ(1, lc.makeLine({Rc(0, 0, 10, 10), Rc(0, 20, 10, 30), Rc(0, 40, 10, 50)}, 0, f, b, k));
    EXPECT_EQ(0.0f, f);
    // One point.
    EXPECT_EQ(0, lc.makeLine({Rc(0, 0, 10, 10), Rc(0, 0, 10, 10), Rc(0, 0, 10, 10)}, 0, f, b, k));

    // Type 2 groups by height and vertical centre: characters apart from the flat dashes under them.
    CLocateInfo info;
    info.vecCharRect = {Rc(0, 0, 10, 30), Rc(0, 34, 8, 37), Rc(12, 1, 22, 31), Rc(12, 34, 20, 37)};
    std::vector<std::vector<int>> clusters;
    lc.ClusterChar(info, 2, clusters);
    ASSERT_EQ(2u, clusters.size());
    EXPECT_EQ((std::vector<int>{0, 2}), clusters[0]);
    EXPECT_EQ((std::vector<int>{1, 3}), clusters[1]);
}

TEST(LocateCharSegment, RefusalsAndTheCountRule)
{
    CLocateChar lc;
    CRecogInfo setting = FixedLineSetting("IDCMRZ2.xml", 1034, 0);
    setting.locateInfo.searchRect = Rc(5, 5, 5, 40); // empty
    setting.locateInfo.vecCharRect = {Rc(0, 0, 1, 1)};
    EXPECT_EQ(3, lc.LocateChar(setting, false, false));
    EXPECT_TRUE(setting.locateInfo.vecCharRect.empty());
    setting.locateInfo.searchRect = Rc(0, 0, 100, 40);
    setting.locateInfo.vecCLocateMethod.clear();
    EXPECT_EQ(3, lc.LocateChar(setting, false, false));
    // No page images: nothing fits.
    setting = FixedLineSetting("IDCMRZ2.xml", 1034, 0);
    setting.locateInfo.searchRect = Rc(0, 0, 100, 40);
    EXPECT_EQ(3, lc.LocateChar(setting, false, false));
}

TEST(LocateCharSegment, RenderedMrzLinesAreCutIntoTheirCharacters)
{
    UseEngineDir();
    const std::u32string lines[] = {
        U"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<",
        U"L898902C36UTO7408122F1204159ZE184226B<<<<<10",
        U"I<UTOD231458907<<<<<<<<<<<<<<<<7408122F12041",
    };
    for (int size : {24, 32}) {
        for (const std::u32string& text : lines) {
            SCOPED_TRACE(size);
            std::vector<tagRECT> truth;
            CRawImage page = Page(text, size, truth);
            CRecogInfo setting = FixedLineSetting("IDCMRZ2.xml", 1034, 0);
            CLocateChar lc;
            lc.Convert(setting, page.m_nWidth, page.m_nHeight);
            setting.locateInfo.searchRect = Rc(0, 0, page.m_nWidth, page.m_nHeight / 2);
            lc.SetFullImage({&page});
            ASSERT_EQ(0, lc.LocateChar(setting, false, false));
            const std::vector<tagRECT>& boxes = setting.locateInfo.vecCharRect;
            ASSERT_EQ(44u, boxes.size());
            // Every found box holds the ink of its character (boxes are in the line image, here the page's top).
            int held = 0;
            for (size_t i = 0; i < truth.size(); ++i) {
                const tagRECT& b = boxes[i];
                const tagRECT& t = truth[i];
                const int cx = (t.left + t.right) / 2;
                if (b.left <= cx && cx < b.right && b.top <= (t.top + t.bottom) / 2)
                    ++held;
            }
            EXPECT_EQ(44, held);
            EXPECT_EQ(0, lc.m_recog.RecogAllChar(setting, true));
            EXPECT_EQ(std::u16string(text.begin(), text.end()), FirstCodes(setting.vecResult));
        }
    }
}

namespace {

// Records the line-removal calls and removes nothing.
class RecordingRemover : public CLineRemover
{
public:
    int InpaintGrey(CRawImage&, CRawImage&, CRawImage&, CRawImage&, bool dots) override
    {
        inpaint.push_back(dots);
        return 0;
    }
    int EraseLines(CRawImage&, CRawImage&, CRawImage&, CRawImage&, int mode, bool dots) override
    {
        erase.push_back(mode * 10 + (dots ? 1 : 0));
        return 0;
    }
    std::vector<bool> inpaint;
    std::vector<int> erase;
};

} // namespace

TEST(LocateCharSegment, RuledLineRemovalFollowsTheSetting)
{
    UseEngineDir();
    std::vector<tagRECT> truth;
    CRawImage page = Page(U"L898902C36UTO7408122F1204159ZE184226B<<<<<10", 28, truth);
    for (int inpaint : {0, 2}) {
        CRecogInfo setting = FixedLineSetting("IDCMRZ2.xml", 1034, 0);
        CLocateChar lc;
        auto remover = std::make_shared<RecordingRemover>();
        lc.m_pLineRemover = remover;
        lc.Convert(setting, page.m_nWidth, page.m_nHeight);
        setting.locateInfo.bInpaintLine = inpaint;
        setting.locateInfo.searchRect = Rc(0, 0, page.m_nWidth, page.m_nHeight / 2);
        lc.SetFullImage({&page});
        ASSERT_EQ(0, lc.LocateChar(setting, false, false));
        // Line erasure after every 1-bit stage with mode = bInpaintLine and dots; none when the setting has 0.
        if (inpaint == 0)
            EXPECT_TRUE(remover->erase.empty());
        else
            EXPECT_EQ(std::vector<int>{21}, remover->erase);
        EXPECT_TRUE(remover->inpaint.empty());
    }
    // The removal wants an 8-bit grey and a 1-bit image of one size.
    CLocateChar lc;
    CRawImage grey, bits;
    grey.Init(20, 10, 8, 300);
    bits.Init(21, 10, 1, 300);
    EXPECT_FALSE(lc.EraseLine(grey, bits, false));
    EXPECT_FALSE(lc.EraseLineInBinImage(bits, grey, 2, true));
    bits.Init(20, 10, 1, 300);
    EXPECT_TRUE(lc.EraseLine(grey, bits, false));
}
