/*
 * Answers for an identity-card detector that has no model behind it. FreeModel empties the handles
 * and sets the state to -1, LoadModel ends in that same state, and DetectSID tests the state
 * before anything else. So DetectSID_AutoLoad, entered with -1, tries the load, answers -1 and
 * leaves the corners unwritten.
 */
#include "multidoc/SIDDetector.h"

#include <cstddef>

void CSIDDetector::FreeModel()
{
    for (void*& handle : m_hModel) {
        handle = nullptr;
    }
    m_nState = -1;
}

int CSIDDetector::LoadModel(const wchar_t* /*modelPath*/)
{
    FreeModel();
    return m_nState;
}

std::vector<unsigned char> CSIDDetector::SeparateChannels(unsigned char** rows, int width, int height)
{
    if (rows == nullptr || width <= 0 || height <= 0) {
        return {};
    }
    const size_t plane = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<unsigned char> planes(plane * 3);
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = rows[y];
        const size_t base = static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = 0; x < width; ++x) {
            for (size_t c = 0; c < 3; ++c) {
                // Byte c of a pixel goes to plane c: a 2 x 1 image with bytes 1 2 3 4 5 6 has
                // planes of 2 bytes and comes out as 1 4 2 5 3 6.
                planes[c * plane + base + static_cast<size_t>(x)] = row[static_cast<size_t>(x) * 3 + c];
            }
        }
    }
    return planes;
}

// Without a model nothing is ever detected; with one, the separated input is prepared and the model (which this
// system does not have) would run on it.
int CSIDDetector::DetectSID(unsigned char** rows, int width, int height, int channels, int* /*corners*/)
{
    if (m_nState != 0) {
        return -1;
    }
    if (channels != 3) {
        return -2;
    }
    std::vector<unsigned char> planes = SeparateChannels(rows, width, height);
    planes.clear();
    return -3;
}

int CSIDDetector::DetectSID_AutoLoad(unsigned char** rows, int width, int height, int channels, int* corners)
{
    if (m_nState == -1) {
        LoadModel(nullptr);
    }
    return DetectSID(rows, width, height, channels, corners);
}
