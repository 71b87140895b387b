/*
 * Chooses the device class by kind number; callers must check for a null result.
 */
#include "controller/Device.h"

namespace libIDCardQuelby {

std::unique_ptr<CDevice> CDeviceFactory::CreateDevice(const CDeviceInfo& info) const
{
    if (info.nDeviceKind == CDeviceInfo::kKindNull)
        return std::make_unique<CDeviceNull>(info);
    return nullptr;
}

} // namespace libIDCardQuelby
