// A C++ host of the installed library: gives the image-analysis service the engine directory (the identity-card
// cropper reads the card's text with it), loads a photo of a light card on a darker background into a CRawImage,
// crops it through IPPTFindFourCorners as an identity card of width x height pixels and checks that exactly one card
// of that size comes out, lighter than the photo as a whole (the card, not the background), the photo left as it
// was. Usage: consumer_crop <engine directory/> <photo> <width> <height>; exits 0 when all of that holds.
//
// It includes the flat header of every export family, so that it builds only when the installed headers are
// complete without the source tree.
#include "api/IDCardAPI.h"
#include "classify/ClassifierExports.h"
#include "engine/Quelby.h"
#include "service/IPExports.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <vector>

namespace {

// Mean grey level of an 8-bit or 24-bit image (the mean of its bytes), or -1 for an empty image or another depth.
double MeanGrey(const CRawImage& image)
{
    if (image.IsEmpty() || image.m_nWidth < 1 || image.m_nHeight < 1 ||
        (image.m_nBitCount != 8 && image.m_nBitCount != 24))
        return -1;
    const int bytes = image.m_nWidth * (image.m_nBitCount / 8);
    uint64_t sum = 0;
    for (int y = 0; y < image.m_nHeight; ++y)
        for (int x = 0; x < bytes; ++x)
            sum += image.Row(y)[x];
    return static_cast<double>(sum) / (static_cast<double>(bytes) * image.m_nHeight);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <engine directory/> <photo> <width> <height>\n", argv[0]);
        return 2;
    }
    wchar_t engine[1024];
    if (std::mbstowcs(engine, argv[1], 1024) >= 1024)
        return 2;
    const int width = std::atoi(argv[3]), height = std::atoi(argv[4]);
    if (IPSetQuelbyDirectory(engine) != 0) {
        std::fprintf(stderr, "IPSetQuelbyDirectory refused %s\n", argv[1]);
        return 1;
    }
    CRawImage photo;
    if (photo.Load(argv[2]) != 0 || photo.IsEmpty()) {
        std::fprintf(stderr, "cannot load %s\n", argv[2]);
        return 1;
    }
    const int photoWidth = photo.m_nWidth, photoHeight = photo.m_nHeight;
    const double photoGrey = MeanGrey(photo);

    // A stale entry of the caller's list is replaced by the crops.
    std::vector<CRawImage> crops(2);
    const int count = IPPTFindFourCorners(crops, &photo, 0, width, height);
    std::printf("IPPTFindFourCorners = %d, %zu crops", count, crops.size());
    for (const CRawImage& crop : crops)
        std::printf(", %d x %d of %d bits, mean grey %.1f (photo %.1f)", crop.m_nWidth, crop.m_nHeight,
                    crop.m_nBitCount, MeanGrey(crop), photoGrey);
    std::printf("\n");

    const bool one = count == 1 && crops.size() == 1;
    const bool sized = one && crops[0].m_nWidth == width && crops[0].m_nHeight == height && !crops[0].IsEmpty();
    const bool card = sized && MeanGrey(crops[0]) > photoGrey;
    const bool kept = photo.m_nWidth == photoWidth && photo.m_nHeight == photoHeight;
    return card && kept ? 0 : 1;
}
