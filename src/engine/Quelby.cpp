#include "engine/Quelby.h"

#include "engine/GeneralRecog.h"
#include "engine/Tesseract400.h"
#include "image/BitRow.h"
#include "image/ImageTypes.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace libIDCardQuelby {

// Process-wide engine state, constructed when the library loads and destroyed in reverse order when it unloads.
CGeneralRecog m_gGeneralRecog;
CTesseract400 m_gLineRecognizer;
std::vector<OCR_RESULT> m_vecRegionResult;

int m_quelbyMainType = 0;
int m_nQuelbySubType = 0;
int m_nFilterType = 0;
int m_nFillingMethod = 0;

CGeneralRecog& GeneralRecog()
{
    return m_gGeneralRecog;
}

CTesseract400& LineRecognizer()
{
    return m_gLineRecognizer;
}

} // namespace libIDCardQuelby

using namespace libIDCardQuelby;
using idcard::ExportGuard;

extern "C" {

int QuelbyInit(int mainType, int subType, char* directory)
{
    return ExportGuard(1, [&] {
        if (mainType == QUELBY_CHAR_ENGINE)
            return m_gGeneralRecog.Load(subType, directory);
        if (mainType == QUELBY_LINE_ENGINE)
            return m_gLineRecognizer.Init(directory, subType, m_nFilterType);
        return 1;
    });
}

int QuelbyFree(int mainType, int subType)
{
    return ExportGuard(1, [&] {
        if (mainType == QUELBY_CHAR_ENGINE)
            return m_gGeneralRecog.Release(subType);
        if (mainType == QUELBY_LINE_ENGINE)
            return m_gLineRecognizer.Free();
        return 1;
    });
}

int QuelbyFreeALL()
{
    return ExportGuard(0, [] {
        m_gGeneralRecog.ReleaseAll();
        m_gLineRecognizer.Free();
        return 0;
    });
}

int QuelbySetParameter(int mainType, int subType, int filterType, int fillingMethod)
{
    return ExportGuard(0, [&] {
        m_quelbyMainType = mainType;
        m_nQuelbySubType = subType;
        m_nFilterType = filterType;
        m_nFillingMethod = fillingMethod;
        return 0;
    });
}

int QuelbySetFilterPlus()
{
    return ExportGuard(0, [] { return 0; });
}

int QuelbyRecogChar(OCR_REGION* region, OCR_RESULT* result)
{
    return ExportGuard(1, [&] {
        if (region == nullptr || result == nullptr)
            return 1;
        if (!(region->top < region->bottom && region->left < region->right) || m_quelbyMainType != QUELBY_CHAR_ENGINE)
            return 1;
        // From here on a refusal leaves a zeroed result, as a failed recognition does; the engine writes into a
        // copy, so that a failure inside it leaves the zeroed result too.
        std::memset(result, 0, sizeof(*result));
        if (m_gGeneralRecog.Status(m_nQuelbySubType) != 0)
            return 1;
        // Only what lies inside the caller's image is read.
        tagRECT r;
        r.left = region->left;
        r.top = region->top;
        r.right = region->right;
        r.bottom = region->bottom;
        if (region->ppImage == nullptr || (region->nBitCount != 8 && region->nBitCount != 1) ||
            !ClipToImage(r, region->nWidth, region->nHeight))
            return 1;
        // The classifiers read at most the top-left 255 x 255 part.
        r.right = std::min(r.right, r.left + 255);
        r.bottom = std::min(r.bottom, r.top + 255);
        // The engine reads the clipped rectangle through a row table of its own: 8-bit rows in place, 1-bit rows
        // turned into grey bytes (a set bit black).
        const int w = r.right - r.left, h = r.bottom - r.top;
        std::vector<unsigned char> grey(region->nBitCount == 1 ? static_cast<size_t>(w) * h : 0);
        std::vector<unsigned char*> rows(h);
        for (int y = 0; y < h; ++y) {
            unsigned char* src = region->ppImage[r.top + y];
            if (src == nullptr)
                return 1;
            if (region->nBitCount == 8) {
                rows[y] = src + r.left;
                continue;
            }
            unsigned char* dst = grey.data() + static_cast<size_t>(y) * w;
            for (int x = 0; x < w; ++x)
                dst[x] = bitrow::IsBlack(src, r.left + x) ? 0 : 255;
            rows[y] = dst;
        }
        OCR_REGION local = *region;
        local.left = 0;
        local.top = 0;
        local.right = w;
        local.bottom = h;
        local.ppImage = rows.data();
        local.nBitCount = 8;
        local.nWidth = w;
        local.nHeight = h;
        OCR_RESULT read = *result;
        const int code = m_gGeneralRecog.RecogChar(m_nQuelbySubType, local, read, m_nFilterType);
        *result = read;
        return code;
    });
}

int QuelbyRecogRegion(OCR_REGION* region)
{
    return ExportGuard(2, [&] {
        m_vecRegionResult.clear();
        if (m_quelbyMainType != QUELBY_LINE_ENGINE)
            return 1;
        if (region == nullptr)
            return 2;
        // The line is read into a list of its own, so that a failure inside the recogniser leaves no results.
        std::vector<OCR_RESULT> line;
        const int code = m_gLineRecognizer.RecogSingleLine(*region, m_nQuelbySubType, line);
        m_vecRegionResult = std::move(line);
        return code;
    });
}

int QuelbyGetRegionResult(OCR_RESULT* results, int* count)
{
    return ExportGuard(1, [&] {
        if (count == nullptr)
            return 1;
        const int n = static_cast<int>(m_vecRegionResult.size());
        if (results != nullptr && *count >= n) {
            if (n > 0)
                std::memcpy(results, m_vecRegionResult.data(), sizeof(OCR_RESULT) * n);
        } else {
            *count = n;
        }
        return 0;
    });
}

int SavePntFile(char* path, unsigned char* pixels, int code, int height, int width)
{
    return ExportGuard(1, [&] {
        if (m_quelbyMainType == QUELBY_CHAR_ENGINE && m_nQuelbySubType >= 6 && m_nQuelbySubType <= 10 &&
            m_gGeneralRecog.Status(m_nQuelbySubType) == 0)
            CGrayChar::SavePnt(path, static_cast<short>(code), height, width, pixels, true);
        return 1;
    });
}

} // extern "C"
