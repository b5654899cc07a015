#pragma once
// One delvix run: reads the option file, the schema with its data, and the loss file it names,
// does what MODE asks and writes the report to `report` and the result files into the current
// directory (or where their names say). Returns the process's exit status; a failure has
// printed a line beginning with "Error".

#include <iosfwd>
#include <string>

namespace delvix {

struct RunFiles {
  std::string options;
  std::string schema;
  std::string classifier;  // where a built classifier goes; empty takes CLASSIFIER_NAME
};

[[nodiscard]] int run(const RunFiles& files, std::ostream& report);

}  // namespace delvix
