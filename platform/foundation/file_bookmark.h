#pragma once

// A persistent reference to a file: its path plus the device and inode it had
// when the reference was made. Resolving never asks the user and never mounts
// anything; a reference whose path now holds another file resolves as stale.
// Errors carry a domain and code in the platform's terms (file-access codes
// 257/513 and errno values) with an optional underlying error.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/result.h"

namespace pellucor::platform {

struct FileError {
    enum class Domain { cocoa, posix };
    static constexpr int noPermissionToRead = 257;
    static constexpr int fileReadCorrupt = 259;
    static constexpr int noSuchFile = 4;

    Domain domain = Domain::posix;
    int code = 0;
    std::shared_ptr<const FileError> underlying;

    static FileError posix(int code) { return {Domain::posix, code, nullptr}; }
    static FileError cocoa(int code, std::optional<FileError> underlying = std::nullopt) {
        return {Domain::cocoa, code, underlying ? std::make_shared<const FileError>(*underlying) : nullptr};
    }
};

struct ResolvedBookmark {
    std::string path;
    bool stale = false;
};

class FileBookmark {
  public:
    // The reference bytes of an existing file or folder (the path is kept
    // as given, made absolute).
    static Result<std::string, FileError> make(const std::string& path);
    static Result<ResolvedBookmark, FileError> resolve(std::string_view bytes);
    // The path the bytes record, read without touching the file system.
    static std::optional<std::string> recordedPath(std::string_view bytes);
    // Whether something exists at the path; an error when asking fails for
    // another reason than its absence (permission, for one).
    static Result<bool, FileError> checkReachable(const std::string& path);
};

}  // namespace pellucor::platform
