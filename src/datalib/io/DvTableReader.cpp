/*
 * Builds a table from a data file in text or binary form, judged by its first bytes. read() opens
 * the input, checks the declared types, creates the table and passes it to readText() or
 * read_binary_file(), which fill the columns. Both work on the one DvTextInput, whose buffer has
 * already taken in the start of the file by then: the text path reads on from that buffer, while
 * the binary path seeks back.
 */
#include "datalib/io/DvTableReader.h"

#include "datalib/io/DvBinaryFile.h"
#include "datalib/io/DvDataSink.h"

DvPtr<DvTable> DvTableReader::internalCreateTable(const char* tableName) {
  DvPtr<DvTable> table = tableFactory(DvName(tableName), nDeclared());
  for (const Declared& d : columns_) {
    auto storage = dvMake<DvDataColumnStorage>(d.type.get(), 100u);
    table->addColumn(dvMake<DvColumn>(DvName(d.name.c_str()), storage.get()).get());
  }
  return table;
}

DvPtr<DvTable> DvFileTableReader::read(const char* tableName) {
  lastError_ = input.open();
  if (lastError_ != DV_OK) return nullptr;
  for (const Declared& d : columns_) {
    // The check comes before the header is looked at, so a type without string input is refused
    // for a binary file as well.
    if (!d.type || !d.type->supportsSetFromString()) {
      input.reportError(DV_INCOMPATIBLE_TYPE, d.name.c_str());
      input.finish();
      lastError_ = DV_INCOMPATIBLE_TYPE;
      return nullptr;
    }
  }
  DvPtr<DvTable> table = internalCreateTable(tableName);
  if (input.atBinaryHeader()) {
    lastError_ = read_binary_file(table.get());
    if (lastError_ != DV_OK) {
      dvReportErrorPrintf("Error reading Veldrun binary file ({})\n", dvErrorString(lastError_));
      return nullptr;
    }
    return table;
  }
  lastError_ = readText(table.get());
  input.finish();
  return lastError_ == DV_OK ? table : nullptr;
}

int DvFileTableReader::readText(DvTable* table) {
  unsigned n = table->nColumns();
  std::vector<DvDataType*> types;
  std::vector<DvDataColumnStorage*> storages;
  std::vector<char*> bases;
  std::vector<unsigned> sizes;
  for (unsigned i = 0; i < n; ++i) {
    auto* s = static_cast<DvDataColumnStorage*>(table->column(i)->storage());
    storages.push_back(s);
    types.push_back(s->type());
    bases.push_back(static_cast<char*>(s->base()));
    sizes.push_back(s->type()->size());
  }
  std::uint32_t row = 0;
  std::uint32_t capacity = n ? storages[0]->capacity() : 0xFFFFFFFFu;
  DvRecordParser parser(types, input.separator, input.backslashes);
  std::string_view line;
  int got;
  while ((got = input.next(line)) > 0) {
    if (n == 0) continue;
    if (row >= capacity) {
      // Doubling keeps appends cheap; realloc of large arrays moves pages, not bytes.
      for (unsigned i = 0; i < n; ++i) {
        // reserve() may move an array, so each cached base is fetched again before a slot address
        // is computed from it.
        storages[i]->reserve(row + 1);
        bases[i] = static_cast<char*>(storages[i]->base());
      }
      capacity = storages[0]->capacity();
      for (unsigned i = 1; i < n; ++i) capacity = std::min(capacity, storages[i]->capacity());
    }
    DvFieldError error;
    // The row is widened before the multiplication so that a large byte offset is not cut to 32
    // bits; row 3 of an 8-byte type lies at base + 24.
    int status = parser.parse(
        line, [&](std::size_t i) { return bases[i] + std::size_t{row} * sizes[i]; }, error);
    if (status != DV_OK) {
      std::string copy(line);  // the report may outlive the buffer
      // row has not advanced for the failed record, so its partly written slots stay out of the
      // count.
      for (unsigned i = 0; i < n; ++i) storages[i]->setCount(row);
      input.finish();
      std::vector<std::string_view> names;
      for (const Declared& d : columns_) names.push_back(d.name);
      const DvDataType* failed =
          error.column >= 0 && static_cast<std::size_t>(error.column) < columns_.size()
              ? columns_[static_cast<std::size_t>(error.column)].type.get()
              : nullptr;
      input.reportFieldError(error, copy, names, failed);
      return error.code;
    }
    ++row;
  }
  for (unsigned i = 0; i < n; ++i) storages[i]->setCount(row);
  if (got == -2) {
    input.reportReadError();
    return DV_FILE_ERROR;
  }
  if (got < 0) {
    // next() counts a record only when it hands one out, so the line at fault is one past
    // recordNumber().
    input.reportLineTooLong(input.recordNumber() + 1);
    return DV_OUT_OF_MEMORY;
  }
  return DV_OK;
}

int DvFileTableReader::read_binary_file(DvTable* table) {
  std::FILE* f = input.stream();
  long at = input.logicalPosition();
  // The stream stands after the buffered block, not at the header; fseek() moves it back and
  // clears the end-of-file mark that reading a short file leaves.
  if (!f || at < 0 || std::fseek(f, at, SEEK_SET) != 0) {
    input.finish();
    return DV_FILE_ERROR;
  }
  auto layout = dvMake<DvRowInfo>(table);
  auto sink = dvMake<DvTableSink>();
  int status = sink->init_specialized(table, layout.get());
  if (status == DV_OK) status = dvReadBinaryData(f, layout.get(), sink.get());
  (void)sink->flush();  // keeps exactly the rows read
  input.finish();
  return status;
}
