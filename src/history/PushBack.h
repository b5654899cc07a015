#pragma once
// The helpers that rewrite a drill-through filter as it moves towards the data source.

#include "client/VdTableDescript.h"
#include "datalib/expr/DvExp.h"
#include "history/BinLabels.h"

namespace history {

struct BinBounds {
  double low = 0;
  double high = 0;
  bool is_first = true;
  bool is_last = true;
};

/// The bounds of the bin labelled `value` of `column`: the values above `low` and up to `high`.
/// 0 after reporting a label that is not one of the column's bins; -1 when the thresholds give
/// no numeric bounds (dates, quoted values, thresholds that do not parse), so the filter cannot
/// pass the binning.
int get_thresholds_for_bin(const BinningDescript& bin, const client::VdTable_column& column,
                           const std::string& value, BinBounds& bounds);

class table_op;

/// Widens every test of the filter `select` (a SELECT_OP) that a real value equals a real
/// constant to the values within a few parts in 10^9 of the constant. Reals that a run computes
/// anew, such as sums and averages, can differ in their last digits from the values a viewer
/// was shown, and an exact test then finds no row. False when the filter does not parse; it is
/// then left as it is.
bool widenRealEqualities(table_op& select);

}  // namespace history
