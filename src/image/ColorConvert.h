// Conversions between the 1-, 8- and 24-bit pixel formats, and the upside-down copy. Each operator writes its
// target (the source stays as it is) or, through Process(), replaces its source.
#pragma once

#include "image/ImageProcessor.h"

// 8-bit grey to 24-bit: each grey value in all three bytes.
class CGrayToTrueColor : public CImageProcessor
{
public:
    explicit CGrayToTrueColor(CRawImage* source) : CImageProcessor(source) {}
    int ProcessTo(CRawImage* target) override;
    int Process() override;
};

// 1-bit to 8-bit grey: black 0, white 255.
class CBinToGray : public CImageProcessor
{
public:
    explicit CBinToGray(CRawImage* source) : CImageProcessor(source) {}
    int ProcessTo(CRawImage* target) override;
    int Process() override;
};

// 1-bit to 24-bit: black 0, 0, 0, white 255, 255, 255.
class CBinToTrueColor : public CImageProcessor
{
public:
    explicit CBinToTrueColor(CRawImage* source) : CImageProcessor(source) {}
    int ProcessTo(CRawImage* target) override;
    int Process() override;
};

// Upside-down copy: target row i is source row height - 1 - i.
class CFlipVert : public CImageProcessor
{
public:
    explicit CFlipVert(CRawImage* source) : CImageProcessor(source) {}
    int ProcessTo(CRawImage* target) override;
    int Process() override;
};
