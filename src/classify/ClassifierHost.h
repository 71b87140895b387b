// CClassifierHost: what the text filter of the light classifier asks of the engine that runs it. The controller
// implements it: it recognises the current images with a classification template and hands over the characters
// read for one field of that template.
#pragma once

#include "engine/QuelbyTypes.h"

#include <vector>

class CClassifierHost
{
public:
    // Recognises the current images with the template of these ids: a positive value when that recognition ran,
    // 0 or a negative code otherwise.
    virtual int RecogIDCardClass(int mainId, int subId) = 0;
    // The characters read for an output field of the template last recognised, in reading order.
    virtual int GetOcrResult(int fieldIndex, std::vector<OCR_RESULT>& chars) = 0;

protected:
    ~CClassifierHost() = default;
};
