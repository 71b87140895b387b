// CSIDDLCrop: the slot for an outside, model-based identity-card cropper. The library provides none and nothing in
// it sets the loaded flag, so every request through the slot is refused. A provider would set bIsInit and the
// entries when its model is loaded: an unload entry that releases the model, and a crop entry that takes the
// channel-separated pixels (block c holds byte c of every pixel, row after row) with width, height and channel
// count, writes its result into the caller's int array and answers the code the multi-document cropper reads.
#pragma once

class CSIDDLCrop
{
public:
    using UnloadEntry = void (*)(CSIDDLCrop* slot);
    using CropEntry = int (*)(unsigned char* planes, int width, int height, int channels, int* out);

    // 1 when a model cropper is loaded, else -1; the model path is not used.
    int InitDL(const wchar_t* model);
    // Calls the unload entry (when a cropper is loaded and the entry is set), then clears the flag, the second
    // entry and the crop entry; 0.
    int UnloadDL();
    // -3 while no cropper is loaded or its crop entry is missing; otherwise the entry's answer on the repacked rows.
    int AutoCrop(unsigned char** rows, int w, int h, int channels, int* out);

    static inline bool bIsInit = false;
    void* m_pProvider = nullptr;
    void* m_pSecond = nullptr;
    UnloadEntry m_pUnload = nullptr;
    CropEntry m_pCrop = nullptr;
};
