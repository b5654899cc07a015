#pragma once
// The binary data file of a job's result, and run_inducer: delvix run on that file in the
// connection's scratch area, with the option (and loss) files the client sent before the job.
//
// The binary file holds exactly the columns of the result's schema, each of the value type the
// schema declares (a column of another type fails the job, since the reader would refuse it).
// delvix's report is kept whole and returned to the client with the result files it wrote; a
// classifier it stored is kept on the server only when delvix succeeded.

#include <string>
#include <vector>

#include "base/Result.h"

namespace config {
class SchemaParser;
}

namespace ferrant {

struct RowSet;
struct RunInducer;

/// Writes `rows` as the columns of `schema` to the binary data file `path`, replacing it only
/// when whole.
[[nodiscard]] base::Status writeBinaryRows(const RowSet& rows, const config::SchemaParser& schema,
                                           const std::string& path);

struct InducerResult {
  std::string output;                    // delvix's report, failure line included
  std::vector<std::string> resultFiles;  // names in the scratch area, in the job's order
};

/// Runs delvix for `run` in `scratch`; a classifier it built goes to `home`.
[[nodiscard]] base::Result<InducerResult> runInducer(const RunInducer& run,
                                                     const std::string& scratch,
                                                     const std::string& home);

}  // namespace ferrant
