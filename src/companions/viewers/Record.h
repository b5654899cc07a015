#pragma once
// The test switch of the viewers: with VELDRUN_VIEWER_RECORD naming a file, a viewer writes
// its arguments and environment there and ends at once, so a test sees exactly how the suite
// started it. One line each: "arg " and the argument, then "env " and each NAME=value; a line
// end or backslash inside is written as \n or \\.

#include <string>
#include <vector>

#include "base/Result.h"

namespace viewers {

inline constexpr const char* kRecordVariable = "VELDRUN_VIEWER_RECORD";

[[nodiscard]] std::string recordText(const std::vector<std::string>& args, char** environment);
[[nodiscard]] base::Status writeRecord(const std::string& path,
                                       const std::vector<std::string>& args, char** environment);

}  // namespace viewers
