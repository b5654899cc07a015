#include "companions/ferrant/Rows.h"

#include <algorithm>
#include <fstream>

#include "config/ExpressionParser.h"
#include "config/SchemaParser.h"
#include "datalib/core/DvError.h"
#include "datalib/types/DvVectorTypes.h"
#include "fmt/format.h"

namespace ferrant {

int RowSet::find(std::string_view name) const {
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (columns[i].name.view() == name) return static_cast<int>(i);
  return -1;
}

DvPtr<DvTable> asTable(const RowSet& rows) {
  auto table = dvMake<DvTable>(DvName(), static_cast<unsigned>(rows.columns.size()));
  for (const RowColumn& c : rows.columns)
    table->addColumn(dvMake<DvColumn>(c.name, c.values.get()).get());
  return table;
}

base::Result<DvPtr<DvExp>> parseExpression(const RowSet& rows, const std::string& text) {
  config::ColumnScope scope;
  for (const RowColumn& c : rows.columns) {
    int dv = static_cast<int>(c.type->typeCode());
    scope.push_back({std::string(c.name.view()), dv, dv <= 6 ? dv : 8, {}});
  }
  config::ExpressionParser parser;
  parser.setCurrentTable(std::move(scope));
  if (!parser.parseString(text) || !parser.result)
    return base::fail(fmt::format("The expression \"{}\" is not valid:\n{}", text,
                                  parser.errorText.value_or("syntax error")));
  if (parser.result->error() != 0)
    return base::fail(fmt::format("The expression \"{}\" cannot be computed: {}", text,
                                  dvErrorString(parser.result->error())));
  return parser.result;
}

base::Status evaluateRows(
    const RowSet& rows, DvExp& tree,
    const std::function<base::Status(std::uint32_t, const DvBlock&, unsigned)>& use) {
  constexpr unsigned kBlock = 1024;
  DvPtr<DvTable> table = asTable(rows);
  std::string error;
  DvErrorHandlerScope handler([&](const char* text) {
    if (error.empty()) error = text;
  });
  DvEvalState state;
  state.table = table.get();
  for (std::uint32_t first = 0; first < rows.rows; first += kBlock) {
    unsigned n = std::min<std::uint32_t>(kBlock, rows.rows - first);
    DvBlock block = tree.evaluateBlock(state, first, n);
    if (!error.empty()) return base::fail(fmt::format("row {} or after: {}", first + 1, error));
    if (auto s = use(first, block, n); !s) return s;
  }
  return {};
}

base::Result<RowSet> readTextRows(const std::string& directory,
                                  const config::SchemaParser& schema) {
  if (!schema.dataFileName) return base::fail("the schema names no data file");
  const std::string& file = *schema.dataFileName;
  if (file.find('/') != std::string::npos)
    return base::fail(fmt::format("the data file \"{}\" must lie beside its schema", file));
  RowSet set;
  const DvTable& table = *schema.table;
  for (unsigned i = 0; i < table.nColumns(); ++i) {
    DvColumn* c = table.column(i);
    if (c->type()->is<DvVectorType>() || !c->type()->supportsSetFromString())
      return base::fail(fmt::format("{}: {} column {}", file, dvErrorString(DV_INCOMPATIBLE_TYPE),
                                    c->name().view()));
    DvPtr<DvDataType> type = c->type()->cloneType();
    set.columns.push_back({c->name(), type, dvMake<DvDataColumnStorage>(type.get(), 1024)});
  }
  std::ifstream in(directory + "/" + file, std::ios::binary);
  if (!in) return base::fail(fmt::format("{}: {}", file, dvErrorString(DV_FILE_ERROR)));
  char separator =
      schema.inputSpec && schema.inputSpec->separator ? schema.inputSpec->separator : '\t';
  bool backslashes = schema.inputSpec && schema.inputSpec->backslashes;
  std::string line;
  std::uint32_t row = 0;
  std::size_t n = set.columns.size();
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    if (line.size() > 1048576)
      return base::fail(
          fmt::format("{}: line {} {}", file, row + 1, dvErrorString(DV_OUT_OF_MEMORY)));
    std::string_view cursor(line);
    auto fault = [&](int code, std::size_t column) {
      std::size_t at = line.size() - cursor.size();
      std::string where =
          column < n ? fmt::format(" column {}", set.columns[column].name.view()) : std::string();
      return base::fail(fmt::format("{}: line {} around character {} {}{}", file, row + 1, at + 1,
                                    dvErrorString(code), where));
    };
    for (std::size_t i = 0; i < n; ++i) {
      // Only the last field may be empty at the end of the line.
      if (cursor.empty() && i + 1 < n) return fault(DV_INSUFFICIENT_DATA, i);
      RowColumn& c = set.columns[i];
      int status = c.type->readFromString(c.values->datap(row), cursor, separator, backslashes);
      if (status != 0) return fault(status, i);
      if (cursor.empty()) {
        if (i + 1 < n) return fault(DV_INSUFFICIENT_DATA, i + 1);
        continue;
      }
      if (cursor.front() != separator) return fault(DV_BAD_FORMAT, i);
      cursor.remove_prefix(1);
    }
    if (!cursor.empty()) return fault(DV_TOO_MUCH_DATA, n);
    ++row;
  }
  if (in.bad()) return base::fail(fmt::format("{}: {}", file, dvErrorString(DV_FILE_ERROR)));
  set.rows = row;
  return set;
}

}  // namespace ferrant
