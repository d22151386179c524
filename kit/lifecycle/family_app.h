#pragma once

// The maker's other applications, named by the suffix of their bundle
// identifier: where one is installed, whether it runs, and whether an
// identifier is one of the family. Asked afresh on every call.

#include <optional>
#include <string>
#include <string_view>

#include "platform/desktop/running_application.h"

namespace pellucor::FamilyApp {

std::string bundleIdentifier(std::string_view suffix);
bool isFamily(const std::optional<std::string>& bundleID);
// Where the workspace finds the installed application, or none.
std::optional<std::string> appURL(std::string_view suffix);
// The first running instance the workspace lists, or null.
platform::RunningApplicationPtr runningApplication(std::string_view suffix);

}  // namespace pellucor::FamilyApp
