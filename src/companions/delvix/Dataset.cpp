/*
 * Turns a schema file and the data file it names into columns of doubles. loadDataset parses the
 * schema, lets the data library read the data into a table, and passes that table to fromTable
 * together with the bin names taken from the schema. There each cell becomes a number, a code into
 * its column's value list, or NaN when missing. The schema's column types are attached last, and
 * isDate and dateText depend on them. Failures are returned as errors, with the messages gathered
 * on the way.
 */
#include "companions/delvix/Dataset.h"

#include <fmt/format.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <unordered_map>

#include "base/Files.h"
#include "config/SchemaParser.h"
#include "datalib/core/DvError.h"
#include "datalib/io/DvBinaryFile.h"
#include "datalib/io/DvTableReader.h"
#include "datalib/types/DvVectorTypes.h"

namespace delvix {

// Names are compared exactly; of two equal names the first is found, and -1 means none.
int Dataset::find(std::string_view name) const {
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (columns[i].name == name) return static_cast<int>(i);
  return -1;
}

// Works in two passes, as a code is known only once all distinct numbers have been seen. The map
// is ordered, so codes rise with the numbers: 3, 1, NaN, 3 gets the values "1" and "3" and the
// cells 1, 0, NaN, 1. A column that is already nominal is left alone.
void Dataset::makeNominal(std::size_t c) {
  Attribute& a = columns[c];
  if (!a.numeric) return;
  std::map<double, int> codes;
  for (double v : values[c])
    if (!std::isnan(v)) codes.emplace(v, 0);
  a.numeric = false;
  a.values.clear();
  for (auto& [v, code] : codes) {
    code = static_cast<int>(a.values.size());
    a.values.push_back(fmt::format("{}", v));
  }
  // Each number left here was entered in the first pass, so the look-up adds no new key.
  for (double& v : values[c])
    if (!std::isnan(v)) v = codes[v];
}

namespace {

// Gives each distinct text of a nominal column its code.
struct Coder {
  std::unordered_map<std::string, int> codes;
  double code(Attribute& a, std::string_view text) {
    if (text == "?" || text.empty()) return kMissing;
    // The size of the value list is the next free code. It is used only if the text is new, and
    // the text is then appended, so a code stays the position of its text. This needs one Coder
    // per column and a list that starts empty.
    auto [it, fresh] = codes.try_emplace(std::string(text), static_cast<int>(a.values.size()));
    if (fresh) a.values.emplace_back(text);
    return it->second;
  }
};

}  // namespace

bool Dataset::isDate(std::size_t c) const {
  return c < types.size() && types[c] && types[c]->typeCode() == dvDateTimeTE;
}

// Call this only where isDate holds and the value is not missing: types[c] is dereferenced, and
// NaN has no integer value. The type is handed the seconds as a 64-bit integer, the form fromTable
// reads from a date cell. Without a blank in the text, all of it is returned.
std::string Dataset::dateText(std::size_t c, double value) const {
  auto seconds = static_cast<std::int64_t>(value);
  const char* text = types[c]->stringValue(&seconds);
  std::string out = text ? text : fmt::format("{}", value);
  return out.substr(0, out.find(' '));
}

namespace {

// Serves only to word the error after a failed read; a file that cannot be opened counts as not
// binary.
bool startsBinary(const std::string& file) {
  // Only a regular file is looked into; anything else is refused by the reader after this.
  base::Result<base::Stream> in = base::openRegularStream(file);
  if (!in) return false;
  std::array<std::uint8_t, 64> first{};
  std::size_t got = std::fread(first.data(), 1, first.size(), in->get());
  return got >= 28 && dvIsBinaryHeader(std::span(first).first(got));
}

// The table the data library read, as delvix's columns of doubles. One pass over each column's
// array; a text is looked up once per row, a date is its seconds, a bin its number.
base::Result<Dataset> fromTable(DvTable& table, const std::vector<std::vector<std::string>>& keys) {
  Dataset d;
  const unsigned n = table.nColumns();
  d.rows = table.nRows();
  d.columns.resize(n);
  d.values.assign(n, std::vector<double>(d.rows));
  for (unsigned c = 0; c < n; ++c) {
    DvColumn* column = table.column(c);
    DvDataType* type = column->type();
    Attribute& a = d.columns[c];
    a.name = column->name().view();
    const auto code = type->typeCode();
    // The range test relies on the order of the type codes, with the vector types lying between
    // these two.
    if (code >= dvFixedVectorTE && code <= dvVariableVectorTE)
      return base::fail("Error: column ", a.name, " holds vectors, which delvix cannot use");
    // A key index column with names keeps its stored numbers as codes into those names. One
    // without names is coded by its text like other nominal columns.
    const bool bin = code == dvKeyIndexTE && !keys[c].empty();
    a.numeric = code == dvIntTE || code == dvFloatTE || code == dvDoubleTE || code == dvDateTimeTE;
    if (bin) a.values = keys[c];
    column->makeEfficient();
    const auto* base = static_cast<const char*>(column->array());
    const std::size_t stride = type->size();
    Coder coder;
    auto& out = d.values[c];
    for (std::size_t row = 0; row < d.rows; ++row) {
      // When the column offers no plain array, each cell is fetched from its storage instead.
      const void* v = base ? base + row * stride : column->storage()->datap(row);
      if (type->isNull(v)) {
        out[row] = kMissing;
      } else if (code == dvDateTimeTE) {
        std::int64_t seconds;
        // The cell is only a byte address here, and memcpy reads it without assuming alignment.
        std::memcpy(&seconds, v, sizeof seconds);
        out[row] = static_cast<double>(seconds);
      } else if (bin) {
        std::int32_t k;
        std::memcpy(&k, v, sizeof k);
        // A code must index a.values, so a number outside the name list ends the load. With three
        // names, 0 to 2 are accepted.
        if (k < 0 || static_cast<std::size_t>(k) >= a.values.size())
          return base::fail("Error: column ", a.name, " holds a bin number out of range");
        out[row] = k;
      } else if (a.numeric) {
        out[row] = type->doubleValue(v);
      } else {  // "?" and trailing blanks, as a fixed-width text pads them, are missing
        const char* text = type->stringValue(v);
        std::string_view t = text ? text : "";
        while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
        out[row] = coder.code(a, t);
      }
    }
  }
  return d;
}

}  // namespace

base::Result<Dataset> loadDataset(const std::string& schemaPath) {
  config::SchemaParser parser;
  std::string errors;
  if (!parser.parseFile(schemaPath, [&](std::string_view e) { errors.append(e).append("\n"); }) ||
      !parser.inputSpec || !parser.table)
    return base::fail("Error: cannot read schema file ", schemaPath, "\n", errors);
  std::vector<std::string> names;
  std::vector<bool> numeric;
  std::vector<std::vector<std::string>> keys;
  std::vector<DvPtr<DvDataType>> types;
  std::vector<unsigned> widths;
  for (unsigned c = 0; c < parser.table->nColumns(); ++c) {
    DvColumn* col = parser.table->column(c);
    names.emplace_back(col->name().view());
    auto code = col->type() ? col->type()->typeCode() : dvNoneTE;
    numeric.push_back(code == dvIntTE || code == dvFloatTE || code == dvDoubleTE ||
                      code == dvDateTimeTE);
    types.emplace_back(col->type());
    widths.push_back(code == dvFixedStringTE ? col->type()->size() : 0);
    // An entry is added for each column, left empty for those without keys, so that fromTable can
    // index this list by column number.
    keys.emplace_back();
    if (auto* key = dynamic_cast<DvKeyIndexType*>(col->type())) {
      std::uint32_t count = key->keyTable() ? key->keyTable()->nRows() : 0;
      for (std::int32_t i = 0; i < static_cast<std::int32_t>(count); ++i) {
        const char* t = key->stringValue(&i);
        keys.back().emplace_back(t ? t : fmt::format("{}", i));
      }
    }
  }
  // The file name in the input specification wins over the parser's separate data file name.
  std::string file = parser.inputSpec->fileName.value_or(parser.dataFileName.value_or(""));
  if (file.empty()) return base::fail("Error: schema file ", schemaPath, " names no data file");
  // A relative name is taken from the schema's directory: "a/b.schema" naming "b.data" gives
  // "a/b.data". If the schema path has no slash, the name stays as it is.
  if (file.front() != '/') {
    auto slash = schemaPath.rfind('/');
    if (slash != std::string::npos) file = schemaPath.substr(0, slash + 1) + file;
  }
  std::string messages;
  DvPtr<DvTable> table;
  {
    DvErrorHandlerScope collect([&](const char* text) { messages += text; });
    auto reader = dvMake<DvFileTableReader>(parser.table->nColumns());
    // Columns are added in schema order, which keeps the table's column numbers in step with keys
    // and types.
    for (unsigned c = 0; c < parser.table->nColumns(); ++c)
      reader->addColumn(parser.table->column(c)->name().text(), parser.table->column(c)->type());
    reader->input.setFile(file);
    if (parser.inputSpec->separator) reader->input.separator = parser.inputSpec->separator;
    reader->input.backslashes = parser.inputSpec->backslashes != 0;
    table = reader->read(nullptr);
  }
  while (!messages.empty() && messages.back() == '\n') messages.pop_back();
  if (!table)
    return base::fail(
        startsBinary(file) ? "Error: corrupt binary data file " : "Error: cannot read data file ",
        file, ": ", messages);
  // fromTable copies the cells into vectors of its own, so the dataset does not depend on the
  // table after this.
  auto d = fromTable(*table, keys);
  if (d) {
    d->types = std::move(types);
    d->dataFile = file;
  }
  return d;
}

}  // namespace delvix
