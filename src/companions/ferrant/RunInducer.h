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
#include "client/VdMessage.h"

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

/// The schema message (tag 4) of the classifier stored at `path`: one column per input, in the
/// order the classifier reads them (a number as double, a nominal column as text), then the
/// label's name and the class names (a bin label's in bin order), and in field 44 its kind, 1
/// a tree (plain or option tree) or 2 evidence. Fails with a text for a missing or damaged file.
[[nodiscard]] base::Result<client::Message> classifierSchema(const std::string& path,
                                                             std::string_view name);

}  // namespace ferrant
