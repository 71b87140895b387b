// The two vehicle documents, laid out from their published designs on a laminated 88 x 60 mm card: the driving
// licence's main page and the vehicle licence's main page, with what they print drawn at random: the holder or
// owner from the division tree, the plate with the province's abbreviation, brands and vehicle types from the
// engine's lists, a VIN with its check digit and model-year character, the engine number and dates.
#pragma once

#include "Document.h"

namespace cardshots {

constexpr double kLicenceWidthMm = 88.0;
constexpr double kLicenceHeightMm = 60.0;

struct DrivingContent
{
    std::string number; // the holder's citizen number
    std::string name, sex, nationality, address;
    Date birth, firstIssue, validFrom;
    int years = 6; // 0 = long-term
    std::string vehicleClass;
    bool startAndYears = false; // the older print: 有效起始日期 and "6年" instead of one period line
    std::string seal;
    std::string PeriodText() const; // "2015-03-02至2021-03-02" or "2015-03-02至长期"
};

struct VehicleContent
{
    std::string plate, vehicleType, owner, address, use, brandModel, vin, engine;
    Date registered, issued;
    std::string seal;
};

// The one-letter abbreviation of a province on plates ("冀" for 河北省); "" for a name it does not know.
std::string ProvinceAbbreviation(const std::string& province);
// "2015-03-02"
std::string DashDate(const Date& d);

DrivingContent DrawDrivingContent(Rng& rng, const EngineTables& tables);
VehicleContent DrawVehicleContent(Rng& rng, const EngineTables& tables);

Document DrivingLicence(Rng& holder, Rng& look, FaceSet& faces, const EngineTables& tables);
Document VehicleLicence(Rng& holder, Rng& look, FaceSet& faces, const EngineTables& tables);

} // namespace cardshots
