#pragma once
// The abort of a run: the client interrupts the server by the interrupt signal or, through a
// remote-execution service that passes the byte on unchanged, by a byte on descriptor 2 (the
// auxiliary channel). Either way, and also when the auxiliary channel closes, the server stops
// its children, removes its scratch area (so no partial result survives; kept tables are only
// ever replaced by renaming a whole file) and exits. The lock dies with the process.
//
// `startAbortWatch` must run before any other thread starts: it blocks the interrupt,
// termination and hang-up signals in the calling thread, which all later threads inherit, and
// takes them in a watcher thread of its own.

#include <sys/types.h>

#include <string>

namespace ferrant {

/// Starts the watchers; `scratch` is removed on abort. Watches descriptor 2 only when it is a
/// socket.
void startAbortWatch(std::string scratch);

/// Ends the process with `status` the same way, after the end of input.
[[noreturn]] void exitServer(int status);

/// Children to stop on abort (their process groups are killed).
void addAbortChild(pid_t pid);
void removeAbortChild(pid_t pid);

}  // namespace ferrant
