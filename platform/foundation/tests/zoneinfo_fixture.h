#pragma once

// A zoneinfo folder of one made-up zone, compiled with the system's zic
// into a fresh folder, which TZDIR points at while the fixture lives.
// Fixture/Town is 3:15 ahead of UTC, with an hour of daylight time from
// the first Sunday of April to the first Sunday of October (02:00 local):
// rules no copy of ICU's own data holds. A test may compile more zones.

#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "platform/foundation/tests/temporary_folder.h"

namespace pellucor::platform::testing {

class ZoneinfoFixture {
  public:
    ZoneinfoFixture() {
        if (const char* before = std::getenv("TZDIR")) previous_ = before;
        compiled_ = compile(townZone);
        ::setenv("TZDIR", (folder_ / "zoneinfo").c_str(), 1);
    }
    ~ZoneinfoFixture() {
        if (previous_) {
            ::setenv("TZDIR", previous_->c_str(), 1);
        } else {
            ::unsetenv("TZDIR");
        }
    }
    ZoneinfoFixture(const ZoneinfoFixture&) = delete;
    ZoneinfoFixture& operator=(const ZoneinfoFixture&) = delete;

    static constexpr const char* townZone =
        "Rule Fix 2020 max - Apr Sun>=1 2:00 1:00 -\n"
        "Rule Fix 2020 max - Oct Sun>=1 2:00 0 -\n"
        "Zone Fixture/Town 3:15 Fix +0315/+0415\n";

    // False where zic is missing or failed.
    bool compiled() const { return compiled_; }
    std::string folder() const { return folder_ / "zoneinfo"; }
    // Compiles zones of zic's source text into the folder, or a folder in
    // it (as the zoneinfo's right/), with zic's options ("-L leapseconds").
    bool compile(const std::string& zones, const std::string& within = "", const std::string& options = "") const {
        std::ofstream(folder_ / "zones.zi") << zones;
        // zic lives in /usr/sbin, outside an ordinary user's PATH.
        const std::string command = "PATH=\"$PATH:/usr/sbin:/sbin\" zic " + options + " -d '" + (folder_ / "zoneinfo") +
                                    (within.empty() ? "" : "/" + within) + "' '" + (folder_ / "zones.zi") + "'";
        return std::system(command.c_str()) == 0;
    }

  private:
    TemporaryFolder folder_;
    std::optional<std::string> previous_;
    bool compiled_ = false;
};

}  // namespace pellucor::platform::testing
