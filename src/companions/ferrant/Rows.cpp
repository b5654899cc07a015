/*
 * Makes the blocks in which rows travel and feeds a job the rows of its data file. streamFileRows
 * turns the schema into a header, starts the stages on a copy of it and then reads: binary rows
 * come one at a time into BlockSink, which pushes a block whenever it is full, while text goes to
 * streamTextRows. Blocks take their columns from the header, but their text columns get type
 * objects apart from it, so copyKept enters texts anew instead of copying their bytes. Beside that
 * path, parseExpression checks an expression against a row set's columns and evaluateRows computes
 * it over a block.
 */
#include "companions/ferrant/Rows.h"

#include <algorithm>
#include <cstdio>

#include "base/Files.h"
#include "companions/ferrant/Home.h"
#include "companions/ferrant/Parallel.h"
#include "config/ExpressionParser.h"
#include "config/SchemaParser.h"
#include "datalib/core/DvError.h"
#include "datalib/io/DvBinaryFile.h"
#include "datalib/io/DvTextInput.h"
#include "datalib/types/DvStringTypes.h"
#include "datalib/types/DvVectorTypes.h"
#include "fmt/format.h"

namespace ferrant {

// Names are compared exactly and the first match wins; -1 means that no column has the name.
int RowSet::find(std::string_view name) const {
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (columns[i].name.view() == name) return static_cast<int>(i);
  return -1;
}

// Only the two plain text types get a new object, so that a block's texts live and die with it;
// any other type, one derived from these included, is shared with the header.
DvPtr<DvDataType> blockType(DvDataType* type) {
  if (type->isExactly<DvStringType>()) return dvMake<DvStringType>();
  if (type->isExactly<DvUniqueStringType>()) return dvMake<DvUniqueStringType>();
  return type;
}

// Lends a block an interned text type for the column at this position, reusing one that no block
// holds any more. The list holds one reference to each type and the caller gets another, so a
// count of 1 means that the type is free.
DvPtr<DvDataType> TextTypes::take(std::size_t column, DvDataType* type) {
  if (!type->isExactly<DvUniqueStringType>()) return blockType(type);
  if (kept_.size() <= column) kept_.resize(column + 1);
  std::vector<DvPtr<DvDataType>>& kept = kept_[column];
  // A type held here alone has outlived every block that held it, with whatever read it. One
  // that has grown past the bound is let go wherever it stands, not only when it comes first.
  std::erase_if(kept, [](const DvPtr<DvDataType>& t) {
    return t->refCount() == 1 &&
           static_cast<DvUniqueStringType&>(*t).table().spaceLength() > kReusedTextBytes;
  });
  for (const DvPtr<DvDataType>& t : kept)
    if (t->refCount() == 1) return t;
  DvPtr<DvDataType> fresh = blockType(type);
  // When kKept types are already listed, the fresh one stays off the list and is never reused; it
  // goes when its last holder lets go.
  if (kept.size() < kKept) kept.push_back(fresh);
  return fresh;
}

// The block has room for `capacity` rows but holds none: whoever fills it sets `rows`, `first` and
// the count of each column's storage. Labels are not taken over from the header.
RowSet emptyBlock(const RowSet& header, std::uint32_t capacity, TextTypes* texts) {
  RowSet block;
  block.columns.reserve(header.columns.size());
  for (std::size_t i = 0; i < header.columns.size(); ++i) {
    const RowColumn& c = header.columns[i];
    DvPtr<DvDataType> type = texts ? texts->take(i, c.type.get()) : blockType(c.type.get());
    block.columns.push_back({c.name, type, dvMake<DvDataColumnStorage>(type.get(), capacity), {}});
  }
  return block;
}

std::size_t rowBytes(const RowSet& header) {
  std::size_t bytes = 0;
  for (const RowColumn& c : header.columns) bytes += c.type->size();
  return bytes;
}

std::uint32_t blockRows(const RowSet& header, std::uint32_t most) {
  // A row wider than kBlockBytes gives 0 here, which the clamp raises to a block of one row; the
  // inner maximum keeps a header without columns from dividing by zero.
  const std::size_t fit = kBlockBytes / std::max<std::size_t>(rowBytes(header), 1);
  return static_cast<std::uint32_t>(std::clamp<std::size_t>(fit, 1, std::max(most, 1u)));
}

// `out` must be a place for a value of `to`. A text is entered into `to` because its value belongs
// to the type object that made it; other values are copied by `from` alone, so both types must lay
// them out alike.
void copyKept(const DvDataType& from, const void* in, const DvDataType& to, void* out) {
  if (from.isNull(in)) {
    to.setNull(out);
  } else if (to.isStringArray()) {
    const char* text = from.stringValue(in);
    (void)to.setFromString(out, text ? text : "", false);
  } else {
    from.copyValue(in, out);
  }
}

DvPtr<DvTable> asTable(const RowSet& rows) {
  auto table = dvMake<DvTable>(DvName(), static_cast<unsigned>(rows.columns.size()));
  for (const RowColumn& c : rows.columns)
    table->addColumn(dvMake<DvColumn>(c.name, c.values.get()).get());
  return table;
}

// Reads names and types only, so it also serves a header whose columns have no storage.
DvPtr<DvRowInfo> rowLayout(const RowSet& rows) {
  auto layout = dvMake<DvRowInfo>();
  for (const RowColumn& c : rows.columns)
    layout->addAttrib(dvMake<DvAttribDesc>(c.name, c.type.get()).get());
  return layout;
}

base::Result<DvPtr<DvExp>> parseExpression(const RowSet& rows, const std::string& text) {
  config::ColumnScope scope;
  scope.reserve(rows.columns.size());
  for (const RowColumn& c : rows.columns) {
    int dv = static_cast<int>(c.type->typeCode());
    // A type code up to 6 is passed on unchanged in both places; a higher one, say 9, is paired
    // with 8.
    scope.push_back({std::string(c.name.view()), dv, dv <= 6 ? dv : 8, {}});
  }
  config::ExpressionParser parser;
  parser.setCurrentTable(std::move(scope));
  if (!parser.parseString(text) || !parser.result)
    return base::fail(fmt::format("The expression \"{}\" is not valid:\n{}", text,
                                  parser.errorText.value_or("syntax error")));
  // A text can parse and still give a tree that carries an error, so this is tested apart from the
  // syntax.
  if (parser.result->error() != 0)
    return base::fail(fmt::format("The expression \"{}\" cannot be computed: {}", text,
                                  dvErrorString(parser.result->error())));
  return parser.result;
}

// Computes in pieces of 1024 rows, so a block of 2500 gives pieces of 1024, 1024 and 452. `use` is
// told the piece's first row counted within the block, not the stream, and its failure ends the
// loop. Pieces before a failing one have already been used.
base::Status evaluateRows(
    const RowSet& rows, DvExp& tree,
    const std::function<base::Status(std::uint32_t, const DvBlock&, unsigned)>& use) {
  constexpr unsigned kPiece = 1024;
  if (rows.rows == 0) return {};  // a header, whose columns may have no storage
  DvPtr<DvTable> table = asTable(rows);
  std::string error;
  DvErrorHandlerScope handler([&](const char* text) {
    if (error.empty()) error = text;
  });
  DvEvalState state;
  state.table = table.get();
  for (std::uint32_t first = 0; first < rows.rows; first += kPiece) {
    unsigned n = std::min<std::uint32_t>(kPiece, rows.rows - first);
    DvBlock block = tree.evaluateBlock(state, first, n);
    // Tested before `use` sees the piece. Only the piece is known, not the row: in a block that
    // starts at stream position 5000, an error in the second piece is told as "row 6025 or after".
    if (!error.empty())
      return base::fail(fmt::format("row {} or after: {}", rows.first + first + 1, error));
    if (auto s = use(first, block, n); !s) return s;
  }
  return {};
}

namespace {

/// The header of a schema's columns, with the labels of enumeration columns.
base::Result<RowSet> schemaHeader(const config::SchemaParser& schema, const std::string& file,
                                  bool binary) {
  RowSet header;
  const config::CfVarList& variables = *schema.inputSpec->variables;
  header.columns.reserve(variables.count());
  for (std::size_t i = 0; i < variables.count(); ++i) {
    const config::CfVar& c = *variables.at(i);
    DvDataType* type = c.type();
    bool vector = type->is<DvVectorType>();
    // Vector columns are refused in a text file only; a type that cannot be set from a string is
    // refused in both forms.
    if ((!binary && vector) || !type->supportsSetFromString())
      return base::fail(fmt::format("{}: {} column {}", file, dvErrorString(DV_INCOMPATIBLE_TYPE),
                                    c.name().view()));
    RowColumn column{c.name(), type, nullptr, {}};
    if (auto* key = dvCast<DvKeyIndexType>(type); key && key->keyTable()->nColumns() > 0) {
      DvColumn* keys = key->keyTable()->column(0);
      for (std::uint32_t k = 0; k < keys->nItems(); ++k) {
        // A null key text still adds an empty label, so that label k stays the one of key row k.
        const char* text = keys->type()->stringValue(keys->storage()->datap(k));
        column.labels.emplace_back(text ? text : "");
      }
    }
    header.columns.push_back(std::move(column));
  }
  return header;
}

/// Gathers the rows a binary data file hands over, one at a time, into blocks.
class BlockSink : public DvDataSink {
 public:
  // Keeps references to the header and the stage, so both must outlive the sink.
  BlockSink(const RowSet& header, Stage& out) : header_(header), out_(out) { reset(); }
  int accept(void* const* values) override {
    for (std::size_t c = 0; c < block_.columns.size(); ++c) {
      RowColumn& column = block_.columns[c];
      copyKept(*header_.columns[c].type, values[c], *column.type,
               column.type->index(column.values->base(), block_.rows));
    }
    if (++block_.rows == rows_) return send();
    return DV_OK;
  }
  // Passes on what has been gathered: a full block from accept(), and the shorter last one when
  // streamBinary calls it after reading. With none gathered it does nothing, so an empty file
  // pushes no block.
  int send() {
    if (block_.rows == 0) return DV_OK;
    for (RowColumn& c : block_.columns) c.values->setCount(block_.rows);
    const std::uint32_t rows = block_.rows;  // push() may take the block over
    failure = out_.push(block_);
    // The reader understands only a status code, so this one merely stops it; the real reason
    // waits in `failure`.
    if (!failure) return DV_FILE_ERROR;
    first_ += rows;
    reset();
    return DV_OK;
  }
  base::Status failure;

 private:
  void reset() {
    block_ = emptyBlock(header_, rows_);
    block_.first = first_;
  }
  const RowSet& header_;
  // Declared after header_ because its initial value is computed from it.
  const std::uint32_t rows_ = blockRows(header_);
  Stage& out_;
  RowSet block_;
  std::uint64_t first_ = 0;
};

base::Status streamBinary(std::FILE* stream, const std::string& file, const RowSet& header,
                          Stage& out) {
  auto layout = rowLayout(header);
  auto sink = dvMake<BlockSink>(header, out);
  int status = dvReadBinaryData(stream, layout.get(), sink.get());
  // Looked at before `status`, or a failure of the stages would be told as an error in reading the
  // file.
  if (!sink->failure) return sink->failure;
  if (status == DV_OK) status = sink->send();
  if (!sink->failure) return sink->failure;
  if (status != DV_OK)
    return base::fail(
        fmt::format("{}: Error reading Veldrun binary file ({})", file, dvErrorString(status)));
  // Reached only when the whole file was read and every push succeeded; a damaged file returns
  // earlier, without finish().
  return out.finish();
}

}  // namespace

base::Status streamFileRows(const std::string& directory, const config::SchemaParser& schema,
                            ParallelStages& out) {
  if (!schema.dataFileName) return base::fail("the schema names no data file");
  const std::string& file = *schema.dataFileName;
  if (!scratchName(file))
    return base::fail(fmt::format("the data file \"{}\" must lie beside its schema", file));
  base::Result<base::Stream> opened = base::openRegularStream(directory + "/" + file);
  if (!opened) return base::fail(opened.message());
  std::FILE* stream = opened->release();
  DvTextInput input;  // closes the stream
  input.setFile(stream);
  bool binary = input.atBinaryHeader();
  auto header = schemaHeader(schema, file, binary);
  if (!header) return base::fail(header.message());
  // Refused before the stages start, thus before any block is made. The size is rounded up to
  // whole MB: a row of 1.5 MB is told as 2.
  if (const std::size_t bytes = rowBytes(*header); bytes > kRowBytesAtMost)
    return base::fail(
        fmt::format("{}: a row of its columns takes {} MB, more than the {} MB that "
                    "a row may take",
                    file, (bytes + (1 << 20) - 1) >> 20, kRowBytesAtMost >> 20));
  {
    // The stages rewrite the header they are given; the blocks are made from the schema's.
    RowSet described = *header;
    if (auto s = out.start(described); !s) return s;
  }
  if (binary) {
    // The look for a binary header went through the input, which may have read ahead, so the
    // binary reader starts again from the first byte.
    if (std::fseek(stream, 0, SEEK_SET) != 0)
      return base::fail(fmt::format("{}: {}", file, dvErrorString(DV_FILE_ERROR)));
    return streamBinary(stream, file, *header, out);
  }
  // A schema that sets no separator gets a tab.
  char separator =
      schema.inputSpec && schema.inputSpec->separator ? schema.inputSpec->separator : '\t';
  bool backslashes = schema.inputSpec && schema.inputSpec->backslashes;
  return streamTextRows(input, file, *header, separator, backslashes, out);
}

}  // namespace ferrant
