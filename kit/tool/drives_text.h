// The text `pellucor drives` prints for the list: a line a drive, its name
// and mount point as outside fields (a mount point may hold a new line or a
// tab), its space in the storage texts' sizes.

#pragma once

#include <string>
#include <vector>

#include "kit/system/storage/external_drives.h"

namespace pellucor::kit::DrivesText {

std::string list(const std::vector<ExternalDrive>& drives);

}  // namespace pellucor::kit::DrivesText
