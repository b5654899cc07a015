/*
 * Turns a schema file and the data file it names into a typed in-memory table, then answers
 * questions about single values in it. Loading runs in two passes: the first takes names, types
 * and index labels from the schema, the second reads the rows and records where each column's
 * bytes lie. The lookups go straight to those bytes, so they work only while the table held in the
 * same object lives. A slider choice becomes an element number first, and that number then selects
 * the text or number to fetch.
 */
#include "companions/viewers/ViewData.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "companions/viewers/OptionsFile.h"
#include "config/SchemaParser.h"
#include "datalib/core/DvError.h"
#include "datalib/io/DvTableReader.h"
#include "datalib/tables/DvColumn.h"
#include "datalib/types/DvStringTypes.h"
#include "datalib/types/DvVectorTypes.h"

namespace viewers {

namespace {

constexpr std::string_view kNullPrefix = "#NULL#";
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// Takes the labels from the first column of the index's table, one per row. A missing table or one
// without columns gives an empty list.
std::vector<std::string> keyLabels(DvTable* table) {
  std::vector<std::string> out;
  if (!table || table->nColumns() == 0) return out;
  DvColumnStorage* storage = table->column(0)->storage();
  for (std::uint32_t r = 0; r < storage->nItems(); ++r) {
    const char* t = storage->type()->stringValue(storage->datap(r), SV_PLAIN, nullptr);
    // The placeholder keeps each label at its row's position, and so keeps the label count that
    // the array size check multiplies.
    out.emplace_back(t ? t : "?");
  }
  return out;
}

}  // namespace

bool Column::numeric() const {
  using client::ColumnType;
  return type == ColumnType::intType || type == ColumnType::floatType ||
         type == ColumnType::doubleType;
}

int ViewData::find(std::string_view name) const {
  for (std::size_t c = 0; c < columns.size(); ++c)
    if (columns[c].name == name) return static_cast<int>(c);
  return -1;
}

// Flattens one position per dimension into an element number, the last dimension varying fastest.
// With 3 and 4 labels and sliders at 2 and 1, the offset goes 0 * 3 + 2 = 2, then 2 * 4 + 1 = 9. A
// slider that is negative or past this column's labels counts as 0. `column` must be a real index,
// so a caller has to catch the -1 of `find` first.
std::size_t ViewData::element(int column, const std::vector<std::string>& sliderIndexes,
                              const std::vector<int>& sliders) const {
  const Column& c = columns[static_cast<std::size_t>(column)];
  std::size_t offset = 0;
  for (const Dim& d : c.dims) {
    std::size_t at = 0;
    for (std::size_t s = 0; s < sliderIndexes.size() && s < sliders.size(); ++s)
      if (sliderIndexes[s] == d.index && sliders[s] >= 0 &&
          static_cast<std::size_t>(sliders[s]) < d.labels.size())
        at = static_cast<std::size_t>(sliders[s]);
    offset = offset * d.labels.size() + at;
  }
  return offset < c.elements ? offset : 0;
}

std::string ViewData::cell(int column, std::size_t row, std::size_t element) const {
  const Column& c = columns[static_cast<std::size_t>(column)];
  const void* v = c.at(row, element);
  if (c.element->isNull(v)) return "?";
  const char* t = c.element->stringValue(v, SV_PLAIN, nullptr);
  std::string text = t ? t : "";
  while (c.padded && !text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

double ViewData::value(int column, std::size_t row, std::size_t element) const {
  const Column& c = columns[static_cast<std::size_t>(column)];
  const void* v = c.at(row, element);
  // The type test comes first, so a text or date is never asked for a double.
  return c.numbers && !c.element->isNull(v) ? c.element->doubleValue(v) : kNone;
}

base::Result<ViewData> loadViewData(const std::string& schemaPath) {
  config::SchemaParser parser;
  std::string errors;
  // A file that parses but lacks an input specification or a table is refused too; `errors` may
  // then be empty.
  if (!parser.parseFile(schemaPath, [&](std::string_view e) { errors.append(e).append("\n"); }) ||
      !parser.inputSpec || !parser.table)
    return base::fail("The schema file ", schemaPath, " cannot be read:\n", errors);
  ViewData d;
  d.schemaPath = schemaPath;
  d.history = parser.historyText;
  const client::VdTable schema(parser);
  const unsigned n = parser.table->nColumns();
  for (unsigned i = 0; i < n; ++i) {
    Column c;
    c.name = std::string(parser.table->column(i)->name().view());
    c.type = i < schema.columns.size() ? schema.columns[i].type : client::ColumnType::unsupported;
    if (c.type == client::ColumnType::bin && !schema.columns[i].bin_names.empty())
      c.labels = schema.columns[i].bin_names.front();
    auto* array = i < parser.variables->count()
                      ? dynamic_cast<config::CfArrayVar*>(parser.variables->at(i))
                      : nullptr;
    if (array) {
      for (std::size_t k = 0; k < array->keys().count(); ++k) {
        auto* key = static_cast<config::CfKeyVar*>(array->keys().at(k));
        Dim dim;
        std::string_view name = key->name().view();
        // The name must be longer than the prefix: "#NULL#REGION" becomes "REGION" with a null
        // entry, while a bare "#NULL#" stays an ordinary name.
        if (name.size() > kNullPrefix.size() && name.starts_with(kNullPrefix)) {
          dim.nullEntry = true;
          name.remove_prefix(kNullPrefix.size());
        }
        dim.index = std::string(name);
        dim.labels = keyLabels(key->table());
        c.dims.push_back(std::move(dim));
      }
    }
    d.columns.push_back(std::move(c));
  }

  // The input specification's own file name wins; the schema's general one serves only when that
  // is absent.
  std::string file = parser.inputSpec->fileName.value_or(parser.dataFileName.value_or(""));
  if (file.empty()) return base::fail("The schema file ", schemaPath, " names no data file.");
  file = besideFile(schemaPath, file);
  std::string messages;
  DvPtr<DvTable> table;
  {
    // Gathers the library's messages during the read only. They reach the caller if no table comes
    // back and are dropped otherwise.
    DvErrorHandlerScope collect([&](const char* text) { messages.append(text ? text : ""); });
    auto reader = dvMake<DvFileTableReader>(n);
    // Columns are added in schema order, so column `c` of the table read matches `d.columns[c]`
    // below.
    for (unsigned c = 0; c < n; ++c)
      reader->addColumn(parser.table->column(c)->name().text(), parser.table->column(c)->type());
    reader->input.setFile(file);
    if (parser.inputSpec->separator) reader->input.separator = parser.inputSpec->separator;
    reader->input.backslashes = parser.inputSpec->backslashes != 0;
    table = reader->read(nullptr);
  }
  while (!messages.empty() && messages.back() == '\n') messages.pop_back();
  if (!table) return base::fail("The data file ", file, " cannot be read: ", messages);

  d.dataPath = file;
  d.rows = table->nRows();
  for (unsigned c = 0; c < n; ++c) {
    Column& col = d.columns[c];
    DvColumn* column = table->column(c);
    DvDataType* type = column->type();
    DvDataType* element = type;
    unsigned count = 1;
    if (auto* v = dynamic_cast<DvFixedVectorType*>(type)) {
      element = v->elementType();
      count = v->count();
    } else if (dynamic_cast<DvVectorType*>(type)) {
      return base::fail("The column ", col.name,
                        " holds lists of any length, which no view shows.");
    }
    std::size_t product = 1;
    for (const Dim& dim : col.dims) product *= dim.labels.empty() ? 1 : dim.labels.size();
    // Dimensions of 3 and 4 labels need exactly 12 values per row. A mismatch would make the
    // offsets from `element` select the wrong value.
    if (!col.dims.empty() && product != count)
      return base::fail("The array ", col.name, " has ", std::to_string(count),
                        " values, not one per index entry.");
    col.elements = count;
    col.element = element;
    // `size` steps between elements and `stride` between rows; for a column with a single value
    // per row they are equal.
    col.size = element->size();
    col.stride = type->size();
    col.base =
        static_cast<const char*>(static_cast<DvDataColumnStorage*>(column->storage())->base());
    const auto code = element->typeCode();
    col.numbers = code == dvIntTE || code == dvFloatTE || code == dvDoubleTE;
    col.padded = code == dvFixedStringTE;
    col.interned = dynamic_cast<DvUniqueStringType*>(element) != nullptr;
  }
  // The columns' `base` pointers lead into this table's storage, so the result must keep hold of
  // it. On the earlier error returns the local pointer lets it go.
  d.table = std::move(table);
  return d;
}

std::vector<Dim> sliderDims(const ViewData& data, const std::vector<std::string>& columns) {
  std::vector<Dim> out;
  for (const Column& c : data.columns) {
    if (!columns.empty() && std::find(columns.begin(), columns.end(), c.name) == columns.end())
      continue;
    for (const Dim& d : c.dims) {
      bool seen = false;
      for (const Dim& o : out) seen = seen || o.index == d.index;
      // When two arrays share an index, the labels of the first one met are kept. `element` still
      // checks a slider's position against each column's own labels.
      if (!seen) out.push_back(d);
    }
  }
  return out;
}

}  // namespace viewers
