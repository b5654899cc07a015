#pragma once
// The processing statements of a job as stages of its row stream (see Rows.h).
//
// Most statements look at one row at a time: they are applied to each block in place, and to
// the header first, which checks their columns before any row is read. Aggregates and count
// samples must see every row before they can answer: they keep what they need (the groups, the
// sample) and pass their rows on at the end. A statement that cannot be carried out (an unknown
// column, a value that does not convert) fails with a text for the user and ends the job; the
// server stays up.

#include <memory>

#include "base/Result.h"
#include "companions/ferrant/Job.h"
#include "companions/ferrant/Rows.h"

namespace ferrant {

[[nodiscard]] base::Status applyStatement(const DropColumns& drop, RowSet& rows);
[[nodiscard]] base::Status applyStatement(const RenameColumn& rename, RowSet& rows);
[[nodiscard]] base::Status applyStatement(const CastColumn& cast, RowSet& rows);
[[nodiscard]] base::Status applyStatement(const BinColumn& bin, RowSet& rows);

/// The stage of a statement. `home` is where kept classifiers lie.
[[nodiscard]] base::Result<std::unique_ptr<Stage>> makeStage(const Statement& statement,
                                                             const std::string& home);

[[nodiscard]] std::unique_ptr<Stage> makeSelectStage(const SelectIf& select);
[[nodiscard]] std::unique_ptr<Stage> makeEvalStage(const EvalColumn& eval);
/// random select: a percentage row by row, a count by a sample kept to the end.
[[nodiscard]] std::unique_ptr<Stage> makeSampleStage(const RandomSelect& sample);
/// The aggregate statement: one row per group at the end.
[[nodiscard]] std::unique_ptr<Stage> makeAggregateStage(const Aggregate& aggregate);
/// classify() and score() with the classifier stored at `path`, read once.
[[nodiscard]] std::unique_ptr<Stage> makeClassifierStage(const ApplyClassifier& apply,
                                                         std::string path);

/// The value type a column type word names ("int", "float", "double", "dataString", "string",
/// "date"), or null.
[[nodiscard]] DvPtr<DvDataType> typeOfWord(std::string_view word);

/// Keeps the rows whose flag is set (not 0), in their order.
void keepRows(RowSet& rows, const std::vector<std::uint8_t>& keep);

/// Puts `column` in place of the column of its name, or after the last.
void placeColumn(RowSet& rows, RowColumn column);

}  // namespace ferrant
