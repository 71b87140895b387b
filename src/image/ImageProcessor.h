// Bases of the single-purpose image operators and analysers that the operations of CRawImage run.
#pragma once

#include "image/RawImage.h"

#include <cmath>
#include <optional>

// An operator reads its source and writes a result: ProcessTo(target) into a target image (the source stays as it
// is), Process() in place.
class CImageProcessor
{
public:
    explicit CImageProcessor(CRawImage* source) : m_pSource(source) {}
    CImageProcessor(int, int, int, unsigned char**) {}
    CImageProcessor(int, int, int, unsigned char*) {}
    virtual ~CImageProcessor() = default;
    virtual int ProcessTo(CRawImage* target) = 0;
    virtual int Process() = 0;

protected:
    // The opening of ProcessTo: 0 when the source is not usable (usable false) or there is no target; when the
    // target is the source, the in-place form, Process() or with viaCopy ProcessInPlaceViaCopy(). Empty when
    // ProcessTo goes on into a separate target.
    std::optional<int> OpenProcessTo(CRawImage* target, bool usable, bool viaCopy = false)
    {
        if (!usable || target == nullptr)
            return 0;
        if (target == m_pSource)
            return viaCopy ? ProcessInPlaceViaCopy() : Process();
        return std::nullopt;
    }

    // The usual in-place form: run the operator from the source back into the source. The source's pixels move into
    // the operator's temporary source rather than being copied; the result is what a run from a copy gives.
    int ProcessInPlaceViaCopy();

    CRawImage* m_pSource = nullptr;
};

// The ProcessTo of the whole-image rotations after its opening: option 1, 2 or 3 turns the source a quarter
// clockwise, a half or a quarter anticlockwise; any other rotates it by angle (an angle below 1e-7 writes nothing
// and succeeds) in the operator's form for its bit count, 1, 8 or 24 (0 for any other).
template <class Rotation>
int TurnOrRotate(Rotation& op, const CRawImage& source, CRawImage* target, unsigned long option, double angle)
{
    switch (option) {
    case 1:
        return op.RotateClockWise(target);
    case 2:
        return op.Rotate180(target);
    case 3:
        return op.RotateAntiClockWise(target);
    default:
        break;
    }
    if (std::fabs(angle) < 1e-7)
        return 1;
    switch (source.m_nBitCount) {
    case 1:
        return op.RotateBinImage(target);
    case 8:
        return op.RotateGrayImage(target);
    case 24:
        return op.RotateColorImage(target);
    default:
        return 0;
    }
}

// An analyser measures its source and writes its answer through Analyse's argument.
class CImageAnalyzer
{
public:
    explicit CImageAnalyzer(CRawImage* source) : m_pSource(source) {}
    virtual ~CImageAnalyzer() = default;
    virtual int Analyse(void* result) = 0;

protected:
    CRawImage* m_pSource = nullptr;
};
