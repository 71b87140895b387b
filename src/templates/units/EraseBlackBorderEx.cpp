/*
 * Cuts the dark margin off a card image by comparing column and row means with thresholds taken
 * from the card's own brightness. Process finds the left and right edges first, because the row
 * means for top and bottom are taken between them. Its result is kept in m_rcCrop and m_bCropped,
 * which ProcessImageALL uses to cut the other images of a set like the reference.
 * InverseMappingPoint uses the same rectangle to lead points back to the uncropped image.
 */
#include "templates/units/EraseBlackBorderEx.h"

#include "image/GreyMean.h"
#include "templates/ProcessImage.h"
#include "templates/XmlValue.h"

#include <algorithm>

namespace {

const CProcessUnitRegistrar kBorder(PROCESS_ERASE_BLACK_BORDER, &MakeUnit<CEraseBlackBorderEx>);

// Half the mean, at most 120: the grey level a column or row of the card must pass.
float Threshold(float mean)
{
    // The half is cut to a whole number first: a mean of 181 gives 90, and 250 gives 125, capped
    // to 120.
    return std::min(static_cast<float>(static_cast<int>(mean * 0.5f)), 120.0f);
}

} // namespace

int CEraseBlackBorderEx::Read(CMarkup& xml)
{
    if (!xml.FindElem(L"CEraseBlackBorderEx"))
        return 0;
    xml.IntoElem();
    CRectInfo reader;
    reader.Read(xml, m_rcProcess);
    tagRECT limit{nLimitLeft, nLimitTop, nLimitRight, nLimitBottom};
    // The limit fields change only if this second rectangle was read; otherwise they keep their
    // values.
    if (reader.Read(xml, limit)) {
        nLimitLeft = limit.left;
        nLimitTop = limit.top;
        nLimitRight = limit.right;
        nLimitBottom = limit.bottom;
    }
    xml.OutOfElem();
    return 1;
}

int CEraseBlackBorderEx::Save(CMarkup&)
{
    return 1;
}

// Replaces the stored rectangles, so another call works on values that are already converted.
int CEraseBlackBorderEx::Convert(int width, int height)
{
    ConvertRect(m_rcProcess, width, height);
    tagRECT limit{nLimitLeft, nLimitTop, nLimitRight, nLimitBottom};
    ConvertRect(limit, width, height);
    nLimitLeft = limit.left;
    nLimitTop = limit.top;
    nLimitRight = limit.right;
    nLimitBottom = limit.bottom;
    return 1;
}

int CEraseBlackBorderEx::Process(CRawImage& image)
{
    return Process(image, m_rcCrop);
}

// Column means over the full height (all rows but the last) find the left and right edges, row means between
// them the top and bottom edges; each search walks from the process rectangle toward the limit rectangle and
// stays inside the image.
int CEraseBlackBorderEx::Process(CRawImage& image, tagRECT& crop)
{
    // The return value does not tell whether a crop happened, since 0 covers both outcomes;
    // m_bCropped does, and is reset before any early return.
    m_bCropped = false;
    if (image.m_nBitCount == 1 || image.IsEmpty() || image.Rows() == nullptr)
        return 1;
    CRawImage grey(image);
    if (grey.m_nBitCount == 24)
        grey.TrueColorToGray(nullptr, 0);
    if (grey.m_nBitCount != 8 || grey.Rows() == nullptr)
        return 0;
    const int W = grey.m_nWidth;
    const int H = grey.m_nHeight;
    unsigned char** rows = grey.Rows();
    float m = 0.0f;
    greymean::Block(rows, W / 5, H / 5, 3 * W / 5, 3 * H / 5, m);
    // A centre this dark or this bright gives no usable threshold, so the image stays as it is.
    if (m < 70.0f || m > 250.0f)
        return 0;
    const float t = Threshold(m);

    int left = 0;
    for (int x = std::max(m_rcProcess.left, 0); x <= std::min(nLimitLeft, W - 1); ++x) {
        float q = 0.0f;
        greymean::Block(rows, x, 0, 1, H - 1, q);
        // Updated before the test, so if no column passes, the edge is the last column searched.
        left = x;
        if (q > t)
            break;
    }
    int right = W - 1;
    int bright = 0;
    for (int x = std::min(m_rcProcess.right - 1, W - 1); x >= std::max(nLimitRight + 1, 0); --x) {
        float q = 0.0f;
        greymean::Block(rows, x, 0, 1, H - 1, q);
        right = x;
        // Needs three bright columns in a row, and a dark one resets the count. If 639, 638 and
        // 637 pass, right becomes 637.
        bright = q > t ? bright + 1 : 0;
        if (bright == 3)
            break;
    }
    const int len = right - left;
    if (len <= 0)
        return 0;

    float m2 = 0.0f;
    // The top threshold comes from the quarter of the height just above the middle, the bottom one
    // from the quarter just below, so uneven lighting affects each edge separately.
    greymean::Block(rows, left + len / 5, H / 4, 3 * len / 5, H / 4, m2);
    const float t2 = Threshold(m2);
    int top = 0;
    for (int y = std::max(m_rcProcess.top, 0); y <= std::min(nLimitTop, H - 1); ++y) {
        float r = 0.0f;
        greymean::Run(rows, y, left, right, r);
        top = y;
        if (r > t2)
            break;
    }
    float m3 = 0.0f;
    greymean::Block(rows, left + len / 5, H / 2, 3 * len / 5, H / 4, m3);
    const float t3 = Threshold(m3);
    int bottom = H - 1;
    for (int y = std::min(m_rcProcess.bottom - 1, H - 1); y >= std::max(nLimitBottom + 1, 0); --y) {
        float r = 0.0f;
        greymean::Run(rows, y, left, right, r);
        bottom = y;
        if (r > t3)
            break;
    }
    if (bottom <= top)
        return 0;

    crop = tagRECT{left, top, right, bottom};
    m_rcCrop = crop;
    // The crop is taken from the image in its original depth, not from the grey copy, and the
    // saved copy restores the image if Crop fails.
    CRawImage source(image);
    if (!source.Crop(&image, crop)) {
        image = source;
        return 0;
    }
    m_bCropped = true;
    return 0;
}

int CEraseBlackBorderEx::ProcessImageALL(std::vector<CRawImagePlus>& images, int reference)
{
    if (reference < 0 || static_cast<size_t>(reference) >= images.size())
        return 1;
    for (size_t i = 0; i < images.size(); ++i)
        PrepareImage(images, i);
    Check(images, reference);
    const size_t ref = static_cast<size_t>(reference);
    // Edges are searched only in the reference; the other images get the same rectangle, which
    // keeps positions comparable across the set. If m_vecProcessed already has entries, the stored
    // crop is reused.
    if (m_vecProcessed.empty()) {
        Process(images[ref].dstImage, m_rcCrop);
        MarkImage(ref);
    }
    for (size_t i = 0; i < images.size(); ++i) {
        if (IsMarked(i))
            continue;
        if (m_bCropped) {
            CRawImage source(images[i].dstImage);
            if (!source.Crop(&images[i].dstImage, m_rcCrop))
                images[i].dstImage = source;
        }
        MarkImage(i);
    }
    return 0;
}

// Without this reset, the next set would be cut with the previous rectangle.
void CEraseBlackBorderEx::RemoveTemporaryData()
{
    m_vecProcessed.clear();
    m_rcCrop = tagRECT();
    m_bCropped = false;
}

int CEraseBlackBorderEx::InverseMappingPoint(std::vector<CRawImagePlus>&, tagPOINT& point)
{
    if (m_vecProcessed.empty())
        return 0;
    // With a crop starting at (12, 8), point (0, 0) becomes (12, 8).
    point.x += m_rcCrop.left;
    point.y += m_rcCrop.top;
    return 1;
}
