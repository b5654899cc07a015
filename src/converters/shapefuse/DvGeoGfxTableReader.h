#pragma once
// DvGeoGfxTableReader: reads a map outline file (docs/outline-files.md) into a data-library table.
// Each non-empty line is one object of five tab-separated fields, read as the declared columns
// "geoGfxKeywordNames", "geoGfxFullNames" (interned strings), "geoGfxNumVertexPairs" (integer),
// "geoGfxShapeHints" and "geoGfxVertexPairsStrings" (interned strings) by the delimited-text
// reader, whose field rules and messages apply. Three computed columns follow:
//
//   "_geoGfxRawVertexPairs"     vector of double: the parsed coordinates x1 y1 x2 y2 ...
//   "_geoGfxSubObjectRows"      vector of integer: the rows of the plain objects the row is made
//                               of (its own row for a polygon; nested macro objects flattened,
//                               a row named twice listed twice)
//   "_geoGfxScaledVertexPairs"  vector of float: the coordinates scaled so that the longer side
//                               of the extent spans one unit, centred on 0
//
// Each computed column is one block, the row records first and all the elements after them,
// owned by its array column storage. A macro object names objects of earlier lines only.
//
// Failure: every fault is reported through dvReportError (the file name, the record number
// counting non-empty lines from 1, and what is wrong) and read() returns null; with no handler
// installed the report ends the process with status 1. Reading costs one pass over the file and
// a hash look-up per part keyword.

#include <cstdint>
#include <limits>
#include <span>

#include "datalib/io/DvTableReader.h"
#include "datalib/types/DvVectorTypes.h"

namespace outlines {

/// Extremes of raw or scaled coordinates, in the order xmin, xmax, ymin, ymax.
struct Extent {
  double xmin = std::numeric_limits<double>::max(), xmax = -std::numeric_limits<double>::max();
  double ymin = std::numeric_limits<double>::max(), ymax = -std::numeric_limits<double>::max();
};

/// The elements of one value of a variable-length vector column.
template <class T>
[[nodiscard]] std::span<const T> vectorAt(DvColumn* column, std::uint32_t row) {
  const auto* v = static_cast<const DvVariableVectorType::Value*>(column->storage()->datap(row));
  return {static_cast<const T*>(v->elements), v->count};
}

class DvGeoGfxTableReader : public DvFileTableReader {
  DV_CLASS(DvGeoGfxTableReader, DvFileTableReader, "GeoGfxTableReader")
 public:
  /// The bound on sub-object entries of all rows together: macro objects that name each other
  /// twice over double with each level.
  static constexpr std::size_t kMaxSubObjectEntries = std::size_t{1} << 24;

  /// Declares the five columns of the file; the file is set through `input`.
  explicit DvGeoGfxTableReader(unsigned hint = 8);

  /// Fixes the extremes used for scaling and adds the "#EXTREMES#" row after the file's rows.
  void setUnscaledXYminMax(double xmin, double xmax, double ymin, double ymax);

  /// The outline table of the file, or null after a reported failure.
  [[nodiscard]] DvPtr<DvTable> read(const char* tableName) override;

  /// Extremes of the raw coordinates; of the scaled ones when no row has any.
  [[nodiscard]] static Extent getUnscaledXYminMax(DvTable* table);
  /// Extremes of the scaled coordinates of the plain objects of the flagged rows (all rows
  /// without flags); `visits` counts the plain objects visited.
  [[nodiscard]] static Extent getScaledXYminMax(DvTable* table,
                                                std::span<const std::uint8_t> rowFlags,
                                                std::size_t* visits = nullptr);
  /// The same over several tables: extremes folded, visits added (flags per table, or none).
  [[nodiscard]] static Extent getUnscaledXYminMax(std::span<DvTable* const> tables);
  [[nodiscard]] static Extent getScaledXYminMax(
      std::span<DvTable* const> tables,
      std::span<const std::span<const std::uint8_t>> rowFlagsPerTable,
      std::size_t* visits = nullptr);

  /// Gives `table`, a table of object names in its first column, the outline columns: one more
  /// row "#UNKNOWN#", and for each row a square ring laid out in columns just right of the
  /// scaled extent of `tables` (or of a small default extent without tables). Nothing happens
  /// to a table without rows.
  static void addGfxTableObjs(std::span<DvTable* const> tables,
                              std::span<const std::span<const std::uint8_t>> rowFlagsPerTable,
                              DvTable* table);

 private:
  bool preset_ = false;
  Extent extremes_;
};

}  // namespace outlines
