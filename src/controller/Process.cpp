#include "controller/Process.h"

CProcess MainProcess;

CProcess::CProcess() = default;
CProcess::~CProcess() = default;

// Until the recognition driver exists no classification template can be recognised.
int CProcess::RecogIDCardClass(int /*mainId*/, int /*subId*/)
{
    return 0;
}

int CProcess::GetOcrResult(int /*fieldIndex*/, std::vector<OCR_RESULT>& chars)
{
    chars.clear();
    return 0;
}
