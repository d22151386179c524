#pragma once

// The files of one shared document: N.json, its lock file .N.lock, and the
// setting aside of an unreadable N.json as "N (unreadable S).json". Only the
// bytes are handled here; `SharedDocument` decodes them.

#include <sys/types.h>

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
    // A name that is not a safe path part gives a file that reads nothing
    // and refuses every write.
    SharedDocumentFile(const std::string& folder, const std::string& name);

    struct Read {
        std::string bytes;
        dev_t device = 0;
        ino_t inode = 0;
    };

    bool isUsable() const { return usable_; }
    const std::string& path() const { return path_; }
    const std::string& lockPath() const { return lockPath_; }

    std::optional<Read> read() const;
    // Exclusive lock for one write; none (logged) when the lock file cannot
    // be opened or locked.
    std::optional<platform::FileLock> lock() const;
    // Moves the unreadable file that `read` returned aside under a free name,
    // but only while it is still that file (another writer may have replaced
    // it since). Takes the lock unless the caller holds it. False when the
    // file is still in place.
    bool setAside(const Read& unreadable, bool lockHeld) const;
    // Atomic replacement, the new file private (0600) before it appears.
    bool replace(std::string_view bytes) const;

    static const platform::Logger& log();

  private:
    std::string name_;
    std::string folder_;
    std::string path_;
    std::string lockPath_;
    bool usable_ = false;
};

}  // namespace pellucor::kit
