#pragma once
// The columns that a mining run takes as numbers and cuts into ranges of its own unless they
// are binned first. Find Rules and the evidence classifier both ask before they run on such
// columns, and tell them by this one test.

#include "client/VdTableDescript.h"

namespace destinations {

/// An int, float, double or date column; a bin, a text or an unsupported column is none.
[[nodiscard]] constexpr bool isUnbinnedNumber(client::ColumnType type) {
  using client::ColumnType;
  return type == ColumnType::intType || type == ColumnType::floatType ||
         type == ColumnType::doubleType || type == ColumnType::date;
}

}  // namespace destinations
