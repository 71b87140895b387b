// The interface of librecog.so, the text-line recogniser that the character engine loads at run time.
// Plain C declarations so that the engine can name the record and the three function types without linking to the
// library; only these three functions leave librecog.so.
#pragma once

#include <stddef.h>
#include <stdint.h>

#define RECOG_API __attribute__((visibility("default")))

// The characters of the last line read through one recogniser. The caller hands InitRecog a zero-filled record from
// malloc or calloc, or a null pointer (InitRecog then allocates one); from a successful start on the record belongs to
// the library and ReleaseRecog frees it, while a failed start leaves it the caller's. The five arrays belong to the
// library, hold nCount entries each and stay valid until the next TextLineRecog or ReleaseRecog on the same record. One
// entry per UTF-16 code unit: a character above U+FFFF takes two entries (a surrogate pair) with the same box. Boxes
// are in pixels of the line image passed to TextLineRecog, origin at its top-left corner, right and bottom exclusive.
// A blank (code 32), its box spanning the gap, stands before each word that follows white space (none between Chinese
// characters, never at the start); a word without ink in the line is left out. Layout: five pointers, then the 16-bit
// count and 16 unused bits (24 bytes with 32-bit pointers, 48 with 64-bit).
typedef struct RECOG_HANDLE
{
    uint16_t* pCodes;
    uint16_t* pLeft;
    uint16_t* pTop;
    uint16_t* pRight;
    uint16_t* pBottom;
    uint16_t nCount;
    uint16_t nUnused;
} RECOG_HANDLE;

#ifdef __cplusplus
static_assert(sizeof(void*) != 4 || sizeof(RECOG_HANDLE) == 24, "record layout");
static_assert(offsetof(RECOG_HANDLE, nCount) == 5 * sizeof(void*), "record layout");
extern "C" {
#endif

// Languages of the recogniser.
enum { RECOG_LANGUAGE_LATIN = 0, RECOG_LANGUAGE_CHINESE = 1 };

// Starts a recogniser for a language (1 simplified Chinese; 0 and every other value English) and leaves its record
// in *slot. The model "eng.traineddata" or "chi_sim.traineddata" is read from directory when that directory holds
// it, else from the system's data folder. Answers 1 on success, 0 on failure (null slot, missing or unreadable
// model); on failure *slot is unchanged.
RECOG_API int InitRecog(RECOG_HANDLE** slot, int language, const char* directory);

// Reads one text line from width x height bytes of 8-bit grey (0 black, 255 white), rows top-down without padding,
// into the record *slot (language is not used: the record's recogniser knows its own). Answers 1 when the line was
// read (possibly as no characters), 0 when the input was refused (null or unknown record, null pixels, a side below
// 1 or above 65535, more than 2^22 pixels) or recognition failed; a record that was found holds 0 characters then.
RECOG_API int TextLineRecog(unsigned char* pixels, int width, int height, RECOG_HANDLE** slot, int language);

// Releases the recogniser of a record, the arrays it holds and the record itself (with free). A null record, or one
// the library did not start, is ignored. language is not used.
RECOG_API void ReleaseRecog(RECOG_HANDLE* handle, int language);

typedef int (*InitRecogFn)(RECOG_HANDLE** slot, int language, const char* directory);
typedef int (*TextLineRecogFn)(unsigned char* pixels, int width, int height, RECOG_HANDLE** slot, int language);
typedef void (*ReleaseRecogFn)(RECOG_HANDLE* handle, int language);

#ifdef __cplusplus
}
#endif
