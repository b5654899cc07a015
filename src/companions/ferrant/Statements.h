#pragma once
// The processing statements of a job, each applied to the whole row set in place. A statement
// that cannot be carried out (an unknown column, a value that does not convert) fails with a
// text for the user and leaves the job to end; the server stays up.

#include "base/Result.h"
#include "companions/ferrant/Job.h"
#include "companions/ferrant/Rows.h"

namespace ferrant {

[[nodiscard]] base::Status applyStatement(const DropColumns& drop, RowSet& rows);
[[nodiscard]] base::Status applyStatement(const RenameColumn& rename, RowSet& rows);
[[nodiscard]] base::Status applyStatement(const CastColumn& cast, RowSet& rows);
[[nodiscard]] base::Status applyStatement(const RandomSelect& sample, RowSet& rows);
[[nodiscard]] base::Status applyStatement(const SelectIf& select, RowSet& rows);
[[nodiscard]] base::Status applyStatement(const EvalColumn& eval, RowSet& rows);
[[nodiscard]] base::Status applyStatement(const Aggregate& aggregate, RowSet& rows);
[[nodiscard]] base::Status applyStatement(const BinColumn& bin, RowSet& rows);

/// Applies the classifier stored at `path` (the statement's file, found by the job).
[[nodiscard]] base::Status applyClassifier(const ApplyClassifier& apply, const std::string& path,
                                           RowSet& rows);

/// The value type a column type word names ("int", "float", "double", "dataString", "string",
/// "date"), or null.
[[nodiscard]] DvPtr<DvDataType> typeOfWord(std::string_view word);

/// Keeps the rows whose flag is set, in their order.
void keepRows(RowSet& rows, const std::vector<bool>& keep);

}  // namespace ferrant
