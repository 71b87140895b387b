#include "classify/ClassRegex.h"

namespace libIDCardQuelby {

CRegexProcessor::CRegexProcessor() = default;

double CRegexProcessor::Match(std::vector<std::wstring> const&, std::vector<OCR_RESULT*> const&,
                              std::vector<int> const&, int&, std::vector<MatchResultElem>&)
{
    return 0.0;
}

int CRegexProcessor::MatchOcrResult(const wchar_t*, int, const OCR_RESULT*, int)
{
    return 0;
}

} // namespace libIDCardQuelby
