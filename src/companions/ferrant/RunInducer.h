#pragma once
// run_inducer: delvix run on the binary data file of a job's result in the connection's
// scratch area, with the option (and loss) files the client sent before the job. delvix's
// report is kept whole and returned to the client with the result files it wrote; a
// classifier it stored is kept on the server only when delvix succeeded.

#include <string>
#include <vector>

#include "base/Result.h"

namespace ferrant {

struct RunInducer;

struct InducerResult {
  std::string output;                    // delvix's report, failure line included
  std::vector<std::string> resultFiles;  // names in the scratch area, in the job's order
};

/// Runs delvix for `run` in `scratch`; a classifier it built goes to `home`.
[[nodiscard]] base::Result<InducerResult> runInducer(const RunInducer& run,
                                                     const std::string& scratch,
                                                     const std::string& home);

}  // namespace ferrant
