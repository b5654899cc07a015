#pragma once
// The rows a delvix run learns from or tests on, held column by column as doubles: a numeric
// column's values, a nominal column's value codes (Attribute::values names them); NaN is missing.
// `loadDataset` reads a schema file with the schema grammar and the data file it names, binary
// (docs/binary-data-file.md) or delimited text (docs/delimited-data-file.md), with the data
// library's reader. Vector columns are refused. Costs: the library's table, then one pass over
// each column, one look-up per text.

#include <string>
#include <vector>

#include "base/Result.h"
#include "companions/delvix/Classifier.h"
#include "datalib/types/DvDataType.h"

namespace delvix {

struct Dataset {
  std::vector<Attribute> columns;
  std::vector<std::vector<double>> values;  // [column][row]
  std::size_t rows = 0;
  std::string dataFile;                  // the file the rows came from
  std::vector<DvPtr<DvDataType>> types;  // from the schema, for printing dates; may be null

  /// A value of a date column as the column's type prints it, without the time of day.
  [[nodiscard]] std::string dateText(std::size_t column, double value) const;
  [[nodiscard]] bool isDate(std::size_t column) const;

  [[nodiscard]] int find(std::string_view name) const;
  /// Turns a numeric column into a nominal one whose values are the numbers' texts.
  void makeNominal(std::size_t column);
};

[[nodiscard]] base::Result<Dataset> loadDataset(const std::string& schemaPath);

}  // namespace delvix
