// pcamodel --config TRAINING.xml --root DIR --out MODEL
// Trains the PCA filter's model: every "Doc" of the configuration is one class, whose samples are the images
// (.jpg, .jpeg, .png, .bmp, in name order) of the folder "SamplePath" under DIR. A SamplePath that is absolute or
// leads outside DIR is refused.
#include "classify/Training.h"
#include "base/CommanfuncIDCard.h"
#include "image/RawImage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The folder of a sample path inside root, or empty when it would leave root.
fs::path InsideRoot(const fs::path& root, const std::wstring& relative)
{
    const fs::path rel(CCommanfuncIDCard::ws2s(relative));
    if (rel.empty() || rel.is_absolute() || rel.has_root_name())
        return {};
    // Any ".." part is refused, even in a path such as "a/../b" that would end up inside root
    // again.
    for (const fs::path& part : rel)
        if (part == "..")
            return {};
    std::error_code ec;
    // Symbolic links in the part of the path that exists are resolved here, so a link under root
    // that points elsewhere is compared by its real target. The folder itself need not exist yet.
    const fs::path base = fs::weakly_canonical(root, ec), full = fs::weakly_canonical(root / rel, ec);
    if (ec)
        return {};
    const std::string b = base.string(), f = full.string();
    // A matching prefix is not enough: with root /data/set, the path /data/set2/a also starts with
    // it, but the next character is "2" and not "/", so it is refused.
    return f.compare(0, b.size(), b) == 0 && (f.size() == b.size() || f[b.size()] == '/') ? full : fs::path();
}

std::vector<fs::path> Images(const fs::path& dir)
{
    std::vector<fs::path> files;
    std::error_code ec;
    // With ec given, a folder that can't be opened yields an empty list instead of an exception,
    // and main then reports it as having no samples.
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        std::string ext = entry.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        if (entry.is_regular_file() && (ext == ".jpg" || ext == ".jpeg" || ext == ".png" || ext == ".bmp"))
            files.push_back(entry.path());
    }
    // Directory iteration has no fixed order; sorting gives each image the same column on every
    // run.
    std::sort(files.begin(), files.end());
    return files;
}

int ClassId(const std::wstring& id)
{
    // A bare "0x" has no digits after the prefix and takes the decimal path.
    if (id.size() > 2 && id[0] == L'0' && (id[1] == L'x' || id[1] == L'X'))
        return CTraining::Str16ToInt(CStdStr<wchar_t>(id.c_str()));
    return CCommanfuncIDCard::Wtoi(id.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    std::string config, root, out;
    // Options are read in pairs, so a last option without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--config") == 0)
            config = argv[i + 1];
        else if (std::strcmp(argv[i], "--root") == 0)
            root = argv[i + 1];
        else if (std::strcmp(argv[i], "--out") == 0)
            out = argv[i + 1];
    }
    if (config.empty() || root.empty() || out.empty()) {
        std::fprintf(stderr, "usage: pcamodel --config TRAINING.xml --root DIR --out MODEL\n");
        return 2;
    }
    CTraining training;
    if (!training.Init(CCommanfuncIDCard::s2ws(config).c_str())) {
        std::fprintf(stderr, "pcamodel: %s does not load\n", config.c_str());
        return 1;
    }
    // Runs on across all classes and counts accepted samples, so each class owns one unbroken
    // range of columns.
    int column = 0;
    for (size_t d = 0; d < training.m_vecSamplePath.size(); ++d) {
        const fs::path dir = InsideRoot(root, std::wstring(training.m_vecSamplePath[d].c_str()));
        if (dir.empty()) {
            std::fprintf(stderr, "pcamodel: sample path %zu leaves the root\n", d);
            return 1;
        }
        CClassifierID cls;
        cls.m_nClassId = ClassId(std::wstring(training.m_vecDocId[d].c_str()));
        cls.m_strName = training.m_vecTemplateName[d];
        cls.m_nFirst = column;
        for (const fs::path& file : Images(dir)) {
            CRawImage image;
            if (image.Load(CCommanfuncIDCard::s2ws(file.string()).c_str()) != 0)
                continue;
            // The conversion works in place, and the depth is read again below to drop whatever is
            // still not 8-bit.
            if (image.m_nBitCount == 24)
                image.TrueColorToGray(nullptr, 0);
            if (image.m_nBitCount != 8)
                continue;
            // Only an accepted sample advances the column; counting a rejected one would shift the
            // ranges of this class and those after it.
            if (training.AddImgSample(CImgData(image.Rows(), image.m_nWidth, image.m_nHeight)))
                ++column;
        }
        // The range is inclusive: after a class of 3 samples (0 to 2), one of 2 gets 3 to 4.
        // Without samples, last is first - 1 and the count is 0.
        cls.m_nLast = column - 1;
        cls.m_nSampleCount = cls.m_nLast - cls.m_nFirst + 1;
        if (cls.m_nSampleCount < 1) {
            std::fprintf(stderr, "pcamodel: no samples in %s\n", dir.string().c_str());
            return 1;
        }
        training.AddOneIdClass(cls);
    }
    if (!training.Train() || !training.SaveDataToFile(CCommanfuncIDCard::s2ws(out).c_str())) {
        std::fprintf(stderr, "pcamodel: training failed\n");
        return 1;
    }
    std::printf("pcamodel: %zu classes, %d samples, %d dimensions\n", training.m_vecClass.size(), column,
                training.m_matProj.Cols());
    return 0;
}
