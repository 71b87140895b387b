// The paths of the other document types until their own files land: each answers that it found nothing.
#include "multidoc/CloudGeneral.h"

#include "multidoc/MultiDocConventions.h"

int CCloudGeneral::ProcessDrivingLicense(std::vector<CRawImage>&, CRawImage&, int, int, int)
{
    return multidoc::kFailNotFound;
}

int CCloudGeneral::ProcessVehicleLicense(std::vector<CRawImage>&, CRawImage&, int, int, int)
{
    return multidoc::kFailNotFound;
}

int CCloudGeneral::ProcessJaPanVehicleLicense(std::vector<CRawImage>&, CRawImage&, int, int, int)
{
    return multidoc::kFailNotFound;
}