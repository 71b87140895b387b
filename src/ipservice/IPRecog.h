// CIPRecog: the service's bridge to the character recognition engine. Its state is process-wide, so every
// short-lived CIPRecog object shares one engine directory, one platform and one recogniser sub type; the engine
// is reached through its flat Quelby functions, held in a table of entries that a test may replace.
#pragma once

#include "engine/QuelbyTypes.h"
#include "image/RawImage.h"

enum enPlatform {
    kPlatformCard = 0,
    kPlatformBusinessCard = 1,
};

class CIPRecog
{
public:
    // The engine's entry points the bridge calls.
    struct EngineEntries
    {
        int (*init)(int mainType, int subType, char* directory);
        int (*setParameter)(int mainType, int subType, int filterType, int fillingMethod);
        int (*recogChar)(OCR_REGION* region, OCR_RESULT* result);
    };
    // The real engine's entries.
    static const EngineEntries kQuelbyEntries;

    // Bytes of the engine directory text, terminator included.
    static constexpr int kInstallDirBytes = 1024;

    // Stores the directory as UTF-8; 0, or -1 (nothing changed) when null or longer than the buffer holds: a cut
    // directory would name another one.
    static int SetEngineDirectory(const wchar_t* dir);
    // Accepts 0 and 1: 1 when stored, 0 (nothing changes) for another value.
    static int SetPlatform(int platform);

    void SetType(int subType);
    void ReInit();
    // QuelbyInit(main, sub, directory): 0 and m_bInit set when the engine is ready, 1 otherwise.
    int RecogInit(QUELBYMAINTYPE mainType, int subType);
    // 1 when QuelbySetParameter refused, else 0.
    int SetRecogParameter(QUELBYMAINTYPE mainType, int a, int b, int c);
    // Initialises the engine (on every call) and sets its parameters; true when both succeeded.
    bool RecogKernerInit(QUELBYMAINTYPE mainType, int subType, int a, int b);
    // Reads one character of image inside rect: 2 for an empty rectangle (the engine is not called), otherwise the
    // engine's answer; the result's rectangle is the region's as the engine left it.
    int RecogChar(CRawImage* image, OCR_RESULT& result, tagRECT rect);
    // Initialises main type 1 with sub type sub (parameters 257, 1) and reads as RecogChar; 1 when that fails.
    int RecogChar2017(CRawImage* image, OCR_RESULT& result, tagRECT rect, int sub);
    // Initialises main type 1 for the current platform: sub type 12 on the business-card platform, else the
    // service's sub type.
    bool SetPlatformRecogInfo();

    static inline bool m_bInit = false;
    static inline char lpInstallDir[kInstallDirBytes] = {};
    static inline int m_currPlatform = kPlatformCard;
    static inline int m_nQuelbySubType = -1;
    static inline const EngineEntries* m_pEngine = &kQuelbyEntries;
};
