/*
 * Looks up display texts in one process-wide table, created empty on first use; a key without an
 * entry comes back as its own text.
 */
#include "platform/ui/localization.h"

namespace pellucor::platform::ui {

namespace {
std::map<std::string, std::string, std::less<>>& table() {
    static std::map<std::string, std::string, std::less<>> t;
    return t;
}
}  // namespace

std::string localized(std::string_view key) {
    auto& t = table();
    auto it = t.find(key);
    return it == t.end() ? std::string(key) : it->second;
}

void setLocalizationTable(std::map<std::string, std::string, std::less<>> t) { table() = std::move(t); }

}  // namespace pellucor::platform::ui
