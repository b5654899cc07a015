#pragma once
// The text data file of a job's result: one line per row, the columns of the result's schema in
// its order, tab-separated and unescaped, "?" for a null. Values are printed at full precision,
// so the file reads back to the same values. A text that holds a tab or a line end cannot be
// written unescaped without shifting the columns, so it fails the job instead.

#include <string>

#include "base/Result.h"
#include "companions/ferrant/Rows.h"

namespace config {
class SchemaParser;
}

namespace ferrant {

/// Writes `rows` as the columns of `schema` to `path`, replacing it only when whole.
[[nodiscard]] base::Status writeTextRows(const RowSet& rows, const config::SchemaParser& schema,
                                         const std::string& path);

}  // namespace ferrant
