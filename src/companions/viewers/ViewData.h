#pragma once
// The table a viewer shows: the columns of a schema file and the rows of the data file it names
// (delimited text or binary, read by the data library). The rows stay as the library keeps
// them, typed: a number as its binary value, a text once however many rows repeat it (the
// schema's texts are interned). A value's text is made when it is asked for. An array column
// keeps its index enumerations (a null entry first when the schema asks for one) and one value
// per element, row by row.
//
// Costs: one pass over the data as the library reads it, and the bytes of its typed rows; the
// files a viewer is given are those of one run, shown whole.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/Result.h"
#include "client/VdTableDescript.h"
#include "datalib/tables/DvTable.h"
#include "datalib/types/DvDataType.h"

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
  // Where its values lie in the rows the library read: a row's value at base + row * stride,
  // its elements `size` bytes apart; `element` is the type of one of them.
  const char* base = nullptr;
  std::size_t stride = 0, size = 0;
  DvDataType* element = nullptr;
  bool numbers = false;   // the element type is a number type
  bool padded = false;    // a fixed-width text, whose trailing blanks are not part of it
  bool interned = false;  // texts kept once: the same text has the same address
  [[nodiscard]] bool numeric() const;
  [[nodiscard]] bool array() const { return !dims.empty(); }
  /// Where the value of `row`'s `element` lies.
  [[nodiscard]] const void* at(std::size_t row, std::size_t element = 0) const {
    return base + row * stride + element * size;
  }
  /// For a date column, the comparison of two of its values in time (a missing one first); null
  /// for a column of another type.
  [[nodiscard]] DvCompareFunc timeOrder() const {
    return type == client::ColumnType::date ? element->compareFunc(dvCompareOrder, dvNullsFirst)
                                            : nullptr;
  }
};

struct ViewData {
  std::string schemaPath;
  std::string dataPath;                // the data file the schema names
  std::optional<std::string> history;  // the session that made the data, when the schema has it
  std::vector<Column> columns;
  std::size_t rows = 0;
  DvPtr<DvTable> table;  // the rows, which the columns point into

  /// The column called `name`, or -1.
  [[nodiscard]] int find(std::string_view name) const;
  /// The element of `column` that the slider positions choose: for each dimension the position
  /// of the slider over its index (`sliders[i]` for `sliderIndexes[i]`), else the first entry.
  [[nodiscard]] std::size_t element(int column, const std::vector<std::string>& sliderIndexes,
                                    const std::vector<int>& sliders) const;
  /// The value's text ("?" for a missing one).
  [[nodiscard]] std::string cell(int column, std::size_t row, std::size_t element) const;
  /// For a column of interned texts: what stands for the value's text, equal for equal texts
  /// (cheaper to compare than the texts).
  [[nodiscard]] std::uintptr_t textKey(int column, std::size_t row, std::size_t element) const {
    const Column& c = columns[static_cast<std::size_t>(column)];
    std::uintptr_t key = 0;
    std::memcpy(&key, c.at(row, element), sizeof key);
    return key;
  }
  /// The value of a number column; NaN for a missing value or a column of another type.
  [[nodiscard]] double value(int column, std::size_t row, std::size_t element) const;
};

/// Reads `schemaPath` and its data file; the error says which file failed and why.
[[nodiscard]] base::Result<ViewData> loadViewData(const std::string& schemaPath);

/// The index enumerations of the array columns named in `columns` (every array column when
/// empty), each once, in the order met.
[[nodiscard]] std::vector<Dim> sliderDims(const ViewData& data,
                                          const std::vector<std::string>& columns);

}  // namespace viewers
