// The cropper's frame: scale bands, target ratio, work images, dispatch, the big-angle fall-back and the model
// paths.
#include "multidoc/CloudGeneral.h"

#include "GeneralFakes.h"
#include "LicenceFixtures.h"
#include "MultiDocFakes.h"
#include "service/ImageProcess.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <random>
#include <string>

namespace {

using mdtest::FakeServices;

CRawImage Image(int w, int h, int bits, unsigned char value = 128)
{
    // The image goes out by value, so each caller owns its own picture and can let an entry change
    // it.
    CRawImage image;
    image.Init(w, h, bits, 300);
    // The fill covers the whole block, row padding included. At 24 bits it gives an even grey; at
    // 1 bit each byte holds eight pixels, so only 0 or 255 gives an even picture.
    std::memset(image.Bits(), value, image.BlockSize());
    return image;
}

// Built over storage full of stale bytes, so a member left without a start value shows up.
TEST(CropperFrame, StartValuesAndModelCorners)
{
    alignas(CCloudGeneral) unsigned char storage[sizeof(CCloudGeneral)];
    std::memset(storage, 0xA5, sizeof storage);
    // No parentheses after the type: with them, a class without a constructor of its own would be
    // zeroed first, and the stale bytes would no longer betray a member without a start value.
    CCloudGeneral* cg = new (storage) CCloudGeneral;
    EXPECT_TRUE(cg->m_vecKeyRects.empty());
    EXPECT_TRUE(cg->m_imgWork.IsEmpty());
    EXPECT_TRUE(cg->m_imgSource.IsEmpty());
    EXPECT_EQ(cg->m_nWorkWidth, 0);
    EXPECT_EQ(cg->m_nWorkHeight, 0);
    EXPECT_EQ(cg->m_nDstWidth, 0);
    EXPECT_EQ(cg->m_nDstHeight, 0);
    EXPECT_EQ(cg->m_fDstRatio, 0.0f);
    EXPECT_FALSE(cg->m_bDstRatio);
    EXPECT_EQ(cg->m_nRotate, 0);
    EXPECT_EQ(cg->m_fAngle, 0.0f);
    EXPECT_FALSE(cg->m_bMRZFound);
    EXPECT_FALSE(cg->m_bPointDone);
    EXPECT_EQ(cg->m_fScale, 1.0f);
    EXPECT_EQ(cg->m_nBackLimitY, 0);
    EXPECT_FALSE(cg->m_bBigAngle);
    EXPECT_FALSE(cg->m_bMRZTop);
    EXPECT_FALSE(cg->m_bDeskewed);
    EXPECT_EQ(cg->m_fCharHeight, 10.0f);
    EXPECT_EQ(cg->m_pLineSource, nullptr);
    EXPECT_EQ(cg->m_pServices, nullptr);
    EXPECT_EQ(cg->m_pBackEstimator, nullptr);
    EXPECT_FALSE(static_cast<bool>(cg->m_makeJudge));

    // Nothing writes the model corners: a fresh cropper hands out four zero points, and what is stored comes out
    // top-left, top-right, bottom-left, bottom-right.
    tagPOINT p[4];
    // Filled with a value that is neither zero nor a stored corner, so a point that GetDLPoints
    // fails to write cannot pass for one it set to zero.
    for (tagPOINT& q : p)
        q = tagPOINT{0x5A5A, 0x5A5A};
    cg->GetDLPoints(p[0], p[1], p[2], p[3]);
    for (const tagPOINT& q : p) {
        EXPECT_EQ(q.x, 0);
        EXPECT_EQ(q.y, 0);
    }
    // All eight numbers differ, so two swapped points, or an x taken for a y, fail the comparison
    // below.
    cg->m_ptModel[0] = {1, 2};
    cg->m_ptModel[1] = {30, 4};
    cg->m_ptModel[2] = {5, 60};
    cg->m_ptModel[3] = {70, 80};
    cg->GetDLPoints(p[0], p[1], p[2], p[3]);
    const tagPOINT want[4] = {{1, 2}, {30, 4}, {5, 60}, {70, 80}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p[i].x, want[i].x) << i;
        EXPECT_EQ(p[i].y, want[i].y) << i;
    }
    // The object lives in a local array through placement new, so its destructor is called by hand
    // and delete must not be used. The checks above are all EXPECTs, which carry on after a
    // failure, so this line is still reached.
    cg->~CCloudGeneral();
}

TEST(CropperFrame, ScaleBandEdges)
{
    struct Case
    {
        long long pixels;
        float scale;
    };
    // The cases come in pairs around each limit: the limit itself takes the smaller factor and one
    // pixel less takes the next larger one. For example 2010000 pixels give 0.9 and 2009999 give
    // 1.0. Ten limits separate eleven factors, and moving a limit by one pixel breaks a case.
    const Case cases[] = {
        {15010000, 0.2f}, {15009999, 0.25f}, {10010000, 0.25f}, {10009999, 0.3f}, {7010000, 0.3f},
        {7009999, 0.5f},  {5010000, 0.5f},   {5009999, 0.6f},   {3010000, 0.6f},  {3009999, 0.9f},
        {2010000, 0.9f},  {2009999, 1.0f},   {700000, 1.0f},    {699999, 1.2f},   {600000, 1.2f},
        {599999, 1.5f},   {400000, 1.5f},    {399999, 1.8f},    {300000, 1.8f},   {299999, 2.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(CCloudGeneral::ScaleForPixels(c.pixels), c.scale) << c.pixels;
    }
}

TEST(CropperFrame, PreProcessScalesOnlyOutsideTheMiddleBandAndGreysWhatItScales)
{
    struct Case
    {
        int w, h;
        int bits;
        float scale;
        int workW, workH, workBits;
    };
    // The factor follows from width times height: 600 x 600 is 360000 pixels, between 300000 and
    // 400000, so the factor is 1.8 and each side becomes 1080. Likewise 2000 x 1750 is 3500000
    // pixels, factor 0.6, giving 1200 x 1050.
    const Case cases[] = {
        {1000, 1000, 24, 1.0f, 1000, 1000, 24}, // one megapixel keeps its colour
        {2000, 1750, 24, 0.6f, 1200, 1050, 8},  // 3.5 megapixels: grey at 0.6
        {600, 600, 8, 1.8f, 1080, 1080, 8},     // small photos grow
    };
    for (const Case& c : cases) {
        CCloudGeneral cg;
        cg.m_nDstWidth = 856;
        cg.m_nDstHeight = 540;
        cg.m_imgWork = Image(c.w, c.h, c.bits);
        bool scaled = false;
        float scale = 0.0f;
        ASSERT_EQ(cg.PreProcess(scaled, scale), 0);
        EXPECT_FLOAT_EQ(scale, c.scale);
        EXPECT_EQ(scaled, c.scale != 1.0f);
        EXPECT_EQ(cg.m_nWorkWidth, c.workW);
        EXPECT_EQ(cg.m_nWorkHeight, c.workH);
        EXPECT_EQ(cg.m_imgWork.m_nBitCount, c.workBits);
        // The flag starts false, so PreProcess itself must have worked out the target ratio, and
        // it does so even when the photo is not scaled; 856 / 540 is about 1.59 and lies in the
        // accepted range.
        EXPECT_TRUE(cg.m_bDstRatio);
    }
    // Without a work image PreProcess refuses with -1, yet it still sets the scale to 1, so a
    // caller never reads the 0 it passed in.
    CCloudGeneral empty;
    bool scaled = false;
    float scale = 0.0f;
    EXPECT_EQ(empty.PreProcess(scaled, scale), -1);
    EXPECT_FLOAT_EQ(scale, 1.0f);
}

TEST(CropperFrame, TargetRatioOnlyBetweenHalfAndTwo)
{
    struct Case
    {
        int w, h;
        float ratio;
    };
    // Both ends of the range count as valid: 1000 / 500 = 2.0 and 500 / 1000 = 0.5 are kept, while
    // 2.5 and 0.499 are dropped. A dropped ratio is stored as 0 with the flag off, and a zero
    // height must end there too instead of dividing.
    const Case cases[] = {{1000, 400, 0.0f},           {1000, 500, 2.0f}, {500, 1000, 0.5f}, {499, 1000, 0.0f},
                          {856, 540, 856.0f / 540.0f}, {0, 540, 0.0f},    {856, 0, 0.0f}};
    for (const Case& c : cases) {
        CCloudGeneral cg;
        // Stale values from an imagined earlier document: GetCGRatio has to overwrite both
        // members, also when it rejects the new ratio.
        cg.m_fDstRatio = 9.0f;
        cg.m_bDstRatio = true;
        cg.m_nDstWidth = c.w;
        cg.m_nDstHeight = c.h;
        cg.GetCGRatio();
        EXPECT_FLOAT_EQ(cg.m_fDstRatio, c.ratio) << c.w << "x" << c.h;
        EXPECT_EQ(cg.m_bDstRatio, c.ratio > 0.0f) << c.w << "x" << c.h;
    }
}

TEST(CropperFrame, GreyAndBinaryWorkImagesPerDepth)
{
    for (int bits : {24, 8, 1}) {
        CCloudGeneral cg;
        // A 1-bit image is filled with 0 since 200 would set a mixed pattern of bits instead of
        // one even tone.
        cg.m_imgWork = Image(64, 48, bits, bits == 1 ? 0 : 200);
        CRawImage grey, binary;
        cg.GetGrayBinImg(grey, binary);
        EXPECT_EQ(grey.m_nBitCount, 8) << bits;
        EXPECT_EQ(binary.m_nBitCount, 1) << bits;
        EXPECT_EQ(grey.m_nWidth, 64);
        EXPECT_EQ(binary.m_nHeight, 48);
    }
    // With no work image both outputs stay empty; the call has to cope with this without a result
    // code.
    CCloudGeneral cg;
    CRawImage grey, binary;
    cg.GetGrayBinImg(grey, binary);
    EXPECT_TRUE(grey.IsEmpty());
    EXPECT_TRUE(binary.IsEmpty());
}

TEST(CropperFrame, ResetAndUseImage)
{
    CCloudGeneral cg;
    cg.m_imgWork = Image(60, 60, 8);
    cg.m_vecKeyRects.push_back({1, 2, 3, 4});
    cg.m_fScale = 0.5f;
    // Each flag is set to the opposite of its start value, so a reset that forgets one shows up
    // below.
    cg.m_bBigAngle = cg.m_bMRZFound = cg.m_bMRZTop = cg.m_bPointDone = cg.m_bDeskewed = true;
    cg.m_nBackLimitY = 7;
    cg.m_fCharHeight = 31.0f;
    cg.ResetTemporary();
    EXPECT_TRUE(cg.m_imgWork.IsEmpty());
    EXPECT_TRUE(cg.m_vecKeyRects.empty());
    EXPECT_FLOAT_EQ(cg.m_fScale, 1.0f);
    EXPECT_FLOAT_EQ(cg.m_fCharHeight, 10.0f);
    EXPECT_FALSE(cg.m_bBigAngle || cg.m_bMRZFound || cg.m_bMRZTop || cg.m_bPointDone);
    EXPECT_TRUE(cg.m_bDeskewed); // left to the paths that read it
    EXPECT_EQ(cg.m_nBackLimitY, 0);

    // 640 x 480 is 307200 pixels, for which ScaleForPixels answers 1.8, or 1152 x 864.
    // ResizeUseImg doubles the sides instead, so its factor is not taken from that table.
    CRawImage colour = Image(640, 480, 24);
    CCloudGeneral::ResizeUseImg(colour);
    EXPECT_EQ(colour.m_nWidth, 1280);
    EXPECT_EQ(colour.m_nHeight, 960);
    EXPECT_EQ(colour.m_nBitCount, 8);
}

TEST(CropperFrame, ProcessAllEmptiesTheOutputAndAnswersTheIDCardCodes)
{
    CCloudGeneral cg;
    // The list starts with old entries, so finding it empty proves that a refused photo clears it.
    // The size arguments are height first, then width.
    std::vector<CRawImage> out(2, Image(10, 10, 8));
    CRawImage narrow = Image(50, 400, 8);
    EXPECT_EQ(cg.ProcessAll(out, narrow, 0, 540, 856), -1);
    EXPECT_TRUE(out.empty());
    out.assign(1, Image(10, 10, 8));
    CRawImage plain = Image(400, 300, 8, 230); // no text at all
    EXPECT_EQ(cg.ProcessAll(out, plain, 0, 540, 856), -5);
    EXPECT_TRUE(out.empty());
}

// What a path answered: its result, then each image's size, depth and a hash of its pixels.
std::string Answer(int result, const std::vector<CRawImage>& out)
{
    std::string s = std::to_string(result);
    for (const CRawImage& image : out) {
        uint64_t hash = 1469598103934665603ull;
        for (int y = 0; y < image.m_nHeight; ++y) {
            const unsigned char* row = image.Row(y);
            // The walk goes over the bytes of the whole line, not over pixels, so one loop serves
            // every depth. Padding bytes count too: two answers match only if the padding matches
            // as well.
            for (int x = 0; x < image.m_nLineLength; ++x) {
                // Multiplying after each byte makes the order of the bytes matter, not just their
                // values. The product wraps around, which is well defined for an unsigned type.
                hash = (hash ^ row[x]) * 1099511628211ull;
            }
        }
        s += " " + std::to_string(image.m_nWidth) + "x" + std::to_string(image.m_nHeight) + "/" +
             std::to_string(image.m_nBitCount) + "#" + std::to_string(hash);
    }
    return s;
}

using PathFn = int (CCloudGeneral::*)(std::vector<CRawImage>&, CRawImage&, int, int, int);

// Runs one entry on a fresh cropper over the test services (box judge, OpenCV's segments, scripted side check).
std::string RunPath(PathFn entry, const CRawImage& photo, int type)
{
    // The judge is reset through its class, not through an object, so this comes before each run
    // to keep one run's state out of the next; otherwise two runs of the same path might not be
    // comparable.
    gentest::BoxJudge::Reset(false);
    gentest::LsdLines lines;
    FakeServices services;
    // Declared after the line source and the services, whose plain pointers it keeps, so it is
    // destroyed before them.
    CCloudGeneral cg;
    cg.m_makeJudge = gentest::BoxJudges();
    cg.m_pLineSource = &lines;
    cg.m_pServices = &services;
    // The entries take the photo by non-const reference and the same photo serves many runs, so
    // each run works on its own copy.
    CRawImage copy = photo;
    // One empty entry to begin with: a path that leaves the list alone then answers differently
    // from one that clears it.
    std::vector<CRawImage> out(1);
    const int result = (cg.*entry)(out, copy, type, 540, 856);
    return Answer(result, out);
}

// Every type reaches its own path with the type passed on: ProcessAll answers exactly what that path answers on a
// photo where the paths it could be mistaken for answer otherwise.
TEST(CropperFrame, ProcessAllSendsEachTypeToItsPath)
{
    mdtest::ScriptedReaderScope reader; // licence titles: 中 34 or 31 wide, 华 32, 民 33
    // The scripted reader maps a box's width to a character, so a page "prints" a title character
    // simply by giving one box that width. The ordinary boxes below are 30 or 26 wide, which have
    // no entry here.
    mdtest::ScriptedReader::byWidth[34] = 0x4E2D;
    mdtest::ScriptedReader::byWidth[31] = 0x4E2D;
    mdtest::ScriptedReader::byWidth[32] = 0x534E;
    mdtest::ScriptedReader::byWidth[33] = 0x6C11;

    std::mt19937 rng(123);
    const cv::Mat page = gentest::DrawPage(900, 600, false, rng);
    // The page's corners are listed clockwise from the top-left, unlike the croppers' order, which
    // puts bottom-left before bottom-right.
    const CRawImage document = matimage::FromMat(
        gentest::PlacePage(page, 1400, 1000, {{180, 150}, {1190, 160}, {1200, 870}, {170, 860}}, rng).photo);
    // A licence page of text rows 30 characters long, one of them 34 wide.
    std::vector<tagRECT> rows;
    // Fifteen rows, the last starting at 6 + 54 * 14 = 762, so all of them fit in the page's
    // height of 800.
    for (int k = 0; k < 15; ++k) {
        const auto row = mdtest::BoxRow(8, 6 + 54 * k, 30, 30, 30, 40);
        rows.insert(rows.end(), row.begin(), row.end());
    }
    // A box of the first row, widened to 34 so that the reader sees 中 there.
    rows[5].right = rows[5].left + 34;
    const CRawImage licencePage = mdtest::GreyWithBoxes(40 * 30 + 6, 800, rows);
    // A licence front with a title of 中, 华 and 民 beside a back page of seven rows.
    std::vector<tagRECT> pair = mdtest::BoxRow(200, 60, 13, 30, 30, 40);
    // The third box keeps its width and has no scripted character, so the title is carried by the
    // first, second and fourth boxes.
    pair[0].right = pair[0].left + 31;
    pair[1].right = pair[1].left + 32;
    pair[3].right = pair[3].left + 33;
    for (int y = 150; y <= 450; y += 60) {
        const auto row = mdtest::BoxRow(200, y, 12, 26, 26, 40);
        pair.insert(pair.end(), row.begin(), row.end());
    }
    // Seven rows at y 100 to 460, against six at 150 to 450 under the title on the left. The
    // starts differ, so the rows of the two pages are not level with each other.
    for (int y = 100; y <= 460; y += 60) {
        const auto row = mdtest::BoxRow(950, y, 14, 26, 26, 40);
        pair.insert(pair.end(), row.begin(), row.end());
    }
    const CRawImage licencePair = mdtest::GreyWithBoxes(1600, 600, pair);

    const PathFn id = &CCloudGeneral::ProcessIDCard, driving = &CCloudGeneral::ProcessDrivingLicense,
                 vehicle = &CCloudGeneral::ProcessVehicleLicense, passport = &CCloudGeneral::ProcessPassport,
                 japan = &CCloudGeneral::ProcessJaPanVehicleLicense, general = &CCloudGeneral::ProcessGeneral;
    struct Case
    {
        int type;
        PathFn path;
        const CRawImage* photo;
        // Paths that have to answer differently on this photo. If one gave the same answer,
        // sending the type there by mistake would go unnoticed.
        std::vector<PathFn> others;
    };
    const Case cases[] = {
        {0, id, &document, {general}},
        {5, driving, &licencePage, {vehicle, general}},
        {6, vehicle, &licencePair, {driving, general}},
        {13, passport, &document, {general}},
        {2051, japan, &document, {general}},
        {2, general, &document, {id, japan, passport, driving}},
        {3, general, &document, {id, japan}},
        {7, general, &document, {japan, passport}},
        {14, general, &document, {japan}},
        {25, general, &document, {japan}},
        {99, general, &document, {japan}},
    };
    for (const Case& c : cases) {
        // The expected answer is taken from the path itself, with the same type, so the test pins
        // the dispatch and not what the path finds.
        const std::string want = RunPath(c.path, *c.photo, c.type);
        EXPECT_EQ(RunPath(&CCloudGeneral::ProcessAll, *c.photo, c.type), want) << c.type;
        for (PathFn other : c.others) {
            // An ASSERT, since a photo on which two paths agree makes the comparison above
            // worthless.
            ASSERT_NE(RunPath(other, *c.photo, c.type), want) << c.type << ": the photo does not tell the paths apart";
        }
    }
    // The general path hands the type on: the same photo succeeds with each type as its result.
    EXPECT_EQ(RunPath(&CCloudGeneral::ProcessAll, document, 99).substr(0, 3), "99 ");
    // The blank is written by Answer before the first image, so the prefix proves both that the
    // result is exactly 3 and that at least one image came out.
    EXPECT_EQ(RunPath(&CCloudGeneral::ProcessAll, document, 3).substr(0, 2), "3 ");
}

TEST(CropperFrame, BigAngleFallBackRectifiesOnlyWhatTheSearchFound)
{
    CRawImage photo = Image(400, 300, 8, 90);
    // A bright square of 200 x 200 pixels, columns 100 to 299 and rows 50 to 249, on a background
    // of 90.
    for (int y = 50; y < 250; ++y) {
        std::memset(photo.Row(y) + 100, 240, 200);
    }
    FakeServices services;
    CCloudGeneral cg;
    cg.m_pServices = &services;
    CRawImage result = Image(5, 5, 8);
    services.searchOutcome = -3;
    EXPECT_EQ(cg.ToBigAngle(photo, result, 54, 86), 0);
    EXPECT_EQ(result.m_nWidth, 5); // untouched

    services.searchOutcome = 1;
    // Pairs of x and y in the order top-left, top-right, bottom-left, bottom-right, each naming
    // the last pixel inside the square, hence 299 and 249.
    services.corners = {100, 50, 299, 50, 100, 249, 299, 249};
    EXPECT_EQ(cg.ToBigAngle(photo, result, 54, 86), 1);
    // ToBigAngle takes height before width while the search takes width first; these two lines
    // catch a swap between them.
    EXPECT_EQ(services.searchWidth, 86);
    EXPECT_EQ(services.searchHeight, 54);
    ASSERT_EQ(result.m_nWidth, 86);
    ASSERT_EQ(result.m_nHeight, 54);
    // Row 27, column 43 is the middle of the 86 x 54 result; 200 separates the card's 240 from the
    // background's 90.
    EXPECT_GT(result.Row(27)[43], 200); // the bright card, not the background

    // With no services bound there is no search to call, and the answer is the same 0 as for a
    // search that found nothing.
    CCloudGeneral unbound;
    EXPECT_EQ(unbound.ToBigAngle(photo, result, 54, 86), 0);
}

int FakeCrop(unsigned char*, int w, int h, int, int* out)
{
    // A rectangle ten pixels inside the photo, in the order top-left, top-right, bottom-left,
    // bottom-right. For the 200 x 150 photo below it runs from (10, 10) to (190, 140). The
    // caller's buffer must hold eight ints.
    const int c[8] = {10, 10, w - 10, 10, 10, h - 10, w - 10, h - 10};
    std::memcpy(out, c, sizeof c);
    return 1;
}

int FakeRefuse(unsigned char*, int, int, int, int*)
{
    return -7;
}

TEST(CropperFrame, ModelPaths)
{
    CRawImage photo = Image(200, 150, 24);
    CSIDDLCrop slot;
    // The flag is static and so shared with every other user of the class; its old value is kept
    // to be put back after the model crop checks.
    const bool wasInit = CSIDDLCrop::bIsInit;
    CSIDDLCrop::bIsInit = true;
    slot.m_pCrop = FakeCrop;
    CCloudGeneral cg;
    std::vector<CRawImage> out(3);
    // The crop function's 1 means success and becomes 0 here, while its refusal below is handed on
    // as it is. Either way the three old entries do not survive.
    EXPECT_EQ(cg.ProcessAllDL(slot, out, photo, 0, 54, 86), 0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].m_nWidth, 86);
    EXPECT_EQ(out[0].m_nHeight, 54);
    slot.m_pCrop = FakeRefuse;
    EXPECT_EQ(cg.ProcessAllDL(slot, out, photo, 0, 54, 86), -7);
    EXPECT_TRUE(out.empty());
    CSIDDLCrop::bIsInit = wasInit;

    // The model detector finds nothing: -5, nothing appended, nothing written anywhere.
    CSIDDetector detector;
    // Standard output is captured around the call, so a stray trace print fails the test.
    testing::internal::CaptureStdout();
    EXPECT_EQ(cg.ProcessIDCardDLModel(detector, out, photo, 0, 54, 86), -5);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(cg.m_nDstWidth, 86);
}

TEST(CropperFrame, OrderingPredicates)
{
    LIINE_INFO a, b;
    a.nAux1 = 5;
    b.nAux1 = 3;
    EXPECT_TRUE(CCloudGeneral::sort_singlescore(a, b));
    CBlockConnect p{}, q{};
    p.top = 1;
    q.top = 2;
    p.bottom = 9;
    q.bottom = 4;
    p.count = 10;
    q.count = 20;
    // The two block orders run in opposite directions: the smaller top comes first, but so does
    // the larger bottom (9 before 4). Size and text length also put the larger one first.
    EXPECT_TRUE(CCloudGeneral::sort_block_y(p, q));
    EXPECT_TRUE(CCloudGeneral::sort_block_bottom_y(p, q));
    EXPECT_TRUE(CCloudGeneral::sort_block_size(q, p));
    EXPECT_TRUE(CCloudGeneral::sort_text_long(std::vector<tagRECT>(3), std::vector<tagRECT>(2)));
    EXPECT_TRUE(CCloudGeneral::sort_f_valid(0.5f, 1.0f));
    // Equal values must answer false: std::sort needs a strict order, and a comparison that is
    // true both ways round is undefined behaviour there.
    EXPECT_FALSE(CCloudGeneral::sort_f_valid(1.0f, 1.0f));
}

} // namespace
