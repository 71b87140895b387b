// The image-analysis service's auto-cropper as the controller's image operations reach it. The default form
// forwards to the service's flat functions; tests put a recording fake in its place.
#pragma once

class ICropService
{
public:
    virtual ~ICropService() = default;
    virtual int SetTiltCorrectionInfo(float minAngle, float maxAngle, int p1, int p2) = 0;
    virtual int AutoCropImage(unsigned char** rows, int width, int height, int bitCount, int cropType, int& count,
                              bool& flag) = 0;
    virtual int GetCropRegion(int index, int& left, int& top, int& right, int& bottom, int& direction,
                              float& angle) = 0;
};

// The service of the library (IPSetTiltCorrectionInfo, IPAutoCropImage, IPGetCropRegion).
class CIPCropService final : public ICropService
{
public:
    int SetTiltCorrectionInfo(float minAngle, float maxAngle, int p1, int p2) override;
    int AutoCropImage(unsigned char** rows, int width, int height, int bitCount, int cropType, int& count,
                      bool& flag) override;
    int GetCropRegion(int index, int& left, int& top, int& right, int& bottom, int& direction, float& angle) override;
};
