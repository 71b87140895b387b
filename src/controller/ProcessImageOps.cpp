// The image operations the host calls between loading and recognising: the card cut out by the service's
// auto-cropper, the orientation turns, the auto-processing units of a document template, and resampling.
#include "controller/CropService.h"
#include "controller/Process.h"

#include "service/IPExports.h"
#include "templates/units/RotateImage.h"

#include <algorithm>
#include <cmath>

using namespace idcard;

// Thin forwards to the IP service calls: with them behind ICropService, the crop loop in
// AutoCropImage works against whichever cropper it is handed.
int CIPCropService::SetTiltCorrectionInfo(float minAngle, float maxAngle, int p1, int p2)
{
    return IPSetTiltCorrectionInfo(minAngle, maxAngle, p1, p2);
}

int CIPCropService::AutoCropImage(unsigned char** rows, int width, int height, int bitCount, int cropType, int& count,
                                  bool& flag)
{
    return IPAutoCropImage(rows, width, height, bitCount, cropType, count, flag);
}

// Index 0 is the one asked for below, and only after the cropper has reported a positive count for
// the same picture.
int CIPCropService::GetCropRegion(int index, int& left, int& top, int& right, int& bottom, int& direction, float& angle)
{
    return IPGetCropRegion(index, left, top, right, bottom, direction, angle);
}

int CProcess::AutoCropImage(int type)
{
    CIPCropService service;
    return AutoCropImage(type, service);
}

// Each image is handed to the cropper on its own, with a fresh count and flag, so that an image where no card is
// found keeps its picture rather than taking an earlier image's rectangle.
int CProcess::AutoCropImage(int type, ICropService& service)
{
    // A negative service type means the requested type has no counterpart in the cropper; the call
    // ends before an image is touched.
    int cropType = AutoCropServiceType(type, false);
    if (cropType < 0 || !m_bImageLoaded || m_vecImages.empty())
        return kImageOpNotRun;
    for (CRawImagePlus& plus : m_vecImages) {
        // The cropper takes writable row pointers, so it is given a copy; the stored picture
        // changes only when a crop has succeeded.
        CRawImage copy(plus.srcImage);
        if (copy.Rows() == nullptr)
            continue;
        // Only type 2, which ProcessImage sends for operation 1, sets tilt limits, and it does so
        // before the cropper runs on each image.
        if (type == 2)
            service.SetTiltCorrectionInfo(0.005f, 0.3f, 1, 1);
        // Starting below zero makes a count the cropper leaves untouched read as no card found.
        int count = -1;
        bool flag = false;
        service.AutoCropImage(copy.Rows(), copy.m_nWidth, copy.m_nHeight, copy.m_nBitCount, cropType, count, flag);
        if (count <= 0)
            continue;
        tagRECT region = {0, 0, 0, 0};
        int direction = -1;
        float angle = 0.0f;
        service.GetCropRegion(0, region.left, region.top, region.right, region.bottom, direction, angle);
        CRawImage cropped;
        // Both the answer and the rows are tested: if either fails, this image keeps its old
        // picture and its processed copy.
        if (copy.Crop(&cropped, region) && cropped.Rows() != nullptr) {
            plus.srcImage = cropped;
            plus.dstImage = CRawImage(); // the processed copy is made afresh from the new picture
        }
    }
    // The answer tells that the loop ran, not that a card was cut: it is the same when no image
    // was changed.
    return kImageOpRan;
}

int CProcess::ProcessImage(int operation)
{
    switch (operation) {
    case 1:
        return AutoCropImage(2);
    case 2:
        return RotateImage();
    case 3:
        return CheckColor();
    default:
        return kImageOpNotRun;
    }
}

// The orientation is decided on the first image and applied to it; every further image gets the same turn.
int CProcess::TurnLikeFirst(int mode, unsigned long threeQuarterOption)
{
    // Both must hold, as the first image is read through front(), which is undefined on an empty
    // list.
    if (!m_bImageLoaded || m_vecImages.empty())
        return kImageOpNotRun;
    CRotateImage rotate;
    // AutoRotate answers the turn it chose. At 0 or below nothing needs turning, so the processed
    // copies stay and the call still counts as run.
    int d = rotate.AutoRotate(m_vecImages.front().srcImage, mode);
    if (d <= 0)
        return kImageOpRan;
    // Processed copies are made afresh from the turned pictures.
    for (CRawImagePlus& plus : m_vecImages)
        plus.dstImage = CRawImage();
    // Starts at 1 because AutoRotate has already turned the first image; including it here would
    // turn it twice.
    for (size_t i = 1; i < m_vecImages.size(); ++i) {
        CRawImage& image = m_vecImages[i].srcImage;
        if (image.Rows() == nullptr)
            continue;
        if (d == 1)
            image.Rotate(nullptr, 1, 0.0);
        else if (d == 2)
            image.Rotate(nullptr, 2, 0.0);
        else if (threeQuarterOption == 3)
            image.Rotate(nullptr, 3, 0.0);
        else {
            // Any positive d other than 1 and 2 counts as the three-quarter turn. It is made
            // either by code 3 in one call or, when the option is not 3, by code 1 followed by
            // code 2.
            image.Rotate(nullptr, 1, 0.0);
            image.Rotate(nullptr, 2, 0.0);
        }
    }
    return kImageOpRan;
}

// The host chooses the mode; option 0 makes a three-quarter turn of the further images in two
// calls.
int CProcess::AutoRotateImage(int mode)
{
    return TurnLikeFirst(mode, 0);
}

// Fixed mode 3, with a three-quarter turn made in one call.
int CProcess::RotateImage()
{
    return TurnLikeFirst(3, 3);
}

// Only records the choice. Call it before SetProcessType, which looks up the template by this main
// id and sets the steps of this mode; clearing the flag stops steps prepared for an earlier choice
// from being run as they are.
void CProcess::SetParameter(int mode, int mainId)
{
    if (!m_bInitialised)
        return;
    m_nAutoProcessMode = mode;
    m_nAutoProcessMainId = mainId;
    m_bAutoProcessLoaded = false;
}

// Compares only the first template of each family and skips empty families. The pointer goes into
// m_vecTemplates, so it must not be kept across a change of that list; null means no family has
// this main id.
const CIDCardTemplate* CProcess::AutoProcessSource() const
{
    for (const std::vector<CIDCardTemplate>& family : m_vecTemplates)
        if (!family.empty() && family.front().nMainDocumentID == m_nAutoProcessMainId)
            return &family.front();
    return nullptr;
}

void CProcess::SetProcessType(int type, int value)
{
    if (!m_bInitialised)
        return;
    // Type and value are remembered even when no template matches; the flag then stays false.
    m_nProcessType = type;
    m_nProcessValue = value;
    m_bAutoProcessLoaded = false;
    const CIDCardTemplate* source = AutoProcessSource();
    if (source == nullptr)
        return;
    // The template is assigned to the member and the settings go to that member's steps, where
    // RunAutoProcessUnits finds them.
    m_AutoProcessTemplate = *source;
    for (CAutoProcess::AutoProcessMode& mode : m_AutoProcessTemplate.vecAutoProcess) {
        if (mode.nMode != m_nAutoProcessMode)
            continue;
        for (CAutoProcess& step : mode.vecAutoProcess) {
            step.RemoveTemporaryData();
            step.SetProcessType(type, value);
        }
    }
    m_bAutoProcessLoaded = true;
}

// Runs the steps of the auto-process template's modes numbered as the auto-process mode over the current images:
// 0, or the first non-zero answer of a step when stopOnFailure is set.
int CProcess::RunAutoProcessUnits(bool stopOnFailure)
{
    // Read once from the first image before any step runs, so later steps get the same numbers
    // even if an earlier one resized the picture. With no images all four are 0.
    int width = 0, height = 0, resolutionX = 0, resolutionY = 0;
    if (!m_vecImages.empty()) {
        const CRawImagePlus& first = m_vecImages.front();
        width = first.srcImage.m_nWidth;
        height = first.srcImage.m_nHeight;
        resolutionX = first.nResolutionX;
        resolutionY = first.nResolutionY;
    }
    const int* c = m_nFrameCorners;
    for (CAutoProcess::AutoProcessMode& mode : m_AutoProcessTemplate.vecAutoProcess) {
        if (mode.nMode != m_nAutoProcessMode)
            continue;
        for (CAutoProcess& step : mode.vecAutoProcess) {
            // Leftovers of an earlier run go first, then region, corners and resolution are set,
            // and only then is the step converted to the image size and run. Keep this order when
            // adding a setting.
            step.RemoveTemporaryData();
            step.SetCropInfo(m_rcConfirm, m_bConfirmHalfTurn, m_fSideLineAngle);
            step.SetFourConers(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
            step.SetResolution(resolutionX, resolutionY);
            step.Convert(width, height);
            // All steps are given the same image list, so whatever one step changes in it is the
            // input of the next.
            int code = step.ProcessImageALL(m_vecImages, 0);
            // Without stopOnFailure the code is dropped and the remaining steps still run.
            if (stopOnFailure && code != kOk)
                return code;
        }
    }
    return kOk;
}

int CProcess::AutoProcessImage()
{
    if (!m_bInitialised)
        return kAutoProcessNotInitialised;
    // Steps prepared by SetProcessType run as they stand only in mode 0, and there the first
    // failure is answered. Every other case assigns the template anew below, which replaces the
    // prepared steps, and ignores step failures.
    if (m_bAutoProcessLoaded && m_nAutoProcessMode == 0)
        return RunAutoProcessUnits(true);
    const CIDCardTemplate* source = AutoProcessSource();
    if (source != nullptr) {
        m_AutoProcessTemplate = *source;
        RunAutoProcessUnits(false);
    }
    // Marks the frame as done, so that NV21toRGBProcess returns at once instead of converting and
    // cropping it again; ResetImageData clears the mark.
    if (m_nAutoProcessMode == 1)
        m_bFrameProcessed = true;
    return source != nullptr ? kOk : kAutoProcessNoTemplate;
}

// Scales the image up so that it covers width x height, bilinearly; an image already larger than 1279 x 959 is
// left alone.
int CProcess::ResizeImage(CRawImage& image, int width, int height)
{
    const int w = image.m_nWidth, h = image.m_nHeight;
    // Both sides must exceed the limit: 1280 x 960 is left alone, 1280 x 900 goes on to be scaled.
    if (w > 1279 && h > 959)
        return 0;
    const int bits = image.m_nBitCount;
    if ((bits != 8 && bits != 24) || w <= 0 || h <= 0 || image.Rows() == nullptr)
        return -1;
    // The larger ratio serves both sides, which keeps the proportions and covers the target. For
    // example, 640 x 480 asked to cover 1280 x 1024 has ratios 2 and 2.133; the second gives 1365
    // x 1024.
    const double s = std::max(static_cast<double>(width) / w, static_cast<double>(height) / h);
    const int nw = static_cast<int>(std::floor(0.5 + w * s));
    const int nh = static_cast<int>(std::floor(0.5 + h * s));
    if (nw <= 0 || nh <= 0)
        return -1;
    CRawImage out;
    if (!out.Init(nw, nh, bits, CDib::kDefaultResolution))
        return -1;
    const int channels = bits / 8;
    for (int y = 0; y < nh; ++y) {
        // Maps an output row back to the source. At s = 2, row 3 falls on 1.5, so source rows 1
        // and 2 weigh one half each.
        const double sy = y / s;
        const int j = static_cast<int>(std::floor(sy));
        const double fy = sy - j;
        // The clamp keeps the lower neighbour inside the picture: with 480 rows at s = 2, output
        // row 959 falls on 479.5 and would otherwise read row 480.
        const int j0 = std::min(j, h - 1), j1 = std::min(j + 1, h - 1);
        const unsigned char* r0 = image.Row(j0);
        const unsigned char* r1 = image.Row(j1);
        unsigned char* dst = out.Row(y);
        for (int x = 0; x < nw; ++x) {
            const double sx = x / s;
            const int i = static_cast<int>(std::floor(sx));
            const double fx = sx - i;
            const int i0 = std::min(i, w - 1), i1 = std::min(i + 1, w - 1);
            for (int ch = 0; ch < channels; ++ch) {
                double v = (1 - fy) * (1 - fx) * r0[i0 * channels + ch] + (1 - fy) * fx * r0[i1 * channels + ch] +
                           fy * (1 - fx) * r1[i0 * channels + ch] + fy * fx * r1[i1 * channels + ch];
                // The four weights sum to 1, so the cap only catches floating-point excess above
                // 255; the fraction is cut off, not rounded.
                dst[x * channels + ch] = static_cast<unsigned char>(std::min(v, 255.0));
            }
        }
    }
    // Assigned last, because the loops read from image until the final pixel; a refusal above
    // leaves it as it was.
    image = out;
    return 0;
}
