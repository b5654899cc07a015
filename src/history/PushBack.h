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

}  // namespace history
