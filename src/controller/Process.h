// CProcess: the one engine object of the library (MainProcess). It owns all loaded data, runs start-up and
// shutdown, takes images in and drives each recognition request through the other subsystems.
#pragma once

#include "engine/QuelbyTypes.h"

#include <vector>

class CProcess
{
public:
    CProcess();
    ~CProcess();

    // Recognises the current images with the template of these ids: a positive value when that recognition ran,
    // 0 or a negative code otherwise.
    int RecogIDCardClass(int mainId, int subId);
    // The characters read for an output field of the template last recognised, in reading order.
    int GetOcrResult(int fieldIndex, std::vector<OCR_RESULT>& chars);
};

// The process-wide engine object.
extern CProcess MainProcess;
