#pragma once
// The summary table of a job's result: one text row per column, the eleven fields that the
// client's summary schema reads (name, column type, rows, minimum, maximum, value count, sum,
// sum of squares, number of distinct values, their counts and the values themselves).
//
// Fields are tab-separated and written with backslash escapes (the client reads the file with
// them on), list items separated by ",". The type is the column type code (0 int ... 6 date,
// 7 for a bin or enumeration column, which lists its labels in bin order and has no minimum,
// maximum or sums); the value count leaves out nulls; the null value, when there is one, is listed
// first as "?" and counts as a distinct value; numbers ascend by value, texts by their bytes. A
// column with more distinct values than the limit reports a number above the limit (one more, and
// one for the null) and lists only the first ones. Only the smallest values, one more than the
// limit, are kept for each column, so memory is bounded by the limit, not by the rows.

#include <cstdint>
#include <string>

#include "base/Result.h"
#include "companions/ferrant/Output.h"

namespace ferrant {

/// The output stage that writes the summary table of its rows to `path`, synced to disk as
/// `sync` says.
[[nodiscard]] std::unique_ptr<OutputStage> makeSummaryOutput(std::int32_t valueLimit,
                                                             std::string path,
                                                             base::Sync sync = base::Sync::toDisk);

}  // namespace ferrant
