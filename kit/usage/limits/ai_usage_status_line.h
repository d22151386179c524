#pragma once

// The Claude status-line bridge that the sibling application Vesk installs:
// whether Claude Code's status-line command runs its script, whether the
// script is there, when it last ran, and the limits it leaves in a small JSON
// file beside it. The kit writes none of these files.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "kit/usage/limits/ai_usage_home.h"
#include "kit/usage/model/ai_usage_report.h"

namespace pellucor::kit::AIUsageStatusLine {

std::string folder(const AIUsageHome& home);
std::string scriptURL(const AIUsageHome& home);
std::string limitsURL(const AIUsageHome& home);
std::string seenURL(const AIUsageHome& home);
std::string previousJSONURL(const AIUsageHome& home);
std::string previousURL(const AIUsageHome& home);
std::string settingsURL(const AIUsageHome& home);
std::string backupURL(const AIUsageHome& home);

// The "statusLine" → "command" text of a settings file, unescaped.
std::optional<std::string> command(std::string_view settings);
std::optional<std::string> currentCommand(const AIUsageHome& home);
bool isOurs(const std::optional<std::string>& command, const AIUsageHome& home);
AIUsageStatusLineState state(const AIUsageHome& home);
bool isWorking(const AIUsageHome& home);
std::optional<platform::Date> modificationDate(const std::string& path);
AIUsageReport report(const nlohmann::json& limits, platform::Date asOf);

}  // namespace pellucor::kit::AIUsageStatusLine
