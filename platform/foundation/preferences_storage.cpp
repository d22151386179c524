#include "platform/foundation/preferences_storage.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <map>

#include "platform/foundation/file_lock.h"
#include "platform/foundation/files.h"

namespace pellucor::platform {

class PreferencesDomain {
  public:
    PreferencesDomain(std::string folder, std::string name)
        : folder_(std::move(folder)),
          name_(std::move(name)),
          path_(folder_ + "/" + name_ + ".plist"),
          lockPath_(folder_ + "/." + name_ + ".lock") {}

    std::optional<PropertyValue> get(std::string_view key) {
        std::lock_guard guard(mutex_);
        loadIfNeeded();
        auto found = values_.find(std::string(key));
        if (found == values_.end()) return std::nullopt;
        return found->second;
    }

    PropertyDictionary snapshot() {
        std::lock_guard guard(mutex_);
        loadIfNeeded();
        return values_;
    }

    bool set(std::string_view key, std::optional<PropertyValue> value) {
        // A value the file format cannot hold is refused before it reaches
        // memory, so memory and file never disagree about it.
        if (value && !isStorable(key, *value)) return false;
        std::lock_guard guard(mutex_);
        loadIfNeeded();
        std::string name(key);
        if (value) {
            values_[name] = *value;
        } else {
            values_.erase(name);
        }
        pending_[name] = std::move(value);
        return flush();
    }

    bool synchronize() {
        std::lock_guard guard(mutex_);
        if (!pending_.empty()) return flush();
        auto lock = lockIfFolderExists();
        Contents contents = readFromDisk();
        values_ = std::move(contents.values);
        blocked_ = !contents.writable;
        loaded_ = true;
        return contents.writable;
    }

  private:
    struct Contents {
        PropertyDictionary values;
        bool writable = true;  // false: a file is there that we could not read or set aside
    };

    bool folderExists() const {
        struct stat info {};
        return ::stat(folder_.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }

    std::optional<FileLock> lockIfFolderExists() {
        if (!folderExists()) return std::nullopt;
        auto lock = FileLock::acquire(lockPath_);
        if (!lock) return std::nullopt;
        return std::move(lock).value();
    }

    void loadIfNeeded() {
        if (loaded_) return;
        auto lock = lockIfFolderExists();
        Contents contents = readFromDisk();
        values_ = std::move(contents.values);
        blocked_ = !contents.writable;
        loaded_ = true;
    }

    // Runs under the flock when the folder exists.
    Contents readFromDisk() {
        auto bytes = readFile(path_);
        if (!bytes) return {{}, bytes.error().code == ENOENT};
        if (bytes->empty()) return {};
        if (auto values = decodePropertyList(*bytes)) return {std::move(*values), true};
        return {{}, setAside()};
    }

    // Keeps an unreadable file beside the domain under a name of its own, so
    // the next write starts a fresh file without destroying the old bytes.
    bool setAside() {
        std::string stem = folder_ + "/" + name_ + " (unreadable " + std::to_string(std::time(nullptr));
        for (int attempt = 1; attempt < 100; ++attempt) {
            std::string target = stem + (attempt == 1 ? "" : " " + std::to_string(attempt)) + ").plist";
            auto moved = moveWithoutReplacing(path_, target);
            if (moved) return true;
            if (moved.error().code == ENOENT) return true;  // someone else set it aside first
            if (moved.error().code != EEXIST) return false;
        }
        return false;
    }

    // Merges the pending changes into the current file and writes it.
    // Called with mutex_ held.
    bool flush() {
        if (!createFolders(folder_, 0700)) return false;
        auto lock = FileLock::acquire(lockPath_);
        if (!lock) return false;
        Contents contents = readFromDisk();
        PropertyDictionary merged = contents.values;
        for (const auto& [key, value] : pending_) {
            if (value) {
                merged[key] = *value;
            } else {
                merged.erase(key);
            }
        }
        blocked_ = !contents.writable;
        values_ = merged;
        loaded_ = true;
        if (blocked_) return false;
        if (merged != contents.values) {
            auto bytes = encodePropertyList(merged);
            if (!bytes || !writeFileAtomically(path_, *bytes, 0600)) return false;
        }
        pending_.clear();
        return true;
    }

    const std::string folder_;
    const std::string name_;
    const std::string path_;
    const std::string lockPath_;

    std::mutex mutex_;
    bool loaded_ = false;
    bool blocked_ = false;
    PropertyDictionary values_;
    std::map<std::string, std::optional<PropertyValue>> pending_;
};

PreferencesStorage::PreferencesStorage(std::string folder) : folder_(std::move(folder)) {
    while (folder_.size() > 1 && folder_.back() == '/')
        folder_.pop_back();
}

PreferencesStorage::~PreferencesStorage() = default;

std::optional<std::string> PreferencesStorage::folderForHome() {
    std::string home;
    if (const char* variable = std::getenv("HOME"); variable && *variable) {
        home = variable;
    } else if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir && *entry->pw_dir) {
        home = entry->pw_dir;
    } else {
        return std::nullopt;
    }
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    return home + "/Library/Preferences";
}

std::shared_ptr<PreferencesStorage> PreferencesStorage::shared() {
    // Without a home folder nothing can be stored; reads give nothing and
    // writes fail rather than landing in the working folder.
    static const auto storage =
        std::make_shared<PreferencesStorage>(folderForHome().value_or("/nonexistent/Library/Preferences"));
    return storage;
}

bool PreferencesStorage::isValidDomainName(std::string_view domain) {
    if (domain.empty() || domain.size() > 200) return false;
    bool labelEmpty = true;
    for (char c : domain) {
        if (c == '.') {
            if (labelEmpty) return false;
            labelEmpty = true;
            continue;
        }
        bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        if (!allowed) return false;
        labelEmpty = false;
    }
    return !labelEmpty;
}

std::string PreferencesStorage::pathOf(std::string_view domain) const {
    return folder_ + "/" + std::string(domain) + ".plist";
}

std::shared_ptr<PreferencesDomain> PreferencesStorage::domainNamed(std::string_view domain) {
    if (!isValidDomainName(domain)) return nullptr;
    std::lock_guard guard(mutex_);
    auto& entry = domains_[std::string(domain)];
    if (!entry) entry = std::make_shared<PreferencesDomain>(folder_, std::string(domain));
    return entry;
}

std::optional<PropertyValue> PreferencesStorage::copyAppValue(std::string_view key, std::string_view domain) {
    auto found = domainNamed(domain);
    return found ? found->get(key) : std::nullopt;
}

bool PreferencesStorage::setAppValue(std::string_view key, std::optional<PropertyValue> value,
                                     std::string_view domain) {
    auto found = domainNamed(domain);
    return found && found->set(key, std::move(value));
}

bool PreferencesStorage::appSynchronize(std::string_view domain) {
    auto found = domainNamed(domain);
    return found && found->synchronize();
}

PropertyDictionary PreferencesStorage::copyDomain(std::string_view domain) {
    auto found = domainNamed(domain);
    return found ? found->snapshot() : PropertyDictionary{};
}

}  // namespace pellucor::platform
