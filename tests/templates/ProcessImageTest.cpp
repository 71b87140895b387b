// The preprocessing framework: steps built by type code (codes without a registered unit give steps without
// unit), unit settings read through the step elements, the nEnable rule, the ProcessImageALL variants and deep
// copies of steps. The units here are test units registered for the duration of each test.
#include "templates/ProcessImage.h"
#include "TemplateTestSupport.h"
#include "templates/XmlValue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using templatetest::Load;

namespace {

// Selects the base-class helper that CTestUnit::ProcessImageALL hands its images to. Each and
// EachResultOne use the same helper and differ in the answer they ask for, 0 or 1. ReplaceSource
// and StopOnFailure differ in the flag that lets a failing Process end the run.
enum class Variant {
    Each,
    EachResultOne,
    ColourOnly,
    ReplaceSource,
    StopOnFailure,
    ReferenceDecides,
};

// Adds nValue to every byte of an image; answers nFail from Process.
class CTestUnit : public CProcessUnit<CTestUnit>
{
public:
    // Runs with the cursor where the CTestUnit element can be found. Without that element it
    // answers 0 before touching anything, so nValue keeps 5. With the element but no nValue
    // attribute the integer rule stores 0.
    int Read(CMarkup& xml) override
    {
        if (!xml.FindElem(L"CTestUnit"))
            return 0;
        nValue = xmlvalue::Int(xml, L"nValue");
        GetProcessRect(xml);
        return 1;
    }
    int Save(CMarkup&) override { return 1; }
    // Works in place and counts its calls. The sum is cut back to a byte, so 100 becomes 105 and
    // 253 would wrap to 2. The image is changed even when nFail reports a failure.
    int Process(CRawImage& image) override
    {
        ++nCalls;
        for (size_t i = 0; i < image.BlockSize(); ++i)
            image.Bits()[i] = static_cast<unsigned char>(image.Bits()[i] + nValue);
        return nFail;
    }
    // Gives the helpers' answer back unchanged, so a test sees what the helper makes of nFail.
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int reference) override
    {
        switch (variant) {
        case Variant::Each:
            return ProcessEach(images, reference, 0);
        case Variant::EachResultOne:
            return ProcessEach(images, reference, 1);
        case Variant::ColourOnly:
            return ProcessColourOnly(images, reference);
        case Variant::ReplaceSource:
            return ProcessEachReplacingSource(images, reference, false);
        case Variant::StopOnFailure:
            return ProcessEachReplacingSource(images, reference, true);
        case Variant::ReferenceDecides:
            // The reference is used as an index by Check below, so it must be inside the vector.
            // An empty vector refuses index 0 here as well.
            if (reference < 0 || static_cast<size_t>(reference) >= images.size())
                return 1;
            // All images are prepared before the enable rule is asked, so their dstImage exists
            // even when the rule then keeps Process from running.
            for (size_t i = 0; i < images.size(); ++i)
                PrepareImage(images, i);
            // Check has to come before ProcessEach: it applies nEnable to the load flag of the
            // reference image, and that one decision then holds for the whole list.
            Check(images, reference);
            return ProcessEach(images, reference, 0);
        }
        // Reached only with a value outside the enum, since each enumerator returns in the switch.
        return 0;
    }

    int32_t nValue = 5;
    // What Process answers. ProcessEach drops it, while the stopping variant ends the run and
    // returns it when it is not 0.
    int nFail = 0;
    int nCalls = 0;
    Variant variant = Variant::Each;
};

// Tells apart units made by two different registrations. The base is instantiated for CTestUnit,
// so Clone is written out here to make a copied step keep the COtherUnit type.
class COtherUnit : public CTestUnit
{
public:
    std::unique_ptr<CProcessImgBase> Clone() const override { return std::make_unique<COtherUnit>(*this); }
};

// Makes a small image with one value in all its bytes, so that reading byte 0 tells whether
// Process ran over it. EXPECT is used because the ASSERT macros need a function returning void.
CRawImage Image(int bitCount, unsigned char value)
{
    CRawImage image;
    EXPECT_EQ(image.Init(8, 4, bitCount, 300), 1);
    for (size_t i = 0; i < image.BlockSize(); ++i)
        image.Bits()[i] = value;
    return image;
}

// Builds one image per bit count, with source bytes of 100 and dstImage left empty. A non-null
// dstImage.Rows() later therefore shows that the unit prepared that image.
std::vector<CRawImagePlus> Images(std::initializer_list<int> bitCounts)
{
    std::vector<CRawImagePlus> images;
    for (int bits : bitCounts) {
        CRawImagePlus plus;
        plus.srcImage = Image(bits, 100);
        images.push_back(plus);
    }
    return images;
}

// Gives access to the test unit inside a step. The step must hold a CTestUnit or a type derived
// from it, and the reference is good only as long as the step keeps that unit.
CTestUnit& Unit(CProcessImage& step)
{
    auto* unit = dynamic_cast<CTestUnit*>(step.m_pProcess.get());
    EXPECT_NE(unit, nullptr);
    return *unit;
}

} // namespace

// The list has six codes without a unit, then two elements with the registered code 6. The first
// element holds a CTestUnit child, yet its code 4 still gives no unit.
TEST(ProcessImage, CodesWithoutUnitGiveEmptyStepsAndReadingGoesOn)
{
    CProcessUnitRegistrar registrar(PROCESS_BLUR_AVERAGE, &MakeUnit<CTestUnit>);
    ASSERT_TRUE(registrar.Accepted());
    CMarkup xml;
    Load(xml, R"(<vecProcessImage>
        <CProcessImage processType="4"><CTestUnit/></CProcessImage>
        <CProcessImage processType="5"/><CProcessImage processType="0"/><CProcessImage processType="24"/>
        <CProcessImage processType="-1"/><CProcessImage processType="abc"/>
        <CProcessImage processType="6" nEnable="1"><CTestUnit nValue="7"><RECT Left="100" Top="200" Right="5000" Bottom="10000"/></CTestUnit></CProcessImage>
        <CProcessImage processType="6"/>
      </vecProcessImage>)");
    // Starts with two entries on purpose: a reader that appended would end with ten steps, not
    // eight.
    std::vector<CProcessImage> steps(2);
    ASSERT_EQ(CProcessImage::ReadAllProcessInfo(xml, steps), 1);
    ASSERT_EQ(steps.size(), 8u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(steps[i].m_pProcess, nullptr) << i;
        std::vector<CRawImagePlus> images = Images({8});
        // A step without unit answers as if all went well: 0 from processing, a ratio of 1, and a
        // point mapped back onto itself.
        EXPECT_EQ(steps[i].ProcessImageALL(images, 0), 0);
        EXPECT_EQ(images[0].dstImage.Rows(), nullptr); // nothing ran
        EXPECT_EQ(steps[i].SetResolution(300, 300), 1);
        EXPECT_EQ(steps[i].GetRatio(), 1);
        tagPOINT point{3, 4};
        EXPECT_EQ(steps[i].InverseMappingPoint(images, point), 1);
        EXPECT_EQ(point.x, 3);
    }
    CTestUnit& read = Unit(steps[6]);
    EXPECT_EQ(read.nValue, 7);
    EXPECT_EQ(read.nEnable, 1);
    EXPECT_EQ(read.m_rcProcess.right, 5000);
    // RECT values are ten-thousandths of the image size. Left is 100 * 1000 / 10000 = 10 and top
    // is 200 * 500 / 10000 = 10, while right and bottom both come to 500.
    steps[6].Convert(1000, 500);
    EXPECT_EQ(read.m_rcProcess.left, 10);
    EXPECT_EQ(read.m_rcProcess.top, 10);
    EXPECT_EQ(read.m_rcProcess.right, 500);
    EXPECT_EQ(read.m_rcProcess.bottom, 500);
    // Unit element missing: constructor defaults, nEnable 3.
    CTestUnit& bare = Unit(steps[7]);
    EXPECT_EQ(bare.nValue, 5);
    EXPECT_EQ(bare.nEnable, 3);

    CMarkup none;
    Load(none, "<R/>");
    // A document without the list answers 0 and also empties the vector. The references read and
    // bare pointed into it, so this has to follow their last use.
    EXPECT_EQ(CProcessImage::ReadAllProcessInfo(none, steps), 0);
    EXPECT_TRUE(steps.empty());
}

TEST(ProcessImage, RegistrationFollowsTheTablesAndEndsWithItsRegistrar)
{
    // A registrar for a code outside its table can still be constructed; it reports the refusal
    // through Accepted().
    for (int code : {0, 4, 5, 24, -3}) {
        CProcessUnitRegistrar refused(code, &MakeUnit<CTestUnit>);
        EXPECT_FALSE(refused.Accepted()) << code;
    }
    // The automatic steps have their own table, so their refused codes are tried separately.
    for (int code : {2, 20, 27}) {
        CAutoUnitRegistrar refused(code, &MakeUnit<CTestUnit>);
        EXPECT_FALSE(refused.Accepted()) << code;
    }
    // Remembers what the code gives without the test's registration, because a unit may already be
    // registered for it.
    auto before = CProcessImage::CreateObject(PROCESS_IMAGE_RESIZER);
    {
        // The inner block limits the registrar's lifetime. Its end has to take the registration
        // back, or later tests would still get CTestUnit for this code.
        CProcessUnitRegistrar registrar(PROCESS_IMAGE_RESIZER, &MakeUnit<CTestUnit>);
        EXPECT_NE(dynamic_cast<CTestUnit*>(CProcessImage::CreateObject(PROCESS_IMAGE_RESIZER).get()), nullptr);
    }
    auto after = CProcessImage::CreateObject(PROCESS_IMAGE_RESIZER);
    // Compares with the state before and does not expect null, so it holds whether or not another
    // unit serves this code.
    EXPECT_EQ(dynamic_cast<CTestUnit*>(after.get()) != nullptr, dynamic_cast<CTestUnit*>(before.get()) != nullptr);
}

// Both constants are the number 22, but each list looks it up in its own table: CTestUnit for
// vecProcessImage, COtherUnit for vecAutoProcess.
TEST(ProcessImage, CodeTwentyTwoBuildsDifferentUnitsInTheTwoLists)
{
    CProcessUnitRegistrar resize(PROCESS_RESIZE_IMAGE_EX, &MakeUnit<CTestUnit>);
    CAutoUnitRegistrar automatic(AUTO_IDCARD_AUTO_PROCESS_EX, &MakeUnit<COtherUnit>);
    CMarkup xml;
    Load(xml, R"(<T><vecAutoProcess>
          <vecProcessMode nMode="2"><CAutoProcess processType="22"><CTestUnit nValue="1"/></CAutoProcess><CAutoProcess processType="7"/></vecProcessMode>
          <vecProcessMode nMode="2"/>
          <vecProcessMode nMode="1"/>
        </vecAutoProcess>
        <vecProcessImage><CProcessImage processType="22"/></vecProcessImage></T>)");
    ASSERT_TRUE(xml.FindElem(L"T"));
    xml.IntoElem();
    std::vector<CAutoProcess::AutoProcessMode> modes(1);
    // The automatic list is read first because it stands first in the document and the cursor
    // searches forward only.
    ASSERT_EQ(CAutoProcess::ReadVecAutoProcess(xml, modes), 1);
    ASSERT_EQ(modes.size(), 3u);
    // Two modes with the same nMode stay separate entries in document order; they are not merged.
    EXPECT_EQ(modes[0].nMode, 2);
    EXPECT_EQ(modes[1].nMode, 2);
    EXPECT_EQ(modes[2].nMode, 1);
    ASSERT_EQ(modes[0].vecAutoProcess.size(), 2u);
    EXPECT_TRUE(modes[1].vecAutoProcess.empty());
    EXPECT_NE(dynamic_cast<COtherUnit*>(modes[0].vecAutoProcess[0].m_pProcess.get()), nullptr);
    EXPECT_EQ(modes[0].vecAutoProcess[1].m_pProcess, nullptr); // 7 is no auto-processing code
    std::vector<CProcessImage> steps;
    ASSERT_EQ(CProcessImage::ReadAllProcessInfo(xml, steps), 1);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_NE(steps[0].m_pProcess, nullptr);
    // Asks for the absence of COtherUnit, because a cast to CTestUnit would succeed for both
    // types.
    EXPECT_EQ(dynamic_cast<COtherUnit*>(steps[0].m_pProcess.get()), nullptr);
}

// By the table, 3 runs with either flag, 1 needs flag 0 and 2 needs flag 1. The other values
// tried, 0, 4 and -1, do not run.
TEST(ProcessImage, EnableRuleAgainstTheReferenceLoadFlag)
{
    struct Case
    {
        int enable;
        int flag;
        bool runs;
    } const cases[] = {
        {3, 0, true},  {3, 1, true},  {1, 0, true},  {1, 1, false},  {2, 1, true},
        {2, 0, false}, {0, 0, false}, {4, 1, false}, {-1, 0, false},
    };
    for (const Case& c : cases) {
        CTestUnit unit;
        unit.variant = Variant::ReferenceDecides;
        unit.nEnable = c.enable;
        std::vector<CRawImagePlus> images = Images({8, 8});
        images[0].nLoadFlag = c.flag;
        // The second image gets the opposite flag. If each image were judged by its own flag there
        // would be one call for nEnable 1 or 2, not two or none.
        images[1].nLoadFlag = 1 - c.flag;
        EXPECT_EQ(unit.ProcessImageALL(images, 0), 0);
        EXPECT_EQ(unit.nCalls, c.runs ? 2 : 0) << "nEnable " << c.enable << " flag " << c.flag;
        // Both images count as processed even when the rule kept Process from running, so a later
        // run would not take them up again.
        EXPECT_EQ(unit.IsHaveProcessed(0), 1);
        EXPECT_EQ(unit.IsHaveProcessed(1), 1);
        EXPECT_NE(images[1].dstImage.Rows(), nullptr); // prepared in every case
    }
}

// Runs each helper twice with the same unit. The marks live in the unit and go by image index, so
// the second run shows which images the first one finished.
TEST(ProcessImage, VariantsProcessEachImageOnce)
{
    struct Case
    {
        Variant variant;
        int fail;
        // What ProcessImageALL answers: with Each a Process answer of 3 still gives 0, and with
        // StopOnFailure the 2 comes through.
        int result;
        int calls;           // Process calls over an 8-bit, a 24-bit and an 8-bit image
        bool sourceReplaced; // the source of image 0 follows the processed copy
        // Total over both runs. StopOnFailure with answer 2 stops at image 0 first, then skips it,
        // takes image 1 and stops again, which makes 2.
        int callsAfterRerun; // a second run touches only what the first left unmarked
    } const cases[] = {
        {Variant::Each, 3, 0, 3, false, 3},         {Variant::EachResultOne, 0, 1, 3, false, 3},
        {Variant::ColourOnly, 0, 0, 1, false, 1},   {Variant::ReplaceSource, 2, 0, 3, true, 3},
        {Variant::StopOnFailure, 2, 2, 1, true, 2}, {Variant::StopOnFailure, 0, 0, 3, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.variant));
        CTestUnit unit;
        unit.variant = c.variant;
        unit.nFail = c.fail;
        std::vector<CRawImagePlus> images = Images({8, 24, 8});
        EXPECT_EQ(unit.ProcessImageALL(images, 2), c.result);
        EXPECT_EQ(unit.nCalls, c.calls);
        // The source goes from 100 to 105 when the helper writes the result back. This happens
        // even in the case that stops on a failure at this very image.
        EXPECT_EQ(images[0].srcImage.Bits()[0], c.sourceReplaced ? 105 : 100);
        unit.ProcessImageALL(images, 0);
        EXPECT_EQ(unit.nCalls, c.callsAfterRerun);
        // An 8-bit image left unmarked by the colour-only variant is still seen later.
        if (c.variant == Variant::ColourOnly) {
            EXPECT_EQ(unit.IsHaveProcessed(0), 0);
            // The 8-bit image was prepared as a plain copy of its source, so it shows 100 and not
            // 105.
            EXPECT_EQ(images[0].dstImage.Bits()[0], 100);
            EXPECT_EQ(images[1].dstImage.Bits()[0], 105);
        }
        // A reference index outside the vector changes nothing.
        CTestUnit fresh;
        fresh.variant = c.variant;
        std::vector<CRawImagePlus> one = Images({8});
        // Index 1 with one image is the first value out of range. The refusal comes before any
        // preparation, so dstImage stays empty.
        EXPECT_EQ(fresh.ProcessImageALL(one, 1), 1);
        std::vector<CRawImagePlus> none;
        EXPECT_EQ(fresh.ProcessImageALL(none, 0), 1);
        EXPECT_EQ(fresh.nCalls, 0);
        EXPECT_EQ(one[0].dstImage.Rows(), nullptr);
    }
}

TEST(ProcessImage, StepsCopyTheirUnitsDeeplyAndHideUnitFailures)
{
    CProcessImage step;
    step.processType = PROCESS_BLUR_AVERAGE;
    step.m_pProcess = std::make_unique<CTestUnit>();
    Unit(step).nFail = 9;
    Unit(step).variant = Variant::StopOnFailure;
    std::vector<CRawImagePlus> images = Images({8, 8});
    // The run stops at image 0 and leaves its mark in the unit, which gives the copy below some
    // state to carry.
    EXPECT_EQ(step.ProcessImageALL(images, 0), 0); // the unit answered 9
    Unit(step).m_rcProcess = {1, 2, 3, 4};

    CProcessImage copy(step);
    ASSERT_NE(copy.m_pProcess.get(), step.m_pProcess.get());
    EXPECT_EQ(copy.processType, PROCESS_BLUR_AVERAGE);
    EXPECT_EQ(Unit(copy).nFail, 9);
    // The marks are copied with the unit, so a copied step goes on from where its source stood.
    EXPECT_EQ(Unit(copy).m_vecProcessed, Unit(step).m_vecProcessed);
    EXPECT_EQ(Unit(copy).m_rcProcess.bottom, 4);
    // Clearing the copy must leave the original's mark alone, which shows that the two units share
    // no state.
    Unit(copy).RemoveTemporaryData();
    EXPECT_EQ(Unit(copy).IsHaveProcessed(0), 0);
    EXPECT_EQ(Unit(step).IsHaveProcessed(0), 1);
    CProcessImage assigned;
    assigned = copy;
    EXPECT_EQ(Unit(assigned).nFail, 9);

    CRawImage source = Image(8, 10), target;
    // The single-image call works although index 0 is marked in this unit. It writes 10 + 5 = 15
    // to the target, leaves the source alone and hides the unit's 9.
    EXPECT_EQ(step.ProcessImage(source, target), 0);
    EXPECT_EQ(target.Bits()[0], 15);
    EXPECT_EQ(source.Bits()[0], 10);

    CAutoProcess automatic;
    automatic.m_pProcess = std::make_unique<CTestUnit>();
    // Automatic steps follow the same ownership rule: copying clones the unit and does not share
    // it.
    CAutoProcess autoCopy(automatic);
    EXPECT_NE(autoCopy.m_pProcess.get(), automatic.m_pProcess.get());
    int a = 7;
    bool b = true, c = false;
    autoCopy.GetAutoProcessInfo(a, b, c); // base behaviour: nothing changes
    EXPECT_EQ(a, 7);
    EXPECT_TRUE(b);
    CAutoProcess empty;
    // A step without a unit accepts these calls as well and does nothing.
    empty.SetProcessType(1, 2);
    empty.RemoveTemporaryData();
    EXPECT_EQ(empty.ProcessImageALL(images, 0), 0);
}
