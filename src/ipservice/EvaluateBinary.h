// CEvaluateBinary judges whether a binarisation method turns an image into clean text lines: it finds
// character-sized components, cuts text rows from their vertical profile and judges each row by how many
// components sit on it at the row's height and how much debris lies on it. It also compares two methods and
// offers a few region statistics (averages, uniformity, contrast).
#pragma once

#include "image/RawImage.h"

#include <vector>

class CEvaluateBinary
{
public:
    // 1 when the binarisation with method gives clean text rows, else 0.
    int Evaluelate(CRawImage& image, int method);
    // The better of two methods over the character boxes both binarisations share.
    int Evaluelate(CRawImage& image, int methodA, int methodB);
    // Components of a 1-bit image: debris when h < 6 or w <= 3, characters when 5 < h <= 40 and 3 < w <= 50.
    int CalConnectedComponents(CRawImage& binary, std::vector<tagRECT>& chars, std::vector<tagRECT>& debris);
    // Text rows (0, top, width - 1, bottom) from the character boxes: a triangular profile per box, a median of
    // three, rows where the profile exceeds 0.5; a run that reaches the last image row is dropped.
    static int CalWordLinePos(CRawImage& binary, std::vector<tagRECT>& chars, std::vector<tagRECT>& rows);
    static int CalWordLinePos(double* profile, int height, int width, std::vector<tagRECT>& rows);
    int EvaluateLine(std::vector<tagRECT>& rows, std::vector<tagRECT>& chars, std::vector<tagRECT>& debris);
    int EvaluateLine(tagRECT row, std::vector<tagRECT>& chars, std::vector<tagRECT>& debris, int& debrisCount);
    // Merges boxes whose column ranges overlap into the last output box, in order.
    static void MergeRegion(std::vector<tagRECT>& boxes);
    // Closed ranges overlap in both directions.
    static bool IsOverlabRegion(const tagRECT& a, const tagRECT& b);
    static int mid(int a, int b, int c);
    static float mid(float a, float b, float c);
    // For every box of a the first overlapping box of b: the larger (the one of b on equal area) goes to out.
    static int CalSameComponents(std::vector<tagRECT>& a, std::vector<tagRECT>& b, std::vector<tagRECT>& out);
    // Boxes of a overlapping some box of b go to outA, boxes of b overlapping some box of a to outB, once each.
    static void CalSameComponents(std::vector<tagRECT>& a, std::vector<tagRECT>& b, std::vector<tagRECT>& outA,
                                  std::vector<tagRECT>& outB);
    // 100 x the mean grey gradient over the black pixels of box (inside the image); 0 without black pixels.
    static int CalRegionGradient(CRawImage& grey, CRawImage& binary, tagRECT box);
    static int CalGradient(CRawImage& grey, CRawImage& binary, std::vector<tagRECT>& boxes);

    // Region statistics.
    static int CalOneRegionAver(CRawImage& image, tagRECT R, long long& sum, long long& mean);
    static int CalRegionAver(CRawImage& image, std::vector<tagRECT>& boxes, std::vector<long long>& sums,
                             std::vector<long long>& means);
    // Variances of the grey values of the black and of the white binary pixels in R, and the between-class
    // variance; 0 when R holds no pixel.
    static int CalOneRegionUnformity(CRawImage& grey, CRawImage& binary, tagRECT R, double& blackVar, double& whiteVar,
                                     double& between);
    static int CalInUniformity(CRawImage& grey, CRawImage& binaryA, CRawImage& binaryB, std::vector<tagRECT>& boxes);
    // Sum of squared deviations of R's pixels from mean.
    static double CalOneRegionUnformity(CRawImage& image, tagRECT R, double mean);
    // That sum averaged over the boxes, each with its own mean; -1 without boxes.
    static double CalInUniformity(CRawImage& image, std::vector<tagRECT>& boxes, std::vector<double>& means);
    static double CalOnePairContrast(double a, double b);
    static double CalContrast(std::vector<double>& values, int n);

    // Every merged character box of every judged row.
    std::vector<tagRECT> m_vecMergedBoxes;
};
