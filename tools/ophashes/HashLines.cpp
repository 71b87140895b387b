// Cases of the line detectors and the preview-frame searches built on them: LSD at its three scales, Edge Drawing,
// RNFA, the Hough lines, the card frame-line and RNFA side searches, and the service's side-line confirmation and
// real-time corner search. They run on each photo's grey image, on 1280 x 720 frames with the photo pasted as a card
// onto a textured scene, and on small crops of odd widths that end the loops early.
#include "OpHashes.h"

#include "ipservice/EdgeDrawing.h"
#include "ipservice/LineDectorOnLSD.h"
#include "ipservice/LineDetect.h"
#include "ipservice/QZLineDetector.h"
#include "ipservice/RNFALines.h"
#include "service/ImageProcess.h"

#include <algorithm>

namespace {

// The literal regions further down (left 120, top 10, right 1160, bottom 719) and the card box at
// (220, 110) are written for this frame size, so they have to change together with it.
constexpr int kFrameW = 1280, kFrameH = 720;

// The photo is first copied out of the shared source, so the conversion works on an image that
// belongs to the running case alone.
CRawImage Grey(const ophashes::Source& source)
{
    CRawImage colour, grey;
    ophashes::CopyOf(source, colour);
    colour.TrueColorToGray(&grey, 0);
    return grey;
}

// A 1280 x 720 grey scene of 12-pixel blocks with the photo scaled (nearest) into a box of 840 x 530 at (220, 110),
// the layout of a card held in front of a camera.
CRawImage SceneFrame(const CRawImage& grey)
{
    CRawImage frame;
    frame.Init(kFrameW, kFrameH, 8, CDib::kDefaultResolution);
    for (int y = 0; y < kFrameH; ++y) {
        unsigned char* row = frame.Row(y);
        for (int x = 0; x < kFrameW; ++x) {
            // Dividing by 12 first gives all pixels of one block the same hash, and unsigned
            // arithmetic makes the overflow of the products well defined. The result is a flat
            // grey of 30 to 69 per block: block (0, 0) hashes to 0 and gets 30, the block to its
            // right gives 19349663 % 40 = 23 and gets 53.
            const unsigned hash =
                (static_cast<unsigned>(y / 12) * 73856093u) ^ (static_cast<unsigned>(x / 12) * 19349663u);
            int v = 30 + static_cast<int>(hash % 40);
            // u and w are the pixel's position inside the card box, so the card covers columns 220
            // to 1059 and rows 110 to 639. Multiplying before dividing keeps the source index
            // below the photo's size: for a photo 1000 rows high, the last card row 529 reads row
            // 529 * 1000 / 530 = 998.
            const int u = x - 220, w = y - 110;
            if (u >= 0 && u < 840 && w >= 0 && w < 530)
                v = grey.Row(w * grey.m_nHeight / 530)[u * grey.m_nWidth / 840];
            row[x] = static_cast<unsigned char>(v);
        }
    }
    return frame;
}

// The frame of the camera benchmark: a light card with dark text bars on the block scene.
CRawImage BarsFrame()
{
    CRawImage frame;
    frame.Init(kFrameW, kFrameH, 8, CDib::kDefaultResolution);
    for (int y = 0; y < kFrameH; ++y)
        for (int x = 0; x < kFrameW; ++x) {
            // Same block background as in SceneFrame, so the two kinds of frame differ only inside
            // the card box.
            const unsigned hash =
                (static_cast<unsigned>(y / 12) * 73856093u) ^ (static_cast<unsigned>(x / 12) * 19349663u);
            int v = 30 + static_cast<int>(hash % 40);
            const int u = x - 220, w = y - 110;
            // The whole && chain is the condition of the ?: operator. Every third band of 26 rows
            // holds text, cut into dark runs of 64 pixels with gaps of 16. At w = 30, u = 300 the
            // tests give 30 / 26 = 1 and 18 % 5 = 3, so the pixel is 40; at u = 310, 19 % 5 = 4
            // makes it a gap of 225.
            if (u >= 0 && u < 840 && w >= 0 && w < 530)
                v = (w / 26) % 3 == 1 && u > 250 && u < 780 && (u / 16) % 5 != 4 ? 40 : 225;
            frame.Row(y)[x] = static_cast<unsigned char>(v);
        }
    return frame;
}

// The top-left w x h of a grey image (the image's own size where it is smaller).
CRawImage Corner(const CRawImage& grey, int w, int h)
{
    CRawImage out;
    // Crop is called on a copy, so the caller's const image stays as it was whatever the call does
    // to its own object.
    CRawImage copy(grey);
    copy.Crop(&out, tagRECT{0, 0, std::min(w, grey.m_nWidth), std::min(h, grey.m_nHeight)});
    return out;
}

// Flattens the image row by row without padding, because the LSD entry points receive only a
// pointer, a width and a height and no row stride. Grey levels keep their range of 0 to 255.
std::vector<double> Doubles(const CRawImage& grey)
{
    std::vector<double> v;
    v.reserve(static_cast<size_t>(grey.m_nWidth) * grey.m_nHeight);
    for (int y = 0; y < grey.m_nHeight; ++y)
        for (int x = 0; x < grey.m_nWidth; ++x)
            v.push_back(grey.Row(y)[x]);
    return v;
}

// Keeps only the bytes of each row that hold pixels, since the service is handed width, height and
// bit count but no stride. The byte count rounds up: 1280 pixels of 24 bits need 3840 bytes, 13
// pixels of 1 bit need 2.
std::vector<unsigned char> Packed(const CRawImage& image)
{
    const size_t used = (static_cast<size_t>(image.m_nWidth) * image.m_nBitCount + 7) / 8;
    std::vector<unsigned char> out;
    for (int y = 0; y < image.m_nHeight; ++y)
        out.insert(out.end(), image.Row(y), image.Row(y) + used);
    return out;
}

// The count goes in first, so that a line moving from the end of one list to the start of the next
// changes the hash. The fields are added one by one, which keeps any other bytes of the struct out
// of it.
void AddLines(ophashes::Hasher& h, const std::vector<LIINE_INFO>& lines)
{
    h.Value(lines.size());
    for (const LIINE_INFO& l : lines) {
        h.Value(l.ptStart);
        h.Value(l.ptEnd);
        h.Value(l.nAngle);
        h.Value(l.nLength);
        h.Value(l.nAux1);
        h.Value(l.nAux2);
        h.Value(l.nType);
    }
}

// Mode 0 runs the 0.8 scale, mode 1 the full scale, and any other mode the 0.5 scale with its
// region map. The lines are read from the detector's m_vecLines after the call, so the object has
// to live until they are hashed.
uint64_t HashLsd(const CRawImage& grey, int mode)
{
    const std::vector<double> img = Doubles(grey);
    CLineDectorOnLSD lsd;
    // count, rx and ry start at -1 so that the hash is defined in every mode: modes 0 and 1 never
    // pass rx and ry on, and both then enter the hash as -1.
    int count = -1;
    std::vector<int> region;
    int rx = -1, ry = -1;
    if (mode == 0)
        lsd.lsdEx(&count, img.data(), grey.m_nWidth, grey.m_nHeight);
    else if (mode == 1)
        lsd.lsdExBL(&count, img.data(), grey.m_nWidth, grey.m_nHeight);
    else
        lsd.lsd_scale_region(&count, img.data(), grey.m_nWidth, grey.m_nHeight, 0.5, &region, &rx, &ry);
    ophashes::Hasher h;
    h.Value(count);
    for (const line_raw_data& l : lsd.m_vecLines)
        h.Value(l);
    h.Value(rx);
    h.Value(ry);
    if (!region.empty())
        h.Add(region.data(), region.size() * sizeof(int));
    return h.Result();
}

// The mode selects entry point, area and threshold: 0 is the plain run, 1 a band of the image, 2
// and 3 the EX variant with its last flag on and off, and 4, 5 and 6 the extreme thresholds 0, -3
// and 1500. The numbers must stay in step with the case names registered in kLines.
uint64_t HashEd(const CRawImage& grey, int mode)
{
    CRawImage image(grey);
    CEdgeDrawing ed;
    const tagRECT all{0, 0, image.m_nWidth, image.m_nHeight};
    int r;
    if (mode == 0)
        r = ed.EdgeDrawing(image, all, 1.0f, 36, 10);
    else if (mode == 4)
        r = ed.EdgeDrawing(image, all, 1.0f, 0, 10);
    else if (mode == 5)
        r = ed.EdgeDrawingEX(image, all, 0.5f, -3, 10, true);
    else if (mode == 6)
        r = ed.EdgeDrawing(image, all, 1.0f, 1500, 10);
    else if (mode == 1)
        r = ed.EdgeDrawing(image, tagRECT{all.right / 8, all.bottom / 6, all.right * 7 / 8, all.bottom}, 0.5f, 20, 8);
    else
        r = ed.EdgeDrawingEX(image, all, 0.8f, 30, 10, mode == 2);
    ophashes::Hasher h;
    h.Value(r);
    for (const auto* list : {&ed.m_vecHorLines, &ed.m_vecVerLines}) {
        h.Value(list->size());
        for (const LINE_INFO& l : *list)
            h.Value(l);
    }
    // The working image is hashed after the run as well, so a change in what the detector does to
    // its input pixels shows up.
    h.Image(image);
    return h.Result();
}

// Process has to run first, as the chains, segments, lines and edge data read below are what it
// leaves in the object. Intermediate results go into the hash beside the final lines, so a changed
// step is noticed even where the lines come out the same.
uint64_t HashRnfa(const CRawImage& image, int threshold)
{
    CRawImage copy(image);
    RNFALines rnfa(threshold);
    ophashes::Hasher h;
    h.Value(rnfa.Process(&copy));
    for (const RNFAChain& c : rnfa.Chains()) {
        h.Value(c.size());
        h.Add(c.data(), c.size() * sizeof(MyPoint));
    }
    for (const MyLine& l : rnfa.Segments()) {
        h.Add(l.vecPoints.data(), l.vecPoints.size() * sizeof(MyPoint));
        h.Value(l.dStartX);
        h.Value(l.dStartY);
        h.Value(l.dEndX);
        h.Value(l.dEndY);
        h.Value(l.nDirection);
        h.Value(l.fSlope);
        h.Value(l.fIntercept);
    }
    std::vector<LIINE_INFO> lines;
    h.Value(rnfa.GetLine(lines, 0.5f, 3));
    AddLines(h, lines);
    h.Image(rnfa.Edge().Smoothed());
    h.Add(rnfa.Edge().TailProbabilities().data(), rnfa.Edge().TailProbabilities().size() * sizeof(double));
    h.Image(copy);
    return h.Result();
}

// The image is first split at grey 100, with darker pixels set to 0 and the rest to 255, and both
// Hough searches then get this two-level image. The angle step 3.14159265 / 180 is one degree in
// radians, and the range from 0 to 3.14159265 is a half turn.
uint64_t HashHough(const CRawImage& grey)
{
    CRawImage dark(grey);
    for (int y = 0; y < dark.m_nHeight; ++y)
        for (int x = 0; x < dark.m_nWidth; ++x)
            dark.Row(y)[x] = dark.Row(y)[x] < 100 ? 0 : 255;
    std::vector<CLinePolar> lines;
    ophashes::Hasher h;
    h.Value(CLineDetect::HoughLine(dark, 1.0f, 3.14159265f / 180.0f, 60, 0.0f, 3.14159265f, lines));
    for (const CLinePolar& l : lines)
        h.Value(l);
    std::vector<CLineInfo> hor, ver;
    CLineDetect().DetectLine(dark, true, hor, true, ver, 0, 40, 40);
    for (const auto* list : {&hor, &ver}) {
        h.Value(list->size());
        for (const CLineInfo& l : *list)
            h.Value(l);
    }
    return h.Result();
}

// The detector's own searches on a grey frame: the identity-card and licence frame lines, the LSD and Edge Drawing
// line lists and the real-time RNFA sides.
uint64_t HashDetector(const CRawImage& frame, int mode)
{
    CRawImage grey(frame);
    CQZLineDetector det;
    // The integer steps run from left to right, so a 1280 x 720 frame gives 1280 * 7 / 10 = 896,
    // then 896 * 6 / 10 = 537 for the width, and 504, then 302 for the height.
    det.qzsetMinRegionInfo(grey.m_nWidth * 7 / 10 * 6 / 10, grey.m_nHeight * 7 / 10 * 6 / 10, 1.5);
    ophashes::Hasher h;
    // The limits are capped at the last column and row, so a smaller image would still get right
    // and bottom edges inside it; a full frame keeps 1160 and 719.
    const tagRECT roi{120, 10, std::min(1160, grey.m_nWidth - 1), std::min(719, grey.m_nHeight - 1)};
    std::vector<LIINE_INFO> a, b;
    if (mode <= 1) {
        int found[4] = {-1, 0, 0, 0};
        LIINE_INFO lines[4];
        int corners[4][2] = {{-1, 0}, {0, 0}, {0, 0}, {0, 0}};
        const int r = mode == 0 ? det.qzdetectFrameLine3(grey.Rows(), grey.m_nWidth, grey.m_nHeight, roi, 0.4, 8, found,
                                                         lines, corners)
                                : det.qzdetectFrameLineDrivingLicense(grey.Rows(), grey.m_nWidth, grey.m_nHeight, roi,
                                                                      0.4, 8, found, lines, corners);
        h.Value(r);
        h.Value(found);
        h.Value(corners);
        for (const LIINE_INFO& l : lines)
            AddLines(h, {l});
        // This has to follow the detection, because it fetches the frame lines from the detector
        // into a and b, the lists that the other modes get straight from their search call. The
        // shared AddLines calls at the end then serve every mode.
        det.qzGetFrameLine(a, b);
        float angles[4];
        h.Value(det.qzgetLineAngle(angles[0], angles[1], angles[2], angles[3]));
        h.Value(angles);
    } else if (mode == 2) {
        h.Value(det.qzdetectLineBasedLsd(grey.Rows(), grey.m_nWidth, grey.m_nHeight, a, b));
    } else if (mode == 3) {
        h.Value(det.qzDetectLinesBaseED4ID(grey, 0.5, 36, 10, a, b));
    } else {
        // The lists are passed as b, a here, the reverse of the other modes. As a is always hashed
        // before b, swapping the arguments would change the recorded value.
        h.Value(det.RTqzDetectCardLineBaseRNFALines(grey, b, a));
    }
    AddLines(h, a);
    AddLines(h, b);
    return h.Result();
}

// The service's side-line confirmation of an 8-bit frame by method, twice in a row on one object.
uint64_t HashConfirm(const CRawImage& frame, int method)
{
    std::vector<unsigned char> data = Packed(frame);
    CImageProcess service;
    service.SetDetectSideLineMethod(method);
    service.SetROI(120, 10, 1160, 719);
    // 1040 and 709 are the width and height of the region set above (1160 - 120 and 719 - 10), so
    // the minimum is seven tenths of it: 728 x 496.
    service.SetMinRegionInfo(1040 * 7 / 10, 709 * 7 / 10, 1.5);
    ophashes::Hasher h;
    // The settings are made once, before the loop, so any difference between the two passes comes
    // from state the service keeps from the first.
    for (int i = 0; i < 2; ++i) {
        float a[4] = {0, 0, 0, 0};
        h.Value(service.ConfirmSideLine(data.data(), frame.m_nWidth, frame.m_nHeight, 8, a[0], a[1], a[2], a[3]));
        h.Value(a);
        int r[4];
        h.Value(service.GetConfirmRegion(r[0], r[1], r[2], r[3]));
        h.Value(r);
        std::vector<LIINE_INFO> hor, ver;
        service.GetFrameLine(hor, ver);
        AddLines(h, hor);
        AddLines(h, ver);
    }
    return h.Result();
}

// The real-time corner search of a colour frame by video-stream method, three frames in a row on one object (the
// stored outline of one frame steers the next).
uint64_t HashRealTime(const CRawImage& frame, int method)
{
    CRawImage colour;
    CRawImage grey(frame);
    // The service is fed 24-bit data here, so the grey frame is widened to colour before packing;
    // the bit count given to LoadImageData below must match.
    grey.GrayToTrueColor(&colour);
    std::vector<unsigned char> data = Packed(colour);
    CImageProcess service;
    service.SetVideoStreamDetectSideLineMethod(method);
    service.SetROI(120, 10, 1160, 719);
    ophashes::Hasher h;
    for (int i = 0; i < 3; ++i) {
        // Each round loads the frame before it searches. The calls after the search take no image
        // and ask the same object for its corners and its rectified picture, so the order must be
        // kept.
        h.Value(service.LoadImageData(data.data(), colour.m_nWidth, colour.m_nHeight, 24));
        int v[8];
        h.Value(service.RTFindFourConers(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]));
        h.Value(v);
        h.Value(service.GetDrawCorners(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]));
        h.Value(v);
        CRawImage out;
        int w = 0, hh = 0, bits = 0;
        h.Value(service.GetPerspectiveImgData(out, w, hh, bits));
        h.Image(out);
    }
    return h.Result();
}

// Registers inputs as functions that build an image, not as finished images, so that a frame or
// crop is made when its case runs and each case gets its own. The makers refer to the entries of
// sources, which therefore must stay in place until the cases have run.
const ophashes::Registrar kLines([](const std::vector<ophashes::Source>& sources, std::vector<ophashes::Case>& cases) {
    struct Input
    {
        std::string name;
        std::function<CRawImage()> make;
    };
    std::vector<Input> stills, frames, odd;
    for (const ophashes::Source& source : sources) {
        stills.push_back({source.name, [&source] { return Grey(source); }});
        frames.push_back({source.name + " frame", [&source] { return SceneFrame(Grey(source)); }});
    }
    frames.push_back({"bars frame", [] { return BarsFrame(); }});
    // The odd crops all come from the first photo, so the list of sources must not be empty. The
    // lambdas below copy this pointer, not the photo.
    const ophashes::Source* first = &sources.front();
    for (const auto& size : {std::pair<int, int>{1, 1}, {2, 3}, {5, 4}, {13, 7}, {31, 17}, {33, 65}, {97, 41}})
        odd.push_back({first->name + " " + std::to_string(size.first) + "x" + std::to_string(size.second),
                       [first, size] { return Corner(Grey(*first), size.first, size.second); }});

    // in and f are captured by value because the input lists are locals of this function and are
    // gone by the time the cases run.
    auto add = [&cases](const std::vector<Input>& inputs, const std::string& op, std::function<uint64_t(CRawImage)> f) {
        for (const Input& in : inputs)
            cases.push_back({in.name + " " + op, [in, f] { return f(in.make()); }});
    };
    for (const std::vector<Input>* set : {&stills, &odd}) {
        add(*set, "lsd 0.8", [](CRawImage g) { return HashLsd(g, 0); });
        add(*set, "lsd 1.0", [](CRawImage g) { return HashLsd(g, 1); });
        add(*set, "lsd 0.5 region", [](CRawImage g) { return HashLsd(g, 2); });
        add(*set, "ed", [](CRawImage g) { return HashEd(g, 0); });
        add(*set, "ed band", [](CRawImage g) { return HashEd(g, 1); });
        add(*set, "ed ex hor", [](CRawImage g) { return HashEd(g, 2); });
        add(*set, "ed ex ver", [](CRawImage g) { return HashEd(g, 3); });
        add(*set, "ed t0", [](CRawImage g) { return HashEd(g, 4); });
        add(*set, "ed t-3", [](CRawImage g) { return HashEd(g, 5); });
        add(*set, "ed t1500", [](CRawImage g) { return HashEd(g, 6); });
        add(*set, "rnfa 120", [](CRawImage g) { return HashRnfa(g, 120); });
        add(*set, "rnfa 40", [](CRawImage g) { return HashRnfa(g, 40); });
        add(*set, "hough", [](CRawImage g) { return HashHough(g); });
    }
    // GrayToTrueColor gives a colour image made from the grey one, so this case takes the detector
    // through its colour input with the same picture as the grey case.
    add(stills, "rnfa colour", [](CRawImage g) {
        CRawImage colour;
        g.GrayToTrueColor(&colour);
        return HashRnfa(colour, 120);
    });
    add(frames, "lsd 0.8", [](CRawImage g) { return HashLsd(g, 0); });
    add(frames, "ed", [](CRawImage g) { return HashEd(g, 0); });
    add(frames, "rnfa 120", [](CRawImage g) { return HashRnfa(g, 120); });
    // The position of a name is the mode passed to HashDetector, so the order must match its
    // branches; the last one, 4, reaches the final else.
    static const char* const kModes[] = {"frameline3", "frameline licence", "lsd lists", "ed lists", "rt rnfa"};
    for (int mode = 0; mode < 5; ++mode)
        add(frames, kModes[mode], [mode](CRawImage g) { return HashDetector(g, mode); });
    for (int method : {0, 1, 3})
        add(frames, "confirm " + std::to_string(method), [method](CRawImage g) { return HashConfirm(g, method); });
    for (int method : {0, 1, 2, 3, 6})
        add(frames, "realtime " + std::to_string(method), [method](CRawImage g) { return HashRealTime(g, method); });
});

} // namespace
