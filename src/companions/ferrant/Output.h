#pragma once
// The output stages of a job: the last stage of its row stream, which writes a file.
//
// A data file holds exactly the columns of the result's schema, in its order. The text form is
// one line per row, tab-separated and unescaped, "?" for a null, an array's cells as
// consecutive fields; reals are printed as the shortest text that reads back to the same
// value. A text that holds a tab or a line end cannot be written unescaped without shifting
// the columns, so it fails the job instead. The binary form holds each column in the value type
// its schema declares (a column of another type fails the job, since the reader would refuse it);
// a bin column's numbers go under the key it is declared with, each checked to name a bin.
//
// The file is written beside its target and renamed into place by finish(); a stage dropped
// before that, or one that fails (a full disk, say), leaves the target as it was.

#include <cstdint>
#include <memory>
#include <string>

#include "base/Files.h"
#include "base/Result.h"
#include "companions/ferrant/Rows.h"

namespace config {
class SchemaParser;
}

namespace ferrant {

class OutputStage : public Stage {
 public:
  [[nodiscard]] std::uint64_t rowsWritten() const { return rows_; }

 protected:
  std::uint64_t rows_ = 0;
};

/// The data file `path` of the columns of `schema`, as text or binary. A text file is synced
/// to disk as `sync` says: a result kept on the server is, one sent back and removed is not.
[[nodiscard]] std::unique_ptr<OutputStage> makeTextOutput(const config::SchemaParser& schema,
                                                          std::string path,
                                                          base::Sync sync = base::Sync::toDisk);
[[nodiscard]] std::unique_ptr<OutputStage> makeBinaryOutput(const config::SchemaParser& schema,
                                                            std::string path);

/// The columns of `schema` found in `header`, in the schema's order; fails on a missing one.
[[nodiscard]] base::Result<std::vector<int>> schemaColumns(const config::SchemaParser& schema,
                                                           const RowSet& header);

}  // namespace ferrant
