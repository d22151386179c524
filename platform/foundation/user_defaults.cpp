#include "platform/foundation/user_defaults.h"

#include <mutex>

namespace pellucor::platform {

namespace {

std::mutex argumentsMutex;
PropertyDictionary& storedArguments() {
    static PropertyDictionary arguments;
    return arguments;
}

}  // namespace

PropertyDictionary UserDefaults::parseArguments(int argc, const char* const* argv) {
    PropertyDictionary arguments;
    // As the platform reads them: a word starting with '-' names a key and
    // the next word, whatever it starts with, is its value.
    for (int i = 1; i + 1 < argc; ++i) {
        std::string_view word = argv[i] ? argv[i] : "";
        if (word.size() < 2 || word[0] != '-') continue;
        arguments[std::string(word.substr(1))] = PropertyValue(std::string(argv[i + 1] ? argv[i + 1] : ""));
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
    static UserDefaults defaults(PreferencesStorage::shared(), std::string(standardDomain), launchArguments());
    return defaults;
}

std::optional<UserDefaults> UserDefaults::suite(std::string_view name, std::shared_ptr<PreferencesStorage> storage) {
    if (!storage || !PreferencesStorage::isValidDomainName(name)) return std::nullopt;
    return UserDefaults(std::move(storage), std::string(name));
}

UserDefaults::UserDefaults(std::shared_ptr<PreferencesStorage> storage, std::string domain,
                           PropertyDictionary arguments)
    : storage_(std::move(storage)), domain_(std::move(domain)), arguments_(std::move(arguments)) {}

std::optional<PropertyValue> UserDefaults::object(std::string_view key) const {
    if (auto found = arguments_.find(std::string(key)); found != arguments_.end()) return found->second;
    return storage_->copyAppValue(key, domain_);
}

std::optional<bool> UserDefaults::boolean(std::string_view key) const {
    auto value = object(key);
    return value ? value->readBoolean() : std::nullopt;
}

std::optional<std::int64_t> UserDefaults::integer(std::string_view key) const {
    auto value = object(key);
    return value ? value->readInteger() : std::nullopt;
}

std::optional<double> UserDefaults::number(std::string_view key) const {
    auto value = object(key);
    return value ? value->readNumber() : std::nullopt;
}

namespace {

template <typename T, typename Getter>
std::optional<T> exactly(const std::optional<PropertyValue>& value, Getter getter) {
    if (!value) return std::nullopt;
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
    return storage_->setAppValue(key, std::move(value), domain_);
}

bool UserDefaults::remove(std::string_view key) { return storage_->setAppValue(key, std::nullopt, domain_); }

bool UserDefaults::synchronize() { return storage_->appSynchronize(domain_); }

std::optional<PropertyValue> copyAppValue(std::string_view key, std::string_view domain) {
    return PreferencesStorage::shared()->copyAppValue(key, domain);
}

bool setAppValue(std::string_view key, std::optional<PropertyValue> value, std::string_view domain) {
    return PreferencesStorage::shared()->setAppValue(key, std::move(value), domain);
}

bool appSynchronize(std::string_view domain) { return PreferencesStorage::shared()->appSynchronize(domain); }

}  // namespace pellucor::platform
