// The flat exported functions of the character recognition engine, over three process-wide objects: the engine
// registry, the line recogniser adapter and the characters of the last line recognition. All answer a signed
// 32-bit code, 0 for success; nothing is thrown.
#pragma once

#include "base/Export.h"
#include "engine/QuelbyTypes.h"

extern "C" {

// Main type 1 loads the engine of a sub type from the directory (ending with the separator), answering its status
// (0 ready, 1 failed); main type 4 starts the line recogniser for language = sub type (0, 1 or 2); else 1.
IDCARD_API int QuelbyInit(int mainType, int subType, char* directory);
// Main type 1 releases one sub type, main type 4 the line recogniser; 0, or 1 for another main type.
IDCARD_API int QuelbyFree(int mainType, int subType);
// Releases every engine and the line recogniser; 0.
IDCARD_API int QuelbyFreeALL();
// Stores main type, sub type, class filter and filling method for the next recognitions; 0.
IDCARD_API int QuelbySetParameter(int mainType, int subType, int filterType, int fillingMethod);
// Does nothing (the recognition front applies extra filters itself); 0.
IDCARD_API int QuelbySetFilterPlus();
// Reads one character with the stored parameters (main type 1 only). The rectangle is clipped to the image; 8-bit
// and 1-bit rows are read. 0 done; 1 refused: an empty rectangle, null pointers or another main type leave the
// result untouched, every later refusal (engine not ready, nothing of the rectangle inside the image, no rows, a bit
// count other than 8 and 1, class range 0) leaves it zeroed.
IDCARD_API int QuelbyRecogChar(OCR_REGION* region, OCR_RESULT* result);
// Reads the region as one text line (main type 4) into the line results: 0 done, 1 not ready or another main
// type, 2 bad bit count or no pixels.
IDCARD_API int QuelbyRecogRegion(OCR_REGION* region);
// Copies the line results when results is given and *count holds them all; else writes their number into *count.
// 0, or 1 when count is null.
IDCARD_API int QuelbyGetRegionResult(OCR_RESULT* results, int* count);
// Appends one grey sample to the sample file when the stored engine is a ready sub type 6 to 10; always 1.
IDCARD_API int SavePntFile(char* path, unsigned char* pixels, int code, int height, int width);
}

namespace libIDCardQuelby {
class CGeneralRecog;
class CTesseract400;
// The process-wide objects behind the flat functions (for tests and the image-analysis bridge).
CGeneralRecog& GeneralRecog();
CTesseract400& LineRecognizer();
} // namespace libIDCardQuelby
