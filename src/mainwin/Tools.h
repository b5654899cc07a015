#pragma once
// The viewers that the Tools menu starts without data: each is a program of the suite, found
// beside veldrun or on the search path and started by its argument list in the background,
// untracked.

#include <string_view>

namespace mainwin {

/// Starts `program` with no argument. A program that cannot be found or started is reported
/// through the message layer with what failed; false then.
bool startViewer(std::string_view program);

}  // namespace mainwin
