#pragma once
// Reading a whole data file into a table.
//
// DvTableReader holds the declared columns (name and value type) and makes the table;
// DvFileTableReader reads a delimited text data file (docs/delimited-data-file.md) or, when the
// file starts with the binary header, a binary data file (docs/binary-data-file.md).
//
// Values are parsed straight into the column arrays, one record at a time; the input is read in
// blocks of 1 MiB. A data error is reported through dvReportError with the file name, the line,
// the character position and an excerpt with a caret; read() then returns null. (With no handler
// installed the report ends the process.) Nothing of a failed read is returned.

#include <string>
#include <vector>

#include "datalib/io/DvTextInput.h"
#include "datalib/tables/DvTableOps.h"

class DvTableReader : public DvTableOp {
  DV_CLASS(DvTableReader, DvTableOp, "TableReader")
 public:
  explicit DvTableReader(unsigned hint = 4) { columns_.reserve(hint); }

  /// Declares the next column.
  void addColumn(const char* name, DvDataType* type) { columns_.push_back({name, type}); }
  [[nodiscard]] unsigned nDeclared() const { return static_cast<unsigned>(columns_.size()); }

  /// Reads into a new table named `tableName`; null after a reported failure.
  [[nodiscard]] virtual DvPtr<DvTable> read(const char* tableName) = 0;
  /// A new empty table with one growable column per declaration.
  [[nodiscard]] DvPtr<DvTable> internalCreateTable(const char* tableName);

 protected:
  struct Declared {
    std::string name;
    DvPtr<DvDataType> type;
  };
  std::vector<Declared> columns_;
};

class DvFileTableReader : public DvTableReader {
  DV_CLASS(DvFileTableReader, DvTableReader, "FileTableReader")
 public:
  explicit DvFileTableReader(unsigned hint = 4) : DvTableReader(hint) {}

  /// File, stream, search path, end string, separator and backslash mode.
  DvTextInput input;

  [[nodiscard]] DvPtr<DvTable> read(const char* tableName) override;
  /// Reads the binary data file at the stream's position into `table` (whose columns match the
  /// declarations). On failure the table keeps exactly the rows that were read.
  [[nodiscard]] int read_binary_file(DvTable* table);
  /// The code of the last failure of read(), 0 after success.
  [[nodiscard]] int lastError() const { return lastError_; }

 private:
  int readText(DvTable* table);
  int lastError_ = DV_OK;
};
