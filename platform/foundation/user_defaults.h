#pragma once

// A view of one preferences domain with typed reads, in front of which the
// standard defaults put the launch arguments ("-key value", kept as text and
// read as the type asked).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/preferences_storage.h"
#include "platform/foundation/property_value.h"

namespace pellucor::platform {

class UserDefaults {
  public:
    // The application's own domain: its bundle identifier.
    static constexpr std::string_view standardDomain = "app.ostermere.mosaq";
    // Posted on the default centre after every `set` and `remove`, with the
    // defaults object as the sender.
    static constexpr std::string_view didChangeNotification = "NSUserDefaultsDidChangeNotification";

    // The application's domain in the user's storage, with the launch
    // arguments in front of it.
    static UserDefaults& standard();

    // A domain by name; none when the name is not a valid domain name.
    static std::optional<UserDefaults> suite(
        std::string_view name, std::shared_ptr<PreferencesStorage> storage = PreferencesStorage::shared());

    // Records the command line as the argument domain: every "-key value"
    // pair, values as text (the typed reads interpret them). Call once at the start of main, before
    // `standard()` is first used.
    static void setLaunchArguments(int argc, const char* const* argv);
    static PropertyDictionary parseArguments(int argc, const char* const* argv);
    static PropertyDictionary launchArguments();

    // A launch argument's text read as the typed reads ask, as the
    // platform's argument domain does: YES/NO/true/false/1/0 in any case,
    // decimal integers, decimal numbers. Anything else, out of range or not
    // finite, is none. Stored values keep their own types and are never
    // read from text.
    static std::optional<bool> booleanFromText(std::string_view text);
    static std::optional<std::int64_t> integerFromText(std::string_view text);
    static std::optional<double> numberFromText(std::string_view text);

    // `domain` must be valid (see `suite`); `arguments` are consulted first.
    UserDefaults(std::shared_ptr<PreferencesStorage> storage, std::string domain, PropertyDictionary arguments = {});

    const std::string& domain() const { return domain_; }
    const PropertyDictionary& argumentDomain() const { return arguments_; }
    PreferencesStorage& storage() const { return *storage_; }

    std::optional<PropertyValue> object(std::string_view key) const;
    std::optional<bool> boolean(std::string_view key) const;
    std::optional<std::int64_t> integer(std::string_view key) const;
    std::optional<double> number(std::string_view key) const;
    std::optional<std::string> string(std::string_view key) const;
    std::optional<Data> data(std::string_view key) const;
    std::optional<Date> date(std::string_view key) const;
    std::optional<PropertyArray> array(std::string_view key) const;
    std::optional<std::vector<std::string>> stringArray(std::string_view key) const;
    std::optional<PropertyDictionary> dictionary(std::string_view key) const;

    // In memory at once, written in the background. False when the value is
    // refused, or when the domain's last write failed (the change stays
    // pending and goes with the next write).
    bool set(std::string_view key, PropertyValue value);
    bool remove(std::string_view key);
    // Waits for the writer, writes pending changes and picks up what other
    // processes wrote; false when a change could not be written.
    bool synchronize();
    // Why the last synchronisation failed; empty when it did not.
    std::string writeFailure() const;

  private:
    // The launch argument's text for `key`, when it has one.
    const std::string* argumentText(std::string_view key) const;

    std::shared_ptr<PreferencesStorage> storage_;
    std::string domain_;
    PropertyDictionary arguments_;
};

// The domain calls of the platform's preferences, over the user's storage.
std::optional<PropertyValue> copyAppValue(std::string_view key, std::string_view domain);
bool setAppValue(std::string_view key, std::optional<PropertyValue> value, std::string_view domain);
bool appSynchronize(std::string_view domain);

}  // namespace pellucor::platform
