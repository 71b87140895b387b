// Orientation of document images: a layout judge tells text lying on its side from the row and column
// projections of the characters, and a half-turn test reads characters in the image and in its half-turned copy
// and lets the better-read orientation win.
//
// The characters are read by the engine's general single-character reader, which lives above this folder: field
// location registers a factory for it (COrientationReaderRegistrar). Without one, no character is read and no half
// turn is decided.
#pragma once

#include "templates/ProcessImgBase.h"

#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

// One character as the orientation test sees it: the best candidate's code and the first and second candidate
// distances (smaller is better).
struct COrientationChar
{
    uint16_t code = 0;
    double d0 = 0.0;
    double d1 = 0.0;
};

class IOrientationCharReader
{
public:
    virtual ~IOrientationCharReader() = default;
    // Reads the character in box (right and bottom exclusive) of an 8-bit image; 0 when read.
    virtual int ReadChar(CRawImage& grey, const tagRECT& box, COrientationChar& result) = 0;
};

using OrientationReaderFactory = std::shared_ptr<IOrientationCharReader> (*)();

// Installs the reader factory for the registrar's lifetime; the one it replaced comes back afterwards.
class COrientationReaderRegistrar
{
public:
    explicit COrientationReaderRegistrar(OrientationReaderFactory factory);
    ~COrientationReaderRegistrar();
    COrientationReaderRegistrar(const COrientationReaderRegistrar&) = delete;
    COrientationReaderRegistrar& operator=(const COrientationReaderRegistrar&) = delete;

private:
    OrientationReaderFactory m_previous;
};

// One character read both ways up.
struct COrientationPair
{
    COrientationChar upright;
    COrientationChar turned;
};

class CJudgeLayMode
{
public:
    // 1 when the image needs a quarter turn clockwise, 0 when not, -1 when it has no pixels to judge.
    int JudgeLayMode(const CRawImage& image);
};

class CRotateImage : public CProcessUnit<CRotateImage>
{
public:
    int Read(CMarkup& xml) override;
    int Save(CMarkup& xml) override;
    // AutoRotate with mode 3.
    int Process(CRawImage& image) override;
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int reference) override;

    // Decides and applies the orientation in place: -1 for an image without pixels or a failed layout judge, else
    // bit 0 when a quarter turn clockwise was applied and bit 1 when a half turn followed. Mode 2 skips the layout
    // judge, mode 1 runs only the layout judge.
    int AutoRotate(CRawImage& image, int mode);
    // The reader the half-turn test uses; by default the registered one, made on first use.
    void SetReader(std::shared_ptr<IOrientationCharReader> reader) { m_reader = std::move(reader); }

    void InitImage(CRawImage& image, CRawImage& grey, CRawImage& greyTurned, CRawImage& bw);
    int Auto180Rotate(CRawImage& image, CRawImage& grey, CRawImage& greyTurned, CRawImage& bw);
    static void CalculateCCN(CRawImage& bw, std::vector<tagRECT>& boxes);
    static void CalculateCCNEx(CRawImage& bw, std::vector<tagRECT>& boxes, tagRECT& bounds);
    static void MergeCharVertical(std::vector<tagRECT>& boxes);
    static void GenerateTextLines(CRawImage& bw, std::vector<tagRECT>& boxes, std::vector<std::vector<tagRECT>>& lines);
    static void CalWordLinePos(const std::vector<tagRECT>& boxes, int height, int width, std::vector<tagRECT>& bands);
    static void CalCurTextLine(const tagRECT& band, const std::vector<tagRECT>& boxes,
                               std::vector<std::vector<tagRECT>>& lines);
    static bool IsValidNNC(const tagRECT& p, const tagRECT& q);
    static int mid(int x, int y, int z);
    void RecognizeSingleLine(CRawImage& grey, CRawImage& greyTurned, const std::vector<tagRECT>& boxes,
                             std::vector<COrientationPair>& pairs);
    static int EvaluateOrientationBySingleLine(const std::vector<COrientationPair>& pairs, bool& halfTurn);
    static void CaculateOrientationWeight(const std::vector<COrientationPair>& pairs, int& uprightWeight,
                                          int& turnedWeight);
    int Evaluate180OrientationByTextLines(CRawImage& grey, CRawImage& greyTurned,
                                          const std::vector<std::vector<tagRECT>>& lines, bool& halfTurn);
    int Evaluate180OrientationByCCN(CRawImage& grey, CRawImage& greyTurned, const std::vector<tagRECT>& boxes,
                                    bool& halfTurn);
    static bool IsEngDigChar(uint16_t code);
    static bool IsChineseChar(uint16_t code);
    static bool IsAmbiguous(uint16_t code);

    std::vector<std::vector<tagRECT>> m_vecTextLines;
    bool bRotate = false;

private:
    // A character read: the reader's answer and the character.
    struct CachedRead
    {
        int answer = 0;
        COrientationChar read;
    };
    // Reads box of image through the reader; within Auto180Rotate each box is read once per orientation (the
    // box lists of the text lines and of all components share boxes), later reads taking the first answer.
    int ReadOnce(CRawImage& image, const tagRECT& box, bool turned, COrientationChar& read);

    std::shared_ptr<IOrientationCharReader> m_reader;
    std::map<std::tuple<bool, int, int, int, int>, CachedRead>* m_reads = nullptr;
};
