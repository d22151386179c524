#pragma once

// File operations that must not leave a half-written or clobbered file behind.

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/os_error.h"
#include "platform/foundation/result.h"

namespace pellucor::platform {

// Writes all of `bytes` to `fd`, going on after short writes and signals;
// false (errno set) on an error.
bool writeAll(int fd, std::string_view bytes);

// Writes `bytes` to a temporary file in the destination's folder, gives it
// `mode`, flushes it to disk and renames it over `path`, so readers see either
// the old contents or the new ones, never a mixture. The temporary file's
// name carries the writer's process id (see removeStaleTemporaryFiles).
Result<void, OSError> writeFileAtomically(const std::string& path, std::string_view bytes, mode_t mode = 0644);

// Removes the temporary files writeFileAtomically left beside `path` in
// processes that have ended (killed between creating the file and renaming
// it); those of live processes stay. Gives how many went.
std::size_t removeStaleTemporaryFiles(const std::string& path);

// The whole contents of a regular file (a link is followed) of at most
// `maxBytes`, read without ever blocking on what is at the path: a FIFO,
// device, socket or folder fails with EINVAL and is never read; a larger
// file fails with EFBIG.
Result<std::string, OSError> readFile(const std::string& path, std::size_t maxBytes);

// Renames `from` to `to` only when nothing exists at `to`; EEXIST otherwise.
Result<void, OSError> moveWithoutReplacing(const std::string& from, const std::string& to);

// Creates a folder and its missing parents; an existing folder is success.
Result<void, OSError> createFolders(const std::string& path, mode_t mode = 0755);

// The user's home folder: $HOME when it is an absolute path, else the
// account's from the password database; none when neither is. Never the
// working or the temporary folder, where another user's files could stand.
std::optional<std::string> userHomeFolder();
// `relative` below `folder`, with one "/" between them however `folder`
// ends: the root home gives "/.local", not "//.local".
std::string pathBelow(std::string_view folder, std::string_view relative);

}  // namespace pellucor::platform
