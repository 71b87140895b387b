// Reference scripts in other languages (python3-stdnum, the npm package "mrz"): a test writes the script and its
// input, one entry per line, runs the interpreter over them and compares the output lines with ours.
#pragma once

#include "TestData.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace refscript {

// True when the shell command runs and succeeds (its output is dropped): an interpreter or a module is present.
inline bool Available(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs "interpreter script input" on a script file with the given extension (".py", ".mjs") and an input file of
// one line per entry, both in the scratch folder and removed afterwards; returns the output lines without their
// line ends. withErrors adds the interpreter's error stream to the output, so that a failing script shows.
inline std::vector<std::string> Run(const std::string& interpreter, const std::string& name,
                                    const std::string& extension, const std::string& script,
                                    const std::vector<std::string>& input, bool withErrors = false)
{
    const std::string dir = testdata::ScratchDir();
    // Names of their own per process and call: the tests of a binary may run side by side.
    static int call = 0;
    const std::string tag = std::to_string(getpid()) + "-" + std::to_string(++call);
    const std::string in = dir + "/" + name + "-in-" + tag + ".txt";
    const std::string code = dir + "/" + name + "-" + tag + extension;
    {
        std::ofstream f(in);
        for (const auto& l : input)
            f << l << "\n";
        std::ofstream s(code);
        s << script;
    }
    std::vector<std::string> out;
    FILE* p = popen((interpreter + " " + code + " " + in + (withErrors ? " 2>&1" : "")).c_str(), "r");
    if (p != nullptr) {
        std::string line;
        char buf[4096];
        while (std::fgets(buf, sizeof(buf), p)) {
            line += buf;
            if (line.back() != '\n')
                continue;
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                line.pop_back();
            out.push_back(line);
            line.clear();
        }
        if (!line.empty())
            out.push_back(line);
        pclose(p);
    }
    std::remove(in.c_str());
    std::remove(code.c_str());
    return out;
}

} // namespace refscript
