// CRecog: where field location talks to the character recognition engine. It starts engines and sets their
// parameters from a unit's engine descriptions, reads single characters and whole lines of a recognition setting
// through the engine's flat functions, lets the locator choose the engine of every character box, decides the hyphen
// against the ideograph U+4E00 by widths, and corrects a recognised line against the unit's regular expression.
//
// Boxes are rectangles with right and bottom exclusive, in the setting's images; RecogAllChar turns the results'
// rectangles into page positions by the setting's line rectangle.
#pragma once

#include "engine/QuelbyTypes.h"
#include "locate/RegExp.h"
#include "templates/QuelbyIndex.h"
#include "templates/RecogUnit.h"

#include <cstddef>

class CRawImage;

class CRecog
{
public:
    // Size of the engine directory handed to every engine start, terminator included.
    static constexpr size_t kInstallDirBytes = 1024;

    // The engine directory for every engine start, as UTF-8. 0; 1 when it does not fit (the directory is then
    // empty, so that no engine starts from a cut path).
    static int SetEngineDirectory(const wchar_t* directory);
    static const char* EngineDirectory() { return lpInstallDir; }

    // 0 when the engine is started (at once when its flag is set), 1 when the engine does not start.
    int RecogInit(CQuelbyInfo& engine);
    // Sets the engine's main type, sub type, filter and filling method for the next readings; 0, or 1 when the
    // engine refuses them.
    int SetRecogParameter(const CQuelbyInfo& engine);
    // Reads character box `box` of the setting with engine `engine` of its list into result, the box clipped to the
    // image. 0 done; 1 refused (an index out of range, not a single-character engine, an image type other than 0
    // and 1, the engine did not start or refused the character); 2 nothing of the box inside the image.
    int RecogChar(CRecogInfo& setting, const int& box, const int& engine, OCR_RESULT& result);
    // Reads one character of any image with the general engine (main type 1, sub type 7, filter 511, filling
    // method 1); the box is not clipped. 0 done, 1 the engine did not start, 2 empty box, 3 the engine refused the
    // character (the result then holds zeros).
    int RecogCharEx(CRawImage* image, OCR_RESULT& result, tagRECT box);
    // Reads the whole image chosen by the engine as one line with a line engine; the setting's boxes and results
    // become the line's. 0 done, 1 not a line engine, 2 engine start or parameters failed, 3 no characters or a
    // count outside nMinElementNum .. nMaxElementNum (the setting unchanged).
    int RecogRegion(CRecogInfo& setting, const CQuelbyInfo& engine);
    // Reads every character box, choosing the engine per box (with `recognise`; else only the engine indices are
    // set), then lets the first line engine of main type 4 read the whole line; result positions become page
    // positions. 0, or 1 when the setting has no engines.
    int RecogAllChar(CRecogInfo& setting, bool recognise);
    // Hyphen against U+4E00 by character widths, when the expression holds "\S" and a hyphen; first candidates only.
    int ConFirmSpecialChar(CRecogInfo& setting);
    // Saves the results, decides hyphens, then forces or swaps candidates until the first candidates match the
    // unit's expression or no correction helps. 0.
    int ProcessRecogResult(CRecogInfo& setting);

private:
    static char lpInstallDir[kInstallDirBytes];
    CRegExp m_regExp;
};
