// Bases of the single-purpose image operators and analysers that the operations of CRawImage run.
#pragma once

#include "image/RawImage.h"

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
    // The usual in-place form: run the operator from the source back into the source. The source's pixels move into
    // the operator's temporary source rather than being copied; the result is what a run from a copy gives.
    int ProcessInPlaceViaCopy();

    CRawImage* m_pSource = nullptr;
};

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
