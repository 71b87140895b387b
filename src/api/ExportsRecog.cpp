// The flat exports of recognition and the MRZ recognisers. Each forwards to one operation of MainProcess inside
// the export guard; a failure inside answers -3 (location or reading failed).
#include "base/Export.h"
#include "api/IDCardAPI.h"

#include "controller/Process.h"

using idcard::ExportGuard;

extern "C" {

int RecogIDCard()
{
    return ExportGuard(-3, [] { return MainProcess.RecogIDCard(); });
}

int RecogIDCardEX(int mainId, int subId)
{
    return ExportGuard(-3, [&] { return MainProcess.RecogIDCardEX(mainId, subId); });
}

int RecognizeSpecifiedIDCard(int mainId, int subId)
{
    return ExportGuard(-3, [&] { return MainProcess.RecognizeSpecifiedIDCard(mainId, subId); });
}

int Recog(int mask)
{
    return ExportGuard(-3, [&] { return MainProcess.Recog(mask); });
}

int RecogEX()
{
    return ExportGuard(-3, [] { return MainProcess.RecogEX(); });
}

int SetCurrentRegionType(int type)
{
    return ExportGuard(-101, [&] { return MainProcess.SetCurrentRegionType(type); });
}

int SetIDCardRejectType(int mainId, bool reject)
{
    return ExportGuard(0, [&] { return MainProcess.SetIDCardRejectType(mainId, reject); });
}

void DisableRejectFunction()
{
    ExportGuard(0, [] {
        MainProcess.DisableRejectionFunction();
        return 0;
    });
}

int InheritCurrentAnchors()
{
    return 0;
}

int RecogMRZ(int left, int top, int right, int bottom, bool locate)
{
    return ExportGuard(-3, [&] { return MainProcess.RecogMRZ(left, top, right, bottom, locate); });
}

int RecogMRZEx()
{
    return ExportGuard(-3, [] { return MainProcess.RecogMRZEx(); });
}

int RecogThreeLinesMRZ()
{
    return ExportGuard(-3, [] { return MainProcess.RecogThreeLinesMRZ(); });
}

int RecogTwoLines36MRZ()
{
    return ExportGuard(-3, [] { return MainProcess.RecogTwoLines36MRZ(); });
}

int RecogIDNumber()
{
    return ExportGuard(-3, [] { return MainProcess.RecogIDNumber(); });
}

int GetClassifyResult()
{
    return ExportGuard(-4, [] { return MainProcess.GetClassifyResult(); });
}

int ClassifyIDCard(int mode, int* mainId, int* subId, int* orientation)
{
    return ExportGuard(-6, [&] {
        int id = 0, sub = 0, turn = 0;
        const int code = MainProcess.ClassifyIDCard(mode, id, sub, turn);
        if (mainId != nullptr)
            *mainId = id;
        if (subId != nullptr)
            *subId = sub;
        if (orientation != nullptr)
            *orientation = turn;
        return code;
    });
}

int CheckMRZ(const wchar_t* line)
{
    return ExportGuard(-1, [&] { return CProcess::CheckMRZ(line); });
}

} // extern "C"
