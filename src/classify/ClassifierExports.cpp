/*
 * Flat entry points over the single classifier held in theApp. InitClassifier has to succeed
 * first, since theApp.m_bInit gates selecting, classifying and reading results until
 * FreeClassifier clears it. Classification returns only a status; the result stays in the shared
 * classifier, so fetch it before classifying again.
 */
#include "classify/ClassifierExports.h"

#include "classify/IDClassifierApp.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

int InitClassifier(const wchar_t* configPath)
{
    return idcard::ExportGuard(1, [&] {
        if (theApp.m_bInit)
            return 0;
        const int code = theApp.m_Classifier.Init(configPath);
        // The flag is set only on code 0, so after a failed load the gated calls keep answering 1
        // and InitClassifier can be tried again.
        if (code == 0)
            theApp.m_bInit = true;
        return code;
    });
}

int Classify(unsigned char** rows, int width, int height, int bitCount, int xDpi, int yDpi)
{
    return idcard::ExportGuard(3, [&] {
        if (!theApp.m_bInit)
            return 1;
        if ((bitCount != 8 && bitCount != 24) || rows == nullptr || width < 1 || height < 1)
            return 2;
        for (int y = 0; y < height; ++y)
            if (rows[y] == nullptr)
                return 2;
        CRawImage image;
        if (image.Init(width, height, bitCount, CDib::kDefaultResolution) == 0)
            return 3;
        // Only pixel bytes are copied, without row padding: 101 pixels at 24 bits take 303 bytes,
        // which each caller row must hold.
        const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(bitCount / 8);
        for (int y = 0; y < height; ++y)
            std::memcpy(image.Row(y), rows[y], bytes);
        return ClassifyImg(&image, xDpi, yDpi);
    });
}

int ClassifyImg(CRawImage* image, int xDpi, int yDpi)
{
    return idcard::ExportGuard(3, [&] {
        if (!theApp.m_bInit)
            return 1;
        if (image == nullptr || image->IsEmpty() || image->m_nWidth < 1 || image->m_nHeight < 1 ||
            image->m_nBitCount == 1)
            return 2;
        // The classifier's 1 becomes 0 here. A decision may still carry no result, so the ids can
        // be -1 after a 0.
        return theApp.m_Classifier.Classify(*image, xDpi, yDpi) == 1 ? 0 : 3;
    });
}

int GetResult(int* mainId, int* subId)
{
    return GetResultEx(mainId, subId, nullptr);
}

int GetResultEx(int* mainId, int* subId, wchar_t* name)
{
    return idcard::ExportGuard(1, [&] {
        if (!theApp.m_bInit)
            return 1;
        const CTemplate* result = theApp.m_Classifier.GetResult();
        if (mainId != nullptr)
            *mainId = result ? result->mainId : -1;
        if (subId != nullptr)
            *subId = result ? result->subId : -1;
        // Without a result the name buffer stays as the caller left it, although the ids become
        // -1.
        if (result != nullptr && name != nullptr) {
            // A 300-character name is cut to 259, and the terminator lands at index 259, the last
            // of the 260.
            const size_t n = std::min<size_t>(result->name.size(), 259);
            std::wmemcpy(name, result->name.c_str(), n);
            name[n] = 0;
        }
        return 0;
    });
}

int SetTemplates(int mainId)
{
    return idcard::ExportGuard(1, [&] {
        if (!theApp.m_bInit)
            return 1;
        return theApp.m_Classifier.SetValidTpls(mainId);
    });
}

int AddTemplate(int mainId, int* subIds, int count)
{
    return idcard::ExportGuard(1, [&] {
        if (!theApp.m_bInit)
            return 1;
        // Main id -1 ignores the sub ids and takes the path of SetTemplates.
        if (mainId == -1)
            return SetTemplates(mainId);
        return theApp.m_Classifier.AddValidTpl(mainId, subIds, count);
    });
}

int ClearTemplates()
{
    return idcard::ExportGuard(1, [&] {
        if (!theApp.m_bInit)
            return 1;
        theApp.m_Classifier.ClearValidTpls();
        return 0;
    });
}

int SetFilters(int mask)
{
    return idcard::ExportGuard(1, [&] {
        if (!theApp.m_bInit)
            return 1;
        return theApp.m_Classifier.SetValidFilters(mask);
    });
}

void FreeClassifier()
{
    idcard::ExportGuard(0, [&] {
        if (theApp.m_bInit) {
            theApp.m_Classifier.Free();
            // With the flag cleared, a second call does nothing and the next InitClassifier reads
            // the configuration again.
            theApp.m_bInit = false;
        }
        return 0;
    });
}

int InitTrainer()
{
    return idcard::ExportGuard(0, [] { return 0; });
}

int Train()
{
    return idcard::ExportGuard(0, [] { return 0; });
}
