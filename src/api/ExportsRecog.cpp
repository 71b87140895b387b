// The flat exports of recognition and the MRZ recognisers. Each forwards to one operation of MainProcess inside
// the export guard; a failure inside answers -3 (location or reading failed).
#include "api/IDCardAPI.h"
#include "base/Export.h"

#include "controller/Process.h"

using namespace idcard;

extern "C" {

// Runs recognition, classification and the MRZ readers on pictures that MainProcess already holds,
// so an image has to be loaded first. The settings for region type and rejection are kept in the
// same object and belong before the recognition they should affect. Calls that do not recognise
// have guard codes of their own instead of -3, so a caller has to test each against its own list.
int RecogIDCard()
{
    return ExportGuard(kRecogLocateFailed, [] { return MainProcess.RecogIDCard(); });
}

int RecogIDCardEX(int mainId, int subId)
{
    return ExportGuard(kRecogLocateFailed, [&] { return MainProcess.RecogIDCardEX(mainId, subId); });
}

int RecognizeSpecifiedIDCard(int mainId, int subId)
{
    return ExportGuard(kRecogLocateFailed, [&] { return MainProcess.RecognizeSpecifiedIDCard(mainId, subId); });
}

int Recog(int mask)
{
    return ExportGuard(kRecogLocateFailed, [&] { return MainProcess.Recog(mask); });
}

int RecogEX()
{
    return ExportGuard(kRecogLocateFailed, [] { return MainProcess.RecogEX(); });
}

int SetCurrentRegionType(int type)
{
    return ExportGuard(kRegionTypeInvalid, [&] { return MainProcess.SetCurrentRegionType(type); });
}

int SetIDCardRejectType(int mainId, bool reject)
{
    return ExportGuard(kNotStored, [&] { return MainProcess.SetIDCardRejectType(mainId, reject); });
}

void DisableRejectFunction()
{
    // The export returns nothing, so a failure inside the engine is swallowed here.
    ExportGuard(kOk, [] {
        MainProcess.DisableRejectionFunction();
        return kOk;
    });
}

// Succeeds without asking the engine, so it needs no guard and changes no state.
int InheritCurrentAnchors()
{
    return kOk;
}

int RecogMRZ(int left, int top, int right, int bottom, bool locate)
{
    return ExportGuard(kRecogLocateFailed, [&] { return MainProcess.RecogMRZ(left, top, right, bottom, locate); });
}

int RecogMRZEx()
{
    return ExportGuard(kRecogLocateFailed, [] { return MainProcess.RecogMRZEx(); });
}

int RecogThreeLinesMRZ()
{
    return ExportGuard(kRecogLocateFailed, [] { return MainProcess.RecogThreeLinesMRZ(); });
}

int RecogTwoLines36MRZ()
{
    return ExportGuard(kRecogLocateFailed, [] { return MainProcess.RecogTwoLines36MRZ(); });
}

int RecogIDNumber()
{
    return ExportGuard(kRecogLocateFailed, [] { return MainProcess.RecogIDNumber(); });
}

int GetClassifyResult()
{
    return ExportGuard(kClassifyNoImage, [] { return MainProcess.GetClassifyResult(); });
}

int ClassifyIDCard(int mode, int* mainId, int* subId, int* orientation)
{
    // The engine fills references, so locals stand in for the caller's pointers and a null pointer
    // merely loses its value.
    return ExportGuard(kClassifyFailed, [&] {
        int id = 0, sub = 0, turn = 0;
        const int code = MainProcess.ClassifyIDCard(mode, id, sub, turn);
        // The outputs are written before the code is looked at: after a refusal they hold 0 or
        // whatever the engine had set by then. Only a throw leaves them untouched.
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
    // A static member of CProcess that gets nothing but the line. A throw shares -1 with a line of
    // the wrong length and is never mistaken for a failed digit, 1 to 5.
    return ExportGuard(kMrzNotALine, [&] { return CProcess::CheckMRZ(line); });
}

} // extern "C"
