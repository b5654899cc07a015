#pragma once
// Runs one of the suite's own programs (found beside the server) to its end, with no input and
// its output on the error stream, never on the data channel. An abort stops it with the server.

#include <string>
#include <vector>

#include "base/Result.h"

namespace ferrant {

[[nodiscard]] base::Status runCompanion(const std::string& name,
                                        const std::vector<std::string>& arguments);

}  // namespace ferrant
