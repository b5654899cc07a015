/*
 * Moves rows between memory and a big-endian binary format: a 64-byte header, tables of columns,
 * sections and row blocks, the rows, then the sections with their texts. Both directions walk the
 * same list of primitive fields, computed from the row layout, so their offsets agree. Reading
 * checks the frame, loads the text sections and then hands rows one at a time to a sink. Writing
 * reserves the header with zeros, appends rows in blocks, and at flush adds the sections and goes
 * back to fill in the header. The stream must therefore be seekable, and the output cannot be read
 * before flush succeeds.
 */
#include "datalib/io/DvBinaryFile.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "base/BigEndian.h"
#include "datalib/types/DvDateTimeType.h"
#include "datalib/types/DvNumberTypes.h"
#include "datalib/types/DvVectorTypes.h"

namespace {

constexpr char kText[20] = {'$', 'V', 'e', 'l', 'd', 'r', 'u', 'n', ' ', 'B',
                            'i', 'n', 'a', 'r', 'y', ' ', 'D', 'a', 't', 'a'};
constexpr std::uint32_t kMarker1 = 0x0D0A0000u;
constexpr std::uint32_t kMarker2 = 0xA43C3E14u;
constexpr std::uint32_t kByteOrder = 0x01020304u;
// A target for buffering rows, not a limit on their size: a wider row is read on its own, and the
// writer may pass it by part of a row.
constexpr std::size_t kBlockBytes = 1 << 20;

// `a` must be a power of two for the mask to work. For x = 12 and a = 8 this is 19 with the low
// three bits cleared, 16.
std::uint32_t roundUp(std::uint32_t x, std::uint32_t a) { return (x + a - 1) & ~(a - 1); }

/// Flattens one value of `type` into primitive fields; returns its file size and alignment.
int flatten(const DvDataType* type, unsigned attribute, std::uint32_t fileBase,
            std::uint32_t memoryBase, bool inVector, std::vector<DvBinaryField>& out,
            std::uint32_t& size, std::uint32_t& align) {
  using K = DvBinaryField;
  // Scalars of eight bytes are aligned to eight in the file and smaller ones to four.
  auto one = [&](K::Kind kind, std::uint32_t s) {
    out.push_back({kind, fileBase, memoryBase, s, attribute});
    size = s;
    align = s >= 8 ? 8 : 4;
    return DV_OK;
  };
  switch (type->typeCode()) {
    case dvIntTE:
    case dvKeyIndexTE:
      return one(K::Int32, 4);
    case dvFloatTE:
      return one(K::Float32, 4);
    case dvDoubleTE:
      return one(K::Float64, 8);
    case dvDateTimeTE:
      return one(K::Int64, 8);
    // Texts take four bytes in the row, an offset or a number that leads into a section. They are
    // refused inside vectors, so a text column has exactly one field and its section can be kept
    // per attribute.
    case dvStringTE:
      return inVector ? DV_INCOMPATIBLE_TYPE : one(K::Text, 4);
    case dvUniqueStringTE:
      return inVector ? DV_INCOMPATIBLE_TYPE : one(K::Quark, 4);
    // The slot keeps the full width of the type. Its size is not rounded here; the next column's
    // alignment takes care of that.
    case dvFixedStringTE:
      out.push_back({K::Bytes, fileBase, memoryBase, type->size(), attribute});
      size = type->size();
      align = 4;
      return DV_OK;
    case dvFixedVectorTE:
    case dvKeyedFixedVectorTE: {
      const auto* v = static_cast<const DvFixedVectorType*>(type);
      const DvDataType* e = v->elementType();
      // The file stride `es` and the memory stride `e->size()` are kept apart, as the two may
      // differ. `es` is still 0 for element 0, whose offset is 0 anyway; a vector of three doubles
      // gets file offsets 0, 8 and 16 and size 24.
      std::uint32_t es = 0, ea = 4;
      // The first element gives the element's file size, the stride of the others.
      for (unsigned i = 0; i < v->count(); ++i) {
        int status =
            flatten(e, attribute, fileBase + i * es, memoryBase + i * e->size(), true, out, es, ea);
        if (status != DV_OK) return status;
      }
      // An empty vector yields no fields, but its element type must still be checked and its
      // alignment learned, so one element is flattened into a list that is thrown away.
      if (v->count() == 0) {
        std::vector<DvBinaryField> scratch;
        int status = flatten(e, attribute, 0, 0, true, scratch, es, ea);
        if (status != DV_OK) return status;
      }
      size = es * v->count();
      align = ea;
      return DV_OK;
    }
    default:
      return DV_INCOMPATIBLE_TYPE;
  }
}

}  // namespace

bool dvIsBinaryHeader(std::span<const std::uint8_t> first64) {
  // The length test comes first so that the comparisons stay inside the span. 28 bytes are enough:
  // the text and the two markers.
  if (first64.size() < 28 || std::memcmp(first64.data(), kText, 20) != 0) return false;
  return base::loadBig<std::uint32_t>(first64.data() + 20) == kMarker1 &&
         base::loadBig<std::uint32_t>(first64.data() + 24) == kMarker2;
}

int dvBinaryFileLayout(const DvRowInfo& layout, std::vector<DvBinaryField>& fields,
                       std::uint32_t& rowSize) {
  fields.clear();
  std::uint32_t end = 0;
  for (unsigned i = 0; i < layout.count(); ++i) {
    std::vector<DvBinaryField> attribute;
    std::uint32_t size = 0, align = 4;
    int status = flatten(layout.type(i), i, 0, 0, false, attribute, size, align);
    if (status != DV_OK) return status;
    // The alignment is known after flattening, so columns are flattened from offset 0 and shifted
    // here. For an int, a double and an int the offsets are 0, 8 and 16, the end is 20 and the row
    // size 24.
    std::uint32_t offset = i == 0 ? 0 : roundUp(end, align);
    for (DvBinaryField& f : attribute) {
      f.fileOffset += offset;
      fields.push_back(f);
    }
    end = offset + size;
  }
  // Rows are padded to a multiple of eight, so aligned fields keep their alignment from row to
  // row. A layout without columns has row size 0, which the reader handles separately.
  rowSize = layout.count() ? roundUp(end, 8) : 0;
  return DV_OK;
}

// ---- reading

namespace {

struct Section {
  std::uint32_t kind, offset, length;
};

/// The header and tables of the binary data at a stream's position, and its first row block.
struct BinaryFrame {
  // All offsets in the format count from here, so the data may begin in the middle of a stream.
  long start = 0;               // where the data starts in the stream
  std::uint64_t available = 0;  // bytes from there to the stream's end
  std::uint32_t columns = 0, columnOffset = 0, sectionCount = 0, sectionOffset = 0;
  std::vector<std::uint8_t> tables;  // the column, section and block tables after the header
  std::uint32_t firstRow = 0, firstColumn = 0, blockColumns = 0, rowSize = 0, rowCount = 0;
};

/// Reads and checks the frame of the binary data at the stream's position: its header, and
/// tables that lie inside the file. The rows and sections are not looked at.
int readFrame(std::FILE* f, BinaryFrame& frame) {
  frame.start = std::ftell(f);
  if (frame.start < 0 || std::fseek(f, 0, SEEK_END) != 0) return DV_FILE_ERROR;
  const long end = std::ftell(f);
  if (end < frame.start) return DV_FILE_ERROR;
  frame.available = static_cast<std::uint64_t>(end - frame.start);
  // The offset is compared before it is subtracted, so the unsigned difference cannot wrap.
  auto readAt = [&](std::uint64_t offset, void* out, std::size_t n) {
    return offset <= frame.available && n <= frame.available - offset &&
           std::fseek(f, static_cast<long>(frame.start + offset), SEEK_SET) == 0 &&
           std::fread(out, 1, n, f) == n;
  };

  std::uint8_t header[64];
  if (!readAt(0, header, 64)) return DV_FILE_ERROR;
  if (!dvIsBinaryHeader(header)) return DV_BAD_FORMAT;
  // Byte order is tested before the version, because a number read in the wrong order would say
  // nothing about the version.
  if (base::loadBig<std::uint32_t>(header + 28) != kByteOrder) return DV_LITTLE_ENDIAN;
  if (base::loadBig<std::uint32_t>(header + 32) != 0) return DV_NEWER_VERSION;
  base::BeReader h(std::span<const std::uint8_t>(header, 64));
  // The stored total length is passed over; bounds come from the real end of the stream instead.
  h.skip(40);  // text, markers, byte order, version, total length
  frame.columns = h.u32();
  frame.columnOffset = h.u32();
  frame.sectionCount = h.u32();
  frame.sectionOffset = h.u32();
  const std::uint32_t blocks = h.u32(), blockOffset = h.u32();

  // The tables follow the header in one piece; their sizes come from outside.
  const std::uint64_t tableBytes =
      8ull * frame.columns + 12ull * frame.sectionCount + 20ull * blocks;
  if (blocks == 0 || tableBytes > frame.available - 64) return DV_CORRUPT_BINARY;
  frame.tables.resize(static_cast<std::size_t>(tableBytes));
  if (!readAt(64, frame.tables.data(), frame.tables.size())) return DV_FILE_ERROR;
  // Offsets count from the start of the data, the tables from byte 64, hence the subtraction. An
  // offset below 64 would point into the header and is refused first.
  auto inTables = [&](std::uint64_t offset, std::uint64_t bytes) {
    return offset >= 64 && offset - 64 <= tableBytes && bytes <= tableBytes - (offset - 64);
  };
  if (!inTables(frame.columnOffset, 8ull * frame.columns) ||
      !inTables(frame.sectionOffset, 12ull * frame.sectionCount) || !inTables(blockOffset, 20))
    return DV_CORRUPT_BINARY;
  base::BeReader b{std::span<const std::uint8_t>(frame.tables)};
  b.skip(blockOffset - 64);
  // The five numbers of the first block entry, which describe the rows to read; further blocks are
  // not looked at.
  frame.firstRow = b.u32();
  frame.firstColumn = b.u32();
  frame.blockColumns = b.u32();
  frame.rowSize = b.u32();
  frame.rowCount = b.u32();
  return b.ok() ? DV_OK : DV_CORRUPT_BINARY;
}

class BinaryReader {
 public:
  BinaryReader(std::FILE* f, DvRowInfo* layout, DvDataSink* sink)
      : f_(f), layout_(layout), sink_(sink) {}
  int run();

 private:
  bool readAt(std::uint64_t offset, void* out, std::size_t n) {
    if (offset > available_ || n > available_ - offset) return false;
    if (std::fseek(f_, static_cast<long>(start_ + offset), SEEK_SET) != 0) return false;
    return std::fread(out, 1, n, f_) == n;
  }
  int loadColumns(base::BeReader& tables, std::uint32_t columnOffset, std::uint32_t firstColumn,
                  std::uint32_t columns, const std::vector<Section>& sections);
  int rows(std::uint32_t firstRow, std::uint32_t rowSize, std::uint32_t count);

  std::FILE* f_;
  DvRowInfo* layout_;
  DvDataSink* sink_;
  long start_ = 0;
  std::uint64_t available_ = 0;
  std::vector<DvBinaryField> fields_;
  struct QuarkColumn {
    // Either the type's own table or one of `ownTables_`; null for columns that are not of the
    // unique string type.
    const DvQuarkTable* table;  // where quark numbers are looked up
    DvUniqueStringType* type;
    bool translate;  // the type's own table was not fresh
  };
  std::vector<QuarkColumn> quark_;  // per attribute
  std::vector<std::unique_ptr<DvQuarkTable>> ownTables_;
  // Keyed by attribute in the upper and file number in the lower 32 bits. A text is thus interned
  // on its first use in a column and found by number afterwards.
  std::unordered_map<std::uint64_t, const char*> translated_;
  std::vector<char> strings_;
  // One flag per byte of `strings_`, set where a text begins.
  std::vector<bool> stringStarts_;
  bool stringsLoaded_ = false;
};

int BinaryReader::run() {
  BinaryFrame frame;
  if (int status = readFrame(f_, frame); status != DV_OK) return status;
  start_ = frame.start;
  available_ = frame.available;
  base::BeReader t{std::span<const std::uint8_t>(frame.tables)};

  std::vector<Section> sections(frame.sectionCount);
  // A copy of the reader is advanced, so `t` stays at the start of the tables for loadColumns.
  base::BeReader s = t;
  s.skip(frame.sectionOffset - 64);
  for (Section& sec : sections) {
    sec.kind = s.u32();
    sec.offset = s.u32();
    sec.length = s.u32();
    // Checked here for all sections, so loadColumns can size its buffers from their lengths.
    if (sec.offset > available_ || sec.length > available_ - sec.offset) return DV_CORRUPT_BINARY;
  }
  if (!s.ok()) return DV_CORRUPT_BINARY;

  std::uint32_t expectedSize = 0;
  int status = dvBinaryFileLayout(*layout_, fields_, expectedSize);
  if (status != DV_OK) return status;
  // Field offsets are computed from the layout and not stored in the file, so the row size has to
  // agree exactly.
  if (frame.blockColumns != layout_->count() || frame.rowSize != expectedSize)
    return DV_SCHEMA_MISMATCH;
  // Widened to 64 bits, since two 32-bit numbers could wrap to a small sum that passes.
  if (std::uint64_t{frame.firstColumn} + frame.blockColumns > frame.columns)
    return DV_CORRUPT_BINARY;
  status = loadColumns(t, frame.columnOffset, frame.firstColumn, frame.blockColumns, sections);
  if (status != DV_OK) return status;
  return rows(frame.firstRow, frame.rowSize, frame.rowCount);
}

int BinaryReader::loadColumns(base::BeReader& tables, std::uint32_t columnOffset,
                              std::uint32_t firstColumn, std::uint32_t columns,
                              const std::vector<Section>& sections) {
  base::BeReader c = tables;
  // Column entries take eight bytes; those before the block's first column are skipped.
  c.skip(columnOffset - 64 + 8ull * firstColumn);
  quark_.assign(columns, QuarkColumn{nullptr, nullptr, false});
  // Several columns may name one section. These lists remember who loaded it and where, so it is
  // read once.
  std::vector<DvUniqueStringType*> sectionOwner(sections.size(), nullptr);
  std::vector<const DvQuarkTable*> sectionTable(sections.size(), nullptr);
  std::vector<bool> sectionTranslate(sections.size(), false);
  for (std::uint32_t i = 0; i < columns; ++i) {
    std::uint32_t code = c.u32();
    std::uint32_t index = c.u32();
    if (!c.ok()) return DV_CORRUPT_BINARY;
    DvDataType* type = layout_->type(i);
    std::uint32_t declared = static_cast<std::uint32_t>(type ? type->typeCode() : dvNoneTE);
    // The two vector kinds are flattened alike, so either may be read as the other. Other codes
    // must match the declared type.
    bool vectors = (code == dvFixedVectorTE || code == dvKeyedFixedVectorTE) &&
                   (declared == dvFixedVectorTE || declared == dvKeyedFixedVectorTE);
    if (code != declared && !vectors) return DV_SCHEMA_MISMATCH;
    // The section index has a meaning for the two text kinds alone and is ignored for the rest.
    if (code != dvUniqueStringTE && code != dvStringTE) continue;
    if (index >= sections.size()) return DV_CORRUPT_BINARY;
    const Section& sec = sections[index];
    // Kind 1 holds the table of a unique string type, kind 2 the texts of plain string columns.
    // This is the numbering that flush writes.
    if (sec.kind != (code == dvUniqueStringTE ? 1u : 2u)) return DV_CORRUPT_BINARY;
    if (code == dvStringTE) {
      if (!stringsLoaded_) {
        strings_.resize(sec.length);
        if (sec.length && !readAt(sec.offset, strings_.data(), sec.length)) return DV_FILE_ERROR;
        // The last byte must end a text; otherwise a text starting near the end would be read past
        // the buffer.
        if (!strings_.empty() && strings_.back() != '\0') return DV_CORRUPT_BINARY;
        // Values may only name the first byte of a text.
        stringStarts_.assign(strings_.size(), false);
        // For the bytes a, b, 0, c, 0 the starts are 0 and 3.
        for (std::size_t k = 0; k < strings_.size(); ++k)
          if (k == 0 || strings_[k - 1] == '\0') stringStarts_[k] = true;
        stringsLoaded_ = true;
      }
      continue;
    }
    auto* unique = dvCast<DvUniqueStringType>(type);
    if (!unique) return DV_FILE_ERROR;
    if (sectionOwner[index]) {
      // A section belongs to one type object. Columns that share it must share the type as well.
      if (sectionOwner[index] != unique) return DV_SCHEMA_MISMATCH;
    } else {
      std::vector<std::uint8_t> bytes(sec.length);
      if (sec.length && !readAt(sec.offset, bytes.data(), bytes.size())) return DV_FILE_ERROR;
      // A fresh table takes the section as it stands; one that holds texts already gets the
      // texts interned one by one as rows name them.
      bool fresh = unique->table().numEntries() == 1;
      DvQuarkTable* target = &unique->table();
      // The columns keep bare pointers to the extra table. Holding it through a unique_ptr leaves
      // it in place when `ownTables_` grows. If two columns of one type name different sections,
      // loading the first makes the type's table no longer fresh, and the second comes here.
      if (!fresh) {
        ownTables_.push_back(std::make_unique<DvQuarkTable>());
        target = ownTables_.back().get();
      }
      int status = target->load(bytes, false);
      // Too much data in a section that the file itself supplied is reported as a damaged file.
      if (status != DV_OK) return status == DV_TOO_MUCH_DATA ? DV_CORRUPT_BINARY : status;
      sectionOwner[index] = unique;
      sectionTable[index] = target;
      sectionTranslate[index] = !fresh;
    }
    quark_[i] = {sectionTable[index], unique, sectionTranslate[index]};
  }
  return DV_OK;
}

int BinaryReader::rows(std::uint32_t firstRow, std::uint32_t rowSize, std::uint32_t count) {
  // One set of value slots serves all rows, so a sink that keeps a row has to copy it during
  // accept.
  layout_->allocValues();
  void* const* values = layout_->values();
  if (firstRow > available_) return DV_FILE_ERROR;
  // The rows that the rest of the stream can hold. If the block claims 1000 rows of 8 bytes but 80
  // bytes remain, `fit` is 10 and storage is prepared for 10.
  std::uint64_t fit = rowSize ? (available_ - firstRow) / rowSize : count;
  // The exact type is tested, so sinks derived from the table sink get no storage in advance.
  if (sink_->isExactly<DvTableSink>())
    static_cast<DvTableSink*>(sink_)->pre_allocate_storage(
        static_cast<std::uint32_t>(std::min<std::uint64_t>(count, fit)));
  if (std::fseek(f_, static_cast<long>(start_ + firstRow), SEEK_SET) != 0) return DV_FILE_ERROR;
  // At least one row per block, for rows wider than the target; the next statement shrinks the
  // buffer for small files.
  std::size_t perBlock = rowSize ? std::max<std::size_t>(1, kBlockBytes / rowSize) : 1;
  perBlock = std::min<std::size_t>(perBlock,
                                   std::max<std::uint64_t>(1, std::min<std::uint64_t>(count, fit)));
  std::vector<std::uint8_t> block(perBlock * rowSize);
  std::uint32_t done = 0;
  while (done < count) {
    std::size_t want = std::min<std::size_t>(perBlock, count - done);
    // Rows of size 0 have nothing to read, yet the sink still receives the claimed number of them.
    std::size_t got = rowSize ? std::fread(block.data(), rowSize, want, f_) : want;
    for (std::size_t r = 0; r < got; ++r) {
      const std::uint8_t* row = block.data() + r * rowSize;
      for (const DvBinaryField& f : fields_) {
        char* out = static_cast<char*>(values[f.attribute]) + f.memoryOffset;
        const std::uint8_t* in = row + f.fileOffset;
        switch (f.kind) {
          case DvBinaryField::Int32:
          case DvBinaryField::Float32: {
            // Integers and floats are handled alike: the bit pattern is put into native order and
            // copied, without any numeric conversion.
            std::uint32_t v = base::loadBig<std::uint32_t>(in);
            std::memcpy(out, &v, 4);
            break;
          }
          case DvBinaryField::Float64:
          case DvBinaryField::Int64: {
            std::uint64_t v = base::loadBig<std::uint64_t>(in);
            std::memcpy(out, &v, 8);
            break;
          }
          case DvBinaryField::Bytes:
            // The slot must contain a zero byte, or a later reader of the string would run on past
            // its end.
            if (!std::memchr(in, 0, f.width)) return DV_CORRUPT_BINARY;
            std::memcpy(out, in, f.width);
            break;
          case DvBinaryField::Text: {
            std::uint32_t offset = base::loadBig<std::uint32_t>(in);
            // The range test must come first, as it guards the index into `stringStarts_`.
            if (offset >= strings_.size() || !stringStarts_[offset]) return DV_CORRUPT_BINARY;
            DvStringType::setText(out, strings_.data() + offset);
            break;
          }
          case DvBinaryField::Quark: {
            std::uint32_t q = base::loadBig<std::uint32_t>(in);
            const QuarkColumn& qc = quark_[f.attribute];
            const char* text = nullptr;
            // Number 0 stands for a null text and needs no look-up.
            if (q != 0) {
              if (!qc.table->isTextQuark(q)) return DV_CORRUPT_BINARY;
              text = qc.table->quark2string(q);
              // The text found so far belongs to the reader's own table, which ends with the
              // reader. Rows must carry the pointer from the type's table instead.
              if (qc.translate) {
                auto key = (std::uint64_t{f.attribute} << 32) | q;
                auto it = translated_.find(key);
                if (it == translated_.end())
                  it = translated_.emplace(key, qc.type->table().add(text)).first;
                text = it->second;
              }
            }
            DvStringType::setText(out, text);
            break;
          }
        }
      }
      int status = sink_->accept(values);
      // A status from the sink ends the read at once and is passed on unchanged.
      if (status != DV_OK) return status;
    }
    done += static_cast<std::uint32_t>(got);
    // The complete rows before a premature end have been delivered by now, so the sink may hold
    // data even though the read fails.
    if (got < want) return DV_FILE_ERROR;
  }
  return DV_OK;
}

}  // namespace

int dvBinaryRowCount(std::FILE* stream, std::uint32_t& rows) {
  BinaryFrame frame;
  // The stream is not put back afterwards. A caller that goes on to read the data must first
  // return to where it began.
  if (int status = readFrame(stream, frame); status != DV_OK) return status;
  // The rows that the block claims must all be there, as the reader reads them.
  if (frame.firstRow > frame.available ||
      std::uint64_t{frame.rowSize} * frame.rowCount > frame.available - frame.firstRow)
    return DV_FILE_ERROR;
  // Set on success alone; on failure the caller's number is untouched.
  rows = frame.rowCount;
  return DV_OK;
}

int dvReadBinaryData(std::FILE* stream, DvRowInfo* layout, DvDataSink* sink) {
  BinaryReader reader(stream, layout, sink);
  return reader.run();
}

// ---- writing

DvBinaryFileSink::~DvBinaryFileSink() {
  // Still open when flush did not run or ended before copying the texts.
  if (spool_) std::fclose(spool_);
}

int DvBinaryFileSink::init_subclass() {
  layout_ = dvMake<DvRowInfo>(*schema_);
  int status = dvBinaryFileLayout(*layout_, fields_, rowSize_);
  if (status != DV_OK) return status;
  unsigned c = layout_->count();
  codes_.assign(c, dvNoneTE);
  sectionOf_.assign(c, 0);
  for (unsigned i = 0; i < c; ++i) {
    DvDataType* type = layout_->type(i);
    codes_[i] = type ? type->typeCode() : dvNoneTE;
    if (codes_[i] == dvStringTE) hasStrings_ = true;
    if (codes_[i] != dvUniqueStringTE) continue;
    auto* unique = static_cast<DvUniqueStringType*>(type);
    auto it = std::find(interned_.begin(), interned_.end(), unique);
    // The position is taken before the type is added: for a new type it is the current end, which
    // becomes its index. Columns sharing a type share a section, so types A, A, B give 0, 0, 1.
    sectionOf_[i] = static_cast<std::uint32_t>(it - interned_.begin());
    if (it == interned_.end()) interned_.emplace_back(unique);
  }
  // A second pass is needed because the plain texts come after all interned sections, whose number
  // is known once the first pass is done.
  for (unsigned i = 0; i < c; ++i)
    if (codes_[i] == dvStringTE) sectionOf_[i] = static_cast<std::uint32_t>(interned_.size());
  if (hasStrings_) {
    // Text bytes have to follow the rows in the output, but they arrive along with them. They are
    // collected in a temporary file and copied over at flush.
    auto spool = base::TempFile::create("dstring_", "", directory_);
    if (!spool) return DV_FILE_ERROR;
    // The duplicate keeps the file open after `spool` goes out of scope. Until fdopen succeeds no
    // stream owns it, so the failure path closes it by hand.
    int fd = ::dup(spool->fd());
    spool_ = fd >= 0 ? ::fdopen(fd, "w+b") : nullptr;  // the name goes with `spool`
    if (!spool_) {
      if (fd >= 0) ::close(fd);
      return DV_FILE_ERROR;
    }
  }
  std::uint32_t s = static_cast<std::uint32_t>(interned_.size()) + (hasStrings_ ? 1 : 0);
  // Fixed from here on, since rows are written right behind it. Two columns and one section give
  // 64 + 16 + 12 + 20 = 112 bytes.
  headerSize_ = 64 + 8 * c + 12 * s + 20;
  start_ = std::ftell(stream_);
  if (start_ < 0) return DV_FILE_ERROR;
  // Zeros hold the place until the counts and offsets are known; dvIsBinaryHeader does not accept
  // them.
  std::vector<std::uint8_t> zeros(headerSize_, 0);
  if (std::fwrite(zeros.data(), 1, zeros.size(), stream_) != zeros.size()) return setErrorStatus();
  // accept appends a row before it tests the size, so the extra row of room spares a reallocation.
  block_.reserve(kBlockBytes + rowSize_);
  return DV_OK;
}

int DvBinaryFileSink::writeBlock() {
  if (!block_.empty() && std::fwrite(block_.data(), 1, block_.size(), stream_) != block_.size()) {
    // A partial write leaves the rows at unknown offsets, so this flag makes all later calls of
    // accept and flush fail.
    failed_ = true;
    return DV_FILE_ERROR;
  }
  block_.clear();
  return DV_OK;
}

int DvBinaryFileSink::accept(void* const* values) {
  if (failed_) return DV_FILE_ERROR;
  // Remembered so that a row that fails halfway can be cut off again.
  std::size_t at = block_.size();
  // Filled with zeros, so the gaps left by alignment have defined contents.
  block_.resize(at + rowSize_, 0);
  std::uint8_t* row = block_.data() + at;
  for (const DvBinaryField& f : fields_) {
    const char* in = static_cast<const char*>(values[f.attribute]) + f.memoryOffset;
    std::uint8_t* out = row + f.fileOffset;
    switch (f.kind) {
      case DvBinaryField::Int32:
      case DvBinaryField::Float32: {
        std::uint32_t v;
        std::memcpy(&v, in, 4);
        base::storeBig(out, v);
        break;
      }
      case DvBinaryField::Float64:
      case DvBinaryField::Int64: {
        std::uint64_t v;
        std::memcpy(&v, in, 8);
        base::storeBig(out, v);
        break;
      }
      case DvBinaryField::Bytes:
        std::memcpy(out, in, f.width);
        out[f.width - 1] = 0;  // the slot's text always ends inside it
        break;
      case DvBinaryField::Text: {
        const char* text = DvStringType::textOf(in);
        // This kind of field has no value for a null text, so null is written as an empty one.
        if (!text) text = "";
        std::size_t n = std::strlen(text) + 1;
        // The offset is stored in 32 bits, which limits all texts together, with their zero bytes,
        // to that range.
        if (spoolLength_ + n > 0xFFFFFFFFull) {
          block_.resize(at);  // the row is not written
          return DV_TOO_MUCH_DATA;
        }
        if (std::fwrite(text, 1, n, spool_) != n) {
          block_.resize(at);
          failed_ = true;
          return DV_FILE_ERROR;
        }
        // The offset is that of the text's first byte, so it is stored before the length is added.
        // Writing "ab" and then "c" stores 0 and 3 and leaves a length of 5.
        base::storeBig(out, static_cast<std::uint32_t>(spoolLength_));
        spoolLength_ += n;
        break;
      }
      case DvBinaryField::Quark: {
        auto* type = static_cast<DvUniqueStringType*>(layout_->type(f.attribute));
        const char* text = DvStringType::textOf(in);
        std::uint32_t q = 0;
        if (text) {
          // A result of 0 means that the table does not have this text; it is then added and
          // looked up again. The numbers written refer to the table as flush saves it, so they
          // must stay valid until then. A null text stays 0.
          q = type->table().string2quark(text);
          if (q == 0) q = type->table().string2quark(type->table().add(text));
        }
        base::storeBig(out, q);
        break;
      }
    }
  }
  ++rows_;
  if (block_.size() >= kBlockBytes) return writeBlock();
  return DV_OK;
}

int DvBinaryFileSink::flush() {
  // Writes the rows still in the buffer, which must precede the sections.
  if (failed_ || writeBlock() != DV_OK) return DV_FILE_ERROR;
  unsigned c = layout_->count();
  std::uint32_t s = static_cast<std::uint32_t>(interned_.size()) + (hasStrings_ ? 1 : 0);
  // Where the first section starts, counted from the start of the data as the reader expects.
  std::uint64_t offset = headerSize_ + rows_ * rowSize_;
  if (rows_ > 0xFFFFFFFFull || offset > 0xFFFFFFFFull) return DV_TOO_MUCH_DATA;
  struct Sec {
    std::uint32_t kind, offset, length;
  };
  std::vector<Sec> sections;
  // The order has to be that of `interned_`, because the column entries name sections by this
  // position.
  for (auto& type : interned_) {
    std::string bytes;
    std::uint32_t length = type->table().save(bytes, DvQuarkTable::RawPools);
    if (std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size())
      return setErrorStatus();
    sections.push_back({1, static_cast<std::uint32_t>(offset), length});
    offset += length;
    if (offset > 0xFFFFFFFFull) return DV_TOO_MUCH_DATA;
  }
  if (hasStrings_) {
    if (offset + spoolLength_ > 0xFFFFFFFFull) return DV_TOO_MUCH_DATA;
    // The spool was written up to now; C streams require a flush or a seek before they change to
    // reading.
    if (std::fflush(spool_) != 0 || std::fseek(spool_, 0, SEEK_SET) != 0) return DV_FILE_ERROR;
    std::vector<char> copy(1 << 16);
    std::uint64_t copied = 0;
    while (copied < spoolLength_) {
      std::size_t n = std::fread(copy.data(), 1, copy.size(), spool_);
      // Fewer bytes than were counted would leave the section short, so an early end is an error.
      if (n == 0) return DV_FILE_ERROR;
      if (std::fwrite(copy.data(), 1, n, stream_) != n) return setErrorStatus();
      copied += n;
    }
    std::fclose(spool_);
    // Cleared so that the destructor does not close it a second time.
    spool_ = nullptr;
    sections.push_back(
        {2, static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(spoolLength_)});
    offset += spoolLength_;
  }
  // The fields are put down in the order in which readFrame takes them.
  base::BeWriter h;
  h.text(std::string_view(kText, 20));
  h.u32(kMarker1);
  h.u32(kMarker2);
  h.u32(kByteOrder);
  // The version, which the reader requires to be 0.
  h.u32(0);
  h.u32(static_cast<std::uint32_t>(offset));
  h.u32(c);
  // Offsets of the column, section and block tables follow, each beside its count. With two
  // columns and one section they are 64, 80 and 92, and the rows begin at 112.
  h.u32(64);
  h.u32(s);
  h.u32(64 + 8 * c);
  h.u32(1);
  h.u32(64 + 8 * c + 12 * s);
  for (unsigned i = 0; i < c; ++i) {
    h.u32(static_cast<std::uint32_t>(codes_[i]));
    h.u32(sectionOf_[i]);
  }
  for (const Sec& sec : sections) {
    h.u32(sec.kind);
    h.u32(sec.offset);
    h.u32(sec.length);
  }
  // The single block entry: offset of the rows, first column, number of columns, row size and
  // number of rows.
  h.u32(headerSize_);
  h.u32(0);
  h.u32(c);
  h.u32(rowSize_);
  h.u32(static_cast<std::uint32_t>(rows_));
  // The header is written last, over the zeros, when all lengths are known. It has exactly
  // `headerSize_` bytes, so it ends where the rows begin.
  if (std::fseek(stream_, start_, SEEK_SET) != 0) return DV_FILE_ERROR;
  if (std::fwrite(h.data().data(), 1, h.size(), stream_) != h.size()) return setErrorStatus();
  // Back to the end, so that whatever is written to the stream next does not land on the rows.
  if (std::fseek(stream_, 0, SEEK_END) != 0) return DV_FILE_ERROR;
  return DvFileSink::flush();
}
