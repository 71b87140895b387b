// ophashes [--filter TEXT] [--plain] [DOCUMENTS_DIR]: prints "case TAB hash" for every case of every registered group
// over the shared photos (the folder given, or the test data's documents); --plain runs the operators' plain loops
// instead of their vector kernels.
#include "OpHashes.h"

#include "image/Cpu.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <dirent.h>

int main(int argc, char** argv)
{
    std::string filter;
    std::string documents = std::string(OPHASHES_TESTDATA_DIR) + "/documents";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--filter" && i + 1 < argc)
            filter = argv[++i];
        else if (arg == "--plain")
            imagecpu::ForcePlainPath(true);
        else
            documents = arg;
    }
    std::vector<std::string> names;
    if (DIR* dir = opendir(documents.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            const size_t dot = name.rfind('.');
            const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
            if (ext == ".jpg" || ext == ".png")
                names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    std::vector<ophashes::Source> sources;
    for (const std::string& name : names) {
        ophashes::Source source;
        source.name = name;
        source.image.Load((documents + "/" + name).c_str());
        if (!source.image.IsEmpty())
            sources.push_back(std::move(source));
    }
    if (sources.empty()) {
        std::fprintf(stderr, "ophashes: no photo in %s\n", documents.c_str());
        return 1;
    }
    std::vector<ophashes::Case> cases;
    for (const ophashes::Group& group : ophashes::Groups())
        group(sources, cases);
    for (const ophashes::Case& c : cases) {
        if (!filter.empty() && c.name.find(filter) == std::string::npos)
            continue;
        std::printf("%s\t%016" PRIx64 "\n", c.name.c_str(), c.run());
        std::fflush(stdout);
    }
    return 0;
}
