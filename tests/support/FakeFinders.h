// Recording fakes of the finders behind the service's seams. Each fake reads its answers from, and writes what it
// was called with to, a script the test owns; the makers hand a fresh fake over that script to every call.
#pragma once

#include "service/ImageProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace fakes {

// Everything the fakes were asked, in call order ("Line3", "ConfirmSide", "ProcessAll", ...).
struct CallLog
{
    // Kept in the order the calls were made. Scripts of several fakes may point at one log, and
    // then it shows the order across finders as well.
    std::vector<std::string> calls;
    // Puts one space between names and none in front, so a test can compare a whole sequence with
    // one string: "Line3" and "ConfirmSide" give "Line3 ConfirmSide", and no calls give "".
    std::string Joined() const
    {
        std::string s;
        for (const std::string& c : calls)
            s += (s.empty() ? "" : " ") + c;
        return s;
    }
};

// Holds both the answers and the record for FakeRotateJudge. The counters live here and not in the
// fake, so they run on when a new fake is made over the same script.
struct RotateScript
{
    // May stay null: the judge then logs no names but still fills the fields below.
    CallLog* log = nullptr;
    bool upsideDown = false;
    // Returned unchanged by AutoRotate; its bit of value 2 also makes the fake turn the image.
    int autoRotate = 0;
    // Seen by the last decision.
    bool onlyCCN = false, countAngleBracket = true;
    // Written by Auto180Judge2017 alone, so -1 after a decision means that the plain Auto180Judge
    // was asked.
    int subType = -1;
    int greyWidth = 0, greyHeight = 0, turnedWidth = 0, binaryBits = 0, meanGrey = -1;
    bool turnedIsHalfTurn = false;
    std::vector<tagRECT> up, down;
    // Component routines for the layout judge: the boxes each CalculateCCNEx call appends, the lines per call.
    std::vector<std::vector<tagRECT>> components;
    // Entry i is the number of lines GenerateTextLines adds on its call i; calls past the end add
    // none.
    std::vector<int> lineCounts;
    int ccnCalls = 0, lineCalls = 0;
    int ccnWidth = 0, ccnHeight = 0;
    // The extent as each CalculateCCNEx call received it, before that call's boxes widened it.
    std::vector<tagRECT> extentsIn;
};

class FakeRotateJudge : public IIPRotateJudge
{
public:
    explicit FakeRotateJudge(RotateScript& s) : m_s(s) {}
    // The two switches stay in the fake until Record copies them, so the script shows the values
    // in force at a decision and not merely that a setter was called.
    void SetOnlyCCN(bool on) override { m_onlyCCN = on; }
    void SetCountAngleBracket(bool on) override { m_angle = on; }
    bool Auto180Judge(CRawImage& image, CRawImage& grey, CRawImage& greyTurned, CRawImage& binary) override
    {
        Record("Auto180Judge", image, grey, greyTurned, binary);
        return m_s.upsideDown;
    }
    bool Auto180Judge2017(CRawImage& image, CRawImage& grey, CRawImage& greyTurned, CRawImage& binary,
                          int subType) override
    {
        m_s.subType = subType;
        Record("Auto180Judge2017", image, grey, greyTurned, binary);
        return m_s.upsideDown;
    }
    void GetRecogUpDownRect(std::vector<tagRECT>& up, std::vector<tagRECT>& down) override
    {
        up = m_s.up;
        down = m_s.down;
    }
    void CalculateCCNEx(CRawImage& binary, std::vector<tagRECT>& boxes, tagRECT& extent) override
    {
        m_s.ccnWidth = binary.m_nWidth;
        m_s.ccnHeight = binary.m_nHeight;
        // Copied before the loop below changes the caller's rectangle, so a test can check the
        // starting value it was given.
        m_s.extentsIn.push_back(extent);
        // The index of this call, counted from 0 over all fakes on the script. Once the components
        // run out, no box is added and the extent stays as it came.
        const size_t call = static_cast<size_t>(m_s.ccnCalls++);
        if (call < m_s.components.size())
            for (const tagRECT& r : m_s.components[call]) {
                boxes.push_back(r);
                // The extent can only widen from the value passed in: with left 10 and right 20, a
                // box from 5 to 12 gives 5 to 20. The caller's starting values therefore take part
                // in the result.
                extent.left = std::min(extent.left, r.left);
                extent.top = std::min(extent.top, r.top);
                extent.right = std::max(extent.right, r.right);
                extent.bottom = std::max(extent.bottom, r.bottom);
            }
    }
    void MergeCharVertical(std::vector<tagRECT>&) override {}
    void GenerateTextLines(CRawImage&, std::vector<tagRECT>& boxes, std::vector<std::vector<tagRECT>>& lines) override
    {
        const size_t call = static_cast<size_t>(m_s.lineCalls++);
        // With counts 3 and 1, the first call adds three lines, the second one, and any later call
        // none.
        const int n = call < m_s.lineCounts.size() ? m_s.lineCounts[call] : 0;
        // Each line is a copy of the full box list; only the number of lines is scripted, not how
        // boxes are shared out among them.
        for (int i = 0; i < n; ++i)
            lines.push_back(boxes);
    }
    int AutoRotate(CRawImage& image, int type) override
    {
        // The type becomes part of the name, so type 3 is logged as "AutoRotate3" and a test can
        // check the argument from the log alone.
        if (m_s.log != nullptr)
            m_s.log->calls.push_back("AutoRotate" + std::to_string(type));
        // Tests the bit and not the whole value: answers 2 and 3 turn the image, while 0 and 1
        // leave it as it was.
        if (m_s.autoRotate & 2)
            image.Rotate(nullptr, 2, 0.0);
        return m_s.autoRotate;
    }

private:
    // Shared by both Auto180Judge variants. Each decision overwrites the values of the one before,
    // so the script describes the last one only, while the log keeps them all.
    void Record(const char* name, CRawImage& image, CRawImage& grey, CRawImage& greyTurned, CRawImage& binary)
    {
        if (m_s.log != nullptr)
            m_s.log->calls.push_back(name);
        m_s.onlyCCN = m_onlyCCN;
        m_s.countAngleBracket = m_angle;
        m_s.greyWidth = grey.m_nWidth;
        m_s.greyHeight = grey.m_nHeight;
        m_s.turnedWidth = greyTurned.m_nWidth;
        m_s.binaryBits = binary.m_nBitCount;
        // True only if the caller passed one object as both image and grey, the turned image has
        // the same size, and its first pixel equals the last pixel of grey, which is where a half
        // turn moves that pixel. The width test comes before the pixel reads so that an image
        // without columns is not read.
        m_s.turnedIsHalfTurn = &image == &grey && greyTurned.m_nWidth == grey.m_nWidth &&
                               greyTurned.m_nHeight == grey.m_nHeight && grey.m_nWidth > 0 &&
                               greyTurned.Row(0)[0] == grey.Row(grey.m_nHeight - 1)[grey.m_nWidth - 1];
        // Wide enough for large photos: 4000 x 3000 pixels of value 255 add up to 3,060,000,000,
        // more than a 32-bit int holds. The loop reads one byte per pixel, so the mean has its
        // meaning for 8-bit grey.
        long long sum = 0;
        for (int y = 0; y < grey.m_nHeight; ++y)
            for (int x = 0; x < grey.m_nWidth; ++x)
                sum += grey.Row(y)[x];
        const long long n = static_cast<long long>(grey.m_nWidth) * grey.m_nHeight;
        // Division drops the fraction, so pixels 10 and 13 give 11; an empty image gives -1, which
        // no real mean can be.
        m_s.meanGrey = n > 0 ? static_cast<int>(sum / n) : -1;
    }

    // Not owned: the script must outlive each fake made over it.
    RotateScript& m_s;
    bool m_onlyCCN = false, m_angle = true;
};

// The maker captures the script by reference, so the script must live as long as the maker may be
// called.
inline IPRotateJudgeMaker RotateJudges(RotateScript& s)
{
    return [&s]() -> std::unique_ptr<IIPRotateJudge> { return std::make_unique<FakeRotateJudge>(s); };
}

// ---- Frame lines ---------------------------------------------------------------------------------------------
struct FrameLineScript
{
    CallLog* log = nullptr;
    int found = 0;                    // answer of the frame-line methods
    // Pairs of x and y. Corners 0 and 2 lie opposite each other and also supply the rectangle of
    // the BusinessCardEx search.
    int corners[4][2] = {};           // written clockwise when found
    float angles[4] = {0, 0, 0, 0};   // degrees, left, top, right, bottom
    std::vector<LIINE_INFO> hor, ver; // handed out by qzGetFrameLine
    // One list per side, in the order left, top, right, bottom.
    std::vector<LIINE_INFO> sides[4]; // handed out by qzdetectIDCardLine
    // Seen by the last search.
    int nDivisor = -1, width = 0, height = 0, workIn[4] = {}, cornerIn[2] = {};
    double scale = 0;
    tagRECT region{};
    int minWidth = -1, minHeight = -1;
    double ratio = 0;
    // Counts constructed fakes, which shows how often the service asked the maker for a detector.
    int made = 0;
};

class FakeFrameLines : public IIPFrameLineDetector
{
public:
    explicit FakeFrameLines(FrameLineScript& s) : m_s(s) { ++m_s.made; }
    // The limits are only recorded; they do not affect what a search answers.
    void qzsetMinRegionInfo(int minWidth, int minHeight, double ratio) override
    {
        m_s.minWidth = minWidth;
        m_s.minHeight = minHeight;
        m_s.ratio = ratio;
    }
    int qzdetectFrameLine3(unsigned char** rows, int w, int h, tagRECT region, double scale, int nDivisor, int* found,
                           LIINE_INFO* lines, int (*corners)[2]) override
    {
        return Search("Line3", rows, w, h, region, scale, nDivisor, found, lines, corners);
    }
    int qzdetectFrameLineDrivingLicense(unsigned char** rows, int w, int h, tagRECT region, double scale, int nDivisor,
                                        int* found, LIINE_INFO* lines, int (*corners)[2]) override
    {
        return Search("DrivingLicense", rows, w, h, region, scale, nDivisor, found, lines, corners);
    }
    int qzdetectFrameLineBusinessCard(unsigned char** rows, int w, int h, tagRECT region, double scale, int nDivisor,
                                      int* found, LIINE_INFO* lines, int (*corners)[2]) override
    {
        return Search("BusinessCard", rows, w, h, region, scale, nDivisor, found, lines, corners);
    }
    int qzdetectFrameLineBusinessCardEx(CRawImage& image, tagRECT region, double scale, tagRECT& result) override
    {
        Log("BusinessCardEx");
        m_s.width = image.m_nWidth;
        m_s.region = region;
        m_s.scale = scale;
        // Takes the left and top from corner 0 and the right and bottom from corner 2: corners
        // (10,20), (110,20), (110,80), (10,80) give 10, 20, 110, 80. The rectangle is written even
        // when the answer is 0.
        result = tagRECT{m_s.corners[0][0], m_s.corners[0][1], m_s.corners[2][0], m_s.corners[2][1]};
        return m_s.found;
    }
    int qzdetectIDCardLine(unsigned char**, int w, int h, tagRECT region, double scale, std::vector<LIINE_INFO>& left,
                           std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& right,
                           std::vector<LIINE_INFO>& bottom, int*) override
    {
        Log("IDCardLine");
        m_s.width = w;
        m_s.height = h;
        m_s.region = region;
        m_s.scale = scale;
        left = m_s.sides[0];
        top = m_s.sides[1];
        right = m_s.sides[2];
        bottom = m_s.sides[3];
        // Does not depend on found; a test plays a card without lines by leaving the side lists
        // empty.
        return 1;
    }
    void qzGetFrameLine(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver) override
    {
        hor = m_s.hor;
        ver = m_s.ver;
    }
    int qzgetLineAngle(float& left, float& top, float& right, float& bottom) override
    {
        left = m_s.angles[0];
        top = m_s.angles[1];
        right = m_s.angles[2];
        bottom = m_s.angles[3];
        return 0;
    }

private:
    void Log(const char* name)
    {
        if (m_s.log != nullptr)
            m_s.log->calls.push_back(name);
    }
    // The common body of the three corner searches, which differ only in the name they log. The
    // line array is left untouched.
    int Search(const char* name, unsigned char** rows, int w, int h, tagRECT region, double scale, int nDivisor,
               int* found, LIINE_INFO*, int (*corners)[2])
    {
        Log(name);
        // An EXPECT, so a null pointer fails the test but lets the call go on; the rows are not
        // read here.
        EXPECT_NE(rows, nullptr);
        m_s.width = w;
        m_s.height = h;
        m_s.region = region;
        m_s.scale = scale;
        m_s.nDivisor = nDivisor;
        // The array comes in with the caller's four values. They are saved for the test, and the
        // fake writes nothing back to it.
        for (int i = 0; i < 4; ++i)
            m_s.workIn[i] = found[i];
        // Saved before the loop below may overwrite it; only the first corner is kept.
        m_s.cornerIn[0] = corners[0][0];
        m_s.cornerIn[1] = corners[0][1];
        // With the answer 0 the caller's corners keep the values they came with.
        if (m_s.found != 0)
            for (int i = 0; i < 4; ++i) {
                corners[i][0] = m_s.corners[i][0];
                corners[i][1] = m_s.corners[i][1];
            }
        return m_s.found;
    }

    FrameLineScript& m_s;
};

inline IPFrameLineMaker FrameLines(FrameLineScript& s)
{
    return [&s]() -> std::unique_ptr<IIPFrameLineDetector> { return std::make_unique<FakeFrameLines>(s); };
}

// ---- Side checks --------------------------------------------------------------------------------------------
struct SideScript
{
    // Used by the FakeSideByID methods that take a retry flag; the four-corner variant and
    // DetectValid leave no name in it.
    CallLog* log = nullptr;
    std::vector<int> outcomes; // ConfirmSide answers in turn (the last repeats)
    size_t next = 0;
    float angle = 0.02f;       // radians written by ConfirmSide
    tagRECT replaced{};        // region written when retrying with outcome 2
    int corners[4][2] = {};    // written by the four-corner variant
    int valid = 1;             // DetectValid's answer
    float validDegrees = 3.0f; // written by DetectValid
    // Seen.
    bool turn = false, retry = false, retrySwitch = false;
    int edge = -1, validType = -1;
    float validAngleIn = 0;
    tagRECT validRegion{};
    // Outcomes 0 and 1 are handed out as 0, 1, 1, 1 and so on: the index is clamped to the last
    // entry while the counter runs on. Without outcomes the answer is 0.
    int Next()
    {
        if (outcomes.empty())
            return 0;
        const int v = outcomes[std::min(next, outcomes.size() - 1)];
        ++next;
        return v;
    }
};

// Both ConfirmSide overloads draw from the same queue of outcomes, so a test that mixes them must
// list the answers in the order of the calls.
class FakeSideByID : public IIPSideByID
{
public:
    explicit FakeSideByID(SideScript& s) : m_s(s) {}
    void SetTurn(bool on) override { m_s.turn = on; }
    int ConfirmSide(CRawImage&, tagRECT, int edge, tagRECT& region, float& angle, bool&, bool retry) override
    {
        if (m_s.log != nullptr)
            m_s.log->calls.push_back(retry ? "ConfirmSideRetry" : "ConfirmSide");
        m_s.edge = edge;
        m_s.retry = retry;
        const int outcome = m_s.Next();
        // Written for every outcome, also for 0, so a caller has to judge by the outcome and not
        // by the angle.
        angle = m_s.angle;
        // Only a retry answered with 2 replaces the region; otherwise the caller's rectangle stays
        // as it was.
        if (retry && outcome == 2)
            region = m_s.replaced;
        return outcome;
    }
    int ConfirmSide(CRawImage&, tagRECT, int (*corners)[2], int edge, float& angle) override
    {
        m_s.edge = edge;
        const int outcome = m_s.Next();
        // Corners are written for any outcome but 0, the angle in every case.
        if (outcome != 0)
            for (int i = 0; i < 4; ++i) {
                corners[i][0] = m_s.corners[i][0];
                corners[i][1] = m_s.corners[i][1];
            }
        angle = m_s.angle;
        return outcome;
    }

private:
    SideScript& m_s;
};

class FakeRegionValid : public IIPRegionValid
{
public:
    explicit FakeRegionValid(SideScript& s) : m_s(s) {}
    void SetRetry(bool on) override { m_s.retrySwitch = on; }
    int DetectValid(CRawImage&, tagRECT region, int type, float& angleDegrees, bool& flipped) override
    {
        m_s.validRegion = region;
        m_s.validType = type;
        // The angle goes both ways, so the incoming value is saved before the scripted one
        // replaces it.
        m_s.validAngleIn = angleDegrees;
        angleDegrees = m_s.validDegrees;
        // Set on every call, whatever the answer.
        flipped = true;
        return m_s.valid;
    }

private:
    SideScript& m_s;
};

inline IPSideByIDMaker SideByID(SideScript& s)
{
    return [&s]() -> std::unique_ptr<IIPSideByID> { return std::make_unique<FakeSideByID>(s); };
}
inline IPRegionValidMaker RegionValid(SideScript& s)
{
    return [&s]() -> std::unique_ptr<IIPRegionValid> { return std::make_unique<FakeRegionValid>(s); };
}

// ---- Corner finder ------------------------------------------------------------------------------------------
struct OutlineRecord : IIPFinderRecord
{
    // How many searches have used this outline so far.
    int frames = 0;
};

struct CornerScript
{
    CallLog* log = nullptr;
    int outcome = 1;
    std::vector<tagPOINT> corners;
    int direction = 0, bcDirect = 0;
    CRawImage rectified;
    int passport = 0;
    // Seen by the last search.
    int width = 0, height = 0, bits = 0, kind = -1, side = -1, ratioW = -1, ratioH = -1, passportX = 0, passportY = 0;
    bool try180 = false;
    float busRatio = -1;
    tagRECT roi{};
    int outlineFrames = -1; // frames of the stored outline before this search (-1 none stored)
    // The address of the caller's counter, so a test can tell whether two searches were given the
    // same one. Follow it only while that counter lives.
    int* lineCount = nullptr;
};

class FakeCornerFinder : public IIPCardCornerFinder
{
public:
    explicit FakeCornerFinder(CornerScript& s) : m_s(s) {}
    void SetCardRatio(int w, int h) override
    {
        m_s.ratioW = w;
        m_s.ratioH = h;
    }
    void SetBusCardRatio(float r) override { m_s.busRatio = r; }
    // The outline belongs to the caller and outlives this fake, so it is what carries state from
    // frame to frame. The first search sees none, records -1 and leaves a count of 1; the second
    // records 1 and leaves 2.
    int RTFindCorners(CRawImage& frame, int kind, int side, bool try180,
                      std::unique_ptr<IIPFinderRecord>& outline) override
    {
        Seen("RTFindCorners", frame, kind, side, try180);
        // Gives null both for an empty pointer and for a record of another type; either way a new
        // outline is stored below.
        auto* record = dynamic_cast<OutlineRecord*>(outline.get());
        m_s.outlineFrames = record != nullptr ? record->frames : -1;
        if (record == nullptr) {
            outline = std::make_unique<OutlineRecord>();
            record = static_cast<OutlineRecord*>(outline.get());
        }
        ++record->frames;
        return m_s.outcome;
    }
    void RTGetPTImg(CRawImage& out) override { out = m_s.rectified; }
    int VsFindCorners(CRawImage& grey, tagRECT roi, bool try180, int kind, int side, int& count) override
    {
        Seen("VsFindCorners", grey, kind, side, try180);
        m_s.roi = roi;
        m_s.lineCount = &count;
        // Steps the caller's counter through 0, 1, 2, 3 and back to 0, so a test can see that it
        // is kept between calls.
        count = (count + 1) % 4;
        return m_s.outcome;
    }
    bool GetFourCorners(std::vector<tagPOINT>& out) override
    {
        // The answer depends on the scripted corners alone, not on the outcome of the last search.
        out = m_s.corners;
        return !out.empty();
    }
    int Direction() const override { return m_s.direction; }
    int BCDirect() const override { return m_s.bcDirect; }
    int FindCornersCloudOrMBPassport(CRawImage& image, int x, int y) override
    {
        if (m_s.log != nullptr)
            m_s.log->calls.push_back("Passport");
        m_s.passportX = x;
        m_s.passportY = y;
        // With the scripted answer 0 the caller's image is really changed, so a test can tell
        // whether the service goes on with the cropped one.
        if (m_s.passport == 0)
            image.Crop(nullptr, tagRECT{0, 0, 10, 20});
        return m_s.passport;
    }

private:
    void Seen(const char* name, CRawImage& frame, int kind, int side, bool try180)
    {
        if (m_s.log != nullptr)
            m_s.log->calls.push_back(name);
        m_s.width = frame.m_nWidth;
        m_s.height = frame.m_nHeight;
        m_s.bits = frame.m_nBitCount;
        m_s.kind = kind;
        m_s.side = side;
        m_s.try180 = try180;
    }

    CornerScript& m_s;
};

inline IPCardCornerMaker CardCorners(CornerScript& s)
{
    return [&s]() -> std::unique_ptr<IIPCardCornerFinder> { return std::make_unique<FakeCornerFinder>(s); };
}

// ---- Croppers -------------------------------------------------------------------------------------------------
struct CropScript
{
    CallLog* log = nullptr;
    int result = 1;
    std::vector<tagRECT> regions; // in the image the cropper is given
    std::vector<int> codes;
    std::vector<float> angles;
    bool flag = true;
    int border = 1;
    // Seen.
    int width = 0, height = 0, bits = 0, type = -1, prod[3] = {-1, -1, -1}, made = 0, borderCalls = 0;
    // Cloud croppers.
    int general = 0;          // ProcessAll's answer; the type adds two images
    int idCard = 1;           // CloudPTIDCard::Process
    int vat = 0;              // CloudVAT::Process
    int sizeA = 0, sizeB = 0; // the two size arguments of the last cropper
    // Stays at 99 until ProcessAll, ProcessAllDL or GetPTResult is called, then holds the number
    // of images already in the list.
    size_t outOnEntry = 99;
    int cutWidth = 0, cutHeight = 0; // the images the cloud croppers hand back: empty unless set
};

class FakeAutoCrop : public IIPAutoCrop
{
public:
    explicit FakeAutoCrop(CropScript& s) : m_s(s) { ++m_s.made; }
    int AutoCrop(CRawImage& image, int type) override { return Crop("AutoCrop", image, type); }
    int AutoPhotoCrop(CRawImage& image, int type) override { return Crop("AutoPhotoCrop", image, type); }
    const std::vector<tagRECT>& Regions() const override { return m_s.regions; }
    const std::vector<int>& Codes() const override { return m_s.codes; }
    const std::vector<float>& Angles() const override { return m_s.angles; }
    bool Flag() const override { return m_s.flag; }
    void SetProdCardType(int a, int b, int c) override
    {
        m_s.prod[0] = a;
        m_s.prod[1] = b;
        m_s.prod[2] = c;
    }
    int ProdDetectCardBorder(CRawImage& image, bool&, bool&, int& x1, int&, int&, int&, int&, int&, int&, int& y4, bool,
                             float, bool) override
    {
        ++m_s.borderCalls;
        m_s.width = image.m_nWidth;
        m_s.bits = image.m_nBitCount;
        // The first and the last pixel byte are handed back as coordinates, so a test can check
        // which pixels arrived; an empty image gives -1. The other coordinates are not written.
        x1 = image.m_nWidth > 0 ? image.Row(0)[0] : -1;
        y4 = image.m_nWidth > 0 ? image.Row(image.m_nHeight - 1)[image.m_nWidth - 1] : -1;
        // Kept in this object and not in the script: ProdGetDirectAngle reports 3 only on the fake
        // that ran the border search, and -1 on a fresh one.
        m_direction = 3;
        return m_s.border;
    }
    int ProdGetDirectAngle(int& direction, float& angle) override
    {
        direction = m_direction;
        angle = 0.5f;
        return 1;
    }

private:
    // Only records and answers; the image is not cut. The regions, codes and angles come from the
    // script through the accessors.
    int Crop(const char* name, CRawImage& image, int type)
    {
        if (m_s.log != nullptr)
            m_s.log->calls.push_back(name);
        m_s.width = image.m_nWidth;
        m_s.height = image.m_nHeight;
        m_s.bits = image.m_nBitCount;
        m_s.type = type;
        return m_s.result;
    }

    CropScript& m_s;
    int m_direction = -1;
};

// Gives the cloud croppers' images the script's cut size.
inline void Cut(const CropScript& s, std::vector<CRawImage>& out)
{
    // Both sizes must be set. Only empty images get pixels, so those already in the list keep
    // theirs.
    if (s.cutWidth > 0 && s.cutHeight > 0)
        for (CRawImage& image : out)
            if (image.IsEmpty())
                image.Init(s.cutWidth, s.cutHeight, 8, 300);
}

class FakeCloudGeneral : public IIPCloudGeneral
{
public:
    explicit FakeCloudGeneral(CropScript& s) : m_s(s) {}
    int ProcessAll(std::vector<CRawImage>& out, CRawImage&, int type, int a, int b) override
    {
        return Process("ProcessAll", out, type, a, b);
    }
    int ProcessAllDL(CSIDDLCrop&, std::vector<CRawImage>& out, CRawImage&, int type, int a, int b) override
    {
        return Process("ProcessAllDL", out, type, a, b);
    }
    int HCPProcess(CRawImage& image, int type, int& x1, int&, int&, int&, int&, int&, int&, int&) override
    {
        m_s.log->calls.push_back("HCPProcess");
        // Returning the width through the first coordinate shows that the caller's image reached
        // the cropper.
        x1 = image.m_nWidth;
        return type;
    }
    int BCProcess(CRawImage& image, int type, bool& flag, float& value, int& x1, int&, int&, int&, int&, int&, int&,
                  int&) override
    {
        m_s.log->calls.push_back("BCProcess");
        flag = true;
        value = 0.25f;
        x1 = image.m_nWidth;
        return type;
    }

private:
    // Behind both ProcessAll variants, and needs the script's log to be set. The images are
    // appended: a list of one on entry has three afterwards.
    int Process(const char* name, std::vector<CRawImage>& out, int type, int a, int b)
    {
        m_s.log->calls.push_back(name);
        m_s.outOnEntry = out.size();
        m_s.sizeA = a;
        m_s.sizeB = b;
        out.resize(out.size() + 2); // the cropper leaves images behind also when it fails
        Cut(m_s, out);
        return m_s.general == 0 ? type : m_s.general;
    }

    CropScript& m_s;
};

class FakeCloudIDCard : public IIPCloudIDCard
{
public:
    explicit FakeCloudIDCard(CropScript& s) : m_s(s) {}
    int Process(int, CRawImage* image, int a, int b) override
    {
        m_s.log->calls.push_back("CloudPTIDCard");
        m_s.sizeA = a;
        m_s.sizeB = b;
        // Empties the image behind the pointer, so a service that passed its own picture in place
        // of a copy would lose it, and a test would notice.
        image->Unload(); // the cropper works on its own copy
        return m_s.idCard;
    }
    int GetPTResult(std::vector<CRawImage>& out) override
    {
        m_s.outOnEntry = out.size();
        // Sets the total to three whatever was there before, unlike the general cropper, which
        // adds to the list.
        out.resize(3);
        Cut(m_s, out);
        return 3;
    }

private:
    CropScript& m_s;
};

class FakeCloudVAT : public IIPCloudVAT
{
public:
    explicit FakeCloudVAT(CropScript& s) : m_s(s) {}
    int Process(CRawImage& image, int type, int& x1, int&, int&, int&, int&, int&, int&, int&) override
    {
        m_s.log->calls.push_back("CloudVAT");
        x1 = image.m_nWidth;
        // A scripted 0 means "echo the type", so a test can check the argument from the answer;
        // any other value is returned as it is.
        return m_s.vat == 0 ? type : m_s.vat;
    }

private:
    CropScript& m_s;
};

// Replaces four makers of the service and leaves its other finders alone. All four share this one
// script, which must live as long as the service may call them.
inline void BindCroppers(CImageProcess& service, CropScript& s)
{
    service.m_finders.autoCrop = [&s]() -> std::unique_ptr<IIPAutoCrop> { return std::make_unique<FakeAutoCrop>(s); };
    service.m_finders.cloudGeneral = [&s]() -> std::unique_ptr<IIPCloudGeneral> {
        return std::make_unique<FakeCloudGeneral>(s);
    };
    service.m_finders.cloudIDCard = [&s]() -> std::unique_ptr<IIPCloudIDCard> {
        return std::make_unique<FakeCloudIDCard>(s);
    };
    service.m_finders.cloudVAT = [&s]() -> std::unique_ptr<IIPCloudVAT> { return std::make_unique<FakeCloudVAT>(s); };
}

// Sharpness values from a script, one per call.
struct ScriptedSharpness : IIPSharpnessMeasure
{
    std::vector<int> values;
    size_t next = 0;
    tagRECT last{};
    int width = 0;
    int CheckPixClear(const CRawImage& image, tagRECT r) override
    {
        last = r;
        width = image.m_nWidth;
        // Values 5 and 9 give 5, 9, 9 and so on. With no values each call answers 1000 and the
        // counter does not move.
        return values.empty() ? 1000 : values[std::min(next++, values.size() - 1)];
    }
};

} // namespace fakes
