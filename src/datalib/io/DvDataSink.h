#pragma once
// Streaming rows: a stream reader reads a data file record by record into the value buffer of a
// row layout and hands each row to a data sink as an array of value addresses. A sink copies
// what it needs before accept() returns; nothing here holds more than one row, so streaming runs
// in memory that does not grow with the file.
//
//   DvTableSink  appends rows to a table (straight into preallocated arrays when the count is
//                known in advance, as for binary files)
//   DvStreamSink passes rows through a DvStreamOp to another sink
//   DvFileSink   the base of the writers of text and binary files
//
// Every accept() and flush() result is passed on: a reader stops at the first failing accept.

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/Files.h"
#include "datalib/io/DvTextInput.h"
#include "datalib/tables/DvRowInfo.h"
#include "datalib/tables/DvTableOps.h"

class DvDataSink : public DvOp {
  DV_CLASS(DvDataSink, DvOp, "Data sink")
 public:
  [[nodiscard]] virtual DvRowInfo* getInputSchema() const { return schema_.get(); }
  /// Takes one row: one value address per attribute of the input schema.
  [[nodiscard]] virtual int accept(void* const* values) = 0;
  [[nodiscard]] virtual int flush() { return DV_OK; }

 protected:
  DvPtr<DvRowInfo> schema_;
};

class DvTableSink : public DvDataSink {
  DV_CLASS(DvTableSink, DvDataSink, "Table data sink")
 public:
  /// Attribute j goes to the table's column j, which must be a growable data storage.
  int init_specialized(DvTable* table, DvRowInfo* layout);
  /// Room for n rows in every column.
  int pre_allocate_storage(std::uint32_t n);
  [[nodiscard]] int accept(void* const* values) override;
  /// Sets every column's count to the rows written (preallocated rows never written go).
  int flush() override;
  [[nodiscard]] std::uint32_t rowsWritten() const { return rows_; }

 private:
  enum class Copy { Word4, Word8, Text, ThroughType };
  struct Plan {
    Copy copy;
    DvDataColumnStorage* storage;
    DvDataType* type;
    unsigned size;
  };
  DvPtr<DvTable> table_;
  std::vector<Plan> plan_;
  std::uint32_t rows_ = 0;
};

/// A row-by-row operation between two sinks. None exists in the library itself.
class DvStreamOp : public DvOp {
  DV_CLASS(DvStreamOp, DvOp, "StreamOp")
 public:
  DvPtr<DvRowInfo> inputLayout;
  DvPtr<DvRowInfo> outputLayout;
  /// Takes one input row; sets `produced` when it filled `outputValues`.
  [[nodiscard]] virtual int processRow(void* const* inputValues, void* const* outputValues,
                                       bool& consumed, bool& produced) = 0;
  /// Fills `outputValues` with the next pending row and sets `more` when it did.
  [[nodiscard]] virtual int flushRow(void* const* outputValues, bool& more) = 0;
};

class DvStreamSink : public DvDataSink {
  DV_CLASS(DvStreamSink, DvDataSink, "streaming data sink")
 public:
  int init_specialized(DvStreamOp* operation, DvDataSink* output);
  [[nodiscard]] DvRowInfo* getInputSchema() const override;
  [[nodiscard]] DvDataSink* getOutputSink() const { return output_.get(); }
  [[nodiscard]] int accept(void* const* values) override;
  /// Flushes the operation and the output sink; -26 when no row was passed at all.
  [[nodiscard]] int flush() override;

 private:
  DvPtr<DvStreamOp> operation_;
  DvPtr<DvDataSink> output_;
  std::uint32_t passed_ = 0;
};

class DvFileSink : public DvDataSink {
  DV_CLASS(DvFileSink, DvDataSink, "File data sink")
 public:
  ~DvFileSink() override;
  /// Opens the file for writing (-6 when it cannot be created) and initialises. A regular file
  /// is written beside its name and put in its place by a successful flush(); a sink dropped
  /// before that leaves the old file as it was. Other files (devices, pipes) are written as
  /// they stand.
  [[nodiscard]] int init_specialized(const std::string& fileName, DvRowInfo* layout);
  [[nodiscard]] int init_specialized(std::FILE* stream, DvRowInfo* layout);
  [[nodiscard]] virtual int init_subclass() { return DV_OK; }
  void setFileName(std::string name) { fileName_ = std::move(name); }
  [[nodiscard]] const std::string& getFileName() const { return fileName_; }
  /// -6 without a stream or when flushing fails.
  [[nodiscard]] int flush() override;
  /// -6 when the output stream's error indicator is set, else 0.
  [[nodiscard]] int setErrorStatus() const;
  [[nodiscard]] bool ownsStream() const { return owns_; }

 protected:
  std::FILE* stream_ = nullptr;

 private:
  bool owns_ = false;
  std::string fileName_;
  std::optional<base::TempFile> beside_;  // the new file until flush() renames it
};

class DvStreamReader : public DvOp {
  DV_CLASS(DvStreamReader, DvOp, "StreamReader")
 public:
  explicit DvStreamReader(DvRowInfo* layout) : layout_(layout) {}
  int setDataSink(DvDataSink* sink) {
    sink_.reset(sink);
    return DV_OK;
  }
  [[nodiscard]] DvDataSink* dataSink() const { return sink_.get(); }
  [[nodiscard]] DvRowInfo* layout() const { return layout_.get(); }
  /// Streams up to `limit` records into the sink.
  [[nodiscard]] virtual int read(std::uint32_t limit) = 0;

 protected:
  DvPtr<DvRowInfo> layout_;
  DvPtr<DvDataSink> sink_;
};

class DvFileStreamReader : public DvStreamReader {
  DV_CLASS(DvFileStreamReader, DvStreamReader, "FileStreamReader")
 public:
  explicit DvFileStreamReader(DvRowInfo* layout) : DvStreamReader(layout) {}

  /// File, stream, search path, end string and separator (backslash mode is always off).
  DvTextInput input;

  /// 0; -25 for a file without records; a data error after reporting it; a sink's error.
  [[nodiscard]] int read(std::uint32_t limit = 0xFFFFFFFFu) override;
  /// Reads a binary data file at the stream's position into the sink (see DvBinaryFile.h).
  [[nodiscard]] int read_from_binary(std::uint32_t limit = 0xFFFFFFFFu);
};
