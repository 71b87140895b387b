// The exported functions of the classifier library, under plain names. Every one except InitClassifier,
// FreeClassifier, InitTrainer and Train answers 1 while the library is not initialised.
#pragma once

#include "base/Export.h"
#include "image/RawImage.h"

extern "C" {
// 0 when already initialised (nothing is read again) or when the configuration loads; 1 the file does not load
// as XML; 2 no filter; 3 no template.
IDCARD_API int InitClassifier(const wchar_t* configPath);
// Classifies height rows of width pixels (8-bit grey or 24-bit blue, green, red), taken as 300 dpi pixels whose
// resolution for the size tests is xDpi, yDpi: 0 decided, 2 another bit count, a null row table or row, or a
// size below 1 (nothing is copied), 3 no decision.
IDCARD_API int Classify(unsigned char** rows, int width, int height, int bitCount, int xDpi, int yDpi);
// 0 decided; 2 an empty or 1-bit image; 3 no decision.
IDCARD_API int ClassifyImg(CRawImage* image, int xDpi, int yDpi);
// 0; the last result's ids, or -1 and -1 when there is none.
IDCARD_API int GetResult(int* mainId, int* subId);
// As GetResult, and with a result its template name: at most 259 characters and a terminator, so name must
// hold 260 characters.
IDCARD_API int GetResultEx(int* mainId, int* subId, wchar_t* name);
// The valid templates become those of one main id: 0, or 2 for a main id below 1 or no template.
IDCARD_API int SetTemplates(int mainId);
// Adds the templates of a main id with the listed sub ids (sub id 0: all): 0; 2 no template (or main id -1);
// 3 no array or a count below 1.
IDCARD_API int AddTemplate(int mainId, int* subIds, int count);
IDCARD_API int ClearTemplates();
// Selects the filters whose type id shares a bit with the mask (0: all): 0; 2 no filter; 3 none matches (the
// selection stays).
IDCARD_API int SetFilters(int mask);
IDCARD_API void FreeClassifier();
IDCARD_API int InitTrainer();
IDCARD_API int Train();
}
