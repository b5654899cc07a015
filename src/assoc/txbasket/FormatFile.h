#pragma once
// The format file of `txbasket`: whether each input record carries one item (with its
// transaction id and an optional description) or one item per column, whether records are
// fixed-width or TAB-delimited, and the byte ranges of every field. Delimited input is rebuilt
// into fixed-width records, so ranges always address a fixed-width record.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/Result.h"

namespace txbasket {

struct Range {
  int offset = 0;
  int length = 0;
};

/// A field: the concatenation of its ranges; `total` is the sum of their lengths.
struct Field {
  std::vector<Range> ranges;
  int total = 0;
};

/// How records arrive: fixed-width (each ended by one byte that is not looked at) or delimited
/// by TABs and newlines into `widths.size()` columns.
struct Layout {
  bool fixed = true;
  std::vector<int> widths;
};

/// One item per record.
struct Format1 {
  int recordSize = 0;
  Field txId;
  Field item;
  bool hasDescription = false;
  Field description;
  Layout layout;
};

/// One column of interest of a one-item-per-column format; `maxBins` 0 is categorical.
struct ColumnItem {
  std::string name;
  Field field;
  int maxBins = 0;
};

/// One item per column.
struct Format2 {
  int recordSize = 0;
  std::vector<ColumnItem> items;
  int maxBins = 0;
  Layout layout;
};

using Format = std::variant<Format1, Format2>;

/// Parses a whole format file. Errors carry the messages the program prints.
[[nodiscard]] base::Result<Format> parseFormat(std::string_view text);

}  // namespace txbasket
