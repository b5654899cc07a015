#pragma once
// DvGeoGfxTableReader: reads a map outline file into an OutlineTable. Each non-empty line is one
// object of five tab-separated fields: keyword, full name, number of vertex pairs, shape hint,
// and either the coordinates "x1 y1 x2 y2 ..." (a polygon) or the blank-separated keywords of
// its parts (a macro object, number 0). A macro object names objects of earlier lines only.
//
// The table keeps the file's text and points into it. Its three computed columns each live in
// one block of values with an offset per row: the parsed coordinates, the rows of the plain
// objects each object is made of (nested macro objects flattened, a row named twice listed
// twice) and the coordinates scaled so that the longer side of the extent spans one unit,
// centred on 0. Reading costs one pass and a hash look-up per part keyword.
//
// Every fault of the input is an error with the file name and the line: a wrong field count, a
// number that does not parse, too few coordinates, an unknown, later or self-naming part.

#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"

namespace outlines {

/// Values of one computed column: row i's values are values[offsets[i] .. offsets[i + 1]).
template <class T>
struct VectorColumn {
  std::vector<std::uint32_t> offsets{0};
  std::vector<T> values;
  [[nodiscard]] std::span<const T> at(std::size_t row) const {
    return {values.data() + offsets[row], values.data() + offsets[row + 1]};
  }
  void endRow() { offsets.push_back(static_cast<std::uint32_t>(values.size())); }
};

struct OutlineRow {
  std::string_view keyword;
  std::string_view fullName;
  std::int32_t vertexPairs = 0;  // 0 for a macro object
  std::string_view shapeHint;
  std::string_view vertexText;
  std::uint32_t line = 0;  // index of the line in the file, from 0
};

struct OutlineTable {
  // The file, and the text of the extremes row; on the heap, as the rows' fields point into them.
  std::unique_ptr<std::string> text = std::make_unique<std::string>();
  std::unique_ptr<std::string> extremesText = std::make_unique<std::string>();
  std::vector<OutlineRow> rows;
  VectorColumn<double> rawVertexPairs;
  VectorColumn<std::int32_t> subObjectRows;
  VectorColumn<float> scaledVertexPairs;
  double xmin = std::numeric_limits<double>::max(), xmax = -std::numeric_limits<double>::max();
  double ymin = std::numeric_limits<double>::max(), ymax = -std::numeric_limits<double>::max();
};

/// Extremes of raw or scaled coordinates, in the order xmin, xmax, ymin, ymax.
struct Extent {
  double xmin = std::numeric_limits<double>::max(), xmax = -std::numeric_limits<double>::max();
  double ymin = std::numeric_limits<double>::max(), ymax = -std::numeric_limits<double>::max();
};

class DvGeoGfxTableReader {
 public:
  /// The bound on sub-object entries of all rows together: macro objects that name each other
  /// twice over double with each level.
  static constexpr std::size_t kMaxSubObjectEntries = std::size_t{1} << 24;

  /// Fixes the extremes used for scaling and adds the "#EXTREMES#" row after the file's rows.
  void setUnscaledXYminMax(double xmin, double xmax, double ymin, double ymax);

  /// Reads a file; `name` is what messages call it.
  [[nodiscard]] base::Result<OutlineTable> readFile(const std::string& path) const;
  [[nodiscard]] base::Result<OutlineTable> read(std::string text, const std::string& name) const;

  /// Extremes of the raw coordinates; of the scaled ones when no row has any.
  [[nodiscard]] static Extent getUnscaledXYminMax(const OutlineTable& table);
  /// Extremes of the scaled coordinates of the plain objects of the flagged rows (all rows
  /// without flags); `visits` counts the plain objects visited.
  [[nodiscard]] static Extent getScaledXYminMax(const OutlineTable& table,
                                                std::span<const std::uint8_t> rowFlags,
                                                std::size_t* visits = nullptr);
  /// The same over several tables: extremes folded, visits added (flags per table, or none).
  [[nodiscard]] static Extent getUnscaledXYminMax(std::span<const OutlineTable* const> tables);
  [[nodiscard]] static Extent getScaledXYminMax(
      std::span<const OutlineTable* const> tables,
      std::span<const std::span<const std::uint8_t>> rowFlagsPerTable,
      std::size_t* visits = nullptr);

  /// Outlines for objects that have none: a table of the given names and one more,
  /// "#UNKNOWN#", each with a square ring laid out in columns just right of the scaled extent
  /// of `tables` (or of a small default extent without tables). Empty for no names.
  [[nodiscard]] static OutlineTable addGfxTableObjs(
      std::span<const OutlineTable* const> tables,
      std::span<const std::span<const std::uint8_t>> rowFlagsPerTable,
      std::span<const std::string> names);

 private:
  bool preset_ = false;
  Extent extremes_;
};

}  // namespace outlines
