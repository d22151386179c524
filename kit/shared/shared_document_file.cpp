#include "kit/shared/shared_document_file.h"

#include "kit/shared/shared_documents.h"
#include "platform/foundation/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace pellucor::kit {

std::optional<StoredEnvelope> parseEnvelope(std::string_view bytes) {
    auto json = parseSharedJson(bytes);
    if (!json || !json->is_object()) return std::nullopt;
    auto revision = integerFromJson(member(*json, "revision"));
    auto value = json->find("value");
    if (!revision || value == json->end()) return std::nullopt;
    return StoredEnvelope{*revision, std::move(*value)};
}

std::optional<std::string> encodeEnvelope(std::int64_t revision, const Json& value) {
    return encodeSharedJson(Json{{"revision", revision}, {"value", value}});
}

SharedDocumentFile::SharedDocumentFile(const std::string& folder, const std::string& name)
    : name_(name),
      folder_(folder),
      path_(folder + "/" + name + ".json"),
      lockPath_(folder + "/." + name + ".lock"),
      usable_(SharedDocuments::isValidPathPart(name)) {
    if (!usable_) log().error("refusing the document name \"" + name + "\": it is not a plain file name");
}

const platform::Logger& SharedDocumentFile::log() {
    static const platform::Logger logger("app.ostermere.shared", "documents");
    return logger;
}

std::optional<SharedDocumentFile::Read> SharedDocumentFile::read() const {
    if (!usable_) return std::nullopt;
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    Read read;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    read.device = info.st_dev;
    read.inode = info.st_ino;
    char chunk[16384];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        read.bytes.append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    return read;
}

std::optional<platform::FileLock> SharedDocumentFile::lock() const {
    if (!usable_) return std::nullopt;
    auto lock = platform::FileLock::acquire(lockPath_);
    if (!lock) {
        log().error("writing \"" + name_ + "\" without its lock: " + lock.error().message);
        return std::nullopt;
    }
    return std::move(lock.value());
}

bool SharedDocumentFile::setAside(const Read& unreadable, bool lockHeld) const {
    std::optional<platform::FileLock> held;
    if (!lockHeld) {
        held = lock();
        if (!held) return false;
    }
    struct stat info {};
    if (::lstat(path_.c_str(), &info) != 0) return true;  // gone already: nothing to set aside
    if (info.st_dev != unreadable.device || info.st_ino != unreadable.inode) return true;  // replaced since
    const std::string stem = folder_ + "/" + name_ + " (unreadable " + std::to_string(std::time(nullptr));
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const std::string target = stem + (attempt == 1 ? "" : "-" + std::to_string(attempt)) + ").json";
        auto moved = platform::moveWithoutReplacing(path_, target);
        if (moved) {
            log().notice("set the unreadable \"" + name_ + "\" aside as " + target);
            return true;
        }
        if (moved.error().code != EEXIST) {
            log().error("cannot set the unreadable \"" + name_ + "\" aside: " + moved.error().message);
            return false;
        }
    }
    return false;
}

bool SharedDocumentFile::replace(std::string_view bytes) const {
    if (!usable_) return false;
    auto written = platform::writeFileAtomically(path_, bytes, 0600);
    if (!written) {
        log().error("cannot write \"" + name_ + "\": " + written.error().message);
        return false;
    }
    return true;
}

}  // namespace pellucor::kit
