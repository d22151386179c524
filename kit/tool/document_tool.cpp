/*
 * Turns failures of the preferences and refusals of the document store into texts and exit
 * statuses, and parses command-line identifiers and durations. An empty result means no failure
 * from the checks, but unusable input from the parsers.
 */
#include "kit/tool/document_tool.h"

#include <charconv>
#include <cmath>

#include "platform/foundation/preferences_storage.h"
#include "platform/foundation/user_defaults.h"

namespace pellucor::kit {

std::string unwrittenPreferences(const std::string& what) {
    const std::string why = platform::UserDefaults::standard().writeFailure();
    return what + " was not changed: the preferences in " + platform::PreferencesStorage::shared()->folder() +
           " cannot be written" + (why.empty() ? "" : ": " + why);
}

std::optional<std::string> unreadPreferences() {
    const std::string why = platform::UserDefaults::standard().writeFailure();
    if (why.empty()) return std::nullopt;
    return "the preferences in " + platform::PreferencesStorage::shared()->folder() + " cannot be read: " + why;
}

std::optional<int> refusedToolChange(ToolSession& session, const SharedDocumentOutcome& outcome) {
    if (!outcome.isRefused()) return std::nullopt;
    return session.fail(outcome.refusal(), exitFailure);
}

std::optional<platform::UUID> toolIdentifier(const std::string& text) { return platform::UUID::fromString(text); }

std::optional<double> toolSeconds(const std::string& text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "1.5" gives 1.5, while "5s" stops at the "s" and gives
    // none. The finite test is needed because from_chars also accepts "inf" and "nan".
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value;
}

}  // namespace pellucor::kit
