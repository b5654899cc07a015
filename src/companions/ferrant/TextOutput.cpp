#include "companions/ferrant/TextOutput.h"

#include <cstring>

#include "base/Files.h"
#include "config/SchemaParser.h"
#include "fmt/format.h"

namespace ferrant {

base::Status writeTextRows(const RowSet& rows, const config::SchemaParser& schema,
                           const std::string& path) {
  std::vector<const RowColumn*> columns;
  const DvTable& table = *schema.table;
  for (unsigned i = 0; i < table.nColumns(); ++i) {
    int at = rows.find(table.column(i)->name().view());
    if (at < 0)
      return base::fail(fmt::format("the result has no column \"{}\" of its schema",
                                    table.column(i)->name().view()));
    columns.push_back(&rows.columns[static_cast<std::size_t>(at)]);
  }
  auto file = base::ReplacingFile::open(path);
  if (!file) return base::fail(file.message());
  base::FileWriter& out = file->out();
  for (std::uint32_t r = 0; r < rows.rows; ++r) {
    for (std::size_t c = 0; c < columns.size(); ++c) {
      if (c > 0) out.put('\t');
      const RowColumn& column = *columns[c];
      const void* value = column.at(r);
      if (column.type->isNull(value)) {
        out.put('?');
        continue;
      }
      const char* text = column.type->stringValue(value, SV_PLAIN);
      if (text == nullptr)
        return base::fail(fmt::format("a value of \"{}\" has no text form", column.name.view()));
      if (std::strpbrk(text, "\t\n\r") != nullptr)
        return base::fail(fmt::format(
            "row {} of \"{}\" holds a tab or a line end, which a text data file cannot carry",
            r + 1, column.name.view()));
      out.write(text);
    }
    out.put('\n');
  }
  return file->commit();
}

}  // namespace ferrant
