/*
 * Answers typed questions about one preferences domain, looking at the launch arguments before the
 * stored values. The boolean and number reads interpret an argument's text themselves, while the
 * other reads work on whatever value `object` finds. Writes go to the storage and then post a
 * change notification, leaving the arguments as they are. The command line is kept in one
 * process-wide dictionary behind a mutex, and the standard defaults copy it when first used, so it
 * has to be recorded before that.
 */
#include "platform/foundation/user_defaults.h"

#include <array>
#include <charconv>
#include <cmath>
#include <mutex>
#include <utility>

#include "platform/foundation/notification_center.h"

namespace pellucor::platform {

namespace {

std::mutex argumentsMutex;
// Built on first use, so it does not depend on the order of static initialisation. It hands out a
// plain reference, so callers hold `argumentsMutex` while they use it.
PropertyDictionary& storedArguments() {
    static PropertyDictionary arguments;
    return arguments;
}

}  // namespace

// Starts at 1 to step over the program name and stops one short of the end, so a last word with
// nothing after it is dropped. In `app -a -b c`, `-a` takes `-b` as its value and `c` is left
// over. A key given twice keeps the later value.
PropertyDictionary UserDefaults::parseArguments(int argc, const char* const* argv) {
    PropertyDictionary arguments;
    // As the platform reads them: a word starting with '-' names a key and
    // the next word, whatever it starts with, is its value.
    for (int i = 1; i + 1 < argc; ++i) {
        std::string_view word = argv[i] ? argv[i] : "";
        // A lone '-' names no key, so it is passed over like a plain word.
        if (word.size() < 2 || word[0] != '-') continue;
        arguments[std::string(word.substr(1))] = PropertyValue(std::string(argv[i + 1] ? argv[i + 1] : ""));
        // Steps over the value, so that one starting with '-', such as a negative number, is not
        // taken for the next key.
        ++i;
    }
    return arguments;
}

void UserDefaults::setLaunchArguments(int argc, const char* const* argv) {
    std::lock_guard guard(argumentsMutex);
    storedArguments() = parseArguments(argc, argv);
}

PropertyDictionary UserDefaults::launchArguments() {
    std::lock_guard guard(argumentsMutex);
    return storedArguments();
}

UserDefaults& UserDefaults::standard() {
    // Initialised once, on the first call; arguments recorded later do not reach this object.
    static UserDefaults defaults(PreferencesStorage::shared(), std::string(standardDomain), launchArguments());
    return defaults;
}

std::optional<UserDefaults> UserDefaults::suite(std::string_view name, std::shared_ptr<PreferencesStorage> storage) {
    // The constructor does not check the name, so it is checked here. No arguments are passed on,
    // so a suite sees stored values only.
    if (!storage || !PreferencesStorage::isValidDomainName(name)) return std::nullopt;
    return UserDefaults(std::move(storage), std::string(name));
}

UserDefaults::UserDefaults(std::shared_ptr<PreferencesStorage> storage, std::string domain,
                           PropertyDictionary arguments)
    : storage_(std::move(storage)), domain_(std::move(domain)), arguments_(std::move(arguments)) {}

// An argument hides the stored value of the same key, whatever its type, and goes on hiding it
// after a `set`.
std::optional<PropertyValue> UserDefaults::object(std::string_view key) const {
    if (auto found = arguments_.find(std::string(key)); found != arguments_.end()) return found->second;
    return storage_->copyAppValue(key, domain_);
}

namespace {

constexpr std::array<std::pair<std::string_view, bool>, 6> booleanWords = {{
    {"yes", true},
    {"no", false},
    {"true", true},
    {"false", false},
    {"1", true},
    {"0", false},
}};

bool equalIgnoringCase(std::string_view text, std::string_view lowerWord) {
    if (text.size() != lowerWord.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Folds ASCII letters only, so the locale plays no part; `lowerWord` must be lower case
        // already.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerWord[i]) return false;
    }
    return true;
}

// from_chars over the whole text, with the '+' it does not take itself.
template <typename T>
std::optional<T> wholeNumber(std::string_view text) {
    // `+5` becomes `5`, but `+-5` keeps its plus so that from_chars refuses it; otherwise it would
    // read as -5.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    T value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops without an error at the first character it cannot use, so the end is
    // compared too: `12px` gives 12 but is refused. A value out of range for T sets the error.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<bool> UserDefaults::booleanFromText(std::string_view text) {
    for (const auto& [word, truth] : booleanWords) {
        if (equalIgnoringCase(text, word)) return truth;
    }
    return std::nullopt;
}

std::optional<std::int64_t> UserDefaults::integerFromText(std::string_view text) {
    return wholeNumber<std::int64_t>(text);
}

std::optional<double> UserDefaults::numberFromText(std::string_view text) {
    auto number = wholeNumber<double>(text);
    // from_chars also accepts words such as `inf` and `nan`, which are not wanted here.
    if (!number || !std::isfinite(*number)) return std::nullopt;
    return number;
}

// The pointer leads into `arguments_` and must not outlive this object. It is null both for a
// missing key and for an argument that is not text; the typed reads then go on to `object`.
const std::string* UserDefaults::argumentText(std::string_view key) const {
    auto found = arguments_.find(std::string(key));
    return found == arguments_.end() ? nullptr : found->second.asString();
}

std::optional<bool> UserDefaults::boolean(std::string_view key) const {
    // Text that cannot be read ends the search: `-flag maybe` gives none, even when a boolean is
    // stored under `flag`.
    if (const std::string* text = argumentText(key)) return booleanFromText(*text);
    auto value = object(key);
    return value ? value->readBoolean() : std::nullopt;
}

std::optional<std::int64_t> UserDefaults::integer(std::string_view key) const {
    if (const std::string* text = argumentText(key)) return integerFromText(*text);
    auto value = object(key);
    return value ? value->readInteger() : std::nullopt;
}

std::optional<double> UserDefaults::number(std::string_view key) const {
    if (const std::string* text = argumentText(key)) return numberFromText(*text);
    auto value = object(key);
    return value ? value->readNumber() : std::nullopt;
}

namespace {

template <typename T, typename Getter>
std::optional<T> exactly(const std::optional<PropertyValue>& value, Getter getter) {
    if (!value) return std::nullopt;
    // The pointer leads into `value`, which may be the caller's temporary, so the result is copied
    // out.
    const T* found = ((*value).*getter)();
    if (!found) return std::nullopt;
    return *found;
}

}  // namespace

std::optional<std::string> UserDefaults::string(std::string_view key) const {
    return exactly<std::string>(object(key), &PropertyValue::asString);
}

std::optional<Data> UserDefaults::data(std::string_view key) const {
    return exactly<Data>(object(key), &PropertyValue::asData);
}

std::optional<Date> UserDefaults::date(std::string_view key) const {
    return exactly<Date>(object(key), &PropertyValue::asDate);
}

std::optional<PropertyArray> UserDefaults::array(std::string_view key) const {
    return exactly<PropertyArray>(object(key), &PropertyValue::asArray);
}

std::optional<std::vector<std::string>> UserDefaults::stringArray(std::string_view key) const {
    auto value = object(key);
    return value ? value->readStrings() : std::nullopt;
}

std::optional<PropertyDictionary> UserDefaults::dictionary(std::string_view key) const {
    return exactly<PropertyDictionary>(object(key), &PropertyValue::asDictionary);
}

bool UserDefaults::set(std::string_view key, PropertyValue value) {
    const bool written = storage_->setAppValue(key, std::move(value), domain_);
    // Posted after the storage call, so observers that read back come after the change, and posted
    // even when `written` is false.
    NotificationCenter::defaultCenter().post(std::string(didChangeNotification), this);
    return written;
}

bool UserDefaults::remove(std::string_view key) {
    const bool written = storage_->setAppValue(key, std::nullopt, domain_);
    NotificationCenter::defaultCenter().post(std::string(didChangeNotification), this);
    return written;
}

bool UserDefaults::synchronize() { return storage_->appSynchronize(domain_); }

std::string UserDefaults::writeFailure() const { return storage_->writeFailure(domain_); }

// Goes straight to the storage, so launch arguments do not show here.
std::optional<PropertyValue> copyAppValue(std::string_view key, std::string_view domain) {
    return PreferencesStorage::shared()->copyAppValue(key, domain);
}

// Unlike `UserDefaults::set`, this posts no notification; an empty `value` is what `remove` passes
// to clear a key.
bool setAppValue(std::string_view key, std::optional<PropertyValue> value, std::string_view domain) {
    return PreferencesStorage::shared()->setAppValue(key, std::move(value), domain);
}

bool appSynchronize(std::string_view domain) { return PreferencesStorage::shared()->appSynchronize(domain); }

}  // namespace pellucor::platform
