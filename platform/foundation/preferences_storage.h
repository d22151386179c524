#pragma once

// The folder of preferences domains: one binary property-list file per domain,
// `<folder>/<domain>.plist`, shared with other processes of the user.
//
// Every change is written through at once (under an flock, merged with what
// other processes wrote meanwhile); `appSynchronize` also re-reads the file,
// so values another process wrote become visible. A file that is not a
// property list is renamed aside and the domain reads empty; it is never
// overwritten.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/foundation/property_value.h"

namespace pellucor::platform {

class PreferencesDomain;

class PreferencesStorage {
  public:
    explicit PreferencesStorage(std::string folder);
    ~PreferencesStorage();

    // `$HOME/Library/Preferences`, created on first write.
    static std::shared_ptr<PreferencesStorage> shared();
    // The folder `shared()` uses: from $HOME, else the password database.
    static std::optional<std::string> folderForHome();

    // Reverse-DNS characters only (letters, digits, '-', '.'), no empty label,
    // at most 200 bytes; nothing else ever becomes a file name.
    static bool isValidDomainName(std::string_view domain);

    const std::string& folder() const { return folder_; }
    std::string pathOf(std::string_view domain) const;

    // None for a missing key or an invalid domain name.
    std::optional<PropertyValue> copyAppValue(std::string_view key, std::string_view domain);
    // Sets or (for none) removes a key. False when the domain name is invalid
    // or the change could not be written yet; a change kept in memory is
    // written by the next successful write or synchronisation.
    bool setAppValue(std::string_view key, std::optional<PropertyValue> value, std::string_view domain);
    // Writes pending changes and re-reads the domain from its file.
    bool appSynchronize(std::string_view domain);
    // Every key of the domain as this process sees it.
    PropertyDictionary copyDomain(std::string_view domain);

  private:
    std::shared_ptr<PreferencesDomain> domainNamed(std::string_view domain);

    std::string folder_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<PreferencesDomain>> domains_;
};

}  // namespace pellucor::platform
