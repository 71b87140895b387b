// CIPRotateImage: decides whether a cropped card or document lies upside down (and, with the layout judge, on its
// side) by recognising its characters twice, in place and at the mirrored place of the half-turned image.
// Characters that still read as valid characters after a half turn (0, 1, 6, 7, 8, 9, O, S, U, n, M, W, brackets,
// slashes ...) are no evidence; of the rest, the reading with the better recognition quality wins. Decisions are
// taken per text line (a clear majority in one line decides at once), then over all lines, then over single
// components.
//
// The recogniser of the platform reads digits and Chinese characters only, so on a page of Latin text its readings
// of letters are guesses. The 180-degree judges therefore also read the characters of the text lines with the
// Latin engine and the machine-readable-zone engine (JudgeByLatinReading); a clear lead of one reading there
// decides, since those engines read a Latin page, or a zone's fillers, with confidence only the right way up. On
// Chinese text they give few votes, and the judgement is the platform recogniser's.
//
// Recognition goes through the service's shared recogniser (CIPRecog), so judgements must not run at the same
// time. The quarter-turn decisions ask an ILayModeJudge (SetLayModeJudge); without one the layout judge counts as
// failed.
#pragma once

#include "cardcrop/LayModeJudge.h"
#include "image/RawImage.h"
#include "ipservice/IPRecog.h"

#include <vector>

class CIPRotateImage
{
public:
    void SetLayModeJudge(ILayModeJudge* judge) { m_pLayMode = judge; }

    // Judges (codes as the class's table: -1 no pixels or the layout judge failed; bit 0 quarter turn, bit 1 half).
    int AutoRotate(CRawImage& image, int type);
    int Process(CRawImage& image) { return AutoRotate(image, 3); }
    int JudgeDirect(CRawImage& image, int request);
    int JudgeDirectBc(CRawImage& image, int request);
    int JudgeDirect2017(CRawImage& image, int request, int subType);
    int JudgeDirectExForIDCardBack(CRawImage& image, int enable, std::vector<tagRECT> boxes);

    // Building blocks: true for upside down.
    bool Auto180Judge(CRawImage& image, CRawImage& grey, CRawImage& greyTurned, CRawImage& binary);
    bool Auto180Judge2017(CRawImage& image, CRawImage& grey, CRawImage& greyTurned, CRawImage& binary, int subType);
    bool Auto180JudgeExForIDCardBack(CRawImage& image, CRawImage& grey, CRawImage& greyTurned, CRawImage& binary,
                                     std::vector<tagRECT> boxes);
    bool Auto180Rotate(CRawImage& image, CRawImage& grey, CRawImage& greyTurned, CRawImage& binary);
    bool Evaluate180OrientationByTextLines(CRawImage& grey, CRawImage& greyTurned,
                                           std::vector<std::vector<tagRECT>>& lines, bool& flag);
    bool Evaluate180OrientationByCCN(CRawImage& grey, CRawImage& greyTurned, std::vector<tagRECT>& boxes, bool& flag);
    bool Evaluate180Orientation2017(CRawImage& grey, CRawImage& greyTurned, std::vector<tagRECT>& boxes, bool& flag,
                                    int subType);
    static void InitImage(CRawImage& image, CRawImage& grey, CRawImage& greyTurned, CRawImage& binary);
    void GetRecogUpDownRect(std::vector<tagRECT>& up, std::vector<tagRECT>& down) const;

    // Segmentation.
    static void CalculateCCN(CRawImage& binary, std::vector<tagRECT>& boxes);
    static void CalculateCCNEx(CRawImage& binary, std::vector<tagRECT>& boxes, tagRECT& extent);
    static void MergeCharVertical(std::vector<tagRECT>& boxes);
    static void MergeChar(std::vector<tagRECT>& boxes, size_t i, size_t j);
    static void EraseBlackRect(CRawImage& binary, const tagRECT& rect);
    static void FiltCharRc(std::vector<tagRECT>& boxes, CRawImage& binary);

    // Text lines.
    static void CalWordLinePos(CRawImage& image, const std::vector<tagRECT>& boxes, std::vector<tagRECT>& bands);
    static void CalWordLinePos(double* profile, int rows, int width, std::vector<tagRECT>& bands);
    static void GenerateTextLines(CRawImage& binary, const std::vector<tagRECT>& boxes,
                                  std::vector<std::vector<tagRECT>>& lines);
    static void GenerateTextLinesNew(CRawImage& binary, const std::vector<tagRECT>& boxes,
                                     std::vector<std::vector<tagRECT>>& lines);
    static void CalCurTextLine(const tagRECT& band, const std::vector<tagRECT>& boxes,
                               std::vector<std::vector<tagRECT>>& lines);
    static bool IsValidNNC(const tagRECT& a, const tagRECT& b);

    // Recognition and weighting.
    void RecognizeSingleLine(CRawImage& grey, CRawImage& greyTurned, const std::vector<tagRECT>& boxes,
                             std::vector<OCR_RESULT>& upResults, std::vector<OCR_RESULT>& downResults);
    bool RecognizeSingleChar2017(CRawImage& grey, CRawImage& greyTurned, tagRECT& box, OCR_RESULT& up, OCR_RESULT& down,
                                 int subType);
    bool EvaluateOrientationBySingleLine(const std::vector<OCR_RESULT>& up, const std::vector<OCR_RESULT>& down,
                                         bool& flag);
    void CaculateOrientationWeight(const std::vector<OCR_RESULT>& up, const std::vector<OCR_RESULT>& down, int& U,
                                   int& D);
    int CaculateOrientationWeight2017(const OCR_RESULT& up, const OCR_RESULT& down, int& U, int& D) const;
    // The reading of the text-line boxes by the Latin and the zone engines (an image with a short side under 360
    // pixels is read enlarged): true when one reading leads clearly, with flag set for upside down; the boxes that
    // voted for the winning reading are appended to winners (image coordinates for upright, turned-image
    // coordinates for upside down).
    static bool JudgeByLatinReading(CRawImage& grey, CRawImage& greyTurned, CRawImage& binary,
                                    const std::vector<tagRECT>& boxes, bool& flag, std::vector<tagRECT>& winners);

    // Small operations.
    static int ResizeImg(CRawImage& image);
    static int mid(int x, int y, int z);
    static bool IsEngDigChar(uint16_t code);
    static bool IsChineseChar(uint16_t code);
    // Recognition quality 1 - d0 / d1 of a result; 0 when the second distance is 0.
    static double Quality(const OCR_RESULT& r);
    static bool sort_x(const tagRECT& a, const tagRECT& b) { return a.left < b.left; }
    static bool sort_knnc(const std::vector<tagRECT>& a, const std::vector<tagRECT>& b) { return a.size() > b.size(); }
    static bool sort_ccn2017(const tagRECT& a, const tagRECT& b);

    std::vector<std::vector<tagRECT>> m_vecTextLine;
    std::vector<tagRECT> m_vecUpRect;
    std::vector<tagRECT> m_vecDownRect;
    bool m_bOnlyCCN = false;
    bool m_bCountAngleBracket = true;

private:
    bool JudgeBoxes(CRawImage& grey, CRawImage& greyTurned, CRawImage& binary, std::vector<tagRECT>& boxes,
                    bool byLines);
    // The judgement's flag where the Latin reading decided, with its winners added to the vote list of that side.
    bool ApplyLatinReading(bool decided, bool latinFlag, bool flag, const std::vector<tagRECT>& winners);

    ILayModeJudge* m_pLayMode = nullptr;
};
