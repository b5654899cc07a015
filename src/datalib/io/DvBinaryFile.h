#pragma once
// The binary data file: the same table as a delimited text file, as fixed-size big-endian rows
// followed by the texts of string columns and the quark tables of interned-string columns.
// docs/binary-data-file.md describes the format.
//
// Rows in the file keep the sizes the format was defined with (4-byte words for texts, interned
// texts and key indexes), so the file layout is computed apart from the in-memory row layout and
// every field is converted on its own. Variable vectors and vectors of texts hold addresses in
// memory and are refused both ways (-5).
//
// The reader checks every count, offset, section index, string offset and quark number against
// the file and reports an inconsistency as -35; it never invents rows. Rows are read and written
// in blocks, the string section is read in one piece, and the writer spools strings to an
// anonymous temporary file so that it needs no memory proportional to the data.

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "base/Files.h"
#include "datalib/io/DvDataSink.h"
#include "datalib/types/DvStringTypes.h"

/// True when the first 28 bytes are the header text and the two marker words.
[[nodiscard]] bool dvIsBinaryHeader(std::span<const std::uint8_t> first64);

/// One primitive field of a row in the file: where it lies in the file row and in memory.
struct DvBinaryField {
  enum Kind : std::uint8_t { Int32, Float32, Float64, Int64, Text, Quark, Bytes };
  Kind kind;
  std::uint32_t fileOffset;
  std::uint32_t memoryOffset;  // from the attribute's value address
  std::uint32_t width;         // Bytes only
  unsigned attribute;
};

/// The number of rows of the binary data at the stream's current position, read from its header
/// and block table without reading the rows, into `rows`. Returns 0, or the error the reader
/// would meet first: -6 for a stream of fewer than 64 bytes there or rows that run past its end,
/// -2 for another header, -38 and -37 for another byte order or a newer version, -35 for tables
/// that lie outside the file.
[[nodiscard]] int dvBinaryRowCount(std::FILE* stream, std::uint32_t& rows);

/// The file layout of a row layout; -5 when an attribute cannot be stored.
[[nodiscard]] int dvBinaryFileLayout(const DvRowInfo& layout, std::vector<DvBinaryField>& fields,
                                     std::uint32_t& rowSize);

/// Reads the binary data at the stream's current position into `sink`, whose rows have
/// `layout` (allocValues is called). Returns 0 or a negative code.
[[nodiscard]] int dvReadBinaryData(std::FILE* stream, DvRowInfo* layout, DvDataSink* sink);

class DvBinaryFileSink : public DvFileSink {
  DV_CLASS(DvBinaryFileSink, DvFileSink, "Binary file or section data sink")
 public:
  /// The spool for string texts is made in `directory` (empty: the temporary directory).
  explicit DvBinaryFileSink(std::string directory) : directory_(std::move(directory)) {}
  ~DvBinaryFileSink() override;

  [[nodiscard]] int init_subclass() override;
  [[nodiscard]] int accept(void* const* values) override;
  /// Writes the sections and the header; -4 when the data would pass 4 GiB.
  [[nodiscard]] int flush() override;

 private:
  int writeBlock();

  std::string directory_;
  DvPtr<DvRowInfo> layout_;
  std::vector<DvBinaryField> fields_;
  std::vector<dvDataTypeEnum> codes_;
  std::vector<std::uint32_t> sectionOf_;
  std::vector<DvPtr<DvUniqueStringType>> interned_;
  bool hasStrings_ = false;
  std::uint32_t rowSize_ = 0;
  std::uint64_t rows_ = 0;
  long start_ = 0;
  std::uint32_t headerSize_ = 0;
  std::vector<std::uint8_t> block_;
  std::FILE* spool_ = nullptr;
  std::uint64_t spoolLength_ = 0;
  bool failed_ = false;
};
