#pragma once

// The few texts that the views look up for translation go through here;
// every other text is shown as it stands.

#include <map>
#include <string>
#include <string_view>

namespace pellucor::platform::ui {

// The translation of `key`, or the key itself when there is none.
std::string localized(std::string_view key);
// Replaces the translations (main thread; an empty table shows every key as it stands).
void setLocalizationTable(std::map<std::string, std::string, std::less<>> table);

}  // namespace pellucor::platform::ui
