// Cases of a camera preview loop: the per-frame calls a host makes (load, signal type, side lines, the side-line
// or corner search of the selected mode, corners, clarity, glare) through an engine started on the build's engine
// directory, over 1280 x 720 NV21 frames with each photo held as a card in front of a textured scene. Each case
// starts its own engine and feeds it a short run of frames (the card still, then moved and brightened), since the
// real-time search carries its outline from frame to frame; it hashes every return code, angle, corner and side
// line the calls give.
#include "OpHashes.h"

#include "base/CommanfuncIDCard.h"
#include "controller/Process.h"
#include "image/NV21.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kFrameW = 1280, kFrameH = 720;

// An NV21 frame of the block scene with the photo scaled (nearest) into a box of 840 x 530 at (left, top), its
// luma raised by lift; BT.601 luma and one V, U pair per 2 x 2 block from its top-left pixel.
std::vector<unsigned char> CardFrame(const CRawImage* photo, int left, int top, int lift)
{
    std::vector<unsigned char> f(static_cast<size_t>(nv21::FrameBytes(kFrameW, kFrameH)), 128);
    for (int y = 0; y < kFrameH; ++y)
        for (int x = 0; x < kFrameW; ++x) {
            const unsigned hash =
                (static_cast<unsigned>(y / 12) * 73856093u) ^ (static_cast<unsigned>(x / 12) * 19349663u);
            int luma = 30 + static_cast<int>(hash % 40), v = 128, u = 128;
            const int cx = x - left, cy = y - top;
            if (cx >= 0 && cx < 840 && cy >= 0 && cy < 530) {
                if (photo == nullptr) {
                    // The camera benchmark's light card with dark text bars.
                    luma = (cy / 26) % 3 == 1 && cx > 250 && cx < 780 && (cx / 16) % 5 != 4 ? 40 : 225;
                } else {
                    const unsigned char* px =
                        photo->Row(cy * photo->m_nHeight / 530) + 3 * (cx * photo->m_nWidth / 840);
                    const int b = px[0], g = px[1], r = px[2];
                    luma = (66 * r + 129 * g + 25 * b + 128) / 256 + 16;
                    v = (112 * r - 94 * g - 18 * b + 128) / 256 + 128;
                    u = (-38 * r - 74 * g + 112 * b + 128) / 256 + 128;
                }
            }
            f[static_cast<size_t>(y) * kFrameW + x] = static_cast<unsigned char>(std::clamp(luma + lift, 0, 255));
            if ((x & 1) == 0 && (y & 1) == 0) {
                const size_t at = static_cast<size_t>(kFrameW) * kFrameH + static_cast<size_t>(y / 2) * kFrameW + x;
                f[at] = static_cast<unsigned char>(std::clamp(v, 0, 255));
                f[at + 1] = static_cast<unsigned char>(std::clamp(u, 0, 255));
            }
        }
    return f;
}

// An engine set up as a preview host sets it: identity cards, real-time corner tracking when cropType is 1, the
// host's guide box around the card.
std::unique_ptr<CProcess> PreviewEngine(int cropType)
{
    auto engine = std::make_unique<CProcess>();
    const std::string dir = ophashes::EngineDir();
    engine->InitIDCard(nullptr, 1, CCommanfuncIDCard::s2ws(dir).c_str());
    const int any[] = {0};
    engine->SetIDCardID(2, any, 1);
    engine->SetParameter(1, 2);
    engine->SetVideoStreamCropType(cropType);
    engine->SetROI(120, 10, 1160, 719);
    return engine;
}

void HashRegion(ophashes::Hasher& h, const tagRECT& r)
{
    const int v[4] = {int(r.left), int(r.top), int(r.right), int(r.bottom)};
    h.Add(v, sizeof(v));
}

// The calls of one preview frame, in a host's order, and everything they give.
void PreviewFrame(CProcess& engine, std::vector<unsigned char>& frame, ophashes::Hasher& h)
{
    h.Value(engine.LoadBufferImageEx(frame.data(), kFrameW, kFrameH, 24, 0, static_cast<int64_t>(frame.size())));
    h.Value(engine.GetAcquireSignalType(frame.data(), kFrameW, kFrameH));
    float a1 = 0, a2 = 0, a3 = 0, angle = 0;
    h.Value(engine.ConfirmSideLine(frame.data(), kFrameW, kFrameH, 8, a1, a2, a3, angle));
    const float angles[4] = {a1, a2, a3, angle};
    h.Add(angles, sizeof(angles));
    HashRegion(h, engine.ConfirmedRegion());
    h.Value(engine.ConfirmSideLineEx(0));
    HashRegion(h, engine.ConfirmedRegion());
    int corners[8] = {0};
    h.Value(engine.GetRealTimeFourConersEx(corners));
    h.Add(corners, sizeof(corners));
    int lines[16] = {0};
    h.Value(engine.GetFourSideLines(lines));
    h.Add(lines, sizeof(lines));
    h.Value(engine.CheckPicIsClear(frame.data(), kFrameW, kFrameH, 8));
    h.Value(engine.DetectLightspot());
}

// A run of frames of one card: still, still again, moved, brightened and moved back.
uint64_t PreviewRun(const CRawImage* photo, int cropType)
{
    std::unique_ptr<CProcess> engine = PreviewEngine(cropType);
    ophashes::Hasher h;
    const int poses[][3] = {{220, 110, 0}, {220, 110, 0}, {214, 118, 0}, {214, 118, 40}, {226, 104, -20}};
    for (const auto& pose : poses) {
        std::vector<unsigned char> frame = CardFrame(photo, pose[0], pose[1], pose[2]);
        PreviewFrame(*engine, frame, h);
    }
    return h.Result();
}

static ophashes::Registrar registrar([](const std::vector<ophashes::Source>& sources,
                                        std::vector<ophashes::Case>& cases) {
    for (int cropType : {1, 0}) {
        const std::string mode = cropType == 1 ? " preview rt" : " preview";
        cases.push_back({"bars frame" + mode, [cropType] { return PreviewRun(nullptr, cropType); }});
        for (const ophashes::Source& source : sources)
            cases.push_back({source.name + mode, [&source, cropType] { return PreviewRun(&source.image, cropType); }});
    }
});

} // namespace
