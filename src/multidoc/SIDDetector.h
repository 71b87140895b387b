// CSIDDetector: the slot where a learned identity-card detector plugs into the image-analysis service. This
// system carries no model, so loading always resets the slot and reports -1, and detection answers that no model
// is loaded. The calling convention stays fixed for a provider: row pointers of an interleaved three-channel image
// in, eight corner ints (x1, y1 .. x4, y4: top-left, top-right, bottom-left, bottom-right) out, and an int code:
// 1 found, -1 no model loaded, -2 not three channels, -3 model present but nothing detected.
#pragma once

#include <vector>

class CSIDDetector
{
public:
    CSIDDetector() = default;
    ~CSIDDetector() { FreeModel(); }
    CSIDDetector(const CSIDDetector&) = delete;
    CSIDDetector& operator=(const CSIDDetector&) = delete;

    void FreeModel();
    // Resets the slot and answers its state (-1: the path is not read).
    int LoadModel(const wchar_t* modelPath);
    int DetectSID(unsigned char** rows, int width, int height, int channels, int* corners);
    // Loads on first use, then detects. A library writes nothing to the host's standard output, so a failed load
    // is answered only by the detection code.
    int DetectSID_AutoLoad(unsigned char** rows, int width, int height, int channels, int* corners);

    // The channel-separated layout a model receives: block c holds byte c of every pixel, row after row.
    static std::vector<unsigned char> SeparateChannels(unsigned char** rows, int width, int height);

    void* m_hModel[4] = {nullptr, nullptr, nullptr, nullptr};
    int m_nState = -1;
};
