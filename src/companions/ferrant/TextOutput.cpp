/*
 * Writes a job's result as text, a block at a time, with its columns in the order of a schema
 * rather than of the result. start() matches the schema's variables to the result's columns and
 * opens the file, push() takes each row of a block through that list of columns and hands the
 * values to put(), and finish() commits the file. The stage works only in that order, since push()
 * and finish() use what start() has set.
 */
#include <cstring>
#include <optional>
#include <unordered_map>

#include "base/Files.h"
#include "companions/ferrant/Output.h"
#include "config/SchemaParser.h"
#include "datalib/types/DvNumberTypes.h"
#include "datalib/types/DvVectorTypes.h"
#include "fmt/format.h"

namespace ferrant {

// Of several columns with the same name the leftmost is taken, because try_emplace leaves an
// existing entry alone. The map hashes and compares addresses, not letters, so it relies on equal
// names sharing one text. A header of b, a, b and a schema of a, b give {1, 0}.
base::Result<std::vector<int>> schemaColumns(const config::SchemaParser& schema,
                                             const RowSet& header) {
  // The first column of each name, looked up by the name's interned text: a result of a
  // million columns is matched in one pass, not one walk of the header per column.
  std::unordered_map<const char*, int> first;
  first.reserve(header.columns.size());
  for (std::size_t c = 0; c < header.columns.size(); ++c)
    first.try_emplace(header.columns[c].name.text(), static_cast<int>(c));
  std::vector<int> columns;
  const config::CfVarList& variables = *schema.inputSpec->variables;
  columns.reserve(variables.count());
  for (std::size_t i = 0; i < variables.count(); ++i) {
    DvName name = variables.at(i)->name();
    auto found = first.find(name.text());
    int at = found == first.end() ? -1 : found->second;
    if (at < 0)
      return base::fail(fmt::format("the result has no column \"{}\" of its schema", name.view()));
    columns.push_back(at);
  }
  return columns;
}

namespace {

class TextOutput : public OutputStage {
 public:
  TextOutput(const config::SchemaParser& schema, std::string path, base::Sync sync)
      : schema_(schema), path_(std::move(path)), sync_(sync) {}

  base::Status start(RowSet& header) override {
    auto columns = schemaColumns(schema_, header);
    if (!columns) return base::fail(columns.message());
    columns_ = std::move(*columns);
    // The columns are matched first, so a result that does not fit its schema fails before the
    // file is opened.
    auto file = base::ReplacingFile::open(path_, base::Replace::anyFile, sync_);
    if (!file) return base::fail(file.message());
    file_.emplace(std::move(*file));
    return {};
  }

  base::Status push(RowSet& block) override {
    base::FileWriter& out = file_->out();
    for (std::uint32_t r = 0; r < block.rows; ++r) {
      for (std::size_t c = 0; c < columns_.size(); ++c) {
        if (c > 0) out.put('\t');
        const RowColumn& column = block.columns[static_cast<std::size_t>(columns_[c])];
        const void* value = column.at(r);
        // A vector column is spread over count() fields: the tab before its first element comes
        // from the column loop, those between its elements from this one. A vector of 3 after one
        // plain column makes a line of four fields.
        if (auto* vector = dvCast<DvFixedVectorType>(column.type.get())) {
          const DvDataType& element = *vector->elementType();
          for (unsigned k = 0; k < vector->count(); ++k) {
            if (k > 0) out.put('\t');
            if (auto s = put(out, element, element.index(value, k), column, block.first + r); !s)
              return s;
          }
        } else if (auto s = put(out, *column.type, value, column, block.first + r); !s) {
          return s;
        }
      }
      out.put('\n');
    }
    rows_ += block.rows;
    // The single writes above are not checked, so an error of the writer is picked up here, once a
    // block.
    if (!out.ok()) return out.flush();  // a full disk ends the job at once
    return {};
  }

  base::Status finish() override { return file_->commit(); }

 private:
  static base::Status put(base::FileWriter& out, const DvDataType& type, const void* value,
                          const RowColumn& column, std::uint64_t row) {
    // The null test stands before the branches that read the value as a number or a text, so a
    // null of each type is written alike.
    if (type.isNull(value)) {
      out.put('?');
      return {};
    }
    if (type.is<DvKeyIndexType>()) {  // a bin is written as its number, not its label
      out.write(fmt::format("{}", type.intValue(value)));
      return {};
    }
    // The library's texts of reals keep a fixed number of digits, which loses values; the
    // shortest text that reads back to the same value is written instead.
    if (type.isExactly<DvDoubleType>() || type.isExactly<DvFloatType>()) {
      // A float is formatted as a float, not widened first: 0.1f gives "0.1", where the same value
      // as a double would give "0.10000000149011612".
      fmt::memory_buffer text;
      if (type.isExactly<DvDoubleType>())
        fmt::format_to(std::back_inserter(text), "{}", *static_cast<const double*>(value));
      else
        fmt::format_to(std::back_inserter(text), "{}", *static_cast<const float*>(value));
      out.write(std::string_view(text.data(), text.size()));
      return {};
    }
    const char* text = type.stringValue(value, SV_PLAIN);
    if (text == nullptr)
      return base::fail(fmt::format("a value of \"{}\" has no text form", column.name.view()));
    if (std::strpbrk(text, "\t\n\r") != nullptr)
      return base::fail(fmt::format(
          "row {} of \"{}\" holds a tab or a line end, which a text data file cannot carry",
          row + 1, column.name.view()));
    out.write(text);
    return {};
  }

  const config::SchemaParser& schema_;
  const std::string path_;
  std::vector<int> columns_;
  base::Sync sync_;
  // Empty until start() has opened the file; push() and finish() dereference it without a test.
  std::optional<base::ReplacingFile> file_;
};

}  // namespace

std::unique_ptr<OutputStage> makeTextOutput(const config::SchemaParser& schema, std::string path,
                                            base::Sync sync) {
  return std::make_unique<TextOutput>(schema, std::move(path), sync);
}

}  // namespace ferrant
