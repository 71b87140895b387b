// CRectAdjuster: shrinks a rectangle to the ink inside it and adds a margin of 4 pixels.
#pragma once

#include "image/ImageProcessor.h"

class CRectAdjuster : public CImageProcessor
{
public:
    explicit CRectAdjuster(CRawImage* source) : CImageProcessor(source) {}

    int ProcessTo(CRawImage* /*target*/) override { return 0; }
    int Process() override { return 0; }
    void SetRect(tagRECT rect) { m_rect = rect; }
    // Fits the stored rectangle to the ink of the source inside it and writes it to rect: all 0 when no ink is found
    // or the fitted area is below 20 pixels. 0 when the source has no pixels; 1 otherwise (rect is left unchanged
    // when the crop cannot be made binary).
    int RectAdjust(tagRECT& rect);
    // The four fitting steps over the work image; each returns 0 when it finds the rectangle already all 0.
    int AjudgeFromTop();
    int AjudgeFromBottom();
    int AjudgeFromLeft();
    int AjudgeFromRight();
    // The black count from which a line of the given length holds ink.
    int SetDotDensity(int& threshold, int length);

private:
    bool RowInked(int y, int threshold);
    bool ColumnInked(int x, int threshold);
    bool IsZero() const { return m_rect.left == 0 && m_rect.top == 0 && m_rect.right == 0 && m_rect.bottom == 0; }

    CRawImage m_work;
    tagRECT m_rect;
};
