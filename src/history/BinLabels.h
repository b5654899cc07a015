#pragma once
// The labels of the bins of one binning description, made from its method and its threshold or
// range texts. They become the bin names of the binned column, and a selected bin is found again
// by the position of its label, so their forms are fixed: "- 10", "10-20", "20+" for numbers,
// "-a", "a-b", "b+" for quoted thresholds, "- d1", "d1 - d2", "d2 -" for dates.

#include "history/BinningDescript.h"

namespace history {

/// The most bins an evenly spaced range may make.
inline constexpr std::size_t kMaxBins = 1500;

/// Sets `bin.bin_labels`. A date that does not convert, a step that does not advance or a range
/// of more than kMaxBins bins is reported and leaves the labels unchanged; false then.
bool BuildBinColumnNames(BinningDescript& bin);

}  // namespace history
