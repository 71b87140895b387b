/* A stand-in line recogniser with the three exports of the real one. It "reads" a line by reporting the characters
 * that the test scripted through FakeRecogScript, with their boxes, and records the pixel block it was given. */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

typedef struct
{
    uint16_t* codes;
    uint16_t* left;
    uint16_t* top;
    uint16_t* right;
    uint16_t* bottom;
    uint16_t count;
    uint16_t unused;
} Handle;

static uint16_t s_codes[64], s_left[64], s_top[64], s_right[64], s_bottom[64];
static int s_count;
static int s_refuse;
static int s_lastWidth, s_lastHeight, s_lastLanguage, s_inits, s_releases;
static unsigned char s_lastPixels[4096];

EXPORT void FakeRecogScript(int count, const uint16_t* codes, const uint16_t* boxes, int refuseInit)
{
    s_count = count > 64 ? 64 : count;
    for (int k = 0; k < s_count; ++k) {
        s_codes[k] = codes[k];
        s_left[k] = boxes[4 * k];
        s_top[k] = boxes[4 * k + 1];
        s_right[k] = boxes[4 * k + 2];
        s_bottom[k] = boxes[4 * k + 3];
    }
    s_refuse = refuseInit;
}

EXPORT int FakeRecogLast(int* width, int* height, int* language, unsigned char* pixels, int capacity, int* inits,
                         int* releases)
{
    *width = s_lastWidth;
    *height = s_lastHeight;
    *language = s_lastLanguage;
    *inits = s_inits;
    *releases = s_releases;
    int n = s_lastWidth * s_lastHeight;
    if (n > capacity)
        n = capacity;
    memcpy(pixels, s_lastPixels, n > 0 ? n : 0);
    return n;
}

EXPORT int InitRecog(Handle** slot, int language, const char* directory)
{
    (void)language;
    (void)directory;
    ++s_inits;
    if (s_refuse)
        return 0;
    Handle* h = *slot;
    h->codes = s_codes;
    h->left = s_left;
    h->top = s_top;
    h->right = s_right;
    h->bottom = s_bottom;
    return 1;
}

#ifndef FAKE_RECOG_INIT_ONLY
EXPORT int TextLineRecog(unsigned char* pixels, int width, int height, Handle** slot, int language)
{
    s_lastWidth = width;
    s_lastHeight = height;
    s_lastLanguage = language;
    int n = width * height;
    if (n > (int)sizeof(s_lastPixels))
        n = sizeof(s_lastPixels);
    memcpy(s_lastPixels, pixels, n);
    (*slot)->count = (uint16_t)s_count;
    return s_count;
}

EXPORT void ReleaseRecog(Handle* handle, int language)
{
    (void)language;
    ++s_releases;
    free(handle); /* a started record belongs to the library */
}
#endif
