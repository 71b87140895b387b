// Python reference snippets for the post-processing tests (python3-stdnum): one input line per entry, one output
// line back, through the shared reference-script runner.
#pragma once

#include "RefScript.h"

#include <string>
#include <vector>

namespace pytest {

// A Python interpreter that has stdnum; empty when there is none.
inline std::string StdnumPython()
{
    for (const char* py : {"/usr/bin/python3", "python3"}) {
        if (refscript::Available(std::string(py) + " -c 'import stdnum.cn.ric'"))
            return py;
    }
    return {};
}

// Runs a Python snippet over one input line per entry; returns one output line per entry.
inline std::vector<std::string> RunPython(const std::string& python, const std::string& script,
                                          const std::vector<std::string>& lines)
{
    return refscript::Run(python, "ric", ".py", script, lines);
}

} // namespace pytest
