// Authenticity and quality checks of CProcess: the ultraviolet paper response, the screen-recapture test, glare in
// a camera frame, the bar-code strip of the Thai card and the region of interest that the frame checks use.
#include "classify/ThaiFeature.h"
#include "controller/Process.h"
#include "image/DibReaderWriter.h"

#include <algorithm>
#include <cstdint>
#include <vector>

using namespace idcard;

// Answers questions about whether the held images are genuine and usable, using pixel counts,
// fibre and glare detectors and trained models. The ultraviolet and fibre checks find their source
// pictures by light type through LastSourceOf, while the model checks go through CheckPicture,
// which converts a pending camera frame and hands out the first image's processed copy.
// DetectLightspot instead reads the raw NV21 frame or the first source image, within the rectangle
// stored here, so that rectangle must be set before it runs. Failures come back as result codes.
int CProcess::SetROI(int left, int top, int right, int bottom)
{
    m_rcROI = tagRECT{left, top, right, bottom};
    return kOk;
}

const CRawImage* CProcess::LastSourceOf(LIGHTTYPE light) const
{
    // Walks from the end, so the latest image of that light wins when several are held. The
    // returned pointer refers into m_vecImages and lasts only until that list changes.
    for (auto it = m_vecImages.rbegin(); it != m_vecImages.rend(); ++it)
        if (it->lightType == light)
            return &it->srcImage;
    return nullptr;
}

// A held camera frame that the auto-processing path marked processed but never converted is converted first, so
// that the checks see the colour card.
void CProcess::PrepareCheckPicture()
{
    if (m_nAutoProcessMode == 1 && m_bFrameHeld && m_nFrameFormat == 24 && m_bFrameProcessed && !m_bAutoProcessedFrame)
        NV21toRGBProcess();
}

// Share of dark or strongly coloured ultraviolet pixels where the infrared picture shows white paper, over the
// central area (a tenth off each side). An 8-bit ultraviolet picture is widened to three channels first; a 1-bit
// one has no colour to judge.
int CProcess::CheckUVDocEx(int threshold)
{
    // The threshold is a percentage from 1 to 99. A value outside it gives the same answer as
    // missing pictures or a failed check, so callers cannot tell these cases apart.
    if (threshold < 1 || threshold > 99)
        return kUVNotGenuine;
    const CRawImage* uvSource = LastSourceOf(LIGHT_ULTRAVIOLET);
    const CRawImage* irSource = LastSourceOf(LIGHT_INFRARED);
    if (!uvSource || !irSource || uvSource->IsEmpty() || irSource->IsEmpty())
        return kUVNotGenuine;
    const int W = uvSource->m_nWidth, H = uvSource->m_nHeight;
    // The loop below pairs pixels by position, so both pictures must have the same size.
    if (irSource->m_nWidth != W || irSource->m_nHeight != H)
        return kUVNotGenuine;

    CRawImage uv = *uvSource;
    if (uv.m_nBitCount == 8)
        uv.GrayToTrueColor(nullptr);
    if (uv.m_nBitCount != 24 || uv.m_nWidth != W || uv.m_nHeight != H)
        return kUVNotGenuine;

    // Each step feeds the next: colour to grey, grey to binary, binary back to one byte per pixel.
    // A picture arriving with fewer bits enters the chain further down. The trip through binary
    // leaves only two levels, which is why the loop can test for exactly 255.
    CRawImage ir = *irSource;
    if (ir.m_nBitCount == 24)
        ir.TrueColorToGray(nullptr, -1);
    if (ir.m_nBitCount == 8)
        ir.GrayToBinary(nullptr, 6);
    if (ir.m_nBitCount == 1)
        ir.BinToGray(nullptr);
    if (ir.m_nBitCount != 8 || ir.m_nWidth != W || ir.m_nHeight != H)
        return kUVNotGenuine;

    int64_t white = 0, area = 0, dark = 0, coloured = 0;
    // Integer division sets the margin: with H = 605 the rows run from 60 to 544. Below 10 pixels
    // the margin is zero.
    for (int y = H / 10; y < H - H / 10; ++y) {
        const unsigned char* irRow = ir.Row(y);
        const unsigned char* uvRow = uv.Row(y);
        for (int x = W / 10; x < W - W / 10; ++x) {
            ++area;
            if (irRow[x] != 255)
                continue;
            ++white;
            const int b = uvRow[3 * x], g = uvRow[3 * x + 1], r = uvRow[3 * x + 2];
            const int mean = (b + g + r) / 3;
            // A dark pixel skips the colour test, so no pixel is counted in both groups.
            if (mean < 100) {
                ++dark;
                continue;
            }
            const int hi = std::max({b, g, r}), lo = std::min({b, g, r});
            // The middle channel is what remains after taking off the highest and lowest. For
            // b=180, g=120, r=100 the mean is 133 and the highest leads the middle by 60, so the
            // pixel counts as coloured.
            const int mid = b + g + r - hi - lo;
            if (hi - mid > 29 && mid < 200 && mean < 150)
                ++coloured;
        }
    }
    // Without white pixels the division below has no meaning, and at least 2000 non-white ones are
    // required, so an almost blank infrared picture cannot pass.
    if (white == 0 || area - white < 2000)
        return kUVNotGenuine;
    const float share =
        static_cast<float>(dark) / static_cast<float>(white) + static_cast<float>(coloured) / static_cast<float>(white);
    // Truncated to whole percent and compared strictly: white 50000, dark 9000 and coloured 3750
    // give 0.255, so 25, which passes a threshold of 24 but not 25.
    const int p = static_cast<int>(share * 100.0f);
    return p > threshold ? kUVGenuine : kUVNotGenuine;
}

// Every step-th pixel of every step-th row: a dark picture that is not mostly blue passes.
int CProcess::CheckUVDoc(unsigned char** rows, int width, int height, int bitCount, int step)
{
    if (!rows || bitCount != 24 || step < 1 || width < 1 || height < 1)
        return kUVNotGenuine;
    int64_t samples = 0, blueDominant = 0, blueSum = 0;
    for (int y = 0; y < height; y += step) {
        const unsigned char* row = rows[y];
        if (!row)
            return kUVNotGenuine;
        for (int x = 0; x < width; x += step) {
            const int b = row[3 * x], g = row[3 * x + 1], r = row[3 * x + 2];
            ++samples;
            // Ties count as blue, so a neutral grey pixel is blue-dominant too.
            if (b >= g && b >= r)
                ++blueDominant;
            blueSum += b;
        }
    }
    // Multiplying instead of dividing keeps the limits exact. With 100 samples, a blue sum of 8000
    // and 50 blue-dominant pixels still pass; 8001 or 51 fail.
    if (samples < 10 || blueSum > 80 * samples || 2 * blueDominant > samples)
        return kUVNotGenuine;
    return kUVGenuine;
}

int CProcess::FibreDetect(int type)
{
    const CRawImage* uv = LastSourceOf(LIGHT_ULTRAVIOLET);
    const CRawImage* ir = LastSourceOf(LIGHT_INFRARED);
    if (!uv || !ir)
        return kFibrePictureMissing;
    return m_UVFibre.IsExistFibre(*uv, *ir, type);
}

int CProcess::GetFibrePos(int index, int& left, int& top, int& right, int& bottom)
{
    m_UVFibre.GetFibrePos(index, left, top, right, bottom);
    return kOk;
}

const CRawImage* CProcess::CheckPicture()
{
    if (m_vecImages.empty() || m_vecImages.front().srcImage.m_nWidth <= 0 ||
        m_vecImages.front().srcImage.m_nHeight <= 0)
        return nullptr;
    PrepareCheckPicture();
    // The list is tested again because the conversion just made may have changed it; for the same
    // reason no reference is taken before this point.
    if (m_vecImages.empty())
        return nullptr;
    const CRawImage& processed = m_vecImages.front().dstImage;
    if (processed.m_nWidth <= 0 || processed.m_nHeight <= 0)
        return nullptr;
    return &processed;
}

int CProcess::PredictPicture(libIDCardQuelby::CFeatureExtract& predictor, int option, const wchar_t* modelFile,
                             const wchar_t* rangeFile)
{
    const CRawImage* processed = CheckPicture();
    if (!processed)
        return kPredictNoPicture;
    // The picture is tested first, so a missing picture is reported even when the option is bad as
    // well.
    if (option < 1)
        return kPredictBadOption;
    // The names are appended directly, so m_strEngineDir must already end with a separator.
    CStdStringW model(m_strEngineDir + modelFile), range(m_strEngineDir + rangeFile);
    return predictor.Predict(*processed, model, range);
}

int CProcess::CompleteDetect(int option)
{
    return PredictPicture(m_CompleteDetect, option, L"CompleteDetect.model", L"CompleteDetectnormal.txt");
}

int CProcess::ColorIDCopyPredict(int option)
{
    return PredictPicture(m_ColorCopyDetect, option, L"ColorIDCopyPredict.model", L"ColorIDCopynormal.txt");
}

// Takes the processed copy of the last white-light image, else that of the first image.
int CProcess::IDCopyPredict(int option)
{
    // The first image must have a processed copy even when a later white-light image ends up being
    // used.
    const CRawImage* processed = CheckPicture();
    if (!processed)
        return kPredictNoPicture;
    if (option < 1)
        return kPredictBadOption;
    for (auto it = m_vecImages.rbegin(); it != m_vecImages.rend(); ++it)
        if (it->lightType == LIGHT_WHITE && !it->dstImage.IsEmpty()) {
            processed = &it->dstImage;
            break;
        }
    CRawImage picture = *processed;
    return m_SIDCopy.Predict(picture, m_strEngineDir);
}

int CProcess::GetImageSourceType(int option, int tests)
{
    // The bits of tests select the checks: 1 black-and-white copy, 2 colour copy, 4 screen. The
    // first match ends the search.
    int r = 0;
    if (tests & 1) {
        r = IDCopyPredict(option);
        if (r == 1)
            return kSourceBlackWhiteCopy;
    }
    if (tests & 2) {
        r = ColorIDCopyPredict(option);
        if (r == 1)
            return kSourceColourCopy;
    }
    // Here r is the result of the last copy test that ran, or 0 if none did, so tests = 4 goes
    // straight to the screen test. A negative result stops before it.
    if (r < 0 || !(tests & 4))
        return kSourceNoneFound;
    return MoirePredict(option) == 2 ? kSourceScreen : kSourceNoneFound;
}

int CProcess::MoirePredict(int /*option*/)
{
    // Unlike the other predictions, the option is not checked, so a value below 1 is accepted.
    const CRawImage* processed = CheckPicture();
    if (!processed)
        return kPredictNoPicture;
    CRawImage picture = *processed;
    return m_MoirePredictor.Predict(picture, m_strEngineDir);
}

int CProcess::DetectLightspot()
{
    if (!m_bInitialised)
        return kLightspotNotInitialised;
    const int mainId = m_vecIDs.empty() ? 0 : m_vecIDs.front().GetMainID();
    tagRECT spot;
    if (m_nFrameKind == 0) {
        // The buffer must hold a whole NV21 frame of the stated size, since the detector gets only
        // a bare pointer and the dimensions.
        if (!m_bFrameHeld || static_cast<int64_t>(m_vecFrame.size()) < NV21FrameBytes(m_nFrameWidth, m_nFrameHeight))
            return kLightspotNoFrame;
        return m_LightSpotDetector.detectStreamNV21(m_vecFrame.data(), m_nFrameWidth, m_nFrameHeight, m_rcROI, spot,
                                                    mainId) == 1
                   ? kLightspotFound
                   : kLightspotNone;
    }
    if (m_nFrameKind == 1) {
        if (m_vecImages.empty())
            return kLightspotNoFrame;
        const CRawImage& source = m_vecImages.front().srcImage;
        if (source.IsEmpty())
            return kLightspotNoFrame;
        // The detector takes a table of row pointers. They point into the held source image, which
        // must stay in place during the call.
        std::vector<unsigned char*> rows(static_cast<size_t>(source.m_nHeight));
        for (int y = 0; y < source.m_nHeight; ++y)
            rows[static_cast<size_t>(y)] = source.Row(y);
        return m_LightSpotDetector.DetectLightSpotIOS(rows.data(), source.m_nWidth, source.m_nHeight,
                                                      source.m_nBitCount, m_rcROI, spot, mainId) == 1
                   ? kLightspotFound
                   : kLightspotNone;
    }
    return kLightspotNone;
}

// The strip near the card's left edge where the Thai card's bar code lies, turned upright and saved as JPEG.
int CProcess::SaveThaiIDBarCodeImage(const wchar_t* path)
{
    if (m_vecImages.empty())
        return kThaiNotDone;
    PrepareCheckPicture();
    if (m_vecImages.empty() || !path)
        return kThaiNotDone;
    CRawImage& source = m_vecImages.front().srcImage;
    const int W = source.m_nWidth, H = source.m_nHeight;
    // For a 1280 x 800 picture this gives left 20, top 160, right 128, bottom 746.
    tagRECT strip{W / 64, H / 5, W / 10, 14 * H / 15};
    if (!ClipToImage(strip, W, H))
        return kThaiNotDone;
    CRawImage crop;
    source.Crop(&crop, strip);
    if (crop.IsEmpty() || crop.m_nWidth <= 0 || crop.m_nHeight <= 0)
        return kThaiNotDone;
    crop.Rotate(nullptr, 1, 0.0);
    // The writer reports a failed save (a missing folder, a full disk); the plain Save answers 1 whatever happens.
    return crop.ReaderWriter() != nullptr && crop.ReaderWriter()->Save(&crop, path, 0) == 1 ? kOk : kThaiNotDone;
}

int CProcess::GetThaiFeaturePos(int* xs, int* ys)
{
    if (m_vecImages.empty() || xs == nullptr || ys == nullptr)
        return kThaiNotDone;
    // No pending frame is converted here, so the processed copy must already exist. The caller
    // supplies both arrays, and their length is not checked.
    CRawImage picture = m_vecImages.front().dstImage;
    libIDCardQuelby::CThaiFeature feature;
    return feature.extractFeature(picture, xs, ys);
}
