// Runs Python reference snippets for the post-processing tests: one input line per entry, one output line back.
#pragma once

#include "TestData.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace pytest {

// A Python interpreter that has stdnum; empty when there is none.
inline std::string StdnumPython()
{
    for (const char* py : {"/usr/bin/python3", "python3"}) {
        std::string cmd = std::string(py) + " -c 'import stdnum.cn.ric' 2>/dev/null";
        if (std::system(cmd.c_str()) == 0)
            return py;
    }
    return {};
}

// Runs a Python snippet over one input line per entry; returns one output line per entry.
inline std::vector<std::string> RunPython(const std::string& python, const std::string& script,
                                          const std::vector<std::string>& lines)
{
    std::string dir = testdata::ScratchDir();
    // Names of their own per process and call: the tests of this binary may run side by side.
    static int call = 0;
    const std::string tag = std::to_string(getpid()) + "-" + std::to_string(++call);
    std::string in = dir + "/ric-in-" + tag + ".txt", code = dir + "/ric-" + tag + ".py";
    {
        std::ofstream f(in);
        for (const auto& l : lines)
            f << l << "\n";
        std::ofstream s(code);
        s << script;
    }
    std::vector<std::string> out;
    FILE* p = popen((python + " " + code + " " + in).c_str(), "r");
    if (p == nullptr)
        return out;
    std::string l;
    for (int c = std::fgetc(p); c != EOF; c = std::fgetc(p)) {
        if (c != '\n') {
            l += static_cast<char>(c);
            continue;
        }
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        out.push_back(l);
        l.clear();
    }
    pclose(p);
    std::remove(in.c_str());
    std::remove(code.c_str());
    return out;
}

} // namespace pytest
