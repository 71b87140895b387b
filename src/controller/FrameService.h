// The image-analysis service as the controller's camera calls reach it: settings, the side-line confirmation,
// the corner searches, the clarity measure and the border detection. The default form forwards to the service's
// flat functions; tests put a recording fake in its place (CProcess::UseFrameService).
#pragma once

// All calls except the destructor are pure virtual, so a fake has to define every one before it
// can be created. Measured values come back through reference parameters, separately from the
// returned int.
class IFrameService
{
public:
    // Lets an implementation be destroyed through a pointer to the interface.
    virtual ~IFrameService() = default;
    virtual int SetROI(int left, int top, int right, int bottom) = 0;
    virtual int SetMinRegionInfo(int minWidth, int minHeight, double ratio) = 0;
    virtual int SetIDCardType(int type) = 0;
    virtual int SetDetectSideLineMethod(int method) = 0;
    virtual int SetVideoStreamDetectSideLineMethod(int method) = 0;
    virtual int IsDetectRegionValid(bool on) = 0;
    virtual int IsDetect180Rotate(bool on) = 0;
    // This setter, SetCardScale and SetExpandCardType return nothing, so a caller cannot learn
    // from them whether the values were accepted.
    virtual void SetPixClear(int threshold) = 0;
    virtual void SetCardScale(int width, int height) = 0;
    virtual int SetGradientRegion(int left, int top, int right, int bottom) = 0;
    virtual void SetExpandCardType(int productType, int width, int height) = 0;
    // The picture is passed as one block with no row stride, so caller and implementation must
    // agree on the row length for the given width and bit count.
    virtual int LoadImageData(unsigned char* data, int width, int height, int bitCount) = 0;
    virtual int ConfirmSideLine(unsigned char* data, int width, int height, int bitCount, float& a1, float& a2,
                                float& a3, float& a4) = 0;
    // Takes no picture, unlike ConfirmSideLine, so an implementation has to hold whatever picture
    // data it needs itself.
    virtual int ConfirmSideLineEx(int option, float& angle) = 0;
    virtual int GetConfirmRegion(int& left, int& top, int& right, int& bottom) = 0;
    virtual int IsRotateConfirmRegion(bool& rotated) = 0;
    // Four lines, each x1, y1, x2, y2.
    virtual int GetSideLine(int (&lines)[16]) = 0;
    // Corners x1, y1 .. x4, y4: top-left, top-right, bottom-left, bottom-right.
    virtual int GetFourCorners(int (&corners)[8]) = 0;
    // The parameter is a reference to an array of exactly eight ints, so the compiler refuses a
    // buffer of another length or a plain pointer.
    virtual int GetFourCornersRT(int (&corners)[8]) = 0;
    virtual int GetDrawCorners(int (&corners)[8]) = 0;
    virtual int GetRegionGradient(unsigned char* data, int width, int height, int bitCount, int mode) = 0;
    virtual int GetRegionGradientEx(int mode) = 0;
    // Takes a table of row pointers, not the single block used by LoadImageData, so the two
    // picture arguments cannot be exchanged.
    virtual int DetectCardBorderEx(unsigned char** rows, int width, int height, int bitCount, bool& quadrilateral,
                                   bool& flag2, int (&corners)[8], bool option1, float value, bool option2) = 0;
    virtual int GetProdDirectAngle(int& direction, float& angle) = 0;
};

// The service of the library (the IP functions of service/IPExports.h).
class CIPFrameService final : public IFrameService
{
public:
    // The declarations below mirror the interface, and override turns a mismatch into a compile
    // error. A changed signature therefore has to be changed in both classes and in any fake.
    int SetROI(int left, int top, int right, int bottom) override;
    int SetMinRegionInfo(int minWidth, int minHeight, double ratio) override;
    int SetIDCardType(int type) override;
    int SetDetectSideLineMethod(int method) override;
    int SetVideoStreamDetectSideLineMethod(int method) override;
    int IsDetectRegionValid(bool on) override;
    int IsDetect180Rotate(bool on) override;
    void SetPixClear(int threshold) override;
    void SetCardScale(int width, int height) override;
    int SetGradientRegion(int left, int top, int right, int bottom) override;
    void SetExpandCardType(int productType, int width, int height) override;
    // The data pointer is not const, so the signature does not promise that the caller's pixels
    // stay unchanged.
    int LoadImageData(unsigned char* data, int width, int height, int bitCount) override;
    int ConfirmSideLine(unsigned char* data, int width, int height, int bitCount, float& a1, float& a2, float& a3,
                        float& a4) override;
    int ConfirmSideLineEx(int option, float& angle) override;
    int GetConfirmRegion(int& left, int& top, int& right, int& bottom) override;
    int IsRotateConfirmRegion(bool& rotated) override;
    int GetSideLine(int (&lines)[16]) override;
    int GetFourCorners(int (&corners)[8]) override;
    int GetFourCornersRT(int (&corners)[8]) override;
    int GetDrawCorners(int (&corners)[8]) override;
    int GetRegionGradient(unsigned char* data, int width, int height, int bitCount, int mode) override;
    int GetRegionGradientEx(int mode) override;
    int DetectCardBorderEx(unsigned char** rows, int width, int height, int bitCount, bool& quadrilateral, bool& flag2,
                           int (&corners)[8], bool option1, float value, bool option2) override;
    int GetProdDirectAngle(int& direction, float& angle) override;
};
