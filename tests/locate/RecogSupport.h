// Fixtures of the recognition tests: an engine directory with the trained MRZ and Latin dictionaries (and the Latin
// one standing in for the general engine of sub type 7), rendered OCR-B lines with their boxes, hand-made results.
#pragma once

#include "GlyphRender.h"
#include "TestData.h"

#include "engine/Quelby.h"
#include "image/RawImage.h"
#include "locate/Recog.h"
#include "templates/RecogUnit.h"

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace recogtest {

// A scratch engine directory: the build's MRZ (6) and Latin (11) dictionaries, and the Latin one again as the
// general engine (7). Set as the recogniser's directory; every engine released first.
inline std::string UseEngineDir()
{
    const std::string built = std::string(IDCARD_BINARY_DIR) + "/engine/";
    const std::string dir = testdata::ScratchDir() + "/recog-engine/";
    std::filesystem::create_directories(dir);
    const auto over = std::filesystem::copy_options::overwrite_existing;
    std::filesystem::copy_file(built + "DRAVO_pspt.lib", dir + "DRAVO_pspt.lib", over);
    std::filesystem::copy_file(built + "DRAVO_Num_Char.lib", dir + "DRAVO_Num_Char.lib", over);
    std::filesystem::copy_file(built + "DRAVO_Num_Char.lib", dir + "pntQZPENPDA.lib", over);
    std::filesystem::copy_file(built + "O_0_model.txt", dir + "O_0_model.txt", over);
    QuelbyFreeALL();
    CRecog::SetEngineDirectory(std::wstring(dir.begin(), dir.end()).c_str());
    return dir;
}

inline CRawImage FromGrey(const dictgen::GreyImage& g)
{
    CRawImage image;
    image.Init(g.width, g.height, 8, 300);
    for (int y = 0; y < g.height; ++y)
        std::memcpy(image.Row(y), g.pixels.data() + static_cast<size_t>(y) * g.width, static_cast<size_t>(g.width));
    return image;
}

// An OCR-B line at a pixel size, with its character boxes grown by one pixel (as a segmenter cuts them).
inline bool RenderLine(const std::u32string& text, int size, CRawImage& image, std::vector<tagRECT>& boxes)
{
    dictgen::GlyphRenderer r(dictgen::OcrBFont());
    dictgen::GreyImage g;
    std::vector<dictgen::Box> b;
    if (!r.ok() || !r.RenderLine(text, size, g, b))
        return false;
    image = FromGrey(g);
    boxes.clear();
    for (const dictgen::Box& x : b)
        boxes.push_back(tagRECT{std::max(0, x.left - 1), std::max(0, x.top - 1), std::min(g.width, x.right + 1),
                                std::min(g.height, x.bottom + 1)});
    return true;
}

// A character engine description: main type 1, the sub type, single characters from the first image, ratios.
inline CQuelbyInfo CharEngine(int subType, std::initializer_list<CCharRatio> ratios, int filter = 0)
{
    CQuelbyInfo q;
    q.quelbyMainType = 1;
    q.nQuelbySubType = subType;
    q.nFilterType = filter;
    q.nRecogType = 1;
    q.nRecogImgeType = 0;
    q.vecCharRatio = ratios;
    return q;
}

inline CCharRatio Ratio(int type, int whRatio, const wchar_t* chars = L"")
{
    CCharRatio r;
    r.charType = type;
    r.nWHRatio = whRatio;
    r.strChars = chars;
    return r;
}

// A result with the given candidates (codes and distances; the rest empty) and box.
inline OCR_RESULT Result(const std::u16string& codes, std::initializer_list<int> distances,
                         tagRECT box = {0, 0, 10, 20})
{
    OCR_RESULT r;
    r.left = box.left;
    r.top = box.top;
    r.right = box.right;
    r.bottom = box.bottom;
    for (int i = 0; i < kQuelbyCandidates; ++i) {
        r.wCode[i] = kQuelbyEmptyCode;
        r.wDistance[i] = kQuelbyEmptyDistance;
    }
    for (size_t i = 0; i < codes.size() && i < static_cast<size_t>(kQuelbyCandidates); ++i)
        r.wCode[i] = codes[i];
    int i = 0;
    for (int d : distances)
        r.wDistance[i++] = static_cast<uint16_t>(d);
    return r;
}

inline std::u16string FirstCodes(const std::vector<OCR_RESULT>& results)
{
    std::u16string s;
    for (const OCR_RESULT& r : results)
        s.push_back(r.wCode[0]);
    return s;
}

} // namespace recogtest
