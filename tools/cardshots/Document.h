// One photographed document as the run sees it: the truth rows, how to draw it at a scale, its size, and the tables
// of the engine directory its content is drawn from.
#pragma once

#include "Paint.h"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace cardshots {

// The fields of one photo as (field name, printed value), in the names and forms the engine answers.
using TruthRows = std::vector<std::pair<std::string, std::string>>;

// Draws a side at the scale asked (pixels per millimetre).
using DrawSide = std::function<CardImage(double pxPerMm)>;

struct Document
{
    TruthRows rows;
    DrawSide draw;
    cv::Size2d sizeMm{kCardWidthMm, kCardHeightMm};
    bool folder = false; // kept in a folder that may lie open under it
};

// What the content is drawn from: the division tree, the brands and vehicle types the licences print and the
// commercial codes of the characters (by traditional and by simplified character). A table the engine directory
// does not hold is empty and the documents use a few entries of their own.
struct EngineTables
{
    std::vector<Division> divisions;
    std::vector<std::string> brands; // "大众牌" or "大众牌SVW": brand, and the model prefix when the list gives one
    std::vector<std::string> vehicleTypes;
    std::map<std::string, std::string> codeOf; // "陳" -> "7115", "陈" -> "7115"
    void Load(const std::string& engineDir);
};

} // namespace cardshots
