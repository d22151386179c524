#pragma once

// SQLite's files opened the way every outside file is: the unix file
// system's "open" is replaced, for the whole process, by one that never
// blocks on what is at the path. A database, its -journal, -wal or -shm file,
// or the folder SQLite syncs, goes through it; a FIFO or a socket there fails
// to open instead of holding the reader. The check is made on the descriptor
// that was opened, so a path swapped between check and use changes nothing.

namespace pellucor::platform {

// Puts the open in place, once per process, from any thread; every reader of
// another program's database calls it before its first open. False when
// SQLite has no unix file system to change.
bool guardSQLiteFileOpens();

// The open put in place: open(2) with O_NONBLOCK added; a FIFO or a socket is
// closed again and refused with EINVAL; O_NONBLOCK is taken off again unless
// it was asked for.
int openWithoutBlocking(const char* path, int flags, int mode);

}  // namespace pellucor::platform
