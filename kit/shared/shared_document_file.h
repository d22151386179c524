#pragma once

// The files of one shared document: N.json, its lock file .N.lock, the
// temporary files a write makes beside them, and the setting aside of an
// undecodable N.json as "N (unreadable S).json". Only the bytes are handled
// here; `SharedDocument` decodes them.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kit/shared/shared_json.h"
#include "platform/foundation/file_lock.h"
#include "platform/foundation/logger.h"

namespace pellucor::kit {

// The envelope of a document file: {"revision": R, "value": V}.
struct StoredEnvelope {
    std::int64_t revision = 0;
    Json value;
};
std::optional<StoredEnvelope> parseEnvelope(std::string_view bytes);
std::optional<std::string> encodeEnvelope(std::int64_t revision, const Json& value);

class SharedDocumentFile {
  public:
    // The largest file read; a larger one is never read and counts as
    // undecodable.
    static constexpr std::size_t maxBytes = 16 << 20;

    // A name that is not a safe path part gives a file that reads nothing
    // and refuses every write.
    SharedDocumentFile(const std::string& folder, const std::string& name);

    // What is at the document's path.
    enum class Found {
        nothing,
        contents,
        // Larger than `maxBytes`: set aside like an undecodable file.
        oversized,
        // There but not readable (no permission, a link, a FIFO, a folder):
        // never written over.
        unreadable,
    };
    struct Read {
        Found found = Found::nothing;
        std::string bytes;
        // Why the file is unreadable or oversized, of "its file": "its file
        // is not a regular file".
        std::string problem;
        dev_t device = 0;
        ino_t inode = 0;
    };

    bool isUsable() const { return usable_; }
    const std::string& path() const { return path_; }
    const std::string& lockPath() const { return lockPath_; }

    // Never blocks on what is at the path; a link there is unreadable.
    Read read() const;
    // Exclusive lock for one write, waited for at most
    // `SharedDocuments::lockWait()` (then EWOULDBLOCK) and no longer once
    // lock waits are cancelled (then ECANCELED).
    platform::Result<platform::FileLock, platform::OSError> lock() const;
    // Moves the file that `read` returned aside under a free name, but only
    // while it is still that file (another writer may have replaced it
    // since). Takes the lock unless the caller holds it. Gives the path it
    // was moved to, none when it was gone or replaced; fails when the file
    // is still in place.
    platform::Result<std::optional<std::string>, platform::OSError> setAside(const Read& undecodable,
                                                                             bool lockHeld) const;
    // Atomic replacement, the new file private (0600) before it appears.
    // Call it under the lock: it first removes what writers that died
    // mid-write left behind.
    platform::Result<void, platform::OSError> replace(std::string_view bytes) const;

    static const platform::Logger& log();

  private:
    // Temporary files are named this, the writer's process id, "-" and six
    // random characters.
    std::string temporaryPrefix() const;
    void removeStaleTemporaries() const;

    std::string name_;
    std::string folder_;
    std::string path_;
    std::string lockPath_;
    bool usable_ = false;
};

}  // namespace pellucor::kit
