/*
 * Builds the whole text in one string, where a drive's line ends in its own new line, so a caller
 * can print it as it is; an empty list still gives a sentence.
 */
#include "kit/tool/drives_text.h"

#include "kit/system/storage/startup_disk.h"
#include "kit/tool/outside_field.h"

namespace pellucor::kit::DrivesText {

std::string list(const std::vector<ExternalDrive>& drives) {
    std::string text = drives.empty() ? "no external drives\n" : "";
    for (const auto& drive : drives)
        text += outsideField(drive.name) + " (" + outsideField(drive.path) + "): " + StorageSizeText::size(drive.free) +
                " free of " + StorageSizeText::size(drive.total) + (drive.isNearlyFull() ? ", nearly full" : "") + "\n";
    return text;
}

}  // namespace pellucor::kit::DrivesText
