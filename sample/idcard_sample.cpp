// Sample host: starts the engine through the flat API on the engine directory, loads an image and reads the
// machine-readable zone of a passport, visa or identity card without being told its format: the two-line zone of
// 44 characters, then of 36, then the three-line zone of 30 are tried in turn. Every field is printed with its
// name and confidence, and each MRZ line whole on a line of its own; then the zone as a person reads it (surname
// and given names apart, dates as YYYY-MM-DD beside the zone's digits, sex, numbers and codes) with the result of
// each check digit. The portrait and the card are saved when an output stem is given.
//
//   idcard-sample [--type ID|auto] [--tsv] [image] [output-stem] [engine-directory]
//
// With --type ID the photo is read as that main type (sub types all) instead of by the MRZ routes; with --type auto
// the MRZ routes run first, and a photo in which they read no zone is read as the identity card side the engine
// classifies it as. With --tsv every field is printed as one line, name TAB value TAB confidence (the engine's
// fields first, then the zone's rows), and nothing else goes to the standard output.
//
// Without arguments it reads the committed sample data/samples/passport-td3.jpg.
//
// The camera mode runs a host's preview loop over a folder of frames, in name order: image files (JPEG, PNG, BMP)
// or raw NV21 frames (".nv21" or ".yuv", of the width and height given). Each frame goes through the per-frame
// calls and its signals, side-line and corner answers, tracked corners, clarity and glare are printed; the frame on
// which the presence signal fires is recognised as the main id given (2, the identity card front, by default) over
// the box of its tracked corners, and its fields are printed.
//
//   idcard-sample --frames folder [main-id] [width height] [engine-directory]
//
// The corner mode prints the corners of each document the still-photo corner search finds in the photo, one line
// "corners x1 y1 x2 y2 x3 y3 x4 y4" each (top-left, top-right, bottom-left, bottom-right of the document as it
// reads, photo pixels); nothing when it finds none (exit 2). The crop mode writes each document rectified and
// upright, at the mean lengths of its sides, to STEM-1.jpg, STEM-2.jpg, ... in the order of the corner lines, and
// prints "crop FILE WIDTH HEIGHT" after the line of each.
//
//   idcard-sample --corners image [engine-directory]
//   idcard-sample --crop image stem [engine-directory]
#include "api/IDCardAPI.h"
#include "base/CommanfuncIDCard.h"

#include "ZoneChecks.h"
#include "image/RawImage.h"
#include "service/IPExports.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#ifndef IDCARD_SAMPLE_ENGINE
#define IDCARD_SAMPLE_ENGINE "engine"
#endif
#ifndef IDCARD_SAMPLE_IMAGE
#define IDCARD_SAMPLE_IMAGE "data/samples/passport-td3.jpg"
#endif

namespace {

// The auto-processing mode of a template that finds the document in a still photo of a scene and rectifies it.
constexpr int kStillPhotoMode = 3;

std::string Text(const wchar_t* text)
{
    return CCommanfuncIDCard::ws2s(text);
}

// Calls visit(index, name, value, code) for each field of the current reading, code being GetRecogResult's.
template <typename Visit> void ForEachField(Visit visit)
{
    for (int index = 0; index < 64; ++index) {
        wchar_t name[300] = {}, value[300] = {};
        int capacity = 300;
        if (GetFieldName(index, name, &capacity) != 0)
            break;
        capacity = 300;
        const int code = GetRecogResult(index, value, &capacity);
        visit(index, Text(name), Text(value), code);
    }
}

// The zone lines of the current reading: the values of the fields "MRZ1", "MRZ2", "MRZ3" in field order (the
// field "MRZ", where a template has it, holds the whole zone), with the index of each field when asked.
std::vector<std::string> ZoneLines(std::vector<int>* indexes = nullptr)
{
    std::vector<std::string> lines;
    ForEachField([&](int index, const std::string& field, const std::string& value, int) {
        if (field.size() == 4 && field.rfind("MRZ", 0) == 0 && field[3] >= '1' && field[3] <= '3' && !value.empty()) {
            lines.push_back(value);
            if (indexes != nullptr)
                indexes->push_back(index);
        }
    });
    return lines;
}

sample::Date Today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return sample::Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// The zone of the current reading as a person reads it, after the engine's fields: its format, its fields and
// each check digit's result, each with the confidence of the zone line that holds it; the names ("Zone surname",
// "Check digit (composite)", ...) are not the engine's. With tsv one line per row,
// name TAB value TAB confidence. Nothing when the reading holds no zone of a known shape.
void PrintZone(bool tsv)
{
    std::vector<int> indexes;
    const std::vector<std::string> lines = ZoneLines(&indexes);
    const std::optional<sample::ZoneReading> zone = sample::ReadZone(lines, Today());
    if (!zone)
        return;
    const auto row = [tsv, &indexes](const std::string& name, const std::string& value, size_t line) {
        const int confidence = line < indexes.size() ? GetFieldConf(indexes[line]) : 0;
        if (tsv)
            std::printf("%s\t%s\t%d\n", name.c_str(), value.c_str(), confidence);
        else
            std::printf("  %-30s %-36s confidence %d\n", name.c_str(), value.c_str(), confidence);
    };
    if (!tsv)
        std::printf("zone read as %s:\n", zone->format.c_str());
    row("Zone format", zone->format, 0);
    for (const sample::ZoneField& f : zone->fields)
        row("Zone " + f.name, f.value, f.line);
    for (const sample::ZoneCheck& c : zone->checks)
        row("Check digit (" + c.field + ")", c.holds ? "passes" : "fails", c.line);
    row("Zone check digits", zone->Holds() ? "all pass" : "fail", lines.size() - 1);
}

void PrintFields()
{
    ForEachField([](int, const std::string& field, const std::string& value, int) {
        std::printf("  %-20s %s\n", field.c_str(), value.c_str());
    });
}

// One frame as NV21 bytes: a raw file as it is, an image file as its grey picture with neutral chroma.
bool ReadFrame(const std::filesystem::path& file, int& width, int& height, std::vector<unsigned char>& frame)
{
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".nv21" || ext == ".yuv") {
        std::ifstream in(file, std::ios::binary);
        frame.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return width > 0 && height > 0 && frame.size() >= static_cast<size_t>(width) * height * 3 / 2;
    }
    if (ext != ".jpg" && ext != ".jpeg" && ext != ".png" && ext != ".bmp")
        return false;
    CRawImage image;
    if (image.Load(CCommanfuncIDCard::s2ws(file.string()).c_str()) != 0 || image.IsEmpty())
        return false;
    if (image.m_nBitCount == 24)
        image.TrueColorToGray(nullptr, 0);
    if (image.m_nBitCount != 8)
        return false;
    width = image.m_nWidth & ~1;
    height = image.m_nHeight & ~1;
    frame.assign(static_cast<size_t>(width) * height * 3 / 2, 128);
    for (int y = 0; y < height; ++y)
        std::copy_n(image.Row(y), width, frame.data() + static_cast<size_t>(y) * width);
    return true;
}

// The camera mode: the preview loop over a folder of frames.
int RunFrames(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "idcard-sample --frames folder [main-id] [width height] [engine-directory]\n");
        return 1;
    }
    const std::filesystem::path folder = argv[2];
    const int mainId = argc > 3 ? std::atoi(argv[3]) : 2;
    const int rawWidth = argc > 5 ? std::atoi(argv[4]) : 0, rawHeight = argc > 5 ? std::atoi(argv[5]) : 0;
    const std::string engine = argc > 6 ? argv[6] : IDCARD_SAMPLE_ENGINE;
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    const int init = InitIDCard(L"", 1, (CCommanfuncIDCard::s2ws(engine) + L"/").c_str());
    if (init != 0) {
        std::fprintf(stderr, "InitIDCard(1, %s) = %d\n", engine.c_str(), init);
        return 1;
    }
    int any[] = {0};
    SetIDCardID(mainId, any, 1);
    SetParameter(1, mainId);
    SetVideoStreamCropTypeEx(1);
    int result = 2;
    bool roiSet = false;
    for (const auto& file : files) {
        int width = rawWidth, height = rawHeight;
        std::vector<unsigned char> frame;
        if (!ReadFrame(file, width, height, frame))
            continue;
        if (!roiSet) {
            SetROI(0, 0, width, height);
            roiSet = true;
        }
        const int load = LoadBufferImageEx(frame.data(), width, height, 24, 0);
        const int signal = GetAcquireSignalType(frame.data(), width, height);
        float a1 = 0, a2 = 0, a3 = 0, angle = 0;
        const int side = ConfirmSideLine(frame.data(), width, height, 8, &a1, &a2, &a3, &angle);
        const int search = ConfirmSideLineEx(0);
        int c[8] = {};
        const int tracked = GetRealTimeFourConersEx(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7]);
        const int clear = CheckPicIsClear(frame.data(), width, height, 8);
        const int glare = DetectLightspot();
        std::printf("%s: load %d signal %d side %d search %d corners %d (%d,%d %d,%d %d,%d %d,%d) clear %d glare %d\n",
                    file.filename().string().c_str(), load, signal, side, search, tracked, c[0], c[1], c[2], c[3], c[4],
                    c[5], c[6], c[7], clear, glare);
        if (signal != 1)
            continue;
        int left = 0, top = 0, right = width, bottom = height;
        if (tracked == 1) {
            left = std::max(std::min({c[0], c[2], c[4], c[6]}), 0);
            top = std::max(std::min({c[1], c[3], c[5], c[7]}), 0);
            right = std::min(std::max({c[0], c[2], c[4], c[6]}) + 1, width);
            bottom = std::min(std::max({c[1], c[3], c[5], c[7]}) + 1, height);
        }
        const int code = RecogNV21ImageEx(frame.data(), width, height, left, right, top, bottom, 0, mainId, 0);
        std::printf("%s: recognised (%d, %d, %d, %d) as %d: %d\n", file.filename().string().c_str(), left, top, right,
                    bottom, mainId, code);
        if (code > 0) {
            PrintFields();
            result = 0;
        }
        break;
    }
    FreeIDCard();
    return result;
}

// A document found in the photo: its corners top-left, top-right, bottom-left, bottom-right (x, y each).
using Corners = std::array<int, 8>;

struct Point
{
    double x, y;
};

Point CornerAt(const Corners& c, int i)
{
    return Point{static_cast<double>(c[2 * i]), static_cast<double>(c[2 * i + 1])};
}

// The corners as a polygon in drawing order (top-left, top-right, bottom-right, bottom-left), grown about its
// centre by the given fraction.
std::array<Point, 4> Outline(const Corners& c, double grow)
{
    std::array<Point, 4> q = {CornerAt(c, 0), CornerAt(c, 1), CornerAt(c, 3), CornerAt(c, 2)};
    const double cx = (q[0].x + q[1].x + q[2].x + q[3].x) / 4, cy = (q[0].y + q[1].y + q[2].y + q[3].y) / 4;
    for (Point& p : q)
        p = Point{cx + (p.x - cx) * (1 + grow), cy + (p.y - cy) * (1 + grow)};
    return q;
}

// Twice the signed area of the polygon.
double Area2(const std::array<Point, 4>& q)
{
    double a = 0;
    for (size_t i = 0; i < 4; ++i)
        a += q[i].x * q[(i + 1) % 4].y - q[(i + 1) % 4].x * q[i].y;
    return a;
}

// Whether p lies inside the convex polygon q (either winding).
bool Inside(const std::array<Point, 4>& q, double x, double y)
{
    int sign = 0;
    for (size_t i = 0; i < 4; ++i) {
        const Point& a = q[i];
        const Point& b = q[(i + 1) % 4];
        const double cross = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
        const int s = cross > 0 ? 1 : (cross < 0 ? -1 : 0);
        if (s != 0 && sign != 0 && s != sign)
            return false;
        if (s != 0)
            sign = s;
    }
    return true;
}

// Whether the corners are those of a document a person would take: a convex four-sided shape of some size that is
// not the photo's own frame (the search's answer when it sees no border in the photo).
bool IsDocument(const Corners& c, int width, int height)
{
    const std::array<Point, 4> q = Outline(c, 0);
    for (size_t i = 0; i < 4; ++i) {
        const Point& a = q[i];
        const Point& b = q[(i + 1) % 4];
        const Point& d = q[(i + 2) % 4];
        if ((b.x - a.x) * (d.y - b.y) - (b.y - a.y) * (d.x - b.x) <= 0)
            return false; // not convex, or wound the wrong way
    }
    if (std::fabs(Area2(q)) / 2 < 0.01 * width * height)
        return false;
    const double mx = 0.01 * width + 1, my = 0.01 * height + 1;
    const auto near = [&](const Point& p, double x, double y) {
        return std::fabs(p.x - x) <= mx && std::fabs(p.y - y) <= my;
    };
    const double r = width - 1, b = height - 1;
    bool frame = true;
    for (const Point& p : q)
        frame = frame && (near(p, 0, 0) || near(p, r, 0) || near(p, 0, b) || near(p, r, b));
    return !frame;
}

// Paints the document's outline, grown a little to cover its edges, with the colour of the photo just around it,
// so that the next search sees the background there.
void PaintOut(CRawImage& photo, const Corners& c)
{
    const std::array<Point, 4> inner = Outline(c, 0.04), ring = Outline(c, 0.08);
    const int channels = photo.m_nBitCount / 8;
    std::vector<int> samples[3];
    for (size_t i = 0; i < 4; ++i) {
        const Point& a = ring[i];
        const Point& b = ring[(i + 1) % 4];
        for (int k = 0; k < 64; ++k) {
            const int x = static_cast<int>(a.x + (b.x - a.x) * k / 64),
                      y = static_cast<int>(a.y + (b.y - a.y) * k / 64);
            if (x < 0 || y < 0 || x >= photo.m_nWidth || y >= photo.m_nHeight)
                continue;
            for (int ch = 0; ch < channels; ++ch)
                samples[ch].push_back(photo.Row(y)[x * channels + ch]);
        }
    }
    unsigned char fill[3] = {128, 128, 128};
    for (int ch = 0; ch < channels; ++ch)
        if (!samples[ch].empty()) {
            std::nth_element(samples[ch].begin(), samples[ch].begin() + samples[ch].size() / 2, samples[ch].end());
            fill[ch] = static_cast<unsigned char>(samples[ch][samples[ch].size() / 2]);
        }
    double left = photo.m_nWidth, top = photo.m_nHeight, right = 0, bottom = 0;
    for (const Point& p : inner) {
        left = std::min(left, p.x), right = std::max(right, p.x);
        top = std::min(top, p.y), bottom = std::max(bottom, p.y);
    }
    const int y0 = std::max(0, static_cast<int>(top)), y1 = std::min(photo.m_nHeight - 1, static_cast<int>(bottom));
    const int x0 = std::max(0, static_cast<int>(left)), x1 = std::min(photo.m_nWidth - 1, static_cast<int>(right));
    for (int y = y0; y <= y1; ++y) {
        unsigned char* row = photo.Row(y);
        for (int x = x0; x <= x1; ++x)
            if (Inside(inner, x, y))
                std::copy_n(fill, channels, row + x * channels);
    }
}

// Whether most of the found outline lies on a document found before.
bool Overlaps(const Corners& c, const std::vector<Corners>& found)
{
    const std::array<Point, 4> q = Outline(c, 0);
    const double cx = (q[0].x + q[1].x + q[2].x + q[3].x) / 4, cy = (q[0].y + q[1].y + q[2].y + q[3].y) / 4;
    for (const Corners& f : found)
        if (Inside(Outline(f, 0.04), cx, cy))
            return true;
    return false;
}

// Distance from p to the segment ab.
double ToSegment(const Point& p, const Point& a, const Point& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
    const double t = l2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0, 1.0) : 0.0;
    return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

// Whether most of a side of outline a runs along a side of outline b.
bool SideAlong(const Corners& a, const Corners& b, double tolerance)
{
    const std::array<Point, 4> p = Outline(a, 0), q = Outline(b, 0);
    for (size_t i = 0; i < 4; ++i) {
        const Point& s0 = p[i];
        const Point& s1 = p[(i + 1) % 4];
        int near = 0;
        constexpr int kSamples = 8;
        for (int k = 0; k <= kSamples; ++k) {
            const Point m{s0.x + (s1.x - s0.x) * k / kSamples, s0.y + (s1.y - s0.y) * k / kSamples};
            double best = std::numeric_limits<double>::max();
            for (size_t j = 0; j < 4; ++j)
                best = std::min(best, ToSegment(m, q[j], q[(j + 1) % 4]));
            near += best <= tolerance ? 1 : 0;
        }
        if (near * 4 >= (kSamples + 1) * 3)
            return true;
    }
    return false;
}

// Whether two outlines share a side (of the shorter of the two), as the pieces of one page cut apart by a rule or
// a picture's frame printed across it do; two documents lying side by side leave ground between them.
bool Abut(const Corners& a, const Corners& b, double tolerance)
{
    return SideAlong(a, b, tolerance) || SideAlong(b, a, tolerance);
}

// The documents the still-photo corner search (the general-document search of the image-analysis service) finds
// in a 24-bit photo, round by round. The search answers one document: each one found is painted out with the colour
// around it and the search runs again, until it sees no further document.
std::vector<Corners> SearchRounds(const CRawImage& photo)
{
    constexpr size_t kMaxDocuments = 4;
    constexpr int kAnyDocument = 1; // handed back as the answer when corners are found
    CRawImage work(photo);
    const size_t line = static_cast<size_t>(work.m_nLineLength);
    std::vector<unsigned char> rows(line * static_cast<size_t>(work.m_nHeight));
    std::vector<Corners> found;
    while (found.size() < kMaxDocuments) {
        // The search takes the photo's rows one after the other at the line length.
        for (int y = 0; y < work.m_nHeight; ++y)
            std::copy_n(work.Row(y), line, rows.data() + line * static_cast<size_t>(y));
        Corners c{};
        if (IPHCPCloud(rows.data(), work.m_nWidth, work.m_nHeight, work.m_nBitCount, kAnyDocument, c[0], c[1], c[2],
                       c[3], c[4], c[5], c[6], c[7]) != kAnyDocument ||
            !IsDocument(c, work.m_nWidth, work.m_nHeight) || Overlaps(c, found))
            break;
        // A find that shares a side with one before is the rest of that page, parted from it by a rule or a
        // picture's frame printed across it, not a document of its own.
        const double tolerance = 0.02 * std::max(work.m_nWidth, work.m_nHeight);
        if (std::any_of(found.begin(), found.end(), [&](const Corners& f) { return Abut(c, f, tolerance); }))
            break;
        found.push_back(c);
        PaintOut(work, c);
    }
    return found;
}

// The documents found in the two halves of the photo across its longer side (each a little over half, so that a
// document on the middle line is whole in one of them), in photo pixels; a find that reaches the cut is a piece of
// a document, not one.
std::vector<Corners> SearchHalves(const CRawImage& photo)
{
    const bool across = photo.m_nWidth >= photo.m_nHeight; // halves left and right
    const int side = across ? photo.m_nWidth : photo.m_nHeight;
    const int cut = side * 55 / 100, margin = side / 100 + 1;
    CRawImage source(photo);
    std::vector<Corners> found;
    for (int half = 0; half < 2; ++half) {
        const int from = half == 0 ? 0 : side - cut, to = half == 0 ? cut : side;
        const tagRECT rect = across ? tagRECT{from, 0, to, photo.m_nHeight} : tagRECT{0, from, photo.m_nWidth, to};
        CRawImage part;
        if (source.Crop(&part, rect) == 0 || part.IsEmpty())
            continue;
        for (Corners c : SearchRounds(part)) {
            bool atCut = false;
            for (int i = 0; i < 4; ++i) {
                const int along = across ? c[2 * i] : c[2 * i + 1];
                atCut = atCut || (half == 0 ? along >= cut - 1 - margin : along <= margin);
                (across ? c[2 * i] : c[2 * i + 1]) += from;
            }
            if (!atCut && !Overlaps(c, found))
                found.push_back(c);
        }
    }
    return found;
}

// The documents of the photo: the rounds of the search over the whole photo; where they find nothing, or one
// outline that holds two documents lying side by side (the search then takes the pair for one page), the halves'
// documents.
std::vector<Corners> FindDocuments(const CRawImage& photo)
{
    std::vector<Corners> found = SearchRounds(photo);
    if (found.size() > 1)
        return found;
    const double photoArea = static_cast<double>(photo.m_nWidth) * photo.m_nHeight;
    const double area = found.empty() ? photoArea : std::fabs(Area2(Outline(found[0], 0))) / 2;
    if (!found.empty() && area < 0.3 * photoArea)
        return found;
    std::vector<Corners> halves = SearchHalves(photo);
    if (found.empty())
        return halves;
    // Two documents of some size each whose middles lie inside the one outline replace it (the outline of a pair
    // cuts the corners of the one that lies askew).
    const std::array<Point, 4> outline = Outline(found[0], 0.04);
    std::vector<Corners> inside;
    for (const Corners& c : halves) {
        const std::array<Point, 4> q = Outline(c, 0);
        const double cx = (q[0].x + q[1].x + q[2].x + q[3].x) / 4, cy = (q[0].y + q[1].y + q[2].y + q[3].y) / 4;
        if (std::fabs(Area2(q)) / 2 >= 0.15 * area && Inside(outline, cx, cy))
            inside.push_back(c);
    }
    const double tolerance = 0.02 * std::max(photo.m_nWidth, photo.m_nHeight);
    for (size_t i = 0; i < inside.size(); ++i)
        for (size_t j = i + 1; j < inside.size(); ++j)
            if (Abut(inside[i], inside[j], tolerance))
                return found;
    return inside.size() >= 2 ? inside : found;
}

// The document cut out of the photo along its corners and rectified, upright, at the mean lengths of its sides.
CRawImage Rectify(CRawImage& photo, const Corners& c)
{
    const auto length = [&](int a, int b) {
        const Point p = CornerAt(c, a), q = CornerAt(c, b);
        return std::hypot(p.x - q.x, p.y - q.y);
    };
    const int width = std::max(1, static_cast<int>((length(0, 1) + length(2, 3)) / 2 + 0.5));
    const int height = std::max(1, static_cast<int>((length(0, 2) + length(1, 3)) / 2 + 0.5));
    CRawImage document;
    photo.PerspectiveTransform(&document, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], width, height);
    return document;
}

// The corner and crop modes: the documents of the photo as "corners" lines, and with a stem each one rectified
// into STEM-1.jpg, STEM-2.jpg, ... in the order of the lines.
int RunDocuments(int argc, char** argv, bool crop)
{
    const int first = crop ? 4 : 3; // the engine directory's argument
    if (argc < first) {
        std::fprintf(stderr, crop ? "idcard-sample --crop image stem [engine-directory]\n"
                                  : "idcard-sample --corners image [engine-directory]\n");
        return 1;
    }
    const std::string input = argv[2];
    const std::string stem = crop ? argv[3] : "";
    const std::string engine = argc > first ? argv[first] : IDCARD_SAMPLE_ENGINE;
    const int init = InitIDCard(L"", 1, (CCommanfuncIDCard::s2ws(engine) + L"/").c_str());
    if (init != 0) {
        std::fprintf(stderr, "InitIDCard(1, %s) = %d\n", engine.c_str(), init);
        return 1;
    }
    CRawImage photo;
    if (photo.Load(CCommanfuncIDCard::s2ws(input).c_str()) != 0 || photo.IsEmpty()) {
        std::fprintf(stderr, "cannot read %s\n", input.c_str());
        FreeIDCard();
        return 1;
    }
    if (photo.m_nBitCount == 8)
        photo.GrayToTrueColor(nullptr);
    const std::vector<Corners> documents = FindDocuments(photo);
    FreeIDCard();
    int result = documents.empty() ? 2 : 0;
    for (size_t i = 0; i < documents.size(); ++i) {
        const Corners& c = documents[i];
        std::printf("corners %d %d %d %d %d %d %d %d\n", c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
        if (!crop)
            continue;
        const std::string file = stem + "-" + std::to_string(i + 1) + ".jpg";
        CRawImage document = Rectify(photo, c);
        if (document.IsEmpty() || document.Save(file.c_str(), 0) != 1) {
            std::fprintf(stderr, "cannot write %s\n", file.c_str());
            result = 1;
            continue;
        }
        std::printf("crop %s %d %d\n", file.c_str(), document.m_nWidth, document.m_nHeight);
    }
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--frames")
        return RunFrames(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "--corners")
        return RunDocuments(argc, argv, false);
    if (argc > 1 && std::string(argv[1]) == "--crop")
        return RunDocuments(argc, argv, true);
    bool tsv = false;
    std::string type;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--tsv") {
            tsv = true;
        } else if (a == "--type" && i + 1 < argc) {
            type = argv[++i];
        } else if (a == "--type") {
            std::fprintf(stderr, "idcard-sample: --type needs a main type id or auto\n");
            return 1;
        } else {
            args.push_back(a);
        }
    }
    const std::string input = args.size() > 0 ? args[0] : IDCARD_SAMPLE_IMAGE;
    const std::string stem = args.size() > 1 ? args[1] : "";
    const std::string engine = args.size() > 2 ? args[2] : IDCARD_SAMPLE_ENGINE;
    if (!type.empty() && type != "auto" && type.find_first_not_of("0123456789") != std::string::npos) {
        std::fprintf(stderr, "idcard-sample: --type %s is neither a main type id nor auto\n", type.c_str());
        return 1;
    }
    // The fields of the reading: as --tsv prints them, or with their names and confidences, each MRZ line also
    // whole on a line of its own.
    const auto printFields = [tsv] {
        ForEachField([tsv](int index, const std::string& field, const std::string& value, int code) {
            if (tsv) {
                std::printf("%s\t%s\t%d\n", field.c_str(), value.c_str(), GetFieldConf(index));
                return;
            }
            if (field.rfind("MRZ", 0) == 0)
                std::printf("%s\n", value.c_str());
            std::printf("  %-20s %-46s confidence %d%s\n", field.c_str(), value.c_str(), GetFieldConf(index),
                        code == 2 ? " (not output)" : "");
        });
        PrintZone(tsv);
    };

    const std::wstring engineDir = CCommanfuncIDCard::s2ws(engine) + L"/";
    const std::wstring imagePath = CCommanfuncIDCard::s2ws(input);
    const int init = InitIDCard(L"", 1, engineDir.c_str());
    if (init != 0) {
        std::fprintf(stderr, "InitIDCard(1, %s) = %d\n", engine.c_str(), init);
        return 1;
    }
    SetLanguage(1); // English field names
    const int load = LoadImageToMemory(imagePath.c_str(), 1);
    if (load != 0) {
        std::fprintf(stderr, "LoadImageToMemory(%s) = %d\n", input.c_str(), load);
        FreeIDCard();
        return 1;
    }

    // The photo read as a main type (its sub types all), or, for a photo without a zone, as one of the sides of the
    // identity card the engine classifies it as: false when nothing is read. Reloads the photo first when asked.
    const auto readAsType = [&](const std::vector<int>& types, bool reloadFirst) {
        if (reloadFirst && LoadImageToMemory(imagePath.c_str(), 1) != 0)
            return false;
        int any[] = {0};
        // One asked type is read as a still photo: the template's still-photo mode cuts the document out of the
        // scene first (a template without that mode runs nothing). Each type is added alone: asking for the
        // residence permit through SetIDCardID would bring the identity card with it.
        SetParameter(types.size() == 1 ? kStillPhotoMode : -1, types.size() == 1 ? types[0] : 0);
        ResetIDCardID();
        for (int t : types)
            AddIDCardID(t, any, 1);
        const int read = RecogIDCard();
        if (read <= 0) {
            if (!tsv)
                std::printf("%s: not read as %s (%d)\n", input.c_str(), type.c_str(), read);
            return false;
        }
        if (!tsv)
            std::printf("%s: read as %d\n", input.c_str(), read);
        printFields();
        return true;
    };
    if (!type.empty() && type != "auto") {
        const bool read = readAsType({std::atoi(type.c_str())}, false);
        FreeIDCard();
        return read ? 0 : 2;
    }

    // A reading is taken when it was recognised and its first field holds text; otherwise -10.
    const auto taken = [](int result) {
        wchar_t first[300] = {};
        int capacity = 300;
        return result > 0 && GetRecogResult(0, first, &capacity) == 0 && first[0] != 0 ? result : -10;
    };
    // A zone recogniser that found a zone crops the loaded images to it, also when it then reads nothing: every
    // further route starts again from the photo.
    bool fresh = true;
    const auto reload = [&] {
        const bool ok = fresh || LoadImageToMemory(imagePath.c_str(), 1) == 0;
        fresh = false;
        return ok;
    };
    // The routes in turn: the zone recognisers, which look for level zone lines; then the passport template, which
    // finds the page's zone itself after turning, levelling and scaling the page; then the whole-card variant of the
    // three-line template, which looks for the zone of an identity card in the lower part of the photo. The first
    // reading whose check digits all hold is taken; when none holds, the first reading of all (documents are
    // printed with wrong digits too). A zone recogniser answers a zone whose check digits fail as not credible and
    // leaves its fields readable: that reading is one of the route's, under the recogniser's template.
    struct Route
    {
        std::string what;
        int (*recognise)();
        int mainId, subId; // the zone recogniser's template, or the request
    };
    const Route routes[] = {{"MRZ of two lines of 44", &RecogMRZEx, 1034, 0},
                            {"MRZ of two lines of 36", &RecogTwoLines36MRZ, 1036, 0},
                            {"MRZ of three lines of 30", &RecogThreeLinesMRZ, 1033, 0},
                            {"passport page", nullptr, 13, 0},
                            {"identity card", nullptr, 1033, 2}};
    const auto run = [&](const Route& r) {
        if (!reload())
            return -10;
        if (r.recognise != nullptr) {
            const int read = r.recognise();
            return taken(read == idcard::kRecogNotCredible ? r.mainId : read);
        }
        int sub[] = {r.subId};
        SetIDCardID(r.mainId, sub, 1);
        return taken(RecogIDCard());
    };
    int result = -10;
    const Route* chosen = nullptr;
    const Route* first = nullptr;
    const Route* last = nullptr;
    bool confirmed = false;
    for (const Route& r : routes) {
        const int read = run(r);
        last = &r;
        if (read <= 0)
            continue;
        if (first == nullptr) {
            first = &r;
            result = read;
        }
        if (sample::ZoneChecksHold(ZoneLines())) {
            chosen = &r;
            result = read;
            confirmed = true;
            break;
        }
    }
    if (chosen == nullptr && first != nullptr) {
        chosen = first;
        // The engine holds the last route's reading: the first one is read again.
        if (last != first)
            result = run(*first);
    }
    if (chosen != nullptr && result > 0 && !tsv)
        std::printf("%s: %s (template %d)%s\n", input.c_str(), chosen->what.c_str(), result,
                    confirmed ? "" : ", check digits fail");
    if (result <= 0) {
        // --type auto: a photo no route read is classified among the shipped document types.
        const bool read = type == "auto" && readAsType({2, 3, 13}, true);
        if (!read && !tsv && type != "auto")
            std::printf("%s: no MRZ read (%d)\n", input.c_str(), result);
        FreeIDCard();
        return read ? 0 : 2;
    }

    printFields();
    if (!stem.empty() && !tsv) {
        std::printf("SaveHeadImage = %d, SaveImage = %d\n",
                    SaveHeadImage(CCommanfuncIDCard::s2ws(stem + "-portrait.jpg").c_str()),
                    SaveImage(CCommanfuncIDCard::s2ws(stem + "-card.jpg").c_str()));
    }
    FreeIDCard();
    return 0;
}
