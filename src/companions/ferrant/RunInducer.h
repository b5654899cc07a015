#pragma once
// run_inducer: delvix run on the binary data file of a job's result in the connection's
// scratch area, with the option (and loss) files the client sent before the job. delvix's
// report is kept whole and returned to the client with the result files it wrote; a
// classifier it stored is kept on the server only when delvix succeeded.

#include <string>
#include <vector>

#include "base/Result.h"
#include "client/VdMessage.h"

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

/// The schema message (tag 4) of the classifier stored at `path`: one column per input, in the
/// order the classifier reads them (a number as double, a nominal column as text), then the
/// label's name and the class names (a bin label's in bin order), and in field 44 its kind, 1
/// a tree (plain or option tree) or 2 evidence. Fails with a text for a missing or damaged file.
[[nodiscard]] base::Result<client::Message> classifierSchema(const std::string& path,
                                                             std::string_view name);

}  // namespace ferrant
