#pragma once
// The three standard descriptors of a program started with one of them closed.
//
// A program started with standard input, output or error closed would hand that number to the
// next file or socket it opens, and then read its input from the socket or write its messages
// into the file. Every main calls openClosedStandardStreams() first, before anything opens a
// descriptor, and so does every child between fork and exec.

namespace base {

/// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that none of them is
/// ever taken by a file or socket. It is opened to read only: the closed input reads as empty,
/// and a write to the closed output or error fails with EBADF, as it did before. False when
/// /dev/null cannot be opened; nothing can then be said, and the program ends with status 1.
[[nodiscard]] bool openClosedStandardStreams();

}  // namespace base
