/*
 * Reads a model file line by line and accepts it only if header and vector lines agree in form and
 * count. The header loop records types and counts until the "SV" line; the totals are then
 * compared, and the same stream goes on to the vector lines, each checked by VectorLineIsSound.
 * Order matters in the header: nr_class must come before rho, probA, probB, label and nr_sv, whose
 * lengths depend on it. The first broken rule ends the check with false.
 */
#include "base/SvmModelFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace idcard {

namespace {

// The whole token must be consumed, so "1.5x" fails. Only the form counts: inf, nan and an
// overflowing 1e999 pass. The decimal point follows the C locale.
bool IsNumber(const std::string& token)
{
    // For an empty token strtod stops where it started, which is also the end, so the test below
    // would accept it.
    if (token.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    std::strtod(token.c_str(), &end);
    return end == token.c_str() + token.size();
}

bool IsInteger(const std::string& token, long& value)
{
    if (token.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtol(token.c_str(), &end, 10);
    // errno catches values too large for long, which strtol would otherwise return as the nearest
    // limit. value is written even when the result is false.
    return errno == 0 && end == token.c_str() + token.size();
}

// Splits at any run of white space, which also drops the carriage return that a CRLF file leaves
// at the end of a line.
std::vector<std::string> Tokens(const std::string& line)
{
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string t; in >> t;)
        out.push_back(t);
    return out;
}

bool AllNumbers(const std::vector<std::string>& tokens, size_t from)
{
    for (size_t i = from; i < tokens.size(); ++i)
        if (!IsNumber(tokens[i]))
            return false;
    return true;
}

// One vector line: coefficients numbers (without ':'), then index:value pairs of an integer and a number. LIBSVM
// sizes its node array by the colons of the lines and then splits each line at blanks and colons, so a line of this
// form is read as exactly as many nodes as it was counted for.
bool VectorLineIsSound(const std::string& line, long coefficients)
{
    // Covers decimal numbers, inf, infinity and nan. It refuses hexadecimal such as 0x10, which
    // IsNumber alone would take, and form feeds, at which Tokens would split.
    if (line.find_first_not_of(" \t\r\n0123456789+-.:eEinfatyINFATY") != std::string::npos)
        return false;
    const std::vector<std::string> tokens = Tokens(line);
    // Keeps the loop below from indexing past the tokens.
    if (static_cast<long>(tokens.size()) < coefficients)
        return false;
    for (long k = 0; k < coefficients; ++k)
        if (tokens[static_cast<size_t>(k)].find(':') != std::string::npos || !IsNumber(tokens[static_cast<size_t>(k)]))
            return false;
    // With 2 coefficients, "0.5 -1 1:0.25 3:1" has its pairs from token 2 on. "3:" fails on the
    // empty number and "1:2:3" on the second colon; a line without pairs passes.
    for (size_t i = static_cast<size_t>(coefficients); i < tokens.size(); ++i) {
        const std::string& t = tokens[i];
        const size_t colon = t.find(':');
        long index = 0;
        if (colon == std::string::npos || t.find(':', colon + 1) != std::string::npos ||
            !IsInteger(t.substr(0, colon), index) || !IsNumber(t.substr(colon + 1)))
            return false;
    }
    return true;
}

} // namespace

bool SvmModelFileIsSound(const char* path)
{
    if (path == nullptr)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    static const char* const kTypes[] = {"c_svc", "nu_svc", "one_class", "epsilon_svr", "nu_svr"};
    static const char* const kKernels[] = {"linear", "polynomial", "rbf", "sigmoid"};
    auto known = [](const std::string& v, const char* const* list, size_t n) {
        for (size_t i = 0; i < n; ++i)
            if (v == list[i])
                return true;
        return false;
    };
    std::string type, kernel;
    // 0 classes and a total of -1 mean not read yet, which is how a second nr_class or total_sv
    // line is refused.
    long classes = 0, total = -1, nrSvSum = 0;
    bool sawLabel = false, sawNrSv = false, sawRho = false, sawSV = false;
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> t = Tokens(line);
        if (t.empty())
            return false;
        const std::string& key = t[0];
        // One value per pair of classes: 3 classes give 3, the limit of 4096 gives 8386560. It is
        // 0 until nr_class is read.
        const long pairs = classes * (classes - 1) / 2;
        if (key == "SV") {
            if (t.size() != 1)
                return false;
            sawSV = true;
            break;
        }
        // A known key with a wrong value or token count matches no branch and is refused by the
        // last else, like an unknown key.
        if (key == "svm_type" && t.size() == 2 && known(t[1], kTypes, std::size(kTypes))) {
            type = t[1];
        } else if (key == "kernel_type" && t.size() == 2 && known(t[1], kKernels, std::size(kKernels))) {
            kernel = t[1];
        } else if (key == "degree" && t.size() == 2) {
            long v = 0;
            if (!IsInteger(t[1], v))
                return false;
        } else if ((key == "gamma" || key == "coef0") && t.size() == 2) {
            if (!IsNumber(t[1]))
                return false;
        } else if (key == "nr_class" && t.size() == 2 && classes == 0) {
            // Bounded so that the pair counts below stay far from overflow; each value must be on its line anyway.
            if (!IsInteger(t[1], classes) || classes < 2 || classes > 4096)
                return false;
        } else if (key == "total_sv" && t.size() == 2 && total < 0) {
            if (!IsInteger(t[1], total) || total < 1)
                return false;
        } else if ((key == "rho" || key == "probA" || key == "probB") && classes >= 2) {
            if (static_cast<long>(t.size()) - 1 != pairs || !AllNumbers(t, 1))
                return false;
            // probA and probB may be absent; rho may not.
            sawRho = sawRho || key == "rho";
        } else if ((key == "label" || key == "nr_sv") && classes >= 2) {
            if (static_cast<long>(t.size()) - 1 != classes)
                return false;
            for (size_t i = 1; i < t.size(); ++i) {
                long v = 0;
                // Labels may be any integer, negative ones included; only the counts have a range.
                if (!IsInteger(t[i], v) || (key == "nr_sv" && (v < 0 || v > (1L << 30))))
                    return false;
                if (key == "nr_sv")
                    nrSvSum += v;
            }
            (key == "label" ? sawLabel : sawNrSv) = true;
        } else {
            return false;
        }
    }
    // This holds for the regression and one-class types too, as LIBSVM writes them with nr_class
    // 2, hence one rho and one coefficient per vector.
    if (!sawSV || type.empty() || kernel.empty() || classes < 2 || total < 1 || !sawRho)
        return false;
    const bool classifier = type == "c_svc" || type == "nu_svc";
    // With total_sv 5, an nr_sv line of "3 2" passes and "3 3" does not.
    if (classifier && (!sawLabel || !sawNrSv || nrSvSum != total))
        return false;
    if (sawNrSv && nrSvSum != total)
        return false;
    // Only one line is held at a time, and an overstated total ends at the first line that cannot
    // be read.
    for (long i = 0; i < total; ++i)
        if (!std::getline(in, line) || !VectorLineIsSound(line, classes - 1))
            return false;
    return true;
}

} // namespace idcard
