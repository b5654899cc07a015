#pragma once
// The table a viewer shows: the columns of a schema file and the rows of the data file it names
// (delimited text or binary, read by the data library), every value kept as its text and, where
// it is a number, its value. An array column keeps its index enumerations (a null entry first
// when the schema asks for one) and one value per element, row by row.
//
// Costs: one pass over the data as the library reads it, and one text per value; the files a
// viewer is given are those of one run, shown whole.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/Result.h"
#include "client/VdTableDescript.h"

namespace viewers {

struct Dim {
  std::string index;  // the enumeration's name, as the schema declares it
  std::vector<std::string> labels;
  bool nullEntry = false;  // labels[0] stands for the null entry
};

struct Column {
  std::string name;
  client::ColumnType type = client::ColumnType::intType;
  std::vector<Dim> dims;
  std::vector<std::string> labels;  // a bin column's labels, in the bins' order
  std::size_t elements = 1;         // values per row
  [[nodiscard]] bool numeric() const;
  [[nodiscard]] bool array() const { return !dims.empty(); }
};

struct ViewData {
  std::string schemaPath;
  std::optional<std::string> history;  // the session that made the data, when the schema has it
  std::vector<Column> columns;
  std::size_t rows = 0;
  std::vector<std::vector<std::string>> text;  // [column][row * elements + element]
  std::vector<std::vector<double>> number;     // NaN where no number

  /// The column called `name`, or -1.
  [[nodiscard]] int find(std::string_view name) const;
  /// The element of `column` that the slider positions choose: for each dimension the position
  /// of the slider over its index (`sliders[i]` for `sliderIndexes[i]`), else the first entry.
  [[nodiscard]] std::size_t element(int column, const std::vector<std::string>& sliderIndexes,
                                    const std::vector<int>& sliders) const;
  [[nodiscard]] const std::string& cell(int column, std::size_t row, std::size_t element) const;
  [[nodiscard]] double value(int column, std::size_t row, std::size_t element) const;
};

/// Reads `schemaPath` and its data file; the error says which file failed and why.
[[nodiscard]] base::Result<ViewData> loadViewData(const std::string& schemaPath);

/// The index enumerations of the array columns named in `columns` (every array column when
/// empty), each once, in the order met.
[[nodiscard]] std::vector<Dim> sliderDims(const ViewData& data,
                                          const std::vector<std::string>& columns);

}  // namespace viewers
