// The drives tool's list: a drive a line, whatever its mount point holds.

#include "kit/tool/drives_text.h"

#include <gtest/gtest.h>

namespace pellucor::kit {
namespace {

TEST(DrivesText, AMountPointsBreaksPrintEscapedSoADriveStaysOneLine) {
    const std::pair<ExternalDrive, std::string> cases[] = {
        {ExternalDrive("/media/ada/USB STICK", "USB STICK", 40'000'000, 4'000'000'000),
         "USB STICK (/media/ada/USB STICK): 40 MB free of 4 GB, nearly full\n"},
        {ExternalDrive("/media/ada/a\nb\tc", "a\nb\tc", 2'000'000'000, 4'000'000'000),
         "a\\x0ab\\x09c (/media/ada/a\\x0ab\\x09c): 2 GB free of 4 GB\n"},
    };
    for (const auto& [drive, line] : cases)
        EXPECT_EQ(DrivesText::list({drive}), line);
    EXPECT_EQ(DrivesText::list({}), "no external drives\n");
}

}  // namespace
}  // namespace pellucor::kit
