#include "platform/foundation/preferences_storage.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <map>
#include <thread>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/foundation/file_lock.h"
#include "platform/foundation/files.h"
#include "platform/foundation/logger.h"
#include "platform/foundation/serial_queue.h"
#include "platform/foundation/signals.h"

namespace pellucor::platform {

namespace {

const Logger& preferencesLog() {
    static const Logger logger("app.ostermere.mosaq", "preferences");
    return logger;
}

}  // namespace

// One domain as this process sees it. `mutex_` guards the memory and is never
// held across the disk, so a set never waits for a write; `writeMutex_` keeps
// one read-merge-write of the file at a time and is always taken first.
// Reading the file on first use takes neither across the disk.
class PreferencesDomain {
  public:
    PreferencesDomain(std::string folder, std::string name, std::chrono::milliseconds firstReadLockWait)
        : folder_(std::move(folder)),
          name_(std::move(name)),
          path_(folder_ + "/" + name_ + ".plist"),
          lockPath_(folder_ + "/." + name_ + ".lock"),
          firstReadLockWait_(firstReadLockWait) {}

    std::optional<PropertyValue> get(std::string_view key) {
        loadIfNeeded();
        std::lock_guard guard(mutex_);
        auto found = values_.find(std::string(key));
        if (found == values_.end()) return std::nullopt;
        return found->second;
    }

    PropertyDictionary snapshot() {
        loadIfNeeded();
        std::lock_guard guard(mutex_);
        return values_;
    }

    struct SetOutcome {
        bool accepted = false;
        bool needsWrite = false;  // no write is queued yet for this change
        bool lastWriteFailed = false;
    };

    SetOutcome set(std::string_view key, std::optional<PropertyValue> value) {
        // A value the file format cannot hold is refused before it reaches
        // memory, so memory and file never disagree about it.
        if (value && !isStorable(key, *value)) return {};
        std::lock_guard guard(mutex_);
        std::string name(key);
        if (value) {
            values_[name] = *value;
        } else {
            values_.erase(name);
        }
        pending_[name] = Change{std::move(value), ++sequence_};
        const bool needsWrite = !writeQueued_;
        writeQueued_ = true;
        return {true, needsWrite, failed_ || blocked_};
    }

    // The writer queue's block: a flush may have written its changes already,
    // and then it leaves the files alone.
    void writeQueued() { flush(); }

    bool flush() {
        std::unique_lock writing(writeMutex_, std::defer_lock);
        if (!PreferencesStorage::BoundedWaits::take(writing)) return false;
        {
            std::lock_guard guard(mutex_);
            if (pending_.empty()) return !failed_;
        }
        return writeThrough();
    }

    bool synchronize() {
        std::unique_lock writing(writeMutex_, std::defer_lock);
        if (!PreferencesStorage::BoundedWaits::take(writing)) {
            noteFailure("another write of this process did not end in time");
            return false;
        }
        return writeThrough();
    }

    // Why the last write failed, or the file could not be read; empty once
    // a write has gone through.
    std::string failure() {
        std::lock_guard guard(failureMutex_);
        return failure_;
    }

  private:
    struct Change {
        std::optional<PropertyValue> value;
        std::uint64_t sequence = 0;
    };
    using Changes = std::map<std::string, Change>;

    struct Contents {
        PropertyDictionary values;
        bool writable = true;  // false: a file is there that we could not read or set aside
    };

    bool folderExists() const {
        struct stat info {};
        return ::stat(folder_.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }

    // Waits for other holders as long as the thread's deadline and `limit`
    // allow, open to termination: the holder may never let go.
    Result<FileLock, OSError> acquireFileLock(
        std::optional<std::chrono::steady_clock::time_point> limit = std::nullopt) {
        auto until = PreferencesStorage::BoundedWaits::deadline();
        if (limit) until = until ? std::min(*until, *limit) : *limit;
        TerminableWait terminable;
        return until ? FileLock::acquire(lockPath_, *until) : FileLock::acquire(lockPath_);
    }

    // Readers go on without the lock when it cannot be had: the file is
    // only ever replaced whole.
    std::optional<FileLock> lockIfFolderExists() {
        if (!folderExists()) return std::nullopt;
        auto lock = acquireFileLock();
        if (!lock) return std::nullopt;
        return std::move(lock).value();
    }

    static void apply(PropertyDictionary& values, const Changes& changes) {
        for (const auto& [key, change] : changes) {
            if (change.value) {
                values[key] = *change.value;
            } else {
                values.erase(key);
            }
        }
    }

    // Not behind writeMutex_: a first read must not wait for a write that
    // waits for another process. Whichever of the two adopts the file first
    // wins; the other finds the domain loaded.
    void loadIfNeeded() {
        {
            std::lock_guard guard(mutex_);
            if (loaded_) return;
        }
        std::optional<FileLock> lock;
        if (folderExists()) {
            auto acquired = acquireFileLock(std::chrono::steady_clock::now() + firstReadLockWait_);
            if (acquired) {
                lock = std::move(acquired).value();
            } else {
                const bool held = acquired.error().code == EWOULDBLOCK;
                preferencesLog().notice(
                    "reading the preferences of " + name_ + " without their lock: " +
                    (held ? "another process has held it for " + std::to_string(firstReadLockWait_.count()) + " ms"
                          : acquired.error().message));
            }
        }
        Contents contents = readFromDisk();
        std::lock_guard guard(mutex_);
        if (!loaded_) adopt(std::move(contents.values), contents.writable);
    }

    // What the file holds, with the changes not yet written on top. Called
    // with mutex_ held.
    void adopt(PropertyDictionary fromDisk, bool writable) {
        apply(fromDisk, pending_);
        values_ = std::move(fromDisk);
        blocked_ = !writable;
        loaded_ = true;
    }

    // Runs under the flock when the folder exists. Never blocks: a FIFO or a
    // device at the path is refused by readFile, not opened for reading.
    Contents readFromDisk() {
        auto bytes = readFile(path_, PreferencesStorage::maxFileSize);
        if (!bytes) {
            const int code = bytes.error().code;
            if (code == ENOENT) return noteReadable({});
            // Too large to read is not damaged: the file stays where it is,
            // and nothing is written over it while it is.
            noteUnreadable(code == EFBIG ? path_ + " is larger than " +
                                               std::to_string(PreferencesStorage::maxFileSize >> 20) + " MiB"
                                         : bytes.error().message);
            return {{}, false};
        }
        if (bytes->empty()) return noteReadable({});
        if (auto values = decodePropertyList(*bytes)) return noteReadable({std::move(*values), true});
        if (setAside()) return noteReadable({});
        noteUnreadable("cannot set aside " + path_);
        return {{}, false};
    }

    Contents noteReadable(Contents contents) {
        reportedUnreadable_ = false;
        return contents;
    }

    // Once per spell of trouble, not on every write that fails.
    void noteUnreadable(const std::string& reason) {
        noteFailure(reason);
        if (reportedUnreadable_.exchange(true)) return;
        preferencesLog().error("the preferences of " + name_ + " are kept in memory only: " + reason);
    }

    // Keeps an unreadable file beside the domain under a name of its own, so
    // the next write starts a fresh file without destroying the old bytes.
    bool setAside() {
        std::string stem = folder_ + "/" + name_ + " (unreadable " + std::to_string(std::time(nullptr));
        for (int attempt = 1; attempt < 100; ++attempt) {
            std::string target = stem + (attempt == 1 ? "" : " " + std::to_string(attempt)) + ").plist";
            auto moved = moveWithoutReplacing(path_, target);
            if (moved) {
                preferencesLog().notice("set aside the unreadable preferences file " + path_ + " as " + target);
                return true;
            }
            if (moved.error().code == ENOENT) return true;  // someone else set it aside first
            if (moved.error().code != EEXIST) return false;
        }
        return false;
    }

    // Merges the changes pending now into the current file and writes it;
    // with none pending, re-reads the file. Called with writeMutex_ held and
    // mutex_ not: sets go on while the disk is busy.
    bool writeThrough() {
        bool anyPending = false;
        {
            std::lock_guard guard(mutex_);
            anyPending = !pending_.empty();
        }
        std::optional<FileLock> lock;
        if (!anyPending) {
            lock = lockIfFolderExists();
        } else {
            if (auto made = createFolders(folder_, 0700); !made) return recordFailure(made.error().message);
            auto acquired = acquireFileLock();
            if (!acquired) return recordFailure(acquired.error().message);
            lock = std::move(acquired).value();
            // Under the lock no other writer is halfway: a temporary file of
            // an ended process is debris of one killed mid-write.
            removeStaleTemporaryFiles(path_);
        }
        Contents contents = readFromDisk();
        // Taken only now, so sets made while we waited for the lock and read
        // the file go in this write too. A set that came after a look with
        // nothing pending is left to the write queued for it.
        Changes changes;
        if (anyPending) {
            std::lock_guard guard(mutex_);
            changes = pending_;
            writeQueued_ = false;
        }
        PropertyDictionary merged = contents.values;
        apply(merged, changes);
        bool written = contents.writable;
        if (written && merged != contents.values) {
            auto bytes = encodePropertyList(merged);
            if (!bytes) {
                written = noteWriteFailure("they cannot be encoded");
            } else if (auto replaced = writeFileAtomically(path_, *bytes, 0600); !replaced) {
                written = noteWriteFailure(replaced.error().message);
            }
        }
        lock.reset();
        if (written) {
            reportedWriteFailure_ = false;
            noteFailure("");
        }

        std::lock_guard guard(mutex_);
        if (written) {
            // A key set again while we wrote keeps its newer change.
            for (const auto& [key, change] : changes) {
                auto found = pending_.find(key);
                if (found != pending_.end() && found->second.sequence == change.sequence) pending_.erase(found);
            }
        }
        adopt(written ? std::move(merged) : std::move(contents.values), contents.writable);
        failed_ = !written;
        return written;
    }

    bool recordFailure(const std::string& reason) {
        noteWriteFailure(reason);
        std::lock_guard guard(mutex_);
        failed_ = true;
        return false;
    }

    // Once per spell of failures; false, for the write's outcome.
    bool noteWriteFailure(const std::string& reason) {
        noteFailure(reason);
        if (!reportedWriteFailure_.exchange(true))
            preferencesLog().error("cannot write the preferences of " + name_ + ": " + reason);
        return false;
    }

    void noteFailure(const std::string& reason) {
        std::lock_guard guard(failureMutex_);
        failure_ = reason;
    }

    const std::string folder_;
    const std::string name_;
    const std::string path_;
    const std::string lockPath_;
    const std::chrono::milliseconds firstReadLockWait_;

    std::mutex writeMutex_;
    std::atomic<bool> reportedUnreadable_ = false;
    std::atomic<bool> reportedWriteFailure_ = false;
    std::mutex failureMutex_;
    std::string failure_;

    std::mutex mutex_;
    bool loaded_ = false;
    bool blocked_ = false;
    bool failed_ = false;
    bool writeQueued_ = false;
    std::uint64_t sequence_ = 0;
    PropertyDictionary values_;
    Changes pending_;
};

namespace {

thread_local std::optional<std::chrono::steady_clock::time_point> threadDeadline;

}  // namespace

PreferencesStorage::BoundedWaits::BoundedWaits(std::chrono::milliseconds wait) : previous_(threadDeadline) {
    auto until = std::chrono::steady_clock::now() + wait;
    // A nested bound never extends the one around it.
    threadDeadline = previous_ ? std::min(*previous_, until) : until;
}

PreferencesStorage::BoundedWaits::~BoundedWaits() { threadDeadline = previous_; }

std::optional<std::chrono::steady_clock::time_point> PreferencesStorage::BoundedWaits::deadline() {
    return threadDeadline;
}

PreferencesStorage::PreferencesStorage(std::string folder, std::chrono::milliseconds firstReadLockWait)
    : folder_(std::move(folder)), firstReadLockWait_(firstReadLockWait) {
    // The writer's loop reads this clock until the storage ends; made first,
    // it also ends after a storage kept in a static.
    Clock::real();
    while (folder_.size() > 1 && folder_.back() == '/')
        folder_.pop_back();
}

PreferencesStorage::~PreferencesStorage() {
    flush();
    writer_.reset();
}

std::optional<std::string> PreferencesStorage::folderForHome() {
    const auto home = userHomeFolder();
    if (!home) return std::nullopt;
    return pathBelow(*home, "Library/Preferences");
}

std::shared_ptr<PreferencesStorage> PreferencesStorage::shared() {
    // Without a home folder nothing can be stored; reads give nothing and
    // writes fail rather than landing in the working folder. Holders that
    // are never destroyed keep the storage alive past exit, so a normal
    // exit flushes it explicitly.
    static const auto storage =
        std::make_shared<PreferencesStorage>(folderForHome().value_or("/nonexistent/Library/Preferences"));
    // Registered after the storage, so it runs before the storage's end.
    static const bool flushesAtExit = std::atexit([] { storage->flush(); }) == 0;
    (void)flushesAtExit;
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
    if (!entry) entry = std::make_shared<PreferencesDomain>(folder_, std::string(domain), firstReadLockWait_);
    return entry;
}

void PreferencesStorage::scheduleWrite(const std::shared_ptr<PreferencesDomain>& domain) {
    std::lock_guard guard(mutex_);
    // No delays run on the writer, so it needs no clock a test could replace.
    if (!writer_) writer_ = std::make_unique<SerialQueue>(std::string(writerQueueLabel), Clock::real());
    writer_->async([weak = std::weak_ptr<PreferencesDomain>(domain)] {
        if (auto domain = weak.lock()) domain->writeQueued();
    });
}

std::optional<PropertyValue> PreferencesStorage::copyAppValue(std::string_view key, std::string_view domain) {
    auto found = domainNamed(domain);
    return found ? found->get(key) : std::nullopt;
}

bool PreferencesStorage::setAppValue(std::string_view key, std::optional<PropertyValue> value,
                                     std::string_view domain) {
    auto found = domainNamed(domain);
    if (!found) return false;
    auto outcome = found->set(key, std::move(value));
    if (outcome.needsWrite) scheduleWrite(found);
    return outcome.accepted && !outcome.lastWriteFailed;
}

bool PreferencesStorage::appSynchronize(std::string_view domain) {
    auto found = domainNamed(domain);
    return found && found->synchronize();
}

std::string PreferencesStorage::writeFailure(std::string_view domain) {
    auto found = domainNamed(domain);
    return found ? found->failure() : "its name is not a domain name";
}

bool PreferencesStorage::flush() {
    std::vector<std::shared_ptr<PreferencesDomain>> domains;
    {
        std::lock_guard guard(mutex_);
        for (const auto& [name, domain] : domains_)
            domains.push_back(domain);
    }
    bool written = true;
    for (const auto& domain : domains)
        written = domain->flush() && written;
    return written;
}

PropertyDictionary PreferencesStorage::copyDomain(std::string_view domain) {
    auto found = domainNamed(domain);
    return found ? found->snapshot() : PropertyDictionary{};
}

}  // namespace pellucor::platform
