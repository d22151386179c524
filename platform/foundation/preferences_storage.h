#pragma once

// The folder of preferences domains: one binary property-list file per domain,
// `<folder>/<domain>.plist`, shared with other processes of the user.
//
// A change is kept in memory at once and written on the storage's writer
// queue, so a set never waits on the disk; changes that arrive while a write
// is under way go together in the next one. Each write runs under an flock,
// merged with what other processes wrote meanwhile, and replaces the file
// atomically. `appSynchronize` and `flush` wait for the writer and write what
// is still pending; `appSynchronize` also re-reads the file, so values
// another process wrote become visible. The storage flushes when it is
// destroyed, and the shared storage when the process exits normally.
//
// A domain's first read waits for another process's lock only
// `firstReadLockWait`, then reads without it (the file is only ever replaced
// whole) and logs so. A write that cannot take the lock fails and is logged.
// Every wait for another process's lock leaves the termination signals free
// to end the process.
//
// Only a regular file of at most `maxFileSize` bytes is read, without ever
// blocking: one that is not a property list is renamed aside and the domain
// reads empty; it is never overwritten. A larger file, a FIFO, a device or a
// folder at the domain's path is left alone and the domain lives in memory,
// its writes refused and `writeFailure` saying why.

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "platform/foundation/property_value.h"

namespace pellucor::platform {

class PreferencesDomain;
class SerialQueue;

class PreferencesStorage {
  public:
    // A domain file larger than this is not read: far beyond any real
    // domain, and small enough to read into memory.
    static constexpr std::size_t maxFileSize = 16 * 1024 * 1024;
    static constexpr std::string_view writerQueueLabel = "app.ostermere.mosaq.preferences";
    // Long enough for any real write of another process; short enough that
    // a launch behind a stuck one still starts.
    static constexpr std::chrono::milliseconds defaultFirstReadLockWait{3000};

    explicit PreferencesStorage(std::string folder,
                                std::chrono::milliseconds firstReadLockWait = defaultFirstReadLockWait);
    // Flushes every domain first.
    ~PreferencesStorage();
    PreferencesStorage(const PreferencesStorage&) = delete;
    PreferencesStorage& operator=(const PreferencesStorage&) = delete;

    // `$HOME/Library/Preferences`, created on first write; flushed at exit.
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
    // Sets or (for none) removes a key in memory and hands the write to the
    // writer queue. False when the domain name or the value is refused, or
    // when the domain's last write failed (the change is kept and goes with
    // the next write or synchronisation).
    bool setAppValue(std::string_view key, std::optional<PropertyValue> value, std::string_view domain);
    // Waits for the writer, writes pending changes and re-reads the domain
    // from its file. False when a change could not be written or the file
    // cannot be read.
    bool appSynchronize(std::string_view domain);
    // Why the domain's last write or read failed ("Permission denied"); empty
    // when it did not.
    std::string writeFailure(std::string_view domain);
    // Waits for the writer and writes every domain's pending changes; false
    // when one could not be written.
    bool flush();
    // Every key of the domain as this process sees it.
    PropertyDictionary copyDomain(std::string_view domain);

    // While one lives on a thread, that thread's waits for a domain (for a
    // write of this process under way, or another process's file lock) end
    // once `wait` has passed, and a write that could not start counts as
    // failed: for the signal restore, which must end even when the main
    // thread is stuck inside a write. Real time, polled: nothing else may be
    // running to advance a clock.
    class BoundedWaits {
      public:
        explicit BoundedWaits(std::chrono::milliseconds wait);
        ~BoundedWaits();
        BoundedWaits(const BoundedWaits&) = delete;
        BoundedWaits& operator=(const BoundedWaits&) = delete;

        // The calling thread's deadline, when one is set.
        static std::optional<std::chrono::steady_clock::time_point> deadline();
        // Takes `lock` as the thread's deadline allows; false when it passed.
        template <typename Lockable>
        static bool take(Lockable& lock);

      private:
        std::optional<std::chrono::steady_clock::time_point> previous_;
    };

  private:
    std::shared_ptr<PreferencesDomain> domainNamed(std::string_view domain);
    void scheduleWrite(const std::shared_ptr<PreferencesDomain>& domain);

    std::string folder_;
    std::chrono::milliseconds firstReadLockWait_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<PreferencesDomain>> domains_;
    // Made on the first set; last, so it ends before the domains do.
    std::unique_ptr<SerialQueue> writer_;
};

template <typename Lockable>
bool PreferencesStorage::BoundedWaits::take(Lockable& lock) {
    const auto until = deadline();
    if (!until) {
        lock.lock();
        return true;
    }
    while (!lock.try_lock()) {
        if (std::chrono::steady_clock::now() >= *until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace pellucor::platform
